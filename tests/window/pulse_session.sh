# A private PulseAudio server for a test (sourced, not run): its own runtime,
# state and configuration folders under WORK, one null sink whose monitor can
# be recorded, no autospawn, no other client or module of the machine's. The
# server is stopped by its own process id (stop_pulse, or the caller's trap).
#   work=FOLDER; source pulse_session.sh; start_pulse; ...; stop_pulse
# After start_pulse, PULSE_SERVER names its socket, and SDL_AUDIODRIVER is
# pulseaudio; pulse_sink is the null sink, pulse_monitor its monitor source.
# pulse_sink_options (set before start_pulse) adds options to the null sink,
# e.g. norewinds=1 for clients that close their stream as soon as the last
# sample has been taken.

pulse_pid=
pulse_sink=tembrika_test_sink
pulse_monitor=$pulse_sink.monitor
pulse_sink_options=${pulse_sink_options:-}

stop_pulse() {
  if [ -n "$pulse_pid" ]; then
    kill "$pulse_pid" 2>/dev/null
    for _ in $(seq 1 50); do
      kill -0 "$pulse_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pulse_pid" 2>/dev/null
    wait "$pulse_pid" 2>/dev/null
    pulse_pid=
  fi
}

# Exit 77 (skipped) when PulseAudio is not installed.
start_pulse() {
  local tool
  for tool in pulseaudio parec pactl; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$tool is not installed: the sound test is skipped (tools/install-deps.sh test installs it)"
      exit 77
    fi
  done
  local base="$work/pulse"
  rm -rf "$base"
  mkdir -p "$base/run" "$base/state" "$base/config" "$base/home"
  chmod 700 "$base/run"
  local socket="$base/run/native"
  cat >"$base/server.pa" <<EOF
load-module module-native-protocol-unix socket=$socket auth-anonymous=1
load-module module-null-sink sink_name=$pulse_sink rate=44100 channels=2 $pulse_sink_options
set-default-sink $pulse_sink
set-default-source $pulse_monitor
EOF
  printf 'autospawn = no\n' >"$base/client.conf"
  export PULSE_CLIENTCONFIG="$base/client.conf"
  export PULSE_SERVER="unix:$socket"
  # The server reads nothing of the machine's: no default.pa, no daemon.conf
  # of the user's, its own folders.
  HOME="$base/home" XDG_RUNTIME_DIR="$base/run" XDG_CONFIG_HOME="$base/config" \
    PULSE_RUNTIME_PATH="$base/run" PULSE_STATE_PATH="$base/state" \
    pulseaudio --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
    --system=no -n -F "$base/server.pa" --log-target=file:"$base/server.log" \
    --log-level=notice >"$base/stdout.log" 2>&1 &
  pulse_pid=$!
  for _ in $(seq 1 100); do
    kill -0 "$pulse_pid" 2>/dev/null || break
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  if ! pactl info >/dev/null 2>&1; then
    echo "FAIL: the private PulseAudio server did not start"
    cat "$base/server.log" "$base/stdout.log" 2>/dev/null
    stop_pulse
    exit 1
  fi
  export SDL_AUDIODRIVER=pulseaudio
  echo "PulseAudio $pulse_pid on $PULSE_SERVER"
}
