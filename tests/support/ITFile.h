// Impulse Tracker files built byte by byte for the reader and player tests.
#pragma once

#include "support/ModuleBytes.h"

#include <string>
#include <utility>
#include <vector>

namespace zt_test {

// A sample block and its data.
struct ITSample {
    unsigned flags = 0x01, globalVolume = 64, volume = 64, pan = 0x20;
    uint32_t length = 0, loopStart = 0, loopEnd = 0, c4 = 8363;
    unsigned vibSpeed = 0, vibDepth = 0, vibRate = 0, vibWave = 0;
    std::vector<unsigned char> data;
};

// A pattern's packed data; `absent` leaves its offset 0.
struct ITPattern {
    std::vector<unsigned char> packed;
    unsigned rows = 64;
    bool absent = false;
};

// A whole file: the header (speed 6, tempo 125, every channel panned to 32
// at volume 64, the reserved word 0), the orders and the blocks given.
struct ITFile : ModuleBytes {
    ITFile(const std::vector<unsigned>& orders, const std::vector<std::vector<unsigned char>>& instruments,
           const std::vector<ITSample>& samples, const std::vector<ITPattern>& patterns,
           unsigned songFlags = 0x0C, unsigned createdWith = 0x214, unsigned compatibleWith = 0x214)
    {
        text(0, "IMPM").text(4, "it test");
        le16(32, orders.size()).le16(34, instruments.size()).le16(36, samples.size()).le16(38, patterns.size());
        le16(40, createdWith).le16(42, compatibleWith).le16(44, songFlags);
        u8(48, 128).u8(50, 6).u8(51, 125);
        for (unsigned c = 0; c < 64; c++)
            u8(64 + c, 32).u8(128 + c, 64);
        size_t at = 192;
        for (unsigned o : orders)
            u8(at++, o);
        const size_t insTable = at, smpTable = at + 4 * instruments.size();
        const size_t patTable = smpTable + 4 * samples.size();
        reserve(patTable + 4 * patterns.size());
        for (size_t i = 0; i < instruments.size(); i++)
            le32(insTable + 4 * i, (uint32_t)append(instruments[i]));
        std::vector<size_t> sampleAt;
        for (size_t i = 0; i < samples.size(); i++) {
            const ITSample& s = samples[i];
            const size_t p = bytes.size();
            sampleAt.push_back(p);
            le32(smpTable + 4 * i, (uint32_t)p);
            text(p, "IMPS").text(p + 4, "file.its").u8(p + 17, s.globalVolume).u8(p + 18, s.flags);
            u8(p + 19, s.volume).text(p + 20, "sample " + std::to_string(i)).u8(p + 47, s.pan);
            le32(p + 48, s.length).le32(p + 52, s.loopStart).le32(p + 56, s.loopEnd).le32(p + 60, s.c4);
            u8(p + 76, s.vibSpeed).u8(p + 77, s.vibDepth).u8(p + 78, s.vibRate).u8(p + 79, s.vibWave);
        }
        for (size_t i = 0; i < patterns.size(); i++) {
            if (patterns[i].absent)
                continue;
            const size_t p = bytes.size();
            le32(patTable + 4 * i, (uint32_t)p);
            le16(p, patterns[i].packed.size()).le16(p + 2, patterns[i].rows).reserve(p + 8);
            append(patterns[i].packed);
        }
        for (size_t i = 0; i < samples.size(); i++)
            le32(sampleAt[i] + 72, (uint32_t)append(samples[i].data));
    }
};

// One cell's effect column for packedEffects: the effect letter (A = 1) and
// its operand.
struct ITEffectCell {
    unsigned row, channel, letter, operand;
};

// Pattern data with only effect columns, in the packing of the file.
inline ITPattern packedEffects(unsigned rows, const std::vector<ITEffectCell>& cells)
{
    ITPattern p;
    p.rows = rows;
    for (unsigned r = 0; r < rows; r++) {
        for (const ITEffectCell& c : cells)
            if (c.row == r)
                p.packed.insert(p.packed.end(), {(unsigned char)(0x80 | (c.channel + 1)), 0x08,
                                                 (unsigned char)c.letter, (unsigned char)c.operand});
        p.packed.push_back(0);
    }
    return p;
}

} // namespace zt_test
