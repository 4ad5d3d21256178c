/*
 * Holds a pattern's cells in one heap buffer the object owns, copies them deeply, and packs them
 * by shortening runs of zero bytes. compress and decompress share one byte format and take their
 * size from getDataSize, so the dimensions must be set and patdata allocated before either can do
 * anything.
 */
#include "module/XModule.h"

#include <cstring>
#include <new>

TXMPattern::TXMPattern() : len(0), ptype(0), rows(0), effnum(0), channum(0), patsize(0), patdata(nullptr) {}

// Starting from the empty state matters: the assignment deletes patdata, which must be null by
// then.
TXMPattern::TXMPattern(const TXMPattern& other) : TXMPattern()
{
    *this = other;
}

TXMPattern::~TXMPattern()
{
    delete[] patdata;
}

void TXMPattern::clear()
{
    delete[] patdata;
    patdata = nullptr;
    len = 0;
    ptype = 0;
    rows = 0;
    effnum = 0;
    channum = 0;
    patsize = 0;
}

TXMPattern& TXMPattern::operator=(const TXMPattern& other)
{
    if (this == &other)
        return *this;
    // If the new block cannot be had, patdata stays null while the dimensions are still copied, so
    // test patdata before touching cells.
    delete[] patdata;
    patdata = nullptr;
    if (other.patdata) {
        const zp_uint32 n = other.getDataSize();
        patdata = new (std::nothrow) zp_ubyte[n ? n : 1];
        if (patdata)
            std::memcpy(patdata, other.patdata, n);
    }
    len = other.len;
    ptype = other.ptype;
    rows = other.rows;
    effnum = other.effnum;
    channum = other.channum;
    patsize = other.patsize;
    return *this;
}

// With a null buffer it just counts, so a caller can measure first and allocate exactly that much.
zp_sint32 TXMPattern::compress(zp_ubyte* buffer) const
{
    if (!patdata)
        return 0;
    const zp_uint32 n = getDataSize();
    zp_sint32 out = 0;
    auto put = [&](zp_ubyte b) {
        if (buffer)
            buffer[out] = b;
        out++;
    };
    zp_uint32 i = 0;
    while (i < n) {
        const zp_ubyte b = patdata[i];
        if (b != 0) {
            // A value from 0x80 up would read as a run code, so 0xFF goes before it.
            if (b >= 0x80)
                put(0xFF);
            put(b);
            i++;
            continue;
        }
        zp_uint32 j = 0;
        while (i + j < n && patdata[i + j] == 0)
            j++;
        i += j;
        while (j > 0) {
            // 125 is the longest run, keeping codes below the 0xFF escape: 130 zeros become 0xFD,
            // 0x85.
            const zp_uint32 run = j > 125 ? 125 : j;
            if (run == 1) {
                put(0x00);
            } else {
                ZP_ASSERT(128 + run < 255);
                put((zp_ubyte)(0x80 + run));
            }
            j -= run;
        }
    }
    return out;
}

// Cells beyond the end of the packed data keep what they held.
zp_sint32 TXMPattern::decompress(zp_ubyte* buffer, zp_sint32 length)
{
    if (!patdata || !buffer)
        return 0;
    const zp_uint32 n = getDataSize();
    zp_uint32 out = 0;
    zp_sint32 in = 0;
    while (in < length && out < n) {
        const zp_ubyte b = buffer[in++];
        if (b < 0x80) {
            patdata[out++] = b;
        } else if (b == 0xFF) {
            if (in >= length)
                break;
            patdata[out++] = buffer[in++];
        } else {
            const zp_uint32 run = b - 0x80u;
            // Only the pattern's own packed data comes here; a run past the
            // cells is a programming error.
            ZP_ASSERT(out + run <= n);
            std::memset(patdata + out, 0, run);
            out += run;
        }
    }
    return 0;
}
