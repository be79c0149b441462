#!/usr/bin/env python3
"""Writes the sample of the Brazilian word list the diphone database test speaks
(tests/data/words/brazilian_sample.txt), so that the test does not depend on
the version of the installed list.

The sample holds, in the list's order, every word that brings a diphone key
(as the synthesizer looks them up, case kept) that no earlier word of the
sample brought, so that every key the shipped letter rules make of the whole
list is asked for; and every EVERY-th word besides, for breadth. Words are
those of the list that fit code page 1252, as the test reads them.

Run it again after a change of the letter rules (tools/l2s/make_rules.py):

  cmake --build <build folder> --target l2s-probe
  python3 tools/l2s/make_word_sample.py [--probe PATH] [--words FILE] [--every 100]
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
from check_wbrazilian import WORDLIST, find_probe, run_probe  # noqa: E402
from list_keys import pieces, tokens  # noqa: E402

OUT = os.path.join(ROOT, 'tests', 'data', 'words', 'brazilian_sample.txt')
MAX_KEY = 12


def piece_keys(p):
    """The diphone test's PieceKeys: the keys of one piece, case kept."""
    p = p[:MAX_KEY]
    if not p or p[0] == '_':
        return []
    keys, key = [], '$'
    for c in p:
        if c in '^~':
            keys.append(key + ('CIRC' if c == '^' else 'TIL'))
            key = '$'
        elif len(key) < MAX_KEY:
            key += c
    if key != '$':
        keys.append(key)
    return keys


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('--probe')
    p.add_argument('--words', default=WORDLIST, help='the UTF-8 word list (default %(default)s)')
    p.add_argument('--every', type=int, default=100)
    p.add_argument('--out', default=OUT)
    args = p.parse_args()
    with open(args.words, encoding='utf-8') as f:
        words = [line.rstrip('\n') for line in f]
    words = [w for w in words if w and w.encode('cp1252', errors='replace').decode('cp1252') == w]
    phonetic = run_probe(find_probe(args.probe), words, None, None)
    seen, sample = set(), []
    for n, (word, text) in enumerate(zip(words, phonetic)):
        keys = set()
        for token in tokens(text):
            played = []
            pieces(token, played)
            for piece in played:
                keys.update(piece_keys(piece))
        if not keys <= seen or n % args.every == 0:
            sample.append(word)
        seen |= keys
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, 'w', encoding='utf-8', newline='\n') as f:
        f.writelines(w + '\n' for w in sample)
    print(f'{len(sample)} of {len(words)} words, {len(seen)} keys: {args.out}', file=sys.stderr)


if __name__ == '__main__':
    main()
