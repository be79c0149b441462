#!/usr/bin/env python3
"""Writes the built-in engine's files under data/drive_c/quiral/dezizede/:

  portug.nrl  letter-to-phoneme rules   (from rules.txt)
  portug.exc  word exceptions           (from exceptions.txt)
  portug.abr  abbreviations             (ABBREVIATIONS below)
  portug.pro  durations, key words, contour patterns, pitch levels (below)
  portug.dfn  the diphones of the engine's voice (write_diphone_list)

Every phoneme named anywhere comes from phonemes.tsv; a name that is not there
stops the script. Files are cp1252 with CR LF line ends and rewritten only when
their contents change, so running the data build twice leaves git clean.

  make_engine_files.py [--drive-c DIR]
"""
import argparse
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parents[1]
STRESS_END = '\u00a8'  # "¨": where the stressed stretch of a word ends


def read_phonemes():
    table = {}
    for line in (HERE / 'phonemes.tsv').read_text(encoding='utf-8').splitlines():
        if line.strip() and not line.startswith('#'):
            name, kind = line.split('\t')[:2]
            table[name] = kind
    return table


PHONEMES = read_phonemes()
CONSONANTS = {name for name, kind in PHONEMES.items() if kind == 'consonant'}
VOWEL_LETTERS = set('AEIOUÁÀÂÃÉÊÍÓÔÕÚÜ')


def source_lines(name):
    for number, line in enumerate((HERE / name).read_text(encoding='utf-8').splitlines(), 1):
        if line.strip() and not line.startswith('//'):
            yield number, line


# ------------------------------------------------------------- rules
def opens_syllable(right):
    """True when a consonant with this right context begins a syllable: it is
    followed by a vowel, by L or R (a cluster), or its context says nothing."""
    if not right:
        return True
    first = right[0]
    if first in '[%*':
        return False
    if first.isalpha() and first not in VOWEL_LETTERS and first not in 'LRH':
        return False
    return True


def nrl_rule(number, line):
    left, rest = line.split('(', 1)
    match, rest = rest.split(')', 1)
    right, phonemes = rest.split('=', 1)
    names = phonemes.split()
    for name in names:
        if name not in PHONEMES:
            sys.exit(f'rules.txt:{number}: unknown phoneme {name!r}')
    for part, limit in ((left, 5), (match, 5), (right, 5)):
        if len(part) > limit:
            sys.exit(f'rules.txt:{number}: {part!r} is longer than {limit}')
    output = '&'.join(names)
    if names and names[0] in CONSONANTS and opens_syllable(right):
        output = STRESS_END + output
    if len(output) > 11:
        sys.exit(f'rules.txt:{number}: output {output!r} is longer than the 11 characters used')
    return f'{left}({match}){right}={output}|'


def rules_file():
    lines = ['; Letter-to-phoneme rules of the built-in engine (Brazilian Portuguese).',
             '; Made by tools/dezizede/make_engine_files.py from tools/dezizede/rules.txt.']
    lines += [nrl_rule(n, l) for n, l in source_lines('rules.txt')]
    return lines


def exceptions_file():
    lines = []
    for number, line in source_lines('exceptions.txt'):
        word, spelling = (part.strip().upper() for part in line.split('=', 1))
        if not word or not spelling:
            sys.exit(f'exceptions.txt:{number}: not WORD=SPELLING')
        lines.append(f'{word}={spelling}')
    return lines


# ------------------------------------------------------------- abbreviations
ABBREVIATIONS = [
    ('Sr', 'senhor'), ('Sra', 'senhora'), ('Srta', 'senhorita'), ('Srs', 'senhores'),
    ('Sras', 'senhoras'), ('Dr', 'doutor'), ('Dra', 'doutora'), ('Drs', 'doutores'),
    ('Prof', 'professor'), ('Profa', 'professora'), ('Profs', 'professores'),
    ('Av', 'avenida'), ('R', 'rua'), ('Pç', 'praça'), ('Rod', 'rodovia'),
    ('nº', 'número'), ('núm', 'número'), ('pág', 'página'),
    ('págs', 'páginas'), ('tel', 'telefone'), ('ex', 'exemplo'),
    ('p', 'por'), ('etc', 'etcétera'), ('obs', 'observação'), ('cap', 'capítulo'),
    ('vol', 'volume'), ('séc', 'século'), ('aprox', 'aproximadamente'),
    ('máx', 'máximo'), ('mín', 'mínimo'), ('Cia', 'companhia'), ('Ltda', 'limitada'),
    ('Jr', 'júnior'), ('Sto', 'santo'), ('Sta', 'santa'), ('Exmo', 'excelentíssimo'),
    ('Exma', 'excelentíssima'), ('Eng', 'engenheiro'), ('Adv', 'advogado'),
    ('Depto', 'departamento'), ('Dep', 'deputado'), ('Sen', 'senador'),
    ('Gov', 'governador'), ('Pres', 'presidente'), ('Gal', 'general'), ('Cel', 'coronel'),
    ('Ten', 'tenente'), ('Sgt', 'sargento'), ('Pe', 'padre'),
    ('Ref', 'referência'), ('Min', 'ministro'), ('jan', 'janeiro'), ('fev', 'fevereiro'),
    ('abr', 'abril'), ('jun', 'junho'), ('jul', 'julho'), ('ago', 'agosto'),
    ('nov', 'novembro'), ('seg', 'segunda'), ('qua', 'quarta'), ('qui', 'quinta'),
    ('sáb', 'sábado'),
]
# Left out: abbreviations that are also words ("mar", "set", "out", "dez", "ter",
# "dom", "num"), since "o mar." at the end of a sentence must stay the sea.


def abbreviations_file():
    keys = [k.upper() for k, _ in ABBREVIATIONS]
    if len(keys) != len(set(keys)):
        sys.exit('ABBREVIATIONS: a key is listed twice')
    return ['; Abbreviations of the built-in engine: key (read without its period) = expansion.',
            '; Made by tools/dezizede/make_engine_files.py.'] + [f'{k}={e}' for k, e in ABBREVIATIONS]


# ------------------------------------------------------------- prosody
# Milliseconds at the engine's normal rate, before the stress lengthening.
DURATIONS = {
    'a': 105, 'e': 95, 'E': 105, 'i': 85, 'o': 95, 'O': 105, 'u': 85,
    '6': 75, 'I': 60, 'U': 65,
    '6~': 115, 'e~': 110, 'i~': 100, 'o~': 110, 'u~': 100,
    'j': 55, 'w': 55, 'j~': 65, 'w~': 65,
    'p': 85, 'b': 70, 't': 80, 'd': 65, 'k': 85, 'g': 70, 'f': 90, 'v': 70,
    's': 95, 'z': 80, 'S': 100, 'Z': 80, 'm': 70, 'n': 65, 'J': 80, 'l': 65, 'L': 80,
    'r': 35, 'R': 85, 'tS': 110, 'dZ': 95, 'r2': 50, 's2': 90,
    '_': 100, '__': 200, '_,': 250, '_.': 450, '_!': 450, '_?': 450, '_:': 300,
    '_;': 300, '_(': 150, '_)': 150,
}

# Classes: QU question words, CJ conjunctions, AR articles, PR prepositions and
# their contractions, PN unstressed pronouns. Words not listed are XX.
KEY_WORDS = {
    'QU': 'que quem qual quais quando onde aonde como quanto quanta quantos quantas porque'.split(),
    'CJ': 'e ou mas nem se pois porém contudo todavia'.split(),
    'AR': 'o a os as um uma uns umas'.split(),
    'PR': ('de do da dos das em no na nos nas ao aos à às por pelo pela pelos pelas '
           'para pra com sem sob num numa dum duma').split(),
    'PN': 'me te se lhe lhes nos vos'.split(),
}

# previous|current|next = contour (the pitch levels of the word's start, its
# stressed vowel and its end). Classes of punctuation are the mark written
# twice; ".-" is an ellipsis, "--" a sentence boundary, "?Q" the question mark
# of a question that opens with a question word. First match wins.
# Every word that carries meaning gets a pitch accent on its stressed vowel
# (a rise from its start and a fall to its end), the first of a sentence the
# highest; small words stay low; the last word gives the sentence its tune.
PATTERNS = [
    # A pause keeps the level the word before it ended on ("?" takes it), so
    # that the voice is not drawn back towards the middle as the word ends.
    ('', '..', '', '?00'), ('', '!!', '', '?00'), ('', '??', '', '?00'), ('', '?Q', '', '?00'),
    ('', ',,', '', '?00'), ('', ';;', '', '?00'), ('', '::', '', '?00'), ('', '.-', '', '?00'),
    ('', '--', '', '?00'),
    ('', '', '..', '541'),   # the last word of a statement falls
    ('', '', '!!', '591'),   # an exclamation: high stress, deep fall
    ('', '', '?Q', '571'),   # a question with a question word falls at its end
    ('', '', '??', '?49'),   # a yes/no question rises on its last word
    ('', '', ',,', '457'),   # before a comma (lists, clauses): a rise that goes on
    ('', '', ';;', '457'),
    ('', '', '::', '545'),
    ('', '', '.-', '555'),   # an ellipsis leaves the voice suspended
    ('--', 'QU', '', '696'), # a question word opening the sentence
    ('PR', 'QU', '', '686'), # ... after a preposition ("de onde")
    ('', 'QU', '', '575'),
    ('', 'AR', '', '444'),
    ('', 'PR', '', '444'),
    ('', 'PN', '', '444'),
    ('', 'CJ', '', '444'),
    ('--', '', '', '574'),   # the first word: the highest accent
    ('', '', '', '463'),     # every other word: an accent on its stress
]
HERTZ = 100
LEVELS = [0, 70, 80, 88, 94, 100, 106, 113, 122, 132]  # percent of HERTZ for digits 0..9


def prosody_file():
    for name in DURATIONS:
        if name not in PHONEMES and not (name.startswith('_') and len(name) == 2):
            sys.exit(f'DURATIONS: unknown phoneme {name!r}')
    missing = [name for name in PHONEMES if name not in DURATIONS]
    if missing:
        sys.exit(f'DURATIONS: no duration for {missing}')
    lines = ['; Prosody of the built-in engine. Made by tools/dezizede/make_engine_files.py.',
             '[DURAÇÃO]']
    lines += [f'{name}={ms}' for name, ms in DURATIONS.items()]
    lines += ['', '[CHAVES]']
    for klass, words in KEY_WORDS.items():
        lines += [f'{w}={klass}' for w in words]
    lines += ['', '[PROSÓDIA]', f'HERTZ={HERTZ}', 'TABHERTZ=' + ','.join(str(v) for v in LEVELS)]
    lines += [f'{p}|{c}|{n}={contour}' for p, c, n, contour in PATTERNS]
    return lines


# ------------------------------------------------------------- diphones
def write_diphone_list():
    """Every ordered pair of the phoneme set: a superset of the pairs the rules
    can produce, so that no filler is inserted while the voice is built."""
    names = list(PHONEMES)
    return ['; Diphones of the built-in engine\'s voice: first and second phoneme.'] + \
        [f'{a}\t{b}' for a in names for b in names]


# ------------------------------------------------------------- writing
def write(path, lines):
    data = ('\r\n'.join(lines) + '\r\n').encode('cp1252')
    if path.exists() and path.read_bytes() == data:
        return
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    print(f'wrote {path}')


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('--drive-c', default=str(REPO / 'data' / 'drive_c'))
    args = p.parse_args()
    folder = Path(args.drive_c) / 'quiral' / 'dezizede'
    write(folder / 'portug.nrl', rules_file())
    write(folder / 'portug.exc', exceptions_file())
    write(folder / 'portug.abr', abbreviations_file())
    write(folder / 'portug.pro', prosody_file())
    write(folder / 'portug.dfn', write_diphone_list())


if __name__ == '__main__':
    main()
