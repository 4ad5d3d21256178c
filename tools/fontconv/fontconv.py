#!/usr/bin/env python3
"""Builds the toolkit's 39 font faces from the X11 bitmap fonts of Debian's
xfonts-base package and the symbol drawings in symbols.txt, and writes them
as src/toolkit/fonts/KwFontData.cpp.

Run once after changing a face or a symbol:
    python3 tools/fontconv/fontconv.py [--fonts DIR] [--out FILE]
The generated file is committed, so the build needs neither this script nor
the font package.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pcf  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))

# Transformations of a glyph (a list of rows of 0/1).


def bold(g):
    h, w = len(g), len(g[0])
    return [[g[y][x] | (g[y][x - 1] if x > 0 else 0) for x in range(w)] for y in range(h)]


def shifted(g, dx, dy):
    h, w = len(g), len(g[0])
    out = [[0] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            if g[y][x] and 0 <= x + dx < w and 0 <= y + dy < h:
                out[y + dy][x + dx] = 1
    return out


def ink(g):
    return sum(map(sum, g))


def italic(g):
    """Slants by one pixel per third of the cell: the top moves right, the
    bottom left; a glyph that would lose ink is moved sideways to fit."""
    h, w = len(g), len(g[0])

    def slant(d):
        out = [[0] * w for _ in range(h)]
        whole = True
        for y in range(h):
            s = 1 - (3 * y) // h + d
            for x in range(w):
                if g[y][x]:
                    if 0 <= x + s < w:
                        out[y][x + s] = 1
                    else:
                        whole = False
        return out, whole

    for d in (0, -1, 1):
        out, whole = slant(d)
        if whole:
            return out
    return slant(0)[0]


def shadow(g):
    s = shifted(g, 1, 1)
    return [[a | b for a, b in zip(r1, r2)] for r1, r2 in zip(g, s)]


def widen(g):
    """Doubles every column of the left half (a narrow source drawn twice as
    wide)."""
    h, w = len(g), len(g[0])
    return [[g[y][x // 2] for x in range(w)] for y in range(h)]


TRANSFORMS = {'bold': bold, 'italic': italic, 'shadow': shadow, 'widen': widen}

# The face table. Row order and sizes are fixed: rows 1, 2, 13 and 16 are
# 12x12, rows 34 and 35 the tiny faces (5 wide, 6 high), the rest 8x8.
# Each face: name, cell, source font, placement (dx, dy), transforms, flags.
#   caps: lower-case letters drawn as the capitals.
FACES = [
    ('Slim',              '8x8',   'clR6x8',  1, 0, [], ''),
    ('Plain Large',       '12x12', '8x13',    2, -1, [], ''),
    ('Plain Large Bold',  '12x12', '8x13B',   2, -1, [], ''),
    ('Slim Bold',         '8x8',   'clR6x8',  1, 0, ['bold'], ''),
    ('Slim Italic',       '8x8',   'clR6x8',  1, 0, ['italic'], ''),
    ('Narrow',            '8x8',   'clR7x8',  0, 0, [], ''),
    ('Narrow Bold',       '8x8',   'clR7x8',  0, 0, ['bold'], ''),
    ('Narrow Italic',     '8x8',   'clR7x8',  0, 0, ['italic'], ''),
    ('Thin',              '8x8',   'clR5x8',  1, 0, [], ''),
    ('Thin Bold',         '8x8',   'clR5x8',  1, 0, ['bold'], ''),
    ('Thin Italic',       '8x8',   'clR5x8',  1, 0, ['italic'], ''),
    ('Plain',             '8x8',   '5x8',     1, 0, [], ''),
    ('Plain Bold',        '8x8',   '5x8',     1, 0, ['bold'], ''),
    ('Crisp',             '12x12', 'clR8x12', 2, 0, [], ''),
    ('Crisp',             '8x8',   'clR8x8',  0, 0, [], ''),
    ('Plain Italic',      '8x8',   '5x8',     1, 0, ['italic'], ''),
    ('Wide',              '12x12', '6x12',    0, 0, ['widen'], ''),
    ('Wide',              '8x8',   '4x6',     0, 1, ['widen'], ''),
    ('Compact',           '8x8',   '5x7',     1, 0, [], ''),
    ('Compact Bold',      '8x8',   '5x7',     1, 0, ['bold'], ''),
    ('Compact Italic',    '8x8',   '5x7',     1, 0, ['italic'], ''),
    ('Slim Caps',         '8x8',   'clR6x8',  1, 0, [], 'caps'),
    ('Crisp Italic',      '8x8',   'clI8x8',  0, 0, [], ''),
    ('Crisp Bold',        '8x8',   'clB8x8',  0, 0, [], ''),
    ('Crisp Shadow',      '8x8',   'clR8x8',  0, 0, ['shadow'], ''),
    ('Crisp Caps',        '8x8',   'clB8x8',  0, 0, [], 'caps'),
    ('Crisp Italic Bold', '8x8',   'clI8x8',  0, 0, ['bold'], ''),
    ('Small',             '8x8',   'clR6x6',  1, 1, [], ''),
    ('Small Bold',        '8x8',   'clR6x6',  1, 1, ['bold'], ''),
    ('Small Italic',      '8x8',   'clR6x6',  1, 1, ['italic'], ''),
    ('Small Caps',        '8x8',   'clR6x6',  1, 1, [], 'caps'),
    ('Mini',              '8x8',   '4x6',     2, 1, [], ''),
    ('Mini Bold',         '8x8',   '4x6',     2, 1, ['bold'], ''),
    ('Mini Caps',         '8x8',   '4x6',     2, 1, [], 'caps'),
    ('Tiny Crisp',        '5x6',   'clR5x6', -1, 0, [], ''),
    ('Tiny',              '5x6',   '4x6',     0, 0, [], 'caps'),
    ('Thin Caps',         '8x8',   'clR5x8',  1, 0, [], 'caps'),
    ('Plain Caps',        '8x8',   '5x8',     1, 0, [], 'caps'),
    ('Compact Caps',      '8x8',   '5x7',     1, 0, [], 'caps'),
]

# Table sizes as the face table records them (the tiny faces say 6x5).
TABLE_SIZE = {'8x8': (8, 8), '12x12': (12, 12), '5x6': (6, 5)}
CELL = {'8x8': (8, 8), '12x12': (12, 12), '5x6': (5, 6)}


def load_symbols(path):
    """{cell: {code: glyph}} from the ASCII drawings."""
    symbols = {}
    lines = open(path).read().splitlines()
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        i += 1
        if not line.startswith('glyph '):
            continue
        _, cell, codes = line.split()
        w, h = CELL[cell]
        codes = [int(c) for c in codes.split(',')]
        rows = lines[i:i + h]
        i += h
        for r in rows:
            if len(r) != w * len(codes) or set(r) - set('#.'):
                raise ValueError('bad drawing row for %s %s: %r' % (cell, codes, r))
        for k, code in enumerate(codes):
            symbols.setdefault(cell, {})[code] = [
                [1 if r[k * w + x] == '#' else 0 for x in range(w)] for r in rows]
    return symbols


def build_face(face, fonts_dir, symbols, cache):
    name, cell, src, dx, dy, transforms, flags = face
    w, h = CELL[cell]
    if src not in cache:
        cache[src] = pcf.load(os.path.join(fonts_dir, src + '.pcf.gz'))
    font = cache[src]
    # Narrow sources are drawn into half the cell first and then widened.
    draw_w = w // 2 if 'widen' in transforms else w
    glyphs = [[[0] * w for _ in range(h)] for _ in range(256)]
    for code in range(32, 127):
        source = code
        if 'caps' in flags and ord('a') <= code <= ord('z'):
            source = code - 32
        g = font.cell(source, draw_w, h, dx, dy)
        g = [row + [0] * (w - draw_w) for row in g]
        for t in transforms:
            g = TRANSFORMS[t](g)
        glyphs[code] = g
    for code, g in symbols.get(cell, {}).items():
        glyphs[code] = g
    # Pixel (x, y) of glyph c is bit (c * h + y) * w + x, least significant
    # bit first.
    data = bytearray(32 * w * h)
    for code in range(256):
        for y in range(h):
            for x in range(w):
                if glyphs[code][y][x]:
                    b = (code * h + y) * w + x
                    data[b >> 3] |= 1 << (b & 7)
    return bytes(data)


def write_cpp(path, faces, datas):
    out = []
    out.append('// Generated by tools/fontconv/fontconv.py from the X11 bitmap fonts of')
    out.append('// xfonts-base and tools/fontconv/symbols.txt; edit those, not this file.')
    out.append('// Sources and licences: docs/fonts.md.')
    out.append('')
    out.append('#include "KwFont.h"')
    out.append('')
    for row, (face, data) in enumerate(zip(faces, datas)):
        out.append('static const unsigned char face%02d[%d] = {' % (row, len(data)))
        for k in range(0, len(data), 32):
            out.append(','.join('%d' % b for b in data[k:k + 32]) + ',')
        out.append('};')
        out.append('')
    out.append('const KwFont::FontEntry KwFont::fontEntries[KwFont::numFontEntries] = {')
    for row, face in enumerate(faces):
        tw, th = TABLE_SIZE[face[1]]
        out.append('    {"%s", %d, %d, face%02d},' % (face[0], tw, th, row))
    out.append('};')
    open(path, 'w').write('\n'.join(out) + '\n')


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--fonts', default='/usr/share/fonts/X11/misc')
    ap.add_argument('--out', default=os.path.join(ROOT, 'src', 'toolkit', 'fonts', 'KwFontData.cpp'))
    args = ap.parse_args()
    if len(FACES) != 39:
        sys.exit('the face table must have 39 rows')
    symbols = load_symbols(os.path.join(HERE, 'symbols.txt'))
    cache = {}
    datas = [build_face(f, args.fonts, symbols, cache) for f in FACES]
    write_cpp(args.out, FACES, datas)
    print('wrote %s' % args.out)


if __name__ == '__main__':
    main()
