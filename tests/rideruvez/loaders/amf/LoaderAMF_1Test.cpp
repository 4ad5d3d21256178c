/*
 * Checks LoaderAMF_1, for the most part on files built in memory: AsylumFile lays out header,
 * instrument records, patterns and sample data, and load() or loadWith() hands the bytes to the
 * reader. The expected values follow from what the builder was given, so a wrong offset in
 * AsylumFile shows up as a failure of the reader. Cut files also go through identification and the
 * registry, where a refusal has a different result. The real module m07.amf backs up the built
 * files where the test data is present.
 */
#include "loaders/amf/LoaderAMF_1.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/FixtureRender.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;

namespace {

// The defaults describe a sample without a loop at full volume. `length` goes into the record and
// `data` behind the patterns, so the two must agree or the samples that follow shift.
struct AsylumSample {
    uint32_t length = 0, loopStart = 0, loopLength = 0;
    unsigned finetune = 0, volume = 64;
    std::vector<unsigned char> data;
};

// One cell of a pattern: row, channel and its four bytes.
struct AsylumCell {
    unsigned row, channel;
    unsigned char bytes[4];
};

// Byte i is i * 5 modulo 256, so one byte tells where the reader started: byte 1 is 5 and byte 3
// is 15.
std::vector<unsigned char> wave(size_t n)
{
    std::vector<unsigned char> d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(i * 5);
    return d;
}

// An ASYLUM file: header, 64 instrument records (the first `samples.size()`
// in use), patterns, sample data.
struct AsylumFile : ModuleBytes {
    // `instruments` replaces the count byte at offset 34 without adding records, which lets a test
    // claim 65; 0 writes the number of samples. No more than 64 samples may be given, or their
    // records would run into the patterns.
    AsylumFile(const std::vector<AsylumSample>& samples, const std::vector<unsigned>& orders,
               const std::vector<std::vector<AsylumCell>>& patterns, unsigned instruments = 0)
    {
        text(0, "ASYLUM Music Format V1.0").u8(32, 5).u8(33, 130);
        u8(34, instruments ? instruments : samples.size()).u8(35, patterns.size()).u8(36, orders.size());
        for (size_t i = 0; i < orders.size(); i++)
            u8(38 + i, orders[i]);
        // Room for all 64 records is made before the first is filled, because the patterns start
        // at size(). It ends at 294 + 64 * 37 = 2662.
        reserve(294 + 64 * 37);
        for (size_t j = 0; j < samples.size(); j++) {
            const AsylumSample& s = samples[j];
            // The order list has 256 bytes from offset 38, which puts the first record at 294 and
            // the second at 331.
            const size_t h = 294 + 37 * j;
            text(h, "instrument " + std::to_string(j)).u8(h + 22, s.finetune).u8(h + 23, s.volume);
            le32(h + 25, s.length).le32(h + 29, s.loopStart).le32(h + 33, s.loopLength);
        }
        for (const auto& cells : patterns) {
            const size_t at = size();
            // A pattern without cells still takes 64 rows of 8 channels with 4 bytes each, 2048 in
            // all. The cell at row 2, channel 3 lies (2 * 8 + 3) * 4 = 76 bytes in.
            reserve(at + 2048);
            for (const AsylumCell& c : cells)
                raw(at + (c.row * 8 + c.channel) * 4, {c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]});
        }
        for (const AsylumSample& s : samples)
            append(s.data);
    }
};

// A wanted result of 0 is a load that succeeds. The module is returned after a refusal too, so
// callers look into it only when they expected success.
std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderAMF_1>(bytes, *m), want);
    return m;
}

AsylumSample sample(uint32_t length)
{
    AsylumSample s;
    s.length = length;
    s.data = wave(length);
    return s;
}

} // namespace

TEST(LoaderAMF_1, Identification)
{
    AsylumFile f({sample(10)}, {0}, {{}});
    EXPECT_STREQ(identifyWith<LoaderAMF_1>(f.bytes), "AMF_1");
    f.text(0, "ASYLUM Music Forma_");
    EXPECT_EQ(identifyWith<LoaderAMF_1>(f.bytes), nullptr);
}

TEST(LoaderAMF_1, AFileWithoutItsHeaderInstrumentRecordsAndPatternsIsNoSong)
{
    // openmpt123 and xmp take none of the heads cut before the pattern's end
    // (2662 bytes of header and records, 2048 of pattern), and the rest.
    const std::vector<unsigned char> whole = AsylumFile({sample(10)}, {0}, {{}}).bytes;
    // 19 bytes end behind the word "Format" and 24 behind the whole signature; 2661 is one byte
    // short of the records' end, 4709 one short of the pattern's. The 4710 bytes that load hold
    // none of the sample's 10 bytes, so missing sample data is no reason to refuse.
    struct Case {
        size_t size;
        bool taken;
    } cases[] = {{19, false}, {24, false}, {294, false}, {2661, false}, {2662, false}, {4709, false}, {4710, true}};
    for (const Case& c : cases) {
        const std::vector<unsigned char> cut(whole.begin(), whole.begin() + (long)c.size);
        EXPECT_EQ(identifyWith<LoaderAMF_1>(cut) != nullptr, c.taken) << c.size;
        auto m = std::make_unique<XModule>();
        // Asked directly, the reader answers Corrupt; the registry answers UnknownFormat for the
        // same bytes, because identification already turns them down.
        EXPECT_EQ(loadWith<LoaderAMF_1>(cut, *m), c.taken ? Results::Success : Results::Corrupt) << c.size;
        TempFile file(".amf");
        ASSERT_TRUE(file.write(cut));
        auto r = std::make_unique<XModule>();
        EXPECT_EQ(r->loadModule(file.path()), c.taken ? Results::Success : Results::UnknownFormat) << c.size;
    }
}

// A header of zeros (no orders) and a head cut inside the patterns loaded as
// minutes of silence; both peers refuse them.
TEST(LoaderAMF_1, AFileThatHoldsNothingToPlayIsNoSong)
{
    ModuleBytes signature;
    signature.text(0, "ASYLUM Music Format V1.0");
    // 4096 bytes reach past the 2662 of header and records, so the refusal cannot come from a
    // header cut short.
    const std::vector<unsigned char> zeros = withZeros(signature.bytes, 4096);
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderAMF_1>(zeros, *m), Results::Corrupt);
    EXPECT_EQ(identifyWith<LoaderAMF_1>(zeros), nullptr);
    // The file is whole, but its one order names pattern 1 and only pattern 0 is stored.
    load(AsylumFile({sample(10)}, {1}, {{}}).bytes, Results::Corrupt);

    // The checks on built files have already run here, so a missing m07.amf skips only the cuts of
    // the real file.
    if (!expectTestdataHeadCuts("amf", "m07.amf", {{3000, false}, {33000, false}, {34000, true}}))
        GTEST_SKIP() << "no test data in " << testdataDir();
}

// `tempo` is the byte at offset 32 and `bpm` the one at 33. Channel count, main volume, flags and
// panning have no field in AsylumFile: these lines check what the reader sets by itself.
TEST(LoaderAMF_1, Header)
{
    auto m = load(AsylumFile({sample(10)}, {1, 0, 1}, {{}, {}}).bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(std::string(h.sig, 6), "ASYLUM");
    EXPECT_EQ(h.tempo, 5);
    EXPECT_EQ(h.bpm, 130);
    EXPECT_EQ(h.ordnum, 3);
    EXPECT_EQ(h.ord[0], 1);
    EXPECT_EQ(h.patnum, 2);
    EXPECT_EQ(h.channum, 8);
    EXPECT_EQ(h.mainvol, 255);
    EXPECT_EQ(h.flags, HeaderFlags::AutoModePT);
    EXPECT_STREQ(h.tracker, "..converted..");
    EXPECT_EQ(h.pan[7], 192);
}

TEST(LoaderAMF_1, InstrumentCounts)
{
    // The patterns stand behind 64 records whatever the count in use.
    struct Case {
        unsigned instruments;
        zp_sint32 result;
    } cases[] = {{11, 0}, {31, 0}, {64, 0}, {65, Results::Corrupt}};
    for (const Case& c : cases) {
        // Only the last slot gets data, so one sample is expected whatever the count. For 65 the
        // vector stops at 64, the number of records the file has room for.
        std::vector<AsylumSample> samples(c.instruments > 64 ? 64 : c.instruments, sample(0));
        samples.back() = sample(30);
        // If the reader looked for patterns right behind 11 used records, it would start at 294 +
        // 11 * 37 = 701 instead of 2662 and miss this cell.
        AsylumFile f(samples, {0}, {{{2, 3, {0x30, 1, 0, 0}}}}, c.instruments);
        auto m = load(f.bytes, c.result);
        if (c.result)
            continue;
        EXPECT_EQ(m->header.insnum, c.instruments);
        EXPECT_EQ(m->header.smpnum, 1);
        EXPECT_EQ(cellAt(*m, 0, 2, 3)[0], 0x31) << c.instruments;
        ASSERT_NE(m->smp[0].sample, nullptr);
        EXPECT_EQ(m->smp[0].samplen, 30u);
        EXPECT_EQ(((const signed char*)m->smp[0].sample)[3], 15) << c.instruments;
    }
}

TEST(LoaderAMF_1, Samples)
{
    AsylumSample looped = sample(50);
    // The loop is first cut to the sample, 50 - 2 = 48 frames, and only then does its start move
    // to 0; in the other order the length would come out as 50.
    looped.loopStart = 2, looped.loopLength = 100, looped.volume = 32, looped.finetune = 0x13;
    AsylumSample tiny = sample(2);
    AsylumSample shortLoop = sample(100);
    shortLoop.loopStart = 10, shortLoop.loopLength = 2;
    AsylumSample after = sample(20);
    auto m = load(AsylumFile({looped, tiny, shortLoop, after}, {0}, {{}}).bytes);
    ASSERT_EQ(m->header.smpnum, 3);
    const TXMSample& a = m->smp[0];
    EXPECT_EQ(a.loopstart, 0u) << "a loop start below 3 counts from 0";
    EXPECT_EQ(a.looplen, 48u) << "first cut to the sample";
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.vol, 128);
    signed char ft, rn;
    XModule::convertc4spd(XModule::sfinetunes[3], &ft, &rn);
    EXPECT_EQ(a.finetune, ft) << "the finetune's low 4 bits";
    EXPECT_STREQ(a.name, "instrument 0");
    EXPECT_STREQ(m->instr[1].name, "instrument 1") << "a sample of 2 frames leaves its instrument's name";
    EXPECT_EQ(m->instr[1].samp, 0);
    // Instruments keep their slots in the file while samples are numbered without the dropped one,
    // so slot 2 plays sample 1.
    EXPECT_EQ(m->instr[2].snum[0], 1);
    EXPECT_EQ(m->smp[1].type, 0) << "a loop below 3 frames is none";
    EXPECT_EQ(m->smp[1].looplen, 0u);
    ASSERT_NE(m->smp[2].sample, nullptr);
    // Had the 2 bytes of `tiny` not been passed over, this sample would begin at byte 98 of
    // `shortLoop`, and its byte 1 would be 99 * 5 modulo 256 = 239.
    EXPECT_EQ(((const signed char*)m->smp[2].sample)[1], 5) << "the dropped sample's data are passed over";
}

TEST(LoaderAMF_1, Cells)
{
    // Both sides are note, instrument, effect, operand. Notes go up by one and 200 is dropped.
    // Effects 1, 2 and 10 vanish when their operand is 0, while 5 and 6 then fall back to 3 and 4.
    // Effect 14 is split by its high nibble: 0x8F becomes effect 8 with 15 * 16 = 240.
    struct Case {
        unsigned char in[4];
        zp_ubyte out[4];
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}},          {{48, 3, 0, 0}, {49, 3, 0, 0}},     {{0, 0, 0, 0x37}, {0, 0, 0x20, 0x37}},
        {{0, 0, 1, 0}, {0, 0, 0, 0}},          {{0, 0, 1, 4}, {0, 0, 1, 4}},       {{0, 0, 2, 0}, {0, 0, 0, 0}},
        {{0, 0, 5, 0}, {0, 0, 3, 0}},          {{0, 0, 5, 2}, {0, 0, 5, 2}},       {{0, 0, 6, 0}, {0, 0, 4, 0}},
        {{0, 0, 10, 0}, {0, 0, 0, 0}},         {{0, 0, 10, 0x20}, {0, 0, 10, 0x20}}, {{0, 0, 12, 32}, {0, 0, 12, 128}},
        {{0, 0, 14, 0x8F}, {0, 0, 8, 240}},    {{0, 0, 14, 0x93}, {0, 0, 0x39, 3}}, {{0, 0, 17, 9}, {0, 0, 0x11, 9}},
        {{0, 0, 15, 6}, {0, 0, 15, 6}},        {{200, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        zp_ubyte cell[4] = {};
        LoaderAMF_1::convertCell(c.in, cell);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(cell[i], c.out[i]) << (int)c.in[0] << " " << (int)c.in[2] << " " << (int)c.in[3] << " byte " << i;
    }
}

TEST(LoaderAMF_1, RealFilesAgreeWithLibopenmpt)
{
    // Only m07.amf is named, as the folder can hold modules of another layout that this reader
    // does not take.
    expectTestdataAgreesWithPeer("amf", XModule::ModuleTypeAMF, PeerFormat::AMF, true, "m07.amf");
}

TEST(LoaderAMF_1, FixturesAreGenuineFiles)
{
    // The fixture mixes a plain sample, one too short to keep and a looped one, with cells in the
    // first and the last row, so an error in numbering or offsets would show against the peer.
    AsylumSample s = sample(300);
    s.loopStart = 10, s.loopLength = 200;
    expectFixtureAgreesWithPeer(AsylumFile({sample(100), sample(2), s}, {1, 0, 1},
                                           {{{0, 0, {48, 1, 0, 0}}, {5, 7, {30, 3, 12, 20}}}, {{63, 2, {60, 1, 0, 0}}}})
                                    .bytes,
                                XModule::ModuleTypeAMF, PeerFormat::AMF, true);
}

TEST(LoaderAMF_1, DamagedRealFilesLoadOrFailCleanly)
{
    const std::vector<std::string> files = testdataModules("amf");
    if (files.empty())
        GTEST_SKIP() << "no test data";
    for (const std::string& path : files)
        if (path.find("m07.amf") != std::string::npos)
            loadDamagedCopies(TempFile::readFile(path), path, 4321);
}

TEST(LoaderAMF_1, LoadsAloneOrInsideALargerFileAlike)
{
    AsylumSample s = sample(300);
    s.loopStart = 100, s.loopLength = 100;
    const std::vector<unsigned char> bytes = AsylumFile({s, sample(1), sample(40)}, {0}, {{{1, 1, {48, 1, 12, 30}}}}).bytes;
    expectSameWhenEmbedded(bytes, XModule::ModuleTypeAMF);
    // A silent song could pass a comparison of two loads, so the fixture must also be heard.
    EXPECT_GT(renderPeak(bytes), 0) << "it plays";
}
