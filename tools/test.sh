#!/usr/bin/env bash
# Builds everything and runs every test: the normal build (with the real-window
# test under Xvfb), a build with AddressSanitizer and UndefinedBehaviorSanitizer,
# and the Windows build with its tests under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test
# The folders of src/ in layers: fails on a folder cycle before anything is built.
python3 tools/layers.py
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTEMBRIKA_SANITIZE=ON -DTEMBRIKA_BENCH=OFF
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE "window|voices"
# The Windows build (mingw-w64) and its tests under wine; 77: the tools are missing.
wine_status=0
tests/windows/run_wine_tests.sh build-win || wine_status=$?
if ((wine_status == 77)); then
  echo "Windows build and tests skipped: mingw-w64 or wine is missing"
elif ((wine_status != 0)); then
  exit "$wine_status"
fi
