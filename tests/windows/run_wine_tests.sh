#!/usr/bin/env bash
# Builds the programs and the tests for 64-bit Windows with mingw-w64 and runs
# the unit and end-to-end tests under wine, with persistent wineservers so
# that each test starts fast, and no crash dialog, so that a crash fails its
# test instead of waiting for a click. The prefixes (kept in the build folder)
# are made while the programs compile. The steps then run in groups beside
# one another, each group with a prefix, an Xvfb display and a PulseAudio
# null sink of its own (wine's sound goes to it through its PulseAudio
# driver): the three test executables at once (the Windows backend's window
# tests need a display, its wave device's a sink); the real tembrika.exe
# with each platform voice form asked for (run_wine_platform_voices.sh), then
# through the real-window smoke test (tests/window/run_stopwatch_smoke.sh);
# with the Linux build's tembrika-sim at hand, the zip a user unpacks in a
# fresh prefix (run_wine_zip_test.sh), and last a session typed into the real
# tembrika.exe, recorded from its sink's monitor and checked as the Linux
# program's is (tests/windows/wine_sound.sh, tests/window/sound_session.py).
# The steps that time keys or record sound wait for their gates (await_gate).
# Each step's output is kept in BUILD_DIR/STEP.wine.log and its report printed
# in a fixed order at the end; a failed step prints its log and fails the run.
# Installs nothing; exits 77 when the cross compiler or wine is missing
# (tools/install-deps.sh test installs them).
# TEMBRIKA_WINE_STEPS chooses the steps: all (the default); all-but-heard;
# heard, the recorded session alone (tools/test.sh runs it when nothing else
# runs: a busy machine's sound stream loses pieces of sounds).
#   tests/windows/run_wine_tests.sh [BUILD_DIR [LINUX_BUILD_DIR]]   (default: build-win build)
set -euo pipefail
# shellcheck source=fixed_layout.sh
source "$(dirname "$0")/fixed_layout.sh" "$0" "$@"
cd "$(dirname "$0")/../.."
build=${1:-build-win}
linux_build=${2:-build}
per_test_limit=${TEMBRIKA_WINE_TEST_LIMIT:-900}   # seconds for one test executable
wanted=${TEMBRIKA_WINE_STEPS:-all}
case "$wanted" in
  all|all-but-heard|heard) ;;
  *) echo "run_wine_tests: TEMBRIKA_WINE_STEPS must be all, all-but-heard or heard, not $wanted" >&2; exit 2 ;;
esac

tests/windows/configure_windows_build.sh "$build"  # 77: no mingw-w64 or wine
build=$(cd "$build" && pwd)
export WINEARCH=win64
export WINEDEBUG=-all
# The tests find the synthesizer library (mbrola.dll) where it is built.
export WINEPATH="Z:$(echo "$build" | tr / '\\')"
# No .NET or HTML engine downloads when the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY PULSE_MONITOR PULSE_SERVER
with_x=false
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xwd >/dev/null; then
  # shellcheck source=../window/xvfb_session.sh
  source tests/window/xvfb_session.sh  # start_xvfb and cleanup, used by each group below
  trap - EXIT
  with_x=true
fi
# shellcheck source=wine_sound.sh
source tests/windows/wine_sound.sh
with_sound=false
if wine_sound_tools; then
  with_sound=true
else
  echo "wine: no sound device for the tests; the sound tests are skipped"
fi
with_sim=false
[[ -x "$linux_build/tembrika-sim" ]] && with_sim=true

# A prefix for each group, with a wineserver of its own: a program whose
# window keys are typed into takes the focus in a prefix no program of
# another group shares (a wineserver sends a key to its own foreground
# window, whichever display it came from), and the services wine starts with
# a group's first program keep that group's display and sound server.
prefixes="$build/wineprefix"
prefix_tests="$prefixes/tests" prefix_window="$prefixes/window" prefix_heard="$prefixes/heard"
# The prefixes this run's steps use. The heard session alone runs in the
# window sessions' prefix, whose sound those sessions have already opened:
# the first sound a prefix opens makes wine set up its devices, which cuts
# into the sounds played meanwhile.
used_prefixes=("$prefix_tests" "$prefix_window" "$prefix_heard")
if [[ $wanted == heard ]]; then
  prefix_heard=$prefix_window
  used_prefixes=("$prefix_heard")
fi
[[ -f "$prefixes/system.reg" ]] && rm -rf "$prefixes"  # one prefix of an older run
mkdir -p "$prefixes"
stop_wineservers() {
  local prefix
  for prefix in "$prefix_tests" "$prefix_window" "$prefix_heard"; do
    [[ -d "$prefix" ]] && WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  done
}
lane_pids=()
trap 'kill "${lane_pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; stop_wineservers' EXIT

# Temporary files on drive Z (this machine's root), not on drive C: the tests
# give drive C a folder of their own, and a native path on drive C would name
# a file of that folder instead.
temp="$build/wine-temp"
rm -rf "$temp"
mkdir -p "$temp"
temp_windows="Z:$(echo "$temp" | tr / '\\')"

# make_prefix PREFIX: the prefix made (wineboot) when it is new; a crashing
# program ends at once (no dialog, no debugger waiting for input), temporary
# files go to $temp, and sound through wine's PulseAudio driver when the sound
# tests run. Its wineserver then ends: a desktop process started here, with no
# display, would keep later programs from making windows.
make_prefix() {
  export WINEPREFIX=$1
  local started=$SECONDS name
  mkdir -p "$WINEPREFIX"
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    timeout 600 wineboot -i >/dev/null 2>&1
    echo "wine: $(basename "$WINEPREFIX") prefix made in $((SECONDS - started)) s"
  fi
  timeout 120 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  timeout 120 wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f \
    >/dev/null 2>&1 || true
  for name in TEMP TMP; do
    timeout 120 wine reg add 'HKCU\Environment' /v "$name" /t REG_SZ /d "$temp_windows" /f >/dev/null 2>&1
  done
  if $with_sound; then
    wine_audio_to_pulse
  fi
  timeout 120 wineserver -w
}

# The prefixes are made while the programs compile.
prefix_pids=()
for prefix in "${used_prefixes[@]}"; do
  make_prefix "$prefix" >"$prefix.log" 2>&1 &
  prefix_pids+=($!)
done
build_started=$SECONDS
cmake --build "$build" -j"${TEMBRIKA_JOBS:-$(nproc)}"
# The zip a user unpacks, for the zip test (not run with the heard session alone).
if $with_sim && [[ $wanted != heard ]]; then
  cmake --build "$build" --target windows_zip >/dev/null
fi
echo "wine: the Windows build took $((SECONDS - build_started)) s"
prefix_failed=false
for i in "${!prefix_pids[@]}"; do
  if ! wait "${prefix_pids[$i]}"; then
    echo "wine: the prefix could not be made; its output:"
    prefix_failed=true
  fi
done
for prefix in "${used_prefixes[@]}"; do
  cat "$prefix.log"
done
$prefix_failed && exit 1
echo "wine: the prefixes were ready $((SECONDS - build_started)) s after the build began"

mapfile -t tests < <(find "$build/tests" -maxdepth 2 -name '*.exe' \( -name 'unit_*' -o -name 'e2e_*' -o -name 'win32_*' \) | sort)
if ((${#tests[@]} == 0)) && [[ $wanted != heard ]]; then
  echo "run_wine_tests: no test executables in $build/tests" >&2
  exit 1
fi
reports="$build/wine-reports"
rm -rf "$reports"
mkdir -p "$reports"
# Runs one step with a time limit and its output in $build/NAME.wine.log; its
# report ($reports/NAME) says it passed (with its time), or holds the log
# with the step counted as failed ($reports/NAME.failed).
#   run_step NAME LIMIT_SECONDS SAID_WHEN_PASSED COMMAND...
run_step() {
  local name=$1 limit=$2 passed=$3 started=$SECONDS code=0
  local log="$build/$name.wine.log"
  shift 3
  timeout -k 10 "$limit" "$@" >"$log" 2>&1 || code=$?
  if ((code == 0)); then
    echo "wine: $passed ($((SECONDS - started)) s)" >"$reports/$name"
  else
    { echo "wine: $name FAILED (exit $code, $((SECONDS - started)) s); its output:"; cat "$log"; } >"$reports/$name"
    touch "$reports/$name.failed"
  fi
  return "$code"
}

# Each group below runs beside the others, in a prefix, an X display and a
# PulseAudio server of its own (started in WORK, stopped when the group ends;
# with SOUND no, the group starts its own server), its output in
# $reports/group-NAME.
#   run_group NAME WORK PREFIX SOUND FUNCTION
run_group() {
  local name=$1
  (
    # The session helpers check each step themselves (a display taken by
    # another group meanwhile is tried again, not an error).
    set +e
    work=$2
    export WINEPREFIX=$3
    trap 'stop_pulse 2>/dev/null || true; if $with_x; then cleanup; fi' EXIT
    trap 'exit 143' TERM INT
    if $with_x; then
      rm -rf "$work"
      mkdir -p "$work"
      start_xvfb
    fi
    if $with_sound && [[ $4 == yes ]]; then
      start_wine_sound || exit 1
    fi
    # The prefix's wineserver stays until the end of the run.
    if [[ -n $WINEPREFIX ]]; then
      wineserver -p
    fi
    "$5"
  ) >"$reports/group-$name" 2>&1 &
  lane_pids+=($!)
}

# The test executables, all at once.
test_executables() {
  local test name pids=()
  for test in "${tests[@]}"; do
    name=$(basename "$test" .exe)
    run_step "$name" "$per_test_limit" "$name passed" wine "$test" --gtest_brief=1 &
    pids+=($!)
  done
  wait "${pids[@]}" || true
}

# Steps that time keys or record sound are not run beside the test
# executables, which keep both processors busy (beside them keys typed with a
# pause land elsewhere in the program's answers and wine's sound stream runs
# short), nor beside one another: each awaits a gate, a file the run writes
# when a group has ended ($reports/done-GROUP), that of the group started
# before it (gate_after, set when the group starts).
await_gate() {
  while [[ ! -e $reports/done-$1 ]]; do
    sleep 0.2
  done
}

# The real stopwatch: with the platform voices asked for (their starts fail,
# the diphone synthesizer speaks; each key awaits the program's answer), then
# its window, keys typed into it and its events file. Each test starts an X
# display of its own.
window_sessions() {
  run_step platform_voices 300 "tembrika.exe with TIPOSAPI 4, 5 and 54 spoke with the diphone synthesizer" \
    bash tests/windows/run_wine_platform_voices.sh "$build/tembrika-wine" data/drive_c "$build/wine-voices" || true
  await_gate "$gate_after"
  run_step stopwatch_smoke 300 "tembrika.exe window smoke test passed" \
    bash tests/window/run_stopwatch_smoke.sh "$build/tembrika-wine" data/drive_c "$build/wine-smoke" || true
}

# The zip, unpacked in a fresh prefix of its own, against the Linux simulator
# (it starts its own PulseAudio server; its recorded part awaits the gate).
zip_session() {
  export TEMBRIKA_WINE_SOUND_GATE=$reports/done-$gate_after
  if run_step zip_test 900 "the unpacked zip ran a session as the Linux simulator does" \
       tests/windows/run_wine_zip_test.sh "$build/tembrika-windows-x64.zip" "$linux_build/tembrika-sim" \
       "$build/wine-zip"; then
    grep -E "^(the zip's|the window showed|first_sound_ms|the recording waited)" "$build/zip_test.wine.log" | sed 's/^/  /' >>"$reports/zip_test" || true
  fi
}

# What the user hears of a session, recorded from the null sink's monitor.
heard_session() {
  [[ -n $gate_after ]] && await_gate "$gate_after"
  if run_step heard 300 "tembrika.exe heard on PulseAudio, every sound whole and in order" \
       "${heard_under_wine[@]}" "$build/tembrika-wine" "$(readlink -f "$linux_build/tembrika-sim")" \
       "$(readlink -f data/drive_c)" "$build/wine-heard"; then
    grep -E '^(under wine|the window showed|sounds heard|silence the|  gap|[a-z_]+_m[sb]:)' "$build/heard.wine.log" |
      sed 's/^/  /' >>"$reports/heard" || true
  fi
}

wine_wrapper "$build/tembrika-wine" "$build/tembrika.exe"
steps=()
groups=()
tests_started=$SECONDS
gate_after=
if [[ $wanted != heard ]]; then
  run_group tests "$build/wine-run" "$prefix_tests" yes test_executables
  groups+=(tests)
  for test in "${tests[@]}"; do
    steps+=("$(basename "$test" .exe)")
  done
fi
if $with_x && [[ $wanted != heard ]]; then
  gate_after=${groups[-1]}
  run_group window "$build/wine-window-run" "$prefix_window" yes window_sessions
  groups+=(window)
  steps+=(platform_voices stopwatch_smoke)
fi
if $with_sim && [[ $wanted != heard ]]; then
  gate_after=${groups[-1]}
  run_group zip "$build/wine-zip-run" "" no zip_session
  groups+=(zip)
  steps+=(zip_test)
fi
if $with_sound && $with_x && $with_sim && [[ $wanted != all-but-heard ]]; then
  gate_after=
  ((${#groups[@]})) && gate_after=${groups[-1]}
  run_group heard "$build/wine-heard-run" "$prefix_heard" yes heard_session
  groups+=(heard)
  steps+=(heard)
fi

group_failed=()
for i in "${!lane_pids[@]}"; do
  wait "${lane_pids[$i]}" || group_failed+=("${groups[$i]}")
  touch "$reports/done-${groups[$i]}"
done
lane_pids=()
echo "wine: the tests took $((SECONDS - tests_started)) s"

failed=()
for step in "${steps[@]}"; do
  if [[ -f "$reports/$step" ]]; then
    cat "$reports/$step"
  else
    echo "wine: $step did not run"
  fi
  if [[ -f "$reports/$step.failed" || ! -f "$reports/$step" ]]; then
    failed+=("$step")
  fi
done
for group in "${group_failed[@]}"; do
  echo "wine: the $group group failed; its output:"
  cat "$reports/group-$group"
  failed+=("$group")
done
if ((${#failed[@]})); then
  echo "wine: failed: ${failed[*]}"
  exit 1
fi
if [[ $wanted == heard ]]; then
  echo "wine: the recorded session passed"
else
  echo "wine: all ${#tests[@]} test executables passed"
fi
