#!/usr/bin/env python3
"""Measures the built-in engine's synthesizer on a text (needs python3-numpy).

The text's phoneme lines come from `talira-say --engine-lines` (the engine's own
text stages and factors), are synthesized by the library (build/libmbrola.so and
the shipped database br4, through its C entry points), and the output is checked:

- durations: the samples made equal the sum of the lines' durations;
- pitch: an autocorrelation tracker, independent of the synthesizer, on 40 ms
  frames every 10 ms; on voiced frames its pitch is compared with the one the
  lines ask for (points joined linearly, the last one held);
- clicks: a click detector (second difference far above its local level) counts
  jumps at the diphone joins (the middle of each phoneme) and over the whole
  output, and over espeak-ng's own output of the same text, both at 16000 Hz.

Usage: /usr/bin/python3 tools/dezizede/measure_voice.py TEXT_FILE [--build DIR]
"""

from __future__ import annotations

import argparse
import ctypes
import struct
import subprocess
import tempfile
from pathlib import Path

import numpy as np

REPO = Path(__file__).resolve().parents[2]
RATE = 16000


def engine_lines(build: Path, text_file: Path) -> list[str]:
    out = subprocess.run([str(build / "talira-say"), "--engine-lines", "-f", str(text_file)],
                         check=True, capture_output=True, text=True).stdout
    return out.splitlines()


def synthesize(build: Path, lines: list[str]) -> np.ndarray:
    lib = ctypes.CDLL(str(build / "libmbrola.so"))
    path = str(REPO / "data" / "drive_c" / "quiral" / "dezizede" / "br4").encode()
    if lib.init_MBR(ctypes.c_char_p(path)) < 0:
        raise SystemExit("init_MBR failed")
    lib.setNoError_MBR(1)
    buffer = (ctypes.c_short * 16000)()
    out = []
    for i, line in enumerate(lines):
        if not line and i + 1 < len(lines):
            continue
        lib.write_MBR(ctypes.c_char_p((line + "\r\n").encode("cp1252")))
        if lib.lastError_MBR() != 0:
            raise SystemExit(f"error on line {line!r}")
        while (n := lib.read_MBR(buffer, 16000)) > 0:
            out.append(np.frombuffer(buffer, dtype=np.int16, count=n).copy())
    lib.flush_MBR()
    while (n := lib.read_MBR(buffer, 16000)) > 0:
        out.append(np.frombuffer(buffer, dtype=np.int16, count=n).copy())
    lib.close_MBR()
    return np.concatenate(out).astype(np.float64)


def timeline(lines: list[str]) -> tuple[int, list[tuple[float, float]], list[int], list[tuple[int, int, str]]]:
    """Total samples, pitch anchors (sample, Hz), join positions, phones (start, length, name)."""
    t = 0
    anchors: list[tuple[float, float]] = []
    joins: list[int] = []
    phones = []
    for line in lines:
        fields = line.split()
        if not fields or fields[0].startswith(";"):
            continue
        length = round(float(fields[1]) * RATE / 1000)
        for k in range(2, len(fields) - 1, 2):
            anchors.append((t + float(fields[k]) / 100 * length, float(fields[k + 1])))
        if fields[0] != "_":
            joins.append(t + length // 2)
        phones.append((t, length, fields[0]))
        t += length
    return t, anchors, joins, phones


def diphone_halves() -> dict[tuple[str, str], tuple[int, int]]:
    """For each diphone of br4: the samples before and after its boundary."""
    data = (REPO / "data" / "drive_c" / "quiral" / "dezizede" / "br4").read_bytes()
    _, _, phonemes, diphones, _, _ = struct.unpack_from("<6I", data, 8)
    at = 112
    names = [data[at + 8 * i:at + 8 * i + 8].rstrip(b"\0").decode() for i in range(phonemes)]
    at += 8 * phonemes
    halves = {}
    for d in range(diphones):
        left, right, _, _, count, boundary, _, _ = struct.unpack_from("<BBHIIIII", data, at + 24 * d)
        halves[(names[left], names[right])] = (boundary, count - boundary)
    return halves


def join_positions(phones: list[tuple[int, int, str]]) -> list[int]:
    """Where the synthesizer joins two diphones in each phoneme: the phoneme split
    in proportion to the halves of the diphone entering it and the one leaving it."""
    halves = diphone_halves()
    joins = []
    for i, (start, length, name) in enumerate(phones):
        if name == "_":
            continue
        previous = phones[i - 1][2] if i > 0 else "_"
        following = phones[i + 1][2] if i + 1 < len(phones) else "_"
        into = halves.get((previous, name), halves.get(("_", name), (0, 0)))[1]
        out = halves.get((name, following), halves.get((name, "_"), (0, 0)))[0]
        joins.append(start + (round(length * into / (into + out)) if into + out else length // 2))
    return joins


def requested_pitch(anchors, at: float) -> float:
    times = np.array([a[0] for a in anchors])
    hz = np.array([a[1] for a in anchors])
    return float(np.interp(at, times, hz))


def track(x: np.ndarray, centre: int, window: int = 640) -> float | None:
    a = max(0, centre - window // 2)
    frame = x[a:a + window]
    if len(frame) < window or np.sqrt(np.mean(frame ** 2)) < 300:
        return None
    frame = frame - frame.mean()
    lags = np.arange(40, 321)
    r = np.array([np.dot(frame[:-lag], frame[lag:]) /
                  (np.sqrt(np.dot(frame[:-lag], frame[:-lag]) * np.dot(frame[lag:], frame[lag:])) + 1e-9)
                  for lag in lags])
    best = r.max()
    if best < 0.7:
        return None
    for i in range(1, len(r) - 1):
        if r[i] >= 0.9 * best and r[i] >= r[i - 1] and r[i] >= r[i + 1]:
            d = r[i - 1] - 2 * r[i] + r[i + 1]
            lag = lags[i] + (0.5 * (r[i - 1] - r[i + 1]) / d if d != 0 else 0)
            return RATE / lag
    return None


def clicks(x: np.ndarray) -> np.ndarray:
    """Positions where the second difference jumps far above its local level."""
    e = np.abs(np.diff(x, 2))
    kernel = np.ones(161) / 161
    level = np.sqrt(np.convolve(e ** 2, kernel, mode="same"))
    hits = np.nonzero((e > 6 * level) & (e > 2000))[0]
    if len(hits) == 0:
        return hits
    keep = [hits[0]]
    for h in hits[1:]:
        if h - keep[-1] > 80:  # one click per 5 ms
            keep.append(h)
    return np.array(keep)


def espeak_with_events(text_file: Path) -> tuple[np.ndarray, list[int]]:
    """espeak-ng's own speech of the text (its default rate and pitch range) at 16000 Hz,
    and the middle of each of its phonemes, where a diphone synthesizer would join."""
    import sys
    sys.path.insert(0, str(REPO / "tools" / "diphones"))
    from make_diphones import ESPEAK_RATE, Speaker, resample
    speaker = Speaker(175)
    speaker.lib.espeak_SetParameter(4, 50, 0)  # the default pitch range
    audio, starts = [], []
    for line in text_file.read_text(encoding="utf-8").splitlines():
        speaker.audio, speaker.events = [], []
        text = line.encode("utf-8") + b"\0"
        speaker.lib.espeak_Synth(text, len(text), 0, 1, 0, 1, None, None)
        speaker.lib.espeak_Synchronize()
        base = len(audio)
        starts += [base + at for name, at in speaker.events if not name.startswith("_")]
        starts.append(base + len(speaker.audio))
        audio += speaker.audio
    low = np.array(resample(audio, RATE), dtype=np.float64)
    scale = RATE / ESPEAK_RATE
    middles = [round((a + b) / 2 * scale) for a, b in zip(starts, starts[1:]) if b > a]
    return low, middles


def espeak_same_phonemes(lines: list[str]) -> np.ndarray:
    """espeak-ng saying the very phonemes of the lines (its own timing and pitch), at 16000 Hz:
    the same stops and joins as ours, for a fair count of clicks."""
    import sys
    sys.path.insert(0, str(REPO / "tools" / "diphones"))
    sys.path.insert(0, str(REPO / "tools" / "dezizede"))
    from make_diphones import Speaker, resample
    from make_voice import espeak_name
    speaker = Speaker(175)
    speaker.lib.espeak_SetParameter(4, 50, 0)
    audio: list[int] = []
    words: list[str] = []

    def say_phrase() -> None:
        nonlocal audio, words
        if any(words):
            audio += speaker.say(" ".join(w for w in words if w))[0]
        words = []

    for line in lines:
        fields = line.split()
        if not fields:
            continue
        if fields[0].startswith(";"):
            words.append("")
        elif fields[0] == "_":
            say_phrase()
        else:
            if not words:
                words.append("")
            words[-1] += espeak_name(fields[0])
    say_phrase()
    return np.array(resample(audio, RATE), dtype=np.float64)


def near(positions: np.ndarray, marks: list[int], distance: int = 160) -> int:
    marks_array = np.array(sorted(marks))
    count = 0
    for p in positions:
        i = np.searchsorted(marks_array, p)
        if any(0 <= j < len(marks_array) and abs(marks_array[j] - p) < distance for j in (i - 1, i)):
            count += 1
    return count


def espeak_16k(text_file: Path) -> np.ndarray:
    with tempfile.TemporaryDirectory() as tmp:
        raw = Path(tmp) / "e.wav"
        low = Path(tmp) / "e16.raw"
        subprocess.run(["espeak-ng", "-v", "pt-br", "-w", str(raw), "-f", str(text_file)],
                       check=True, capture_output=True)
        subprocess.run(["sox", str(raw), "-t", "raw", "-e", "signed-integer", "-b", "16", "-c", "1",
                        str(low), "rate", "-v", str(RATE)], check=True, capture_output=True)
        return np.fromfile(low, dtype=np.int16).astype(np.float64)


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("text", type=Path)
    parser.add_argument("--build", type=Path, default=REPO / "build")
    args = parser.parse_args()
    lines = engine_lines(args.build, args.text)
    x = synthesize(args.build, lines)
    total, anchors, _, phones = timeline(lines)
    joins = join_positions(phones)
    print(f"durations: {len(x)} samples made, {total} asked ({'exact' if len(x) == total else 'DIFFERENT'}), "
          f"{len(phones)} phonemes, {len(x) / RATE:.1f} s")
    errors = []
    for centre in range(320, len(x) - 320, 160):
        f0 = track(x, centre)
        if f0 is None:
            continue
        want = requested_pitch(anchors, centre)
        errors.append(abs(f0 - want) / want)
    errors = np.array(errors)
    print(f"pitch: {len(errors)} voiced frames, median error {100 * np.median(errors):.2f} %, "
          f"{100 * np.mean(errors < 0.03):.1f} % of frames within 3 %")
    ours = clicks(x)
    theirs_audio, theirs_middles = espeak_with_events(args.text)
    theirs = clicks(theirs_audio)
    print(f"clicks: ours {len(ours)} in {len(x) / RATE:.1f} s, {near(ours, joins)} within 10 ms of one of "
          f"its {len(joins)} diphone joins; espeak-ng {len(theirs)} in {len(theirs_audio) / RATE:.1f} s, "
          f"{near(theirs, theirs_middles)} within 10 ms of one of its {len(theirs_middles)} phoneme middles")
    same = clicks(espeak_same_phonemes(lines))
    print(f"clicks: espeak-ng saying our phonemes: {len(same)}")


if __name__ == "__main__":
    main()
