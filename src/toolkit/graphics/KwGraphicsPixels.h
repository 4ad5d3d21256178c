// The pixel operations shared by every back-end, written once over the
// back-end's own stores (D is the back-end class).
//
// Hooks that D provides or inherits from here:
//   bytesPerPixel, rowStep(), valueOf(colour), currentValue(),
//   putPixel(p, v)  stores of setPixel and blit,
//   putLine(p, v)   stores of glyphs and vertical lines,
//   fillRun(p, n, v), lineRun(p, n, v), columnRun(p, n, v), blitValue(r, g, b).
#pragma once

#include "fonts/KwFont.h"
#include "graphics/KwGraphicsAbstract.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kwpixels {

// Keeps the low 16 bits and writes them in the machine's byte order. Going through memcpy, p may
// have any alignment.
inline void store16(unsigned char* p, kw_uint32 v)
{
    const kw_uint16 s = static_cast<kw_uint16>(v);
    std::memcpy(p, &s, 2);
}

inline void store32(unsigned char* p, kw_uint32 v)
{
    std::memcpy(p, &v, 4);
}

// Writes the low byte first on every machine, unlike store16 and store32; bits 24-31 of v are
// ignored.
inline void store24(unsigned char* p, kw_uint32 v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
}

inline bool aligned4(const unsigned char* p)
{
    return (reinterpret_cast<uintptr_t>(p) & 3) == 0;
}

// n 32-bit words, four per pass, then the remaining zero to three.
inline void fill_dword(unsigned char* p, kw_uint32 v, kw_int32 n)
{
    for (; n >= 4; n -= 4, p += 16) {
        store32(p, v);
        store32(p + 4, v);
        store32(p + 8, v);
        store32(p + 12, v);
    }
    for (; n > 0; n--, p += 4)
        store32(p, v);
}

// n >= 1 words, one row apart.
inline void fill_dword_vertical(unsigned char* p, kw_uint32 v, kw_int32 n, kw_int32 step)
{
    // The store comes before the test, so a count of 0 would still write one word. drawVLine
    // returns early on an empty span, which keeps n at 1 or more.
    do {
        store32(p, v);
        p += step;
    } while (--n > 0);
}

// A run of 16-bit pixels: one alone to reach a word boundary, then pairs as
// words, then the last one alone.
inline void fill16Run(unsigned char* p, kw_int32 n, kw_uint32 v)
{
    if (n <= 0)
        return;
    // One pixel is enough only if p is even. If it was the sole pixel, n is now 0 and both steps
    // below do nothing.
    if (!aligned4(p)) {
        store16(p, v);
        p += 2;
        n--;
    }
    const kw_int32 words = n >> 1;
    // The multiplication copies the low half into the high half: 0xF800 becomes 0xF800F800. Both
    // halves being equal, byte order does not matter. Six pixels from an address ending in 2 go as
    // one single, two words and one single.
    fill_dword(p, (v & 0xFFFF) * 0x10001u, words);
    p += words * 4;
    if (n & 1)
        store16(p, v);
}

// A run of 3-byte pixels; from an aligned start, groups of four pixels go
// as three words.
inline void fill24Run(unsigned char* p, kw_int32 n, kw_uint32 v, bool useWords)
{
    if (n <= 0)
        return;
    // Four pixels fill 12 bytes, exactly three words, so an aligned start stays aligned from group
    // to group. Any other start takes the byte loop for the whole run.
    if (useWords && n >= 4 && aligned4(p)) {
        unsigned char pattern[12];
        // The three words differ because pixels straddle them: 0x112233 gives 33 22 11 33, 22 11
        // 33 22, 11 33 22 11. Building them in memory keeps the order right on any machine.
        for (int k = 0; k < 4; k++)
            store24(pattern + 3 * k, v);
        kw_uint32 w0, w1, w2;
        std::memcpy(&w0, pattern, 4);
        std::memcpy(&w1, pattern + 4, 4);
        std::memcpy(&w2, pattern + 8, 4);
        for (; n >= 4; n -= 4, p += 12) {
            store32(p, w0);
            store32(p + 4, w1);
            store32(p + 8, w2);
        }
    }
    for (; n > 0; n--, p += 3)
        store24(p, v);
}

} // namespace kwpixels

// Each public operation clips first, then forms an address and hands colour values to the hooks of
// D. Calls through self() are bound at compile time, so no virtual call is made per pixel; a hook
// that D declares hides the default of the same name here. D must be the class that really derives
// from this template. Right and bottom edges are exclusive throughout.
template<class D>
class KwGraphicsPixels : public KwGraphicsFrameBuffer
{
public:
    KwGraphicsPixels(kw_int32 w, kw_int32 h, kw_int32 bufferPitch, void* pixels)
        : KwGraphicsFrameBuffer(w, h, bufferPitch, pixels)
    {
    }

    using KwGraphicsAbstract::fill;
    using KwGraphicsAbstract::setPixel;

    void setPixel(kw_int32 x, kw_int32 y) override
    {
        if (insideClip(x, y))
            self().putPixel(address(x, y), self().currentValue());
    }

    void setPixel(kw_int32 x, kw_int32 y, const KwColor& color) override
    {
        if (insideClip(x, y))
            self().putPixel(address(x, y), self().valueOf(color));
    }

    void fill(KwRect rect) override
    {
        const KwRect& c = drawClip();
        // A rectangle from 10 to 20 under a clip from 0 to 15 leaves columns 10 to 14, five
        // pixels.
        const kw_int32 left = std::max(rect.x1, c.x1), right = std::min(rect.x2, c.x2);
        const kw_int32 top = std::max(rect.y1, c.y1), bottom = std::min(rect.y2, c.y2);
        // Rejects empty, reversed and fully clipped rectangles before an address is formed for
        // them.
        if (right <= left || bottom <= top)
            return;
        // Converted once per fill, as the colour is the same for all rows.
        const kw_uint32 v = self().currentValue();
        unsigned char* row = address(left, top);
        for (kw_int32 y = top; y < bottom; y++, row += self().rowStep())
            self().fillRun(row, right - left, v);
    }

    void drawHLine(kw_int32 x1, kw_int32 x2, kw_int32 y) override
    {
        const KwRect& c = drawClip();
        if (y < c.y1 || y >= c.y2)
            return;
        const kw_int32 left = std::max(x1, c.x1), right = std::min(x2, c.x2);
        if (right <= left)
            return;
        self().lineRun(address(left, y), right - left, self().currentValue());
    }

    void drawVLine(kw_int32 y1, kw_int32 y2, kw_int32 x) override
    {
        const KwRect& c = drawClip();
        if (x < c.x1 || x >= c.x2)
            return;
        const kw_int32 top = std::max(y1, c.y1), bottom = std::min(y2, c.y2);
        // Besides skipping needless work, this guarantees the count of at least 1 that
        // fill_dword_vertical needs.
        if (bottom <= top)
            return;
        self().columnRun(address(x, top), bottom - top, self().currentValue());
    }

    // Clipped to the clip rectangle and the surface, so that a misplaced
    // image cannot write outside the frame buffer.
    void blit(const unsigned char* source, const KwPoint& position, const KwSize& size, unsigned int srcPitch,
              unsigned int bytesPerPixel, kw_int32 intensity) override
    {
        if (source == nullptr)
            return;
        const KwRect& c = drawClip();
        const kw_int32 left = std::max(position.x, c.x1), right = std::min(position.x + size.width, c.x2);
        const kw_int32 top = std::max(position.y, c.y1), bottom = std::min(position.y + size.height, c.y2);
        for (kw_int32 y = top; y < bottom; y++) {
            // Skips the source rows and pixels that clipping cut off, so the image is cropped and
            // not shifted. With position.x at -3 and a clip starting at 0, reading begins at the
            // fourth pixel.
            const unsigned char* src = source + static_cast<size_t>(y - position.y) * srcPitch +
                                       static_cast<size_t>(left - position.x) * bytesPerPixel;
            unsigned char* dst = address(left, y);
            for (kw_int32 x = left; x < right; x++, src += bytesPerPixel, dst += D::bytesPerPixel) {
                // The source holds red, green and blue in its first three bytes; further bytes of
                // a wider source pixel are stepped over.
                kw_int32 r = src[0], g = src[1], b = src[2];
                // 256 means unchanged, since (256 * r) >> 8 is r, so the multiplications can be
                // skipped. At 128 a channel of 200 becomes 100.
                if (intensity != 256) {
                    r = (intensity * r) >> 8;
                    g = (intensity * g) >> 8;
                    b = (intensity * b) >> 8;
                }
                self().putPixel(dst, self().blitValue(r, g, b));
            }
        }
    }

    void drawChar(unsigned char code, kw_int32 x, kw_int32 y, bool underlined) override
    {
        if (font == nullptr)
            return;
        const kw_int32 w = static_cast<kw_int32>(font->getCharWidth());
        const kw_int32 h = static_cast<kw_int32>(font->getCharHeight());
        const KwRect& c = drawClip();
        if (x >= c.x2 || y >= c.y2 || x + w <= c.x1 || y + h <= c.y1)
            return;
        const KwGlyphReader& bits = font->getGlyphReader();
        const kw_uint32 v = self().currentValue();
        // Glyphs lie one after another as w * h bits each, with no padding between rows. For an 8
        // by 8 font, code 65 starts at bit 65 * 64 = 4160.
        kw_uint32 bit = static_cast<kw_uint32>(code) * static_cast<kw_uint32>(w * h);
        // A glyph wholly inside the clip needs no test per pixel and can walk by pointer.
        if (x >= c.x1 && y >= c.y1 && x + w <= c.x2 && y + h <= c.y2) {
            unsigned char* row = address(x, y);
            for (kw_int32 j = 0; j < h; j++, row += self().rowStep()) {
                unsigned char* p = row;
                for (kw_int32 i = 0; i < w; i++, bit++, p += D::bytesPerPixel)
                    if (bits.getBit(bit))
                        self().putLine(p, v);
            }
        } else {
            for (kw_int32 j = 0; j < h; j++) {
                // The bit number advances for clipped pixels too; otherwise the rest of the glyph
                // would be read from the wrong place.
                for (kw_int32 i = 0; i < w; i++, bit++)
                    if (bits.getBit(bit) && insideClip(x + i, y + j))
                        self().putLine(address(x + i, y + j), v);
            }
        }
        // The line lies in the row just below the glyph, outside the area tested above, so
        // drawHLine clips it by itself.
        if (underlined)
            drawHLine(x, x + w, y + h);
    }

protected:
    D& self() { return static_cast<D&>(*this); }

    // Does no range check: callers clip first. Rows are rowStep() bytes apart, which can be less
    // than the pitch, and every row walk must use the same step.
    unsigned char* address(kw_int32 x, kw_int32 y)
    {
        return buffer + static_cast<ptrdiff_t>(y) * self().rowStep() + static_cast<ptrdiff_t>(x) * D::bytesPerPixel;
    }

    // Defaults that a back-end may hide with its own.
    kw_uint32 currentValue() const { return static_cast<const D&>(*this).valueOf(currentColor); }
    // Goes through a KwColor and valueOf(), so a back-end with only valueOf() can still blit.
    kw_uint32 blitValue(kw_int32 r, kw_int32 g, kw_int32 b) const
    {
        return static_cast<const D&>(*this).valueOf(KwColor(r, g, b));
    }
    void putLine(unsigned char* p, kw_uint32 v) { self().putPixel(p, v); }
    // Uses putLine(), not putPixel(), so a back-end that hides putLine() changes its default runs
    // as well.
    void fillRun(unsigned char* p, kw_int32 n, kw_uint32 v)
    {
        for (; n > 0; n--, p += D::bytesPerPixel)
            self().putLine(p, v);
    }
    void lineRun(unsigned char* p, kw_int32 n, kw_uint32 v)
    {
        for (; n > 0; n--, p += D::bytesPerPixel)
            self().putLine(p, v);
    }
    // Steps by rowStep() to stay in the column that address() chose.
    void columnRun(unsigned char* p, kw_int32 n, kw_uint32 v)
    {
        for (; n > 0; n--, p += self().rowStep())
            self().putLine(p, v);
    }
};
