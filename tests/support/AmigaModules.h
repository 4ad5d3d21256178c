// Small MOD, 15-sample MOD, SoundFX and Game Music Creator files for the tests.
#pragma once

#include "support/ModuleBytes.h"

#include <string>
#include <vector>

namespace zt_test {

// A 4-byte Amiga cell.
inline std::vector<unsigned char> amigaCell(unsigned period, unsigned instrument, unsigned effect, unsigned operand)
{
    // The instrument number is split: its high nibble shares byte 0 with the top four bits of the
    // 12-bit period, its low nibble shares byte 2 with the effect. Period 0x1AC, instrument 0x12,
    // effect 0xC, operand 0x40 give 11 AC 2C 40.
    return {(unsigned char)((instrument & 0xF0) | (period >> 8 & 0x0F)), (unsigned char)(period & 0xFF),
            (unsigned char)((instrument & 0x0F) << 4 | (effect & 0x0F)), (unsigned char)operand};
}

struct AmigaSample {
    unsigned lengthWords = 0;
    unsigned finetune = 0;
    unsigned volume = 64;
    unsigned loopStartWords = 0;
    unsigned loopLengthWords = 1;
};

// A MOD with the given tag (empty: the 15-sample layout), `patterns` empty
// patterns played in order, the samples' headers and then `data`.
struct ModFile : ModuleBytes {
    // Chooses the header layout. It is set before the constructor body runs because songOffset()
    // and patternOffset() depend on it.
    bool old = false;
    unsigned channels = 4;
    unsigned patterns = 1;

    ModFile(const std::string& tag, unsigned numChannels, unsigned numPatterns,
            const std::vector<AmigaSample>& samples = {}, const std::vector<unsigned char>& data = {})
        : old(tag.empty()), channels(numChannels), patterns(numPatterns)
    {
        text(0, "test song");
        const unsigned slots = old ? 15 : 31;
        for (unsigned i = 0; i < slots; i++) {
            // Slots without a given sample get the defaults, so the header table is always full;
            // samples beyond the last slot are ignored.
            const AmigaSample s = i < samples.size() ? samples[i] : AmigaSample();
            const size_t base = sampleHeader(i);
            text(base, "sample " + std::to_string(i));
            be16(base + 22, s.lengthWords).u8(base + 24, s.finetune).u8(base + 25, s.volume);
            be16(base + 26, s.loopStartWords).be16(base + 28, s.loopLengthWords);
        }
        u8(songOffset(), numPatterns).u8(songOffset() + 1, 127);
        // Order p plays pattern p. The table has 128 entries, so more patterns than that would run
        // into the tag at 1080 (950 + 2 + 128), or into the first pattern at 600 in the old
        // layout.
        for (unsigned p = 0; p < numPatterns; p++)
            u8(songOffset() + 2 + p, p);
        if (!old)
            text(1080, tag);
        // Sample data starts where a pattern after the last would: 1084 + 1024 = 2108 for one
        // four-channel pattern with a tag.
        reserve(patternOffset(numPatterns));
        append(data);
    }
    size_t sampleHeader(unsigned i) const { return 20 + 30 * i; }
    size_t songOffset() const { return old ? 470 : 950; }
    // A pattern is 64 rows of 4-byte cells, hence 256 bytes a channel.
    size_t patternOffset(unsigned p) const { return (old ? 600 : 1084) + p * 256 * channels; }
    ModFile& cell(unsigned p, unsigned row, unsigned ch, const std::vector<unsigned char>& c)
    {
        // Cells lie row by row: row 2, channel 1 of four is cell 9, 36 bytes into the pattern. A
        // channel number at or above `channels` would land in a later row.
        raw(patternOffset(p) + (row * channels + ch) * 4, c);
        return *this;
    }
};

} // namespace zt_test

namespace zt_test {

struct SfxSample {
    uint32_t size = 0;
    unsigned finetune = 0;
    unsigned volume = 63;
    unsigned loopStartBytes = 0;
    unsigned loopLengthWords = 1;
};

// A SoundFX file: sizes, "SONG", sample headers, orders, patterns, data.
struct SfxFile : ModuleBytes {
    SfxFile(unsigned numPatterns, const std::vector<SfxSample>& samples = {},
            const std::vector<unsigned char>& data = {}, unsigned delay = 14565)
    {
        for (unsigned i = 0; i < 15; i++) {
            const SfxSample s = i < samples.size() ? samples[i] : SfxSample();
            // Sample sizes go in this leading table of 15 longs, which ends at 60 where the tag
            // begins, and not in the sample headers.
            be32(4 * i, s.size);
            const size_t base = 80 + 30 * i;
            text(base, "sfx " + std::to_string(i));
            u8(base + 24, s.finetune).u8(base + 25, s.volume);
            be16(base + 26, s.loopStartBytes).be16(base + 28, s.loopLengthWords);
        }
        text(60, "SONG").be16(64, delay);
        u8(530, numPatterns).u8(531, 2);
        for (unsigned p = 0; p < numPatterns; p++)
            u8(532 + p, p);
        reserve(660 + 1024 * numPatterns);
        append(data);
    }
    SfxFile& cell(unsigned p, unsigned row, unsigned ch, const std::vector<unsigned char>& c)
    {
        // The layout is fixed at four channels, so a pattern is always 1024 bytes.
        raw(660 + p * 1024 + (row * 4 + ch) * 4, c);
        return *this;
    }
};

struct GmcSample {
    unsigned lengthWords = 0;
    unsigned finetune = 0;
    unsigned volume = 64;
    unsigned a = 0, b = 0;   // the two loop words
};

// A Game Music Creator file: sample headers, song length, order words, patterns, data.
struct GmcFile : ModuleBytes {
    GmcFile(unsigned numPatterns, const std::vector<GmcSample>& samples = {},
            const std::vector<unsigned char>& data = {})
    {
        for (unsigned i = 0; i < 15; i++) {
            const GmcSample s = i < samples.size() ? samples[i] : GmcSample();
            const size_t base = 16 * i;
            be16(base + 4, s.lengthWords).u8(base + 6, s.finetune).u8(base + 7, s.volume);
            be16(base + 12, s.a).be16(base + 14, s.b);
        }
        u8(243, numPatterns);
        // Orders hold byte offsets into the pattern area, not pattern numbers: pattern 3 is stored
        // as 3072. Offsets fit 16 bits only up to pattern 63.
        for (unsigned p = 0; p < numPatterns; p++)
            be16(244 + 2 * p, p * 1024);
        reserve(444 + 1024 * numPatterns);
        append(data);
    }
    GmcFile& cell(unsigned p, unsigned row, unsigned ch, const std::vector<unsigned char>& c)
    {
        raw(444 + p * 1024 + (row * 4 + ch) * 4, c);
        return *this;
    }
};

} // namespace zt_test
