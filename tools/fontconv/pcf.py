"""Reader for the X11 PCF bitmap font format (as shipped, gzip-packed, by
Debian's xfonts packages)."""

import gzip
import struct

PCF_PROPERTIES = 1 << 0
PCF_ACCELERATORS = 1 << 1
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8

PCF_COMPRESSED_METRICS = 0x100


class Glyph:
    def __init__(self, left, right, width, ascent, descent, rows):
        self.left = left
        self.right = right
        self.width = width
        self.ascent = ascent
        self.descent = descent
        self.rows = rows  # one list of 0/1 per row, right - left long

    def pixel(self, x, y):
        """Ink at glyph-box position (x, y), x from left bearing, y from top."""
        if 0 <= y < len(self.rows) and 0 <= x < len(self.rows[y]):
            return self.rows[y][x]
        return 0


class Font:
    def __init__(self, ascent, descent, glyphs):
        self.ascent = ascent
        self.descent = descent
        self.glyphs = glyphs  # code point -> Glyph

    def cell(self, code, width, height, dx=0, dy=0):
        """Glyph `code` drawn into a width x height cell: the baseline lies
        `ascent` rows below the cell top, then everything moves by (dx, dy).
        Pixels outside the cell are dropped."""
        out = [[0] * width for _ in range(height)]
        g = self.glyphs.get(code)
        if g is None:
            return out
        top = self.ascent - g.ascent + dy
        for gy, row in enumerate(g.rows):
            for gx, bit in enumerate(row):
                if not bit:
                    continue
                x = g.left + gx + dx
                y = top + gy
                if 0 <= x < width and 0 <= y < height:
                    out[y][x] = 1
        return out


def _reader(data, pos, fmt_word):
    big = bool(fmt_word & (1 << 2))
    pre = '>' if big else '<'

    def rd(code, off):
        return struct.unpack_from(pre + code, data, off)[0]
    return rd


def load(path):
    raw = open(path, 'rb').read()
    data = gzip.decompress(raw) if raw[:2] == b'\x1f\x8b' else raw
    if data[:4] != b'\x01fcp':
        raise ValueError('not a PCF font: ' + path)
    count = struct.unpack_from('<i', data, 4)[0]
    tables = {}
    for i in range(count):
        t, fmt, size, off = struct.unpack_from('<iiii', data, 8 + 16 * i)
        tables[t] = (fmt, size, off)

    # Font ascent and descent from the accelerators.
    acc = tables.get(PCF_BDF_ACCELERATORS) or tables[PCF_ACCELERATORS]
    off = acc[2]
    fmt = struct.unpack_from('<i', data, off)[0]
    rd = _reader(data, off, fmt)
    ascent = rd('i', off + 4 + 8)
    descent = rd('i', off + 4 + 12)

    # Metrics.
    off = tables[PCF_METRICS][2]
    fmt = struct.unpack_from('<i', data, off)[0]
    rd = _reader(data, off, fmt)
    metrics = []
    if fmt & PCF_COMPRESSED_METRICS:
        n = rd('h', off + 4)
        p = off + 6
        for _ in range(n):
            vals = [data[p + k] - 0x80 for k in range(5)]
            metrics.append(vals)
            p += 5
    else:
        n = rd('i', off + 4)
        p = off + 8
        for _ in range(n):
            vals = [rd('h', p + 2 * k) for k in range(5)]
            metrics.append(vals)
            p += 12

    # Bitmaps.
    off = tables[PCF_BITMAPS][2]
    fmt = struct.unpack_from('<i', data, off)[0]
    rd = _reader(data, off, fmt)
    n = rd('i', off + 4)
    offsets = [rd('i', off + 8 + 4 * k) for k in range(n)]
    bitmap_base = off + 8 + 4 * n + 16
    pad = 1 << (fmt & 3)
    msb_bit = bool(fmt & (1 << 3))
    unit = 1 << ((fmt >> 4) & 3)
    big_byte = bool(fmt & (1 << 2))

    def glyph_rows(k):
        left, right, width, asc, desc = metrics[k]
        w = right - left
        h = asc + desc
        stride = ((w + 7) // 8 + pad - 1) // pad * pad
        base = bitmap_base + offsets[k]
        rows = []
        for y in range(h):
            rowbytes = bytearray(data[base + y * stride: base + (y + 1) * stride])
            if unit > 1 and big_byte != msb_bit:
                # Byte order within scan units differs from bit order: swap.
                for u in range(0, len(rowbytes), unit):
                    rowbytes[u:u + unit] = rowbytes[u:u + unit][::-1]
            row = []
            for x in range(w):
                b = rowbytes[x // 8]
                bit = (b >> (7 - x % 8)) & 1 if msb_bit else (b >> (x % 8)) & 1
                row.append(bit)
            rows.append(row)
        return Glyph(left, right, width, asc, desc, rows)

    # Encodings.
    off = tables[PCF_BDF_ENCODINGS][2]
    fmt = struct.unpack_from('<i', data, off)[0]
    rd = _reader(data, off, fmt)
    min2, max2, min1, max1, _default = [rd('h', off + 4 + 2 * k) for k in range(5)]
    p = off + 14
    glyphs = {}
    for b1 in range(min1, max1 + 1):
        for b2 in range(min2, max2 + 1):
            idx = rd('H', p)
            p += 2
            if idx != 0xFFFF and idx < len(metrics):
                glyphs[(b1 << 8) | b2] = glyph_rows(idx)
    return Font(ascent, descent, glyphs)
