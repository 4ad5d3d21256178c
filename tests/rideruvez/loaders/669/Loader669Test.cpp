/*
 * Tests the 669 reader on files built in memory, so that a test can set, overwrite or cut single
 * bytes. Sample and pattern descriptions go into a builder that lays out a whole file. Its bytes
 * then go to identification or to a direct load, whose module is checked field by field; the
 * conversion of one cell is tested alone. Identification is stricter than loading: some files it
 * refuses are loaded here on purpose. The last tests use shared helpers for real files, peer
 * players, damaged copies and embedded modules.
 */
#include "loaders/669/Loader669.h"

#include "support/CorpusPeer.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;

namespace {

// The length goes into the sample header as it stands and is not tied to the size of the data, so
// a test can declare 10 bytes and supply none. The default loop end 0xFFFFF is the value that
// means no loop.
struct Sample669 {
    uint32_t length = 0, loopStart = 0, loopEnd = 0xFFFFF;
    std::vector<unsigned char> data;   // unsigned bytes
};

// A break row is the last row played, so 63 keeps all 64 rows. Cells not listed stay empty in the
// file.
struct Pattern669 {
    unsigned tempo = 4, breakRow = 63;
    // (row, file channel) -> three bytes
    std::vector<std::pair<std::pair<unsigned, unsigned>, std::vector<unsigned char>>> cells;
};

// A ramp that repeats after 32 bytes, from 128 up to 128 + 31 * 3 = 221. It starts at the unsigned
// midpoint, so the signed sample in the module begins 0, 3, 6.
std::vector<unsigned char> wave(size_t n)
{
    std::vector<unsigned char> d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(128 + (i % 32) * 3);
    return d;
}

// The layout is a header of 497 bytes, 25 bytes for each sample, 1536 for each pattern, then the
// sample data in order. Tests that patch or cut the bytes compute their offsets from these sizes.
struct File669 : ModuleBytes {
    File669(const std::vector<Sample669>& samples, const std::vector<unsigned>& orders,
            const std::vector<Pattern669>& patterns, const char* sig = "if")
    {
        text(0, sig).text(2, "song of the test").text(38, "second line").text(74, "third");
        u8(110, samples.size()).u8(111, patterns.size()).u8(112, 0);
        // The three tables have 128 entries whatever the song uses. Unused orders get 255, the end
        // mark, and unused tempos and break rows get values in range, so a test fails only on the
        // byte it changes.
        for (unsigned i = 0; i < 128; i++) {
            u8(113 + i, i < orders.size() ? orders[i] : 255);
            u8(241 + i, i < patterns.size() ? patterns[i].tempo : 4);
            u8(369 + i, i < patterns.size() ? patterns[i].breakRow : 63);
        }
        for (size_t i = 0; i < samples.size(); i++) {
            const size_t h = 497 + 25 * i;
            text(h, "sample" + std::to_string(i));
            le32(h + 13, samples[i].length).le32(h + 17, samples[i].loopStart).le32(h + 21, samples[i].loopEnd);
        }
        const size_t start = 497 + 25 * samples.size();
        for (size_t p = 0; p < patterns.size(); p++) {
            const size_t at = start + 1536 * p;
            // 64 rows of 8 channels make 512 cells of 3 bytes. All are first written as empty,
            // since zero bytes would be a note; the listed cells then overwrite theirs. Row 1,
            // channel 7 is cell 15, at byte 45 of the pattern.
            for (unsigned c = 0; c < 512; c++)
                raw(at + 3 * c, {0xFF, 0x00, 0xFF});
            for (const auto& c : patterns[p].cells)
                raw(at + (c.first.first * 8 + c.first.second) * 3, c.second);
        }
        // Sample data is appended at the end of the bytes, so the end must first lie exactly
        // behind the last pattern.
        reserve(start + 1536 * patterns.size());
        for (const Sample669& s : samples)
            append(s.data);
    }
};

// A wrong result is reported without stopping the test, and the module is returned even when the
// load was meant to fail.
std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<Loader669>(bytes, *m), want);
    return m;
}

Sample669 sample(uint32_t length, uint32_t loopStart = 0, uint32_t loopEnd = 0xFFFFF)
{
    Sample669 s;
    s.length = length, s.loopStart = loopStart, s.loopEnd = loopEnd, s.data = wave(length);
    return s;
}

} // namespace

TEST(Loader669, Identification)
{
    File669 f({sample(10)}, {0}, {{}});
    EXPECT_STREQ(identifyWith<Loader669>(f.bytes), "669");
    EXPECT_STREQ(identifyWith<Loader669>(File669({sample(10)}, {0}, {{}}, "JN").bytes), "669");
    struct Case {
        size_t at;
        unsigned value;
        bool accepted;
    } cases[] = {
        {0, 'I', false},  {110, 65, false}, {110, 64, true}, {111, 129, false}, {111, 128, true},
        {112, 128, false}, {112, 127, true}, {113 + 5, 129, false}, {113 + 5, 128, true},
        {241 + 9, 33, false}, {241 + 9, 32, true}, {369 + 127, 64, false}, {369 + 127, 63, true},
        // 1 to 64 samples and 1 to 128 patterns.
        {110, 0, false}, {111, 0, false},
        // The orders played (up to the first 255) name counted patterns, each
        // with a tempo; an order behind the song's end or a pattern no order
        // plays may hold anything in range.
        {113 + 0, 2, false}, {113 + 0, 1, true}, {113 + 1, 2, false}, {113 + 2, 2, true},
        {241 + 0, 0, false}, {241 + 1, 0, true}, {241 + 2, 0, true},
    };
    // Order 1 is 255 here, so the song ends after order 0. That is why pattern 2 is refused at
    // order 1, where it replaces the end mark, but accepted at order 2, behind it.
    for (const Case& c : cases) {
        // One sample, two patterns, one of them played; zeros behind the
        // header: room for every count it may give.
        Sample669 header;
        header.length = 10;
        File669 g({header}, {0}, {});
        g.reserve(497 + 25 * 64 + 1536 * 128);
        // The pattern count is written first, so that a case which sets byte 111 itself replaces
        // it.
        g.u8(111, 2).u8(c.at, c.value);
        EXPECT_EQ(identifyWith<Loader669>(g.bytes) != nullptr, c.accepted) << c.at << " = " << c.value;
    }

    // A song holds the sample headers and the patterns it counts, as the
    // peers ask; its sample data may be cut short. No sample is longer than
    // 256 MiB.
    const File669 song({sample(100), sample(50)}, {0, 1}, {{}, {}});
    // 497 + 50 + 3072 = 3619 bytes, the shortest file accepted for two samples and two patterns.
    const size_t tables = 497 + 2 * 25 + 2 * 1536;
    for (size_t size : {tables - 1536, tables - 1, tables, tables + 1, song.size()}) {
        const std::vector<unsigned char> cut(song.bytes.begin(), song.bytes.begin() + (long)size);
        EXPECT_EQ(identifyWith<Loader669>(cut) != nullptr, size >= tables) << size << " bytes";
    }
    for (uint32_t length : {0x10000000u, 0x10000001u, 0xFFFFFFFFu}) {
        File669 g({sample(100)}, {0}, {{}});
        // Only the declared length changes; the file still holds 100 bytes of data, which is no
        // reason to refuse it.
        g.le32(497 + 13, length);
        EXPECT_EQ(identifyWith<Loader669>(g.bytes) != nullptr, length <= 0x10000000u) << length;
    }
}

TEST(Loader669, Header)
{
    // Without samples this song would not pass identification, but the reader loads it when called
    // directly.
    File669 f({}, {1, 0, 1}, {{}, {}});
    // Byte 112 is the restart position. The other byte is index 12 of the message line at 38,
    // behind the 11 characters of its text, and must not show up in the message.
    f.u8(112, 2).u8(2 + 36 + 12, 0);
    auto m = load(f.bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(std::string(h.sig), "if");
    EXPECT_STREQ(h.name, "song of the test");
    EXPECT_EQ(h.ordnum, 3);
    EXPECT_EQ(h.ord[0], 1);
    EXPECT_EQ(h.restart, 2);
    EXPECT_EQ(h.patnum, 2);
    EXPECT_EQ(h.channum, 9) << "the tempo channel and eight of the file";
    EXPECT_EQ(h.bpm, 80);
    EXPECT_EQ(h.tempo, 4);
    EXPECT_EQ(h.mainvol, 255);
    EXPECT_EQ(h.freqtab, 1);
    EXPECT_STREQ(h.tracker, "Composer669");
    EXPECT_EQ(h.pan[8], 64);
    ASSERT_NE(m->message, nullptr);
    EXPECT_STREQ(m->message, "song of the test\rsecond line\rthird");

    std::vector<unsigned> full(128, 0);
    EXPECT_EQ(load(File669({}, full, {{}}).bytes)->header.ordnum, 128) << "no 255 in the list";

    File669 many({}, {0}, {{}});
    many.u8(111, 129);
    load(many.bytes, Results::Corrupt);
}

TEST(Loader669, Samples)
{
    // The second sample is empty and takes an instrument but no sample slot. From there the
    // numbers differ by one: instrument 2 uses sample 1, and the last of the six is sample 4.
    auto m = load(File669({sample(100, 10, 60), Sample669(), sample(50, 0, 0xFFFFF), sample(50, 10, 51),
                           sample(50, 40, 20), sample(2000, 100, 1500)},
                          {0}, {{}})
                      .bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.insnum, 6);
    ASSERT_EQ(h.smpnum, 5);
    EXPECT_EQ(m->instr[1].samp, 0) << "no length, no sample";
    EXPECT_STREQ(m->instr[1].name, "sample1");
    EXPECT_EQ(m->instr[2].snum[0], 1);
    const TXMSample& a = m->smp[0];
    EXPECT_EQ(a.samplen, 100u);
    EXPECT_EQ(a.loopstart, 10u);
    EXPECT_EQ(a.looplen, 50u);
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.flags, 0) << "the cells carry the volumes";
    EXPECT_EQ(a.finetune, 0);
    EXPECT_EQ(((const zp_sbyte*)a.sample)[0], 0) << "unsigned data, in the module's signed form: u - 128";
    EXPECT_EQ(((const zp_sbyte*)a.sample)[1], 3);
    EXPECT_EQ(m->smp[1].type, 0) << "loop end 0xFFFFF";
    EXPECT_EQ(m->smp[1].looplen, 0u);
    EXPECT_EQ(m->smp[2].type, 0) << "loop end past the sample";
    // This is the sample looped from 40 to 20; an unchecked subtraction would give a negative loop
    // length.
    EXPECT_EQ(m->smp[3].type, 0) << "loop end below its start";
    EXPECT_EQ(m->smp[3].looplen, 0u);
    EXPECT_EQ(m->smp[4].looplen, 1400u);
}

TEST(Loader669, Cells)
{
    struct Case {
        // The first byte holds the note in its upper six bits and the top two bits of the
        // instrument; the second holds the instrument's low four bits and the volume; the third is
        // the effect. For 0x1C, 0x2F the note is 7, the instrument 2 and the volume 15.
        unsigned char in[3];
        // Note, instrument, then two pairs of effect and operand. Notes are raised by 25 and
        // instruments by 1, so 7 and 2 become 32 and 3. Volume v becomes (v + 1) * 16, at most
        // 255: 7 gives 128 and 15 gives 255. Effect 0x70 keeps the file's low nibble and maps the
        // high one: 0, 1, 2, 4 and 5 become 1, 2, 3, 4 and 0xF.
        zp_ubyte out[6];
    } cases[] = {
        {{0x1C, 0x2F, 0x12}, {32, 3, 0x0C, 255, 0x70, 0x22}},
        {{0x1C, 0x2F, 0x52}, {32, 3, 0x0C, 255, 0x70, 0xF2}},
        {{0x1C, 0x2F, 0x05}, {32, 3, 0x0C, 255, 0x70, 0x15}},
        {{0x1C, 0x2F, 0x27}, {32, 3, 0x0C, 255, 0x70, 0x37}},
        {{0x1C, 0x2F, 0x31}, {32, 3, 0x0C, 255, 0, 0}},          // 3 has no meaning
        {{0x1C, 0x2F, 0x43}, {32, 3, 0x0C, 255, 0x70, 0x43}},
        {{0x1C, 0x2F, 0x61}, {32, 3, 0x0C, 255, 0, 0}},
        {{0xFF, 0x2F, 0xFF}, {0, 0, 0, 0, 0, 0}},
        {{0xFF, 0x2F, 0x52}, {0, 0, 0, 0, 0x70, 0xF2}},
        {{0xFE, 0x20, 0xFF}, {0, 0, 0x0C, 16, 0, 0}},           // volume only
        {{0xFE, 0x0E, 0xFF}, {0, 0, 0x0C, 240, 0, 0}},
        {{0x03, 0xF7, 0xFF}, {25, 64, 0x0C, 128, 0, 0}},        // note 0, instrument 63 + 1
        {{0xFD, 0x00, 0xFF}, {88, 17, 0x0C, 16, 0, 0}},
    };
    for (const Case& c : cases) {
        zp_ubyte cell[6] = {};
        Loader669::convertCell(c.in, cell);
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(cell[i], c.out[i]) << std::hex << (int)c.in[0] << " " << (int)c.in[1] << " " << (int)c.in[2]
                                         << " byte " << i;
    }
}

TEST(Loader669, PatternsEndAtTheirBreakRow)
{
    Pattern669 one, whole, slow;
    one.breakRow = 0, one.tempo = 6;
    // The second cell lies on row 1, behind the break at row 0, so it has no place in the one-row
    // pattern.
    one.cells = {{{0, 0}, {0x1C, 0x2F, 0xFF}}, {{1, 7}, {0x1C, 0x2F, 0xFF}}};
    // Identification refuses tempo 0 in a played pattern; a direct load takes it and writes no
    // tempo effect.
    whole.breakRow = 63, whole.tempo = 0;
    whole.cells = {{{63, 7}, {0x1C, 0x2F, 0xFF}}};
    slow.tempo = 0x13;
    auto m = load(File669({}, {0, 1, 2}, {one, whole, slow}).bytes);
    const TXMPattern& a = m->phead[0];
    EXPECT_EQ(a.rows, 1);
    EXPECT_EQ(a.channum, 9);
    EXPECT_EQ(a.effnum, 2);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[4], 0x70) << "the tempo goes to row 0 of the first channel";
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[5], 0xF6);
    EXPECT_EQ(cellAt(*m, 0, 0, 1)[0], 32) << "file channel 0 is the module's 1";
    EXPECT_EQ(m->phead[1].rows, 64);
    EXPECT_EQ(cellAt(*m, 1, 63, 8)[0], 32);
    EXPECT_EQ(cellAt(*m, 1, 0, 0)[4], 0) << "tempo 0 adds nothing";
    EXPECT_EQ(cellAt(*m, 2, 0, 0)[5], 0xF3) << "the tempo's low nibble";
}

TEST(Loader669, CutFiles)
{
    File669 f({sample(3000)}, {0}, {{}});
    std::vector<unsigned char> cut(f.bytes.begin(), f.bytes.end() - 1000);
    auto m = load(cut);
    EXPECT_EQ(m->smp[0].samplen, 2000u) << "the data the file holds";
    std::vector<unsigned char> noData(f.bytes.begin(), f.bytes.end() - 3000);
    auto n = load(noData);
    EXPECT_EQ(n->smp[0].samplen, 0u);
    EXPECT_EQ(n->smp[0].sample, nullptr);
    // 700 of the pattern's 1536 bytes remain, which is 233 whole cells and ends in row 29.
    std::vector<unsigned char> halfPattern(f.bytes.begin(), f.bytes.begin() + 497 + 25 + 700);
    auto p = load(halfPattern);
    // Missing bytes read as zeros would convert to a note with volume effect 0x0C here, so a zero
    // shows that the cell was left empty.
    EXPECT_EQ(cellAt(*p, 0, 63, 8)[2], 0) << "the cut cells are empty";
}

TEST(Loader669, RealFileAgreesWithLibopenmpt)
{
    expectTestdataAgreesWithPeer("669", XModule::ModuleType669, PeerFormat::F669);
}

TEST(Loader669, FixturesAreGenuineFiles)
{
    Pattern669 a, b;
    a.breakRow = 0;
    a.cells = {{{0, 0}, {0x1C, 0x2F, 0xFF}}, {{0, 5}, {0x40, 0x10, 0x12}}};
    b.breakRow = 63;
    // The cells need no row order, as each is written at its own offset.
    b.cells = {{{63, 7}, {0x20, 0x0F, 0xFF}}, {{10, 2}, {0x25, 0x03, 0xFF}}};
    // Both signatures mark the same layout, so the same song is compared under each.
    for (const char* sig : {"if", "JN"})
        expectFixtureAgreesWithPeer(File669({sample(500, 100, 400), sample(300)}, {0, 1, 0}, {a, b}, sig).bytes,
                                    XModule::ModuleType669, PeerFormat::F669);
}

TEST(Loader669, DamagedRealFileLoadsOrFailsCleanly)
{
    loadDamagedTestdataCopies("669");
}

TEST(Loader669, LoadsAloneOrInsideALargerFileAlike)
{
    Pattern669 a;
    a.cells = {{{0, 0}, {0x1C, 0x2F, 0x12}}};
    // The sample data lies behind the header and the pattern, so positions counted from the start
    // of the larger file instead of the module's would read the wrong bytes.
    expectSameWhenEmbedded(File669({sample(1500, 100, 1400)}, {0}, {a}).bytes, XModule::ModuleType669);
}
