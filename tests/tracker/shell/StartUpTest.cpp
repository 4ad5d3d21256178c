// Start-up: the settings the platform reads before the window exists, the
// configuration file over the defaults, and the first frame.

#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"
#include "module/LeasedOpen.h"
#include "support/FileFixtures.h"
#include "support/FifoWatch.h"
#include "support/LeaseHolder.h"
#include "support/TrackerRig.h"

#include "system/System.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace zt_test;

namespace {

void writeConfiguration(const TemporaryHome& home, const std::vector<std::pair<const char*, unsigned int>>& pairs)
{
    TrackerSettingsDatabase file;
    for (const auto& pair : pairs)
        file.store(pair.first, pair.second);
    ASSERT_TRUE(file.writeFile(home.configFile().c_str()));
}

TEST(StartUp, WithoutAConfigurationFileTheGettersGiveTheDefaults)
{
    TrackerRig rig(320, 240, 32, false);
    EXPECT_TRUE(rig.tracker->getShowSplashFlagFromDatabase());
    EXPECT_FALSE(rig.tracker->getFullScreenFlagFromDatabase());
    EXPECT_EQ(rig.tracker->getScreenScaleFactorFromDatabase(), 1);
    EXPECT_EQ(rig.tracker->getWindowSizeFromDatabase(), KwSize(320, 240));
}

TEST(StartUp, TheGettersReadTheFileAnewAndCheckNothing)
{
    TrackerRig rig(320, 240, 32, false);
    writeConfiguration(rig.home, {{"SHOWSPLASH", 0}, {"FULLSCREEN", 1}, {"SCREENSCALEFACTOR", 0},
                                  {"XRESOLUTION", 100}, {"YRESOLUTION", 50}});
    EXPECT_FALSE(rig.tracker->getShowSplashFlagFromDatabase());
    EXPECT_TRUE(rig.tracker->getFullScreenFlagFromDatabase());
    EXPECT_EQ(rig.tracker->getScreenScaleFactorFromDatabase(), 0);
    EXPECT_EQ(rig.tracker->getWindowSizeFromDatabase(), KwSize(100, 50));
    writeConfiguration(rig.home, {{"SCREENSCALEFACTOR", 3}});
    EXPECT_EQ(rig.tracker->getScreenScaleFactorFromDatabase(), 3);
    // The getters leave the live settings alone.
    EXPECT_EQ(rig.tracker->settingsDatabase->restore("SCREENSCALEFACTOR")->getIntValue(), 1u);
}

TEST(StartUp, TheFileIsReadOverTheDefaultsAndTheVersionIsOurs)
{
    TrackerRig rig(320, 240, 32, false);
    writeConfiguration(rig.home, {{"VERSION", 36900}, {"SHOWSPLASH", 0}, {"ROWINSERTADD", 3}});
    rig.startUp();
    TrackerSettingsDatabase* settings = rig.tracker->settingsDatabase;
    EXPECT_EQ(settings->restore("VERSION")->getIntValue(), TrackerConfig::version);
    EXPECT_EQ(settings->restore("ROWINSERTADD")->getIntValue(), 3u);
    EXPECT_NE(settings->restore("PLAYMODE"), nullptr) << "the defaults are still there";
    EXPECT_EQ(rig.tracker->settingsDatabaseCopy, nullptr);
}

// What is not a regular file where the configuration file belongs is no
// configuration file: the getters and start-up go on with the defaults at
// once, where a FIFO used to hold the program before its window.
TEST(StartUp, AFifoOrAFolderForTheFileMeansTheDefaults)
{
    for (const char* kind : {"FIFO", "folder", "device"}) {
        TrackerRig rig(320, 240, 32, false);
        const std::string config = rig.home.configFile();
        const bool made = std::string(kind) == "FIFO"     ? mkfifo(config.c_str(), 0644) == 0
                          : std::string(kind) == "folder" ? mkdir(config.c_str(), 0755) == 0
                                                          : mknod(config.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
        if (!made) {
            ASSERT_EQ(std::string(kind), "device") << "cannot make the " << kind;
            continue; // only root makes device nodes
        }
        FifoWatch watch(config);
        const bool splash = rig.tracker->getShowSplashFlagFromDatabase();
        const bool fullScreen = rig.tracker->getFullScreenFlagFromDatabase();
        const kw_int32 scale = rig.tracker->getScreenScaleFactorFromDatabase();
        const KwSize size = rig.tracker->getWindowSizeFromDatabase();
        rig.startUp();
        EXPECT_FALSE(watch.finish()) << kind << ": start-up waited for the " << kind;
        EXPECT_TRUE(splash) << kind;
        EXPECT_FALSE(fullScreen) << kind;
        EXPECT_EQ(scale, 1) << kind;
        EXPECT_EQ(size, KwSize(320, 240)) << kind;
        EXPECT_TRUE(rig.screen.isDisplayEnabled()) << kind;
        EXPECT_EQ(rig.tracker->settingsDatabase->restore("VERSION")->getIntValue(), TrackerConfig::version);
        EXPECT_EQ(rig.tracker->settingsDatabase->restore("SCREENSCALEFACTOR")->getIntValue(), 1u) << kind;
    }
}

// A configuration file another program holds a lease on (as a file server
// takes on a shared home) is read once the holder lets go, by the getters
// the platform asks before the window and by start-up: not the defaults.
TEST(StartUp, AFileUnderAnotherProgramsLeaseIsReadNotDefaulted)
{
    const struct
    {
        const char* step;
        std::vector<std::pair<const char*, unsigned int>> pairs;
        std::function<bool(TrackerRig&)> readTheFile;
    } steps[] = {
        {"splash", {{"SHOWSPLASH", 0}}, [](TrackerRig& r) { return !r.tracker->getShowSplashFlagFromDatabase(); }},
        {"full screen", {{"FULLSCREEN", 1}},
         [](TrackerRig& r) { return r.tracker->getFullScreenFlagFromDatabase(); }},
        {"scale", {{"SCREENSCALEFACTOR", 3}},
         [](TrackerRig& r) { return r.tracker->getScreenScaleFactorFromDatabase() == 3; }},
        {"window size", {{"XRESOLUTION", 100}, {"YRESOLUTION", 50}},
         [](TrackerRig& r) { return r.tracker->getWindowSizeFromDatabase() == KwSize(100, 50); }},
        {"start-up", {{"ROWINSERTADD", 3}},
         [](TrackerRig& r) {
             r.startUp();
             return r.tracker->settingsDatabase->restore("ROWINSERTADD")->getIntValue() == 3u;
         }},
    };
    for (const auto& s : steps) {
        TrackerRig rig(320, 240, 32, false);
        writeConfiguration(rig.home, s.pairs);
        LeaseHolder holder(rig.home.configFile());
        if (!holder.failure().empty())
            GTEST_SKIP() << "no lease can be taken here (TMPDIR on a local file system takes one): "
                         << holder.failure();
        EXPECT_TRUE(s.readTheFile(rig)) << s.step;
        EXPECT_TRUE(holder.finish()) << s.step << ": the file was read without meeting the lease";
    }
}

// A configuration file under a lease its holder never lets go (a file
// server whose client is gone): the getters and start-up give the defaults,
// the file met once rather than at every read, and shut-down leaves the
// user's file as it was instead of putting the defaults in its place.
TEST(StartUp, AFileUnderALeaseNeverLetGoIsWaitedForOnceAndKept)
{
    TrackerRig rig(320, 240, 32, false);
    writeConfiguration(rig.home, {{"SCREENSCALEFACTOR", 3}, {"ROWINSERTADD", 3}});
    const std::vector<unsigned char> before = fileBytes(rig.home.configFile());
    LeaseHolder holder(rig.home.configFile(), LeaseHolder::LetsGo::Never);
    if (!holder.failure().empty())
        GTEST_SKIP() << "no lease can be taken here (TMPDIR on a local file system takes one): " << holder.failure();
    int opens = 0;
    LeasedOpen::setRetryHook([](const char*, int tries, void* count) { *static_cast<int*>(count) += tries == 1; },
                             &opens);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(rig.tracker->getShowSplashFlagFromDatabase());
    EXPECT_FALSE(rig.tracker->getFullScreenFlagFromDatabase());
    EXPECT_EQ(rig.tracker->getScreenScaleFactorFromDatabase(), 1);
    rig.tracker->getWindowSizeFromDatabase();
    rig.startUp();
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    LeasedOpen::setRetryHook(nullptr, nullptr);
    EXPECT_EQ(rig.tracker->settingsDatabase->restore("ROWINSERTADD")->getIntValue(), 1u) << "the defaults";
    EXPECT_EQ(opens, 1) << "each read waited for the lease anew";
    EXPECT_LT(waited.count(), 20.0) << "start-up waited for the kernel to break the lease";
    EXPECT_TRUE(rig.tracker->shutDown());
    EXPECT_TRUE(holder.finish()) << "the file was never opened under the lease";
    EXPECT_EQ(fileBytes(rig.home.configFile()), before) << "the defaults replaced the user's settings";
}

TEST(StartUp, TheFirstFrameIsPaintedWithTheDisplayEnabled)
{
    TrackerRig rig(320, 240, 32, false);
    const kw_int32 updatesBefore = rig.device.fullUpdates;
    rig.startUp();
    EXPECT_TRUE(rig.screen.isDisplayEnabled());
    EXPECT_GT(rig.device.fullUpdates, updatesBefore);
    // The tab bar is on the screen.
    EXPECT_GT(inkCount(rig.device, KwRect(0, 224, 320, 240), KwColor(0, 0, 0)), 1000);
}

} // namespace

namespace {

// A clock that moves 600 ms at every reading, so that no wait of the splash
// sleeps; each reading also notes the brightest pixel of the logo's area.
struct SplashClock
{
    static kw_uint32 read()
    {
        now += 600;
        readings++;
        if (device != nullptr) {
            for (kw_int32 y = 62; y < 178; y += 3)
                for (kw_int32 x = 1; x < 319; x += 3) {
                    const KwColor c = device->getPixel(x, y);
                    brightest = std::max(brightest, c.r + c.g + c.b);
                }
        }
        return now;
    }
    static kw_uint32 now;
    static int readings;
    static int brightest;
    static const KwDisplayDeviceMemory* device;
};
kw_uint32 SplashClock::now = 0;
int SplashClock::readings = 0;
int SplashClock::brightest = 0;
const KwDisplayDeviceMemory* SplashClock::device = nullptr;

class SplashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SplashClock::now = 0;
        SplashClock::readings = 0;
        SplashClock::brightest = 0;
        SplashClock::device = &rig.device;
        KwSetTickSource(SplashClock::read);
    }
    void TearDown() override
    {
        KwSetTickSource(nullptr);
        SplashClock::device = nullptr;
    }
    TrackerRig rig{320, 240, 32, false};
};

TEST_F(SplashTest, TheSplashFadesInAndOutAroundTheMainScreen)
{
    const kw_int32 updates = rig.device.fullUpdates;
    rig.tracker->startUp(false);
    // Fade-in frames, the lit logo, fade-out frames and the first frame.
    EXPECT_GE(rig.device.fullUpdates - updates, 8);
    EXPECT_GT(SplashClock::brightest, 100) << "the logo was on the display";
    EXPECT_TRUE(rig.screen.isDisplayEnabled());
    // The main screen, not the logo, is what stays.
    EXPECT_EQ(rig.device.getPixel(160, 60), KwColor(0, 0, 0));
    EXPECT_GT(inkCount(rig.device, KwRect(0, 224, 320, 240), KwColor(0, 0, 0)), 1000);
}

TEST_F(SplashTest, WithoutTheSplashNothingHalfBuiltIsShown)
{
    writeConfiguration(rig.home, {{"SHOWSPLASH", 0}});
    const kw_int32 updates = rig.device.fullUpdates;
    rig.tracker->startUp(false);
    EXPECT_EQ(SplashClock::brightest, 0);
    EXPECT_LE(rig.device.fullUpdates - updates, 2);
    EXPECT_TRUE(rig.screen.isDisplayEnabled());
}

TEST_F(SplashTest, TheCommandLineCanTurnTheSplashOff)
{
    rig.tracker->startUp(true);
    EXPECT_EQ(SplashClock::brightest, 0);
}

} // namespace
