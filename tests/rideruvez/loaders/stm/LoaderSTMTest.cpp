/*
 * Builds Scream Tracker 2 modules byte by byte in memory, loads them with LoaderSTM and checks
 * what arrives in the XModule. STMFile lays out a whole file from lists of samples, orders and
 * cells, and a test may then overwrite single bytes or shorten the result before it goes to load
 * or identifyWith. The cell conversion is also called directly, since it needs no file. The last
 * tests compare real and built files with a second player, load damaged copies, and load one file
 * inside a larger one.
 */
#include "loaders/stm/LoaderSTM.h"

#include "support/CorpusPeer.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;

namespace {

// The defaults describe a sample without a loop: 0xFFFF as loop end means none, and 8448 is the
// tracker's rate for what the module counts as 8363 Hz.
struct STMSample {
    unsigned length = 0, loopStart = 0, loopEnd = 0xFFFF, volume = 64, c4rate = 8448;
    std::vector<unsigned char> data;
    // Leaves the data pointer unset and the data unwritten, while length and loop stay in the
    // header.
    bool noDataPointer = false;
};

// One stored cell of a pattern: row, channel and its four bytes.
struct STMCell {
    unsigned row, channel;
    // Note, then sample number times 8 plus the low three volume bits, then the higher volume bits
    // with the effect in the low nibble, then the operand. {0x31, 0x12, 0x40, 0x00} is octave 3
    // semitone 1, sample 2, volume 0x40 / 2 + 2 = 34.
    unsigned char bytes[4];
};

// Values climb by 7 and wrap at 256, so a byte tells its position: byte 5 is 35.
std::vector<unsigned char> wave(size_t n)
{
    std::vector<unsigned char> d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(i * 7);
    return d;
}

// An STM file: the given samples in the first slots, every other cell empty.
struct STMFile : ModuleBytes {
    // The layout is fixed up to the patterns: 48 header bytes, 31 sample headers of 32 bytes, 128
    // orders at 1040, and patterns of 1024 bytes from 1168. Sample data follows in the order of
    // the list.
    STMFile(const std::vector<STMSample>& samples, const std::vector<unsigned>& orders,
            const std::vector<std::vector<STMCell>>& patterns, const char* tag = "!Scream!")
    {
        text(0, "stm test").text(20, tag).u8(28, 0x1A).u8(29, 2).u8(30, 2).u8(31, 21);
        u8(32, 0x60).u8(33, patterns.size()).u8(34, 64);
        for (unsigned j = 0; j < 31; j++)
            text(48 + 32 * j, j < samples.size() ? "smp" + std::to_string(j) : std::string()).u8(48 + 32 * j + 22, 0);
        for (unsigned i = 0; i < 128; i++)
            u8(1040 + i, i < orders.size() ? orders[i] : 99);
        for (size_t p = 0; p < patterns.size(); p++) {
            const size_t at = 1168 + 1024 * p;
            // All 64 * 4 cells start as empty. Zero bytes would not do, because note byte 0 is a
            // real note; here 0xFF is no note, and 0x80 / 2 + 1 = 65 is above the highest volume
            // and means none.
            for (unsigned c = 0; c < 256; c++)
                raw(at + 4 * c, {0xFF, 0x01, 0x80, 0x00});
            for (const STMCell& c : patterns[p])
                raw(at + (c.row * 4 + c.channel) * 4, {c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]});
        }
        for (size_t j = 0; j < samples.size(); j++) {
            const STMSample& s = samples[j];
            const size_t h = 48 + 32 * j;
            le16(h + 16, s.length).le16(h + 18, s.loopStart).le16(h + 20, s.loopEnd);
            u8(h + 22, s.volume).le16(h + 24, s.c4rate);
            if (s.noDataPointer)
                continue;
            // The pointer is a 16-bit count of 16-byte paragraphs from the start of the file, so
            // the data must begin on such a boundary or the division would lose the remainder.
            const size_t at = align(16);
            le16(h + 14, at / 16);
            append(s.data);
        }
        // Pads the end of the file, so cutting bytes off the end removes some padding first.
        align(16);
    }
};

// The result code is expected, not asserted, so a wrong code fails the test but the module still
// comes back for further checks.
std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderSTM>(bytes, *m), want);
    return m;
}

STMSample plainSample(unsigned length)
{
    STMSample s;
    s.length = length;
    s.data = wave(length);
    return s;
}

} // namespace

TEST(LoaderSTM, Identification)
{
    STMFile f({}, {0}, {{}});
    EXPECT_STREQ(identifyWith<LoaderSTM>(f.bytes), "STM");
    EXPECT_STREQ(identifyWith<LoaderSTM>(STMFile({}, {0}, {{}}, "BMOD2STM").bytes), "STM");
    // Overwrites the tag in place: the comparison depends on case.
    f.text(20, "!scream!");
    EXPECT_EQ(identifyWith<LoaderSTM>(f.bytes), nullptr);
    EXPECT_EQ(identifyWith<LoaderSTM>(std::vector<unsigned char>(30, 0)), nullptr);

    // Scream Tracker Music Interface Kit files carry the tag too, and "SCRM" at 60.
    STMFile stmik({}, {0}, {{}});
    stmik.text(60, "SCRM");
    EXPECT_EQ(identifyWith<LoaderSTM>(stmik.bytes), nullptr);
    auto m = std::make_unique<XModule>();
    MemoryFile file(stmik.bytes);
    EXPECT_EQ(m->loadModule(file), Results::UnknownFormat) << "no reader takes it";
}

TEST(LoaderSTM, Header)
{
    STMFile f({}, {1, 0, 1}, {{}, {}}, "BMOD2STM");
    f.u8(34, 32);
    auto m = load(f.bytes);
    const TXMHeader& h = m->header;
    EXPECT_STREQ(h.name, "stm test");
    EXPECT_EQ(std::string(h.sig), "BMOD2STM");
    EXPECT_EQ(h.tempo, 6) << "the tempo byte's high nibble";
    EXPECT_EQ(h.bpm, 124);
    EXPECT_EQ(h.mainvol, 128);
    EXPECT_EQ(h.channum, 4);
    EXPECT_EQ(h.insnum, 31);
    EXPECT_EQ(h.smpnum, 0);
    EXPECT_EQ(h.patnum, 2);
    EXPECT_EQ(h.flags, HeaderFlags::VolumeSlidesOnFirstTick | HeaderFlags::ArpeggioSetsPeriod);
    EXPECT_EQ(h.ordnum, 3);
    EXPECT_EQ(h.ord[0], 1);
    EXPECT_EQ(h.ord[2], 1);
    EXPECT_STREQ(h.tracker, "Screamtracker 2");
    EXPECT_EQ(h.pan[0], 64);
    EXPECT_EQ(h.pan[1], 192);

    EXPECT_EQ(load(STMFile({}, {}, {{}}).bytes)->header.ordnum, 0) << "99 first ends the list at once";
    // With no 99 in any of the 128 places, the count has to stop at the size of the list.
    std::vector<unsigned> full(128, 0);
    EXPECT_EQ(load(STMFile({}, full, {{}}).bytes)->header.ordnum, 128);
}

TEST(LoaderSTM, Samples)
{
    STMSample looped = plainSample(1000);
    // The loop end lies 400 bytes beyond the sample's end, and the rate is twice the tracker's
    // own, one octave up.
    looped.loopStart = 600, looped.loopEnd = 1400, looped.volume = 32, looped.c4rate = 8448 * 2;
    STMSample noLoop = plainSample(100);
    noLoop.loopStart = 10, noLoop.loopEnd = 0;
    STMSample inside = plainSample(100);
    inside.loopStart = 10, inside.loopEnd = 30, inside.volume = 80;
    STMSample noPointer = plainSample(64);
    noPointer.loopStart = 0, noPointer.loopEnd = 64, noPointer.noDataPointer = true;
    // Six headers give five samples. The one of 31 bytes takes no number, so later samples move
    // down by one: slot 2 gets sample 1 and slot 5 gets sample 4.
    auto m = load(STMFile({looped, plainSample(31), plainSample(32), noLoop, inside, noPointer}, {0}, {{}}).bytes);
    const TXMHeader& h = m->header;
    ASSERT_EQ(h.smpnum, 5) << "length 31 is dropped, 32 is kept";
    EXPECT_EQ(m->instr[1].samp, 0);
    EXPECT_STREQ(m->instr[1].name, "smp1") << "a dropped sample keeps its instrument's name";
    EXPECT_EQ(m->instr[2].snum[60], 1);
    EXPECT_EQ(m->instr[5].snum[0], 4);

    const TXMSample& a = m->smp[0];
    EXPECT_STREQ(a.name, "smp0");
    EXPECT_EQ(a.samplen, 1000u);
    EXPECT_EQ(a.loopstart, 600u);
    EXPECT_EQ(a.looplen, 400u) << "the loop is cut to the sample";
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.vol, 128);
    EXPECT_EQ(a.relnote, 12) << "16896 Hz in the tracker's count is 16726";
    EXPECT_EQ(a.finetune, 0);
    EXPECT_EQ(a.flags, TXMSample::TakesVolume);
    EXPECT_EQ(a.pan, 128);
    EXPECT_EQ(((const zp_ubyte*)a.sample)[5], 35);

    EXPECT_EQ(m->smp[1].samplen, 32u);
    EXPECT_EQ(m->smp[1].type, 0) << "loop word 0xFFFF: no loop";
    EXPECT_EQ(m->smp[2].type, 0) << "loop word 0: no loop";
    EXPECT_EQ(m->smp[2].looplen, 0u);
    EXPECT_EQ(m->smp[3].loopstart, 10u);
    EXPECT_EQ(m->smp[3].looplen, 20u);
    EXPECT_EQ(m->smp[3].vol, 255) << "volumes above 64 count as 64";
    EXPECT_EQ(m->smp[0].relnote, 12);

    const TXMSample& np = m->smp[4];
    EXPECT_EQ(np.samplen, 0u) << "no data pointer: nothing to play";
    EXPECT_EQ(np.looplen, 0u);
    EXPECT_EQ(np.type, 0);
    EXPECT_EQ(np.sample, nullptr);
}

// The loop word is where the loop ends: a real song whose loop ends before
// the sample does loops there, not past it.
TEST(LoaderSTM, TheLoopWordIsTheLoopEnd)
{
    struct Case {
        unsigned loopStart, loopEnd;
        zp_uint32 start, length;
        zp_ubyte type;
    } cases[] = {
        {100, 300, 100, 200, 1},   // ends inside the sample
        {0, 1000, 0, 1000, 1},     // at its end: both readings agree
        {400, 1000, 400, 600, 1},
        {900, 2000, 900, 100, 1},  // past its end: cut to it
        {300, 300, 300, 0, 0},     // a loop that ends where it starts is none
        {500, 200, 500, 0, 0},     // and one that ends before
        {1200, 1500, 0, 0, 0},     // a loop outside the sample is none
    };
    for (const Case& c : cases) {
        STMSample s = plainSample(1000);
        s.loopStart = c.loopStart, s.loopEnd = c.loopEnd;
        auto m = load(STMFile({s}, {0}, {{}}).bytes);
        const TXMSample& x = m->smp[0];
        EXPECT_EQ(x.looplen, c.length) << c.loopStart << ".." << c.loopEnd;
        EXPECT_EQ(x.type & 3, c.type) << c.loopStart << ".." << c.loopEnd;
        // The start matters only for a loop, so it is not compared in the three cases without one.
        if (c.type) {
            EXPECT_EQ(x.loopstart, c.start) << c.loopStart << ".." << c.loopEnd;
        }
    }
}

// The high nibble of the note byte is the octave and the low one the semitone: 0x20 gives 2 * 12 +
// 0 + 25 = 49. The output is note, sample and two effect slots of two bytes, with the volume in
// the first and the command in the second.
TEST(LoaderSTM, Cells)
{
    struct Case {
        unsigned char in[4];
        zp_ubyte out[6];
    } cases[] = {
        {{0x20, 0x09, 0x80, 0x00}, {49, 1, 0, 0, 0, 0}},          // C-2 (the module's C-4), volume 65: none
        {{0xFF, 0x01, 0x80, 0x00}, {0, 0, 0, 0, 0, 0}},           // empty
        {{0x31, 0x12, 0x40, 0x00}, {62, 2, 0x0C, XModule::vol64to255(34), 0, 0}},
        {{0xFF, 0x00, 0x80, 0x00}, {0, 0, 0x0C, 255, 0, 0}},      // volume 64
        {{0xFF, 0x00, 0x00, 0x00}, {0, 0, 0x0C, 0, 0, 0}},        // volume 0
        {{0x9B, 0x01, 0x80, 0x00}, {144, 0, 0, 0, 0, 0}},         // past the table, unchecked
        {{0xFF, 0x01, 0x81, 0x40}, {0, 0, 0, 0, 0x1C, 4}},        // A40: speed 4
        {{0xFF, 0x01, 0x80, 0x37}, {0, 0, 0, 0, 0x20, 0x37}},     // arpeggio
        {{0xFF, 0x01, 0x82, 0x02}, {0, 0, 0, 0, 0x0B, 2}},        // B: position jump
        {{0xFF, 0x01, 0x83, 0x10}, {0, 0, 0, 0, 0x0D, 0x10}},     // C
        {{0xFF, 0x01, 0x84, 0x0F}, {0, 0, 0, 0, 0x49, 0x0F}},     // D
        {{0xFF, 0x01, 0x85, 0x21}, {0, 0, 0, 0, 0x48, 0x21}},     // E
        {{0xFF, 0x01, 0x86, 0x21}, {0, 0, 0, 0, 0x47, 0x21}},     // F
        {{0xFF, 0x01, 0x87, 0x09}, {0, 0, 0, 0, 0x03, 0x09}},     // G
        {{0xFF, 0x01, 0x88, 0x44}, {0, 0, 0, 0, 0x04, 0x44}},     // H
        {{0xFF, 0x01, 0x89, 0x21}, {0, 0, 0, 0, 0x1D, 0x21}},     // I
        {{0xFF, 0x01, 0x8A, 0x47}, {0, 0, 0, 0, 0x20, 0x47}},     // J
        {{0xFF, 0x01, 0x8B, 0x01}, {0, 0, 0, 0, 0x06, 0x01}},     // K
        {{0xFF, 0x01, 0x8C, 0x10}, {0, 0, 0, 0, 0x05, 0x10}},     // L
        {{0xFF, 0x01, 0x8D, 0x22}, {0, 0, 0, 0, 0x07, 0x22}},     // M
        {{0xFF, 0x01, 0x8E, 0x80}, {0, 0, 0, 0, 0x09, 0x80}},     // N
        {{0xFF, 0x01, 0x8F, 0x80}, {0, 0, 0, 0, 0x09, 0x80}},     // O
    };
    for (const Case& c : cases) {
        zp_ubyte cell[6] = {};
        LoaderSTM::convertCell(c.in, cell);
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(cell[i], c.out[i]) << std::hex << (int)c.in[0] << " " << (int)c.in[1] << " " << (int)c.in[2]
                                         << " " << (int)c.in[3] << " byte " << i;
    }

    // Row 5, channel 3 is cell 5 * 4 + 3 = 23 and lies 92 bytes into the pattern; 0x18 / 8 is
    // sample 3. The neighbour at channel 2 must stay empty.
    auto m = load(STMFile({}, {0}, {{{5, 3, {0x20, 0x18, 0x80, 0x00}}}}).bytes);
    ASSERT_NE(m->phead[0].patdata, nullptr);
    EXPECT_EQ(m->phead[0].rows, 64);
    EXPECT_EQ(m->phead[0].channum, 4);
    EXPECT_EQ(m->phead[0].effnum, 2);
    EXPECT_EQ(cellAt(*m, 0, 5, 3)[0], 49);
    EXPECT_EQ(cellAt(*m, 0, 5, 3)[1], 3);
    EXPECT_EQ(cellAt(*m, 0, 5, 2)[0], 0);
}

TEST(LoaderSTM, ACutFileLeavesItsMissingRowsEmpty)
{
    STMFile f({}, {0}, {{{0, 0, {0x20, 0x08, 0x80, 0x00}}}});
    // 100 bytes are 25 cells, so rows 0 to 5 are whole and the cut falls in row 6. Row 63 is far
    // beyond it.
    f.bytes.resize(1168 + 100);
    auto m = load(f.bytes);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[0], 49);
    EXPECT_EQ(cellAt(*m, 0, 63, 3)[0], 0) << "not a C-0 from zero bytes";
    EXPECT_EQ(cellAt(*m, 0, 63, 3)[2], 0);

    STMSample s = plainSample(500);
    STMFile g({s}, {0}, {{}});
    // The 500 data bytes are followed by 12 bytes of padding up to 512, so taking 300 off the file
    // leaves 212 of them, within the bound of 216.
    g.bytes.resize(g.size() - 300);
    auto n = load(g.bytes);
    EXPECT_LE(n->smp[0].samplen, 500u - 300u + 16u);
    EXPECT_GT(n->smp[0].samplen, 0u);
}

TEST(LoaderSTM, RealFilesAgreeWithLibopenmpt)
{
    expectTestdataAgreesWithPeer("stm", XModule::ModuleTypeSTM, PeerFormat::STM);
}

TEST(LoaderSTM, FixturesAreGenuineFiles)
{
    STMSample s = plainSample(200);
    s.loopStart = 20, s.loopEnd = 120;
    expectFixtureAgreesWithPeer(
        STMFile({s, plainSample(40)}, {1, 0, 1},
                {{{0, 0, {0x20, 0x08, 0x80, 0x00}}, {3, 2, {0x31, 0x10, 0x40, 0x00}}}, {{63, 3, {0x42, 0x08, 0x81, 0x30}}}})
            .bytes,
        XModule::ModuleTypeSTM, PeerFormat::STM);
}

TEST(LoaderSTM, DamagedRealFilesLoadOrFailCleanly)
{
    loadDamagedTestdataCopies("stm");
}

TEST(LoaderSTM, LoadsAloneOrInsideALargerFileAlike)
{
    // Data pointers count from the module's first byte, so a reader that took them from the start
    // of the enclosing file would find other bytes.
    STMSample s = plainSample(300);
    s.loopStart = 100, s.loopEnd = 300;
    expectSameWhenEmbedded(STMFile({s}, {0}, {{{1, 1, {0x20, 0x08, 0x84, 0x0F}}}}).bytes, XModule::ModuleTypeSTM);
}
