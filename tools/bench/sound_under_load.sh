#!/usr/bin/env bash
# What a user hears of the real stopwatch on a busy machine: the sound test's
# session (tests/window/sound_session.py) with the full help played N more
# times (about 5 prompts each; N = 11 gives some 60 prompts in all), beside
# BUSY processes that keep the processors busy, on a private PulseAudio null
# sink whose monitor is recorded. Prints every figure and checks the tight
# goals: no silence over 10 ms inserted between the prompts of an answer
# (median under 20 ms), a key silencing speech within 50 ms, the first
# sound within 300 ms. Everything it starts is stopped by its process id.
#   tools/bench/sound_under_load.sh [BUILD_FOLDER] [N] [BUSY]
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(readlink -f "${1:-$root/build}")
helps=${2:-11}
busy=${3:-2}
work=$build/bench_sound_under_load
here=$root/tests/window
source "$here/xvfb_session.sh"
source "$here/pulse_session.sh"
busy_pids=()
stop_all() {
  local pid
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null; done
  stop_pulse
  cleanup
}
trap stop_all EXIT
[ -x "$build/tembrika" ] && [ -x "$build/tembrika-sim" ] || { echo "build tembrika and tembrika-sim in $build first"; exit 2; }
begin_session
start_pulse
for _ in $(seq 1 "$busy"); do
  bash -c 'while :; do :; done' &
  busy_pids+=($!)
done
echo "busy processes: ${busy_pids[*]} (load $(cut -d' ' -f1 /proc/loadavg) before the session)"
PULSE_MONITOR=$pulse_monitor /usr/bin/python3 "$here/sound_session.py" --benchmark "$helps" \
  "$build/tembrika" "$build/tembrika-sim" "$root/data/drive_c" "$work/session"
status=$?
echo "load at the end: $(cut -d' ' -f1 /proc/loadavg)"
exit $status
