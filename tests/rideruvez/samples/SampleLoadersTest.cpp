/*
 * Feeds small hand-made byte streams to XModule's sample decoder and compares the decoded values,
 * the success flag and the file position left behind. BitWriter and itBlock make packed input, and
 * load runs the decoder on a buffer with one spare element that must stay untouched. The tests go
 * from plain and delta data through the IT, MDL and ADPCM packings, with short and broken input
 * among them. The last two work one level up, where the module allocates the memory and picks the
 * flags by sample type.
 */
#include "module/XModule.h"

#include "support/MemoryFile.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using zt_test::MemoryFile;
typedef std::vector<unsigned char> Bytes;

namespace {

// Least significant bit first, as the IT and MDL packers store them.
struct BitWriter
{
    Bytes bytes;
    size_t bit = 0;
    // Appends the low n bits of the value and ignores higher ones, so n may be at most 32. Three
    // calls of put(1, 9) set bits 0, 9 and 18 and give the bytes 01 02 04 00; the last byte is
    // there because 27 bits were written.
    void put(zp_uint32 value, int n)
    {
        for (int i = 0; i < n; i++, bit++) {
            if (bit / 8 >= bytes.size())
                bytes.push_back(0);
            if (value & (1u << i))
                bytes[bit / 8] |= (unsigned char)(1 << (bit % 8));
        }
    }
};

// One IT block: its byte count, then its bytes.
Bytes itBlock(const Bytes& data)
{
    Bytes b(2 + data.size());
    // The count is 16 bits, low byte first, and does not include its own two bytes.
    b[0] = (unsigned char)data.size();
    b[1] = (unsigned char)(data.size() >> 8);
    std::copy(data.begin(), data.end(), b.begin() + 2);
    return b;
}

// The size is in bytes of the file, the length in samples. T must agree with the flags: a 16-bit
// type exactly when SampleData16Bit is set, otherwise the decoder's idea of the buffer is wrong.
template <typename T>
std::vector<int> load(const Bytes& file, unsigned size, unsigned length, int flags, bool* ok = nullptr,
                      unsigned* endPos = nullptr)
{
    MemoryFile f(file);
    // The extra element and the fill value make a write just past the end visible; samples the
    // decoder leaves out would also show as 0x55.
    std::vector<T> out(length + 1, (T)0x55);
    const bool result = XModule::loadSample(f, out.data(), size, length, flags);
    if (ok)
        *ok = result;
    if (endPos)
        *endPos = f.pos();
    EXPECT_EQ(out[length], (T)0x55) << "written past the sample";
    return std::vector<int>(out.begin(), out.begin() + length);
}

} // namespace

TEST(LoadSample, PlainEncodings)
{
    typedef std::vector<int> V;
    EXPECT_EQ(load<zp_sbyte>({0x00, 0x80, 0xFF}, 3, 3, XModule::SampleDataUnsigned), (V{-128, 0, 127}));
    // Differences add up from zero: 1, 2, 3, and 0xFE as -2 leads back to 1.
    EXPECT_EQ(load<zp_sbyte>({1, 1, 1, 0xFE}, 4, 4, XModule::SampleDataDelta), (V{1, 2, 3, 1}));
    // The sum comes before the shift to signed: 0x80 and 0x81 become 0 and 1. Shifting the stored
    // bytes first would give 0 and -127.
    EXPECT_EQ(load<zp_sbyte>({0x80, 0x01}, 2, 2, XModule::SampleDataDelta | XModule::SampleDataUnsigned),
              (V{0x80 - 128, 0x81 - 128}));
    const int be = XModule::SampleData16Bit | XModule::SampleDataBigEndian;
    EXPECT_EQ(load<zp_sword>({0x00, 0x10, 0x00, 0x10}, 4, 2, be | XModule::SampleDataDelta), (V{16, 32}));
    EXPECT_EQ(load<zp_sword>({0x34, 0x12, 0xFF, 0xFF}, 4, 2, XModule::SampleData16Bit), (V{0x1234, -1}));
    EXPECT_EQ(load<zp_sword>({0x00, 0x00, 0xFF, 0xFF}, 4, 2, XModule::SampleData16Bit | XModule::SampleDataUnsigned),
              (V{-0x8000, 0x7FFF}));
    // Byte differences come undone before the byte order: 01 01 01 01 -> 01 02 03 04.
    EXPECT_EQ(load<zp_sword>({1, 1, 1, 1}, 4, 2, XModule::SampleData16Bit | XModule::SampleDataByteDelta),
              (V{0x0201, 0x0403}));
}

TEST(LoadSample, PlainDataShorterOrLongerThanTheSample)
{
    typedef std::vector<int> V;
    unsigned end = 0;
    // Fewer bytes than samples: the rest is zero (and deltas carry the last value on).
    EXPECT_EQ(load<zp_sbyte>({5, 6, 7, 8}, 2, 4, 0, nullptr, &end), (V{5, 6, 0, 0}));
    // Just the two bytes named by the size are read, although the file has more.
    EXPECT_EQ(end, 2u);
    EXPECT_EQ(load<zp_sbyte>({5, 1}, 2, 4, XModule::SampleDataDelta), (V{5, 6, 6, 6}));
    // The file ends early.
    EXPECT_EQ(load<zp_sword>({1, 0, 2}, 6, 3, XModule::SampleData16Bit), (V{1, 2, 0}));
    // More bytes than the sample takes: skipped, never written.
    EXPECT_EQ(load<zp_sbyte>({1, 2, 3, 4, 5, 6}, 5, 2, 0, nullptr, &end), (V{1, 2}));
    // The surplus bytes are passed over, so the next sample in a file starts at the right place.
    EXPECT_EQ(end, 5u);
}

// 8-bit blocks start at a width of 9 bits and 16-bit blocks at 17. The first packing sums the
// stored values once, the second sums the result again: 1, 1, 1 becomes 1, 2, 3 and then 1, 3, 6.
// The size is 0 because the blocks carry their own counts.
TEST(LoadSample, IT214And215Accumulate)
{
    BitWriter w;
    for (int i = 0; i < 3; i++)
        w.put(1, 9);
    const Bytes file = itBlock(w.bytes);
    typedef std::vector<int> V;
    bool ok = false;
    EXPECT_EQ(load<zp_sbyte>(file, 0, 3, XModule::SampleDataITPacked, &ok), (V{1, 2, 3}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(load<zp_sbyte>(file, 0, 3, XModule::SampleDataIT215Packed, &ok), (V{1, 3, 6}));
    EXPECT_TRUE(ok);

    BitWriter w16;
    w16.put(0xFFFF, 17);   // -1
    w16.put(3, 17);
    EXPECT_EQ(load<zp_sword>(itBlock(w16.bytes), 0, 2, XModule::SampleDataITPacked | XModule::SampleData16Bit, &ok),
              (V{-1, 2}));
    EXPECT_TRUE(ok);
}

TEST(LoadSample, ITWidthChanges)
{
    BitWriter w;
    // In 9-bit mode the top bit marks a change and the low byte plus one is the new width: 3 + 1 =
    // 4.
    w.put(0x100 | 3, 9);   // width 9 -> 4
    w.put(0xF, 4);         // -1
    // At this width the top bit alone is the change mark, so -8 cannot be stored as a value.
    w.put(0x8, 4);         // change: three bits follow
    w.put(6, 3);           // x + 1 = 7 is not below 4: width 8
    w.put(0x90, 8);        // -112 (124..131 would change the width)
    w.put(124, 8);         // border 123: v - border = 1 is below 8: width 1
    w.put(0, 1);           // 0
    w.put(1, 1);           // change, three bits
    w.put(7, 3);           // 8 is not below 1: width 9
    w.put(0x40, 9);
    typedef std::vector<int> V;
    bool ok = false;
    // Width changes yield no samples. The four values -1, -112, 0 and 64 add up to -1, -113, -113
    // and -49.
    EXPECT_EQ(load<zp_sbyte>(itBlock(w.bytes), 0, 4, XModule::SampleDataITPacked, &ok), (V{-1, -113, -113, -49}));
    EXPECT_TRUE(ok);
}

TEST(LoadSample, ITBlocksOf32768SamplesEachWithItsOwnState)
{
    BitWriter a, b;
    a.put(5, 9);   // then the block runs out of bits: zeros
    b.put(3, 9);
    Bytes file = itBlock(a.bytes);
    const Bytes second = itBlock(b.bytes);
    file.insert(file.end(), second.begin(), second.end());
    // A byte behind the second block that must stay unread: the final position is one short of the
    // file's size.
    file.push_back(0xEE);
    MemoryFile f(file);
    std::vector<zp_sbyte> out(40000);
    ASSERT_TRUE(XModule::loadSample(f, out.data(), 0, 40000, XModule::SampleDataITPacked));
    EXPECT_EQ(out[0], 5);
    // A block that runs out of bits is no failure. The zeros read in its place are differences, so
    // the last sum of 5 holds to the end of the block.
    EXPECT_EQ(out[32767], 5);
    EXPECT_EQ(out[32768], 3) << "fresh accumulators in the second block";
    EXPECT_EQ(out[39999], 3);
    EXPECT_EQ(f.pos(), file.size() - 1);
}

TEST(LoadSample, BrokenITDataFailsOrGivesZerosButStaysInBounds)
{
    struct Case
    {
        const char* what;
        Bytes file;
        bool ok;
    };
    BitWriter invalid;
    // The low byte 0xFE plus one gives 255, far above the 9 bits an 8-bit block allows.
    invalid.put(0x1FE, 9);   // width 255
    invalid.put(0, 9);
    BitWriter zeroWidth;
    zeroWidth.put(2, 9);
    // Here 0xFF plus one wraps to 0 in a byte, and width 0 is accepted. The sum of 2 then stays
    // put for the remaining samples.
    zeroWidth.put(0x1FF, 9);   // width 0: no bits, value 0 from here on
    Bytes truncated = itBlock(Bytes(10, 0x11));
    // The count still says 10, but 6 bytes follow it.
    truncated.resize(8);
    const Case cases[] = {
        {"invalid width", itBlock(invalid.bytes), false},
        {"width 0", itBlock(zeroWidth.bytes), true},
        {"block cut short", truncated, false},
        {"nothing after the count", {0x04, 0x00}, false},
        {"empty stream", {}, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so a flag that was not set would fail the
        // test.
        bool ok = !c.ok;
        const std::vector<int> v = load<zp_sbyte>(c.file, 0, 100, XModule::SampleDataITPacked, &ok);
        EXPECT_EQ(ok, c.ok) << c.what;
        // After a failure the contents are unspecified here; the check inside load for writes past
        // the end still applies.
        if (c.ok) {
            EXPECT_EQ(v[0], 2) << c.what;
            EXPECT_EQ(v[99], 2) << c.what;
        }
    }
}

// A code starts with a sign bit, then zero bits up to a one choose the range. A one at once is
// followed by three value bits; otherwise the first zero adds 8, each further zero 16, and four
// value bits follow. Sums wrap at 8 bits: 5 + 255 = 260 is stored as 4.
TEST(LoadSample, MDLPacked)
{
    BitWriter w;
    w.put(0, 1), w.put(1, 1), w.put(5, 3);            // +5
    w.put(1, 1), w.put(1, 1), w.put(0, 3);            // stored 0xFF: 5 + 255 = 4
    w.put(0, 1), w.put(0, 1), w.put(0, 1), w.put(1, 1), w.put(3, 4);   // 8 + 16 + 3 = 27: 31
    typedef std::vector<int> V;
    bool ok = false;
    EXPECT_EQ(load<zp_sbyte>(w.bytes, (unsigned)w.bytes.size(), 5, XModule::SampleDataMDLPacked, &ok),
              (V{5, 4, 31, 31, 31}))
        << "samples past the packed bytes repeat the last value";
    EXPECT_TRUE(ok);

    BitWriter w16;
    // In 16-bit data the low byte is stored as it is, and only the high byte is a coded difference
    // added to the one before.
    w16.put(0x34, 8), w16.put(0, 1), w16.put(1, 1), w16.put(2, 3);   // 0x0234
    w16.put(0x01, 8), w16.put(0, 1), w16.put(1, 1), w16.put(1, 3);   // high 2 + 1: 0x0301
    EXPECT_EQ(load<zp_sword>(w16.bytes, (unsigned)w16.bytes.size(), 2,
                             XModule::SampleDataMDLPacked | XModule::SampleData16Bit, &ok),
              (V{0x0234, 0x0301}));
    // A long run of zero bits cannot hang the decoder.
    EXPECT_EQ(load<zp_sbyte>(Bytes(64, 0), 64, 3, XModule::SampleDataMDLPacked, &ok), (V{0, 0, 0}));
}

TEST(LoadSample, ADPCM)
{
    Bytes file(16);
    // The table of 16 differences: 0 to 7, then -8 to -1 as bytes, so the nibble F stands for -1.
    for (int i = 0; i < 16; i++)
        file[i] = (unsigned char)(i < 8 ? i : i - 16);
    file.push_back(0x21);   // +1, +2
    file.push_back(0xF3);   // +3, then the -1 an odd length leaves out
    // Three samples need two packed bytes, so this one must stay unread: the position ends at 16 +
    // 2 = 18.
    file.push_back(0x77);
    typedef std::vector<int> V;
    unsigned end = 0;
    bool ok = false;
    EXPECT_EQ(load<zp_sbyte>(file, 0, 3, XModule::SampleDataADPCM, &ok, &end), (V{1, 3, 6}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(end, 18u) << "the table and two packed bytes";
    // The 16-bit form reads nothing and gives silence.
    EXPECT_EQ(load<zp_sword>(file, 0, 3, XModule::SampleDataADPCM | XModule::SampleData16Bit, &ok, &end),
              (V{0, 0, 0}));
    EXPECT_EQ(end, 0u);
}

// Samples are read back to back from one stream, so a wrong byte count for one would shift those
// behind it. Bit 0x10 of the type selects between the 8-bit and the 16-bit flags passed in.
TEST(LoadModuleSample, AllocatesReadsAndCutsAtTheEndOfTheFile)
{
    auto m = std::make_unique<XModule>();
    m->header.smpnum = 3;
    m->smp[0].samplen = 4;
    m->smp[1].samplen = 2;
    m->smp[1].type = 0x10;
    m->smp[2].samplen = 1000000;   // claims far more than the file holds
    const Bytes data = {1, 1, 1, 1, 0x10, 0x00, 0x10, 0x00, 9, 9, 9};
    // The first sample takes 4 bytes and the second 2 * 2, which leaves 3 of the 11 for the third.
    MemoryFile f(data);
    ASSERT_EQ(m->loadModuleSamples(f, XModule::SampleDataDelta, XModule::SampleData16Bit | XModule::SampleDataDelta),
              0);
    EXPECT_EQ(m->smp[0].getSampleValue(3), 4);
    EXPECT_EQ(m->smp[1].getSampleValue(1), 32);
    EXPECT_EQ(m->smp[2].samplen, 3u);
    // The block is sized from the cut length as well, not from the million samples claimed.
    EXPECT_EQ(TXMSample::getPaddedMemSize(m->smp[2].sample), 3u);
    EXPECT_EQ(m->samplePoolCount, 3);
    // An index past the sample table is turned down with an error code.
    EXPECT_EQ(m->loadModuleSample(f, 4096, 0, 0, 0), Results::Corrupt);
}

TEST(LoadModuleSample, FailedDecodeIsMinusSeven)
{
    auto m = std::make_unique<XModule>();
    m->smp[0].samplen = 10;
    // The block's count says 32 bytes, but two follow.
    const Bytes data = {0x20, 0x00, 1, 2};
    MemoryFile f(data);
    EXPECT_EQ(m->loadModuleSample(f, 0, XModule::SampleDataITPacked, 0, 0), Results::Corrupt);
}
