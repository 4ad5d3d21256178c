/*
 * Writes Ultratracker modules of four versions into memory, loads them with LoaderULT and checks
 * header, samples, effects and tracks. TrackBytes encodes one channel of one pattern as cells and
 * runs, and ULTFile places such tracks after the order list and before the sample data. No table
 * gives the position of a track, so a reader finds one only by decoding those before it, and a
 * fault in one shifts what follows. Effect conversion is called directly, and the last tests
 * compare with a second player and load damaged or embedded copies.
 */
#include "loaders/ult/LoaderULT.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;

namespace {

// A sample's length is sizeEnd less sizeStart and counts frames. Of the flags, 0x04 means 16 bits,
// 0x08 a loop and 0x10 ping-pong. With the defaults both sizes are 0, which makes an empty slot.
struct ULTSample {
    uint32_t loopStart = 0, loopEnd = 0, sizeStart = 0, sizeEnd = 0;
    unsigned volume = 200, flags = 0, c4rate = 8363;
    int finetune = 0;
    std::vector<unsigned char> data;
};

// A track as stored: plain 5-byte cells and runs.
struct TrackBytes {
    std::vector<unsigned char> bytes;
    // Both effects share one byte: the high nibble is the first effect and takes operand b, the
    // low nibble is the second and takes a. So 0x3C with a = 0x20 and b = 0x10 is effect 3 with
    // 0x10 and effect C with 0x20.
    TrackBytes& cell(unsigned note, unsigned sample = 0, unsigned effects = 0, unsigned a = 0, unsigned b = 0)
    {
        bytes.insert(bytes.end(), {(unsigned char)note, (unsigned char)sample, (unsigned char)effects,
                                   (unsigned char)a, (unsigned char)b});
        return *this;
    }
    // 0xFC in the place of a note byte announces a run: a count, then the cell that stands for
    // that many rows. Seven bytes can thus fill a whole track.
    TrackBytes& run(unsigned count, unsigned note = 0, unsigned sample = 0, unsigned effects = 0, unsigned a = 0,
                    unsigned b = 0)
    {
        bytes.insert(bytes.end(), {0xFC, (unsigned char)count});
        return cell(note, sample, effects, a, b);
    }
    // Empty rows up to the end of the track, given how many it has.
    TrackBytes& rest(unsigned rowsSoFar) { return rowsSoFar < 64 ? run(64 - rowsSoFar) : *this; }
};

TrackBytes emptyTrack()
{
    return TrackBytes().run(64);
}

std::vector<unsigned char> wave(size_t n)
{
    std::vector<unsigned char> d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)((i % 20) * 6);
    return d;
}

struct ULTFile : ModuleBytes {
    // tracks: channel by channel, patterns within; empty ones are filled in.
    ULTFile(char version, const std::vector<ULTSample>& samples, const std::vector<unsigned>& orders, unsigned channels,
            unsigned patterns, const std::vector<TrackBytes>& tracks, const std::vector<std::string>& text = {},
            const std::vector<unsigned>& pannings = {})
    {
        text_(version, text);
        u8(size(), samples.size());
        // Version 4 adds a two-byte C-4 rate before the finetune, which moves the finetune from 62
        // to 64 and lengthens the header.
        const size_t headerSize = version >= '4' ? 66 : 64;
        for (size_t i = 0; i < samples.size(); i++) {
            const ULTSample& s = samples[i];
            const size_t h = size();
            reserve(h + headerSize);
            this->text(h, "instrument " + std::to_string(i)).text(h + 32, "file" + std::to_string(i) + ".wav");
            le32(h + 44, s.loopStart).le32(h + 48, s.loopEnd).le32(h + 52, s.sizeStart).le32(h + 56, s.sizeEnd);
            u8(h + 60, s.volume).u8(h + 61, s.flags);
            if (version >= '4')
                le16(h + 62, s.c4rate).le16(h + 64, (unsigned)s.finetune & 0xFFFF);
            else
                le16(h + 62, (unsigned)s.finetune & 0xFFFF);
        }
        const size_t o = size();
        for (unsigned i = 0; i < 256; i++)
            u8(o + i, i < orders.size() ? orders[i] : 255);
        u8(size(), channels - 1).u8(size(), patterns - 1);
        // Versions 1 and 2 store no pannings, and writing them would shift the tracks.
        if (version >= '3')
            for (unsigned c = 0; c < channels; c++)
                u8(size(), c < pannings.size() ? pannings[c] : (c & 1 ? 12 : 3));
        // Track k belongs to channel k / patterns and pattern k % patterns. With two of each,
        // track 3 is channel 1 of pattern 1.
        for (unsigned k = 0; k < channels * patterns; k++)
            append(k < tracks.size() && !tracks[k].bytes.empty() ? tracks[k].bytes : emptyTrack().bytes);
        for (const ULTSample& s : samples)
            append(s.data);
    }

private:
    void text_(char version, const std::vector<std::string>& lines)
    {
        text(0, std::string("MAS_UTrack_V00") + version).text(15, "ult test");
        // The count is written in version 1 too, but without any lines; from version 2 on, a line
        // fills 32 bytes.
        u8(47, lines.size());
        if (version >= '2')
            for (const std::string& l : lines)
                text(size(), l).reserve(size() + 32 - l.size());
    }
};

std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderULT>(bytes, *m), want);
    return m;
}

// sizeStart is 1000 rather than 0, so a reader that took sizeEnd for the length would be found
// out. A 16-bit sample needs two bytes a frame, hence the doubled data.
ULTSample sample(uint32_t length, unsigned flags = 0, uint32_t loopStart = 0, uint32_t loopEnd = 0)
{
    ULTSample s;
    s.sizeStart = 1000, s.sizeEnd = 1000 + length, s.flags = flags, s.loopStart = loopStart, s.loopEnd = loopEnd;
    s.data = wave(flags & 4 ? 2 * length : length);
    return s;
}

} // namespace

TEST(LoaderULT, Identification)
{
    for (char v : {'1', '2', '3', '4'})
        EXPECT_STREQ(identifyWith<LoaderULT>(ULTFile(v, {}, {0}, 1, 1, {}).bytes), "ULT") << v;
    for (char v : {'0', '5'})
        EXPECT_EQ(identifyWith<LoaderULT>(ULTFile(v, {}, {0}, 1, 1, {}).bytes), nullptr) << v;
}

// A head cut before the patterns' tracks (the order list zero-filled, 256
// orders: 1961 s) is no song; both peers refuse it. Zeros reaching the
// tracks are a song of 256 orders of one empty pattern, which both take.
TEST(LoaderULT, AFileThatHoldsNothingToPlayIsNoSong)
{
    // All fields after the signature are zero: no text, no samples, one channel, one pattern, 256
    // orders of 0. The head then ends after 49 + 256 + 2 + 1 = 308 bytes with no track behind it,
    // and an empty track of 64 plain cells takes 320 more, which 700 bytes hold.
    struct Case {
        size_t size;
        bool song;
    } cases[] = {{49, false}, {200, false}, {308, false}, {700, true}};
    ModuleBytes signature;
    signature.text(0, "MAS_UTrack_V004");
    for (const Case& c : cases) {
        const std::vector<unsigned char> zeros = withZeros(signature.bytes, c.size);
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(loadWith<LoaderULT>(zeros, *m), c.song ? Results::Success : Results::Corrupt) << c.size;
    }
    if (!expectTestdataHeadCuts("ult", "porta.ult", {{200, false}, {373, false}, {1000, true}}) ||
        !expectTestdataHeadCuts("ult", "cybocult.ult", {{1100, false}, {3033, false}, {4000, true}}))
        GTEST_SKIP() << "no test data in " << testdataDir();
}

TEST(LoaderULT, HeaderAndVersions)
{
    // The pannings 0, 15 and 7 come out as 0, 255 and 112: sixteen times the value, except that 15
    // reaches the full 255.
    auto m = load(ULTFile('4', {}, {1, 0, 1}, 3, 2, {}, {"first line", "", "third line"}, {0, 15, 7}).bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(std::string(h.sig), "MAS_UTrack_V004");
    EXPECT_STREQ(h.name, "ult test");
    EXPECT_EQ(h.ordnum, 3);
    EXPECT_EQ(h.ord[2], 1);
    EXPECT_EQ(h.ord[3], 0) << "the end and everything after it become 0";
    EXPECT_EQ(h.channum, 3);
    EXPECT_EQ(h.patnum, 2);
    EXPECT_EQ(h.tempo, 6);
    EXPECT_EQ(h.bpm, 125);
    EXPECT_EQ(h.mainvol, 255);
    EXPECT_STREQ(h.tracker, "Ultratracker");
    EXPECT_EQ(h.pan[0], 0);
    EXPECT_EQ(h.pan[1], 255);
    EXPECT_EQ(h.pan[2], 112);
    ASSERT_NE(m->message, nullptr);
    EXPECT_STREQ(m->message, "first line\rthird line") << "empty lines are left out";

    // Version 1: the line count is read, no lines; version 2 reads them; no
    // pannings before version 3, no C-4 rate before 4.
    ULTSample s = sample(100);
    // Twice 8363, so a version that has the rate raises the sample by 12 semitones, and one
    // without it leaves 0.
    s.c4rate = 16726;
    for (char v : {'1', '2', '3', '4'}) {
        auto n = load(ULTFile(v, {s}, {0}, 2, 1, {}, {"a line"}, {1, 2}).bytes);
        EXPECT_EQ(n->message != nullptr, v >= '2') << v;
        EXPECT_EQ(n->header.pan[1], v >= '3' ? 32 : 192) << v;
        EXPECT_EQ(n->smp[0].relnote, v >= '4' ? 12 : 0) << v;
        EXPECT_EQ(n->smp[0].samplen, 100u) << v;
        // The second data byte comes out right only if the fields before it were read with that
        // version's sizes.
        EXPECT_EQ(((const zp_sbyte*)n->smp[0].sample)[1], 6) << v;
    }

    std::vector<unsigned> full(256, 1);
    EXPECT_EQ(load(ULTFile('4', {}, full, 1, 2, {}).bytes)->header.ordnum, 256) << "no 255 in the list";
    // The channel count is stored less one, so 256 channels still fit in the byte as 255, but they
    // are refused; 255 channels load.
    load(ULTFile('4', {}, {0}, 256, 1, {}).bytes, Results::Corrupt);
    EXPECT_EQ(load(ULTFile('3', {}, {0}, 255, 1, {}).bytes)->header.channum, 255);
}

TEST(LoaderULT, Samples)
{
    ULTSample tuned = sample(100, 0x08, 10, 60);
    tuned.finetune = -300, tuned.volume = 77;
    // The second slot is empty and takes no sample number, so slot 2 holds sample 1. The third
    // sample has 16 bits, and its loop 100..900 in bytes becomes start 50 and length 400 in
    // frames.
    auto m = load(ULTFile('4', {tuned, ULTSample(), sample(1000, 0x1C, 100, 900), sample(100, 0x18, 20, 10), sample(50, 0x10, 0, 40)},
                          {0}, 1, 1, {})
                      .bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.insnum, 5);
    ASSERT_EQ(h.smpnum, 4);
    EXPECT_STREQ(m->instr[1].name, "instrument 1");
    EXPECT_EQ(m->instr[1].samp, 0) << "size end = size start: no sample";
    EXPECT_EQ(m->instr[2].snum[0], 1);
    const TXMSample& a = m->smp[0];
    EXPECT_STREQ(a.name, "file0.wav");
    EXPECT_EQ(a.samplen, 100u);
    EXPECT_EQ(a.loopstart, 10u);
    EXPECT_EQ(a.looplen, 50u);
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.vol, 77) << "volumes are 0..255 already";
    EXPECT_EQ(a.freqadjust, -300);
    EXPECT_EQ(a.flags, TXMSample::TakesVolume);
    EXPECT_EQ(a.pan, 128);
    const TXMSample& w = m->smp[1];
    EXPECT_EQ(w.type, 0x12) << "16-bit ping-pong";
    EXPECT_EQ(w.samplen, 1000u) << "the length counts frames";
    EXPECT_EQ(w.loopstart, 50u) << "the loop points count bytes";
    EXPECT_EQ(w.looplen, 400u);
    EXPECT_EQ(((const zp_sword*)w.sample)[1], 18 << 8 | 12);
    EXPECT_EQ(m->smp[2].type, 0) << "a loop end below its start";
    EXPECT_EQ(m->smp[2].looplen, 0u);
    EXPECT_EQ(m->smp[3].type, 0) << "ping-pong bit without the loop bit";
}

TEST(LoaderULT, Effects)
{
    // Effect 11 spreads a nibble over the panning range, 7 to 0x70 and 15 to 255. Effect 14 moves
    // its operand's high nibble into the effect, 0x93 giving 0x39 with 3. Effect 15 is a speed up
    // to 47 and a tempo from 48. Effects 6 and 8 are dropped.
    struct Case {
        zp_ubyte effect, operand, eff, op;
    } cases[] = {
        {0, 0x12, 0, 0},         {1, 0x12, 0x01, 0x12},   {2, 0x12, 0x02, 0x12},   {3, 0x12, 0x03, 0x12},
        {4, 0x44, 0x04, 0x44},   {5, 0x0C, 0x23, 0x0C},   {6, 0x12, 0, 0},         {7, 0x44, 0x07, 0x44},
        {8, 0x12, 0, 0},         {9, 0x10, 0x21, 0x10},   {10, 0x40, 0x0A, 0x40},  {11, 0x07, 0x08, 0x70},
        {11, 0x0F, 0x08, 255},   {11, 0x0E, 0x08, 0xE0},  {12, 200, 0x0C, 200},    {13, 0x10, 0x0D, 0x10},
        {14, 0x93, 0x39, 0x03},  {14, 0xC2, 0x3C, 0x02},  {15, 47, 0x1C, 47},      {15, 48, 0x16, 48},
    };
    for (const Case& c : cases) {
        // Both outputs start at 0xEE, so a dropped effect passes only if the conversion writes two
        // zeros.
        zp_ubyte eff = 0xEE, op = 0xEE;
        LoaderULT::convertEffect(c.effect, c.operand, eff, op);
        EXPECT_EQ(eff, c.eff) << (int)c.effect << " " << std::hex << (int)c.operand;
        EXPECT_EQ(op, c.op) << (int)c.effect << " " << std::hex << (int)c.operand;
    }
}

TEST(LoaderULT, Tracks)
{
    TrackBytes a;
    // The run of 0 takes no row, so 0x99 stands in row 4 and note 25 in row 5; nine rows are
    // written before rest fills the other 55.
    a.cell(1, 1, 0x3C, 0x20, 0x10)   // note, tone portamento in slot 0, volume in slot 1
        .run(3, 0, 0, 0xA0, 0, 0x40) // three rows of volume slide: the portamento runs on in slot 0
        .run(0, 13, 1)               // a run of nothing
        .cell(0, 0, 0x99, 0x34, 0x12)
        .cell(25, 1, 0x00)           // a note without portamento ends it
        .cell(0, 0, 0xA0, 0, 0x40)
        .cell(96, 1)                 // the highest note
        .cell(97, 1);                // beyond the notes
    a.rest(9);
    TrackBytes b;
    b.run(64, 37, 2);
    auto m = load(ULTFile('4', {}, {0, 1}, 2, 2, {a, emptyTrack(), emptyTrack(), b}).bytes);
    const TXMPattern& p = m->phead[0];
    EXPECT_EQ(p.rows, 64);
    EXPECT_EQ(p.channum, 2);
    EXPECT_EQ(p.effnum, 2);
    const zp_ubyte* c = cellAt(*m, 0, 0, 0);
    EXPECT_EQ(c[0], 25) << "note 1 is 25";
    EXPECT_EQ(c[1], 1);
    EXPECT_EQ(c[2], 0x03);
    EXPECT_EQ(c[3], 0x10) << "the first effect takes the second operand";
    EXPECT_EQ(c[4], 0x0C);
    EXPECT_EQ(c[5], 0x20);
    // The volume slide in 0xA0 belongs in slot 0, but the running portamento holds it, and the
    // slide does not move to slot 1.
    for (int r = 1; r <= 3; r++) {
        c = cellAt(*m, 0, r, 0);
        EXPECT_EQ(c[2], 0x03) << r;
        EXPECT_EQ(c[3], 0) << r;
        EXPECT_EQ(c[4], 0) << r;
    }
    c = cellAt(*m, 0, 4, 0);
    EXPECT_EQ(c[2], 0x03) << "0x99 stays under the running portamento";
    c = cellAt(*m, 0, 5, 0);
    EXPECT_EQ(c[0], 49);
    EXPECT_EQ(c[2], 0);
    c = cellAt(*m, 0, 6, 0);
    EXPECT_EQ(c[2], 0x0A) << "the portamento has ended";
    EXPECT_EQ(c[3], 0x40);
    EXPECT_EQ(cellAt(*m, 0, 7, 0)[0], 120);
    EXPECT_EQ(cellAt(*m, 0, 8, 0)[0], 0);
    EXPECT_EQ(cellAt(*m, 0, 8, 0)[1], 1);
    EXPECT_EQ(cellAt(*m, 0, 9, 0)[0], 0);
    EXPECT_EQ(cellAt(*m, 1, 63, 1)[0], 61) << "channel 1 of pattern 1 is the fourth track";
    EXPECT_EQ(cellAt(*m, 1, 0, 1)[1], 2);
    EXPECT_EQ(cellAt(*m, 0, 0, 1)[0], 0);

    TrackBytes offset;
    // Two effects 9 in one cell become one sample offset over both slots: 0x22 with the second
    // operand, then 0 with the first.
    offset.cell(1, 1, 0x99, 0x34, 0x12).rest(1);
    auto n = load(ULTFile('4', {}, {0}, 1, 1, {offset}).bytes);
    c = cellAt(*n, 0, 0, 0);
    EXPECT_EQ(c[2], 0x22);
    EXPECT_EQ(c[3], 0x12);
    EXPECT_EQ(c[4], 0);
    EXPECT_EQ(c[5], 0x34);
}

TEST(LoaderULT, ARunStopsAtTheEndOfItsTrack)
{
    // The first track's run claims 80 rows; the next track starts after it,
    // as libopenmpt reads it too.
    TrackBytes a;
    // 1 + 80 rows are 17 too many. If they ran on into the next pattern, its row 0 would not hold
    // note 49.
    a.cell(1, 1).run(80, 13, 1);
    TrackBytes b;
    b.cell(25, 1).rest(1);
    const ULTFile f('4', {sample(32)}, {0, 1}, 1, 2, {a, b});
    auto m = load(f.bytes);
    EXPECT_EQ(cellAt(*m, 0, 63, 0)[0], 37);
    EXPECT_EQ(cellAt(*m, 1, 0, 0)[0], 49);
    EXPECT_EQ(cellAt(*m, 1, 1, 0)[0], 0);
    expectFixtureAgreesWithPeer(f.bytes, XModule::ModuleTypeULT, PeerFormat::ULT, true);
}

TEST(LoaderULT, RealFilesAgreeWithLibopenmpt)
{
    // Every pattern: the tracks run into each other, so a fault shows anywhere.
    expectTestdataAgreesWithPeer("ult", XModule::ModuleTypeULT, PeerFormat::ULT, true);
}

TEST(LoaderULT, FixturesAreGenuineFiles)
{
    TrackBytes a;
    a.cell(1, 1, 0x3C, 0x20, 0x10).run(3, 0, 0, 0xA0, 0, 0x40).cell(25, 2).rest(5);
    TrackBytes b;
    b.run(10).cell(37, 1).run(53, 0, 0, 0xC0, 0, 0x80);
    // Version 1 keeps the text line count 0: the byte is reserved there.
    for (char v : {'1', '2', '3', '4'}) {
        SCOPED_TRACE(std::string("version ") + v);
        expectFixtureAgreesWithPeer(ULTFile(v, {sample(100, 0x08, 10, 90), sample(64, 0x04)}, {0, 1, 0}, 2, 2, {a, b, b, a},
                                            v == '1' ? std::vector<std::string>() : std::vector<std::string>{"a line"})
                                        .bytes,
                                    XModule::ModuleTypeULT, PeerFormat::ULT);
    }
}

TEST(LoaderULT, DamagedRealFilesLoadOrFailCleanly)
{
    loadDamagedTestdataCopies("ult");
}

TEST(LoaderULT, LoadsAloneOrInsideALargerFileAlike)
{
    // The sample header's 1000 and 1100 only give a length; the data is found after the last
    // track, wherever the module starts.
    TrackBytes a;
    a.cell(1, 1, 0x3C, 0x20, 0x10).rest(1);
    expectSameWhenEmbedded(ULTFile('4', {sample(100, 0x08, 10, 90)}, {0}, 1, 1, {a}).bytes, XModule::ModuleTypeULT);
}
