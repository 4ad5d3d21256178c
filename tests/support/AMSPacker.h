// Packs sample bytes the way AMS trackers store them (the inverse of the
// readers' unpacking): differences in sign and magnitude, bit planes, runs.
// For the AMS reader tests and their fuzz seeds.
#pragma once

#include <cstdint>
#include <vector>

namespace zt_test {

// The n packed bytes for `data`, runs of four or more written with `marker`.
inline std::vector<unsigned char> amsPackBytes(const std::vector<unsigned char>& data, unsigned char marker)
{
    const size_t e = data.size();
    // Differences: 1..127 up as 0x80 | d, down (and 0) as the amount taken away.
    std::vector<unsigned char> w(e);
    unsigned char last = 0;
    for (size_t i = 0; i < e; i++) {
        const unsigned char d = (unsigned char)(data[i] - last);
        last = data[i];
        w[i] = d >= 1 && d <= 127 ? (unsigned char)(0x80 | d) : (unsigned char)(256 - d);
    }
    // Bit planes: bit k of the stream is bit 7 - k / e of byte k % e; byte i of
    // the stream is rotated right by 8i / e.
    std::vector<unsigned char> rle(e, 0);
    for (uint64_t k = 0; k < 8ull * e; k++)
        if (w[k % e] & (0x80 >> (k / e)))
            rle[k / 8] |= (unsigned char)(0x80 >> (k % 8));
    for (size_t i = 0; i < e; i++) {
        const unsigned n = (unsigned)((8ull * i) / e) & 7;
        if (n)
            rle[i] = (unsigned char)(rle[i] >> n | rle[i] << (8 - n));
    }
    // Runs.
    std::vector<unsigned char> out;
    for (size_t i = 0; i < e;) {
        size_t run = 1;
        while (i + run < e && rle[i + run] == rle[i] && run < 255)
            run++;
        if (run >= 4) {
            out.push_back(marker);
            out.push_back((unsigned char)run);
            out.push_back(rle[i]);
            i += run;
        } else if (rle[i] == marker) {
            out.push_back(marker);
            out.push_back(0);
            i++;
        } else {
            out.push_back(rle[i++]);
        }
    }
    return out;
}

// A whole packed block: unpacked size, packed size, marker, packed bytes.
inline std::vector<unsigned char> amsPackedBlock(const std::vector<unsigned char>& data, unsigned char marker = 0xE5)
{
    const std::vector<unsigned char> packed = amsPackBytes(data, marker);
    std::vector<unsigned char> b(9 + packed.size());
    const uint32_t e = (uint32_t)data.size(), n = (uint32_t)packed.size();
    for (int i = 0; i < 4; i++)
        b[i] = (unsigned char)(e >> (8 * i)), b[4 + i] = (unsigned char)(n >> (8 * i));
    b[8] = marker;
    for (size_t i = 0; i < packed.size(); i++)
        b[9 + i] = packed[i];
    return b;
}

} // namespace zt_test
