/*
 * Builds Disorder Tracker 2 modules in memory and checks how LoaderPLM turns them into patterns,
 * instruments and samples. The format has no pattern list to copy: order entries place blocks of
 * differing sizes on one long grid of rows and channels, which the loader cuts into 64-row
 * patterns. Most tests therefore describe blocks and entries, let PLMFile lay them out with their
 * offset tables, pass the bytes through load(), and look cells up by pattern, row and channel. The
 * remaining ones cover samples, refusal of unusable files, agreement with a peer, embedding and
 * damage.
 */
#include "loaders/plm/LoaderPLM.h"

#include "rideruvez/loaders/NothingToPlay.h"
#include "support/CorpusPeer.h"
#include "support/FixtureRender.h"
#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;

namespace {

struct PLMSample {
    // Panning 16 means none of its own, volume 64 is full, and a c4rate of 8363 needs no
    // transposing. In flags, bit 0 marks 16-bit data and bit 1 a ping-pong loop.
    unsigned pan = 16, volume = 64, flags = 0, c4rate = 8363;
    // In bytes, for 16-bit samples too. The loaded loop is one frame shorter than the end minus
    // the start: 100 to 201 gives 100 frames.
    uint32_t loopStart = 0, loopEnd = 0;
    std::vector<unsigned char> data;   // unsigned, as stored
    bool badTag = false;
};

struct PLMCell {
    unsigned row, channel;
    // The note holds the octave in its high four bits and the semitone in the low four: 0x41 loads
    // as 4 * 12 + 1 + 1 = 50. A volume of 255 means none.
    unsigned char bytes[5];   // note, instrument, volume, effect, operand
};

struct PLMBlock {
    unsigned rows = 32, channels = 4;
    std::vector<PLMCell> cells;
};

// Places block `pattern` with its top row at x and its first channel at y. The row counts over the
// whole song, so x = 130 lies in the third 64-row pattern, at row 2.
struct PLMEntry {
    unsigned x, y, pattern;
};

// Starts at 0x90 and climbs by 3, wrapping past 255. Neighbouring bytes differ, which the check
// that the first frame repeats the second relies on.
std::vector<unsigned char> wave(size_t n)
{
    std::vector<unsigned char> d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(0x90 + i * 3);
    return d;
}

PLMSample sample(size_t bytes, unsigned flags = 0)
{
    PLMSample s;
    s.flags = flags;
    s.data = wave(bytes);
    return s;
}

PLMBlock block(unsigned rows, unsigned channels, std::vector<PLMCell> cells = {})
{
    PLMBlock b;
    b.rows = rows;
    b.channels = channels;
    b.cells = cells;
    return b;
}

// A Disorder Tracker 2 file: header, order entries, offset tables, blocks, samples.
struct PLMFile : ModuleBytes {
    PLMFile(const std::vector<PLMEntry>& orders, const std::vector<PLMBlock>& blocks, const std::vector<PLMSample>& samples,
            unsigned channels = 4)
    {
        text(0, "PLM").u8(3, 0x1A).u8(4, 96).u8(5, 0x10).text(6, "plm test").u8(54, channels);
        u8(58, 140).u8(59, 5);
        for (unsigned c = 0; c < 32; c++)
            u8(60 + c, c < 16 ? c : 15);
        u8(92, samples.size()).u8(93, blocks.size()).le16(94, orders.size());
        reserve(96);
        // Four bytes per entry: the row in two, low byte first, then channel and block number in
        // one each, so those two must stay below 256.
        for (const PLMEntry& e : orders)
            append({(unsigned char)(e.x & 0xFF), (unsigned char)(e.x >> 8), (unsigned char)e.y, (unsigned char)e.pattern});
        // Both tables are set aside before the blocks, as an offset is known only once its block
        // or sample is reached; the loops below fill them in. With 3 entries, 3 blocks and 1
        // sample, the pattern table starts at 96 + 12 = 108, the sample table at 120 and the first
        // block at 124.
        const size_t patternTable = size();
        reserve(patternTable + 4 * (blocks.size() + samples.size()));
        const size_t sampleTable = patternTable + 4 * blocks.size();
        for (size_t p = 0; p < blocks.size(); p++) {
            const PLMBlock& b = blocks[p];
            const size_t at = size();
            le32(patternTable + 4 * p, (uint32_t)at);
            // The stored size leaves out its own 4 bytes, so a block takes 4 + data bytes and its
            // cells begin 32 bytes in. For 32 rows of 4 channels that is 28 + 640 = 668 stored and
            // 672 taken.
            const size_t data = 28 + 5 * b.rows * b.channels;
            le32(at, (uint32_t)data).u8(at + 4, b.rows).u8(at + 5, b.channels).text(at + 7, "block");
            reserve(at + 4 + data);
            // Must run before the cells are written: a listed cell replaces all five bytes, its
            // volume included, and the order reversed would wipe the volumes given.
            for (unsigned k = 0; k < b.rows * b.channels; k++)
                u8(at + 4 + 28 + 5 * k + 2, 255);   // no volume
            for (const PLMCell& c : b.cells)
                raw(at + 4 + 28 + 5 * (c.row * b.channels + c.channel),
                    {c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3], c.bytes[4]});
        }
        for (size_t j = 0; j < samples.size(); j++) {
            const PLMSample& s = samples[j];
            const size_t at = size();
            // Behind this offset come 71 bytes of sample header and then the data. The data size
            // is written from the vector itself, so it matches what is stored.
            le32(sampleTable + 4 * j, (uint32_t)at);
            text(at, s.badTag ? "PLT" : "PLS").u8(at + 3, 0x1A).text(at + 6, "instrument " + std::to_string(j));
            text(at + 38, "file" + std::to_string(j) + ".smp").u8(at + 50, s.pan).u8(at + 51, s.volume).u8(at + 52, s.flags);
            le16(at + 53, s.c4rate).le32(at + 59, s.loopStart).le32(at + 63, s.loopEnd).le32(at + 67, (uint32_t)s.data.size());
            reserve(at + 71);
            append(s.data);
        }
    }
};

std::unique_ptr<XModule> load(const std::vector<unsigned char>& bytes, zp_sint32 want = 0)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(loadWith<LoaderPLM>(bytes, *m), want);
    return m;
}

} // namespace

TEST(LoaderPLM, Identification)
{
    PLMFile f({{0, 0, 0}}, {block(64, 4)}, {sample(10)});
    EXPECT_STREQ(identifyWith<LoaderPLM>(f.bytes), "PLM");
    f.u8(5, 0x11);
    load(f.bytes, Results::Unsupported);
    // The changes add up: byte 5 still holds the refused value, and the altered fourth byte of the
    // magic now stops the file from being recognised at all.
    f.u8(3, 0x1B);
    EXPECT_EQ(identifyWith<LoaderPLM>(f.bytes), nullptr);
}

// A header and no orders, or orders placing only a block the file cuts,
// loaded as 8 s of silence; openmpt123 plays 0 s of them, xmp refuses them.
TEST(LoaderPLM, AFileThatHoldsNothingToPlayIsNoSong)
{
    load(PLMFile({}, {block(32, 4)}, {}).bytes, Results::Corrupt);
    const std::vector<unsigned char> song = PLMFile({{0, 0, 0}}, {block(32, 4)}, {}).bytes;
    load(song);
    // Without samples the block ends the file, so dropping one byte cuts the block itself. The
    // last case is refused for another reason: its entry names block 1 and the file has just block
    // 0.
    load(std::vector<unsigned char>(song.begin(), song.end() - 1), Results::Corrupt);
    load(PLMFile({{0, 0, 1}}, {block(32, 4)}, {}).bytes, Results::Corrupt);
}

TEST(LoaderPLM, Header)
{
    auto m = load(PLMFile({{0, 0, 0}}, {block(64, 4)}, {sample(10)}).bytes);
    const TXMHeader& h = m->header;
    EXPECT_STREQ(h.name, "plm test");
    EXPECT_EQ(std::string(h.sig, 3), "PLM");
    EXPECT_EQ(h.channum, 4);
    EXPECT_EQ(h.bpm, 140);
    EXPECT_EQ(h.tempo, 5);
    EXPECT_EQ(h.mainvol, 255);
    // Steps of 16, so 1 gives 16 and 14 gives 224, but the top step 15 goes to 255 and not to 240.
    EXPECT_EQ(h.pan[1], 16);
    EXPECT_EQ(h.pan[14], 224);
    EXPECT_EQ(h.pan[15], 255);
    EXPECT_EQ(h.pan[31], 255) << "all 32 pannings from the file";
    EXPECT_EQ(h.insnum, 1);
    EXPECT_EQ(h.smpnum, 1);
    EXPECT_STREQ(h.tracker, "DisorderTracker 2");
}

TEST(LoaderPLM, Timeline)
{
    PLMBlock a = block(32, 2, {{0, 0, {0x40, 1, 255, 0, 0}}, {31, 1, {0x41, 1, 32, 0, 0}}});
    PLMBlock b = block(32, 2, {{0, 0, {0x42, 2, 255, 0, 0}}});
    PLMBlock tall = block(100, 1, {{70, 0, {0x43, 1, 255, 0, 0}}});
    // Two 32-row blocks one after the other make one pattern; a 100-row block two.
    auto m = load(PLMFile({{0, 0, 0}, {32, 2, 1}, {0, 3, 2}}, {a, b, tall}, {sample(10)}).bytes);
    const TXMHeader& h = m->header;
    ASSERT_EQ(h.patnum, 2);
    ASSERT_EQ(h.ordnum, 2);
    EXPECT_EQ(h.ord[1], 1);
    EXPECT_EQ(m->phead[0].rows, 64);
    EXPECT_EQ(m->phead[0].channum, 4);
    // Three effects make a loaded cell 8 bytes: note and instrument, then effect and operand pairs
    // at 2, 4 and 6. The volume goes to the first pair and the block's own effect to the second.
    EXPECT_EQ(m->phead[0].effnum, 3);
    EXPECT_EQ(cellAt(*m, 0, 0, 0)[0], 4 * 12 + 1);
    EXPECT_EQ(cellAt(*m, 0, 31, 1)[0], 4 * 12 + 2);
    EXPECT_EQ(cellAt(*m, 0, 31, 1)[2], 0x0C);
    EXPECT_EQ(cellAt(*m, 0, 31, 1)[3], 128);
    EXPECT_EQ(cellAt(*m, 0, 32, 2)[0], 4 * 12 + 3) << "the second block from its row and channel";
    EXPECT_EQ(cellAt(*m, 0, 32, 2)[1], 2);
    EXPECT_EQ(cellAt(*m, 1, 70 - 64, 3)[0], 4 * 12 + 4) << "rows 64..99 of the tall block";
    EXPECT_EQ(cellAt(*m, 1, 40, 3)[0], 0) << "and nothing below them";
}

TEST(LoaderPLM, OverlappingBlocks)
{
    // The instrument tells which block won: 1 for low, 2 for high, 3 for shifted. The shifted
    // block holds its cell in row 4 and is placed one row down, so all three cells compete for row
    // 5 of channel 1.
    PLMBlock low = block(64, 4, {{5, 1, {0x40, 1, 255, 0, 0}}});
    PLMBlock high = block(64, 4, {{5, 1, {0x50, 2, 255, 0, 0}}});
    PLMBlock shifted = block(64, 4, {{4, 1, {0x60, 3, 255, 0, 0}}});
    // The same position: the higher pattern number wins, whatever the order.
    auto m = load(PLMFile({{0, 0, 1}, {0, 0, 0}}, {low, high}, {sample(10)}).bytes);
    EXPECT_EQ(cellAt(*m, 0, 5, 1)[1], 2);
    // Another position: the later order entry wins.
    auto n = load(PLMFile({{0, 0, 0}, {1, 0, 2}}, {low, high, shifted}, {sample(10)}).bytes);
    EXPECT_EQ(cellAt(*n, 0, 5, 1)[1], 3);
    auto o = load(PLMFile({{1, 0, 2}, {0, 0, 0}}, {low, high, shifted}, {sample(10)}).bytes);
    EXPECT_EQ(cellAt(*o, 0, 5, 1)[1], 1);
    // An entry naming a pattern the file lacks places nothing.
    auto p = load(PLMFile({{0, 0, 0}, {0, 0, 9}}, {low}, {sample(10)}).bytes);
    EXPECT_EQ(cellAt(*p, 0, 5, 1)[1], 1);
}

TEST(LoaderPLM, Jumps)
{
    // Effect 11 names an order entry and effect 12 a row in the block of the next entry, neither
    // of which need start on a pattern boundary. Row 130 is 2 * 64 + 2, so position 2 and row 2;
    // 64 + 5 is 69, so position 1 and row 5. The jump therefore needs two operands, at bytes 5 and
    // 7.
    PLMBlock a = block(64, 1, {{3, 0, {0, 0, 255, 11, 2}}, {4, 0, {0, 0, 255, 12, 5}}, {5, 0, {0, 0, 255, 11, 9}}});
    PLMBlock b = block(64, 1, {{0, 0, {0, 0, 255, 12, 5}}});
    auto m = load(PLMFile({{0, 0, 0}, {64, 0, 1}, {130, 0, 1}}, {a, b}, {sample(10)}).bytes);
    const zp_ubyte* toOrder = cellAt(*m, 0, 3, 0);
    EXPECT_EQ(toOrder[4], 0x2B);
    EXPECT_EQ(toOrder[5], 2) << "order entry 2 starts at row 130: position 2";
    EXPECT_EQ(toOrder[7], 2) << "row 2";
    const zp_ubyte* afterBlock = cellAt(*m, 0, 4, 0);
    EXPECT_EQ(afterBlock[4], 0x2B);
    EXPECT_EQ(afterBlock[5], 1) << "5 rows into the next entry's block: row 69";
    EXPECT_EQ(afterBlock[7], 5);
    EXPECT_EQ(cellAt(*m, 0, 5, 0)[4], 0) << "an order entry the list lacks: no jump";
    EXPECT_EQ(cellAt(*m, 3, 2, 0)[4], 0) << "the last entry has none behind it";
}

TEST(LoaderPLM, Effects)
{
    struct Case {
        unsigned effect, operand;
        zp_ubyte e, x;
    } cases[] = {
        {1, 3, 0x47, 3},  {2, 3, 0x48, 3},  {3, 3, 0x03, 3},   {4, 3, 0x49, 3},   {5, 3, 0x07, 3},  {6, 3, 0x04, 3},
        {7, 3, 0x37, 3},  {8, 3, 0x34, 3},  {9, 140, 0x16, 140}, {10, 3, 0x1C, 3}, {13, 3, 0x09, 3}, {14, 3, 0x08, 48},
        {14, 15, 0x08, 255}, {15, 3, 0x1B, 3}, {16, 3, 0x3D, 3}, {17, 3, 0x3C, 3},  {18, 3, 0x3E, 3}, {19, 3, 0x4A, 3},
        {20, 3, 0x06, 3}, {21, 3, 0x05, 3}, {22, 3, 0x08, 3},  {0, 3, 0, 0},      {23, 3, 0, 0},    {200, 3, 0, 0},
    };
    for (const Case& c : cases) {
        // With a volume of 255 the cell's one effect is the tested one. Most operands pass
        // unchanged, while effect 14 scales like the header's pannings: 3 gives 48 and 15 gives
        // 255. Numbers without a counterpart, such as 23, leave the pair empty.
        PLMBlock b = block(64, 1, {{0, 0, {0, 0, 255, (unsigned char)c.effect, (unsigned char)c.operand}}});
        auto m = load(PLMFile({{0, 0, 0}}, {b}, {sample(10)}, 1).bytes);
        EXPECT_EQ(cellAt(*m, 0, 0, 0)[4], c.e) << c.effect;
        EXPECT_EQ(cellAt(*m, 0, 0, 0)[5], c.x) << c.effect;
    }
}

TEST(LoaderPLM, Samples)
{
    PLMSample looped = sample(300);
    // 16726 is twice 8363, one octave up, hence a relative note of 12. Volume 32 times 4 is 128,
    // and in the last sample 80 is past 64 and held at 255.
    looped.loopStart = 100, looped.loopEnd = 201, looped.pan = 15, looped.volume = 32, looped.c4rate = 16726;
    PLMSample pingPong = sample(200, 0x02);
    pingPong.loopStart = 10, pingPong.loopEnd = 51, pingPong.pan = 16;
    PLMSample wide = sample(400, 0x01);
    // 102 bytes are 51 frames, less the one dropped, so 50; the start at byte 100 becomes frame
    // 50.
    wide.loopStart = 100, wide.loopEnd = 202;
    PLMSample loud = sample(0);
    loud.volume = 80;
    auto m = load(PLMFile({{0, 0, 0}}, {block(64, 4)}, {looped, pingPong, wide, loud}).bytes);
    const TXMSample& a = m->smp[0];
    EXPECT_STREQ(a.name, "file0.smp");
    EXPECT_STREQ(m->instr[0].name, "instrument 0");
    EXPECT_EQ(a.pan, 255);
    EXPECT_EQ(a.flags, 6) << "a panning of its own";
    EXPECT_EQ(a.vol, 128);
    EXPECT_EQ(a.relnote, 12);
    EXPECT_EQ(a.samplen, 300u);
    EXPECT_EQ(a.loopstart, 100u);
    EXPECT_EQ(a.looplen, 100u);
    EXPECT_EQ(a.type, 1);
    ASSERT_NE(a.sample, nullptr);
    EXPECT_EQ(a.sample[0], a.sample[1]) << "the first frame repeats the second";
    EXPECT_EQ(m->instr[0].snum[0], 0);

    const TXMSample& p = m->smp[1];
    EXPECT_EQ(p.flags, 4) << "panning 16: none";
    EXPECT_EQ(p.pan, 128);
    EXPECT_EQ(p.type, 2);
    EXPECT_EQ(p.looplen, 40u);

    const TXMSample& w = m->smp[2];
    EXPECT_EQ(w.type, 0x11);
    EXPECT_EQ(w.samplen, 200u) << "16-bit lengths become frames";
    EXPECT_EQ(w.loopstart, 50u) << "and so do the loop's bytes";
    EXPECT_EQ(w.looplen, 50u);

    EXPECT_EQ(m->smp[3].vol, 255);
    EXPECT_EQ(m->smp[3].samplen, 0u);
    // The empty sample keeps its slot and its volume, but the instrument counts no sample.
    EXPECT_EQ(m->instr[3].samp, 0);

    PLMSample bad = sample(10);
    bad.badTag = true;
    // One sample with a wrong tag refuses the whole file, even behind a good one.
    load(PLMFile({{0, 0, 0}}, {block(64, 4)}, {sample(10), bad}).bytes, Results::Unsupported);
}

TEST(LoaderPLM, FixturesAreGenuineFiles)
{
    PLMSample s = sample(300);
    s.loopStart = 10, s.loopEnd = 201;
    PLMBlock a = block(64, 4, {{0, 0, {0x40, 1, 255, 0, 0}}, {7, 3, {0x52, 2, 30, 0, 0}}});
    PLMBlock b = block(64, 4, {{2, 1, {0x31, 1, 255, 0, 0}}});
    // The third entry plays block 0 again, so the peer comparison also covers a block that is
    // placed twice.
    expectFixtureAgreesWithPeer(PLMFile({{0, 0, 0}, {64, 0, 1}, {128, 0, 0}}, {a, b}, {sample(100), s}).bytes,
                                XModule::ModuleTypePLM, PeerFormat::PLM, true);
}

TEST(LoaderPLM, LoadsAloneOrInsideALargerFileAlike)
{
    PLMSample s = sample(300);
    s.loopStart = 10, s.loopEnd = 201;
    // The second block covers rows 40 to 71, across the pattern boundary at 64. The tables hold
    // offsets from the song's first byte, so inside a larger file they lead to the blocks and
    // samples just if the loader adds the place where the song starts.
    const std::vector<unsigned char> bytes =
        PLMFile({{0, 0, 0}, {40, 1, 1}}, {block(64, 2, {{0, 0, {0x40, 1, 20, 4, 1}}}), block(32, 2)}, {s, sample(40, 1)})
            .bytes;
    expectSameWhenEmbedded(bytes, XModule::ModuleTypePLM);
    // Two loads that both gave silence would also be alike, so this rules that out.
    EXPECT_GT(renderPeak(bytes), 0) << "it plays";
}

TEST(LoaderPLM, DamagedFixturesLoadOrFailCleanly)
{
    PLMSample s = sample(300);
    s.loopStart = 10, s.loopEnd = 201;
    // The same song as above, but with effect 11, so that damage to the order entries or the
    // operand also reaches the working out of jump targets.
    loadDamagedCopies(PLMFile({{0, 0, 0}, {40, 1, 1}}, {block(64, 2, {{0, 0, {0x40, 1, 20, 11, 1}}}), block(32, 2)},
                              {s, sample(40, 1)})
                          .bytes,
                      "plm", 51);
}
