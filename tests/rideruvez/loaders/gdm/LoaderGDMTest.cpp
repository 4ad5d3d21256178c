/*
 * Builds small GDM files in memory, runs LoaderGDM over them and compares the resulting XModule
 * with values worked out by hand. Lists of samples, orders and cells go into the file builder,
 * which packs the cells and fills in each table's offset as it reaches that table; the load helper
 * then runs the reader and checks its result code. Several tests overwrite bytes of a finished
 * file to reach cases the builder does not write itself. The remaining tests use real files, a
 * comparison with libopenmpt, and rendering.
 */
#include "loaders/gdm/LoaderGDM.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/FixtureRender.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace zt_test;

namespace {

// The length goes into the sample header as given and the data is appended as given, so the two
// have to agree or the samples behind are read from the wrong place. A loopEnd other than 0 also
// sets the loop flag.
struct GDMSample {
    uint32_t length = 0, loopStart = 0, loopEnd = 0;
    unsigned volume = 64, c4rate = 8363;
    std::vector<unsigned char> data;   // unsigned
};

// One packed cell: channel, note byte and instrument (note < 0: none), and
// (slot, effect, operand) pairs.
struct GDMCell {
    int channel;
    int note = -1, instrument = 0;
    std::vector<std::array<unsigned, 3>> effects = {};
};

// The first byte of a cell holds the channel in its low five bits, 0x20 for a note and 0x40 for
// effects. Channel 1 with note 0x00, instrument 2 and the effects {0, 12, 40} and {2, 15, 3} packs
// to 61 00 02 2C 28 8F 03. A cell on channel 0 with neither note nor effect would pack to 0, which
// is a row end.
std::vector<unsigned char> packRows(const std::vector<std::vector<GDMCell>>& rows)
{
    std::vector<unsigned char> out;
    for (const auto& row : rows) {
        for (const GDMCell& c : row) {
            unsigned char what = (unsigned char)(c.channel & 0x1F);
            what |= c.note >= 0 ? 0x20 : 0;
            what |= c.effects.empty() ? 0 : 0x40;
            out.push_back(what);
            if (c.note >= 0) {
                out.push_back((unsigned char)c.note);
                out.push_back((unsigned char)c.instrument);
            }
            for (size_t i = 0; i < c.effects.size(); i++) {
                // The slot takes the top two bits, 0x20 says that another effect follows, and the
                // effect number has the five bits left, so it must stay below 32.
                out.push_back((unsigned char)(c.effects[i][0] << 6 | c.effects[i][1] | (i + 1 < c.effects.size() ? 0x20 : 0)));
                out.push_back((unsigned char)c.effects[i][2]);
            }
        }
        // An empty row still needs its zero, or the rows after it would move up.
        out.push_back(0);
    }
    return out;
}

// Values run from 128 to 177 and d[1] is 137, so a reader that forgets to turn unsigned data into
// signed gives 137 where the tests expect 9.
std::vector<unsigned char> wave(size_t n)
{
    std::vector<unsigned char> d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(128 + (i * 9) % 50);
    return d;
}

// A GDM file: header, sample headers, order list, patterns, sample data.
struct GDMFile : ModuleBytes {
    // Sample, order and pattern counts are stored less one, so each list needs at least one entry.
    // Offsets are taken from size() just before their table is appended, which ties the writes to
    // this order.
    GDMFile(const std::vector<GDMSample>& samples, const std::vector<unsigned>& orders,
            const std::vector<std::vector<std::vector<GDMCell>>>& patterns, unsigned channels = 4)
    {
        text(0, "GDM").u8(3, 0xFE).text(4, "gdm test").text(36, "the composer").text(68, "\x0d\x0a\x1a");
        text(71, "GMFS").u8(75, 1).u8(76, 0).le16(77, 0).u8(79, 1).u8(80, 20);
        // 0xFF marks a channel as unused; the others get a position from 0 to 15.
        for (unsigned c = 0; c < 32; c++)
            u8(81 + c, c < channels ? c % 16 : 0xFF);
        u8(113, 48).u8(114, 5).u8(115, 140).le16(116, 3);   // converted from S3M
        reserve(157);
        const size_t headers = size();
        le32(128, (uint32_t)headers);
        u8(136, samples.size() - 1);
        for (size_t i = 0; i < samples.size(); i++) {
            const GDMSample& s = samples[i];
            const size_t h = headers + 62 * i;
            text(h, "instrument " + std::to_string(i)).text(h + 32, "file" + std::to_string(i) + ".smp");
            le32(h + 45, s.length).le32(h + 49, s.loopStart).le32(h + 53, s.loopEnd);
            u8(h + 57, s.loopEnd ? 1 : 0).le16(h + 58, s.c4rate).u8(h + 60, s.volume).u8(h + 61, 0xFF);
        }
        reserve(headers + 62 * samples.size());
        le32(118, (uint32_t)size()).u8(122, orders.size() - 1);
        for (unsigned o : orders)
            bytes.push_back((unsigned char)o);
        le32(123, (uint32_t)size()).u8(127, patterns.size() - 1);
        for (const auto& rows : patterns) {
            std::vector<std::vector<GDMCell>> all = rows;
            // A pattern has 64 rows; shorter lists are filled up with empty rows, so tests name
            // just the rows they need.
            all.resize(64);
            const std::vector<unsigned char> packed = packRows(all);
            // The length counts its own two bytes: an empty pattern packs to 64 row ends and is
            // stored as 66.
            le16(size(), (unsigned)packed.size() + 2);
            append(packed);
        }
        // There is one offset for all sample data and none per sample, so a reader finds a sample
        // by adding up the lengths before it.
        le32(132, (uint32_t)size());
        for (const GDMSample& s : samples)
            append(s.data);
    }
};

// A wrong result code is reported without stopping the test, and the module is returned even when
// the load was meant to fail.
std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderGDM>(bytes, *m), want);
    return m;
}

GDMSample sample(uint32_t length)
{
    GDMSample s;
    s.length = length;
    s.data = wave(length);
    return s;
}

} // namespace

TEST(LoaderGDM, Identification)
{
    GDMFile f({sample(10)}, {0}, {{}});
    EXPECT_STREQ(identifyWith<LoaderGDM>(f.bytes), "GDM");
    f.u8(3, 0xFF);
    EXPECT_EQ(identifyWith<LoaderGDM>(f.bytes), nullptr);
}

// A file whose orders name none of the patterns it holds has nothing to play:
// "GDM" 0xFE and zeros made 162.5 s of silence, the first 405 or 1,346 bytes
// of 3d_foot.gdm 330 s. xmp refuses them all, openmpt123 the zeros and plays
// 0 s of the heads; both play the head that holds the first pattern.
TEST(LoaderGDM, AFileThatHoldsNothingToPlayIsNoSong)
{
    // 137 bytes just reach the sample count at 136, and 157 is the size of the whole header.
    for (size_t size : {137, 157, 1024, 4096}) {
        const std::vector<unsigned char> zeros = withZeros({'G', 'D', 'M', 0xFE}, size);
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(loadWith<LoaderGDM>(zeros, *m), Results::Corrupt) << size;
        EXPECT_NE(registryLoad(zeros), Results::Success) << size;
    }
    // Orders naming only a pattern the file does not count.
    GDMFile f({sample(10)}, {1}, {{}});
    load(f.bytes, Results::Corrupt);

    // Each pair is a head length and whether that head must load. Without the real file the test
    // is skipped, but the checks above have run by then.
    if (!expectTestdataHeadCuts("gdm", "3d_foot.gdm", {{405, false}, {1346, false}, {2124, false}, {2200, true}}))
        GTEST_SKIP() << "no test data in " << testdataDir();
}

TEST(LoaderGDM, Header)
{
    GDMFile f({sample(10)}, {1, 0, 1}, {{}, {}}, 3);
    auto m = load(f.bytes);
    const TXMHeader& h = m->header;
    EXPECT_STREQ(h.name, "gdm test");
    EXPECT_EQ(std::string(h.sig, 3), "GDM");
    EXPECT_EQ(h.mainvol, XModule::vol64to255(48));
    EXPECT_EQ(h.tempo, 5);
    EXPECT_EQ(h.bpm, 140);
    EXPECT_EQ(h.ordnum, 3);
    EXPECT_EQ(h.ord[2], 1);
    EXPECT_EQ(h.patnum, 2);
    EXPECT_EQ(h.insnum, 1);
    EXPECT_EQ(h.channum, 3);
    EXPECT_STREQ(h.tracker, "General Digimusic");
    // The file gives these channels the positions 0 and 1, so 64 and 192 show that the table's
    // positions are not taken over.
    EXPECT_EQ(h.pan[0], 64);
    EXPECT_EQ(h.pan[1], 192);

    // 0x00, 0x0F, 0x07, 0xFF: three channels; a 0xFF first does not end the list.
    f.u8(81, 0).u8(82, 0x0F).u8(83, 0x07).u8(84, 0xFF);
    EXPECT_EQ(load(f.bytes)->header.channum, 3);
    // Entries 1 and 2 are still in use, and the count is the last used place plus one: 3, not 2.
    f.u8(81, 0xFF);
    EXPECT_EQ(load(f.bytes)->header.channum, 3);
    for (unsigned c = 0; c < 32; c++)
        f.u8(81 + c, c);
    EXPECT_EQ(load(f.bytes)->header.channum, 32) << "a table without its end holds 32 channels";
}

TEST(LoaderGDM, Samples)
{
    // The rate 16726 is twice 8363, one octave up, hence relnote 12. The loop from 100 to 301
    // gives 301 - 100 - 1 = 200 frames, and by the same sum 10 to 12 leaves one frame, too short
    // to loop.
    GDMSample looped = sample(400);
    looped.loopStart = 100, looped.loopEnd = 301, looped.volume = 32, looped.c4rate = 16726;
    GDMSample tiny = sample(2);
    GDMSample shortLoop = sample(50);
    shortLoop.loopStart = 10, shortLoop.loopEnd = 12;
    GDMSample after = sample(20);
    auto m = load(GDMFile({looped, tiny, shortLoop, after}, {0}, {{}}).bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.insnum, 4);
    ASSERT_EQ(h.smpnum, 3) << "a sample of 2 frames is not kept";
    const TXMSample& a = m->smp[0];
    EXPECT_STREQ(a.name, "file0.smp");
    EXPECT_STREQ(m->instr[0].name, "instrument 0");
    EXPECT_EQ(a.samplen, 400u);
    EXPECT_EQ(a.loopstart, 100u);
    EXPECT_EQ(a.looplen, 200u) << "the loop end is one past its last frame";
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.vol, 128);
    EXPECT_EQ(a.relnote, 12);
    EXPECT_EQ(a.pan, 128);
    ASSERT_NE(a.sample, nullptr);
    EXPECT_EQ(((const signed char*)a.sample)[1], 137 - 128) << "unsigned data";

    EXPECT_EQ(m->instr[1].samp, 0);
    EXPECT_STREQ(m->instr[1].name, "") << "a dropped slot leaves its instrument empty";
    EXPECT_EQ(m->instr[2].snum[0], 1) << "the next kept sample takes the free record";
    EXPECT_EQ(m->smp[1].looplen, 1u);
    EXPECT_EQ(m->smp[1].type, 0) << "a loop of one frame is none";
    ASSERT_NE(m->smp[2].sample, nullptr);
    // This sample starts at 400 + 2 + 50 = 452. Without passing over the two dropped bytes it
    // would start at 450, and index 1 would be the previous sample's last byte, 41 instead of 9.
    EXPECT_EQ(((const signed char*)m->smp[2].sample)[1], 137 - 128) << "the dropped sample's bytes are passed over";
}

TEST(LoaderGDM, Effects)
{
    // Effect 14 is split by its high nibble: 0x93 becomes effect 0x39 with operand 3. Volumes are
    // multiplied by four and capped, so 32 gives 128 and 64 gives 255. Effects without a
    // counterpart must come out as 0, 0.
    struct Case {
        unsigned effect, operand;
        zp_ubyte e, x;
    } cases[] = {
        {0, 0, 0, 0},       {0, 0x37, 0x20, 0x37}, {1, 5, 1, 5},         {7, 0x21, 7, 0x21},   {8, 3, 0, 0},
        {9, 8, 9, 8},       {11, 2, 11, 2},        {12, 32, 0x0C, 128},  {13, 0x10, 13, 0x10}, {14, 0x93, 0x39, 3},
        {14, 0x80, 0x38, 0}, {15, 4, 0x1C, 4},     {16, 0x47, 0x20, 0x47}, {17, 1, 0, 0},      {18, 3, 0x39, 3},
        {19, 64, 0x10, 255}, {20, 0x44, 0x4A, 0x44}, {21, 1, 0, 0},      {30, 1, 0, 0},        {31, 150, 0x16, 150},
    };
    for (const Case& c : cases) {
        // Neither value starts at 0, so an effect that is dropped without writing both outputs
        // fails the comparison.
        zp_ubyte e = 0xEE, x = 0xEE;
        LoaderGDM::convertEffect((zp_ubyte)c.effect, (zp_ubyte)c.operand, e, x);
        EXPECT_EQ(e, c.e) << c.effect;
        EXPECT_EQ(x, c.x) << c.effect;
    }
}

TEST(LoaderGDM, Patterns)
{
    // The high nibble is the octave and the low one the semitone: 0x45 is 4 * 12 + 5 = 53.
    GDMCell note{0, 0x45, 1};
    GDMCell slots{1, 0x00, 2, {{0, 12, 40}, {2, 15, 3}}};
    // The song has four channels, so this cell has to be read to its end and then dropped.
    GDMCell outside{6, 0x30, 1};
    GDMCell fourth{2, -1, 0, {{3, 31, 130}}};
    auto m = load(GDMFile({sample(10)}, {0, 1, 2}, {{{note, slots, outside}}, {{}, {note}}, {{}, {}, {fourth}}}, 4).bytes);
    const TXMPattern& p = m->phead[0];
    EXPECT_EQ(p.rows, 64);
    EXPECT_EQ(p.channum, 4);
    // The count is the highest slot used plus one, because a slot keeps its place: the pair of
    // slot k sits at bytes 2 + 2k and 3 + 2k of the cell.
    EXPECT_EQ(p.effnum, 3) << "slots 0 and 2 in use";
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[0], 53) << "octave 4, semitone 5, no further offset";
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[1], 1);
    const zp_ubyte* s = cellAt(*m, 0, 0, 1);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 2);
    EXPECT_EQ(s[2], 0x0C);
    EXPECT_EQ(s[3], XModule::vol64to255(40));
    EXPECT_EQ(s[4], 0) << "slot 1 stays empty";
    EXPECT_EQ(s[6], 0x1C);
    EXPECT_EQ(s[7], 3);

    EXPECT_EQ(m->phead[1].effnum, 1) << "a pattern without effects gets one empty slot";
    EXPECT_EQ(cellAt(*m, 1, 1, 0)[0], 53);
    EXPECT_EQ(m->phead[2].effnum, 4);
    EXPECT_EQ(cellAt(*m, 2, 2, 2)[8], 0x16);
    EXPECT_EQ(cellAt(*m, 2, 2, 2)[9], 130);
}

TEST(LoaderGDM, CutPatternData)
{
    // Rows beyond the data stay empty; lengths of 0 and 1 still move on.
    GDMFile f({sample(10)}, {0}, {{{{0, 0x40, 1}}}, {}});
    const uint32_t patterns = f.bytes[123] | f.bytes[124] << 8;
    // Two bytes for the length itself and three for the first cell, 20 40 01; the row end and
    // everything behind it fall outside.
    f.le16(patterns, 5);
    auto m = load(f.bytes);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[0], 48);
    // A length of 0 does not even cover its own two bytes, and 0xFFFF reaches far past the end of
    // the file. Both loads must still return 0.
    f.le16(patterns, 0);
    load(f.bytes);
    f.le16(patterns, 0xFFFF);
    load(f.bytes);
}

TEST(LoaderGDM, RealFilesAgreeWithLibopenmpt)
{
    expectTestdataAgreesWithPeer("gdm", XModule::ModuleTypeGDM, PeerFormat::GDM, true);
}

// The other tests take their expected values from the same reading of the format as the builder.
// Giving the built file to a second reader shows that the builder's layout holds up.
TEST(LoaderGDM, FixturesAreGenuineFiles)
{
    GDMSample s = sample(300);
    s.loopStart = 10, s.loopEnd = 200;
    // Semitones count from 1 (0x41 is C-4); libopenmpt reads a semitone 0 as the octave below's 16th.
    expectFixtureAgreesWithPeer(GDMFile({sample(100), sample(2), s}, {1, 0, 1},
                                        {{{{0, 0x41, 1}, {3, 0x52, 3, {{1, 12, 30}}}}, {}, {{1, 0x31, 1}}},
                                         {{}, {{2, 0x13, 1}}}})
                                    .bytes,
                                XModule::ModuleTypeGDM, PeerFormat::GDM, true);
}

TEST(LoaderGDM, DamagedRealFilesLoadOrFailCleanly)
{
    loadDamagedTestdataCopies("gdm");
}

TEST(LoaderGDM, LoadsAloneOrInsideALargerFileAlike)
{
    // The sample of one frame in the middle is too short to be kept, so renumbering and passing
    // over its byte are part of the comparison.
    GDMSample s = sample(300);
    s.loopStart = 100, s.loopEnd = 200;
    const std::vector<unsigned char> bytes = GDMFile({s, sample(1), sample(40)}, {0}, {{{{0, 0x41, 1, {{0, 12, 30}}}}}}).bytes;
    expectSameWhenEmbedded(bytes, XModule::ModuleTypeGDM);
    // Two silent renderings would also agree, so the song has to be heard.
    EXPECT_GT(renderPeak(bytes), 0) << "it plays";
}
