#!/usr/bin/env bash
# Builds the programs and the tests for 64-bit Windows with mingw-w64 and runs
# the unit and end-to-end tests under wine: one wine prefix for the whole run
# (kept in the build folder), a persistent wineserver so that each test starts
# fast, and no crash dialog, so that a crash fails its test instead of waiting
# for a click. With Xvfb and xdotool, the tests run in an X display of their
# own (the Windows backend's window tests need one), and the real tembrika.exe
# goes through the real-window smoke test (tests/window/run_stopwatch_smoke.sh)
# and runs with each platform voice form asked for (run_wine_platform_voices.sh).
# With PulseAudio, wine's sound goes to a private server's null sink: the
# wave device's tests play on it, and a session typed into the real
# tembrika.exe is recorded from its monitor and checked as the Linux
# program's is (tests/windows/wine_sound.sh, tests/window/sound_session.py).
# Installs nothing; exits 77 when the cross compiler or wine is missing
# (tools/install-deps.sh test installs them).
# With the Linux build's tembrika-sim at hand, the zip a user unpacks is also
# tried in a fresh prefix (run_wine_zip_test.sh).
#   tests/windows/run_wine_tests.sh [BUILD_DIR [LINUX_BUILD_DIR]]   (default: build-win build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-win}
linux_build=${2:-build}
per_test_limit=${TEMBRIKA_WINE_TEST_LIMIT:-900}   # seconds for one test executable

tests/windows/configure_windows_build.sh "$build"  # 77: no mingw-w64 or wine
build_started=$SECONDS
cmake --build "$build" -j"${TEMBRIKA_JOBS:-$(nproc)}"
echo "wine: the Windows build took $((SECONDS - build_started)) s"

build=$(cd "$build" && pwd)
export WINEPREFIX="$build/wineprefix"
export WINEARCH=win64
export WINEDEBUG=-all
# The tests find the synthesizer library (mbrola.dll) where it is built.
export WINEPATH="Z:$(echo "$build" | tr / '\\')"
# No .NET or HTML engine downloads when the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
work="$build/wine-run"  # the X session's own folder (xvfb_session.sh)
with_x=false
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xwd >/dev/null; then
  # shellcheck source=../window/xvfb_session.sh
  source tests/window/xvfb_session.sh  # start_xvfb, and cleanup for our Xvfb
  begin_session
  with_x=true
fi

# The wineserver of this prefix is ours: started here, ended on the way out.
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'stop_pulse 2>/dev/null || true; wineserver -k 2>/dev/null || true; if $with_x; then cleanup; fi' EXIT
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  timeout 600 wineboot -i >/dev/null 2>&1
fi
# A crashing program ends at once: no dialog, no debugger waiting for input.
timeout 120 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
timeout 120 wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f \
  >/dev/null 2>&1 || true

# Temporary files on drive Z (this machine's root), not on drive C: the tests
# give drive C a folder of their own, and a native path on drive C would name
# a file of that folder instead.
temp="$build/wine-temp"
rm -rf "$temp"
mkdir -p "$temp"
temp_windows="Z:$(echo "$temp" | tr / '\\')"
for name in TEMP TMP; do
  timeout 120 wine reg add 'HKCU\Environment' /v "$name" /t REG_SZ /d "$temp_windows" /f >/dev/null 2>&1
done

# One private PulseAudio server for the run, wine's sound going to it through
# its PulseAudio driver: the wave device's tests play on a real device, and
# what the user hears is recorded below.
source tests/windows/wine_sound.sh
with_sound=false
if start_wine_sound; then
  with_sound=true
  wine_audio_to_pulse
else
  echo "wine: no sound device for the tests; the sound tests are skipped"
fi

mapfile -t tests < <(find "$build/tests" -maxdepth 2 -name '*.exe' \( -name 'unit_*' -o -name 'e2e_*' -o -name 'win32_*' \) | sort)
if ((${#tests[@]} == 0)); then
  echo "run_wine_tests: no test executables in $build/tests" >&2
  exit 1
fi
failed=()
# Runs one step with a time limit and its output in a log: says it passed
# (with its time), or prints the log and counts the step as failed.
#   run_step NAME LIMIT_SECONDS LOG SAID_WHEN_PASSED COMMAND...
run_step() {
  local name=$1 limit=$2 log=$3 passed=$4 started=$SECONDS code=0
  shift 4
  timeout -k 10 "$limit" "$@" >"$log" 2>&1 || code=$?
  if ((code == 0)); then
    echo "wine: $passed ($((SECONDS - started)) s)"
  else
    echo "wine: $name FAILED (exit $code, $((SECONDS - started)) s); its output:"
    cat "$log"
    failed+=("$name")
  fi
  return "$code"
}

for test in "${tests[@]}"; do
  name=$(basename "$test" .exe)
  run_step "$name" "$per_test_limit" "$build/$name.wine.log" "$name passed" wine "$test" --gtest_brief=1 || true
done

# The real stopwatch: its window, keys typed into it, its events file; and
# with the platform voices asked for: their starts fail, the diphone
# synthesizer speaks.
if $with_x; then
  wine_wrapper "$build/tembrika-wine" "$build/tembrika.exe"
  run_step stopwatch_smoke 300 "$build/stopwatch_smoke.wine.log" "tembrika.exe window smoke test passed" \
    bash tests/window/run_stopwatch_smoke.sh "$build/tembrika-wine" data/drive_c "$build/wine-smoke" || true
  run_step platform_voices 300 "$build/platform_voices.wine.log" \
    "tembrika.exe with TIPOSAPI 4, 5 and 54 spoke with the diphone synthesizer" \
    bash tests/windows/run_wine_platform_voices.sh "$build/tembrika-wine" data/drive_c "$build/wine-voices" || true
fi

# What the user hears of a session, recorded from the null sink's monitor
# (the zip test below uses the same server).
if $with_sound && $with_x && [[ -x "$linux_build/tembrika-sim" ]]; then
  if run_step heard 300 "$build/heard.wine.log" "tembrika.exe heard on PulseAudio, every sound whole and in order" \
       "${heard_under_wine[@]}" "$build/tembrika-wine" "$(readlink -f "$linux_build/tembrika-sim")" \
       "$(readlink -f data/drive_c)" "$build/wine-heard"; then
    grep -E '^(under wine|the window showed|sounds heard|silence the|  gap|[a-z_]+_m[sb]:)' "$build/heard.wine.log" | sed 's/^/  /'
  fi
fi

# The zip, unpacked in a fresh prefix, against the Linux simulator.
if [[ -x "$linux_build/tembrika-sim" ]]; then
  cmake --build "$build" --target windows_zip >/dev/null
  if run_step zip_test 900 "$build/zip_test.wine.log" "the unpacked zip ran a session as the Linux simulator does" \
       tests/windows/run_wine_zip_test.sh "$build/tembrika-windows-x64.zip" "$linux_build/tembrika-sim" \
       "$build/wine-zip"; then
    grep -E "^(the zip's|the window showed|first_sound_ms)" "$build/zip_test.wine.log" | sed 's/^/  /' || true
  fi
fi
if ((${#failed[@]})); then
  echo "wine: failed: ${failed[*]}"
  exit 1
fi
echo "wine: all ${#tests[@]} test executables passed"
