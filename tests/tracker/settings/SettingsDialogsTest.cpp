// The settings screen's dialogs and the colour page: the driver and
// resampler lists, the Restore question, colour editing with the palette
// slots, colour files in and out, and the swatch in pixels; and the keys
// that open the settings and the quick options.

#include "SettingsTestSupport.h"

#include "config/ColorExportImport.h"
#include "config/ColorPalette.h"
#include "config/GlobalColorConfig.h"
#include "config/TrackerConfig.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "playback/PlayerMaster.h"
#include "playback/ResamplerHelper.h"
#include "playback/TMixerSettings.h"
#include "settings/SectionQuickOptions.h"
#include "shell/SectionSwitcher.h"
#include "shell/dialogs/DialogListBox.h"
#include "support/PanelScript.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zt_test;

namespace {

// The dialog the section has up, with its list.
DialogListBox* listDialog(SettingsRig& rig)
{
    // Null when the section has no dialog or has it hidden. The cast is unchecked, so call this
    // only after opening one of the list dialogs, not the Restore question.
    KwDialogBase* d = rig.settings().getDialog();
    return d != nullptr && d->isShown() ? static_cast<DialogListBox*>(d) : nullptr;
}

// A failed ASSERT leaves only this function, and the calling test goes on. The button is looked up
// in the dialog's container, since its id does not belong to the page.
void pressDialogButton(SettingsRig& rig, kw_int32 buttonId)
{
    KwDialogBase* d = rig.settings().getDialog();
    ASSERT_NE(d, nullptr);
    KwControl* b = d->getMessageBoxContainer()->getControlByID(buttonId);
    ASSERT_NE(b, nullptr) << buttonId;
    rig.click(b);
}

std::vector<std::string> items(KwListBox* list)
{
    std::vector<std::string> out;
    for (kw_int32 i = 0; i < list->getNumItems(); i++)
        out.push_back(list->getItem(i)->getStrBuffer());
    return out;
}

bool sameColor(const KwColor& a, const KwColor& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// The colour the program draws with. The section's descriptors are the working copy being edited,
// and most colour tests below turn on the difference between the two.
KwColor inUse(kw_int32 slot)
{
    return GlobalColorConfig::getInstance()->getColor(static_cast<GlobalColorConfig::GlobalColors>(slot));
}

// Selects row `row` of the colour list by a click (scrolling it into view).
void chooseColorRow(SettingsRig& rig, kw_int32 row)
{
    KwListBox* list = rig.settings().listBoxColors;
    // Scrolled into view, another row selected: the click is a change.
    list->setSelectedIndex(row, true, true);
    // Picks a neighbour without scrolling, so the wanted row stays visible. Row 0 has no row above
    // it and uses row 1.
    list->setSelectedIndex(row == 0 ? 1 : row - 1, false, false);
    // The click needs the row's place in the visible part of the list. If row 19 is wanted, 12 is
    // the first visible and items are 10 high, this gives 7 and a click 2 + 70 + 5 = 77 pixels
    // below the list's top.
    const kw_int32 shownRow = row - list->getFirstVisibleRow();
    const kw_int32 h = list->getItemHeight();
    const KwPoint at = list->getLocation();
    rig.input.leftDown(at.x + 20, at.y + 2 + shownRow * h + h / 2);
    rig.input.leftUp(at.x + 20, at.y + 2 + shownRow * h + h / 2);
    ASSERT_EQ(list->getSelectedIndex(), row);
}

// Builds a path in HOME, which is the rig's private directory while a rig exists. Files written
// here are later chosen through rig.home.path, so call it only after the rig is made.
std::string tempPath(const std::string& name)
{
    const char* tmp = std::getenv("HOME");
    return std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name;
}

// The file panels move the working directory into the private HOME, which
// goes with the test; this brings it back first.
struct KeepWorkingDirectory
{
    KeepWorkingDirectory()
    {
        // If the directory cannot be read, saved stays empty and the destructor does nothing.
        // getcwd gives an absolute path, so the way back works from wherever the panels have moved
        // to.
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) != nullptr)
            saved = cwd;
    }
    ~KeepWorkingDirectory()
    {
        if (!saved.empty() && chdir(saved.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << saved;
    }
    std::string saved;
};

// Binary mode keeps the bytes exactly as given. The stream closes when the function returns, so
// the file is complete before an import reads it.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

} // namespace

// --- Driver and resampler ---------------------------------------------------------------

TEST(SettingsDialogs, TheDriverListSelectsTheLastEqualNameAndTheRunningDriverAppliesNothing)
{
    SettingsRig rig;
    rig.open();
    std::vector<std::string> names;
    PlayerMaster* master = rig.tracker->playerMaster;
    // The driver names come from an iteration held by the player master: the first call starts it,
    // and null ends it. The names are copied into strings for the comparisons below.
    for (const char* n = master->getFirstDriverName(); n != nullptr; n = master->getNextDriverName())
        names.push_back(n);
    ASSERT_FALSE(names.empty());

    rig.live().store("AUDIODRIVER", names.back().c_str());
    rig.clickControl(S::ButtonDriver);
    DialogListBox* dialog = listDialog(rig);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(items(dialog->getListBox()), names);
    // The loop runs on after a match, so it finds the last equal name. With the names A, B, B it
    // gives 2, where a search that stopped at the first match would give 1.
    kw_int32 last = -1;
    for (size_t i = 0; i < names.size(); i++)
        if (names[i] == names.back())
            last = static_cast<kw_int32>(i);
    EXPECT_EQ(dialog->getListBox()->getSelectedIndex(), last);

    // Cancel does nothing; Okay on the running driver stores nothing.
    pressDialogButton(rig, KwDialogBase::ButtonCancel);
    EXPECT_EQ(rig.value("AUDIODRIVER"), names.back());
    const std::string running = master->getCurrentDriverName();
    // Two traps for the call below. A stored driver name would replace "elsewhere", and applied
    // settings would bring the mixer volume to 10 instead of 256.
    rig.live().store("AUDIODRIVER", "elsewhere");
    rig.live().store("MIXERVOLUME", 10);
    rig.settings().storeAudioDriver(running.c_str());
    EXPECT_EQ(rig.value("AUDIODRIVER"), "elsewhere");
    EXPECT_EQ(master->getCurrentSettings().mixerVolume, 256) << "nothing is applied";
}

// A failed audio start leaves SDL's audio unusable for the rest of the
// process, so this runs in a child of its own.
bool failingDriverSays()
{
    // Has to be set before the rig starts the tracker, because SDL reads it when its audio is
    // initialised.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // Made before the rig so that messages raised during start-up are already answered and
    // recorded. Four Okay presses are queued for the whole run.
    PanelScript panels;
    for (int i = 0; i < 4; i++)
        panels.press(KwDialogBase::ButtonOkay);
    SettingsRig rig;
    // Without audio every restart of the mixer fails and says so: Cancel
    // with nothing changed restarts nothing.
    const size_t atStart = panels.seen.size();
    rig.open();
    rig.clickControl(S::ButtonCancel);
    const bool quietCancel = panels.seen.size() == atStart;
    rig.open();
    // The slider is moved first to show that storing a driver applies the page's other mixer
    // settings too, even though the restart fails.
    rig.moveSlider(S::SliderMixerVolume, 77);
    rig.settings().storeAudioDriver("another driver");
    std::string text;
    // The message is spread over several lines. They are joined with spaces so that a phrase can
    // be searched for in one string.
    for (const std::string& line : panels.seen.back().lines)
        text += line + " ";
    const bool failed = panels.seen.size() == atStart + 1 && panels.seen.back().caption == "Error" &&
                        text.find("Sound driver initialization") != std::string::npos &&
                        text.find("Try different settings") != std::string::npos;
    std::fprintf(stderr, "text '%s'\n", text.c_str());
    // The failure does not roll anything back: the new driver name and the volume of 77 both stay
    // until Cancel.
    const bool stored = rig.value("AUDIODRIVER") == "another driver" &&
                        rig.tracker->playerMaster->getCurrentSettings().mixerVolume == 77;
    rig.clickControl(S::ButtonCancel);
    // Cancel has to bring back the volume and the driver name and close the screen. Further
    // messages are not counted here, as the restart it causes fails as well.
    const bool restored = rig.tracker->playerMaster->getCurrentSettings().mixerVolume == 256 &&
                          rig.value("AUDIODRIVER") != "another driver" && !rig.settings().isVisible();
    // The parent process sees just an exit code, so the four partial results are printed to show
    // which one failed.
    std::fprintf(stderr, "quiet %d failed %d stored %d restored %d messages %zu\n", quietCancel, failed, stored,
                 restored, panels.seen.size());
    return quietCancel && failed && stored && restored;
}

// The exit runs no destructor: the rig, and its HOME, go before it.
void failingDriver()
{
    std::_Exit(failingDriverSays() ? 0 : 1);
}

TEST(SettingsDialogs, AFailingDriverShowsTheErrorAndCancelBringsBackTheMixer)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The "threadsafe" style runs the test program anew for the child, so the broken audio state
    // never enters this process. Exit code 0 means that all four conditions in failingDriverSays()
    // held.
    EXPECT_EXIT(failingDriver(), ::testing::ExitedWithCode(0), "");
}

TEST(SettingsDialogs, TheResamplerListHasTheTenNamesAndAppliesOnlyTheResampler)
{
    SettingsRig rig;
    // Stored before the screen opens, so that the dialog has an earlier choice to show and Cancel
    // has one to return to.
    rig.live().store("INTERPOLATION", 3);
    rig.open();
    // A pending change that the resampler dialog must leave alone: after Okay the mixer still has
    // to report 256, not 90.
    rig.moveSlider(S::SliderMixerVolume, 90);
    rig.clickControl(S::ButtonResampler);
    DialogListBox* dialog = listDialog(rig);
    ASSERT_NE(dialog, nullptr);
    std::vector<std::string> expected;
    // The expected names come from the same helper the program has, so the first and last are also
    // checked as plain text below.
    for (kw_uint32 i = 0; i < 10; i++)
        expected.push_back(ResamplerHelper::getResamplerName(i, false));
    EXPECT_EQ(items(dialog->getListBox()), expected);
    EXPECT_EQ(expected.front(), "No interpolation");
    EXPECT_EQ(expected.back(), "Amiga 1200 LED");
    EXPECT_EQ(dialog->getListBox()->getSelectedIndex(), 3);

    dialog->getListBox()->setSelectedIndex(7, false, true);
    pressDialogButton(rig, KwDialogBase::ButtonOkay);
    EXPECT_EQ(rig.value("INTERPOLATION"), "7");
    const TMixerSettings& now = rig.tracker->playerMaster->getCurrentSettings();
    EXPECT_EQ(now.resampler, 7);
    EXPECT_EQ(now.mixerVolume, 256) << "only the resampler";

    // Okay had already applied and stored resampler 7. Cancel on the screen has to take back both
    // the mixer's value and the stored one.
    rig.clickControl(S::ButtonCancel);
    EXPECT_EQ(rig.tracker->playerMaster->getCurrentSettings().resampler, 3);
    EXPECT_EQ(rig.value("INTERPOLATION"), "3");
}

// --- The colour page --------------------------------------------------------------------

TEST(SettingsColors, ARowMovesTheSlidersAndASliderChangesOnlyItsColour)
{
    SettingsRig rig;
    rig.open();
    rig.clickControl(S::ButtonCategoryLayout);
    SectionSettings& s = rig.settings();
    ASSERT_EQ(s.listBoxColors->getNumItems(), 20);
    EXPECT_EQ(std::string(s.listBoxColors->getItem(0)->getStrBuffer()), "Desktop");
    EXPECT_EQ(std::string(s.listBoxColors->getItem(19)->getStrBuffer()), "Scopes");
    // The first row, the last and one between. The list is not in slot order, so
    // getColorListOrder() translates: row 6 is slot 0 and row 0 is slot 8.
    for (kw_int32 row : {0, 6, 19}) {
        chooseColorRow(rig, row);
        const KwColor c = inUse(s.getColorListOrder(row));
        EXPECT_TRUE(sameColor(s.getCurrentColor(), c)) << row;
        EXPECT_EQ(rig.slider(S::SliderRed)->getCurrentValue(), static_cast<kw_uint32>(c.r)) << row;
        EXPECT_EQ(rig.slider(S::SliderGreen)->getCurrentValue(), static_cast<kw_uint32>(c.g)) << row;
        EXPECT_EQ(rig.slider(S::SliderBlue)->getCurrentValue(), static_cast<kw_uint32>(c.b)) << row;
    }
    chooseColorRow(rig, 6); // "Pattern:Note", slot 0
    const KwColor before0 = inUse(0);
    rig.moveSlider(S::SliderGreen, 17);
    // The working colour follows the slider at once, while the other listed slots must still equal
    // the colours in use.
    EXPECT_EQ(s.getColorDescriptor(0).color.g, 17);
    for (kw_int32 i = 1; i < 20; i++)
        EXPECT_TRUE(sameColor(s.getColorDescriptor(i).color, inUse(i))) << i;
    EXPECT_TRUE(sameColor(inUse(0), before0)) << "the colour in use waits for Preview";
    rig.clickControl(S::ButtonPreview);
    EXPECT_EQ(inUse(0).g, 17);
    // Cancel brings back the old colour even after Preview has put the new one in use.
    rig.clickControl(S::ButtonCancel);
    EXPECT_TRUE(sameColor(inUse(0), before0));
}

TEST(SettingsColors, DarkerAndBrighterCopyAndPaste)
{
    SettingsRig rig;
    rig.open();
    rig.clickControl(S::ButtonCategoryLayout);
    SectionSettings& s = rig.settings();
    chooseColorRow(rig, 6);
    // Values at the edges of halving: 1 becomes 0 in whole numbers, 0 stays 0, and 200 becomes
    // 100.
    rig.moveSlider(S::SliderRed, 1);
    rig.moveSlider(S::SliderGreen, 0);
    rig.moveSlider(S::SliderBlue, 200);
    rig.clickControl(S::ButtonDarker);
    EXPECT_EQ(s.getCurrentColor().r, 0);
    EXPECT_EQ(s.getCurrentColor().g, 0);
    EXPECT_EQ(s.getCurrentColor().b, 100);
    // Two steps up from 100: the first gives 200, the second would give 400 and is cut. Red has
    // fallen to 0 and stays there, since doubling cannot bring it back.
    rig.clickControl(S::ButtonBrighter);
    rig.clickControl(S::ButtonBrighter);
    EXPECT_EQ(s.getCurrentColor().r, 0);
    EXPECT_EQ(s.getCurrentColor().b, 255) << "200 doubled is cut to 255";
    EXPECT_EQ(s.getColorDescriptor(0).color.b, 255);
    EXPECT_EQ(rig.slider(S::SliderBlue)->getCurrentValue(), 255u);

    // Held, "<<" repeats until black.
    rig.hold(rig.pageControl(S::ButtonDarker), 40);
    EXPECT_EQ(s.getCurrentColor().b, 0);

    // Paste waits for a copy.
    EXPECT_FALSE(rig.pageControl(S::ButtonPaste)->isEnabled());
    EXPECT_EQ(s.getColorCopy(), nullptr);
    // Gives the copied colour a component that is recognisable after the paste, since the colour
    // is black at this point.
    rig.moveSlider(S::SliderRed, 40);
    rig.clickControl(S::ButtonCopy);
    EXPECT_TRUE(rig.pageControl(S::ButtonPaste)->isEnabled());
    chooseColorRow(rig, 0); // "Desktop", slot 8
    rig.clickControl(S::ButtonPaste);
    // Paste writes to the slot selected now, not to the one copied from, and updates both the
    // working descriptor and the current colour.
    EXPECT_EQ(s.getColorDescriptor(8).color.r, 40);
    EXPECT_EQ(s.getCurrentColor().r, 40);
}

TEST(SettingsColors, PaletteSlotsStoreAndLoad)
{
    SettingsRig rig;
    rig.open();
    rig.clickControl(S::ButtonCategoryLayout);
    SectionSettings& s = rig.settings();
    chooseColorRow(rig, 6);
    rig.moveSlider(S::SliderRed, 9);

    // "Store", then the current colour with the others into "B".
    rig.clickControl(S::ButtonStore);
    // Store mode lasts for one palette click. While it is on, that click writes to the slot;
    // afterwards the same button loads from it.
    EXPECT_TRUE(s.isStoreMode());
    EXPECT_TRUE(rig.frameButton(S::ButtonStore)->isPressed());
    rig.clickControl(S::ButtonPaletteFirst + 1);
    EXPECT_FALSE(s.isStoreMode());
    EXPECT_FALSE(rig.frameButton(S::ButtonStore)->isPressed());
    const TColorPalette b = ColorPaletteContainer::decodePalette(s.getEncodedPalette(1));
    // A stored slot holds the 40 working colours, whereas the built-in palette checked below has
    // 43.
    EXPECT_EQ(b.numColors, 40);
    EXPECT_EQ(b.colors[0].r, 9);

    // A built-in slot of 43 colours changes descriptors 0 to 39 only.
    const TColorPalette a = ColorPaletteContainer::decodePalette(TrackerConfig::predefinedColorPalettes[0]);
    ASSERT_EQ(a.numColors, 43);
    rig.clickControl(S::ButtonPaletteFirst);
    for (kw_int32 i = 0; i < 40; i++)
        EXPECT_TRUE(sameColor(s.getColorDescriptor(i).color, a.colors[i])) << i;
    // Row 6 is still selected, which is slot 0, so the current colour has to follow the loaded
    // palette without a new click in the list.
    EXPECT_TRUE(sameColor(s.getCurrentColor(), a.colors[0]));
    // Loading "B" again gives back the stored colours.
    rig.clickControl(S::ButtonPaletteFirst + 1);
    EXPECT_EQ(s.getColorDescriptor(0).color.r, 9);

    // Cancel does not undo the store.
    rig.clickControl(S::ButtonCancel);
    // The slots are outside what Cancel restores. They are kept in the section and written to the
    // configuration only at shut-down, under a key that ends in the slot's index.
    EXPECT_EQ(ColorPaletteContainer::decodePalette(s.getEncodedPalette(1)).colors[0].r, 9);
    // The slots go to the configuration at shut-down.
    ASSERT_TRUE(rig.tracker->shutDown());
    EXPECT_EQ(rig.value("PREDEFCOLORPALETTE_1"), s.getEncodedPalette(1).getStrBuffer());
}

TEST(SettingsColors, RestoreAsksAndYesBringsBackTheBuiltInPalettes)
{
    const TColorPalette zero = ColorPaletteContainer::decodePalette(TrackerConfig::predefinedColorPalettes[0]);
    for (const char* answer : {"yes", "no", "escape"}) {
        SettingsRig rig;
        rig.open();
        rig.clickControl(S::ButtonCategoryLayout);
        SectionSettings& s = rig.settings();
        rig.clickControl(S::ButtonStore);
        // Stores the working colours in slot 2, so that the question has a user's palette to
        // replace or to keep.
        rig.clickControl(S::ButtonPaletteFirst + 2);
        const std::string storedC = s.getEncodedPalette(2).getStrBuffer();
        rig.clickControl(S::ButtonRestore);
        KwDialogBase* q = s.getDialog();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->getID(), S::DialogRestorePalettes);
        // The question must be modal, so the page cannot be used until it is answered.
        EXPECT_EQ(rig.screen.getModalControl(), q->getMessageBoxContainer());
        if (std::string(answer) == "yes")
            pressDialogButton(rig, KwDialogBase::ButtonOkay);
        else if (std::string(answer) == "no")
            pressDialogButton(rig, KwDialogBase::ButtonCancel);
        else
            rig.input.key(VK_ESCAPE, 0, 0);
        EXPECT_EQ(rig.screen.getModalControl(), nullptr) << answer;
        if (std::string(answer) == "yes") {
            // The built-in text is decoded and encoded again before comparing, so that both sides
            // are in the form the encoder writes.
            EXPECT_EQ(std::string(s.getEncodedPalette(2).getStrBuffer()),
                      ColorPaletteContainer::encodePalette(
                          ColorPaletteContainer::decodePalette(TrackerConfig::predefinedColorPalettes[2]))
                          .getStrBuffer());
            // Yes also puts palette 0 in use straight away, without a click on Preview.
            for (kw_int32 i = 0; i < 20; i++)
                EXPECT_TRUE(sameColor(inUse(i), zero.colors[i])) << i;
            // Cancel keeps palette 0 in use.
            rig.clickControl(S::ButtonCancel);
            for (kw_int32 i = 0; i < 20; i++)
                EXPECT_TRUE(sameColor(inUse(i), zero.colors[i])) << i;
        } else {
            // Escape has to act like no: the question closes and the stored palette keeps its
            // text.
            EXPECT_EQ(std::string(s.getEncodedPalette(2).getStrBuffer()), storedC) << answer;
        }
    }
}

TEST(SettingsColors, ImportAndExport)
{
    KeepWorkingDirectory cwd;
    SettingsRig rig;
    rig.open();
    rig.clickControl(S::ButtonCategoryLayout);
    SectionSettings& s = rig.settings();
    EXPECT_EQ(std::string(s.getExportFileName().getStrBuffer()), "Untitled.zct");

    // A good file: written by the program's own export.
    TColorPalette good;
    good.numColors = 40;
    // Gives each slot a colour of its own, so that swapped or shifted slots would show. The
    // largest is slot 39 with 39, 78, 117, which fits the range of a component.
    for (kw_int32 i = 0; i < 40; i++)
        good.colors[i] = KwColor(i, 2 * i, 3 * i);
    const std::string goodPath = tempPath("my.theme.zct");
    ASSERT_TRUE(ColorExportImport(goodPath.c_str()).exportColorPalette(good));
    {
        // The answer is queued before the click, because the panel opens and closes within it. The
        // scope gives this step its own record, so seen starts at zero.
        PanelScript panels;
        panels.choose(rig.home.path, "my.theme.zct");
        rig.clickControl(S::ButtonImport);
        ASSERT_EQ(panels.seen.size(), 1u);
        EXPECT_EQ(panels.seen[0].caption, "Open colors");
    }
    for (kw_int32 i = 0; i < 40; i++)
        EXPECT_TRUE(sameColor(s.getColorDescriptor(i).color, good.colors[i])) << i;
    // A successful import also sets the name that the next export will propose.
    EXPECT_EQ(std::string(s.getExportFileName().getStrBuffer()), "my.theme.zct");
    EXPECT_EQ(s.getColorFileName(), KwString(goodPath.c_str()));

    // Bad files: a message, the working colours unchanged.
    std::string bytes;
    {
        std::ifstream f(goodPath, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    // Makes sure there is enough in the good file for its first half to be a truncated palette and
    // not an almost empty file.
    ASSERT_GT(bytes.size(), 20u);
    const std::string badFiles[] = {
        bytes.substr(0, bytes.size() / 2), // truncated
        std::string(),                     // empty
        std::string("not a colour file at all, just text\n"),
    };
    kw_int32 n = 0;
    std::vector<std::string> names;
    for (const std::string& bad : badFiles) {
        names.push_back("bad" + std::to_string(n++) + ".zct");
        writeFile(tempPath(names.back()), bad);
    }
    // Settings files of the wrong shape: two pairs, no ACTIVECOLORS, a count
    // of 40 colours over a text of ten.
    TColorPalette other;
    other.numColors = 40;
    // One colour for all slots that occurs nowhere in the good palette, whose red stops at 39. Any
    // slot taken over from a rejected file would be noticed.
    for (kw_int32 i = 0; i < 40; i++)
        other.colors[i] = KwColor(200, 100, 50);
    const std::string otherText = ColorPaletteContainer::encodePalette(other).getStrBuffer();
    // The first file has valid colours and is wrong only by its extra pair; the second has them
    // under another key. The third is cut to 2 + 6 * 10 = 62 characters, the count and ten colours
    // of six characters each.
    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, std::string>> pairs;
    } shaped[] = {
        {"two-pairs.zct", {{"ACTIVECOLORS", otherText}, {"MIXERVOLUME", "3"}}},
        {"no-colours.zct", {{"PALETTE", otherText}}},
        {"short.zct", {{"ACTIVECOLORS", otherText.substr(0, 2 + 6 * 10)}}},
    };
    for (const auto& f : shaped) {
        TrackerSettingsDatabase file(-1);
        for (const auto& p : f.pairs)
            file.store(p.first, p.second.c_str());
        ASSERT_TRUE(file.writeFile(tempPath(f.name).c_str()));
        names.push_back(f.name);
    }
    for (const std::string& name : names) {
        PanelScript panels;
        panels.choose(rig.home.path, name).press(KwDialogBase::ButtonOkay);
        rig.clickControl(S::ButtonImport);
        // Checked after each file, so a partly applied import is caught at the file that caused
        // it.
        for (kw_int32 i = 0; i < 40; i++)
            EXPECT_TRUE(sameColor(s.getColorDescriptor(i).color, good.colors[i])) << name << " " << i;
        if (rig.screen.getModalControl() != nullptr) {
            // The application's error box (29999) is up.
            KwControl* modal = rig.screen.getModalControl();
            ASSERT_TRUE(modal->isContainer());
            KwControl* line = static_cast<KwContainer*>(modal)->getControlByID(1);
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(std::string(static_cast<KwStaticText*>(line)->getText().getStrBuffer()),
                      "Unrecognized type/corrupt file")
                << name;
            // The box has to be closed before the next round, or its Import click would not reach
            // the page.
            rig.click(static_cast<KwContainer*>(modal)->getControlByID(KwDialogBase::ButtonOkay));
        } else {
            ADD_FAILURE() << name << " shows no message";
        }
        // A rejected file must not change the proposed name either.
        EXPECT_EQ(std::string(s.getExportFileName().getStrBuffer()), "my.theme.zct") << name;
    }

    // Export writes the 40 working colours under the proposed name.
    rig.moveSlider(S::SliderRed, 201);
    {
        PanelScript panels;
        // Accepts the proposed name in the rig's directory, so the export replaces the good file
        // written earlier, and that path is read back below.
        panels.acceptIn(rig.home.path);
        rig.clickControl(S::ButtonExport);
        ASSERT_EQ(panels.seen.size(), 1u);
        EXPECT_EQ(panels.seen[0].caption, "Save colors");
        EXPECT_EQ(panels.seen[0].proposedName, "my.theme.zct");
    }
    TColorPalette back;
    ASSERT_TRUE(ColorExportImport(goodPath.c_str()).importColorPalette(back));
    EXPECT_EQ(back.numColors, 40);
    // The slider changed the selected slot, so the new red is looked for there. Finding 201 shows
    // that the export took the working colours without a Preview.
    EXPECT_EQ(back.colors[s.getColorIndex()].r, 201);
}

TEST(SettingsColors, ExportNames)
{
    // The directory goes, with either kind of slash, then the last extension, then .zct is added:
    // my.theme.zct keeps its inner dot. A dot at the start of the name does not begin an
    // extension, so .hidden stays whole. A slash as the very first character with no other after
    // it is kept, as in /lead, and a path ending in a slash leaves an empty name.
    const struct
    {
        const char* imported;
        const char* proposed;
    } cases[] = {{"Untitled", "Untitled.zct"},  {"/a/b/my.theme.zct", "my.theme.zct"}, {"C:\\x\\y.zct", "y.zct"},
                 {"/dir.d/noext", "noext.zct"}, {".hidden", ".hidden.zct"},          {"/x/.hidden", ".hidden.zct"},
                 {"/lead", "/lead.zct"},         {"a/", ".zct"}};
    for (const auto& c : cases)
        EXPECT_EQ(std::string(SectionSettings::exportFileNameFor(c.imported).getStrBuffer()), c.proposed) << c.imported;
}

TEST(SettingsColors, TheSwatchShowsTheColourAndItsComponentsInverted)
{
    SettingsRig rig;
    rig.open();
    rig.clickControl(S::ButtonCategoryLayout);
    chooseColorRow(rig, 6);
    KwControl* swatch = rig.pageControl(S::ButtonColorPreview);
    ASSERT_NE(swatch, nullptr);
    const KwPoint at = swatch->getLocation();
    const KwSize size = swatch->getSize();
    // The swatch writes its three lines in the tiny font, so this height is also the distance from
    // one line to the next.
    const kw_int32 h = static_cast<kw_int32>(KwFont::getFont(KwFont::FONT_TINY)->getCharHeight());

    // Which pixels of each text line are in the inverted colour.
    auto lines = [&](const KwColor& inverted) {
        // One list of marks for each text line, filled in the same scanning order each time, so
        // two results can be compared directly. The scan leaves out one pixel at the left and
        // right edges.
        std::vector<std::vector<bool>> marks(3);
        for (kw_int32 line = 0; line < 3; line++)
            for (kw_int32 y = at.y + 2 + line * h; y < at.y + 2 + (line + 1) * h; y++)
                for (kw_int32 x = at.x + 1; x < at.x + size.width - 1; x++)
                    marks[line].push_back(rig.device.getPixel(x, y) == inverted);
        return marks;
    };
    auto count = [](const std::vector<bool>& v) { return std::count(v.begin(), v.end(), true); };

    // The face is 10, 200, 60, so the text must be in 245, 55, 195. The three differ clearly,
    // which keeps text and face apart.
    rig.moveSlider(S::SliderRed, 0x0A);
    rig.moveSlider(S::SliderGreen, 0xC8);
    rig.moveSlider(S::SliderBlue, 0x3C);
    const KwColor face(0x0A, 0xC8, 0x3C);
    // A point near the bottom right corner, taken as clear of the text, shows the plain face
    // colour.
    EXPECT_EQ(rig.device.getPixel(at.x + size.width - 3, at.y + size.height - 3), face);
    const auto first = lines(KwColor(255 - 0x0A, 255 - 0xC8, 255 - 0x3C));
    for (kw_int32 line = 0; line < 3; line++)
        EXPECT_GT(count(first[line]), 10) << "line " << line;

    // Only the red line changes with red.
    rig.moveSlider(S::SliderRed, 0xFF);
    EXPECT_EQ(rig.device.getPixel(at.x + size.width - 3, at.y + size.height - 3), KwColor(0xFF, 0xC8, 0x3C));
    const auto second = lines(KwColor(0, 255 - 0xC8, 255 - 0x3C));
    // The marks record where the text is, not its colour. Red 255 inverts to 0 and recolours all
    // three lines, yet only the first may change its shape, because the other two show components
    // that stayed the same.
    EXPECT_NE(first[0], second[0]);
    EXPECT_EQ(first[1], second[1]);
    EXPECT_EQ(first[2], second[2]);
}
