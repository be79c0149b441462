# A PulseAudio server of our own for a test (sourced, not run): its own
# runtime folder and socket, a null sink whose monitor can be recorded, no
# autospawn, stopped by its process id.
#   pulse_dir=FOLDER; source private_pulse.sh; start_private_pulse || exit 77; ...; stop_private_pulse
# Exports PULSE_SERVER and PULSE_CLIENTCONFIG for every client started after it.

pulse_pid=

start_private_pulse() {
  command -v pulseaudio >/dev/null 2>&1 || { echo "pulseaudio is not installed"; return 1; }
  mkdir -p "$pulse_dir/runtime" "$pulse_dir/state"
  chmod 700 "$pulse_dir/runtime"
  printf 'autospawn = no\n' > "$pulse_dir/client.conf"
  export PULSE_CLIENTCONFIG="$pulse_dir/client.conf"
  export PULSE_SERVER="unix:$pulse_dir/runtime/native"
  XDG_RUNTIME_DIR="$pulse_dir/runtime" PULSE_RUNTIME_PATH="$pulse_dir/runtime" \
    PULSE_STATE_PATH="$pulse_dir/state" HOME="$pulse_dir" \
    pulseaudio --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no \
      --disallow-exit --disable-shm=yes -n \
      --load="module-native-protocol-unix socket=$pulse_dir/runtime/native auth-anonymous=1" \
      --load="module-null-sink sink_name=tembrika_null rate=22050 channels=1" \
      --load="module-always-sink" \
      >"$pulse_dir/pulseaudio.log" 2>&1 &
  pulse_pid=$!
  local i
  for i in $(seq 1 100); do
    if pactl info >/dev/null 2>&1; then
      pactl set-default-sink tembrika_null >/dev/null 2>&1
      return 0
    fi
    kill -0 "$pulse_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "the private PulseAudio did not start:"
  cat "$pulse_dir/pulseaudio.log"
  stop_private_pulse
  return 1
}

stop_private_pulse() {
  if [ -n "$pulse_pid" ]; then
    kill "$pulse_pid" 2>/dev/null
    wait "$pulse_pid" 2>/dev/null
    pulse_pid=
  fi
}
