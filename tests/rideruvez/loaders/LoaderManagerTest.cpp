#include "support/XMBuilder.h"
#include "module/XMFile.h"
#include "module/XModule.h"

#include "support/Corpus.h"
#include "support/MemoryFile.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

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
    const char* identifyModule(const zp_ubyte*) override { return nullptr; }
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
    EXPECT_STREQ(XModule::identifyModule(head), "XM");
    std::memset(head, 0, sizeof head);
    EXPECT_EQ(XModule::identifyModule(head), nullptr);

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
        {"stm", {XModule::ModuleTypeSTM}},   {"ult", {XModule::ModuleTypeULT}},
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

TEST(Validation, RepairsTheMinimumStructure)
{
    auto m = std::make_unique<XModule>();
    m->header.ordnum = 0;
    EXPECT_TRUE(m->validate());
    EXPECT_EQ(m->header.channum, 1);
    EXPECT_EQ(m->header.insnum, 1);
    EXPECT_EQ(m->header.patnum, 1);
    EXPECT_EQ(m->phead[0].rows, 64);
    EXPECT_EQ(m->phead[0].channum, 1);
    EXPECT_EQ(m->phead[0].effnum, 2);
    ASSERT_NE(m->phead[0].patdata, nullptr);
    EXPECT_EQ(m->header.ordnum, 1);
    EXPECT_EQ(m->header.ord[0], 0);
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

    EXPECT_EQ(m->removeUnusedPatterns(false), 2);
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
