/*
 * Checks LoaderDSm on modules built in memory. DSmFile writes a file's sections one behind the
 * other from instruments, orders, cells and pannings; it stores no offsets, so the place of each
 * section follows from the counts and sizes before it. Tests hand the bytes to load, some after
 * changing a header byte, and compare the fields of the module. The conversion of cells is tested
 * directly through convertCell, without a file.
 */
#include "loaders/dsm/LoaderDSm.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/FixtureRender.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;

namespace {

// The length counts frames, not bytes: at width 16 each frame takes two bytes of data. The loop is
// a start and a length, not a start and an end.
struct DSmInstrument {
    unsigned width = 8, length = 0, finetune = 0, volume = 64, loopStart = 0, loopLength = 0;
    std::vector<unsigned char> data;   // as stored
};

struct DSmCell {
    unsigned row, channel;
    unsigned char bytes[4];   // instrument, twice the note, effect, operand
};

// Byte i holds i * 7 cut to 8 bits, so a sample read from the wrong place shows up in its first
// few bytes.
std::vector<unsigned char> wave(size_t n)
{
    std::vector<unsigned char> d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(i * 7);
    return d;
}

DSmInstrument instrument(unsigned length, unsigned width = 8)
{
    DSmInstrument s;
    s.length = length;
    s.width = width;
    // 100 frames at width 16 give 200 bytes; width 0 stores nothing, whatever the length.
    s.data = wave(width == 16 ? 2 * length : width ? length : 0);
    return s;
}

// A Dynamic Studio file: header, pannings, orders, track names, instruments, grids, data.
struct DSmFile : ModuleBytes {
    DSmFile(const std::vector<DSmInstrument>& instruments, const std::vector<unsigned>& orders,
            const std::vector<std::vector<DSmCell>>& patterns, const std::vector<unsigned>& pans = {0, 15, 7, 14})
    {
        text(0, "DSm").u8(3, 0x1A).u8(4, 0x20).text(5, "dsm test").text(25, "the author");
        // No pattern count is written. The loader takes it from the largest order entry, so a test
        // has to pass that entry + 1 patterns, or the sections after the track names are looked
        // for in the wrong place.
        u8(45, pans.size()).u8(46, instruments.size()).u8(47, orders.size()).u8(49, 100);
        reserve(64);
        for (unsigned p : pans)
            bytes.push_back((unsigned char)p);
        for (unsigned o : orders)
            bytes.push_back((unsigned char)o);
        // Eight bytes of name for each channel of each pattern: 5 patterns of 4 channels take 160.
        for (size_t i = 0; i < 8 * patterns.size() * pans.size(); i++)
            bytes.push_back('t');
        for (size_t j = 0; j < instruments.size(); j++) {
            const DSmInstrument& s = instruments[j];
            const size_t at = size();
            text(at, "instrument " + std::to_string(j)).u8(at + 22, s.width).le16(at + 23, s.length);
            u8(at + 25, s.finetune).u8(at + 26, s.volume).le16(at + 27, s.loopStart).le16(at + 29, s.loopLength);
            reserve(at + 32);
        }
        for (const auto& cells : patterns) {
            const size_t at = size();
            // 64 rows of 4-byte cells make 256 bytes a channel. With 4 channels, row 1 of channel
            // 1 lands at (1 * 4 + 1) * 4 = 20.
            reserve(at + 256 * pans.size());
            for (const DSmCell& c : cells)
                raw(at + (c.row * pans.size() + c.channel) * 4, {c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]});
        }
        // Data stand in instrument order without gaps, so the loader has to pass over the bytes of
        // a sample it does not keep.
        for (const DSmInstrument& s : instruments)
            append(s.data);
    }
};

// The module is returned after a failed load too; Identification reads the tracker name from one.
std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderDSm>(bytes, *m), want);
    return m;
}

} // namespace

TEST(LoaderDSm, Identification)
{
    DSmFile f({instrument(10)}, {0}, {{}});
    EXPECT_STREQ(identifyWith<LoaderDSm>(f.bytes), "DSm");
    f.u8(4, 0x21);
    EXPECT_EQ(identifyWith<LoaderDSm>(f.bytes), nullptr);
    EXPECT_EQ(load(f.bytes, Results::Unsupported)->header.tracker, std::string("Dynamic Studio"));
}

// No other player reads this format; as in the others, a header of zeros
// (no orders), or a song whose one pattern the file cuts before its grid,
// holds nothing to play and is no song (it loaded as 8 s of silence).
TEST(LoaderDSm, AFileThatHoldsNothingToPlayIsNoSong)
{
    ModuleBytes header;
    // With four channels, a file of 64 + 4 = 68 bytes ends right after the pannings.
    header.text(0, "DSm\x1A\x20").u8(45, 4);
    // Without instruments nothing follows the grid. The song is 64 + 4 + 1 + 32 + 1024 = 1125
    // bytes; cut to 101 it has no grid, and one byte more makes it a song.
    const std::vector<unsigned char> song = DSmFile({}, {0}, {{}}).bytes;
    const size_t grid = 256 * 4;
    struct Case {
        std::vector<unsigned char> bytes;
        bool song;
    } cases[] = {
        {withZeros(header.bytes, 68), false},
        {withZeros(header.bytes, 2000), false},
        {withZeros(song, song.size() - grid), false},
        {withZeros(song, song.size() - grid + 1), true},
    };
    for (const Case& c : cases) {
        load(c.bytes, c.song ? Results::Success : Results::Corrupt);
        EXPECT_EQ(registryLoad(c.bytes) == Results::Success, c.song) << c.bytes.size();
    }
}

TEST(LoaderDSm, Header)
{
    // Order 4 is the largest, so five grids are needed, and the only cell is in the last. Its note
    // byte 0x48 is 72, halved 36, raised by 24 to 60.
    DSmFile f({instrument(10)}, {4, 0, 2}, {{}, {}, {}, {}, {{{0, 1, {1, 0x48, 0, 0}}}}});
    auto m = load(f.bytes);
    const TXMHeader& h = m->header;
    EXPECT_STREQ(h.name, "dsm test");
    EXPECT_EQ(std::string(h.sig, 3), "DSm");
    EXPECT_EQ(h.channum, 4);
    EXPECT_EQ(h.ordnum, 3);
    EXPECT_EQ(h.patnum, 5) << "the largest order entry + 1";
    // DSmFile writes no value for these two; 6 and 125 come from the loader.
    EXPECT_EQ(h.tempo, 6);
    EXPECT_EQ(h.bpm, 125);
    EXPECT_STREQ(h.tracker, "Dynamic Studio");
    // Pannings grow 16 times, 7 to 112 and 14 to 224, but 15 gives 255 and not 240.
    EXPECT_EQ(h.pan[0], 0);
    EXPECT_EQ(h.pan[1], 255);
    EXPECT_EQ(h.pan[2], 112);
    EXPECT_EQ(h.pan[3], 224) << "the file's pannings, no default";
    EXPECT_EQ(cellAt(*m, 4, 0, 1)[0], 60) << "the fifth grid, read after the others";

    // The stored volume works as a percentage: 50 * 255 / 100 = 127.5 is cut to 127, and a value
    // above 100 is held at 255.
    struct Volume {
        unsigned stored;
        zp_ubyte mainvol;
    } volumes[] = {{100, 255}, {50, 127}, {0, 0}, {255, 255}};
    for (const Volume& v : volumes) {
        f.u8(49, v.stored);
        EXPECT_EQ(load(f.bytes)->header.mainvol, v.mainvol) << v.stored;
    }
    // No orders: nothing to play, so no song (it made minutes of silence).
    load(DSmFile({instrument(10)}, {}, {{}}).bytes, Results::Corrupt);
}

TEST(LoaderDSm, Instruments)
{
    DSmInstrument looped = instrument(300);
    // The high digit of 0x12 must be ignored, which leaves index 2.
    looped.loopStart = 100, looped.loopLength = 100, looped.volume = 32, looped.finetune = 0x12;
    DSmInstrument wide = instrument(100, 16);
    wide.loopStart = 10, wide.loopLength = 50;
    DSmInstrument noWidth = instrument(40, 0);
    // The two instruments that get no sample stand between others. The later samples are read
    // right only if the loader passes over 2 bytes for the one of length 2 and none for the one of
    // width 0.
    auto m = load(DSmFile({looped, instrument(2), wide, noWidth, instrument(20)}, {0}, {{}}).bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.insnum, 5);
    ASSERT_EQ(h.smpnum, 3);
    const TXMSample& a = m->smp[0];
    EXPECT_STREQ(a.name, "instrument 0");
    EXPECT_EQ(a.samplen, 300u);
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.vol, 128);
    signed char ft, rn;
    XModule::convertc4spd(XModule::sfinetunes[2], &ft, &rn);
    EXPECT_EQ(a.finetune, ft) << "the finetune index's low 4 bits";
    EXPECT_STREQ(m->instr[1].name, "instrument 1") << "length 2: no sample, but the name";
    EXPECT_EQ(m->instr[1].samp, 0);
    const TXMSample& w = m->smp[1];
    // 0x10 marks 16-bit data and 1 a loop; the length below stays in frames although the data are
    // 200 bytes.
    EXPECT_EQ(w.type, 0x11);
    EXPECT_EQ(w.samplen, 100u);
    ASSERT_NE(w.sample, nullptr);
    // If those 2 bytes were not passed over, this one would be 0, the first byte of the wide
    // sample.
    EXPECT_EQ(((const zp_ubyte*)w.sample)[2], 14) << "the 2-frame sample's bytes were passed over";
    EXPECT_EQ(m->instr[3].samp, 0) << "width 0: no sample";
    EXPECT_EQ(m->instr[4].snum[0], 2);
    ASSERT_NE(m->smp[2].sample, nullptr);
    EXPECT_EQ(((const zp_ubyte*)m->smp[2].sample)[1], 7) << "a width-0 instrument stores no data";
}

TEST(LoaderDSm, Cells)
{
    // Input is instrument, doubled note, effect, operand; output is note, instrument, effect,
    // operand. Effect 8 depends on its operand: 14 becomes 14 * 16 = 224, 15 becomes 255 and 0x80
    // stays, while 0x35 and 0x42 turn into effects 0x31 and 0x32 with the low digit as operand. A
    // note byte of 250 would give 125 + 24 = 149 and yields no note.
    struct Case {
        unsigned char in[4];
        zp_ubyte out[4];
    } cases[] = {
        {{3, 0x48, 0, 0}, {60, 3, 0, 0}},        {{0, 0, 0, 0x37}, {0, 0, 0x20, 0x37}},  {{0, 0, 1, 0}, {0, 0, 0, 0}},
        {{0, 0, 1, 5}, {0, 0, 1, 5}},            {{0, 0, 2, 5}, {0, 0, 2, 5}},           {{0, 0, 3, 5}, {0, 0, 3, 5}},
        {{0, 0, 5, 0}, {0, 0, 3, 0}},            {{0, 0, 6, 0}, {0, 0, 4, 0}},           {{0, 0, 8, 0x35}, {0, 0, 0x31, 5}},
        {{0, 0, 8, 0x42}, {0, 0, 0x32, 2}},      {{0, 0, 8, 14}, {0, 0, 8, 224}},        {{0, 0, 8, 15}, {0, 0, 8, 255}},
        {{0, 0, 8, 0x80}, {0, 0, 8, 0x80}},      {{0, 0, 10, 0}, {0, 0, 0, 0}},          {{0, 0, 12, 64}, {0, 0, 12, 255}},
        {{0, 0, 14, 0x93}, {0, 0, 0x39, 3}},     {{0, 0, 16, 3}, {0, 0, 0, 0}},          {{0, 0, 17, 3}, {0, 0, 1, 3}},
        {{0, 0, 18, 3}, {0, 0, 2, 3}},           {{0, 0, 19, 3}, {0, 0, 0, 0}},          {{0, 250, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        zp_ubyte cell[4] = {};
        LoaderDSm::convertCell(c.in, cell);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(cell[i], c.out[i]) << (int)c.in[1] << " " << (int)c.in[2] << " " << (int)c.in[3] << " byte " << i;
    }
}

TEST(LoaderDSm, LoadsAloneOrInsideALargerFileAlike)
{
    DSmInstrument s = instrument(300);
    s.loopStart = 100, s.loopLength = 100;
    // The one-frame instrument puts a byte between the data of the other two, and the cell plays
    // the looped one at volume 30, so there is something to hear.
    const std::vector<unsigned char> bytes =
        DSmFile({s, instrument(1), instrument(40, 16)}, {0}, {{{1, 1, {1, 0x48, 12, 30}}}}).bytes;
    expectSameWhenEmbedded(bytes, XModule::ModuleTypeDSm);
    EXPECT_GT(renderPeak(bytes), 0) << "it plays";
}

TEST(LoaderDSm, DamagedFixturesLoadOrFailCleanly)
{
    DSmInstrument s = instrument(300);
    s.loopStart = 100, s.loopLength = 100;
    // Orders 0 and 1 match the two grids, and the cells name both the 8-bit and the 16-bit
    // instrument, so damaged copies start from a song that uses both widths.
    loadDamagedCopies(DSmFile({s, instrument(40, 16)}, {0, 1}, {{{1, 1, {1, 0x48, 12, 30}}}, {{5, 2, {2, 0x50, 0, 0}}}}).bytes,
                      "dsm", 21);
}
