/*
 * Builds IMF files in memory, loads them with LoaderIMF and checks the XModule that comes out
 * against values worked out by hand. The builder writes the header, then each pattern, then each
 * instrument with its samples directly behind it; the format stores no offsets for these, so every
 * length must be right for the reader to find the next part. Tests change single bytes of a
 * finished file to reach limits and damaged counts. Note and effect conversion are tested
 * directly, and further tests compare with libopenmpt, load damaged files and render the result.
 */
#include "loaders/imf/LoaderIMF.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/FixtureRender.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;
typedef std::vector<unsigned char> Bytes;

namespace {

// Length and loop points are in bytes, also for 16-bit data. In flags, 1 is a loop, 2 a ping-pong
// loop, 4 marks 16-bit data, and 8 adds 0x02 to the loaded sample's flags. Data stays empty unless
// a test sets it, so the header can promise more than the file holds.
struct IMFSample {
    uint32_t length, loopStart = 0, loopEnd = 0, rate = 8363;
    unsigned volume = 64, pan = 128, flags = 0;
    Bytes data;
    explicit IMFSample(uint32_t len = 0) : length(len) {}
};

// Each pair is a position and the value there.
typedef std::vector<std::pair<unsigned, unsigned>> Points;

// The count is written as given and not taken from the points, so a test can declare points it
// does not supply.
struct IMFEnvelope {
    Points points;
    unsigned count = 0, sustain = 0, loopStart = 0, loopEnd = 0, flags = 0;
};

// The map has one byte for each of 120 notes and holds the number of a sample within this
// instrument, starting at 0.
struct IMFInstrument {
    Bytes map = Bytes(120, 0);
    IMFEnvelope volume, panning;
    unsigned fadeOut = 0;
    std::vector<IMFSample> samples;
};

// The packed bytes leave out the four-byte head, which the builder adds. The row count is written
// unchecked, so 0 and 257 can be tried.
struct IMFPattern {
    unsigned rows;
    Bytes packed;
};

struct IMFFile : ModuleBytes {
    // Channels 0 to `channels` - 1 on, the rest off.
    IMFFile(const std::vector<unsigned>& orders, const std::vector<IMFPattern>& patterns,
            const std::vector<IMFInstrument>& instruments, unsigned channels = 4)
    {
        text(0, "imf test").le16(32, orders.size()).le16(34, patterns.size()).le16(36, instruments.size());
        le16(38, 1).u8(48, 6).u8(49, 125).u8(50, 64).u8(51, 48).text(60, "IM10");
        // Each channel has 16 bytes from 64 on, with the panning at 14 and the status at 15: 0 is
        // on, 1 muted, 2 off.
        for (unsigned c = 0; c < 32; c++)
            u8(64 + 16 * c + 14, 0x80).u8(64 + 16 * c + 15, c < channels ? 0 : 2);
        // The order table has 256 places whatever the song length is, which makes the header 576 +
        // 256 = 832 bytes; the first pattern starts there.
        for (unsigned o = 0; o < 256; o++)
            u8(576 + o, o < orders.size() ? orders[o] : 255);
        for (const IMFPattern& p : patterns) {
            const size_t at = size();
            // The length includes these four bytes, so a pattern without data is stored with
            // length 4.
            le16(at, p.packed.size() + 4).le16(at + 2, p.rows).raw(at + 4, p.packed);
        }
        for (size_t i = 0; i < instruments.size(); i++) {
            const IMFInstrument& ins = instruments[i];
            // The start has to be kept before anything is written, since size() grows with the
            // writes and all the fields below count from here.
            const size_t at = size();
            text(at, "instrument " + std::to_string(i)).raw(at + 32, ins.map);
            envelope(at, ins.volume, 160, 352);
            envelope(at, ins.panning, 224, 360);
            le16(at + 376, ins.fadeOut).le16(at + 378, ins.samples.size()).text(at + 380, "II10");
            reserve(at + 384);
            for (size_t k = 0; k < ins.samples.size(); k++) {
                const IMFSample& s = ins.samples[k];
                const size_t h = size();
                text(h, "smp" + std::to_string(i) + "." + std::to_string(k)).le32(h + 16, s.length);
                le32(h + 20, s.loopStart).le32(h + 24, s.loopEnd).le32(h + 28, s.rate).u8(h + 32, s.volume);
                u8(h + 33, s.pan).u8(h + 48, s.flags).text(h + 60, "IS10");
                reserve(h + 64);
                // The data follows its header at once and the next header follows the data, so in
                // all but the last sample a length that differs from the data would throw the
                // reader off.
                append(s.data);
            }
        }
    }
    // Both offsets count from the instrument's start. Volume points begin at 160 and panning
    // points at 224, which leaves room for 16 points of four bytes.
    void envelope(size_t at, const IMFEnvelope& e, size_t points, size_t header)
    {
        for (size_t k = 0; k < e.points.size(); k++)
            le16(at + points + 4 * k, e.points[k].first).le16(at + points + 4 * k + 2, e.points[k].second);
        u8(at + header, e.count).u8(at + header + 1, e.sustain).u8(at + header + 2, e.loopStart);
        u8(at + header + 3, e.loopEnd).u8(at + header + 4, e.flags);
    }
};

std::unique_ptr<XModule> load(const Bytes& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderIMF>(bytes, *m), want);
    return m;
}

// Byte i is i * 7 modulo 256, so a value tells its place: index 5 holds 35, and bytes 2 and 3 hold
// 14 and 21.
Bytes wave(size_t n)
{
    Bytes d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(i * 7);
    return d;
}

IMFSample sample(uint32_t n)
{
    IMFSample s(n);
    s.data = wave(n);
    return s;
}

} // namespace

TEST(LoaderIMF, Identification)
{
    ModuleBytes b;
    b.text(60, "IM10");
    EXPECT_EQ(identifyWith<LoaderIMF>(b.bytes), nullptr) << "the signature alone";
    b.reserve(832);
    EXPECT_STREQ(identifyWith<LoaderIMF>(b.bytes), "IMF") << "the rest of the header may be zero";
    b.text(60, "IM11");
    EXPECT_EQ(identifyWith<LoaderIMF>(b.bytes), nullptr);
    // The signature counts at 60 and nowhere else; at the start of the file it is just part of the
    // name.
    b.text(0, "IM10").text(60, "    ");
    EXPECT_EQ(identifyWith<LoaderIMF>(b.bytes), nullptr);
}

// "IM10" at 60 and zeros made 162.5 s of silence, a head cut behind the
// patterns before any sample data minutes more; both peers refuse them.
TEST(LoaderIMF, AFileThatHoldsNothingToPlayIsNoSong)
{
    ModuleBytes signature;
    signature.text(60, "IM10");
    for (size_t size : {832, 1000, 4096}) {
        const std::vector<unsigned char> zeros = withZeros(signature.bytes, size);
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(loadWith<LoaderIMF>(zeros, *m), Results::Corrupt) << size;
        EXPECT_NE(registryLoad(zeros), Results::Success) << size;
    }
    // An instrument whose sample the file cuts before its data.
    IMFInstrument ins;
    ins.samples = {sample(100)};
    const Bytes whole = IMFFile({0}, {{64, {}}}, {ins}).bytes;
    // The sample data ends the file, so taking off 100 bytes leaves the sample header without a
    // single byte of data. One byte more is enough for the file to load.
    load(Bytes(whole.begin(), whole.end() - 100), Results::Corrupt);
    load(Bytes(whole.begin(), whole.end() - 99));

    // The second file is not looked at when the first finds no test data, and either way the test
    // is then reported as skipped.
    if (!expectTestdataHeadCuts("imf", "finefx_imf.imf", {{1000, false}, {1483, false}, {4000, true}}) ||
        !expectTestdataHeadCuts("imf", "pattern_loop_imf.imf", {{1745, false}, {2000, false}, {6000, true}}))
        GTEST_SKIP() << "no test data in " << testdataDir();
}

TEST(LoaderIMF, Header)
{
    IMFFile f({0, 255, 1}, {{64, {}}, {64, {}}}, {});
    f.u8(48, 3).u8(49, 140).u8(50, 32);
    auto m = load(f.bytes);
    const TXMHeader& h = m->header;
    EXPECT_STREQ(h.name, "imf test");
    EXPECT_EQ(std::string(h.sig, 4), "IM10");
    EXPECT_STREQ(h.tracker, "Imago Orpheus");
    EXPECT_EQ(h.ordnum, 3);
    EXPECT_EQ(h.ord[1], 254) << "255 becomes a skip";
    EXPECT_EQ(h.ord[2], 1);
    EXPECT_EQ(h.patnum, 2);
    EXPECT_EQ(h.tempo, 3);
    EXPECT_EQ(h.bpm, 140);
    EXPECT_EQ(h.mainvol, 128);
    EXPECT_EQ(h.freqtab, 1);
    EXPECT_EQ(h.flags, HeaderFlags::ST3VolumeSlides);
    EXPECT_EQ(h.channum, 4);
    EXPECT_EQ(h.pan[0], 64) << "the file's channel pannings are not used";
    EXPECT_EQ(h.pan[1], 192);

    // The channel count is the last channel that is not off plus one. Channels 0 and 5 give 6
    // although 1 to 4 are off, and a song with all channels off still gets one.
    struct Case {
        std::vector<std::pair<unsigned, unsigned>> status;   // (channel, status) over all off
        unsigned want;
    } cases[] = {
        {{{0, 0}, {5, 1}}, 6},   // channels 6..31 off; a muted channel counts
        {{{31, 0}}, 32},
        {{{31, 1}}, 32},
        {{}, 1},
    };
    for (const Case& c : cases) {
        IMFFile g({0}, {{64, {}}}, {}, 0);
        for (const auto& s : c.status)
            g.u8(64 + 16 * s.first + 15, s.second);
        EXPECT_EQ(load(g.bytes)->header.channum, c.want);
    }

    IMFFile many({0}, {{64, {}}}, {});
    many.le16(32, 300);
    EXPECT_EQ(load(many.bytes)->header.ordnum, 256) << "the list holds 256";
    many.le16(34, 257);
    load(many.bytes, Results::Corrupt);
    // The pattern count goes back to 1 first, so that the instrument count alone can make this
    // load fail.
    many.le16(34, 1).le16(36, 257);
    load(many.bytes, Results::Corrupt);
}

TEST(LoaderIMF, Patterns)
{
    // In a cell's first byte the low five bits are the channel, 0x20 announces note and
    // instrument, and 0x40 and 0x80 one effect each. 0xE3 is thus channel 3 with all of them. A
    // zero ends a row; the last row here ends with the data instead.
    const Bytes rows = {
        0xE3, 0x42, 0x07, 0x0C, 0x20, 0x0E, 0x05,   // channel 3: note, instrument, two effects
        0x00,                                       // row 1
        0x20, 0x00, 0x01, 0x21, 0x4B, 0x02,         // channels 0 and 1
        0x22, 0xA0, 0x00, 0x23, 0xFF, 0x03,         // key-off, no note with instrument 3
        0x24, 0x12, 0x09,                           // channel 4: beyond the song's channels
        0x00, 0x00,                                 // rows 2, 3
        0x40, 0x01, 0x06,                           // row 3: an effect alone
    };
    auto m = load(IMFFile({0}, {{4, rows}}, {}).bytes);
    const TXMPattern& p = m->phead[0];
    EXPECT_EQ(p.rows, 4);
    EXPECT_EQ(p.channum, 4);
    EXPECT_EQ(p.effnum, 2);
    // Note 0x42 is 4 * 12 + 2 + 1 = 51, volume 0x20 is multiplied by four to 128, and the slide
    // 0x05 becomes 0xF5.
    const zp_ubyte first[6] = {51, 7, 0x0C, 128, 0x49, 0xF5};
    EXPECT_EQ(std::memcmp(cellAt(*m, 0, 0, 3), first, 6), 0);
    EXPECT_EQ(cellAt(*m, 0, 1, 0)[0], 1);
    EXPECT_EQ(cellAt(*m, 0, 1, 0)[1], 1);
    EXPECT_EQ(cellAt(*m, 0, 1, 1)[0], 60);
    EXPECT_EQ(cellAt(*m, 0, 1, 2)[0], 121);
    EXPECT_EQ(cellAt(*m, 0, 1, 3)[0], 0);
    EXPECT_EQ(cellAt(*m, 0, 1, 3)[1], 3);
    EXPECT_EQ(cellAt(*m, 0, 3, 0)[2], 0x1C) << "the first effect goes to slot 0";
    EXPECT_EQ(cellAt(*m, 0, 3, 0)[3], 6);

    // More row ends than rows: the rest is dropped.
    Bytes longer;
    for (int r = 0; r < 10; r++)
        longer.insert(longer.end(), {0x20, (unsigned char)(0x40 + r), 1, 0});
    auto n = load(IMFFile({0}, {{3, longer}}, {}).bytes);
    EXPECT_EQ(cellAt(*n, 0, 2, 0)[0], 51);

    // 256 rows are the most that load. A row count of 0 gives 64 empty rows, and the note in the
    // data must not turn up in them.
    struct Case {
        unsigned rows;
        zp_sint32 result;
        unsigned shape;
    } cases[] = {{256, 0, 256}, {257, Results::Unsupported, 0}, {0, 0, 64}, {1, 0, 1}};
    for (const Case& c : cases) {
        auto o = load(IMFFile({0}, {{c.rows, {0x20, 0x40, 1}}}, {}).bytes, c.result);
        if (c.result == 0) {
            EXPECT_EQ(o->phead[0].rows, c.shape);
            EXPECT_EQ(cellAt(*o, 0, 0, 0)[0], c.rows ? 49 : 0) << "rows 0: an empty pattern";
        }
    }
    IMFFile shortLength({0}, {{64, {}}}, {});
    // 832 is where the first pattern starts, and a length of 3 is less than the four bytes of its
    // own head.
    shortLength.le16(832, 3);
    load(shortLength.bytes, Results::Unsupported);
}

TEST(LoaderIMF, Notes)
{
    // The octave is in the high nibble and notes count from 1: 0x4B is 4 * 12 + 11 + 1 = 60, and
    // 0x9B gives the highest note, 120. 0xA0 alone is the key-off; other values above the range
    // give no note.
    struct Case {
        zp_ubyte in, out;
    } cases[] = {{0x00, 1}, {0x4B, 60}, {0x40, 49}, {0x9B, 120}, {0xA0, 121}, {0xA1, 0}, {0xB5, 0}, {0xFF, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(LoaderIMF::convertNote(c.in), c.out) << std::hex << (int)c.in;
}

TEST(LoaderIMF, Effects)
{
    // In a fine slide (14) a nibble of 0 becomes F, so 0x05 gives 0xF5 and 0x50 gives 0x5F, while
    // 0 stays 0. Effect 33 is split by its high nibble: 0xB3 turns into effect 0x3E with operand
    // 3. Volumes are multiplied by four and capped at 255.
    struct Case {
        zp_ubyte e, o, effect, operand;
    } cases[] = {
        {0, 0x12, 0, 0},       {1, 3, 0x1C, 3},        {2, 0x80, 0x16, 0x80}, {3, 0x20, 0x03, 0x20},
        {4, 0x05, 0x05, 0x05}, {5, 0x44, 0x04, 0x44},  {6, 0x03, 0x06, 0x03}, {7, 0x22, 0x4A, 0x22},
        {8, 0x33, 0x07, 0x33}, {9, 0x37, 0x20, 0x37},  {10, 0xC0, 0x08, 0xC0}, {11, 0x0F, 0x19, 0x0F},
        {12, 0x20, 0x0C, 128}, {12, 0x50, 0x0C, 255},  {13, 0x0F, 0x0A, 0x0F}, {14, 0, 0x49, 0},
        {14, 0x05, 0x49, 0xF5}, {14, 0x50, 0x49, 0x5F}, {15, 0x08, 0x35, 0x08}, {16, 1, 0, 0},
        {17, 1, 0, 0},         {18, 0x10, 0x01, 0x10}, {19, 0x10, 0x02, 0x10}, {20, 0x04, 0x41, 0x04},
        {21, 0x04, 0x42, 0x04}, {22, 1, 0, 0},         {23, 1, 0, 0},         {24, 0x40, 0x09, 0x40},
        {25, 1, 0, 0},         {26, 0x03, 0x51, 0x03}, {27, 0x13, 0x1B, 0x13}, {28, 1, 0, 0},
        {29, 0x02, 0x0B, 0x02}, {30, 0x32, 0x0D, 0x32}, {31, 80, 0x10, 255},   {31, 32, 0x10, 128},
        {32, 0x0F, 0x11, 0x0F}, {33, 0xA0, 0x36, 0},   {33, 0xB3, 0x3E, 3},   {33, 0xC4, 0x3C, 4},
        {33, 0xD5, 0x3D, 5},   {33, 0xE5, 0, 0},       {33, 0x15, 0, 0},      {34, 1, 0, 0},
        {200, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // The conversion overwrites its arguments, so it gets copies and the messages can still
        // show the input.
        zp_ubyte e = c.e, o = c.o;
        LoaderIMF::convertEffect(e, o);
        EXPECT_EQ(e, c.effect) << (int)c.e << " " << std::hex << (int)c.o;
        EXPECT_EQ(o, c.operand) << (int)c.e << " " << std::hex << (int)c.o;
    }
}

TEST(LoaderIMF, InstrumentsAndSamples)
{
    IMFInstrument a;
    a.map.assign(120, 1);
    // The instrument has two samples, so 2 is the first number out of range and 200 is far beyond
    // it.
    a.map[0] = 0, a.map[1] = 2, a.map[2] = 200;
    a.volume.points = {{0, 64}, {10, 32}, {20, 0}};
    a.volume.count = 3, a.volume.sustain = 1, a.volume.loopStart = 0, a.volume.loopEnd = 2, a.volume.flags = 0x07;
    a.panning.points = {{0, 0}, {5, 64}};
    a.panning.count = 2, a.panning.flags = 0x01;
    a.fadeOut = 300;
    IMFSample wide(3000);
    // 16-bit data with a loop: 3000 bytes are 1500 frames, and the loop from byte 1000 to 2000
    // becomes start 500 and length 500.
    wide.loopStart = 1000, wide.loopEnd = 2000, wide.flags = 0x05, wide.data = wave(3000);
    IMFSample pingPong = sample(100);
    pingPong.flags = 0x03, pingPong.loopStart = 10, pingPong.loopEnd = 90, pingPong.volume = 32, pingPong.pan = 10;
    a.samples = {wide, pingPong};
    IMFInstrument b;   // no envelopes, though earlier instruments have them
    IMFSample panned = sample(10);
    panned.flags = 0x0D, panned.rate = 16726, panned.loopStart = 2, panned.loopEnd = 8;
    b.samples = {panned};
    b.volume.count = 5;   // a count without flags is no envelope
    IMFInstrument empty;
    auto m = load(IMFFile({0}, {{64, {}}}, {a, b, empty}).bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.insnum, 3);
    EXPECT_EQ(h.smpnum, 3);
    // Envelopes in use are stored one after the other, and samples refer to them by a number
    // counted from 1; 0 means none, as the second instrument's sample shows.
    EXPECT_EQ(h.volenvnum, 1);
    EXPECT_EQ(h.panenvnum, 1);

    const TXMInstrument& x = m->instr[0];
    EXPECT_EQ(x.samp, 2);
    EXPECT_EQ(std::string(x.name, 12), "instrument 0");
    EXPECT_EQ(x.snum[0], 0);
    EXPECT_EQ(x.snum[1], -1) << "a map byte beyond the instrument's samples is none";
    EXPECT_EQ(x.snum[2], -1);
    EXPECT_EQ(x.snum[3], 1);
    EXPECT_EQ(m->instr[1].snum[0], 2) << "numbered behind the earlier instruments' samples";
    EXPECT_EQ(m->instr[1].snum[5], 2);
    EXPECT_EQ(m->instr[2].samp, 0);
    EXPECT_EQ(m->instr[2].snum[0], -1);

    const TEnvelope& v = m->venvs[0];
    EXPECT_EQ(v.num, 3);
    EXPECT_EQ(v.env[1][0], 10);
    // Volume points are multiplied by four, so 64 becomes 256 and 32 becomes 128.
    EXPECT_EQ(v.env[0][1], 256);
    EXPECT_EQ(v.env[1][1], 128);
    EXPECT_EQ(v.sustain, 1);
    EXPECT_EQ(v.loope, 2);
    EXPECT_EQ(v.type, 0x07);
    EXPECT_EQ(m->penvs[0].env[1][1], 64) << "panning points as stored";
    EXPECT_EQ(m->penvs[0].type, 0x01);

    const TXMSample& s0 = m->smp[0];
    EXPECT_EQ(s0.samplen, 1500u);
    EXPECT_EQ(s0.loopstart, 500u);
    EXPECT_EQ(s0.looplen, 500u);
    EXPECT_EQ(s0.type, 0x11);
    EXPECT_EQ(s0.venvnum, 1);
    EXPECT_EQ(s0.penvnum, 1);
    // The file's fade-out of 300 is doubled.
    EXPECT_EQ(s0.volfade, 600);
    EXPECT_EQ(s0.flags, 0x01);
    EXPECT_EQ(((const zp_sword*)s0.sample)[1], (zp_sword)(14 | 21 << 8));
    const TXMSample& s1 = m->smp[1];
    EXPECT_EQ(s1.type, 0x02) << "ping-pong wins";
    EXPECT_EQ(s1.vol, 128);
    EXPECT_EQ(s1.pan, 10);
    EXPECT_EQ(s1.sample[5], 35) << "the data behind 3000 bytes of a 16-bit sample";
    EXPECT_EQ(std::string(s1.name), "smp0.1");
    const TXMSample& s2 = m->smp[2];
    EXPECT_EQ(s2.type, 0x11);
    EXPECT_EQ(s2.flags, 0x03);
    EXPECT_EQ(s2.relnote, 12);
    EXPECT_EQ(s2.venvnum, 0);
    EXPECT_EQ(s2.penvnum, 0);
}

TEST(LoaderIMF, SamplesCutShortOrTooMany)
{
    IMFInstrument a;
    // The header promises 100 bytes but the file ends after 30, and the sample is shortened to
    // what is there.
    IMFSample cut(100);
    cut.data = wave(30);
    a.samples = {cut};
    auto m = load(IMFFile({0}, {{64, {}}}, {a}).bytes);
    EXPECT_EQ(m->smp[0].samplen, 30u);

    IMFFile many({0}, {{64, {}}}, {IMFInstrument()});
    // The instrument without samples is the last 384 bytes of the file, so its sample count is
    // found from the end.
    many.le16(many.size() - 384 + 378, 4097);
    load(many.bytes, Results::Corrupt);
}

TEST(LoaderIMF, RealFilesAgreeWithLibopenmpt)
{
    expectTestdataAgreesWithPeer("imf", XModule::ModuleTypeIMF, PeerFormat::IMF);
}

TEST(LoaderIMF, DamagedRealFilesLoadOrFailCleanly)
{
    loadDamagedTestdataCopies("imf");
}

TEST(LoaderIMF, LoadsAloneOrInsideALargerFileAlike)
{
    IMFInstrument a;
    a.volume.points = {{0, 64}, {10, 0}};
    a.volume.count = 2, a.volume.flags = 1;
    IMFSample s = sample(200);
    s.loopStart = 20, s.loopEnd = 180, s.flags = 0x01;
    a.samples = {s, sample(50)};
    // Each note plays the second sample, so the sound depends on the reader passing the first
    // one's 200 bytes correctly.
    a.map.assign(120, 1);
    // 0xA1 is a note with 0x80 but not 0x40, so a single effect follows it; 0x60 in the first
    // pattern is the same with the other bit.
    IMFFile f({0, 1}, {{64, {0x20, 0x40, 1, 0x00, 0x60, 0x42, 1, 0x0C, 0x30}}, {32, {0xA1, 0x30, 1, 0x0E, 0x05}}}, {a});
    expectSameWhenEmbedded(f.bytes, XModule::ModuleTypeIMF);
    // Agreement alone would also hold for two silent renderings.
    EXPECT_GT(renderPeak(f.bytes), 0) << "it plays";
    expectFixtureAgreesWithPeer(f.bytes, XModule::ModuleTypeIMF, PeerFormat::IMF);
}
