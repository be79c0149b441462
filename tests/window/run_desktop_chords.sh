#!/usr/bin/env bash
# The chords a Linux desktop keeps for itself: with the X server's standard
# keymap, Ctrl+Alt+F1..F12 switch to a text console and never reach a window.
# Their commands (Ctrl+Alt+F9 screen review, Ctrl+Alt+F11 / F12 braille entry
# on / off) must also come with Ctrl+Alt+Shift. The real stopwatch, in Xvfb,
# keys typed by xdotool, SDL's dummy audio driver; what it plays is read from
# its trace (TEMBRIKA_TRACE=1):
#   F7 F7 b opens the comment editor;
#   Ctrl+Alt+F9 then Space: the desktop keeps the chord, Space is typed (its
#     echo, the recording of character 32, is heard);
#   Ctrl+Alt+Shift+F9 then Space: the screen review reads the line instead;
#     Esc leaves the review;
#   Ctrl+Alt+Shift+F11 then f: braille entry, f alone is dot 1, the letter a
#     (character 97); Ctrl+Alt+Shift+F12 then f: braille entry off, f (102).
# Exit 77 (skipped) only when Xvfb is absent.
#   run_desktop_chords.sh TEMBRIKA DRIVE_C WORK_FOLDER
set -u
program=$(readlink -f "$1")
drive_c=$(readlink -f "$2")
work=$3
source "$(dirname "$0")/xvfb_session.sh"
begin_session
# The X server's own rules and layout, whatever the machine set.
setxkbmap -display "$DISPLAY" -rules evdev -model pc105 -layout us 2>/dev/null ||
  setxkbmap -display "$DISPLAY" -layout us 2>/dev/null || true
export TALIRA_DRIVE_C=$drive_c SDL_AUDIODRIVER=dummy TEMBRIKA_TRACE=1

(cd "$work" && exec "$program" chords.tpo) 2>"$work/app.log" >/dev/null &
app_pid=$!
focus_window

# Each key is typed when the stopwatch has answered the one before: its
# answer is awaited in the trace, not given a fixed time.
# What was played since the mark: the files of the play lines, in order.
played_since_mark() { tail -n +"$((mark_at + 1))" "$work/app.log" | awk -F '\t' '$1 == "play" || $1 == "buffer" {print $1 == "play" ? $2 : "buffer"}'; }
heard() { played_since_mark | grep -qF "$1"; }
await_detail() { played_since_mark | tr '\n' ' '; }
# key KEY PATTERN MESSAGE: types KEY and awaits its answer.
key() { type_and_await "$1" 10 "$2" "$3"; }

mark_at=0
await_trace 30 $'^write\tSua opcao' "the stopwatch did not ask for a command"
key F7 'tbja[.]wav' "F7 did not start the stopwatch"
key F7 'tbtempo[.]wav' "the second F7 did not say the time"
key b 'tbcoment[.]wav' "the comment editor did not open (F7 F7 b)"

mark_trace
chord "ctrl alt" F9
xdotool key --clearmodifiers space || fail "xdotool could not type space"
await_trace 10 '_32[.]wav' "after Ctrl+Alt+F9 (kept by the desktop) Space was not typed"
# BackSpace says the delete and the character it took away.
key BackSpace '_DEL[.]wav' "BackSpace did not delete the space"
await_trace 10 '_32[.]wav' "BackSpace did not say the space it deleted"

mark_trace
chord "ctrl alt shift" F9
xdotool key --clearmodifiers space || fail "xdotool could not type space"
await_trace 10 '^(play|buffer)'$'\t' "the screen review read nothing at Space"
heard '_32.wav' && fail "Ctrl+Alt+Shift+F9 did not start the screen review: Space was typed"
xdotool key --clearmodifiers Escape || fail "xdotool could not type Escape"

mark_trace
chord "ctrl alt shift" F11
# Braille entry turns on or off without a sound to await: a moment for it.
sleep 0.5
xdotool key --clearmodifiers f || fail "xdotool could not type f"
await_trace 10 '_(97|102)[.]wav' "f was not typed after Ctrl+Alt+Shift+F11"
heard '_97.wav' || fail "Ctrl+Alt+Shift+F11 did not turn braille entry on (f is not the letter a): $(played_since_mark | tr '\n' ' ')"
mark_trace
chord "ctrl alt shift" F12
# Braille entry turns on or off without a sound to await: a moment for it.
sleep 0.5
xdotool key --clearmodifiers f || fail "xdotool could not type f"
await_trace 10 '_(97|102)[.]wav' "f was not typed after Ctrl+Alt+Shift+F12"
heard '_102.wav' || fail "Ctrl+Alt+Shift+F12 did not turn braille entry off: $(played_since_mark | tr '\n' ' ')"

key Escape 'tbsuaopc[.]wav' "Escape did not keep the comment and ask for a command"
xdotool key --clearmodifiers F2 || fail "xdotool could not type F2"
await_exit 30
[ "$app_status" -eq 0 ] || fail "the stopwatch ended with $app_status"
echo "Ctrl+Alt+F9 is kept by the desktop; Ctrl+Alt+Shift+F9, F11 and F12 reach the stopwatch"
exit 0
