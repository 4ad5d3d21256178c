/*
 * Checks LoaderAMF_2 on songs described by AMFSong and turned into bytes by AMFFile for the
 * versions 10 to 14. A note takes several steps to reach a cell: a pattern names a track number,
 * the track map turns it into a block number, and the block holds the events. The tests break each
 * of these steps in turn. load() builds, reads and compares the result; oneTrack() gives the small
 * song that many tests start from and then alter. Bytes patched into a finished AMFFile, or cut
 * from it, serve where the description cannot express the damage.
 */
#include "loaders/amf/LoaderAMF_2.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/FixtureRender.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace zt_test;

namespace {

// Length and loop points are in frames. A `kind` of 0 marks an empty slot: its record is written,
// its data is not.
struct AMFSample {
    unsigned kind = 1, volume = 64, c4rate = 8363;
    uint32_t length = 0, loopStart = 0, loopEnd = 0;
    std::vector<unsigned char> data;
};

typedef std::array<unsigned, 3> Event;   // row, command, value

// Track numbers count from 1 and 0 means no track. The list should be as long as the song's
// `channels`, since the builder writes just what is given and no count of it.
struct AMFPattern {
    unsigned rows = 64;
    std::vector<unsigned> tracks;   // one per stored channel
};

// `tempo` and `speed` reach the file only from version 13 on, `channelOrder` only in version 10
// and a pattern's `rows` only in version 14. The defaults make a version 14 song.
struct AMFSong {
    unsigned version = 14, channels = 4, tempo = 130, speed = 5;
    std::vector<unsigned> channelOrder;   // version 10
    std::vector<AMFPattern> patterns;
    std::vector<AMFSample> samples;
    std::vector<unsigned> trackMap;                // per track number - 1
    std::vector<std::vector<Event>> blocks;        // each ended by 255 255 255 unless `open`
    bool open = false;
};

// Byte 1 is 11, which the tests use to see that sample data was read from the right place.
std::vector<unsigned char> wave(size_t n)
{
    std::vector<unsigned char> d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(i * 11);
    return d;
}

AMFSample sample(uint32_t length)
{
    AMFSample s;
    s.length = length;
    s.data = wave(length);
    return s;
}

struct AMFFile : ModuleBytes {
    // Writes header, patterns, sample records, track map, event blocks and sample data one behind
    // the other. No offsets are stored, so a wrong size in any part shifts all that follows it.
    explicit AMFFile(const AMFSong& s)
    {
        text(0, "DMF").u8(3, s.version).u8(4, s.samples.size()).u8(5, s.patterns.size());
        le16(6, s.trackMap.size()).u8(8, s.channels);
        reserve(9);
        // Version 10 has 16 table bytes behind the 9 of the fixed part, and versions 11 and 12 the
        // same amount of room, so their header ends at 25. Versions 13 and 14 have 32 bytes, tempo
        // and speed: 9 + 32 + 2 = 43. Channels missing from `channelOrder` keep their own
        // position.
        if (s.version == 10) {
            for (unsigned k = 0; k < 16; k++)
                bytes.push_back((unsigned char)(k < s.channelOrder.size() ? s.channelOrder[k] : k));
        } else if (s.version < 13) {
            reserve(size() + 16);
        } else {
            reserve(size() + 32);
            bytes.push_back((unsigned char)s.tempo);
            bytes.push_back((unsigned char)s.speed);
        }
        for (const AMFPattern& p : s.patterns) {
            // Before version 14 a row count given by a test is left out of the file, and the
            // reader has to assume 64.
            if (s.version >= 14)
                le16(size(), p.rows);
            for (unsigned t : p.tracks)
                le16(size(), t);
        }
        for (const AMFSample& x : s.samples) {
            const size_t at = size();
            // The low 8 bits of lengths and loop points are left at 0, so 20 frames are stored as
            // 20 << 8 = 5120. The record is 20 bytes long.
            u8(at, x.kind).le32(at + 5, x.length << 8).u8(at + 9, x.volume).le16(at + 10, x.c4rate);
            le32(at + 12, x.loopStart << 8).le32(at + 16, x.loopEnd << 8);
        }
        for (unsigned t : s.trackMap)
            le16(size(), t);
        for (const auto& events : s.blocks) {
            // The count includes the end marker: one event gives 2, written in three bytes as 2,
            // 0, 0. With `open` the count covers the events alone, so the last one stands where
            // the marker is expected.
            const size_t n = events.size() + (s.open ? 0 : 1);
            const size_t at = size();
            le16(at, n & 0xFFFF).u8(at + 2, n >> 16);
            for (const Event& e : events)
                append({(unsigned char)e[0], (unsigned char)e[1], (unsigned char)e[2]});
            if (!s.open)
                append({255, 255, 255});
        }
        for (const AMFSample& x : s.samples)
            if (x.kind)
                append(x.data);
    }
};

// The wanted result defaults to 0, success; a test of a refusal passes its own and ignores the
// returned module.
std::unique_ptr<XModule> load(const AMFSong& s, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderAMF_2>(AMFFile(s).bytes, *m), want);
    return m;
}

// Channel 0 plays track 1, channel 1 has no track, and track 1 maps to the only block. An empty
// event list still makes a valid song, as the pattern names a block.
AMFSong oneTrack(std::vector<Event> events, unsigned version = 14)
{
    AMFSong s;
    s.version = version;
    s.channels = 2;
    s.patterns = {{64, {1, 0}}};
    s.samples = {sample(20)};
    s.trackMap = {1};
    s.blocks = {events};
    return s;
}

} // namespace

TEST(LoaderAMF_2, Identification)
{
    AMFFile f(oneTrack({}));
    EXPECT_STREQ(identifyWith<LoaderAMF_2>(f.bytes), "AMF_2");
    // 9 and 15 are the nearest values outside the accepted versions 10 to 14. Patching the version
    // byte leaves the rest of the file unchanged.
    for (unsigned v : {9u, 15u}) {
        f.u8(3, v);
        EXPECT_EQ(identifyWith<LoaderAMF_2>(f.bytes), nullptr) << v;
    }
    f.u8(3, 10);
    EXPECT_STREQ(identifyWith<LoaderAMF_2>(f.bytes), "AMF_2");
    // The DSMI layout: "AMF", a title, then the version.
    ModuleBytes dsmi;
    dsmi.text(0, "AMF").u8(3, 14).text(4, "a title of 32 bytes");
    EXPECT_EQ(identifyWith<LoaderAMF_2>(dsmi.bytes), nullptr);
}

// No other player reads these files; as in the other formats, a header of
// zeros (no pattern), or patterns that name no block of events, hold
// nothing to play and are no song (they loaded as 8 s of silence).
TEST(LoaderAMF_2, AFileThatHoldsNothingToPlayIsNoSong)
{
    ModuleBytes header;
    header.text(0, "DMF").u8(3, 14).u8(8, 4);
    // 43 bytes are exactly the header of version 14, and 1000 add room behind it, so the missing
    // pattern is what makes the load fail.
    for (size_t size : {43, 1000}) {
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(loadWith<LoaderAMF_2>(withZeros(header.bytes, size), *m), Results::Corrupt) << size;
    }
    // The block holds a note, but with both track numbers at 0 no channel reaches it.
    AMFSong s = oneTrack({{0, 60, 40}});
    s.patterns[0].tracks = {0, 0};
    load(s, Results::Corrupt);
}

TEST(LoaderAMF_2, AFileWithoutItsWholeHeaderIsNoSong)
{
    // The header runs to the channel table (versions 10 to 12) or to the
    // tempo and speed behind 32 further bytes (13 and 14); even the whole
    // header holds no pattern to play, so the reader refuses every cut.
    struct Case {
        // The sizes 25 and 43 are the first that identification takes, and 24 and 42 are one byte
        // short. `taken` speaks of identification alone: the load ends as Corrupt in every case.
        unsigned version;
        size_t size;
        bool taken;
    } cases[] = {{10, 4, false}, {10, 24, false}, {10, 25, true}, {12, 24, false}, {12, 25, true},
                 {13, 24, false}, {13, 42, false}, {13, 43, true}, {14, 9, false},  {14, 43, true}};
    for (const Case& c : cases) {
        const std::vector<unsigned char> whole = AMFFile(oneTrack({{0, 60, 40}}, c.version)).bytes;
        const std::vector<unsigned char> cut(whole.begin(), whole.begin() + (long)c.size);
        EXPECT_EQ(identifyWith<LoaderAMF_2>(cut) != nullptr, c.taken) << c.version << " " << c.size;
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(loadWith<LoaderAMF_2>(cut, *m), Results::Corrupt) << c.version << " " << c.size;
        TempFile file(".amf");
        ASSERT_TRUE(file.write(cut));
        auto r = std::make_unique<XModule>();
        const zp_sint32 result = r->loadModule(file.path());
        // A file that was identified must fail for another reason than an unknown format, which
        // shows that the registry did pass it to a reader.
        if (c.taken)
            EXPECT_NE(result, Results::UnknownFormat) << c.version << " " << c.size;
        else
            EXPECT_EQ(result, Results::UnknownFormat) << c.version << " " << c.size;
    }
}

// The header's `tempo` receives the song's speed and its `bpm` the song's tempo, so 130 and 5 come
// out as bpm 130, tempo 5. Versions that store neither get 6 and 125.
TEST(LoaderAMF_2, Versions)
{
    struct Case {
        unsigned version;
        zp_ubyte tempo, bpm;
    } cases[] = {{10, 6, 125}, {11, 6, 125}, {12, 6, 125}, {13, 5, 130}, {14, 5, 130}};
    for (const Case& c : cases) {
        AMFSong s = oneTrack({{2, 60, 64}}, c.version);
        // The track sits in stored channel 1. With the table {1, 0} version 10 moves it to channel
        // 0; the other versions ignore the table and leave it in 1.
        s.patterns = {{100, {0, 1}}};
        s.channelOrder = {1, 0};
        auto m = load(s);
        const TXMHeader& h = m->header;
        EXPECT_EQ(h.tempo, c.tempo) << c.version;
        EXPECT_EQ(h.bpm, c.bpm) << c.version;
        EXPECT_EQ(h.mainvol, 255);
        EXPECT_EQ(h.channum, 2);
        EXPECT_EQ(std::string(h.sig, 3), "DMF");
        EXPECT_STREQ(h.tracker, "..converted..");
        EXPECT_EQ(m->phead[0].rows, c.version == 14 ? 100 : 64) << "only version 14 stores row counts";
        // Version 10 stores its channels in the order its table gives.
        const int channel = c.version == 10 ? 0 : 1;
        EXPECT_EQ(cellAt(*m, 0, 2, channel)[0], 49) << c.version;
        EXPECT_EQ(cellAt(*m, 0, 2, 1 - channel)[0], 0) << c.version;
    }
}

TEST(LoaderAMF_2, HostileShapes)
{
    // A version-10 channel position outside the song drops its track.
    AMFSong s = oneTrack({{0, 60, 40}}, 10);
    // Stored channel 0 is sent to position 7 of a song with 2 channels and is lost; stored channel
    // 1 goes to 0. Both name track 1, so a mix-up would show as a second note.
    s.channelOrder = {7, 0};
    s.patterns[0].tracks = {1, 1};
    auto m = load(s);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[0], 49) << "stored channel 1";
    EXPECT_EQ(cellAt(*m, 0, 0, 1)[0], 0);

    // Rows past the tracks' 64 stay empty; row counts stop at 256.
    AMFSong w = oneTrack({{63, 60, 40}});
    // Of 300 rows 256 are kept. The event in row 63 is the last a track can hold, so row 64 must
    // be empty although the pattern goes on.
    w.patterns = {{300, {1, 1}}};
    auto n = load(w);
    EXPECT_EQ(n->phead[0].rows, 256);
    EXPECT_EQ(cellAt(*n, 0, 63, 1)[0], 49);
    EXPECT_EQ(cellAt(*n, 0, 64, 1)[0], 0);

    // Track numbers and map entries outside their tables leave the cell empty.
    AMFSong t = oneTrack({{0, 60, 40}});
    t.channels = 3;
    // The map has two entries: track 3 lies outside it, track 2 maps to block 0, which is none,
    // and track 1 maps to the first block. Only the third channel gets its note.
    t.trackMap = {1, 0};
    t.patterns[0].tracks = {3, 2, 1};
    auto o = load(t);
    EXPECT_EQ(cellAt(*o, 0, 0, 0)[0], 0);
    EXPECT_EQ(cellAt(*o, 0, 0, 1)[0], 0);
    EXPECT_EQ(cellAt(*o, 0, 0, 2)[0], 49);
    // With none left the song has nothing to play.
    t.patterns[0].tracks = {3, 2, 0};
    load(t, Results::Corrupt);
}

TEST(LoaderAMF_2, Events)
{
    // A command below 127 brings a note or volume, 127 copies from a row given by a signed
    // distance, 128 sets the instrument and 129 upwards are effects, counted from 128. So 127 with
    // 0xFF in row 4 copies row 3, while 0xF0 in row 5 points to row -11. The 255 in row 6 must not
    // make the load fail.
    AMFSong s = oneTrack({{0, 60, 40},                       // note 61 - 12, volume 40
                          {1, 128, 4},                       // instrument 5
                          {2, 132, 0xFD}, {2, 3, 0x20}, {2, 137, 0x44},   // porta, volume, vibrato
                          {3, 60, 40}, {4, 127, 0xFF},      // copy of the row above
                          {5, 127, 0xF0},                   // a copy from before row 0: nothing
                          {6, 255, 0}});
    auto m = load(s);
    const zp_ubyte* a = cellAt(*m, 0, 0, 0);
    EXPECT_EQ(a[0], 49);
    // Bytes 2 and 3 of a cell are effect slot 0, 4 and 5 slot 1, 6 and 7 slot 2. The note's volume
    // lands in slot 0, with 40 scaled to 160.
    EXPECT_EQ(a[2], 0x0C);
    EXPECT_EQ(a[3], 160);
    EXPECT_EQ(cellAt(*m, 0, 1, 0)[1], 5);
    const zp_ubyte* c = cellAt(*m, 0, 2, 0);
    EXPECT_EQ(c[2], 0x0C) << "the volume takes the first free slot";
    EXPECT_EQ(c[3], XModule::vol64to255(0x20));
    EXPECT_EQ(c[4], 0x04) << "the vibrato replaces the portamento in slot 1";
    EXPECT_EQ(c[5], 0x44);
    EXPECT_EQ(c[6], 0);
    EXPECT_EQ(cellAt(*m, 0, 4, 0)[0], 49);
    EXPECT_EQ(cellAt(*m, 0, 4, 0)[3], 160);
    EXPECT_EQ(cellAt(*m, 0, 5, 0)[0], 0);
}

TEST(LoaderAMF_2, MalformedTracks)
{
    // Each list breaks one rule: rows end at 63, a cell has room for three effects, and effect
    // commands end at 23, so 128 + 24 = 152 is too high. These loads end as Unsupported, not as
    // Corrupt.
    struct Case {
        std::vector<Event> events;
        bool open;
    } cases[] = {
        {{{0, 60, 40}, {255, 255, 254}}, true},                   // an end marker other than 255 255 255
        {{{64, 60, 40}}, false},                                  // row 64
        {{{0, 129, 1}, {0, 130, 1}, {0, 131, 1}, {0, 132, 1}}, false},   // a fourth effect
        {{{0, 152, 1}}, false},
        {{{0, 254, 1}}, false},
    };
    for (const Case& c : cases) {
        AMFSong s = oneTrack(c.events);
        s.open = c.open;
        load(s, Results::Unsupported);
    }
    // A block no pattern uses is checked all the same.
    AMFSong s = oneTrack({{0, 60, 40}});
    // Track 2 maps to the second block, but the pattern names only tracks 1 and 0. The bad row 70
    // must be found even so.
    s.trackMap = {1, 2};
    s.blocks.push_back({{70, 60, 40}});
    load(s, Results::Unsupported);
}

TEST(LoaderAMF_2, Effects)
{
    // Values are signed where a direction matters: 0xFD is -3. Command 2 turns -3 into a low
    // nibble of 3 and +3 into a high nibble, 0x30. Command 12 writes its row in decimal digits, 23
    // as 0x23. `made` is false for commands without an effect and for command 23 with the value
    // 64.
    struct Case {
        unsigned command, value;
        bool made;
        zp_ubyte e, x;
    } cases[] = {
        {1, 4, true, 0x1C, 4},        {2, 0xFD, true, 0x0A, 3},     {2, 3, true, 0x0A, 0x30},     {2, 0, true, 0x0A, 0},
        {3, 40, true, 0x0C, 160},     {4, 0xFD, true, 0x01, 3},     {4, 35, true, 0x02, 3},       {6, 9, true, 0x03, 9},
        {7, 0x21, true, 0x1D, 0x21},  {8, 0x37, true, 0x20, 0x37},  {9, 0x44, true, 0x04, 0x44},  {10, 2, true, 0x05, 0x20},
        {11, 0xFE, true, 0x06, 2},    {12, 23, true, 0x0D, 0x23},   {13, 4, true, 0x0B, 4},       {15, 3, true, 0x1B, 3},
        {16, 8, true, 0x09, 8},       {17, 0, false, 0, 0},         {17, 0xFD, true, 0x3B, 3},    {17, 4, true, 0x3A, 4},
        {18, 0xFD, true, 0x31, 3},    {18, 4, true, 0x32, 4},       {19, 3, true, 0x3D, 3},       {20, 3, true, 0x3C, 3},
        {21, 140, true, 0x16, 140},   {23, 64, false, 0, 0},        {23, 100, true, 0x08, 255},   {0, 1, false, 0, 0},
        {5, 1, false, 0, 0},          {14, 1, false, 0, 0},         {22, 1, false, 0, 0},         {24, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        zp_ubyte e = 0, x = 0;
        EXPECT_EQ(LoaderAMF_2::convertEffect((zp_ubyte)c.command, (zp_ubyte)c.value, e, x), c.made) << c.command;
        // Without an effect, `e` and `x` carry no meaning and are not compared.
        if (!c.made)
            continue;
        EXPECT_EQ(e, c.e) << c.command << " " << c.value;
        EXPECT_EQ(x, c.x) << c.command << " " << c.value;
    }
}

TEST(LoaderAMF_2, IdenticalPatternsAreMerged)
{
    AMFSong s;
    s.channels = 2;
    // Pattern 1 equals pattern 0. Pattern 2 has the same tracks in other channels and pattern 3
    // has fewer rows, so neither may be merged. The file stores no order list: the reader makes
    // one order per stored pattern, which gives 0, 0, 1, 2.
    s.patterns = {{64, {1, 2}}, {64, {1, 2}}, {64, {2, 1}}, {32, {1, 2}}};
    s.samples = {sample(30), sample(0), sample(40)};
    s.samples[1].kind = 0;
    s.trackMap = {1, 2};
    s.blocks = {{{0, 60, 40}}, {{5, 50, 20}}};
    auto m = load(s);
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.patnum, 3) << "the copy of pattern 0 goes";
    ASSERT_EQ(h.ordnum, 4);
    EXPECT_EQ(h.ord[0], 0);
    EXPECT_EQ(h.ord[1], 0);
    EXPECT_EQ(h.ord[2], 1);
    EXPECT_EQ(h.ord[3], 2) << "the later patterns move down";
    EXPECT_EQ(m->phead[2].rows, 32);

    EXPECT_EQ(h.insnum, 3);
    EXPECT_EQ(h.smpnum, 2) << "an empty slot makes no sample";
    EXPECT_EQ(m->instr[1].samp, 0);
    EXPECT_EQ(m->instr[2].snum[0], 1);
    ASSERT_NE(m->smp[1].sample, nullptr);
    // This is byte 1 of the third slot's data; the empty slot between must take no bytes of the
    // file.
    EXPECT_EQ(((const zp_ubyte*)m->smp[1].sample)[1], 11);
}

TEST(LoaderAMF_2, Samples)
{
    AMFSong s = oneTrack({});
    AMFSample looped = sample(300);
    // The file stores the loop's end, so the length is 200 - 100. The rate 16726 is twice 8363,
    // one octave, hence a relative note of 12.
    looped.loopStart = 100, looped.loopEnd = 200, looped.volume = 32, looped.c4rate = 16726;
    AMFSample shortLoop = sample(50);
    shortLoop.loopStart = 10, shortLoop.loopEnd = 12;
    s.samples = {looped, shortLoop};
    auto m = load(s);
    const TXMSample& a = m->smp[0];
    EXPECT_EQ(a.samplen, 300u);
    EXPECT_EQ(a.loopstart, 100u);
    EXPECT_EQ(a.looplen, 100u);
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.vol, 128);
    EXPECT_EQ(a.relnote, 12);
    EXPECT_EQ(m->smp[1].type, 0) << "a loop below 3 frames is none";
}

TEST(LoaderAMF_2, LoadsAloneOrInsideALargerFileAlike)
{
    // Row 0 sets the note and, through command 128 with value 0, instrument 1; row 3 adds a volume
    // slide.
    AMFSong s = oneTrack({{0, 60, 40}, {0, 128, 0}, {3, 130, 5}});
    s.samples[0].loopStart = 5, s.samples[0].loopEnd = 15;
    const std::vector<unsigned char> bytes = AMFFile(s).bytes;
    expectSameWhenEmbedded(bytes, XModule::ModuleTypeAMF);
    EXPECT_GT(renderPeak(bytes), 0) << "it plays";
}

TEST(LoaderAMF_2, DamagedFixturesLoadOrFailCleanly)
{
    AMFSong s = oneTrack({{0, 60, 40}, {3, 130, 5}, {4, 128, 0}});
    // A second, shorter pattern with the track in the other channel gives the damage more row
    // counts and track numbers to hit.
    s.patterns.push_back({32, {0, 1}});
    loadDamagedCopies(AMFFile(s).bytes, "amf", 41);
}

TEST(LoaderAMF_2, TheDSMIFilesAreReadByNone)
{
    for (const std::string& path : testdataModules("amf")) {
        // m07.amf belongs to the reader LoaderAMF_1 and does load, so it is left out. With no test
        // data the loop has nothing to do and the test passes.
        if (path.find("m07.amf") != std::string::npos)
            continue;
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(m->loadModule(path.c_str()), Results::UnknownFormat) << path;
    }
}
