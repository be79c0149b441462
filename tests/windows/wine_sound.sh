# What a Windows user hears, under wine (sourced, not run): wine's PulseAudio
# driver playing to a private PulseAudio server, whose null sink's monitor
# tests/window/sound_session.py records while it types into the program's
# window. Needs WINEPREFIX set, its wineserver running and an X display.
#   work=FOLDER; source wine_sound.sh; start_wine_sound || echo skipped
#   wine_audio_to_pulse; "${heard_under_wine[@]}" [--greeting] WRAPPER ARGS...

wine_sound_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
wine_sound_python=/usr/bin/python3  # the system Python, whose numpy tools/install-deps.sh installs
[ -x "$wine_sound_python" ] || wine_sound_python=python3

# Says what is missing and returns 1 when PulseAudio, parec or numpy is.
wine_sound_tools() {
  local tool
  for tool in pulseaudio parec pactl; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; return 1; }
  done
  "$wine_sound_python" -c 'import numpy' 2>/dev/null || { echo "python3-numpy is not installed"; return 1; }
}

# Starts the private PulseAudio server in $work/pulse (stopped by stop_pulse)
# unless the caller's is already there (PULSE_MONITOR exported); returns 1
# when PulseAudio, parec or numpy is missing.
start_wine_sound() {
  if [ -n "${PULSE_MONITOR:-}" ]; then
    return 0
  fi
  wine_sound_tools || return 1
  # wine closes its stream as soon as the last block is reported done: the
  # sink must not take back what it has already mixed of it.
  # shellcheck disable=SC2034 # read by start_pulse
  pulse_sink_options=norewinds=1
  # shellcheck source=../window/pulse_session.sh
  source "$wine_sound_here/../window/pulse_session.sh"
  start_pulse
  export PULSE_MONITOR=$pulse_monitor PULSE_RUNTIME_PATH="$work/pulse/run"
}

# wine's sound goes through its PulseAudio driver, for the prefix.
wine_audio_to_pulse() {
  timeout 120 wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /t REG_SZ /d pulse /f >/dev/null 2>&1
}

# The recorded session, for a program run by a wrapper that execs wine on it:
#   "${heard_under_wine[@]}" [--greeting] WRAPPER ...   (see sound_session.py)
heard_under_wine=("$wine_sound_python" "$wine_sound_here/../window/sound_session.py" --wine)

# wine_wrapper FILE WINDOWS_OR_UNIX_PROGRAM: a script that runs the program
# under wine, for tests that start a program by its path.
wine_wrapper() {
  printf '#!/bin/sh\nexec wine "%s" "$@"\n' "$2" >"$1"
  chmod +x "$1"
}
