/*
 * Builds S3M modules byte by byte in memory, loads them with LoaderS3M and compares the resulting
 * XModule with values worked out by hand. Rows of PackedCell go through packRows into pattern
 * bodies, S3MFile lays these out with the instruments behind a header, and load runs the loader
 * and checks its result code. Several tests then overwrite single fields of a finished file, so
 * they depend on the offsets that the S3MFile constructor fixes. The corpus and embedding tests
 * hand their checks to shared helpers instead.
 */
#include "loaders/s3m/LoaderS3M.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/ModuleBytes.h"

#include "support/CorpusPeer.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;

namespace {

// The defaults describe a plain sampled instrument: type 1, full volume, unpacked, no loop, 8363
// as the rate of middle C. In flags, 1 turns the loop on and 4 marks 16-bit data. loopEnd is the
// first frame behind the loop, so a loop from 1 to 3 is 2 frames long.
struct S3MInstrument {
    unsigned type = 1;
    uint32_t length = 0, loopStart = 0, loopEnd = 0;
    unsigned volume = 64, packing = 0, flags = 0;
    uint32_t c4spd = 8363;
    std::vector<unsigned char> data;
    // Leaves the sample pointer at 0 and keeps data out of the file, whatever length claims.
    bool noDataPointer = false;
};

// One packed cell: channel and the parts present (-1 absent).
struct PackedCell {
    int channel;
    // Note and instrument share one flag in the format, so a note of -1 drops the instrument too,
    // while a note with instrument -1 is written with instrument 0. The operand is written only
    // along with an effect.
    int note = -1, instrument = -1, volume = -1, effect = -1, operand = 0;
};

// Rows of packed cells, each row ended by a 0.
std::vector<unsigned char> packRows(const std::vector<std::vector<PackedCell>>& rows)
{
    std::vector<unsigned char> out;
    for (const auto& row : rows) {
        for (const PackedCell& c : row) {
            // The low five bits hold the channel, the upper three tell which bytes follow: 0x20
            // note and instrument, 0x40 volume, 0x80 effect and operand. Channel 2 with a note and
            // an effect gives 0xA2. A cell in channel 0 without any part would give 0, which reads
            // as the end of the row.
            unsigned char what = (unsigned char)(c.channel & 0x1F);
            if (c.note >= 0)
                what |= 0x20;
            if (c.volume >= 0)
                what |= 0x40;
            if (c.effect >= 0)
                what |= 0x80;
            out.push_back(what);
            if (c.note >= 0) {
                out.push_back((unsigned char)c.note);
                out.push_back((unsigned char)(c.instrument < 0 ? 0 : c.instrument));
            }
            if (c.volume >= 0)
                out.push_back((unsigned char)c.volume);
            if (c.effect >= 0) {
                out.push_back((unsigned char)c.effect);
                out.push_back((unsigned char)c.operand);
            }
        }
        out.push_back(0);
    }
    return out;
}

// An S3M file; a pattern given as an empty optional body gets pointer 0.
struct S3MFile : ModuleBytes {
    // Header, orders, pointer tables, instrument records, patterns and sample data follow each
    // other in this order. Blocks start on 16-byte boundaries because the pointers count
    // paragraphs: a block at byte 208 is stored as 13.
    S3MFile(const std::vector<unsigned> channelSettings, const std::vector<unsigned>& orders,
            const std::vector<S3MInstrument>& instruments, const std::vector<std::vector<unsigned char>>& patterns,
            const std::vector<bool>& nullPattern = {})
    {
        text(0, "s3m test").u8(28, 0x1A).u8(29, 16);
        le16(32, orders.size()).le16(34, instruments.size()).le16(36, patterns.size());
        // 0x1320 is the tracker version, 2 declares unsigned sample data, and 64, 6 and 125 are
        // global volume, speed and tempo. The Header test expects these back, the volume scaled to
        // 255.
        le16(40, 0x1320).le16(42, 2).text(44, "SCRM").u8(48, 64).u8(49, 6).u8(50, 125);
        for (unsigned c = 0; c < 32; c++)
            u8(64 + c, c < channelSettings.size() ? channelSettings[c] : 255);
        size_t at = 96;
        for (unsigned o : orders)
            u8(at++, o);
        // The orders begin at 96, so in a file without instruments the pattern pointers begin at
        // 96 plus the number of orders. The short-size test finds its patterns that way.
        const size_t insPointers = at;
        const size_t patPointers = insPointers + 2 * instruments.size();
        // The tables have to take their room before the first align, or the first block would be
        // placed on top of them.
        reserve(patPointers + 2 * patterns.size());
        std::vector<size_t> instrumentAt;
        for (size_t i = 0; i < instruments.size(); i++) {
            const size_t p = align(16);
            instrumentAt.push_back(p);
            le16(insPointers + 2 * i, p / 16);
            const S3MInstrument& s = instruments[i];
            u8(p, s.type).text(p + 1, "file" + std::to_string(i));
            le32(p + 16, s.length).le32(p + 20, s.loopStart).le32(p + 24, s.loopEnd);
            u8(p + 28, s.volume).u8(p + 30, s.packing).u8(p + 31, s.flags).le32(p + 32, s.c4spd);
            text(p + 48, "instrument " + std::to_string(i)).text(p + 76, "SCRS");
        }
        for (size_t i = 0; i < patterns.size(); i++) {
            if (i < nullPattern.size() && nullPattern[i])
                continue;
            const size_t p = align(16);
            le16(patPointers + 2 * i, p / 16);
            // The stored size counts its own two bytes, so an empty body is stored as 2.
            le16(p, patterns[i].size() + 2);
            raw(p + 2, patterns[i]);
        }
        // Sample data goes last, which is why the records written earlier are patched here through
        // instrumentAt. The last instrument's data therefore ends the file, and the test of cut
        // data relies on that.
        for (size_t i = 0; i < instruments.size(); i++) {
            if (instruments[i].noDataPointer)
                continue;
            const size_t p = align(16);
            const size_t paragraph = p / 16;
            // The sample pointer has 24 bits: the top byte sits at 13, in front of the low word at
            // 14.
            u8(instrumentAt[i] + 13, paragraph >> 16).le16(instrumentAt[i] + 14, paragraph & 0xFFFF);
            append(instruments[i].data);
        }
    }
};

// Tests of refused files pass the expected error as want and ignore the module. The check is an
// EXPECT because gtest's ASSERT macros need a function that returns void; a failed load thus still
// hands back its module, and later checks run on it.
std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderS3M>(bytes, *m), want);
    return m;
}

} // namespace

TEST(LoaderS3M, Identification)
{
    S3MFile f({0}, {0}, {}, {{}});
    EXPECT_STREQ(identifyWith<LoaderS3M>(f.bytes), "S3M");
    // One letter in the wrong case is enough to lose the tag.
    f.text(44, "SCRm");
    EXPECT_EQ(identifyWith<LoaderS3M>(f.bytes), nullptr);
}

// "SCRM" at 44 and a header of zeros loaded as 162 s of silence, which both
// peers refuse; a head cut before the patterns as minutes of it, which xmp
// refuses and openmpt123 plays silent. Neither holds anything to play.
TEST(LoaderS3M, AFileThatHoldsNothingToPlayIsNoSong)
{
    ModuleBytes header;
    header.u8(29, 16).text(44, "SCRM");
    for (size_t size : {96, 1200, 4096}) {
        // Order, instrument and pattern counts stay 0 at each size, so more zeros add length but
        // no music.
        const std::vector<unsigned char> zeros = withZeros(header.bytes, size);
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(loadWith<LoaderS3M>(zeros, *m), Results::Corrupt) << size;
        // Through the registry the exact error is left open; the file just must not load.
        EXPECT_NE(registryLoad(zeros), Results::Success) << size;
    }
    // Orders naming only a pattern without data.
    load(S3MFile({0, 1}, {0}, {}, {{0}}, {true}).bytes, Results::Corrupt);

    std::string song;
    for (const std::string& path : corpusFiles("s3m"))
        if (path.find("pathogen__music") != std::string::npos)
            song = path;
    // The cuts are tried only once a song was found, as the empty test comes first. The skip is
    // also reached when expectHeadCuts returns false.
    if (song.empty() || !expectHeadCuts(song, {{500, false}, {1953, false}, {7000, true}}))
        GTEST_SKIP() << "the corpus's pathogen__music.s3m is not here";
}

TEST(LoaderS3M, Header)
{
    // The cell sits in channel 4, behind the 255 in the channel settings. It must not widen the
    // song past the 3 channels counted before that marker.
    const std::vector<unsigned char> wide = packRows({{{4, 0x40, 1}}});
    auto m = load(S3MFile({0, 1, 2, 255, 4}, {0, 1, 254, 2, 255, 3}, {}, {wide, {}, {}, {}}).bytes);
    EXPECT_EQ(m->header.channum, 3) << "the list ends at the first 255";
    // Six orders are stored, but 255 ends the list: 0, 1, 254 and 2 remain, and the 3 behind it is
    // lost. All four patterns are still counted.
    EXPECT_EQ(m->header.ordnum, 4);
    EXPECT_EQ(m->header.ord[2], 254) << "skip markers stay for validation";
    EXPECT_EQ(m->header.ord[3], 2);
    EXPECT_EQ(m->header.patnum, 4);
    EXPECT_EQ(m->header.insnum, 0);
    EXPECT_EQ(m->header.mainvol, 255);
    EXPECT_EQ(m->header.tempo, 6);
    EXPECT_EQ(m->header.bpm, 125);
    EXPECT_EQ(m->header.whitespace, 0x1A);
    EXPECT_EQ(std::string(m->header.sig, 4), "SCRM");
    EXPECT_STREQ(m->header.name, "s3m test");
    EXPECT_STREQ(m->header.tracker, "Screamtracker 3");
    const zp_uint32 slow = HeaderFlags::AutoModeST3Instruments | HeaderFlags::ST3VolumeSlides | HeaderFlags::NoteCutZeroIgnored;
    const zp_uint32 fast = slow | HeaderFlags::VolumeSlidesOnFirstTick;
    EXPECT_EQ(m->header.flags, slow) << "tracker version 0x1320 has slow slides";

    // The same file is patched step by step from here on, so each check includes the changes made
    // before it.
    S3MFile v({0}, {0}, {}, {{}});
    v.le16(40, 0x1301);
    EXPECT_EQ(load(v.bytes)->header.flags, slow);
    // Bit 0x40 of the header flags asks for fast slides even where the version alone would give
    // slow ones.
    v.le16(38, 0x40);
    EXPECT_EQ(load(v.bytes)->header.flags, fast);
    // The flag is cleared again so that version 0x1300 by itself has to bring the fast slides.
    v.le16(38, 0).le16(40, 0x1300);
    EXPECT_EQ(load(v.bytes)->header.flags, fast);
    v.u8(48, 32);
    EXPECT_EQ(load(v.bytes)->header.mainvol, 128);
    v.u8(29, 17);
    load(v.bytes, Results::Unsupported);
}

TEST(LoaderS3M, CountsBeyondTheModuleAreRefused)
{
    S3MFile f({0}, {0}, {}, {{}});
    f.le16(34, 257);
    load(f.bytes, Results::Corrupt);
    // A fresh file, so that the pattern count is the one thing wrong and the 257 instruments above
    // can't cause the refusal.
    S3MFile g({0}, {0}, {}, {{}});
    g.le16(36, 300);
    load(g.bytes, Results::Corrupt);
}

TEST(LoaderS3M, PatternsAreAsWideAsTheirData)
{
    const std::vector<unsigned> eight = {0, 1, 2, 3, 4, 5, 6, 7};
    // The third pattern has a null pointer and the other two reach channels 5 and 1. Width is the
    // highest used channel plus one, here 6 and 2.
    auto m = load(S3MFile(eight, {0, 1, 2},
                          {},
                          {packRows({{{5, 0x40, 1}}}), packRows({{{1, -1, -1, 32}}}), {}},
                          {false, false, true})
                      .bytes);
    EXPECT_EQ(m->phead[0].channum, 6) << "data in channel 5";
    EXPECT_EQ(m->phead[1].channum, 2);
    EXPECT_EQ(m->phead[2].channum, 1) << "no pointer: one empty channel";
    EXPECT_EQ(m->phead[2].rows, 64);
    EXPECT_EQ(m->header.channum, 6) << "the widest pattern";
    // Two effects per cell: slot 0 takes the volume column and slot 1 the effect column. A cell is
    // thus six bytes: note, instrument, then two pairs of effect and operand.
    EXPECT_EQ(m->phead[0].effnum, 2);

    auto empty = load(S3MFile(eight, {0}, {}, {packRows({{}, {}})}).bytes);
    // A stored pattern without cells is two channels wide, unlike the single channel of one
    // without a pointer.
    EXPECT_EQ(empty->phead[0].channum, 2) << "no data at all";
    auto narrow = load(S3MFile({0, 1, 2, 3}, {0}, {}, {packRows({{{9, 0x40, 1}}})}).bytes);
    EXPECT_EQ(narrow->phead[0].channum, 4) << "never wider than the song";
    // Channel 3 is the last one kept. A loader that clamped the channel number rather than
    // dropping the cell would put the note here.
    EXPECT_EQ(cellAt(*narrow, 0, 0, 3)[0], 0) << "the cell of channel 9 is dropped";
}

TEST(LoaderS3M, Cells)
{
    // Notes hold the octave in the high nibble and the semitone in the low one, and become octave
    // * 12 + semitone + 1: 0x40 gives 49, 0x52 gives 63, 0x9B gives 120. 0xA0 would be 121 and
    // becomes no note. 254 turns into 122 and 255 means no note, though its instrument is kept.
    // Volumes up to 64 scale to 255; 65 is ignored.
    struct Case {
        PackedCell in;
        zp_ubyte note, ins, slot0[2], slot1[2];
    } cases[] = {
        {{0, 0x40, 3}, 49, 3, {0, 0}, {0, 0}},
        {{0, 0xA0, 3}, 0, 3, {0, 0}, {0, 0}},
        {{0, 0x9B, 0}, 120, 0, {0, 0}, {0, 0}},
        {{0, 254, 0}, 122, 0, {0, 0}, {0, 0}},
        {{0, 255, 7}, 0, 7, {0, 0}, {0, 0}},
        {{0, -1, -1, 0}, 0, 0, {0x0C, 0}, {0, 0}},
        {{0, -1, -1, 32}, 0, 0, {0x0C, 128}, {0, 0}},
        {{0, -1, -1, 64}, 0, 0, {0x0C, 255}, {0, 0}},
        {{0, -1, -1, 65}, 0, 0, {0, 0}, {0, 0}},
        {{0, -1, -1, -1, 1, 6}, 0, 0, {0, 0}, {0x1C, 6}},
        {{0, 0x52, 2, 48, 4, 0x0F}, 63, 2, {0x0C, XModule::vol64to255(48)}, {0x49, 0x0F}},
    };
    std::vector<std::vector<PackedCell>> rows;
    for (const Case& c : cases)
        rows.push_back({c.in});
    auto m = load(S3MFile({0}, {0}, {}, {packRows(rows)}).bytes);
    for (size_t r = 0; r < rows.size(); r++) {
        const zp_ubyte* cell = cellAt(*m, 0, (int)r, 0);
        EXPECT_EQ(cell[0], cases[r].note) << "row " << r;
        EXPECT_EQ(cell[1], cases[r].ins) << "row " << r;
        EXPECT_EQ(cell[2], cases[r].slot0[0]) << "row " << r;
        EXPECT_EQ(cell[3], cases[r].slot0[1]) << "row " << r;
        EXPECT_EQ(cell[4], cases[r].slot1[0]) << "row " << r;
        EXPECT_EQ(cell[5], cases[r].slot1[1]) << "row " << r;
    }
}

TEST(LoaderS3M, Effects)
{
    // Rows expecting 0, 0 are commands dropped together with their operand. V scales 64 to 255 and
    // stays there for 0x80. S8 shifts its nibble up, so 4 gives 0x40, but F gives 255 rather than
    // 240.
    struct Case {
        zp_ubyte letter, operand, eff, op;
    } cases[] = {
        {'A', 6, 0x1C, 6},       {'B', 2, 0x0B, 2},       {'C', 0x10, 0x0D, 0x10}, {'D', 0x0F, 0x49, 0x0F},
        {'E', 0xF1, 0x48, 0xF1}, {'F', 0xE2, 0x47, 0xE2}, {'G', 9, 0x03, 9},       {'H', 0x44, 0x04, 0x44},
        {'I', 0x21, 0x1D, 0x21}, {'J', 0x37, 0x20, 0x37}, {'K', 0x01, 0x06, 0x01}, {'L', 0x10, 0x05, 0x10},
        {'M', 0x10, 0, 0},       {'N', 0x10, 0, 0},       {'O', 0x80, 0x09, 0x80}, {'P', 0x10, 0, 0},
        {'Q', 0x13, 0x1B, 0x13}, {'R', 0x22, 0x07, 0x22}, {'T', 0x90, 0x16, 0x90}, {'U', 0x12, 0x4A, 0x12},
        {'V', 0x40, 0x10, 255},  {'V', 0x20, 0x10, 128},  {'V', 0x80, 0x10, 255},  {'W', 0x0F, 0x59, 0x0F},
        {'X', 0x40, 0, 0},       {'Z', 0x40, 0, 0},
        {'S', 0x80, 0x08, 0},    {'S', 0x8F, 0x08, 255},  {'S', 0x84, 0x08, 0x40}, {'S', 0xB2, 0x36, 2},
        {'S', 0xC3, 0x3C, 3},    {'S', 0xD4, 0x3D, 4},    {'S', 0xE5, 0x3E, 5},    {'S', 0xF1, 0, 0},
        {'S', 0x01, 0, 0},       {'S', 0x91, 0, 0},       {'S', 0xA1, 0, 0},       {'S', 0x71, 0, 0},
    };
    for (const Case& c : cases) {
        // 0xEE is expected by no case, so a conversion that leaves an output unwritten fails the
        // check.
        zp_ubyte eff = 0xEE, op = 0xEE;
        // Letters are numbered from 1 in the file, A being 1 and Z being 26.
        LoaderS3M::convertEffect((zp_ubyte)(c.letter - 'A' + 1), c.operand, eff, op);
        EXPECT_EQ(eff, c.eff) << c.letter << std::hex << (int)c.operand;
        EXPECT_EQ(op, c.op) << c.letter << std::hex << (int)c.operand;
    }
    zp_ubyte eff = 0xEE, op = 0xEE;
    // Command 0 is no effect even with an operand, and numbers far behind Z must be handled as
    // well.
    LoaderS3M::convertEffect(0, 0x12, eff, op);
    EXPECT_EQ(eff, 0);
    EXPECT_EQ(op, 0);
    LoaderS3M::convertEffect(255, 0x12, eff, op);
    EXPECT_EQ(eff, 0);
}

TEST(LoaderS3M, UnpackingStopsAtRow64)
{
    std::vector<std::vector<PackedCell>> rows(70, std::vector<PackedCell>{{0, 0x40, 1}});
    auto m = load(S3MFile({0}, {0}, {}, {packRows(rows)}).bytes);
    EXPECT_EQ(m->phead[0].rows, 64);
    EXPECT_EQ(cellAt(*m, 0, 63, 0)[0], 49);
}

// Writers that store the packed size short (by the last row ends, or by whole
// cells) still have every row read, up to the 64th row's end or the file's.
TEST(LoaderS3M, AShortStoredPatternSizeKeepsTheCellsBehindIt)
{
    std::vector<std::vector<PackedCell>> rows(64);
    rows[0] = {{0, 0x40, 1}};
    rows[61] = {{0, 0x41, 2, 40}};
    rows[62] = {{1, -1, -1, -1, 1, 3}};
    rows[63] = {{0, 0x42, 3}};
    const std::vector<unsigned char> body = packRows(rows);
    S3MFile f({0, 1}, {0, 0}, {}, {body, packRows({{{1, 0x50, 4}}})});
    // Two orders and no instruments put the first pattern's pointer at 98. It counts paragraphs,
    // hence the multiplication by 16 below.
    const size_t at = f.bytes[96 + 2] | f.bytes[96 + 3] << 8;
    // The body has 77 bytes. The last three rows take 4 + 3 + 3 bytes of cells and 3 row ends, 13
    // in all, so the stored size of 66 covers its own two bytes and the 64 bytes up to the end of
    // row 60.
    f.le16(at * 16, (unsigned)body.size() + 2 - 13);   // the cells of rows 61 to 63 and the last row ends
    auto m = load(f.bytes);
    EXPECT_EQ(cellAt(*m, 0, 61, 0)[0], 50);
    EXPECT_EQ(cellAt(*m, 0, 61, 0)[3], XModule::vol64to255(40));
    EXPECT_EQ(cellAt(*m, 0, 62, 1)[4], Effects::SetTicksPerRow);
    EXPECT_EQ(cellAt(*m, 0, 63, 0)[0], 51);
    EXPECT_EQ(cellAt(*m, 0, 63, 0)[1], 3);
    EXPECT_EQ(cellAt(*m, 1, 0, 1)[0], 61) << "the next pattern is where its pointer says";

    // A pattern whose rows the file cuts: what it holds, the rest empty.
    S3MFile cut({0}, {0}, {}, {packRows({{{0, 0x40, 1}}, {{0, 0x41, 1}}})});
    // Without instruments the pattern is the last block, so this removes the end byte of row 1 and
    // the file stops right behind that row's cell.
    cut.bytes.pop_back();
    // With one order the pointer is at 97. The stored size becomes 0, leaving the end of the file
    // as the limit for reading.
    cut.le16((cut.bytes[97] | cut.bytes[98] << 8) * 16, 0);
    auto c = load(cut.bytes);
    EXPECT_EQ(cellAt(*c, 0, 0, 0)[0], 49);
    EXPECT_EQ(cellAt(*c, 0, 1, 0)[0], 50);
    EXPECT_EQ(cellAt(*c, 0, 2, 0)[0], 0);
}

TEST(LoaderS3M, Samples)
{
    std::vector<unsigned char> bytes8 = {0x00, 0x80, 0xFF, 0x81};
    std::vector<unsigned char> bytes16;
    for (int i = 0; i < 1000; i++) {
        // Each frame is 0x8000 plus the low byte of i, so taking off 32768 leaves i & 0xFF; frame
        // 999 gives 231.
        bytes16.push_back((unsigned char)i);
        bytes16.push_back(0x80);
    }
    S3MInstrument plain;
    plain.length = 4, plain.loopStart = 1, plain.loopEnd = 3, plain.flags = 1, plain.volume = 32;
    plain.c4spd = 16726, plain.data = bytes8;
    S3MInstrument adlib;
    adlib.type = 2;
    S3MInstrument empty;
    empty.type = 0;
    S3MInstrument noData;
    noData.length = 100, noData.noDataPointer = true;
    S3MInstrument wide;
    wide.length = 1000, wide.loopStart = 100, wide.loopEnd = 900, wide.flags = 5, wide.data = bytes16;
    S3MInstrument backwards;
    backwards.length = 4, backwards.loopStart = 3, backwards.loopEnd = 1, backwards.flags = 1;
    backwards.data = bytes8;

    // Six instruments yield three samples, numbered without gaps: plain is 0, wide is 1 and
    // backwards is 2. The three between them or without data keep their instrument slot but use up
    // no sample number.
    auto m = load(S3MFile({0}, {0}, {plain, adlib, empty, noData, wide, backwards}, {{}}).bytes);
    EXPECT_EQ(m->header.insnum, 6);
    EXPECT_EQ(m->header.smpnum, 3);
    EXPECT_EQ(m->instr[0].snum[0], 0);
    EXPECT_EQ(m->instr[1].samp, 0);
    EXPECT_STREQ(m->instr[1].name, "") << "AdLib voices are skipped";
    EXPECT_STREQ(m->instr[2].name, "instrument 2");
    EXPECT_EQ(m->instr[3].samp, 0) << "no data pointer: no sample";
    // The note table is checked at its far end here and at its start for the others; a one-sample
    // instrument uses its sample for both.
    EXPECT_EQ(m->instr[4].snum[119], 1);
    EXPECT_EQ(m->instr[5].snum[0], 2);

    const TXMSample& a = m->smp[0];
    EXPECT_STREQ(a.name, "file0");
    EXPECT_EQ(a.samplen, 4u);
    EXPECT_EQ(a.loopstart, 1u);
    EXPECT_EQ(a.looplen, 2u);
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.vol, 128);
    // 16726 is twice 8363, one octave up, so the whole shift goes into relnote and none into
    // finetune.
    EXPECT_EQ(a.relnote, 12);
    EXPECT_EQ(a.finetune, 0);
    EXPECT_EQ(a.flags, 1);
    EXPECT_EQ(a.pan, 128);
    const zp_sbyte* d = (const zp_sbyte*)a.sample;
    EXPECT_EQ(d[0], -128) << "unsigned data: u - 128";
    EXPECT_EQ(d[1], 0);
    EXPECT_EQ(d[2], 127);

    // 16-bit lengths and loops count frames of 2 bytes each.
    const TXMSample& w = m->smp[1];
    // 0x10 marks 16-bit data and 1 the forward loop.
    EXPECT_EQ(w.type, 0x11);
    EXPECT_EQ(w.samplen, 1000u);
    EXPECT_EQ(w.loopstart, 100u);
    EXPECT_EQ(w.looplen, 800u);
    const zp_sword* d16 = (const zp_sword*)w.sample;
    EXPECT_EQ(d16[0], 0) << "u - 32768";
    EXPECT_EQ(d16[999], 999 & 0xFF);

    const TXMSample& b = m->smp[2];
    EXPECT_EQ(b.looplen, 0u);
    EXPECT_EQ(b.type, 0) << "a loop that ends before it starts is none";
    EXPECT_EQ(m->smp[3].samplen, 0u) << "no record past the samples made";
}

TEST(LoaderS3M, ADPCMSamples)
{
    S3MInstrument s;
    s.length = 4, s.packing = 4;
    // Packed data starts with a table of 16 deltas. Each entry equals its own index here, so a
    // nibble is its own delta.
    for (int i = 0; i < 16; i++)
        s.data.push_back((unsigned char)i);
    // The low nibble comes first: 1, 2, 3, 4, summed up to 1, 3, 6, 10. The length of 4 counts
    // unpacked samples, which take two bytes behind the table.
    s.data.push_back(0x21);
    s.data.push_back(0x43);
    auto m = load(S3MFile({0}, {0}, {s}, {{}}).bytes);
    // An ASSERT, because the reads below need four samples to exist.
    ASSERT_EQ(m->smp[0].samplen, 4u);
    EXPECT_EQ(m->smp[0].res, 0);
    const zp_sbyte* d = (const zp_sbyte*)m->smp[0].sample;
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(d[1], 3);
    EXPECT_EQ(d[2], 6);
    EXPECT_EQ(d[3], 10);
}

TEST(LoaderS3M, DataPastTheEndOfTheFileIsCut)
{
    S3MInstrument s;
    // The claimed length is close to 2 GiB while ten bytes follow, and the loop has to shrink
    // along with the sample.
    s.length = 0x7FFFFFFF, s.loopStart = 0, s.loopEnd = 0x7FFFFFFF, s.flags = 1;
    s.data = std::vector<unsigned char>(10, 0x80);
    auto m = load(S3MFile({0}, {0}, {s}, {{}}).bytes);
    EXPECT_EQ(m->smp[0].samplen, 10u);
    EXPECT_EQ(m->smp[0].looplen, 10u);
}

TEST(LoaderS3M, CorpusAgreesWithLibopenmpt)
{
    expectCorpusAgreesWithPeer("s3m", XModule::ModuleTypeS3M, PeerFormat::S3M);
}

TEST(LoaderS3M, DamagedCorpusCopiesLoadOrFailCleanly)
{
    loadDamagedCorpusCopies("s3m");
}

TEST(LoaderS3M, LoadsAloneOrInsideALargerFileAlike)
{
    S3MInstrument s;
    s.length = 100, s.loopStart = 10, s.loopEnd = 90, s.flags = 1, s.c4spd = 22050;
    s.data = std::vector<unsigned char>(100, 0x90);
    // Pointers count from the module's own first byte, so a loader that took them from the start
    // of the surrounding file would read other data. Patterns, orders and a looped sample are all
    // present to show such a slip.
    expectSameWhenEmbedded(
        S3MFile({0, 1, 2}, {1, 0}, {s}, {packRows({{{2, 0x40, 1, 20, 4, 0x0F}}}), packRows({{}, {{0, 0x31, 1}}})}).bytes,
        XModule::ModuleTypeS3M);
}
