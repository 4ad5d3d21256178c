/*
 * Decrunches PowerPacker data, with both the bit stream and the output running backwards.
 * decompress goes through ppdepack and ppcrack, which check header and trailer, to ppDecrunch,
 * which alternates literal runs and matches until the output pointer reaches the buffer's start.
 * Its bits come from BackwardBits, which reports an exhausted stream instead of reading past it.
 * On failure ppcrack frees its buffer, so the caller gets 0 and a null pointer.
 */
#include "pp20/PP20.h"

#include <cstring>
#include <new>

const char PP20::Magic[4] = {'P', 'P', '2', '0'};

namespace {

const zp_uint32 efficiencyTables[] = {0x09090909, 0x090A0A0A, 0x090A0B0B, 0x090A0C0C, 0x090A0C0D};

zp_uint32 bigEndian32(const zp_ubyte* p)
{
    return (zp_uint32)p[0] << 24 | (zp_uint32)p[1] << 16 | (zp_uint32)p[2] << 8 | p[3];
}

// Bits come from the stream's end towards its start; within the held bits
// the lowest one is taken first and becomes the value's highest bit.
class BackwardBits
{
public:
    BackwardBits(const zp_ubyte* start, zp_uint32 length) : first(start), next(start + length), bits(0), held(0) {}

    // n is at most 16.
    bool take(int n, zp_uint32& value)
    {
        while (held < n) {
            if (next == first)
                return false;
            // The new byte goes above the bits still held. A refill starts with at most 15 bits
            // held, so at most 23 are held afterwards and the 32-bit buffer never overflows.
            bits |= (zp_uint32)*--next << held;
            held += 8;
        }
        zp_uint32 v = 0;
        for (int i = 0; i < n; i++) {
            // With the low bits 01, take(2) gives 2: the 1 leaves first and ends up as the high
            // bit.
            v = v << 1 | (bits & 1);
            bits >>= 1;
        }
        held -= n;
        value = v;
        return true;
    }

    // A byte's worth of bits, reversed through a table.
    bool take8(zp_uint32& value)
    {
        while (held < 8) {
            if (next == first)
                return false;
            bits |= (zp_uint32)*--next << held;
            held += 8;
        }
        // The same value as take(8) would give, found by one lookup: 0x01 becomes 0x80.
        value = reversed[bits & 0xFF];
        bits >>= 8;
        held -= 8;
        return true;
    }

    static void buildTable()
    {
        for (int i = 0; i < 256; i++) {
            int r = 0;
            for (int b = 0; b < 8; b++)
                if (i & (1 << b))
                    r |= 0x80 >> b;
            reversed[i] = (zp_ubyte)r;
        }
    }

private:
    static zp_ubyte reversed[256];
    const zp_ubyte* first;
    const zp_ubyte* next;
    zp_uint32 bits;
    int held;
};

zp_ubyte BackwardBits::reversed[256];
// The initialiser is here for its side effect: it fills the reversal table during static
// initialisation, so take8 never tests whether the table is ready.
const bool tableBuilt = (BackwardBits::buildTable(), true);

} // namespace

bool PP20::checkEfficiency(const zp_ubyte* table)
{
    const zp_uint32 t = bigEndian32(table);
    for (zp_uint32 known : efficiencyTables)
        if (t == known)
            return true;
    return false;
}

bool PP20::isCompressed(const zp_ubyte* data, zp_uint32 length)
{
    return data && length >= 8 && std::memcmp(data, Magic, 4) == 0 && checkEfficiency(data + 4);
}

zp_uint32 PP20::decompress(const zp_ubyte* data, zp_uint32 length, zp_ubyte*& out)
{
    delete[] out;
    // The steps below set `out` only on success, so this null is what the caller sees after a
    // failure.
    out = nullptr;
    return ppdepack(data, length, out);
}

zp_uint32 PP20::ppdepack(const zp_ubyte* data, zp_uint32 length, zp_ubyte*& out)
{
    if (!isCompressed(data, length))
        return 0;
    if (length & 1)
        return 0;
    const zp_uint32 unpacked = (zp_uint32)data[length - 4] << 16 | (zp_uint32)data[length - 3] << 8 | data[length - 2];
    if (unpacked == 0)
        return 0;
    return ppcrack(out, data, length);
}

zp_uint32 PP20::ppcrack(zp_ubyte*& out, const zp_ubyte* data, zp_uint32 length)
{
    // Stricter than ppdepack, which lets any even length through. The minimum of 16 also keeps
    // `length - 12` below from wrapping.
    if (length < SmallestFile || std::memcmp(data, Magic, 4) != 0 || length % 4 != 0)
        return 0;
    // Big-endian: trailer bytes 01 02 03 give 66051. The byte after them is the skip count.
    const zp_uint32 unpacked = (zp_uint32)data[length - 4] << 16 | (zp_uint32)data[length - 3] << 8 | data[length - 2];
    zp_ubyte* buffer = new (std::nothrow) zp_ubyte[unpacked];
    if (!buffer)
        return 0;
    // The 12 bytes taken off are the magic and table in front of the stream and the 4-byte trailer
    // behind it.
    if (!ppDecrunch(data + 8, buffer, data + 4, length - 12, unpacked, data[length - 1])) {
        delete[] buffer;
        return 0;
    }
    out = buffer;
    return unpacked;
}

bool PP20::ppDecrunch(const zp_ubyte* stream, zp_ubyte* output, const zp_ubyte* table, zp_uint32 streamLength,
                      zp_uint32 unpackedLength, zp_ubyte skipBits)
{
    (void)tableBuilt;
    if (!stream || !output || !table)
        return false;
    BackwardBits in(stream, streamLength);
    zp_uint32 v;
    // Up to 255 bits, taken a byte's worth at a time so that no shift passes
    // the bit buffer's width.
    for (int left = skipBits; left > 0; left -= 8)
        if (!in.take(left < 8 ? left : 8, v))
            return false;

    zp_ubyte* out = output + unpackedLength;   // written from the end down
    while (out > output) {
        zp_uint32 bit;
        if (!in.take(1, bit))
            return false;
        if (bit == 0) {
            // A literal run's length is 1 plus 2-bit pieces, and a piece of 3 means another
            // follows: 3, 3, 1 gives 8 bytes.
            zp_uint32 count = 1, add;
            do {
                if (!in.take(2, add))
                    return false;
                count += add;
            } while (add == 3);
            for (; count > 0; count--) {
                if (out == output || !in.take8(v))
                    return false;
                *--out = (zp_ubyte)v;
            }
            // Output that ends with a literal run has no match after it, so nothing more may be
            // read from the stream.
            if (out == output)
                return true;
        }
        zp_uint32 x;
        if (!in.take(2, x))
            return false;
        int width = table[x];
        // Codes 0 to 2 mean matches of 2 to 4 bytes. Code 3 starts at 5 and adds 3-bit pieces
        // while they are 7: pieces 7 and 2 give 14.
        zp_uint32 length = x + 2;
        if (x == 3) {
            if (!in.take(1, bit))
                return false;
            // Only the longest class has this extra bit: 0 selects a short 7-bit offset, 1 keeps
            // the table's width.
            if (bit == 0)
                width = 7;
        }
        // The known tables hold widths of 9 to 13 bits; a caller's own table
        // may not, and the bit reader takes at most 16.
        zp_uint32 offset;
        if (width > 16 || !in.take(width, offset))
            return false;
        if (x == 3) {
            zp_uint32 add;
            do {
                if (!in.take(3, add))
                    return false;
                length += add;
            } while (add == 7);
        }
        // The source is `offset` bytes above the byte written last.
        zp_uint32 source = (zp_uint32)(out - output) + offset;
        if (source >= unpackedLength)
            return false;
        if (length > (zp_uint32)(out - output))
            return false;
        // Copied byte by byte because source and target may overlap: a match longer than offset +
        // 1 repeats bytes it has just written.
        for (; length > 0; length--)
            *--out = output[source--];
    }
    return true;
}
