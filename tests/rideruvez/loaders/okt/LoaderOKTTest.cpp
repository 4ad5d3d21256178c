/*
 * Builds Oktalyzer modules in memory and checks what LoaderOKT makes of them: header, samples,
 * patterns, cells, and the result code for files it must refuse. OKTFile appends chunks in call
 * order, so a test decides both what a file holds and in which sequence the loader meets it; CMOD
 * goes ahead of the patterns and SAMP ahead of SBOD. The bytes then go through load(), which
 * checks the result code and hands back the module for closer checks. Other tests compare the
 * loader with a peer, feed it damaged real data, or embed a song in a larger file.
 */
#include "loaders/okt/LoaderOKT.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace zt_test;

namespace {

struct OKTSample {
    uint32_t length = 0;
    unsigned loopStart = 0, loopLength = 0, volume = 64;   // loop in words
    unsigned mode = 1;                                      // 8-bit data
};

// A pattern: rows and (row, channel) -> 4 cell bytes.
struct OKTPattern {
    unsigned rows = 64;
    // Cells not listed here stay zero in the file, which the loader reads as no note and no
    // effect.
    std::map<std::pair<unsigned, unsigned>, std::vector<unsigned char>> cells;
};

// Test data that repeats every 16 bytes in steps of 8, from 0 to 120. The values stay positive as
// signed bytes, and a byte's position can be checked by its value: byte 299 is 299 % 16 = 11, so
// 88.
std::vector<unsigned char> wave(size_t n)
{
    std::vector<unsigned char> d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)((i % 16) * 8);
    return d;
}

// An Oktalyzer file written chunk by chunk.
struct OKTFile : ModuleBytes {
    OKTFile() { text(0, "OKTASONG"); }

    OKTFile& chunk(const char* id, const std::vector<unsigned char>& data)
    {
        // Taken before anything is written, since text() and be32() grow the buffer. The id goes
        // at this offset, the big-endian data size 4 bytes on, and the data behind both. Empty
        // data leaves a bare 8-byte header, which some tests need.
        const size_t at = size();
        text(at, id).be32(at + 4, data.size());
        append(data);
        return *this;
    }
    OKTFile& word(const char* id, unsigned v) { return chunk(id, {(unsigned char)(v >> 8), (unsigned char)v}); }
    OKTFile& modes(unsigned a, unsigned b, unsigned c, unsigned d)
    {
        ModuleBytes w;
        w.be16(0, a).be16(2, b).be16(4, c).be16(6, d);
        return chunk("CMOD", w.bytes);
    }
    // The tracker writes 36 headers; `slots` pads the list to that many.
    OKTFile& samples(const std::vector<OKTSample>& list, size_t slots = 0)
    {
        // A record is 32 bytes: name at 0, length at 20, loop start at 24, loop length at 26,
        // volume at 28 and mode at 30. Records past the list stay zero, so they declare samples of
        // length 0.
        ModuleBytes b;
        b.reserve(32 * slots);
        for (size_t i = 0; i < list.size(); i++) {
            const size_t at = 32 * i;
            b.text(at, "sample " + std::to_string(i)).be32(at + 20, list[i].length).be16(at + 24, list[i].loopStart);
            b.be16(at + 26, list[i].loopLength).be16(at + 28, list[i].volume).be16(at + 30, list[i].mode);
        }
        b.reserve(32 * (list.size() > slots ? list.size() : slots));
        return chunk("SAMP", b.bytes);
    }
    OKTFile& orders(const std::vector<unsigned>& list)
    {
        word("PLEN", list.size());
        // PATT has a fixed 128 bytes here whatever PLEN says, so the list may hold at most 128
        // orders, each below 256.
        std::vector<unsigned char> o(128, 0);
        for (size_t i = 0; i < list.size(); i++)
            o[i] = (unsigned char)list[i];
        return chunk("PATT", o);
    }
    OKTFile& pattern(const OKTPattern& p, unsigned channels)
    {
        // The chunk is a two-byte row count, then 4 bytes per cell, row by row. With 4 channels,
        // row 31 and channel 3 land at 2 + (31 * 4 + 3) * 4 = 510, the last cell of a 32-row
        // pattern. The channel count must match the one CMOD gives, or cells shift to other rows.
        ModuleBytes b;
        b.be16(0, p.rows).reserve(2 + p.rows * channels * 4);
        for (const auto& c : p.cells)
            b.raw(2 + (c.first.first * channels + c.first.second) * 4, c.second);
        return chunk("PBOD", b.bytes);
    }
    // The usual file: 4 channels, the samples, speed 6, the patterns, orders and data.
    static OKTFile song(const std::vector<OKTSample>& list, const std::vector<OKTPattern>& patterns,
                        const std::vector<unsigned>& orderList)
    {
        OKTFile f;
        f.modes(0, 0, 0, 0).samples(list, 36).word("SPEE", 6).word("SLEN", patterns.size()).orders(orderList);
        for (const OKTPattern& p : patterns)
            f.pattern(p, 4);
        // An SBOD carries no sample number: the loader hands the chunks out in order to the
        // samples with a length. One written for an empty sample would therefore move the data of
        // those behind it.
        for (const OKTSample& s : list)
            if (s.length)
                f.chunk("SBOD", wave(s.length));
        return f;
    }
};

// A song plays a pattern the file holds: one order naming one empty pattern
// of four channels, for a fixture about other parts.
OKTFile& played(OKTFile& f)
{
    // The chunks go at the end of what f already holds, so CMOD must be there before. Four
    // channels of 64 rows make 1024 cell bytes, which the cut test below counts back from the end.
    return f.word("SLEN", 1).word("PLEN", 1).pattern(OKTPattern(), 4);
}

// Returns the module even when the load fails or the result differs from `want`, as EXPECT_EQ does
// not stop the test. Callers that go on to follow pointers in it guard them with ASSERT where a
// null would crash.
std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderOKT>(bytes, *m), want);
    return m;
}

OKTSample sample(uint32_t length, unsigned loopStart = 0, unsigned loopLength = 0, unsigned volume = 64)
{
    OKTSample s;
    s.length = length, s.loopStart = loopStart, s.loopLength = loopLength, s.volume = volume;
    return s;
}

} // namespace

TEST(LoaderOKT, Identification)
{
    EXPECT_STREQ(identifyWith<LoaderOKT>(OKTFile().modes(0, 0, 0, 0).bytes), "OKT");
    // text() overwrites the magic in place, so just its last letter differs from the file above.
    EXPECT_EQ(identifyWith<LoaderOKT>(OKTFile().modes(0, 0, 0, 0).text(0, "OKTASONg").bytes), nullptr);
    EXPECT_EQ(identifyWith<LoaderOKT>(OKTFile().bytes), nullptr) << "the magic alone";
}

// "OKTASONG", the channel modes and zeros, or a head cut before the first
// pattern, made 7 s of silence; xmp refuses them, openmpt123 plays 0 s of them.
TEST(LoaderOKT, AFileThatHoldsNothingToPlayIsNoSong)
{
    // Magic, chunk header and four mode words make 8 + 8 + 8 = 24 bytes, so the first size adds no
    // zeros at all.
    for (size_t size : {24, 1000, 4096}) {
        OKTFile f;
        const std::vector<unsigned char> zeros = withZeros(f.modes(0, 0, 0, 0).bytes, size);
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(loadWith<LoaderOKT>(zeros, *m), Results::Corrupt) << size;
        // Through the registry any failure will do, so this check does not depend on which error
        // code comes back.
        EXPECT_NE(registryLoad(zeros), Results::Success) << size;
    }
    // The song's one pattern cut behind its row count, then by its first cell.
    OKTFile f;
    played(f.modes(0, 0, 0, 0));
    // An offset into the file, not a row count: the pattern is the last chunk, so taking off its
    // 64 * 4 * 4 cell bytes ends the file right behind the two-byte row count. One byte more is
    // enough for the song to load.
    const size_t rows = f.size() - 64 * 4 * 4;
    load(std::vector<unsigned char>(f.bytes.begin(), f.bytes.begin() + (long)rows), Results::Corrupt);
    load(std::vector<unsigned char>(f.bytes.begin(), f.bytes.begin() + (long)rows + 1));

    // Skipping comes last, so the built files above are checked even where the test data is
    // absent.
    if (!expectTestdataHeadCuts("okt", "OKT.Yes-PartII", {{1000, false}, {1360, false}, {1400, true}}))
        GTEST_SKIP() << "no test data in " << testdataDir();
}

TEST(LoaderOKT, Header)
{
    auto m = load(OKTFile::song({}, {OKTPattern(), OKTPattern()}, {1, 0, 1}).bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(std::string(h.sig), "OKTASONG");
    EXPECT_EQ(h.channum, 4);
    EXPECT_EQ(h.patnum, 2);
    EXPECT_EQ(h.ordnum, 3);
    EXPECT_EQ(h.ord[0], 1);
    EXPECT_EQ(h.tempo, 6);
    EXPECT_EQ(h.bpm, 125);
    EXPECT_EQ(h.mainvol, 255);
    EXPECT_STREQ(h.tracker, "Oktalyzer");
    EXPECT_EQ(h.pan[3], 192);
    EXPECT_EQ(m->phead[1].rows, 64);
    EXPECT_EQ(m->phead[1].channum, 4);
    // One effect per cell, so a loaded cell is 4 bytes: note, instrument, effect and operand. The
    // cell checks below index it that way.
    EXPECT_EQ(m->phead[1].effnum, 1);
}

// Each of the four mode words stands for a channel that a nonzero value splits in two, so the
// count is 4 plus the nonzero words: {0, 1, 0, 1} gives 6, and 0xFFFF adds one like any other
// value.
TEST(LoaderOKT, ChannelModes)
{
    struct Case {
        unsigned a, b, c, d, channels;
    } cases[] = {{0, 0, 0, 0, 4}, {0, 1, 0, 1, 6}, {1, 0, 0, 0, 5}, {1, 1, 1, 1, 8}, {0, 0, 0, 0xFFFF, 5}};
    for (const Case& c : cases) {
        OKTFile f;
        // The second CMOD alone would give 8 channels, so the cases with fewer show that it is
        // ignored. The pattern is built with the expected count to keep its cells in line.
        f.modes(c.a, c.b, c.c, c.d).modes(1, 1, 1, 1).word("SLEN", 1).word("PLEN", 1).pattern(OKTPattern(), c.channels);
        auto m = load(f.bytes);
        EXPECT_EQ(m->header.channum, c.channels) << "the first CMOD counts";
        EXPECT_EQ(m->phead[0].channum, c.channels);
    }
}

TEST(LoaderOKT, ChunksOfTheWrongSize)
{
    struct Case {
        const char* id;
        size_t size;
        zp_sint32 result;
    } cases[] = {
        {"CMOD", 7, Results::Unsupported}, {"CMOD", 10, Results::Unsupported}, {"SPEE", 1, Results::Unsupported},
        {"SLEN", 4, Results::Unsupported}, {"PLEN", 0, Results::Unsupported},  {"PATT", 257, Results::Unsupported},
        {"PATT", 256, Results::Success},   {"SAMP", 32 * 257, Results::Corrupt}, {"SAMP", 32 * 256, Results::Success},
    };
    for (const Case& c : cases) {
        OKTFile f;
        // The chunk under test comes first, so a CMOD of the wrong size is met before the valid
        // one and cannot be passed over as a repeat.
        f.chunk(c.id, std::vector<unsigned char>(c.size, 0)).modes(0, 0, 0, 0);
        load(played(f).bytes, c.result);
    }
    OKTFile many;
    many.word("SLEN", 257);
    load(many.bytes, Results::Corrupt);
}

TEST(LoaderOKT, Samples)
{
    // Loop values are in words: start 50 becomes byte 100, length 1 becomes 2 bytes and length 2
    // becomes 4. The second sample is empty and takes no sample slot, so 6 entries give 5 samples
    // and instrument 2 points at sample 1. The instruments still number 36, one per record.
    auto m = load(OKTFile::song({sample(1000, 50, 1), OKTSample(), sample(1000, 50, 2), sample(100, 0, 0, 40),
                                 sample(100, 0, 0, 0x2800), sample(100, 0, 0, 0)},
                                {OKTPattern()}, {0})
                      .bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.insnum, 36);
    ASSERT_EQ(h.smpnum, 5);
    EXPECT_EQ(m->instr[1].samp, 0);
    EXPECT_STREQ(m->instr[1].name, "sample 1");
    EXPECT_EQ(m->instr[2].snum[0], 1);
    const TXMSample& a = m->smp[0];
    EXPECT_STREQ(a.name, "sample 0");
    EXPECT_EQ(a.samplen, 1000u);
    EXPECT_EQ(a.type, 0) << "a loop of 2 bytes is none";
    EXPECT_EQ(a.looplen, 0u);
    EXPECT_EQ(a.vol, 255);
    EXPECT_EQ(a.flags, TXMSample::TakesVolume);
    EXPECT_EQ(a.pan, 128);
    EXPECT_EQ(((const zp_sbyte*)a.sample)[1], 8);
    EXPECT_EQ(m->smp[1].type, 1) << "4 bytes loop";
    EXPECT_EQ(m->smp[1].loopstart, 100u);
    EXPECT_EQ(m->smp[1].looplen, 4u);
    // The volume is the word at 28, whose low byte real files fill.
    EXPECT_EQ(m->smp[2].vol, 160);
    EXPECT_EQ(m->smp[3].vol, 255) << "0x2800 is above 64";
    EXPECT_EQ(m->smp[4].vol, 0);
}

TEST(LoaderOKT, SampleDataIsWhatTheChunkHolds)
{
    OKTFile f;
    // Four samples declare 400 bytes, but the three SBOD chunks hold 500, 300 and none. The empty
    // chunk still uses up the third sample's turn, which leaves the fourth without a chunk. The
    // loops of 150 words are 300 bytes and so just fit the shortened second sample.
    f.modes(0, 0, 0, 0).samples({sample(400, 0, 150), sample(400, 0, 150), sample(400), sample(400)});
    played(f).chunk("SBOD", wave(500)).chunk("SBOD", wave(300)).chunk("SBOD", {});
    auto m = load(f.bytes);
    const TXMSample& longer = m->smp[0];
    EXPECT_EQ(longer.samplen, 400u) << "a longer chunk keeps the length";
    EXPECT_EQ(TXMSample::getPaddedMemSize(longer.sample), 500u);
    EXPECT_EQ(longer.looplen, 300u);
    const TXMSample& shorter = m->smp[1];
    EXPECT_EQ(shorter.samplen, 300u) << "a shorter chunk cuts the length";
    EXPECT_EQ(TXMSample::getPaddedMemSize(shorter.sample), 300u);
    EXPECT_EQ(shorter.looplen, 300u);
    EXPECT_EQ(((const zp_sbyte*)shorter.sample)[299], (zp_sbyte)(11 * 8));
    EXPECT_EQ(m->smp[2].samplen, 0u) << "an empty chunk";
    EXPECT_EQ(m->smp[2].sample, nullptr);
    EXPECT_EQ(m->smp[3].samplen, 0u) << "no chunk";
    EXPECT_EQ(m->smp[3].type, 0);

    OKTFile extra;
    played(extra.modes(0, 0, 0, 0).samples({sample(10)})).chunk("SBOD", wave(10)).chunk("SBOD", wave(1000));
    auto n = load(extra.bytes);
    EXPECT_EQ(n->header.smpnum, 1) << "an SBOD beyond the samples made is passed over";
    EXPECT_EQ(n->smp[1].sample, nullptr);

    OKTFile cut;
    played(cut.modes(0, 0, 0, 0).samples({sample(1000)})).chunk("SBOD", wave(1000));
    // SBOD is the last chunk, so this removes 600 of its 1000 data bytes while its header and the
    // sample record still claim 1000.
    cut.bytes.resize(cut.size() - 600);
    EXPECT_EQ(load(cut.bytes)->smp[0].samplen, 400u) << "the bytes the file holds";
}

// Samples of mode 0 and 2 hold 7-bit data (for the voices Oktalyzer mixes in
// pairs): they play at the level of 8-bit data, as libxmp plays them, where
// they played at half of it.
TEST(LoaderOKT, SevenBitSamplesPlayAtTheLevelOfEightBitOnes)
{
    // Modes 0 and 2 double the value: 32 becomes 64 and -64 becomes -128. Twice 100 is 200, beyond
    // a signed byte, so it must stop at 127 rather than wrap to -56; -100 stops at -128 likewise.
    const std::vector<unsigned char> data = {0x20, 0xC0, 0x3F, 0x00, 0x64, 0x9C};   // 32 -64 63 0 100 -100
    const struct {
        unsigned mode;
        std::vector<int> out;
    } cases[] = {
        {0, {64, -128, 126, 0, 127, -128}},   // beyond 7 bits: held at the limits
        {2, {64, -128, 126, 0, 127, -128}},
        {1, {32, -64, 63, 0, 100, -100}},
        {3, {32, -64, 63, 0, 100, -100}},
    };
    for (const auto& c : cases) {
        OKTSample s = sample((uint32_t)data.size());
        s.mode = c.mode;
        OKTFile f;
        played(f.modes(1, 1, 1, 1).samples({s})).chunk("SBOD", data);
        auto m = load(f.bytes);
        ASSERT_EQ(m->smp[0].samplen, data.size());
        const zp_sbyte* d = (const zp_sbyte*)m->smp[0].sample;
        for (size_t i = 0; i < data.size(); i++)
            EXPECT_EQ(d[i], c.out[i]) << "mode " << c.mode << " value " << i;
    }
}

// Notes move up by 36 and instruments by 1, as the file counts them from 0. A note of 0 or one out
// of range such as 220 drops its instrument too. Effect 31 picks its meaning from the operand: up
// to 64 it sets the volume times 4, held at 255, and above that it becomes a slide whose amount is
// the distance from a step of 16, so 100 - 0x60 = 4 and 120 - 0x70 = 8. From 129 on nothing is
// left of it.
TEST(LoaderOKT, Cells)
{
    struct Case {
        std::vector<unsigned char> in;
        zp_ubyte out[4];
    } cases[] = {
        {{1, 0, 0, 0}, {37, 1, 0, 0}},          {{13, 5, 0, 0}, {49, 6, 0, 0}},
        {{220, 5, 0, 0}, {0, 0, 0, 0}},         {{0, 5, 0, 0}, {0, 0, 0, 0}},
        {{0, 0, 1, 0x12}, {0, 0, 0x02, 0x12}},  {{0, 0, 2, 0x12}, {0, 0, 0x01, 0x12}},
        {{0, 0, 10, 0x12}, {0, 0, 0x56, 0x12}}, {{0, 0, 11, 0x12}, {0, 0, 0x57, 0x12}},
        {{0, 0, 12, 0x12}, {0, 0, 0x58, 0x12}}, {{0, 0, 13, 3}, {0, 0, 0x54, 3}},
        {{0, 0, 21, 3}, {0, 0, 0x54, 3}},       {{0, 0, 17, 3}, {0, 0, 0x55, 3}},
        {{0, 0, 30, 3}, {0, 0, 0x55, 3}},       {{0, 0, 25, 4}, {0, 0, 0x0B, 4}},
        {{0, 0, 27, 9}, {0, 0, 0x4F, 3}},       {{0, 0, 28, 5}, {0, 0, 0x0F, 5}},
        {{0, 0, 31, 32}, {0, 0, 0x0C, 128}},    {{0, 0, 31, 64}, {0, 0, 0x0C, 255}},
        {{0, 0, 31, 0x50}, {0, 0, 0x0A, 0x10}}, {{0, 0, 31, 0x60}, {0, 0, 0x0A, 0}},
        {{0, 0, 31, 0x52}, {0, 0, 0x0A, 0x20}}, {{0, 0, 31, 100}, {0, 0, 0x3B, 4}},
        {{0, 0, 31, 120}, {0, 0, 0x3A, 8}},     {{0, 0, 31, 129}, {0, 0, 0, 0}},
        {{0, 0, 0, 0x12}, {0, 0, 0, 0}},        {{0, 0, 15, 0x12}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Filled with a value no case expects, so a byte that convertCell leaves unwritten fails
        // instead of passing as a zero.
        zp_ubyte cell[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        LoaderOKT::convertCell(c.in.data(), cell);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(cell[i], c.out[i]) << (int)c.in[0] << " " << (int)c.in[1] << " " << (int)c.in[2] << " "
                                         << (int)c.in[3] << " byte " << i;
    }
}

TEST(LoaderOKT, Patterns)
{
    OKTPattern a, shortRows;
    a.rows = 32;
    a.cells[{0, 0}] = {13, 0, 31, 40};
    a.cells[{31, 3}] = {1, 2, 0, 0};
    shortRows.rows = 16;
    OKTFile f;
    f.modes(0, 0, 0, 0).word("SLEN", 4).word("PLEN", 1).pattern(a, 4).chunk("PBOD", {});
    // 300 rows claimed, two stored: the rest stay empty and the pattern has 256.
    ModuleBytes big;
    // A row of four channels is 16 bytes, so the second cell written is row 1, channel 0. Its note
    // 14 loads as 14 + 36 = 50.
    big.be16(0, 300).raw(2, {13, 0, 0, 0}).raw(2 + 16, {14, 0, 0, 0});
    f.chunk("PBOD", big.bytes);
    auto m = load(f.bytes);
    EXPECT_EQ(m->phead[0].rows, 32);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[0], 49);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[2], 0x0C);
    EXPECT_EQ(cellAt(*m, 0, 31, 3)[1], 3);
    EXPECT_EQ(m->phead[1].rows, 64) << "an empty chunk: 64 empty rows";
    ASSERT_NE(m->phead[1].patdata, nullptr);
    EXPECT_EQ(m->phead[2].rows, 256);
    EXPECT_EQ(cellAt(*m, 2, 1, 0)[0], 50);
    EXPECT_EQ(cellAt(*m, 2, 255, 3)[0], 0);

    // Beyond 256 pattern chunks the rest are passed over.
    OKTFile many;
    // Each chunk claims one row and stores one of its four cells, with a note made from the
    // chunk's number. Pattern 255 is the last one kept: 1 + 255 % 100 = 56, and 36 more gives 92.
    many.modes(0, 0, 0, 0).word("SLEN", 256).word("PLEN", 1);
    for (int i = 0; i < 260; i++)
        many.chunk("PBOD", {0, 1, (unsigned char)(1 + i % 100), 0, 0, 0});
    auto n = load(many.bytes);
    EXPECT_EQ(cellAt(*n, 255, 0, 0)[0], 1 + 255 % 100 + 36);
}

TEST(LoaderOKT, UnknownChunksArePassedFourBytesAtATime)
{
    OKTFile f;
    f.modes(0, 0, 0, 0);
    // Read as a chunk, XXXX would take the letters JUNK as its size, over a billion bytes, and the
    // skip would pass the end of the file. Steps of four bytes pass both words and reach SLEN.
    f.text(f.size(), "XXXXJUNK");
    auto m = load(played(f).bytes);
    EXPECT_EQ(m->header.patnum, 1);
    ASSERT_NE(m->phead[0].patdata, nullptr);
}

TEST(LoaderOKT, RealFileAgreesWithLibopenmpt)
{
    expectTestdataAgreesWithPeer("okt", XModule::ModuleTypeOKT, PeerFormat::OKT, true);
}

// The other tests show just that builder and loader agree, which they would also do if both had
// the format wrong the same way. Reading the same bytes with the peer guards against that.
TEST(LoaderOKT, FixturesAreGenuineFiles)
{
    OKTPattern a, b;
    a.cells[{0, 0}] = {13, 0, 31, 40};
    a.cells[{5, 2}] = {25, 1, 0, 0};
    b.cells[{63, 3}] = {1, 1, 28, 3};
    expectFixtureAgreesWithPeer(OKTFile::song({sample(400, 10, 100, 40), sample(200, 0, 0, 20)}, {a, b}, {0, 1, 0}).bytes,
                                XModule::ModuleTypeOKT, PeerFormat::OKT, true);
}

TEST(LoaderOKT, DamagedRealFileLoadsOrFailsCleanly)
{
    loadDamagedTestdataCopies("okt");
}

TEST(LoaderOKT, LoadsAloneOrInsideALargerFileAlike)
{
    OKTPattern a;
    a.cells[{0, 0}] = {13, 0, 31, 40};
    expectSameWhenEmbedded(OKTFile::song({sample(400, 10, 100, 40)}, {a}, {0}).bytes, XModule::ModuleTypeOKT);
}
