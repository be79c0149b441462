#!/usr/bin/env python3
"""Compares the built-in engine's transcription with espeak-ng over a word list.

Runs the engine's transcription stage (the engine-probe tool, with the shipped
portug.nrl and portug.exc unless others are given) and espeak-ng's Brazilian
Portuguese transcription over /usr/share/dict/brazilian (the Debian package
wbrazilian), maps both to the coarse phoneme strings of tools/l2s/check_wbrazilian.py
(consonant classes; one vowel per vowel group with its quality, nasality and
stress) and reports:

  - stress: the stressed vowel group is the same one;
  - coarse: the whole coarse string agrees, open and closed e / o kept apart
    in the stressed vowel (unstressed e / o are one class: Brazilian Portuguese
    does not tell them apart outside the stress);
  - coarse, e/o merged: the same with open and closed e / o as one class;
  - coarse, kept in every vowel: open and closed e / o told apart everywhere.

Our phonemes map to the coarse classes as: 6 I U -> a i u, nasal vowels and
glides keep their nasality, S Z J L -> x j N L, tS dZ -> C J, r2 -> r, s2 -> s.

Usage:
  check_wbrazilian.py [--probe PATH] [--rules F --exceptions F] [--limit N]
                      [--every K] [--show N] [--cache FILE]
"""
import collections
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, 'tools', 'l2s'))
import check_wbrazilian as l2s  # noqa: E402  (the espeak-ng side and the coarse strings)

VOWELS = {'a': 'a', 'e': 'e', 'E': 'ɛ', 'i': 'i', 'o': 'o', 'O': 'ɔ', 'u': 'u', '6': 'a', 'I': 'i', 'U': 'u',
          '6~': 'a', 'e~': 'e', 'i~': 'i', 'o~': 'o', 'u~': 'u'}
GLIDES = {'j': 'i', 'w': 'u', 'j~': 'i', 'w~': 'u'}
CONSONANTS = {'S': 'x', 'Z': 'j', 'J': 'N', 'L': 'L', 'tS': 'C', 'dZ': 'J', 'r2': 'r', 's2': 's'}


def engine_units(text):
    units = []
    for name in text.split():
        stressed = name.startswith('>')
        name = name.lstrip('>')
        nasal = name.endswith('~')
        if name in VOWELS:
            if stressed and units and units[-1][0] in 'VG':
                units.append(('|', '', False, False))  # a stressed vowel starts its own group
            units.append(('V', VOWELS[name], stressed, nasal))
        elif name in GLIDES:
            if stressed and units and units[-1][0] in 'VG':
                units.append(('|', '', False, False))
            units.append(('G' if not stressed else 'V', GLIDES[name], stressed, nasal))
        else:
            units.append(('C', CONSONANTS.get(name, name if name in l2s.CONSONANTS else '?'), False, False))
    return units


def stressed_kept(c):
    """Open and closed e / o told apart only in the stressed group (upper case)."""
    return ''.join({'ɛ': 'e', 'ɔ': 'o'}.get(ch, ch) for ch in c)


def all_merged(c):
    return ''.join({'ɛ': 'e', 'ɔ': 'o', 'Ɛ': 'E', 'Ɔ': 'O'}.get(ch, ch) for ch in c)


def main():
    args = l2s.parse_arguments(__doc__)
    words = l2s.read_words(args.limit, args.every)
    ours = l2s.run_probe(l2s.find_probe(args.probe, 'engine-probe'), words, args.rules, args.exceptions)
    theirs = l2s.run_espeak(words, args.cache)
    total = len(words)
    stress = coarse = merged = strict = 0
    mismatches = []
    confusions = collections.Counter()
    for w, o, t in zip(words, ours, theirs):
        so = l2s.coarse(engine_units(o), True)
        st = l2s.coarse(l2s.espeak_units(t), True)
        stress_ok = l2s.stress_index(so) == l2s.stress_index(st) and l2s.stress_index(st) is not None
        c_ok = stressed_kept(so) == stressed_kept(st)
        m_ok = all_merged(so) == all_merged(st)
        stress += stress_ok
        merged += m_ok and stress_ok
        coarse += c_ok and stress_ok
        strict += so == st and stress_ok
        if not (c_ok and stress_ok):
            mismatches.append((w, o, t, so, st))
            l2s.tally_substitutions(confusions, stressed_kept(so), stressed_kept(st))
    print(f'words: {total}')
    print(f'stress position: {stress} ({100.0 * stress / total:.1f}%)')
    print(f'coarse, open/closed e o of the stressed vowel kept: {coarse} ({100.0 * coarse / total:.1f}%)')
    print(f'coarse, e/o merged: {merged} ({100.0 * merged / total:.1f}%)')
    print(f'coarse, open/closed e o kept in every vowel: {strict} ({100.0 * strict / total:.1f}%)')
    l2s.print_substitutions_and_mismatches(confusions, mismatches, args.seed, args.show)


if __name__ == '__main__':
    main()
