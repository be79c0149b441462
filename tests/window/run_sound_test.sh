#!/usr/bin/env bash
# What a user hears of the real stopwatch: SDL's pulseaudio driver on a private
# PulseAudio server with a null sink, whose monitor the session script records
# while it types into the window (Xvfb, xdotool): sound_session.py, a whole
# session; alarm_session.py, the countdown alarm. The script gets the given
# arguments as full paths, then its own work folder. Exit 77 (skipped) only
# when Xvfb or PulseAudio is not installed.
#   run_sound_test.sh WORK_FOLDER SESSION_SCRIPT [PATH...]
#   run_sound_test.sh build/heard sound_session.py build/tembrika build/tembrika-sim data/drive_c
#   run_sound_test.sh build/alarm_heard alarm_session.py build/tembrika data/drive_c
set -u
work=$1
session=$2
shift 2
paths=()
for path in "$@"; do paths+=("$(readlink -f "$path")"); done
here=$(dirname "$0")
source "$here/xvfb_session.sh"
source "$here/pulse_session.sh"
trap 'stop_pulse; cleanup' EXIT
python=/usr/bin/python3  # the system Python, whose numpy tools/install-deps.sh installs
[ -x "$python" ] || python=python3
"$python" -c 'import numpy' 2>/dev/null || fail "python3-numpy is missing (tools/install-deps.sh test installs it)"
begin_session
start_pulse
PULSE_MONITOR=$pulse_monitor "$python" "$here/$session" "${paths[@]}" "$work/session"
