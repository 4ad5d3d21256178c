/*
 * Checks LoaderSFX against small SoundFX modules made by the shared SfxFile helper: first which
 * headers it recognises, then how tempo, orders, samples and pattern cells come out in the
 * XModule. Tests patch the header at fixed offsets: fifteen 4-byte sample lengths from 0, the tag
 * at 60, the order count at 530, the order table at 532 and patterns from 660. The local load
 * expects success, while identification is tested apart from it.
 */
#include "loaders/sfx/LoaderSFX.h"

#include "support/AmigaModules.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;

namespace {

std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderSFX>(bytes, *m), 0);
    return m;
}

} // namespace

TEST(LoaderSFX, Identification)
{
    SfxFile f(1);
    EXPECT_STREQ(identifyWith<LoaderSFX>(f.bytes), "SFX");
    // The length of sample slot 7, stored big-endian. 0x20000 bytes is the largest length
    // accepted; one byte more and the file is no longer recognised.
    f.be32(4 * 7, 0x20000);
    EXPECT_STREQ(identifyWith<LoaderSFX>(f.bytes), "SFX");
    f.be32(4 * 7, 0x20001);
    EXPECT_EQ(identifyWith<LoaderSFX>(f.bytes), nullptr);
    SfxFile g(1);
    g.text(60, "SONH");
    EXPECT_EQ(identifyWith<LoaderSFX>(g.bytes), nullptr);
    // A delay word shorter than both openmpt123 and xmp take (zeros behind
    // "SONG" among them) is no song.
    for (unsigned delay : {0u, 100u, 177u}) {
        SfxFile d(1, {}, {}, delay);
        EXPECT_EQ(identifyWith<LoaderSFX>(d.bytes), nullptr) << delay;
    }
    for (unsigned delay : {178u, 14565u, 65535u}) {
        SfxFile d(1, {}, {}, delay);
        EXPECT_STREQ(identifyWith<LoaderSFX>(d.bytes), "SFX") << delay;
    }

    // Only the bytes the file holds count: a file holds the header up to its patterns.
    SfxFile h(1);
    std::vector<unsigned char> head = h.head();
    LoaderSFX reader;
    // The buffer is the same in these calls and just the stated size changes, so the reader has to
    // go by the size it is given. 660 is where the patterns begin.
    EXPECT_STREQ(reader.identifyModule(head.data(), 660), "SFX");
    EXPECT_EQ(reader.identifyModule(head.data(), 659), nullptr);
    EXPECT_EQ(reader.identifyModule(head.data(), 64), nullptr);
}

TEST(LoaderSFX, SongAndTempo)
{
    // The tempo falls as the delay grows and fits 14565 * 122 / delay: 65535 gives 27 and 100 is
    // held at 255. A delay of 0 can't be divided by and gives 125. Identification refuses 0 and
    // 100, yet loading directly must cope with them.
    struct Case {
        unsigned delay, bpm;
    } cases[] = {{14565, 122}, {0, 125}, {100, 255}, {65535, 27}};
    for (const Case& c : cases) {
        SfxFile f(3, {}, {}, c.delay);
        // Two orders are played, but entry 90 of the table, far behind them, names pattern 5.
        // Pattern counting covers such unused entries too, so the result is 6.
        f.u8(530, 2).u8(532 + 90, 5);
        // Makes room for those six patterns, each 64 rows of 4 channels with 4 bytes a cell.
        f.reserve(660 + 6 * 1024);
        auto m = load(f.bytes);
        EXPECT_EQ(m->header.bpm, c.bpm) << c.delay;
        EXPECT_EQ(m->header.ordnum, 2);
        EXPECT_EQ(m->header.restart, 2);
        EXPECT_EQ(m->header.patnum, 6);
        EXPECT_EQ(m->header.channum, 4);
        EXPECT_EQ(m->header.insnum, 15);
        EXPECT_EQ(m->header.tempo, 6);
        EXPECT_EQ(m->header.flags, 0u);
        EXPECT_STREQ(m->header.tracker, "SoundFX");
        EXPECT_EQ(m->header.pan[1], 255);
        EXPECT_EQ(m->header.pan[3], 0);
    }
}

TEST(LoaderSFX, Samples)
{
    // Slot 0 is too short to keep but its bytes come first in the file.
    std::vector<unsigned char> data = {0xAA, 0xAA, 0xAA};
    for (int i = 0; i < 200; i++)
        data.push_back((unsigned char)i);
    // Each slot gives length, finetune, volume, loop start in bytes and loop length in words. Data
    // follows in slot order, so the samples start at 3, 103 and 153, where the counting bytes read
    // 0, 100 and 150.
    auto m = load(SfxFile(1,
                          {{3},
                           {100, 3, 63, 10, 20},
                           {50, 0, 32, 0, 2},
                           {50, 9, 70, 0, 30}},
                          data)
                      .bytes);
    EXPECT_EQ(m->header.smpnum, 3);
    EXPECT_EQ(m->instr[0].samp, 0);
    // Slot 0 makes no sample, so slot 1 gets number 0. Its three bytes still have to be stepped
    // over.
    EXPECT_EQ(m->instr[1].snum[0], 0);
    EXPECT_EQ(m->instr[3].snum[0], 2);
    EXPECT_STREQ(m->instr[1].name, "sfx 1");

    const TXMSample& a = m->smp[0];
    EXPECT_EQ(a.samplen, 100u);
    EXPECT_EQ(a.vol, 255) << "63 is full volume";
    // Finetune is a signed nibble times 16: 3 gives 48, and 9 stands for -7 and gives -112.
    EXPECT_EQ(a.finetune, 48);
    EXPECT_EQ(a.loopstart, 10u) << "in bytes";
    EXPECT_EQ(a.looplen, 40u) << "in words";
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.sample[0], 0);
    EXPECT_EQ(a.sample[99], 99);

    const TXMSample& b = m->smp[1];
    EXPECT_EQ(b.vol, 128);
    EXPECT_EQ(b.type, 0) << "a loop of 4 bytes is none";
    EXPECT_EQ(b.looplen, 0u);
    EXPECT_EQ(b.sample[0], 100);

    const TXMSample& c = m->smp[2];
    EXPECT_EQ(c.vol, 255) << "above 63 is taken as full volume";
    EXPECT_EQ(c.finetune, -112);
    // 30 words are 60 bytes, more than the 50 the sample has.
    EXPECT_EQ(c.looplen, 50u) << "cut to the sample";
    EXPECT_EQ(c.sample[0], 150);
}

TEST(LoaderSFX, Cells)
{
    // A first word of 0xFFFE, 0xFFFD or 0xFFFC replaces the effect of the cell, and just 0xFFFC
    // keeps the operand. 0xFFFF is no such word, so its effect 4 comes through. Effect 2 looks at
    // the low nibble first: 0x35 slides one way with its whole operand, 0x30 the other way by 3.
    // Effect 6 lowers from full volume: 0x20 scales to 128 and leaves 127.
    struct Case {
        std::vector<unsigned char> cell;
        zp_ubyte note, ins, eff, op;
    } cases[] = {
        {{0xFF, 0xFE, 0x35, 0x12}, 0, 0, 0x0C, 0},
        {{0xFF, 0xFD, 0x35, 0x12}, 10, 0, 0, 0},
        {{0xFF, 0xFC, 0x35, 0x12}, 0, 0, 0x05, 0x12},
        {{0xFF, 0xFF, 0x34, 0x12}, 10, 0, 0x04, 0x12},
        {amigaCell(428, 3, 1, 0x37), 49, 3, 0x20, 0x37},
        {amigaCell(428, 3, 1, 0), 49, 3, 0x01, 0},
        {amigaCell(0, 0, 2, 0x05), 0, 0, 0x01, 0x05},
        {amigaCell(0, 0, 2, 0x35), 0, 0, 0x01, 0x35},
        {amigaCell(0, 0, 2, 0x30), 0, 0, 0x02, 0x03},
        {amigaCell(0, 0, 2, 0x00), 0, 0, 0x02, 0},
        {amigaCell(0, 0, 5, 0x22), 0, 0, 0x3A, 0x22},
        {amigaCell(0, 0, 6, 0x40), 0, 0, 0x0C, 0},
        {amigaCell(0, 0, 6, 0x00), 0, 0, 0x0C, 255},
        {amigaCell(0, 0, 6, 0x20), 0, 0, 0x0C, 127},
        {amigaCell(0, 0, 7, 0x11), 0, 0, 0x01, 0x11},
        {amigaCell(0, 0, 8, 0x11), 0, 0, 0x02, 0x11},
        {amigaCell(0, 0, 3, 0x11), 0, 0, 0, 0},
        {amigaCell(0, 0, 0xF, 0x11), 0, 0, 0, 0},
    };
    SfxFile f(1);
    unsigned row = 0;
    for (const Case& c : cases)
        f.cell(0, row++, 2, c.cell);
    auto m = load(f.bytes);
    row = 0;
    for (const Case& c : cases) {
        const zp_ubyte* cell = cellAt(*m, 0, row++, 2);
        // The row was already advanced when the cell was fetched, hence the 1 taken off in the
        // messages.
        EXPECT_EQ(cell[0], c.note) << "row " << row - 1;
        EXPECT_EQ(cell[1], c.ins) << "row " << row - 1;
        EXPECT_EQ(cell[2], c.eff) << "row " << row - 1;
        EXPECT_EQ(cell[3], c.op) << "row " << row - 1;
    }
}

TEST(LoaderSFX, LoadsThroughTheRegistryAloneOrInsideALargerFile)
{
    // 74 bytes are exactly the two sample lengths, 64 and 10.
    SfxFile f(2, {{64, 0, 63, 0, 1}, {10}}, std::vector<unsigned char>(74, 9));
    f.cell(1, 3, 0, amigaCell(428, 1, 0x1, 0x37));
    expectSameWhenEmbedded(f.bytes, XModule::ModuleTypeSFX);
}
