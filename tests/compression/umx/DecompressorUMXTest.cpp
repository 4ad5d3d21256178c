#include "support/ArchiveTestSupport.h"

#include "umx/DecompressorUMX.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zt_test;

namespace {

// A package: its signature, filler that no LHA header reads, and the text
// `tag` at file offset `at`.
Bytes package(size_t at, const std::string& tag, size_t size = 3000)
{
    Bytes b(size, 0x11);
    const unsigned char sig[4] = {0xC1, 0x83, 0x2A, 0x9E};
    std::memcpy(b.data(), sig, 4);
    std::memcpy(b.data() + at, tag.data(), tag.size());
    return b;
}

int find(const Bytes& b, int scanned = 1500)
{
    return DecompressorUMX::findModule(b.data(), scanned < (int)b.size() ? scanned : (int)b.size());
}

} // namespace

TEST(UmxKind, SignaturesAndTheirOffsets)
{
    struct Case
    {
        size_t at;
        const char* tag;
        int start;
    };
    const Case cases[] = {
        {100, "Extended Module:", 100}, {60, "IMPM", 60},    {100, "SCRM", 56},   {45, "SCRM", 1},
        {44, "SCRM", -1},               {1081, "M.K.", 1},   {1496, "M.K.", 416}, {1497, "M.K.", -1}, {1080, "M.K.", -1},
        {1300, "M!K!", -1},             {1497, "IMPM", -1},  {1496, "IMPM", 1496},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find(package(c.at, c.tag)), c.start) << c.tag << " at " << c.at;

    // The lowest signature offset wins, not the module that starts first.
    Bytes both = package(100, "SCRM");
    std::memcpy(both.data() + 60, "IMPM", 4);
    EXPECT_EQ(find(both), 60);
    // A signature must lie wholly within the bytes read.
    EXPECT_EQ(find(package(1490, "Extended Module:")), -1);
}

class UmxUnpack : public ArchiveTest
{
};

TEST_F(UmxUnpack, CopiesFromTheModuleToTheEnd)
{
    const Bytes module = makeModule(150000);
    const Bytes trailer = textBytes(777);
    // One buffer written in place: gcc 12 takes inserts behind a short
    // vector for out-of-bounds copies.
    Bytes withModule = package(0, "", 200 + module.size() + trailer.size());
    std::memcpy(withModule.data() + 200, module.data(), module.size());
    std::memcpy(withModule.data() + 200 + module.size(), trailer.data(), trailer.size());
    Bytes out;
    ASSERT_TRUE(unpack(input("song.umx", withModule), out, DecompressorBase::HintModules));
    EXPECT_TRUE(out == Bytes(withModule.begin() + 200, withModule.end()));

    EXPECT_FALSE(unpack(input("none.umx", package(500, "M!K!")), out));
    EXPECT_TRUE(tempFiles().empty());
}
