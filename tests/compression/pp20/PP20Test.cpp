#include "support/ArchiveTestSupport.h"
#include "support/PackWriters.h"

#include "pp20/DecompressorPP20.h"
#include "pp20/PP20.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;

namespace {

// Our decruncher's output, empty on failure.
Bytes decrunch(const Bytes& file)
{
    zp_ubyte* out = nullptr;
    const zp_uint32 n = PP20::decompress(file.data(), (zp_uint32)file.size(), out);
    std::unique_ptr<zp_ubyte[]> owned(out);
    if (n == 0) {
        EXPECT_EQ(out, nullptr);
        return Bytes();
    }
    return Bytes(out, out + n);
}

class PowerPacker : public ArchiveTest
{
protected:
    // The outside decoder's reading of a packed file, when it is installed.
    bool outside(const Bytes& packed, Bytes& result)
    {
        if (!haveProgram("unar"))
            return false;
        const std::string path = input("outside.pp", packed);
        return runCapture("unar -q -o - " + shellQuoted(path) + " 2>/dev/null", result);
    }
};

} // namespace

TEST_F(PowerPacker, EachEfficiencyTableAndSkipCount)
{
    const unsigned char tables[5][4] = {{9, 9, 9, 9}, {9, 10, 10, 10}, {9, 10, 11, 11}, {9, 10, 12, 12}, {9, 10, 12, 13}};
    const Bytes module = makeModule(60000);
    for (const auto& table : tables) {
        for (int skip : {0, 5, 8, 13, 255}) {
            zt_pack::PPOptions options;
            std::memcpy(options.table, table, 4);
            options.skipBits = skip;
            const Bytes packed = zt_pack::packPP20(module, options);
            ASSERT_TRUE(PP20::isCompressed(packed.data(), (zp_uint32)packed.size()));
            EXPECT_TRUE(decrunch(packed) == module) << "table " << (int)table[3] << " skip " << skip;
            if (skip == 0) {
                Bytes reference;
                if (outside(packed, reference)) {
                    EXPECT_TRUE(reference == module) << "the packer is wrong for table " << (int)table[3];
                }
            }
        }
    }
}

// Runs of one byte are matches of offset 0; a file of literals only ends
// with a literal run that fills the output.
TEST_F(PowerPacker, OffsetZeroMatchesAndLiteralRuns)
{
    Bytes runs(5000, 'a');
    runs.insert(runs.end(), 3000, 'b');
    const Bytes packed = zt_pack::packPP20(runs);
    EXPECT_LT(packed.size(), 1000u);   // two matches of offset 0
    EXPECT_TRUE(decrunch(packed) == runs);
    Bytes reference;
    if (outside(packed, reference)) {
        EXPECT_TRUE(reference == runs);
    }

    zt_pack::PPOptions literal;
    literal.literalsOnly = true;
    const Bytes text = textBytes(777);
    EXPECT_TRUE(decrunch(zt_pack::packPP20(text, literal)) == text);
    EXPECT_TRUE(decrunch(zt_pack::packPP20(Bytes{42}, literal)) == Bytes{42});
}

TEST_F(PowerPacker, HeaderChecks)
{
    const Bytes good = zt_pack::packPP20(makeModule(3000));
    Bytes table = good;
    table[7] = 14;   // 09 0A 0C 0E: no packer wrote it
    EXPECT_FALSE(PP20::isCompressed(table.data(), (zp_uint32)table.size()));
    EXPECT_TRUE(PP20::checkEfficiency(good.data() + 4));
    EXPECT_FALSE(PP20::checkEfficiency(table.data() + 4));

    Bytes fourteen = {'P', 'P', '2', '0', 9, 9, 9, 9, 1, 2, 0, 0, 1, 0};
    EXPECT_TRUE(decrunch(fourteen).empty());
    Bytes eighteen = {'P', 'P', '2', '0', 9, 9, 9, 9, 1, 2, 3, 4, 5, 6, 0, 0, 1, 0};
    EXPECT_TRUE(decrunch(eighteen).empty());
    Bytes zeroLength = good;
    zeroLength[zeroLength.size() - 4] = zeroLength[zeroLength.size() - 3] = zeroLength[zeroLength.size() - 2] = 0;
    EXPECT_TRUE(decrunch(zeroLength).empty());
    EXPECT_FALSE(PP20::ppDecrunch(nullptr, nullptr, good.data() + 4, 4, 4, 0));

    // A trailer promising 16 MiB from a few bytes: the stream runs dry.
    Bytes promise = good;
    promise[promise.size() - 4] = 0xFF;
    promise[promise.size() - 3] = 0xFF;
    promise[promise.size() - 2] = 0xFF;
    const double start = cpuSeconds();
    EXPECT_TRUE(decrunch(promise).empty());
    EXPECT_LT(cpuSeconds() - start, 1.0);

    // The encrypted variant is of no kind; "PP20" with a foreign table is
    // recognised but fails, leaving nothing.
    Bytes encrypted = good;
    encrypted[1] = 'X';
    Bytes out;
    EXPECT_FALSE(unpack(input("e.pp", encrypted), out));
    Decompressor front{KwString(inputPath("e.pp").c_str())};
    EXPECT_FALSE(front.identify());
    EXPECT_FALSE(unpack(input("t.pp", table), out));
    EXPECT_TRUE(unpack(input("g.pp", good), out, DecompressorBase::HintInstruments));
    EXPECT_TRUE(tempFiles().empty());
}

// A source larger than any PowerPacker file is not read at all.
TEST_F(PowerPacker, HugeSourceIsRefused)
{
    const std::string path = input("huge.pp", zt_pack::packPP20(makeModule(3000)));
    ASSERT_EQ(truncate(path.c_str(), (off_t)DecompressorPP20::MaxSourceBytes + 4), 0);
    Bytes out;
    EXPECT_FALSE(unpack(path, out));
}

// Damaged and cut streams fail or decode; they never read or write outside.
TEST_F(PowerPacker, DamagedStreams)
{
    const Bytes packed = zt_pack::packPP20(makeModule(20000));
    uint32_t seed = 7;
    for (int i = 0; i < 300; i++) {
        Bytes damaged = packed;
        seed = seed * 1664525u + 1013904223u;
        damaged[8 + (seed >> 8) % (damaged.size() - 12)] ^= (unsigned char)(1u << (seed >> 29));
        decrunch(damaged);
    }
}
