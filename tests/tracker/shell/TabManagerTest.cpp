// The documents: the play defaults a new player controller takes from the
// settings, the first song's channel count, the single-document tab rules
// and the tab title.

#include "shell/TabManager.h"

#include "config/TrackerSettingsDatabase.h"
#include "core/KwTools.h"
#include "document/ModuleEditor.h"
#include "playback/PlayerController.h"
#include "shell/TabTitleProvider.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zt_test;

namespace {

// Covers the starting state that new player controllers, songs and tabs receive. The settings
// tests store values in the rig's database, have the tab manager build a controller, and read
// modes, options or pannings back from it, so the store has to come before the creation. The
// remaining tests look at the channel count of a new song, at tab calls while there is a single
// document, and at the text a tab shows. All of them reach the program through the tracker owned
// by the rig, and GoogleTest builds a fresh fixture for each test.
class TabManagerTest : public ::testing::Test
{
protected:
    TabManagerTest() : rig(320, 240, 32, false) {}

    TrackerSettingsDatabase& settings() { return *rig.tracker->settingsDatabase; }
    TabManager& tabs() { return *rig.tracker->tabManager; }

    TrackerRig rig;
};

TEST_F(TabManagerTest, PlayModeTextsGiveTheirModes)
{
    // The match is exact and case-sensitive: "AUTO", "SCREAMTRACKER3" and the lower-case
    // "protracker2" are not among the recognised texts and fall back to FastTracker 2.
    const struct
    {
        const char* text;
        PlayerController::PlayModes mode;
    } cases[] = {{"PROTRACKER2", PlayerController::PlayModeProTracker2},
                 {"PROTRACKER3", PlayerController::PlayModeProTracker3},
                 {"FASTTRACKER2", PlayerController::PlayModeFastTracker2},
                 {"AUTO", PlayerController::PlayModeFastTracker2},
                 {"SCREAMTRACKER3", PlayerController::PlayModeFastTracker2},
                 {"protracker2", PlayerController::PlayModeFastTracker2}};
    for (const auto& c : cases) {
        settings().store("PLAYMODE", c.text);
        PlayerController* controller = tabs().createPlayerController();
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->getPlayMode(), c.mode) << c.text;
    }
}

TEST_F(TabManagerTest, TheDefaultOptionsOfTheFirstController)
{
    PlayerController* first = rig.tracker->playerController;
    EXPECT_TRUE(first->isPlayModeOptionEnabled(PlayerController::PlayModeOptionAllow8xx));
    EXPECT_FALSE(first->isPlayModeOptionEnabled(PlayerController::PlayModeOptionAllowE8x));
    EXPECT_TRUE(first->isPlayModeOptionEnabled(PlayerController::PlayModeOptionPTPitchLimit));

    // Both values are the opposite of what the first controller showed, so the second one cannot
    // pass on its defaults.
    settings().store("PLAYMODE_ADVANCED_ALLOW8xx", 0u);
    settings().store("PLAYMODE_ADVANCED_ALLOWE8x", 1u);
    PlayerController* second = tabs().createPlayerController();
    EXPECT_FALSE(second->isPlayModeOptionEnabled(PlayerController::PlayModeOptionAllow8xx));
    EXPECT_TRUE(second->isPlayModeOptionEnabled(PlayerController::PlayModeOptionAllowE8x));
}

TEST_F(TabManagerTest, APanningTextSetsEveryChannelOrNone)
{
    std::vector<kw_uint8> panning(32);
    // The values run from 0 to 31 * 8 = 248, so they fit a byte and differ for each channel; a
    // shifted or repeated channel would show.
    for (kw_uint32 i = 0; i < 32; i++)
        panning[i] = static_cast<kw_uint8>(i * 8);
    settings().store("PLAYMODE_ADVANCED_PTPANNING", KwTools::encodeByteArray(panning.data(), 32));
    PlayerController* controller = tabs().createPlayerController();
    for (kw_uint8 i = 0; i < 32; i++)
        EXPECT_EQ(controller->getPanning(i), i * 8) << int(i);

    // A text of the wrong length leaves the controller's pannings alone.
    PlayerController* plain = tabs().createPlayerController();
    std::vector<kw_uint8> before;
    for (kw_uint8 i = 0; i < 32; i++)
        before.push_back(plain->getPanning(i));
    settings().store("PLAYMODE_ADVANCED_PTPANNING", KwTools::encodeByteArray(panning.data(), 31));
    tabs().applyPlayerDefaults(plain);
    for (kw_uint8 i = 0; i < 32; i++)
        EXPECT_EQ(plain->getPanning(i), before[i]) << int(i);
}

TEST_F(TabManagerTest, TheSongsChannelsFollowThePlayMode)
{
    EXPECT_EQ(rig.tracker->moduleEditor->getModule()->header.channum, 8);
    // The editor takes its channel count from the mode of the tracker's current controller: 8
    // above, 4 once that controller plays as ProTracker 2.
    rig.tracker->playerController->switchPlayMode(PlayerController::PlayModeProTracker2, false);
    ModuleEditor* protracker = tabs().createModuleEditor();
    EXPECT_EQ(protracker->getModule()->header.channum, 4);
    EXPECT_EQ(protracker->currentPatternIndex, protracker->getOrderPosition(0));
    // The created editor is not the tracker's own document, so the test has to delete it.
    delete protracker;
    rig.tracker->playerController->switchPlayMode(PlayerController::PlayModeFastTracker2, false);
}

TEST_F(TabManagerTest, OneDocumentAndTabOperationsThatDoNothing)
{
    // Without a module editor no tab is opened, whether or not a controller is given.
    tabs().openNewTab(nullptr, nullptr);
    tabs().openNewTab(rig.tracker->playerController, nullptr);
    EXPECT_EQ(tabs().getNumTabs(), 0);
    rig.startUp();
    EXPECT_EQ(tabs().getNumTabs(), 1);
    // Index 3 is beyond the single tab, yet the lookup still answers with the one document and its
    // controller.
    EXPECT_EQ(tabs().getModuleEditorFromTabIndex(3), rig.tracker->moduleEditor);
    EXPECT_EQ(tabs().getPlayerControllerFromTabIndex(3), rig.tracker->playerController);
    EXPECT_EQ(tabs().getSelectedTabIndex(), 0);
    EXPECT_EQ(tabs().getTabHeaderControl(), nullptr);
    tabs().closeTab(-1);
    tabs().switchToTab(0);
    tabs().cycleTab(1);
    EXPECT_EQ(tabs().getNumTabs(), 1);
    // The document was given its controller's section.
    EXPECT_EQ(rig.tracker->moduleEditor->getPlayerCriticalSection(),
              rig.tracker->playerController->getCriticalSection());
}

TEST_F(TabManagerTest, TheTabTitleIsTheSongTitleElseTheFileName)
{
    ModuleEditor& document = *rig.tracker->moduleEditor;
    EXPECT_STREQ(TabTitleProvider(document).getTabTitle().getStrBuffer(), "Untitled.xm");
    document.setTitle("", 20);
    EXPECT_STREQ(TabTitleProvider(document).getTabTitle().getStrBuffer(), "Untitled.xm");
    // This title fills the 20 characters exactly, so it must come back whole with no room left for
    // a terminator inside the field.
    document.setTitle("Twenty characters ok", 20);
    EXPECT_STREQ(TabTitleProvider(document).getTabTitle().getStrBuffer(), "Twenty characters ok");
    // A shorter title after a full one shows that nothing of the longer text remains behind it.
    document.setTitle("Short", 20);
    EXPECT_STREQ(TabTitleProvider(document).getTabTitle().getStrBuffer(), "Short");
}

} // namespace
