#include "loaders/gmc/LoaderGMC.h"

#include "support/AmigaModules.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;

namespace {

std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderGMC>(bytes, *m), 0);
    return m;
}

} // namespace

TEST(LoaderGMC, Identification)
{
    const GmcFile base(2, {{100, 0, 64}});
    EXPECT_STREQ(identifyWith<LoaderGMC>(base.bytes), "GMC");
    struct Case {
        const char* what;
        size_t at;
        unsigned value;
        bool accepted;
    } cases[] = {
        {"volume 65", 16 * 9 + 7, 65, false},
        {"volume 64", 16 * 9 + 7, 64, true},
        {"byte 240", 240, 1, false},
        {"byte 242", 242, 1, false},
        {"song length 0", 243, 0, false},
        {"order word not a multiple of 0x400", 244 + 3, 0x01, false},
        {"order word beyond the song length", 244 + 5, 0x01, true},
        {"song length 100", 243, 100, true},
        {"song length 101", 243, 101, false},
        // The sample's two addresses in the Amiga's memory have 24 bits.
        {"address above 24 bits", 16 * 3, 0x01, false},
        {"address in 24 bits", 16 * 3 + 1, 0xFF, true},
        {"second address above 24 bits", 16 * 14 + 8, 0x01, false},
        {"second address in 24 bits", 16 * 14 + 9, 0xFF, true},
        {"a sample under 64 KiB", 16 * 4 + 4, 0x7F, true},
        {"a sample of 64 KiB", 16 * 4 + 4, 0x80, false},
    };
    for (const Case& c : cases) {
        GmcFile f = base;
        f.u8(c.at, c.value);
        EXPECT_EQ(identifyWith<LoaderGMC>(f.bytes) != nullptr, c.accepted) << c.what;
    }

    // A MOD channel tag at 1080 is the MOD reader's, tried after this one.
    GmcFile tagged = base;
    tagged.text(1080, "M.K.");
    EXPECT_EQ(identifyWith<LoaderGMC>(tagged.bytes), nullptr);
    tagged.text(1080, "M.K!");
    EXPECT_STREQ(identifyWith<LoaderGMC>(tagged.bytes), "GMC") << "pattern bytes that are no tag";

    // Only the bytes the file holds count: a file holds the header up to its patterns.
    std::vector<unsigned char> head = base.head();
    LoaderGMC reader;
    EXPECT_STREQ(reader.identifyModule(head.data(), 444), "GMC");
    EXPECT_EQ(reader.identifyModule(head.data(), 443), nullptr);
    EXPECT_EQ(reader.identifyModule(head.data(), 244), nullptr);
}

// A file that declares no sample data, or none at some volume, is no song:
// zeros with a song length, as many a file of another kind holds, pass every
// other test (a sparse file of one sample length at volume 0 was 168 s of
// silence, which xmp refuses).
TEST(LoaderGMC, FilesWithoutSampleDataAreNoSongs)
{
    std::vector<unsigned char> zeros(1700, 0);
    zeros[243] = 14;
    EXPECT_EQ(identifyWith<LoaderGMC>(zeros), nullptr);
    EXPECT_EQ(identifyWith<LoaderGMC>(GmcFile(2).bytes), nullptr) << "no sample in the file's headers";
    for (size_t slot : {size_t(0), size_t(14)}) {
        std::vector<unsigned char> one = zeros;
        one[16 * slot + 5] = 1;
        EXPECT_EQ(identifyWith<LoaderGMC>(one), nullptr) << "one word of sample data at volume 0 in slot " << slot;
        one[16 * slot + 7] = 1;
        EXPECT_STREQ(identifyWith<LoaderGMC>(one), "GMC") << "one word of sample data in slot " << slot;
    }
}

TEST(LoaderGMC, Orders)
{
    GmcFile f(2);
    f.be16(244, 0x0C00).be16(244 + 2 * 99, 0x1400);   // pattern 3; pattern 5 beyond the song
    f.reserve(444 + 6 * 1024);
    auto m = load(f.bytes);
    EXPECT_EQ(m->header.ordnum, 2);
    EXPECT_EQ(m->header.ord[0], 3);
    EXPECT_EQ(m->header.ord[1], 1);
    EXPECT_EQ(m->header.ord[99], 5);
    EXPECT_EQ(m->header.patnum, 6);
    EXPECT_EQ(m->header.channum, 4);
    EXPECT_EQ(m->header.flags, 0u);
    EXPECT_STREQ(m->header.tracker, "Game Music Creator");

    GmcFile longSong(1);
    longSong.u8(243, 150);
    auto l = load(longSong.bytes);
    EXPECT_EQ(l->header.ordnum, 100) << "the file holds 100 orders";
}

TEST(LoaderGMC, Samples)
{
    // Slot 1 (2 words) is too short to sound: its number is taken, its bytes are read over.
    std::vector<unsigned char> data;
    for (int i = 0; i < 1000; i++)
        data.push_back((unsigned char)i);
    std::vector<unsigned char> more = {0xEE, 0xEE, 0xEE, 0xEE, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    data.insert(data.end(), more.begin(), more.end());
    auto m = load(GmcFile(1,
                          {{500, 0, 64, 100, 20},   // A 200, B 40: loop 800..960
                           {2, 0, 32},
                           {5, 1, 10, 1, 2},        // A 2 < 5: start B 4, length 2: none
                           {0}},
                          data)
                      .bytes);
    EXPECT_EQ(m->header.smpnum, 3);
    const TXMSample& a = m->smp[0];
    EXPECT_EQ(a.samplen, 1000u);
    EXPECT_EQ(a.loopstart, 800u);
    EXPECT_EQ(a.looplen, 160u);
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.sample[999], (zp_ubyte)999);

    EXPECT_EQ(m->instr[1].samp, 0);
    EXPECT_EQ(m->smp[1].samplen, 0u);
    EXPECT_EQ(m->smp[1].sample, nullptr);

    EXPECT_EQ(m->instr[2].snum[0], 2) << "numbering went on past the silent sample";
    const TXMSample& c = m->smp[2];
    EXPECT_EQ(c.samplen, 10u);
    EXPECT_EQ(c.type, 0);
    EXPECT_EQ(c.finetune, 16);
    EXPECT_EQ(c.vol, XModule::vol64to255(10));
    EXPECT_EQ(c.sample[0], 7) << "the short sample's bytes were read over";
    EXPECT_EQ(m->instr[3].samp, 0);

    // A loop word larger than the sample.
    auto big = load(GmcFile(1, {{10, 0, 64, 100, 0}}, std::vector<unsigned char>(20)).bytes);
    EXPECT_EQ(big->smp[0].loopstart, 0u);
    EXPECT_EQ(big->smp[0].looplen, 20u);
}

TEST(LoaderGMC, Cells)
{
    struct Case {
        unsigned effect, operand;
        zp_ubyte eff, op;
    } cases[] = {
        {1, 3, 0x01, 3}, {2, 4, 0x02, 4}, {3, 0x40, 0x0C, 255}, {3, 0x50, 0x0C, 255}, {3, 0x10, 0x0C, 64},
        {4, 0, 0x0D, 0}, {5, 7, 0x0B, 7}, {8, 6, 0x0F, 6},      {0, 0x12, 0, 0},      {6, 0x12, 0, 0},
        {7, 1, 0, 0},    {0xA, 1, 0, 0},  {0xF, 1, 0, 0},
    };
    GmcFile f(1);
    unsigned row = 0;
    for (const Case& c : cases)
        f.cell(0, row++, 3, amigaCell(856, 2, c.effect, c.operand));
    auto m = load(f.bytes);
    row = 0;
    for (const Case& c : cases) {
        const zp_ubyte* cell = cellAt(*m, 0, row++, 3);
        EXPECT_EQ(cell[0], 37) << "row " << row - 1;
        EXPECT_EQ(cell[1], 2);
        EXPECT_EQ(cell[2], c.eff) << "row " << row - 1;
        EXPECT_EQ(cell[3], c.op) << "row " << row - 1;
    }
}

TEST(LoaderGMC, LoadsThroughTheRegistryAloneOrInsideALargerFile)
{
    GmcFile f(2, {{32, 0, 64, 4, 0}, {2}}, std::vector<unsigned char>(68, 9));
    f.cell(1, 3, 0, amigaCell(428, 1, 0x3, 0x20));
    expectSameWhenEmbedded(f.bytes, XModule::ModuleTypeGMC);
}
