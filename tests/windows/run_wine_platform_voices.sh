#!/usr/bin/env bash
# The real stopwatch under wine with each platform voice form asked for
# (SAPI on, TIPOSAPI 4, 5 and 54). Under wine no SAPI voice can speak, so each
# start must fail and the program speak its texts with the diphone
# synthesizer. For each form, keys typed with xdotool: F7 F7, B, a comment,
# Enter, B, F4 (the comment read back), F2; the program must end with 0, its
# trace (TEMBRIKA_TRACE=1) show the form unavailable, no text handed to an
# engine, and the comment spoken as diphone sound.
#   run_wine_platform_voices.sh TEMBRIKA DRIVE_C WORK_FOLDER
set -u
program=$(readlink -f "$1")
drive_c=$(readlink -f "$2")
work=$(realpath -m "$3")
source "$(dirname "$0")/../window/xvfb_session.sh"
begin_session
export TEMBRIKA_TRACE=1

for kind in 4 5 54; do
  # The shipped data with the settings of this form: SAPI on, TIPOSAPI.
  root="$work/drive_c$kind"
  mkdir -p "$root/windows"
  ln -s "$drive_c/quiral" "$root/quiral"
  cp "$drive_c/windows/registry.ini" "$root/windows/"
  sed -e 's/^SAPI=[^\r]*/SAPI=S/' -e "s/^TIPOSAPI=[^\r]*/TIPOSAPI=$kind/" \
    "$drive_c/windows/TALIRA.INI" >"$root/windows/TALIRA.INI"
  grep -q '^SAPI=S' "$root/windows/TALIRA.INI" && grep -q "^TIPOSAPI=$kind" "$root/windows/TALIRA.INI" ||
    fail "the settings of TIPOSAPI $kind could not be written"
  export TALIRA_DRIVE_C=$root

  (cd "$work" && exec "$program" "sapi$kind.tpo") >"$work/app.log" 2>&1 &
  app_pid=$!
  focus_window
  sleep 0.5
  # Keys cut what is being said and are read as the next command; F4 waits
  # for the memory read back by B, and F2 for the comment read back by F4.
  xdotool key --clearmodifiers --delay 500 F7 F7 b || fail "xdotool could not type F7 F7 b"
  xdotool type --delay 150 "ola" || fail "xdotool could not type the comment"
  xdotool key --clearmodifiers --delay 700 Return b || fail "xdotool could not type Enter b"
  sleep 2.5
  xdotool key --clearmodifiers F4 || fail "xdotool could not type F4"
  sleep 1
  xdotool key --clearmodifiers F2 || fail "xdotool could not type F2"
  await_exit 60
  # The trace as lines of this system (wine's standard error ends them with CR LF).
  log="$work/app$kind.log"
  tr -d '\r' <"$work/app.log" >"$log"
  [ "$app_status" -eq 0 ] || fail "TIPOSAPI $kind: exit code $app_status, expected 0"
  grep -q "^voice	$kind	unavailable: " "$log" ||
    fail "TIPOSAPI $kind: the trace does not show the form unavailable"
  grep -q "^engine	" "$log" && fail "TIPOSAPI $kind: a text went to an engine that did not start"
  # F4 writes the comment alone and speaks it: as diphone sound, the next
  # sound of the trace.
  awk '/^write	ola$/ { seen = 1; next } seen && /^(buffer|play|engine)	/ { found = /^buffer/; exit } END { exit !found }' \
    "$log" ||
    fail "TIPOSAPI $kind: the comment was not spoken with the diphone synthesizer"
  [ -f "$work/sapi$kind.tpo" ] || fail "TIPOSAPI $kind: no events file was written"
  echo "TIPOSAPI $kind: $(grep "^voice	" "$log" | cut -f3-); the texts spoken as diphone sound; exit 0"
done
exit 0
