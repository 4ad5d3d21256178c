// The real archives of the test data, each through the front as the loading
// code uses it, checked against an outside decoder and the module readers.
#include "support/ArchiveTestSupport.h"
#include "support/Corpus.h"

#include "lha/DecompressorLHA.h"

#include "module/XMFile.h"
#include "module/XModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

namespace {

uint32_t le16(const Bytes& b, size_t at)
{
    return at + 2 <= b.size() ? (uint32_t)(b[at] | b[at + 1] << 8) : 0;
}

uint32_t le32(const Bytes& b, size_t at)
{
    return le16(b, at) | le16(b, at + 2) << 16;
}

struct Span
{
    size_t start, length;
};

// Where an archive keeps its members' packed data, read from the format's
// own headers (not through the code under test). Empty for a kind that
// carries no checksum, and for anything this does not know.
std::vector<Span> packedData(const Bytes& b)
{
    std::vector<Span> spans;
    const auto add = [&](size_t start, size_t length) {
        if (length > 0 && start + length <= b.size())
            spans.push_back({start, length});
    };
    if (b.size() > 18 && b[0] == 0x1F && b[1] == 0x8B) {
        // gzip: the header's optional fields, then deflate data up to the
        // 8-byte trailer.
        const unsigned flags = b[3];
        size_t at = 10;
        if (flags & 4)
            at += 2 + le16(b, at);
        for (unsigned bit : {8u, 16u})
            if (flags & bit)
                while (at < b.size() && b[at++] != 0) {
                }
        if (flags & 2)
            at += 2;
        if (at + 8 < b.size())
            add(at, b.size() - 8 - at);
    } else if (b.size() > 30 && b[0] == 'P' && b[1] == 'K' && b[2] == 3 && b[3] == 4) {
        // ZIP: each local header, then its member's data.
        size_t at = 0;
        while (at + 30 <= b.size() && b[at] == 'P' && b[at + 1] == 'K' && b[at + 2] == 3 && b[at + 3] == 4) {
            const size_t data = at + 30 + le16(b, at + 26) + le16(b, at + 28);
            add(data, le32(b, at + 18));
            at = data + le32(b, at + 18);
        }
    } else if (b.size() > 10 && std::equal(b.begin(), b.begin() + 3, "LZX")) {
        // LZX: after the info block, each entry's header, name and comment,
        // then its group's packed data.
        size_t at = 10;
        while (at + 31 <= b.size()) {
            const size_t data = at + 31 + b[at + 30] + b[at + 14];
            add(data, le32(b, at + 6));
            at = data + le32(b, at + 6);
        }
    } else if (b.size() > 22 && b[2] == '-' && b[3] == 'l' && b[6] == '-') {
        // LHA: levels 0 and 1 by the length byte (level 1 with its extended
        // headers, which its packed size counts), level 2 by its 16-bit length.
        size_t at = 0;
        while (at + 22 <= b.size() && b[at] != 0) {
            size_t data;
            uint32_t packed = le32(b, at + 7);
            if (b[at + 20] == 2) {
                data = at + le16(b, at);
            } else {
                data = at + b[at] + 2;
                const size_t base = data;
                if (b[at + 20] == 1)
                    for (uint32_t next = le16(b, data - 2); next != 0 && data + next <= b.size();
                         next = le16(b, data - 2))
                        data += next;
                packed -= (uint32_t)(data - base);
            }
            add(data, packed);
            at = data + packed;
        }
    }
    return spans;
}

} // namespace

// Every real archive that yields a module, damaged by one bit inside its
// packed data, 20 times over: the unpacking gives the very bytes of the
// intact archive or fails with no output, never a damaged module. (The
// PowerPacker file carries no checksum, so damage there cannot be told; it
// is not among them.)
TEST_F(ArchiveTest, BitFlipsGiveTheOriginalOrAFailure)
{
    const std::vector<std::string> files = testdataFiles("archives");
    if (files.empty())
        GTEST_SKIP() << "testdata unavailable";
    uint32_t seed = 41;
    int archives = 0, failures = 0, originals = 0;
    for (const std::string& file : files) {
        const std::string name = file.substr(file.rfind('/') + 1);
        const std::string as = name.find("zip") != std::string::npos ? name + ".zip" : name;
        const Bytes original = readBytes(file);
        Bytes intact;
        if (!unpack(input(as, original), intact) || !isModule(intact))
            continue;
        const std::vector<Span> spans = packedData(original);
        if (std::equal(original.begin(), original.begin() + 4, "PP20"))
            continue;
        ASSERT_FALSE(spans.empty()) << name << ": where is its packed data?";
        archives++;
        size_t total = 0;
        for (const Span& span : spans)
            total += span.length;
        for (int flip = 0; flip < 20; flip++) {
            seed = seed * 1664525u + 1013904223u;
            size_t at = (seed >> 4) % total;
            size_t k = 0;
            while (at >= spans[k].length)
                at -= spans[k++].length;
            Bytes damaged = original;
            damaged[spans[k].start + at] ^= (unsigned char)(1u << (seed >> 29));
            Bytes out;
            const bool ok = unpack(input("damaged." + as, damaged), out);
            if (ok) {
                originals++;
                EXPECT_TRUE(out == intact) << name << ": a damaged member unpacked as good (byte "
                                           << spans[k].start + at << ")";
            } else {
                failures++;
            }
            EXPECT_TRUE(tempFiles().empty()) << name;
        }
    }
    EXPECT_GE(archives, 7);
    std::printf("%d archives, %d damaged copies failed, %d gave the original\n", archives, failures, originals);
}

// Identification by the whole LHA header: none of the real modules is
// called an LHA archive, every real LHA archive still is.
TEST_F(ArchiveTest, LhaIdentificationOnRealFiles)
{
    std::vector<std::string> modules = corpusFiles();
    for (const char* format : {"669", "amf", "dbm", "digi", "dtm", "far", "gdm", "imf", "it", "mdl", "mtm", "okt",
                               "psm", "ptm", "stm", "ult"}) {
        const std::vector<std::string> more = testdataFiles(std::string("modules/") + format);
        modules.insert(modules.end(), more.begin(), more.end());
    }
    const std::vector<std::string> archives = testdataFiles("archives");
    if (modules.empty() || archives.empty())
        GTEST_SKIP() << "corpus or testdata unavailable";
    int lha = 0;
    for (const std::string& path : modules) {
        DecompressorLHA kind{KwString(path.c_str())};
        EXPECT_FALSE(kind.identify()) << path;
    }
    for (const std::string& path : archives) {
        const std::string name = path.substr(path.rfind('/') + 1);
        const bool isLha = name.size() > 3 && name[0] == 'l' && name[2] == '_' && (name[1] >= '0' && name[1] <= '2');
        DecompressorLHA kind{KwString(path.c_str())};
        EXPECT_EQ(kind.identify(), isLha) << path;
        lha += isLha;
    }
    EXPECT_EQ(lha, 9);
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
