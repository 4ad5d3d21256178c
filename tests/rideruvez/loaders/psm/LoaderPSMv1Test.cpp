/*
 * Builds small PSM modules of the older layout in memory, loads them with LoaderPSMv1 and checks
 * the resulting XModule field by field. A test fills PSM1Sample and PSM1Pattern values, PSM1File
 * packs them into a byte image with its table pointers, and load() runs the reader and hands the
 * module back for inspection. Some tests overwrite bytes of a finished image, so the offsets they
 * use must match those in PSM1File. Others compare the module with a peer player, so that a shared
 * mistake in fixture and reader does not go unnoticed.
 */
#include "loaders/psm/LoaderPSMv1.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/FixtureRender.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;

namespace {

struct PSM1Sample {
    unsigned number = 1, flags = 0, finetune = 0, volume = 64, c4rate = 8363;
    // Signed, so that a test can store a negative length; the file holds its two's complement, -5
    // as 0xFFFFFFFB.
    int32_t length = 0;
    uint32_t loopStart = 0, loopEnd = 0;
    std::vector<unsigned char> data;   // as stored (deltas)
    // The header then points at 0x7FFFFFF0, far behind the image. The data is still appended, but
    // nothing refers to it.
    bool dataPastTheEnd = false;
};

// One packed cell: channel and the parts present (-1 absent).
struct PSM1Cell {
    // The instrument is stored only together with a note and the operand only with an effect, so
    // neither needs an absent value of its own.
    int channel;
    int note = -1, instrument = 0, volume = -1, effect = -1, operand = 0;
};

struct PSM1Pattern {
    unsigned rows = 64, channels = 4;
    std::vector<std::vector<PSM1Cell>> cells;   // by row
    // When false, the 16-byte padding is left out as well, because padding zeros would themselves
    // end the row.
    bool finalZero = true;                      // the last row's end byte stored
};

// Walks the rows given in `cells` and ignores `rows`, so a test can store more data than the
// pattern claims. Each cell is a flag byte followed by the parts it announces, in the order note,
// instrument, volume, effect, operand: channel 3 with note 40 and instrument 2 becomes 0x83, 40,
// 2. A cell on channel 0 needs at least one part, since a flag byte of 0 ends the row.
std::vector<unsigned char> packRows(const PSM1Pattern& p)
{
    std::vector<unsigned char> out;
    for (size_t r = 0; r < p.cells.size(); r++) {
        for (const PSM1Cell& c : p.cells[r]) {
            unsigned char what = (unsigned char)(c.channel & 0x1F);
            what |= c.note >= 0 ? 0x80 : 0;
            what |= c.volume >= 0 ? 0x40 : 0;
            what |= c.effect >= 0 ? 0x20 : 0;
            out.push_back(what);
            if (c.note >= 0) {
                out.push_back((unsigned char)c.note);
                out.push_back((unsigned char)c.instrument);
            }
            if (c.volume >= 0)
                out.push_back((unsigned char)c.volume);
            if (c.effect >= 0) {
                out.push_back((unsigned char)c.effect);
                out.push_back((unsigned char)c.operand);
            }
        }
        if (r + 1 < p.cells.size() || p.finalZero)
            out.push_back(0);
    }
    return out;
}

// Deltas of 3, 1, 1, 1, 1 over and over, so the decoded wave climbs by 7 every five frames and a
// missed or doubled delta shows in the frame values.
std::vector<unsigned char> wave(size_t n)
{
    std::vector<unsigned char> d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(i % 5 == 0 ? 3 : 1);
    return d;
}

// An older-layout PSM: header, orders, patterns, sample headers, sample data.
struct PSM1File : ModuleBytes {
    // Writes front to back and fills in each table's pointer once its position is known. A pointer
    // leads to the first byte behind the table's four-letter tag, not to the tag itself.
    PSM1File(const std::vector<PSM1Sample>& samples, const std::vector<unsigned>& orders,
             const std::vector<PSM1Pattern>& patterns)
    {
        text(0, "PSM").u8(3, 0xFE).text(4, "psm1 test");
        u8(63, 0x1A).u8(65, 1).u8(67, 5).u8(68, 140).u8(69, 64).le16(70, orders.size());
        u8(72, orders.size()).u8(74, patterns.size()).u8(76, samples.size()).u8(78, 4).u8(80, 4);
        // Each table behind its tag, as the tracker writes them.
        reserve(128);
        text(size(), "PORD");
        le32(82, (uint32_t)size());
        for (unsigned o : orders)
            bytes.push_back((unsigned char)o);
        text(size(), "PPAN");
        le32(86, (uint32_t)size());
        append({4, 11, 11, 4});
        text(size(), "PPAT");
        le32(90, (uint32_t)size());
        for (const PSM1Pattern& p : patterns) {
            // With its 4 head bytes the stored pattern fills whole 16-byte blocks: 64 empty rows
            // pack to 64 zeros, which grow to 76, and 76 + 4 is 80.
            std::vector<unsigned char> packed = packRows(p);
            // The tracker pads each pattern to 16 bytes.
            if (p.finalZero)
                packed.resize((packed.size() + 4 + 15) / 16 * 16 - 4, 0);
            const size_t at = size();
            // The size field counts its own 4-byte head, so a pattern with 4 bytes of packed data
            // stores 8.
            le16(at, (unsigned)packed.size() + 4).u8(at + 2, p.rows).u8(at + 3, p.channels);
            append(packed);
        }
        text(size(), "PSAH");
        const size_t headers = size();
        le32(94, (uint32_t)headers);
        // Room for all headers comes first. The sample data then lands behind them, and the second
        // loop can write each data position back into a header that already exists.
        reserve(headers + 64 * samples.size());
        for (size_t i = 0; i < samples.size(); i++) {
            const PSM1Sample& s = samples[i];
            const size_t h = headers + 64 * i;
            text(h, "smp" + std::to_string(i)).text(h + 13, "instrument " + std::to_string(i));
            u8(h + 45, s.number).u8(h + 47, s.flags).le32(h + 48, (uint32_t)s.length);
            le32(h + 52, s.loopStart).le32(h + 56, s.loopEnd).u8(h + 60, s.finetune).u8(h + 61, s.volume);
            le16(h + 62, s.c4rate);
        }
        for (size_t i = 0; i < samples.size(); i++) {
            const size_t h = headers + 64 * i;
            le32(h + 37, samples[i].dataPastTheEnd ? 0x7FFFFFF0u : (uint32_t)size());
            append(samples[i].data);
        }
    }
};

// A result other than `want` fails the test without stopping it, and the module is returned even
// when a refusal was expected.
std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderPSMv1>(bytes, *m), want);
    return m;
}

PSM1Sample sample(unsigned number, int32_t length)
{
    PSM1Sample s;
    s.number = number;
    s.length = length;
    s.data = wave(length > 0 ? (size_t)length : 0);
    return s;
}

// Brings the cells to exactly `rows` rows, adding empty ones or dropping the surplus. A pattern
// with more data than rows has to be put together by hand, as HostileCounts does.
PSM1Pattern pattern(std::vector<std::vector<PSM1Cell>> cells, unsigned rows = 64, unsigned channels = 4)
{
    PSM1Pattern p;
    p.rows = rows;
    p.channels = channels;
    cells.resize(rows);
    p.cells = cells;
    return p;
}

} // namespace

TEST(LoaderPSMv1, Identification)
{
    PSM1File f({}, {0}, {pattern({})});
    EXPECT_STREQ(identifyWith<LoaderPSMv1>(f.bytes), "PSMv1");
    // The fourth byte tells the two layouts apart: 0xFE marks this one, a space the chunked one.
    f.u8(3, 0x20);
    EXPECT_EQ(identifyWith<LoaderPSMv1>(f.bytes), nullptr) << "the chunked layout has its own reader";
    EXPECT_EQ(identifyWith<LoaderPSMv1>(std::vector<unsigned char>(8, 0)), nullptr);
}

// "PSM" 0xFE and zeros, or a head cut before the patterns, made minutes of
// silence; both peers refuse them, or openmpt123 plays 0 s of them (xmp takes
// zeros behind the header as a song of no orders).
TEST(LoaderPSMv1, AFileThatHoldsNothingToPlayIsNoSong)
{
    // At 98 bytes the file ends right behind the last of the four table pointers, which PSM1File
    // writes at offset 94. The larger sizes leave zeros for those null pointers to lead into.
    for (size_t size : {98, 300, 4096}) {
        const std::vector<unsigned char> zeros = withZeros({'P', 'S', 'M', 0xFE}, size);
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(loadWith<LoaderPSMv1>(zeros, *m), Results::Corrupt) << size;
        EXPECT_NE(registryLoad(zeros), Results::Success) << size;
    }
    // The real-file part stands last, so a run without test data has already made the checks above
    // when it reports a skip.
    if (!expectTestdataHeadCuts("psm", "silver-song0.psm", {{150, false}, {208, false}, {2000, true}}))
        GTEST_SKIP() << "no test data in " << testdataDir();
}

TEST(LoaderPSMv1, Header)
{
    auto m = load(PSM1File({sample(1, 10)}, {1, 0, 1}, {pattern({}), pattern({})}).bytes);
    const TXMHeader& h = m->header;
    EXPECT_STREQ(h.name, "psm1 test");
    EXPECT_EQ(std::string(h.sig, 3), "PSM");
    EXPECT_EQ(h.tempo, 5);
    EXPECT_EQ(h.bpm, 140);
    // The header's 64 is full volume and becomes 255 on the module's scale.
    EXPECT_EQ(h.mainvol, 255);
    EXPECT_EQ(h.ordnum, 3);
    EXPECT_EQ(h.ord[0], 1);
    EXPECT_EQ(h.patnum, 2);
    EXPECT_EQ(h.smpnum, 1);
    EXPECT_EQ(h.insnum, 1);
    EXPECT_EQ(h.channum, 1) << "the widest pattern data, at least one channel";
    EXPECT_STREQ(h.tracker, "Epic Megagames MASI <old>");
    EXPECT_EQ(h.pan[0], 64) << "the default panning";
}

TEST(LoaderPSMv1, Samples)
{
    PSM1Sample looped = sample(2, 400);
    looped.flags = 0x80, looped.loopStart = 100, looped.loopEnd = 300, looped.volume = 32, looped.finetune = 0x11;
    looped.c4rate = 16726;
    PSM1Sample notLooped = sample(3, 100);
    notLooped.loopStart = 10, notLooped.loopEnd = 50;
    PSM1Sample cutLoop = sample(4, 100);
    cutLoop.flags = 0x80, cutLoop.loopStart = 50, cutLoop.loopEnd = 500;
    PSM1Sample twice = sample(2, 20);
    PSM1Sample numberZero = sample(0, 30);
    PSM1Sample pastTheEnd = sample(5, 64);
    pastTheEnd.dataPastTheEnd = true;
    // Slots 0 to 7 in file order. The module keeps a sample under its slot index, while its
    // instrument goes by the sample's own number less one, so the checks below use two different
    // indices.
    auto m = load(PSM1File({looped, sample(6, 0), notLooped, cutLoop, twice, numberZero, sample(7, -5), pastTheEnd},
                           {0}, {pattern({})})
                      .bytes);
    const TXMHeader& h = m->header;
    EXPECT_EQ(h.smpnum, 8) << "every slot counts, kept or not";
    // Numbers 6 and 7 have no usable length and do not raise the count. Number 5 does, although
    // its data pointer leads past the file.
    EXPECT_EQ(h.insnum, 5) << "the highest sample number that got a sample";

    const TXMSample& a = m->smp[0];
    EXPECT_EQ(a.samplen, 400u);
    EXPECT_EQ(a.loopstart, 100u);
    EXPECT_EQ(a.looplen, 200u);
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.vol, 128);
    EXPECT_EQ(a.flags, TXMSample::TakesVolume);
    EXPECT_STREQ(a.name, "smp0");
    signed char ft, rn;
    // The finetune 0x11 has a low nibble of 1, which puts 8413 in the place of 8363. The rate
    // 16726 is twice 8363, so the scaled rate is exactly 16826.
    XModule::convertc4spd(16726u * 8413u / 8363u, &ft, &rn);
    EXPECT_EQ(a.finetune, ft) << "the finetune's low nibble scales the rate";
    EXPECT_EQ(a.relnote, rn);
    ASSERT_NE(a.sample, nullptr);
    EXPECT_EQ(((const signed char*)a.sample)[5], 3 + 4 * 1 + 3) << "deltas summed";

    EXPECT_EQ(m->smp[1].samplen, 0u) << "a sample of length 0 is skipped";
    EXPECT_EQ(m->smp[1].sample, nullptr);
    EXPECT_EQ(m->instr[5].samp, 0) << "and makes no instrument";
    EXPECT_EQ(m->smp[2].type, 0) << "no loop flag: no loop";
    // The stored loop runs from 50 to 500 in a sample of 100 frames, which leaves 100 - 50 = 50.
    EXPECT_EQ(m->smp[3].looplen, 50u) << "a loop is cut to its sample";
    EXPECT_EQ(m->smp[3].type, 1);

    // Slots 0 and 4 both carry number 2, so instrument index 1 ends up pointing at slot 4. The
    // sample in slot 0 stays loaded all the same.
    EXPECT_EQ(m->instr[1].snum[0], 4) << "the later sample of one number takes its instrument";
    EXPECT_STREQ(m->instr[1].name, "instrument 4");
    EXPECT_EQ(m->instr[2].snum[60], 2);
    EXPECT_EQ(m->smp[5].samplen, 0u) << "sample number 0 names no instrument";
    EXPECT_EQ(m->smp[6].samplen, 0u) << "a negative length is none";
    EXPECT_EQ(m->smp[7].samplen, 0u) << "data past the file: nothing to play";
    EXPECT_EQ(m->smp[7].sample, nullptr);
}

TEST(LoaderPSMv1, Effects)
{
    // One stored effect can become two, written to bytes 4 and 5 and to bytes 6 and 7 of the cell.
    // Slide operands are multiplied by 4 and kept to a byte: 3 gives 12, while 0x50 gives 0x140
    // and is stored as 0x40. Effect 72 spreads 0 to 15 over a byte by a factor of 17, so 8 gives
    // 136. An effect number without a conversion, such as 5, passes through unchanged.
    struct Case {
        unsigned effect, operand;
        zp_ubyte e1, o1, e2, o2;
    } cases[] = {
        {1, 3, 0x3A, 3, 0, 0},        {2, 3, 0x45, 12, 0, 0},       {3, 3, 0x3B, 3, 0, 0},
        {4, 0x50, 0x46, 0x40, 0, 0},  {10, 2, 0x31, 2, 0, 0},       {11, 9, 0x01, 9, 0, 0},
        {12, 2, 0x32, 2, 0, 0},       {13, 9, 0x02, 9, 0, 0},       {14, 7, 0x03, 7, 0, 0},
        {15, 1, 0x33, 1, 0, 0},       {16, 3, 0x03, 0, 0x45, 12},   {17, 3, 0x03, 0, 0x46, 12},
        {20, 0x44, 0x04, 0x44, 0, 0}, {21, 1, 0x34, 1, 0, 0},       {22, 2, 0x04, 0, 0x45, 8},
        {23, 2, 0x04, 0, 0x46, 8},    {30, 0x33, 0x07, 0x33, 0, 0}, {31, 2, 0x37, 2, 0, 0},
        {40, 8, 0x09, 8, 0, 0},       {41, 3, 0x1B, 3, 0, 0},       {42, 3, 0x3C, 3, 0, 0},
        {43, 3, 0x3D, 3, 0, 0},       {50, 4, 0x0B, 4, 0, 0},       {51, 0, 0x0D, 0, 0, 0},
        {52, 2, 0x36, 2, 0, 0},       {53, 2, 0x3E, 2, 0, 0},       {60, 3, 0x1C, 3, 0, 0},
        {61, 150, 0x16, 150, 0, 0},   {70, 0x37, 0x20, 0x37, 0, 0}, {71, 4, 0x35, 4, 0, 0},
        {72, 15, 0x08, 255, 0, 0},    {72, 8, 0x08, 136, 0, 0},     {5, 7, 5, 7, 0, 0},
    };
    for (const Case& c : cases) {
        zp_ubyte cell[8] = {};
        LoaderPSMv1::convertEffect((zp_ubyte)c.effect, (zp_ubyte)c.operand, cell);
        EXPECT_EQ(cell[4], c.e1) << c.effect;
        EXPECT_EQ(cell[5], c.o1) << c.effect;
        EXPECT_EQ(cell[6], c.e2) << c.effect;
        EXPECT_EQ(cell[7], c.o2) << c.effect;
    }
}

TEST(LoaderPSMv1, Patterns)
{
    PSM1Cell note{0, 12, 1};
    PSM1Cell cut{2, 254, 0};
    PSM1Cell high{1, 97, 1};
    PSM1Cell loud{3};
    loud.volume = 32, loud.effect = 16, loud.operand = 3;
    PSM1Cell silent{1};
    silent.volume = 65;
    // Packs to 0 for the empty first row, then 0x80, 12, 1 with no end byte. The data stops inside
    // row 1, whose note must still arrive.
    PSM1Pattern shortData = pattern({{}, {note}}, 2);
    shortData.finalZero = false;
    PSM1Pattern narrow = pattern({{note}, {}, {{5, 40, 1}}}, 3, 2);
    auto m = load(PSM1File({sample(1, 10)}, {0, 1, 2}, {pattern({{note, cut, high, loud}, {silent}}), shortData, narrow})
                      .bytes);
    const TXMPattern& p = m->phead[0];
    ASSERT_NE(p.patdata, nullptr);
    EXPECT_EQ(p.rows, 64);
    EXPECT_EQ(p.channum, 4);
    EXPECT_EQ(p.effnum, 3);
    // cellAt takes the module, pattern, row and channel. In the returned cell, bytes 0 and 1 are
    // note and instrument, bytes 2 and 3 the volume, and the two converted effects follow from
    // byte 4.
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[0], 36) << "notes stand 24 above";
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[1], 1);
    EXPECT_EQ(cellAt(*m, 0, 0, 2)[0], Notes::Cut);
    EXPECT_EQ(cellAt(*m, 0, 0, 1)[0], 0) << "97 + 24 is past the notes";
    const zp_ubyte* l = cellAt(*m, 0, 0, 3);
    EXPECT_EQ(l[2], 0x0C);
    EXPECT_EQ(l[3], 128);
    EXPECT_EQ(l[4], 0x03);
    EXPECT_EQ(l[6], 0x45);
    EXPECT_EQ(l[7], 12);
    EXPECT_EQ(cellAt(*m, 0, 1, 1)[2], 0) << "a volume above 64 is none";

    EXPECT_EQ(m->phead[1].rows, 2);
    EXPECT_EQ(cellAt(*m, 1, 1, 0)[0], 36) << "the size's trailing positions close the last row";
    EXPECT_EQ(m->phead[2].channum, 2) << "channels beyond the pattern's count are dropped";
    EXPECT_EQ(m->header.channum, 4);
}

TEST(LoaderPSMv1, HostileCounts)
{
    // 300 rows of data in a pattern of 255: decoding stops with the grid.
    std::vector<std::vector<PSM1Cell>> many(300);
    // The one note sits in row 299, behind the last row the grid has, so writing it would run over
    // the pattern's memory.
    many[299] = {{0, 30, 1}};
    PSM1Pattern p;
    p.rows = 255;
    p.cells = many;
    auto m = load(PSM1File({sample(1, 10)}, {0}, {p}).bytes);
    EXPECT_EQ(m->phead[0].rows, 255);

    // A pattern size of 0 and one past the file.
    PSM1File f({sample(1, 10)}, {0}, {pattern({{{0, 30, 1}}}), pattern({})});
    // The low two bytes of the pointer are enough for an image this small. They lead to the first
    // pattern's head, whose first field is the size overwritten next.
    const uint32_t patterns = f.bytes[90] | f.bytes[91] << 8;
    f.le16(patterns, 0xFFFF);
    load(f.bytes);
    f.le16(patterns, 0);
    load(f.bytes);
    // Orders, patterns and samples past the file: nothing to play, no song.
    f.le32(90, 0xFFFFFF00u).le32(82, 0xFFFFFF00u).le32(94, 0xFFFFFF00u);
    load(f.bytes, Results::Corrupt);
}

TEST(LoaderPSMv1, RealFilesAgreeWithLibopenmpt)
{
    expectTestdataAgreesWithPeer("psm", XModule::ModuleTypePSM, PeerFormat::PSM, false, "silver");
}

TEST(LoaderPSMv1, FixturesAreGenuineFiles)
{
    // A fixture with the same mistake as the reader would pass the tests above. Here the peer has
    // to read the same bytes alike.
    PSM1Sample s = sample(2, 300);
    s.flags = 0x80, s.loopStart = 10, s.loopEnd = 200;
    expectFixtureAgreesWithPeer(PSM1File({sample(1, 100), s}, {1, 0, 1},
                                         {pattern({{{0, 12, 1}, {3, 40, 2}}, {}, {{1, 60, 2}}}),
                                          pattern({{}, {{2, 13, 1}}})})
                                    .bytes,
                                XModule::ModuleTypePSM, PeerFormat::PSM, true);
}

TEST(LoaderPSMv1, DamagedRealFilesLoadOrFailCleanly)
{
    loadDamagedTestdataCopies("psm");
}

TEST(LoaderPSMv1, LoadsAloneOrInsideALargerFileAlike)
{
    PSM1Sample s = sample(1, 300);
    s.flags = 0x80, s.loopStart = 100, s.loopEnd = 200;
    // The table and data pointers count from the module's first byte, so inside a larger file the
    // reader has to add the position where the module begins.
    const std::vector<unsigned char> bytes = PSM1File({s}, {0}, {pattern({{{0, 30, 1}}})}).bytes;
    expectSameWhenEmbedded(bytes, XModule::ModuleTypePSM);
    // Two silent renderings would also be the same, so the module must be heard as well.
    EXPECT_GT(renderPeak(bytes), 0) << "it plays";
}
