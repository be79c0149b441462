#!/usr/bin/env bash
# The real stopwatch and a real brltty: a private brltty started here (no
# screen driver, its virtual braille driver connected to this test's own
# socket, BrlAPI on a private address without authentication), the program in
# an Xvfb display with keys typed by xdotool. The program starts first, with
# no brltty: its trace says so, and it finds brltty once that is started. What the display shows is read
# from the virtual driver's lines: after "Sua opcao", after typing into the
# line editor, after a routing key, and in screen review mode; the window
# loses the focus (the display is given back), brltty is stopped and started
# again meanwhile, and the window gets the focus again (taken again); then
# brltty is stopped and started again while the window has the focus, and the
# display shows the line once more; the
# comment typed (and corrected through the routing key) is then saved.
# Exit 77 (skipped) only when Xvfb is absent.
#   run_braille_test.sh TEMBRIKA DRIVE_C WORK_FOLDER
set -u
program=$(readlink -f "$1")
drive_c=$(readlink -f "$2")
work=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_session.sh"

brltty_pid=
display_pid=
stop_braille() {
  [ -n "$brltty_pid" ] && kill "$brltty_pid" 2>/dev/null
  [ -n "$display_pid" ] && kill "$display_pid" 2>/dev/null
  [ -n "${api_socket:-}" ] && rm -f "$api_socket" "$(dirname "$api_socket")/.$(basename "$api_socket")"
  cleanup
}
trap stop_braille EXIT

command -v brltty >/dev/null 2>&1 || fail "brltty is missing (tools/install-deps.sh installs it)"
command -v python3 >/dev/null 2>&1 || fail "python3 is missing"
begin_session
# The X server's own rules and layout, whatever the machine set.
setxkbmap -display "$DISPLAY" -rules evdev -model pc105 -layout us 2>/dev/null ||
  setxkbmap -display "$DISPLAY" -layout us 2>/dev/null || true

# A BrlAPI address of our own: a local socket number nobody uses.
api_dir=/var/lib/BrlAPI
mkdir -p "$api_dir"
api=
for n in $(seq 61 99); do
  [ -e "$api_dir/$n" ] || [ -e "$api_dir/.$n" ] && continue
  api=$n
  break
done
[ -n "$api" ] || fail "no free BrlAPI address among :61..:99"
api_socket="$api_dir/$api"

# The virtual display, then brltty connected to it (vr.log gathers the lines
# of every display started).
start_braille() {
  rm -f "$work/vr.sock"
  python3 "$here/virtual_braille_display.py" "$work/vr.sock" "$work/vr.log" "$work/vr.cmd" 40 \
    >>"$work/display.log" 2>&1 &
  display_pid=$!
  for _ in $(seq 1 50); do [ -S "$work/vr.sock" ] && break; sleep 0.1; done
  [ -S "$work/vr.sock" ] || fail "the virtual braille display did not start ($(cat "$work/display.log"))"
  brltty -n -e -q -b vr -d "client:$work/vr.sock" -x no -s no -p none -f /dev/null \
    -A "auth=none,host=:$api" >>"$work/brltty.out" 2>&1 &
  brltty_pid=$!
  for _ in $(seq 1 100); do [ -S "$api_socket" ] && break; sleep 0.1; done
  [ -S "$api_socket" ] || fail "brltty did not open its BrlAPI socket ($(tail -5 "$work/brltty.out"))"
}

# brltty and its display go away (stopped by their process ids).
stop_braille_now() {
  kill "$brltty_pid" "$display_pid" 2>/dev/null
  wait "$brltty_pid" "$display_pid" 2>/dev/null
  brltty_pid=
  display_pid=
  rm -f "$api_socket" "$api_dir/.$api"
}

: >"$work/vr.log"

export TALIRA_DRIVE_C=$drive_c
export SDL_AUDIODRIVER=dummy
export TEMBRIKA_TRACE=1
export BRLAPI_HOST=":$api"
export BRLAPI_AUTH=none
# The window's path is its X id alone: no session tty in front of it.
unset WINDOWPATH XDG_VTNR

# shown TEXT CELL WHAT: waits up to 15 s for the display to show a line
# beginning with TEXT with the cursor (dots 7 and 8) on cell CELL (from 1),
# among the dots the driver sent since the last step (the text is the last
# one it sent: a moved cursor sends only new dots).
mark=0
shown() {
  local text=$1 cell=$2 what=$3
  for _ in $(seq 1 150); do
    if python3 - "$work/vr.log" "$mark" "$text" "$cell" <<'PY'
import sys
log, mark, text, cell = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
lines = open(log, encoding="utf-8", errors="replace").read().splitlines()
visual = None
for number, line in enumerate(lines):
    if line.startswith('Visual "'):
        visual = line[len('Visual "'):-1]
    elif (number >= mark and line.startswith('Braille "') and visual is not None
          and visual.startswith(text)):
        cells = line[len('Braille "'):-1].split("|")
        cursor = [i + 1 for i, dots in enumerate(cells) if "7" in dots and "8" in dots]
        if cursor == [cell]:
            sys.exit(0)
sys.exit(1)
PY
    then
      echo "shown ($what): \"$text\" with the cursor on cell $cell"
      mark=$(wc -l <"$work/vr.log")
      return 0
    fi
    sleep 0.1
  done
  echo "--- the display's last lines:"; tail -6 "$work/vr.log"
  fail "$what: the display did not show \"$text\" with the cursor on cell $cell"
}

# press KEYS...: typed into the window.
press() {
  xdotool key --clearmodifiers --delay 200 "$@" || fail "xdotool could not type $*"
}

# route CELL: the routing key over cell CELL (from 1) of the virtual display.
route() {
  printf 'Route %d\n' "$(($1 - 1))" >"$work/vr.cmd.new" && mv "$work/vr.cmd.new" "$work/vr.cmd"
}

# The program starts before brltty: it runs without the display and its
# trace says why; brltty started afterwards is found within the retry interval.
(cd "$work" && exec "$program" braille.tpo) >"$work/app.log" 2>&1 &
app_pid=$!
focus_window
for _ in $(seq 1 100); do grep -q "^braille-display	no brltty: " "$work/app.log" && break; sleep 0.1; done
grep -q "^braille-display	no brltty: " "$work/app.log" || fail "the trace does not say that there is no brltty"
start_braille
shown "Sua opcao" 10 "the command prompt"

# A comment: "a" files the time under A and opens the line editor.
press a
shown "" 1 "the line editor's empty line"
press v o l t a
shown "volta" 6 "the line editor after typing volta"

# The routing key over the third cell puts the caret there: X goes in before "l".
route 3
shown "volta" 3 "the caret routed to the third cell"
press X
shown "voXlta" 4 "the letter typed at the routed caret"

# Screen review from the editor (Ctrl+Alt+F9, which the desktop keeps; with
# Shift it comes through): Up to the "comente:" line.
chord "ctrl alt shift" F9
press Up
shown "comente:" 1 "screen review on the line above"
route 5
shown "comente:" 5 "the review position routed to the fifth cell"

# Back to the editor.
press Escape
shown "voXlta" 4 "the editor again after review"

# The window loses the focus (to the root window): the display is given back
# to brltty. brltty goes away and another starts meanwhile; with the focus
# again, the display is taken and shows the line again.
root=$(xwininfo -root | awk '/Window id:/ {print $4}')
xdotool windowfocus --sync "$root" 2>/dev/null || xdotool windowfocus "$root" || fail "the focus could not go to the root window"
for _ in $(seq 1 100); do grep -q "^braille-display	display given back" "$work/app.log" && break; sleep 0.1; done
grep -q "^braille-display	display given back" "$work/app.log" || fail "the display was not given back when the window lost the focus"
# brltty goes away meanwhile: the program lives on, and finds the next one.
stop_braille_now
for _ in $(seq 1 100); do grep -q "^braille-display	brltty went away" "$work/app.log" && break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null || fail "the program ended when brltty went away while it had not the focus"
grep -q "^braille-display	brltty went away" "$work/app.log" || fail "the trace does not say that brltty went away"
start_braille
focus_window
taken() { grep -c "^braille-display	display taken" "$work/app.log"; }
for _ in $(seq 1 100); do [ "$(taken)" -ge 2 ] && break; sleep 0.1; done
[ "$(taken)" -ge 2 ] || fail "the display was not taken again with the focus back: $(grep braille-display "$work/app.log")"
press End s
shown "voXltas" 8 "the editor's line with the focus back"

# brltty goes away: the program goes on as before; a new brltty is found
# within the retry interval and shows the line as it is now.
stop_braille_now
press t
start_braille
mark=$(wc -l <"$work/vr.log")
shown "voXltast" 9 "the line after brltty came back"

# The comment filed, F2 saves and ends.
press Return F2
await_exit 60
[ "$app_status" -eq 0 ] || fail "F2: exit code $app_status, expected 0"
comment=$(sed -n 3p "$work/braille.tpo" | tr -d '\r')
[ "$comment" = "voXltast" ] || fail "the comment saved is \"$comment\", not \"voXltast\""
grep -q "braille-display	display taken: 40 cells" "$work/app.log" ||
  fail "the trace does not say the display was taken: $(grep braille-display "$work/app.log")"
grep -q "braille-display	brltty went away" "$work/app.log" ||
  fail "the trace does not say brltty went away: $(grep braille-display "$work/app.log")"
echo "brltty's display showed the prompt, the comment as typed, the routed caret, screen review, the line after the focus came back and after brltty came back"
exit 0
