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

    def loud_fraction(self, seconds):
        """Share of the chunks of the last `seconds` that hold sound."""
        need = int(seconds * RATE)
        with self.lock:
            loud, count = 0, 0
            for n, chunk_level in reversed(self.levels):
                loud += n if chunk_level > QUIET_LEVEL else 0
                count += n
                if count >= need:
                    break
        return loud / max(count, 1)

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
    spectrum = np.fft.rfft(signal)
    spectrum[int(len(signal) * LOW_PASS_HZ / rate):] = 0
    return np.fft.irfft(spectrum, len(signal))


def to_float(u8):
    return low_pass((np.frombuffer(u8, dtype=np.uint8).astype(np.float64) - 128.0) * 256.0, BASE)


def best_match(signal, template, lo, hi, enough=None):
    """Start in signal[lo:hi] of the first place where template fits (normalized
    correlation of at least enough; the best place when none does), and its score."""
    lo = max(lo, 0)
    hi = min(hi, len(signal) - len(template))
    if hi < lo:
        return None, 0.0
    segment = signal[lo:hi + len(template)]
    n = len(segment) + len(template)
    size = 1 << (n - 1).bit_length()
    corr = np.fft.irfft(np.fft.rfft(segment, size) * np.conj(np.fft.rfft(template, size)), size)
    corr = corr[: hi - lo + 1]
    power = np.concatenate(([0.0], np.cumsum(segment ** 2)))
    window = power[len(template):len(template) + hi - lo + 1] - power[: hi - lo + 1]
    norm = np.sqrt(np.maximum(window, 1e-9) * float(np.dot(template, template)))
    score = corr / norm
    # The first place that fits (as well as the best, less a little, when no
    # threshold is given): the same words may come again later.
    good = np.nonzero(score >= (enough if enough is not None else float(score.max()) - 0.03))[0]
    if len(good):
        first = int(good[0])
        near = score[first:first + BASE // 50]  # the peak of that place
        best = first + int(np.argmax(near))
    else:
        best = int(np.argmax(score))
    return lo + best, float(score[best])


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
        """Waits for the program to end, stops the recorder, keeps its recording;
        the recording at the recordings' rate."""
        try:
            self.app.wait(timeout=30)
        finally:
            if self.app.poll() is None:
                self.app.kill()
                self.app.wait()
            time.sleep(0.3)
            self.recorder.stop()
            self.recorder.samples().tofile(os.path.join(work, "recording-44100-s16.raw"))
        if self.app.returncode != 0:
            fail("tembrika ended with %d" % self.app.returncode)
        recording = self.recorder.samples().astype(np.float64)
        return low_pass(recording[: len(recording) // 4 * 4], RATE)[::4]

    def first_sound_ms(self, recording, since):
        loud = np.nonzero(np.abs(recording) > 4 * QUIET_LEVEL)[0]
        return (self.recorder.origin + int(loud[0]) / BASE - since) * 1000.0 if len(loud) else float("inf")


class Listener:
    """Finds sounds in the recording (at the recordings' rate): each roughly by
    the whole sound, then piece by piece, 50 ms at a time: a piece may come a
    little late (the sound server's own hiccups on a busy machine), but every
    piece with sound must be there, in order."""

    PIECE = BASE // 20

    def __init__(self, recording):
        self.recording = recording
        self.hiccups = []  # how late each sound's last piece came, ms
        self.damaged = []  # sounds not heard whole (the benchmark only)

    def pieces_heard(self, t, start_at, until):
        """(share of the pieces with sound that were heard, where the last one ends)."""
        piece, recording = min(self.PIECE, until), self.recording
        drift, heard, total, end = 0, 0, 0, start_at + until
        missed_before = False
        for k in range(0, until - piece + 1, piece):
            p = t[k:k + piece]
            if np.sqrt(np.mean(p ** 2)) < 2000:  # too quiet to tell by its shape
                continue
            total += 1
            # A hiccup of the server (an underrun) puts silence inside a sound.
            at_, score = best_match(recording, p, start_at + k + drift - BASE // 100,
                                    start_at + k + drift + BASE // 4, 2.0)
            if at_ is not None and score >= 0.75:
                heard += 1
                new_drift = at_ - (start_at + k)
                if missed_before and new_drift > drift + BASE // 500:
                    heard += 1  # the piece before held the hiccup: it was heard, in two parts
                drift = new_drift
                end = at_ + (until - k)
                missed_before = False
            else:
                missed_before = True
        self.hiccups.append(drift * 1000.0 / BASE)
        return heard / max(total, 1), end

    def find(self, name, t, lo, hi, until=None):
        """Where sound t (its first `until` samples) starts in recording[lo:hi]
        and where it ends; fails unless it was heard whole."""
        until = len(t) if until is None else until
        start_at, score = best_match(self.recording, t[:until], lo, hi)
        share, end = self.pieces_heard(t, start_at, until) if start_at is not None else (0.0, lo)
        print("  %-36s at %8.3f s  match %.3f, pieces heard %3.0f %%" %
              (name, (start_at or 0) / BASE, score, 100 * share))
        if start_at is not None and share < 0.9 and BENCHMARK:
            self.damaged.append(name)  # the benchmark counts them and goes on
        elif start_at is None or share < 0.9:
            fail("%s was not heard whole" % name)
        return start_at, end

    def report_hiccups(self):
        print("silence the sound server put inside sounds (underruns of a busy machine): %.1f ms in all"
              % sum(max(h, 0) for h in self.hiccups))


def check_goals(figures, goals):
    for k, v in figures.items():
        print("%s: %.1f" % (k, v) + (" (must be < %g)" % goals[k] if k in goals else ""))
    missed = [k for k, v in figures.items() if k in goals and not v < goals[k]]
    if missed:
        fail("goals missed: " + ", ".join(missed))
    print("PASS")


def first_sound_figure(run, recording, wine):
    """first_sound_ms; under wine, from the window's showing (the time from
    the start is printed as well)."""
    if wine:
        print("the window showed %.0f ms after the start; the first sound came %.0f ms after the start" %
              ((run.focused - run.started) * 1000.0, run.first_sound_ms(recording, run.started)))
        return run.first_sound_ms(recording, run.focused)
    return run.first_sound_ms(recording, run.started)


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
    greeting_path = "quiral/som/tembrika/tbtembri.wav"
    template = to_float(read_wav_data(find_case_insensitive(drive_c, greeting_path)))
    run = Session(program, work, ["session.tpo"])
    run.sound_then_quiet("the start")
    for name in ["F7", "F7"]:
        run.key(name)
        run.sound_then_quiet(name)
    run.key("F2")
    recording = run.end(work)
    played = sounds_of(open(run.trace_path, encoding="utf-8"))
    if not played or played[0][:2] != ("play", greeting_path):
        fail("the first sound played was not the greeting: %s" % played[:1])
    first_key = int((run.keys[0][1] - run.recorder.origin) * BASE)
    listener = Listener(recording)
    listener.find(greeting_path, template, 0, first_key)
    listener.report_hiccups()
    events = os.path.join(work, "session.tpo")
    if not os.path.isfile(events):
        fail("no events file was kept")
    lines = len(open(events, encoding="latin-1").read().splitlines())
    if lines != 53:
        fail("the events file has %d lines, not 53" % lines)
    print("the greeting was heard whole; the events file was kept (53 lines)")
    goals = wine_goals() if wine else FAULTS
    check_goals({"first_sound_ms": first_sound_figure(run, recording, wine),
                 "peak_memory_mb": run.peak_kb / 1024.0}, goals)


def session(program, simulator, drive_c, work, wine, helps=0):
    drive_c = os.path.abspath(drive_c)
    fresh_folder(work)
    # Where the help speaks on for a quarter of a second: the key that cuts
    # it is typed there, counted from the help's first sound.
    help_sound = to_float(read_wav_data(find_case_insensitive(drive_c, "quiral/som/tembrika/tbaju1.wav")))
    cut_offset = speaking_stretch(help_sound, 0.4, 0.25)

    run = Session(program, work, ["session.tpo"], drive_c)
    recorder = run.recorder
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
    cut_key = run.keys[-1][1]
    run.sound_then_quiet("x")
    run.key("F2")
    recording = run.end(work)
    keys = run.keys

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
    os.makedirs(sim_dir, exist_ok=True)
    script = "@%s F7 @%s F7 b Esc b %sF1 !x F2" % (clock(start), clock(start + elapsed), "F1 " * helps)
    subprocess.run([simulator, "--keys", script, "--log", "log.txt", "--wav", "all.wav",
                    "--drive-c", drive_c, "--", "session.tpo"], cwd=sim_dir, check=True)
    expected = sounds_of(open(os.path.join(sim_dir, "log.txt"), encoding="utf-8"))
    played = sounds_of(open(run.trace_path, encoding="utf-8"))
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
        templates.append((path or "buffer", to_float(data)))

    origin = recorder.origin

    def at(index):
        return origin + index / BASE

    # Each sound lies between the key that called it and the next key.
    if sum(1 for e in expected if e[0] == "key") != len(keys):
        fail("the simulator read %d keys, %d were typed" % (sum(1 for e in expected if e[0] == "key"), len(keys)))
    key_index = [int((t - origin) * BASE) for _, t in keys] + [len(recording)]
    windows, typed = [], 0
    for e in expected:
        if e[0] == "key":
            typed += 1
        else:
            windows.append((key_index[typed - 1] if typed else 0, key_index[typed]))

    cut_index = max(i for i, (name, _) in enumerate(templates) if name.endswith("tbaju1.wav"))
    listener = Listener(recording)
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
    t = dict(templates)[name]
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
          (at(s) - origin, cut_key - origin, cut_at - origin))

    values = [g for g, _, _ in gaps]
    figures = {
        "median_gap_ms": statistics.median(values) if values else 0.0,
        "max_gap_ms": max(values) if values else 0.0,
        "max_inside_ms": max([max(h, 0) for h in listener.hiccups] + [0.0]),
        "sounds_damaged": float(len(listener.damaged)),
        "cut_ms": cut_ms,
        "first_sound_ms": first_sound_figure(run, recording, wine),
        "peak_memory_mb": run.peak_kb / 1024.0,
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
    try:
        if args[:1] == ["--greeting"]:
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
