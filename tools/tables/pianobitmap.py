#!/usr/bin/env python3
"""Writes src/tracker/instrument/PianoBitmapData.cpp: the on-screen piano's
key look-up picture (one octave, 56 x 25 pixels of 3 bytes) and its grey
picture (eight octaves, 448 x 25 grey levels).

The look-up picture follows the key layout: in rows 0 to 13 the black keys
reach down between the white ones, row 14 is the black keys' narrower last
row, and rows 15 to 24 hold only the white keys with a one-pixel gap between
them. Every pixel holds the key's index in the octave (plus 0xF0 for a white
key) as a grey, or pure red for a border.

The grey picture is shaded from that layout: white keys light, lit from the
left and slightly darker toward the top, a darker front edge in the bottom
row, dark gaps, and black keys dark with a lit left edge and a lighter front
just above their last row. Each octave is a little lighter than the one
before, so the keyboard brightens to the right.

Usage: tools/tables/pianobitmap.py [output file]   (default: the source file)
"""
import os
import sys

WIDTH, HEIGHT, OCTAVE = 448, 25, 56
BORDER = None

# (first column, last column, key) per band of rows; None is a border.
UPPER = [(0, 4, 0), (5, 10, 1), (11, 12, 2), (13, 18, 3), (19, 22, 4), (23, 23, BORDER),
         (24, 28, 5), (29, 34, 6), (35, 36, 7), (37, 42, 8), (43, 44, 9), (45, 50, 10),
         (51, 54, 11), (55, 55, BORDER)]
LAST_BLACK_ROW = [(0, 5, 0), (6, 9, 1), (10, 13, 2), (14, 17, 3), (18, 22, 4), (23, 23, BORDER),
                  (24, 29, 5), (30, 33, 6), (34, 37, 7), (38, 41, 8), (42, 45, 9), (46, 49, 10),
                  (50, 54, 11), (55, 55, BORDER)]
LOWER = [(0, 6, 0), (7, 7, BORDER), (8, 14, 2), (15, 15, BORDER), (16, 22, 4), (23, 23, BORDER),
         (24, 30, 5), (31, 31, BORDER), (32, 38, 7), (39, 39, BORDER), (40, 46, 9), (47, 47, BORDER),
         (48, 54, 11), (55, 55, BORDER)]
BLACK = {1, 3, 6, 8, 10}


def band(row):
    if row <= 13:
        return UPPER
    if row == 14:
        return LAST_BLACK_ROW
    return LOWER


def key_at(row, column):
    """The key under a pixel of the octave, None for a border."""
    for first, last, key in band(row):
        if first <= column <= last:
            return key
    raise ValueError("column %d of row %d is outside the table" % (column, row))


def lut_pixel(row, column):
    key = key_at(row, column)
    if key is None:
        return (255, 0, 0)
    v = key if key in BLACK else 0xF0 + key
    return (v, v, v)


def white_span(row, column):
    """First and last column of the white key's face around a pixel of the
    lower rows, where every white key has its full width."""
    key = key_at(15, column)
    for first, last, k in LOWER:
        if k == key:
            return first, last
    return column, column


def black_span(row, column):
    for first, last, key in band(row):
        if first <= column <= last:
            return first, last
    return column, column


def grey(x, row):
    octave, column = divmod(x, OCTAVE)
    key = key_at(row, column)
    lift = octave * 2 + (column * 3) // OCTAVE   # brighter to the right
    if key is None:
        # The gaps between keys; the bottom row is their darkest end.
        return 0x3C if row == HEIGHT - 1 else 0x70 + lift + row // 6
    if key in BLACK:
        first, last = black_span(row, column)
        if row == 14:
            return 0x0A + octave
        if column == first:
            return 0x4A + lift               # lit edge
        if column == last:
            return 0x0E + octave             # edge in shadow
        if row >= 12:
            return 0x40 + lift + (row - 12) * 4   # the front of the key
        return 0x28 + lift + row // 4
    first, last = white_span(row, column)
    if row == HEIGHT - 1:
        # The front edge of the white key: dark at its corners.
        if column in (first, last):
            return 0xAC + lift
        return 0xDE + lift + (column - first)
    level = 0xDA + lift + (row * 8) // HEIGHT
    if column == first:
        level += 10                          # lit left edge
    elif column == last:
        level -= 16
    # The shadow a black key throws on the white key to its right.
    if row <= 14 and column > 0 and key_at(row, column - 1) in BLACK:
        level -= 28
    return max(0, min(255, level))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "..", "src", "tracker", "instrument", "PianoBitmapData.cpp")
    out = sys.argv[1] if len(sys.argv) > 1 else default

    lut = [c for row in range(HEIGHT) for column in range(OCTAVE) for c in lut_pixel(row, column)]
    picture = [grey(x, row) for row in range(HEIGHT) for x in range(WIDTH)]
    assert len(lut) == OCTAVE * HEIGHT * 3 and len(picture) == WIDTH * HEIGHT
    assert all(0 <= v <= 255 for v in picture)

    def rows(values, per_line):
        return "\n".join("    " + ", ".join("0x%02X" % v for v in values[i:i + per_line]) + ","
                         for i in range(0, len(values), per_line))

    with open(out, "w") as f:
        f.write("// Generated by tools/tables/pianobitmap.py; edit the script, not this file.\n")
        f.write("#include \"instrument/PianoBitmap.h\"\n\n")
        f.write("// One octave of keys, 56 x 25 pixels of (r, g, b), row by row.\n")
        f.write("const kw_uint8 PianoBitmapSmall::PIANO_LUT[PianoBitmapSmall::LUTSize] = {\n")
        f.write(rows(lut, 24) + "\n};\n\n")
        f.write("// Eight octaves, 448 x 25 grey levels, row by row.\n")
        f.write("const kw_uint8 PianoBitmapSmall::PIANO[PianoBitmapSmall::PictureSize] = {\n")
        f.write(rows(picture, 16) + "\n};\n")


if __name__ == "__main__":
    main()
