/*
 * Builds small modules in memory in two layouts and checks what LoaderDSMv1 and LoaderDSMv2 make
 * of them. A test describes samples, orders and rows of cells as plain values; DSM1File or
 * DSM2File turns them into file bytes, both using packRows, and load or identifyWith hands those
 * bytes to a reader. Some tests first overwrite bytes of a finished file to reach cases the
 * builders do not make. Many expected values follow from the ramp in wave and the fixed header
 * numbers in the builders, so changing either means changing assertions too.
 */
#include "loaders/dsm/DSMPatterns.h"
#include "loaders/dsm/LoaderDSMv1.h"
#include "loaders/dsm/LoaderDSMv2.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/FixtureRender.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;

namespace {

// One sample's record fields with the bytes to store. The length goes into the record by itself
// while data is appended, so the two have to agree; sample() sets both. The loop is held as start
// and end, but a loaded module has start and length: 100 and 200 become 100 and 100.
struct DSMSample {
    uint32_t length = 0, loopStart = 0, loopEnd = 0;
    unsigned volume = 64, c4rate = 8363, flags = 0;   // flags: RIFF layout only
    std::vector<unsigned char> data;
};

// One packed cell: channel and the parts present (-1 absent).
struct DSMCell {
    // Tests fill these by position, so the order matters: {0, 49, 1, 32} is channel 0, note 49,
    // instrument 1, volume 32 and no effect. An instrument of 0 still counts as present, and
    // operand is written only together with an effect.
    int channel;
    int note = -1, instrument = -1, volume = -1, effect = -1, operand = 0;
};

// Packed rows, flags bytes stored plain or scrambled (the older layout).
std::vector<unsigned char> packRows(const std::vector<std::vector<DSMCell>>& rows, bool scrambled, size_t allRows = 64)
{
    std::vector<unsigned char> out;
    // The key is the position of the byte about to be written plus 3, so it is taken before
    // push_back and counts note and operand bytes too. A row end, 0, at position 2 is stored as 0
    // ^ 5 = 5.
    auto flags = [&](unsigned char f) { out.push_back(scrambled ? (unsigned char)(f ^ (out.size() + 3)) : f); };
    for (size_t r = 0; r < allRows; r++) {
        // Rows past the given ones still get their end byte, so a pattern without rows packs to 64
        // bytes.
        if (r < rows.size())
            for (const DSMCell& c : rows[r]) {
                // The low 4 bits carry the channel, the high 4 tell which parts follow. A cell on
                // channel 0 without parts would give 0, the same as a row end, so a cell there
                // needs at least one part.
                unsigned char f = (unsigned char)(c.channel & 0x0F);
                f |= c.note >= 0 ? 0x80 : 0;
                f |= c.instrument >= 0 ? 0x40 : 0;
                f |= c.volume >= 0 ? 0x20 : 0;
                f |= c.effect >= 0 ? 0x10 : 0;
                flags(f);
                // Parts go out in the order of their bits, from 0x80 down to 0x10; a reader has
                // only the flags to tell which byte is which.
                for (int v : {c.note, c.instrument, c.volume})
                    if (v >= 0)
                        out.push_back((unsigned char)v);
                if (c.effect >= 0) {
                    out.push_back((unsigned char)c.effect);
                    out.push_back((unsigned char)c.operand);
                }
            }
        flags(0);
    }
    return out;
}

// A ramp whose value gives away its position: byte 7 is 21, the number the sample checks look for.
// It wraps after byte 85, as 86 * 3 = 258 is stored as 2.
std::vector<unsigned char> wave(size_t n)
{
    std::vector<unsigned char> d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(i * 3);
    return d;
}

DSMSample sample(uint32_t length)
{
    DSMSample s;
    s.length = length;
    s.data = wave(length);
    return s;
}

// The older layout: header, position tables, instruments and patterns at paragraphs.
struct DSM1File : ModuleBytes {
    DSM1File(const std::vector<DSMSample>& samples, const std::vector<unsigned>& orders,
             const std::vector<std::vector<std::vector<DSMCell>>>& patterns, unsigned channels = 4)
    {
        text(0, "DSM").u8(3, 0x10).text(4, "dsm1 test").u8(37, channels).u8(38, orders.size());
        u8(39, samples.size()).u8(40, patterns.size()).u8(41, 5).u8(42, 140).u8(43, 48);
        // The order list runs from 48 to the tables at 176, so more than 128 orders would spill
        // into them.
        for (size_t i = 0; i < orders.size(); i++)
            u8(48 + i, orders[i]);
        // Room for both tables comes first, so that the records start beyond them. Entries are
        // filled in as each place becomes known, those of the instruments before those of the
        // patterns.
        reserve(176 + 2 * (samples.size() + patterns.size()));
        for (size_t j = 0; j < samples.size(); j++) {
            const DSMSample& s = samples[j];
            const size_t at = align(16);
            // A place is stored in units of 16 bytes, so it must be a multiple of 16 or the
            // division would lose the rest: 192 is stored as 12.
            le16(176 + 2 * j, (unsigned)(at / 16));
            text(at, "DSI").u8(at + 3, 0x10).text(at + 4, "sample " + std::to_string(j));
            le16(at + 38, s.length).le16(at + 40, s.loopStart).le16(at + 42, s.loopEnd).le16(at + 44, s.c4rate);
            u8(at + 46, s.volume);
        }
        for (size_t p = 0; p < patterns.size(); p++) {
            const size_t at = align(16);
            le16(176 + 2 * samples.size() + 2 * p, (unsigned)(at / 16));
            const std::vector<unsigned char> packed = packRows(patterns[p], true);
            // The size word counts its own 2 bytes: an empty pattern's 64 row ends give 66.
            le16(at, (unsigned)packed.size() + 2);
            append(packed);
        }
        for (size_t j = 0; j < samples.size(); j++) {
            const size_t at = align(16);
            // The data come after the patterns, so their place is known only now. The record is
            // found again through its table entry and gets the paragraph number in two pieces:
            // bits 16 and up at 35, the low 16 bits at 36.
            const size_t record = (bytes[176 + 2 * j] | bytes[177 + 2 * j] << 8) * 16;
            u8(record + 35, (unsigned)(at / 16) >> 16).le16(record + 36, (unsigned)(at / 16) & 0xFFFF);
            append(samples[j].data);
        }
    }
};

// The RIFF layout: the song chunk, instruments, patterns.
struct DSM2File : ModuleBytes {
    DSM2File(const std::vector<DSMSample>& samples, const std::vector<unsigned>& orders,
             const std::vector<std::vector<std::vector<DSMCell>>>& patterns, unsigned channels = 4)
    {
        // The song chunk's body starts at 20 and is 192 bytes long, so the next chunk starts at
        // 212.
        text(0, "RIFF").text(8, "DSMFSONG").le32(16, 192).text(20, "dsm2 test").le16(48, 0x200);
        le16(56, orders.size()).le16(58, samples.size()).le16(60, patterns.size()).le16(62, channels);
        u8(64, 48).u8(65, 0x80).u8(66, 5).u8(67, 140);
        for (unsigned c = 0; c < 16; c++)
            u8(68 + c, 0x80);
        for (size_t i = 0; i < orders.size(); i++)
            u8(84 + i, orders[i]);
        // A short order list ends before 212; filling up to there keeps the first chunk where the
        // song chunk's size says it is.
        reserve(212);
        for (size_t j = 0; j < samples.size(); j++) {
            const DSMSample& s = samples[j];
            const size_t at = size();
            // The chunk's size is the 64-byte record plus the bytes really appended, not the
            // length field.
            text(at, "INST").le32(at + 4, 64 + (uint32_t)s.data.size());
            const size_t d = at + 8;
            text(d, "file" + std::to_string(j) + ".smp").le16(d + 13, s.flags).u8(d + 15, s.volume);
            le32(d + 16, s.length).le32(d + 20, s.loopStart).le32(d + 24, s.loopEnd).le16(d + 32, s.c4rate);
            text(d + 36, "instrument " + std::to_string(j));
            // The name ends before the record does. Without this, append would put the data inside
            // the record.
            reserve(d + 64);
            append(s.data);
        }
        for (const auto& rows : patterns) {
            const std::vector<unsigned char> packed = packRows(rows, false);
            const size_t at = size();
            // The length stands twice, in the chunk header and in the first word of its body, and
            // both count that word.
            text(at, "PATT").le32(at + 4, (uint32_t)packed.size() + 2).le16(at + 8, (unsigned)packed.size() + 2);
            append(packed);
        }
        // Written last, because it counts everything after the first 8 bytes.
        le32(4, (uint32_t)size() - 8);
    }
};

// Expects the result want from the given reader. A mismatch does not end the test, and the module
// comes back even after a failed load, so a test that goes on to follow sample pointers checks
// them with ASSERT first.
template <class Reader>
std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<Reader>(bytes, *m), want);
    return m;
}

} // namespace

TEST(LoaderDSM, Identification)
{
    // The last argument is one pattern without rows, not an empty list of patterns.
    DSM1File a({sample(10)}, {0}, {{}});
    DSM2File b({sample(10)}, {0}, {{}});
    EXPECT_STREQ(identifyWith<LoaderDSMv1>(a.bytes), "DSMv1");
    EXPECT_EQ(identifyWith<LoaderDSMv2>(a.bytes), nullptr);
    EXPECT_STREQ(identifyWith<LoaderDSMv2>(b.bytes), "DSMv2");
    EXPECT_EQ(identifyWith<LoaderDSMv1>(b.bytes), nullptr);
    // Bytes 8 to 11 still read DSMF; a change in the word after them is enough for a refusal.
    b.text(12, "SANG");
    EXPECT_EQ(identifyWith<LoaderDSMv2>(b.bytes), nullptr);
}

// A header of zeros, no orders, or a song whose one pattern the file cuts
// before its rows, hold nothing to play: the RIFF layout's header and zeros
// made 162 s of silence (xmp refuses it, openmpt123 plays 0 s of it); the
// older layout, which no other player reads, follows the same rule.
TEST(LoaderDSM, AFileThatHoldsNothingToPlayIsNoSong)
{
    ModuleBytes v1, v2;
    v1.text(0, "DSM\x10");
    v2.text(0, "RIFF").text(8, "DSMFSONG").le32(16, 192);
    // Without samples the pattern comes last in each file, so cutting 64 bytes leaves its size
    // word with nothing after it. The RIFF file is 212 + 8 + 2 + 64 = 286 bytes: cut to 222 it is
    // no song, cut to 223 it is one.
    const std::vector<unsigned char> a = DSM1File({}, {0}, {{}}).bytes, b = DSM2File({}, {0}, {{}}).bytes;
    const size_t rows = 64;   // an empty pattern's row ends, at the file's end
    struct Case {
        const char* what;
        bool riff;
        std::vector<unsigned char> bytes;
        bool song;
    } cases[] = {
        {"zeros", false, withZeros(v1.bytes, 176), false},
        {"zeros", false, withZeros(v1.bytes, 1000), false},
        {"zeros", true, withZeros(v2.bytes, 212), false},
        {"zeros", true, withZeros(v2.bytes, 1000), false},
        {"no orders", false, DSM1File({}, {}, {{}}).bytes, false},
        {"no orders", true, DSM2File({}, {}, {{}}).bytes, false},
        {"the pattern's size alone", false, withZeros(a, a.size() - rows), false},
        {"its first row", false, withZeros(a, a.size() - rows + 1), true},
        {"the pattern's size alone", true, withZeros(b, b.size() - rows), false},
        {"its first row", true, withZeros(b, b.size() - rows + 1), true},
    };
    for (const Case& c : cases) {
        const zp_sint32 want = c.song ? Results::Success : Results::Corrupt;
        auto m = c.riff ? load<LoaderDSMv2>(c.bytes, want) : load<LoaderDSMv1>(c.bytes, want);
        // The same bytes must fare alike through registryLoad; only success is compared, not which
        // error comes back.
        EXPECT_EQ(registryLoad(c.bytes) == Results::Success, c.song) << c.what << ", " << c.bytes.size() << " bytes";
    }
}

TEST(LoaderDSM, Effects)
{
    // Effect 0 needs an operand, and 5 and 6 without one become 3 and 4. Volumes grow from 64
    // steps to 255, so 32 gives 128. Effect 14 splits its operand: 0x93 gives 0x39 with 3, while a
    // high digit of 8 gives effect 8 with 16 times the low digit (3 gives 0x30), except that 15
    // gives 255 and not 240.
    struct Case {
        unsigned effect, operand;
        zp_ubyte e, x;
    } cases[] = {
        {0, 0, 0, 0},        {0, 0x37, 0x20, 0x37}, {1, 4, 1, 4},       {5, 0, 0x03, 0},    {5, 3, 5, 3},
        {6, 0, 0x04, 0},     {6, 3, 6, 3},          {12, 32, 0x0C, 128}, {14, 0x8F, 0x08, 255}, {14, 0x83, 0x08, 0x30},
        {14, 0x93, 0x39, 3}, {15, 6, 15, 6},        {13, 0x10, 13, 0x10}, {16, 5, 0, 0},     {200, 5, 0, 0},
    };
    for (const Case& c : cases) {
        zp_ubyte cell[6] = {};
        DSMPatterns::convertEffect((zp_ubyte)c.effect, (zp_ubyte)c.operand, cell);
        EXPECT_EQ(cell[4], c.e) << c.effect << " " << c.operand;
        EXPECT_EQ(cell[5], c.x) << c.effect << " " << c.operand;
    }
}

TEST(LoaderDSM, OlderLayout)
{
    DSMSample looped = sample(300);
    // 16726 is twice 8363, one octave up, hence the relative note of 12 below.
    looped.loopStart = 100, looped.loopEnd = 200, looped.volume = 32, looped.c4rate = 16726;
    DSMSample empty = sample(0);
    DSMCell n{0, 0x3C, 1, 64};
    // This cell has neither note nor instrument. Its volume byte of 255 is present in the data and
    // yet must set nothing.
    DSMCell v{1};
    v.volume = 255, v.effect = 14, v.operand = 0x8F;
    // Pattern 2 is in no order and must load all the same; its one cell, on channel 2, is what
    // gives it three channels.
    auto m = load<LoaderDSMv1>(DSM1File({looped, empty, sample(50)}, {1, 0, 1}, {{{n}}, {{}, {n, v}}, {{{2, 0x10, 0}}}}).bytes);
    const TXMHeader& h = m->header;
    EXPECT_STREQ(h.name, "dsm1 test");
    EXPECT_EQ(std::string(h.sig, 3), "DSM");
    EXPECT_EQ(h.tempo, 5);
    EXPECT_EQ(h.bpm, 140);
    EXPECT_EQ(h.mainvol, XModule::vol64to255(48));
    EXPECT_EQ(h.channum, 4);
    EXPECT_EQ(h.ordnum, 3);
    EXPECT_EQ(h.patnum, 3);
    EXPECT_EQ(h.insnum, 3);
    ASSERT_EQ(h.smpnum, 2) << "a sample of length 0 gives its record to the next";
    EXPECT_STREQ(h.tracker, "Digisound Interface Kit");
    EXPECT_EQ(m->instr[1].samp, 0);
    EXPECT_STREQ(m->instr[1].name, "sample 1");
    EXPECT_EQ(m->instr[2].snum[0], 1);

    const TXMSample& s = m->smp[0];
    EXPECT_EQ(s.samplen, 300u);
    EXPECT_EQ(s.loopstart, 100u);
    EXPECT_EQ(s.looplen, 100u);
    EXPECT_EQ(s.type, 1);
    EXPECT_EQ(s.vol, 128);
    EXPECT_EQ(s.relnote, 12);
    ASSERT_NE(s.sample, nullptr);
    EXPECT_EQ(((const zp_ubyte*)s.sample)[7], 21) << "signed data as stored";
    ASSERT_NE(m->smp[1].sample, nullptr);
    EXPECT_EQ(((const zp_ubyte*)m->smp[1].sample)[7], 21);

    EXPECT_EQ(m->phead[0].channum, 2) << "only channel 0 used: two channels";
    EXPECT_EQ(m->phead[0].effnum, 2);
    EXPECT_EQ(m->phead[0].rows, 64);
    // A cell is note, instrument, volume effect with operand, then effect with operand. Notes of
    // this layout are raised by 24: 0x3C is 60 and loads as 84.
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[0], 0x3C + 24);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[1], 1);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[2], 0x0C);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[3], 255);
    EXPECT_EQ(cellAt(*m, 1, 1, 1)[2], 0) << "volume 255 is none";
    EXPECT_EQ(cellAt(*m, 1, 1, 1)[4], 0x08);
    EXPECT_EQ(cellAt(*m, 1, 1, 1)[5], 255);
    EXPECT_EQ(m->phead[2].channum, 3);
}

TEST(LoaderDSM, OlderLayoutUnscramblesFlagBytes)
{
    // 0x83 0x3C 0x05: flags 0x80 on channel 0 (key 3), note 0x3C, then a row end (key 5).
    DSM1File f({sample(10)}, {0}, {{}});
    // The one sample takes the table entry at 176, so the pattern's entry is at 178.
    const size_t pattern = (f.bytes[178] | f.bytes[179] << 8) * 16;
    // Then flags 0xC1 (key 6), note 0x30, instrument 2 and a row end (key 9).
    const std::vector<unsigned char> packed = {0x83, 0x3C, 0x05, 0xC7, 0x30, 0x02, 0x09};
    ModuleBytes g;
    g.bytes = f.bytes;
    // The size word becomes 9, so row ends left over from the empty pattern lie beyond the data.
    g.le16(pattern, 2 + (unsigned)packed.size()).raw(pattern + 2, packed);
    auto m = load<LoaderDSMv1>(g.bytes);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[0], 0x3C + 24);
    EXPECT_EQ(cellAt(*m, 0, 1, 0)[0], 0);
    EXPECT_EQ(cellAt(*m, 0, 1, 1)[0], 0x30 + 24) << "the key grows with every byte, whatever its role";
    EXPECT_EQ(cellAt(*m, 0, 1, 1)[1], 2);
}

TEST(LoaderDSM, OlderLayoutStopsAfterRow64)
{
    // 80 rows of data: what follows the 64th row end is not unpacked.
    std::vector<std::vector<DSMCell>> rows(80);
    // The only cell is in row 70 on channel 3; unpacking it would raise the channel count to 4.
    rows[70] = {{3, 0x30, 1}};
    DSM1File f({sample(10)}, {0}, {{}});
    const size_t pattern = (f.bytes[178] | f.bytes[179] << 8) * 16;
    const std::vector<unsigned char> packed = packRows(rows, true, 80);
    ModuleBytes g;
    g.bytes = f.bytes;
    // The old pattern and what follows it go, since the 80 rows take 83 bytes where 64 were.
    g.bytes.resize(pattern);
    g.le16(pattern, 2 + (unsigned)packed.size()).raw(pattern + 2, packed);
    auto m = load<LoaderDSMv1>(g.bytes);
    EXPECT_EQ(m->phead[0].channum, 2);
}

TEST(LoaderDSM, RiffLayout)
{
    DSMSample looped = sample(300);
    // Each flag is set on one sample: 1 on the looped one, 2 on the one whose bytes must come back
    // unchanged.
    looped.loopStart = 100, looped.loopEnd = 200, looped.flags = 1;
    DSMSample signedData = sample(50);
    signedData.flags = 2;
    DSMCell n{0, 49, 1, 32};
    auto m = load<LoaderDSMv2>(DSM2File({looped, sample(0), signedData}, {0, 1}, {{{n}}, {}}, 6).bytes);
    const TXMHeader& h = m->header;
    EXPECT_STREQ(h.name, "dsm2 test");
    EXPECT_EQ(std::string(h.sig, 4), "DSMF");
    EXPECT_EQ(h.channum, 6);
    EXPECT_EQ(h.insnum, 3);
    ASSERT_EQ(h.smpnum, 2);
    EXPECT_EQ(h.tempo, 5);
    EXPECT_EQ(h.bpm, 140);
    EXPECT_STREQ(m->instr[0].name, "instrument 0");
    EXPECT_STREQ(m->smp[0].name, "file0.smp");
    EXPECT_EQ(m->smp[0].type, 1);
    EXPECT_EQ(m->smp[0].looplen, 100u);
    // Flipping the top bit turns unsigned 8-bit data into signed: the stored 21 comes back as 149.
    EXPECT_EQ(((const zp_ubyte*)m->smp[0].sample)[7], 21 ^ 0x80) << "unsigned unless flag 2";
    EXPECT_EQ(((const zp_ubyte*)m->smp[1].sample)[7], 21);
    EXPECT_EQ(m->instr[2].snum[0], 1);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[0], 49) << "notes as stored";
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[3], 128);
    EXPECT_EQ(m->phead[0].channum, 2);
    EXPECT_EQ(m->phead[1].channum, 2) << "empty data give two channels";
}

TEST(LoaderDSM, RiffLayoutChunks)
{
    DSM2File f({sample(10)}, {0}, {{{{0, 49, 1}}}});
    ModuleBytes g;
    g.bytes = f.bytes;
    g.le32(16, 191);
    load<LoaderDSMv2>(g.bytes, Results::Unsupported);

    // An unknown identifier passes only its 8 header bytes: its size is not used.
    ModuleBytes h;
    // The extra chunk goes between the song chunk and the first INST. Its size reaches far past
    // the file's end, so a loader that used it would find neither sample nor pattern.
    h.bytes.assign(f.bytes.begin(), f.bytes.begin() + 212);
    h.text(212, "JUNK").le32(216, 0xFFFFFF);
    h.bytes.insert(h.bytes.end(), f.bytes.begin() + 212, f.bytes.end());
    auto m = load<LoaderDSMv2>(h.bytes);
    EXPECT_EQ(m->header.smpnum, 1);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[0], 49);

    // Counts beyond the module's tables.
    g.le32(16, 192).le16(60, 300);
    load<LoaderDSMv2>(g.bytes, Results::Corrupt);
    // An order count beyond the list is cut to it.
    g.le16(60, 1).le16(56, 400);
    EXPECT_EQ(load<LoaderDSMv2>(g.bytes)->header.ordnum, 128);
}

TEST(LoaderDSM, RiffFixturesAreGenuineFiles)
{
    DSMSample s = sample(300);
    s.loopStart = 10, s.loopEnd = 200, s.flags = 1;
    // The song covers what two readers could take differently: a repeated order, cells on channels
    // 0 to 3, an empty row, cells without a volume, and samples with and without a loop.
    expectFixtureAgreesWithPeer(DSM2File({sample(100), s}, {1, 0, 1},
                                         {{{{0, 49, 1, 30}, {3, 60, 2}}, {}, {{1, 37, 1}}}, {{}, {{2, 61, 2}}}})
                                    .bytes,
                                XModule::ModuleTypeDSM, PeerFormat::DSM, true);
}

TEST(LoaderDSM, LoadsAloneOrInsideALargerFileAlike)
{
    DSMSample s = sample(300);
    s.loopStart = 100, s.loopEnd = 200;
    // Places in the older layout count from the module's own start, so inside a larger file the
    // module's offset has to be added to each. Both songs play a note at volume 20, which the peak
    // check depends on.
    for (const std::vector<unsigned char>& bytes : {DSM1File({s, sample(40)}, {0}, {{{{0, 0x30, 1, 20}}}}).bytes,
                                                    DSM2File({s, sample(40)}, {0}, {{{{0, 49, 1, 20}}}}).bytes}) {
        expectSameWhenEmbedded(bytes, XModule::ModuleTypeDSM);
        EXPECT_GT(renderPeak(bytes), 0) << "it plays";
    }
}

TEST(LoaderDSM, DamagedFixturesLoadOrFailCleanly)
{
    // Both layouts get a song with a loop, two samples, two patterns and an empty row, which gives
    // damage several kinds of structure to fall on.
    DSMSample s = sample(300);
    s.loopStart = 100, s.loopEnd = 200;
    loadDamagedCopies(DSM1File({s, sample(40)}, {0, 1}, {{{{0, 0x30, 1, 20}}}, {{}, {{1, 0x40, 2}}}}).bytes, "dsm1", 11);
    loadDamagedCopies(DSM2File({s, sample(40)}, {0, 1}, {{{{0, 49, 1, 20}}}, {{}, {{1, 50, 2}}}}).bytes, "dsm2", 12);
}
