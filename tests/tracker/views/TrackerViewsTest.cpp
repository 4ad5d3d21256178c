// The live views in the running application: the title line's pages and
// their buttons, the peak meter fed by the screen refresh, the scopes' clicks
// reaching the player and the pattern grid, and the about page opened from
// the main menu and closed by a click.

#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"
#include "core/KwUIConfig.h"
#include "pattern/PatternEditorControl.h"
#include "playback/PlayerController.h"
#include "shell/TrackerControlIDs.h"
#include "support/FileFixtures.h"
#include "support/TempFile.h"
#include "support/TrackerRig.h"
#include "support/XMBuilder.h"
#include "system/System.h"
#include "views/AnimatedFXControl.h"
#include "views/PeakLevelControl.h"
#include "views/ScopesControl.h"
#include "views/SectionAbout.h"
#include "views/TitlePageManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace zt_test;

namespace {

// Drives a whole tracker through TrackerRig with simulated clicks, keys and timer ticks, then
// checks the controls, the player and the pixels of the memory screen. Songs are built in memory,
// written to a temporary file and dropped on the screen as an event, the way a user would load
// them. Playback runs on the audio thread, so tests that need sound poll with tickUntil instead of
// counting ticks. Each test builds its own rig, and one that needs prepared settings holds back
// the rig's start until they are in place.
enum
{
    TabBar = 3042,
    TitleLine = 3005,
    MainMenu = 3004,
    ScopesSide = 65536
};

// The payload is the address of a pointer to the string, so its size is that of a pointer. The
// string is local, so it only has to last until raiseEvent returns.
void dropFile(TrackerRig& rig, const std::string& file)
{
    KwString path(file.c_str());
    KwString* pointer = &path;
    KwEvent drop(evFileDropped, &pointer, sizeof(pointer));
    rig.screen.raiseEvent(&drop);
}

// An XM whose given channels play a looped square wave of the given height
// from row 0; the others stay silent.
Bytes squareSong(int channels, const std::vector<int>& sounding, int height)
{
    XMSong song;
    song.channels = static_cast<uint16_t>(channels);
    XMPatternDesc p;
    p.rows = 16;
    std::vector<std::vector<uint8_t>> cells;
    // Cells are appended row by row, and channel by channel within a row, which is the order an XM
    // pattern stores them in.
    for (int row = 0; row < p.rows; row++)
        for (int c = 0; c < channels; c++) {
            const bool plays = row == 0 && std::count(sounding.begin(), sounding.end(), c) != 0;
            // The five bytes of an XM cell are note, instrument, volume, effect and effect
            // parameter. Instrument numbers start at 1, so 1 is the single instrument added below,
            // and an all-zero cell is empty.
            cells.push_back({static_cast<uint8_t>(plays ? 49 : 0), static_cast<uint8_t>(plays ? 1 : 0), 0, 0, 0});
        }
    p.packed = packFull(cells);
    song.patterns.push_back(p);
    XMInstrumentDesc ins;
    ins.name = "square";
    XMSampleDesc s;
    std::vector<int> values;
    // The sign flips every 8 samples, so one period is 16 samples and the 64 samples hold four
    // whole periods; the loop joins without a jump. The height has to fit a signed 8-bit sample,
    // so 127 is the largest useful value.
    for (int i = 0; i < 64; i++)
        values.push_back((i / 8) % 2 ? -height : height);
    // XM stores sample data as differences between neighbouring values, not as the values
    // themselves.
    s.data = delta8(values);
    s.length = 64;
    s.loopLength = 64;
    // Type 1 is a forward loop over 8-bit data. With the loop as long as the sample, the one note
    // on row 0 keeps sounding.
    s.type = 1;
    ins.samples.push_back(s);
    song.instruments.push_back(ins);
    return buildXM(song);
}

// Returns void because the ASSERT macros can only be used in functions that return nothing.
void loadSquareSong(TrackerRig& rig, TempFile& file, int channels, const std::vector<int>& sounding, int height)
{
    ASSERT_TRUE(putFile(file.path(), squareSong(channels, sounding, height)));
    dropFile(rig, file.path());
    // Loading must leave no dialog open, and the editor's module must have the channel count just
    // written.
    ASSERT_EQ(rig.screen.getModalControl(), nullptr);
    ASSERT_EQ(rig.tracker->moduleEditor->getModule()->header.channum, channels);
}

void play(TrackerRig& rig)
{
    rig.tracker->playerController->playSong(0, 0, rig.tracker->muteChannels);
}

// Timer ticks with the audio thread running between them, until the
// condition holds or about ten seconds have passed: on a loaded machine the
// audio thread that feeds the views may wait its turn.
template <typename Condition>
bool tickUntil(TrackerRig& rig, Condition done)
{
    // A tick always comes before the check, so the condition sees at least one refresh. 1000
    // rounds of 10 ms give the ten seconds.
    for (int i = 0; i < 1000; i++) {
        rig.input.tick();
        if (done())
            return true;
        System::msleep(10);
    }
    // A timeout is reported as false, so callers wrap the call in ASSERT_TRUE to fail the test
    // there.
    return false;
}

} // namespace

TEST(TitlePages, EachPageShowsItsControlsPressesItsButtonAndNamesItself)
{
    TrackerRig rig;
    rig.click(TabBar, ButtonPageSong);
    ASSERT_TRUE(rig.shown(TitleLine));
    ASSERT_NE(rig.tracker->peakLevelControl, nullptr);
    EXPECT_EQ(rig.control(ControlPeakMeter), rig.tracker->peakLevelControl);
    // Addresses are compared, not colour values: the meter has to refer to the theme colour
    // itself, and a copy of equal value would fail.
    EXPECT_EQ(&rig.tracker->peakLevelControl->getBorderColor(), &TrackerConfig::colorThemeMain);

    struct Case
    {
        kw_int32 button;
        TitlePageManager::Pages page;
        std::vector<kw_int32> shown, hidden;
        const char* heading;
    };
    // Each case names all four page controls, split between shown and hidden, so a control left
    // over from the previous page is caught.
    const Case cases[] = {
        {ButtonTitlePagePeak, TitlePageManager::PagePeakControl, {ControlPeakMeter}, {ListSongTitle, TextPlayTime, ButtonEstimate}, "Peak:"},
        {ButtonTitlePageTime, TitlePageManager::PageTimeCounter, {TextPlayTime, ButtonEstimate}, {ListSongTitle, ControlPeakMeter}, "Time:"},
        {ButtonTitlePageTitle, TitlePageManager::PageSongTitle, {ListSongTitle}, {ControlPeakMeter, TextPlayTime, ButtonEstimate}, "Title:"},
    };
    const kw_int32 buttons[] = {ButtonTitlePageTitle, ButtonTitlePagePeak, ButtonTitlePageTime};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        // A heading coloured by a loud peak is reset by every page.
        TitlePageManager(rig.screen).setPeakControlHeadingColor(TrackerConfig::colorRecordModeButtonText, false);
        rig.click(TitleLine, c.button);
        for (kw_int32 id : c.shown)
            EXPECT_TRUE(rig.shown(id)) << id;
        for (kw_int32 id : c.hidden)
            EXPECT_FALSE(rig.shown(id)) << id;
        // Exactly one of the three buttons may be pressed, the one just clicked.
        for (kw_int32 id : buttons)
            EXPECT_EQ(rig.button(TitleLine, id)->isPressed(), id == c.button) << id;
        KwStaticText* heading = rig.text(TitleLine, TextTitleHeading);
        EXPECT_STREQ(heading->getText().getStrBuffer(), c.heading);
        EXPECT_EQ(&heading->getColor(), &KwUIConfig::color(KwUIConfig::ColorStaticText));
        // A newly made manager gives the answer, so the page has to come from the state of the
        // screen and not from a member set by an earlier call.
        EXPECT_EQ(TitlePageManager(rig.screen).getCurrentTitlePage(), c.page);
    }

    // The page is read from the buttons, before any repaint.
    const kw_int32 opened = rig.device.openCount;
    TitlePageManager(rig.screen).showTitlePage(TitlePageManager::PageTimeCounter, false);
    EXPECT_EQ(TitlePageManager(rig.screen).getCurrentTitlePage(), TitlePageManager::PageTimeCounter);
    // The false argument asks for no repaint, and an unchanged open count shows that the display
    // was not opened for drawing.
    EXPECT_EQ(rig.device.openCount, opened);

    // An unknown page changes nothing.
    const std::vector<uint8_t> before = frameRgb(rig.device);
    // The screen still shows the title page, because the switch to the time page was not painted.
    // A repaint is requested here, so if the unknown page got as far as painting, the frame would
    // differ from the one saved before.
    TitlePageManager(rig.screen).showTitlePage(static_cast<TitlePageManager::Pages>(5), true);
    EXPECT_EQ(TitlePageManager(rig.screen).getCurrentTitlePage(), TitlePageManager::PageTimeCounter);
    EXPECT_TRUE(rig.shown(TextPlayTime));
    EXPECT_EQ(frameRgb(rig.device), before);
}

TEST(TitlePages, ThePageIsKeptInTheSettings)
{
    TrackerRig rig;
    rig.click(TabBar, ButtonPageSong);
    rig.click(TitleLine, ButtonTitlePagePeak);
    // The settings are read back only after the shutdown, which has to record the current page.
    ASSERT_TRUE(rig.tracker->shutDown());
    EXPECT_EQ(rig.tracker->settingsDatabase->restore("TITLEPAGE")->getIntValue(), 2);

    // The next start shows the peak page.
    TrackerRig next(320, 240, 32, false);
    // Points the second tracker at the first one's home directory, where the first shutdown left
    // its settings. It has to come before startUp.
    setenv("HOME", rig.home.path.c_str(), 1);
    next.startUp();
    next.click(TabBar, ButtonPageSong);
    EXPECT_TRUE(next.shown(ControlPeakMeter));
    EXPECT_EQ(TitlePageManager(next.screen).getCurrentTitlePage(), TitlePageManager::PagePeakControl);
}

TEST(PeakMeter, ALoudSongLightsTheBarsAndColoursTheHeading)
{
    TrackerRig rig;
    TempFile file(".xm");
    // All eight channels play at the full 8-bit height, so that their sum drives the meter close
    // to full scale.
    loadSquareSong(rig, file, 8, {0, 1, 2, 3, 4, 5, 6, 7}, 127);
    rig.click(TabBar, ButtonPageSong);
    rig.click(TitleLine, ButtonTitlePagePeak);
    PeakLevelControl* meter = rig.tracker->peakLevelControl;
    KwStaticText* heading = rig.text(TitleLine, TextTitleHeading);
    EXPECT_EQ(meter->peakLeft, 0);

    play(rig);
    // The heading turning to the record button's colour is the sign of a loud peak; the level is
    // checked right after, before another tick can change it.
    ASSERT_TRUE(tickUntil(rig, [&] { return &heading->getColor() == &TrackerConfig::colorRecordModeButtonText; }));
    EXPECT_GT(meter->peakLeft, 60000);
    EXPECT_LE(meter->peakLeft, PeakLevelControl::FullScale);
    // The bars are on screen left and right of the centre.
    const KwPoint at = meter->getLocation();
    // Samples one point 40 pixels to each side of the meter's centre, which lies 101 pixels from
    // its left edge.
    EXPECT_NE(rig.device.getPixel(at.x + 101 - 40, at.y + 5), KwColor(0, 0, 0));
    EXPECT_NE(rig.device.getPixel(at.x + 101 + 40, at.y + 5), KwColor(0, 0, 0));

    // Silence lets the meter fall by 2048 a tick; the heading keeps its colour.
    rig.tracker->playerController->stop(false);
    const kw_int32 level = meter->peakLeft;
    // Waits for a drop of more than 4096, two full steps, so that the fall is surely under way
    // before a single step is measured.
    ASSERT_TRUE(tickUntil(rig, [&] { return meter->peakLeft < level - 2 * 2048; }));
    const kw_int32 falling = meter->peakLeft;
    rig.input.tick();
    // One tick takes off exactly 2048 and stops at zero: 5000 becomes 2952, while 1500 becomes 0.
    EXPECT_EQ(meter->peakLeft, falling > 2048 ? falling - 2048 : 0);
    ASSERT_TRUE(tickUntil(rig, [&] { return meter->peakLeft == 0 && meter->peakRight == 0; }));
    EXPECT_EQ(&heading->getColor(), &TrackerConfig::colorRecordModeButtonText);
    // Choosing a page resets it.
    rig.click(TitleLine, ButtonTitlePagePeak);
    EXPECT_EQ(&heading->getColor(), &KwUIConfig::color(KwUIConfig::ColorStaticText));
}

TEST(ScopesInTheApplication, ClicksReachThePlayerAndTheGrid)
{
    TrackerRig rig;
    TempFile file(".xm");
    // Channels count from 0, so the sounding channel is the second of four.
    loadSquareSong(rig, file, 4, {1}, 60);
    ScopesControl* scopes = rig.tracker->scopesControl;
    ASSERT_NE(scopes, nullptr);
    EXPECT_FALSE(rig.shown(ControlScopes));
    rig.click(TabBar, ButtonPageScopes);
    ASSERT_TRUE(rig.shown(ControlScopes));
    EXPECT_EQ(scopes->getNumChannels(), 4);
    EXPECT_TRUE(rig.button(ScopesSide, ButtonScopesMute)->isPressed());

    // A click in mute mode mutes channel 1 everywhere.
    const ScopesControl::Cell c1 = scopes->layout()[1];
    rig.input.leftDown(c1.x + 10, c1.yCentre);
    rig.input.leftUp(c1.x + 10, c1.yCentre);
    // Four places hold the mute state, the scopes, the tracker's table, the player and the pattern
    // grid, and one click has to bring them all into step.
    EXPECT_TRUE(scopes->getMuteFlag(1));
    EXPECT_EQ(rig.tracker->muteChannels[1], 1);
    EXPECT_TRUE(rig.tracker->playerController->isChannelMuted(1));
    EXPECT_EQ(rig.tracker->patternEditorControl->muteChannels[1], 1);
    EXPECT_NE(inkCount(rig.device, KwRect(c1.x, c1.top, c1.x + c1.tableWidth, c1.top + 60),
                       KwColor(0, 0, 0)),
              0);

    // The record button selects the record mode; a click record-enables.
    rig.click(ScopesSide, ButtonScopesRecord);
    EXPECT_EQ(scopes->getClickMode(), ScopesControl::ClickModeRecord);
    EXPECT_TRUE(rig.button(ScopesSide, ButtonScopesRecord)->isPressed());
    EXPECT_FALSE(rig.button(ScopesSide, ButtonScopesMute)->isPressed());
    const ScopesControl::Cell c2 = scopes->layout()[2];
    rig.input.leftDown(c2.x + 10, c2.yCentre);
    rig.input.leftUp(c2.x + 10, c2.yCentre);
    EXPECT_TRUE(scopes->getRecordFlag(2));
    EXPECT_EQ(rig.tracker->patternEditorControl->recordChannels[2], 1);

    // The grid's mute table comes back into the scopes.
    rig.tracker->patternEditorControl->unmuteAll();
    EXPECT_FALSE(scopes->getMuteFlag(1));
    EXPECT_FALSE(rig.tracker->playerController->isChannelMuted(1));

    // Shift+U unmutes every channel through the scopes.
    rig.click(ScopesSide, ButtonScopesMute);
    rig.input.leftDown(c1.x + 10, c1.yCentre);
    rig.input.leftUp(c1.x + 10, c1.yCentre);
    ASSERT_TRUE(rig.tracker->playerController->isChannelMuted(1));
    // The modifier is set outside the rig, so it has to be cleared after the key or later input
    // would still count as shifted.
    setKeyModifier(ModShift);
    rig.input.key('U', 22, 0);
    clearKeyModifier(ModShift);
    EXPECT_FALSE(scopes->getMuteFlag(1));
    EXPECT_EQ(rig.tracker->muteChannels[1], 0);
    EXPECT_FALSE(rig.tracker->playerController->isChannelMuted(1));
    EXPECT_EQ(rig.tracker->patternEditorControl->muteChannels[1], 0);
}

TEST(ScopesInTheApplication, ThePlayingChannelMovesTheScopes)
{
    TrackerRig rig;
    TempFile file(".xm");
    loadSquareSong(rig, file, 4, {1}, 100);
    rig.click(TabBar, ButtonPageScopes);
    ScopesControl* scopes = rig.tracker->scopesControl;
    // One tick before the first snapshot lets the idle scopes be drawn, so the later difference
    // comes from playing.
    rig.input.tick();
    const KwRect area = TrackerRig::rectOf(scopes);
    const auto snapshot = [&] {
        std::vector<KwColor> v;
        for (int y = area.y1; y < area.y2; y++)
            for (int x = area.x1; x < area.x2; x++)
                v.push_back(rig.device.getPixel(x, y));
        return v;
    };
    const std::vector<KwColor> silent = snapshot();
    play(rig);
    const ScopesControl::Cell c1 = scopes->layout()[1];
    ASSERT_TRUE(tickUntil(rig, [&] {
        // Ink above the centre line of the playing channel.
        for (int y = c1.top + 12; y < c1.yCentre - 3; y++)
            for (int x = c1.x + 2; x < c1.x + c1.tableWidth - 2; x++)
                if (rig.device.getPixel(x, y).r > 150)
                    return true;
        return false;
    }));
    EXPECT_NE(snapshot(), silent);
    rig.tracker->playerController->stop(false);
}

TEST(AboutPage, TheMenuOpensItAndAClickClosesIt)
{
    TrackerRig rig;
    ASSERT_TRUE(rig.shown(MainMenu));
    rig.click(MainMenu, ButtonAbout);
    KwControl* fx = rig.control(SectionAbout::ControlAnimation);
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(fx->isVisible());
    EXPECT_FALSE(rig.shown(MainMenu));
    // The animation fills the bottom 118 rows of the 240-row screen, from 122 to 240, so the
    // clicks at y 200 below land on it.
    EXPECT_EQ(TrackerRig::rectOf(fx), KwRect(0, 240 - 118, 320, 240));
    EXPECT_EQ(&static_cast<AnimatedFXControl*>(fx)->getBorderColor(), &TrackerConfig::colorThemeMain);

    // It animates on the timer: every second tick changes the picture.
    const std::vector<uint8_t> first = frameRgb(rig.device);
    rig.input.ticks(2);
    EXPECT_NE(frameRgb(rig.device), first);

    // A right click closes it as well as a left one.
    rig.input.rightDown(160, 200);
    rig.input.rightUp(160, 200);
    EXPECT_FALSE(fx->isVisible());
    EXPECT_TRUE(rig.shown(MainMenu));
    // Closing must also let go of the frame, not just hide the control.
    EXPECT_EQ(static_cast<AnimatedFXControl*>(fx)->getFrame(), nullptr);

    // Opening a second time through the same pointer shows that the control itself survives being
    // closed.
    rig.click(MainMenu, ButtonAbout);
    EXPECT_TRUE(fx->isVisible());
    rig.input.leftDown(160, 200);
    EXPECT_TRUE(fx->isVisible()); // on the release
    rig.input.leftUp(160, 200);
    EXPECT_FALSE(fx->isVisible());
}

TEST(ScopesInTheApplication, TheSettingChoosesTheAppearance)
{
    // The start is held back so that the settings file can be written first; startUp then reads
    // it.
    TrackerRig rig(320, 240, 32, false);
    TrackerSettingsDatabase file;
    file.store("VERSION", TrackerConfig::version);
    // The appearance sits above the lowest bit of the stored number, so it is shifted left by one,
    // and the lowest bit is set separately.
    file.store("SCOPES", (ScopesControl::AppearanceSmoothLines << 1) | 1);
    ASSERT_TRUE(file.writeFile(rig.home.configFile().c_str()));
    rig.startUp();
    ASSERT_NE(rig.tracker->scopesControl, nullptr);
    EXPECT_EQ(rig.tracker->scopesControl->getAppearance(), ScopesControl::AppearanceSmoothLines);
    EXPECT_EQ(&rig.tracker->scopesControl->getColor(), &TrackerConfig::colorThemeMain);
    // The scopes must take their data from the application's own player.
    EXPECT_EQ(rig.tracker->scopesControl->getSource(), rig.tracker->playerController);
}
