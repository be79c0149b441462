#!/usr/bin/env python3
"""Builds the built-in engine's voice database "br4" and its diphone list "portug.dfn".

Every diphone of the phoneme set (tools/dezizede/phonemes.tsv) is cut out of a short
carrier that espeak-ng's Brazilian Portuguese voice says from phoneme input at a flat
pitch: the library reports where each phoneme starts, and the unit runs from the
middle of its first phoneme to the middle of its second. The pitch marks of every
period (and evenly spaced marks in unvoiced stretches) are found at the flat pitch and
stored with the samples, 16000 Hz 16-bit mono. The layout is in README.txt.

Output (data/drive_c):
  quiral/dezizede/br4          the database
  quiral/dezizede/portug.dfn   one line "first second" per diphone the database holds
  windows/registry.ini         the database registered under SOFTWARE\\TCTS\\Mbrola\\databases\\BR4
The same run twice writes the same bytes.
"""

from __future__ import annotations

import argparse
import os
import struct
import sys
from concurrent.futures import ProcessPoolExecutor
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parents[1]
sys.path.insert(0, str(HERE.parent / "diphones"))
sys.path.insert(0, str(HERE.parent / "common"))
from make_diphones import ESPEAK_RATE, Speaker, resample  # noqa: E402
from sound8 import write_if_changed  # noqa: E402

RATE = 16000
WORDS_PER_MINUTE = 175
MAGIC = b"PSOLADB1"
HEADER_BYTES = 48
INFO = b"br4: Brazilian Portuguese diphones from espeak-ng, flat pitch"
REGISTRY_KEY = "HKEY_LOCAL_MACHINE\\SOFTWARE\\TCTS\\Mbrola\\databases\\BR4"
DATABASE_PATH = "c:\\quiral\\dezizede\\br4"
MARK_VOICED = 0x80000000
UNVOICED_STEP = 160           # samples between the marks of an unvoiced stretch
EDGE_SILENCE = 800            # samples (50 ms) of the pause kept next to speech
GAP = 4000                    # zeros between carriers when they are resampled together

# The espeak-ng phoneme that says each phoneme of the set.
ESPEAK = {
    "a": "a", "e": "e", "E": "E", "i": "i", "o": "o", "O": "O", "u": "u",
    "6": "&", "I": "y", "U": "U",
    "6~": "&~", "e~": "e~", "i~": "i~", "o~": "o~", "u~": "u~",
    "j": "j", "w": "w", "j~": "j", "w~": "w",
    "J": "n^", "L": "l^", "R": "x", "r2": "r", "s2": "s",
}
VOICED_CONSONANTS = {"b", "d", "g", "v", "z", "Z", "m", "n", "J", "l", "L", "r", "dZ", "r2"}


def read_phonemes(path: Path) -> list[tuple[str, str]]:
    out = []
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("#") or not line.strip():
            continue
        name, kind = line.split("\t")[:2]
        out.append((name, kind))
    return out


def espeak_name(phoneme: str) -> str:
    return ESPEAK.get(phoneme, phoneme)


def carrier(x: str, y: str, kinds: dict[str, str], split: bool = False) -> tuple[list[str], int]:
    """The espeak-ng phonemes of a carrier holding x then y (either may be the pause
    "_", left out of the carrier), and the index of x in it (of y when x is "_")."""
    def full_vowel(p: str) -> bool:
        return kinds[p] in ("vowel", "nasal") and p not in ("6", "I", "U")

    body: list[str] = []
    stressed = False
    if x != "_":
        if full_vowel(x):
            body += ["t", "'" + espeak_name(x)]
            stressed = True
        elif kinds[x] == "vowel":          # reduced vowels follow a stressed syllable
            body += ["t", "'a", "t", espeak_name(x)]
            stressed = True
        elif x in ("j~", "w~"):
            body += ["t", "'&~", espeak_name(x)]
            stressed = True
        else:
            body += ["'a", espeak_name(x)]
            stressed = True
    index = len(body) - 1 if x != "_" else 0
    # With `split`, "%" (an unstressed syllable begins) keeps espeak-ng from merging
    # the pair into one phoneme (a diphthong, an affricate); only pairs that merge
    # take it, since it also changes how the pair is said.
    ys = ("%" if split and x != "_" else "") + espeak_name(y)
    if y != "_":
        if full_vowel(y):
            body.append(ys if stressed else "'" + espeak_name(y))
            stressed = True
            body += ["t", "a"]
        elif kinds[y] == "vowel":
            body += [ys, "t", "&"]
        elif x == "_" and (kinds[y] in ("glide", "nasal-glide") or y in ("r2", "s2")):
            body += [ys, "'a"]     # cannot begin a word: said before a vowel
        elif kinds[y] in ("glide", "nasal-glide"):
            body += [ys, "t", "a"]
        elif y in ("r2", "s2"):
            body += [ys]
        else:
            body += [ys, "a" if stressed else "'a"]
    return body, index


def _say(phonemes: str) -> tuple[list[int], list[tuple[str, int]]]:
    """One carrier said by a child forked from a speaker that has said nothing yet, so
    that every carrier starts from the same state of espeak-ng."""
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read_end)
        audio, events = _speaker.say(phonemes)
        data = struct.pack("<I", len(audio)) + struct.pack(f"<{len(audio)}h", *audio)
        data += "\n".join(f"{n}\t{a}" for n, a in events).encode("utf-8")
        with os.fdopen(write_end, "wb") as out:
            out.write(data)
        os._exit(0)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as source:
        data = source.read()
    os.waitpid(pid, 0)
    count = struct.unpack_from("<I", data)[0]
    audio = list(struct.unpack_from(f"<{count}h", data, 4))
    events = []
    for line in data[4 + 2 * count:].decode("utf-8").splitlines():
        name, at = line.split("\t")
        events.append((name, int(at)))
    return audio, events


_speaker: Speaker | None = None


def _start_worker() -> None:
    global _speaker
    _speaker = Speaker(WORDS_PER_MINUTE)


def _render(job: tuple[str, str, str]) -> tuple[str, str, list[int], list[tuple[str, int]]]:
    x, y, text = job
    audio, events = _say(text)
    return x, y, audio, events


def render_all(work: list[tuple[str, str, str]], jobs: int) -> list:
    with ProcessPoolExecutor(max_workers=jobs, initializer=_start_worker) as pool:
        return list(pool.map(_render, work, chunksize=16))


def said_as_planned(body: list[str], events: list[tuple[str, int]]) -> bool:
    return [n for n, _ in events if not n.startswith("_") and n != ";"] == [p.lstrip("'%") for p in body]


def resample_all(carriers: list[list[int]]) -> list[list[int]]:
    """22050 Hz to 16000 Hz for every carrier in one run of sox's high-quality rate
    filter; the carriers are spaced by silence so that none leaks into the next."""
    joined: list[int] = []
    starts = []
    for audio in carriers:
        starts.append(len(joined))
        joined += audio + [0] * GAP
    low = resample(joined, RATE)
    out = []
    for start, audio in zip(starts, carriers):
        a = round(start * RATE / ESPEAK_RATE)
        out.append(list(low[a:a + round(len(audio) * RATE / ESPEAK_RATE)]))
    return out


def base_period(samples: list[int]) -> int:
    """The period, in samples, of the flat pitch (autocorrelation of a long vowel)."""
    best, best_lag = -1.0, 0
    n = len(samples) - 400
    for lag in range(40, 400):
        s = sum(samples[i] * samples[i + lag] for i in range(0, n, 2))
        if s > best:
            best, best_lag = s, lag
    return best_lag


def voiced_frames(samples: list[int], voiced_sounds: bool) -> list[bool]:
    """Per frame of 80 samples: loud enough and few zero crossings."""
    frames = []
    for f in range(0, len(samples), 80):
        piece = samples[f:f + 160]
        if len(piece) < 2:
            frames.append(False)
            continue
        energy = sum(v * v for v in piece) / len(piece)
        crossings = sum(1 for a, b in zip(piece, piece[1:]) if (a < 0) != (b < 0))
        frames.append(voiced_sounds and energy > 200 * 200 and crossings < 0.18 * len(piece))
    return frames


def pitch_marks(samples: list[int], period: int, voiced_sounds: bool) -> list[int]:
    """Marks at the main peak of each period in voiced stretches, every UNVOICED_STEP
    samples elsewhere; positions with MARK_VOICED set for voiced periods."""
    frames = voiced_frames(samples, voiced_sounds)
    n = len(samples)

    def is_voiced(i: int) -> bool:
        return frames[min(i // 80, len(frames) - 1)]

    marks: list[int] = []
    t = 0
    while t < n:
        if is_voiced(t):
            window = samples[t:t + period]
            peak = t + max(range(len(window)), key=lambda k: window[k])
            if marks and peak <= (marks[-1] & ~MARK_VOICED):
                peak = (marks[-1] & ~MARK_VOICED) + 1
            while peak < n and is_voiced(peak):
                marks.append(peak | MARK_VOICED)
                lo = peak + int(period * 0.85)
                hi = min(n, peak + int(period * 1.15) + 1)
                if lo >= n:
                    break
                peak = max(range(lo, hi), key=lambda k: samples[k])
            t = max(t + period, (marks[-1] & ~MARK_VOICED) + period if marks else 0)
        else:
            if not marks or t > (marks[-1] & ~MARK_VOICED):
                marks.append(t)
            t += UNVOICED_STEP
    return [m for m in marks if (m & ~MARK_VOICED) < n] or [0]


def cut_unit(x: str, y: str, body: list[str], index: int, audio: list[int],
             events: list[tuple[str, int]], kinds: dict[str, str]) -> tuple[list[int], int]:
    """The unit's samples and where y begins in it."""
    scale = RATE / ESPEAK_RATE
    # ";" follows a palatalised phoneme as an event of its own.
    sounds = [(n, round(a * scale)) for n, a in events if not n.startswith("_") and n != ";"]
    ends = [round(a * scale) for n, a in events if n.startswith("_") and a > 0]
    expected = [p.lstrip("'%") for p in body]
    got = [n for n, _ in sounds]
    if got != expected:
        raise RuntimeError(f"{x}-{y}: espeak-ng said {got} for {expected}")
    starts = [a for _, a in sounds] + [ends[0] if ends else len(audio)]
    if x == "_":
        ys = starts[index]
        begin = max(0, ys - EDGE_SILENCE)
        end = (ys + starts[index + 1]) // 2
        return audio[begin:end], ys - begin
    xs, ys = starts[index], starts[index + 1]
    begin = (xs + ys) // 2
    if y == "_":
        end = min(len(audio), ys + EDGE_SILENCE)
    else:
        end = (ys + starts[index + 2]) // 2
    return audio[begin:end], ys - begin


def build(out_root: Path, jobs: int) -> None:
    phonemes = read_phonemes(HERE / "phonemes.tsv")
    names = [n for n, _ in phonemes]
    kinds = dict(phonemes)
    pairs = [(x, y) for x in names for y in names if not (x == "_" and y == "_")]
    plan = {(x, y): carrier(x, y, kinds) for x, y in pairs}
    cache = os.environ.get("MAKE_VOICE_CACHE")  # a file keeping what espeak-ng said, for trials
    if cache and Path(cache).exists():
        import pickle
        said, plan = pickle.loads(Path(cache).read_bytes())
    else:
        said = render_all([(x, y, "".join(plan[(x, y)][0])) for x, y in pairs], jobs)
        # Pairs that espeak-ng said as one phoneme: again, with a syllable break.
        merged = [i for i, (x, y, _, events) in enumerate(said) if not said_as_planned(plan[(x, y)][0], events)]
        for x, y in (pairs[j] for j in merged):
            plan[(x, y)] = carrier(x, y, kinds, split=True)
        again = render_all([(x, y, "".join(plan[(x, y)][0])) for x, y in (pairs[j] for j in merged)], jobs)
        for j, result in zip(merged, again):
            said[j] = result
        if cache:
            import pickle
            Path(cache).write_bytes(pickle.dumps((said, plan)))
    low = resample_all([audio for _, _, audio, _ in said])
    period = base_period(low[pairs.index(("t", "a"))][1000:3000])
    base_hz = RATE / period
    units: dict[tuple[str, str], tuple[list[int], int, list[int]]] = {}
    failed = []
    for (x, y, _, events), audio in zip(said, low):
        body, index = plan[(x, y)]
        try:
            samples, boundary = cut_unit(x, y, body, index, audio, events, kinds)
        except RuntimeError as error:
            failed.append(str(error))
            continue
        if not samples:
            failed.append(f"{x}-{y}: empty")
            continue
        voiced_sounds = any(p in VOICED_CONSONANTS or kinds[p] not in ("consonant", "final", "pause")
                            for p in (x, y) if p != "_")
        units[(x, y)] = (samples, boundary, pitch_marks(samples, period, voiced_sounds))
    units[("_", "_")] = ([0] * 320, 160, [0, 160])
    for line in failed:
        print("make_voice: left out", line, file=sys.stderr)

    index_of = {n: i for i, n in enumerate(names)}
    table = b""
    marks_blob = []
    samples_blob: list[int] = []
    for (x, y) in sorted(units, key=lambda p: (index_of[p[0]], index_of[p[1]])):
        samples, boundary, marks = units[(x, y)]
        table += struct.pack("<BBHIIIII", index_of[x], index_of[y], 0, len(samples_blob),
                             len(samples), boundary, len(marks_blob), len(marks))
        samples_blob += samples
        marks_blob += marks
    header = MAGIC + struct.pack("<IIIIII", RATE, round(base_hz * 100), len(names), len(units),
                                 len(marks_blob), len(samples_blob))
    header += b"\0" * (HEADER_BYTES - len(header))
    image = (header + INFO.ljust(64, b"\0") + b"".join(n.encode().ljust(8, b"\0") for n in names)
             + table + struct.pack(f"<{len(marks_blob)}I", *marks_blob)
             + struct.pack(f"<{len(samples_blob)}h", *samples_blob))
    folder = out_root / "quiral" / "dezizede"
    folder.mkdir(parents=True, exist_ok=True)
    write_if_changed(folder / "br4", image)
    dfn = ["; Diphones of the voice database br4, written by tools/dezizede/make_voice.py",
           "; from what the database holds: first phoneme, second phoneme."]
    dfn += [f"{x} {y}" for x, y in sorted(units)]
    write_if_changed(folder / "portug.dfn", ("\r\n".join(dfn) + "\r\n").encode("cp1252"))
    register(out_root / "windows" / "registry.ini")
    print(f"make_voice: {len(units)} diphones, {len(samples_blob)} samples, "
          f"flat pitch {base_hz:.1f} Hz, {len(image)} bytes")


def register(path: Path) -> None:
    """Adds (or keeps) the database's key in the registry file, leaving other keys."""
    text = path.read_text(encoding="cp1252") if path.exists() else ""
    section = f"[{REGISTRY_KEY}]"
    lines = text.splitlines()
    if section in lines:
        at = lines.index(section) + 1
        while at < len(lines) and not lines[at].startswith("["):
            if lines[at].startswith("@="):
                lines[at] = f"@={DATABASE_PATH}"
                break
            at += 1
        else:
            lines.insert(lines.index(section) + 1, f"@={DATABASE_PATH}")
    else:
        if not lines:
            lines = ["; The read-only registry: one section per key, \"@\" is a key's default value."]
        lines += ["", section, f"@={DATABASE_PATH}"]
    write_if_changed(path, ("\r\n".join(lines) + "\r\n").encode("cp1252"))


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--drive-c", type=Path, default=REPO / "data" / "drive_c")
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()
    build(args.drive_c, args.jobs)


if __name__ == "__main__":
    main()
