#!/usr/bin/env python3
"""The countdown alarm as a user hears it from the real stopwatch, recorded
from a PulseAudio null sink's monitor (run by run_sound_test.sh, which
starts Xvfb and the private PulseAudio server).

The session: F6, "0:04" and Enter set an alarm 4 seconds away; the alarm must
then be heard (its own tones, 1600 Hz and 800 Hz, and "Tempo esgotado"
whole), again about 10 seconds later, and no more once a key (x) has
silenced it; F2 ends the program with exit code 0 and the alarm file gone.

Figures (printed): when the alarm was heard after its end time, the time
between the first two rings. Only what is wrong on any machine fails the
test (no ring, no tones, a ring after the key); the timings are loose.

    alarm_session.py TEMBRIKA DRIVE_C WORK
"""
import os
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sound_session import (BASE, QUIET_LEVEL, Listener, Session, fail, find_case_insensitive,  # noqa: E402
                           fresh_folder, read_wav_data, started_programs, wait_until)

WINDOW = BASE // 20      # 50 ms pieces for the tone search
TONE_SHARE = 0.6         # of a piece's power in the tone's band: a tone, not speech


def band_share(piece, hz):
    spectrum = np.abs(np.fft.rfft(piece * np.hanning(len(piece)))) ** 2
    freqs = np.fft.rfftfreq(len(piece), 1.0 / BASE)
    band = (freqs > hz * 0.94) & (freqs < hz * 1.06)
    return float(spectrum[band].sum() / max(spectrum.sum(), 1e-9))


def tone_pieces(recording, hz, lo, hi):
    """Start indexes of the 50 ms pieces in recording[lo:hi] that are the tone."""
    out = []
    for at in range(max(lo, 0), min(hi, len(recording)) - WINDOW, WINDOW):
        piece = recording[at:at + WINDOW]
        if np.sqrt(np.mean(piece ** 2)) > 4 * QUIET_LEVEL and band_share(piece, hz) >= TONE_SHARE:
            out.append(at)
    return out


def rings(pieces):
    """The starts of groups of tone pieces separated by more than 4 s."""
    starts = []
    for at in pieces:
        if not starts or at - last > 4 * BASE:
            starts.append(at)
        last = at
    return starts


def main(program, drive_c, work):
    drive_c = os.path.abspath(drive_c)
    fresh_folder(work)
    run = Session(program, work, ["session.tpo"], drive_c)
    run.sound_then_quiet("the start")
    run.key("F6")
    run.sound_then_quiet("F6")
    for name in ["0", "colon", "0", "4"]:
        run.key(name)
        time.sleep(0.3)
    run.key("Return")
    set_at = run.keys[-1][1]
    alarm_file = os.path.join(work, "session.tpo.alarme")
    wait_until(lambda: os.path.isfile(alarm_file), 5, "the alarm file")
    # The first ring, and the second about ten seconds after it.
    wait_until(lambda: time.monotonic() > set_at + 19, 30, "two rings")
    run.key("x")
    silenced_at = run.keys[-1][1]
    run.sound_then_quiet("x")
    time.sleep(12)  # a third ring would come in this time, were the key not taken
    run.key("F2")
    kept = run.end(work)
    recording = kept.recording
    if os.path.exists(alarm_file):
        fail("the alarm file was not removed when the alarm rang")

    trace = open(run.trace_path, encoding="utf-8").read()
    for text in ["Alarme marcado para daqui a 4,00 s", "Tempo esgotado", "Alarme desligado"]:
        if text not in trace:
            fail("not written: " + text)

    origin = run.recorder.origin

    def index(t):
        return int((t - origin) * BASE)

    high = tone_pieces(recording, 1600, index(set_at), len(recording))
    low = tone_pieces(recording, 800, index(set_at), len(recording))
    if not high or not low:
        fail("the alarm's tones were not heard (1600 Hz pieces: %d, 800 Hz pieces: %d)" % (len(high), len(low)))
    starts = rings(high)
    print("rings heard at %s s after Enter" % ", ".join("%.2f" % ((s - index(set_at)) / BASE) for s in starts))
    first_after_end = (starts[0] - index(set_at)) / BASE - 4.0
    print("first ring: %.2f s after the alarm's end time" % first_after_end)
    # (The key's time is taken when xdotool returns, which a busy machine may
    # delay: only a ring clearly before the end time is a fault.)
    if first_after_end < -1.0:
        fail("the alarm rang before its time")
    if first_after_end > 5.0:
        fail("the alarm rang %.1f s late" % first_after_end)
    before_key = [s for s in starts if s < index(silenced_at)]
    after_key = [s for s in starts if s > index(silenced_at) + BASE]
    if len(before_key) < 2:
        fail("the alarm was not heard again before the key (rings: %d)" % len(before_key))
    period = (before_key[1] - before_key[0]) / BASE
    print("time between the first two rings: %.2f s" % period)
    if not 8.0 <= period <= 14.0:
        fail("the alarm came again after %.1f s, not about 10 s" % period)
    if after_key:
        fail("the alarm rang after the key that silenced it")
    if not any(l > starts[0] for l in low):
        fail("the low tone of the pattern was not heard")

    # "Tempo esgotado" heard whole after the first ring's tones.
    spoken = read_wav_data(find_case_insensitive(drive_c, "quiral/som/tembrika/tbesgota.wav"))
    listener = Listener(kept.raw)
    listener.find("tbesgota.wav", spoken, starts[0], starts[0] + 8 * BASE)
    print("PASS")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    try:
        main(*sys.argv[1:])
    finally:
        for p in started_programs:
            if p.poll() is None:
                p.kill()
