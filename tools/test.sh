#!/usr/bin/env bash
# Builds everything and runs every test: the normal build (with the real-window
# test under Xvfb), a build with AddressSanitizer and UndefinedBehaviorSanitizer,
# and the Windows build with its tests under wine. Each stage's time is printed
# at its end, and all of them at the end of the run.
set -euo pipefail
cd "$(dirname "$0")/.."
timings=()
stage_started=$SECONDS
# stage NAME: the time since the last stage ended, as NAME's.
stage() {
  timings+=("$(printf '%-28s %4d s' "$1" $((SECONDS - stage_started)))")
  echo "== ${timings[-1]}"
  stage_started=$SECONDS
}
tools/install-deps.sh test
stage "packages"
# The folders of src/ in layers: fails on a folder cycle before anything is built.
python3 tools/layers.py
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
stage "build"
ctest --test-dir build --output-on-failure -j"$jobs"
stage "tests"
# The sanitizers' build: what its tests run, without the real window's and
# the real voices' tests (they run in the normal build) or the tools.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTEMBRIKA_SANITIZE=ON -DTEMBRIKA_BENCH=OFF \
  -DTEMBRIKA_DEVICE_TESTS=OFF -DTEMBRIKA_DEV_TOOLS=OFF
cmake --build build-asan -j"$jobs"
stage "sanitizer build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE "window|voices"
stage "sanitizer tests"
# The Windows build (mingw-w64) and its tests under wine; 77: the tools are missing.
wine_status=0
tests/windows/run_wine_tests.sh build-win || wine_status=$?
stage "Windows build and wine tests"
printf '%s\n' "${timings[@]}"
if ((wine_status == 77)); then
  echo "Windows build and tests skipped: mingw-w64 or wine is missing"
elif ((wine_status != 0)); then
  exit "$wine_status"
fi
