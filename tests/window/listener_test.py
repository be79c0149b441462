#!/usr/bin/env python3
"""The listener of the recorded sessions (sound_session.py's Listener), on
recordings made here from the shipped prompts: what a busy machine's sound
server does to a session (silence put inside a sound, a few milliseconds lost
where the stream stopped, the same words again later in one answer) must
still be heard whole; what a user would miss (sound lost, a sound cut short,
left out or out of order) must fail.

    listener_test.py DRIVE_C
"""
import contextlib
import io
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sound_session import BASE, RATE, Listener, find_case_insensitive, read_wav_data  # noqa: E402

UP = RATE // BASE


def ms(n):
    """Samples of n ms, at the recording's rate."""
    return int(n * RATE / 1000)


def recorded(sound):
    """An 8-bit sound at BASE as the sound server's monitor gives it: 16-bit
    at RATE, converted band-limited (its quiet comes in and out softly)."""
    x = (sound.astype(np.float64) - 128.0) * 256.0
    spectrum = np.fft.rfft(x)
    up = np.fft.irfft(spectrum, len(x) * UP) * UP
    return np.clip(np.round(up), -32768, 32767).astype(np.int16)


def silence(length_ms):
    """The sound server's silence: exact zeros."""
    return np.zeros(ms(length_ms), dtype=np.int16)


def with_silence(r, at_ms, length_ms, lost_ms=0.0):
    """r with silence put inside it at at_ms (an underrun, anywhere in a
    piece), and lost_ms of it lost there."""
    return np.concatenate((r[:ms(at_ms)], silence(length_ms), r[ms(at_ms + lost_ms):]))


def without(r, at_ms, length_ms):
    """r with length_ms of it lost at at_ms, and no silence."""
    return np.concatenate((r[:ms(at_ms)], r[ms(at_ms + length_ms):]))


def heard_in_order(parts, sounds):
    """Whether the listener hears every sound whole, in order, in a recording
    of the parts, as the session looks for them: each after the end of the
    one before."""
    raw = np.concatenate([silence(500)] + [p for part in parts for p in (part, silence(20))])
    listener = Listener(raw)
    position, end = 0, len(raw) // UP
    try:
        with contextlib.redirect_stdout(io.StringIO()):
            for t in sounds:
                _, position = listener.find("sound", t.tobytes(), max(position - BASE // 20, 0), end)
    except SystemExit:
        return False
    return True


def main(drive_c):
    def prompt(name):
        data = read_wav_data(find_case_insensitive(drive_c, "quiral/som/tembrika/%s.wav" % name))
        return np.frombuffer(data, dtype=np.uint8)

    greeting, option, time_, seconds, number = (prompt(n) for n in ("tbtembri", "tbsuaopc", "tbtempo", "tbsegu",
                                                                    "tbevento"))
    g, o, t, s, n = (recorded(x) for x in (greeting, option, time_, seconds, number))
    gap = silence(300)
    dotted = g
    for at_ms in range(1900, 0, -210):
        dotted = with_silence(dotted, at_ms, 190, lost_ms=3.3)
    # (what the recording holds, the sounds looked for, heard whole?)
    cases = {
        "clean": ([g, gap, o], [greeting, option], True),
        "silence inside a sound": ([with_silence(g, 900, 120), gap, o], [greeting, option], True),
        "long silence inside a sound": ([with_silence(g, 900, 900), gap, o], [greeting, option], True),
        "silence after the first piece": ([with_silence(g, 60, 400), o], [greeting, option], True),
        "several silences at the start": ([with_silence(with_silence(g, 40, 300), 500, 200), o],
                                          [greeting, option], True),
        "a silence every 210 ms, 3.3 ms lost at each": ([dotted, o], [greeting, option], True),
        "the same words again, the first with silence inside":
            ([t, with_silence(n, 200, 40), s, n, s], [time_, number, seconds, number, seconds], True),
        "20 ms lost where the stream stopped": ([with_silence(g, 900, 150, lost_ms=20), gap, o],
                                               [greeting, option], True),
        "50 ms lost": ([without(g, 900, 50), gap, o], [greeting, option], False),
        "80 ms lost where the stream stopped": ([with_silence(g, 900, 150, lost_ms=80), gap, o],
                                               [greeting, option], False),
        "cut short": ([g[:len(g) * 6 // 10], gap, o], [greeting, option], False),
        "left out": ([t, s], [time_, number, seconds], False),
        "out of order": ([o, gap, g], [greeting, option], False),
    }
    failed = []
    for name, (parts, sounds, whole) in cases.items():
        if heard_in_order(parts, sounds) != whole:
            failed.append(name)
        print("%-55s %s" % (name, "heard whole" if whole else "not heard whole") +
              ("" if name not in failed else "  <- the listener said otherwise"))
    if failed:
        print("FAIL: " + ", ".join(failed))
        sys.exit(1)
    print("PASS")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    main(sys.argv[1])
