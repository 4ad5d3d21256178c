/*
 * Tests a module loader against files built in memory, so a test states the exact bytes it depends
 * on. CBAFile lays instruments, orders, pattern cells and a message out as one file, and load runs
 * the loader on those bytes and hands back the module for field checks. Cell conversion is tested
 * apart from files, through the static convertCell. The last two tests pass complete files to
 * shared helpers, which compare embedded loading and try damaged copies.
 */
#include "loaders/cba/LoaderCBA.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/FixtureRender.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;

namespace {

struct CBAInstrument {
    unsigned flags = 0x02, volume = 64, c4rate = 8363;
    uint32_t length = 0, loopStart = 0, loopEnd = 0;
    std::vector<unsigned char> data;   // deltas
};

// A cell to place in an otherwise empty pattern. The row must be below 64 and the channel below
// the file's channel count, or the bytes land outside the pattern's grid.
struct CBACell {
    unsigned row, channel;
    unsigned char bytes[5];   // instrument, note, volume + 1, effect, operand
};

// Steps of 2, 1, 1, 1 repeat, so the running sum goes 2, 3, 4, 5, 7 and a loader that skips the
// summing shows up within five bytes.
std::vector<unsigned char> wave(size_t n)
{
    std::vector<unsigned char> d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(i % 4 ? 1 : 2);
    return d;
}

// Without flag 0x02 the length is still declared but no data is made, which gives a header that
// promises bytes the file does not hold.
CBAInstrument instrument(uint32_t length, unsigned flags = 0x02)
{
    CBAInstrument s;
    s.length = length;
    s.flags = flags;
    if (flags & 0x02)
        s.data = wave(length);
    return s;
}

// A CBA file: header, instruments, patterns, sample data, message.
struct CBAFile : ModuleBytes {
    CBAFile(const std::vector<CBAInstrument>& instruments, const std::vector<unsigned>& orders,
            const std::vector<std::vector<CBACell>>& patterns, const std::string& message = "a song\rby someone",
            unsigned channels = 4)
    {
        text(0, "CBA").u8(3, 0xF9).text(4, "cba test").le16(37, message.size()).u8(39, channels);
        // Byte 40 holds the highest pattern index, not the count, so two patterns store 1. The
        // list needs at least one pattern, even an empty one, since the subtraction is unsigned.
        u8(40, patterns.size() - 1).u8(41, orders.size()).u8(42, instruments.size()).u8(43, 5).u8(44, 140);
        for (unsigned c = 0; c < 32; c++)
            u8(45 + c, c * 8);
        for (size_t i = 0; i < orders.size(); i++)
            u8(77 + i, orders[i]);
        reserve(332);
        for (size_t j = 0; j < instruments.size(); j++) {
            const CBAInstrument& s = instruments[j];
            const size_t at = 332 + 48 * j;
            text(at, "instrument " + std::to_string(j)).u8(at + 32, s.flags).u8(at + 33, s.volume);
            le16(at + 34, s.c4rate).le32(at + 36, s.length).le32(at + 40, s.loopStart).le32(at + 44, s.loopEnd);
        }
        // Fixes where the patterns start even when there are no instruments, because the pattern
        // loop takes its offset from the current size.
        reserve(332 + 48 * instruments.size());
        for (const auto& cells : patterns) {
            const size_t at = size();
            // A pattern takes 64 rows of 5-byte cells per channel: 1280 bytes for 4 channels.
            // Reserving the whole grid first keeps the following pattern in place when few or no
            // cells are given.
            reserve(at + 320 * channels);
            // Cells run across the channels, then down the rows: row 2, channel 3 of 4 lies at (2
            // * 4 + 3) * 5 = 55 bytes into the grid.
            for (const CBACell& c : cells)
                raw(at + (c.row * channels + c.channel) * 5,
                    {c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3], c.bytes[4]});
        }
        // Sample data follows in instrument order with no gaps, and an instrument without data
        // adds nothing here whatever length its header declares.
        for (const CBAInstrument& s : instruments)
            append(s.data);
        text(size(), message);
    }
};

// A want of 0 stands for success. The check is non-fatal, so the module comes back even when the
// result differs and the caller's own checks still run.
std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderCBA>(bytes, *m), want);
    return m;
}

} // namespace

TEST(LoaderCBA, Identification)
{
    CBAFile f({instrument(10)}, {0}, {{}});
    EXPECT_STREQ(identifyWith<LoaderCBA>(f.bytes), "CBA");
    // The three letters stay as they were, so the fourth byte alone must make identification fail.
    f.u8(3, 0xFA);
    EXPECT_EQ(identifyWith<LoaderCBA>(f.bytes), nullptr);
}

// No other player reads this format; as in the others, a header of zeros
// (no orders), or a song whose one pattern the file cuts before its grid,
// holds nothing to play and is no song (it loaded as 8 s of silence).
TEST(LoaderCBA, AFileThatHoldsNothingToPlayIsNoSong)
{
    ModuleBytes header;
    header.text(0, "CBA\xF9").u8(39, 4);
    load(withZeros(header.bytes, 332), Results::Corrupt);
    load(withZeros(header.bytes, 4096), Results::Corrupt);
    // With no instruments the grid starts at 332. Cutting its 1280 bytes leaves no pattern data
    // and must fail, while a single byte of the grid is enough to load.
    const std::vector<unsigned char> song = CBAFile({}, {0}, {{}}, "").bytes;
    load(withZeros(song, song.size() - 320 * 4), Results::Corrupt);
    load(withZeros(song, song.size() - 320 * 4 + 1));
}

TEST(LoaderCBA, HeaderAndMessage)
{
    // The order list repeats pattern 1, so three orders must not be mistaken for three patterns.
    // The only cell sits in the second pattern, which also proves the step from one grid to the
    // next.
    auto m = load(CBAFile({instrument(10)}, {1, 0, 1}, {{}, {{{2, 3, {1, 49, 0, 0, 0}}}}}).bytes);
    const TXMHeader& h = m->header;
    EXPECT_STREQ(h.name, "cba test");
    EXPECT_EQ(std::string(h.sig, 3), "CBA");
    EXPECT_EQ(h.channum, 4);
    EXPECT_EQ(h.patnum, 2);
    EXPECT_EQ(h.ordnum, 3);
    EXPECT_EQ(h.ord[1], 0);
    EXPECT_EQ(h.tempo, 5);
    EXPECT_EQ(h.bpm, 140);
    EXPECT_EQ(h.mainvol, 255);
    EXPECT_EQ(h.flags, HeaderFlags::AutoModeST3Instruments);
    EXPECT_EQ(h.pan[3], 24) << "the file's pannings";
    EXPECT_EQ(h.pan[31], 248);
    EXPECT_STREQ(h.tracker, "..converted..");
    ASSERT_NE(m->message, nullptr);
    EXPECT_STREQ(m->message, "a song\rby someone");
    EXPECT_EQ(cellAt(*m, 1, 2, 3)[0], 49);

    auto one = load(CBAFile({instrument(10)}, {0}, {{}}, "").bytes);
    EXPECT_EQ(one->header.patnum, 1) << "highest pattern 0: one pattern";
    ASSERT_NE(one->message, nullptr);
    EXPECT_STREQ(one->message, "") << "a message of length 0 is one zero byte";
}

TEST(LoaderCBA, Instruments)
{
    CBAInstrument looped = instrument(300, 0x0A);
    // Values chosen to show the scaling: volume 32 of 64 becomes 128 of 255, and 16726 is twice
    // 8363, one octave up, hence a relative note of 12. The loop end turns into a length, 200 -
    // 100 = 100.
    looped.loopStart = 100, looped.loopEnd = 200, looped.volume = 32, looped.c4rate = 16726;
    CBAInstrument unlooped = instrument(50);
    unlooped.loopStart = 10, unlooped.loopEnd = 40;
    // Four instruments yield two samples: the second lacks the sample flag and the fourth has
    // length 0. Sample slots therefore drift from instrument numbers, and the third instrument
    // points to slot 1.
    auto m = load(CBAFile({looped, instrument(40, 0), unlooped, instrument(0)}, {0}, {{}}).bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.insnum, 4);
    ASSERT_EQ(h.smpnum, 2);
    const TXMSample& a = m->smp[0];
    EXPECT_STREQ(a.name, "instrument 0");
    EXPECT_EQ(a.samplen, 300u);
    EXPECT_EQ(a.loopstart, 100u);
    EXPECT_EQ(a.looplen, 100u);
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.vol, 128);
    EXPECT_EQ(a.relnote, 12);
    ASSERT_NE(a.sample, nullptr);
    EXPECT_EQ(((const zp_ubyte*)a.sample)[4], 7) << "deltas summed: 2, 3, 4, 5, 7";
    EXPECT_STREQ(m->instr[1].name, "instrument 1");
    EXPECT_EQ(m->instr[1].samp, 0) << "without the sample flag: no sample";
    EXPECT_EQ(m->instr[2].snum[0], 1) << "the next kept sample takes the free slot";
    EXPECT_EQ(m->smp[1].type, 0);
    // The loop range, 40 - 10, is kept although the type says the sample does not loop.
    EXPECT_EQ(m->smp[1].looplen, 30u);
    EXPECT_EQ(m->instr[3].samp, 0) << "length 0: no sample";
}

// Input order is instrument, note, volume + 1, effect, operand; output is note, instrument, then
// two effect and operand pairs. Volume goes to the first pair as effect 0x0C, so 33 means 32 and
// gives 128, while 0 means no volume. The file's effect goes to the second pair. Effects with no
// counterpart, such as 13 or 30, drop their operand too, and effect 23 scales its operand by 16,
// from 3 to 48.
TEST(LoaderCBA, Cells)
{
    struct Case {
        unsigned char in[5];
        zp_ubyte out[6];
    } cases[] = {
        {{2, 49, 0, 0, 0}, {49, 2, 0, 0, 0, 0}},      {{0, 255, 0, 0, 0}, {122, 0, 0, 0, 0, 0}},
        {{0, 0, 1, 0, 0}, {0, 0, 0x0C, 0, 0, 0}},     {{0, 0, 65, 0, 0}, {0, 0, 0x0C, 255, 0, 0}},
        {{0, 0, 33, 0, 0}, {0, 0, 0x0C, 128, 0, 0}},  {{0, 0, 0, 1, 0x37}, {0, 0, 0, 0, 0x20, 0x37}},
        {{0, 0, 0, 2, 3}, {0, 0, 0, 0, 0x47, 3}},     {{0, 0, 0, 3, 3}, {0, 0, 0, 0, 0x48, 3}},
        {{0, 0, 0, 4, 3}, {0, 0, 0, 0, 0x03, 3}},     {{0, 0, 0, 5, 3}, {0, 0, 0, 0, 0x04, 3}},
        {{0, 0, 0, 6, 3}, {0, 0, 0, 0, 0x05, 3}},     {{0, 0, 0, 7, 3}, {0, 0, 0, 0, 0x06, 3}},
        {{0, 0, 0, 8, 3}, {0, 0, 0, 0, 0x07, 3}},     {{0, 0, 0, 9, 99}, {0, 0, 0, 0, 0x08, 99}},
        {{0, 0, 0, 10, 3}, {0, 0, 0, 0, 0x09, 3}},    {{0, 0, 0, 11, 3}, {0, 0, 0, 0, 0x49, 3}},
        {{0, 0, 0, 12, 3}, {0, 0, 0, 0, 0x0B, 3}},    {{0, 0, 0, 13, 3}, {0, 0, 0, 0, 0, 0}},
        {{0, 0, 0, 14, 3}, {0, 0, 0, 0, 0x0D, 3}},    {{0, 0, 0, 15, 3}, {0, 0, 0, 0, 0, 0}},
        {{0, 0, 0, 16, 3}, {0, 0, 0, 0, 0x31, 3}},    {{0, 0, 0, 17, 3}, {0, 0, 0, 0, 0x32, 3}},
        {{0, 0, 0, 18, 3}, {0, 0, 0, 0, 0x33, 3}},    {{0, 0, 0, 19, 3}, {0, 0, 0, 0, 0x34, 3}},
        {{0, 0, 0, 20, 3}, {0, 0, 0, 0, 0x35, 3}},    {{0, 0, 0, 21, 3}, {0, 0, 0, 0, 0x36, 3}},
        {{0, 0, 0, 22, 3}, {0, 0, 0, 0, 0x37, 3}},    {{0, 0, 0, 23, 3}, {0, 0, 0, 0, 0x08, 48}},
        {{0, 0, 0, 24, 3}, {0, 0, 0, 0, 0x1B, 3}},    {{0, 0, 0, 25, 3}, {0, 0, 0, 0, 0x3A, 3}},
        {{0, 0, 0, 26, 3}, {0, 0, 0, 0, 0x3B, 3}},    {{0, 0, 0, 27, 3}, {0, 0, 0, 0, 0x3C, 3}},
        {{0, 0, 0, 28, 3}, {0, 0, 0, 0, 0x3D, 3}},    {{0, 0, 0, 29, 3}, {0, 0, 0, 0, 0x3E, 3}},
        {{0, 0, 0, 30, 3}, {0, 0, 0, 0, 0, 0}},       {{0, 0, 0, 31, 3}, {0, 0, 0, 0, 0x1C, 3}},
        {{0, 0, 0, 32, 140}, {0, 0, 0, 0, 0x16, 140}}, {{0, 0, 0, 33, 3}, {0, 0, 0, 0, 0, 0}},
        {{0, 0, 0, 0, 3}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Cleared for every case, so nothing carries over from the one before.
        zp_ubyte cell[6] = {};
        LoaderCBA::convertCell(c.in, cell);
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(cell[i], c.out[i]) << (int)c.in[1] << " " << (int)c.in[3] << " byte " << i;
    }
}

TEST(LoaderCBA, LoadsAloneOrInsideALargerFileAlike)
{
    CBAInstrument s = instrument(300, 0x0A);
    s.loopStart = 100, s.loopEnd = 200;
    // The middle instrument declares 20 bytes it does not have, so the third sample is found only
    // if the loader skips no data for it.
    const std::vector<unsigned char> bytes =
        CBAFile({s, instrument(20, 0), instrument(40)}, {0}, {{{1, 1, {1, 49, 20, 12, 30}}}}).bytes;
    expectSameWhenEmbedded(bytes, XModule::ModuleTypeCBA);
    // Two silent renders would also match, so the note in the cell must be heard for the
    // comparison to mean anything.
    EXPECT_GT(renderPeak(bytes), 0) << "it plays";
}

TEST(LoaderCBA, DamagedFixturesLoadOrFailCleanly)
{
    CBAInstrument s = instrument(300, 0x0A);
    s.loopStart = 100, s.loopEnd = 200;
    // Looped and plain samples, two patterns with cells and the default message leave no section
    // of the file empty, so damage can reach all of them.
    loadDamagedCopies(CBAFile({s, instrument(40)}, {0, 1}, {{{1, 1, {1, 49, 20, 12, 30}}}, {{5, 2, {2, 50, 0, 0, 0}}}}).bytes,
                      "cba", 31);
}
