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
sleep 1

# keys KEY...: types them a second apart (each answer has time to be played).
keys() {
  local k
  for k in "$@"; do
    xdotool key --clearmodifiers "$k" || fail "xdotool could not type $k"
    sleep 1
  done
}
# What was played since mark: the files of the play lines, in order.
mark() { mark_at=$(wc -l <"$work/app.log"); }
played_since_mark() { tail -n +"$((mark_at + 1))" "$work/app.log" | awk -F '\t' '$1 == "play" || $1 == "buffer" {print $1 == "play" ? $2 : "buffer"}'; }
heard() { played_since_mark | grep -qF "$1"; }

keys F7 F7 b
grep -q 'tbcoment' "$work/app.log" || fail "the comment editor did not open (F7 F7 b)"

mark
chord "ctrl alt" F9
keys space
heard '_32.wav' || fail "after Ctrl+Alt+F9 (kept by the desktop) Space was not typed: $(played_since_mark | tr '\n' ' ')"
keys BackSpace

mark
chord "ctrl alt shift" F9
keys space
heard '_32.wav' && fail "Ctrl+Alt+Shift+F9 did not start the screen review: Space was typed"
[ -n "$(played_since_mark)" ] || fail "the screen review read nothing at Space"
keys Escape

mark
chord "ctrl alt shift" F11
keys f
heard '_97.wav' || fail "Ctrl+Alt+Shift+F11 did not turn braille entry on (f is not the letter a): $(played_since_mark | tr '\n' ' ')"
mark
chord "ctrl alt shift" F12
keys f
heard '_102.wav' || fail "Ctrl+Alt+Shift+F12 did not turn braille entry off: $(played_since_mark | tr '\n' ' ')"

keys Escape F2
await_exit 30
[ "$app_status" -eq 0 ] || fail "the stopwatch ended with $app_status"
echo "Ctrl+Alt+F9 is kept by the desktop; Ctrl+Alt+Shift+F9, F11 and F12 reach the stopwatch"
exit 0
