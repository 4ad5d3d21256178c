#include "support/XMBuilder.h"
#include "module/XMFile.h"
#include "module/XModule.h"

#include "support/AmigaModules.h"
#include "support/Corpus.h"
#include "support/MemoryFile.h"
#include "support/ModuleBytes.h"
#include "support/NativeFormatsSupport.h"
#include "support/SongBuilder.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace zt_test;

namespace {

XMSong minimalSong()
{
    XMSong s;
    s.channels = 2;
    XMPatternDesc p;
    p.rows = 4;
    s.patterns = {p};
    return s;
}

struct CountingLoader : XModule::LoaderInterface
{
    static int destroyed;
    ~CountingLoader() override { destroyed++; }
    const char* identifyModule(const zp_ubyte*, zp_uint32) override { return nullptr; }
    zp_sint32 load(XMFileBase&, XModule*) override { return Results::Corrupt; }
};
int CountingLoader::destroyed = 0;

void setPattern(XModule& m, int index, int rows, int channels)
{
    TXMPattern& p = m.phead[index];
    p.clear();
    p.rows = (zp_uword)rows;
    p.channum = (zp_ubyte)channels;
    p.effnum = 2;
    p.patdata = new zp_ubyte[p.getDataSize()]();
}

} // namespace

TEST(LoaderManager, GrowsAndIteratesInRegistrationOrder)
{
    CountingLoader::destroyed = 0;
    {
        XModule::LoaderManager manager;
        const int builtIn = manager.getNumLoaders();
        EXPECT_GE(builtIn, 1);
        for (int i = 0; i < 40; i++)
            manager.registerLoader(new CountingLoader(), XModule::ModuleTypeMOD);
        int n = 0;
        for (auto* info = manager.getFirstLoaderInfo(); info; info = manager.getNextLoaderInfo())
            n++;
        EXPECT_EQ(n, builtIn + 40);
        EXPECT_EQ(manager.getNextLoaderInfo(), nullptr) << "stays past the end";
    }
    EXPECT_EQ(CountingLoader::destroyed, 40) << "the registry owns its readers";
}

TEST(LoaderManager, XMIsIdentifiedAndTypedAsXM)
{
    Bytes bytes = buildXM(minimalSong());
    ASSERT_LT(bytes.size(), 2048u) << "identified from its bytes followed by zeros";
    zp_ubyte head[2048] = {};
    std::memcpy(head, bytes.data(), bytes.size());
    EXPECT_STREQ(XModule::identifyModule(head, (zp_uint32)bytes.size()), "XM");
    std::memset(head, 0, sizeof head);
    EXPECT_EQ(XModule::identifyModule(head, (zp_uint32)bytes.size()), nullptr);

    auto m = std::make_unique<XModule>();
    MemoryFile f(bytes);
    ASSERT_EQ(m->loadModule(f), 0);
    EXPECT_EQ(m->type, XModule::ModuleTypeXM);
}

TEST(LoaderManager, UnknownFilesLeaveTheModuleAlone)
{
    auto m = std::make_unique<XModule>();
    const Bytes song = buildXM(minimalSong());
    MemoryFile good(song);
    ASSERT_EQ(m->loadModule(good), 0);
    const Bytes junk(3000, 0x42);
    MemoryFile bad(junk);
    EXPECT_EQ(m->loadModule(bad), Results::UnknownFormat);
    EXPECT_EQ(m->type, XModule::ModuleTypeXM);
    EXPECT_TRUE(m->moduleLoaded);
    EXPECT_EQ(m->header.channum, 2);
    const Bytes empty;
    MemoryFile none(empty);
    EXPECT_EQ(m->loadModule(none), Results::UnknownFormat);
}

TEST(LoaderManager, ReaderFailureKeepsThePreviousType)
{
    auto m = std::make_unique<XModule>();
    m->type = XModule::ModuleTypeS3M;
    XMSong s = minimalSong();
    s.patternCountOverride = 999;
    const Bytes bytes = buildXM(s);
    MemoryFile f(bytes);
    EXPECT_EQ(m->loadModule(f), Results::Corrupt);
    EXPECT_EQ(m->type, XModule::ModuleTypeS3M);
}

TEST(LoaderManager, ModuleInsideALargerFile)
{
    Bytes bytes(1000, 0x77);
    XMSong s = minimalSong();
    s.name = "Embedded";
    const Bytes song = buildXM(s);
    bytes.insert(bytes.end(), song.begin(), song.end());
    MemoryFile f(bytes);
    f.seek(1000);
    auto m = std::make_unique<XModule>();
    ASSERT_EQ(m->loadModule(f), 0);
    EXPECT_EQ(f.baseOffset, 1000u);
    EXPECT_EQ(std::string(m->header.name), "Embedded");
    EXPECT_EQ(f.posWithBaseOffset(), song.size());
}

TEST(LoaderManager, PathForm)
{
    auto m = std::make_unique<XModule>();
    EXPECT_EQ(m->loadModule("/nonexistent/song.xm"), Results::Unsupported);
    TempFile tmp(".xm");
    ASSERT_TRUE(tmp.write(buildXM(minimalSong())));
    EXPECT_EQ(m->loadModule(tmp.path()), 0);
    EXPECT_EQ(m->header.patnum, 1);
}

// The path form answers Unsupported for a file it cannot open; a missing one
// is told apart, and modtool says it was not found.
TEST(LoaderManager, AMissingFileIsToldApart)
{
    TempFile tmp(".xm");
    ASSERT_TRUE(tmp.write(std::vector<unsigned char>(100, 0x42)));
    const std::string missing = std::string(tmp.path()) + ".gone";
    EXPECT_EQ(std::make_unique<XModule>()->loadModule(missing.c_str()), Results::Unsupported);
    EXPECT_TRUE(XMFile::isMissing(missing.c_str()));
    EXPECT_TRUE(XMFile::isMissing((std::string(tmp.path()) + "/inside.xm").c_str())) << "a path through a file";
    EXPECT_FALSE(XMFile::isMissing(tmp.path()));
    EXPECT_FALSE(XMFile::isMissing("/")) << "a folder is there";

    const char* bin = std::getenv("ZT_BIN");
    const std::string modtool = std::string(bin ? bin : ZT_BINARY_DIR "/bin") + "/modtool";
    TempFile said(".txt");
    for (const char* command : {"info", "length"}) {
        const std::string cmd = "'" + modtool + "' " + command + " '" + missing + "' >/dev/null 2>'" + said.path() + "'";
        EXPECT_NE(std::system(cmd.c_str()), 0) << command;
        const std::vector<unsigned char> text = said.read();
        EXPECT_NE(std::string(text.begin(), text.end()).find("file not found"), std::string::npos) << command;
    }
    const std::string junk = "'" + modtool + "' length '" + tmp.path() + "' >/dev/null 2>'" + said.path() + "'";
    EXPECT_NE(std::system(junk.c_str()), 0);
    const std::vector<unsigned char> text = said.read();
    EXPECT_EQ(std::string(text.begin(), text.end()).find("file not found"), std::string::npos) << "a file that is there";
}

// Every module of the test data that the registry takes is taken by the
// reader of its own format (the folder names it); no reader takes another's.
TEST(LoaderManager, TestdataModulesAreTakenByTheirOwnReaders)
{
    const std::map<std::string, std::set<int>> types = {
        {"669", {XModule::ModuleType669}},   {"amf", {XModule::ModuleTypeAMF}},
        {"dbm", {XModule::ModuleTypeDBM}},   {"digi", {XModule::ModuleTypeDIGI}},
        {"dtm", {XModule::ModuleTypeDTM1, XModule::ModuleTypeDTM2}},
        {"far", {XModule::ModuleTypeFAR}},   {"gdm", {XModule::ModuleTypeGDM}},
        {"imf", {XModule::ModuleTypeIMF}},   {"mdl", {XModule::ModuleTypeMDL}},
        {"mtm", {XModule::ModuleTypeMTM}},   {"okt", {XModule::ModuleTypeOKT}},
        {"psm", {XModule::ModuleTypePSM}},   {"ptm", {XModule::ModuleTypePTM}},
        {"stk", {XModule::ModuleTypeMOD}},   {"stm", {XModule::ModuleTypeSTM}},
        {"ult", {XModule::ModuleTypeULT}},
    };
    int seen = 0;
    for (const auto& folder : types)
        for (const std::string& path : testdataModules(folder.first)) {
            auto m = std::make_unique<XModule>();
            const zp_sint32 result = m->loadModule(path.c_str());
            seen++;
            if (result == Results::UnknownFormat)
                continue;   // a format whose reader is not in the registry (yet)
            EXPECT_EQ(result, 0) << path;
            EXPECT_EQ(folder.second.count(m->type), 1u) << path << " taken as type " << m->type;
        }
    if (!seen)
        GTEST_SKIP() << "no test data in " << testdataDir();
}

namespace {

std::vector<unsigned char> headOf(const std::string& path, zp_uint32& fileSize)
{
    std::vector<unsigned char> head(XModule::IdentifyBufferSize, 0);
    fileSize = 0;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        const size_t n = std::fread(head.data(), 1, head.size(), f);
        (void)n;
        if (std::fseek(f, 0, SEEK_END) == 0)
            fileSize = (zp_uint32)std::ftell(f);
        std::fclose(f);
    }
    return head;
}

// The types of the readers that take a file's head.
std::set<int> readersTaking(const std::string& path)
{
    zp_uint32 fileSize = 0;
    const std::vector<unsigned char> head = headOf(path, fileSize);
    std::set<int> types;
    XModule::LoaderManager manager;
    for (auto* info = manager.getFirstLoaderInfo(); info; info = manager.getNextLoaderInfo()) {
        std::vector<unsigned char> copy = head;
        if (info->loader->identifyModule(copy.data(), fileSize))
            types.insert(info->moduleType);
    }
    return types;
}

// The first line of a peer's report that begins with `key`, or "" (no peer).
std::string peerLine(const std::string& command, const std::string& key)
{
    const std::string out = zt_formats::run(command + " 2>&1");
    const size_t at = out.find(key);
    return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

} // namespace

// Files in formats that no reader is for, which weak identification tests
// took for 15-sample MODs and Game Music Creator songs, are refused through
// the registry; files of those formats next to them, that the peers take for
// the same formats, still load.
TEST(LoaderManager, FilesInFormatsNoReaderIsForAreRefused)
{
    const struct {
        const char* file;
        const char* what;
    } foreign[] = {
        // The peers play it for 264.96 s; taken as a 15-sample MOD of 0.16 s.
        {"order_of_death_ii.mod", "Ice Tracker, its tag at 1464"},
        {"load_ims_scan_loop.ims", "Images Music System"},
        {"CAVE-EchoBBS-1.StarTrekkerPack", "Startrekker-packed"},
    };
    int seen = 0;
    for (const auto& f : foreign) {
        const std::string path = testdataDir() + "/foreign/" + f.file;
        if (!XMFile::exists(path.c_str()))
            continue;
        seen++;
        zp_uint32 fileSize = 0;
        std::vector<unsigned char> head = headOf(path, fileSize);
        EXPECT_EQ(XModule::identifyModule(head.data(), fileSize), nullptr) << f.what;
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(m->loadModule(path.c_str()), Results::UnknownFormat) << f.what;
    }
    if (!seen)
        GTEST_SKIP() << "no test data in " << testdataDir();

    // Lookalikes at the edges of the tests that refuse the files above.
    TempFile file(".mod");
    auto loads = [&](const std::vector<unsigned char>& bytes, int type, const char* what) {
        ASSERT_TRUE(file.write(bytes));
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(m->loadModule(file.path()), 0) << what;
        EXPECT_EQ(m->type, type) << what;
        EXPECT_EQ(m->header.insnum, 15) << what;
    };
    const std::vector<unsigned char> data(200, 1);
    ModFile soundtracker("", 4, 64, {{100, 0, 64, 0, 1}}, data);   // orders 0 to 63
    soundtracker.u8(470, 126).u8(471, 128);
    for (unsigned c = 0; c < 16; c++)   // cells with stray bits above the instrument
        soundtracker.u8(600 + 4 * 16 * c, 0xE1);
    loads(soundtracker.bytes, XModule::ModuleTypeMOD, "15-sample MOD");
    GmcFile gmc(2, {{100, 0, 64, 0, 0}}, data);
    gmc.be32(0, 0x00FFFFFE).be32(8, 0x00FFFFFE).u8(243, 100);
    loads(gmc.bytes, XModule::ModuleTypeGMC, "Game Music Creator");

    if (!zt_formats::run("command -v openmpt123").empty()) {
        ASSERT_TRUE(file.write(soundtracker.bytes));
        EXPECT_NE(peerLine("openmpt123 --info '" + std::string(file.path()) + "'", "Type").find("stk"),
                  std::string::npos)
            << "openmpt123 takes it for a 15-sample module too";
    }
    if (!zt_formats::run("command -v xmp").empty()) {
        ASSERT_TRUE(file.write(gmc.bytes));
        EXPECT_NE(peerLine("xmp --load-only '" + std::string(file.path()) + "'", "Module type")
                      .find("Game Music Creator"),
                  std::string::npos)
            << "xmp takes it for a Game Music Creator song too";
    }
}

// Every identification test against every real file: a reader takes only
// files of its own format, whether or not it comes first in the registry,
// and none takes a file of a format no reader is for or an archive.
TEST(LoaderManager, NoReaderTakesAnotherFormatsRealFile)
{
    std::vector<std::pair<std::string, std::set<int>>> files;
    const std::map<std::string, std::set<int>> corpus = {{"mod", {XModule::ModuleTypeMOD}},
                                                         {"xm", {XModule::ModuleTypeXM}},
                                                         {"s3m", {XModule::ModuleTypeS3M}},
                                                         {"it", {XModule::ModuleTypeIT}}};
    for (const auto& format : corpus)
        for (const std::string& path : corpusFiles(format.first))
            files.push_back({path, format.second});
    const std::map<std::string, std::set<int>> testdata = {
        {"669", {XModule::ModuleType669}},   {"amf", {XModule::ModuleTypeAMF}},
        {"dbm", {XModule::ModuleTypeDBM}},   {"digi", {XModule::ModuleTypeDIGI}},
        {"dtm", {XModule::ModuleTypeDTM1, XModule::ModuleTypeDTM2}},
        {"far", {XModule::ModuleTypeFAR}},   {"gdm", {XModule::ModuleTypeGDM}},
        {"imf", {XModule::ModuleTypeIMF}},   {"it", {XModule::ModuleTypeIT}},
        {"mdl", {XModule::ModuleTypeMDL}},   {"mtm", {XModule::ModuleTypeMTM}},
        {"okt", {XModule::ModuleTypeOKT}},   {"psm", {XModule::ModuleTypePSM}},
        {"ptm", {XModule::ModuleTypePTM}},   {"stk", {XModule::ModuleTypeMOD}},
        {"stm", {XModule::ModuleTypeSTM}},   {"ult", {XModule::ModuleTypeULT}},
    };
    for (const auto& format : testdata)
        for (const std::string& path : testdataModules(format.first))
            files.push_back({path, format.second});
    for (const char* folder : {"foreign", "archives"})
        for (const std::string& path : testdataFiles(folder))
            files.push_back({path, {}});
    if (files.empty())
        GTEST_SKIP() << "neither the corpus nor the test data is here";
    for (const auto& f : files)
        for (int type : readersTaking(f.first))
            EXPECT_EQ(f.second.count(type), 1u) << f.first << " is taken by the reader of type " << type;
}

namespace {

// The format names of the readers that take the bytes, each asked alone.
std::set<std::string> namesTaking(const std::vector<unsigned char>& bytes)
{
    std::set<std::string> names;
    XModule::LoaderManager manager;
    for (auto* info = manager.getFirstLoaderInfo(); info; info = manager.getNextLoaderInfo()) {
        std::vector<unsigned char> head(bytes);
        head.resize(XModule::IdentifyBufferSize, 0);
        if (const char* name = info->loader->identifyModule(head.data(), (zp_uint32)bytes.size()))
            names.insert(name);
    }
    return names;
}

std::string registryTakes(const std::vector<unsigned char>& bytes)
{
    std::vector<unsigned char> head(bytes);
    head.resize(XModule::IdentifyBufferSize, 0);
    const char* name = XModule::identifyModule(head.data(), (zp_uint32)bytes.size());
    return name ? name : "";
}

// The smallest whole header a reader takes, its other bytes zero but where a
// value must be in range.
struct SmallestHeader {
    const char* reader;      // the reader's format name
    size_t magicEnd;         // the magic alone: the bytes up to its end
    ModuleBytes header;
};

std::vector<SmallestHeader> smallestHeaders()
{
    std::vector<SmallestHeader> list;
    auto add = [&list](const char* reader, size_t magicEnd, size_t size, const ModuleBytes& fields) {
        SmallestHeader h{reader, magicEnd, fields};
        h.header.reserve(size);
        EXPECT_EQ(h.header.size(), size) << reader;
        list.push_back(h);
    };
    ModuleBytes b;
    auto fresh = [&b]() -> ModuleBytes& { return b = ModuleBytes(); };

    // Composer 669: one sample and one pattern (a header that counts none
    // is no song: AHeaderWithNothingToPlayIsNoSong).
    auto header669 = [&fresh](unsigned samples, unsigned patterns) -> ModuleBytes& {
        ModuleBytes& h = fresh();
        h.text(0, "if").u8(110, samples).u8(111, patterns);
        for (unsigned i = 0; i < 128; i++)
            h.u8(113 + i, 255).u8(241 + i, 4).u8(369 + i, 63);
        return h;
    };
    add("669", 2, 497 + 25 + 1536, header669(1, 1));
    add("AMSv1", 9, 18, fresh().text(0, "Extreme").le16(7, 0x0130));
    add("AMSv1", 9, 18 + 5 + 2 * 17, fresh().text(0, "Extreme").le16(7, 0x0130).u8(10, 2).le16(16, 5));
    add("AMSv2", 7, 23, fresh().text(0, "AMShdr\x1A").le16(8, 0x0202));
    add("AMSv2", 7, 18 + 4, fresh().text(0, "AMShdr\x1A").u8(7, 4).text(8, "name").le16(12, 0x0201));
    add("CBA", 4, 332, fresh().text(0, "CBA\xF9"));
    add("CBA", 4, 332 + 2 * 48, fresh().text(0, "CBA\xF9").u8(42, 2));
    add("DBM", 4, 26, fresh().text(0, "DBM0").text(8, "INFO").be32(12, 10));
    add("DIGI", 20, 610, fresh().text(0, "DIGI Booster module"));
    add("DSMv1", 4, 176, fresh().text(0, "DSM\x10"));
    add("DSMv1", 4, 176 + 2 * 3, fresh().text(0, "DSM\x10").u8(39, 1).u8(40, 2));
    add("DSMv2", 16, 20, fresh().text(0, "RIFF").text(8, "DSMFSONG").le32(16, 192));
    add("DSm", 5, 64, fresh().text(0, "DSm\x1A\x20"));
    add("DSm", 5, 64 + 4 + 2, fresh().text(0, "DSm\x1A\x20").u8(45, 4).u8(47, 2));
    add("DTM_1", 4, 32, fresh().text(0, "SONG").text(8, "INFO").text(16, "INIT").text(24, "PSEQ"));
    add("DTM_2", 4, 32, fresh().text(0, "D.T.").text(8, "PATT").text(16, "INST").text(24, "S.Q."));
    add("FAR", 47, 98 + 771, fresh().text(0, "FAR\xFE").text(44, "\r\n\x1A"));
    add("FAR", 47, 98 + 10 + 771, fresh().text(0, "FAR\xFE").text(44, "\r\n\x1A").le16(96, 10));
    add("GDM", 4, 137, fresh().text(0, "GDM\xFE"));
    add("IMF", 64, 832, fresh().text(60, "IM10"));
    // Impulse Tracker: a pattern's offset (no pattern is no song).
    add("IT", 4, 192 + 4, fresh().text(0, "IMPM").le16(38, 1));
    add("IT", 4, 192 + 2 + 4 * 3, fresh().text(0, "IMPM").le16(32, 2).le16(34, 1).le16(36, 1).le16(38, 1));
    add("MDL", 5, 102, fresh().text(0, "DMDL\x11"));
    add("MTM", 4, 66 + 128, fresh().text(0, "MTM\x10"));
    add("MTM", 4, 66 + 37 + 128 + 2 * 64 * 3, fresh().text(0, "MTM\x10").le16(24, 2).u8(30, 1).u8(32, 64));
    add("MXM", 4, 1872, fresh().text(0, "MXM"));
    add("OKT", 8, 24, fresh().text(0, "OKTASONGCMOD").be32(12, 8));
    add("PLM", 4, 96, fresh().text(0, "PLM\x1A").u8(4, 96).u8(5, 0x10));
    add("PLM", 4, 96 + 4 + 2 * 4, fresh().text(0, "PLM\x1A").u8(4, 96).u8(5, 0x10).u8(92, 1).u8(93, 1).le16(94, 1));
    add("PSMv1", 4, 98, fresh().text(0, "PSM\xFE"));
    add("PSMv2", 4, 12, fresh().text(0, "PSM ").text(8, "FILE"));
    add("PTM", 48, 608, fresh().text(44, "PTMF"));
    add("PTM", 48, 608 + 80, fresh().text(44, "PTMF").le16(34, 1));
    add("S3M", 48, 96, fresh().text(44, "SCRM"));
    add("S3M", 48, 96 + 2 + 2 * 2, fresh().text(44, "SCRM").le16(32, 2).le16(34, 1).le16(36, 1));
    // Scream Tracker 2: the patterns the header counts, the last one may be cut.
    add("STM", 28, 1168, fresh().text(20, "!Scream!").u8(33, 1));
    add("STM", 28, 1168 + 1024, fresh().text(20, "!Scream!").u8(33, 2));
    add("ULT", 15, 49, fresh().text(0, "MAS_UTrack_V004"));
    add("ULT", 15, 49 + 2 * 32, fresh().text(0, "MAS_UTrack_V004").u8(47, 2));
    add("UNI", 4, 304, fresh().text(0, "UN04"));
    add("UNI", 4, 306, fresh().text(0, "UN05"));
    add("XM", 16, 80, fresh().text(0, "Extended Module: ").le16(58, 0x0104).le32(60, 276));
    add("XM", 16, 82, fresh().text(0, "Extended Module: ").le16(58, 0x0104).le32(60, 276).le16(64, 2));
    return list;
}

} // namespace

// A reader takes a file only when it holds the reader's header (and the
// tables behind it that the header counts): its magic alone, or its smallest
// header cut by one byte, is no module of that format, whatever zeros the
// identification's buffer holds behind it; the whole header is one.
TEST(LoaderManager, AReaderTakesItsWholeHeaderAndNothingShorter)
{
    for (const SmallestHeader& c : smallestHeaders()) {
        const std::vector<unsigned char>& whole = c.header.bytes;
        const std::string what = std::string(c.reader) + " of " + std::to_string(whole.size()) + " bytes";
        EXPECT_EQ(namesTaking(whole).count(c.reader), 1u) << what;
        EXPECT_EQ(registryTakes(whole), c.reader) << what;
        const std::vector<unsigned char> cut(whole.begin(), whole.end() - 1);
        EXPECT_EQ(namesTaking(cut).count(c.reader), 0u) << what << ", cut by one byte";
        const std::vector<unsigned char> magic(whole.begin(), whole.begin() + (long)c.magicEnd);
        EXPECT_EQ(namesTaking(magic).count(c.reader), 0u) << what << ", its magic alone";

        // The registry's load says it knows no such file.
        for (const std::vector<unsigned char>* bytes : {&cut, &magic}) {
            if (!registryTakes(*bytes).empty())
                continue;   // a content test of a later reader; its own tests judge it
            MemoryFile f(*bytes);
            auto m = std::make_unique<XModule>();
            EXPECT_EQ(m->loadModule(f), Results::UnknownFormat) << what << ", " << bytes->size() << " bytes";
        }
    }
}

namespace {

// Each reader's answer, in the registry's order, for a head buffer and the
// size of the file it came from ("" where the reader refuses).
std::vector<std::string> answers(const std::vector<unsigned char>& head, zp_uint32 fileSize)
{
    std::vector<std::string> said;
    XModule::LoaderManager manager;
    for (auto* info = manager.getFirstLoaderInfo(); info; info = manager.getNextLoaderInfo()) {
        std::vector<unsigned char> copy(head);
        const char* name = info->loader->identifyModule(copy.data(), fileSize);
        said.push_back(name ? name : "");
    }
    return said;
}

} // namespace

// Identification reads only the bytes a file holds: whatever a caller's
// buffer holds behind a short file (stale bytes, another file's head, a MOD
// tag at 1080 where Game Music Creator's test looked for one), each reader
// answers as it does with zeros there.
TEST(LoaderManager, IdentificationReadsOnlyTheBytesTheFileHolds)
{
    std::vector<std::vector<unsigned char>> files;
    for (const SmallestHeader& c : smallestHeaders()) {
        files.push_back(c.header.bytes);
        files.push_back(std::vector<unsigned char>(c.header.bytes.begin(), c.header.bytes.end() - 1));
    }
    const std::vector<unsigned char> data(200, 1);
    const GmcFile gmc(1, {{100, 0, 64, 0, 0}}, data);
    files.push_back(std::vector<unsigned char>(gmc.bytes.begin(), gmc.bytes.begin() + 1000));
    files.push_back(ModFile("", 4, 1, {{100, 0, 64, 0, 1}}, data).bytes);
    files.push_back(std::vector<unsigned char>(512, 0));

    std::vector<std::vector<unsigned char>> tails;
    std::vector<unsigned char> tags(XModule::IdentifyBufferSize, 0);
    std::memcpy(tags.data() + 1080, "M.K.", 4);
    std::memcpy(tags.data() + 1464, "MTN", 4);
    tails.push_back(tags);
    tails.push_back(std::vector<unsigned char>(XModule::IdentifyBufferSize, 0xFF));
    tails.push_back(std::vector<unsigned char>(XModule::IdentifyBufferSize, ' '));
    for (const auto& file : files) {
        const size_t size = std::min(file.size(), (size_t)XModule::IdentifyBufferSize);
        std::vector<unsigned char> zeros(XModule::IdentifyBufferSize, 0);
        std::copy(file.begin(), file.begin() + (long)size, zeros.begin());
        const std::vector<std::string> want = answers(zeros, (zp_uint32)file.size());
        for (const auto& tail : tails) {
            std::vector<unsigned char> head = tail;
            std::copy(file.begin(), file.begin() + (long)size, head.begin());
            const std::vector<std::string> got = answers(head, (zp_uint32)file.size());
            for (size_t r = 0; r < want.size(); r++)
                EXPECT_EQ(got[r], want[r]) << "reader " << r << ", a file of " << file.size() << " bytes, tail "
                                           << (int)tail[0];
        }
    }
}

// Short texts that begin with a reader's letters: shell, CMake, make and vim
// lines beginning "if" were loaded as silent 17-minute 669 songs, the other
// magics as empty songs; no reader takes any of them, nor do other players.
TEST(LoaderManager, ShortTextsAreNoModules)
{
    const char* texts[] = {
        "if true; then echo hello; fi\n",
        "if(NOT DEFINED CMAKE_INSTALL_PREFIX)\n  set(CMAKE_INSTALL_PREFIX \"/usr\")\nendif()\n",
        "ifeq ($(CC),gcc)\nCFLAGS += -Wall\nendif\n",
        "if exists(\"g:loaded_plugin\")\n  finish\nendif\nlet g:loaded_plugin = 1\n",
        "iframe { border: 0; }\n",
        "JN: see the notes\n",
        "Extended Module: the title of a song\n",
        "IMPM\n",
        "OKTASONG\n",
        "PSM \n",
        "DMDL\n",
        "DBM0\n",
        "MAS_UTrack_V004\n",
        "UN05\n",
        "MXM\n",
        "MTM\x10 what follows\n",
        "A line of forty-four letters, and then four:SCRM\n",
        "A line of forty-four letters, and then four:PTMF\n",
    };
    const bool openmpt = !zt_formats::run("command -v openmpt123").empty();
    const bool xmp = !zt_formats::run("command -v xmp").empty();
    TempFile file(".txt");
    for (const char* text : texts) {
        const std::vector<unsigned char> bytes(text, text + std::strlen(text));
        EXPECT_TRUE(namesTaking(bytes).empty()) << text;
        ASSERT_TRUE(file.write(bytes));
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(m->loadModule(file.path()), Results::UnknownFormat) << text;
        const std::string quoted = "'" + std::string(file.path()) + "'";
        if (openmpt) {
            EXPECT_EQ(peerLine("openmpt123 --info " + quoted, "Type."), "") << text;
        }
        if (xmp) {
            EXPECT_EQ(peerLine("xmp --load-only " + quoted, "Module type"), "") << text;
        }
    }

    // The shell script as the user met it: modtool says no reader knows it.
    const char* bin = std::getenv("ZT_BIN");
    const std::string modtool = std::string(bin ? bin : ZT_BINARY_DIR "/bin") + "/modtool";
    ASSERT_TRUE(file.write(std::vector<unsigned char>(texts[0], texts[0] + std::strlen(texts[0]))));
    EXPECT_NE(std::system(("'" + modtool + "' info '" + file.path() + "' >/dev/null 2>&1").c_str()), 0);
    EXPECT_EQ(zt_formats::run("'" + modtool + "' info '" + file.path() + "' 2>/dev/null"), "result: -9\n");
}

namespace {

// `magic` at `offset` of `size` bytes that are zero but for it.
std::vector<unsigned char> zerosBehind(size_t offset, const std::string& magic, size_t size)
{
    std::vector<unsigned char> b(size, 0);
    std::memcpy(b.data() + offset, magic.data(), magic.size());
    return b;
}

// The first `limit` bytes of a file (all of them by default).
std::vector<unsigned char> fileBytes(const std::string& path, size_t limit = SIZE_MAX)
{
    std::vector<unsigned char> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        unsigned char buffer[65536];
        size_t n;
        while (bytes.size() < limit && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + std::min(n, limit - bytes.size()));
        std::fclose(f);
    }
    return bytes;
}

zp_sint32 loadBytes(const std::vector<unsigned char>& bytes, XModule& m)
{
    MemoryFile f(bytes);
    return m.loadModule(f);
}

// Whether openmpt123 and xmp, where installed, both refuse the bytes.
void expectPeersRefuse(const std::vector<unsigned char>& bytes, const std::string& what)
{
    TempFile file(".bin");
    ASSERT_TRUE(file.write(bytes));
    const std::string quoted = "'" + std::string(file.path()) + "'";
    if (!zt_formats::run("command -v openmpt123").empty()) {
        EXPECT_EQ(peerLine("openmpt123 --info " + quoted, "Type."), "") << what;
    }
    if (!zt_formats::run("command -v xmp").empty()) {
        EXPECT_EQ(peerLine("xmp --load-only " + quoted, "Module type"), "") << what;
    }
}

// The smallest Composer 669 song: `samples` sample headers, `patterns`
// empty patterns of tempo 4, `orders` played.
ModuleBytes song669(unsigned samples, unsigned patterns, const std::vector<unsigned>& orders)
{
    ModuleBytes h;
    h.text(0, "if").u8(110, samples).u8(111, patterns);
    for (unsigned i = 0; i < 128; i++)
        h.u8(113 + i, i < orders.size() ? orders[i] : 255).u8(241 + i, 4).u8(369 + i, 63);
    h.reserve(497 + 25 * samples + 1536 * patterns);
    return h;
}

} // namespace

// A reader's signature followed by a header of zeros counts no pattern, and
// is no song where it was minutes of silence (1,024 s of 669, 165 s of Scream
// Tracker 2, 162.5 s of Impulse Tracker and of Imago Orpheus): validation
// refuses what a reader leaves without patterns, whatever its format. The
// smallest songs, one pattern that an order plays, still load.
TEST(LoaderManager, AHeaderWithNothingToPlayIsNoSong)
{
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        bool peersRefuse;
    } none[] = {
        {"\"if\" and 497 zeros", zerosBehind(0, "if", 499), true},
        {"\"!Scream!\" at 20 and zeros", zerosBehind(20, "!Scream!\x1A\x02", 1200), true},
        {"\"IM10\" at 60 and zeros", zerosBehind(60, "IM10", 1200), true},
        // openmpt123 and xmp take these, as songs of 0 s.
        {"a 669 header of no sample, no pattern and no order", song669(0, 0, {}).bytes, false},
        {"\"IMPM\" and 200 zeros", zerosBehind(0, "IMPM", 204), false},
    };
    for (const auto& c : none) {
        auto m = std::make_unique<XModule>();
        EXPECT_NE(loadBytes(c.bytes, *m), 0) << c.what;
        if (c.peersRefuse)
            expectPeersRefuse(c.bytes, c.what);
    }

    ModuleBytes stm;
    stm.text(20, "!Scream!\x1A\x02").u8(33, 1).u8(1040, 0).u8(1041, 99);
    stm.reserve(1168 + 1024);
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        int type;
    } songs[] = {
        {"669", song669(1, 1, {0}).bytes, XModule::ModuleType669},
        {"STM", stm.bytes, XModule::ModuleTypeSTM},
    };
    for (const auto& c : songs) {
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(loadBytes(c.bytes, *m), 0) << c.what;
        EXPECT_EQ(m->type, c.type) << c.what;
        EXPECT_EQ(m->header.patnum, 1) << c.what;
        EXPECT_EQ(m->header.ordnum, 1) << c.what;
    }
}

namespace {

// What a song is made of, to compare two loads: everything but its title.
void expectSameSong(const XModule& a, const XModule& b, const std::string& what)
{
    EXPECT_EQ(a.type, b.type) << what;
    ASSERT_EQ(a.header.ordnum, b.header.ordnum) << what;
    EXPECT_EQ(std::memcmp(a.header.ord, b.header.ord, a.header.ordnum), 0) << what;
    ASSERT_EQ(a.header.patnum, b.header.patnum) << what;
    EXPECT_EQ(a.header.channum, b.header.channum) << what;
    for (int p = 0; p < a.header.patnum; p++) {
        ASSERT_EQ(a.phead[p].getDataSize(), b.phead[p].getDataSize()) << what << " pattern " << p;
        EXPECT_EQ(std::memcmp(a.phead[p].patdata, b.phead[p].patdata, a.phead[p].getDataSize()), 0)
            << what << " pattern " << p;
    }
    ASSERT_EQ(a.header.smpnum, b.header.smpnum) << what;
    for (int s = 0; s < a.header.smpnum; s++) {
        ASSERT_EQ(a.smp[s].samplen, b.smp[s].samplen) << what << " sample " << s;
        if (a.smp[s].sample && b.smp[s].sample) {
            EXPECT_EQ(std::memcmp(a.smp[s].sample, b.smp[s].sample, a.smp[s].samplen), 0) << what << " sample " << s;
        }
    }
}

// The marks other readers know a file by at its start, where a MOD keeps its
// title: a MOD may be titled with any of them.
std::vector<std::string> otherReadersMarks()
{
    return {"if only", "JN", "IMPM", "MTM\x10", "DSM\x10", "DSm\x1a", "FAR\xfe", "GDM\xfe", "PSM\xfe", "PSM ",
            "CBA\xf9", "DMF", "UN05", "UN04", "PLM\x1a", "DBM0", "SONG", "D.T.", std::string("MXM\0", 4), "DMDL"};
}

} // namespace

// A real MOD whose title begins with another reader's mark is the MOD it
// was: behind "if" or "JN" the 669 test read its sample table as a header of
// no sample and no pattern, whose 124 orders of pattern 0 played 16 minutes
// of silence; behind "IMPM" the Impulse Tracker one read thousands of
// instruments, which its load refuses; behind the other readers' marks those
// readers took it, or refused it as no song of theirs. Both peers play them
// as the MODs. So does a 15-sample Soundtracker song, which has no tag but
// is exactly as long as its head says: behind a four-byte mark that reader
// took it and found nothing it could play (or, before, played minutes of
// silence), where openmpt123 plays the song.
TEST(LoaderManager, ARealMODWhoseTitleBeginsWithAnotherReadersMarkIsTheMODItWas)
{
    struct Song {
        std::string path;
        std::vector<std::string> titles;
    };
    std::vector<Song> songs;
    for (const std::string& path : corpusFiles("mod")) {
        if (path.find("clanlib-doc__b-title.mod") != std::string::npos)
            songs.push_back({path, otherReadersMarks()});
        if (path.find("gemdropx__citron.mod") != std::string::npos)
            songs.push_back({path, {"IMPM"}});
    }
    for (const std::string& path : testdataModules("stk"))
        songs.push_back({path, otherReadersMarks()});
    if (songs.empty())
        GTEST_SKIP() << "no corpus and no test data";
    for (const Song& song : songs) {
        const std::string& original = song.path;
        auto whole = std::make_unique<XModule>();
        ASSERT_EQ(whole->loadModule(original.c_str()), 0) << original;
        ASSERT_EQ(whole->type, XModule::ModuleTypeMOD) << original;
        const std::vector<unsigned char> bytes = fileBytes(original);
        TempFile copy(".mod");
        for (const std::string& title : song.titles) {
            const std::string what = original + " titled " + title;
            std::vector<unsigned char> renamed = bytes;
            std::memcpy(renamed.data(), title.data(), title.size());
            ASSERT_TRUE(copy.write(renamed));
            auto m = std::make_unique<XModule>();
            ASSERT_EQ(m->loadModule(copy.path()), 0) << what;
            EXPECT_EQ(m->type, XModule::ModuleTypeMOD) << what;
            expectSameSong(*whole, *m, what);
        }
    }
}

// The same with a small MOD whose sample names are empty and whose unused
// sample slots are silent: behind "if only" or "JN" its sample table passed
// the 669 test (0 samples, 0 patterns, orders, tempos and breaks all in
// range), behind "IMPM" the Impulse Tracker one (no order, no pattern), and
// either read a song of silence. Its tag at 1080 says what it is.
TEST(LoaderManager, AMODSampleTableBehindAnotherReadersMarkIsTheMOD)
{
    const std::vector<unsigned char> data(400, 0x30);
    ModFile mod("M.K.", 4, 2, {{200, 0, 64, 0, 1}}, data);
    for (unsigned i = 0; i < 31; i++) {
        for (unsigned k = 0; k < 22; k++)
            mod.u8(mod.sampleHeader(i) + k, 0);
        if (i > 0)
            mod.u8(mod.sampleHeader(i) + 25, 0);
    }
    for (const std::string& title : otherReadersMarks()) {
        ModFile titled = mod;
        std::copy(title.begin(), title.end(), titled.bytes.begin());
        // These readers refuse the file themselves; the others yield to the tag.
        if (title == "if only" || title == "JN" || title == "IMPM") {
            EXPECT_EQ(namesTaking(titled.bytes), std::set<std::string>{"MOD"}) << title;
        }
        EXPECT_STREQ(XModule::identifyModule(titled.bytes.data(), (zp_uint32)titled.bytes.size()), "MOD") << title;
        auto m = std::make_unique<XModule>();
        ASSERT_EQ(loadBytes(titled.bytes, *m), 0) << title;
        EXPECT_EQ(m->type, XModule::ModuleTypeMOD) << title;
        EXPECT_EQ(m->header.ordnum, 2) << title;
        EXPECT_EQ(m->header.smpnum, 1) << title;
    }
}

// Heads of real songs that hold nothing their songs play are refused, as both
// peers refuse them: a 15-sample song before its samples' data, a Scream
// Tracker 2 song before its last patterns (its samples lie behind them), an
// XM before the end of its first pattern. A cut that keeps some of what the
// song plays loads as it did.
TEST(LoaderManager, HeadCutsThatHoldNothingToPlayAreRefused)
{
    std::string xm, many;
    for (const std::string& path : corpusFiles("xm")) {
        if (path.find("dodgindiamond2__bgm1.xm") != std::string::npos)
            xm = path;
        if (path.find("heroes-sound-tracks__heroes05.xm") != std::string::npos)
            many = path;
    }
    enum Answer { Loads, BothPeersRefuse, Refused };
    const struct {
        std::string path;
        size_t size;
        Answer answer;
    } cuts[] = {
        {testdataDir() + "/modules/stk/Crepequs.mod", 4975, BothPeersRefuse},   // was 145.6 s of silence
        {testdataDir() + "/modules/stk/Crepequs.mod", 9816, BothPeersRefuse},   // up to its first sample
        {testdataDir() + "/modules/stk/Crepequs.mod", 60000, Loads},
        {testdataDir() + "/modules/stm/fracture.stm", 2069, BothPeersRefuse},   // 440 s
        {testdataDir() + "/modules/stm/fracture.stm", 7385, BothPeersRefuse},   // 452 s, 6 of 41 patterns
        {testdataDir() + "/modules/stm/fracture.stm", 42128, Loads},            // the last pattern cut away
        {testdataDir() + "/modules/stm/fracture.stm", 60000, Loads},
        {xm, 134, BothPeersRefuse},   // 51 s, none of its 7 patterns
        {xm, 1120, Refused},          // its first pattern but one byte; openmpt123 takes it, silent
        {xm, 1121, Loads},            // the first pattern whole
        {xm, 20000, Loads},
        {many, 400, BothPeersRefuse},   // the head of its first pattern, of 46
    };
    TempFile file(".cut");
    int seen = 0;
    for (const auto& c : cuts) {
        if (c.path.empty() || !XMFile::exists(c.path.c_str()))
            continue;
        seen++;
        const std::vector<unsigned char> bytes = fileBytes(c.path, c.size);
        ASSERT_EQ(bytes.size(), c.size) << c.path;
        const std::string what = c.path.substr(c.path.rfind('/') + 1) + ", first " + std::to_string(c.size) + " bytes";
        ASSERT_TRUE(file.write(bytes));
        auto m = std::make_unique<XModule>();
        const zp_sint32 result = m->loadModule(file.path());
        if (c.answer == Loads) {
            EXPECT_EQ(result, 0) << what;
        } else {
            EXPECT_NE(result, 0) << what;
            if (c.answer == BothPeersRefuse)
                expectPeersRefuse(bytes, what);
        }
    }
    if (!seen)
        GTEST_SKIP() << "neither the corpus nor the test data is here";
}

// The same shapes, small: 15-sample, 31-sample and Game Music Creator songs
// cut before their samples' data, a Scream Tracker 2 song before its last
// pattern, an XM whose header counts no pattern. A song that declares no
// sample (a new song of this program) needs no sample data.
TEST(LoaderManager, SmallSongsHoldingNothingToPlayAreRefused)
{
    const std::vector<unsigned char> data(300, 0x40);
    const ModFile m15("", 4, 2, {{100, 0, 64, 0, 1}}, data);
    const ModFile mod("M.K.", 4, 2, {{100, 0, 64, 0, 1}}, data);
    const ModFile silent("M.K.", 4, 1);
    const GmcFile gmc(1, {{100, 0, 64, 0, 0}}, data);
    const SfxFile sfx(1, {{200}}, data);
    ModuleBytes stm;
    stm.text(20, "!Scream!\x1A\x02").u8(33, 3).u8(1040, 0).u8(1041, 1).u8(1042, 2).u8(1043, 99);
    stm.le16(48 + 16, 100).le16(48 + 14, (1168 + 3 * 1024) / 16).u8(48 + 22, 64);
    stm.reserve(1168 + 3 * 1024);
    stm.append(data);
    XMSong noPatterns = minimalSong();
    noPatterns.patterns.clear();
    noPatterns.songLength = 1;
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        size_t size;
        bool loads;
    } cases[] = {
        {"15-sample, whole", m15.bytes, m15.size(), true},
        {"15-sample, one byte of data", m15.bytes, m15.patternOffset(2) + 1, true},
        {"15-sample, before its data", m15.bytes, m15.patternOffset(2), false},
        {"31-sample, one byte of data", mod.bytes, mod.patternOffset(2) + 1, true},
        {"31-sample, before its data", mod.bytes, mod.patternOffset(2), false},
        {"31-sample, no sample, whole", silent.bytes, silent.size(), true},
        {"Game Music Creator, one byte of data", gmc.bytes, 444 + 1024 + 1, true},
        {"Game Music Creator, before its data", gmc.bytes, 444 + 1024, false},
        // Both peers take a SoundFX song without its samples' data.
        {"SoundFX, before its data", sfx.bytes, 660 + 1024, true},
        {"STM, whole", stm.bytes, stm.size(), true},
        {"STM, the last pattern cut away", stm.bytes, 1168 + 2 * 1024, true},
        {"STM, before its last pattern", stm.bytes, 1168 + 2 * 1024 - 1, false},
        {"XM of no pattern", buildXM(noPatterns), 0, false},
        {"XM of one empty pattern", buildXM(minimalSong()), 0, true},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> bytes = c.bytes;
        if (c.size)
            bytes.resize(c.size);
        auto m = std::make_unique<XModule>();
        EXPECT_EQ(loadBytes(bytes, *m) == 0, c.loads) << c.what;
    }
}

namespace {

// A new song of this program, with `samples` looped samples on as many
// instruments and no note.
struct NewSong : SongBuilder {
    explicit NewSong(int samples) : SongBuilder(8, 1, 64, 1, 2)
    {
        for (int i = 0; i < samples; i++) {
            setSample(i * XModule::MAXSAMPLESPERINSTRUMENT, 1000, 1, 255, TXMSample::TakesVolume);
            m.instr[i].samp = 1;
            for (int n = 0; n < 120; n++)
                m.instr[i].snum[n] = (zp_sword)(i * XModule::MAXSAMPLESPERINSTRUMENT);
        }
    }
};

} // namespace

// A new song (one empty pattern, no sample) and one with samples but no note,
// saved as XM and as MOD, load again: a song that declares no sample data or
// holds what it declares is a song, however silent.
TEST(LoaderManager, NewSongsSavedAsXMAndMODLoad)
{
    for (int samples : {0, 2}) {
        for (bool asXM : {true, false}) {
            const std::string what = std::string(asXM ? "XM" : "MOD") + " with " + std::to_string(samples) + " samples";
            auto empty = std::make_unique<XModule>();
            empty->createEmptySong(true, true, 8);
            NewSong sampled(samples);
            XModule& song = samples ? sampled.m : *empty;
            TempFile file(asXM ? ".xm" : ".mod");
            ASSERT_EQ(asXM ? song.saveExtendedModule(file.path()) : song.saveProtrackerModule(file.path()), 0) << what;
            auto m = std::make_unique<XModule>();
            ASSERT_EQ(m->loadModule(file.path()), 0) << what;
            EXPECT_EQ(m->type, asXM ? XModule::ModuleTypeXM : XModule::ModuleTypeMOD) << what;
            EXPECT_EQ(m->header.patnum, 1) << what;
            int withData = 0;
            for (int s = 0; s < m->header.smpnum; s++)
                withData += m->smp[s].sample != nullptr;
            EXPECT_EQ(withData, samples) << what;
        }
    }
}

TEST(Validation, RepairsTheMinimumStructure)
{
    auto m = std::make_unique<XModule>();
    m->header.patnum = 1;
    setPattern(*m, 0, 64, 1);
    m->header.ordnum = 0;
    EXPECT_TRUE(m->validate());
    EXPECT_EQ(m->header.channum, 1);
    EXPECT_EQ(m->header.insnum, 1);
    EXPECT_EQ(m->header.patnum, 1);
    EXPECT_EQ(m->header.ordnum, 1) << "a song without orders plays its first pattern";
    EXPECT_EQ(m->header.ord[0], 0);
}

// A module its reader left without a pattern has nothing an order could
// play: none is made up for it (it played as long as the orders named it,
// minutes of silence from a header of zeros), and the load fails.
TEST(Validation, AModuleWithoutPatternsIsRefused)
{
    auto m = std::make_unique<XModule>();
    m->header.channum = 4;
    m->header.ordnum = 128;   // every one of pattern 0
    EXPECT_FALSE(m->validate());
    EXPECT_EQ(m->header.patnum, 0);
    EXPECT_EQ(m->phead[0].patdata, nullptr);
}

TEST(Validation, SinglePointEnvelopesGetTwoPoints)
{
    auto m = std::make_unique<XModule>();
    TEnvelope e{};
    e.num = 1;
    e.env[0][0] = 17;
    e.env[0][1] = 48;
    XModule::addEnvelope(m->venvs, e, m->numVEnvsAllocated, m->numVEnvs);
    XModule::addEnvelope(m->pfenvs, e, m->numPFEnvsAllocated, m->numPFEnvs);
    e.num = 3;
    XModule::addEnvelope(m->venvs, e, m->numVEnvsAllocated, m->numVEnvs);
    m->header.patnum = 1;
    setPattern(*m, 0, 1, 1);
    m->validate();
    for (const TEnvelope* env : {&m->venvs[0], &m->pfenvs[0]}) {
        EXPECT_EQ(env->num, 2);
        EXPECT_EQ(env->env[0][0], 0);
        EXPECT_EQ(env->env[0][1], 48);
        EXPECT_EQ(env->env[1][0], 64);
        EXPECT_EQ(env->env[1][1], 48);
    }
    EXPECT_EQ(m->venvs[1].num, 3);
    EXPECT_EQ(m->venvs[1].env[0][0], 17);
}

TEST(Validation, OrderSkipsAreRemovedAndJumpsRenumbered)
{
    auto m = std::make_unique<XModule>();
    m->header.channum = 1;
    m->header.patnum = 2;
    setPattern(*m, 0, 2, 1);
    setPattern(*m, 1, 2, 1);
    const zp_ubyte ord[4] = {0, 254, 1, 255};
    std::memcpy(m->header.ord, ord, 4);
    m->header.ordnum = 4;
    zp_ubyte* c0 = m->phead[0].patdata;
    c0[4] = Effects::PositionJump, c0[5] = 2;         // to the position of pattern 1
    zp_ubyte* c1 = m->phead[0].patdata + 6;
    c1[2] = Effects::PositionJump, c1[3] = 3;         // to the trailing 255
    zp_ubyte* c2 = m->phead[1].patdata;
    c2[4] = Effects::PositionJump, c2[5] = 1;         // to the 254
    zp_ubyte* c3 = m->phead[1].patdata + 6;
    c3[4] = Effects::PositionJump, c3[5] = 9;         // beyond the old list: kept
    m->validate();
    EXPECT_EQ(m->header.ordnum, 2);
    EXPECT_EQ(m->header.ord[0], 0);
    EXPECT_EQ(m->header.ord[1], 1);
    EXPECT_EQ(m->header.ord[2], 0);
    EXPECT_EQ(c0[5], 1);
    EXPECT_EQ(c1[3], 0);
    EXPECT_EQ(c2[5], 1);
    EXPECT_EQ(c3[5], 9);
}

TEST(Validation, RemoveUnusedPatterns)
{
    auto m = std::make_unique<XModule>();
    m->header.channum = 1;
    m->header.patnum = 5;
    for (int p = 0; p < 5; p++) {
        setPattern(*m, p, p + 1, 1);
        m->phead[p].patdata[0] = (zp_ubyte)(p + 10);
    }
    const zp_ubyte ord[4] = {0, 2, 2, 4};
    std::memcpy(m->header.ord, ord, 4);
    m->header.ordnum = 4;
    EXPECT_EQ(m->removeUnusedPatterns(true), 2);
    EXPECT_EQ(m->header.patnum, 5);
    EXPECT_EQ(m->phead[1].rows, 2);

    std::vector<zp_sint32> moved(XModule::MAXPATTERNS, 99);
    EXPECT_EQ(m->removeUnusedPatterns(false, moved.data()), 2);
    EXPECT_EQ(std::vector<zp_sint32>(moved.begin(), moved.begin() + 6), (std::vector<zp_sint32>{0, -1, 1, -1, 2, 5}));
    EXPECT_EQ(m->header.patnum, 3);
    const int expectedRows[3] = {1, 3, 5};
    for (int p = 0; p < 3; p++) {
        EXPECT_EQ(m->phead[p].rows, expectedRows[p]);
        EXPECT_EQ(m->phead[p].patdata[0], expectedRows[p] - 1 + 10);
    }
    EXPECT_EQ(m->phead[3].patdata, nullptr);
    EXPECT_EQ(m->phead[4].patdata, nullptr);
    const zp_ubyte expectedOrd[4] = {0, 1, 1, 2};
    EXPECT_EQ(std::memcmp(m->header.ord, expectedOrd, 4), 0);
    EXPECT_EQ(m->removeUnusedPatterns(false), 0) << "all used";
}
