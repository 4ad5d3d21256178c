/*
 * Builds small tree-shaped DTM modules in memory and checks how LoaderDTM_1 identifies, loads,
 * refuses and plays them. Most tests start from the Song defaults, which load, change a field or
 * two and call Song::bytes(), which writes the counts before the pattern table that depends on
 * them. load() hands the bytes to the loader, checks the result code and returns the module, so
 * that the test can read its header, cells and samples. Identification builds its chunks by hand
 * with TreeFile, and Effects calls the effect conversion directly.
 */
#include "loaders/dtm/LoaderDTM_1.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/FixtureRender.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;
typedef std::vector<unsigned char> Bytes;

namespace {

// Both methods append at size(), so the order of calls is the order of chunks in the file. Lengths
// are little-endian and leave out the 8-byte head: an INFO chunk of 10 bytes takes 18.
struct TreeFile : ModuleBytes {
    TreeFile& chunk(const std::string& id, const Bytes& data)
    {
        const size_t at = size();
        text(at, id).le32(at + 4, (uint32_t)data.size()).raw(at + 8, data);
        reserve(at + 8 + data.size());
        return *this;
    }
    // A head whose chunks follow it.
    TreeFile& container(const std::string& id, uint32_t length = 0)
    {
        const size_t at = size();
        // The length is written as given and covers nothing added here. With 0, a walk that moves
        // on by 8 plus the length lands on the first inner chunk.
        text(at, id).le32(at + 4, length);
        return *this;
    }
};

// Five 16-bit counts, 10 bytes in all. The track count at offset 6 is patched in place by
// RequiredChunks.
Bytes info(unsigned channels, unsigned orders, unsigned patterns, unsigned tracks, unsigned instruments)
{
    ModuleBytes b;
    b.le16(0, channels).le16(2, orders).le16(4, patterns).le16(6, tracks).le16(8, instruments);
    return b.bytes;
}

// Entry i lies at byte 2 * i, so the sped chunk has the speed at 0 and the tempo at 2.
Bytes words(const std::vector<unsigned>& list)
{
    ModuleBytes b;
    for (size_t i = 0; i < list.size(); i++)
        b.le16(2 * i, list[i]);
    return b.bytes;
}

// The values as stored, before conversion. The volume is one more than the volume played: 1 loads
// as 0, 40 as 39 and 65 as full.
struct Row {
    unsigned note = 0, instrument = 0, volume = 0, effect = 0, p1 = 0, p2 = 0;
};

// A track of `rows` rows with the given rows set.
Bytes track(unsigned rows, const std::vector<std::pair<unsigned, Row>>& set)
{
    ModuleBytes b;
    b.le16(0, rows);
    // Without this a track with no rows set, such as track(4, {}), would end right after its row
    // count.
    b.reserve(2 + 6 * rows);
    for (const auto& r : set) {
        const Row& x = r.second;
        const unsigned values[6] = {x.note, x.instrument, x.volume, x.effect, x.p1, x.p2};
        // The columns lie one after another, not row by row. With 4 rows, row 1 has its note at 2
        // + 1 = 3, its instrument at 2 + 4 + 1 = 7 and its p2 at 2 + 20 + 1 = 23.
        for (unsigned a = 0; a < 6; a++)
            b.u8(2 + a * rows + r.first, values[a]);
    }
    return b.bytes;
}

// What a sample header claims, kept apart from the data so that a test can make the two disagree.
// The length and the loop points count frames, so 500 frames of width 16 need 1000 bytes of data.
struct Sample {
    uint32_t length, loopStart = 0, loopEnd = 0;
    unsigned rate = 8363, volume = 64, width = 8;
    Bytes data;
    explicit Sample(uint32_t len = 0) : length(len) {}
};

Bytes sampleHeader(const Sample& s, unsigned index)
{
    ModuleBytes b;
    b.text(0, "instrument " + std::to_string(index)).le32(32, s.length).le32(36, s.loopStart).le32(40, s.loopEnd);
    b.le16(44, s.rate).u8(46, s.volume).u8(47, s.width).text(48, "sample " + std::to_string(index));
    // The record has a fixed size: 32 bytes of name, the numbers from 32 to 47, then 13 bytes for
    // the sample name.
    b.reserve(61);
    return b.bytes;
}

// A byte's value tells its place, so shifted or swapped data shows up: byte 19 is 19 * 3 + 1 = 58.
Bytes wave(size_t n)
{
    Bytes d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(i * 3 + 1);
    return d;
}

// By default two channels, one pattern naming tracks 0 and 1, a note in the first row of track 0
// and one sample of 8 bytes. INFO's counts are taken from the sizes of the vectors, so emptying a
// vector changes the count along with the content.
struct Song {
    unsigned channels = 2;
    std::vector<unsigned> orders = {0};
    std::vector<std::vector<unsigned>> patterns = {{0, 1}};
    std::vector<Bytes> tracks = {track(4, {{0, {49, 1, 0, 0, 0, 0}}}), track(4, {})};
    std::vector<Sample> samples;
    std::string name = "digitrekker";
    unsigned speed = 5, tempo = 140;
    // Chunks to leave out, or to put first.
    std::string without;
    bool pattFirst = false;

    Song()
    {
        Sample s(8);
        s.data = wave(8);
        samples = {s};
    }

    Bytes bytes() const
    {
        TreeFile f;
        f.container("SONG", 0);
        Bytes table;
        // One 16-bit track number per channel, low byte first, pattern after pattern. A channel
        // the pattern does not list gets track 0.
        for (const auto& p : patterns)
            for (unsigned c = 0; c < channels; c++)
                table.push_back((unsigned char)(c < p.size() ? p[c] : 0)), table.push_back(0);
        if (pattFirst)
            f.chunk("PATT", table);
        if (without != "INFO")
            f.chunk("INFO", info(channels, orders.size(), patterns.size(), tracks.size(), samples.size()));
        if (without != "INIT")
            f.container("INIT");
        f.chunk("NAME", Bytes(name.begin(), name.end()));
        f.chunk("sped", words({speed, tempo}));
        f.chunk("PSEQ", Bytes(orders.begin(), orders.end()));
        if (!pattFirst && without != "PATT")
            f.chunk("PATT", table);
        // Only the container's head is left out. The trak chunks below are still written, and the
        // same holds for INST and SAMP, so a refusal is due to the missing head.
        if (without != "TRAK")
            f.container("TRAK");
        for (const Bytes& t : tracks)
            f.chunk("trak", t);
        if (without != "INST")
            f.container("INST");
        for (size_t i = 0; i < samples.size(); i++)
            f.chunk("samp", sampleHeader(samples[i], (unsigned)i));
        if (without != "SAMP")
            f.container("SAMP");
        for (const Sample& s : samples)
            f.chunk("samp", s.data);
        TreeFile out = f;
        // Overwrites the first id instead of dropping the head, which keeps the offsets of the
        // chunks behind it.
        if (without == "SONG")
            out.text(0, "SANG");
        return out.bytes;
    }
};

// The result code is checked in here, so a test that expects a failure only names the code. The
// module is returned in either case.
std::unique_ptr<XModule> load(const Bytes& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderDTM_1>(bytes, *m), want);
    return m;
}

} // namespace

TEST(LoaderDTM_1, Identification)
{
    TreeFile f;
    f.container("SONG", 4);   // "SONG", its 4-byte length, then the chunks
    f.chunk("INFO", Bytes(10, 0)).container("INIT").chunk("PSEQ", {0});
    EXPECT_STREQ(identifyWith<LoaderDTM_1>(f.bytes), "DTM_1");
    EXPECT_STREQ(XModule::identifyModule(f.head().data(), (zp_uint32)f.bytes.size()), "DTM_1");

    TreeFile noInit;
    noInit.container("SONG", 4);
    // SONG's head takes 8 bytes, INFO 18, PSEQ 9 and XXXX 2108, so INIT starts at 2143.
    noInit.chunk("INFO", Bytes(10, 0)).chunk("PSEQ", {0}).chunk("XXXX", Bytes(2100, 0)).container("INIT");
    EXPECT_EQ(identifyWith<LoaderDTM_1>(noInit.bytes), nullptr) << "INIT beyond offset 2040";

    // Lengths that would step a 32-bit walk back or in place end the walk.
    for (uint32_t length : {0xFFFFFFF8u, 0xFFFFFFF0u, 0x80000000u, 0xFFFFFFFFu}) {
        TreeFile g;
        g.container("SONG", 4);
        g.chunk("INFO", Bytes(10, 0));
        // Offset 12 is INFO's length: 8 bytes of SONG's head, then 4 of INFO's id. With 0xFFFFFFF8
        // the step of 8 plus the length is 0 in 32 bits, which would hold the walk at INFO; with
        // 0xFFFFFFF0 it would go 8 bytes back.
        g.le32(12, length);
        g.container("INIT").chunk("PSEQ", {0});
        EXPECT_EQ(identifyWith<LoaderDTM_1>(g.bytes), nullptr) << std::hex << length;
    }
    EXPECT_EQ(identifyWith<LoaderDTM_1>({'S', 'O', 'N', 'G'}), nullptr);
    Bytes whole = Song().bytes();
    const zp_uint32 size = (zp_uint32)whole.size();
    // The buffer changes to IdentifyBufferSize bytes, while `size`, taken before, still gives the
    // length of the file itself.
    whole.resize(XModule::IdentifyBufferSize, 0);
    EXPECT_STREQ(XModule::identifyModule(whole.data(), size), "DTM_1");
}

// No other player reads this format; as in the others, a song without
// orders, or whose patterns name no track the file holds, has nothing to
// play and is no song (it loaded as seconds of silence).
TEST(LoaderDTM_1, AFileThatHoldsNothingToPlayIsNoSong)
{
    Song noOrders;
    noOrders.orders = {};
    load(noOrders.bytes(), Results::Corrupt);
    Song noTracks;
    noTracks.tracks = {};
    load(noTracks.bytes(), Results::Corrupt);
    Song otherPattern;
    // The only order plays pattern 0, whose tracks 2 and 3 lie beyond the two held. The good
    // pattern 1 does not help until an order names it.
    otherPattern.patterns = {{2, 3}, {0, 1}};
    load(otherPattern.bytes(), Results::Corrupt);
    otherPattern.orders = {1};
    load(otherPattern.bytes());
}

TEST(LoaderDTM_1, RequiredChunks)
{
    load(Song().bytes());
    for (const char* missing : {"SONG", "INFO", "INIT", "INST", "TRAK", "SAMP", "PATT"}) {
        Song s;
        s.without = missing;
        load(s.bytes(), Results::Unsupported);
    }
    Song early;
    early.pattFirst = true;
    load(early.bytes(), Results::Unsupported);   // a pattern table before the counts

    // Counts read again after the pattern table: the table no longer fits them
    // (a fuzz finding read the old table with the new counts).
    TreeFile again;
    again.bytes = Song().bytes();
    // The table was written for 2 channels and 1 pattern and has 4 bytes. The new counts ask for 8
    // * 200 entries of 2 bytes, which is 3200.
    again.chunk("INFO", info(8, 1, 200, 2, 1));
    load(again.bytes, Results::Unsupported);

    // More tracks than the song counts.
    Song more;
    TreeFile f;
    f.bytes = more.bytes();
    f.le16(8 + 8 + 6, 1);   // INFO's track count
    load(f.bytes, Results::Unsupported);
}

TEST(LoaderDTM_1, Header)
{
    Song s;
    auto m = load(s.bytes());
    const TXMHeader& h = m->header;
    EXPECT_STREQ(h.name, "digitrekker");
    // The module's `tempo` takes the song's speed, and `bpm` takes its tempo.
    EXPECT_EQ(h.tempo, 5);
    EXPECT_EQ(h.bpm, 140);
    EXPECT_EQ(h.mainvol, 255);
    EXPECT_EQ(h.channum, 2);
    EXPECT_EQ(h.ordnum, 1);
    EXPECT_EQ(h.patnum, 1);
    EXPECT_EQ(h.insnum, 1);
    EXPECT_EQ(h.smpnum, 1);
    EXPECT_STREQ(h.tracker, "Digitrekker");
    EXPECT_EQ(h.pan[1], 192);

    Song longName;
    longName.name = std::string(40, 'x');
    // A long name fills all 32 characters, so the field is read by length and not up to a zero
    // byte.
    EXPECT_EQ(std::string(load(longName.bytes())->header.name, 32), std::string(32, 'x'));

    Song many;
    many.orders.assign(300, 0);
    auto n = load(many.bytes());
    EXPECT_EQ(n->header.ordnum, 256) << "the list holds 256";

    Song wide;
    wide.channels = 256;
    load(wide.bytes(), Results::Corrupt);
}

TEST(LoaderDTM_1, Samples)
{
    Song s;
    Sample empty(0);
    Sample wide(500);
    // The loop end, 50, lies before its start, 100. Volume 32 of 64 loads as 128, and 16726 Hz is
    // twice 8363, one octave or 12 semitones up.
    wide.width = 16, wide.loopStart = 100, wide.loopEnd = 50, wide.volume = 32, wide.rate = 16726;
    wide.data = wave(1000);
    Sample looped(40);
    looped.loopStart = 10, looped.loopEnd = 30, looped.data = wave(20);   // the data chunk holds 20
    s.samples = {empty, wide, looped};
    auto m = load(s.bytes());
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.insnum, 3);
    EXPECT_EQ(h.smpnum, 2);
    EXPECT_EQ(m->instr[0].samp, 0) << "a header of length 0 is overwritten by the next";
    EXPECT_EQ(m->instr[1].samp, 1);
    EXPECT_EQ(m->instr[1].snum[0], 0);
    EXPECT_EQ(m->instr[2].snum[119], 1);
    EXPECT_EQ(std::string(m->instr[1].name, 12), "instrument 1");
    const TXMSample& a = m->smp[0];
    EXPECT_EQ(std::string(a.name), "sample 1");
    EXPECT_EQ(a.samplen, 500u);
    EXPECT_EQ(a.type, 0x10) << "a loop end before its start is no loop";
    EXPECT_EQ(a.looplen, 0u);
    EXPECT_EQ(a.vol, 128);
    EXPECT_EQ(a.relnote, 12);
    EXPECT_EQ(a.pan, 128);
    // Bytes 2 and 3 of the wave are 7 and 10, and the file has the low byte first.
    EXPECT_EQ(((const zp_sword*)a.sample)[1], (zp_sword)(7 | 10 << 8));
    const TXMSample& b = m->smp[1];
    // The header claims 40 frames with a loop from 10 to 30. Once the length is cut to 20 the loop
    // must end there too, which leaves 20 - 10 frames.
    EXPECT_EQ(b.samplen, 20u) << "cut to its chunk";
    EXPECT_EQ(b.loopstart, 10u);
    EXPECT_EQ(b.looplen, 10u);
    EXPECT_EQ(b.type, 1);
    EXPECT_EQ(b.sample[19], 58);

    // Headers without data chunks: nothing to play.
    Song noData;
    noData.samples[0].data.clear();
    auto n = load(noData.bytes());
    EXPECT_EQ(n->smp[0].samplen, 0u);
    EXPECT_EQ(n->smp[0].sample, nullptr);
}

TEST(LoaderDTM_1, Patterns)
{
    Song s;
    s.channels = 4;
    Row full{0x80, 3, 40, 0, 0, 0};
    s.tracks = {track(64, {{0, {49, 1, 1, 0, 0, 0}}, {63, {50, 2, 65, 0, 0, 0}}}),
                track(100, {{99, {60, 1, 200, 11, 0, 7}}}), track(8, {{1, full}})};
    // Track 2 cut short: rows its arrays lack stay empty.
    s.tracks[2].resize(2 + 5 * 8 + 1);
    s.patterns = {{0, 1, 3, 2}};
    auto m = load(s.bytes());
    const TXMPattern& p = m->phead[0];
    // The pattern is as long as its longest track.
    EXPECT_EQ(p.rows, 100);
    EXPECT_EQ(p.channum, 4);
    EXPECT_EQ(p.effnum, 2);
    const zp_ubyte first[6] = {49, 1, 0x0C, 0, 0, 0};
    EXPECT_EQ(std::memcmp(cellAt(*m, 0, 0, 0), first, 6), 0);
    const zp_ubyte last[6] = {50, 2, 0x0C, 255, 0, 0};
    EXPECT_EQ(std::memcmp(cellAt(*m, 0, 63, 0), last, 6), 0);
    EXPECT_EQ(cellAt(*m, 0, 64, 0)[0], 0) << "the 64-row track leaves the rest empty";
    // Volume 200 is clamped to full, and the converted effect goes into the second effect column
    // because the volume takes the first.
    const zp_ubyte loud[6] = {60, 1, 0x0C, 255, 0x0A, 7};
    EXPECT_EQ(std::memcmp(cellAt(*m, 0, 99, 1), loud, 6), 0);
    EXPECT_EQ(cellAt(*m, 0, 0, 2)[0], 0) << "track 3 does not exist";
    EXPECT_EQ(cellAt(*m, 0, 1, 3)[0], 0) << "row 1 needs a byte the cut track lacks";
    EXPECT_EQ(cellAt(*m, 0, 0, 3)[0], 0);

    Song keyOff;
    keyOff.tracks = {track(4, {{2, full}}), track(4, {})};
    auto n = load(keyOff.bytes());
    // 0x80 loads as note 121 and does not wipe the instrument and volume beside it.
    EXPECT_EQ(cellAt(*n, 0, 2, 0)[0], 121);
    EXPECT_EQ(cellAt(*n, 0, 2, 0)[1], 3);
    EXPECT_EQ(cellAt(*n, 0, 2, 0)[3], XModule::vol64to255(39));

    Song tall;
    tall.tracks = {track(257, {}), track(4, {})};
    load(tall.bytes(), Results::Unsupported);
    Song none;
    none.tracks = {track(0, {}), track(0, {})};
    EXPECT_EQ(load(none.bytes())->phead[0].rows, 64) << "no rows: an empty pattern";
}

// Effect 8 clamps its two nibbles to 15, so 3 and 20 give 0x3F. Effect 10 takes the middle eight
// bits of p1 and p2 together: 0x1234 gives 0x23. In effect 11 p1 wins over p2 and 255 counts as
// not set, so 255 and 3 give 3. Effect 18 weighs p1 against p2: 64 and 0 give 255, 0 and 64 give
// 0, and equal values above 0 give 127.
TEST(LoaderDTM_1, Effects)
{
    struct Case {
        zp_ubyte e, p1, p2, effect, operand;
    } cases[] = {
        {8, 3, 20, 0x07, 0x3F},     {8, 16, 2, 0x07, 0xF2},     {10, 0x12, 0x34, 0x09, 0x23},
        {11, 0, 7, 0x0A, 0x07},     {11, 0, 20, 0x0A, 0x0F},    {11, 5, 7, 0x0A, 0x50},
        {11, 200, 7, 0x0A, 0xF0},   {11, 255, 255, 0, 0},       {11, 255, 3, 0x0A, 3},
        {11, 0, 0, 0, 0},           {17, 3, 0x90, 0x16, 0x90},  {18, 0, 64, 0x08, 0},
        {18, 64, 64, 0x08, 127},    {18, 64, 0, 0x08, 255},     {18, 32, 64, 0x08, 64},
        {18, 64, 32, 0x08, 191},    {18, 0, 0, 0x08, 0},        {18, 200, 200, 0x08, 127},
        {0, 1, 2, 0, 0},            {9, 1, 2, 0, 0},            {12, 1, 2, 0, 0},
        {255, 1, 2, 0, 0},
    };
    for (const Case& c : cases) {
        // No case expects these start values, so an output that is left unwritten fails the test.
        zp_ubyte effect = 0xEE, operand = 0xEE;
        LoaderDTM_1::convertEffect(c.e, c.p1, c.p2, effect, operand);
        EXPECT_EQ(effect, c.effect) << (int)c.e << " " << (int)c.p1 << " " << (int)c.p2;
        EXPECT_EQ(operand, c.operand) << (int)c.e << " " << (int)c.p1 << " " << (int)c.p2;
    }
}

TEST(LoaderDTM_1, DamagedFixturesLoadOrFailCleanly)
{
    Song s;
    Sample wide(300);
    // A second, 16-bit sample beside the default one, so that damage can hit both widths.
    wide.width = 16, wide.data = wave(600);
    s.samples.push_back(wide);
    loadDamagedCopies(s.bytes(), "digitrekker fixture", 77);
}

TEST(LoaderDTM_1, LoadsAloneOrInsideALargerFileAlike)
{
    Song s;
    Sample looped(64);
    looped.loopStart = 8, looped.loopEnd = 60, looped.data = wave(64);
    s.samples.push_back(looped);
    s.tracks = {track(16, {{0, {49, 1, 30, 18, 32, 64}}, {4, {0x80, 0, 0, 8, 2, 3}}}), track(32, {{31, {61, 2, 0, 0, 0, 0}}})};
    expectSameWhenEmbedded(s.bytes(), XModule::ModuleTypeDTM1);
    // Two silent modules would also compare as equal, so the song has to be audible as well.
    EXPECT_GT(renderPeak(s.bytes()), 0) << "it plays";
}
