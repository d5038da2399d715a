#!/usr/bin/env python3
"""Writes the tuner's values (texel_values.txt) into the evaluation's sources.

usage: apply_values.py VALUES [REPO]   (REPO defaults to the current folder)

Only the numbers change: the piece values in src/core/eval_tables.h, the tables in
src/core/eval_tables.cpp and the weights' declaration lines in src/ai/evaluate.cpp
and src/ai/evaluate.h.
"""
import re
import sys
from pathlib import Path


def read_values(path):
    values = {}
    for line in Path(path).read_text().splitlines():
        name, _, rest = line.partition(':')
        if rest.strip():
            values[name.strip()] = [int(x) for x in rest.split()]
    return values


def replace_once(text, pattern, repl, what):
    new, n = re.subn(pattern, repl, text, count=1, flags=re.M)
    if n != 1:
        sys.exit(f'apply_values: {what} not found')
    return new


def set_array(text, name, values, first):
    """name = {a, b, c, ...}; sets entries first .. first+len(values)-1."""
    m = re.search(r'\b' + name + r' = \{([^}]*)\}', text)
    if not m:
        sys.exit(f'apply_values: {name} not found')
    entries = [x.strip() for x in m.group(1).split(',')]
    for i, v in enumerate(values):
        entries[first + i] = str(v)
    return text[: m.start(1)] + ', '.join(entries) + text[m.end(1) :]


def set_scalar(text, name, value):
    return replace_once(text, r'\b(' + name + r' = )-?\d+', r'\g<1>' + str(value), name)


def set_table(text, name, values):
    m = re.search(r'EvalTables::' + name + r' = \{\n(.*?)\n\};', text, flags=re.S)
    if not m:
        sys.exit(f'apply_values: table {name} not found')
    if len(values) == 48:  # pawn tables: the edge ranks stay 0
        values = [0] * 8 + values + [0] * 8
    rows = []
    for r in range(8):
        rows.append('    ' + ' '.join(f'{v:3d},' for v in values[r * 8 : r * 8 + 8]))
    return text[: m.start(1)] + '\n'.join(rows) + text[m.end(1) :]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    values = read_values(sys.argv[1])
    repo = Path(sys.argv[2] if len(sys.argv) > 2 else '.')

    header = repo / 'src/core/eval_tables.h'
    text = header.read_text()
    text = set_array(text, 'MAT_MG', values['MAT_MG'], 1)
    text = set_array(text, 'MAT_EG', values['MAT_EG'], 1)
    header.write_text(text)

    tables = repo / 'src/core/eval_tables.cpp'
    text = tables.read_text()
    for name in ['PAWN_MG', 'PAWN_EG', 'KNIGHT_T', 'BISHOP_T', 'ROOK_T', 'QUEEN_T', 'KING_MG', 'KING_EG']:
        text = set_table(text, name, values[name])
    tables.write_text(text)

    evaluate = repo / 'src/ai/evaluate.cpp'
    text = evaluate.read_text()
    for name in ['MOBILITY_MG', 'MOBILITY_EG', 'KING_ATTACK_UNITS']:
        text = set_array(text, name, values[name], 2)
    for name, v in values.items():
        if len(v) == 1 and name not in ('DOUBLED_MG', 'DOUBLED_EG', 'ISOLATED_MG', 'ISOLATED_EG'):
            text = set_scalar(text, name, v[0])
    evaluate.write_text(text)

    pawns = repo / 'src/ai/evaluate.h'
    text = pawns.read_text()
    for name in ['PASSED_MG', 'PASSED_EG']:
        text = set_array(text, name, values[name], 1)
    for name in ['DOUBLED_MG', 'DOUBLED_EG', 'ISOLATED_MG', 'ISOLATED_EG']:
        text = set_scalar(text, name, values[name][0])
    pawns.write_text(text)


if __name__ == '__main__':
    main()
