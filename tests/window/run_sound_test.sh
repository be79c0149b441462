#!/usr/bin/env bash
# What a user hears of the real stopwatch: SDL's pulseaudio driver on a private
# PulseAudio server with a null sink, whose monitor sound_session.py records
# while it types a session into the window (Xvfb, xdotool). Exit 77 (skipped)
# only when Xvfb or PulseAudio is not installed.
#   run_sound_test.sh TEMBRIKA TEMBRIKA_SIM DRIVE_C WORK_FOLDER
set -u
program=$(readlink -f "$1")
simulator=$(readlink -f "$2")
drive_c=$(readlink -f "$3")
work=$4
here=$(dirname "$0")
source "$here/xvfb_session.sh"
source "$here/pulse_session.sh"
trap 'stop_pulse; cleanup' EXIT
python=/usr/bin/python3  # the system Python, whose numpy tools/install-deps.sh installs
[ -x "$python" ] || python=python3
"$python" -c 'import numpy' 2>/dev/null || fail "python3-numpy is missing (tools/install-deps.sh test installs it)"
begin_session
start_pulse
PULSE_MONITOR=$pulse_monitor "$python" "$here/sound_session.py" "$program" "$simulator" "$drive_c" "$work/session"
