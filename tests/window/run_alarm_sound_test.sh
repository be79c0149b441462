#!/usr/bin/env bash
# The countdown alarm heard from the real stopwatch: SDL's pulseaudio driver
# on a private PulseAudio server with a null sink, whose monitor
# alarm_session.py records while it sets an alarm in the window (Xvfb,
# xdotool) and lets it ring. Exit 77 (skipped) only when Xvfb or PulseAudio
# is not installed.
#   run_alarm_sound_test.sh TEMBRIKA DRIVE_C WORK_FOLDER
set -u
program=$(readlink -f "$1")
drive_c=$(readlink -f "$2")
work=$3
here=$(dirname "$0")
source "$here/xvfb_session.sh"
source "$here/pulse_session.sh"
trap 'stop_pulse; cleanup' EXIT
python=/usr/bin/python3  # the system Python, whose numpy tools/install-deps.sh installs
[ -x "$python" ] || python=python3
"$python" -c 'import numpy' 2>/dev/null || fail "python3-numpy is missing (tools/install-deps.sh test installs it)"
begin_session
start_pulse
PULSE_MONITOR=$pulse_monitor "$python" "$here/alarm_session.py" "$program" "$drive_c" "$work/session"
