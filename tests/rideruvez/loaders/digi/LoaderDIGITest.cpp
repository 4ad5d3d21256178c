/*
 * Builds DIGI Booster modules in memory, loads them through LoaderDIGI and checks the resulting
 * XModule. DIGIFile takes a whole song in its constructor and lays it out as a header with tables
 * at fixed offsets, then the patterns, plain or packed, then the sample data. Nothing in the file
 * says where the samples begin, so they load correctly only if each pattern was stepped over by
 * its exact size. Tests that need an odd header overwrite single bytes afterwards. Cell conversion
 * is tested directly through convertCell, the rest through load().
 */
#include "loaders/digi/LoaderDIGI.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace zt_test;

namespace {

// The slot is the sample's place in the header tables, 0 to 30; slots not named stay zero. Length
// and loop are in bytes and are written as given, so they must match the data where a test wants a
// consistent file.
struct DIGISample {
    unsigned slot = 0;
    uint32_t length = 0, loopStart = 0, loopLength = 0;
    unsigned volume = 64, finetune = 0;
    std::vector<unsigned char> data;
};

// A pattern: (row, channel) -> 4 cell bytes. `packedSize` replaces the size
// word of a packed pattern when set (its cells are then left out).
struct DIGIPattern {
    // The key order, row before channel, is the order in which packed cells have to be written, so
    // a map saves sorting them. Plain patterns place each cell by its key instead.
    std::map<std::pair<unsigned, unsigned>, std::vector<unsigned char>> cells;
    int packedSize = -1;
};

// The instrument is split over the high nibbles of bytes 0 and 2. Period 428 (0x1AC), instrument
// 0x1F, effect 0xC and operand 0x20 give 11 AC FC 20. The period must stay below 0x1000 and the
// effect below 0x10, or they spill into the instrument's bits.
std::vector<unsigned char> modCell(unsigned period, unsigned instrument, unsigned effect = 0, unsigned operand = 0)
{
    return {(unsigned char)((instrument & 0xF0) | (period >> 8)), (unsigned char)(period & 0xFF),
            (unsigned char)((instrument & 0x0F) << 4 | effect), (unsigned char)operand};
}

// Repeats the 16 steps 0, 8, up to 120, which stay positive as signed bytes; index 2 holds 16, the
// value several tests look for.
std::vector<unsigned char> wave(size_t n)
{
    std::vector<unsigned char> d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)((i % 16) * 8);
    return d;
}

struct DIGIFile : ModuleBytes {
    DIGIFile(const std::vector<DIGISample>& samples, const std::vector<unsigned>& orders, unsigned channels,
             const std::vector<DIGIPattern>& patterns, bool packed)
    {
        text(0, "DIGI Booster module").u8(19, 0).text(20, "V1.6").u8(24, 0x16).u8(25, channels).u8(26, packed);
        // Both counts are stored minus one, so neither list may be empty.
        u8(46, patterns.size() - 1).u8(47, orders.size() - 1);
        // The order table has 128 entries whatever the song length, and unused ones are zero.
        for (unsigned i = 0; i < 128; i++)
            u8(48 + i, i < orders.size() ? orders[i] : 0);
        for (const DIGISample& s : samples) {
            // The tables have 31 entries each and touch: 176 + 4 * 31 = 300, then 424 and 548,
            // byte tables at 548 and 579, the song name at 610 and the sample names from 642 in
            // steps of 30.
            be32(176 + 4 * s.slot, s.length).be32(300 + 4 * s.slot, s.loopStart).be32(424 + 4 * s.slot, s.loopLength);
            u8(548 + s.slot, s.volume).u8(579 + s.slot, s.finetune);
            text(642 + 30 * s.slot, "sample " + std::to_string(s.slot));
        }
        text(610, "digi test");
        // 642 + 30 * 31 = 1572 is where the patterns start. Without this a file with few samples
        // would be too short and its patterns would begin inside the name table.
        reserve(1572);
        for (const DIGIPattern& p : patterns) {
            if (!packed) {
                const size_t at = size();
                // 64 rows of 4 bytes make 256 bytes for each channel. Cells are stored channel by
                // channel, so row 0 of channel 2 is at 2 * 64 * 4 = 512. Reserving first leaves
                // the unset cells zero.
                reserve(at + channels * 256);
                for (const auto& c : p.cells)
                    raw(at + (c.first.second * 64 + c.first.first) * 4, c.second);
                continue;
            }
            // A packed pattern starts with one mask byte for each of the 64 rows, channel 0 in the
            // top bit, and only the cells marked there follow.
            std::vector<unsigned char> masks(64, 0), cells;
            for (const auto& c : p.cells)   // ordered by row, then channel
                masks[c.first.first] |= (unsigned char)(0x80 >> c.first.second);
            for (const auto& c : p.cells)
                cells.insert(cells.end(), c.second.begin(), c.second.end());
            const size_t at = size();
            // Writes the requested size word and 64 zero bytes, whatever that size claims, which
            // is the form the size test needs.
            if (p.packedSize >= 0) {
                be16(at, p.packedSize);
                reserve(at + 2 + 64);
                continue;
            }
            // The size covers the masks and the cells but not the word itself: a pattern with two
            // cells stores 72.
            be16(at, 64 + cells.size());
            append(masks);
            append(cells);
        }
        // The data carries no slot number, so the samples must be passed in ascending slot order
        // to match the order in which they are read back.
        for (const DIGISample& s : samples)
            append(s.data);
    }
};

std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderDIGI>(bytes, *m), want);
    return m;
}

DIGISample sample(unsigned slot, uint32_t length, uint32_t loopStart = 0, uint32_t loopLength = 0)
{
    DIGISample s;
    s.slot = slot, s.length = length, s.loopStart = loopStart, s.loopLength = loopLength, s.data = wave(length);
    return s;
}

} // namespace

TEST(LoaderDIGI, Identification)
{
    DIGIFile f({}, {0}, 4, {DIGIPattern()}, false);
    EXPECT_STREQ(identifyWith<LoaderDIGI>(f.bytes), "DIGI");
    // Replaces the zero that ends the signature text, leaving the visible characters as they were.
    f.u8(19, ' ');
    EXPECT_EQ(identifyWith<LoaderDIGI>(f.bytes), nullptr) << "the text ends with a zero";
}

// A header and zeros where its patterns should be, or a head cut before
// them, loaded as minutes of silence; xmp refuses them, openmpt123 plays
// silence. The header with its first pattern is a song to both.
TEST(LoaderDIGI, AFileThatHoldsNothingToPlayIsNoSong)
{
    ModuleBytes header;
    header.text(0, "DIGI Booster module").text(20, "V1.7").u8(24, 0x17).u8(25, 4);
    // The pattern data would start at 1572, so a file of that size has none of it. One byte more
    // is enough to count as a song, although a full plain pattern of four channels takes 1024.
    struct Case {
        size_t size;
        bool song;
    } cases[] = {{610, false}, {1572, false}, {1573, true}, {4096, true}};
    for (const Case& c : cases) {
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(loadWith<LoaderDIGI>(withZeros(header.bytes, c.size), *m), c.song ? Results::Success : Results::Corrupt)
            << c.size;
    }
    if (!expectTestdataHeadCuts("digi", "yyde2.digi", {{1000, false}, {1574, false}, {2000, true}}))
        GTEST_SKIP() << "no test data in " << testdataDir();
}

TEST(LoaderDIGI, Header)
{
    auto m = load(DIGIFile({}, {1, 0, 1}, 4, {DIGIPattern(), DIGIPattern()}, false).bytes);
    const TXMHeader& h = m->header;
    // The signature field keeps the first 16 characters of the 19 in the file.
    EXPECT_EQ(std::string(h.sig), "DIGI Booster mod");
    EXPECT_STREQ(h.name, "digi test");
    EXPECT_EQ(h.ordnum, 3);
    EXPECT_EQ(h.ord[2], 1);
    EXPECT_EQ(h.patnum, 2);
    EXPECT_EQ(h.channum, 4);
    // The format has 31 instrument slots, and they are all there even though this file has no
    // samples.
    EXPECT_EQ(h.insnum, 31);
    EXPECT_EQ(h.tempo, 6);
    EXPECT_EQ(h.bpm, 125);
    EXPECT_EQ(h.mainvol, 255);
    EXPECT_STREQ(h.tracker, "Digibooster");
    EXPECT_EQ(h.pan[3], 192);
    EXPECT_EQ(m->phead[1].effnum, 1);

    // Each case changes one header byte. Byte 24 is accepted from 0x10 to 0x17, and byte 25, the
    // channel count, from 1 to 8. Byte 47 holds the order count minus one, so 200 asks for 201
    // orders and is cut to the table's 128.
    struct Case {
        size_t at;
        unsigned value;
        zp_sint32 result;
    } cases[] = {
        {24, 0x0F, Results::Unsupported}, {24, 0x18, Results::Unsupported}, {24, 0x10, Results::Success},
        {24, 0x17, Results::Success},     {25, 0, Results::Corrupt},        {25, 9, Results::Corrupt},
        {25, 8, Results::Success},        {25, 1, Results::Success},        {47, 200, Results::Success},
    };
    for (const Case& c : cases) {
        DIGIFile g({}, {0}, 4, {DIGIPattern()}, false);
        g.u8(c.at, c.value);
        auto n = load(g.bytes, c.result);
        if (c.at == 47) {
            EXPECT_EQ(n->header.ordnum, 128) << "the order list holds 128";
        }
    }
}

TEST(LoaderDIGI, Samples)
{
    DIGISample tuned = sample(4, 100);
    tuned.finetune = 0x0F, tuned.volume = 32;
    // Slots 0, 4, 9 and 30 are packed into samples 0 to 3, while instruments keep their slot
    // numbers; instrument 30 thus points at sample 3.
    auto m = load(DIGIFile({sample(0, 1000, 100, 400), tuned, sample(9, 100, 40, 0), sample(30, 50, 60, 10)}, {0}, 4,
                           {DIGIPattern()}, false)
                      .bytes);
    const TXMHeader& h = m->header;
    ASSERT_EQ(h.smpnum, 4);
    EXPECT_EQ(m->instr[1].samp, 0);
    EXPECT_EQ(m->instr[4].snum[0], 1);
    EXPECT_EQ(m->instr[30].snum[0], 3);
    EXPECT_STREQ(m->instr[4].name, "sample 4");
    const TXMSample& a = m->smp[0];
    EXPECT_STREQ(a.name, "sample 0");
    EXPECT_EQ(a.samplen, 1000u);
    EXPECT_EQ(a.loopstart, 100u) << "bytes, unscaled";
    EXPECT_EQ(a.looplen, 400u);
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.vol, 255);
    EXPECT_EQ(a.flags, TXMSample::TakesVolume);
    EXPECT_EQ(a.pan, 128);
    EXPECT_EQ(((const zp_sbyte*)a.sample)[1], 8);
    // The finetune is a signed nibble scaled by 16: 0x0F is -1 and gives -16.
    EXPECT_EQ(m->smp[1].finetune, -16);
    EXPECT_EQ(m->smp[1].vol, 128);
    EXPECT_EQ(m->smp[2].type, 0) << "loop length 0: no loop";
    // The loop runs from 60 to 70 in a sample of 50 bytes, so it is switched off and the sample
    // itself is kept.
    EXPECT_EQ(m->smp[3].type, 0) << "a loop past the sample";
    EXPECT_EQ(((const zp_sbyte*)m->smp[3].sample)[2], 16) << "the data in sample order";
}

TEST(LoaderDIGI, Cells)
{
    // The input is a raw file cell and the output is note, instrument, effect and operand. Slides
    // without an operand are dropped, but 5 and 6 with operand 0 still carry on the portamento or
    // vibrato and turn into 3 and 4. Volume is multiplied by 4 and capped, so 0x50 gives 255 and
    // not 320.
    struct Case {
        std::vector<unsigned char> in;
        zp_ubyte out[4];
    } cases[] = {
        {modCell(428, 1), {49, 1, 0, 0}},
        {modCell(0, 0x1F, 0, 0x37), {0, 0x1F, 0x20, 0x37}},
        {modCell(428, 0x55), {49, 0x15, 0, 0}},   // of the first byte's high nibble only bit 4 is the instrument's
        {modCell(428, 0xE1), {49, 0x01, 0, 0}},
        {modCell(0, 0, 1, 0), {0, 0, 0, 0}},
        {modCell(0, 0, 1, 5), {0, 0, 0x01, 5}},
        {modCell(0, 0, 2, 0), {0, 0, 0, 0}},
        {modCell(0, 0, 2, 5), {0, 0, 0x02, 5}},
        {modCell(0, 0, 0xA, 0), {0, 0, 0, 0}},
        {modCell(0, 0, 0xA, 0x40), {0, 0, 0x0A, 0x40}},
        {modCell(0, 0, 3, 0), {0, 0, 0x03, 0}},
        {modCell(0, 0, 4, 0x44), {0, 0, 0x04, 0x44}},
        {modCell(0, 0, 5, 0), {0, 0, 0x03, 0}},
        {modCell(0, 0, 5, 0x12), {0, 0, 0x05, 0x12}},
        {modCell(0, 0, 6, 0), {0, 0, 0x04, 0}},
        {modCell(0, 0, 6, 0x21), {0, 0, 0x06, 0x21}},
        {modCell(0, 0, 7, 0x33), {0, 0, 0x07, 0x33}},
        {modCell(0, 0, 8, 0x80), {0, 0, 0, 0}},
        {modCell(0, 0, 9, 0x10), {0, 0, 0x09, 0x10}},
        {modCell(0, 0, 0xB, 2), {0, 0, 0x0B, 2}},
        {modCell(0, 0, 0xC, 0x20), {0, 0, 0x0C, 128}},
        {modCell(0, 0, 0xC, 0x50), {0, 0, 0x0C, 255}},
        {modCell(0, 0, 0xD, 0x10), {0, 0, 0x0D, 0x10}},
        {modCell(0, 0, 0xE, 0x35), {0, 0, 0x4F, 1}},
        {modCell(0, 0, 0xE, 0x42), {0, 0, 0x51, 0}},
        {modCell(0, 0, 0xE, 0x50), {0, 0, 0x50, 0}},
        {modCell(0, 0, 0xE, 0x51), {0, 0, 0x50, 255}},
        {modCell(0, 0, 0xE, 0x57), {0, 0, 0x35, 7}},
        {modCell(0, 0, 0xE, 0x83), {0, 0, 0, 0}},
        {modCell(0, 0, 0xE, 0x93), {0, 0, 0, 0}},
        {modCell(0, 0, 0xE, 0x62), {0, 0, 0x36, 2}},
        {modCell(0, 0, 0xE, 0xC3), {0, 0, 0x3C, 3}},
        {modCell(0, 0, 0xF, 0x7D), {0, 0, 0x0F, 0x7D}},
    };
    for (const Case& c : cases) {
        // Filled with a value that no case expects, so a byte that convertCell leaves unwritten
        // shows up, also where the expected result is zero.
        zp_ubyte cell[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        LoaderDIGI::convertCell(c.in.data(), cell);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(cell[i], c.out[i]) << std::hex << (int)c.in[0] << " " << (int)c.in[1] << " " << (int)c.in[2] << " "
                                         << (int)c.in[3] << " byte " << i;
    }
}

TEST(LoaderDIGI, PlainAndPackedPatterns)
{
    // The last cell, row 63 of channel 3, reaches the end of a plain pattern. The pattern is
    // stored twice, so a wrong size for the first one displaces the second and the sample behind
    // it.
    DIGIPattern p;
    p.cells[{0, 0}] = modCell(428, 1);
    p.cells[{0, 2}] = modCell(214, 2, 0xC, 0x20);
    p.cells[{63, 3}] = modCell(856, 3);
    for (bool packed : {false, true}) {
        auto m = load(DIGIFile({sample(0, 10)}, {0}, 4, {p, p}, packed).bytes);
        for (int pat : {0, 1}) {
            EXPECT_EQ(cellAt(*m, pat, 0, 0)[0], 49) << packed;
            // Half the period is an octave up: 428 is note 49, 214 is 49 + 12 = 61 and 856 is 49 -
            // 12 = 37.
            EXPECT_EQ(cellAt(*m, pat, 0, 2)[0], 61) << packed;
            EXPECT_EQ(cellAt(*m, pat, 0, 2)[1], 2) << packed;
            EXPECT_EQ(cellAt(*m, pat, 0, 2)[3], 128) << packed;
            EXPECT_EQ(cellAt(*m, pat, 0, 1)[0], 0) << packed;
            EXPECT_EQ(cellAt(*m, pat, 63, 3)[0], 37) << packed;
        }
        EXPECT_EQ(m->smp[0].samplen, 10u) << "the data follows the patterns";
        EXPECT_EQ(((const zp_sbyte*)m->smp[0].sample)[2], 16) << packed;
    }

    // Row mask 0xA0 with 4 channels: cells for channels 0 and 2 follow in that order.
    DIGIPattern q;
    q.cells[{5, 0}] = modCell(428, 1);
    q.cells[{5, 2}] = modCell(214, 2);
    auto n = load(DIGIFile({}, {0}, 4, {q}, true).bytes);
    EXPECT_EQ(cellAt(*n, 0, 5, 0)[0], 49);
    EXPECT_EQ(cellAt(*n, 0, 5, 2)[0], 61);
}

TEST(LoaderDIGI, PackedSizes)
{
    DIGIPattern zero, after;
    // The second pattern and the sample behind it are there to show how far the loader moved on
    // after the size of 0.
    zero.packedSize = 0;
    after.cells[{1, 1}] = modCell(428, 1);
    auto m = load(DIGIFile({sample(0, 10)}, {0, 1}, 4, {zero, after}, true).bytes);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[0], 0) << "size 0: empty";
    EXPECT_EQ(cellAt(*m, 1, 1, 1)[0], 49) << "size 0 takes the word and 64 bytes";
    EXPECT_EQ(m->smp[0].samplen, 10u);
    // A packed pattern needs at least its 64 mask bytes, so a size from 1 to 63 cannot be right
    // and the file is refused. Both ends of that range are tried.
    for (int size : {1, 63}) {
        DIGIPattern bad;
        bad.packedSize = size;
        load(DIGIFile({}, {0}, 4, {bad}, true).bytes, Results::Unsupported);
    }
}

TEST(LoaderDIGI, PatternLoopsMoveIntoOneChannel)
{
    // Writes effect E6x: count 0 marks the start of the loop and a higher count its end with that
    // many repeats. The count must fit in four bits.
    auto loopAt = [](DIGIPattern& p, unsigned row, unsigned channel, unsigned count) {
        p.cells[{row, channel}] = modCell(0, 0, 0xE, 0x60 | count);
    };
    // Start in channel 1 at row 4, end in channel 3 at row 12, channel 0 free in both rows.
    DIGIPattern apart;
    loopAt(apart, 4, 1, 0);
    loopAt(apart, 12, 3, 2);
    apart.cells[{4, 3}] = modCell(428, 1);
    // Both in one row: removed.
    DIGIPattern sameRow;
    loopAt(sameRow, 7, 0, 0);
    loopAt(sameRow, 7, 2, 3);
    // No channel free in both rows: nothing moves.
    DIGIPattern full;
    loopAt(full, 2, 0, 0);
    loopAt(full, 9, 1, 1);
    // Together with the loop commands, these cells leave each channel occupied in one of the two
    // rows: 0 and 1 in both, 2 in row 2 and 3 in row 9.
    full.cells[{2, 1}] = modCell(0, 0, 0xC, 10);
    full.cells[{9, 0}] = modCell(0, 0, 0xC, 10);
    full.cells[{2, 2}] = modCell(0, 0, 0xC, 10);
    full.cells[{9, 3}] = modCell(0, 0, 0xC, 10);
    // Already in one channel: kept.
    DIGIPattern together;
    loopAt(together, 1, 2, 0);
    loopAt(together, 8, 2, 1);
    auto m = load(DIGIFile({}, {0}, 4, {apart, sameRow, full, together}, false).bytes);
    // Reads the effect and operand of a loaded cell as ints, so that they compare and print as
    // numbers and not as characters.
    auto effect = [&m](int p, int r, int c) { return std::make_pair((int)cellAt(*m, p, r, c)[2], (int)cellAt(*m, p, r, c)[3]); };
    // Conversion turns E6x into effect 0x36 with x as operand, so a loop start appears as 0x36, 0.
    const std::pair<int, int> none{0, 0}, start{0x36, 0};
    EXPECT_EQ(effect(0, 4, 0), start);
    EXPECT_EQ(effect(0, 12, 0), std::make_pair(0x36, 2));
    // The old places must be emptied as well, otherwise the loop would exist twice.
    EXPECT_EQ(effect(0, 4, 1), none);
    EXPECT_EQ(effect(0, 12, 3), none);
    EXPECT_EQ(effect(1, 7, 0), none);
    EXPECT_EQ(effect(1, 7, 2), none);
    EXPECT_EQ(effect(2, 2, 0), start);
    EXPECT_EQ(effect(2, 9, 1), std::make_pair(0x36, 1));
    EXPECT_EQ(effect(2, 2, 3), none);
    EXPECT_EQ(effect(3, 1, 2), start);
    EXPECT_EQ(effect(3, 8, 2), std::make_pair(0x36, 1));
}

TEST(LoaderDIGI, RealFileAgreesWithLibopenmpt)
{
    expectTestdataAgreesWithPeer("digi", XModule::ModuleTypeDIGI, PeerFormat::DIGI, true);
}

TEST(LoaderDIGI, FixturesAreGenuineFiles)
{
    DIGIPattern p, q;
    p.cells[{0, 0}] = modCell(428, 1);
    p.cells[{0, 2}] = modCell(214, 2, 0xC, 0x20);
    p.cells[{63, 3}] = modCell(856, 1, 0xE, 0x62);
    q.cells[{10, 1}] = modCell(320, 2, 0xA, 0x0F);
    // The high nibble 6 does not have bit 4 set, so this cell plays instrument 1, a case in which
    // the upper bits have to be ignored.
    q.cells[{11, 1}] = modCell(320, 0x61);
    // The same song is written in both layouts, and the trace names the one that failed.
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "plain");
        expectFixtureAgreesWithPeer(DIGIFile({sample(0, 300, 20, 200), sample(1, 100)}, {0, 1, 0}, 4, {p, q}, packed).bytes,
                                    XModule::ModuleTypeDIGI, PeerFormat::DIGI, true);
    }
}

TEST(LoaderDIGI, DamagedRealFileLoadsOrFailsCleanly)
{
    loadDamagedTestdataCopies("digi");
}

TEST(LoaderDIGI, LoadsAloneOrInsideALargerFileAlike)
{
    DIGIPattern p;
    p.cells[{0, 0}] = modCell(428, 1);
    // Both layouts are tried because they are stepped over differently: a plain pattern by a size
    // worked out from the channel count, a packed one by the size word in front of it.
    for (bool packed : {false, true})
        expectSameWhenEmbedded(DIGIFile({sample(0, 300, 20, 200)}, {0}, 4, {p}, packed).bytes, XModule::ModuleTypeDIGI);
}
