#!/usr/bin/env python3
"""Counts clicks in a recording of speech, without knowing where its pieces join.

A click is a sudden bend of the waveform that the sound around it does not explain:
a second difference |x[i+1] - 2 x[i] + x[i-1]| that is large in itself and more than
twice the largest second difference within 15 ms on either side (leaving out its
own neighbours). The window spans more than a voice period, so the glottal pulses of
voiced sound, which repeat, never stand alone; bursts and fricatives are noisy on at
least one side. A piece cut off mid-period and followed by the next one bends the
waveform once, far more than anything near it. Clicks closer than 10 ms count as one.

Usage:
  count_clicks.py FILE.wav [FILE.wav ...] [--show N]

Reads mono PCM WAV files (8-bit unsigned or 16-bit signed, any rate) and prints,
per file, the clicks found, the length of the file and the clicks per minute.
To compare another synthesizer, convert its output to the same format first
(sox in.wav -r 11025 -b 8 -e unsigned-integer -c 1 out.wav).
"""
from __future__ import annotations

import argparse
import struct
import sys
import wave
from collections import deque

# How much larger than the largest bend of its surroundings a bend must be, and how
# large in itself (fraction of full scale), to count.
RATIO = 2.0
LEVEL = 0.10
AROUND_MS = 15.0
GAP_SAMPLES = 2
MERGE_MS = 10.0


def read_wav(path: str) -> tuple[list[float], int]:
    with wave.open(path, "rb") as w:
        if w.getnchannels() != 1 or w.getsampwidth() not in (1, 2):
            raise ValueError(f"{path}: not mono 8- or 16-bit PCM")
        rate = w.getframerate()
        width = w.getsampwidth()
        raw = w.readframes(w.getnframes())
    if width == 1:
        return [(b - 128) / 128.0 for b in raw], rate
    count = len(raw) // 2
    return [v / 32768.0 for v in struct.unpack(f"<{count}h", raw[:count * 2])], rate


def _window_max(values: list[float], size: int) -> list[float]:
    """m[i] = max(values[i : i + size]) (shorter at the end), in linear time."""
    n = len(values)
    out = [0.0] * n
    window: deque[int] = deque()  # indices, their values decreasing
    for i in range(n - 1, -1, -1):
        while window and values[window[-1]] <= values[i]:
            window.pop()
        window.append(i)
        while window[0] >= i + size:
            window.popleft()
        out[i] = values[window[0]]
    return out


def find_clicks(x: list[float], rate: int, ratio: float = RATIO,
                level: float = LEVEL) -> list[int]:
    """Sample positions of the clicks in x."""
    n = len(x)
    if n < 3:
        return []
    bend = [0.0] * n
    for i in range(1, n - 1):
        bend[i] = abs(x[i + 1] - 2.0 * x[i] + x[i - 1])
    around = max(GAP_SAMPLES + 2, round(AROUND_MS * rate / 1000.0))
    ahead = _window_max(bend, around - GAP_SAMPLES)  # max of bend[i .. i + width - 1]
    merge = round(MERGE_MS * rate / 1000.0)
    clicks: list[int] = []
    for i in range(1, n - 1):
        b = bend[i]
        if b < level:
            continue
        left_from = i - around
        right_from = i + GAP_SAMPLES + 1
        left = ahead[left_from] if left_from >= 0 else max(bend[:max(0, i - GAP_SAMPLES)],
                                                           default=0.0)
        right = ahead[right_from] if right_from < n else 0.0
        if b > ratio * max(left, right):
            if clicks and i - clicks[-1] <= merge:
                continue
            clicks.append(i)
    return clicks


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("files", nargs="+")
    parser.add_argument("--show", type=int, default=0, help="list the first N click times")
    parser.add_argument("--ratio", type=float, default=RATIO)
    parser.add_argument("--level", type=float, default=LEVEL)
    args = parser.parse_args()
    for path in args.files:
        x, rate = read_wav(path)
        clicks = find_clicks(x, rate, args.ratio, args.level)
        minutes = len(x) / rate / 60.0
        per_minute = len(clicks) / minutes if minutes > 0 else 0.0
        print(f"{path}: {len(clicks)} clicks in {len(x) / rate:.1f} s, "
              f"{per_minute:.1f} per minute")
        for at in clicks[:args.show]:
            around = " ".join(f"{round(v * 128):4d}" for v in x[max(0, at - 6):at + 6])
            print(f"  {at / rate:9.4f} s  {around}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
