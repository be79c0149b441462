#!/bin/bash
# Records what the programs do, so that a change meant to keep behaviour can
# be checked byte for byte against the tree before it:
#   same_behaviour.sh record DIR [BUILD]   write a record of BUILD's programs to DIR
#   same_behaviour.sh compare DIR [BUILD]  record BUILD again and compare with DIR
# A record holds every end-to-end session's files (the simulator's log, screen,
# events file and streams, talira-say's output: see tests/e2e/command_line.h)
# and talira-say's WAV files, phonetic lines and engine lines for texts.txt
# with each engine and speed that can write a file. BUILD defaults to build/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mode=${1:-}
dir=${2:-}
build=$(cd "${3:-$root/build}" && pwd)
if [[ $mode != record && $mode != compare ]] || [[ -z $dir ]]; then
  sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi

record() {
  local out=$1
  rm -rf "$out"
  mkdir -p "$out/e2e" "$out/say"
  cmake --build "$build" >/dev/null
  # The end-to-end tests must pass: a record of a failing run compares nothing.
  TEMBRIKA_E2E_RECORD="$out/e2e" ctest --test-dir "$build" -L e2e -E install_layout -j2 \
    --output-on-failure >"$out/ctest.txt" || { cat "$out/ctest.txt"; echo "end-to-end tests failed" >&2; exit 1; }
  rm "$out/ctest.txt"
  # talira-say's tests work in a folder named at random, and the tree and its
  # build may sit anywhere: neither is behaviour.
  grep -rlZ 'talira-say-e2e-[0-9]' "$out/e2e" | xargs -0 -r sed -i -E 's/talira-say-e2e-[0-9]+/talira-say-e2e-N/g'
  grep -rlZF "$build" "$out/e2e" | xargs -0 -r sed -i "s|$build|BUILD|g" || true
  grep -rlZF "$root" "$out/e2e" | xargs -0 -r sed -i "s|$root|ROOT|g" || true
  local say="$build/talira-say" drive="$root/data/drive_c" n=0
  while IFS= read -r text; do
    n=$((n + 1))
    for speed in 1 3 5; do
      "$say" --drive-c "$drive" --speed "$speed" --wav "$out/say/$n.diphone.$speed.wav" "$text"
    done
    "$say" --drive-c "$drive" --engine builtin --wav "$out/say/$n.builtin.wav" "$text"
    "$say" --drive-c "$drive" --phonetic "$text" >"$out/say/$n.phonetic.txt"
    "$say" --drive-c "$drive" --engine builtin --engine-lines "$text" >"$out/say/$n.engine-lines.txt"
  done <"$here/texts.txt"
  "$say" --drive-c "$drive" --engine builtin --wav "$out/say/all.builtin.wav" -f "$here/texts.txt"
  "$say" --drive-c "$drive" --wav "$out/say/all.diphone.wav" -f "$here/texts.txt"
}

if [[ $mode == record ]]; then
  record "$dir"
  echo "recorded $(find "$dir" -type f | wc -l) files in $dir"
else
  now=$(mktemp -d)
  trap 'rm -rf "$now"' EXIT
  record "$now"
  if diff -r "$dir" "$now" >"$now.diff"; then
    echo "same behaviour: $(find "$dir" -type f | wc -l) files byte for byte"
    rm -f "$now.diff"
  else
    head -50 "$now.diff"
    echo "behaviour changed: $(grep -c '^\(Only in\|Binary files\|diff \)' "$now.diff") files differ (all in $now.diff)" >&2
    exit 1
  fi
fi
