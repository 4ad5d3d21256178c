/*
 * Builds small XM songs in memory, loads them through XModule and checks the loaded song or the
 * result code. Most tests take the song from richSong, change a few fields, turn it into bytes
 * with buildXM and hand these to loadBytes, which returns the result together with the module.
 * Tests that look into the module first assert or check that the result is 0. Where a test damages
 * or resizes one part, it often also checks the part behind it, because a wrong skip shows up
 * there as shifted data.
 */
#include "loaders/xm/LoaderXM.h"
#include "support/XMBuilder.h"
#include "module/XModule.h"

#include "support/MemoryFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace zt_test;

namespace {

// Owns the module, so references taken into m are valid for as long as the Loaded object lives.
struct Loaded
{
    zp_sint32 result;
    std::unique_ptr<XModule> m;
};

Loaded loadBytes(const Bytes& bytes)
{
    Loaded l{0, std::make_unique<XModule>()};
    // The file object is gone when this function returns, so the tests see just what the load left
    // in the module.
    MemoryFile f(bytes);
    l.result = l.m->loadModule(f);
    return l;
}

// Cells lie row by row. With 2 channels and 6-byte cells, row 1 channel 1 starts at (1 * 2 + 1) *
// 6 = 18. Row and channel are not checked against the pattern.
const zp_ubyte* cell(const XModule& m, int pattern, int row, int channel)
{
    const TXMPattern& p = m.phead[pattern];
    return p.patdata + (row * p.channum + channel) * p.getCellSize();
}

// samplen counts values, not bytes, so a 16-bit sample stored in 6 bytes gives three numbers.
std::vector<int> values(const TXMSample& s)
{
    std::vector<int> v;
    for (unsigned i = 0; i < s.samplen; i++)
        v.push_back(s.getSampleValue(i));
    return v;
}

// A song with two patterns and two instruments, the first with two samples.
XMSong richSong(uint16_t version)
{
    // The tests below depend on these exact numbers, on the order of the instruments and on the
    // second one having no samples. A change here has to be carried through their expectations.
    XMSong s;
    s.version = version;
    s.songLength = 3;
    s.restart = 1;
    s.channels = 2;
    s.speed = 5;
    s.bpm = 140;
    s.orders[0] = 0, s.orders[1] = 1, s.orders[2] = 0;

    XMPatternDesc p0;
    // A first byte below 0x80 is the note of a cell stored whole. Otherwise its low five bits tell
    // which of note, instrument, volume, effect and parameter follow: 0x98 has the last two, 0x81
    // just the note. The four cells take 5 + 3 + 1 + 2 = 11 bytes.
    p0.rows = 2;
    // row 0: a full cell (note C-4, instrument 1, volume 0x40, effect C20), then 0x98 0x0F 0x20
    // row 1: an empty mask cell, then key-off
    p0.packed = {49, 1, 0x40, 0x0C, 0x20, 0x98, 0x0F, 0x20, 0x80, 0x81, 97};
    XMPatternDesc p1;
    p1.rows = 3;   // packed size 0: no data
    s.patterns = {p0, p1};

    XMInstrumentDesc a;
    a.name = "Lead";
    a.noteMap[0] = 1;
    a.noteMap[1] = 5;   // beyond the two samples: the first
    a.volPoints = 2;
    // The points are x, y pairs: (0, 64) and (10, 32).
    a.volEnv[0] = 0, a.volEnv[1] = 64, a.volEnv[2] = 10, a.volEnv[3] = 32;
    // Bit 0 switches the envelope on and bit 1 its sustain point; bit 2, the loop, stays off.
    a.volType = 3;
    a.volSustain = 1;
    a.panPoints = 1;
    a.panEnv[1] = 32;
    a.vibType = 1, a.vibSweep = 2, a.vibDepth = 3, a.vibRate = 4;
    a.fadeout = 0x100;
    XMSampleDesc s8;
    s8.name = "first";
    // Length and loop are given in bytes, which for an 8-bit sample equals the number of values.
    s8.length = 4;
    s8.loopStart = 1;
    s8.loopLength = 2;
    s8.type = 1;
    s8.volume = 32;
    s8.finetune = -16;
    s8.relnote = 12;
    s8.pan = 40;
    // XM stores the differences between neighbouring values, here 10, -30, 50, -70. The list shows
    // the values that must come back after loading.
    s8.data = delta8({10, -20, 30, -40});
    XMSampleDesc s16;
    s16.name = "second";
    // Six bytes make three 16-bit values; type 0x10 marks the sample as 16-bit.
    s16.length = 6;
    s16.type = 0x10;
    s16.volume = 80;   // above 64 counts as 64
    s16.data = delta16({1000, -1000, 32767});
    a.samples = {s8, s16};

    XMInstrumentDesc b;
    b.name = "Empty";
    s.instruments = {a, b};
    return s;
}

} // namespace

TEST(LoaderXM, IdentifiesBySignature)
{
    LoaderXM loader;
    zp_ubyte head[2048] = {};
    // Copies 16 characters, up to the colon. The space that follows in a real signature is left 0,
    // so identification must not need it.
    std::memcpy(head, "Extended Module:", 16);
    EXPECT_STREQ(loader.identifyModule(head, sizeof head), "XM");
    // Index 15 is the colon, the last character that has to match.
    head[15] = ' ';
    EXPECT_EQ(loader.identifyModule(head, sizeof head), nullptr);
}

TEST(LoaderXM, ReadsHeaderPatternsInstrumentsAndSamples)
{
    const Loaded l = loadBytes(buildXM(richSong(0x0104)));
    ASSERT_EQ(l.result, 0);
    const XModule& m = *l.m;
    EXPECT_EQ(m.type, XModule::ModuleTypeXM);
    EXPECT_TRUE(m.moduleLoaded);
    EXPECT_EQ(std::string(m.header.name), "Test song");
    // Here all 17 bytes count, with the space after the colon.
    EXPECT_EQ(std::memcmp(m.header.sig, "Extended Module: ", 17), 0);
    EXPECT_EQ(std::string(m.header.tracker), "Test tracker");
    EXPECT_EQ(m.header.ver, 0x0104);
    // The 16 bytes of song values and the 256 orders behind the size field.
    EXPECT_EQ(m.header.hdrsize, 272u);
    EXPECT_EQ(m.header.ordnum, 3);
    EXPECT_EQ(m.header.restart, 1);
    EXPECT_EQ(m.header.channum, 2);
    EXPECT_EQ(m.header.patnum, 2);
    EXPECT_EQ(m.header.insnum, 2);
    // Two instruments with 16 slots each, although the song has two samples.
    EXPECT_EQ(m.header.smpnum, 32);
    EXPECT_EQ(m.header.freqtab, 1);
    EXPECT_EQ(m.header.tempo, 5);
    EXPECT_EQ(m.header.bpm, 140);
    // XM has no main volume, note bound or channel panning in its header; these are values the
    // loader sets itself.
    EXPECT_EQ(m.header.mainvol, 255);
    EXPECT_EQ(m.header.flags, HeaderFlags::XMDefaults);
    EXPECT_EQ(m.header.uppernotebound, 119);
    EXPECT_EQ(m.header.pan[31], 128);
    // The second instrument has no envelope points and adds no envelope.
    EXPECT_EQ(m.header.volenvnum, 1);
    EXPECT_EQ(m.header.panenvnum, 1);

    // Patterns: two effect slots, the XM columns converted.
    const TXMPattern& p0 = m.phead[0];
    EXPECT_EQ(p0.rows, 2);
    EXPECT_EQ(p0.effnum, 2);
    EXPECT_EQ(p0.channum, 2);
    EXPECT_EQ(p0.patsize, 11);
    // Note, instrument, then two effect and operand pairs. The volume column 0x40 means volume 48
    // (0x40 - 0x10) and becomes effect 0x0C with 48 * 4 = 192 in the first slot. The cell's own
    // C20 goes to the second slot as 32 * 4 = 128.
    const zp_ubyte c00[6] = {49, 1, 0x0C, 192, 0x0C, 128};
    EXPECT_EQ(std::memcmp(cell(m, 0, 0, 0), c00, 6), 0);
    // Without a volume column the first slot stays empty and the effect is still found in the
    // second. Effect 0x0F keeps its operand unscaled.
    const zp_ubyte c01[6] = {0, 0, 0, 0, 0x0F, 0x20};
    EXPECT_EQ(std::memcmp(cell(m, 0, 0, 1), c01, 6), 0);
    const zp_ubyte c10[6] = {0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(cell(m, 0, 1, 0), c10, 6), 0);
    EXPECT_EQ(cell(m, 0, 1, 1)[0], Notes::KeyOff);
    EXPECT_EQ(m.phead[1].rows, 3);
    // Three rows of two channels with 6 bytes each: a pattern without packed data still gets its
    // cells, all zero.
    for (int i = 0; i < 3 * 2 * 6; i++)
        EXPECT_EQ(m.phead[1].patdata[i], 0);

    // Instruments.
    const TXMInstrument& a = m.instr[0];
    EXPECT_EQ(std::string(a.name), "Lead");
    EXPECT_EQ(a.samp, 2);
    EXPECT_EQ(a.size, 263u);
    EXPECT_EQ(a.shsize, 40u);
    // The map holds numbers within the instrument, counted from 0, not positions in the module's
    // sample array.
    EXPECT_EQ(a.snum[0], 1);
    EXPECT_EQ(a.snum[1], 0) << "a map byte beyond the sample count";
    EXPECT_EQ(a.snum[2], 0);
    EXPECT_EQ(a.snum[96], 0) << "notes above 96 keep 0";
    const TXMInstrument& b = m.instr[1];
    // An instrument without samples maps its notes to -1, which keeps them apart from notes that
    // use sample 0.
    EXPECT_EQ(b.snum[0], -1);
    EXPECT_EQ(b.snum[119], -1);

    // Envelopes: y scaled by 4; a single point becomes two.
    ASSERT_EQ(m.numVEnvs, 1u);
    EXPECT_EQ(m.venvs[0].num, 2);
    EXPECT_EQ(m.venvs[0].env[0][1], 256);
    EXPECT_EQ(m.venvs[0].env[1][0], 10);
    EXPECT_EQ(m.venvs[0].env[1][1], 128);
    EXPECT_EQ(m.venvs[0].type, 3);
    EXPECT_EQ(m.venvs[0].sustain, 1);
    ASSERT_EQ(m.numPEnvs, 1u);
    // The single point at height 32 is repeated at x = 64, and both the old height and the scaling
    // show in 32 * 4 = 128.
    EXPECT_EQ(m.penvs[0].num, 2);
    EXPECT_EQ(m.penvs[0].env[1][0], 64);
    EXPECT_EQ(m.penvs[0].env[1][1], 128);

    // Samples.
    const TXMSample& s0 = m.smp[0];
    EXPECT_EQ(s0.samplen, 4u);
    EXPECT_EQ(s0.loopstart, 1u);
    EXPECT_EQ(s0.looplen, 2u);
    // Volume is scaled by 4 as well: 32 becomes 128.
    EXPECT_EQ(s0.vol, 128);
    EXPECT_EQ(s0.finetune, -16);
    EXPECT_EQ(s0.relnote, 12);
    EXPECT_EQ(s0.pan, 40);
    EXPECT_EQ(s0.flags, TXMSample::TakesVolume | TXMSample::TakesPanning);
    // Envelope numbers count from 1, so 1 stands for venvs[0] and penvs[0].
    EXPECT_EQ(s0.venvnum, 1);
    EXPECT_EQ(s0.penvnum, 1);
    EXPECT_EQ(s0.vibtype, 1);
    EXPECT_EQ(s0.vibsweep, 2);
    // Vibrato depth and fadeout are doubled on loading, 3 to 6 and 0x100 to 0x200, while sweep and
    // rate stay as they are.
    EXPECT_EQ(s0.vibdepth, 6);
    EXPECT_EQ(s0.vibrate, 4);
    EXPECT_EQ(s0.volfade, 0x200);
    EXPECT_EQ(values(s0), (std::vector<int>{10, -20, 30, -40}));
    const TXMSample& s1 = m.smp[1];
    EXPECT_EQ(s1.samplen, 3u);
    // 80 is first limited to 64, and 64 * 4 = 256 is then limited to 255.
    EXPECT_EQ(s1.vol, 255);
    EXPECT_EQ(values(s1), (std::vector<int>{1000, -1000, 32767}));
    // Slots that the instrument does not use hold no sample data.
    EXPECT_EQ(m.smp[2].sample, nullptr);

    EXPECT_STREQ(m.message, "first\rsecond") << "the sample names become the song message";
}

TEST(LoaderXM, Version0102ReadsLikeTheSameSongIn0104)
{
    const Loaded a = loadBytes(buildXM(richSong(0x0104)));
    // Versions before 0x0104 store the instruments ahead of the patterns, so the same song takes
    // another path through the loader and must end up the same.
    for (uint16_t version : {0x0102, 0x0103}) {
        const Loaded b = loadBytes(buildXM(richSong(version)));
        ASSERT_EQ(b.result, 0) << std::hex << version;
        EXPECT_EQ(b.m->header.ver, version);
        EXPECT_EQ(b.m->header.patnum, a.m->header.patnum);
        EXPECT_EQ(b.m->header.smpnum, a.m->header.smpnum);
        for (int p = 0; p < 2; p++) {
            // The row counts must agree before the cells are compared, because memcmp takes its
            // length from the 0x0104 song.
            ASSERT_EQ(b.m->phead[p].rows, a.m->phead[p].rows);
            EXPECT_EQ(std::memcmp(b.m->phead[p].patdata, a.m->phead[p].patdata, a.m->phead[p].getDataSize()), 0);
        }
        for (int s = 0; s < 2; s++)
            EXPECT_EQ(values(b.m->smp[s]), values(a.m->smp[s]));
        EXPECT_EQ(b.m->instr[0].snum[0], 1);
        EXPECT_STREQ(b.m->message, a.m->message);
    }
}

TEST(LoaderXM, UnsupportedVersion)
{
    XMSong s = richSong(0x0104);
    // One step above and one below the range 0x0102 to 0x0104 that loads.
    s.version = 0x0105;
    EXPECT_EQ(loadBytes(buildXM(s)).result, Results::Unsupported);
    s.version = 0x0101;
    EXPECT_EQ(loadBytes(buildXM(s)).result, Results::Unsupported);
}

TEST(LoaderXM, OrdersBeyondThePatternsMakeEmptyPatterns)
{
    XMSong s = richSong(0x0104);
    // The third pattern, number 2, is in the file with default values. Order 7 then raises the
    // count to 8, so patterns 3 to 7 have to be made up by the loader.
    s.patterns.push_back(XMPatternDesc());
    s.orders[2] = 7;
    const Loaded l = loadBytes(buildXM(s));
    ASSERT_EQ(l.result, 0);
    EXPECT_EQ(l.m->header.patnum, 8);
    EXPECT_EQ(l.m->header.ordnum, 3);
    EXPECT_EQ(l.m->phead[2].rows, 64) << "read from the file";
    for (int p = 3; p < 8; p++) {
        EXPECT_EQ(l.m->phead[p].rows, 64);
        EXPECT_EQ(l.m->phead[p].channum, 2);
        ASSERT_NE(l.m->phead[p].patdata, nullptr);
    }
}

TEST(LoaderXM, TextChunkReplacesTheSampleNames)
{
    XMSong s = richSong(0x0104);
    s.trailer = textChunk("hello");
    Loaded l = loadBytes(buildXM(s));
    ASSERT_EQ(l.result, 0);
    EXPECT_STREQ(l.m->message, "hello");
    // Five characters and the terminating zero.
    EXPECT_EQ(l.m->messageSize, 6u);

    s.trailer = textChunk("cut", 1000);   // longer than the file: cut
    l = loadBytes(buildXM(s));
    ASSERT_EQ(l.result, 0);
    EXPECT_STREQ(l.m->message, "cut");
}

TEST(LoaderXM, StereoSamplesBecomeTheMixOfTheirHalves)
{
    XMSong s = richSong(0x0104);
    XMSampleDesc& st = s.instruments[0].samples[0];
    // The stereo bit 0x20 with both loop bits set; the loaded type keeps 2 of them.
    st.type = 0x23;
    // The sizes in the file cover both halves. Length 6, loop start 2 and loop length 4 become 3,
    // 1 and 2 once the halves are mixed.
    st.length = 6;
    st.loopStart = 2;
    st.loopLength = 4;
    // The left half comes first, then the right. The mix is the average rounded down: (10 + 30) /
    // 2 = 20, (20 + 41) / 2 gives 30 and (-30 - 31) / 2 gives -31.
    st.data = delta8({10, 20, -30, 30, 41, -31});
    const Loaded l = loadBytes(buildXM(s));
    ASSERT_EQ(l.result, 0);
    const TXMSample& x = l.m->smp[0];
    EXPECT_EQ(x.type, 0x02);
    EXPECT_EQ(x.samplen, 3u);
    EXPECT_EQ(x.loopstart, 1u);
    EXPECT_EQ(x.looplen, 2u);
    EXPECT_EQ(values(x), (std::vector<int>{20, 30, -31}));
    EXPECT_EQ(values(l.m->smp[1]), (std::vector<int>{1000, -1000, 32767})) << "the next sample is in step";
}

TEST(LoaderXM, ADPCMSamples)
{
    XMSong s = richSong(0x0104);
    XMSampleDesc& a = s.instruments[0].samples[0];
    a.res = 0xAD;
    // The length counts values. Three 4-bit codes need two bytes, which follow the 16-byte table,
    // so the sample takes 18 bytes in the file.
    a.length = 3;
    a.type = 0;
    // Each 4-bit code picks a table entry that is added to the running value, the low half of the
    // byte first. 0x11 adds entry 1 twice, giving 5 and 10; the low half of 0x0F adds entry 15,
    // giving 9.
    a.data = Bytes(16, 0);
    a.data[1] = 5, a.data[15] = (uint8_t)-1;
    a.data.push_back(0x11);   // +5 +5
    a.data.push_back(0x0F);   // -1 (the high nibble is past the length)
    // A 16-bit sample marked as ADPCM is plain delta data.
    XMSampleDesc& b = s.instruments[0].samples[1];
    b.res = 0xAD;
    const Loaded l = loadBytes(buildXM(s));
    ASSERT_EQ(l.result, 0);
    EXPECT_EQ(values(l.m->smp[0]), (std::vector<int>{5, 10, 9}));
    // The marker is cleared after decoding, as the loaded sample holds plain values.
    EXPECT_EQ(l.m->smp[0].res, 0);
    EXPECT_EQ(values(l.m->smp[1]), (std::vector<int>{1000, -1000, 32767}));
}

// Counts and sizes the file gives, bounded before use.
TEST(LoaderXM, HostileCountsAndSizes)
{
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*change)(XMSong&);
        zp_sint32 result;
    };
    // An oversized song length or instrument count still loads, with the count limited. Too many
    // patterns, channels or rows, or a song without channels, gives Corrupt.
    const Case cases[] = {
        {"300 patterns", [](XMSong& s) { s.patternCountOverride = 300; }, Results::Corrupt},
        {"300 channels", [](XMSong& s) { s.channels = 300; }, Results::Corrupt},
        // Found by fuzzing: its patterns had no cells while validation gave the song one channel.
        {"no channels", [](XMSong& s) { s.channels = 0; }, Results::Corrupt},
        {"pattern of 257 rows", [](XMSong& s) { s.patterns[1].rows = 257; }, Results::Corrupt},
        {"header size 3", [](XMSong& s) { s.headerSize = 3; }, Results::Corrupt},
        {"song length 1000", [](XMSong& s) { s.songLength = 1000; }, 0},
        {"600 instruments", [](XMSong& s) { s.instrumentCountOverride = 600; }, 0},
        {"pattern of 0 rows", [](XMSong& s) { s.patterns[1].rows = 0; }, 0},
        // Its patterns lie beyond the file: nothing the song plays is there.
        {"huge header size", [](XMSong& s) { s.headerSize = 0xFFFFFFF0u; }, Results::Corrupt},
        {"instrument header size 2", [](XMSong& s) { s.instruments[1].headerSize = 2; s.instruments[1].numSamples = 0; }, 0},
        {"instrument header size 300", [](XMSong& s) { s.instruments[1].headerSize = 300; }, 0},
        {"instrument header size 31", [](XMSong& s) { s.instruments[1].headerSize = 31; }, 0},
        {"sample longer than the file", [](XMSong& s) { s.instruments[0].samples[1].length = 0x7FFFFFF0; }, 0},
        {"packed size beyond the file", [](XMSong& s) { s.patterns[1].packedSizeOverride = 65535; }, 0},
    };
    for (const Case& c : cases) {
        // A fresh song for each case, so that the changes do not add up.
        XMSong s = richSong(0x0104);
        c.change(s);
        const Loaded l = loadBytes(buildXM(s));
        EXPECT_EQ(l.result, c.result) << c.what;
        if (l.result == 0) {
            EXPECT_LE(l.m->header.ordnum, 256) << c.what;
            EXPECT_LE(l.m->header.insnum, 256) << c.what;
            EXPECT_GE(l.m->phead[0].rows, 1) << c.what;
        }
    }
}

TEST(LoaderXM, TooLongInstrumentHeaderEndsTheInstrumentsIn0104AndFailsIn0102)
{
    XMSong s = richSong(0x0104);
    // One more than the 263 bytes that a full instrument header has in these songs.
    s.instruments[1].headerSize = 264;
    Loaded l = loadBytes(buildXM(s));
    ASSERT_EQ(l.result, 0);
    EXPECT_EQ(l.m->header.insnum, 2) << "the count stays as read";
    // The sample slots follow the instruments actually read, 1 * 16, unlike the instrument count
    // above.
    EXPECT_EQ(l.m->header.smpnum, 16) << "one instrument read";
    EXPECT_EQ(values(l.m->smp[1]), (std::vector<int>{1000, -1000, 32767}));

    // In 0x0102 the patterns come after the instruments, so ending the instruments early would
    // leave no known place to read the patterns from.
    s.version = 0x0102;
    EXPECT_EQ(loadBytes(buildXM(s)).result, Results::Corrupt);
}

TEST(LoaderXM, ShortInstrumentHeaders)
{
    XMSong s = richSong(0x0104);
    s.instruments[1].headerSize = 27;   // name, type and a cut-off sample count
    // A copy of the first instrument behind the short one: if the short header were skipped by the
    // wrong amount, its samples would come out wrong.
    s.instruments.push_back(s.instruments[0]);
    Loaded l = loadBytes(buildXM(s));
    ASSERT_EQ(l.result, 0);
    EXPECT_EQ(l.m->header.smpnum, 48);
    EXPECT_EQ(l.m->instr[1].snum[0], -1);
    // The third instrument starts at slot 2 * 16 = 32, so 33 is its second sample.
    EXPECT_EQ(values(l.m->smp[33]), (std::vector<int>{1000, -1000, 32767})) << "the third instrument is in step";
}

TEST(LoaderXM, AtMostSixteenSamplesPerInstrument)
{
    XMSong s = richSong(0x0104);
    XMInstrumentDesc big;
    big.name = "Many";
    for (int i = 0; i < 20; i++) {
        XMSampleDesc x;
        x.length = 2;
        // Each sample holds its own number, which shows which one ended up in a slot.
        x.data = delta8({i, i});
        x.name = "s" + std::to_string(i);
        big.samples.push_back(x);
    }
    big.noteMap[0] = 17;   // one of the dropped samples
    big.noteMap[1] = 15;
    // Placed in front, so that the data of the four dropped samples must be skipped before the
    // next instrument can be read.
    s.instruments.insert(s.instruments.begin(), big);
    s.orders[0] = 0;
    const Loaded l = loadBytes(buildXM(s));
    ASSERT_EQ(l.result, 0);
    const XModule& m = *l.m;
    EXPECT_EQ(m.instr[0].samp, 16);
    EXPECT_EQ(values(m.smp[15]), (std::vector<int>{15, 15}));
    // 17 is valid for the 20 samples in the file but not for the 16 kept, so it falls back to 0.
    // 15 is the last number that stays.
    EXPECT_EQ(m.instr[0].snum[0], 0);
    EXPECT_EQ(m.instr[0].snum[1], 15);
    // The next instrument sits in its own slots, its data in step.
    EXPECT_EQ(std::string(m.instr[1].name), "Lead");
    EXPECT_EQ(values(m.smp[16]), (std::vector<int>{10, -20, 30, -40}));
    EXPECT_EQ(values(m.smp[17]), (std::vector<int>{1000, -1000, 32767}));
}

TEST(LoaderXM, PackedDataIsReadOnlyWithinItsSize)
{
    XMSong s = richSong(0x0104);
    // A mask announcing five bytes with only two inside the packed size; the
    // following pattern must still be read from its own header.
    s.patterns[0].packed = {0x9F, 50, 2};
    s.patterns[1].rows = 1;
    // A cell stored whole, recognisable by its note 60. The loader finds it if it did not take
    // bytes of this pattern for the previous one.
    s.patterns[1].packed = {60, 1, 0, 0, 0};
    const Loaded l = loadBytes(buildXM(s));
    ASSERT_EQ(l.result, 0);
    const zp_ubyte c00[6] = {50, 2, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(cell(*l.m, 0, 0, 0), c00, 6), 0);
    EXPECT_EQ(cell(*l.m, 0, 0, 1)[0], 0);
    EXPECT_EQ(l.m->phead[1].rows, 1);
    EXPECT_EQ(cell(*l.m, 1, 0, 0)[0], 60);
}

TEST(LoaderXM, EnvelopePointsBeyondTheCountSwitchThatPartOff)
{
    struct Case
    {
        // The type bits are 1 for on, 2 for sustain and 4 for loop. A point number is valid from 0
        // to the count minus one. With 4 points a sustain of 4 clears bit 2, turning 7 into 5, and
        // a loop end of 4 clears bit 4, turning 7 into 3.
        uint8_t points, sustain, loopStart, loopEnd, type, expectedType;
    } cases[] = {
        {4, 1, 0, 3, 7, 7},
        {4, 4, 0, 3, 7, 5},    // sustain beyond
        {4, 1, 0, 4, 7, 3},    // loop end beyond
        {4, 1, 9, 2, 7, 3},    // loop start beyond
        {20, 11, 0, 11, 7, 7}, // 20 points count as 12
        {20, 12, 0, 3, 7, 5},
    };
    for (const Case& c : cases) {
        XMSong s = richSong(0x0104);
        XMInstrumentDesc& a = s.instruments[0];
        a.volPoints = c.points;
        a.volSustain = c.sustain;
        a.volLoopStart = c.loopStart;
        a.volLoopEnd = c.loopEnd;
        a.volType = c.type;
        const Loaded l = loadBytes(buildXM(s));
        ASSERT_EQ(l.result, 0);
        EXPECT_EQ(l.m->venvs[0].type, c.expectedType) << (int)c.points << " " << (int)c.sustain << " "
                                                      << (int)c.loopStart << " " << (int)c.loopEnd;
        EXPECT_LE(l.m->venvs[0].num, 12);
    }
}

TEST(LoaderXM, TruncatedFilesLoadWhatTheyHold)
{
    const Bytes full = buildXM(richSong(0x0104));
    // Short of the song values and the orders the song plays, it is no XM file.
    const size_t orders = full[64] | full[65] << 8;
    // Tries each length from the header size field at byte 60 up to one byte short of the whole
    // file, so a cut falls inside each later structure once.
    for (size_t len = 60; len < full.size(); len++) {
        const Bytes cut(full.begin(), full.begin() + (long)len);
        const Loaded l = loadBytes(cut);
        // From 83 bytes on, a cut copy either loads or is Corrupt; UnknownFormat is no longer
        // accepted.
        if (len < 80 + orders)
            EXPECT_EQ(l.result, Results::UnknownFormat) << len;
        else
            EXPECT_TRUE(l.result == Results::Success || l.result == Results::Corrupt) << len;
    }
}
