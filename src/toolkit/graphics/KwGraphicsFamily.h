// The other members of the pixel-format family. The display device never
// creates them; they serve surfaces of other layouts.
#pragma once

#include "graphics/KwGraphicsPixels.h"

// 15-bit 5-5-5 pixels.
class KwGraphics_15BIT : public KwGraphicsPixels<KwGraphics_15BIT>
{
public:
    // The pitch goes to the base unchanged; rowStep() rounds it each time a row address is needed.
    KwGraphics_15BIT(kw_int32 width, kw_int32 height, kw_int32 pitch, void* buffer)
        : KwGraphicsPixels<KwGraphics_15BIT>(width, height, pitch, buffer)
    {
    }

private:
    // The base reaches these private hooks through self(), so without this line the template would
    // not compile.
    friend class KwGraphicsPixels<KwGraphics_15BIT>;
    static const kw_int32 bytesPerPixel = 2;

    // Shifting right by one moves red to bits 10-14 and drops green's lowest bit; the mask 0x7FE0
    // removes the blue bits that moved along, and blue is put back from the unshifted value. Pure
    // green 0x07E0 becomes 0x03E0, white 0xFFFF becomes 0x7FFF.
    static kw_uint32 from565(kw_uint32 p) { return ((p >> 1) & 0x7FE0) | (p & 0x1F); }
    kw_int32 rowStep() const { return (pitch >> 1) * 2; }
    kw_uint32 valueOf(const KwColor& c) const { return from565(pack565(c)); }
    // Hides the base's version, so the current colour comes from the 5-6-5 value in currentColor16
    // and not from currentColor.
    kw_uint32 currentValue() const { return from565(currentColor16); }
    // Packs straight to five bits per channel without building a KwColor. Channels must lie in 0
    // to 255, or they spill into their neighbours: (255, 128, 7) gives 0x7C00 | 0x0200 | 0 =
    // 0x7E00.
    kw_uint32 blitValue(kw_int32 r, kw_int32 g, kw_int32 b) const
    {
        return static_cast<kw_uint32>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    }
    void putPixel(unsigned char* p, kw_uint32 v) { kwpixels::store16(p, v); }
    void fillRun(unsigned char* p, kw_int32 n, kw_uint32 v) { kwpixels::fill16Run(p, n, v); }
    void lineRun(unsigned char* p, kw_int32 n, kw_uint32 v) { kwpixels::fill16Run(p, n, v); }
};

// Bytes A, R, G, B in memory; single pixels keep the alpha byte, runs clear it.
class KwGraphics_ARGB32 : public KwGraphicsPixels<KwGraphics_ARGB32>
{
public:
    KwGraphics_ARGB32(kw_int32 width, kw_int32 height, kw_int32 pitch, void* buffer)
        : KwGraphicsPixels<KwGraphics_ARGB32>(width, height, pitch, buffer)
    {
    }

private:
    friend class KwGraphicsPixels<KwGraphics_ARGB32>;
    static const kw_int32 bytesPerPixel = 4;

    // Rounds the pitch down to whole words, so a pitch of 103 steps 100 bytes.
    kw_int32 rowStep() const { return pitch & ~3; }
    // Memory order 0, R, G, B whatever the machine's byte order.
    kw_uint32 valueOf(const KwColor& c) const
    {
        const unsigned char bytes[4] = {0, static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                                        static_cast<unsigned char>(c.b)};
        kw_uint32 v;
        // Copying the bytes, not shifting, makes store32 put them back in this same order on every
        // machine.
        std::memcpy(&v, bytes, 4);
        return v;
    }
    // Leaves p[0], the alpha byte, as it was. The value is taken apart by memory position, the way
    // valueOf() built it, so bytes 1 to 3 are red, green and blue.
    void putPixel(unsigned char* p, kw_uint32 v)
    {
        unsigned char bytes[4];
        std::memcpy(bytes, &v, 4);
        p[1] = bytes[1];
        p[2] = bytes[2];
        p[3] = bytes[3];
    }
    // Glyphs and vertical lines store the whole word and so clear alpha; without this the base
    // would send them to putPixel(), which keeps it.
    void putLine(unsigned char* p, kw_uint32 v) { kwpixels::store32(p, v); }
    void fillRun(unsigned char* p, kw_int32 n, kw_uint32 v) { kwpixels::fill_dword(p, v, n); }
    void lineRun(unsigned char* p, kw_int32 n, kw_uint32 v) { kwpixels::fill_dword(p, v, n); }
};

// Bytes B, G, R in memory, fills and lines several bytes at a time.
class KwGraphics_BGR24 : public KwGraphicsPixels<KwGraphics_BGR24>
{
public:
    KwGraphics_BGR24(kw_int32 width, kw_int32 height, kw_int32 pitch, void* buffer)
        : KwGraphicsPixels<KwGraphics_BGR24>(width, height, pitch, buffer)
    {
    }

private:
    friend class KwGraphicsPixels<KwGraphics_BGR24>;
    static const kw_int32 bytesPerPixel = 3;

    kw_int32 rowStep() const { return pitch; }
    kw_uint32 valueOf(const KwColor& c) const
    {
        // Blue goes in the low byte because store24 writes the low byte first: r 0x11, g 0x22, b
        // 0x33 gives 0x112233, stored as 33 22 11.
        return static_cast<kw_uint32>(c.b) | (static_cast<kw_uint32>(c.g) << 8) | (static_cast<kw_uint32>(c.r) << 16);
    }
    void putPixel(unsigned char* p, kw_uint32 v) { kwpixels::store24(p, v); }
    void fillRun(unsigned char* p, kw_int32 n, kw_uint32 v) { kwpixels::fill24Run(p, n, v, true); }
    void lineRun(unsigned char* p, kw_int32 n, kw_uint32 v) { kwpixels::fill24Run(p, n, v, true); }
};

// Bytes B, G, R in memory; only aligned fill rows go by words.
class KwGraphics_BGR24_SLOW : public KwGraphicsPixels<KwGraphics_BGR24_SLOW>
{
public:
    KwGraphics_BGR24_SLOW(kw_int32 width, kw_int32 height, kw_int32 pitch, void* buffer)
        : KwGraphicsPixels<KwGraphics_BGR24_SLOW>(width, height, pitch, buffer)
    {
    }

private:
    friend class KwGraphicsPixels<KwGraphics_BGR24_SLOW>;
    static const kw_int32 bytesPerPixel = 3;

    kw_int32 rowStep() const { return pitch; }
    kw_uint32 valueOf(const KwColor& c) const
    {
        return static_cast<kw_uint32>(c.b) | (static_cast<kw_uint32>(c.g) << 8) | (static_cast<kw_uint32>(c.r) << 16);
    }
    void putPixel(unsigned char* p, kw_uint32 v) { kwpixels::store24(p, v); }
    // With no lineRun() here, horizontal lines use the base's loop, one pixel at a time through
    // putLine() and putPixel().
    void fillRun(unsigned char* p, kw_int32 n, kw_uint32 v) { kwpixels::fill24Run(p, n, v, true); }
};
