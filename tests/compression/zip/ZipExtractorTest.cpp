#include "support/ArchiveTestSupport.h"

#include "zip/DecompressorZIP.h"
#include "zip/MyIO.h"
#include "zip/ZipExtractor.h"

#include <gtest/gtest.h>


using namespace zt_test;

namespace {

class ZipKind : public ArchiveTest
{
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        if (!haveProgram("zip"))
            GTEST_SKIP() << "zip not installed";
    }

    // Zips the named inputs (in order) into `archive`, with zip's options.
    std::string zipOf(const std::string& archive, const std::vector<std::string>& members,
                      const std::string& options = "")
    {
        std::string cmd = "cd " + shellQuoted(inputs) + " && zip -q " + options + " " + shellQuoted(archive);
        for (const std::string& m : members)
            cmd += " " + shellQuoted(m);
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return inputs + "/" + archive;
    }

    int parse(const std::string& archive, bool extract, const std::string& out = "")
    {
        ZipExtractor extractor{KwString(archive.c_str())};
        int code = -1;
        const bool ok = extractor.parseZip(code, extract, KwString(out.c_str()));
        EXPECT_EQ(ok, code == 0);
        EXPECT_EQ(MyIOOpenCount(), 0) << "a descriptor was left open";
        return code;
    }
};

} // namespace

TEST_F(ZipKind, ExtensionsDecide)
{
    const Bytes module = makeModule(20000);
    input("song.mod", module);
    const std::string archive = zipOf("song.MdZ", {"song.mod"});
    Bytes out;
    ASSERT_TRUE(unpack(archive, out));
    EXPECT_TRUE(out == module);

    for (const char* name : {"song.pk3", "song", "dir.zip/song"}) {
        const std::string path = inputs + "/" + name;
        if (std::string(name).find('/') != std::string::npos)
            mkdir((inputs + "/dir.zip").c_str(), 0700);
        ASSERT_TRUE(writeBytes(path, readBytes(archive)));
        Decompressor front{KwString(path.c_str())};
        EXPECT_FALSE(front.identify()) << name;
    }
}

TEST_F(ZipKind, TheFirstModuleMemberWins)
{
    const Bytes first = makeModule(30000, 1), second = makeModule(20000, 2);
    input("a.txt", textBytes(40000));
    input("b.mod", first);
    input("c.mod", second);
    input("small.mod", makeModule(1500, 3));
    Bytes out;
    ASSERT_TRUE(unpack(zipOf("t.zip", {"a.txt", "b.mod", "c.mod"}), out));
    EXPECT_TRUE(out == first);

    // Under 2048 bytes: identified on a zero-padded head.
    ASSERT_TRUE(unpack(zipOf("s.zip", {"small.mod"}, "-0"), out));
    EXPECT_EQ(out.size(), 1500u);

    input("d.txt", textBytes(100));
    EXPECT_EQ(parse(zipOf("text.zip", {"a.txt", "d.txt"}), false), ZipExtractor::NoModule);
    EXPECT_EQ(parse(input("junk.zip", textBytes(500)), false), ZipExtractor::NotAnArchive);
    EXPECT_EQ(parse(inputPath("missing.zip"), false), ZipExtractor::CannotOpenArchive);
}

// A member zziplib cannot open (bzip2) ends the search, even with a module
// after it.
TEST_F(ZipKind, AnUnopenableMemberEndsTheSearch)
{
    input("a.txt", textBytes(40000));
    input("b.mod", makeModule(20000));
    const std::string archive = zipOf("bz.zip", {"a.txt", "b.mod"}, "-Z bzip2");
    Bytes listing;
    if (!runCapture("unzip -v " + shellQuoted(archive), listing) ||
        std::string(listing.begin(), listing.end()).find("BZip2") == std::string::npos)
        GTEST_SKIP() << "zip made no bzip2 member";
    EXPECT_EQ(parse(archive, false), ZipExtractor::CannotOpenMember);
}

// An empty first member is no module; the module after it is found.
TEST_F(ZipKind, EmptyFirstMember)
{
    const Bytes module = makeModule(9000);
    input("empty", Bytes());
    input("m.mod", module);
    Bytes out;
    ASSERT_TRUE(unpack(zipOf("e.zip", {"empty", "m.mod"}), out));
    EXPECT_TRUE(out == module);
}

// 128 MiB of zeros behind a module head: the member passes the output bound
// and the unpacking fails quickly, having written at most the bound.
TEST_F(ZipKind, BombStopsAtTheBound)
{
    const std::string path = inputPath("big.mod");
    Bytes head = makeModule(4096);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(head.data(), 1, head.size(), f), head.size());
    const Bytes zeros(1 << 20);
    for (int i = 0; i < 128; i++)
        ASSERT_EQ(std::fwrite(zeros.data(), 1, zeros.size(), f), zeros.size());
    ASSERT_EQ(std::fclose(f), 0);
    const std::string archive = zipOf("bomb.zip", {"big.mod"}, "-9");
    ::remove(path.c_str());

    const double start = cpuSeconds();
    const std::string out = temp + "/out";
    EXPECT_EQ(parse(archive, true, out), ZipExtractor::ReadError);
    const double seconds = cpuSeconds() - start;
    EXPECT_LE(readBytes(out).size(), (size_t)UnpackLimits::MaxOutputBytes);
    if (!std::getenv("ZT_SANITIZED")) {
        EXPECT_LT(seconds, 1.0);
    }
}

namespace {

uint32_t le32(const Bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

// Where member `index`'s data start, by the local headers (zip writes no
// data descriptors for files it reads).
size_t memberData(const Bytes& zip, int index)
{
    size_t at = 0;
    for (int i = 0;; i++) {
        const size_t data = at + 30 + (zip[at + 26] | zip[at + 27] << 8) + (zip[at + 28] | zip[at + 29] << 8);
        if (i == index)
            return data;
        at = data + le32(zip, at + 18);
    }
}

// The offset of member `index`'s entry in the central directory.
size_t directoryEntry(const Bytes& zip, int index)
{
    size_t at = 0;
    for (int seen = -1; at + 4 <= zip.size(); at++)
        if (zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 1 && zip[at + 3] == 2 && ++seen == index)
            return at;
    return 0;
}

} // namespace

// Damaged member data the library reads without complaint (a stored member,
// a deflated one whose CRC-32 the directory denies) is a failed unpacking
// with no output. So is a damaged member before the module: it may have
// been the module, and the one after it must not stand in for it.
TEST_F(ZipKind, DamagedMembersFail)
{
    const Bytes module = makeModule(20000), small = makeModule(12000, 2), other = makeModule(9000, 3);
    input("a.mod", module);
    input("s.mod", small);
    input("o.mod", other);
    input("r.txt", textBytes(5000));
    const Bytes stored = readBytes(zipOf("stored.zip", {"a.mod"}, "-0"));
    const Bytes deflated = readBytes(zipOf("deflated.zip", {"a.mod"}, "-9"));
    const Bytes textFirst = readBytes(zipOf("text.zip", {"r.txt", "o.mod"}, "-0"));
    const Bytes moduleFirst = readBytes(zipOf("two.zip", {"s.mod", "o.mod"}, "-0"));
    Bytes out;
    for (const Bytes& intact : {stored, deflated, textFirst, moduleFirst})
        ASSERT_TRUE(unpack(input("intact.zip", intact), out));

    Bytes storedData = stored, deflatedCrc = deflated, textData = textFirst, moduleTag = moduleFirst;
    storedData[memberData(stored, 0) + 5000] ^= 0x10;   // sample data, past the module's head
    deflatedCrc[directoryEntry(deflated, 0) + 16] ^= 0x01;
    textData[memberData(textFirst, 0) + 100] ^= 0x20;
    moduleTag[memberData(moduleFirst, 0) + 1081] ^= 0x01;   // "M.K." no more: no module, and damaged
    const struct
    {
        const char* name;
        const Bytes& bytes;
    } cases[] = {{"stored", storedData}, {"deflated", deflatedCrc}, {"text", textData}, {"tag", moduleTag}};
    for (const auto& c : cases) {
        const std::string path = input(std::string(c.name) + ".zip", c.bytes);
        EXPECT_FALSE(unpack(path, out)) << c.name;
        EXPECT_EQ(parse(path, true, temp + "/out"), ZipExtractor::ReadError) << c.name;
        ::remove((temp + "/out").c_str());
        // Identification reads the heads only: the file is still a ZIP with a
        // module, so loading it says it is corrupt.
        Decompressor front{KwString(path.c_str())};
        EXPECT_TRUE(front.identify()) << c.name;
    }
    EXPECT_TRUE(tempFiles().empty());
}

TEST(ZipIO, DescriptorsNameOpenFiles)
{
    EXPECT_EQ(Myclose(-1), -1);
    EXPECT_EQ(Myread(-1, nullptr, 4), -1);
    EXPECT_EQ(Mylseek(-1, 0, 0), -1);
    EXPECT_EQ(Myfsize(-1), -1);
    EXPECT_EQ(Myfsize(0), -1);
    char missing[] = "/nonexistent/archive.zip";
    EXPECT_EQ(Myopen(missing, 0), -1);

    char self[] = "/proc/self/exe";
    const int fd = Myopen(self, 0);
    ASSERT_GT(fd, 0);
    EXPECT_GT(Myfsize(fd), 0);
    char buffer[4];
    EXPECT_EQ(Myread(fd, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer + 1, 3), "ELF");
    EXPECT_EQ(Mylseek(fd, 2, 1), 6);
    EXPECT_EQ(Mylseek(fd, 1, 0), 1);
    EXPECT_EQ(Myclose(fd), 0);
    EXPECT_EQ(Myclose(fd), -1);
}
