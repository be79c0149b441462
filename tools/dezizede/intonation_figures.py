#!/usr/bin/env python3
"""Intonation figures of the built-in engine beside espeak-ng's Brazilian voice.

Says every sentence of a text (default: intonation_text.txt beside this script;
lines "KIND<tab>sentence", KIND one of S statement, Q yes/no question, W
wh-question, E exclamation, L list) with the built-in engine (build/talira-say
--engine builtin --wav) and with espeak-ng (-v pt-br -w), tracks the pitch of
each recording and prints, for each voice:

  spread      standard deviation of the pitch within a sentence, in semitones,
              averaged over the sentences
  flat        share of neighbouring voiced frames whose pitch differs by less
              than 0.2 %
  decline     slope of a straight line through the pitch (semitones) against
              time (seconds) of the statements (S) without their last 300 ms of
              voice (the final fall), averaged; then the same with the fall
  question    for every Q sentence, its end pitch over the end pitch of the
              same words said as a statement; the least and the mean
  wh          wh-questions (W) whose slope is negative, of all
  clicks      clicks found by tools/diphones/count_clicks.py over all recordings

Pitch tracker: 40 ms frames every 10 ms; a frame louder than 3 % of full scale
is searched for the strongest normalised autocorrelation between 60 and 400 Hz,
and counts as voiced when it reaches 0.7; the first peak within 90 % of the
best gives the period (parabolic refinement). A sentence's end pitch is the
median of its last five voiced frames.

  intonation_figures.py [--text FILE] [--build DIR] [--show] [--only ours|espeak]

Needs python3-numpy, espeak-ng and a build of talira-say.
"""
from __future__ import annotations

import argparse
import subprocess
import sys
import tempfile
from pathlib import Path

import numpy as np

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(ROOT / 'tools' / 'diphones'))
from count_clicks import find_clicks, read_wav  # noqa: E402

FRAME_S = 0.040
HOP_S = 0.010
LOW_HZ, HIGH_HZ = 60.0, 400.0
LOUD = 0.03
VOICED = 0.7


def pitch_track(x: np.ndarray, rate: int) -> list[tuple[float, float | None]]:
    """(time, Hz or None) per frame."""
    window, hop = int(FRAME_S * rate), int(HOP_S * rate)
    lags = np.arange(int(rate / HIGH_HZ), int(rate / LOW_HZ) + 1)
    out = []
    for start in range(0, len(x) - window, hop):
        frame = x[start:start + window]
        if np.sqrt(np.mean(frame ** 2)) < LOUD:
            out.append((start / rate, None))
            continue
        frame = frame - frame.mean()
        n = len(frame)
        spectrum = np.fft.rfft(frame, 2 * n)
        ac = np.fft.irfft(spectrum * np.conj(spectrum))[:n]
        energy = np.cumsum(frame[::-1] ** 2)[::-1]  # energy of frame[k:]
        head = np.cumsum(frame ** 2)                # energy of frame[:n-k]
        r = np.array([ac[k] / (np.sqrt(energy[k] * head[n - 1 - k]) + 1e-12) for k in lags])
        best = r.max()
        if best < VOICED:
            out.append((start / rate, None))
            continue
        hz = None
        for i in range(1, len(r) - 1):
            if r[i] >= 0.9 * best and r[i] >= r[i - 1] and r[i] >= r[i + 1]:
                d = r[i - 1] - 2 * r[i] + r[i + 1]
                lag = lags[i] + (0.5 * (r[i - 1] - r[i + 1]) / d if d != 0 else 0)
                hz = rate / lag
                break
        out.append((start / rate, hz))
    return out


def semitones(hz: np.ndarray) -> np.ndarray:
    return 12 * np.log2(hz / 100.0)


def figures(track):
    voiced = [(t, f) for t, f in track if f]
    if len(voiced) < 3:
        return None
    t = np.array([v[0] for v in voiced])
    f = np.array([v[1] for v in voiced])
    st = semitones(f)
    pairs = flat = 0
    for (t1, f1), (t2, f2) in zip(track, track[1:]):
        if f1 and f2:
            pairs += 1
            flat += abs(f2 / f1 - 1) < 0.002
    slope = np.polyfit(t, st, 1)[0]
    # Declination: the same line without the last 300 ms of voice, where the
    # final fall or rise of the sentence lies.
    body = t <= t[-1] - 0.3
    decline = np.polyfit(t[body], st[body], 1)[0] if body.sum() >= 3 else slope
    return {'spread': float(np.std(st)), 'pairs': pairs, 'flat': flat, 'slope': float(slope),
            'decline': float(decline),
            'end': float(np.median(f[-5:])), 'median': float(np.median(f))}


def say_ours(build: Path, text: str, path: Path) -> None:
    subprocess.run([str(build / 'talira-say'), '--engine', 'builtin', '--wav', str(path), text], check=True,
                   stdout=subprocess.DEVNULL)


def say_espeak(text: str, path: Path) -> None:
    subprocess.run(['espeak-ng', '-v', 'pt-br', '-w', str(path), text], check=True)


def load(path: Path) -> tuple[np.ndarray, int]:
    samples, rate = read_wav(str(path))
    return np.asarray(samples, dtype=float), rate


def main() -> int:
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('--text', default=str(HERE / 'intonation_text.txt'))
    p.add_argument('--build', default=str(ROOT / 'build'))
    p.add_argument('--show', action='store_true', help='print each sentence\'s figures')
    p.add_argument('--only', choices=['ours', 'espeak'])
    args = p.parse_args()
    sentences = []
    for line in Path(args.text).read_text(encoding='utf-8').splitlines():
        if line.strip() and not line.startswith('#'):
            kind, text = line.split('\t', 1)
            sentences.append((kind, text.strip()))
    voices = [('ours', lambda text, path: say_ours(Path(args.build), text, path)), ('espeak-ng', say_espeak)]
    if args.only:
        voices = [v for v in voices if v[0].startswith(args.only)]
    with tempfile.TemporaryDirectory() as folder:
        for name, say in voices:
            rows, clicks, seconds = [], 0, 0.0
            for n, (kind, text) in enumerate(sentences):
                said = [(kind, text)]
                if kind == 'Q':
                    said.append(('q-statement', text[:-1] + '.'))
                for k, (sk, st) in enumerate(said):
                    path = Path(folder) / f'{name}-{n}-{k}.wav'
                    say(st, path)
                    x, rate = load(path)
                    clicks += len(find_clicks(list(x), rate))
                    seconds += len(x) / rate
                    fig = figures(pitch_track(x, rate))
                    if fig:
                        rows.append((sk, st, fig))
            report(name, rows, clicks, seconds, args.show)
    return 0


def report(name, rows, clicks, seconds, show):
    spread = np.mean([f['spread'] for k, _, f in rows if k != 'q-statement'])
    pairs = sum(f['pairs'] for _, _, f in rows)
    flat = sum(f['flat'] for _, _, f in rows)
    declines = [f['decline'] for k, _, f in rows if k == 'S']
    slopes = [f['slope'] for k, _, f in rows if k == 'S']
    ratios = []
    statements = {t[:-1]: f for k, t, f in rows if k == 'q-statement'}
    for k, t, f in rows:
        if k == 'Q' and t[:-1] in statements:
            ratios.append((f['end'] / statements[t[:-1]]['end'], t))
    wh = [f['slope'] < 0 for k, _, f in rows if k == 'W']
    print(f'{name}: {len(rows)} recordings, {seconds:.1f} s')
    print(f'  spread    {spread:.2f} semitones (mean within a sentence)')
    print(f'  flat      {100 * flat / max(pairs, 1):.0f} % of {pairs} neighbouring voiced frames')
    print(f'  decline   {np.mean(declines):+.2f} semitones per second over {len(declines)} statements '
          f'(from {min(declines):+.2f} to {max(declines):+.2f}); with the final fall {np.mean(slopes):+.2f}')
    if ratios:
        least = min(ratios)
        print(f'  question  end / statement end: least {least[0]:.2f} ("{least[1]}"), '
              f'mean {np.mean([r for r, _ in ratios]):.2f}; {sum(r >= 1.15 for r, _ in ratios)} of {len(ratios)} '
              f'at least 1.15')
    print(f'  wh        {sum(wh)} of {len(wh)} falling')
    print(f'  clicks    {clicks}')
    if show:
        for k, t, f in rows:
            print(f'    {k:12s} spread {f["spread"]:.2f} slope {f["slope"]:+.2f} decline {f["decline"]:+.2f} end {f["end"]:.0f} Hz'
                  f' median {f["median"]:.0f} Hz  {t}')


if __name__ == '__main__':
    sys.exit(main())
