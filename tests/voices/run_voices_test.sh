#!/usr/bin/env bash
# The three platform voices against real services, on a machine without a
# sound card: a private PulseAudio with a null sink, a private
# speech-dispatcher with the espeak-ng module. For each engine kind (4, 5, 54)
# voice_probe speaks a short text and a long one that a key cuts, while parec
# records the null sink's monitor; the recording must hold the speech, the end
# must be reported about when the sound ends, and the key must silence it
# (within a quarter of a second: a fault at any load). Prints the figures. Exit 77: the servers are not installed.
# Then talira-say speaks one text at --rate -10 and at 10 with kinds 5 and
# 54: the slow one must take clearly longer (the rate is applied).
#   run_voices_test.sh VOICE_PROBE WORK_FOLDER [TALIRA_SAY DRIVE_C]
set -u
probe=$1
work=$2
say=${3:-}
[ -n "${4:-}" ] && export TALIRA_DRIVE_C=$(readlink -f "$4")
here=$(cd "$(dirname "$0")" && pwd)
rate=22050

rm -rf "$work"
mkdir -p "$work"
speechd_dir=$work/speechd
source "$here/../window/pulse_session.sh"
source "$here/private_speechd.sh"
rec_pid=
keep_pid=

cleanup() {
  if [ -n "$rec_pid" ]; then kill "$rec_pid" 2>/dev/null; wait "$rec_pid" 2>/dev/null; fi
  if [ -n "$keep_pid" ]; then kill "$keep_pid" 2>/dev/null; wait "$keep_pid" 2>/dev/null; fi
  stop_private_speechd
  stop_pulse
}
trap cleanup EXIT

for tool in parec pactl python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done
start_pulse
start_private_speechd || exit 77
# A null sink with nothing to play gives its monitor nothing to record: a
# stream of silence keeps it running, so that the recordings hold every moment.
pacat --playback --raw --format=s16le --rate=$rate --channels=1 -d "$pulse_sink" /dev/zero &
keep_pid=$!
# The first recording of a server loses its first moments, and the module's
# first text also opens its audio stream: both are done once before the
# figures are taken, so that they are those of a session already running.
timeout 5 parec -d "$pulse_monitor" --raw >/dev/null 2>&1 &
warm_pid=$!
command -v spd-say >/dev/null 2>&1 && timeout 20 spd-say -w -l pt-BR "ok" >/dev/null 2>&1
sleep 1
kill "$warm_pid" 2>/dev/null
wait "$warm_pid" 2>/dev/null

short_text="Bom dia, são catorze horas e trinta minutos."
long_text="Este texto é longo de propósito: uma tecla deve calar a voz no meio dele, antes do fim da frase, e o silêncio deve vir logo."
failed=0

# One measure of an engine kind: 0 when every check holds.
measure() {
  local kind=$1 raw=$work/rec_$1.raw probe_rc t_end t_begin
  date +%s%3N >"$work/begin_$kind.txt"
  parec -d "$pulse_monitor" --raw --format=s16le --rate=$rate --channels=1 --latency-msec=5 >"$raw" &
  rec_pid=$!
  sleep 0.3
  SDL_AUDIODRIVER=pulseaudio SDL_VIDEODRIVER=dummy \
    timeout 60 "$probe" "$kind" "$short_text" "$long_text" 1500 >"$work/marks_$kind.txt" 2>"$work/probe_$kind.err"
  probe_rc=$?
  sleep 0.3
  # The recording is aligned on its end: its last sample is about now.
  t_end=$(date +%s%3N)
  t_begin=$(cat "$work/begin_$kind.txt")
  kill "$rec_pid" 2>/dev/null
  wait "$rec_pid" 2>/dev/null
  rec_pid=
  if [ $probe_rc -ne 0 ]; then
    echo "FAIL: engine $kind: voice_probe ended with $probe_rc"
    cat "$work/marks_$kind.txt" "$work/probe_$kind.err"
    return 1
  fi
  python3 - "$kind" "$raw" "$t_end" "$rate" "$work/marks_$kind.txt" "$t_begin" <<'PY' || return 1
import struct, sys
kind, raw, t_end, rate, marks_file = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
marks = {}
for line in open(marks_file):
    name, ms = line.split()
    marks[name] = int(ms)
data = open(raw, "rb").read()
samples = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
window = rate // 200  # 5 ms
loud = []
for i in range(0, len(samples) - window, window):
    chunk = samples[i : i + window]
    loud.append(max(abs(s) for s in chunk) > 500)

t0 = t_end - len(samples) * 1000 // rate
# The recording began after parec was started; more than a little later means
# it lost time, and the figures would not hold.
started_late = t0 - int(sys.argv[6])
if not -30 <= started_late <= 150:
    print(f"FAIL: engine {kind}: the recording's start is {started_late} ms from parec's, the clock is unsure")
    sys.exit(1)

def at(index):  # wall clock ms of a window
    return t0 + index * 5

def sound_between(start, end):
    idx = [i for i, l in enumerate(loud) if l and start <= at(i) < end]
    return (at(idx[0]), at(idx[-1]) + 5) if idx else None

problems = []
short = sound_between(marks["speak"], marks["speak-long"])
if short is None:
    problems.append("the short text was not heard (the recording is silent)")
else:
    first = short[0] - marks["speak"]
    end_gap = marks["end"] - short[1]
    heard = short[1] - short[0]
    print(f"engine {kind}: start-up {marks['ready'] - marks['start']} ms, speak to first sound {first} ms, "
          f"sound {heard} ms, end reported {end_gap:+d} ms after the sound ended")
    # Faults at any load only: an end reported while the voice still speaks,
    # or so late that the program would seem to hang.
    if end_gap < -300 or end_gap > 2000:
        problems.append(f"the end was reported {end_gap:+d} ms from the end of the sound")
long_sound = sound_between(marks["speak-long"], marks["key"] + 3000)
if long_sound is None:
    problems.append("the long text was not heard")
else:
    cut = long_sound[1] - marks["key"]
    print(f"engine {kind}: key to silence {cut} ms (the long text spoke {long_sound[1] - long_sound[0]} ms)")
    # A cut a quarter of a second late is a fault on any machine; the tight
    # goal (50 ms) is measured by tools/bench/sound_under_load.sh. Kind 5 plays
    # through the program's wave device, whose last buffers (two periods of
    # 1024 samples, about 93 ms at 22050 Hz) are already with PulseAudio when
    # the key cuts the rest.
    allowed = 250 + (93 if kind == "5" else 0)
    if cut > allowed:
        problems.append(f"the key silenced the voice only after {cut} ms")
for p in problems:
    print(f"FAIL: engine {kind}: {p}")
sys.exit(1 if problems else 0)
PY
}

for kind in 4 5 54; do
  # Another process busy on the machine can hold the sound back once; a fault
  # of ours shows every time.
  measure "$kind" || { echo "engine $kind: measured again"; measure "$kind"; } || failed=1
done
# talira-say's --rate, for the kinds whose rate it once left at the voice's own.
if [ -n "$say" ]; then
  for kind in 5 54; do
    declare -A took=()
    for r in -10 10; do
      start=$(date +%s%3N)
      SDL_AUDIODRIVER=pulseaudio SDL_VIDEODRIVER=dummy timeout 60 "$say" --engine "$kind" --rate "$r" \
        "$short_text" >/dev/null 2>"$work/say_$kind.err" || { echo "FAIL: talira-say --engine $kind --rate $r failed"; failed=1; }
      took[$r]=$(( $(date +%s%3N) - start ))
    done
    echo "talira-say --engine $kind: --rate -10 took ${took[-10]} ms, --rate 10 ${took[10]} ms"
    # A third and three times the voice's speed: far apart on any machine.
    [ $(( took[-10] * 2 )) -gt $(( took[10] * 3 )) ] || { echo "FAIL: talira-say --engine $kind: --rate changes nothing"; failed=1; }
  done
fi
exit $failed
