#include "support/ArchiveTestSupport.h"
#include "support/PackWriters.h"

#include "lha/DecompressorLHA.h"
#include "lha/unlha.h"

#include <algorithm>
#include <gtest/gtest.h>


using namespace zt_test;
using zt_pack::LhaMember;

namespace {

class LhaKind : public ArchiveTest
{
protected:
    // lhasa's copy of the archive's members, one after the other.
    bool outside(const std::string& archive, Bytes& result)
    {
        if (!haveProgram("lhasa"))
            return false;
        return runCapture("lhasa pq " + shellQuoted(archive) + " 2>/dev/null", result);
    }

    // Writes the archive, checks the packer with lhasa, then unpacks it.
    bool check(const std::string& name, const std::vector<LhaMember>& members, Bytes& out)
    {
        const std::string path = input(name, zt_pack::writeLha(members));
        Bytes all, reference;
        bool checkable = true;
        for (const LhaMember& m : members) {
            all.insert(all.end(), m.data.begin(), m.data.end());
            // lhasa has no -lh3- (and unar fails on it): the packer and the
            // decoder can only agree with each other there.
            checkable = checkable && m.method != "-lh3-";
        }
        if (checkable && outside(path, reference)) {
            EXPECT_TRUE(reference == all) << "the packer is wrong for " << name;
        }
        return unpack(path, out);
    }
};

bool rawDecode(int method, const Bytes& packed, const Bytes& expected)
{
    Bytes out(expected.size());
    return CLhaArchive::decodeRaw(method, packed.data(), (zp_uint32)packed.size(), out.data(),
                                  (zp_uint32)out.size()) &&
           out == expected;
}

} // namespace

// Each method in the table, checked by lhasa, decodes to the module.
TEST_F(LhaKind, EveryMethodAgainstAnOutsideDecoder)
{
    const Bytes module = makeModule(70000);
    for (const char* method : {"-lh0-", "-lh3-", "-lh4-", "-lh5-", "-lzs-", "-lz5-", "-lz4-"}) {
        Bytes out;
        ASSERT_TRUE(check("m.lha", {zt_pack::lhaPacked("mod.a", module, method)}, out)) << method;
        EXPECT_TRUE(out == module) << method;
    }
    // -lh3- with stored position lengths; -lz5- starting from the preset window.
    LhaMember stored = zt_pack::lhaPacked("mod.a", module, "-lh3-");
    stored.packed = zt_pack::packLh3(module, true);
    Bytes out;
    ASSERT_TRUE(check("p.lha", {stored}, out));
    EXPECT_TRUE(out == module);
    Bytes preset(13 + module.size(), 7);
    std::copy(module.begin(), module.end(), preset.begin() + 13);
    LhaMember lz5 = zt_pack::lhaPacked("mod.a", preset, "-lz5-");
    lz5.packed = zt_pack::packLz5(preset, true);
    EXPECT_TRUE(rawDecode(7, lz5.packed, preset));
}

// Modules stored at header levels 0 to 2, with and without Unix data.
TEST_F(LhaKind, HeaderLevels)
{
    const Bytes module = makeModule(9000);
    for (int level = 0; level <= 2; level++) {
        for (uint16_t mode : {(uint16_t)0, (uint16_t)0x81A4}) {
            for (const char* method : {"-lh0-", "-lh5-"}) {
                LhaMember m = zt_pack::lhaPacked("mod.a", module, method, level);
                m.unixMode = mode;
                Bytes out;
                ASSERT_TRUE(check("l.lha", {m}, out)) << "level " << level << " mode " << mode << " " << method;
                EXPECT_TRUE(out == module);
            }
        }
    }
}

TEST_F(LhaKind, MembersInOrder)
{
    const Bytes text = textBytes(50000), module = makeModule(20000), other = makeModule(30000, 5);
    Bytes out;
    // A larger text member before a smaller module: the module is found
    // and written at its own size.
    ASSERT_TRUE(check("t.lha", {zt_pack::lhaPacked("read.me", text, "-lh5-"), zt_pack::lhaPacked("mod.a", module, "-lh5-"),
                                zt_pack::lhaPacked("mod.b", other, "-lh5-")},
                      out));
    EXPECT_TRUE(out == module);

    // A method not in the table is skipped by its packed size.
    LhaMember unknown = zt_pack::lhaPacked("mod.x", other, "-lh0-");
    unknown.method = "-lh7-";
    ASSERT_TRUE(unpack(input("u.lha", zt_pack::writeLha({unknown, zt_pack::lhaPacked("mod.a", module, "-lh0-")})), out));
    EXPECT_TRUE(out == module);

    // A Unix directory is not a file; an empty member is not offered.
    LhaMember directory = zt_pack::lhaPacked("songs", other, "-lh0-", 1);
    directory.unixMode = 0x41ED;
    const LhaMember empty = zt_pack::lhaPacked("empty", Bytes(), "-lh0-");
    ASSERT_TRUE(unpack(input("d.lha", zt_pack::writeLha({directory, empty, zt_pack::lhaPacked("mod.a", module, "-lh0-")})),
                       out));
    EXPECT_TRUE(out == module);

    // No module: false, and nothing is written.
    EXPECT_FALSE(unpack(input("n.lha", zt_pack::writeLha({zt_pack::lhaPacked("read.me", text, "-lh5-")})), out));
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(LhaKind, HeaderChecks)
{
    const Bytes module = makeModule(9000);
    Bytes out;
    // A wrong checksum: the first header must be right for the file to be an
    // archive at all; a later one is tolerated when its member does not
    // shrink.
    const LhaMember text = zt_pack::lhaPacked("read.me", textBytes(3000), "-lh5-");
    LhaMember tolerated = zt_pack::lhaPacked("mod.a", module, "-lh5-");
    tolerated.badChecksum = true;
    EXPECT_FALSE(unpack(input("c0.lha", zt_pack::writeLha({tolerated})), out));
    EXPECT_TRUE(unpack(input("c1.lha", zt_pack::writeLha({text, tolerated})), out));
    EXPECT_TRUE(out == module);
    LhaMember shrinking = zt_pack::lhaPacked("mod.a", module, "-lh0-");
    shrinking.badChecksum = true;
    shrinking.claimUnpacked = 100;
    EXPECT_FALSE(unpack(input("c2.lha", zt_pack::writeLha({text, shrinking})), out));

    // The 64 MiB bound of the header: exactly 64 MiB is a valid header, one
    // byte more is not.
    for (uint32_t claim : {67108864u, 67108865u}) {
        LhaMember big = zt_pack::lhaPacked("mod.a", module, "-lh5-");
        big.claimUnpacked = claim;
        const std::string path = input("big.lha", zt_pack::writeLha({big}));
        Decompressor front{KwString(path.c_str())};
        EXPECT_EQ(front.identify(), claim == 67108864u) << claim;
        // Either way the member claims more than its data holds: no module.
        const double start = cpuSeconds();
        EXPECT_FALSE(unpack(path, out));
        if (!std::getenv("ZT_SANITIZED")) {
            EXPECT_LT(cpuSeconds() - start, 1.0);
        }
    }

    EXPECT_FALSE(unpack(input("empty.lha", Bytes()), out));
    EXPECT_FALSE(unpack(input("zero.lha", Bytes(40, 0)), out));
    EXPECT_TRUE(tempFiles().empty());
}

// A level-1 header's packed size counts its extended headers, and they may
// not claim more than it.
TEST_F(LhaKind, ExtendedHeaderSizes)
{
    const Bytes module = makeModule(9000);
    LhaMember m = zt_pack::lhaPacked("mod.a", module, "-lh0-", 1);
    m.unixMode = 0x81A4;
    Bytes archive = zt_pack::writeLha({m, zt_pack::lhaPacked("mod.b", module, "-lh0-")});
    Bytes out;
    ASSERT_TRUE(unpack(input("e.lha", archive), out));
    // Packed size 3 with a 5-byte extended header.
    archive[7] = 3, archive[8] = 0, archive[9] = 0, archive[10] = 0;
    unsigned sum = 0;
    for (unsigned i = 2; i < archive[0] + 2u; i++)
        sum += archive[i];
    archive[1] = (unsigned char)sum;
    EXPECT_FALSE(unpack(input("e2.lha", archive), out));
}

// Cut streams are never offered as modules; damaged ones never fault.
TEST(LhaDecoders, CutAndDamagedStreams)
{
    const Bytes module = makeModule(40000);
    const struct
    {
        int method;
        Bytes packed;
    } streams[] = {{3, zt_pack::packLh3(module)},       {4, zt_pack::packLh5(module, 12)},
                   {5, zt_pack::packLh5(module, 13)},   {6, zt_pack::packLzsAt(module)},
                   {7, zt_pack::packLz5(module)}};
    uint32_t seed = 3;
    for (const auto& s : streams) {
        EXPECT_TRUE(rawDecode(s.method, s.packed, module)) << s.method;
        const Bytes cut(s.packed.begin(), s.packed.begin() + (long)s.packed.size() * 3 / 4);
        EXPECT_FALSE(rawDecode(s.method, cut, module)) << s.method;
        Bytes out(module.size());
        for (int i = 0; i < 100; i++) {
            Bytes damaged = s.packed;
            seed = seed * 1664525u + 1013904223u;
            damaged[(seed >> 8) % damaged.size()] ^= (unsigned char)(1u << (seed >> 29));
            CLhaArchive::decodeRaw(s.method, damaged.data(), (zp_uint32)damaged.size(), out.data(),
                                   (zp_uint32)out.size());
        }
    }
    // -lh1- and -lh2- on arbitrary bytes: the adaptive trees stay whole.
    Bytes noise(5000);
    for (unsigned char& b : noise) {
        seed = seed * 1664525u + 1013904223u;
        b = (unsigned char)(seed >> 24);
    }
    Bytes out(60000);
    for (int method : {1, 2})
        CLhaArchive::decodeRaw(method, noise.data(), (zp_uint32)noise.size(), out.data(), (zp_uint32)out.size());
}

// Damaged member data, stored or compressed, is a failed unpacking with no
// output, also when an intact module follows: the damaged member may have
// been the module.
TEST_F(LhaKind, DamagedMembersFail)
{
    const Bytes module = makeModule(9000), other = makeModule(7000, 4);
    // Byte 5000 of the data lies in the sample data, past what identifies
    // the module.
    const auto flipped = [](Bytes bytes) {
        bytes[5000] ^= 0x10;
        return bytes;
    };
    for (int level = 0; level <= 2; level++) {
        for (const char* method : {"-lh0-", "-lh5-"}) {
            // The header's CRC is that of the data; the stored data differ.
            LhaMember damaged = zt_pack::lhaPacked("mod.a", module, method, level);
            damaged.data = flipped(module);
            Bytes out;
            EXPECT_FALSE(unpack(input("d.lha", zt_pack::writeLha({damaged})), out)) << method << " level " << level;
            EXPECT_FALSE(unpack(input("d2.lha", zt_pack::writeLha({damaged, zt_pack::lhaPacked("mod.b", other, "-lh0-")})),
                                out))
                << method << " level " << level;
        }
    }
    // A damaged text member before the module ends the walk too.
    LhaMember text = zt_pack::lhaPacked("read.me", textBytes(8003), "-lh0-");
    text.data = flipped(text.data);
    Bytes out;
    EXPECT_FALSE(unpack(input("t.lha", zt_pack::writeLha({text, zt_pack::lhaPacked("mod.a", module, "-lh5-")})), out));
    // Intact, the same archive unpacks.
    ASSERT_TRUE(unpack(input("ok.lha", zt_pack::writeLha({zt_pack::lhaPacked("read.me", textBytes(8003), "-lh0-"),
                                                           zt_pack::lhaPacked("mod.a", module, "-lh5-")})),
                       out));
    EXPECT_TRUE(out == module);
    EXPECT_TRUE(tempFiles().empty());
}

// Ordinary files whose first bytes pass the member walk's lenient header
// reading (a length byte, zero sizes, a mismatched checksum it tolerates)
// are not archives: identification asks for the whole header.
TEST_F(LhaKind, IdentificationTakesTheWholeHeader)
{
    // A MOD titled like a real corpus song, its first sample unnamed: the
    // title's first byte reads as a header length, the zeros as sizes.
    ModFile mod("M.K.", 4, 1, {AmigaSample{4000}});
    mod.text(0, "front 1");
    for (size_t i = 20; i < 42; i++)
        mod.bytes[i] = 0;
    // An IT head: "IMPM" then zeros.
    Bytes it(400, 0);
    std::copy_n("IMPM", 4, it.begin());
    const LhaMember member = zt_pack::lhaPacked("mod.a", makeModule(3000), "-lh5-");
    const Bytes archive = zt_pack::writeLha({member});
    // The same archive with one part of the header at a time made wrong.
    const auto withChecksum = [](Bytes b) {
        unsigned sum = 0;
        for (unsigned i = 2; i < b[0] + 2u; i++)
            sum += b[i];
        b[1] = (unsigned char)sum;
        return b;
    };
    Bytes method = archive, level = archive, checksum = archive, size = archive;
    method[3] = 'x';
    method = withChecksum(method);
    level[20] = 3;
    level = withChecksum(level);
    checksum[1] ^= 0x55;
    size[7] = 0xF0;   // packed size past the file's end
    size = withChecksum(size);
    const Bytes cut(archive.begin(), archive.end() - 100);

    const struct
    {
        const char* name;
        Bytes bytes;
        bool lha;
    } cases[] = {{"archive", archive, true},  {"front_1.mod", mod.bytes, false}, {"it", it, false},
                 {"method", method, false},   {"level", level, false},        {"checksum", checksum, false},
                 {"size", size, false},       {"cut", cut, false}};
    for (const auto& c : cases) {
        const std::string path = input(c.name, c.bytes);
        DecompressorLHA kind{KwString(path.c_str())};
        EXPECT_EQ(kind.identify(), c.lha) << c.name;
        Decompressor front{KwString(path.c_str())};
        EXPECT_EQ(front.identify(), c.lha) << c.name;
    }
    EXPECT_TRUE(isModule(mod.bytes));
}
