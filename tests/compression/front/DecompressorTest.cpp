#include "support/ArchiveTestSupport.h"

#include "front/Decompressor.h"
#include "gzip/DecompressorGZIP.h"
#include "lha/DecompressorLHA.h"
#include "lzx/DecompressorLZX.h"
#include "pp20/DecompressorPP20.h"
#include "umx/DecompressorUMX.h"
#include "zip/DecompressorZIP.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace zt_test;

namespace {

std::vector<std::pair<std::string, std::string>> pairs(const KwSimpleVector<Descriptor>& list)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (kw_int32 i = 0; i < list.size(); i++)
        out.emplace_back(list.get(i)->extension.getStrBuffer(), list.get(i)->description.getStrBuffer());
    return out;
}

class DecompressorFront : public ArchiveTest
{
};

} // namespace

// The registration must survive static linking, and the order is the try order.
TEST_F(DecompressorFront, RegistryHoldsTheSixKindsInTryOrder)
{
    KwSimpleVector<DecompressorBase>& list = Decompressor::decompressorList();
    ASSERT_EQ(list.size(), 6);
    const char* expected[] = {"pp", "zip", "lha", "lzx", "gz", "umx"};
    for (int i = 0; i < 6; i++) {
        EXPECT_STREQ(list.get(i)->getDescriptors(DecompressorBase::HintAll).get(0)->extension.getStrBuffer(),
                     expected[i]);
        EXPECT_TRUE(list.get(i)->getFilename().isEmpty());
    }
}

TEST_F(DecompressorFront, DescriptorsPerHint)
{
    Decompressor front{KwString()};
    const std::vector<std::pair<std::string, std::string>> modules = {
        {"gz", "GZIP Archive"},    {"lha", "LHA Archive"},        {"lzx", "LZX Archive"}, {"pp", "Powerpacker Archive"},
        {"umx", "Unreal Data File"}, {"zip", "ZIP Archive"}, {"mdz", "Zipped Module"}};
    EXPECT_EQ(pairs(front.getDescriptors(DecompressorBase::HintAll)), modules);
    // A second call rebuilds the list instead of doubling it.
    EXPECT_EQ(pairs(front.getDescriptors(DecompressorBase::HintModules)), modules);
    const std::vector<std::pair<std::string, std::string>> others = {{"pp", "Powerpacker Archive"},
                                                                     {"gz", "GZIP Archive"}};
    for (unsigned hint = 2; hint <= 5; hint++) {
        EXPECT_TRUE(front.doesServeHint((DecompressorBase::Hints)hint));
        EXPECT_EQ(pairs(front.getDescriptors((DecompressorBase::Hints)hint)), others) << "hint " << hint;
    }

    DecompressorZIP zip{KwString()};
    EXPECT_EQ(zip.getDescriptors(DecompressorBase::HintSamples).size(), 1);
    DecompressorLHA lha{KwString()};
    EXPECT_FALSE(lha.doesServeHint(DecompressorBase::HintInstruments));
    EXPECT_EQ(pairs(lha.getDescriptors(DecompressorBase::HintTracks)),
              (std::vector<std::pair<std::string, std::string>>{{"lha", "LHA Archive"}}));
}

TEST_F(DecompressorFront, CloneAndFilenames)
{
    Decompressor front{KwString("a.pp")};
    std::unique_ptr<DecompressorBase> copy(front.clone());
    EXPECT_STREQ(copy->getFilename().getStrBuffer(), "a.pp");
    front.setFilename(front.getFilename());   // its own name: no change
    EXPECT_STREQ(front.getFilename().getStrBuffer(), "a.pp");
    front.adjustFilenames(KwString("b.pp"));
    EXPECT_STREQ(front.getFilename().getStrBuffer(), "a.pp");

    DecompressorGZIP gz{KwString("x.gz")};
    std::unique_ptr<DecompressorBase> gzCopy(gz.clone());
    EXPECT_STREQ(gzCopy->getFilename().getStrBuffer(), "x.gz");
    EXPECT_EQ(gzCopy->getDescriptors(DecompressorBase::HintAll).size(), 1);
}

// The first kind that recognises a file is the only one tried.
TEST_F(DecompressorFront, AFailedKindEndsTheUnpacking)
{
    Bytes broken = {'P', 'P', '2', '0', 9, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    const std::string path = input("song.zip", broken);
    Bytes out;
    EXPECT_FALSE(unpack(path, out));

    // An efficiency table PowerPacker never wrote: the file says "PP20" but
    // is no PowerPacker data, and no other kind gets it.
    Bytes wrongTable = broken;
    wrongTable[7] = 0x0E;
    wrongTable[4] = 9, wrongTable[5] = 0x0A, wrongTable[6] = 0x0C;
    EXPECT_FALSE(unpack(input("t.pp", wrongTable), out));

    const Bytes nothing = textBytes(3000);
    EXPECT_FALSE(unpack(input("plain.txt", nothing), out));
    EXPECT_FALSE(unpack(inputPath("missing.gz"), out));
    Decompressor none{KwString(inputPath("missing.gz").c_str())};
    EXPECT_FALSE(none.identify());
    EXPECT_TRUE(tempFiles().empty());
}

// A kind's magic alone, or a file too short for the kind's header, is of no
// kind; neither is an Unreal package without a module signature. A package
// whose signature is followed by nothing holds no module, and unpacks to
// nothing.
TEST_F(DecompressorFront, AMagicAloneOrAShortFileIsOfNoKind)
{
    const Bytes pp = {'P', 'P', '2', '0', 9, 0x0A, 0x0A, 0x0A};
    const Bytes gz = {0x1F, 0x8B, 0x08, 0x00};
    const Bytes lzx = {'L', 'Z', 'X'};
    const Bytes umx = {0xC1, 0x83, 0x2A, 0x9E};
    auto padded = [](Bytes b, size_t size) {
        b.resize(size, 0);
        return b;
    };
    Bytes signatureAlone(umx);
    signatureAlone.resize(100, 0x11);
    signatureAlone.insert(signatureAlone.end(), {'I', 'M', 'P', 'M'});
    const struct
    {
        const char* name;
        Bytes bytes;
        bool identified;
    } cases[] = {
        {"pp", {'P', 'P', '2', '0'}, false},   {"pp15", padded(pp, 15), false},
        {"pp16", padded(pp, 16), true},        {"gz", gz, false},
        {"gz17", padded(gz, 17), false},       {"gz18", padded(gz, 18), true},
        {"lzx", lzx, false},                   {"lzx40", padded(lzx, 40), false},
        {"lzx41", padded(lzx, 41), true},      {"umx", umx, false},
        {"umx2000", padded(umx, 2000), false}, {"umxIMPM", signatureAlone, true},
    };
    for (const auto& c : cases) {
        const std::string path = input(c.name, c.bytes);
        Decompressor front{KwString(path.c_str())};
        EXPECT_EQ(front.identify(), c.identified) << c.name;
        Bytes out;
        EXPECT_FALSE(unpack(path, out, DecompressorBase::HintModules)) << c.name;
    }
    EXPECT_TRUE(tempFiles().empty());
}

// An archive member that is a short text beginning "if" is no module (it was
// taken for a 669 song from the zeros behind it): the archive holds none.
TEST_F(DecompressorFront, AShortTextMemberIsNoModule)
{
    if (!haveProgram("zip"))
        GTEST_SKIP() << "no zip program";
    const std::string text = "if true; then echo hello; fi\n";
    input("t.sh", Bytes(text.begin(), text.end()));
    ASSERT_EQ(std::system(("cd " + shellQuoted(inputs) + " && zip -q t.zip t.sh").c_str()), 0);
    Decompressor front{KwString(inputPath("t.zip").c_str())};
    EXPECT_FALSE(front.identify());
    Bytes out;
    EXPECT_FALSE(unpack(inputPath("t.zip"), out, DecompressorBase::HintModules));
    EXPECT_TRUE(tempFiles().empty());
}

// LZX archives and Unreal packages hold only modules.
TEST_F(DecompressorFront, ModuleOnlyKindsRefuseOtherHints)
{
    const Bytes lzx = readBytes(archivesDir() + "/lzxdata");
    if (lzx.empty())
        GTEST_SKIP() << "testdata unavailable";
    const std::string archive = input("a.lzx", lzx);
    // The package header's counts and offsets: no LHA header can be read
    // from them (a zero-filled one would be taken for LHA, tried first).
    Bytes umx = {0xC1, 0x83, 0x2A, 0x9E};
    umx.resize(64, 0x11);
    const Bytes it = makeModule(4000);
    Bytes impm(it.begin(), it.end());
    impm[0] = 'I', impm[1] = 'M', impm[2] = 'P', impm[3] = 'M';
    umx.insert(umx.end(), impm.begin(), impm.end());
    const std::string package = input("a.umx", umx);

    for (const std::string& path : {archive, package}) {
        Decompressor front{KwString(path.c_str())};
        EXPECT_TRUE(front.identify()) << path;
        Bytes out;
        EXPECT_FALSE(unpack(path, out, DecompressorBase::HintInstruments)) << path;
        EXPECT_TRUE(unpack(path, out, DecompressorBase::HintModules)) << path;
    }
    EXPECT_TRUE(tempFiles().empty());
}

// The output is the caller's private temporary file and nothing else
// appears beside it, whether the unpacking works or fails.
TEST_F(DecompressorFront, OutputStaysPrivateAndNothingElseAppears)
{
    const std::string gz = realArchive("gzipdata");
    const std::string bad = realArchive("corrupted.gz");
    const std::string lha = realArchive("l1_lzhuff5");
    const std::string lzx = realArchive("lzxdata");
    const std::string zip = realArchive("zipdata1", "z.zip");
    if (gz.empty() || bad.empty())
        GTEST_SKIP() << "testdata unavailable";
    for (const std::string& path : {gz, lha, lzx, zip}) {
        const KwString name = System::getTempFileName();
        Decompressor front{KwString(path.c_str())};
        ASSERT_TRUE(front.decompress(name, DecompressorBase::HintModules)) << path;
        struct stat st;
        ASSERT_EQ(stat(name.getStrBuffer(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
        EXPECT_EQ(tempFiles().size(), 1u) << path;
        EXPECT_TRUE(DecompressorBase::removeFile(name));
    }
    const KwString name = System::getTempFileName();
    Decompressor front{KwString(bad.c_str())};
    EXPECT_FALSE(front.decompress(name, DecompressorBase::HintAll));
    EXPECT_TRUE(tempFiles().empty());
    EXPECT_FALSE(DecompressorBase::removeFile(name));
}
