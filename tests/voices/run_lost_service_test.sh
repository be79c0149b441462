#!/usr/bin/env bash
# A platform voice whose service goes away in the middle of a session: a
# private PulseAudio and a private speech-dispatcher; voice_probe --lose
# speaks a text with engine kind 4, then 54, the test stops speech-dispatcher
# by its process id, and the next text must be said (the loss, once, then the
# text) with the diphone synthesizer, heard on the null sink. Prints the time
# from the service's loss to the fallback speech. Then talira-say --engine 4
# speaks a long text and speech-dispatcher is stopped 3 s in: it must end
# soon after (the figure is printed; 20 s is the fault), with a message and
# a non-zero exit code. Exit 77: the servers are not installed.
#   run_lost_service_test.sh VOICE_PROBE TALIRA_SAY DRIVE_C WORK_FOLDER
set -u
probe=$1
say=$2
export TALIRA_DRIVE_C=$(readlink -f "$3")
work=$4
here=$(cd "$(dirname "$0")" && pwd)
rate=11025
rm -rf "$work"
mkdir -p "$work"
source "$here/../window/pulse_session.sh"
source "$here/private_speechd.sh"
rec_pid=
probe_pid=
cleanup() {
  [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null && wait "$probe_pid" 2>/dev/null
  [ -n "$rec_pid" ] && kill "$rec_pid" 2>/dev/null && wait "$rec_pid" 2>/dev/null
  stop_private_speechd
  stop_pulse
}
trap cleanup EXIT
for tool in parec pactl python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done
start_pulse
failed=0
for kind in 4 54; do
  speechd_dir=$work/speechd_$kind
  start_private_speechd || exit 77
  rm -f "$work/gone"
  parec -d "$pulse_monitor" --raw --format=s16le --rate=$rate --channels=1 >"$work/rec_$kind.raw" &
  rec_pid=$!
  rec_start=$(date +%s%3N)
  SDL_AUDIODRIVER=pulseaudio SDL_VIDEODRIVER=dummy timeout 90 "$probe" "$kind" --lose "bom dia" "$work/gone" \
    >"$work/marks_$kind.txt" 2>"$work/probe_$kind.err" &
  probe_pid=$!
  for _ in $(seq 1 300); do
    grep -q "^spoken" "$work/marks_$kind.txt" 2>/dev/null && break
    kill -0 "$probe_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "^spoken" "$work/marks_$kind.txt" || { echo "FAIL: engine $kind: the first text was not spoken"; cat "$work/marks_$kind.txt" "$work/probe_$kind.err"; exit 1; }
  stop_private_speechd
  lost_at=$(date +%s%3N)
  touch "$work/gone"
  wait "$probe_pid"
  status=$?
  probe_pid=
  sleep 0.3
  kill "$rec_pid" 2>/dev/null
  wait "$rec_pid" 2>/dev/null
  rec_pid=
  cat "$work/marks_$kind.txt"
  if [ "$status" -ne 0 ]; then
    echo "FAIL: engine $kind: the lost voice was not replaced (exit $status)"
    cat "$work/probe_$kind.err"
    failed=1
    continue
  fi
  grep -q "A voz do sistema parou de responder" "$work/probe_$kind.err" ||
    { echo "FAIL: engine $kind: the loss was not said on standard error"; failed=1; }
  [ "$(grep -c "A voz do sistema parou" "$work/probe_$kind.err")" -eq 1 ] ||
    { echo "FAIL: engine $kind: the loss was said more than once"; failed=1; }
  python3 - "$kind" "$work/rec_$kind.raw" "$rec_start" "$lost_at" "$work/marks_$kind.txt" "$rate" <<'PY' || failed=1
import struct, sys
kind, raw, rec_start, lost_at, marks_file, rate = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], int(sys.argv[6])
marks = dict(line.split() for line in open(marks_file))
data = open(raw, "rb").read()
samples = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
step = rate // 100
after = max(0, (lost_at - rec_start) * rate // 1000)
loud = [i for i in range(after, len(samples) - step, step) if max(abs(s) for s in samples[i:i + step]) > 1000]
if not loud:
    print(f"FAIL: engine {kind}: nothing was heard after the service went away")
    sys.exit(1)
first = rec_start + loud[0] * 1000 // rate
print(f"engine {kind}: service lost -> fallback speech heard {first - lost_at} ms after "
      f"(the next text was asked {int(marks['speak-again']) - lost_at} ms after the loss; the loss and "
      f"the text were said {int(marks['fallback']) - lost_at} ms after it); {len(loud) * 10} ms of speech heard")
PY
done

# talira-say, its service stopped under a long text.
speechd_dir=$work/speechd_say
start_private_speechd || exit 77
text=$(python3 -c 'print(" ".join(["O cronometro falante marca o tempo de cada evento e fala o resultado."] * 10))')
SDL_AUDIODRIVER=pulseaudio SDL_VIDEODRIVER=dummy timeout 120 "$say" --engine 4 "$text" \
  >"$work/say.out" 2>"$work/say.err" &
say_pid=$!
probe_pid=$say_pid
sleep 3
stop_private_speechd
lost_at=$(date +%s%3N)
wait "$say_pid"
say_status=$?
probe_pid=
ended=$(( $(date +%s%3N) - lost_at ))
echo "talira-say (${#text} characters): ended ${ended} ms after speech-dispatcher stopped, exit $say_status: $(cat "$work/say.err")"
[ "$say_status" -ne 0 ] && [ "$say_status" -ne 124 ] || { echo "FAIL: talira-say ended with $say_status"; failed=1; }
[ "$ended" -lt 20000 ] || { echo "FAIL: talira-say waited $ended ms for a voice that was gone"; failed=1; }
grep -q "stopped answering" "$work/say.err" || { echo "FAIL: talira-say did not say why it ended"; failed=1; }

[ "$failed" -eq 0 ] && echo PASS
exit $failed
