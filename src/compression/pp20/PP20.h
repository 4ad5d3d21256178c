// The PowerPacker 2.0 data decruncher. A packed file is "PP20", four offset
// widths (the efficiency table), a bit stream read from its last byte towards
// its first, the 24-bit unpacked length and the count of bits to skip before
// decoding. The output is produced from its end towards its start.
#pragma once

#include "module/BasicTypes.h"

class PP20
{
public:
    static const char Magic[4];
    // The magic, the efficiency table, a longword of data and the trailer.
    static const zp_uint32 SmallestFile = 16;

    // At least 8 bytes, the magic and one of the five known tables.
    static bool isCompressed(const zp_ubyte* data, zp_uint32 length);
    static bool checkEfficiency(const zp_ubyte* table);

    // The unpacked length (> 0), with `out` set to a new[] buffer of that
    // length that the caller deletes; 0 on any failure, with `out` null. A
    // buffer in `out` on entry is deleted first.
    static zp_uint32 decompress(const zp_ubyte* data, zp_uint32 length, zp_ubyte*& out);

    static zp_uint32 ppdepack(const zp_ubyte* data, zp_uint32 length, zp_ubyte*& out);
    static zp_uint32 ppcrack(zp_ubyte*& out, const zp_ubyte* data, zp_uint32 length);
    static bool ppDecrunch(const zp_ubyte* stream, zp_ubyte* output, const zp_ubyte* table, zp_uint32 streamLength,
                           zp_uint32 unpackedLength, zp_ubyte skipBits);
};
