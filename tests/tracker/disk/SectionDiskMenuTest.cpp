// The disk menu as the user meets it: both views, the file classes and
// their format groups, the browser's size toggles, sorting and filter, the
// configuration word, the file-name field's rules, loading and saving from
// the browser with the overwrite and delete questions, and the folder
// buttons.

#include "controls/KwButton.h"
#include "controls/KwCheckBox.h"
#include "controls/KwListBoxFileBrowser.h"
#include "controls/KwRadioGroup.h"
#include "config/TrackerSettingsDatabase.h"
#include "core/KwContainer.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "dialogs/KwPathEntry.h"
#include "disk/SectionDiskMenu.h"
#include "disk/SectionHDRecorder.h"
#include "document/ModuleEditor.h"
#include "shell/SectionSwitcher.h"
#include "support/FileFixtures.h"
#include "support/PanelScript.h"
#include "support/TempDirectoryTree.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

using namespace zt_test;

namespace {

typedef SectionDiskMenu Menu;

// Each test gets a tracker of its own over a temporary folder tree. The tests work through the
// input device wherever they can: the helpers turn ids and file names into clicks and keys, and
// the results are read back from the controls, the menu's getters and the files under root. The
// ASSERT macros in the helpers end only the helper, so a test runs on after a helper has failed.
class DiskMenu : public TempDirectoryTree
{
protected:
    // The base comes first so that the folders exist before a tracker does; TearDown goes the
    // other way round, so the tracker is gone before the folders are.
    void SetUp() override
    {
        TempDirectoryTree::SetUp();
        rig.reset(new TrackerRig());
        menu = rig->tracker->sectionDiskMenu;
    }
    void TearDown() override
    {
        rig.reset();
        TempDirectoryTree::TearDown();
    }

    // Looks the id up inside the disk menu's container. The typed variants below cast without a
    // check, so the caller must pass an id that belongs to a control of that type.
    KwControl* control(kw_int32 id) { return rig->control(Menu::ContainerDiskMenu, id); }
    KwButton* button(kw_int32 id) { return static_cast<KwButton*>(control(id)); }
    KwRadioGroup* group(kw_int32 id) { return static_cast<KwRadioGroup*>(control(id)); }
    void click(kw_int32 id) { rig->click(Menu::ContainerDiskMenu, id); }
    bool visible(kw_int32 id) { return control(id)->isVisible(); }
    KwListBoxFileBrowser* browser() { return menu->getFileBrowser(); }

    // The section shown, its browser in `folder`.
    void open(const std::string& folder = "")
    {
        // The path is set before the section is shown; without a folder the browser keeps the path
        // it has.
        if (!folder.empty())
            menu->setCurrentPath(folder.c_str(), true);
        rig->tracker->eventKeyDownBinding_InvokeSectionDiskMenu();
        ASSERT_TRUE(menu->isLastVisible());
    }
    void openClassic(const std::string& folder = "")
    {
        // ButtonFlip toggles between the views, so this expects the section to come up in the
        // normal view. Called while the classic view is already chosen, it would flip away from it
        // and fail the assertion.
        open(folder);
        click(Menu::ButtonFlip);
        ASSERT_TRUE(menu->isClassicViewVisible());
    }

    // Selects the browser's entry of that name as a click would.
    void select(const std::string& name)
    {
        for (kw_int32 i = 0; i < browser()->getNumItems(); i++)
            if (std::string(browser()->getPathEntry(i)->getName().getStrBuffer()) == name) {
                // The row's middle is worked out from the top of the list: 2 pixels of border, the
                // rows between the first visible one and this one, then half a row. With rows 10
                // high, first visible row 3 and entry 5, that is 2 + 20 + 5 = 27. Nothing is
                // scrolled here, so the entry has to be in view already.
                const kw_int32 h = browser()->getItemHeight();
                const kw_int32 y = browser()->getLocation().y + 2 + h * (i - browser()->getFirstVisibleRow()) + h / 2;
                rig->input.leftDown(browser()->getLocation().x + 20, y);
                rig->input.leftUp(browser()->getLocation().x + 20, y);
                ASSERT_EQ(browser()->getSelectedIndex(), i) << name;
                return;
            }
        FAIL() << name << " is not listed";
    }

    // Double-clicks the entry of that name; the platform turns the second
    // press into a double click.
    void doubleClick(const std::string& name)
    {
        // This is the first of the two clicks, and it also sets the selected index from which the
        // row's position is computed below.
        select(name);
        KwControl* list = browser();
        const kw_int32 h = browser()->getItemHeight();
        // Worked out before the double click is raised, because stepping into a folder replaces
        // the listing, and the button still has to be released at the same spot.
        const kw_int32 y =
            list->getLocation().y + 2 + h * (browser()->getSelectedIndex() - browser()->getFirstVisibleRow()) + h / 2;
        rig->input.leftDown(list->getLocation().x + 20, y);
        // The double click is raised on the screen directly, between a normal press and release,
        // so the list sees press, release, press, double click, release.
        KwEvent twice = pointEvent(evLeftDoubleClick, list->getLocation().x + 20, y);
        rig->screen.raiseEvent(&twice);
        rig->input.leftUp(list->getLocation().x + 20, y);
    }

    std::vector<std::string> listed()
    {
        std::vector<std::string> names;
        for (kw_int32 i = 0; i < browser()->getNumItems(); i++)
            names.push_back(browser()->getPathEntry(i)->getName().getStrBuffer());
        return names;
    }

    // Types a new name into the file-name field and ends the edit with Return
    // (or leaves it open, for a button to end).
    void typeName(const std::string& name, bool endWithReturn = true)
    {
        KwListBox* field = menu->getFileNameField();
        rig->click(field);
        ASSERT_TRUE(field->isEditing());
        // As the platform raises them: control keys bring no character.
        rig->input.key(VK_END, 79, 0);
        // The length is read once, before the first backspace, so the number of deletions does not
        // depend on how the item changes during the edit. The caret must stand at the end, which
        // is what the End key before it is for.
        for (kw_uint32 n = field->getItem(0)->length(); n > 0; n--)
            rig->input.key(VK_BACK, 14, 0);
        // A small letter is sent with the key code of its capital and with itself as the
        // character: 't' (116) goes out as key 84 with character 116. Other characters use their
        // own value for both.
        for (char c : name)
            rig->input.key(static_cast<kw_uint16>(c >= 'a' && c <= 'z' ? c - 32 : c), 0, static_cast<kw_uint16>(c));
        if (!endWithReturn)
            return;
        rig->input.key(VK_RETURN, 28, 0);
        ASSERT_FALSE(field->isEditing());
    }

    // The field is a list box whose first item holds the name, so the text is read from item 0.
    std::string fieldText() { return menu->getFileNameField()->getItem(0)->getStrBuffer(); }

    // The song title an XM file stores.
    static std::string head(const std::vector<unsigned char>& xm)
    {
        // Takes the nine bytes from 17 to 25, exactly the length of "In memory", the title the
        // tests look for. A longer title comes back cut to nine characters, and data too short to
        // hold them gives an empty string.
        return xm.size() < 26 ? "" : std::string(xm.begin() + 17, xm.begin() + 26);
    }

    // The box's text, its lines joined again.
    std::string boxText()
    {
        // An empty result also stands for "no box open", which some tests use to check that no
        // question was asked.
        KwControl* modal = rig->screen.getModalControl();
        if (modal == nullptr || !modal->isContainer())
            return "";
        std::string text;
        // The lines of text have ids counting up from 1, and the first id without a control ends
        // the loop. The lines are joined with nothing between them: a line broken at a blank keeps
        // that blank at its end, so the sentence comes out whole. A control other than a text must
        // not have an id that continues this run, as the cast is unchecked.
        for (kw_int32 id = 1; KwControl* line = static_cast<KwContainer*>(modal)->getControlByID(id); id++)
            text += static_cast<KwStaticText*>(line)->getText().getStrBuffer();
        return text;
    }

    // Clicks a button of the open box. In the questions ButtonOkay agrees and ButtonCancel
    // declines. A box left open would remain the modal control, so the tests answer it before they
    // go on clicking.
    void answer(kw_int32 buttonId)
    {
        KwControl* modal = rig->screen.getModalControl();
        ASSERT_NE(modal, nullptr);
        rig->click(static_cast<KwContainer*>(modal)->getControlByID(buttonId));
    }

    // The rig owns the tracker and through it the menu; the pointer below is borrowed. Whoever
    // replaces the rig must fetch the menu again.
    std::unique_ptr<TrackerRig> rig;
    SectionDiskMenu* menu = nullptr;
};

// The word packs the view and browser settings. As the cases show, 1 is the classic view, 2 the
// tall browser, 4 the wide one, 8 ascending order and 16 the type filter; the sort key sits from
// bit 24 up. The default 30 is 2 + 4 + 8 + 16: normal view, tall, wide, ascending, filtered,
// sorted by name.
TEST_F(DiskMenu, TheConfigurationWord)
{
    open();
    EXPECT_EQ(menu->getConfigUInt32(), 30u) << "the defaults";
    EXPECT_EQ(Menu::getDefaultConfigUInt32(), 30u);
    menu->setConfigUInt32(30);
    EXPECT_EQ(menu->getConfigUInt32(), 30u);

    // Sort value 3 is out of range and falls back to sorting by name. The word also has the low
    // bits clear, so the first case below has to switch the settings back on.
    menu->setConfigUInt32(0x03000000);
    EXPECT_EQ(browser()->getSortType(), KwListBoxFileBrowser::SortByName) << "no fourth sort key";

    // The first six rows after 30 itself change one thing each: 28 lacks the 2 and gives height
    // 71, 26 lacks the 4 and gives width 223, 22 lacks the 8 and sorts descending, 14 lacks the 16
    // and drops the filter. The last row turns the four defaults off together.
    const struct
    {
        kw_uint32 word;
        bool classic;
        kw_int32 height, width;
        bool ascending, filter;
        KwListBoxFileBrowser::SortTypes sort;
    } cases[] = {
        {30, false, 84, 255, true, true, KwListBoxFileBrowser::SortByName},
        {31, true, 84, 255, true, true, KwListBoxFileBrowser::SortByName},
        {28, false, 71, 255, true, true, KwListBoxFileBrowser::SortByName},
        {26, false, 84, 223, true, true, KwListBoxFileBrowser::SortByName},
        {22, false, 84, 255, false, true, KwListBoxFileBrowser::SortByName},
        {14, false, 84, 255, true, false, KwListBoxFileBrowser::SortByName},
        {30 | (1u << 24), false, 84, 255, true, true, KwListBoxFileBrowser::SortBySize},
        {1 | (2u << 24), true, 71, 223, false, false, KwListBoxFileBrowser::SortByExtension},
    };
    for (const auto& c : cases) {
        // The words are applied one after another to the same menu without a reset, so each
        // setting has to be switched in both directions and nothing may linger from the previous
        // word.
        menu->setConfigUInt32(c.word);
        EXPECT_EQ(menu->isClassicViewVisible(), c.classic) << c.word;
        EXPECT_EQ(menu->isNormalViewVisible(), !c.classic) << c.word;
        EXPECT_EQ(browser()->getSize().height, c.height) << c.word;
        EXPECT_EQ(browser()->getSize().width, c.width) << c.word;
        EXPECT_EQ(browser()->isSortAscending(), c.ascending) << c.word;
        EXPECT_EQ(static_cast<KwCheckBox*>(control(Menu::CheckBoxTypeFilter))->isChecked(), c.filter) << c.word;
        EXPECT_EQ(browser()->getSortType(), c.sort) << c.word;
        EXPECT_EQ(menu->getConfigUInt32(), c.word) << "round trip";
    }
}

TEST_F(DiskMenu, FlipAndExitStayInBothViews)
{
    open();
    for (kw_int32 id : {Menu::ButtonLoadSong, Menu::ButtonSaveSong, Menu::RadioSongFormat, Menu::RadioSampleFormat,
                        Menu::TextHeading})
        EXPECT_TRUE(visible(id)) << id;
    EXPECT_FALSE(visible(Menu::ListFiles));
    click(Menu::ButtonFlip);
    EXPECT_TRUE(visible(Menu::ListFiles));
    EXPECT_FALSE(visible(Menu::ButtonLoadSong));
    for (kw_int32 id : {Menu::ButtonFlip, Menu::ButtonExit})
        EXPECT_TRUE(visible(id)) << id;
    click(Menu::ButtonFlip);
    EXPECT_TRUE(menu->isNormalViewVisible());
    EXPECT_FALSE(visible(Menu::ListFiles));
    // The classic view moves the format groups to the place of the class buttons. Being visible
    // again is not enough after the second flip; the position has to be restored too.
    EXPECT_EQ(group(Menu::RadioSampleFormat)->getLocation().x, 258) << "the groups are back in their columns";
    click(Menu::ButtonExit);
    EXPECT_FALSE(menu->isLastVisible());
}

TEST_F(DiskMenu, EachClassShowsItsFormatsWhereTheModuleButtonWas)
{
    openClassic(root);
    // The classic view opens in class Modules, where the class buttons are hidden, so class All
    // has to be chosen first. It has no single format to write, hence the disabled Save button.
    click(Menu::ButtonClassAll);
    EXPECT_FALSE(button(Menu::ButtonClassAll)->isEnabled());
    EXPECT_FALSE(button(Menu::ButtonSave)->isEnabled());
    // This loop and the ones below walk ranges of ids, so the class buttons and the format groups
    // must keep consecutive numbers in the menu's enum.
    for (kw_int32 id = Menu::ButtonClassModules; id <= Menu::ButtonClassTracks; id++)
        EXPECT_TRUE(visible(id)) << id;
    for (kw_int32 id = Menu::RadioSongFormat; id <= Menu::RadioSampleFormat; id++)
        EXPECT_FALSE(visible(id)) << id;

    // Remembered while the class buttons are showing; the format group of whichever class is
    // chosen has to appear at this very spot.
    const KwPoint place = control(Menu::ButtonClassModules)->getLocation();
    const struct
    {
        kw_int32 button;
        kw_int32 group;
    } classes[] = {{Menu::ButtonClassModules, Menu::RadioSongFormat},
                   {Menu::ButtonClassInstruments, Menu::RadioInstrumentFormat},
                   {Menu::ButtonClassSamples, Menu::RadioSampleFormat},
                   {Menu::ButtonClassPatterns, Menu::RadioPatternFormat},
                   {Menu::ButtonClassTracks, Menu::RadioTrackFormat}};
    for (const auto& c : classes) {
        // Choosing a class hides the class buttons, so the way to the next one leads through All.
        // In the first round All is already chosen and the click changes nothing.
        click(Menu::ButtonClassAll);
        click(c.button);
        EXPECT_TRUE(button(Menu::ButtonClassAll)->isEnabled()) << c.button;
        EXPECT_TRUE(button(Menu::ButtonSave)->isEnabled()) << c.button;
        for (kw_int32 id = Menu::ButtonClassModules; id <= Menu::ButtonClassTracks; id++)
            EXPECT_FALSE(visible(id)) << c.button << " hides " << id;
        for (kw_int32 id = Menu::RadioSongFormat; id <= Menu::RadioSampleFormat; id++)
            EXPECT_EQ(visible(id), id == c.group) << c.button << " group " << id;
        EXPECT_EQ(control(c.group)->getLocation(), place) << c.button;
    }
}

TEST_F(DiskMenu, TheBrowserTogglesShowTheSortRowAndTheFolderButtons)
{
    openClassic();
    // Positions are taken relative to the container, so the numbers below do not depend on where
    // the section sits on the screen.
    const kw_int32 top = rig->control(Menu::ContainerDiskMenu)->getLocation().y;
    auto rows = [&]() {
        std::vector<kw_int32> ys;
        for (kw_int32 id = Menu::ButtonFolder1; id <= Menu::ButtonStore; id++)
            ys.push_back(control(id)->getLocation().y - top);
        return ys;
    };
    // With the tall browser the six buttons are 12 high and 13 apart, and the last ends at 83 + 12
    // = 95. They are laid out even while the wide browser keeps them hidden, which is why their
    // positions can be checked before they are visible.
    EXPECT_EQ(rows(), (std::vector<kw_int32>{18, 31, 44, 57, 70, 83}));
    EXPECT_EQ(control(Menu::ButtonFolder1)->getSize().height, 12);
    for (kw_int32 id = Menu::TextTypeFilter; id <= Menu::ButtonSortDirection; id++)
        EXPECT_FALSE(visible(id)) << id;
    for (kw_int32 id = Menu::ButtonFolder1; id <= Menu::ButtonStore; id++)
        EXPECT_FALSE(visible(id)) << id;
    EXPECT_STREQ(button(Menu::ButtonBrowserHeight)->getText().getStrBuffer(), "\xF0");
    EXPECT_STREQ(button(Menu::ButtonBrowserWidth)->getText().getStrBuffer(), ">");

    // Narrowing the list from 255 to 223 makes room on its right for the folder buttons and the
    // store button, which appear together.
    click(Menu::ButtonBrowserWidth);
    EXPECT_EQ(browser()->getSize().width, 223);
    for (kw_int32 id = Menu::ButtonFolder1; id <= Menu::ButtonStore; id++) {
        EXPECT_TRUE(visible(id)) << id;
        EXPECT_EQ(control(id)->getLocation().x, 288);
    }
    EXPECT_STREQ(button(Menu::ButtonBrowserWidth)->getText().getStrBuffer(), "<");

    // Shortening the list from 84 to 71 gives 13 pixels to the sort row above it. The folder
    // buttons shrink to 10 high and 11 apart, starting lower at 30, and still end at 85 + 10 = 95.
    click(Menu::ButtonBrowserHeight);
    EXPECT_EQ(browser()->getSize().height, 71);
    EXPECT_EQ(browser()->getLocation().y - top, 27);
    EXPECT_EQ(rows(), (std::vector<kw_int32>{30, 41, 52, 63, 74, 85}));
    EXPECT_EQ(control(Menu::ButtonFolder1)->getSize().height, 10);
    for (kw_int32 id = Menu::TextTypeFilter; id <= Menu::ButtonSortDirection; id++)
        EXPECT_TRUE(visible(id)) << id;
    EXPECT_STREQ(button(Menu::ButtonBrowserHeight)->getText().getStrBuffer(), "=");

    // Both toggles are clicked back, and the configuration word must have its height bit (2) and
    // width bit (4) set again.
    click(Menu::ButtonBrowserHeight);
    click(Menu::ButtonBrowserWidth);
    EXPECT_EQ(menu->getConfigUInt32() & 6u, 6u);
}

TEST_F(DiskMenu, SortingAndTheTypeFilter)
{
    // The sizes are picked so that the orders differ: by name a, b, c; by size a (10), c (200), b
    // (3000). A sort that silently kept the old key would show.
    makeFile("b.xm", 3000);
    makeFile("a.mod", 10);
    makeFile("c.txt", 200);
    openClassic(root);
    // The sort row and the filter box are visible only beside the shortened browser, so this click
    // has to come before they can be used.
    click(Menu::ButtonBrowserHeight);
    EXPECT_EQ(listed(), (std::vector<std::string>{"..", "a.mod", "b.xm"})) << "modules only";
    click(Menu::CheckBoxTypeFilter);
    EXPECT_EQ(listed(), (std::vector<std::string>{"..", "a.mod", "b.xm", "c.txt"}));
    click(Menu::ButtonSortKey);
    EXPECT_STREQ(button(Menu::ButtonSortKey)->getText().getStrBuffer(), "Size");
    EXPECT_EQ(listed(), (std::vector<std::string>{"..", "a.mod", "c.txt", "b.xm"}));
    // Reversing the direction turns the files round but leaves ".." at the top, where it stays in
    // each order checked here.
    click(Menu::ButtonSortDirection);
    EXPECT_EQ(listed(), (std::vector<std::string>{"..", "b.xm", "c.txt", "a.mod"}));
    EXPECT_STREQ(button(Menu::ButtonSortDirection)->getText().getStrBuffer(), "\xFE");
    // The key button steps from name to size to extension, which is why two clicks end on the
    // third key.
    click(Menu::ButtonSortKey);
    EXPECT_STREQ(button(Menu::ButtonSortKey)->getText().getStrBuffer(), "Extension");
    EXPECT_EQ(menu->getConfigUInt32(), 1u | 4u | (2u << 24)) << "classic, shortened, descending, unfiltered";
}

// A type chosen while the section is hidden decides which class and format it shows next, and it
// opens in the classic view straight away. The cases share one menu, so each also has to replace
// the choice of the case before.
TEST_F(DiskMenu, SelectSaveTypePresetsTheNextShow)
{
    const struct
    {
        FileTypes type;
        Menu::ClassicViewStates state;
        kw_int32 group;
        kw_int32 item;
    } cases[] = {
        {FileTypeSongAllModules, Menu::BrowseModules, Menu::RadioSongFormat, 0},
        {FileTypeSongXM, Menu::BrowseModules, Menu::RadioSongFormat, 0},
        {FileTypeSongMOD, Menu::BrowseModules, Menu::RadioSongFormat, 1},
        {FileTypeSongWAV, Menu::BrowseModules, Menu::RadioSongFormat, 2},
        {FileTypePatternXP, Menu::BrowsePatterns, Menu::RadioPatternFormat, 0},
        {FileTypeTrackXT, Menu::BrowseTracks, Menu::RadioTrackFormat, 0},
        {FileTypeInstrumentAllInstruments, Menu::BrowseInstruments, Menu::RadioInstrumentFormat, 0},
        {FileTypeInstrumentXI, Menu::BrowseInstruments, Menu::RadioInstrumentFormat, 0},
        {FileTypeSampleAllSamples, Menu::BrowseSamples, Menu::RadioSampleFormat, 0},
        {FileTypeSampleWAV, Menu::BrowseSamples, Menu::RadioSampleFormat, 0},
        {FileTypeSampleIFF, Menu::BrowseSamples, Menu::RadioSampleFormat, 1},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(menu->selectSaveType(c.type));
        // With this flag on, showing a song class takes the format from the document, here an XM.
        // WAV is no document format, so the flag has to be off for that choice to last.
        menu->setModuleTypeFromDocument(c.type != FileTypeSongWAV);
        open();
        EXPECT_TRUE(menu->isClassicViewVisible()) << c.type;
        EXPECT_EQ(menu->getClassicViewState(), c.state) << c.type;
        // For MOD, item 1 was preset, but the document is an XM and the show puts the choice back
        // to 0. For WAV the flag is off and item 2 stays.
        EXPECT_EQ(group(c.group)->getChoice(), c.type == FileTypeSongMOD ? 0 : c.item)
            << c.type << ": a shown song takes the document's format";
        EXPECT_TRUE(visible(c.group)) << c.type;
        click(Menu::ButtonExit);
    }
    // The last case chose IFF, and that choice is still reported after the section is closed, by
    // the menu and by the tracker alike.
    EXPECT_EQ(menu->getCurrentSelectedSampleSaveType(), FileTypeSampleIFF);
    EXPECT_EQ(rig->tracker->getCurrentSelectedSampleSaveType(), FileTypeSampleIFF);
}

// The file-name field takes Home and End while it is edited, in both edit
// modes (the pattern grid does not get them then).
TEST_F(DiskMenu, TheFileNameFieldTakesHomeAndEnd)
{
    openClassic(root);
    // Both rounds use the same tracker, so the second starts from the name the first left behind.
    for (bool fastTracker : {false, true}) {
        SCOPED_TRACE(fastTracker);
        if (fastTracker)
            rig->tracker->switchEditMode(EditModeFastTracker);
        KwListBox* field = menu->getFileNameField();
        const KwPoint at = field->getLocation();
        // Presses inside the text, about three characters of 8 pixels in, so that the caret does
        // not already stand where End would put it.
        rig->input.leftDown(at.x + 4 + 8 * 3, at.y + 4);
        rig->input.leftUp(at.x + 4 + 8 * 3, at.y + 4);
        ASSERT_TRUE(field->isEditing());
        rig->input.key(VK_END, 79, 0);
        // Eleven is the length of "Untitled.xm". In the second round the field holds "amine.xm",
        // eight characters, and the three backspaces left over must do nothing.
        for (int i = 0; i < 11; i++)
            rig->input.key(VK_BACK, 14, 0);
        for (char c : std::string("MINE"))
            rig->input.key(static_cast<kw_uint16>(c), 0, static_cast<kw_uint16>(c + 32));
        // Home has to reach the field: the letter typed next then goes before "mine" and gives
        // "amine". If the key were taken elsewhere, the text would end up as "minea".
        rig->input.key(VK_HOME, 71, 0);
        rig->input.key('A', 0, 'a');
        EXPECT_EQ(fieldText(), "amine");
        rig->input.key(VK_RETURN, 28, 0);
        EXPECT_EQ(fieldText(), "amine.xm");
    }
}

TEST_F(DiskMenu, TheFileNameFollowsTheFormat)
{
    openClassic(root);
    EXPECT_EQ(fieldText(), "Untitled.xm") << "the document's name";
    rig->click(group(Menu::RadioSongFormat));
    // Click on the second item, ".mod".
    const KwPoint at = group(Menu::RadioSongFormat)->getLocation();
    // The items of a group are 14 pixels apart, so 4 + 14 hits the second one; 4 alone hits the
    // first and 4 + 28 the third.
    rig->input.leftDown(at.x + 4, at.y + 4 + 14);
    rig->input.leftUp(at.x + 4, at.y + 4 + 14);
    ASSERT_EQ(group(Menu::RadioSongFormat)->getChoice(), 1);
    EXPECT_EQ(fieldText(), "Untitled.mod");
    // The extension of another song format is replaced, not kept in front of the new one:
    // "tune.xm" becomes "tune.mod" while ".mod" is chosen.
    typeName("tune.xm");
    EXPECT_EQ(fieldText(), "tune.mod");
    EXPECT_EQ(std::string(menu->getCurrentFilename().getStrBuffer()), "tune.mod");

    click(Menu::ButtonClassAll);
    click(Menu::ButtonClassInstruments);
    // A name without an extension gets that of the class now shown, so the same rule applies
    // beyond songs.
    typeName("tune");
    EXPECT_EQ(fieldText(), "tune.xi");

    click(Menu::ButtonClassAll);
    click(Menu::ButtonClassModules);
    // The point taken earlier still fits, because the song formats return to the same place when
    // class Modules is chosen again.
    rig->input.leftDown(at.x + 4, at.y + 4);
    rig->input.leftUp(at.x + 4, at.y + 4);
    ASSERT_EQ(group(Menu::RadioSongFormat)->getChoice(), 0);
    typeName(".xm");
    EXPECT_EQ(fieldText(), ".xm.xm") << "a leading dot starts no extension";
}

// Names of odd shapes typed into the field, then "Save" in class Modules
// with ".xm" chosen: the dots and blanks a name ends with go before the
// extension is put right; a name that leaves nothing, or would give a file
// beginning with a dot (which no list shows), is not saved and a message
// says why. Nothing but the file named is written, hidden ones included.
TEST_F(DiskMenu, NamesOfOddShapesAreSavedAsTheyAreMeantOrNotAtAll)
{
    // The field's text and the outcome are listed separately because the extension is put right
    // before the name is judged. ".XM " loses its blank and becomes ".XM.xm", which is shown in
    // the field and then refused for its leading dot; "..." loses everything and leaves an empty
    // field.
    const struct
    {
        const char* typed;
        const char* field;
        const char* written; // null: refused
    } cases[] = {
        {"song.", "song.xm", "song.xm"},     {"tune.xm ", "tune.xm", "tune.xm"},
        {"song.xm.", "song.xm", "song.xm"},  {"two. .", "two.xm", "two.xm"},
        {".xm", ".xm.xm", nullptr},          {".", "", nullptr},
        {"  ", "", nullptr},                 {"...", "", nullptr},
        {".XM ", ".XM.xm", nullptr},         {".song", ".song.xm", nullptr},
    };
    openClassic(root);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        typeName(c.typed);
        EXPECT_EQ(fieldText(), c.field);
        click(Menu::ButtonSave);
        if (c.written != nullptr) {
            EXPECT_EQ(boxText(), "");
            EXPECT_EQ(namesIn(root), std::vector<std::string>{c.written});
            // "song.xm" is the result of two of the cases. If the file stayed, the second would
            // bring up the overwrite question, and the folder would not be empty when a refused
            // name is checked.
            std::remove(path(c.written).c_str());
        } else {
            EXPECT_EQ(boxText(), "Not saved: the name is blank or begins with a dot.");
            answer(KwDialogBase::ButtonOkay);
            EXPECT_TRUE(namesIn(root).empty());
        }
        EXPECT_EQ(rig->screen.getModalControl(), nullptr);
    }
}

TEST_F(DiskMenu, SavingAsksBeforeOverwritingAndReloadsTheList)
{
    writeSong(path("song.xm"), ModuleEditor::ModSaveTypeXM, "On disk");
    const std::vector<unsigned char> before = fileBytes(path("song.xm"));
    // The title in memory differs from the one on disk, so the file's contents tell whether it was
    // replaced.
    rig->tracker->moduleEditor->setTitle("In memory", 20);
    openClassic(root);
    typeName("song.xm");
    select("song.xm");
    click(Menu::ButtonSave);
    EXPECT_EQ(boxText(), "Overwrite existing file?");
    EXPECT_EQ(rig->screen.getModalControl()->getID(), Menu::MessageBoxOverwrite);
    answer(KwDialogBase::ButtonCancel);
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);
    EXPECT_EQ(fileBytes(path("song.xm")), before) << "\"No\" keeps it";

    // The refusal must leave the menu ready to ask again, and only this second answer may change
    // the file.
    click(Menu::ButtonSave);
    answer(KwDialogBase::ButtonOkay);
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);
    const std::vector<unsigned char> after = fileBytes(path("song.xm"));
    // Checked with an ASSERT because the next line reads up to byte 26, which a short or missing
    // file would not have.
    ASSERT_GT(after.size(), 26u);
    EXPECT_EQ(std::string(after.begin() + 17, after.begin() + 26), "In memory");
    // The list is read again after the save, so the selection has to be found anew instead of
    // being lost.
    ASSERT_GE(browser()->getSelectedIndex(), 0);
    EXPECT_STREQ(browser()->getPathEntry(browser()->getSelectedIndex())->getName().getStrBuffer(), "song.xm")
        << "the selection stays on the entry";

    // A new name is written at once and appears in the list.
    typeName("fresh");
    click(Menu::ButtonSave);
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);
    EXPECT_TRUE(pathExists(path("fresh.xm")));
    const std::vector<std::string> names = listed();
    EXPECT_NE(std::find(names.begin(), names.end(), "fresh.xm"), names.end());
}

// A name that has the chosen format's extension in any case keeps it: the
// song opened from SONG.XM (or X.MOD) is saved back into that file, asked
// about as any existing file is, and no SONG.xm is made beside it. A name
// typed with the extension in capitals keeps them.
TEST_F(DiskMenu, TheFormatsExtensionInAnyCaseIsKept)
{
    const struct
    {
        const char* file;
        ModuleEditor::ModSaveTypes type;
    } cases[] = {{"SONG.XM", ModuleEditor::ModSaveTypeXM}, {"X.MOD", ModuleEditor::ModSaveTypeMOD}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The old tracker goes before its files do, and the new one starts in the normal view, as
        // openClassic needs. The menu pointer belongs to the old tracker and is fetched again
        // below.
        rig.reset();
        for (const std::string& name : namesIn(root))
            std::remove(path(name).c_str());
        rig.reset(new TrackerRig());
        menu = rig->tracker->sectionDiskMenu;
        writeSong(path(c.file), c.type, "On disk");
        ASSERT_TRUE(rig->tracker->loadTypeFromFile(FileTypeSongAllModules, path(c.file).c_str()));
        // Changes the document after loading, so that the length read back from the file, 3, shows
        // that the save wrote the song in memory.
        rig->tracker->moduleEditor->increaseSongLength();
        openClassic(root);
        EXPECT_EQ(fieldText(), c.file) << "the document's name";
        select(c.file);
        EXPECT_EQ(fieldText(), c.file);
        click(Menu::ButtonSave);
        EXPECT_EQ(boxText(), "Overwrite existing file?");
        answer(KwDialogBase::ButtonOkay);
        EXPECT_EQ(rig->screen.getModalControl(), nullptr);
        XModule saved;
        ASSERT_EQ(saved.loadModule(path(c.file).c_str(), false), 0);
        EXPECT_EQ(saved.header.ordnum, 3);
        // Where the file system tells capitals from small letters, a second file with a small
        // extension would show up here.
        EXPECT_EQ(namesIn(root), std::vector<std::string>{c.file});
    }
    // The tracker here is the one from the last round, with X.MOD loaded, so ".mod" is the chosen
    // format for both names.
    typeName("LOUD.MOD");
    EXPECT_EQ(fieldText(), "LOUD.MOD");
    typeName("quiet.XM");
    EXPECT_EQ(fieldText(), "quiet.mod") << "another format's extension is replaced";
}

// A name typed from the root into the file-name field names that file
// wherever the browser stands, asked about like any other.
TEST_F(DiskMenu, ANameTypedFromTheRootNamesThatFile)
{
    makeDir("browsed");
    makeDir("elsewhere");
    writeSong(path("elsewhere/kept.xm"), ModuleEditor::ModSaveTypeXM, "On disk");
    const std::vector<unsigned char> before = fileBytes(path("elsewhere/kept.xm"));
    rig->tracker->moduleEditor->setTitle("In memory", 20);
    openClassic(path("browsed"));

    // There is no extension in what is typed; it is added to a full path just as to a plain name.
    // The file does not exist yet, so no question is due.
    typeName(path("elsewhere/new"));
    EXPECT_EQ(fieldText(), path("elsewhere/new.xm"));
    click(Menu::ButtonSave);
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);
    EXPECT_EQ(head(fileBytes(path("elsewhere/new.xm"))), "In memory");

    typeName(path("elsewhere/kept.xm"));
    click(Menu::ButtonSave);
    EXPECT_EQ(boxText(), "Overwrite existing file?");
    answer(KwDialogBase::ButtonCancel);
    EXPECT_EQ(fileBytes(path("elsewhere/kept.xm")), before);
    click(Menu::ButtonSave);
    answer(KwDialogBase::ButtonOkay);
    EXPECT_EQ(head(fileBytes(path("elsewhere/kept.xm"))), "In memory");
    // If the typed path were appended to the browser's folder, anything written would land below
    // "browsed".
    EXPECT_TRUE(namesIn(path("browsed")).empty()) << "nothing under the joined name";
}

// A FIFO under the name is no file to replace: no question (nor a wait on
// the FIFO), the writer refuses it and says so, and it stays a FIFO. (A
// writer keeps the FIFO open, so that an open to look at it cannot wait.)
TEST_F(DiskMenu, ANameThatIsNoRegularFileIsRefusedWithoutAQuestion)
{
    ASSERT_EQ(mkfifo(path("pipe.xm").c_str(), 0666), 0);
    const int writer = ::open(path("pipe.xm").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    openClassic(root);
    typeName("pipe.xm");
    click(Menu::ButtonSave);
    EXPECT_EQ(boxText(), "Error while saving");
    struct stat st;
    // Uses lstat, which reports on the entry itself, so a link put in its place would not pass for
    // the FIFO.
    ASSERT_EQ(lstat(path("pipe.xm").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(namesIn(root), std::vector<std::string>{"pipe.xm"});
    ::close(writer);
}

TEST_F(DiskMenu, SavingAsMODThroughTheBrowserWritesThatName)
{
    writeSong(path("src.mod"), ModuleEditor::ModSaveTypeMOD, "MOD source");
    ASSERT_TRUE(rig->tracker->loadTypeFromFile(FileTypeSongAllModules, path("src.mod").c_str()));
    openClassic(root);
    // Loading a MOD made it the document's format, and showing the section picked that up without
    // a click on the group.
    ASSERT_EQ(group(Menu::RadioSongFormat)->getChoice(), 1) << "the document's format";
    typeName("tune.xm");
    EXPECT_EQ(fieldText(), "tune.mod");
    click(Menu::ButtonSave);
    const std::vector<unsigned char> bytes = fileBytes(path("tune.mod"));
    // A MOD's header is 20 bytes of title, 31 sample entries of 30 bytes, 2 single bytes and 128
    // orders: 20 + 930 + 2 + 128 = 1080. The four-letter mark follows, so more than 1084 bytes
    // means that pattern data follows too.
    ASSERT_GT(bytes.size(), 1084u);
    EXPECT_EQ(std::string(bytes.begin() + 1080, bytes.begin() + 1084), "M.K.");
}

TEST_F(DiskMenu, AnEmptyNameSavesNothingAndWAVOpensTheRecorder)
{
    openClassic(root);
    typeName(".wav");
    // Class Modules with ".xm" chosen: the name becomes ".wav.xm", which is
    // a name; an empty field is not.
    menu->getFileNameField()->clear();
    // The empty text is put into the field directly, past the editing and the extension rule that
    // goes with it.
    menu->getFileNameField()->addItem("");
    KwString* empty = const_cast<KwString*>(menu->getFileNameField()->getItem(0));
    // The event carries the address of a pointer to the string, with the pointer's size. The menu
    // gets it with the field as sender, as if an edit had just ended, so that it takes over the
    // empty name.
    KwEvent updated(evContentUpdated, &empty, sizeof(empty));
    menu->handleEvent(menu->getFileNameField(), &updated);
    click(Menu::ButtonSave);
    EXPECT_TRUE(namesIn(root).empty());
    EXPECT_EQ(boxText(), "Not saved: the name is blank or begins with a dot.") << "the save says why it does not start";
    answer(KwDialogBase::ButtonOkay);

    // ".wav" hands the path to the recorder, which the user then starts.
    const KwPoint at = group(Menu::RadioSongFormat)->getLocation();
    rig->input.leftDown(at.x + 4, at.y + 4 + 28);
    rig->input.leftUp(at.x + 4, at.y + 4 + 28);
    ASSERT_EQ(group(Menu::RadioSongFormat)->getChoice(), 2);
    typeName("render");
    EXPECT_EQ(fieldText(), "render.wav");
    click(Menu::ButtonSave);
    EXPECT_EQ(rig->tracker->sectionSwitcher->getCurrentUpperSection(),
              static_cast<SectionAbstract*>(rig->tracker->sectionHDRecorder));
    // The recorder gets the browser's folder and the field's name joined into one path. Recording
    // does not begin by itself, so the folder must still be empty.
    EXPECT_EQ(std::string(rig->tracker->sectionHDRecorder->getCurrentFileName().getStrBuffer()),
              root + "/render.wav");
    EXPECT_TRUE(namesIn(root).empty()) << "nothing written yet";
}

TEST_F(DiskMenu, DeletingAsksFirst)
{
    // Ten bytes are no real module, but deleting does not open the file.
    makeFile("victim.xm", 10);
    openClassic(root);
    // The same button steps into folders and loads files, and its label follows the selection.
    // Choosing ".." must also leave Delete disabled.
    select("..");
    EXPECT_FALSE(button(Menu::ButtonDelete)->isEnabled()) << "only a file can go";
    EXPECT_STREQ(button(Menu::ButtonLoadOrStep)->getText().getStrBuffer(), "Step");
    select("victim.xm");
    EXPECT_TRUE(button(Menu::ButtonDelete)->isEnabled());
    EXPECT_STREQ(button(Menu::ButtonLoadOrStep)->getText().getStrBuffer(), "Load");
    EXPECT_EQ(fieldText(), "victim.xm") << "a chosen file names the field";
    click(Menu::ButtonDelete);
    EXPECT_EQ(boxText(), "Delete selected file?");
    answer(KwDialogBase::ButtonCancel);
    EXPECT_TRUE(pathExists(path("victim.xm")));
    click(Menu::ButtonDelete);
    answer(KwDialogBase::ButtonOkay);
    EXPECT_FALSE(pathExists(path("victim.xm")));
    // The list is read again after the deletion, so the entry is gone along with the file.
    EXPECT_EQ(listed(), std::vector<std::string>{".."});
}

TEST_F(DiskMenu, DoubleClicksStepIntoFoldersAndLoadFiles)
{
    makeDir("songs");
    writeSong(path("songs/picked.xm"), ModuleEditor::ModSaveTypeXM, "Double-clicked");
    openClassic(root);
    doubleClick("songs");
    // The menu keeps its current path with a slash at the end, which the comparisons in these
    // tests have to include.
    EXPECT_EQ(std::string(menu->getCurrentPath().getStrBuffer()), root + "/songs/");
    EXPECT_TRUE(button(Menu::ButtonPrevious)->isEnabled());
    doubleClick("picked.xm");
    char title[32] = {};
    rig->tracker->moduleEditor->getTitle(title, 20);
    EXPECT_STREQ(title, "Double-clicked");
    // Previous returns to the folder left by the double click; loading the file in between adds no
    // step of its own.
    click(Menu::ButtonPrevious);
    EXPECT_EQ(std::string(menu->getCurrentPath().getStrBuffer()), root + "/");
}

// A folder gone since the listing (or one the user may not read) is said so,
// and the browser stays where it was.
TEST_F(DiskMenu, AFolderThatCannotBeEnteredIsSaidSo)
{
    makeDir("vanishing");
    openClassic(root);
    const std::vector<std::string> before = listed();
    // Removed behind the browser's back, after the listing was read, so the entry is still there
    // to be double-clicked.
    ASSERT_EQ(rmdir(path("vanishing").c_str()), 0);
    doubleClick("vanishing");
    EXPECT_EQ(boxText(), "Couldn't change directory.");
    answer(KwDialogBase::ButtonOkay);
    EXPECT_EQ(std::string(menu->getCurrentPath().getStrBuffer()), root + "/");
    // The failed step does not read the list again: the entry for the vanished folder is still
    // shown.
    EXPECT_EQ(listed(), before);
}

TEST_F(DiskMenu, TheFolderButtonsRememberAFolderPerClass)
{
    makeDir("patterns");
    openClassic(path("patterns"));
    // The folder buttons appear only beside the narrowed browser, so this click must come first.
    click(Menu::ButtonBrowserWidth);
    click(Menu::ButtonClassAll);
    click(Menu::ButtonClassPatterns);
    // Store stays down until a folder button is clicked. That click then saves the current folder
    // under the button instead of entering one, and releases Store.
    click(Menu::ButtonStore);
    EXPECT_TRUE(button(Menu::ButtonStore)->isPressed());
    // The third button is number 2 in the settings, as the keys count from 0 and are grouped by
    // class. The sum relies on the folder buttons having consecutive ids.
    click(Menu::ButtonFolder1 + 2);
    EXPECT_FALSE(button(Menu::ButtonStore)->isPressed());
    KwDictionaryKey* stored = rig->tracker->settingsDatabase->restore("PREDEF_PATH_PATTERNS_2");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::string(stored->getStringValue().getStrBuffer()), root + "/patterns/");

    // Moves away first, so that the next click on the folder button has a visible effect. With
    // Store released, the same button now enters the folder it remembers.
    click(Menu::ButtonParent);
    ASSERT_EQ(std::string(menu->getCurrentPath().getStrBuffer()), root + "/");
    click(Menu::ButtonFolder1 + 2);
    EXPECT_EQ(std::string(menu->getCurrentPath().getStrBuffer()), root + "/patterns/");

    // Another class has folders of its own.
    click(Menu::ButtonClassAll);
    click(Menu::ButtonClassSamples);
    click(Menu::ButtonFolder1 + 2);
    EXPECT_EQ(boxText(), "No directory defined.");
    answer(KwDialogBase::ButtonOkay);

    // Written straight into the settings because the menu could only store a folder it stands in,
    // and this one does not exist. Key 4 belongs to the fifth button.
    rig->tracker->settingsDatabase->store("PREDEF_PATH_SAMPLES_4", path("gone").c_str());
    click(Menu::ButtonFolder5);
    EXPECT_EQ(boxText(), "Couldn't change directory.");
    EXPECT_EQ(std::string(menu->getCurrentPath().getStrBuffer()), root + "/patterns/") << "the browser stays";
}

TEST_F(DiskMenu, ShowingMovesTheInputPanelsOnce)
{
    KwControl* panel = rig->control(3045);
    ASSERT_NE(panel, nullptr);
    // The position before the section is shown is the reference: showing moves the panel up by 38,
    // and leaving has to bring back exactly this value.
    const kw_int32 y = panel->getLocation().y;
    open();
    EXPECT_EQ(panel->getLocation().y, y - 38);
    // The move is relative, so repeating it on a section already shown would put the panel at 76
    // above its place. Both ways of showing are tried, the section's own and the switcher's.
    menu->show(true);
    rig->tracker->sectionSwitcher->showUpperSection(menu, false);
    EXPECT_EQ(panel->getLocation().y, y - 38) << "showing again moves nothing";
    click(Menu::ButtonExit);
    EXPECT_EQ(panel->getLocation().y, y);
    open();
    EXPECT_EQ(panel->getLocation().y, y - 38);
    // The borrowed lists end where the panel begins.
    EXPECT_EQ(rig->control(3007)->getSize().height, y - 38);
}

TEST_F(DiskMenu, TheSongLoadButtonWaitsForAnOpenBox)
{
    writeSong(path("a.xm"), ModuleEditor::ModSaveTypeXM, "Opened");
    open(root);
    PanelScript panels;
    rig->tracker->showMessageBox(4711, "Busy", Tracker::MessageBoxOkay, true);
    // The command is handed to the menu directly, because a click would go to the modal box and
    // not reach the button. The temporary event lives until the call returns.
    menu->handleEvent(control(Menu::ButtonLoadSong), std::unique_ptr<KwEvent>(new KwEvent(evCommand)).get());
    EXPECT_TRUE(panels.seen.empty());
    // Takes the box away without an answer, so that the click below can reach the button.
    rig->screen.setModalControl(nullptr, false);
    // The answer has to be prepared before the click, since the file panel is opened and answered
    // while the click is being handled.
    panels.choose(root, "a.xm");
    click(Menu::ButtonLoadSong);
    ASSERT_EQ(panels.seen.size(), 1u);
    EXPECT_EQ(panels.seen[0].caption, "Open module");
    char title[32] = {};
    rig->tracker->moduleEditor->getTitle(title, 20);
    EXPECT_STREQ(title, "Opened");
}

TEST_F(DiskMenu, TheInternalBrowserTakesTheOpenAndSaveCommands)
{
    // Turns the open and save commands from the file panels to the section's own browser; the
    // panel script stays in place to catch a panel that opens all the same.
    rig->tracker->useInternalDiskBrowser = true;
    PanelScript panels;
    rig->tracker->eventKeyDownBinding_Open();
    EXPECT_TRUE(panels.seen.empty()) << "no panel";
    EXPECT_TRUE(menu->isLastVisible());
    EXPECT_TRUE(menu->isClassicViewVisible());
    EXPECT_EQ(menu->getClassicViewState(), Menu::BrowseModules);
    click(Menu::ButtonExit);

    // The sample type given by the command picks both the class and the format item, so IFF
    // arrives as choice 1 among the samples.
    rig->tracker->saveType(FileTypeSampleIFF);
    EXPECT_EQ(menu->getClassicViewState(), Menu::BrowseSamples);
    EXPECT_EQ(group(Menu::RadioSampleFormat)->getChoice(), 1);
    click(Menu::ButtonExit);

    // Taking the format from the document would replace WAV on showing. The command has to suspend
    // that flag for this one show and set it again, which the last check confirms.
    rig->tracker->saveType(FileTypeSongWAV);
    EXPECT_EQ(group(Menu::RadioSongFormat)->getChoice(), 2) << "the WAV choice survives the show";
    EXPECT_TRUE(menu->getModuleTypeFromDocument()) << "and the flag is back";
}

// The name of a folder typed into the file-name field, by any path, enters
// it once the edit ends, and the field gets back the name it held: ".."
// goes up, "sub/deep/.." stays below sub, a path from the root goes there.
// The next name saved lands in the folder entered. A folder typed and
// "Save" clicked while the edit is still on enters it and saves nothing.
TEST_F(DiskMenu, AFolderTypedIntoTheNameFieldIsEntered)
{
    makeDir("sub");
    makeDir("sub/deep");
    openClassic(path("sub"));
    ASSERT_EQ(fieldText(), "Untitled.xm");
    // The steps form one chain, each starting in the folder where the one before ended, so their
    // order matters. "deep." loses its final dot as file names do, while ".. " loses the blank but
    // keeps its dots and still means the folder above.
    const struct
    {
        std::string typed;
        std::string folder;
    } steps[] = {
        {"..", root + "/"},
        {"sub/deep/..", root + "/sub/"},
        {"deep/../deep", root + "/sub/deep/"},
        {path("sub"), root + "/sub/"},
        {"deep.", root + "/sub/deep/"},
        {".. ", root + "/sub/"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE("\"" + step.typed + "\"");
        typeName(step.typed);
        EXPECT_EQ(std::string(menu->getCurrentPath().getStrBuffer()), step.folder);
        EXPECT_EQ(fieldText(), "Untitled.xm") << "the name it held";
        EXPECT_EQ(std::string(menu->getCurrentFilename().getStrBuffer()), "Untitled.xm");
        EXPECT_EQ(rig->screen.getModalControl(), nullptr);
    }
    // The folders hold just the directories made at the start, so no step was mistaken for a file
    // name to save.
    EXPECT_TRUE(namesIn(root).size() == 1 && namesIn(path("sub")).size() == 1) << "nothing written";
    EXPECT_TRUE(button(Menu::ButtonPrevious)->isEnabled());

    typeName("fresh");
    click(Menu::ButtonSave);
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);
    EXPECT_TRUE(pathExists(path("sub/fresh.xm")));

    // "Save" ends the edit itself.
    typeName("..", false);
    // The click first ends the open edit, which enters the folder above, and the same click must
    // not go on to save "fresh.xm" there. Without that rule a second copy would appear in root.
    click(Menu::ButtonSave);
    EXPECT_EQ(std::string(menu->getCurrentPath().getStrBuffer()), root + "/");
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);
    EXPECT_EQ(fieldText(), "fresh.xm");
    EXPECT_EQ(namesIn(root), std::vector<std::string>{"sub"}) << "nothing saved above";
    // The order in which a directory gives its names is not fixed, so they are sorted before the
    // comparison.
    std::vector<std::string> below = namesIn(path("sub"));
    std::sort(below.begin(), below.end());
    EXPECT_EQ(below, (std::vector<std::string>{"deep", "fresh.xm"}));
}

// The box that refuses a name shows the whole text on two lines, as the file
// panels do, inside its frame and above its button.
TEST_F(DiskMenu, TheRefusedNamesBoxShowsTheWholeText)
{
    openClassic(root);
    typeName(".xm");
    click(Menu::ButtonSave);
    KwControl* modal = rig->screen.getModalControl();
    ASSERT_TRUE(modal != nullptr && modal->isContainer());
    KwContainer* box = static_cast<KwContainer*>(modal);
    // The first line keeps the blank at which the text was broken; it counts in the width below,
    // 32 characters or 256 pixels.
    const std::vector<std::string> lines = {"Not saved: the name is blank or ", "begins with a dot."};
    // The lines are numbered from 1, so no control with id 3 means that the text takes no third
    // line.
    ASSERT_EQ(box->getControlByID(3), nullptr);
    const KwPoint at = box->getLocation();
    const KwSize size = box->getSize();
    const KwControl* okay = box->getControlByID(KwDialogBase::ButtonOkay);
    ASSERT_NE(okay, nullptr);
    for (kw_int32 id = 1; id <= 2; id++) {
        SCOPED_TRACE(id);
        const KwStaticText* line = static_cast<KwStaticText*>(box->getControlByID(id));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(std::string(line->getText().getStrBuffer()), lines[id - 1]);
        // A character is 8 pixels wide and 8 high. The text has to stay 3 pixels inside the box on
        // either side, and the lower edge of each line may not pass the top of the button.
        const kw_int32 width = static_cast<kw_int32>(lines[id - 1].size()) * 8;
        EXPECT_GE(line->getLocation().x, at.x + 3);
        EXPECT_LE(line->getLocation().x + width, at.x + size.width - 3);
        EXPECT_LE(line->getLocation().y + 8, okay->getLocation().y);
    }
    EXPECT_EQ(size.height, 86);
    // The checks above read only the layout. Painting puts the box on the device, so that the
    // pixels can show whether both lines are really drawn.
    rig->screen.paint();
    // Ink in both rows of text, in the box's colour around it.
    const KwColor face = rig->device.getPixel(at.x + 5, at.y + 40);
    for (kw_int32 id = 1; id <= 2; id++) {
        const KwControl* line = box->getControlByID(id);
        const KwPoint p = line->getLocation();
        EXPECT_GT(inkCount(rig->device, KwRect(p.x, p.y, p.x + line->getSize().width, p.y + 8), face), 60) << id;
    }
    answer(KwDialogBase::ButtonOkay);
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);
}

} // namespace
