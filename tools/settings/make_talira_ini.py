#!/usr/bin/env python3
"""Writes the suite's settings file data/drive_c/windows/TALIRA.INI.

Every key the program reads, with the values it ships with: cp1252 text, CR LF
line ends, the file rewritten only when its contents change (so running the data
build on an unchanged tree leaves git clean).

The speech speeds 1 (slowest) to 5 (fastest) each name their own diphone
database (made by tools/diphones/make_diphones.py) and get their own timing:
each speed is about 1.2 times as fast as the one before. Speeds 1 to 4 cut more
off unstressed diphones, leave shorter gaps between words and shorter pauses
after punctuation than the one before; speed 5 gets its pace from its database,
whose units are said faster, and cuts less off them, so that shortened units
still hold a whole vowel. Dropping every other voiced period (CORTAFALA) would
double the pace at once and smear the sound, and playing at 1.5 times the rate
(RAPIDINHO) raises the pitch by a fifth: both are left off at every speed.
A long text (tests/bench/data/texto_longo.txt) lasts about 299, 248, 207, 174
and 143 seconds at speeds 1 to 5.
"""
import argparse
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]

# Per speed: CORTEFON, SOBRAFON, INTERPAL (samples at 11025 Hz),
# CORTAFALA, RAPIDINHO, PAUSAPONTO, PAUSAVIRG, PAUSADOISPONTOS (milliseconds).
SPEEDS = {
    1: (250, 1000, 900, "N", "N", 500, 300, 400),
    2: (350, 900, 700, "N", "N", 400, 250, 300),
    3: (450, 800, 500, "N", "N", 300, 200, 250),
    4: (550, 700, 300, "N", "N", 250, 150, 200),
    5: (250, 600, 250, "N", "N", 200, 100, 150),
}


def sections():
    synth = []
    for speed in SPEEDS:
        synth.append((f"DIFONES{speed}", f"DIFONES{speed}"))
    for index, key in enumerate(["CORTEFON", "SOBRAFON", "INTERPAL", "CORTAFALA", "RAPIDINHO",
                                 "PAUSAPONTO", "PAUSAVIRG", "PAUSADOISPONTOS"]):
        for speed, values in SPEEDS.items():
            synth.append((f"{key}{speed}", str(values[index])))
    return [
        ("Speech: speed, folders of the recordings, external engine (N: none)", "TRADUTOR", [
            ("VELOCIDADE", "3"),
            ("DIRLETRAS", "c:\\quiral\\som\\letras\\"),
            ("DIRDIFONES", "c:\\quiral\\som\\difones\\"),
            ("SAPI", "N"),
        ]),
        ("Diphone synthesizer, per speed 1..5", "SINTETIZADOR", synth),
        ("The stopwatch's own prompts; ANUNCIO: the running time of an open event is spoken "
         "every so many minutes (0: never)", "TEMBRIKA", [
            ("DIRTEMBRIKA", "c:\\quiral\\som\\tembrika\\"),
            ("ANUNCIO", "0"),
        ]),
        ("The suite's folder (\"@\" in a value) and the programs that open documents", "TALIRA", [
            ("PGMTALIRA", "c:\\quiral"),
            ("PROG.HTM", ""),
            ("PROG.TXT", ""),
        ]),
        ("External engine, used when SAPI is not N; VELOCIDADE 0 and TOM 0 are the built-in "
         "engine's natural rate and pitch", "SERVFALA", [
            ("VOZ", "1"),
            ("VELOCIDADE", "0"),
            ("TOM", "0"),
            ("TIPOSAPI", "4"),
        ]),
        ("The built-in engine (TIPOSAPI 3): folder and base name of its files, voice database, "
         "synthesizer library (empty: mbrola.dll)",
         "DEZIZEDE", [
            ("DIR", "c:\\quiral\\dezizede\\"),
            ("BASE", "portug"),
            ("MBROLA_DB", "br4"),
            ("BIBLIOTECA", ""),
        ]),
        ("Console window", "VIDEO", [
            ("TABCORES", ",".join(str(i) for i in range(16))),
            ("CORESFIXAS", "N"),
            ("LENTO", "N"),
            ("CORFUNDO", "0"),
            ("CORLETRA", "15"),
            ("AMPLIF", "2"),
            ("FONTE", "DejaVu Sans Mono"),
            ("LARGURALETRA", ""),
            ("ALTURALETRA", ""),
            ("CANTOTELA", "SIM"),
        ]),
        ("Six-key braille entry: 0 off", "BRAILLE", [
            ("MODO", "0"),
        ]),
    ]


def render():
    lines = ["; Settings of the TALIRA suite (written by tools/settings/make_talira_ini.py)"]
    for comment, name, keys in sections():
        lines.append("")
        lines.append(f"; {comment}")
        lines.append(f"[{name}]")
        lines.extend(f"{key}={value}" for key, value in keys)
    return ("\r\n".join(lines) + "\r\n").encode("cp1252")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--drive-c", type=Path, default=REPO / "data" / "drive_c",
                        help="drive C folder to write windows/TALIRA.INI into")
    args = parser.parse_args()
    target = args.drive_c / "windows" / "TALIRA.INI"
    data = render()
    if target.exists() and target.read_bytes() == data:
        return 0
    target.parent.mkdir(parents=True, exist_ok=True)
    temporary = target.with_name(target.name + ".tmp")
    temporary.write_bytes(data)
    temporary.replace(target)
    print(f"wrote {target}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
