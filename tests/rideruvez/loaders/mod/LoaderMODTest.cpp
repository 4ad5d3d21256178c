#include "loaders/mod/LoaderMOD.h"

#include "audio/AudioDriver_NULL.h"
#include "module/XMFile.h"
#include "player/PlayerGeneric.h"
#include "support/AmigaModules.h"
#include "support/CorpusPeer.h"
#include "support/NativeFormatsSupport.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

using namespace zt_test;

namespace {

std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderMOD>(bytes, *m), want);
    return m;
}

const char* identify(const std::vector<unsigned char>& bytes)
{
    return identifyWith<LoaderMOD>(bytes);
}

// The song as the song-length estimate measures it, at 48000 Hz.
double seconds(XModule& m)
{
    PlayerGeneric player(48000);
    player.setBufferSize(1024);
    player.setDisableMixing(true);
    AudioDriver_NULL driver;
    return player.exportToWAV(nullptr, &m, 0, -1, nullptr, 0, nullptr, &driver) / 48000.0;
}

} // namespace

TEST(LoaderMOD, ChannelTags)
{
    struct Case {
        const char* tag;
        int channels;
    } cases[] = {
        {"M.K.", 4}, {"M!K!", 4}, {"FLT4", 4}, {"FLT8", 8}, {"OKTA", 8}, {"OCTA", 8}, {"FA08", 8},
        {"CD81", 8}, {"1CHN", 1}, {"9CHN", 9}, {"10CH", 10}, {"16CH", 16}, {"32CH", 32},
        {"0CHN", 0}, {"33CH", 0}, {"M.K ", 0}, {"m.k.", 0}, {"10CN", 0}, {"\0\0\0\0", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoaderMOD::getPTnumchannels((const zp_ubyte*)c.tag), c.channels) << c.tag;
    for (int n = 1; n <= 32; n++) {
        const std::string tag = n < 10 ? std::to_string(n) + "CHN" : std::to_string(n) + "CH";
        EXPECT_EQ(LoaderMOD::getPTnumchannels((const zp_ubyte*)tag.c_str()), n) << tag;
    }
}

TEST(LoaderMOD, FifteenSamplePlausibility)
{
    const ModFile base("", 4, 1, {{100, 0, 64, 0, 1}}, std::vector<unsigned char>(200, 0));
    EXPECT_STREQ(identify(base.bytes), "M15");

    using Bytes = std::vector<std::pair<size_t, unsigned>>;
    // `count` bytes of `value` from `at`.
    const auto span = [](size_t at, size_t count, unsigned value) {
        Bytes b;
        for (size_t i = 0; i < count; i++)
            b.push_back({at + i, value});
        return b;
    };
    // 48 bytes no one types: 5 in the song name, the rest in the sample names.
    Bytes mostOdd = span(0, 5, 1);
    for (size_t s = 0; s < 15; s++)
        for (const auto& b : span(20 + 30 * s + 12, s < 13 ? 3 : 2, 0xFF))
            mostOdd.push_back(b);
    Bytes tooOdd = mostOdd;
    tooOdd.push_back({20 + 30 * 14 + 21, 0x0D});
    Bytes frontsOfNames;
    for (size_t i = 0; i < 15; i++)
        frontsOfNames.push_back({20 + 30 * i, 0xFF});

    struct Case {
        const char* what;
        Bytes bytes;
        bool accepted;
    } cases[] = {
        // A few odd bytes in the names are an editor's leftovers.
        {"song name byte 31", {{3, 31}}, true},
        {"song name byte 126", {{3, 126}}, true},
        {"song name byte 125", {{3, 125}}, true},
        {"sample name byte 13", {{20 + 30 * 4 + 2, 13}}, true},
        {"sample name byte 14", {{20 + 30 * 4 + 2, 14}}, true},
        {"0xFF in front of every sample name", frontsOfNames, true},
        {"48 odd name bytes", mostOdd, true},
        {"49 odd name bytes", tooOdd, false},
        {"5 odd bytes in the song name", span(0, 5, 0x1B), true},
        {"6 odd bytes in the song name", span(0, 6, 0x1B), false},
        {"no sample data", {{20 + 22, 0}, {20 + 23, 0}}, false},
        {"a sample at volume 0", {{20 + 25, 0}}, false},
        {"a sample at volume 0, another at 1", {{20 + 25, 0}, {20 + 30 * 3 + 23, 10}, {20 + 30 * 3 + 25, 1}}, true},
        {"one word of sample data", {{20 + 22, 0}, {20 + 23, 1}}, true},
        {"sample data in the last slot only", {{20 + 23, 0}, {20 + 30 * 14 + 23, 50}}, true},
        {"a sample of 64 KiB", {{20 + 22, 0x80}, {20 + 23, 0}}, true},
        {"a sample above 64 KiB", {{20 + 22, 0x80}, {20 + 23, 1}}, false},
        {"finetune 1", {{20 + 30 * 2 + 24, 1}}, false},
        {"volume 65", {{20 + 30 * 14 + 25, 65}}, false},
        {"volume 64", {{20 + 30 * 14 + 25, 64}}, true},
        {"song length 0", {{470, 0}}, false},
        {"song length 126", {{470, 126}}, true},
        {"song length 127", {{470, 127}}, true},
        {"song length 128", {{470, 128}}, true},
        {"song length 129", {{470, 129}}, false},
        // Soundtrackers kept a tempo behind the song length.
        {"byte 471 at 129", {{471, 129}}, true},
        {"byte 471 at 255", {{471, 255}}, true},
        {"order 125 at 129", {{472 + 125, 129}}, false},
        {"order 126 at 200 (not tested)", {{472 + 126, 200}}, true},
        {"order 126 at 64, played", {{470, 127}, {472 + 126, 64}}, false},
        {"order 127 at 64, played", {{470, 128}, {472 + 127, 64}}, false},
        {"order 127 at 63, played", {{470, 128}, {472 + 127, 63}}, true},
        {"order at 63", {{472 + 5, 63}}, true},
        {"order at 64", {{472 + 5, 64}}, false},
    };
    for (const Case& c : cases) {
        ModFile f = base;
        for (const auto& b : c.bytes)
            f.u8(b.first, b.second);
        const char* id = identify(f.bytes);
        EXPECT_EQ(id != nullptr, c.accepted) << c.what;
        if (id) {
            EXPECT_STREQ(id, "M15") << c.what;
        }
    }

    // A tag the table does not know, in front of a plausible 15-sample head.
    ModFile unknownTag = base;
    unknownTag.text(1080, "XYZW");
    EXPECT_STREQ(identify(unknownTag.bytes), "M15");
    unknownTag.text(1080, "8CHN");
    EXPECT_STREQ(identify(unknownTag.bytes), "MOD");

    // Only the bytes the file holds count: a 15-sample file holds its first
    // pattern whole, a tagged one its tag.
    LoaderMOD reader;
    std::vector<unsigned char> head = base.head();
    EXPECT_STREQ(reader.identifyModule(head.data(), 600 + 1024), "M15");
    EXPECT_EQ(reader.identifyModule(head.data(), 600 + 1023), nullptr);
    EXPECT_EQ(reader.identifyModule(head.data(), 600), nullptr);
    head = unknownTag.head();
    EXPECT_STREQ(reader.identifyModule(head.data(), 1084), "MOD");
    EXPECT_EQ(reader.identifyModule(head.data(), 1083), nullptr);
}

// Real Soundtracker songs that both peers play, and what once kept the
// 15-sample test from taking them. Lengths are openmpt123's; dragonf.mod's
// byte behind the song length (184), which the player takes for nothing,
// openmpt123 takes for a tempo: 70.22 s there, 145.92 s with the byte at its
// usual 120, as here.
TEST(LoaderMOD, RealSoundtrackerSongsLoadAndPlayAsLongAsThePeers)
{
    const struct {
        const char* name;
        const char* title;
        unsigned patterns, samples;
        double seconds;
    } songs[] = {
        {"Crepequs.mod", "", 9, 11, 145.92},            // names that begin with 0xFF or 0x05
        {"pennylane.mod", "pennylane", 3, 6, 15.36},    // a carriage return behind the names
        // 184 behind the song length; orders behind the song's end name 64
        // patterns, the file holds the 16 the song plays.
        {"dragonf.mod", "dragonf", 16, 8, 145.92},
    };
    int seen = 0;
    for (const auto& song : songs) {
        const std::string path = testdataDir() + "/modules/stk/" + song.name;
        if (!XMFile::exists(path.c_str()))
            continue;
        seen++;
        const std::vector<unsigned char> bytes = TempFile::readFile(path);
        EXPECT_STREQ(identify(bytes), "M15") << song.name;
        auto m = std::make_unique<XModule>();
        ASSERT_EQ(m->loadModule(path.c_str()), 0) << song.name;
        EXPECT_EQ(m->type, XModule::ModuleTypeMOD) << song.name;
        EXPECT_STREQ(m->header.tracker, "Soundtracker") << song.name;
        EXPECT_STREQ(m->header.name, song.title) << song.name;
        EXPECT_EQ(m->header.insnum, 15) << song.name;
        EXPECT_EQ(m->header.channum, 4) << song.name;
        EXPECT_EQ(m->header.patnum, song.patterns) << song.name;
        ASSERT_EQ(m->header.smpnum, song.samples) << song.name;
        // Every sample whole: the patterns before them were read as many as stored.
        for (unsigned i = 0, s = 0; i < 15; i++) {
            const unsigned length = (bytes[20 + 30 * i + 22] << 8 | bytes[20 + 30 * i + 23]) * 2;
            if (length < 3)
                continue;
            EXPECT_EQ(m->smp[s].samplen, length) << song.name << " sample " << s;
            EXPECT_NE(m->smp[s++].sample, nullptr) << song.name;
        }
        EXPECT_NEAR(seconds(*m), song.seconds, std::max(1.0, song.seconds / 100)) << song.name;
    }
    if (!seen)
        GTEST_SKIP() << "no test data in " << testdataDir() << "/modules/stk";
}

TEST(LoaderMOD, RealSoundtrackerSongsAgreeWithLibopenmpt)
{
    expectTestdataAgreesWithPeer("stk", XModule::ModuleTypeMOD, PeerFormat::MOD, true);
}

TEST(LoaderMOD, DamagedSoundtrackerSongsLoadOrFailCleanly)
{
    loadDamagedTestdataCopies("stk");
}

// The shapes of real Soundtracker songs, each in a small song: it loads, plays
// every order, and openmpt123 takes it for a Soundtracker song too.
TEST(LoaderMOD, SoundtrackerShapesTheHeadTestOnceRefused)
{
    const std::vector<unsigned char> data(200, 1);
    struct Case {
        const char* what;
        std::vector<std::pair<size_t, unsigned>> bytes;
        unsigned orders;
    } cases[] = {
        {"a control byte in the title", {{4, 0x01}, {10, 0x1B}}, 2},
        {"0xFF in front of a sample name, a line end behind it", {{20, 0xFF}, {20 + 9, 0x0D}}, 2},
        {"song length 127", {{470, 127}}, 127},
        {"song length 128", {{470, 128}}, 128},
        {"a tempo behind the song length", {{471, 184}}, 2},
    };
    const bool peer = !zt_formats::run("command -v openmpt123").empty();
    TempFile file(".mod");
    for (const Case& c : cases) {
        ModFile f("", 4, 2, {{100, 0, 64, 0, 1}}, data);
        for (const auto& b : c.bytes)
            f.u8(b.first, b.second);
        auto m = load(f.bytes);
        EXPECT_EQ(m->header.ordnum, c.orders) << c.what;
        EXPECT_EQ(m->header.patnum, 2) << c.what;
        ASSERT_EQ(m->header.smpnum, 1) << c.what;
        EXPECT_EQ(m->smp[0].samplen, 200u) << c.what;
        EXPECT_NEAR(seconds(*m), c.orders * 64 * 6 * 0.02, 0.05) << c.what;
        if (peer) {
            ASSERT_TRUE(file.write(f.bytes));
            const std::string info = zt_formats::run("openmpt123 --info '" + std::string(file.path()) + "' 2>&1");
            EXPECT_NE(info.find("stk (Soundtracker)"), std::string::npos) << c.what << ": " << info;
        }
    }
}

// Orders behind the song's end count for the patterns when the file holds
// them; when it holds only those the song plays and the samples, those are read.
TEST(LoaderMOD, FifteenSamplePatternsAreThoseTheFileHolds)
{
    const std::vector<unsigned char> data(200, 7);
    ModFile played("", 4, 2, {{100, 0, 64, 0, 1}}, data);
    played.u8(472 + 40, 5);   // left behind by an older song
    auto m = load(played.bytes);
    EXPECT_EQ(m->header.patnum, 2);
    ASSERT_EQ(m->smp[0].samplen, 200u);
    EXPECT_EQ(m->smp[0].sample[199], 7);

    ModFile all("", 4, 6, {{100, 0, 64, 0, 1}}, data);
    all.u8(470, 2);
    m = load(all.bytes);
    EXPECT_EQ(m->header.patnum, 6) << "the file holds every pattern the list names";
    ASSERT_EQ(m->smp[0].samplen, 200u);
    EXPECT_EQ(m->smp[0].sample[0], 7);

    // Short of even the song's own samples: no pattern behind the song's,
    // the song's patterns read and the sample cut.
    ModFile cut = played;
    cut.bytes.resize(600 + 2 * 1024 + 50);
    m = load(cut.bytes);
    EXPECT_EQ(m->header.patnum, 2);
    ASSERT_EQ(m->smp[0].samplen, 50u);
    EXPECT_EQ(m->smp[0].sample[0], 7);
}

// A 15-sample file that lacks its end: the bytes behind the song's own
// patterns are another pattern, the list's, or the first sample's data,
// as openmpt123 reads them. Each file has one 2,000-byte sample.
TEST(LoaderMOD, CutFifteenSampleFilesReadThePatternsTheyStore)
{
    std::vector<unsigned char> wave(2000);
    for (size_t i = 0; i < wave.size(); i++)
        wave[i] = (unsigned char)(i % 50 < 25 ? 0x60 : 0xA0);
    const std::vector<unsigned char> quiet(2000, 3);
    // Two patterns played, a third stored, named only behind the song's end.
    ModFile extra("", 4, 3, {{1000, 0, 64, 0, 1}}, wave);
    extra.u8(470, 2);
    // Two patterns played and stored; an older song's order names pattern 5.
    ModFile stale("", 4, 2, {{1000, 0, 64, 0, 1}}, wave);
    stale.u8(472 + 40, 5);
    ModFile staleQuiet("", 4, 2, {{1000, 0, 64, 0, 1}}, quiet);
    staleQuiet.u8(472 + 40, 5);
    struct Case {
        const char* what;
        const ModFile& file;
        size_t cut;
        unsigned patterns;
        zp_uint32 samplen;
        unsigned char first;
        bool loads = true;
    } cases[] = {
        {"the stored pattern, 100 bytes short", extra, 100, 3, 1900, 0x60},
        {"the stored pattern, 1,500 bytes short", extra, 1500, 3, 500, 0x60},
        {"the stored pattern, whole", extra, 0, 3, 2000, 0x60},
        {"sample data behind the played, 100 bytes short", stale, 100, 2, 1900, 0x60},
        {"sample data behind the played, 1,500 bytes short", stale, 1500, 2, 500, 0x60},
        // Bytes with no bit above the instrument's could be a pattern: read
        // as four, they leave the song no sample data, and it is refused.
        {"quiet sample data behind the played, 100 bytes short", staleQuiet, 100, 6, 0, 0, false},
    };
    const bool peer = !zt_formats::run("command -v openmpt123").empty();
    TempFile file(".mod");
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = c.file.bytes;
        bytes.resize(bytes.size() - c.cut);
        auto m = load(bytes, c.loads ? 0 : Results::Corrupt);
        EXPECT_EQ(m->header.patnum, c.patterns) << c.what;
        ASSERT_EQ(m->header.smpnum, 1) << c.what;
        EXPECT_EQ(m->smp[0].samplen, c.samplen) << c.what;
        if (c.samplen && m->smp[0].samplen) {
            EXPECT_EQ(m->smp[0].sample[0], c.first) << c.what << ": the sample starts where it is stored";
        }
        if (peer) {
            ASSERT_TRUE(file.write(bytes));
            const std::string info = zt_formats::run("openmpt123 --info '" + std::string(file.path()) + "' 2>&1");
            EXPECT_NE(info.find("Patterns...: " + std::to_string(c.patterns) + "\n"), std::string::npos)
                << c.what << ": " << info;
        }
    }
}

// Real Soundtracker songs less their last bytes, dropped as a download cut
// short leaves them: the patterns the song stores, every sample with sound
// (the last one cut), and the song as long as the whole one plays.
TEST(LoaderMOD, CutSoundtrackerSongsKeepTheirPatternsAndSound)
{
    const struct {
        const char* name;
        size_t cut;
        unsigned patterns, samples;
        double seconds;
    } songs[] = {
        // Orders behind the song's end name 64 patterns; sample data follows its 16.
        {"dragonf.mod", 100, 16, 8, 145.92},
        {"dragonf.mod", 4096, 16, 8, 145.92},
        // A third pattern stored, named only behind the song's end.
        {"pennylane.mod", 100, 3, 6, 15.36},
    };
    const bool peer = !zt_formats::run("command -v openmpt123").empty();
    int seen = 0;
    for (const auto& song : songs) {
        const std::string path = testdataDir() + "/modules/stk/" + song.name;
        if (!XMFile::exists(path.c_str()))
            continue;
        seen++;
        const std::string what = std::string(song.name) + " less " + std::to_string(song.cut);
        std::vector<unsigned char> bytes = TempFile::readFile(path);
        bytes.resize(bytes.size() - song.cut);
        TempFile copy(".mod");
        ASSERT_TRUE(copy.write(bytes));
        auto m = std::make_unique<XModule>();
        ASSERT_EQ(m->loadModule(copy.path()), 0) << what;
        EXPECT_EQ(m->header.patnum, song.patterns) << what;
        ASSERT_EQ(m->header.smpnum, song.samples) << what;
        size_t missing = song.cut;
        for (unsigned i = 15, s = song.samples; i-- > 0;) {
            const unsigned length = (bytes[20 + 30 * i + 22] << 8 | bytes[20 + 30 * i + 23]) * 2;
            if (length < 3)
                continue;
            const TXMSample& smp = m->smp[--s];
            const size_t lost = std::min<size_t>(missing, length);
            missing -= lost;
            EXPECT_EQ(smp.samplen, length - lost) << what << " sample " << s;
            if (lost == length)
                continue;
            ASSERT_NE(smp.sample, nullptr) << what << " sample " << s;
            EXPECT_NE(std::count(smp.sample, smp.sample + smp.samplen, 0), (long)smp.samplen)
                << what << " sample " << s << " is silent";
        }
        EXPECT_NEAR(seconds(*m), song.seconds, 1.5) << what;
        if (peer) {
            const std::string info = zt_formats::run("openmpt123 --info '" + std::string(copy.path()) + "' 2>&1");
            EXPECT_NE(info.find("Patterns...: " + std::to_string(song.patterns) + "\n"), std::string::npos)
                << what << ": " << info;
        }
    }
    if (!seen)
        GTEST_SKIP() << "no test data in " << testdataDir() << "/modules/stk";
}

// Files that declare no sample data, or none at a volume, are no songs,
// whatever their head holds: zeros with a song length, and with what else
// passes the head test.
TEST(LoaderMOD, FilesWithoutSampleDataAreNoSoundtrackerSongs)
{
    using Bytes = std::vector<std::pair<size_t, unsigned>>;
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"zeros with a song length", {}},
        {"odd bytes in the sample names", {{20 + 3, 0xFF}, {20 + 30 * 6 + 10, 0x0D}, {20 + 30 * 11, 0x01}}},
        {"0xFF behind the song length", {{471, 0xFF}}},
        {"a name, a volume and a loop", {{20, 'a'}, {20 + 25, 64}, {20 + 29, 1}}},
        {"sample data at volume 0", {{20 + 30 * 2 + 23, 50}}},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> bytes(3000, 0);
        bytes[470] = 1;
        for (const auto& b : c.bytes)
            bytes[b.first] = (unsigned char)b.second;
        EXPECT_EQ(identify(bytes), nullptr) << c.what;
        auto m = std::make_unique<XModule>();
        MemoryFile file(bytes);
        EXPECT_EQ(m->loadModule(file), Results::UnknownFormat) << c.what;
        bytes[20 + 23] = 50;
        bytes[20 + 25] = 64;
        EXPECT_STREQ(identify(bytes), "M15") << c.what << ", with 100 bytes of sample data at a volume";
    }
}

// Files of no module format: random bytes, random bytes behind a header that
// is plausible in everything but its names, and text.
TEST(LoaderMOD, RandomAndTextFilesAreNoSoundtrackerSongs)
{
    zp_uint32 seed = 49;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (unsigned char)(seed >> 16);
    };
    for (int round = 0; round < 200; round++) {
        std::vector<unsigned char> junk(XModule::IdentifyBufferSize);
        for (unsigned char& b : junk)
            b = next();
        EXPECT_EQ(identify(junk), nullptr) << "random " << round;
        ModFile named("", 4, 1, {{100, 0, 64, 0, 1}});
        named.bytes.resize(XModule::IdentifyBufferSize);
        for (size_t i = 0; i < 20; i++)
            named.u8(i, next());
        for (unsigned s = 0; s < 15; s++)
            for (size_t i = 0; i < 22; i++)
                named.u8(20 + 30 * s + i, next());
        EXPECT_EQ(identify(named.bytes), nullptr) << "random names " << round;
    }

    std::vector<std::string> texts = {"These are notes, not a song.\nA second line.\n"};
    std::string lines;
    for (int i = 0; i < 60; i++)
        lines += "Line " + std::to_string(i) + " of a longer text,\twith a tab and a line end.\r\n";
    texts.push_back(lines);
    for (const char* readme : {"/README.md", "/manifest.tsv"}) {
        const std::vector<unsigned char> real = TempFile::readFile(testdataDir() + readme);
        texts.push_back(std::string(real.begin(), real.end()));
    }
    for (std::string text : texts) {
        for (size_t size : {size_t(40), size_t(100), size_t(471), size_t(600), text.size()}) {
            std::vector<unsigned char> head(text.begin(), text.begin() + std::min(size, text.size()));
            head.resize(XModule::IdentifyBufferSize, 0);
            EXPECT_EQ(identify(head), nullptr) << text.substr(0, 40) << " cut to " << size;
        }
    }
}

// 31-sample modules of other trackers (Ice Tracker, Digital Tracker) whose
// tags the table does not hold are not 15-sample modules: refused, not
// loaded as noise.
TEST(LoaderMOD, OtherTrackersTagsAreNoFifteenSampleModule)
{
    const ModFile base("", 4, 1, {{100, 0, 64, 0, 1}}, std::vector<unsigned char>(200, 0));
    for (const std::string& tag : {std::string("MTN\0", 4), std::string("IT10"), std::string("CD61"),
                                   std::string("FA04"), std::string("FA06")}) {
        ModFile f = base;
        f.text(1080, tag);
        EXPECT_EQ(identify(f.bytes), nullptr) << tag;
        auto m = std::make_unique<XModule>();
        MemoryFile file(f.bytes);
        EXPECT_EQ(m->loadModule(file), Results::UnknownFormat) << tag << ": no other reader takes it";
    }
}

// Files of other formats that pass for 15-sample modules on their header
// alone, and what tells them apart: a 15-sample module names at most 64
// patterns and its cells name instruments 1 to 15.
TEST(LoaderMOD, OtherFormatsLookingLikeFifteenSamplesAreRefused)
{
    const std::vector<unsigned char> data(200, 0);
    const ModFile base("", 4, 1, {{100, 0, 64, 0, 1}}, data);
    ASSERT_STREQ(identify(base.bytes), "M15");

    // Ice Tracker: 31 sample headers, 128 orders of four track numbers, the tag.
    for (const std::string& tag : {std::string("MTN\0", 4), std::string("IT10")}) {
        ModFile ice = base;
        ice.text(1464, tag);
        EXPECT_EQ(identify(ice.bytes), nullptr) << tag;
    }
    // Images Music System: the song's length and orders behind 31 sample
    // headers, then the offset of the sample data behind 768-byte patterns.
    ModFile ims = base;
    ims.u8(950, 3).u8(952, 0).u8(953, 2).u8(954, 1).be32(1080, 1084 + 3 * 768);
    EXPECT_EQ(identify(ims.bytes), nullptr) << "Images Music System";
    ims.be32(1080, 1084 + 2 * 768);
    EXPECT_STREQ(identify(ims.bytes), "M15") << "the same cells with no pattern count behind them";

    // A 31-sample module whose tag no table knows: its later sample names
    // stand where a 15-sample module has its orders.
    std::vector<AmigaSample> samples(31, AmigaSample{100, 0, 64, 0, 1});
    const ModFile unknownTag("FEST", 4, 1, samples, std::vector<unsigned char>(31 * 200, 0));
    EXPECT_EQ(identify(unknownTag.bytes), nullptr) << "FEST";

    // Stray bits above a cell's instrument: a few are damage, many are
    // another format's data.
    ModFile stray = base;
    for (unsigned c = 0; c < 16; c++)
        stray.u8(600 + 4 * 16 * c, 0x21);
    EXPECT_STREQ(identify(stray.bytes), "M15") << "16 cells";
    stray.u8(600 + 4 * 255, 0x41);
    EXPECT_EQ(identify(stray.bytes), nullptr) << "17 cells";
    load(stray.bytes, Results::Unsupported);
}

TEST(LoaderMOD, IdentificationLeavesTheHeadAlone)
{
    const ModFile f("", 4, 1, {{100, 0, 64, 0, 1}});
    std::vector<unsigned char> head = f.head();
    const std::vector<unsigned char> copy = head;
    LoaderMOD reader;
    EXPECT_STREQ(reader.identifyModule(head.data(), (zp_uint32)f.bytes.size()), "M15");
    EXPECT_EQ(head, copy);
}

TEST(LoaderMOD, TagDecidesChannelsFlagsAndPanning)
{
    struct Case {
        const char* tag;
        unsigned channels;
        zp_uint32 flags;
    } cases[] = {
        {"8CHN", 8, 0}, {"M.K.", 4, HeaderFlags::AutoModePT}, {"FLT8", 8, HeaderFlags::AutoModePT}, {"12CH", 12, 0},
        {"6CHN", 6, 0},
    };
    for (const Case& c : cases) {
        auto m = load(ModFile(c.tag, c.channels, 1).bytes);
        EXPECT_EQ(m->header.channum, c.channels) << c.tag;
        EXPECT_EQ(m->header.flags, c.flags) << c.tag;
        EXPECT_EQ(std::string(m->header.sig, 4), c.tag);
        EXPECT_STREQ(m->header.tracker, "Protracker");
        EXPECT_EQ(m->phead[0].channum, c.channels);
        EXPECT_EQ(m->phead[0].effnum, 1);
        EXPECT_EQ(m->phead[0].rows, 64);
        for (unsigned ch = 0; ch < c.channels; ch++)
            EXPECT_EQ(m->header.pan[ch], (ch % 4 == 1 || ch % 4 == 2) ? 255 : 0) << c.tag << " " << ch;
    }
    auto old = load(ModFile("", 4, 1, {{100}}, std::vector<unsigned char>(200, 1)).bytes);
    EXPECT_EQ(old->header.channum, 4);
    EXPECT_EQ(old->header.insnum, 15);
    EXPECT_EQ(old->header.flags, HeaderFlags::AutoModePT);
    EXPECT_STREQ(old->header.tracker, "Soundtracker");
    EXPECT_EQ(old->header.tempo, 6);
    EXPECT_EQ(old->header.bpm, 125);
    EXPECT_EQ(old->header.mainvol, 255);
}

TEST(LoaderMOD, AnUnknownTagIsRefused)
{
    // Not even plausible as 15 samples: the reader, asked anyway, refuses it.
    ModFile f("M.K.", 4, 1);
    f.text(1080, "ABCD").u8(470, 0);
    EXPECT_EQ(identify(f.bytes), nullptr);
    load(f.bytes, Results::Unsupported);
}

TEST(LoaderMOD, SampleHeaders)
{
    struct Case {
        AmigaSample s;
        zp_uint32 len, loopStart, loopLen;
        zp_ubyte type;
        zp_sbyte finetune;
        zp_ubyte vol;
    } cases[] = {
        {{500, 0, 64, 0, 100}, 1000, 0, 200, 0x21, 0, 255},     // starts at 0: plays through first
        {{500, 0, 64, 1, 100}, 1000, 2, 200, 0x01, 0, 255},
        {{500, 0, 64, 450, 100}, 1000, 800, 200, 0x01, 0, 255},  // past the end: moved back
        {{500, 0, 64, 0, 500}, 1000, 0, 1000, 0x01, 0, 255},     // the whole sample
        {{500, 0, 64, 10, 1}, 1000, 20, 0, 0, 0, 255},           // one word: no loop
        {{500, 0, 64, 10, 600}, 1000, 0, 1000, 0x01, 0, 255},    // longer than the sample
        {{500, 8, 32, 0, 1}, 1000, 0, 0, 0, -128, 128},
        {{500, 0x17, 70, 0, 1}, 1000, 0, 0, 0, 112, 255},        // low nibble; volume taken as 64
        {{500, 15, 1, 0, 1}, 1000, 0, 0, 0, -16, 4},
    };
    for (const Case& c : cases) {
        auto m = load(ModFile("M.K.", 4, 1, {c.s}, std::vector<unsigned char>(c.len, 1)).bytes);
        const TXMSample& s = m->smp[0];
        EXPECT_EQ(m->header.smpnum, 1);
        EXPECT_EQ(s.samplen, c.len);
        EXPECT_EQ(s.loopstart, c.loopStart) << c.s.loopStartWords << "/" << c.s.loopLengthWords;
        EXPECT_EQ(s.looplen, c.loopLen) << c.s.loopStartWords << "/" << c.s.loopLengthWords;
        EXPECT_EQ(s.type, c.type) << c.s.loopStartWords << "/" << c.s.loopLengthWords;
        EXPECT_EQ(s.finetune, c.finetune);
        EXPECT_EQ(s.vol, c.vol);
        EXPECT_EQ(s.pan, 128);
        EXPECT_EQ(s.flags, 1);
        EXPECT_STREQ(s.name, "sample 0");
    }
}

TEST(LoaderMOD, KeptSamplesAreNumberedInOrderAndEveryDataBlockStaysInPlace)
{
    // Slot 0 has one word (kept as no sample, but its two bytes are in the
    // file), slot 1 nothing, slot 2 two words, slot 3 three words.
    std::vector<unsigned char> data = {0xAA, 0xAA, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    auto m = load(ModFile("M.K.", 4, 1, {{1}, {0}, {2}, {3}}, data).bytes);
    EXPECT_EQ(m->header.smpnum, 2);
    EXPECT_EQ(m->header.insnum, 31);
    EXPECT_EQ(m->instr[0].samp, 0);
    EXPECT_EQ(m->instr[1].samp, 0);
    EXPECT_EQ(m->instr[2].samp, 1);
    EXPECT_EQ(m->instr[2].snum[0], 0);
    EXPECT_EQ(m->instr[2].snum[119], 0);
    EXPECT_EQ(m->instr[3].snum[60], 1);
    ASSERT_EQ(m->smp[0].samplen, 4u);
    ASSERT_EQ(m->smp[1].samplen, 6u);
    EXPECT_EQ(m->smp[0].sample[0], 1);
    EXPECT_EQ(m->smp[0].sample[3], 4);
    EXPECT_EQ(m->smp[1].sample[0], 5);
    EXPECT_EQ(m->smp[1].sample[5], 10);
    EXPECT_STREQ(m->instr[0].name, "sample 0");
}

TEST(LoaderMOD, ADPCMSamples)
{
    std::vector<unsigned char> data = {'A', 'D', 'P', 'C', 'M'};
    for (int i = 0; i < 16; i++)
        data.push_back((unsigned char)(i < 8 ? i : i - 16));
    data.push_back(0x21);   // +1, +2
    data.push_back(0xF3);   // +3, -1
    auto m = load(ModFile("M.K.", 4, 1, {{2}}, data).bytes);
    ASSERT_EQ(m->smp[0].samplen, 4u);
    const zp_sbyte* s = (const zp_sbyte*)m->smp[0].sample;
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[1], 3);
    EXPECT_EQ(s[2], 6);
    EXPECT_EQ(s[3], 5);
}

TEST(LoaderMOD, SamplesPastTheEndOfTheFileAreCut)
{
    // Every slot claims 128 KiB; the file holds 10 bytes of sample data.
    std::vector<AmigaSample> huge(31, AmigaSample{0xFFFF, 0, 64, 0, 0xFFFF});
    auto m = load(ModFile("M.K.", 4, 1, huge, std::vector<unsigned char>(10, 3)).bytes);
    EXPECT_EQ(m->header.smpnum, 31);
    EXPECT_EQ(m->smp[0].samplen, 10u);
    EXPECT_EQ(m->smp[0].looplen, 10u);
    for (int i = 1; i < 31; i++) {
        EXPECT_EQ(m->smp[i].samplen, 0u);
        EXPECT_EQ(m->smp[i].sample, nullptr);
        EXPECT_EQ(m->smp[i].type & 3, 0);
    }
}

TEST(LoaderMOD, Orders)
{
    ModFile f("M.K.", 4, 5);
    f.u8(950, 2).u8(952 + 0, 1).u8(952 + 1, 0).u8(952 + 100, 4);   // played: 1, 0; listed later: 4
    auto m = load(f.bytes);
    EXPECT_EQ(m->header.ordnum, 2);
    EXPECT_EQ(m->header.ord[0], 1);
    EXPECT_EQ(m->header.ord[100], 4);
    EXPECT_EQ(m->header.patnum, 5) << "orders beyond the song length still count";
    EXPECT_EQ(m->header.whitespace, 127);
    EXPECT_EQ(m->header.restart, 0);
}

TEST(LoaderMOD, Cells)
{
    struct Case {
        unsigned period, instrument, effect, operand;
        zp_ubyte note, ins, eff, op;
    } cases[] = {
        {428, 1, 0, 0, 49, 1, 0, 0},
        {0, 0x1F, 0, 0x37, 0, 0x1F, 0x20, 0x37},
        {1712, 0x10, 1, 0, 25, 0x10, 0, 0},
        {0, 0, 1, 5, 0, 0, 0x01, 5},
        {0, 0, 2, 0, 0, 0, 0, 0},
        {0, 0, 2, 9, 0, 0, 0x02, 9},
        {0, 0, 3, 0, 0, 0, 0x03, 0},
        {0, 0, 4, 0x42, 0, 0, 0x04, 0x42},
        {0, 0, 5, 0, 0, 0, 0x03, 0},
        {0, 0, 5, 0x10, 0, 0, 0x05, 0x10},
        {0, 0, 6, 0, 0, 0, 0x04, 0},
        {0, 0, 6, 0x01, 0, 0, 0x06, 0x01},
        {0, 0, 7, 0x11, 0, 0, 0x07, 0x11},
        {0, 0, 8, 0x80, 0, 0, 0x08, 0x80},
        {0, 0, 9, 0x10, 0, 0, 0x09, 0x10},
        {0, 0, 0xA, 0, 0, 0, 0, 0},
        {0, 0, 0xA, 0x0F, 0, 0, 0x0A, 0x0F},
        {0, 0, 0xB, 3, 0, 0, 0x0B, 3},
        {0, 0, 0xC, 0x50, 0, 0, 0x0C, 255},
        {0, 0, 0xC, 0x20, 0, 0, 0x0C, 128},
        {0, 0, 0xD, 0x32, 0, 0, 0x0D, 0x32},
        {0, 0, 0xE, 0x62, 0, 0, 0x36, 2},
        {0, 0, 0xE, 0xC3, 0, 0, 0x3C, 3},
        {0, 0, 0xF, 0x7D, 0, 0, 0x0F, 0x7D},
        // Periods off the standard table become the nearer note.
        {906, 1, 0, 0, 36, 1, 0, 0},
        {882, 1, 0, 0, 36, 1, 0, 0},
        {881, 1, 0, 0, 37, 1, 0, 0},
        {1000, 1, 0, 0, 34, 1, 0, 0},
        {988, 1, 0, 0, 35, 1, 0, 0},    // halfway: the higher note
        {100, 1, 0, 0, 74, 1, 0, 0},
        {6, 1, 0, 0, 0, 1, 0, 0},       // below every note
        {4095, 1, 0, 0, 10, 1, 0, 0},
        // Only bit 4 of the first byte's high nibble is the instrument's high
        // bit; the others are not part of it (a real song's 85 and 97 are 21 and 1).
        {428, 0x55, 0, 0, 49, 0x15, 0, 0},
        {428, 0x61, 0, 0, 49, 0x01, 0, 0},
        {428, 0xF3, 0, 0, 49, 0x13, 0, 0},
    };
    ModFile f("M.K.", 4, 1);
    int row = 0;
    for (const Case& c : cases)
        f.cell(0, row++, 1, amigaCell(c.period, c.instrument, c.effect, c.operand));
    auto m = load(f.bytes);
    row = 0;
    for (const Case& c : cases) {
        const zp_ubyte* cell = cellAt(*m, 0, row++, 1);
        EXPECT_EQ(cell[0], c.note) << "row " << row - 1;
        EXPECT_EQ(cell[1], c.ins) << "row " << row - 1;
        EXPECT_EQ(cell[2], c.eff) << "row " << row - 1;
        EXPECT_EQ(cell[3], c.op) << "row " << row - 1;
    }
}

TEST(LoaderMOD, InstrumentChangesWithoutNotesMarkTheSong)
{
    ModFile f("M.K.", 4, 1);
    for (unsigned row = 0; row < 4; row++)
        f.cell(0, row, 0, amigaCell(0, row % 2 + 1, 0, 0));
    auto m = load(f.bytes);
    EXPECT_EQ(m->header.flags, HeaderFlags::AutoModePT | HeaderFlags::AutoModePTInstrumentSwap);
}

TEST(LoaderMOD, CorpusAgreesWithLibopenmpt)
{
    expectCorpusAgreesWithPeer("mod", XModule::ModuleTypeMOD, PeerFormat::MOD);
}

TEST(LoaderMOD, DamagedCorpusCopiesLoadOrFailCleanly)
{
    loadDamagedCorpusCopies("mod");
}

TEST(LoaderMOD, LoadsAloneOrInsideALargerFileAlike)
{
    std::vector<unsigned char> data(300);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (unsigned char)(i * 3);
    ModFile mod("M.K.", 4, 2, {{50, 3, 40, 10, 20}, {100, 0, 64, 0, 1}}, data);
    mod.cell(1, 5, 2, amigaCell(428, 2, 0xC, 0x20));
    expectSameWhenEmbedded(mod.bytes, XModule::ModuleTypeMOD);
    expectSameWhenEmbedded(ModFile("", 4, 1, {{150, 0, 64, 0, 1}}, data).bytes, XModule::ModuleTypeMOD);
}

TEST(LoaderMOD, NoReaderWritesIntoTheHead)
{
    // A read-only page: a reader that wrote into the head would fault here.
    const long page = sysconf(_SC_PAGESIZE);
    const size_t size = ((XModule::IdentifyBufferSize + page - 1) / page) * page;
    void* mem = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    ModFile unknown("XYZW", 4, 1);
    unknown.u8(3, 1);   // its later sample headers stand where 15 samples have their orders
    const std::vector<ModFile> files = {ModFile("", 4, 1, {{100}}), ModFile("M.K.", 4, 1), unknown};
    const char* want[] = {"M15", "MOD", nullptr};
    for (size_t i = 0; i < files.size(); i++) {
        ASSERT_EQ(mprotect(mem, size, PROT_READ | PROT_WRITE), 0);
        std::memcpy(mem, files[i].head().data(), XModule::IdentifyBufferSize);
        ASSERT_EQ(mprotect(mem, size, PROT_READ), 0);
        const char* id = XModule::identifyModule((const zp_ubyte*)mem, (zp_uint32)files[i].bytes.size());
        if (want[i]) {
            EXPECT_STREQ(id, want[i]);
        } else {
            EXPECT_EQ(id, nullptr) << (id ? id : "");
        }
    }
    munmap(mem, size);
}
