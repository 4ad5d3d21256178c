/*
 * Builds PTM modules in memory, loads them with LoaderPTM and checks the XModule that results.
 * PTMSample and PackedCell describe the content, packRows() or packPattern() encodes the rows, and
 * PTMFile places header, patterns and sample data and links them by pointers. Several tests patch
 * a finished image at fixed header offsets to reach limits the builder would not produce, so those
 * offsets must follow PTMFile. The rest compare fixtures and real files with a peer player or load
 * damaged and embedded copies.
 */
#include "loaders/ptm/LoaderPTM.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;

namespace {

struct PTMSample {
    // In the flags, 1 marks a sample, 4 a loop, 8 ping-pong and 0x10 16-bit data; ping-pong counts
    // only along with the loop bit.
    unsigned flags = 1, volume = 64, c4rate = 8363;
    // Length and loop points are in bytes even for 16-bit data, so 2000 bytes load as 1000 frames.
    uint32_t length = 0, loopStart = 0, loopEnd = 0;
    std::vector<unsigned char> data;   // as stored (deltas)
    // Leaves the data pointer at 0 while the header still claims a length.
    bool noData = false;
};

// One packed cell: channel and the parts present (-1 absent).
struct PackedCell {
    int channel;
    // The members stand in the order in which the file stores them, with the effect before the
    // volume. {2, 61, 3, 12, 0x20, 40} packs to 0xE2, 61, 3, 12, 0x20, 40.
    int note = -1, instrument = 0, effect = -1, operand = 0, volume = -1;
};

// Ends each row it is given and adds none, so the data may stop well before row 64 or run past it.
std::vector<unsigned char> packRows(const std::vector<std::vector<PackedCell>>& rows)
{
    std::vector<unsigned char> out;
    for (const auto& row : rows) {
        for (const PackedCell& c : row) {
            unsigned char what = (unsigned char)(c.channel & 0x1F);
            if (c.note >= 0)
                what |= 0x20;
            if (c.effect >= 0)
                what |= 0x40;
            if (c.volume >= 0)
                what |= 0x80;
            out.push_back(what);
            if (c.note >= 0) {
                out.push_back((unsigned char)c.note);
                out.push_back((unsigned char)c.instrument);
            }
            if (c.effect >= 0) {
                out.push_back((unsigned char)c.effect);
                out.push_back((unsigned char)c.operand);
            }
            if (c.volume >= 0)
                out.push_back((unsigned char)c.volume);
        }
        out.push_back(0);
    }
    return out;
}

// A whole pattern as the tracker writes it: every one of the 64 rows ended.
std::vector<unsigned char> packPattern(std::vector<std::vector<PackedCell>> rows)
{
    rows.resize(64);
    return packRows(rows);
}

// Eight steps up and eight down by 5: the decoded wave rises to 40 at frame 7 and is back at 0 at
// frame 15.
std::vector<unsigned char> deltas(size_t n)
{
    std::vector<unsigned char> d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(i % 16 < 8 ? 5 : -5);
    return d;
}

// A PTM file; an empty pattern body in `nullPatterns` gets pointer 0.
struct PTMFile : ModuleBytes {
    PTMFile(const std::vector<PTMSample>& samples, const std::vector<unsigned>& orders,
            const std::vector<std::vector<unsigned char>>& patterns, unsigned channels = 4,
            const std::vector<bool>& nullPatterns = {})
    {
        text(0, "ptm test").u8(28, 0x1A).le16(29, 0x0203);
        le16(32, orders.size()).le16(34, samples.size()).le16(36, patterns.size()).le16(38, channels);
        le16(40, 0).text(44, "PTMF");
        // Panning has 16 steps. Odd channels get 12, which the Header test expects as 12 * 16 =
        // 192.
        for (unsigned c = 0; c < 32; c++)
            u8(64 + c, c < channels ? (c & 1 ? 12 : 3) : 0);
        // Unused places of the 256-entry order list are filled with 255. The list ends at 352,
        // where the pattern pointers begin; 128 of them at two bytes each reach 608, the first
        // sample header.
        for (unsigned o = 0; o < 256; o++)
            u8(96 + o, o < orders.size() ? orders[o] : 255);
        for (size_t i = 0; i < samples.size(); i++) {
            const size_t h = 608 + 80 * i;
            const PTMSample& s = samples[i];
            u8(h, s.flags).text(h + 1, "file" + std::to_string(i)).u8(h + 13, s.volume).le16(h + 14, s.c4rate);
            le32(h + 22, s.length).le32(h + 26, s.loopStart).le32(h + 30, s.loopEnd);
            text(h + 48, "sample " + std::to_string(i)).text(h + 76, "PTMS");
        }
        // Without samples nothing has been written up to 608 yet, and pattern data placed earlier
        // would overlap the pointer table.
        reserve(608 + 80 * samples.size());
        for (size_t p = 0; p < patterns.size(); p++) {
            if (p < nullPatterns.size() && nullPatterns[p])
                continue;
            // Pattern pointers count in units of 16 bytes, so the data has to start on such a
            // boundary. With one sample the first pattern lies at 688 and its pointer is 43.
            // Sample pointers further down are plain byte offsets.
            const size_t at = align(16);
            le16(352 + 2 * p, at / 16);
            append(patterns[p]);
        }
        for (size_t i = 0; i < samples.size(); i++) {
            if (samples[i].noData)
                continue;
            const size_t at = align(16);
            le32(608 + 80 * i + 18, at);
            append(samples[i].data);
        }
    }
};

std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderPTM>(bytes, *m), want);
    return m;
}

PTMSample sample(uint32_t length, unsigned flags = 1, uint32_t loopStart = 0, uint32_t loopEnd = 0)
{
    PTMSample s;
    s.length = length, s.flags = flags, s.loopStart = loopStart, s.loopEnd = loopEnd, s.data = deltas(length);
    return s;
}

} // namespace

TEST(LoaderPTM, Identification)
{
    PTMFile f({}, {0}, {packRows({{}})});
    EXPECT_STREQ(identifyWith<LoaderPTM>(f.bytes), "PTM");
    f.text(44, "PTMS");
    EXPECT_EQ(identifyWith<LoaderPTM>(f.bytes), nullptr);
}

// "PTMF" and a header of zeros of the right version loaded as 8 s of
// silence; openmpt123 refuses it, xmp takes it as a song of no orders.
TEST(LoaderPTM, AFileThatHoldsNothingToPlayIsNoSong)
{
    ModuleBytes header;
    // The version has to be right, or the file would be refused as Unsupported before its lack of
    // content mattered.
    header.text(44, "PTMF").le16(29, 0x0203);
    // 608 bytes are the whole header with its pointer table and no sample headers.
    for (size_t size : {608, 1000, 4096}) {
        const std::vector<unsigned char> zeros = withZeros(header.bytes, size);
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(loadWith<LoaderPTM>(zeros, *m), Results::Corrupt) << size;
        EXPECT_NE(registryLoad(zeros), Results::Success) << size;
    }
    // An order naming a pattern without data.
    load(PTMFile({}, {0}, {packRows({{{0, 49, 1}}})}, 4, {true}).bytes, Results::Corrupt);
}

TEST(LoaderPTM, Header)
{
    auto m = load(PTMFile({}, {1, 0, 1}, {packRows({{}}), packRows({{}})}, 6).bytes);
    const TXMHeader& h = m->header;
    EXPECT_STREQ(h.name, "ptm test");
    EXPECT_EQ(h.whitespace, 0x1A);
    EXPECT_EQ(std::string(h.sig), "PTMF");
    EXPECT_EQ(h.ordnum, 3);
    EXPECT_EQ(h.ord[0], 1);
    EXPECT_EQ(h.patnum, 2);
    EXPECT_EQ(h.channum, 6);
    EXPECT_EQ(h.flags, HeaderFlags::AutoModeST3Instruments);
    EXPECT_EQ(h.tempo, 6);
    EXPECT_EQ(h.bpm, 125);
    EXPECT_EQ(h.mainvol, 255);
    EXPECT_STREQ(h.tracker, "Polytracker");
    EXPECT_EQ(h.pan[3], 192);

    // Each case changes one 16-bit field of a file that loads otherwise: the version at 29, then
    // the counts of patterns, channels, samples and orders. Limits are tried on both sides, 128
    // and 129 patterns, 32 and 33 channels. Too many orders are cut to 256 and do not make the
    // file fail.
    struct Case {
        size_t at;
        unsigned value;
        zp_sint32 result;
    } cases[] = {
        {29, 0x0202, Results::Unsupported}, {29, 0x0204, Results::Unsupported}, {36, 129, Results::Corrupt},
        {36, 128, Results::Success},        {38, 33, Results::Corrupt},         {38, 32, Results::Success},
        {34, 257, Results::Corrupt},        {32, 300, Results::Success},
    };
    for (const Case& c : cases) {
        PTMFile g({}, {0}, {packRows({{}})});
        g.le16(c.at, c.value);
        auto n = load(g.bytes, c.result);
        if (c.at == 32) {
            EXPECT_EQ(n->header.ordnum, 256) << "the order list holds 256";
        }
    }
}

TEST(LoaderPTM, Samples)
{
    PTMSample wide = sample(2000, 0x15, 400, 1200);
    PTMSample pingPong = sample(100, 0x0D, 10, 61);
    pingPong.volume = 32, pingPong.c4rate = 16726;
    PTMSample noType = sample(100, 0x00, 0, 0);
    PTMSample noData = sample(100, 1, 0, 0);
    noData.noData = true;
    PTMSample backwards = sample(100, 0x05, 60, 20);
    // Seven slots give seven instruments but five samples, because slots 2 and 3 take no sample
    // record. The records are therefore slots 0, 1, 4, 5 and 6 in that order, and the checks below
    // index them as 0 to 4.
    auto m = load(PTMFile({wide, pingPong, noType, sample(0), noData, backwards, sample(50, 0x09, 0, 40)}, {0},
                          {packRows({{}})})
                      .bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.insnum, 7);
    ASSERT_EQ(h.smpnum, 5);
    EXPECT_EQ(m->instr[2].samp, 0) << "no sample type: no sample";
    EXPECT_STREQ(m->instr[2].name, "sample 2");
    EXPECT_EQ(m->instr[3].samp, 0) << "no length: no sample";
    EXPECT_EQ(m->instr[4].snum[0], 2) << "the records are reused by the next slot with a sample";

    const TXMSample& a = m->smp[0];
    EXPECT_STREQ(a.name, "file0");
    EXPECT_EQ(a.samplen, 1000u);
    EXPECT_EQ(a.loopstart, 200u);
    // The loop of 400 to 1200 bytes is 400 frames, and one less is kept: 1200 / 2 - 200 - 1 = 399.
    // The ping-pong loop below follows the same rule, 61 - 10 - 1 = 50.
    EXPECT_EQ(a.looplen, 399u);
    // 1 for a forward loop together with 0x10 for 16-bit data.
    EXPECT_EQ(a.type, 0x11);
    // 16-bit data as byte deltas: 5, 5, 5 ... sum up byte by byte, low byte first.
    const zp_sword* d16 = (const zp_sword*)a.sample;
    EXPECT_EQ(d16[0], (zp_sword)(10 << 8 | 5));
    EXPECT_EQ(d16[1], (zp_sword)(20 << 8 | 15));

    const TXMSample& b = m->smp[1];
    EXPECT_EQ(b.type, 2) << "ping-pong";
    EXPECT_EQ(b.loopstart, 10u);
    EXPECT_EQ(b.looplen, 50u);
    EXPECT_EQ(b.vol, 128);
    // 16726 is twice 8363, one octave up.
    EXPECT_EQ(b.relnote, 12);
    EXPECT_EQ(b.flags, TXMSample::TakesVolume);
    EXPECT_EQ(b.pan, 128);
    const zp_sbyte* d8 = (const zp_sbyte*)b.sample;
    EXPECT_EQ(d8[0], 5) << "8-bit deltas";
    EXPECT_EQ(d8[7], 40);
    EXPECT_EQ(d8[8], 35);

    EXPECT_EQ(m->smp[2].samplen, 0u) << "data offset 0: nothing to play";
    EXPECT_EQ(m->smp[2].sample, nullptr);
    EXPECT_EQ(m->smp[3].type, 0) << "a loop end below its start";
    EXPECT_EQ(m->smp[3].looplen, 0u);
    EXPECT_EQ(m->smp[4].type, 0) << "ping-pong without the loop bit: none";
}

TEST(LoaderPTM, Effects)
{
    // Volumes go from 0..64 to 0..255 and stop at the top, so 0x20 gives 128 and 0x90 gives 255.
    // Effect 14 splits by its high nibble: 0x8F becomes effect 0x08 with the low nibble moved up,
    // 0xF0, and 0x62 becomes 0x36 with operand 2. Effect 8 and numbers from 19 on give no effect,
    // and neither does effect 0 with operand 0.
    struct Case {
        zp_ubyte effect, operand, eff, op;
    } cases[] = {
        {0, 0, 0, 0},          {0, 0x37, 0x20, 0x37}, {1, 0xF2, 0x47, 0xF2}, {2, 0x12, 0x48, 0x12},
        {3, 0x10, 0x03, 0x10}, {4, 0x44, 0x04, 0x44}, {5, 0x02, 0x05, 0x02}, {6, 0x20, 0x06, 0x20},
        {7, 0x33, 0x07, 0x33}, {8, 0x80, 0, 0},       {9, 0x10, 0x09, 0x10}, {10, 0x0F, 0x49, 0x0F},
        {11, 3, 0x0B, 3},      {12, 0x20, 0x0C, 128}, {12, 0x90, 0x0C, 255}, {13, 0x10, 0x0D, 0x10},
        {14, 0x8F, 0x08, 0xF0}, {14, 0x9A, 0x39, 0x0A}, {14, 0x62, 0x36, 2}, {15, 0x7D, 0x0F, 0x7D},
        {16, 0x40, 0x10, 255}, {16, 0x20, 0x10, 128}, {17, 0x13, 0x1B, 0x13}, {18, 0x22, 0x4A, 0x22},
        {19, 0x22, 0, 0},      {255, 0x22, 0, 0},
    };
    for (const Case& c : cases) {
        // Filled with a value that no case expects, so a dropped effect passes only if the
        // converter really writes the zeros.
        zp_ubyte eff = 0xEE, op = 0xEE;
        LoaderPTM::convertEffect(c.effect, c.operand, eff, op);
        EXPECT_EQ(eff, c.eff) << (int)c.effect << " " << std::hex << (int)c.operand;
        EXPECT_EQ(op, c.op) << (int)c.effect << " " << std::hex << (int)c.operand;
    }
}

TEST(LoaderPTM, Patterns)
{
    std::vector<std::vector<PackedCell>> long_(70, std::vector<PackedCell>{{0, 49, 1}});
    PackedCell full{2, 61, 3, 12, 0x20, 40};
    PackedCell cut{5, 254};
    // Five patterns in a song of 8 channels: normal data, 70 rows, no data at all, three bare row
    // ends, and notes on channel 9, which the song does not have.
    const std::vector<std::vector<unsigned char>> patterns = {
        packRows({{full, cut}, {{1, -1, 0, -1, 0, 64}}}),
        packRows(long_),
        {},
        {0, 0, 0},                                       // smaller than 16 bytes
        packRows({{{0, 49, 1}}, {}, {{9, 49, 1}}, {{9, 49, 1}}, {{9, 49, 1}}}),   // beyond the song's channels
    };
    auto m = load(PTMFile({}, {0}, patterns, 8, {false, false, true, false, false}).bytes);
    const TXMPattern& a = m->phead[0];
    EXPECT_EQ(a.rows, 64);
    EXPECT_EQ(a.effnum, 2);
    EXPECT_EQ(a.channum, 6) << "as wide as its data";
    const zp_ubyte* c = cellAt(*m, 0, 0, 2);
    EXPECT_EQ(c[0], 61);
    EXPECT_EQ(c[1], 3);
    EXPECT_EQ(c[2], 0x0C);
    // A volume and a volume effect in one cell both survive, each in its own effect slot.
    EXPECT_EQ(c[3], XModule::vol64to255(40));
    EXPECT_EQ(c[4], 0x0C);
    EXPECT_EQ(c[5], 128);
    EXPECT_EQ(cellAt(*m, 0, 0, 5)[0], Notes::Cut);
    EXPECT_EQ(cellAt(*m, 0, 1, 1)[3], 255);
    EXPECT_EQ(cellAt(*m, 0, 2, 1)[2], 0) << "no volume";

    EXPECT_EQ(m->phead[1].rows, 64) << "rows past 63 are dropped";
    EXPECT_EQ(m->phead[1].channum, 2) << "at least two";
    EXPECT_EQ(cellAt(*m, 1, 63, 0)[0], 49);
    EXPECT_EQ(m->phead[2].channum, 1) << "pointer 0: one empty channel";
    EXPECT_EQ(m->phead[2].rows, 64);
    EXPECT_EQ(m->phead[3].channum, 2);
    EXPECT_EQ(m->phead[4].channum, 8) << "never wider than the song";
    EXPECT_EQ(cellAt(*m, 4, 0, 0)[0], 49);
}

TEST(LoaderPTM, PatternSizesThePointersCannotGive)
{
    // Pattern 1's pointer lies before pattern 0's: pattern 0 runs to the end of the file.
    PTMFile f({sample(100)}, {0, 1}, {packRows({{{0, 49, 1}}, {}, {{1, 50, 1}}}), packRows({{{1, 51, 1}}})});
    // The file stores no pattern sizes, so the next pointer has to show where a pattern ends. The
    // builder gives 43 and 44 here. Once swapped, pattern 0 starts at byte 704 and pattern 1
    // before it at 688, and the difference says nothing about pattern 0.
    const unsigned p0 = f.bytes[352] | f.bytes[353] << 8, p1 = f.bytes[354] | f.bytes[355] << 8;
    f.le16(352, p1).le16(354, p0);
    auto m = load(f.bytes);
    EXPECT_EQ(cellAt(*m, 1, 0, 0)[0], 49);
    EXPECT_EQ(cellAt(*m, 1, 2, 1)[0], 50);
    EXPECT_EQ(cellAt(*m, 0, 0, 1)[0], 51);

    // A pointer past the file: the song's one pattern is not there, no song.
    PTMFile g({}, {0}, {packRows({{{0, 49, 1}}})});
    // 0xFFFF stands for byte 1,048,560, far behind the end of this small file.
    g.le16(352, 0xFFFF);
    load(g.bytes, Results::Corrupt);
}

TEST(LoaderPTM, RealFilesAgreeWithLibopenmpt)
{
    expectTestdataAgreesWithPeer("ptm", XModule::ModuleTypePTM, PeerFormat::PTM);
}

TEST(LoaderPTM, FixturesAreGenuineFiles)
{
    // These patterns go through packPattern, so all 64 rows are ended as in a tracker's own file,
    // and the comparison does not rest on how a peer treats data that stops early.
    expectFixtureAgreesWithPeer(PTMFile({sample(200, 0x05, 20, 181), sample(300, 0x1D, 0, 201)}, {0, 1, 0},
                                        {packPattern({{{0, 49, 1, 12, 0x20, 40}}, {}, {{3, 61, 2}}}),
                                         packPattern({{}, {{1, 254}}, {{2, 37, 1}}})})
                                    .bytes,
                                XModule::ModuleTypePTM, PeerFormat::PTM);
}

TEST(LoaderPTM, DamagedRealFilesLoadOrFailCleanly)
{
    loadDamagedTestdataCopies("ptm");
}

TEST(LoaderPTM, LoadsAloneOrInsideALargerFileAlike)
{
    // Pattern pointers in 16-byte units and sample pointers in bytes both count from the module's
    // start, so each kind has to be moved by the position of the module inside the larger file.
    expectSameWhenEmbedded(PTMFile({sample(200, 0x05, 20, 181)}, {0}, {packRows({{{0, 49, 1, 10, 0x0F}}})}).bytes,
                           XModule::ModuleTypePTM);
}
