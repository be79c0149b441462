#!/usr/bin/env python3
"""What a user hears of a session with the real stopwatch, recorded from a
PulseAudio null sink's monitor (run by run_sound_test.sh, which starts Xvfb
and the private PulseAudio server).

The session: the greeting, F7, F7, b and Esc (files the duration without a
comment), b (reads the memory back: its order number, a beep, the time), F1
cut by the key x where its help speaks on (0.4 s or more in), F2. Keys are typed only once the program has been quiet for a second, as a
patient user would type them. The simulator then runs the same session at the same clock times; the
sounds it plays are the ones the real program must play, and the recording
must hold each of them whole, in order.

Figures (printed): sounds heard, beeps heard of beeps traced; the silence
added between consecutive sounds of one answer (beyond what the recordings
hold), median and largest; how long after a key the cut speech stops; how
long after the start the first sound is heard; the program's peak resident
memory through the session. Exit 1 on a fault at any load of the machine: a
sound not heard whole, out of order, a cut more than a quarter of a second
late, memory beyond its bound. The tight goals (gaps, cut, first sound) are
the benchmark's (--benchmark N: the full help N times more before the cut,
run by tools/bench/sound_under_load.sh beside busy processes): there every goal is
checked.

With --greeting, the program is an installed one that finds its data itself
(DRIVE_C is where that data lies, for the greeting's recording): its greeting
must be heard whole, then F7 F7 F2 end it and it keeps its events file.
With --wine, TEMBRIKA is a wrapper that runs the Windows program under wine;
the goals that differ there are printed with their reason.

    sound_session.py [--wine] [--benchmark N] TEMBRIKA TEMBRIKA_SIM DRIVE_C WORK
    sound_session.py --greeting [--wine] TEMBRIKA DRIVE_C WORK

With --check, the session kept in WORK (its recording, keys and trace) is
checked again, without running the program:
    sound_session.py --check [--wine] [--benchmark N] TEMBRIKA_SIM DRIVE_C WORK
    sound_session.py --check --greeting [--wine] DRIVE_C WORK
"""
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

import numpy as np

RATE = 44100          # the recording
BASE = 11025          # the recordings' rate; the analysis runs at it
QUIET_LEVEL = 400     # |sample| at or below this is silence (16-bit)
# The benchmark's goals (tools/bench/sound_under_load.sh).
GOALS = {"sounds_damaged": 0.5, "median_gap_ms": 20.0, "max_gap_ms": 10.0, "max_inside_ms": 10.0, "cut_ms": 50.0,
         "first_sound_ms": 300.0, "peak_memory_mb": 30.0}
# What is a fault however busy the machine: a cut a quarter of a second late,
# memory beyond its bound. The other figures are printed.
FAULTS = {"cut_ms": 250.0, "peak_memory_mb": 30.0}
WINE_PEAK_MEMORY_MB = 80.0
BENCHMARK = False  # --benchmark: figures of a loaded machine, every goal checked
BEEP_BYTES = 512  # the beep's buffer (a refused key, a memory's read-back)  # wine's own libraries and heaps, with the program's


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


class Recorder:
    """parec on the monitor; each chunk's arrival time maps samples to the clock."""

    def __init__(self, monitor):
        self.proc = subprocess.Popen(
            ["parec", "--device=" + monitor, "--format=s16le", "--channels=1", "--rate=%d" % RATE,
             "--latency-msec=5", "--raw"], stdout=subprocess.PIPE)
        self.chunks = []
        self.origin = None  # clock time of sample 0
        self.levels = []  # (samples, largest |sample|) per chunk
        self.total = 0
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        fd = self.proc.stdout.fileno()
        pending = b""
        while True:
            data = os.read(fd, 4096)
            now = time.monotonic()
            if not data:
                return
            data = pending + data
            pending = data[len(data) // 2 * 2:]
            data = data[: len(data) // 2 * 2]
            level = int(np.abs(np.frombuffer(data, dtype="<i2").astype(np.int32)).max()) if data else 0
            with self.lock:
                self.chunks.append(data)
                self.levels.append((len(data) // 2, level))
                self.total += len(data)
                start = now - (self.total // 2) / RATE
                self.origin = start if self.origin is None else min(self.origin, start)

    def samples(self):
        with self.lock:
            raw = b"".join(self.chunks)
        return np.frombuffer(raw, dtype="<i2")

    def level_since(self, seconds):
        """Largest |sample| of about the last `seconds` (None before that much was recorded)."""
        need = int(seconds * RATE)
        with self.lock:
            if self.total // 2 < need:
                return None
            level, count = 0, 0
            for n, chunk_level in reversed(self.levels):
                level = max(level, chunk_level)
                count += n
                if count >= need:
                    break
        return level

    def stop(self):
        self.proc.terminate()
        self.proc.wait()
        self.thread.join(timeout=5)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True)


def wait_until(condition, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.01)
    fail("waited %g s for %s" % (seconds, what))


def focus_window(pid, seconds):
    def focused():
        found = xdotool("search", "--onlyvisible", "--pid", str(pid)).stdout.split()
        return bool(found) and xdotool("windowfocus", "--sync", found[-1]).returncode == 0
    wait_until(focused, seconds, "the window of the program")


def read_wav_data(path):
    data = open(path, "rb").read()
    at = 12
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        if tag == b"data":
            return data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    fail("no data chunk in " + path)


def find_case_insensitive(root, relative):
    path = root
    for part in relative.split("/"):
        names = {n.lower(): n for n in os.listdir(path)}
        if part.lower() not in names:
            fail("%s not found under %s" % (relative, root))
        path = os.path.join(path, names[part.lower()])
    return path


def sounds_of(lines):
    """The sounds of a log (play and buffer lines), with the keys between them."""
    out = []
    for line in lines:
        f = line.rstrip("\n").split("\t")
        if f[0] == "play" and len(f) >= 6:
            # The real program traces program paths, the simulator paths on drive C.
            path = f[1].replace("\\", "/")
            if path[:3].lower() == "c:/":
                path = path[3:]
            out.append(("play", path, int(f[2])))
        elif f[0] == "buffer" and len(f) >= 5:
            out.append(("buffer", "", int(f[1])))
        elif f[0] == "key":
            out.append(("key", f[1], 0))
    return out


LOW_PASS_HZ = 3500  # both sides are compared below this: the converters differ near the top


def low_pass(signal, rate):
    """signal below LOW_PASS_HZ; padded with silence, so that its end does
    not run into its start (the transform is circular)."""
    n = len(signal) + rate // 10
    spectrum = np.fft.rfft(signal, n)
    spectrum[int(n * LOW_PASS_HZ / rate):] = 0
    return np.fft.irfft(spectrum, n)[:len(signal)]


def to_float(u8):
    return low_pass((np.frombuffer(u8, dtype=np.uint8).astype(np.float64) - 128.0) * 256.0, BASE)


def match_scores(signal, template, lo, hi):
    """Normalized correlation of template with signal at each start in
    signal[lo:hi] (clipped to the signal): (the first start, the scores)."""
    lo = max(lo, 0)
    hi = min(hi, len(signal) - len(template))
    if hi < lo:
        return lo, np.zeros(0)
    segment = signal[lo:hi + len(template)]
    n = len(segment) + len(template)
    size = 1 << (n - 1).bit_length()
    corr = np.fft.irfft(np.fft.rfft(segment, size) * np.conj(np.fft.rfft(template, size)), size)
    corr = corr[: hi - lo + 1]
    power = np.concatenate(([0.0], np.cumsum(segment ** 2)))
    window = power[len(template):len(template) + hi - lo + 1] - power[: hi - lo + 1]
    norm = np.sqrt(np.maximum(window, 1e-9) * float(np.dot(template, template)))
    return lo, corr / norm


def speaking_stretch(t, after, length):
    """Seconds from the first sound of t to the first place, at least `after`
    seconds in, from which it speaks without a pause for `length` seconds."""
    step = BASE // 100
    loud = [np.sqrt(np.mean(t[i:i + step] ** 2)) > 1500 for i in range(0, len(t) - step, step)]
    first = loud.index(True)
    need = int(length * 100)
    for i in range(first + int(after * 100), len(loud) - need):
        if all(loud[i:i + need]):
            return (i - first) * step / BASE
    fail("the help never speaks %g s without a pause" % length)


started_programs = []  # ended on the way out, whatever happened


class Session:
    """The program started under the recorder, its window focused; keys typed
    into it once it has been quiet for a while, its peak memory watched."""

    # Seconds for the window to show; wine's first program in a fresh prefix
    # builds its font cache first.
    WINDOW_WAIT = 10

    def __init__(self, program, work, args, drive_c=None):
        self.recorder = Recorder(os.environ.get("PULSE_MONITOR", "tembrika_test_sink.monitor"))
        wait_until(lambda: self.recorder.total > 2 * RATE, 10, "the recorder")
        env = dict(os.environ, TEMBRIKA_TRACE="1")
        if drive_c:
            env["TALIRA_DRIVE_C"] = drive_c
        self.trace_path = os.path.join(work, "trace.txt")
        self.keys = []  # (name, clock time when sent)
        self.peak_kb = 0  # the program's peak resident memory (VmHWM), read as it runs
        self.started = time.monotonic()
        program = os.path.abspath(program) if os.sep in program else program  # it runs in work
        with open(self.trace_path, "w") as trace:
            self.app = subprocess.Popen([program, *args], cwd=work, env=env, stderr=trace,
                                        stdout=subprocess.DEVNULL)
        started_programs.append(self.app)
        threading.Thread(target=self._watch_memory, daemon=True).start()
        focus_window(self.app.pid, self.WINDOW_WAIT)
        self.focused = time.monotonic()

    def _watch_memory(self):
        while self.app.poll() is None:
            try:
                for line in open("/proc/%d/status" % self.app.pid):
                    if line.startswith("VmHWM:"):
                        self.peak_kb = max(self.peak_kb, int(line.split()[1]))
            except OSError:
                return
            time.sleep(0.05)

    def heard(self, seconds):
        return (self.recorder.level_since(seconds) or 0) > QUIET_LEVEL

    def sound_then_quiet(self, what, quiet=1.0):
        wait_until(lambda: self.heard(0.05), 10, "sound after " + what)
        wait_until(lambda: self.recorder.level_since(quiet) is not None and
                   self.recorder.level_since(quiet) <= QUIET_LEVEL, 30, "silence after " + what)

    def key(self, name):
        result = xdotool("key", "--clearmodifiers", name)
        self.keys.append((name, time.monotonic()))
        if result.returncode != 0:
            fail("xdotool could not type " + name)

    def end(self, work):
        """Waits for the program to end, stops the recorder, keeps the session
        in WORK; what was kept (Kept)."""
        try:
            self.app.wait(timeout=30)
        finally:
            if self.app.poll() is None:
                self.app.kill()
                self.app.wait()
            time.sleep(0.3)
            self.recorder.stop()
            self.keep(work)
        if self.app.returncode != 0:
            fail("tembrika ended with %d" % self.app.returncode)
        return Kept(work)

    def keep(self, work):
        """The recording and the session's facts, in WORK (see Kept)."""
        self.recorder.samples().tofile(os.path.join(work, RECORDING_FILE))
        origin = self.recorder.origin
        with open(os.path.join(work, FACTS_FILE), "w") as facts:
            facts.write("started %.4f\nfocused %.4f\npeak_kb %d\n" %
                        (self.started - origin, self.focused - origin, self.peak_kb))
            for name, sent in self.keys:
                facts.write("key %s %.4f\n" % (name, sent - origin))


RECORDING_FILE = "recording-44100-s16.raw"
FACTS_FILE = "session-facts.txt"


class Kept:
    """What a session kept in its work folder, to be checked then or again
    later (--check): the recording at the recordings' rate; the keys typed,
    the program's start and its window's showing, in seconds from the
    recording's first sample; its peak memory; its trace. raw: the recording
    as recorded (16-bit, RATE), for the Listener."""

    def __init__(self, work):
        self.raw = np.fromfile(os.path.join(work, RECORDING_FILE), dtype="<i2")
        raw = self.raw.astype(np.float64)
        self.recording = low_pass(raw[: len(raw) // 4 * 4], RATE)[::4]
        self.keys = []
        self.started = self.focused = 0.0
        self.peak_kb = 0
        for line in open(os.path.join(work, FACTS_FILE)):
            f = line.split()
            if f[0] == "key":
                self.keys.append((f[1], float(f[2])))
            elif f[0] in ("started", "focused"):
                setattr(self, f[0], float(f[1]))
            elif f[0] == "peak_kb":
                self.peak_kb = int(f[1])
        self.trace_path = os.path.join(work, "trace.txt")

    def first_sound_ms(self, since):
        loud = np.nonzero(np.abs(self.recording) > 4 * QUIET_LEVEL)[0]
        return (int(loud[0]) / BASE - since) * 1000.0 if len(loud) else float("inf")


def without_underruns(raw):
    """The recording without the silence an underrun put inside a sound, and
    where each kept sample was. An underrun is a run of exact zeros (the
    sound server's silence) beside a loud sample: the stream stopped in the
    middle of a waveform and went on from there. The converter brings a
    sound's own quiet in and out softly (a few units a sample), so it stays."""
    raw = np.asarray(raw)
    zero = np.concatenate(([False], raw == 0, [False]))
    runs = np.nonzero(np.diff(zero.astype(np.int8)))[0].reshape(-1, 2)
    keep = np.ones(len(raw), dtype=bool)
    for begin, end in runs[runs[:, 1] - runs[:, 0] >= UNDERRUN_SHORTEST]:
        edges = np.concatenate((raw[max(begin - 1, 0):begin], raw[end:end + 1])).astype(np.int32)
        if len(edges) and np.abs(edges).max() > EDGE_LOUD:
            keep[begin:end] = False
    where = np.nonzero(keep)[0]
    return raw[where], where


UNDERRUN_SHORTEST = 24  # samples at RATE: shorter runs of zeros are a waveform's own
EDGE_LOUD = 128         # |sample| beside a run: a waveform cut off, not quiet coming in


class Listener:
    """Finds sounds in the recording, piece by piece, 50 ms at a time: every
    piece with sound must be there, in order, the one after the other.

    The recording is compared without the silence a busy machine's sound
    server put inside sounds (an underrun: the stream stops, exact zeros,
    then goes on where it stopped, a few milliseconds of the sound lost
    there), which is a pause the user hears, not a loss. A pause that began
    and ended in a sound's own quiet cannot be told from that quiet and is
    left in. What is left must hold the sound's pieces in a chain: each
    piece where the one before it says, or a little earlier (up to SLACK;
    up to LOST_AT_STOP where the stream stopped between them: the server
    loses some milliseconds there), or later (a pause left in, which costs
    the chain more than a piece brings). Sound the program lost moves the
    pieces after it earlier than that, so they are not in the chain; pieces
    out of order or missing are not either.

    The chain chosen is the first one in time that holds the sound whole,
    not the one that fits best: the same words may come again in one answer
    (the seconds' "um", then the hundredths' "vinte e um"), the first of
    them with a pause inside. It begins with two pieces in place, and of
    chains beginning closer together than APART, the best one counts.
    Positions given and returned are the recording's, at the recordings'
    rate (BASE)."""

    PIECE = BASE // 20
    SLACK = BASE // 100       # how much earlier than its place a piece may be
    LOST_AT_STOP = BASE // 20 # how much earlier, where the stream stopped before it
    EXACT = 3                 # samples: a piece this close to its place is in place
    FITS = 0.75               # a piece fits where its normalized correlation reaches this
    PLACES = 150              # the best places of each piece looked at
    SKIP = 4                  # pieces a chain may go past (missing ones)
    PAUSE_COST = 1.05         # a pause left in costs a chain more than a piece brings
    LONGEST_PAUSE = BASE      # a pause left in lasts at most this
    APART = BASE // 10        # chains beginning closer than this: one sound
    LATE_KEY = BASE // 20     # a sound's pieces may end this much after the key after it (the clocks)

    def __init__(self, raw):
        """raw: the recording as recorded (16-bit, RATE)."""
        kept, where = without_underruns(raw)
        kept = kept.astype(np.float64)
        self.recording = low_pass(kept[: len(kept) // 4 * 4], RATE)[::4]
        self.recorded_at = where[: len(kept) // 4 * 4][::4] // 4  # at BASE
        # Where an underrun was taken out: the stream stopped just before.
        self.stops = np.nonzero(np.diff(self.recorded_at) > 1)[0] + 1
        self.hiccups = []  # silence put inside each sound, ms
        self.damaged = []  # sounds not heard whole (the benchmark only)

    def at(self, position):
        """The first sample of what is left at or after a recording position."""
        return int(np.searchsorted(self.recorded_at, position))

    def pieces_of(self, t):
        """(offset, piece) of the pieces of t loud enough to tell by their shape."""
        piece = min(self.PIECE, len(t))
        return [(k, t[k:k + piece]) for k in range(0, len(t) - piece + 1, piece)
                if np.sqrt(np.mean(t[k:k + piece] ** 2)) >= 2000]

    def places(self, p, lo, hi):
        """(positions, fits) of the best places in [lo, hi] where piece p fits:
        the peaks of its fit, not the samples beside them."""
        first, score = match_scores(self.recording, p, lo, hi)
        if not len(score):
            return np.zeros(0, dtype=np.int64), np.zeros(0)
        padded = np.concatenate(([-1.0] * self.EXACT, score, [-1.0] * self.EXACT))
        peak = score >= self.FITS
        for shift in range(1, self.EXACT + 1):
            peak &= (score >= padded[self.EXACT - shift:self.EXACT - shift + len(score)]) & \
                    (score >= padded[self.EXACT + shift:self.EXACT + shift + len(score)])
        at_ = np.nonzero(peak)[0]
        at_ = at_[np.argsort(-score[at_], kind="stable")[: self.PLACES]]
        at_.sort()
        return first + at_, score[at_]

    def chains(self, pieces, places):
        """For each piece and each of its places, the best chain beginning
        there: (its value, the next piece and place in it, or (-1, -1))."""
        n = len(pieces)
        value = [None] * n
        step = [None] * n
        for i in range(n - 1, -1, -1):
            at_i, fit_i = places[i]
            best = np.zeros(len(at_i))
            best_next = np.full((len(at_i), 2), -1, dtype=np.int64)
            for j in range(i + 1, min(n, i + 2 + self.SKIP)):
                at_j = places[j][0]
                if not len(at_i) or not len(at_j):
                    continue
                late = at_j[None, :] - at_i[:, None] - (pieces[j][0] - pieces[i][0])
                cost = np.where(np.abs(late) <= self.EXACT, 0.0, np.where(late <= self.SLACK, 0.2, self.PAUSE_COST))
                # Where the stream stopped between them, more may be lost.
                stopped = (np.searchsorted(self.stops, at_j + len(pieces[j][1]))[None, :] >
                           np.searchsorted(self.stops, at_i)[:, None])
                early = np.where(stopped, self.LOST_AT_STOP, self.SLACK)
                total = np.where((late < -early) | (late > self.LONGEST_PAUSE), -np.inf, value[j][None, :] - cost)
                c = np.argmax(total, axis=1)
                better = total[np.arange(len(at_i)), c] > best
                best = np.where(better, total[np.arange(len(at_i)), c], best)
                best_next[better] = np.stack((np.full(better.sum(), j), c[better]), axis=1)
            value[i] = 1.0 + 0.01 * fit_i + best
            step[i] = best_next
        return value, step

    def find(self, name, data, lo, hi, until=None):
        """Where sound `data` (8-bit, BASE; its first `until` samples) starts
        in the recording between positions lo and hi and where it ends;
        fails unless it was heard whole."""
        until = len(data) if until is None else until
        t = to_float(data[:until])
        pieces = self.pieces_of(t)
        lo_at, hi_at = self.at(lo), self.at(hi + self.LATE_KEY)
        places = [self.places(p, lo_at + k - self.SLACK, hi_at - len(p)) for k, p in pieces]
        value, step = self.chains(pieces, places)
        may_miss = max(1, len(pieces) // 10)
        # Chains that begin with two pieces in place (perhaps with one the
        # stream stopped inside between them), by where the sound would
        # begin; of those close together, the best.
        begins = []
        for i in range(min(may_miss + 1, len(pieces))):
            for c, at_ in enumerate(places[i][0]):
                j, c_next = step[i][c]
                if len(pieces) == 1 or j >= 0 and \
                        abs(places[j][0][c_next] - at_ - (pieces[j][0] - pieces[i][0])) <= self.SLACK:
                    begins.append((at_ - pieces[i][0], -value[i][c], i, c))
        begins.sort()
        best = None
        for group in self.groups(begins):
            _, _, i, c = min(group, key=lambda b: b[1])
            chain = self.chain(step, i, c)
            heard = self.heard(pieces, places, chain)
            if best is None or heard > best[0]:
                best = (heard, chain)
            if heard >= len(pieces) - may_miss:
                break
        if best is None:
            print("  %-36s not heard between %.3f s and %.3f s" % (name, lo / BASE, hi / BASE))
            self.failed(name)
            return lo, lo
        heard, chain = best
        (i, c), (j, d) = chain[0], chain[-1]
        first_at, first_k = places[i][0][c], pieces[i][0]
        last_at, last_k = places[j][0][d], pieces[j][0]
        # Back to the recording's positions, from the last sample of the
        # first piece heard (its first ones may be quiet, and lie in silence
        # taken out), less what came before it; from the last sample of the
        # last piece heard, plus what came after it.
        first_n, last_n = len(pieces[i][1]) - 1, len(pieces[j][1]) - 1
        limit = len(self.recorded_at) - 1
        start = int(self.recorded_at[min(first_at + first_n, limit)]) - (first_k + first_n)
        end = int(self.recorded_at[min(last_at + last_n, limit)]) + until - (last_k + last_n)
        self.hiccups.append(max(0, (end - start) - until) * 1000.0 / BASE)
        print("  %-36s at %8.3f s  silence inside %6.1f ms, pieces heard %3.0f %%" %
              (name, start / BASE, self.hiccups[-1], 100.0 * heard / len(pieces)))
        if heard < len(pieces) - may_miss:
            self.failed(name)
        return start, end

    def groups(self, begins):
        """The beginnings (sorted by where) in groups closer than APART."""
        group = []
        for b in begins:
            if group and b[0] - group[0][0] >= self.APART:
                yield group
                group = []
            group.append(b)
        if group:
            yield group

    @staticmethod
    def chain(step, i, c):
        out = [(i, c)]
        while step[i][c][0] >= 0:
            i, c = step[i][c]
            out.append((int(i), int(c)))
        return out

    def heard(self, pieces, places, chain):
        """Pieces heard in a chain: its own, and each one it went past where
        the stream stopped inside it (heard in two parts, a few samples lost
        where it stopped)."""
        heard = len(chain)
        for (i, c), (j, _) in zip(chain, chain[1:]):
            for m in range(i + 1, j):
                expected = places[i][0][c] + pieces[m][0] - pieces[i][0]
                stop = np.searchsorted(self.stops, expected - self.SLACK)
                if stop < len(self.stops) and self.stops[stop] <= expected + len(pieces[m][1]) + self.SLACK:
                    heard += 1
        return heard

    def failed(self, name):
        if BENCHMARK:
            self.damaged.append(name)  # the benchmark counts them and goes on
        else:
            fail("%s was not heard whole" % name)

    def report_hiccups(self):
        print("silence the sound server put inside sounds (underruns of a busy machine): %.1f ms in all"
              % sum(self.hiccups))


def check_goals(figures, goals):
    for k, v in figures.items():
        print("%s: %.1f" % (k, v) + (" (must be < %g)" % goals[k] if k in goals else ""))
    missed = [k for k, v in figures.items() if k in goals and not v < goals[k]]
    if missed:
        fail("goals missed: " + ", ".join(missed))
    print("PASS")


def first_sound_figure(kept, wine):
    """first_sound_ms; under wine, from the window's showing (the time from
    the start is printed as well)."""
    if wine:
        print("the window showed %.0f ms after the start; the first sound came %.0f ms after the start" %
              ((kept.focused - kept.started) * 1000.0, kept.first_sound_ms(kept.started)))
        return kept.first_sound_ms(kept.focused)
    return kept.first_sound_ms(kept.started)


def wine_goals(goals=FAULTS):
    """Goals of the program under wine, where only these differ: the first
    sound counts from the window's showing (wine's own start of a process,
    seconds on a busy machine, is no part of the program), and the peak
    memory holds wine's own libraries and heaps."""
    goals = dict(goals, peak_memory_mb=WINE_PEAK_MEMORY_MB)
    print("under wine: first_sound_ms counts from the window's showing; peak_memory_mb holds wine's own "
          "memory (goal %g MB)" % WINE_PEAK_MEMORY_MB)
    return goals


def fresh_folder(work):
    """WORK emptied: an events file left there would be recovered at the start."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)


def greeting(program, drive_c, work, wine):
    """The installed program (it finds its data itself) greets the user: the
    recording holds the greeting whole; F7 F7 F2 then time an event and end
    the program, which keeps its events file."""
    fresh_folder(work)
    run = Session(program, work, ["session.tpo"])
    run.sound_then_quiet("the start")
    for name in ["F7", "F7"]:
        run.key(name)
        run.sound_then_quiet(name)
    run.key("F2")
    run.end(work)
    check_greeting(drive_c, work, wine)


def check_greeting(drive_c, work, wine):
    kept = Kept(work)
    greeting_path = "quiral/som/tembrika/tbtembri.wav"
    greeting_sound = read_wav_data(find_case_insensitive(drive_c, greeting_path))
    played = sounds_of(open(kept.trace_path, encoding="utf-8"))
    if not played or played[0][:2] != ("play", greeting_path):
        fail("the first sound played was not the greeting: %s" % played[:1])
    first_key = int(kept.keys[0][1] * BASE)
    listener = Listener(kept.raw)
    listener.find(greeting_path, greeting_sound, 0, first_key)
    listener.report_hiccups()
    events = os.path.join(work, "session.tpo")
    if not os.path.isfile(events):
        fail("no events file was kept")
    lines = len(open(events, encoding="latin-1").read().splitlines())
    if lines != 53:
        fail("the events file has %d lines, not 53" % lines)
    print("the greeting was heard whole; the events file was kept (53 lines)")
    goals = wine_goals() if wine else FAULTS
    check_goals({"first_sound_ms": first_sound_figure(kept, wine),
                 "peak_memory_mb": kept.peak_kb / 1024.0}, goals)


def session(program, simulator, drive_c, work, wine, helps=0):
    drive_c = os.path.abspath(drive_c)
    fresh_folder(work)
    # Where the help speaks on for a quarter of a second: the key that cuts
    # it is typed there, counted from the help's first sound.
    help_sound = to_float(read_wav_data(find_case_insensitive(drive_c, "quiral/som/tembrika/tbaju1.wav")))
    cut_offset = speaking_stretch(help_sound, 0.4, 0.25)

    run = Session(program, work, ["session.tpo"], drive_c)
    run.sound_then_quiet("the start")
    # The memory's read-back has a beep between its number and its time; in
    # the benchmark, the full help comes `helps` times before the cut one.
    for name in ["F7", "F7", "b", "Escape", "b"] + ["F1"] * helps:
        run.key(name)
        run.sound_then_quiet(name)
    run.key("F1")
    wait_until(lambda: run.heard(0.02), 10, "the help")
    time.sleep(cut_offset)
    run.key("x")
    run.sound_then_quiet("x")
    run.key("F2")
    run.end(work)
    check_session(simulator, drive_c, work, wine, helps)


def check_session(simulator, drive_c, work, wine, helps):
    """The kept session against the simulator's, at the same clock times."""
    drive_c = os.path.abspath(drive_c)
    simulator = os.path.abspath(simulator) if os.sep in simulator else simulator  # it runs in the sim folder
    kept = Kept(work)
    recording, keys = kept.recording, kept.keys
    cut_key = [t for name, t in keys if name == "x"][-1]

    # The same session in the simulator, at the real program's clock times.
    lines = open(os.path.join(work, "session.tpo"), encoding="latin-1").read().splitlines()
    stamp = [int(v) for v in lines[0].split()[2:9]]
    start = datetime.datetime(stamp[0] + 1900, stamp[1], stamp[2], stamp[3], stamp[4], stamp[5],
                              stamp[6] * 10000)
    memory_b = [int(v) for v in lines[3].split()]
    elapsed = datetime.timedelta(days=memory_b[2], hours=memory_b[3], minutes=memory_b[4],
                                 seconds=memory_b[5], milliseconds=memory_b[6] * 10)

    def clock(t):
        return t.strftime("%Y-%m-%dT%H:%M:%S.") + "%02d" % (t.microsecond // 10000)

    sim_dir = os.path.join(work, "sim")
    fresh_folder(sim_dir)  # (a check run again: the simulator's own events file of the last)
    script = "@%s F7 @%s F7 b Esc b %sF1 !x F2" % (clock(start), clock(start + elapsed), "F1 " * helps)
    subprocess.run([simulator, "--keys", script, "--log", "log.txt", "--wav", "all.wav",
                    "--drive-c", drive_c, "--", "session.tpo"], cwd=sim_dir, check=True)
    expected = sounds_of(open(os.path.join(sim_dir, "log.txt"), encoding="utf-8"))
    played = sounds_of(open(kept.trace_path, encoding="utf-8"))
    want = [s for s in expected if s[0] != "key"]
    if played != want:
        fail("the sounds played differ from the simulator's:\n  real %s\n  sim  %s" % (played, want))

    # Templates: recordings from drive C, buffers cut from the simulator's WAV
    # (which holds every sound in order, with the silence of the pauses made
    # while nothing played between them).
    collected = read_wav_data(os.path.join(sim_dir, "all.wav"))
    files = [read_wav_data(find_case_insensitive(drive_c, path))[:size] if kind == "play" else None
             for kind, path, size in want]

    def found_at(data, start):
        at_ = collected.find(data[:512], start)
        return at_ if at_ >= 0 else None

    templates, offset = [], 0
    for i, (kind, path, size) in enumerate(want):
        if kind == "play":
            data = files[i]
            at_ = found_at(data, offset)
            if at_ is not None:
                offset = at_ + size
        else:
            # A run of buffers lies between the sound before and the recording
            # after it, one after another: extra bytes are a pause's silence,
            # before or after the run.
            start = offset
            if i == 0 or want[i - 1][0] != "buffer":
                k = next((k for k in range(i, len(want)) if want[k][0] == "play"), None)
                after = found_at(files[k], offset) if k is not None else None
                if after is None:
                    fail("buffers must be followed by a recording in this session")
                extra = after - offset - sum(want[j][2] for j in range(i, k))
                if extra > 0 and collected[offset:offset + extra] == bytes([128]) * extra:
                    start = offset + extra
            data = collected[start:start + size]
            offset = start + size
        templates.append((path or "buffer", data))

    def at(index):  # kept times count from the recording's first sample
        return index / BASE

    # Each sound lies between the key that called it and the next key.
    if sum(1 for e in expected if e[0] == "key") != len(keys):
        fail("the simulator read %d keys, %d were typed" % (sum(1 for e in expected if e[0] == "key"), len(keys)))
    key_index = [int(t * BASE) for _, t in keys] + [len(recording)]
    windows, typed = [], 0
    for e in expected:
        if e[0] == "key":
            typed += 1
        else:
            windows.append((key_index[typed - 1] if typed else 0, key_index[typed]))

    cut_index = max(i for i, (name, _) in enumerate(templates) if name.endswith("tbaju1.wav"))
    listener = Listener(kept.raw)
    found, position = [], 0
    for index, ((name, t), (after_key, before_key)) in enumerate(zip(templates, windows)):
        is_cut = index == cut_index
        # (The clock of the recording may be off by some milliseconds: the
        # window opens a little before the key.)
        start_at, end = listener.find(name, t, max(position - int(0.05 * BASE), after_key - int(0.15 * BASE)),
                                      before_key, int(0.3 * BASE) if is_cut else None)
        found.append((name, start_at, end - start_at))
        position = end

    # Silence added between sounds of one answer (no key between them).
    gaps = []
    for i in range(len(expected) - 1):
        if expected[i][0] == "key":
            continue
        j = sum(1 for s in expected[:i] if s[0] != "key")
        if expected[i + 1][0] == "key" or j == cut_index:
            continue
        name, s, n = found[j]
        gaps.append(((found[j + 1][1] - (s + n)) * 1000.0 / BASE, name, found[j + 1][0]))

    # The cut: from the key on, the help (which goes on speaking there, see
    # cut_offset) must fall silent; the first 10 ms window where the
    # recording no longer carries it is the moment it was cut.
    name, s, n = found[cut_index]
    t = to_float(dict(templates)[name])
    step = BASE // 100
    cut_at = None
    w = max(0, int((cut_key - at(s)) * BASE) // step * step)
    while w + step <= len(t) and s + w + step <= len(recording):
        a, b = t[w:w + step], recording[s + w:s + w + step]
        if np.linalg.norm(b) < 0.3 * np.linalg.norm(a):
            cut_at = at(s + w)
            break
        w += step
    if cut_at is None:
        fail("the help was not cut by the key")
    cut_ms = max(0.0, (cut_at - cut_key) * 1000.0)
    print("the help began at %.3f s, the key was sent at %.3f s, the help fell silent at %.3f s" %
          (at(s), cut_key, cut_at))

    values = [g for g, _, _ in gaps]
    figures = {
        "median_gap_ms": statistics.median(values) if values else 0.0,
        "max_gap_ms": max(values) if values else 0.0,
        "max_inside_ms": max(listener.hiccups + [0.0]),
        "sounds_damaged": float(len(listener.damaged)),
        "cut_ms": cut_ms,
        "first_sound_ms": first_sound_figure(kept, wine),
        "peak_memory_mb": kept.peak_kb / 1024.0,
    }
    beeps = sum(1 for kind, _, size in want if kind == "buffer" and size == BEEP_BYTES)
    print("sounds heard whole, in order: %d of %d (the help cut on purpose)" % (len(found), len(want)))
    print("beeps heard: %d of %d traced" % (beeps, sum(1 for kind, _, size in played if kind == "buffer" and
                                                        size == BEEP_BYTES)))
    if beeps == 0:
        fail("the session played no beep")
    listener.report_hiccups()
    for g, a, b in gaps:
        print("  gap %7.1f ms  %s -> %s" % (g, os.path.basename(a), os.path.basename(b)))
    if helps:
        check_goals(figures, wine_goals(GOALS) if wine else GOALS)
    else:
        check_goals(figures, wine_goals() if wine else FAULTS)


def main():
    args = sys.argv[1:]
    wine = "--wine" in args
    args = [a for a in args if a != "--wine"]
    helps = 0
    if "--benchmark" in args:
        at_ = args.index("--benchmark")
        helps = int(args[at_ + 1])
        global BENCHMARK
        BENCHMARK = True
        del args[at_:at_ + 2]
    if wine:
        Session.WINDOW_WAIT = 90
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    try:
        if check and args[:1] == ["--greeting"]:
            check_greeting(*args[1:3], wine)
        elif check:
            check_session(*args[0:3], wine, helps)
        elif args[:1] == ["--greeting"]:
            greeting(*args[1:4], wine)
        else:
            session(*args[0:4], wine, helps)
    finally:
        for app in started_programs:
            if app.poll() is None:
                app.kill()
                app.wait()


if __name__ == "__main__":
    main()
