#!/usr/bin/env bash
# What the user learns when the platform is missing something, on the real
# program:
#   no display and a drive C that does not exist: both said on standard
#   error, and the program ends with a non-zero code instead of waiting for a
#   key that cannot come;
#   no sound server (SDL_AUDIODRIVER not set, PulseAudio's socket empty): the
#   window comes up, standard error says there is no sound device and why, the
#   program stays usable; once a PulseAudio server answers on that socket the
#   sound comes back by itself (heard on its null sink's monitor);
#   standard error never carries the libraries' own lines (ALSA's, the
#   Wayland client's "XDG_RUNTIME_DIR is invalid").
# Exit 77 (skipped) only when Xvfb or PulseAudio is not installed.
#   run_no_sound_server.sh TEMBRIKA DRIVE_C WORK_FOLDER
set -u
program=$(readlink -f "$1")
drive_c=$(readlink -f "$2")
work=$3
here=$(dirname "$0")
source "$here/xvfb_session.sh"
source "$here/pulse_session.sh"
rec_pid=
stop_all() {
  [ -n "$rec_pid" ] && kill "$rec_pid" 2>/dev/null
  stop_pulse
  cleanup
}
trap stop_all EXIT
command -v pulseaudio >/dev/null 2>&1 || { echo "pulseaudio is not installed: skipped"; exit 77; }
begin_session

# Lines of standard error that are not the program's own.
foreign_lines() {
  # (TEMBRIKA_TRACE's lines are a tag, a tab and the traced text.)
  grep -vE '^(tembrika: |Erro de inicializa|Banco de dados|A pasta do drive|Arquivo de configura|[a-z-]+	)' "$1"
}

# 1. No display, no drive C.
env -u DISPLAY -u WAYLAND_DISPLAY TALIRA_DRIVE_C="$work/no-such-drive" \
  timeout 60 "$program" </dev/null >"$work/nodisplay.out" 2>"$work/nodisplay.err"
status=$?
[ "$status" -ne 124 ] || fail "without a display, the start-up error waited for a key (killed after 60 s)"
[ "$status" -ne 0 ] || fail "without a display and drive C the program ended with 0"
grep -q "graphical display" "$work/nodisplay.err" || fail "no display was not said: $(cat "$work/nodisplay.err")"
grep -q "A pasta do drive C" "$work/nodisplay.err" || fail "the missing drive C was not said: $(cat "$work/nodisplay.err")"
foreign=$(foreign_lines "$work/nodisplay.err")
[ -z "$foreign" ] || fail "standard error holds lines not ours: $foreign"
echo "no display: exit $status, said on standard error"

# 2. No sound server: PulseAudio's socket is named but nobody listens there.
export TALIRA_DRIVE_C=$drive_c
unset SDL_AUDIODRIVER
export PULSE_SERVER="unix:$work/pulse/run/native"
mkdir -p "$work/run" && chmod 700 "$work/run"
(cd "$work" && exec env TEMBRIKA_TRACE=1 XDG_RUNTIME_DIR="$work/run" "$program" session.tpo) \
  >"$work/app.out" 2>"$work/app.err" &
app_pid=$!
focus_window
for _ in $(seq 1 100); do
  grep -q "no sound device" "$work/app.err" && break
  sleep 0.1
done
grep -q "no sound device" "$work/app.err" || fail "no sound server, and nothing said: $(cat "$work/app.err")"
grep "no sound device" "$work/app.err"
grep -q "^write	Sem som: o dispositivo de som" "$work/app.err" || fail "no sound device was not written on the screen"
# The program stays usable: F7 starts an event.
xdotool key --clearmodifiers F7 || fail "xdotool could not type F7"
sleep 2
# The server comes; the next sounds (a few seconds later at most) are heard.
start_pulse
unset SDL_AUDIODRIVER  # (start_pulse sets it: the program chose its driver itself)
parec -d "$pulse_monitor" --raw --format=s16le --rate=11025 --channels=1 >"$work/heard.raw" &
rec_pid=$!
sleep 4
xdotool key --clearmodifiers F7 || fail "xdotool could not type F7"
sleep 4
xdotool key --clearmodifiers F2 || fail "xdotool could not type F2"
await_exit 60
kill "$rec_pid" 2>/dev/null
wait "$rec_pid" 2>/dev/null
rec_pid=
[ "$app_status" -eq 0 ] || fail "F7 F7 F2 without sound at first: exit code $app_status"
[ -f "$work/session.tpo" ] || fail "no events file was written"
loud=$(python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read()
samples = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
print(sum(1 for s in samples if abs(s) > 2000))' "$work/heard.raw")
echo "sound once the server came: $loud loud samples"
[ "$loud" -gt 1000 ] || fail "the sound did not come back once the server answered"
grep -q "works again" "$work/app.err" || fail "the sound's return was not said"
foreign=$(foreign_lines "$work/app.err")
[ -z "$foreign" ] || fail "standard error holds lines not ours: $foreign"
echo PASS
