#!/usr/bin/env bash
# The real stopwatch under wine with each platform voice form asked for
# (SAPI on, TIPOSAPI 4, 5 and 54). Under wine no SAPI voice can speak, so each
# start must fail and the program speak its texts with the diphone
# synthesizer. For each form, keys typed with xdotool, each when the program
# has answered the one before: F7 F7, B, a comment, Enter, B, F4 (the comment
# read back), F2; the program must end with 0, its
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

# key KEY PATTERN MESSAGE: types KEY and awaits its answer.
key() { type_and_await "$1" 30 "$2" "$3"; }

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
  # Each key is typed when the program has answered the one before (its
  # answer awaited in the trace): F7 F7 time an event, b opens its comment,
  # "ola" and Enter file it; B reads the memory back, then asks for a
  # command; F4 writes and speaks the comment alone.
  mark_at=0
  await_trace 60 $'^write\tSua opcao' "TIPOSAPI $kind: the program did not ask for a command"
  key F7 'tbja[.]wav' "TIPOSAPI $kind: F7 did not start the stopwatch"
  key F7 'tbtempo[.]wav' "TIPOSAPI $kind: the second F7 did not say the time"
  key b 'tbcoment[.]wav' "TIPOSAPI $kind: b did not open the comment editor"
  key o '_111[.]wav' "TIPOSAPI $kind: o was not typed"
  key l '_108[.]wav' "TIPOSAPI $kind: l was not typed"
  key a '_97[.]wav' "TIPOSAPI $kind: a was not typed"
  key Return 'tbsuaopc[.]wav' "TIPOSAPI $kind: Enter did not file the comment"
  key b 'tbsuaopc[.]wav' "TIPOSAPI $kind: B did not read the memory back"
  key F4 'tbsuaopc[.]wav' "TIPOSAPI $kind: F4 did not read the comment back"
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
