// Builds small XM files byte by byte for the reader's tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zt_test {

typedef std::vector<unsigned char> Bytes;

// The fields go into the file as they stand. Nothing ties length to data.size(), so a test can
// announce 100 bytes and store 10; set both for a well-formed sample.
struct XMSampleDesc
{
    uint32_t length = 0;        // bytes, as in the file
    uint32_t loopStart = 0;
    uint32_t loopLength = 0;
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t type = 0;
    uint8_t pan = 128;
    int8_t relnote = 0;
    uint8_t res = 0;
    std::string name;
    Bytes data;                 // as stored (delta-encoded); may differ from length on purpose
};

// One instrument, its headers written by writeInstrumentHeaders and its sample bytes by
// writeSampleData. Both settle the sample count in the same way, so a change to that rule has to
// be made in both.
struct XMInstrumentDesc
{
    uint32_t headerSize = 263;  // 29 is written when there are no samples and this stays 263
    std::string name;
    uint16_t numSamples = 0xFFFF;   // 0xFFFF: samples.size()
    uint32_t sampleHeaderSize = 40;
    uint8_t noteMap[96] = {};
    uint16_t volEnv[24] = {};   // x, y pairs
    uint16_t panEnv[24] = {};
    uint8_t volPoints = 0, panPoints = 0;
    uint8_t volSustain = 0, volLoopStart = 0, volLoopEnd = 0;
    uint8_t panSustain = 0, panLoopStart = 0, panLoopEnd = 0;
    uint8_t volType = 0, panType = 0;
    uint8_t vibType = 0, vibSweep = 0, vibDepth = 0, vibRate = 0;
    uint16_t fadeout = 0;
    std::vector<XMSampleDesc> samples;
};

// A packedSizeOverride of 0 or more replaces the size field alone, while the packed bytes still
// follow in full. Any negative value means packed.size().
struct XMPatternDesc
{
    uint16_t rows = 64;
    Bytes packed;
    int32_t packedSizeOverride = -1;
};

// With its defaults this is a version 0x0104 song of one order and four channels. Patterns and
// instruments start empty, so their counts are written as 0 until a test fills the vectors or
// overrides the counts.
struct XMSong
{
    uint16_t version = 0x0104;
    uint32_t headerSize = 276;
    std::string name = "Test song";
    std::string tracker = "Test tracker";
    uint16_t songLength = 1;
    uint16_t restart = 0;
    uint16_t channels = 4;
    // Negative means the size of the vector. An override changes the count field and not the
    // number of patterns written.
    int32_t patternCountOverride = -1;
    int32_t instrumentCountOverride = -1;
    uint16_t flags = 1;
    uint16_t speed = 6;
    uint16_t bpm = 125;
    // The whole table is written whatever songLength says, which gives the header its constant
    // part of 256 bytes.
    uint8_t orders[256] = {};
    std::vector<XMPatternDesc> patterns;
    std::vector<XMInstrumentDesc> instruments;
    Bytes trailer;              // e.g. a text chunk
};

// Cells in full five-byte form, row by row.
inline Bytes packFull(const std::vector<std::vector<uint8_t>>& cells)
{
    // The cells are joined without looking at their length, so the caller must pass five bytes for
    // each cell.
    Bytes out;
    for (const auto& c : cells)
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

// Four letters, a 32-bit length with the low byte first, then the text without a terminator. "Hi"
// gives 't' 'e' 'x' 't' 2 0 0 0 'H' 'i'. An override changes the length and leaves the text whole.
inline Bytes textChunk(const std::string& text, int32_t lengthOverride = -1)
{
    Bytes out = {'t', 'e', 'x', 't'};
    const uint32_t len = lengthOverride >= 0 ? (uint32_t)lengthOverride : (uint32_t)text.size();
    for (int i = 0; i < 4; i++)
        out.push_back((uint8_t)(len >> (8 * i)));
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// Appends to bytes, multi-byte numbers low byte first: u16(0x0104) adds 04 and then 01.
class XMWriter
{
public:
    Bytes bytes;

    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v)
    {
        u8((uint8_t)v);
        u8((uint8_t)(v >> 8));
    }
    void u32(uint32_t v)
    {
        u16((uint16_t)v);
        u16((uint16_t)(v >> 16));
    }
    // A field of exactly n bytes: a shorter string is filled up with zeros, a longer one is cut. A
    // string of n or more characters therefore ends without a zero.
    void text(const std::string& s, size_t n)
    {
        for (size_t i = 0; i < n; i++)
            u8(i < s.size() ? (uint8_t)s[i] : 0);
    }
    void raw(const Bytes& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
};

// Writes the instrument header and then the headers of its samples, leaving the sample data to
// writeSampleData, because the place of that data depends on the file version.
inline void writeInstrumentHeaders(XMWriter& w, const XMInstrumentDesc& ins)
{
    const uint16_t n = ins.numSamples == 0xFFFF ? (uint16_t)ins.samples.size() : ins.numSamples;
    // An instrument without samples gets the short header of 29 bytes: 4 for the size, 22 for the
    // name, 1 for the type and 2 for the count. A headerSize other than 263 is kept even then.
    const uint32_t size = (n == 0 && ins.headerSize == 263) ? 29 : ins.headerSize;
    const size_t start = w.bytes.size();
    w.u32(size);
    w.text(ins.name, 22);
    w.u8(0);
    w.u16(n);
    if (size > 29) {
        Bytes rest;
        XMWriter r;
        r.u32(ins.sampleHeaderSize);
        for (int i = 0; i < 96; i++)
            r.u8(ins.noteMap[i]);
        for (int i = 0; i < 24; i++)
            r.u16(ins.volEnv[i]);
        for (int i = 0; i < 24; i++)
            r.u16(ins.panEnv[i]);
        r.u8(ins.volPoints), r.u8(ins.panPoints);
        r.u8(ins.volSustain), r.u8(ins.volLoopStart), r.u8(ins.volLoopEnd);
        r.u8(ins.panSustain), r.u8(ins.panLoopStart), r.u8(ins.panLoopEnd);
        r.u8(ins.volType), r.u8(ins.panType);
        r.u8(ins.vibType), r.u8(ins.vibSweep), r.u8(ins.vibDepth), r.u8(ins.vibRate);
        r.u16(ins.fadeout);
        // The fields above make 212 bytes. With a size of 263 this grows them to 234, so 22 zeros
        // follow; with a size of 100 it leaves the first 71.
        r.bytes.resize(size - 29, 0);   // the reserved bytes, or a cut-short header
        w.raw(r.bytes);
    }
    // Matters for sizes below 29, where name, type and count are already written and get cut off
    // again. The size field itself keeps its 4 bytes even when it holds less than 4.
    w.bytes.resize(start + (size < 4 ? 4 : size), 0);
    if (size <= 29)
        return;
    // Stops at the smaller of the announced count and the samples present, so a count of 5 over
    // two samples writes two headers. Each is 40 bytes, whatever sampleHeaderSize announces.
    for (uint16_t i = 0; i < n && i < ins.samples.size(); i++) {
        const XMSampleDesc& s = ins.samples[i];
        w.u32(s.length), w.u32(s.loopStart), w.u32(s.loopLength);
        w.u8(s.volume), w.u8((uint8_t)s.finetune), w.u8(s.type), w.u8(s.pan), w.u8((uint8_t)s.relnote), w.u8(s.res);
        w.text(s.name, 22);
    }
}

inline void writeSampleData(XMWriter& w, const XMInstrumentDesc& ins)
{
    const uint16_t n = ins.numSamples == 0xFFFF ? (uint16_t)ins.samples.size() : ins.numSamples;
    for (uint16_t i = 0; i < n && i < ins.samples.size(); i++)
        w.raw(ins.samples[i].data);
}

// Puts the whole file together: fixed start, song header, then patterns and instruments in the
// order the version asks for, and the trailer last.
inline Bytes buildXM(const XMSong& song)
{
    XMWriter w;
    w.text("Extended Module: ", 17);
    w.text(song.name, 20);
    w.u8(0x1A);
    w.text(song.tracker, 20);
    w.u16(song.version);
    // The header size counts from its own field, so the position is taken before that field is
    // written.
    const size_t headerStart = w.bytes.size();
    w.u32(song.headerSize);
    w.u16(song.songLength);
    w.u16(song.restart);
    w.u16(song.channels);
    w.u16(song.patternCountOverride >= 0 ? (uint16_t)song.patternCountOverride : (uint16_t)song.patterns.size());
    w.u16(song.instrumentCountOverride >= 0 ? (uint16_t)song.instrumentCountOverride
                                            : (uint16_t)song.instruments.size());
    w.u16(song.flags);
    w.u16(song.speed);
    w.u16(song.bpm);
    for (int i = 0; i < 256; i++)
        w.u8(song.orders[i]);
    // A header size beyond what a file could hold is written as a normal header.
    const uint32_t written = song.headerSize < 4 ? 4 : song.headerSize > 4096 ? 276 : song.headerSize;
    // The fields above come to 276 bytes: 20 of numbers and 256 of orders. A smaller size cuts
    // them, a larger one adds zeros. A headerSize of 5000 stays in the field while 276 bytes are
    // written.
    w.bytes.resize(headerStart + written, 0);

    auto patterns = [&]() {
        for (const XMPatternDesc& p : song.patterns) {
            // The pattern header is 8 bytes in version 0x0102, where rows take one byte stored
            // less one (64 rows give 63), and 9 in the others, where rows take two bytes.
            w.u32(song.version == 0x0102 ? 8 : 9);
            w.u8(0);
            if (song.version == 0x0102)
                w.u8((uint8_t)(p.rows - 1));
            else
                w.u16(p.rows);
            w.u16(p.packedSizeOverride >= 0 ? (uint16_t)p.packedSizeOverride : (uint16_t)p.packed.size());
            w.raw(p.packed);
        }
    };
    // In 0x0104 the patterns come first and each instrument's data follows its own headers.
    // Otherwise all instrument headers come first, then the patterns, then all the sample data.
    if (song.version == 0x0104) {
        patterns();
        for (const XMInstrumentDesc& ins : song.instruments) {
            writeInstrumentHeaders(w, ins);
            writeSampleData(w, ins);
        }
    } else {
        for (const XMInstrumentDesc& ins : song.instruments)
            writeInstrumentHeaders(w, ins);
        patterns();
        for (const XMInstrumentDesc& ins : song.instruments)
            writeSampleData(w, ins);
    }
    w.raw(song.trailer);
    return w.bytes;
}

// Plain values to the XM delta form.
inline Bytes delta8(const std::vector<int>& values)
{
    Bytes out;
    int last = 0;
    // Each byte is the step from the value before, wrapped to 8 bits: 10, 15, 5 becomes 10, 5,
    // 246.
    for (int v : values) {
        out.push_back((uint8_t)(v - last));
        last = v;
    }
    return out;
}

// As delta8 with 16-bit steps, low byte first: 256, 255 becomes 00 01 FF FF.
inline Bytes delta16(const std::vector<int>& values)
{
    Bytes out;
    int last = 0;
    for (int v : values) {
        const uint16_t d = (uint16_t)(v - last);
        out.push_back((uint8_t)d);
        out.push_back((uint8_t)(d >> 8));
        last = v;
    }
    return out;
}

} // namespace zt_test
