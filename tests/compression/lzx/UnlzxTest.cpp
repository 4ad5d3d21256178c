#include "support/ArchiveTestSupport.h"
#include "support/PackWriters.h"

#include "lzx/DecompressorLZX.h"
#include "lzx/unlzx.h"

#include <gtest/gtest.h>


using namespace zt_test;
using zt_pack::LzxGroup;
using zt_pack::LzxMember;

namespace {

class LzxKind : public ArchiveTest
{
protected:
    // The outside decoder's copy of one member, when unar is installed.
    bool outside(const std::string& archive, const std::string& member, Bytes& result)
    {
        if (!haveProgram("unar"))
            return false;
        return runCapture("unar -q -o - " + shellQuoted(archive) + " " + shellQuoted(member) + " 2>/dev/null", result);
    }
};

// Decodes one packed group through the raw-stream entry.
bool decodeGroup(const Bytes& packed, const std::vector<Bytes>& members, Bytes& out)
{
    std::vector<zp_uint32> lengths;
    size_t total = 0;
    for (const Bytes& m : members) {
        lengths.push_back((zp_uint32)m.size());
        total += m.size();
    }
    out.assign(total, 0);
    return Unlzx::decodeGroup(packed.data(), (zp_uint32)packed.size(), lengths.data(), (int)lengths.size(),
                              out.data());
}

} // namespace

// Block types 1, 2 and 3 (aligned offsets), the repeat offset and long
// matches; the packer is checked by unar first.
TEST_F(LzxKind, BlockTypesAgainstAnOutsideDecoder)
{
    const Bytes module = makeModule(200000);
    for (const std::vector<int>& types : {std::vector<int>{2}, std::vector<int>{3}, std::vector<int>{2, 1, 3, 1}}) {
        LzxGroup g;
        g.members = {{"mod.test", module}};
        g.blockTypes = types;
        g.blockSize = 40000;
        const std::string path = input("t.lzx", zt_pack::writeLzx({g}));
        Bytes reference;
        if (outside(path, "mod.test", reference)) {
            ASSERT_TRUE(reference == module) << "the packer is wrong for block type " << types.back();
        }
        Bytes out;
        ASSERT_TRUE(unpack(path, out)) << "block types from " << types[0];
        EXPECT_TRUE(out == module);
    }
}

TEST_F(LzxKind, MembersAndGroups)
{
    const Bytes text = textBytes(30000), module = makeModule(50000, 2), other = makeModule(40000, 3);
    Bytes out;

    // Text then module, in groups of their own.
    LzxGroup a, b;
    a.members = {{"readme", text}};
    b.members = {{"mod.one", module}};
    ASSERT_TRUE(unpack(input("two.lzx", zt_pack::writeLzx({a, b})), out));
    EXPECT_TRUE(out == module);

    // A merged group: the first module ends the walk.
    LzxGroup merged;
    merged.members = {{"readme", text}, {"mod.one", module}, {"mod.two", other}};
    const std::string mergedPath = input("merged.lzx", zt_pack::writeLzx({merged}));
    ASSERT_TRUE(unpack(mergedPath, out));
    EXPECT_TRUE(out == module);
    Bytes reference;
    if (outside(mergedPath, "mod.one", reference)) {
        EXPECT_TRUE(reference == module);
    }

    // Stored members, and a pack mode this reader skips.
    LzxGroup stored, skipped;
    stored.packMode = 0;
    stored.members = {{"readme", text}, {"mod.s", other}};
    ASSERT_TRUE(unpack(input("stored.lzx", zt_pack::writeLzx({stored})), out));
    EXPECT_TRUE(out == other);
    skipped.packMode = 1;
    skipped.members = {{"mod.x", module}};
    ASSERT_TRUE(unpack(input("mode1.lzx", zt_pack::writeLzx({skipped, b})), out));
    EXPECT_TRUE(out == module);

    // No module at all; an empty member is judged on zeros.
    LzxGroup none;
    none.members = {{"empty", Bytes()}, {"readme", text}};
    EXPECT_FALSE(unpack(input("none.lzx", zt_pack::writeLzx({none})), out));
    EXPECT_TRUE(tempFiles().empty());
}

// A header whose CRC is wrong ends the walk, even with a module after it.
TEST_F(LzxKind, BadHeaderCrcEndsTheWalk)
{
    LzxGroup bad, good;
    bad.members = {{"readme", textBytes(1000)}};
    bad.badHeaderCrc = true;
    good.members = {{"mod.one", makeModule(5000)}};
    Bytes out;
    EXPECT_FALSE(unpack(input("crc.lzx", zt_pack::writeLzx({bad, good})), out));
    ASSERT_TRUE(unpack(input("ok.lzx", zt_pack::writeLzx({good})), out));
}

// Damaged member data that still decode (a stored member, a compressed one
// whose CRC-32 the header denies) are a failed unpacking with no output, also
// when an intact module follows the damaged member.
TEST_F(LzxKind, DamagedMembersFail)
{
    const Bytes module = makeModule(20000), other = makeModule(9000, 3);
    // The member headers in order: offset of each within the archive.
    const auto headers = [](const Bytes& archive) {
        std::vector<size_t> at;
        size_t h = 10;
        while (h + 31 <= archive.size()) {
            at.push_back(h);
            const uint32_t packed = archive[h + 6] | archive[h + 7] << 8 | archive[h + 8] << 16 |
                                    (uint32_t)archive[h + 9] << 24;
            h += 31 + archive[h + 30] + archive[h + 14] + packed;
        }
        return at;
    };
    // Changes the data CRC-32 of the member whose header is at h; the header's
    // own CRC is made to match again.
    const auto denyDataCrc = [](Bytes archive, size_t h) {
        archive[h + 22] ^= 0x01;
        const size_t length = 31 + archive[h + 30] + archive[h + 14];
        Bytes entry(length);
        std::copy_n(archive.begin() + (long)h, length, entry.begin());
        entry.at(26) = entry.at(27) = entry.at(28) = entry.at(29) = 0;
        const uint32_t crc = zt_pack::crc32Of(entry);
        for (int b = 0; b < 4; b++)
            archive[h + 26 + b] = (unsigned char)(crc >> (8 * b));
        return archive;
    };

    LzxGroup compressed, stored, next, merged;
    compressed.members = {{"mod.one", module}};
    stored.packMode = 0;
    stored.members = {{"mod.one", module}};
    next.members = {{"mod.two", other}};
    merged.members = {{"readme", textBytes(3000)}, {"mod.one", module}};
    const Bytes packed = zt_pack::writeLzx({compressed, next});
    const Bytes plain = zt_pack::writeLzx({stored, next});
    const Bytes group = zt_pack::writeLzx({merged});
    Bytes out;
    for (const Bytes& intact : {packed, plain, group})
        ASSERT_TRUE(unpack(input("intact.lzx", intact), out));

    Bytes plainData = plain;
    const size_t first = headers(plain)[0];
    plainData[first + 31 + 7 + 5000] ^= 0x10;   // sample data, past the module's head
    const struct
    {
        const char* name;
        Bytes bytes;
    } cases[] = {{"compressed", denyDataCrc(packed, headers(packed)[0])},
                 {"stored", plainData},
                 {"merged text", denyDataCrc(group, headers(group)[0])},
                 {"merged module", denyDataCrc(group, headers(group)[1])}};
    for (const auto& c : cases)
        EXPECT_FALSE(unpack(input("damaged.lzx", c.bytes), out)) << c.name;
    EXPECT_TRUE(tempFiles().empty());
}

// Members that claim more than their data holds fail quickly, without a
// cut-off module.
TEST_F(LzxKind, ClaimsBeyondTheData)
{
    const Bytes module = makeModule(50000);
    LzxGroup g;
    g.members = {{"mod.one", module}};
    Bytes longer = zt_pack::writeLzx({g});
    // The unpacked length at header offset 2 (the header follows the info
    // block), raised to 60 MiB; the header CRC is made to match again.
    const size_t h = 10;
    const uint32_t claim = 60u << 20;
    for (int b = 0; b < 4; b++)
        longer[h + 2 + b] = (unsigned char)(claim >> (8 * b));
    Bytes header(longer.begin() + h, longer.begin() + h + 31 + 7);
    for (int b = 0; b < 4; b++)
        header[26 + b] = 0;
    const uint32_t crc = zt_pack::crc32Of(header);
    for (int b = 0; b < 4; b++)
        longer[h + 26 + b] = (unsigned char)(crc >> (8 * b));

    const double start = cpuSeconds();
    Bytes out;
    EXPECT_FALSE(unpack(input("long.lzx", longer), out));
    if (!std::getenv("ZT_SANITIZED")) {
        EXPECT_LT(cpuSeconds() - start, 1.0);
    }

    // A raw group: bits past the data are a cut-short member.
    const Bytes packed = zt_pack::packLzx(module);
    Bytes decoded;
    EXPECT_TRUE(decodeGroup(packed, {module}, decoded));
    EXPECT_TRUE(decoded == module);
    const Bytes cut(packed.begin(), packed.begin() + (long)packed.size() / 2);
    EXPECT_FALSE(decodeGroup(cut, {module}, decoded));
    EXPECT_FALSE(decodeGroup(packed, {Bytes(module.size() + 100)}, decoded));
    EXPECT_TRUE(tempFiles().empty());
}

TEST(LzxTables, DecodeTables)
{
    zp_uword table[5120];
    // Eight 3-bit codes fill a 7-bit table; all zero lengths do not.
    zp_ubyte aligned[8] = {3, 3, 3, 3, 3, 3, 3, 3};
    EXPECT_EQ(Unlzx::make_decode_table(8, 7, aligned, table, 128), 0);
    zp_ubyte none[8] = {};
    EXPECT_NE(Unlzx::make_decode_table(8, 7, none, table, 128), 0);
    // Over-subscribed and incomplete codes fail.
    zp_ubyte over[20] = {1, 1, 1};
    EXPECT_NE(Unlzx::make_decode_table(20, 6, over, table, 96), 0);
    zp_ubyte under[20] = {1, 2};
    EXPECT_NE(Unlzx::make_decode_table(20, 6, under, table, 96), 0);
    // 256 codes of 8 bits fill the main table without a tree; codes of 13
    // to 16 bits need one.
    std::vector<zp_ubyte> main(768, 0);
    for (int i = 0; i < 256; i++)
        main[i] = 8;
    EXPECT_EQ(Unlzx::make_decode_table(768, 12, main.data(), table, 5120), 0);
    // 255 x 2^-8 + 2^-9 + 2^-10 + ... + 2^-16 + 2^-16 = 1.
    std::vector<zp_ubyte> exact(768, 0);
    for (int i = 0; i < 255; i++)
        exact[i] = 8;
    const zp_ubyte chain[] = {9, 10, 11, 12, 13, 14, 15, 16, 16};
    for (int i = 0; i < 9; i++)
        exact[255 + i] = chain[i];
    EXPECT_EQ(Unlzx::make_decode_table(768, 12, exact.data(), table, 5120), 0);
}

// Damaged groups: any result, never a fault or a hang.
TEST(LzxTables, DamagedStreams)
{
    const Bytes module = makeModule(30000);
    const Bytes packed = zt_pack::packLzx(module, {3, 1, 2}, 8000);
    uint32_t seed = 99;
    Bytes out(module.size());
    for (int i = 0; i < 300; i++) {
        Bytes damaged = packed;
        seed = seed * 1664525u + 1013904223u;
        damaged[(seed >> 8) % damaged.size()] ^= (unsigned char)(1u << (seed >> 29));
        const zp_uint32 length = (zp_uint32)module.size();
        Unlzx::decodeGroup(damaged.data(), (zp_uint32)damaged.size(), &length, 1, out.data());
    }
}
