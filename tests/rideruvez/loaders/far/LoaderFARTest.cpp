/*
 * Builds Farandole modules in memory from samples, orders and patterns, and checks what LoaderFAR
 * reads, what it refuses and how long a song lasts once saved as XM. The FARFile constructor lays
 * out the whole file in one pass; tests then patch single bytes or cut the end. load() runs the
 * loader on the bytes and checks its result code, while the tests of real files use loadModule()
 * or the shared helpers. The tables lie behind the song text, so a patch to them has to add the
 * length of that text.
 */
#include "loaders/far/LoaderFAR.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/Corpus.h"
#include "support/CorpusPeer.h"
#include "support/FixtureRender.h"
#include "support/ModuleBytes.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace zt_test;

namespace {

// Length and loop points count bytes, also for 16-bit data, which is `type` 1. `loopMode` 8 turns
// the loop on; without it the loop points are ignored.
struct FARSample {
    unsigned slot = 0;
    uint32_t length = 0, loopStart = 0, loopEnd = 0;
    unsigned volume = 15, type = 0, loopMode = 0;
    std::vector<unsigned char> data;
};

// A pattern: break row and cells ((row, channel) -> 4 bytes); rows the number stored.
struct FARPattern {
    // The loader plays breakRow + 2 rows, but no more than are stored: 5 gives 7 rows, and 30 with
    // 16 rows stored gives 16. With `stored` false the pattern keeps its number, but has size 0 in
    // the table and no data.
    unsigned rows = 16, breakRow = 15;
    std::vector<std::pair<std::pair<unsigned, unsigned>, std::vector<unsigned char>>> cells;
    bool stored = true;
};

// The values repeat after 24 bytes and reach 115 at most, so they read the same as signed or
// unsigned bytes.
std::vector<unsigned char> wave(size_t n)
{
    std::vector<unsigned char> d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)((i % 24) * 5);
    return d;
}

// The parts in order are 98 bytes of header, the song text, 771 bytes of tables, the patterns, 8
// bytes of sample map and the samples, each with its header right before its data.
struct FARFile : ModuleBytes {
    FARFile(const std::vector<FARSample>& samples, const std::vector<unsigned>& orders,
            const std::vector<FARPattern>& patterns, const std::string& songText = "")
    {
        // The name has 40 bytes from offset 4. The three bytes behind it, 44 to 46, belong to the
        // signature, and identification fails when one of them differs. Byte 75 is the starting
        // tempo.
        text(0, "FAR\xFE").text(4, "far test").u8(44, 13).u8(45, 10).u8(46, 0x1A).u8(75, 4);
        for (unsigned c = 0; c < 16; c++)
            u8(50 + c, 1).u8(76 + c, c & 1 ? 12 : 3);
        le16(47, 98 + songText.size() + 771).u8(49, 0x10).u8(50, 4);
        le16(96, songText.size());
        text(98, songText);
        // The tables start here: 256 orders, the pattern count, the order count, the restart
        // position and 256 pattern sizes of 2 bytes, so 259 + 512 = 771.
        const size_t t = 98 + songText.size();
        for (unsigned i = 0; i < 256; i++)
            u8(t + i, i < orders.size() ? orders[i] : 0xFF);
        u8(t + 256, patterns.size()).u8(t + 257, orders.size()).u8(t + 258, 0);
        size_t at = t + 771;
        reserve(at);
        for (size_t p = 0; p < patterns.size(); p++) {
            const FARPattern& x = patterns[p];
            if (!x.stored)
                continue;
            // Two leading bytes, then 16 channels of 4 bytes per row: 16 rows take 1026 bytes. The
            // file stores no pattern offsets, only these sizes, so the patterns have to lie in the
            // order of the table.
            const size_t size = 2 + 64 * x.rows;
            le16(t + 259 + 2 * p, size);
            u8(at, x.breakRow).u8(at + 1, 0);
            reserve(at + size);
            for (const auto& c : x.cells)
                raw(at + 2 + c.first.first * 64 + c.first.second * 4, c.second);
            at += size;
        }
        // One bit per slot: slot 20 is bit 4 of byte 2. The records that follow carry no slot
        // number, so `samples` has to be listed by rising slot to match the bits.
        unsigned char bitmap[8] = {};
        for (const FARSample& s : samples)
            bitmap[s.slot / 8] |= (unsigned char)(1 << (s.slot % 8));
        raw(at, std::vector<unsigned char>(bitmap, bitmap + 8));
        at += 8;
        for (const FARSample& s : samples) {
            text(at, "sample in slot " + std::to_string(s.slot)).reserve(at + 48);
            le32(at + 32, s.length).u8(at + 36, 0).u8(at + 37, s.volume).le32(at + 38, s.loopStart);
            le32(at + 42, s.loopEnd).u8(at + 46, s.type).u8(at + 47, s.loopMode);
            at += 48;
            raw(at, s.data);
            at += s.data.size();
        }
        reserve(at);
    }
};

std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderFAR>(bytes, *m), want);
    return m;
}

// Makes the data as long as the header claims. Note that the loop mode comes before the loop
// points in the arguments.
FARSample sample(unsigned slot, uint32_t length, unsigned loopMode = 0, uint32_t loopStart = 0, uint32_t loopEnd = 0)
{
    FARSample s;
    s.slot = slot, s.length = length, s.loopMode = loopMode, s.loopStart = loopStart, s.loopEnd = loopEnd;
    s.data = wave(length);
    return s;
}

// The song as the tracker plays it: converted to XM (saved and read back),
// measured as the song-length estimate measures, at 48000 Hz.
double secondsAsXM(XModule& far)
{
    TempFile xm(".xm");
    // No test accepts -1 as a duration, so a failed save or reload shows up as a wrong length.
    if (far.saveExtendedModule(xm.path()) != 0)
        return -1;
    auto m = std::make_unique<XModule>();
    if (m->loadModule(xm.path()) != 0)
        return -1;
    return zt_test::secondsPlayed(*m);
}

} // namespace

TEST(LoaderFAR, Identification)
{
    FARFile f({}, {0}, {FARPattern()});
    EXPECT_STREQ(identifyWith<LoaderFAR>(f.bytes), "FAR");
    f.u8(3, 0xFF);
    EXPECT_EQ(identifyWith<LoaderFAR>(f.bytes), nullptr);
}

// A Soundtracker song titled "FAR" 0xFE reads as a FAR header whose tables
// name patterns, but lacks the bytes the composer writes behind the name: the
// whole file is the song it is, and its head, which both peers refuse, no FAR.
TEST(LoaderFAR, ASoundtrackerSongTitledWithTheSignatureIsNoFAR)
{
    FARFile f({}, {0}, {FARPattern()});
    for (unsigned at : {44u, 45u, 46u}) {
        std::vector<unsigned char> bytes = f.bytes;
        // Blanks one of the three bytes at a time, which shows that each is needed by itself.
        bytes[at] = ' ';
        EXPECT_EQ(identifyWith<LoaderFAR>(bytes), nullptr) << at;
    }
    std::vector<unsigned char> song = TempFile::readFile(testdataDir() + "/modules/stk/dragonf.mod");
    if (song.empty())
        GTEST_SKIP() << "no test data";
    // Replaces only the first nine characters of the title, so the rest of the song is unchanged
    // and can still load as what it is.
    std::copy_n("FAR\xFE_gone", 9, song.begin());
    TempFile whole(".mod");
    auto m = std::make_unique<XModule>();
    ASSERT_TRUE(whole.write(song));
    ASSERT_EQ(m->loadModule(whole.path()), 0);
    EXPECT_EQ(m->type, XModule::ModuleTypeMOD);
    song.resize(1212);
    EXPECT_EQ(identifyWith<LoaderFAR>(song), nullptr);
}

// "FAR" 0xFE and zeros made 8 s of silence, which both peers refuse; a head
// cut before the patterns its orders name 9 s, which xmp refuses and
// openmpt123 plays as silence.
TEST(LoaderFAR, AFileThatHoldsNothingToPlayIsNoSong)
{
    // 869 is 98 + 771, a header and its tables without song text, patterns or samples.
    for (size_t size : {869, 1000, 4096}) {
        const std::vector<unsigned char> zeros = withZeros({'F', 'A', 'R', 0xFE}, size);
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(loadWith<LoaderFAR>(zeros, *m), Results::Corrupt) << size;
        EXPECT_NE(registryLoad(zeros), Results::Success) << size;
    }
    if (!expectTestdataHeadCuts("far", "thunddrm.far", {{977, false}, {5000, false}, {9300, true}}))
        GTEST_SKIP() << "no test data in " << testdataDir();
}

TEST(LoaderFAR, Header)
{
    FARFile f({}, {1, 0, 1}, {FARPattern(), FARPattern()}, std::string(132, 'a') + std::string(131, 'b') + std::string(1, '\0') +
                                                              std::string(36, 'c'));
    // The text has 132 + 131 + 1 + 36 = 300 characters, which moves the restart position to 98 +
    // 300 + 258.
    f.u8(98 + 300 + 258, 2);
    auto m = load(f.bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(std::string(h.sig), "FAR");
    EXPECT_STREQ(h.name, "far test");
    EXPECT_EQ(h.ordnum, 3);
    EXPECT_EQ(h.ord[2], 1);
    EXPECT_EQ(h.restart, 2);
    EXPECT_EQ(h.patnum, 2);
    EXPECT_EQ(h.channum, 16);
    EXPECT_EQ(h.freqtab, 1);
    EXPECT_EQ(h.bpm, 80);
    EXPECT_EQ(h.tempo, 4);
    EXPECT_EQ(h.mainvol, 255);
    EXPECT_STREQ(h.tracker, "Farandole Composer");
    EXPECT_EQ(h.pan[15], 192);
    EXPECT_EQ(h.tempo, 4);
    ASSERT_NE(m->message, nullptr);
    EXPECT_EQ(std::string(m->message),
              std::string(132, 'a') + "\r" + std::string(131, 'b') + "\r" + std::string(36, 'c'))
        << "lines of 132; a zero byte is a blank, cut at the line's end";
}

TEST(LoaderFAR, TheSongStartsAtItsSavedTempo)
{
    // Values from 1 to 15 are taken as they are; 0 and 16 lie outside and fall back to 4.
    for (const auto& c : std::vector<std::pair<unsigned, unsigned>>{{6, 6}, {1, 1}, {15, 15}, {0, 4}, {16, 4}}) {
        FARFile f({}, {0}, {FARPattern()});
        f.u8(75, c.first);
        EXPECT_EQ(load(f.bytes)->header.tempo, c.second) << c.first;
    }
}

TEST(LoaderFAR, Patterns)
{
    FARPattern shortBreak, longBreak, none, tiny;
    shortBreak.breakRow = 5;
    // A cell is note, instrument, volume and effect. Note 12 loads as 48, which is 36 higher.
    // Instrument 2 counts from 0 and becomes 3, but only beside a note. Volume 16 is full. Row 6
    // is the last of the 7 rows, so its cell shows that the break row was not cut too early.
    shortBreak.cells = {{{0, 0}, {12, 2, 16, 0x31}}, {{1, 15}, {0, 2, 0, 0}}, {{6, 3}, {1, 0, 1, 0}}};
    longBreak.breakRow = 30;
    longBreak.cells = {{{15, 7}, {1, 0, 8, 0xF4}}};
    none.stored = false;
    tiny.rows = 0;
    // The fifth pattern is not stored and does not raise the count, while the gap at number 2
    // stays, so that orders keep naming the right patterns.
    auto m = load(FARFile({}, {0, 1, 2, 3}, {shortBreak, longBreak, none, tiny, none}).bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.patnum, 4) << "the last stored pattern";
    const TXMPattern& a = m->phead[0];
    EXPECT_EQ(a.rows, 7) << "break row 5 + 2";
    EXPECT_EQ(a.channum, 16);
    EXPECT_EQ(a.effnum, 2);
    const zp_ubyte* c = cellAt(*m, 0, 0, 0);
    EXPECT_EQ(c[0], 48);
    EXPECT_EQ(c[1], 3);
    EXPECT_EQ(c[2], 0x0C);
    EXPECT_EQ(c[3], 255);
    EXPECT_EQ(c[4], 0x70);
    EXPECT_EQ(c[5], 0x31);
    c = cellAt(*m, 0, 1, 15);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[1], 2) << "without a note the instrument byte is kept";
    EXPECT_EQ(c[2], 0) << "volume 0: nothing";
    EXPECT_EQ(c[4], 0x70);
    EXPECT_EQ(c[5], 0);
    c = cellAt(*m, 0, 6, 3);
    EXPECT_EQ(c[0], 37);
    EXPECT_EQ(c[1], 1);
    // Volume 1 of 16 is 4 of 64.
    EXPECT_EQ(c[3], XModule::vol64to255(4));
    EXPECT_EQ(m->phead[1].rows, 16) << "break row 30: the 16 rows stored";
    EXPECT_EQ(cellAt(*m, 1, 15, 7)[5], 0xF4);
    EXPECT_EQ(m->phead[2].patdata, nullptr) << "not stored";
    EXPECT_EQ(m->phead[3].patdata, nullptr) << "two bytes: no rows";
    EXPECT_EQ(h.ordnum, 2) << "the orders naming them play nothing";
    EXPECT_EQ(h.ord[0], 0);
    EXPECT_EQ(h.ord[1], 1);
}

// Both peers play nothing of an order whose pattern the file does not store
// (far_effects.far ends with one), so it is passed over, and the restart
// position moves with the orders before it.
TEST(LoaderFAR, OrdersOfPatternsNotStoredArePassedOver)
{
    FARPattern a, none;
    none.stored = false;
    // Positions 0 and 2 name the pattern not stored, and position 5 names one beyond the table;
    // positions 1, 3 and 4 are kept.
    FARFile f({}, {1, 0, 1, 2, 0, 3}, {a, none, a});
    const size_t tables = 98;
    // Two of the orders before position 4 are dropped, so the restart moves to 4 - 2 = 2.
    f.u8(tables + 258, 4);
    auto m = load(f.bytes);
    const TXMHeader& h = m->header;
    ASSERT_EQ(h.ordnum, 3);
    EXPECT_EQ(h.ord[0], 0);
    EXPECT_EQ(h.ord[1], 2);
    EXPECT_EQ(h.ord[2], 0);
    EXPECT_EQ(h.ord[3], 0) << "nothing left behind the list";
    EXPECT_EQ(h.restart, 2) << "order 4 was the third one kept";

    // A song of nothing else has nothing to play: no song (openmpt123 plays
    // it for 0 s, xmp refuses it).
    load(FARFile({}, {0, 0}, {none, a}).bytes, Results::Corrupt);
}

TEST(LoaderFAR, ABreakRowOf255IsCutAt256Rows)
{
    FARPattern big;
    // 255 + 2 = 257 rows would play and 300 are stored, so neither number keeps the pattern within
    // 256. The cell in row 256 has to be dropped.
    big.rows = 300, big.breakRow = 255;
    big.cells = {{{255, 0}, {1, 0, 1, 0}}, {{256, 0}, {1, 0, 1, 0}}};
    auto m = load(FARFile({}, {0}, {big}).bytes);
    EXPECT_EQ(m->phead[0].rows, 256);
    EXPECT_EQ(cellAt(*m, 0, 255, 0)[0], 37);
}

TEST(LoaderFAR, Samples)
{
    // 2000 bytes are 1000 frames. The loop from 400 to 1600 starts at frame 200 and has (1600 -
    // 400) / 2 = 600 frames. Volumes are multiplied by 16, so 7 gives 112 and 15 gives 240.
    FARSample wide = sample(5, 2000, 8, 400, 1600);
    wide.type = 1, wide.volume = 7;
    FARSample backwards = sample(9, 100, 8, 60, 20);
    auto m = load(FARFile({sample(1, 100, 8, 10, 60), wide, backwards, sample(20, 50, 0, 0, 40)}, {0}, {FARPattern()}).bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.insnum, 21) << "the highest used slot + 1";
    ASSERT_EQ(h.smpnum, 4);
    EXPECT_EQ(m->instr[0].samp, 0);
    EXPECT_EQ(m->instr[1].snum[0], 0);
    // Instruments are numbered by slot and samples without gaps, so slot 5, the second one used,
    // plays sample 1.
    EXPECT_EQ(m->instr[5].snum[119], 1);
    EXPECT_STREQ(m->instr[5].name, "sample in slot 5");
    const TXMSample& a = m->smp[0];
    EXPECT_STREQ(a.name, "sample in slot 1");
    EXPECT_EQ(a.samplen, 100u);
    EXPECT_EQ(a.loopstart, 10u);
    EXPECT_EQ(a.looplen, 50u);
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.vol, 240);
    EXPECT_EQ(a.flags, TXMSample::TakesVolume);
    EXPECT_EQ(((const zp_sbyte*)a.sample)[1], 5) << "signed data";
    const TXMSample& w = m->smp[1];
    EXPECT_EQ(w.type, 0x11);
    EXPECT_EQ(w.samplen, 1000u) << "16-bit lengths and loops count bytes";
    EXPECT_EQ(w.loopstart, 200u);
    EXPECT_EQ(w.looplen, 600u);
    EXPECT_EQ(w.vol, 112);
    // Bytes 2 and 3 of the wave are 10 and 15, and the file has the low byte first.
    EXPECT_EQ(((const zp_sword*)w.sample)[1], 15 << 8 | 10);
    EXPECT_EQ(m->smp[2].type, 0) << "a loop end below its start";
    EXPECT_EQ(m->smp[2].looplen, 0u);
    EXPECT_EQ(m->smp[3].type, 0) << "no loop bit";
    EXPECT_EQ(((const zp_sbyte*)m->smp[3].sample)[2], 10) << "each sample's data follows its header";
}

TEST(LoaderFAR, CutFiles)
{
    FARFile f({sample(0, 1000), sample(1, 1000)}, {0}, {FARPattern()});
    // A sample takes 48 + 1000 bytes. The 1500 removed are the whole second one, 1048, and 452
    // bytes of the first, which leaves it 548. The sample map is still whole and marks two slots,
    // so the count stays 2.
    std::vector<unsigned char> cut(f.bytes.begin(), f.bytes.end() - 1500);
    auto m = load(cut);
    EXPECT_EQ(m->smp[0].samplen, 548u) << "the bytes left of the first sample";
    EXPECT_EQ(m->smp[1].samplen, 0u);
    EXPECT_EQ(m->header.smpnum, 2);
}

// Tempo 0 (command F0) leaves the tempo as it is in the XM the tracker plays,
// where it was XM's stop command and the song ended on its first row.
TEST(LoaderFAR, TempoZeroDoesNotStopTheXMConversion)
{
    FARPattern p;
    p.rows = 16, p.breakRow = 15;
    // The F0 in row 12 comes after the F2 in row 8 and must leave tempo 2 in place. The song then
    // has 32 + 16 = 48 ticks of 0.03125 s, which is 1.5 s.
    p.cells = {{{0, 0}, {12, 0, 16, 0xF0}}, {{8, 1}, {0, 0, 0, 0xF2}}, {{12, 1}, {0, 0, 0, 0xF0}}};
    auto m = load(FARFile({sample(0, 300)}, {0}, {p}).bytes);
    // Eight rows at the saved tempo 4 and eight at tempo 2, 2.5 / 80 s a tick.
    EXPECT_NEAR(secondsAsXM(*m), (8 * 4 + 8 * 2) * 2.5 / 80, 0.05);
}

// The named real files as both peers play them (openmpt123 253.25 s and
// 7.00 s, xmp 253.8 s and 7.6 s).
TEST(LoaderFAR, RealSongsConvertedToXMPlayAsLongAsThePeers)
{
    const struct {
        const char* name;
        double seconds;
    } songs[] = {{"far_effects.far", 253.25}, {"far_effectF.far", 7.0}};
    for (const auto& song : songs) {
        const std::string path = testdataDir() + "/modules/far/" + song.name;
        auto m = std::make_unique<XModule>();
        if (m->loadModule(path.c_str()) != 0)
            GTEST_SKIP() << "no " << path;
        // The tolerance is one percent but at least a second: about 2.5 s for the long song and 1
        // s for the short one, on which the peers themselves differ by 0.6 s.
        EXPECT_NEAR(secondsAsXM(*m), song.seconds, std::max(1.0, song.seconds / 100)) << song.name;
    }
}

TEST(LoaderFAR, RealFilesAgreeWithLibopenmpt)
{
    expectTestdataAgreesWithPeer("far", XModule::ModuleTypeFAR, PeerFormat::FAR);
}

TEST(LoaderFAR, FixturesAreGenuineFiles)
{
    FARPattern a, b, none;
    a.breakRow = 5;
    a.cells = {{{0, 0}, {12, 0, 16, 0x31}}, {{1, 15}, {24, 1, 0, 0}}, {{6, 3}, {1, 0, 1, 0}}};
    // Break row 63 asks for 65 rows and is held to the 64 stored.
    b.rows = 64, b.breakRow = 63;
    b.cells = {{{63, 7}, {1, 1, 8, 0xF4}}};
    none.stored = false;
    // The middle order names pattern 2, which is not stored, so the comparison with the peer also
    // covers an order that is passed over. A stored pattern follows the gap, so its data is found
    // only if size 0 is stepped over.
    expectFixtureAgreesWithPeer(FARFile({sample(0, 300, 8, 10, 200), sample(1, 200)}, {0, 2, 1}, {a, b, none, b}).bytes,
                                XModule::ModuleTypeFAR, PeerFormat::FAR, true);
}

TEST(LoaderFAR, DamagedRealFilesLoadOrFailCleanly)
{
    loadDamagedTestdataCopies("far");
}

TEST(LoaderFAR, LoadsAloneOrInsideALargerFileAlike)
{
    FARPattern a;
    a.cells = {{{0, 0}, {12, 0, 16, 0x31}}};
    // Nine characters of text move the tables to 98 + 9 = 107, and slot 3 leaves instruments 0 to
    // 2 without a sample, so moved offsets and slot numbering are both part of the comparison.
    expectSameWhenEmbedded(FARFile({sample(3, 300, 8, 10, 200)}, {0}, {a}, "some text").bytes, XModule::ModuleTypeFAR);
}
