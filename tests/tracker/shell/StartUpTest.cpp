// Start-up: the settings the platform reads before the window exists, the
// configuration file over the defaults, and the first frame.

#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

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
