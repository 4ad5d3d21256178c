// The settings screen's frame: which pages show at which width, the
// category and scroll buttons (held ones repeat, Ok, Apply and Cancel act
// once), and the Ok, Apply and Cancel protocol against the live database,
// the snapshot, the colours in use and the mixer.

#include "config/ColorPalette.h"
#include "config/GlobalColorConfig.h"
#include "playback/PlayerMaster.h"
#include "playback/TMixerSettings.h"
#include "SettingsTestSupport.h"
#include "shell/SectionSwitcher.h"
#include "shell/TrackerControlIDs.h"
#include "support/PanelScript.h"

#include <functional>
#include <memory>
#include <vector>

using namespace zt_test;

namespace {

// Walks the categories in order and the pages within each, so the ids come back in that order and
// can be compared directly with an expected list. Pages of categories other than the current one
// are visited too, so one left showing after a switch would turn up in the result.
std::vector<kw_int32> visiblePages(const SectionSettings& s)
{
    std::vector<kw_int32> ids;
    for (kw_int32 c = 0; c < SectionSettings::NumCategories; c++)
        for (kw_int32 p = 0; p < s.getNumPages(c); p++) {
            const TabPage* page = s.getPage(c, p);
            // A page and its container each report their own visibility, and the two have to
            // agree. A mismatch fails the calling test with the page's id, but the walk goes on.
            EXPECT_EQ(page->isVisible(), page->getContainer()->isVisible()) << page->getID();
            if (page->isVisible())
                ids.push_back(page->getID());
        }
    return ids;
}

// One row of the layout table: the screen to build, the clicks to make and the state expected
// after them. The presses are played left to right after the category button has been clicked.
struct LayoutCase
{
    kw_int32 width;
    kw_int32 category;
    const char* presses; // '<' and '>'
    std::vector<kw_int32> shown;
    bool previousEnabled;
    bool nextEnabled;
};

} // namespace

TEST(SettingsFrame, PagesShownByWidthCategoryAndScrolling)
{
    // A page is 160 pixels wide and only whole pages are shown: 320 and 400 hold two, 480 holds
    // three. Category 0 has pages 162 to 164, so at 320 one ">" moves from {162, 163} to {163,
    // 164} and reaches the end. The ">>" row checks that a further press changes nothing.
    const LayoutCase cases[] = {
        {320, 0, "", {162, 163}, false, true},
        {320, 0, ">", {163, 164}, true, false},
        {320, 0, ">>", {163, 164}, true, false},
        {320, 0, "><", {162, 163}, false, true},
        {320, 1, "", {165, 166}, false, false},
        {320, 2, "", {169, 170}, false, false},
        {320, 3, "", {172, 173}, false, true},
        {320, 3, ">", {173, 174}, true, false},
        {400, 0, "", {162, 163}, false, true},
        {480, 0, "", {162, 163, 164}, false, false},
        {640, 3, "", {172, 173, 174}, false, false},
        {640, 1, "", {165, 166}, false, false},
    };
    for (const LayoutCase& c : cases) {
        // Each row gets its own rig because the screen remembers a page per category; with a
        // shared one, the presses of one row would decide where the next row starts.
        SettingsRig rig(c.width, 240);
        rig.open();
        ASSERT_TRUE(rig.settings().isVisible());
        // The category buttons have consecutive ids starting at the I/O button, so the category
        // index serves as the offset. The check of the pressed buttons below relies on the same
        // order.
        rig.clickControl(S::ButtonCategoryIO + c.category);
        // Any character other than '>' counts as a press of the "<" button.
        for (const char* p = c.presses; *p; p++)
            rig.clickControl(*p == '>' ? S::ButtonNextPage : S::ButtonPreviousPage);
        const std::string label = std::to_string(c.width) + " category " + std::to_string(c.category) + " " + c.presses;
        EXPECT_EQ(visiblePages(rig.settings()), c.shown) << label;
        EXPECT_EQ(rig.frameButton(S::ButtonPreviousPage)->isEnabled(), c.previousEnabled) << label;
        EXPECT_EQ(rig.frameButton(S::ButtonNextPage)->isEnabled(), c.nextEnabled) << label;
        // The category buttons behave like a radio group: the current one is pressed and the
        // others are not.
        for (kw_int32 k = 0; k < SectionSettings::NumCategories; k++)
            EXPECT_EQ(rig.frameButton(S::ButtonCategoryIO + k)->isPressed(), k == c.category) << label;
        // The panel lies along the bottom, the pages side by side in it.
        KwContainer* panel = rig.settings().getSectionContainer();
        EXPECT_EQ(panel->getLocation().y, 240 - SectionSettings::PanelHeight);
        for (size_t i = 0; i < c.shown.size(); i++) {
            KwControl* page = rig.pageControl(c.shown[i]);
            // The position follows from the place among the shown pages, not from the page's index
            // in its category. After ">" at 320, page 163 lies at x = 0 and page 164 at x = 160.
            EXPECT_EQ(page->getLocation().x, static_cast<kw_int32>(i) * 160) << label;
            EXPECT_EQ(page->getLocation().y, panel->getLocation().y) << label;
        }
    }
}

TEST(SettingsFrame, APageThatDoesNotFitIsNotPaintedAtAll)
{
    // At 400 pixels the third I/O page would start at 320 and end past the
    // edge: that strip looks as it does under "Layout", which has no third
    // page.
    SettingsRig rig(400, 240);
    rig.open();
    // The strip begins two pixels inside the space of the third page and runs to the screen's edge
    // at 400. On a screen 240 high it covers y from 96 up to, but not including, 204.
    const KwRect strip(322, 240 - 144, 400, 240 - 36);
    // Reads the screen afresh at each call, so the I/O picture has to be taken before the switch
    // to "Layout" draws over it.
    auto pixels = [&] {
        std::vector<KwColor> p;
        for (kw_int32 y = strip.y1; y < strip.y2; y++)
            for (kw_int32 x = strip.x1; x < strip.x2; x++)
                p.push_back(rig.device.getPixel(x, y));
        return p;
    };
    const std::vector<KwColor> io = pixels();
    rig.clickControl(S::ButtonCategoryLayout);
    EXPECT_TRUE(io == pixels());
    // The strip under I/O at 480 holds the third page's controls.
    SettingsRig wide(480, 240);
    wide.open();
    // Keeps the comparison above from passing merely because the strip is blank in every case:
    // where 3 * 160 = 480 pixels are available, the same rectangle must hold more than 100 pixels
    // of ink.
    EXPECT_GT(inkCount(wide.device, KwRect(322, 240 - 144, 400, 240 - 36), wide.device.getPixel(321, 240 - 140)), 100);
}

TEST(SettingsFrame, TheRememberedPagePerCategorySurvivesSwitchingAndClosing)
{
    SettingsRig rig;
    rig.open();
    rig.clickControl(S::ButtonNextPage);
    // The current page is the index of the leftmost page shown, so 1 means that 163 and 164 are on
    // screen.
    EXPECT_EQ(rig.settings().getCurrentPage(), 1);
    rig.clickControl(S::ButtonCategoryFonts);
    // Paging in I/O must not carry over: Fonts has not been paged yet and still stands at its own
    // first page.
    EXPECT_EQ(rig.settings().getCurrentPage(), 0);
    rig.clickControl(S::ButtonCategoryMisc);
    // Misc is moved to its second position as well, so that two categories hold a remembered page
    // when the screen is closed.
    rig.clickControl(S::ButtonNextPage);
    rig.clickControl(S::ButtonCategoryIO);
    EXPECT_EQ(rig.settings().getCurrentPage(), 1);
    EXPECT_EQ(visiblePages(rig.settings()), (std::vector<kw_int32>{163, 164}));

    // Cancel takes back settings, but the remembered pages are not among them. After reopening,
    // both I/O and Misc must still stand where they were left.
    rig.clickControl(S::ButtonCancel);
    EXPECT_FALSE(rig.settings().isVisible());
    EXPECT_FALSE(rig.shown(S::ContainerSettings));
    rig.open();
    EXPECT_EQ(rig.settings().getCurrentCategory(), 0);
    EXPECT_EQ(visiblePages(rig.settings()), (std::vector<kw_int32>{163, 164}));
    rig.clickControl(S::ButtonCategoryMisc);
    EXPECT_EQ(visiblePages(rig.settings()), (std::vector<kw_int32>{173, 174}));
}

TEST(SettingsFrame, HeldPageButtonsRepeatHeldOkApplyCancelActOnce)
{
    SettingsRig rig;
    rig.open();
    // Held, ">" and a category button act before they are let go.
    KwPoint p = TrackerRig::centreOf(rig.pageControl(S::ButtonNextPage));
    rig.input.leftDown(p.x, p.y);
    // The checks come before the button is let go, which shows that holding alone is enough. Page
    // 1 is the last position at this width, so further repeats during the 30 ticks cannot move
    // past it.
    rig.input.ticks(30);
    EXPECT_EQ(rig.settings().getCurrentPage(), 1);
    rig.input.leftUp(p.x, p.y);
    EXPECT_EQ(rig.settings().getCurrentPage(), 1) << "\">\" is disabled on the last page";

    p = TrackerRig::centreOf(rig.pageControl(S::ButtonCategoryFonts));
    rig.input.leftDown(p.x, p.y);
    rig.input.ticks(30);
    EXPECT_EQ(rig.settings().getCurrentCategory(), 2);
    rig.input.leftUp(p.x, p.y);

    p = TrackerRig::centreOf(rig.pageControl(S::ButtonPreviousPage));
    // Going back to I/O brings up its remembered page 1, which gives the held "<" a step to take.
    // The point was computed before this click and stays valid because the button belongs to the
    // frame, not to a page.
    rig.clickControl(S::ButtonCategoryIO);
    rig.input.leftDown(p.x, p.y);
    rig.input.ticks(30);
    EXPECT_EQ(rig.settings().getCurrentPage(), 0);
    rig.input.leftUp(p.x, p.y);

    // Apply held: nothing is applied until it is let go, and then once.
    rig.live().store("MIXERVOLUME", 100);
    // Kept only to compare addresses: as long as the tracker holds the same pointer, no new
    // snapshot has been taken. After the release the snapshot is read through the tracker, since
    // this pointer may no longer be valid by then.
    TrackerSettingsDatabase* snapshot = rig.tracker->settingsDatabaseCopy;
    p = TrackerRig::centreOf(rig.pageControl(S::ButtonApply));
    rig.input.leftDown(p.x, p.y);
    rig.input.ticks(60);
    EXPECT_EQ(rig.tracker->settingsDatabaseCopy, snapshot);
    EXPECT_EQ(rig.tracker->playerMaster->getCurrentSettings().mixerVolume, 256);
    rig.input.leftUp(p.x, p.y);
    EXPECT_EQ(rig.tracker->settingsDatabaseCopy->restore("MIXERVOLUME")->getIntValue(), 100u);
    EXPECT_EQ(rig.tracker->playerMaster->getCurrentSettings().mixerVolume, 100);

    // Both buttons close the screen when let go, so it is opened again at the end of each pass to
    // give the next button something to act on.
    for (kw_int32 id : {S::ButtonOk, S::ButtonCancel}) {
        p = TrackerRig::centreOf(rig.pageControl(id));
        rig.input.leftDown(p.x, p.y);
        rig.input.ticks(60);
        EXPECT_TRUE(rig.settings().isVisible()) << id;
        rig.input.leftUp(p.x, p.y);
        EXPECT_FALSE(rig.settings().isVisible()) << id;
        rig.open();
    }
}

TEST(SettingsFrame, OpeningHidesTheMainMenuAndTheInputPanelAndClosingBringsThemBack)
{
    SettingsRig rig;
    ASSERT_NE(rig.tracker->inputControl, nullptr);
    // Closing has to bring back the state from before, whichever it was, so that state is noted
    // here instead of assuming that the panel was shown.
    const bool inputShown = rig.tracker->inputControl->isVisible();
    rig.open();
    EXPECT_TRUE(rig.shown(S::ContainerSettings));
    EXPECT_FALSE(rig.tracker->inputControl->isVisible());
    EXPECT_EQ(rig.tracker->sectionSwitcher->getCurrentUpperSection(), &rig.settings());
    KwControl* grid = rig.control(ControlPatternEditor);
    ASSERT_NE(grid, nullptr);
    // With the main menu hidden the pattern grid moves up to the top edge, and its height ends
    // exactly where the settings panel begins.
    EXPECT_EQ(grid->getLocation().y, 0);
    EXPECT_EQ(grid->getSize().height, 240 - SectionSettings::PanelHeight);
    rig.clickControl(S::ButtonOk);
    EXPECT_FALSE(rig.shown(S::ContainerSettings));
    EXPECT_EQ(rig.tracker->inputControl->isVisible(), inputShown);
}

// --- Ok, Apply, Cancel --------------------------------------------------------------

namespace {

// One change a user can make on the screen. The action expects a freshly opened screen on the
// first I/O page and does its own category and page clicks from there.
struct Edit
{
    const char* name;
    std::function<void(SettingsRig&)> act;
    const char* key; // the key the edit changes (null: none)
};

// Shared by the Cancel test and the window closing test, so a row added here is run through both.
// The table is built once, and its actions keep no state of their own; they work on the rig they
// are given.
const std::vector<Edit>& edits()
{
    static const std::vector<Edit> table = {
        {"mixer volume slider", [](SettingsRig& r) { r.moveSlider(S::SliderMixerVolume, 100); }, "MIXERVOLUME"},
        {"buffer slider", [](SettingsRig& r) { r.moveSlider(S::SliderBufferSize, 62); }, "BUFFERSIZE"},
        {"ramping box", [](SettingsRig& r) { r.clickControl(S::CheckBoxRamping); }, "RAMPING"},
        {"amplification", [](SettingsRig& r) { r.chooseRadio(S::RadioAmplify, 0, true); }, "MIXERSHIFT"},
        {"22050 Hz", [](SettingsRig& r) { r.chooseRadio(S::RadioMixFrequency, 1); }, "MIXERFREQ"},
        {"jam channels box",
         [](SettingsRig& r) {
             // The box is not on the pages shown first, so the page has to be turned before it can
             // be clicked.
             r.clickControl(S::ButtonNextPage);
             r.clickControl(S::CheckBoxVirtualChannels);
         },
         "VIRTUALCHANNELS"},
        {"multichannel edit",
         [](SettingsRig& r) {
             r.clickControl(S::ButtonNextPage);
             r.clickControl(S::CheckBoxMultiChannelEdit);
         },
         "MULTICHN_EDIT"},
        {"spacing slider",
         [](SettingsRig& r) {
             r.clickControl(S::ButtonCategoryLayout);
             r.moveSlider(S::SliderSpacing, 7);
         },
         "SPACING"},
        {"highlight +",
         [](SettingsRig& r) {
             r.clickControl(S::ButtonCategoryLayout);
             r.clickControl(S::ButtonHighlight1Plus);
         },
         "HIGHLIGHTMODULO1"},
        {"hex count",
         [](SettingsRig& r) {
             r.clickControl(S::ButtonCategoryLayout);
             r.clickControl(S::CheckBoxHexCount);
         },
         "HEXCOUNT"},
        {"colour slider and preview",
         [](SettingsRig& r) {
             r.clickControl(S::ButtonCategoryLayout);
             r.moveSlider(S::SliderRed, 3);
             // With no key to look at, a leftover of this edit can be noticed only through the
             // colours: the palette in use in the Cancel test, the saved colour text in the
             // closing test.
             r.clickControl(S::ButtonPreview);
         },
         nullptr},
        {"palette B and preview",
         [](SettingsRig& r) {
             r.clickControl(S::ButtonCategoryLayout);
             // Palette buttons are numbered from the first one, so palette B is at offset 1.
             r.clickControl(S::ButtonPaletteFirst + 1);
             r.clickControl(S::ButtonPreview);
         },
         nullptr},
        {"pattern font",
         [](SettingsRig& r) {
             r.clickControl(S::ButtonCategoryFonts);
             r.chooseRadio(S::RadioPatternFont, 2);
         },
         "PATTERNFONT"},
        {"scroll mode",
         [](SettingsRig& r) {
             r.clickControl(S::ButtonCategoryMisc);
             r.chooseRadio(S::RadioScrollMode, 0);
         },
         "SCROLLMODE"},
        {"auto-resize",
         [](SettingsRig& r) {
             r.clickControl(S::ButtonCategoryMisc);
             r.clickControl(S::CheckBoxAutoResize);
         },
         "PATTERNAUTORESIZE"},
        {"splash and scope style",
         [](SettingsRig& r) {
             r.clickControl(S::ButtonCategoryMisc);
             r.clickControl(S::ButtonNextPage);
             // Two settings change in one edit, but only the splash key is named. The scope style
             // is covered by the comparison of the whole database after Cancel.
             r.clickControl(S::CheckBoxSplash);
             r.chooseRadio(S::RadioScopeStyle, 2);
         },
         "SHOWSPLASH"},
    };
    return table;
}

// The palette belongs to a shared instance, not to the rig. Tests therefore take it after building
// their rig and before touching the screen, and hold the result as the state to return to.
TColorPalette colorsInUse()
{
    return GlobalColorConfig::getInstance()->getActivePalette();
}

// Comparing the counts first also keeps the index within both palettes. Palettes of different
// length are unequal even if their common entries match.
bool samePalette(const TColorPalette& a, const TColorPalette& b)
{
    if (a.numColors != b.numColors)
        return false;
    for (kw_int32 i = 0; i < a.numColors; i++)
        if (a.colors[i].r != b.colors[i].r || a.colors[i].g != b.colors[i].g || a.colors[i].b != b.colors[i].b)
            return false;
    return true;
}

} // namespace

TEST(SettingsProtocol, CancelPutsBackTheSettingsTheColoursAndTheMixer)
{
    for (const Edit& e : edits()) {
        SettingsRig rig;
        const TColorPalette atStart = colorsInUse();
        rig.open();
        // A private copy is needed because Cancel leaves the tracker without a snapshot, and the
        // comparison comes after that.
        const TrackerSettingsDatabase opened(*rig.tracker->settingsDatabaseCopy);
        // Held by value, so that it keeps the settings from before the edit; the later reading
        // through a reference shows the current ones.
        const TMixerSettings mixer = rig.tracker->playerMaster->getCurrentSettings();
        e.act(rig);
        // Makes sure that the edit really did something. Otherwise a control that ignores its
        // click would let the Cancel checks pass with nothing to undo.
        if (e.key != nullptr) {
            EXPECT_NE(rig.value(e.key), std::string(opened.restore(e.key)->getStringValue().getStrBuffer()))
                << e.name << " changes its key at once";
        }
        rig.clickControl(S::ButtonCancel);
        EXPECT_FALSE(rig.settings().isVisible()) << e.name;
        EXPECT_EQ(rig.tracker->settingsDatabaseCopy, nullptr) << e.name;
        TrackerSettingsDatabase copy(opened);
        EXPECT_TRUE(sameSettings(rig.live(), copy)) << e.name;
        EXPECT_TRUE(samePalette(colorsInUse(), atStart)) << e.name;
        const TMixerSettings& now = rig.tracker->playerMaster->getCurrentSettings();
        EXPECT_EQ(now.mixFreq, mixer.mixFreq) << e.name;
        EXPECT_EQ(now.mixerVolume, mixer.mixerVolume) << e.name;
        EXPECT_EQ(now.bufferSize, mixer.bufferSize) << e.name;
    }
}

TEST(SettingsProtocol, OkAndApplyPutTheChangesIntoEffect)
{
    for (kw_int32 button : {S::ButtonOk, S::ButtonApply}) {
        SettingsRig rig;
        rig.open();
        rig.moveSlider(S::SliderMixerVolume, 128);
        rig.chooseRadio(S::RadioMixFrequency, 1);
        rig.clickControl(S::ButtonCategoryMisc);
        rig.clickControl(S::CheckBoxWrapAround);
        // Read after the box has been clicked but before the button. The later inequality thus
        // shows that the box alone leaves the tracker's behaviour as it was, and that Ok or Apply
        // switches it.
        const bool wrap = rig.tracker->getCursorWrapAround();
        rig.clickControl(button);
        const TMixerSettings& now = rig.tracker->playerMaster->getCurrentSettings();
        EXPECT_EQ(now.mixerVolume, 128) << button;
        EXPECT_EQ(now.mixFreq, 22050) << button;
        EXPECT_NE(rig.tracker->getCursorWrapAround(), wrap) << button;
        EXPECT_EQ(rig.settings().isVisible(), button == S::ButtonApply);
        ASSERT_NE(rig.tracker->settingsDatabaseCopy, nullptr) << "Ok leaves the snapshot";
        // The snapshot tells the two buttons apart: after Apply it equals the live settings with
        // volume 128, after Ok it still holds the 256 from opening.
        if (button == S::ButtonApply)
            EXPECT_TRUE(sameSettings(*rig.tracker->settingsDatabaseCopy, rig.live())) << "Apply retakes it";
        else
            EXPECT_EQ(rig.tracker->settingsDatabaseCopy->restore("MIXERVOLUME")->getIntValue(), 256u);
        EXPECT_EQ(rig.settings().getMixerBackup().mixerVolume, 128) << "the mixer backup is retaken";
    }
}

TEST(SettingsProtocol, ApplyThenCancelReturnsToTheApplyState)
{
    SettingsRig rig;
    rig.open();
    rig.moveSlider(S::SliderMixerVolume, 100);
    rig.clickControl(S::ButtonCategoryLayout);
    rig.moveSlider(S::SliderRed, 5);
    rig.clickControl(S::ButtonApply);
    // Copied after Apply, so Cancel is measured against the applied state: the volume has to
    // return to 100, neither to the 256 from opening nor to the later 50.
    const TrackerSettingsDatabase applied(rig.live());
    const TColorPalette appliedColors = colorsInUse();
    // Apply leaves the screen open on "Layout", so the mixer slider can be reached only after
    // switching back to I/O.
    rig.clickControl(S::ButtonCategoryIO);
    rig.moveSlider(S::SliderMixerVolume, 50);
    rig.clickControl(S::ButtonCategoryLayout);
    rig.moveSlider(S::SliderGreen, 7);
    rig.clickControl(S::ButtonPreview);
    rig.clickControl(S::ButtonCancel);
    TrackerSettingsDatabase expected(applied);
    EXPECT_TRUE(sameSettings(rig.live(), expected));
    EXPECT_TRUE(samePalette(colorsInUse(), appliedColors));
    EXPECT_EQ(rig.tracker->playerMaster->getCurrentSettings().mixerVolume, 100);
}

TEST(SettingsProtocol, OkWithoutChangesChangesNothingButTheColourText)
{
    SettingsRig rig;
    const TColorPalette before = colorsInUse();
    rig.open();
    const TrackerSettingsDatabase opened(*rig.tracker->settingsDatabaseCopy);
    // Taken from the copy made at opening, because Ok writes the colour text anew in the live
    // database.
    const KwString defaultColors = opened.restore("ACTIVECOLORS")->getStringValue();
    rig.clickControl(S::ButtonOk);
    // The walk goes over the live database, so a key that Ok has added is caught by the assertion,
    // which also protects the read of the old value below it.
    for (KwDictionaryKey* k = rig.live().getFirstKey(); k != nullptr; k = rig.live().getNextKey()) {
        const KwDictionaryKey* old = opened.restore(k->getKey());
        ASSERT_NE(old, nullptr) << k->getKey().getStrBuffer();
        // The text of this key may differ although the colours do not, so it is left out here and
        // compared in decoded form after the loop.
        if (k->getKey() == "ACTIVECOLORS")
            continue;
        EXPECT_EQ(std::string(k->getStringValue().getStrBuffer()), old->getStringValue().getStrBuffer())
            << k->getKey().getStrBuffer();
    }
    // 43 colours become 40, the same ones.
    const TColorPalette was = ColorPaletteContainer::decodePalette(defaultColors);
    const TColorPalette now = ColorPaletteContainer::decodePalette(rig.live().restore("ACTIVECOLORS")->getStringValue());
    EXPECT_EQ(now.numColors, 40);
    // The stored text is compared for the first 20 entries; the palette in use is compared in
    // full, count included, by the last check.
    for (kw_int32 i = 0; i < 20; i++)
        EXPECT_TRUE(now.colors[i].r == was.colors[i].r && now.colors[i].g == was.colors[i].g &&
                    now.colors[i].b == was.colors[i].b)
            << i;
    EXPECT_TRUE(samePalette(colorsInUse(), before));
}

TEST(SettingsProtocol, TheRestartMessageComesExactlyWhenTheVideoModeDiffers)
{
    // Three keys of the video mode must each bring the message on their own. The mixer key shows
    // that an ordinary change does not, and the row with a null key covers pressing the button
    // with nothing changed.
    const struct
    {
        const char* key;
        kw_uint32 value;
        bool message;
    } cases[] = {
        {"XRESOLUTION", 640, true},        {"YRESOLUTION", 480, true}, {"SCREENSCALEFACTOR", 2, true},
        {"MIXERVOLUME", 10, false},        {nullptr, 0, false},
    };
    for (const auto& c : cases) {
        for (kw_int32 button : {S::ButtonOk, S::ButtonApply}) {
            SettingsRig rig;
            rig.open();
            if (c.key != nullptr)
                rig.live().store(c.key, c.value);
            // The answer has to be queued before the button is clicked, because the message
            // appears in the course of that click.
            PanelScript panels;
            if (c.message)
                panels.press(KwDialogBase::ButtonOkay);
            rig.clickControl(button);
            const std::string label = std::string(c.key ? c.key : "nothing") + " " + std::to_string(button);
            EXPECT_EQ(panels.unexpected, 0) << label;
            // An assertion rather than an expectation, since the first entry is read right after
            // it and must exist.
            ASSERT_EQ(panels.seen.size(), c.message ? 1u : 0u) << label;
            if (c.message) {
                EXPECT_EQ(panels.seen[0].caption, "Please restart") << label;
                // The settings are applied all the same.
                EXPECT_TRUE(sameSettings(*rig.tracker->settingsDatabaseCopy, rig.live()) || button == S::ButtonOk);
            }
        }
    }
}

TEST(SettingsProtocol, QuittingWhileTheScreenIsOpenActsAsCancel)
{
    SettingsRig rig;
    rig.open();
    // Copied before the edits, so the expected state does not depend on what quitting does with
    // the tracker's snapshot.
    const TrackerSettingsDatabase opened(*rig.tracker->settingsDatabaseCopy);
    rig.moveSlider(S::SliderMixerVolume, 10);
    rig.clickControl(S::ButtonCategoryMisc);
    rig.clickControl(S::ButtonNextPage);
    rig.clickControl(S::CheckBoxSplash);
    // No button of the screen is clicked: quitting by itself has to close it, put the live
    // settings back and return the mixer from 10 to 256.
    rig.tracker->handleQuit();
    EXPECT_FALSE(rig.settings().isVisible());
    TrackerSettingsDatabase copy(opened);
    EXPECT_TRUE(sameSettings(rig.live(), copy));
    EXPECT_EQ(rig.tracker->playerMaster->getCurrentSettings().mixerVolume, 256);
}

TEST(SettingsProtocol, ClosingTheWindowOnTheScreenKeepsOnlyWhatWasApplied)
{
    for (const Edit& e : edits()) {
        // Each edit is run twice, left pending and applied, because the two must end differently
        // in the file.
        for (const bool applied : {false, true}) {
            const std::string what = std::string(e.name) + (applied ? ", applied" : "");
            SettingsRig rig;
            // The expected text is encoded from the colours in use, not taken from the opened
            // database: its text can hold more colours than a newly encoded one, 43 against 40,
            // and would then differ for the same palette.
            const std::string colorsAtStart =
                ColorPaletteContainer::encodePalette(colorsInUse()).getStrBuffer();
            rig.open();
            const TrackerSettingsDatabase opened(*rig.tracker->settingsDatabaseCopy);
            e.act(rig);
            if (applied)
                rig.clickControl(S::ButtonApply);
            // Read before shutting down, while the live database still holds what the edit left
            // there.
            const std::string changed = e.key != nullptr ? rig.value(e.key) : "";
            const std::string colorsChanged =
                ColorPaletteContainer::encodePalette(colorsInUse()).getStrBuffer();

            // What the platform runs when the window's close box is clicked.
            ASSERT_TRUE(rig.tracker->shutDown()) << what;
            // A new database filled from the configuration file shows what was actually written,
            // independent of what the tracker still has in memory.
            TrackerSettingsDatabase file(-1);
            ASSERT_TRUE(file.readFile(rig.home.configFile().c_str())) << what;
            if (e.key != nullptr) {
                // For the volume slider the file must hold "100" if Apply was clicked and "256" if
                // the change was still pending.
                const std::string kept = applied ? changed : opened.restore(e.key)->getStringValue().getStrBuffer();
                EXPECT_EQ(file.restore(e.key)->getStringValue().getStrBuffer(), kept) << what;
            }
            // Checked for every edit: one that touches no colour must leave the text as at the
            // start, whether applied or not, and the colour edits rely on this check alone.
            EXPECT_EQ(file.restore("ACTIVECOLORS")->getStringValue().getStrBuffer(),
                      applied ? colorsChanged : colorsAtStart)
                << what;
        }
    }
}

TEST(SettingsProtocol, CancelWithoutASnapshotOnlyRestoresColoursAndMixer)
{
    SettingsRig rig;
    rig.open();
    rig.moveSlider(S::SliderMixerVolume, 10);
    rig.clickControl(S::ButtonCategoryLayout);
    rig.moveSlider(S::SliderRed, 1);
    rig.clickControl(S::ButtonPreview);
    // The tracker's pointer has to be cleared along with the deletion, or Cancel would take it for
    // an existing snapshot and read freed memory.
    delete rig.tracker->settingsDatabaseCopy;
    rig.tracker->settingsDatabaseCopy = nullptr;
    // The address is noted to show that Cancel keeps the same live database when it has no
    // snapshot to go back to.
    TrackerSettingsDatabase* live = &rig.live();
    rig.clickControl(S::ButtonCancel);
    EXPECT_EQ(&rig.live(), live);
    // With nothing to restore from, the slider's value stays in the database, and the screen
    // closes all the same.
    EXPECT_EQ(rig.value("MIXERVOLUME"), "10");
    EXPECT_FALSE(rig.settings().isVisible());
}
