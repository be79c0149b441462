# A speech-dispatcher of our own for a test (sourced, not run): its own
# configuration folder with the espeak-ng module, its own socket, no
# autospawn, its sound to the PulseAudio of PULSE_SERVER, stopped by its
# process id.
#   speechd_dir=FOLDER; source private_speechd.sh; start_private_speechd || exit 77; ...; stop_private_speechd
# Exports SPEECHD_ADDRESS for every client started after it.

speechd_pid=

start_private_speechd() {
  command -v speech-dispatcher >/dev/null 2>&1 || { echo "speech-dispatcher is not installed"; return 1; }
  local module=/usr/lib/speech-dispatcher-modules/sd_espeak-ng
  [ -x "$module" ] || { echo "speech-dispatcher's espeak-ng module is not installed"; return 1; }
  mkdir -p "$speechd_dir/conf/modules" "$speechd_dir/log" "$speechd_dir/run"
  cat > "$speechd_dir/conf/speechd.conf" <<CONF
LogLevel 3
LogDir "$speechd_dir/log"
AudioOutputMethod "pulse"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
DefaultLanguage "pt-BR"
DefaultRate 0
CONF
  if [ -f /etc/speech-dispatcher/modules/espeak-ng.conf ]; then
    cp /etc/speech-dispatcher/modules/espeak-ng.conf "$speechd_dir/conf/modules/"
  else
    : > "$speechd_dir/conf/modules/espeak-ng.conf"
  fi
  local socket="$speechd_dir/run/speechd.sock"
  export SPEECHD_ADDRESS="unix_socket:$socket"
  XDG_RUNTIME_DIR="$speechd_dir/run" XDG_CONFIG_HOME="$speechd_dir/xdg" HOME="$speechd_dir" \
    speech-dispatcher --run-single --config-dir "$speechd_dir/conf" \
      --module-dir /usr/lib/speech-dispatcher-modules \
      --communication-method unix_socket --socket-path "$socket" --timeout 0 \
      --pid-file "$speechd_dir/run/speechd.pid" \
      >"$speechd_dir/speechd.out" 2>&1 &
  speechd_pid=$!
  local i
  for i in $(seq 1 100); do
    [ -S "$socket" ] && return 0
    kill -0 "$speechd_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "the private speech-dispatcher did not start:"
  cat "$speechd_dir/speechd.out" "$speechd_dir"/log/*.log 2>/dev/null | tail -20
  stop_private_speechd
  return 1
}

stop_private_speechd() {
  if [ -n "$speechd_pid" ]; then
    kill "$speechd_pid" 2>/dev/null
    wait "$speechd_pid" 2>/dev/null
    speechd_pid=
  fi
}
