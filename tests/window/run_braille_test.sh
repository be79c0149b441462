#!/usr/bin/env bash
# The real stopwatch and a real brltty: a private brltty started here (no
# screen driver, its virtual braille driver connected to this test's own
# socket, BrlAPI on a private address without authentication), the program in
# an Xvfb display with keys typed by xdotool. What the display shows is read
# from the virtual driver's lines: after "Sua opcao", after typing into the
# line editor, after a routing key, and in screen review mode; the comment
# typed (and corrected through the routing key) is then saved.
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

# The virtual display, then brltty connected to it.
python3 "$here/virtual_braille_display.py" "$work/vr.sock" "$work/vr.log" "$work/vr.cmd" 40 \
  >"$work/display.log" 2>&1 &
display_pid=$!
for _ in $(seq 1 50); do [ -S "$work/vr.sock" ] && break; sleep 0.1; done
[ -S "$work/vr.sock" ] || fail "the virtual braille display did not start ($(cat "$work/display.log"))"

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
brltty -n -e -q -b vr -d "client:$work/vr.sock" -x no -s no -p none -f /dev/null \
  -A "auth=none,host=:$api" -L "$work/brltty.log" >"$work/brltty.out" 2>&1 &
brltty_pid=$!
api_socket="$api_dir/$api"
for _ in $(seq 1 100); do [ -S "$api_socket" ] && break; sleep 0.1; done
[ -S "$api_socket" ] || fail "brltty did not open its BrlAPI socket ($(tail -5 "$work/brltty.out"))"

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

# chord MODIFIERS KEY: the modifiers held down around the key for a moment,
# as a hand does (the editor reads Alt while it takes the key).
chord() {
  xdotool keydown $1 || fail "xdotool could not press $1"
  sleep 0.1
  xdotool keydown "$2" && sleep 0.2 && xdotool keyup "$2"
  sleep 0.1
  xdotool keyup $1
  sleep 0.5
}

# route CELL: the routing key over cell CELL (from 1) of the virtual display.
route() {
  printf 'Route %d\n' "$(($1 - 1))" >"$work/vr.cmd.new" && mv "$work/vr.cmd.new" "$work/vr.cmd"
}

(cd "$work" && exec "$program" braille.tpo) >"$work/app.log" 2>&1 &
app_pid=$!
focus_window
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

# Back to the editor, the comment filed, F2 saves and ends.
press Escape
shown "voXlta" 4 "the editor again after review"
press Return F2
await_exit 60
[ "$app_status" -eq 0 ] || fail "F2: exit code $app_status, expected 0"
comment=$(sed -n 3p "$work/braille.tpo" | tr -d '\r')
[ "$comment" = "voXlta" ] || fail "the comment saved is \"$comment\", not \"voXlta\""
grep -q "braille-display	display taken: 40 cells" "$work/app.log" ||
  fail "the trace does not say the display was taken: $(grep braille-display "$work/app.log")"
echo "brltty's display showed the prompt, the comment as typed, the routed caret and screen review"
exit 0
