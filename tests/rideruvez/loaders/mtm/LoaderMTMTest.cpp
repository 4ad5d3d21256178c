/*
 * Builds Multitracker modules byte by byte in memory, loads them with LoaderMTM and checks the
 * XModule against values worked out by hand. MTMFile writes the parts in the order in which the
 * loader walks them; a test passes its bytes on as they are, or first overwrites header fields so
 * that they claim something else. load() checks the result code and hands the module back for a
 * closer look. The conversion of one three-byte cell is tested on its own, without a file. The
 * last tests compare with another player, damage real files and embed a module in a larger file.
 */
#include "loaders/mtm/LoaderMTM.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;

namespace {

// Loop bounds are byte positions with the end exclusive: 3 and 50 give a loop of 47. A default
// sample has length 0, which makes an instrument without sample data.
struct MTMSample {
    uint32_t length = 0, loopStart = 0, loopEnd = 0;
    unsigned finetune = 0, volume = 64;
    // The header states length but the constructor appends this data, so the two have to agree, or
    // the samples behind this one shift. sample() keeps them equal.
    std::vector<unsigned char> data;
};

// A track: (row, three bytes).
typedef std::vector<std::pair<unsigned, std::vector<unsigned char>>> MTMTrack;

// Unsigned bytes that rise from 128 to 206 in steps of 2 and repeat after 40. The first one is the
// zero level, which the loaded sample shows as 0.
std::vector<unsigned char> wave(size_t n)
{
    std::vector<unsigned char> d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(128 + (i % 40) * 2);
    return d;
}

// Keeps a running position in "at", because the place of the orders, tracks, patterns, comment and
// data depends on the sizes of the parts before them.
struct MTMFile : ModuleBytes {
    // patterns: the track number of each channel (up to 32).
    MTMFile(const std::vector<MTMSample>& samples, const std::vector<unsigned>& orders, const std::vector<MTMTrack>& tracks,
            const std::vector<std::vector<unsigned>>& patterns, unsigned channels = 4, unsigned rows = 64,
            const std::string& comment = "")
    {
        text(0, "MTM").u8(3, 0x10).text(4, "mtm test");
        // The pattern and order counts are stored less one, so a stored 0 means one. Neither list
        // may be empty here.
        le16(24, tracks.size()).u8(26, patterns.size() - 1).u8(27, orders.size() - 1).le16(28, comment.size());
        u8(30, samples.size()).u8(31, 0).u8(32, rows).u8(33, channels);
        // One pan value per channel, 32 of them whatever the channel count. The loaded value is 16
        // times the stored one: channel 5 is odd, stores 12 and comes out as 192.
        for (unsigned c = 0; c < 32; c++)
            u8(34 + c, c & 1 ? 12 : 3);
        size_t at = 66;
        // A sample header takes 37 bytes: 22 for the name, three 32-bit numbers from 22 on and
        // three single bytes at 34 to 36.
        for (size_t i = 0; i < samples.size(); i++, at += 37) {
            const MTMSample& s = samples[i];
            text(at, "sample " + std::to_string(i)).le32(at + 22, s.length).le32(at + 26, s.loopStart);
            le32(at + 30, s.loopEnd).u8(at + 34, s.finetune).u8(at + 35, s.volume).u8(at + 36, 0);
        }
        // The order table takes 128 bytes for a song of any length. Longer lists are cut here
        // while the header still counts them in full, which the Header test uses with 200 orders.
        for (unsigned o = 0; o < 128; o++)
            u8(at + o, o < orders.size() ? orders[o] : 0);
        at += 128;
        for (const MTMTrack& t : tracks) {
            // A track takes rows * 3 bytes even if it names few rows, since the next track is
            // found by that size alone.
            reserve(at + rows * 3);
            for (const auto& r : t)
                raw(at + r.first * 3, r.second);
            at += rows * 3;
        }
        for (const auto& p : patterns) {
            // A pattern holds 32 words whatever the channel count. Track numbers start at 1; 0,
            // also used for the channels left out, means an empty track.
            for (unsigned c = 0; c < 32; c++)
                le16(at + 2 * c, c < p.size() ? p[c] : 0);
            at += 64;
        }
        text(at, comment);
        at += comment.size();
        reserve(at);
        // The headers hold no data offsets: the samples lie back to back behind the comment, in
        // header order.
        for (const MTMSample& s : samples)
            append(s.data);
    }
};

// A mismatch is recorded without ending the test, and the module is returned either way. Callers
// that expect a refusal drop it.
std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderMTM>(bytes, *m), want);
    return m;
}

MTMSample sample(uint32_t length, uint32_t loopStart = 0, uint32_t loopEnd = 0)
{
    MTMSample s;
    s.length = length, s.loopStart = loopStart, s.loopEnd = loopEnd, s.data = wave(length);
    return s;
}

} // namespace

TEST(LoaderMTM, Identification)
{
    // The smallest song used here: no samples, no tracks, one order, and one pattern whose
    // channels all name the empty track.
    MTMFile f({}, {0}, {}, {{}});
    EXPECT_STREQ(identifyWith<LoaderMTM>(f.bytes), "MTM");
    // Byte 3 counts as part of the signature, so 0x11 in place of 0x10 is enough for the file to
    // be refused.
    f.u8(3, 0x11);
    EXPECT_EQ(identifyWith<LoaderMTM>(f.bytes), nullptr);
    load(f.bytes, Results::Unsupported);
}

// "MTM" 0x10 and zeros (a song of no rows and no channels) loaded as a song
// of 0 s; both peers refuse it. They take rows without channels or the
// other way round.
TEST(LoaderMTM, AFileThatHoldsNothingToPlayIsNoSong)
{
    // Zero counts still mean one order table and one pattern, so 258 bytes is the exact size of
    // such a file: 66 + 128 + 64.
    for (size_t size : {258, 1000, 4096}) {
        const std::vector<unsigned char> zeros = withZeros({'M', 'T', 'M', 0x10}, size);
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(loadWith<LoaderMTM>(zeros, *m), Results::Corrupt) << size;
        EXPECT_NE(registryLoad(zeros), Results::Success) << size;
    }
    // The last two arguments are channels and rows. Both at 0 are refused, while either one alone
    // at 0 still loads.
    load(MTMFile({}, {0}, {}, {{}}, 0, 0).bytes, Results::Corrupt);
    load(MTMFile({}, {0}, {}, {{}}, 4, 0).bytes);
    load(MTMFile({}, {0}, {}, {{}}, 0, 64).bytes);
}

TEST(LoaderMTM, Header)
{
    auto m = load(MTMFile({}, {1, 0, 1}, {}, {{}, {}}, 6, 32, "").bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(std::string(h.sig), "MTM");
    EXPECT_STREQ(h.name, "mtm test");
    EXPECT_EQ(h.ordnum, 3);
    EXPECT_EQ(h.ord[2], 1);
    EXPECT_EQ(h.patnum, 2);
    EXPECT_EQ(h.channum, 6);
    EXPECT_EQ(h.flags, HeaderFlags::AutoModePT);
    // The builder writes no speed or tempo, so 6 and 125 are defaults that the loader fills in.
    EXPECT_EQ(h.tempo, 6);
    EXPECT_EQ(h.bpm, 125);
    EXPECT_EQ(h.mainvol, 255);
    EXPECT_STREQ(h.tracker, "Multitracker");
    EXPECT_EQ(h.pan[5], 192);
    EXPECT_EQ(m->phead[1].rows, 32);
    EXPECT_EQ(m->phead[1].channum, 6);
    EXPECT_EQ(m->phead[1].effnum, 1);

    MTMFile many({}, std::vector<unsigned>(200, 0), {}, {{}});
    EXPECT_EQ(load(many.bytes)->header.ordnum, 128) << "the order list holds 128";
    // A pattern has 32 track entries, so 33 channels are refused and not cut down, unlike the
    // orders above.
    MTMFile wide({}, {0}, {}, {{}}, 33);
    load(wide.bytes, Results::Corrupt);
    EXPECT_EQ(load(MTMFile({}, {0}, {}, {{}}, 32).bytes)->header.channum, 32);
}

TEST(LoaderMTM, Samples)
{
    MTMSample tuned = sample(100);
    tuned.finetune = 0x19, tuned.volume = 32;
    MTMSample down = sample(100);
    down.finetune = 8, down.volume = 99;
    auto m = load(MTMFile({sample(2000, 2, 1002), MTMSample(), sample(100, 50, 200), sample(100, 40, 20), sample(100, 10, 12),
                           tuned, down, sample(100, 3, 50)},
                          {0}, {}, {{}})
                      .bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.insnum, 8);
    // The second header has length 0 and gets an instrument but no sample. From there on, header n
    // is found at smp[n - 1].
    ASSERT_EQ(h.smpnum, 7);
    EXPECT_EQ(m->instr[1].samp, 0);
    EXPECT_STREQ(m->instr[1].name, "sample 1");
    EXPECT_EQ(m->instr[2].snum[0], 1);
    const TXMSample& a = m->smp[0];
    EXPECT_STREQ(a.name, "sample 0");
    EXPECT_EQ(a.samplen, 2000u);
    EXPECT_EQ(a.loopstart, 0u) << "a loop start below 3 is 0";
    EXPECT_EQ(a.looplen, 1000u) << "and the length stays";
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.flags, TXMSample::TakesVolume);
    EXPECT_EQ(((const zp_sbyte*)a.sample)[0], 0) << "unsigned data, in the module's signed form: u - 128";
    EXPECT_EQ(m->smp[1].loopstart, 50u);
    EXPECT_EQ(m->smp[1].looplen, 50u) << "cut to the sample";
    EXPECT_EQ(m->smp[2].type, 0) << "a loop end below its start";
    EXPECT_EQ(m->smp[2].looplen, 0u);
    EXPECT_EQ(m->smp[3].type, 0) << "a loop of 2 is none";
    EXPECT_EQ(m->smp[3].looplen, 0u);
    // The nibble is a signed number times 16: 9 stands for -7 and gives -112, 8 stands for -8 and
    // gives -128.
    EXPECT_EQ(m->smp[4].finetune, -112) << "the low nibble, 9";
    // Volumes are multiplied by 4, so 32 gives 128. The 99 of the next sample would pass the top
    // and ends at 255.
    EXPECT_EQ(m->smp[4].vol, 128);
    EXPECT_EQ(m->smp[5].finetune, -128);
    EXPECT_EQ(m->smp[5].vol, 255);
    EXPECT_EQ(m->smp[6].loopstart, 3u);
    EXPECT_EQ(m->smp[6].looplen, 47u);
}

// A cell packs six bits of pitch, six of instrument, four of effect and an operand byte. For 0x11
// 0x3E 0x8A the pitch is 0x11 >> 2 = 4, plus 25 makes note 29; the instrument is (1 << 4) | 3 =
// 19; effect E with 8A becomes effect 8 with 0xA0. Pitch 0 means no note and gets no 25 added.
TEST(LoaderMTM, Rows)
{
    struct Case {
        unsigned char in[3];
        zp_ubyte out[4];
    } cases[] = {
        {{0x11, 0x3E, 0x8A}, {29, 19, 0x08, 0xA0}},
        {{0x00, 0x10, 0x00}, {0, 1, 0, 0}},
        {{0x60, 0x00, 0x37}, {49, 0, 0x20, 0x37}},
        {{0x60, 0x01, 0x00}, {49, 0, 0, 0}},
        {{0x60, 0x01, 0x05}, {49, 0, 0x01, 5}},
        {{0x60, 0x02, 0x05}, {49, 0, 0x02, 5}},
        {{0x60, 0x0A, 0x00}, {49, 0, 0, 0}},
        {{0x60, 0x0A, 0x40}, {49, 0, 0x0A, 0x40}},
        {{0x60, 0x05, 0x00}, {49, 0, 0x03, 0}},
        {{0x60, 0x05, 0x12}, {49, 0, 0x05, 0x12}},
        {{0x60, 0x06, 0x00}, {49, 0, 0x04, 0}},
        {{0x60, 0x06, 0x21}, {49, 0, 0x06, 0x21}},
        {{0x60, 0x0C, 0x20}, {49, 0, 0x0C, 128}},
        {{0x60, 0x0C, 0x70}, {49, 0, 0x0C, 255}},
        {{0x60, 0x0E, 0x62}, {49, 0, 0x36, 2}},
        {{0x60, 0x0E, 0xD3}, {49, 0, 0x3D, 3}},
        {{0x60, 0x03, 0x00}, {49, 0, 0x03, 0}},
        {{0x60, 0x08, 0x80}, {49, 0, 0x08, 0x80}},
        {{0x60, 0x09, 0x10}, {49, 0, 0x09, 0x10}},
        {{0x60, 0x0B, 0x02}, {49, 0, 0x0B, 2}},
        {{0x60, 0x0D, 0x10}, {49, 0, 0x0D, 0x10}},
        {{0x60, 0x0F, 0x7D}, {49, 0, 0x0F, 0x7D}},
        {{0xFF, 0xF7, 0x11}, {88, 63, 0x07, 0x11}},
    };
    for (const Case& c : cases) {
        // Filled with a value that no case expects, so a byte that convertRow leaves unwritten
        // shows up as a failure.
        zp_ubyte cell[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        LoaderMTM::convertRow(c.in, cell);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(cell[i], c.out[i]) << std::hex << (int)c.in[0] << " " << (int)c.in[1] << " " << (int)c.in[2]
                                         << " byte " << i;
    }
}

TEST(LoaderMTM, PatternsNameTheirTracks)
{
    // 0x60 is pitch 24 and becomes note 49, 0x64 becomes 50. Using the first and last of the 64
    // rows shows that the track is read over its whole length.
    const MTMTrack a = {{0, {0x60, 0x10, 0x00}}, {63, {0x64, 0x10, 0x00}}};
    const MTMTrack b = {{5, {0x11, 0x3E, 0x8A}}};
    // Pattern 0 lists five tracks for four channels, and pattern 1 names track 3 where two are
    // stored. Both must load, the surplus ignored and the unknown track left empty.
    auto m = load(MTMFile({sample(10)}, {0, 1}, {a, b}, {{1, 2, 0, 1, 2}, {2, 3, 1}}).bytes);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[0], 49);
    EXPECT_EQ(cellAt(*m, 0, 63, 0)[0], 50);
    EXPECT_EQ(cellAt(*m, 0, 5, 1)[0], 29);
    EXPECT_EQ(cellAt(*m, 0, 0, 2)[0], 0) << "track 0 is empty";
    EXPECT_EQ(cellAt(*m, 0, 0, 3)[0], 49) << "two channels share a track";
    EXPECT_EQ(m->phead[0].channum, 4) << "the fifth entry lies beyond the song's channels";
    EXPECT_EQ(cellAt(*m, 1, 5, 0)[0], 29);
    EXPECT_EQ(cellAt(*m, 1, 5, 1)[0], 0) << "track 3 is not stored";
    EXPECT_EQ(cellAt(*m, 1, 5, 1)[1], 0);
    EXPECT_EQ(cellAt(*m, 1, 63, 2)[0], 50);

    auto none = load(MTMFile({sample(10)}, {0}, {a}, {{1, 1}}, 4, 0).bytes);
    EXPECT_EQ(none->phead[0].rows, 0) << "tracks without rows";
    EXPECT_EQ(none->phead[0].patdata, nullptr);
    EXPECT_EQ(none->smp[0].samplen, 10u) << "the rest of the file follows as usual";
}

TEST(LoaderMTM, Comment)
{
    std::string text(80, 'x');
    text[40] = 0;
    // The index is 15, within the first line. The comment is cut into lines of 40 characters: the
    // 0 at position 40 opens the second line and turns into a space, and the 4 characters of
    // "tail" form the third.
    text[85 - 80 + 10] = 'y';
    auto m = load(MTMFile({}, {0}, {}, {{}}, 4, 64, text + "tail").bytes);
    ASSERT_NE(m->message, nullptr);
    const std::string lines(m->message);
    EXPECT_EQ(lines, std::string(15, 'x') + "y" + std::string(24, 'x') + "\r " + std::string(39, 'x') + "\rtail");
}

TEST(LoaderMTM, HugeCountsAreCutToTheFile)
{
    MTMFile f({sample(300)}, {0}, {{{0, {0x60, 0x10, 0}}}}, {{1}});
    // 65535 tracks of 255 * 3 bytes claim about 50 million bytes, while the file has 787.
    f.le16(24, 0xFFFF).u8(32, 255);
    // The claimed tracks swallow the rest of the file, the track table too:
    // nothing to play.
    load(f.bytes, Results::Corrupt);
}

TEST(LoaderMTM, RealFilesAgreeWithLibopenmpt)
{
    expectTestdataAgreesWithPeer("mtm", XModule::ModuleTypeMTM, PeerFormat::MTM);
}

TEST(LoaderMTM, FixturesAreGenuineFiles)
{
    const MTMTrack a = {{0, {0x60, 0x10, 0x00}}, {63, {0x64, 0x2E, 0x8A}}};
    const MTMTrack b = {{5, {0x11, 0x1C, 0x20}}};
    // Pattern 1 names track 7 of two, so the comparison also covers how a missing track is
    // treated.
    expectFixtureAgreesWithPeer(MTMFile({sample(100, 10, 90), sample(50)}, {0, 1, 0}, {a, b}, {{1, 2, 0, 1}, {2, 7, 1}}).bytes,
                                XModule::ModuleTypeMTM, PeerFormat::MTM);
}

TEST(LoaderMTM, DamagedRealFilesLoadOrFailCleanly)
{
    loadDamagedTestdataCopies("mtm");
}

TEST(LoaderMTM, LoadsAloneOrInsideALargerFileAlike)
{
    const MTMTrack a = {{0, {0x60, 0x10, 0x00}}};
    // A comment and looped sample data lie behind the patterns, so a position taken from the wrong
    // start would change them.
    expectSameWhenEmbedded(MTMFile({sample(100, 10, 90)}, {0}, {a}, {{1, 0, 1}}, 4, 64, "a comment").bytes,
                           XModule::ModuleTypeMTM);
}
