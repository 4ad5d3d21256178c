// The application object on the memory display: construction, the control
// table of its router, the toggles, the screen refresh and the window title.

#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "disk/SectionDiskMenu.h"
#include "disk/SectionHDRecorder.h"
#include "disk/SectionOptimize.h"
#include "document/ModuleEditor.h"
#include "instrument/PianoControl.h"
#include "instrument/SectionInstruments.h"
#include "pattern/PatternEditor.h"
#include "pattern/PatternEditorControl.h"
#include "pattern/SectionAdvancedEdit.h"
#include "pattern/SectionTranspose.h"
#include "playback/PlayerController.h"
#include "sample/SectionSamples.h"
#include "settings/SectionQuickOptions.h"
#include "settings/SectionSettings.h"
#include "shell/SectionSwitcher.h"
#include "shell/TabManager.h"
#include "system/System.h"
#include "views/SectionAbout.h"
#include "support/TempFile.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace zt_test;

namespace {

std::string shown(TrackerRig& rig, kw_int32 container, kw_int32 id)
{
    KwStaticText* t = rig.text(container, id);
    return t != nullptr ? std::string(t->getText().getStrBuffer()) : std::string("<none>");
}

TEST(TrackerObject, ConstructionDefaults)
{
    // Declared before the tracker, so it exists while the tracker is constructed and is still
    // there when the tracker is destroyed.
    TemporaryHome home;
    Tracker tracker;
    EXPECT_STREQ(tracker.moduleName.getStrBuffer(), "Untitled");
    EXPECT_TRUE(tracker.followSong);
    EXPECT_EQ(tracker.editMode, EditModeFastTracker);
    // The lastShown members cache what the display last showed. They start at -1, which differs
    // from real positions and speeds, so the first refresh sees a change and draws.
    EXPECT_EQ(tracker.lastOrderShown, -1);
    EXPECT_EQ(tracker.lastRowShown, -1);
    EXPECT_EQ(tracker.lastTicksShown, -1);
    EXPECT_EQ(tracker.lastBPMShown, -1);
    EXPECT_EQ(tracker.lastMainVolumeShown, -1);
    // Construction alone creates no screen and nothing that lives on one; the document, the
    // controller, the settings and the section objects are there already.
    EXPECT_EQ(tracker.screen, nullptr);
    EXPECT_EQ(tracker.patternEditorControl, nullptr);
    EXPECT_EQ(tracker.messageBoxContainer, nullptr);
    EXPECT_EQ(tracker.settingsDatabaseCopy, nullptr);
    // An assertion rather than an expectation, because the next line dereferences the pointer; the
    // two below guard their uses in the same way.
    ASSERT_NE(tracker.settingsDatabase, nullptr);
    EXPECT_NE(tracker.settingsDatabase->restore("PLAYMODE"), nullptr);
    ASSERT_NE(tracker.moduleEditor, nullptr);
    ASSERT_NE(tracker.playerController, nullptr);
    // The first controller starts in the FastTracker 2 mode: an 8-channel song.
    EXPECT_EQ(tracker.playerController->getPlayMode(), PlayerController::PlayModeFastTracker2);
    EXPECT_EQ(tracker.moduleEditor->getModule()->header.channum, 8);
    for (kw_int32 i = 0; i < TrackerConfig::numPlayerChannels; i++)
        EXPECT_EQ(tracker.muteChannels[i], 0);
    // The sections built so far, in the order of the program's ten.
    ASSERT_EQ(tracker.sections->size(), 10);
    // The container holds base class pointers, so each member is converted to SectionAbstract
    // before the addresses are compared. Index and member are tied together here: inserting a
    // section in the middle shifts the later ones.
    EXPECT_EQ(tracker.sections->get(0), static_cast<SectionAbstract*>(tracker.sectionTranspose));
    EXPECT_EQ(tracker.sections->get(1), static_cast<SectionAbstract*>(tracker.sectionAdvancedEdit));
    EXPECT_EQ(tracker.sections->get(2), static_cast<SectionAbstract*>(tracker.sectionDiskMenu));
    EXPECT_EQ(tracker.sections->get(3), static_cast<SectionAbstract*>(tracker.sectionHDRecorder));
    EXPECT_EQ(tracker.sections->get(4), static_cast<SectionAbstract*>(tracker.sectionSettings));
    EXPECT_EQ(tracker.sections->get(5), static_cast<SectionAbstract*>(tracker.sectionInstruments));
    EXPECT_EQ(tracker.sections->get(6), static_cast<SectionAbstract*>(tracker.sectionSamples));
    EXPECT_EQ(tracker.sections->get(7), static_cast<SectionAbstract*>(tracker.sectionQuickOptions));
    EXPECT_EQ(tracker.sections->get(8), static_cast<SectionAbstract*>(tracker.sectionOptimize));
    EXPECT_EQ(tracker.sections->get(9), static_cast<SectionAbstract*>(tracker.sectionAbout));
    EXPECT_NE(tracker.toolInvokeHelper, nullptr);
    EXPECT_EQ(tracker.peakLevelControl, nullptr);
    EXPECT_EQ(tracker.scopesControl, nullptr);
    // Nothing was opened: the destructor meets every optional member null.
}

TEST(TrackerObject, TheFirstTabIsOpenedWithTheMainScreen)
{
    // With false as the last argument the rig stops short of startUp(), which leaves a moment to
    // see the tab manager empty. The other tests let the constructor go all the way.
    TrackerRig rig(320, 240, 32, false);
    EXPECT_EQ(rig.tracker->tabManager->getNumTabs(), 0);
    rig.startUp();
    EXPECT_EQ(rig.tracker->tabManager->getNumTabs(), 1);
    // The tab refers to the same document object the tracker edits, not to a second one.
    EXPECT_EQ(rig.tracker->tabManager->getModuleEditorFromTabIndex(0), rig.tracker->moduleEditor);
}

// Song length, positions and pattern sizes are shown in hexadecimal and the BPM in decimal: 64
// rows read "040", while 125 stays "125". A new song has one order position, which plays pattern
// 0.
TEST(TrackerRefresh, TheValuesOfAnEmptySong)
{
    TrackerRig rig;
    EXPECT_EQ(shown(rig, 3001, 10200), "01");
    EXPECT_EQ(shown(rig, 3001, 10201), "00");
    EXPECT_EQ(shown(rig, 3002, 10305), "125");
    EXPECT_EQ(shown(rig, 3002, 10306), "06");
    EXPECT_EQ(shown(rig, 3002, 10309), "40");
    EXPECT_EQ(shown(rig, 3003, 10400), "00");
    EXPECT_EQ(shown(rig, 3003, 10401), "040");
    EXPECT_EQ(shown(rig, 3044, 202), "00");
    EXPECT_EQ(shown(rig, 3044, 203), "00");
    EXPECT_EQ(shown(rig, 3044, 206), "01");
    EXPECT_EQ(rig.tracker->listBoxOrders->getNumItems(), 1);
    EXPECT_STREQ(rig.tracker->listBoxOrders->getItem(0)->getStrBuffer(), "00");
    EXPECT_EQ(rig.tracker->listBoxInstruments->getNumItems(), rig.tracker->moduleEditor->getModule()->header.insnum);
    EXPECT_EQ(rig.tracker->listBoxSamples->getNumItems(), 16);
    // The bases only affect the printed row numbers. Samples count from 0, instruments from 1, so
    // instrument index 1 is displayed as "02".
    EXPECT_EQ(rig.tracker->listBoxSamples->getRowNumberBase(), 0);
    EXPECT_EQ(rig.tracker->listBoxInstruments->getRowNumberBase(), 1);
}

TEST(TrackerRefresh, SpeedIsShownOnceUntilItChanges)
{
    TrackerRig rig;
    // Startup has already shown the speed, so the cache is reset to -1 to force a difference. The
    // first call then draws, stores the value and returns true; the second finds it equal and
    // returns false.
    rig.tracker->lastTicksShown = -1;
    EXPECT_TRUE(rig.tracker->updateSpeed(false));
    EXPECT_FALSE(rig.tracker->updateSpeed(false));
}

TEST(TrackerRefresh, ThePlayTimeFormat)
{
    // Played time first, estimate in brackets, both in seconds: 65 gives 1:05 and 200 gives 3:20.
    // An estimate of -1 means unknown and prints dashes, while 0 is a valid time. Hours keep two
    // digits by wrapping at 100, so 100 h 1 min 1 s prints as 00:01:01, and 99:59:59 is the
    // largest value shown.
    const struct
    {
        kw_int32 played, estimate;
        const char* text;
    } cases[] = {{65, 200, "00:01:05(00:03:20)"},
                 {0, -1, "00:00:00(--:--:--)"},
                 {100 * 3600 + 61, 0, "00:01:01(00:00:00)"},
                 {99 * 3600 + 59 * 60 + 59, 3600, "99:59:59(01:00:00)"}};
    for (const auto& c : cases)
        EXPECT_STREQ(Tracker::formatPlayTime(c.played, c.estimate).getStrBuffer(), c.text) << c.played;
}

TEST(TrackerRefresh, TheTimePageShowsTheStoppedSong)
{
    TrackerRig rig;
    // updatePlayTime() reports whether it drew something. A hidden text is not drawn, so the
    // answer is false even though no time has been shown yet.
    EXPECT_FALSE(rig.tracker->updatePlayTime()) << "hidden with its page";
    rig.click(3042, 101);
    // Opening the page is followed by an explicit show, so that the text is visible before the
    // update is asked for.
    rig.tracker->playTimeText->show(true);
    EXPECT_TRUE(rig.tracker->updatePlayTime());
    EXPECT_STREQ(rig.tracker->playTimeText->getText().getStrBuffer(), "00:00:00(--:--:--)");
    EXPECT_FALSE(rig.tracker->updatePlayTime()) << "unchanged";
}

TEST(TrackerRefresh, TheWindowTitleFromPaths)
{
    TrackerRig rig;
    const struct
    {
        const char* path;
        // The name is what follows the last slash or backslash, whatever the platform. A separator
        // at the very first position does not split, so "/x" stays whole, and a path ending in a
        // separator leaves an empty name.
        const char* name;
    } cases[] = {{"/songs/tune.xm", "tune.xm"}, {"C:\\songs\\tune.mod", "tune.mod"}, {"tune.xm", "tune.xm"},
                 {"/x", "/x"}, {"a/b/c/", ""}};
    for (const auto& c : cases) {
        rig.tracker->updateWindowTitle(c.path);
        // One call has two results to keep in step: the stored module name and the title handed to
        // the display device.
        EXPECT_STREQ(rig.tracker->moduleName.getStrBuffer(), c.name) << c.path;
        EXPECT_EQ(std::string(rig.device.lastTitle.getStrBuffer()), std::string("ZarvoTracker - ") + c.name)
            << c.path;
    }
    rig.tracker->updateWindowTitle("/songs/tune.xm");
    // setChanged() on the tracker marks the document and renews the title at once; no separate
    // updateWindowTitle() call is needed to see the suffix.
    rig.tracker->setChanged();
    EXPECT_STREQ(rig.device.lastTitle.getStrBuffer(), "ZarvoTracker - tune.xm (modified)");
    // An unchanged flag rebuilds nothing.
    rig.device.lastTitle = "";
    rig.tracker->updateWindowTitle();
    EXPECT_STREQ(rig.device.lastTitle.getStrBuffer(), "");
}

TEST(TrackerRefresh, TheStartTitleNamesTheUntitledSong)
{
    TrackerRig rig;
    // The stored default name has no extension, as the construction test shows; the title after
    // startup carries ".xm".
    EXPECT_STREQ(rig.device.lastTitle.getStrBuffer(), "ZarvoTracker - Untitled.xm");
}

TEST(TrackerToggles, FlippingTheSpeedSectionTwiceIsIdentity)
{
    TrackerRig rig;
    KwContainer* speed = static_cast<KwContainer*>(rig.control(3002));
    // A snapshot of position and visibility for each child, in child order. Comparing by index
    // later relies on the flip moving and hiding controls without adding, removing or reordering
    // them.
    std::vector<std::pair<KwPoint, bool>> before;
    for (kw_int32 i = 0; i < speed->getControls().size(); i++)
        before.push_back({speed->getControls().get(i)->getLocation(), speed->getControls().get(i)->isOwnFlagVisible()});

    rig.tracker->flipSpeedSection();
    // The flip trades the BPM display 10305 for the octave display 10308 and its buttons, while
    // 10309 stays in both layouts. The control's own flag is read because the page holding this
    // section has not been opened here.
    EXPECT_TRUE(rig.control(3002, 10308)->isOwnFlagVisible());
    EXPECT_FALSE(rig.control(3002, 10305)->isOwnFlagVisible());
    EXPECT_TRUE(rig.control(3002, 216)->isOwnFlagVisible());
    EXPECT_TRUE(rig.control(3002, 10309)->isOwnFlagVisible());
    EXPECT_EQ(rig.control(3002, 10307)->getLocation().y, 240 - 40) << "the add row moves up a row";
    rig.tracker->flipSpeedSection();
    // Walks all children, so a control that one flip moves or hides and the other forgets to
    // restore is reported with its index.
    for (kw_int32 i = 0; i < speed->getControls().size(); i++) {
        EXPECT_EQ(speed->getControls().get(i)->getLocation(), before[i].first) << i;
        EXPECT_EQ(speed->getControls().get(i)->isOwnFlagVisible(), before[i].second) << i;
    }
}

TEST(TrackerToggles, TheOrderListExpandsAndCollapses)
{
    TrackerRig rig;
    rig.click(3042, 101);
    // Button 189 toggles the state. Expanded, the list grows from 36 to 60 pixels in height and
    // takes the room of controls 187 and 10201, which must be hidden; the length display 10200
    // moves from (58, 200) to (96, 212) to stay clear of it.
    rig.click(3001, 189);
    EXPECT_TRUE(rig.tracker->extendedOrderList);
    EXPECT_EQ(rig.tracker->listBoxOrders->getSize(), KwSize(51, 60));
    EXPECT_FALSE(rig.control(3001, 187)->isOwnFlagVisible());
    EXPECT_FALSE(rig.control(3001, 10201)->isOwnFlagVisible());
    EXPECT_TRUE(rig.control(3001, 1)->isOwnFlagVisible());
    EXPECT_EQ(rig.control(3001, 10200)->getLocation(), KwPoint(96, 240 - 80 + 52));
    EXPECT_STREQ(rig.button(3001, 189)->getText().getStrBuffer(), TrackerConfig::stringButtonExtended);
    // The same button collapses the list again; size and position must return to the exact
    // starting numbers.
    rig.click(3001, 189);
    EXPECT_FALSE(rig.tracker->extendedOrderList);
    EXPECT_EQ(rig.tracker->listBoxOrders->getSize(), KwSize(51, 36));
    EXPECT_EQ(rig.control(3001, 10200)->getLocation(), KwPoint(58, 240 - 80 + 40));
}

TEST(TrackerToggles, FlippingTheListsTwiceIsIdentity)
{
    TrackerRig rig;
    // Both rectangles are copied before the flip, since the list boxes themselves are moved by it.
    const KwRect instruments = TrackerRig::rectOf(rig.tracker->listBoxInstruments);
    const KwRect samples = TrackerRig::rectOf(rig.tracker->listBoxSamples);
    rig.tracker->flipInstrumentListBoxes();
    // The two lists share one prominent place: the sample list takes over the rectangle of the
    // instrument list, which is hidden. Buttons 226 and 229 change places in the same way, one
    // visible at a time.
    EXPECT_EQ(TrackerRig::rectOf(rig.tracker->listBoxSamples), instruments);
    EXPECT_TRUE(rig.tracker->listBoxSamples->isOwnFlagVisible());
    EXPECT_FALSE(rig.tracker->listBoxInstruments->isOwnFlagVisible());
    EXPECT_TRUE(rig.control(3007, 226)->isOwnFlagVisible());
    EXPECT_FALSE(rig.control(3007, 229)->isOwnFlagVisible());
    rig.tracker->flipInstrumentListBoxes();
    EXPECT_EQ(TrackerRig::rectOf(rig.tracker->listBoxInstruments), instruments);
    EXPECT_EQ(TrackerRig::rectOf(rig.tracker->listBoxSamples), samples);
    EXPECT_TRUE(rig.control(3007, 229)->isOwnFlagVisible());
    EXPECT_FALSE(rig.control(3007, 226)->isOwnFlagVisible());
}

TEST(TrackerToggles, TheJamPianoSizeTwiceIsIdentity)
{
    TrackerRig rig;
    KwControl* jam = rig.control(3044);
    const KwRect before = TrackerRig::rectOf(jam);
    // The piano is measured only after its page has been opened, so that "large" is the layout the
    // user sees before the size button is pressed.
    rig.click(3042, 104);
    PianoControl* piano = static_cast<PianoControl*>(rig.control(3044, 10001));
    ASSERT_NE(piano, nullptr);
    const KwRect large = TrackerRig::rectOf(piano);
    rig.click(3044, 207);
    // Collapsing keeps the bottom edge and lowers the top by 50 pixels, so the panel stays at the
    // foot of the screen. The piano moves down by the same 50.
    EXPECT_EQ(TrackerRig::rectOf(jam), KwRect(before.x1, before.y1 + 50, before.x2, before.y2));
    EXPECT_STREQ(rig.button(3044, 207)->getText().getStrBuffer(), TrackerConfig::stringButtonCollapsed);
    // The small piano spans the screen less 4 pixels, so 316 on a 320 pixel screen. Its scale
    // drops from 6 by 3 to 3 by 1 and has to change with the size, or keys would be drawn and hit
    // at the wrong places.
    EXPECT_EQ(TrackerRig::rectOf(piano), KwRect(KwPoint(large.x1, large.y1 + 50), KwSize(rig.screen.getWidth() - 4, 37)));
    EXPECT_EQ(piano->getxScale(), 3);
    EXPECT_EQ(piano->getyScale(), 1);
    rig.click(3044, 207);
    EXPECT_EQ(TrackerRig::rectOf(jam), before);
    EXPECT_EQ(TrackerRig::rectOf(piano), large);
    EXPECT_EQ(piano->getxScale(), 6);
    EXPECT_EQ(piano->getyScale(), 3);
    EXPECT_STREQ(rig.button(3044, 207)->getText().getStrBuffer(), TrackerConfig::stringButtonExtended);
}

TEST(TrackerToggles, TheInputPanelsSwitchWithAnyOtherValueLeavingThem)
{
    TrackerRig rig;
    rig.tracker->setInputControl(Tracker::SIPExtended);
    EXPECT_TRUE(rig.shown(3046));
    EXPECT_FALSE(rig.shown(3045));
    EXPECT_EQ(rig.tracker->inputControl, rig.control(3046));
    // 5 matches neither panel, so the call must be a no-op: the extended panel stays up and the
    // default one stays hidden.
    rig.tracker->setInputControl(static_cast<Tracker::SIPs>(5));
    EXPECT_TRUE(rig.shown(3046));
    EXPECT_FALSE(rig.shown(3045));
    rig.tracker->setInputControl(Tracker::SIPDefault);
    EXPECT_TRUE(rig.shown(3045));
    EXPECT_FALSE(rig.shown(3046));
}

TEST(TrackerToggles, MovingThePanelsAndBack)
{
    TrackerRig rig;
    // The parameter is unsigned, so a move upwards is passed as the wrapped value of -20. Added to
    // a 32-bit position it wraps back: 121 becomes 101.
    rig.tracker->moveInputControls(static_cast<kw_uint32>(-20));
    EXPECT_EQ(rig.control(3045)->getLocation().y, 240 - 119 - 20);
    // Control 450 is a child of panel 3045, yet its location is in screen coordinates. It
    // therefore has to be moved along with the container, from 123 to 103, and back again.
    EXPECT_EQ(rig.control(3045, 450)->getLocation().y, 240 - 117 - 20);
    EXPECT_EQ(rig.control(3046)->getLocation().y, 240 - 132 - 20);
    rig.tracker->moveInputControls(20);
    EXPECT_EQ(rig.control(3045)->getLocation().y, 240 - 119);
    EXPECT_EQ(rig.control(3045, 450)->getLocation().y, 240 - 117);
}

TEST(TrackerToggles, ShowingAndHidingTheMainMenu)
{
    TrackerRig rig;
    // Six containers make up what is hidden here. Showing the menu again is checked on 3004 and
    // 3042 alone, since the page that is up decides about the rest.
    rig.tracker->showMainMenu(false, false);
    for (kw_int32 id : {3004, 3042, 3007, 3043, 3005, 3001})
        EXPECT_FALSE(rig.shown(id)) << id;
    rig.tracker->showMainMenu(true, false);
    EXPECT_TRUE(rig.shown(3004));
    EXPECT_TRUE(rig.shown(3042));
}

TEST(TrackerRouting, TheChannelButtonsStopAtTwoAndThirtyTwo)
{
    TrackerRig rig;
    XModule* module = rig.tracker->moduleEditor->getModule();
    // Each click adds two channels, so 8 reaches 32 after twelve clicks and the remaining eight
    // must change nothing.
    for (int i = 0; i < 20; i++)
        rig.click(3004, 560);
    EXPECT_EQ(module->header.channum, 32);
    // Starts from an odd count on purpose: steps of two from 5 would pass 3 and reach 1, but the
    // lower limit of 2 has to hold for odd songs too.
    rig.tracker->setModuleNumChannels(5);
    for (int i = 0; i < 5; i++)
        rig.click(3004, 561);
    EXPECT_EQ(module->header.channum, 2);
}

TEST(TrackerRouting, HeldSpeedButtonsRepeatAndMainMenuButtonsDoNot)
{
    TrackerRig rig;
    rig.click(3042, 101);
    kw_int32 bpm = 0, speed = 0;
    rig.tracker->playerController->getSpeed(bpm, speed);
    ASSERT_EQ(bpm, 125);
    // 30 ticks held: the press, then repeats from tick 26 on.
    rig.hold(rig.control(3002, 210), 30);
    rig.tracker->playerController->getSpeed(bpm, speed);
    // The press counts 1 and ticks 26 to 30 add one each, so 125 becomes 131. The display and the
    // document's changed flag must follow the controller.
    EXPECT_EQ(bpm, 126 + 5);
    EXPECT_EQ(shown(rig, 3002, 10305), "131");
    EXPECT_TRUE(rig.tracker->moduleEditor->hasChanged());

    // Forty ticks make 16 steps, far more than the 5 between speed 6 and speed 1, so the lower
    // clamp is really reached.
    rig.hold(rig.control(3002, 213), 40);
    rig.tracker->playerController->getSpeed(bpm, speed);
    EXPECT_EQ(speed, 1) << "the controller clamps at 1";

    // "Flip" answers its command only: held, it flips once.
    rig.hold(rig.control(3002, 218), 30);
    // If the button repeated, thirty ticks would give six flips, an even number, and the section
    // would end up as it began. Seeing the octave display thus proves a single flip.
    EXPECT_TRUE(rig.control(3002, 10308)->isOwnFlagVisible());
}

// One row per control: where it is, how it is pressed, and what must follow.
struct ControlCase
{
    const char* name;
    kw_int32 page;      // tab to show first
    kw_int32 container;
    kw_int32 id;
    int holdTicks;      // 0: a click
    // May be null when the starting state will do; the loop tests it before the call. The check
    // below has no such test and must be set in every row.
    std::function<void(TrackerRig&)> prepare;
    std::function<void(TrackerRig&)> check;
};

TEST(TrackerRouting, TheControlTable)
{
    const ControlCase cases[] = {
        {"jam next order, held", 104, 3044, 200, 28,
         [](TrackerRig& r) {
             // Six positions in all, so the four steps end at index 4, one short of the last. The
             // end of the song cannot mask a wrong number of repeats.
             for (int i = 0; i < 5; i++)
                 r.tracker->moduleEditor->increaseSongLength();
             r.tracker->updateSongLength(false);
         },
         [](TrackerRig& r) { EXPECT_EQ(r.tracker->getOrderListBoxIndex(), 4) << "press and three repeats"; }},
        {"jam previous order", 104, 3044, 201, 0,
         [](TrackerRig& r) {
             for (int i = 0; i < 5; i++)
                 r.tracker->moduleEditor->increaseSongLength();
             // The positions were added to the document directly, so the tracker's order list has
             // to be brought up to the new length before an index in it is selected.
             r.tracker->updateSongLength(false);
             r.tracker->setOrderListIndex(3);
         },
         [](TrackerRig& r) { EXPECT_EQ(r.tracker->getOrderListBoxIndex(), 2); }},
        {"next instrument beside the lists", 102, 3007, 204, 0, nullptr,
         [](TrackerRig& r) {
             // Three places must agree after one step: the list selection, the document's current
             // index, both counted from 0, and the number on display, counted from 1.
             EXPECT_EQ(r.tracker->listBoxInstruments->getSelectedIndex(), 1);
             EXPECT_EQ(r.tracker->moduleEditor->currentInstrumentIndex, 1);
             EXPECT_EQ(shown(r, 3007, 227), "02");
         }},
        {"previous instrument on the jam page", 104, 3044, 205, 0,
         [](TrackerRig& r) { r.tracker->listBoxInstruments->setSelectedIndex(5, false, true); },
         [](TrackerRig& r) { EXPECT_EQ(r.tracker->listBoxInstruments->getSelectedIndex(), 4); }},
        {"next pattern", 101, 3003, 220, 0, nullptr,
         [](TrackerRig& r) {
             EXPECT_EQ(r.tracker->moduleEditor->currentPatternIndex, 1);
             EXPECT_EQ(shown(r, 3003, 10400), "01");
         }},
        {"previous pattern at 0 stays", 101, 3003, 221, 0, nullptr,
         [](TrackerRig& r) { EXPECT_EQ(r.tracker->moduleEditor->currentPatternIndex, 0); }},
        {"instrument writing off", 102, 3007, 229, 0, nullptr,
         [](TrackerRig& r) {
             EXPECT_FALSE(r.button(3007, 229)->isPressed());
             PlayerController* controller = nullptr;
             // With the button up, getInstrumentToPlay() answers 0 instead of an instrument
             // number. The controller is an output parameter and is not looked at here.
             EXPECT_EQ(r.tracker->getInstrumentToPlay(48, controller), 0);
         }},
        {"song length +, held", 101, 3001, 185, 30, nullptr,
         [](TrackerRig& r) {
             // One position at the start, one more for the press and five for ticks 26 to 30 make
             // 7, in the document, on the display and in the list alike.
             EXPECT_EQ(r.tracker->moduleEditor->getModule()->header.ordnum, 7);
             EXPECT_EQ(shown(r, 3001, 10200), "07");
             EXPECT_EQ(r.tracker->listBoxOrders->getNumItems(), 7);
         }},
        {"order insert", 101, 3001, 180, 0, nullptr,
         [](TrackerRig& r) { EXPECT_EQ(r.tracker->moduleEditor->getModule()->header.ordnum, 2); }},
        {"order pattern +", 101, 3001, 181, 0, nullptr,
         [](TrackerRig& r) {
             // Raising the pattern at the selected position also makes that pattern the current
             // one, so the pattern display changes together with the order list.
             EXPECT_EQ(r.tracker->moduleEditor->getOrderPosition(0), 1);
             EXPECT_STREQ(r.tracker->listBoxOrders->getItem(0)->getStrBuffer(), "01");
             EXPECT_EQ(shown(r, 3003, 10400), "01");
         }},
        {"seq: a new pattern after the selection", 101, 3001, 190, 0, nullptr,
         [](TrackerRig& r) {
             // The new position goes behind the selected one and becomes the selection. It plays
             // pattern 1, the first number not used by the song.
             EXPECT_EQ(r.tracker->moduleEditor->getModule()->header.ordnum, 2);
             EXPECT_EQ(r.tracker->getOrderListBoxIndex(), 1);
             EXPECT_EQ(r.tracker->moduleEditor->getOrderPosition(1), 1);
         }},
        {"speed -", 101, 3002, 213, 0, nullptr,
         [](TrackerRig& r) { EXPECT_EQ(shown(r, 3002, 10306), "05"); }},
        {"flip the speed section", 101, 3002, 218, 0, nullptr,
         [](TrackerRig& r) { EXPECT_TRUE(r.control(3002, 10308)->isOwnFlagVisible()); }},
        {"add two channels", 100, 3004, 560, 0, nullptr,
         [](TrackerRig& r) { EXPECT_EQ(r.tracker->moduleEditor->getModule()->header.channum, 10); }},
        {"sub two channels", 102, 3043, 561, 0, nullptr,
         [](TrackerRig& r) { EXPECT_EQ(r.tracker->moduleEditor->getModule()->header.channum, 6); }},
        {"follow song off", 101, 3005, 603, 0, nullptr,
         [](TrackerRig& r) {
             EXPECT_FALSE(r.tracker->getFollowSong());
             EXPECT_FALSE(r.button(3005, 603)->isPressed());
         }},
        {"the lists flip", 102, 3007, 228, 0, nullptr,
         [](TrackerRig& r) { EXPECT_TRUE(r.tracker->listBoxSamples->isOwnFlagVisible()); }},
        {"an instrument added", 102, 3007, 230, 0, nullptr,
         [](TrackerRig& r) {
             EXPECT_EQ(r.tracker->listBoxInstruments->getNumItems(),
                       r.tracker->moduleEditor->getModule()->header.insnum);
         }},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each row, so no case depends on what an earlier one changed, and rows
        // can be added or reordered freely.
        TrackerRig rig;
        // The rig starts on page 100, so rows that name it need no click on a tab.
        if (c.page != 100)
            rig.click(3042, c.page);
        if (c.prepare)
            c.prepare(rig);
        KwControl* control = rig.control(c.container, c.id);
        ASSERT_NE(control, nullptr);
        // Catches a row with the wrong page before the press, which would otherwise look like a
        // button without effect. A failed assertion ends the whole test, so the later rows do not
        // run.
        ASSERT_TRUE(control->isVisible());
        if (c.holdTicks > 0)
            rig.hold(control, c.holdTicks);
        else
            rig.click(control);
        c.check(rig);
    }
}

TEST(TrackerRouting, TheOctaveButtonsStopAtOneAndEight)
{
    TrackerRig rig;
    rig.click(3042, 101);
    // The octave controls are hidden in the normal layout of the speed section; without the flip
    // they could not be pressed.
    rig.click(3002, 218);
    ASSERT_TRUE(rig.control(3002, 216)->isVisible());
    PatternEditor* editor = rig.tracker->getPatternEditor();
    const kw_int32 start = editor->getCurrentOctave();
    // The display is one less than the editor's octave and padded to two digits: octave 8 reads
    // "07" and octave 1 reads "00".
    EXPECT_EQ(shown(rig, 3002, 10308), (start - 1 < 10 ? "0" : "") + std::to_string(start - 1));
    // Sixteen steps, more than the seven between the lowest and the highest octave, so the limit
    // is met from any start.
    rig.hold(rig.control(3002, 216), 40);
    EXPECT_EQ(editor->getCurrentOctave(), 8);
    EXPECT_EQ(shown(rig, 3002, 10308), "07");
    rig.hold(rig.control(3002, 217), 40);
    EXPECT_EQ(editor->getCurrentOctave(), 1);
    EXPECT_EQ(shown(rig, 3002, 10308), "00");
}

TEST(TrackerRouting, ThePatternLengthButtons)
{
    TrackerRig rig;
    rig.click(3042, 101);
    PatternEditor* editor = rig.tracker->getPatternEditor();
    ASSERT_EQ(editor->getNumRows(), 64);
    rig.click(3003, 222);
    EXPECT_EQ(editor->getNumRows(), 65);
    EXPECT_EQ(shown(rig, 3003, 10401), "041");
    // Press and five repeats take six rows away: 65 becomes 59. Halving drops the odd row and
    // gives 29, hexadecimal 1D; doubling that gives 58, or 3A, not 59 again.
    rig.hold(rig.control(3003, 223), 30);
    EXPECT_EQ(editor->getNumRows(), 65 - 6);
    rig.click(3003, 225);
    EXPECT_EQ(shown(rig, 3003, 10401), "01D") << "shrunk to half";
    rig.click(3003, 224);
    EXPECT_EQ(shown(rig, 3003, 10401), "03A") << "expanded to double";
    EXPECT_TRUE(rig.tracker->moduleEditor->hasChanged());
}

TEST(TrackerRouting, TheGridsMuteTableReachesThePlayer)
{
    TrackerRig rig;
    RecordingControl grid(10000, &rig.screen, KwPoint(0, 0), KwSize(10, 10), nullptr, "grid");
    kw_uint8 table[32] = {};
    // One muted channel near each end of the table, so a shifted or shortened copy would show up
    // in the loop below.
    table[1] = table[30] = 1;
    KwEvent event(evContentUpdated, table, sizeof(table));
    // The event is handed straight to the tracker with a control of id 10000 as its sender; the
    // tracker goes by that id and needs no real grid. It must copy the table to its own array and
    // also pass it on to the controller.
    rig.tracker->handleEvent(&grid, &event);
    for (kw_int32 i = 0; i < 32; i++) {
        EXPECT_EQ(rig.tracker->muteChannels[i], table[i]) << i;
        EXPECT_EQ(rig.tracker->playerController->isChannelMuted(i), table[i] != 0) << i;
    }
}

TEST(TrackerRouting, AnUnknownCommandStillRefreshesTheTitle)
{
    TrackerRig rig;
    // Set on the document and not through the tracker, so the title is still the old one. The
    // command from an id nobody handles is what brings it up to date.
    rig.tracker->moduleEditor->setChanged(true);
    KwButton stray(9999, &rig.screen, rig.tracker, KwPoint(0, 0), KwSize(10, 10));
    KwEvent command(evCommand);
    rig.tracker->handleEvent(&stray, &command);
    EXPECT_STREQ(rig.device.lastTitle.getStrBuffer(), "ZarvoTracker - Untitled.xm (modified)");
}

TEST(TrackerRouting, TheSongTitleFieldWritesTheSong)
{
    TrackerRig rig;
    rig.click(3042, 101);
    KwListBox* title = static_cast<KwListBox*>(rig.control(3005, 2000));
    // The click gives the field the keyboard focus, and Return ends the editing; only then is the
    // text written to the song.
    rig.click(title);
    typeText(rig.input, "Hello");
    pressKey(rig.input, VK_RETURN);
    // Twenty characters and a terminator. The zeroed buffer keeps the text terminated even if all
    // twenty are filled.
    char text[21] = {};
    rig.tracker->moduleEditor->getTitle(text, 20);
    EXPECT_STREQ(text, "Hello");
    EXPECT_TRUE(rig.tracker->moduleEditor->hasChanged());
}

TEST(TrackerRouting, AFileDropIsIgnoredWhileABoxIsUp)
{
    TrackerRig rig;
    rig.tracker->showMessageBox(4720, "Busy", Tracker::MessageBoxOkay, true);
    KwString path("/nonexistent/song.xm");
    // The payload of a drop event is the address of the string, not the string: the event is given
    // a pointer to this pointer and its size. The path must therefore outlive the handling of the
    // event.
    KwString* pointer = &path;
    KwEvent drop(evFileDropped, &pointer, sizeof(pointer));
    rig.screen.raiseEvent(&drop);
    EXPECT_EQ(drop.getID(), evFileDropped) << "not swallowed";
    // The box that was up is still the current one, so the drop has not put another message in its
    // place.
    EXPECT_EQ(rig.tracker->messageBoxContainer->getID(), 4720);
}

// Sends a file drop through the screen, the way a real one arrives. A handler that takes the drop
// sets the event's id to evNone, which is the expected outcome unless the caller names another.
void drop(TrackerRig& rig, const char* file, EEventDescriptor expectedAfter = evNone)
{
    KwString path(file);
    KwString* pointer = &path;
    KwEvent event(evFileDropped, &pointer, sizeof(pointer));
    rig.screen.raiseEvent(&event);
    EXPECT_EQ(event.getID(), expectedAfter) << file;
}

// Raw bytes are no sample to a drop: nothing is loaded, and the box says so.
TEST(TrackerRouting, AFileOfNoKnownKindLoadsNothingAndSaysSo)
{
    TrackerRig rig;
    TempFile junk(".bin");
    ASSERT_TRUE(junk.write(std::vector<unsigned char>(100, 0x42)));
    drop(rig, junk.path());
    KwControl* box = rig.screen.getModalControl();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getID(), 29999);
    KwStaticText* line = static_cast<KwStaticText*>(static_cast<KwContainer*>(box)->getControlByID(1));
    EXPECT_STREQ(line->getText().getStrBuffer(), "Error while loading/unknown format");
    EXPECT_FALSE(rig.tracker->moduleEditor->hasChanged());
}

TEST(TrackerRouting, ADamagedModuleShowsTheErrorBox)
{
    TrackerRig rig;
    TempFile damaged(".xm");
    std::vector<unsigned char> bytes(400, 0xFF);
    const char signature[] = "Extended Module: ";
    // Copies the 17 characters without the terminator. The file is thus recognised as an XM
    // module, while the 0xFF bytes behind the signature make its header unusable, so the failure
    // comes from the module loader.
    std::copy(signature, signature + 17, bytes.begin());
    ASSERT_TRUE(damaged.write(bytes));
    drop(rig, damaged.path());
    KwControl* box = rig.screen.getModalControl();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getID(), 29999);
    KwStaticText* line = static_cast<KwStaticText*>(static_cast<KwContainer*>(box)->getControlByID(1));
    EXPECT_STREQ(line->getText().getStrBuffer(), "Error while loading/unknown format");
}

TEST(TrackerRouting, SelectingAnOrderBeyondTheSongSelectsTheLast)
{
    TrackerRig rig;
    rig.tracker->moduleEditor->increaseSongLength();
    rig.tracker->moduleEditor->increaseSongLength();
    rig.tracker->updateSongLength(false);
    // Three positions have the indices 0 to 2, so 10 is pulled back to 2. The list, the document
    // and the order display must all get the corrected index, not the requested one.
    rig.tracker->setOrderListIndex(10);
    EXPECT_EQ(rig.tracker->getOrderListBoxIndex(), 2);
    EXPECT_EQ(rig.tracker->moduleEditor->currentOrderIndex, 2);
    EXPECT_EQ(shown(rig, 3044, 202), "02");
}

// A two-position song of short rows, played through the controller.
void playFastSong(TrackerRig& rig)
{
    ModuleEditor* document = rig.tracker->moduleEditor;
    document->increaseSongLength();
    rig.tracker->updateSongLength(false);
    // Tempo 255 with one tick per row makes a row last about 2.5 / 255 s, or 10 ms. The 64 rows of
    // the first position are over in roughly 0.6 s.
    rig.tracker->playerController->setSpeed(255, 1, true);
    rig.tracker->playerController->playSong(0, 0, rig.tracker->muteChannels);
}

TEST(TrackerTick, TheOrderListFollowsThePlayingSong)
{
    TrackerRig rig;
    playFastSong(rig);
    const kw_int32 before = rig.device.fullUpdates;
    int ticks = 0;
    bool followed = false;
    // At 5 ms a round the limit allows at least 5 s, well above the time the first position takes,
    // and still ends the test if the song never advances.
    for (; ticks < 1000 && !followed; ticks++) {
        const kw_int32 updates = rig.device.fullUpdates;
        // The tick is what lets the tracker notice the new position and redraw; the sleep only
        // gives playback time to go on.
        rig.input.tick();
        EXPECT_LE(rig.device.fullUpdates - updates, 1) << "one screen update per tick at most";
        followed = rig.tracker->getOrderListBoxIndex() == 1;
        System::msleep(5);
    }
    ASSERT_TRUE(followed);
    EXPECT_GT(rig.device.fullUpdates, before);
    // The cursor follows the played row; no separate play mark.
    EXPECT_EQ(rig.tracker->patternEditorControl->songPositionRow, -1);
    EXPECT_EQ(rig.tracker->getPatternEditor()->getCursor().row, rig.tracker->lastRowShown);
    EXPECT_EQ(rig.tracker->moduleEditor->currentOrderIndex, 1);
    EXPECT_EQ(shown(rig, 3044, 202), "01");
    // Playback is stopped before the rig and its document are destroyed.
    rig.tracker->playerController->stop(false);
}

TEST(TrackerTick, WithoutFollowSongTheOrderListStays)
{
    TrackerRig rig;
    rig.tracker->setFollowSong(false, false);
    EXPECT_FALSE(rig.button(3005, 603)->isPressed());
    playFastSong(rig);
    // Until the song is heard at its second position.
    kw_int32 order = 0, row = 0;
    // The order list is expected to stand still, so it cannot tell when to stop waiting; the
    // controller's own position is asked instead.
    for (int i = 0; i < 1000 && order != 1; i++) {
        rig.input.tick();
        rig.tracker->playerController->getPosition(order, row);
        System::msleep(5);
    }
    ASSERT_EQ(order, 1);
    // The position was read after the last tick, so the display may be one step behind. One more
    // tick lets it catch up with the second position.
    rig.input.tick();
    EXPECT_EQ(rig.tracker->getOrderListBoxIndex(), 0);
    // The grid marks the played row instead.
    EXPECT_EQ(rig.tracker->patternEditorControl->songPositionOrder, rig.tracker->lastOrderShown);
    EXPECT_EQ(rig.tracker->patternEditorControl->songPositionRow, rig.tracker->lastRowShown);
    // Without this the comparison above could hold merely because both rows were still at their
    // initial -1.
    EXPECT_NE(rig.tracker->lastRowShown, -1);
    rig.tracker->playerController->stop(false);
}

TEST(TrackerTick, AnIdleSongUpdatesNothing)
{
    TrackerRig rig;
    const kw_int32 before = rig.device.fullUpdates;
    const kw_int32 rects = rig.device.updatedRects.size();
    // Both kinds of display update are counted, whole screen and single rectangles, so a needless
    // repaint of a small control is noticed as well.
    rig.input.ticks(10);
    EXPECT_EQ(rig.device.fullUpdates, before);
    EXPECT_EQ(rig.device.updatedRects.size(), rects);
}

} // namespace
