#!/usr/bin/env python3
"""Measures the pitch of recorded speech: the median fundamental frequency of its
voiced frames, and the spread between the 10th and 90th percentiles.

Usage:
  measure_pitch.py FILE.wav [FILE.wav ...] [--together]

Reads mono PCM WAV files (8-bit unsigned or 16-bit signed). Each 40 ms frame (every
20 ms) that is loud enough is searched for the lag of the strongest normalised
autocorrelation between 60 and 300 Hz; a frame whose best correlation is below 0.6
counts as unvoiced. With --together the frames of all files make one figure (for a
set of short prompts); otherwise each file gets its own line.
"""
from __future__ import annotations

import argparse
import math
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from count_clicks import read_wav  # noqa: E402

LOW_HZ = 60.0
HIGH_HZ = 300.0
FRAME_S = 0.040
HOP_S = 0.020
VOICED = 0.6
LOUD = 0.03  # RMS of a frame, of full scale


def frame_pitches(x: list[float], rate: int) -> list[float]:
    """F0 in Hz of each voiced frame. The signal is halved in rate first (pitch
    needs nothing above 2 kHz), which makes the search four times cheaper."""
    if rate > 8000:
        x = [(x[i] + x[i + 1]) * 0.5 for i in range(0, len(x) - 1, 2)]
        rate //= 2
    size = round(FRAME_S * rate)
    hop = round(HOP_S * rate)
    shortest = int(rate / HIGH_HZ)
    longest = int(math.ceil(rate / LOW_HZ))
    out: list[float] = []
    for start in range(0, len(x) - size - longest, hop):
        frame = x[start:start + size + longest]
        head = frame[:size]
        mean = sum(head) / size
        energy = sum((v - mean) ** 2 for v in head)
        if math.sqrt(energy / size) < LOUD:
            continue
        centred = [v - mean for v in frame]
        base = centred[:size]
        best, best_lag = 0.0, 0
        for lag in range(shortest, longest + 1):
            other = centred[lag:lag + size]
            product = sum(a * b for a, b in zip(base, other))
            norm = math.sqrt(energy * sum(b * b for b in other)) or 1.0
            score = product / norm
            if score > best:
                best, best_lag = score, lag
        if best >= VOICED and best_lag:
            out.append(rate / best_lag)
    return out


def describe(pitches: list[float]) -> str:
    if not pitches:
        return "no voiced frames"
    ordered = sorted(pitches)
    p10 = ordered[len(ordered) // 10]
    p90 = ordered[(len(ordered) * 9) // 10]
    return (f"median {statistics.median(ordered):.1f} Hz, 10-90% {p10:.1f}-{p90:.1f} Hz, "
            f"{len(ordered)} voiced frames")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("files", nargs="+")
    parser.add_argument("--together", action="store_true")
    args = parser.parse_args()
    together: list[float] = []
    for path in args.files:
        x, rate = read_wav(path)
        pitches = frame_pitches(x, rate)
        if args.together:
            together += pitches
        else:
            print(f"{path}: {describe(pitches)}")
    if args.together:
        print(f"{len(args.files)} files: {describe(together)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
