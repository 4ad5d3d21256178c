// The real archives of the test data, each through the front as the loading
// code uses it, checked against an outside decoder and the module readers.
#include "support/ArchiveTestSupport.h"

#include "module/XMFile.h"
#include "module/XModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace zt_test;

namespace {

struct Row
{
    const char* file;
    const char* as;         // name given to the copy (ZIP goes by extension)
    bool unpacks;
    size_t size;            // of the unpacked module
    const char* reference;  // outside decoder writing the expected bytes to stdout; %s is the path
    const char* needs;      // the outside program
    int moduleType;         // as XModule::loadModule reports it, 0 when not checked
};

const Row rows[] = {
    {"gzipdata", "", true, 17968, "gzip -dc %s", "gzip", XModule::ModuleTypeMOD},
    {"corrupted.gz", "", false, 0, nullptr, nullptr, 0},
    {"zipdata1", "zipdata1.zip", true, 13845, "unzip -p %s storlek/07.it", "unzip", XModule::ModuleTypeIT},
    // Its last member, mod.ok, is a ProTracker module (the same file as in
    // l1_lzhuff5), and the first module member wins.
    {"zipdata2", "zipdata2.zip", true, 8378, "unzip -p %s mod.ok", "unzip", XModule::ModuleTypeMOD},
    {"lzxdata", "", true, 43756, "unar -q -o - %s SFX.Ooze-CreepyNites", "unar", 0},
    {"lzxmerge", "", true, 2124, "unar -q -o - %s mod.volume", "unar", XModule::ModuleTypeMOD},
    {"lzxstore", "", false, 0, nullptr, nullptr, 0},
    {"l0_lzhuff5", "", false, 0, nullptr, nullptr, 0},
    {"l0_data", "", false, 0, nullptr, nullptr, 0},
    {"l1_data", "", false, 0, nullptr, nullptr, 0},
    {"l2_data", "", false, 0, nullptr, nullptr, 0},
    {"l0_lzhuff1", "", true, 32800, "lhasa pq %s", "lhasa", XModule::ModuleTypeMOD},
    {"l1_lzhuff5", "", true, 8378, "lhasa pq %s", "lhasa", XModule::ModuleTypeMOD},
    {"l1_lzhuff6", "", false, 0, nullptr, nullptr, 0},
    {"l1_lzhuff7", "", false, 0, nullptr, nullptr, 0},
    {"l2_lzhuff7", "", false, 0, nullptr, nullptr, 0},
    {"mod.loving_is_easy.pp", "", true, 49798, "unar -q -o - %s", "unar", XModule::ModuleTypeMOD},
};

class RealArchives : public ArchiveTest, public ::testing::WithParamInterface<Row>
{
};

std::string withPath(const char* pattern, const std::string& path)
{
    std::string s = pattern;
    s.replace(s.find("%s"), 2, shellQuoted(path));
    return s + " 2>/dev/null";
}

} // namespace

TEST_P(RealArchives, UnpackLikeAnOutsideDecoder)
{
    const Row& row = GetParam();
    const std::string path = realArchive(row.file, row.as);
    if (path.empty())
        GTEST_SKIP() << "testdata unavailable";
    Bytes out;
    const bool ok = unpack(path, out);
    ASSERT_EQ(ok, row.unpacks) << row.file;
    EXPECT_TRUE(tempFiles().empty());
    if (!ok)
        return;
    EXPECT_EQ(out.size(), row.size);

    // The unpacked file loads through the ordinary road.
    const std::string plain = input("unpacked", out);
    auto module = std::make_unique<XModule>();
    EXPECT_EQ(module->loadModule(plain.c_str()), 0);
    if (row.moduleType) {
        EXPECT_EQ((int)module->type, row.moduleType);
    }

    if (!haveProgram(row.needs))
        GTEST_SKIP() << row.needs << " not installed";
    Bytes expected;
    ASSERT_TRUE(runCapture(withPath(row.reference, path), expected)) << row.reference;
    EXPECT_TRUE(out == expected) << "differs from " << row.reference;
}

INSTANTIATE_TEST_SUITE_P(TestData, RealArchives, ::testing::ValuesIn(rows), [](const auto& info) {
    std::string name = info.param.file;
    for (char& c : name)
        if (!isalnum((unsigned char)c))
            c = '_';
    return name;
});

// The MDL and DIGI archives unpack once their readers exist; until then the
// archive holds no member a reader accepts.
TEST_F(ArchiveTest, ArchivesOfFurtherFormats)
{
    struct Case
    {
        const char* file;
        const char* as;
        const char* member;
    };
    for (const Case& c : {Case{"zipdata3", "zipdata3.zip", "chip zone.mdl"},
                          Case{"feel_it_dance_.zip", "feel_it_dance_.zip", "feel it dance!.digi"}}) {
        const std::string path = realArchive(c.file, c.as);
        if (path.empty())
            GTEST_SKIP() << "testdata unavailable";
        Bytes expected;
        if (!haveProgram("unzip") || !runCapture("unzip -p " + shellQuoted(path) + " " + shellQuoted(c.member), expected))
            GTEST_SKIP() << "unzip not installed";
        Bytes out;
        if (!isModule(expected)) {
            EXPECT_FALSE(unpack(path, out)) << c.file;
            continue;
        }
        ASSERT_TRUE(unpack(path, out)) << c.file;
        EXPECT_TRUE(out == expected) << c.file;
    }
    EXPECT_TRUE(tempFiles().empty());
}

// zziplib does not read this ZIP64 directory: the archive is of no kind.
TEST_F(ArchiveTest, Zip64IsALibraryLimit)
{
    const std::string path = realArchive("ponylips.64.zip");
    if (path.empty())
        GTEST_SKIP() << "testdata unavailable";
    Bytes out;
    if (unpack(path, out)) {
        Bytes expected;
        ASSERT_TRUE(runCapture("unzip -p " + shellQuoted(path) + " ponylips.mod", expected));
        EXPECT_TRUE(out == expected);
    } else {
        Decompressor front{KwString(path.c_str())};
        EXPECT_FALSE(front.identify());
    }
}

// Cut and damaged copies of every real archive: any result, but no crash,
// no hang, no memory fault, and never an output left behind on failure.
TEST_F(ArchiveTest, DamagedCopiesOfRealArchives)
{
    const std::vector<std::string> names = {"gzipdata", "corrupted.gz", "zipdata1", "zipdata2", "zipdata3",
                                            "feel_it_dance_.zip", "ponylips.64.zip", "lzxdata", "lzxmerge",
                                            "lzxstore", "l0_data", "l0_lzhuff1", "l0_lzhuff5", "l1_data",
                                            "l1_lzhuff5", "l1_lzhuff6", "l1_lzhuff7", "l2_data", "l2_lzhuff7",
                                            "mod.loving_is_easy.pp"};
    uint32_t seed = 12345;
    for (const std::string& name : names) {
        const Bytes original = readBytes(archivesDir() + "/" + name);
        if (original.empty())
            GTEST_SKIP() << "testdata unavailable";
        const bool zip = name.find("zip") != std::string::npos;
        std::vector<Bytes> copies;
        for (size_t cut : {original.size() / 2, original.size() - 1, original.size() * 9 / 10, (size_t)40})
            copies.emplace_back(original.begin(), original.begin() + (cut < original.size() ? cut : 0));
        for (int flip = 0; flip < 6; flip++) {
            Bytes damaged = original;
            for (int k = 0; k < 1 + flip * 3; k++) {
                seed = seed * 1664525u + 1013904223u;
                damaged[(seed >> 8) % damaged.size()] ^= (unsigned char)(1u << (seed >> 29));
            }
            copies.push_back(damaged);
        }
        for (size_t i = 0; i < copies.size(); i++) {
            const std::string path = input(name + "." + std::to_string(i) + (zip ? ".zip" : ""), copies[i]);
            Bytes out;
            unpack(path, out);
            EXPECT_TRUE(tempFiles().empty()) << name << " copy " << i;
        }
    }
}

// libopenmpt unpacks PowerPacker itself: it reads the packed file and our
// output alike, pattern cells included.
TEST_F(ArchiveTest, PowerPackerAgreesWithLibopenmpt)
{
    const std::string packed = realArchive("mod.loving_is_easy.pp");
    if (packed.empty())
        GTEST_SKIP() << "testdata unavailable";
    const char* bin = std::getenv("ZT_BIN");
    const std::string tool = std::string(bin ? bin : ZT_BINARY_DIR "/bin") + "/openmptinfo";
    if (access(tool.c_str(), X_OK) != 0)
        GTEST_SKIP() << "openmptinfo was not built";
    Bytes out;
    ASSERT_TRUE(unpack(packed, out));
    const std::string plain = input("unpacked.mod", out);
    Bytes fromPacked, fromOurs;
    ASSERT_TRUE(runCapture(shellQuoted(tool) + " " + shellQuoted(packed) + " 0 1 2 3 4 5 6 7 2>/dev/null", fromPacked));
    ASSERT_TRUE(runCapture(shellQuoted(tool) + " " + shellQuoted(plain) + " 0 1 2 3 4 5 6 7 2>/dev/null", fromOurs));
    EXPECT_GT(fromPacked.size(), 1000u);
    EXPECT_TRUE(fromPacked == fromOurs);
}
