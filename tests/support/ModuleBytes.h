// Builds small module files byte by byte for the reader tests, and loads them
// through one reader the way the registry would.
#pragma once

#include "module/XModule.h"
#include "support/MemoryFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zt_test {

// Assembles a file image in a growing byte vector and feeds it to one reader or to the whole
// loader, so that a test can check the resulting module. The writing methods take absolute
// offsets, in any order, and those that return the object can be chained; a gap left between two
// writes reads as zero. loadWith and identifyWith call a reader directly, while
// expectSameWhenEmbedded goes through XModule::loadModule. That last check compares modules by the
// text moduleDigest makes of them, so a field missing from the digest is not compared.
class ModuleBytes {
public:
    std::vector<unsigned char> bytes;

    size_t size() const { return bytes.size(); }
    // Unlike std::vector::reserve this changes the size: the vector grows to n bytes with zeros
    // and is left alone when it is already that long. Later writes into the middle therefore keep
    // what follows them.
    void reserve(size_t n)
    {
        if (bytes.size() < n)
            bytes.resize(n, 0);
    }
    ModuleBytes& u8(size_t at, unsigned v)
    {
        reserve(at + 1);
        bytes[at] = (unsigned char)v;
        return *this;
    }
    // The shift binds tighter than the mask, so v >> 8 & 0xFF is the second byte. le16(4, 0x1234)
    // puts 0x34 at 4 and 0x12 at 5.
    ModuleBytes& le16(size_t at, unsigned v) { return u8(at, v & 0xFF).u8(at + 1, v >> 8 & 0xFF); }
    ModuleBytes& le32(size_t at, uint32_t v) { return le16(at, v & 0xFFFF).le16(at + 2, v >> 16); }
    ModuleBytes& be16(size_t at, unsigned v) { return u8(at, v >> 8 & 0xFF).u8(at + 1, v & 0xFF); }
    ModuleBytes& be32(size_t at, uint32_t v) { return be16(at, v >> 16).be16(at + 2, v & 0xFFFF); }
    // Writes the characters without a terminating zero; a field that needs one gets it from the
    // zero filling or from another write.
    ModuleBytes& text(size_t at, const std::string& s)
    {
        reserve(at + s.size());
        std::memcpy(bytes.data() + at, s.data(), s.size());
        return *this;
    }
    ModuleBytes& raw(size_t at, const std::vector<unsigned char>& b)
    {
        // Nothing to write means no growth either, even when `at` lies past the end.
        if (b.empty())
            return *this;
        reserve(at + b.size());
        std::memcpy(bytes.data() + at, b.data(), b.size());
        return *this;
    }
    // Appends and returns the offset the bytes went to.
    size_t append(const std::vector<unsigned char>& b)
    {
        const size_t at = bytes.size();
        raw(at, b);
        return at;
    }
    // Pads to a multiple of `unit` (S3M paragraphs).
    size_t align(size_t unit)
    {
        // Rounds up and leaves an exact multiple as it is: with a unit of 16, 17 bytes become 32
        // and 32 stay 32. The unit must not be 0.
        reserve((bytes.size() + unit - 1) / unit * unit);
        return bytes.size();
    }

    // The first 2048 bytes as identification sees them.
    std::vector<unsigned char> head() const
    {
        std::vector<unsigned char> h(bytes);
        // The resize works both ways: a longer file is cut here, a shorter one is filled up with
        // zeros.
        h.resize(XModule::IdentifyBufferSize, 0);
        return h;
    }
};

// Loads through the reader alone (no validation), as the registry hands it the stream.
template <class Reader>
zp_sint32 loadWith(const std::vector<unsigned char>& bytes, XModule& module)
{
    MemoryFile f(bytes);
    Reader reader;
    return reader.load(f, &module);
}

template <class Reader>
const char* identifyWith(const std::vector<unsigned char>& bytes)
{
    std::vector<unsigned char> h(bytes);
    h.resize(XModule::IdentifyBufferSize, 0);
    Reader reader;
    // The buffer is padded to the full identification size, but the size passed along is the real
    // one, so a reader can still tell a short file.
    return reader.identifyModule(h.data(), (zp_uint32)bytes.size());
}

// Cells lie row by row, with the channels of a row side by side. With 4 channels, row 2 and
// channel 1 is cell 9. The indices are not checked against the pattern.
inline const zp_ubyte* cellAt(const XModule& m, int pattern, int row, int channel)
{
    const TXMPattern& p = m.phead[pattern];
    return p.patdata + (row * p.channum + channel) * p.getCellSize();
}

} // namespace zt_test

namespace zt_test {

// Everything a reader fills, as text, for comparing two loads.
inline std::string moduleDigest(const XModule& m)
{
    std::string d;
    auto put = [&d](const void* p, size_t n) { d.append((const char*)p, n); };
    // The comma keeps neighbouring numbers apart; without it 1 and 23 would read the same as 12
    // and 3.
    auto num = [&d](long long v) { d += std::to_string(v) + ","; };
    const TXMHeader& h = m.header;
    // Whole arrays go in, so bytes behind a string's terminator count as differences too.
    put(h.sig, sizeof h.sig);
    put(h.name, sizeof h.name);
    put(h.tracker, sizeof h.tracker);
    for (long long v : {(long long)h.ordnum, (long long)h.restart, (long long)h.channum, (long long)h.patnum,
                        (long long)h.insnum, (long long)h.smpnum, (long long)h.volenvnum, (long long)h.panenvnum,
                        (long long)h.pfenvnum, (long long)h.freqtab, (long long)h.relnoteshift, (long long)h.flags,
                        (long long)h.tempo, (long long)h.bpm, (long long)h.mainvol, (long long)h.whitespace,
                        (long long)m.type})
        num(v);
    put(h.ord, sizeof h.ord);
    put(h.pan, sizeof h.pan);
    for (int i = 0; i < h.insnum; i++) {
        const TXMInstrument& x = m.instr[i];
        put(x.name, sizeof x.name);
        put(x.snum, sizeof x.snum);
        put(x.notemap, sizeof x.notemap);
        for (long long v : {(long long)x.samp, (long long)x.flags, (long long)x.volfade, (long long)x.venvnum,
                            (long long)x.penvnum, (long long)x.pfenvnum, (long long)x.vol, (long long)x.ifc,
                            (long long)x.ifr})
            num(v);
    }
    for (int i = 0; i < h.smpnum; i++) {
        const TXMSample& s = m.smp[i];
        put(s.name, sizeof s.name);
        for (long long v : {(long long)s.samplen, (long long)s.loopstart, (long long)s.looplen, (long long)s.flags,
                            (long long)s.vol, (long long)s.finetune, (long long)s.type, (long long)s.pan,
                            (long long)s.relnote, (long long)s.vibtype, (long long)s.vibsweep,
                            (long long)s.vibdepth, (long long)s.vibrate, (long long)s.res})
            num(v);
        if (s.sample)
            put(s.sample, s.samplen * (s.is16Bit() ? 2 : 1));
    }
    for (int p = 0; p < h.patnum; p++) {
        const TXMPattern& x = m.phead[p];
        num(x.rows), num(x.channum), num(x.effnum);
        if (x.patdata)
            put(x.patdata, x.getDataSize());
    }
    auto envelopes = [&](const TEnvelope* list, zp_uint32 count) {
        // The type in the digest comes from the envelope itself; the three lists simply follow one
        // another.
        for (zp_uint32 e = 0; e < count; e++) {
            const TEnvelope& x = list[e];
            put(x.env, sizeof x.env);
            for (long long v : {(long long)x.num, (long long)x.sustain, (long long)x.sustainEnd, (long long)x.loops,
                                (long long)x.loope, (long long)x.type, (long long)x.speed})
                num(v);
        }
    };
    envelopes(m.venvs, m.numVEnvs);
    envelopes(m.penvs, m.numPEnvs);
    envelopes(m.pfenvs, m.numPFEnvs);
    if (m.message)
        d += m.message;
    return d;
}

// The same file loads alike twice, and alike when it lies inside a larger one.
inline void expectSameWhenEmbedded(const std::vector<unsigned char>& bytes, int type)
{
    // ASSERT_EQ leaves only this function when it fails, so the caller's test goes on after it.
    auto alone = std::make_unique<XModule>();
    MemoryFile f(bytes);
    ASSERT_EQ(alone->loadModule(f), 0);
    EXPECT_EQ(alone->type, type);

    auto again = std::make_unique<XModule>();
    MemoryFile g(bytes);
    ASSERT_EQ(again->loadModule(g), 0);
    EXPECT_EQ(moduleDigest(*again), moduleDigest(*alone)) << "readers keep no state";

    // Fills the space around the module with non-zero bytes, 0xA5 before and 0x5A after, so that a
    // read from the wrong offset is unlikely to pass for zero padding.
    std::vector<unsigned char> larger(1000 + bytes.size() + 3000, 0x5A);
    std::fill(larger.begin(), larger.begin() + 1000, 0xA5);
    std::copy(bytes.begin(), bytes.end(), larger.begin() + 1000);
    auto inside = std::make_unique<XModule>();
    MemoryFile h(larger);
    // The stream stands at the module's first byte when loading begins, and offsets inside the
    // module have to be taken from there, not from the start of the stream.
    h.seek(1000);
    ASSERT_EQ(inside->loadModule(h), 0);
    // Trailing bytes may extend a sample cut short by the end of the file; the
    // fixtures given here end with complete samples.
    EXPECT_EQ(moduleDigest(*inside), moduleDigest(*alone)) << "a module at offset 1000";
}

} // namespace zt_test
