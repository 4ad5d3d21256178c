/*
 * Exercises XMFile on temporary files, /dev/full and an in-memory file: byte order, short reads,
 * write buffering, the sticky error, base offsets and path helpers. Tests that read back what they
 * wrote keep the XMFile in an inner block, so that it is destroyed and its buffer written out
 * before TempFile reads the bytes. Many expected positions turn on a write buffer of 16384 bytes.
 * The last test checks the endian readers on plain memory.
 */
#include "XMFile.h"

#include "support/MemoryFile.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zt_test::TempFile;

namespace {

std::vector<unsigned char> bytes(const std::string& s)
{
    return std::vector<unsigned char>(s.begin(), s.end());
}

} // namespace

TEST(XMFile, TypedReadsAreLittleEndianAndNeverPartial)
{
    TempFile tmp;
    ASSERT_TRUE(tmp.write({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}));
    XMFile f(tmp.path());
    ASSERT_TRUE(f.isOpen());
    EXPECT_FALSE(f.isOpenForWriting());
    EXPECT_EQ(f.size(), 7u);
    EXPECT_EQ(f.readByte(), 0x01);
    EXPECT_EQ(f.readWord(), 0x0302);
    // Offset 5 of 7 leaves only 06 07, half a dword, so the read must give 0 and not 0x0706.
    f.seek(5);
    EXPECT_EQ(f.readDword(), 0u) << "two bytes before the end give no half value";
    f.seek(0);
    EXPECT_EQ(f.readDword(), 0x04030201u);
    // The 9s show that readWords() stores zeros for words it cannot fill instead of leaving the
    // old values. Reading resumes at offset 4, after the dword.
    zp_uword words[3] = {9, 9, 9};
    f.readWords(words, 3);   // 05 06, then one byte left
    EXPECT_EQ(words[0], 0x0605);
    EXPECT_EQ(words[1], 0);
    EXPECT_EQ(words[2], 0);
    EXPECT_TRUE(f.isEOF());
}

TEST(XMFile, FailedOpenReadsNothing)
{
    XMFile f("/nonexistent/dir/file.xm");
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.readDword(), 0u);
    EXPECT_EQ(f.size(), 0u);
    EXPECT_FALSE(XMFile::exists("/nonexistent/dir/file.xm"));
}

TEST(XMFile, BufferedWritesReachTheFileInOrder)
{
    TempFile tmp;
    {
        XMFile f(tmp.path(), true);
        ASSERT_TRUE(f.isOpenForWriting());
        std::vector<unsigned char> hundred(100, 'a');
        EXPECT_EQ(f.write(hundred.data(), 1, 100), 100);
        EXPECT_EQ(f.pos(), 0u) << "buffered bytes are not counted in pos()";
        // Tops the buffer up to exactly 16384 bytes, so pos() jumps from 0 to 16384 without a
        // flush being asked for.
        std::vector<unsigned char> full(16384 - 100, 'b');
        EXPECT_EQ(f.write(full.data(), 1, (int)full.size()), (int)full.size());
        EXPECT_EQ(f.pos(), 16384u) << "a full buffer is written out at once";
        std::vector<unsigned char> exact(16384, 'c');
        EXPECT_EQ(f.write(exact.data(), 1, 16384), 16384);
        EXPECT_EQ(f.pos(), 32768u);
        // Three bytes stay pending here. The next write is one byte larger than the buffer and
        // bypasses it, so the pending bytes must go out first or "xyz" would land behind the 'd'
        // block.
        f.writeString("xyz");
        std::vector<unsigned char> big(16385, 'd');
        EXPECT_EQ(f.write(big.data(), 1, 16385), 16385);
        EXPECT_EQ(f.pos(), 32768u + 3 + 16385) << "a large write goes out directly, after the buffer";
        // Closed explicitly, since the result of the final flush could not be checked after the
        // destructor.
        EXPECT_TRUE(f.close());
        EXPECT_FALSE(f.hasError());
    }
    const auto data = tmp.read();
    ASSERT_EQ(data.size(), 32768u + 3 + 16385);
    // The indexes sit on the seams between the writes: 99 and 100 inside the first buffer, 16384
    // at the start of the second.
    EXPECT_EQ(data[99], 'a');
    EXPECT_EQ(data[100], 'b');
    EXPECT_EQ(data[16384], 'c');
    EXPECT_EQ(std::string(data.begin() + 32768, data.begin() + 32771), "xyz");
    EXPECT_EQ(data.back(), 'd');
}

TEST(XMFile, SeekAndSizeWriteOutTheBufferWhereItBelongs)
{
    TempFile tmp;
    {
        XMFile f(tmp.path(), true);
        f.writeString("0123456789");
        // The ten digits must be written at offset 0 before the position moves to 2; "ab" then
        // replaces "23".
        EXPECT_EQ(f.seek(2), 0);
        f.writeString("ab");
        // Measuring must not move the buffered "ab" to the end of the file.
        EXPECT_EQ(f.size(), 10u);
        // Lands at offset 4, right behind "ab", which holds only if size() put the position back:
        // 01, ab, c, 56789.
        f.writeString("c");
    }
    EXPECT_EQ(tmp.read(), bytes("01abc56789"));
}

TEST(XMFile, TypedWritesAreLittleEndian)
{
    TempFile tmp;
    {
        XMFile f(tmp.path(), true);
        f.writeByte(0x11);
        f.writeWord(0x2233);
        f.writeDword(0x44556677);
        const zp_uword w[2] = {0x0102, 0x0304};
        f.writeWords(w, 2);
        const zp_dword d[1] = {0xA0B0C0D0};
        f.writeDwords(d, 1);
    }
    // Seven bytes come from the single values, then four from the two words and four from the
    // dword, with no padding in between.
    EXPECT_EQ(tmp.read(), (std::vector<unsigned char>{0x11, 0x33, 0x22, 0x77, 0x66, 0x55, 0x44, 0x02, 0x01, 0x04,
                                                       0x03, 0xD0, 0xC0, 0xB0, 0xA0}));
}

// A full disk: every failure path sets the sticky error instead of aborting
// or passing silently.
TEST(XMFile, WriteFailuresSetAStickyError)
{
    if (!XMFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    {
        XMFile f("/dev/full", true);
        ASSERT_TRUE(f.isOpen());
        f.writeDword(1);             // buffered: no error yet
        EXPECT_FALSE(f.hasError());
        EXPECT_FALSE(f.close());     // the flush fails
        EXPECT_TRUE(f.hasError());
        f.writeByte(1);              // after close: still failing, no crash
        EXPECT_TRUE(f.hasError());
    }
    {
        XMFile f("/dev/full", true);
        // More than the 16384-byte buffer, so the write goes straight to the device and its own
        // return value shows the failure.
        std::vector<unsigned char> big(20000, 1);
        EXPECT_LT(f.write(big.data(), 1, (int)big.size()), 20000);
        EXPECT_TRUE(f.hasError());
    }
    {
        XMFile f("/dev/full", true);
        std::vector<unsigned char> block(16384, 1);
        f.write(block.data(), 1, 16384);   // fills the buffer, written out at once
        EXPECT_TRUE(f.hasError());
    }
    {
        XMFile f("/dev/full", true);
        // Only three bytes are pending, so nothing has failed until seek() has to write them out.
        f.writeString("abc");
        f.seek(0);                         // its flush fails
        EXPECT_TRUE(f.hasError());
    }
    {
        XMFile f("/nonexistent/dir/out.xm", true);
        EXPECT_FALSE(f.isOpen());
        f.writeWord(7);
        EXPECT_TRUE(f.hasError());
    }
}

TEST(XMFile, BaseOffsetCountsFromTheEmbeddedStart)
{
    std::vector<unsigned char> data(1200);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (unsigned char)i;
    zt_test::MemoryFile f(data);
    // The offset helpers subtract 1000: position 1100 reads as 100 and the size of 1200 as 200.
    // pos() and seek() stay absolute.
    f.baseOffset = 1000;
    f.seek(1100);
    EXPECT_EQ(f.posWithBaseOffset(), 100u);
    EXPECT_EQ(f.sizeWithBaseOffset(), 200u);
    EXPECT_EQ(f.seekWithBaseOffset(0), 0);
    EXPECT_EQ(f.pos(), 1000u);
    // The fill pattern wraps at 256, so the byte at 1000 is 1000 - 3 * 256 = 232.
    EXPECT_EQ(f.readByte(), (zp_ubyte)1000);
}

TEST(XMFile, FileNamesExistsAndRemove)
{
    XMFile a("songs/demo.xm");
    EXPECT_STREQ(a.getFileNameASCII(), "demo.xm");
    EXPECT_STREQ(a.getFileName(), "songs/demo.xm");
    XMFile b("demo.xm");
    EXPECT_STREQ(b.getFileNameASCII(), "demo.xm");

    std::string path;
    {
        TempFile tmp;
        path = tmp.path();
        EXPECT_TRUE(XMFile::exists(tmp.path()));
        EXPECT_TRUE(XMFile::remove(tmp.path()));
        EXPECT_FALSE(XMFile::exists(tmp.path()));
        // A second remove() finds no file and must report that.
        EXPECT_FALSE(XMFile::remove(tmp.path()));
    }
}

TEST(Endian, WordsAndDwords)
{
    // The leading byte moves the tested values to b + 1, one byte off the start of the array.
    const unsigned char b[5] = {0x00, 0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(BigEndian::GET_DWORD(b + 1), 0x12345678u) << "any alignment";
    EXPECT_EQ(LittleEndian::GET_DWORD(b + 1), 0x78563412u);
    EXPECT_EQ(BigEndian::GET_WORD(b + 1), 0x1234);
    EXPECT_EQ(LittleEndian::GET_WORD(b + 1), 0x3412);
}
