/*
 * Checks the byte layout and the failure behaviour of TXMPattern's pattern and track files by
 * saving to a temporary file, comparing bytes at fixed offsets and loading again. On disk a cell
 * takes five bytes, in memory two plus two for each effect slot, so file offsets multiply by 5 and
 * offsets into patdata by 6 or 8. Malformed and shortened inputs are built by hand with fileHeader
 * and patternFile. Refused loads run on a pattern filled beforehand, to show that it keeps its old
 * size and cells.
 */
#include "module/XModule.h"

#include "support/NativeFormatsSupport.h"
#include "support/FileSizeLimit.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zt_formats;
using zt_test::FileSizeLimit;
using zt_test::TempFile;

namespace {

// Both words go out low byte first and unchecked, so values the reader refuses can be built too:
// 257 rows become the bytes 1, 1.
Bytes fileHeader(int version, int rows)
{
    return {(unsigned char)version, (unsigned char)(version >> 8), (unsigned char)rows, (unsigned char)(rows >> 8)};
}

// A pattern file of rows x 32 cells, with its XM cells given per (row, channel).
Bytes patternFile(int rows, std::vector<std::vector<unsigned char>> cells = {})
{
    Bytes b = fileHeader(1, rows);
    b.resize(4 + rows * 160, 0);
    for (size_t i = 0; i < cells.size(); i++) {
        const auto& c = cells[i]; // row, channel, 5 bytes
        // The first two bytes of an entry only address the cell: row 99, channel 31 gives (99 * 32
        // + 31) * 5 + 4 = 15999, the last cell of a 100-row file.
        std::copy(c.begin() + 2, c.end(), b.begin() + 4 + (c[0] * 32 + c[1]) * 5);
    }
    return b;
}

} // namespace

TEST(PatternFile, WritesUnpackedXMCells)
{
    TXMPattern p;
    makePattern(p, 64, 32);
    setCell(p, 0, 0, 121, 0, {});
    // Volume 128 moves from its effect slot into the volume byte: 128 * 64 / 255 = 32, plus 0x10
    // makes the 0x30 expected below. In the next cell 255 gives 64 and so 0x50.
    setCell(p, 1, 3, 49, 2, {{0x0C, 128}, {0x0F, 0x06}});
    setCell(p, 63, 31, 96, 1, {{0x0C, 255}, {0, 0}});
    TempFile out(".xp");
    ASSERT_TRUE(p.saveExtendedPattern(out.path()));
    const Bytes b = out.read();
    ASSERT_EQ(b.size(), 4u + 64 * 32 * 5);
    EXPECT_EQ(le16(b, 0), 1u);
    EXPECT_EQ(le16(b, 2), 64u);
    EXPECT_EQ(Bytes(b.begin() + 4, b.begin() + 9), (Bytes{97, 0, 0, 0, 0}));
    const size_t at = 4 + (1 * 32 + 3) * 5;
    EXPECT_EQ(Bytes(b.begin() + at, b.begin() + at + 5), (Bytes{49, 2, 0x30, 0x0F, 0x06}));
    EXPECT_EQ(Bytes(b.end() - 5, b.end()), (Bytes{96, 1, 0x50, 0, 0}));

    // ... and reads back as the same two slots.
    TXMPattern q;
    makePattern(q, 10, 4);
    ASSERT_TRUE(q.loadExtendedPattern(out.path()));
    EXPECT_EQ(q.rows, 64);
    EXPECT_EQ(q.channum, 32);
    EXPECT_EQ(q.effnum, 2);
    EXPECT_EQ(0, memcmp(q.patdata, p.patdata, p.getDataSize()));

    // A write that does not reach the disk is a failed save.
    EXPECT_FALSE(p.saveExtendedPattern("/nonexistent/x.xp"));
    TempFile full(".xp");
    // Set up after the writes that must succeed; with no byte allowed, both writers have to report
    // the failure.
    FileSizeLimit fullDisk(0);
    EXPECT_FALSE(p.saveExtendedPattern(full.path()));
    EXPECT_FALSE(p.saveExtendedTrack(full.path(), 0));
}

TEST(PatternFile, ReaderReplacesRowCountAndRefusesBadHeaders)
{
    TempFile f(".xp");
    ASSERT_TRUE(f.write(patternFile(100, {{99, 31, 12, 0, 0x20, 0, 0}})));
    TXMPattern p;
    makePattern(p, 64, 8);
    ASSERT_TRUE(p.loadExtendedPattern(f.path()));
    EXPECT_EQ(p.rows, 100);
    EXPECT_EQ(p.channum, 32);
    const zp_ubyte* last = p.patdata + (99 * 32 + 31) * 6;
    EXPECT_EQ(last[0], 12);
    EXPECT_EQ(last[2], 0x0C) << "volume byte 0x20 is set volume";
    EXPECT_EQ(last[3], 64);

    for (const Bytes& bad : {fileHeader(2, 64), fileHeader(1, 0), fileHeader(1, 257), Bytes{1}}) {
        Bytes file = bad;
        // The full 64-row body leaves the header as the only reason to refuse; the one-byte entry
        // is then cut back to end inside the header.
        file.resize(4 + 64 * 160, 0);
        if (bad.size() == 1)
            file.resize(1);
        ASSERT_TRUE(f.write(file));
        TXMPattern q;
        makePattern(q, 16, 4);
        q.patdata[0] = 33;
        EXPECT_FALSE(q.loadExtendedPattern(f.path()));
        EXPECT_EQ(q.rows, 16);
        EXPECT_EQ(q.channum, 4);
        EXPECT_EQ(q.patdata[0], 33);
        EXPECT_FALSE(q.loadExtendedTrack(f.path(), 0));
        EXPECT_EQ(q.patdata[0], 33);
    }
    TXMPattern q;
    EXPECT_FALSE(q.loadExtendedPattern("/nonexistent/x.xp"));

    // A file shorter than it announces loads with the missing cells empty.
    Bytes shortFile = patternFile(4, {{0, 0, 50, 1, 0, 0, 0}});
    // 20 bytes hold the header, three whole cells and one byte of a fourth, all in row 0.
    shortFile.resize(20);
    ASSERT_TRUE(f.write(shortFile));
    ASSERT_TRUE(q.loadExtendedPattern(f.path()));
    EXPECT_EQ(q.rows, 4);
    EXPECT_EQ(q.patdata[0], 50);
    EXPECT_EQ(q.patdata[(3 * 32 + 31) * 6], 0);
}

TEST(TrackFile, LayoutAndChannelRange)
{
    TXMPattern p;
    makePattern(p, 64, 32);
    // Row 0 keeps its second slot empty, which leaves room for the break from channel 4.
    for (int r = 0; r < 64; r++)
        setCell(p, r, 5, 1 + r, 3, {{0, 0}, {r ? 0x01 : 0, r}});
    setCell(p, 0, 4, 0, 0, {{0x03, 0x35}, {0x0D, 0x10}}); // the break is carried into channel 5
    TempFile out(".xt");
    ASSERT_TRUE(p.saveExtendedTrack(out.path(), 5));
    const Bytes b = out.read();
    ASSERT_EQ(b.size(), 4u + 10240);
    EXPECT_EQ(le16(b, 0), 1u);
    EXPECT_EQ(le16(b, 2), 64u);
    EXPECT_EQ(Bytes(b.begin() + 4, b.begin() + 9), (Bytes{1, 3, 0, 0x0D, 0x10}));
    EXPECT_EQ(Bytes(b.begin() + 9, b.begin() + 14), (Bytes{2, 3, 0, 0x01, 1}));
    // 64 rows use 64 * 5 bytes after the header, so everything from byte 324 on must be zero.
    for (size_t i = 324; i < b.size(); i++)
        ASSERT_EQ(b[i], 0) << "at " << i;

    TempFile none(".xt");
    std::remove(none.path());
    EXPECT_FALSE(p.saveExtendedTrack(none.path(), 40));
    EXPECT_FALSE(TempFile::readFile(none.path()).size());
    // The empty result above would also fit an empty file; opening it shows that none was created.
    FILE* check = fopen(none.path(), "rb");
    EXPECT_EQ(check, nullptr) << "no file for a channel out of range";
    if (check)
        fclose(check);
}

TEST(TrackFile, ReaderFillsAndClearsOneChannel)
{
    // 64 rows into a 128-row pattern: rows 64..127 of the channel are cleared.
    TXMPattern src;
    makePattern(src, 64, 32);
    for (int r = 0; r < 64; r++)
        setCell(src, r, 0, 1 + r, 1, {{0x0C, 255}, {0x0F, 3}});
    TempFile t64(".xt");
    ASSERT_TRUE(src.saveExtendedTrack(t64.path(), 0));

    TXMPattern big;
    makePattern(big, 128, 4, 3);
    for (int r = 0; r < 128; r++) {
        // Filled beforehand so that overwritten, cleared and untouched bytes can be told apart.
        setCell(big, r, 2, 60, 9, {{0x0A, 1}, {0x0A, 2}, {0x0A, 3}});
        setCell(big, r, 1, 61, 8, {{0x0A, 1}});
    }
    ASSERT_TRUE(big.loadExtendedTrack(t64.path(), 2));
    EXPECT_EQ(big.rows, 128);
    EXPECT_EQ(big.channum, 4);
    const zp_ubyte* c0 = big.patdata + (0 * 4 + 2) * 8;
    EXPECT_EQ((Bytes{c0[0], c0[1], c0[2], c0[3], c0[4], c0[5], c0[6], c0[7]}),
              (Bytes{1, 1, 0x0C, 255, 0x0F, 3, 0x0A, 3}))
        << "the third slot stays as it was";
    const zp_ubyte* c64 = big.patdata + (64 * 4 + 2) * 8;
    EXPECT_EQ((Bytes(c64, c64 + 8)), Bytes(8, 0));
    EXPECT_EQ(big.patdata[(100 * 4 + 1) * 8], 61) << "other channels untouched";

    // 128 rows into a 64-row pattern: the first 64 are used.
    TXMPattern tall;
    makePattern(tall, 128, 2);
    for (int r = 0; r < 128; r++)
        setCell(tall, r, 1, 1 + r % 96, 2, {});
    TempFile t128(".xt");
    ASSERT_TRUE(tall.saveExtendedTrack(t128.path(), 1));
    // The track was saved from channel 1 and goes into channel 7: the caller's channel decides
    // where it lands.
    TXMPattern small;
    makePattern(small, 64, 8);
    ASSERT_TRUE(small.loadExtendedTrack(t128.path(), 7));
    for (int r = 0; r < 64; r++)
        ASSERT_EQ(small.patdata[(r * 8 + 7) * 6], 1 + r % 96);
}
