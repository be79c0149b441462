#!/usr/bin/env bash
# Builds everything and runs every test: the normal build (with the real-window,
# sound and voice tests under Xvfb and private servers), a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows build with
# its tests under wine.
#
# The two processors are kept busy by one build at a time, while the tests
# that mostly wait on real time run beside the next build:
#   normal build -> Windows build  -> sanitizers' build -> their tests -> heard
#              [real-device tests]  [wine tests                      ]
# The normal build makes the programs and what the real-device, benchmark and
# installation tests run; the unit and end-to-end tests run in the sanitizers'
# build and under wine. The builds run at a lower priority than the tests
# beside them. The sessions that find each of their many sounds whole in a
# recording (ctest label heard; wine's own) run last, one at a time, with
# nothing else running: on a busy machine the sound server's stream loses
# pieces of sounds. Each lane's output is printed whole when it ends, and each step's
# start and end at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
timings=()
# step NAME FROM: NAME took from FROM (seconds since the start) until now.
step() {
  timings+=("$(printf '%-34s %4d s .. %4d s' "$1" "$2" $((SECONDS - started)))")
  echo "== ${timings[-1]}"
}
jobs=$(nproc)
logs=$PWD/build-logs
rm -rf "$logs"
mkdir -p "$logs"

declare -A lane_pid lane_from
failed=()
# lane NAME COMMAND...: runs COMMAND in the background in a process group of
# its own (so that it can be stopped whole), its output in build-logs/NAME.log
# and the second it ended in build-logs/NAME.end.
lane() {
  local name=$1
  shift
  lane_from[$name]=$((SECONDS - started))
  setsid bash -c '"$@"; code=$?; echo "$SECONDS" >"$0.end"; exit $code' "$logs/$name" "$@" \
    >"$logs/$name.log" 2>&1 </dev/null &
  lane_pid[$name]=$!
  echo "== $name started (build-logs/$name.log)"
}
# finish NAME: waits for lane NAME and prints its output; counts it as failed
# unless it ended with 0 (or 77, "skipped", when allowed: ALLOW_SKIP=1).
finish() {
  local name=$1 code=0
  wait "${lane_pid[$name]}" || code=$?
  unset "lane_pid[$name]"
  echo "== $name: its output"
  cat "$logs/$name.log"
  local took
  took=$(cat "$logs/$name.end" 2>/dev/null || echo 0)
  timings+=("$(printf '%-34s %4d s .. %4d s' "$name" "${lane_from[$name]}" $((lane_from[$name] + took)))")
  echo "== ${timings[-1]}"
  if ((code == 77)) && [[ ${ALLOW_SKIP:-0} == 1 ]]; then
    echo "$name skipped: mingw-w64 or wine is missing"
  elif ((code != 0)); then
    echo "== $name FAILED (exit $code)"
    failed+=("$name")
  fi
}
# Whatever is left running when the script ends (a failed build, Ctrl+C) is
# stopped with it.
stop_lanes() {
  local pid
  for pid in "${lane_pid[@]}"; do kill -- -"$pid" 2>/dev/null || true; done
}
trap stop_lanes EXIT

tools/install-deps.sh test
step "packages" 0
# The folders of src/ in layers: fails on a folder cycle before anything is built.
python3 tools/layers.py

from=$((SECONDS - started))
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs" --target programs_and_device_tests
step "build" "$from"

# The real window, the platform voices, the benchmarks and the installation:
# each test has its own X display and private servers and mostly waits on
# real time, so they all run at once.
lane "real-device tests" ctest --test-dir build --output-on-failure -j16 -L "window|voices|bench" -LE heard
lane "installation test" ctest --test-dir build --output-on-failure -R '^install_layout$'

# The Windows build (mingw-w64), then its tests under wine beside the next build.
from=$((SECONDS - started))
wine_status=0
tests/windows/configure_windows_build.sh build-win -DTEMBRIKA_UNITY_SOURCES=ON || wine_status=$?
if ((wine_status == 0)); then
  nice -n 19 cmake --build build-win -j"$jobs"
  step "Windows build" "$from"
  lane "wine tests" env TEMBRIKA_WINE_STEPS=all-but-heard tests/windows/run_wine_tests.sh build-win build
elif ((wine_status != 77)); then
  exit "$wine_status"
fi

# The sanitizers' build: the unit and end-to-end tests, without the real
# window's and the real voices' tests (they run in the normal build) or the tools.
from=$((SECONDS - started))
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTEMBRIKA_SANITIZE=ON -DTEMBRIKA_BENCH=OFF \
  -DTEMBRIKA_DEVICE_TESTS=OFF -DTEMBRIKA_DEV_TOOLS=OFF -DTEMBRIKA_UNITY_SOURCES=ON
nice -n 19 cmake --build build-asan -j"$jobs"
step "sanitizers' build" "$from"

# They keep the processors busy, so they too give way to the lanes that wait
# on real time.
from=$((SECONDS - started))
test_status=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
  nice -n 19 ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE "window|voices" || test_status=$?
step "sanitizers' tests" "$from"
((test_status == 0)) || failed+=("sanitizers' tests")

finish "real-device tests"
finish "installation test"
if [[ -n ${lane_pid["wine tests"]:-} ]]; then
  ALLOW_SKIP=1 finish "wine tests"
fi
# What is heard, with nothing else running.
from=$((SECONDS - started))
ctest --test-dir build --output-on-failure -L heard || failed+=("heard")
if ((wine_status == 0)); then
  TEMBRIKA_WINE_STEPS=heard tests/windows/run_wine_tests.sh build-win build || failed+=("heard under wine")
fi
step "heard" "$from"
((wine_status != 77)) || echo "Windows build and tests skipped: mingw-w64 or wine is missing"
printf '%s\n' "${timings[@]}"
if ((${#failed[@]})); then
  echo "failed: ${failed[*]}"
  exit 1
fi
echo "every test passed in $((SECONDS - started)) s"
