#!/usr/bin/env bash
# Speaks the long text at speeds 1..5 through talira-say and prints, per speed, the
# length of the speech, its step from the speed before, the clicks per minute and
# the pitch; then espeak-ng's clicks on the same text, for comparison.
# Usage: tools/diphones/measure_voice.sh [build folder] [text file]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
text=${2:-$here/tests/bench/data/texto_longo.txt}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
previous=""
for speed in 1 2 3 4 5; do
  "$build/talira-say" --speed "$speed" --wav "$work/s$speed.wav" -f "$text"
  seconds=$(python3 -c "import wave,sys; w=wave.open(sys.argv[1]); print(f'{w.getnframes()/w.getframerate():.1f}')" "$work/s$speed.wav")
  step=""
  [[ -n $previous ]] && step=$(python3 -c "print(f'{$previous/$seconds:.2f}x')")
  clicks=$(python3 "$here/tools/diphones/count_clicks.py" "$work/s$speed.wav" | sed 's/.*, //')
  pitch=$(python3 "$here/tools/diphones/measure_pitch.py" "$work/s$speed.wav" | sed 's/.*: median \([0-9.]* Hz\).*/\1/')
  echo "speed $speed: $seconds s $step, $clicks, pitch $pitch"
  previous=$seconds
done
espeak-ng -v pt-br -w "$work/espeak.wav" -f "$text"
sox "$work/espeak.wav" -r 11025 -b 8 -e unsigned-integer -c 1 "$work/espeak8.wav"
echo "espeak-ng: $(python3 "$here/tools/diphones/count_clicks.py" "$work/espeak.wav" | sed 's/.*, //') (22050 Hz 16 bits)," \
     "$(python3 "$here/tools/diphones/count_clicks.py" "$work/espeak8.wav" | sed 's/.*, //') (11025 Hz 8 bits)"
