/*
 * Exercises the helpers that module readers share, from raw byte access up to choosing a format.
 * The early tests cover bounded views, cursors and streams, and the chunk walk is then run over
 * both a stream and a view. Later ones check how loops, sample lengths and pattern shapes taken
 * from a file are limited before memory is sized from them. The last test feeds hand-built headers
 * to XModule::identifyModule, where several readers could claim the same bytes. Inputs are built
 * in memory, so no module files are needed.
 */
#include "loaders/LoaderSupport.h"

#include "support/ModuleBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace LoaderSupport;
using zt_test::MemoryFile;

TEST(LoaderSupport, ByteViewReadsOutsideAsZero)
{
    const zp_ubyte b[5] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    const ByteView v(b, 5);
    EXPECT_EQ(v.le16(0), 0x3412);
    EXPECT_EQ(v.be32(0), 0x12345678u);
    EXPECT_EQ(v.le32(1), 0x9A785634u);
    // Bytes 2 to 4 exist but byte 5 does not. The result is 0 for the whole value, not 0x9A7856
    // with the missing byte filled in.
    EXPECT_EQ(v.le32(2), 0u) << "a value that does not fit whole is 0";
    EXPECT_EQ(v.be16(4), 0);
    EXPECT_EQ(v.u8(5), 0);
    EXPECT_EQ(v.u8(0xFFFFFFFFu), 0);
    // In 32 bits 4 + 0xFFFFFFFF is 3, which would pass as lying inside the 5 bytes.
    EXPECT_FALSE(v.contains(4, 0xFFFFFFFFu)) << "no wrap-around in the bounds test";
    EXPECT_TRUE(v.matches(1, "\x34\x56"));
    EXPECT_FALSE(v.matches(4, "\x9A\x01"));
    zp_ubyte out[4] = {1, 1, 1, 1};
    // Unlike the multi-byte reads, a copy keeps the part that exists: offsets 3 and 4 are copied
    // and the other two bytes are overwritten with zero.
    v.copy(out, 3, 4);
    EXPECT_EQ(out[0], 0x78);
    EXPECT_EQ(out[1], 0x9A);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 0);
}

TEST(LoaderSupport, CursorStopsAtTheEnd)
{
    const zp_ubyte b[2] = {7, 8};
    ByteCursor c{ByteView(b, 2)};
    EXPECT_EQ(c.next(), 7);
    EXPECT_EQ(c.next(), 8);
    EXPECT_TRUE(c.atEnd());
    // A zero from next() can be data or the end, so only atEnd() tells them apart.
    EXPECT_EQ(c.next(), 0);
    EXPECT_TRUE(c.atEnd());
}

TEST(LoaderSupport, StreamCountsFromTheBaseOffsetAndZeroFills)
{
    std::vector<unsigned char> file(100, 0xEE);
    for (int i = 0; i < 10; i++)
        file[40 + i] = (unsigned char)i;
    MemoryFile f(file);
    // The module starts 40 bytes into a 100-byte file, so stream position 0 is file offset 40 and
    // the size is 100 - 40 = 60.
    f.baseOffset = 40;
    f.seek(40);
    ModuleStream in(f);
    EXPECT_EQ(in.size(), 60u);
    EXPECT_EQ(in.pos(), 0u);
    EXPECT_EQ(in.readLE16(), 0x0100);
    EXPECT_EQ(in.readBE16(), 0x0203);
    EXPECT_EQ(in.remaining(), 56u);
    EXPECT_FALSE(in.seek(61));
    // A refused seek leaves nothing to read instead of keeping the old position, so a reader that
    // ignores the result gets no stray data. The next valid seek recovers the stream.
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_TRUE(in.seek(58));
    zp_ubyte b[4] = {1, 1, 1, 1};
    EXPECT_EQ(in.read(b, 4), 2u);
    EXPECT_EQ(b[0], 0xEE);
    EXPECT_EQ(b[2], 0) << "what the file lacks reads as zero";
    zp_uint32 n = 1000;
    // The block is taken at the offset given, not at the current position, and n goes in as the
    // wanted length and comes back as the length obtained.
    Bytes block = in.readBlock(50, n);
    EXPECT_EQ(n, 10u) << "a block is cut to what the file holds";
    n = 5;
    block = in.readBlock(70, n);
    // Even a block that starts past the end is non-null, so callers must look at n, not at the
    // pointer, to learn whether there is data.
    ASSERT_TRUE(block);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(in.offsetWithin(59), 59u);
    EXPECT_EQ(in.offsetWithin(61), 60u);
    // Truncated to 32 bits this position would be 10, a plausible offset inside the file.
    EXPECT_EQ(in.offsetWithin(0x100000000ull + 10), 60u) << "a position past 4 GiB does not wrap";
}

TEST(LoaderSupport, ChunkWalksOnlyGoForward)
{
    // The first character lands in the highest byte whatever the byte order of the lengths: 'I' is
    // 0x49 and 'N' is 0x4E.
    EXPECT_EQ(chunkId("IN"), 0x494Eu);
    EXPECT_EQ(chunkId("SONG"), 0x534F4E47u);

    // Two-letter names with little-endian lengths: a whole chunk, a chunk whose
    // data the file cuts short, then nothing a head fits in.
    zt_test::ModuleBytes b;
    // A head here is 2 bytes of name and 4 of length, so the data of AB starts at 6 and the next
    // head at 6 + 3 = 9.
    b.text(0, "AB").le32(2, 3).text(6, "xyz");
    b.text(9, "CD").le32(11, 100).text(15, "ab");
    MemoryFile f(b.bytes);
    ModuleStream in(f);
    ChunkWalker w(in, ChunkLayout{2, false}, 0);
    Chunk c;
    ASSERT_TRUE(w.next(c));
    EXPECT_EQ(c.id, chunkId("AB"));
    EXPECT_EQ(c.length, 3u);
    EXPECT_EQ(c.start, 6u);
    EXPECT_EQ(in.pos(), 6u) << "the stream stands at the data";
    zp_uint32 n;
    Bytes data = w.data(n);
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string((const char*)data.get(), n), "xyz");
    ASSERT_TRUE(w.next(c));
    EXPECT_EQ(c.id, chunkId("CD"));
    EXPECT_EQ(w.dataInFile(), 2u) << "cut to the file";
    // CD claims to end at 15 + 100 = 115, far past the 17 bytes present, so there is no room for
    // another head.
    EXPECT_FALSE(w.next(c));
    EXPECT_FALSE(w.next(c)) << "an ended walk stays ended";

    // Four-character names with big-endian lengths; lengths that would send a
    // 32-bit walk back to the start or keep it in place end it instead.
    zt_test::ModuleBytes d;
    // The data starts at 8, and 8 + 0xFFFFFFF8 is exactly 2^32, which 32-bit arithmetic would turn
    // into offset 0, the same head again.
    d.text(0, "HEAD").be32(4, 0xFFFFFFF8u).text(8, "NEXT").be32(12, 0);
    MemoryFile g(d.bytes);
    ModuleStream in2(g);
    ChunkWalker back(in2, ChunkLayout{4, true}, 0);
    ASSERT_TRUE(back.next(c));
    EXPECT_EQ(c.end(), 0x100000000ull) << "no wrap to 0";
    EXPECT_FALSE(back.next(c));

    // A container: its chunks follow its head; a position before the data
    // start counts as the data start, so the walk still moves on.
    ChunkWalker inside(in2, ChunkLayout{4, true}, 0);
    ASSERT_TRUE(inside.next(c));
    inside.continueAt(0);
    ASSERT_TRUE(inside.next(c));
    EXPECT_EQ(c.id, chunkId("NEXT"));
    EXPECT_EQ(c.head, 8u);

    // Over a file's head: heads must start below the limit.
    const ByteView view(d.bytes.data(), (zp_uint32)d.bytes.size());
    // The last two arguments are the start and the limit. A head at 8 is refused with limit 8 and
    // accepted with limit 9, even though it extends beyond that limit.
    ChunkWalker head(view, ChunkLayout{4, true}, 8, 8);
    EXPECT_FALSE(head.next(c));
    ChunkWalker head2(view, ChunkLayout{4, true}, 8, 9);
    ASSERT_TRUE(head2.next(c));
    EXPECT_EQ(c.id, chunkId("NEXT"));
}

TEST(LoaderSupport, LoopClamps)
{
    // Rows give the sample length, loop start, loop length and type, then the expected values.
    // Losing the loop clears the low type bits but keeps 0x10, the 16-bit flag, so 0x11 becomes
    // 0x10.
    struct Case {
        zp_uint32 len, start, loopLen;
        zp_ubyte type;
        zp_uint32 wantStart, wantLen;
        zp_ubyte wantType;
    } cases[] = {
        {100, 10, 20, 1, 10, 20, 1},       // inside: unchanged
        {100, 90, 20, 1, 90, 10, 1},       // too long: cut to what is left
        {100, 100, 5, 2, 0, 0, 0},         // starts at the end: no loop
        {100, 500, 5, 1, 0, 0, 0},         // starts beyond: no loop
        {100, 10, 0, 1, 10, 0, 0},         // no length: no loop
        {0, 0, 4, 0x11, 0, 0, 0x10},       // no data: no loop, width kept
        {100, 0, 0xFFFFFFFFu, 1, 0, 100, 1},
    };
    for (const Case& c : cases) {
        TXMSample s = TXMSample();
        s.samplen = c.len;
        s.loopstart = c.start;
        s.looplen = c.loopLen;
        s.type = c.type;
        clampLoop(s);
        EXPECT_EQ(s.loopstart, c.wantStart) << c.len << " " << c.start << " " << c.loopLen;
        EXPECT_EQ(s.looplen, c.wantLen) << c.len << " " << c.start << " " << c.loopLen;
        EXPECT_EQ(s.type, c.wantType) << c.len << " " << c.start << " " << c.loopLen;
    }
}

TEST(LoaderSupport, SamplesAreCutToTheBytesThatCanFillThem)
{
    std::vector<unsigned char> file(1000, 0);
    MemoryFile f(file);
    ModuleStream in(f);
    in.seek(900);
    // From offset 900, 100 bytes remain. Plain gives 100 samples, or 50 at two bytes each; ADPCM
    // gives (100 - 16) * 2 = 168; Packed gives 100 * 8 = 800.
    struct Case {
        SampleStorage storage;
        zp_ubyte type;
        zp_uint32 want;
    } cases[] = {
        {SampleStorage::Plain, 0, 100},
        {SampleStorage::Plain, 0x10, 50},
        {SampleStorage::ADPCM, 0, 168},        // 16 bytes of table, two samples a byte
        {SampleStorage::Packed, 0, 800},     // at least one bit a sample
    };
    for (const Case& c : cases) {
        TXMSample s = TXMSample();
        s.samplen = 0xFFFFFFFFu;
        s.type = c.type | 1;
        s.loopstart = 10;
        s.looplen = 0xFFFFFFF0u;
        // Fitting does not consume the data: later rows still find the same 100 bytes without
        // another seek.
        EXPECT_EQ(in.fitSample(s, c.storage), c.want);
        EXPECT_EQ(s.looplen, c.want - 10) << "the loop follows the cut";
    }
}

TEST(LoaderSupport, OneLoadHasABudgetOfSampleMemory)
{
    // Samples may share their bytes (IT and S3M point at them), so one small
    // file could otherwise ask for many times its size.
    std::vector<unsigned char> file(4096, 0);
    MemoryFile f(file);
    ModuleStream in(f);
    uint64_t total = 0;
    for (int i = 0; i < 1000; i++) {
        in.seek(0);
        TXMSample s = TXMSample();
        s.samplen = 4096;
        // 4096 packed samples need at least 512 bytes, so the file's size never cuts them here and
        // only the budget can. The requests add up to 4,096,000 against a budget of 32 * 4096 + 1
        // MiB = 1,179,648.
        total += in.fitSample(s, SampleStorage::Packed);
    }
    EXPECT_LE(total, 32u * 4096 + (1u << 20));
    EXPECT_GT(total, 32u * 4096);

    // Copies a reader makes draw on the same budget.
    ModuleStream again(f);
    uint64_t copied = 0;
    for (int i = 0; i < 1000; i++)
        copied += again.takeSampleBudget(4096);
    EXPECT_EQ(copied, 32u * 4096 + (1u << 20));
    EXPECT_EQ(again.takeSampleBudget(1), 0u);
    TXMSample s = TXMSample();
    s.samplen = 100;
    again.seek(0);
    EXPECT_EQ(again.fitSample(s, SampleStorage::Plain), 0u) << "nothing is left to read into";
}

TEST(LoaderSupport, PatternShapesOutsideTheModuleAreRefused)
{
    TXMPattern p;
    // Accepted shapes have 1 to 256 rows and 1 to 255 channels, and five effects per cell are too
    // many. A refusal leaves the pattern without data.
    EXPECT_FALSE(allocatePattern(p, 0, 4, 1));
    EXPECT_FALSE(allocatePattern(p, 257, 4, 1));
    EXPECT_FALSE(allocatePattern(p, 64, 0, 1));
    EXPECT_FALSE(allocatePattern(p, 64, 256, 1));
    EXPECT_FALSE(allocatePattern(p, 64, 4, 5));
    EXPECT_EQ(p.patdata, nullptr);
    ASSERT_TRUE(allocatePattern(p, 256, 255, 4));
    // A cell takes 2 bytes plus 2 per effect, so four effects make 10 and one effect makes 4.
    EXPECT_EQ(p.getDataSize(), 256u * 255 * 10);
    // Cells are stored row by row. The last one starts at (255 * 255 + 254) * 10 = 652790, ten
    // bytes before the end of the data.
    EXPECT_EQ(patternCell(p, 255, 254), p.patdata + (255 * 255 + 254) * 10);
    EXPECT_EQ(patternCell(p, 256, 0), nullptr);
    EXPECT_EQ(patternCell(p, 0, 255), nullptr);
    ASSERT_TRUE(allocatePattern(p, 64, 4, 1));
    EXPECT_EQ(p.getCellSize(), 4u);
}

TEST(LoaderSupport, VolumeScales)
{
    EXPECT_EQ(XModule::vol64to255(64), 255);
    EXPECT_EQ(volume128(0), 0);
    // 64 * 255 / 128 is 127.5, so the scaling rounds up here; inputs above 128 are held at 255.
    EXPECT_EQ(volume128(64), 128);
    EXPECT_EQ(volume128(128), 255);
    EXPECT_EQ(volume128(200), 255);
}

TEST(LoaderSupport, TheRegistryOrderDecidesBetweenReaders)
{
    // Most rows plant the marks of two formats in one buffer, and the expected id is the reader
    // that must be asked first. Reordering the registry can therefore break these rows even when
    // every reader's own test is unchanged.
    struct Case {
        const char* what;
        std::vector<std::pair<size_t, std::string>> texts;
        std::vector<std::pair<size_t, unsigned>> bytes;
        const char* want;
    } cases[] = {
        {"IT before S3M", {{0, "IMPM"}, {44, "SCRM"}}, {{38, 1}}, "IT"},
        {"S3M before MOD", {{44, "SCRM"}, {1080, "M.K."}}, {}, "S3M"},
        {"SFX before MOD", {{60, "SONG"}, {1080, "M.K."}}, {{64, 0x38}, {65, 0xE5}}, "SFX"},
        {"XM before MOD", {{0, "Extended Module: "}, {1080, "M.K."}}, {{37, 0x1A}, {58, 4}, {59, 1}}, "XM"},
        {"a tag makes a MOD", {{1080, "8CHN"}}, {{243, 0}}, "MOD"},
        {"GMC before the 15-sample test", {}, {{5, 50}, {7, 64}, {243, 14}, {470, 1}}, "GMC"},
        {"15 samples", {}, {{7, 100}, {43, 50}, {45, 64}, {470, 1}}, "M15"},
        {"nothing", {}, {{7, 100}}, nullptr},
    };
    for (const Case& c : cases) {
        zt_test::ModuleBytes b;
        b.reserve(XModule::IdentifyBufferSize);
        for (const auto& t : c.texts)
            b.text(t.first, t.second);
        for (const auto& v : c.bytes)
            b.u8(v.first, v.second);
        const char* id = XModule::identifyModule(b.bytes.data(), (zp_uint32)b.bytes.size());
        // A null want means that no reader may claim the buffer.
        if (c.want) {
            EXPECT_STREQ(id, c.want) << c.what;
        } else {
            EXPECT_EQ(id, nullptr) << c.what;
        }
    }
}
