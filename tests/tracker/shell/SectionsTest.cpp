// The sections framework and the switcher through the running main screen:
// the tab bar's pages, bottom and upper sections, focus, and borrowing the
// instrument lists.

#include "pattern/PatternEditorControl.h"
#include "shell/SectionSwitcher.h"

#include "support/TrackerRig.h"
#include "TestSections.h"

#include <gtest/gtest.h>

using namespace zt_test;

namespace {

// Ids no section of the program uses.
const kw_int32 panelId = 7700;
const kw_int32 otherPanelId = 7100;
const kw_int32 bottomId = 7200;

// The pages: what each shows.
struct Page
{
    // The id of the page's button in the tab bar, container 3042. Less 100 it is also the page's
    // index in the switcher, so tab 102 is page 2.
    kw_int32 tab;
    // The ids from pageContainers that must be visible on this page; the ones left out must be
    // hidden.
    std::vector<kw_int32> shown;
    // Whether the input panel, container 3045, stays on the screen with this page.
    bool inputPanel;
};

// The union of what the pages show. Each page is checked against the whole list, so a container
// left over from the page before fails the test. A container added to a page has to be added here
// too.
const std::vector<kw_int32> pageContainers = {3004, 3005, 3001, 3002, 3003, 3043, 3007, 3044, 65536};

const Page pages[] = {
    {100, {3004}, true},
    {101, {3005, 3001, 3002, 3003}, true},
    {102, {3043, 3007}, true},
    {103, {65536}, true},
    {104, {3044}, false},
};

// googletest makes a new fixture for each test, so each one begins with a freshly started program
// and no page or focus carries over.
class SectionsTest : public ::testing::Test
{
protected:
    TrackerRig rig;
    SectionSwitcher& switcher() { return *rig.tracker->sectionSwitcher; }
};

TEST_F(SectionsTest, TheTabButtonsShowTheirPages)
{
    for (const Page& page : pages) {
        rig.click(3042, page.tab);
        for (kw_int32 id : pageContainers) {
            const bool expected = std::find(page.shown.begin(), page.shown.end(), id) != page.shown.end();
            EXPECT_EQ(rig.shown(id), expected) << "page " << page.tab << " container " << id;
        }
        EXPECT_EQ(rig.shown(3045), page.inputPanel) << page.tab;
        // Just one tab may look pressed: on page 102 that is i = 2, and the other four must be
        // released.
        for (kw_int32 i = 0; i < 5; i++)
            EXPECT_EQ(rig.button(3042, 100 + i)->isPressed(), 100 + i == page.tab) << page.tab;
        EXPECT_EQ(switcher().getCurrentPage(), page.tab - 100);
    }
}

TEST_F(SectionsTest, TheCurrentTabAgainRepaintsNothing)
{
    rig.click(3042, 101);
    // The counts are taken after the first click, whose own repaint is expected; from here on
    // neither may grow.
    const kw_int32 updates = rig.device.fullUpdates;
    const kw_int32 rects = rig.device.updatedRects.size();
    rig.click(3042, 101);
    EXPECT_EQ(rig.device.fullUpdates, updates);
    EXPECT_EQ(rig.device.updatedRects.size(), rects);
    EXPECT_TRUE(rig.button(3042, 101)->isPressed());
    // The previous page is still the main one. If the second click were handled as a switch, page
    // 101 would be recorded as its own predecessor.
    EXPECT_EQ(switcher().getPreviousPage(), SectionSwitcher::ActiveLowerSectionPageMain);
}

TEST_F(SectionsTest, TheJamPageShrinksThePatternAreaAndGivesItBack)
{
    KwControl* grid = rig.control(10000);
    // The grid under id 10000 is the Tracker's own pattern editor, so the sizes read through this
    // pointer are those of the real control.
    ASSERT_EQ(grid, static_cast<KwControl*>(rig.tracker->patternEditorControl));
    EXPECT_EQ(grid->getSize(), KwSize(320, 121));

    rig.click(3042, 104);
    // The jam page takes 133 rows at the bottom, which leaves the grid 107 of its 121. The input
    // panel is hidden meanwhile.
    EXPECT_EQ(grid->getSize(), KwSize(320, 240 - 133));
    EXPECT_FALSE(rig.shown(3045));
    // The size from before the jam page is kept by the switcher, since it can't be read back from
    // the shrunken grid.
    EXPECT_EQ(switcher().getSavedPatternEditorSize(), KwSize(320, 121));

    // Leaving for a page other than the first shows that the size comes back with any ordinary
    // page, not just with the main one.
    rig.click(3042, 103);
    EXPECT_EQ(grid->getSize(), KwSize(320, 121));
    EXPECT_TRUE(rig.shown(3045));
}

TEST_F(SectionsTest, PageValuesOutsideTheFiveOnlyHide)
{
    // The pages have the indices 0 to 4, so 7 matches none: the old page is hidden and no other
    // takes its place.
    switcher().showSubMenu(static_cast<SectionSwitcher::ActiveLowerSectionPages>(7), false);
    for (kw_int32 id : pageContainers)
        EXPECT_FALSE(rig.shown(id)) << id;
}

// A running program with three test sections added. The order in the constructor matters: the rig
// is made without starting, the sections go into the Tracker's list, and only then does startUp
// run, so that initUI finds them.
class SectionsWithPanels : public ::testing::Test
{
protected:
    SectionsWithPanels() : rig(320, 240, 32, false)
    {
        panel = new TestPanelSection(*rig.tracker, panelId);
        other = new TestPanelSection(*rig.tracker, otherPanelId);
        bottom = new TestBottomSection(*rig.tracker, bottomId);
        // The Tracker's list owns its sections; initUI builds each one.
        rig.tracker->sections->add(panel);
        rig.tracker->sections->add(other);
        rig.tracker->sections->add(bottom);
        rig.startUp();
        switcher().setBottomSection(SectionSwitcher::ActiveBottomSectionInstruments, bottom);
    }

    SectionSwitcher& switcher() { return *rig.tracker->sectionSwitcher; }

    // Declared first, so the Tracker exists when the constructor's body makes the sections from
    // it. The pointers below do not own anything: the sections go with the Tracker, and a test
    // must not delete them.
    TrackerRig rig;
    TestPanelSection* panel;
    TestPanelSection* other;
    TestBottomSection* bottom;
};

TEST_F(SectionsWithPanels, EverySectionIsBuiltAtStartUpAndHidden)
{
    EXPECT_EQ(panel->initCalls, 1);
    EXPECT_TRUE(panel->isInitialised());
    ASSERT_NE(rig.control(panelId), nullptr);
    // A panel sits at the bottom of the screen: 118 rows high, it starts at row 122 of 240.
    EXPECT_EQ(rig.control(panelId)->getLocation(), KwPoint(0, 240 - 118));
    EXPECT_FALSE(rig.shown(panelId));
    EXPECT_FALSE(rig.shown(bottomId));
}

TEST_F(SectionsWithPanels, OneUpperSectionAtATime)
{
    // The second argument, when true, hides the input panel as well; with false it stays above the
    // section.
    switcher().showUpperSection(panel, true);
    EXPECT_TRUE(rig.shown(panelId));
    EXPECT_EQ(panel->updates, 1);
    EXPECT_FALSE(rig.shown(3004));
    EXPECT_FALSE(rig.shown(3042));
    EXPECT_FALSE(rig.shown(3045));
    EXPECT_EQ(switcher().getCurrentUpperSection(), panel);

    // The first panel is not closed by hand here: showing another one has to hide it.
    switcher().showUpperSection(other, true);
    EXPECT_FALSE(rig.shown(panelId));
    EXPECT_TRUE(rig.shown(otherPanelId));

    // A null section means closing the current one, which brings the main menu and the tab bar
    // back.
    switcher().showUpperSection(nullptr, true);
    EXPECT_FALSE(rig.shown(otherPanelId));
    EXPECT_EQ(switcher().getCurrentUpperSection(), nullptr);
    EXPECT_TRUE(rig.shown(3004));
    EXPECT_TRUE(rig.shown(3042));
}

TEST_F(SectionsWithPanels, APanelLeavesThePatternAreaAboveIt)
{
    KwControl* grid = rig.control(10000);
    // With the input panel shown the grid ends above it.
    switcher().showUpperSection(panel, false);
    // The panel takes 118 rows and the input panel 39, so 83 are left for the grid.
    EXPECT_EQ(grid->getSize(), KwSize(320, 240 - 118 - 39));
    switcher().showUpperSection(nullptr, false);
    EXPECT_EQ(grid->getSize(), KwSize(320, 121));
    // Without it, the grid reaches down to the panel.
    switcher().showUpperSection(panel, true);
    // With the input panel gone the grid gets 122 rows, one more than the 121 it has on the main
    // screen.
    EXPECT_EQ(grid->getSize(), KwSize(320, 240 - 118));
    switcher().showUpperSection(nullptr, true);
}

TEST_F(SectionsWithPanels, AnUnbuiltPanelIsBuiltOnShowAndARefusedOneShowsNothing)
{
    // Added after startUp, this section was missed by initUI, so show has to build it before it
    // can appear.
    TestPanelSection* late = new TestPanelSection(*rig.tracker, 7300);
    rig.tracker->sections->add(late);
    late->show(true);
    EXPECT_EQ(late->initCalls, 1);
    EXPECT_TRUE(rig.shown(7300));
    // Closed before the next case, so that the main menu checked at the end is on the screen to
    // begin with.
    late->show(false);

    TestPanelSection* refusing = new TestPanelSection(*rig.tracker, 7400);
    refusing->refuseInit = true;
    rig.tracker->sections->add(refusing);
    refusing->show(true);
    EXPECT_EQ(refusing->initCalls, 1);
    // A section whose building is refused is neither updated nor put in place of the main menu,
    // though the attempt itself was made once.
    EXPECT_EQ(refusing->updates, 0);
    EXPECT_TRUE(rig.shown(3004)) << "the main menu stays";
}

TEST_F(SectionsWithPanels, HidingGivesTheFocusBack)
{
    KwListBox* orders = rig.tracker->listBoxOrders;
    // The order list is on page 101, so that page has to be opened before the list can be clicked.
    rig.click(3042, 101);
    rig.click(orders);
    ASSERT_EQ(rig.screen.getFocusedControl(), orders);
    switcher().showUpperSection(panel, true);
    // A click inside the panel, so that hiding has to restore the focus and cannot pass merely
    // because nothing touched it.
    rig.click(panel->button);
    switcher().showUpperSection(nullptr, true);
    EXPECT_EQ(rig.screen.getFocusedControl(), orders);

    // Shown while nothing had the focus: hiding clears it.
    rig.screen.setFocus(nullptr);
    switcher().showUpperSection(panel, true);
    EXPECT_EQ(panel->getLastFocusedControl(), nullptr);
    // The focus is set while the panel is open. Hiding must put back what was remembered at
    // showing, here nothing, and not leave the present one.
    rig.screen.setFocus(rig.tracker->listBoxInstruments);
    switcher().showUpperSection(nullptr, true);
    EXPECT_EQ(rig.screen.getFocusedControl(), nullptr);
}

TEST_F(SectionsWithPanels, BottomSectionsToggle)
{
    switcher().showBottomSection(SectionSwitcher::ActiveBottomSectionInstruments, true);
    EXPECT_EQ(switcher().getBottomSectionShown(), SectionSwitcher::ActiveBottomSectionInstruments);
    EXPECT_TRUE(rig.shown(bottomId));
    // Asking for the section that is already shown closes it, which is how one key can both open
    // and close an editor.
    switcher().showBottomSection(SectionSwitcher::ActiveBottomSectionInstruments, true);
    EXPECT_EQ(switcher().getBottomSectionShown(), SectionSwitcher::ActiveBottomSectionNone);
    EXPECT_FALSE(rig.shown(bottomId));

    // A second bottom section replaces the first.
    TestBottomSection* samples = new TestBottomSection(*rig.tracker, 7500);
    // This section also comes after start-up, so initUI did not build it; it must still appear
    // when it is asked for.
    rig.tracker->sections->add(samples);
    switcher().setBottomSection(SectionSwitcher::ActiveBottomSectionSamples, samples);
    switcher().showBottomSection(SectionSwitcher::ActiveBottomSectionInstruments, true);
    switcher().showBottomSection(SectionSwitcher::ActiveBottomSectionSamples, true);
    EXPECT_FALSE(rig.shown(bottomId));
    EXPECT_TRUE(rig.shown(7500));
    EXPECT_EQ(switcher().getBottomSectionShown(), SectionSwitcher::ActiveBottomSectionSamples);
    switcher().hideBottomSection();
    EXPECT_FALSE(rig.shown(7500));
    EXPECT_EQ(switcher().getBottomSectionShown(), SectionSwitcher::ActiveBottomSectionNone);

    // An absent section shows nothing and is not remembered as shown.
    switcher().setBottomSection(SectionSwitcher::ActiveBottomSectionSamples, nullptr);
    // The slot is empty now. If the switcher still noted the section as shown, the next request
    // would be taken for a closing one.
    switcher().showBottomSection(SectionSwitcher::ActiveBottomSectionSamples, true);
    EXPECT_EQ(switcher().getBottomSectionShown(), SectionSwitcher::ActiveBottomSectionNone);
}

TEST_F(SectionsWithPanels, ABottomSectionStaysOpenWhileThePageChanges)
{
    switcher().showBottomSection(SectionSwitcher::ActiveBottomSectionInstruments, true);
    rig.click(3042, 101);
    EXPECT_EQ(switcher().getBottomSectionShown(), SectionSwitcher::ActiveBottomSectionInstruments);
    EXPECT_TRUE(rig.shown(bottomId));
}

TEST_F(SectionsWithPanels, BorrowingMovesTheListsToTheTop)
{
    // The section is shown directly, without the switcher, because moving the lists is part of its
    // own show.
    bottom->show(true);
    KwControl* lists = rig.control(3007);
    EXPECT_TRUE(rig.shown(3007));
    EXPECT_FALSE(rig.shown(3043));
    EXPECT_FALSE(rig.shown(3004));
    EXPECT_EQ(lists->getLocation(), KwPoint(0, 0));
    EXPECT_EQ(lists->getSize(), KwSize(320, 52));
    // Two lists, each 156 wide, share the 320 columns: 2 to 158 and 162 to 318, with 4 between
    // them and 2 at either edge. Rows 13 to 50 leave 2 free below in the area's 52.
    EXPECT_EQ(TrackerRig::rectOf(rig.tracker->listBoxInstruments), KwRect(2, 13, 2 + 156, 13 + 37));
    EXPECT_EQ(TrackerRig::rectOf(rig.tracker->listBoxSamples), KwRect(162, 13, 162 + 156, 13 + 37));
    EXPECT_TRUE(rig.tracker->listBoxSamples->isOwnFlagVisible());
    EXPECT_EQ(rig.control(3007, 229)->getLocation(), KwPoint(3, 1));
    EXPECT_EQ(rig.control(3007, 492)->getLocation(), KwPoint(163, 3));
    EXPECT_EQ(rig.control(3007, 230)->getLocation(), KwPoint(97, 2));
    EXPECT_EQ(rig.control(3007, 231)->getLocation(), KwPoint(98 + 15, 2));
    // The controls without room in the low strip are hidden one by one, by their own flags, as
    // their container is visible.
    for (kw_int32 id : {228, 226, 227, 204, 205})
        EXPECT_FALSE(rig.control(3007, id)->isOwnFlagVisible()) << id;

    KwControl* render = rig.control(3007, 493);
    ASSERT_NE(render, nullptr);
    const KwControl* caption = rig.control(3007, 492);
    // The button's place follows from the caption's width: with the caption at column 163 it
    // starts at 165 plus that width.
    EXPECT_EQ(render->getLocation(), KwPoint(caption->getLocation().x + caption->getSize().width + 2, 2));
    EXPECT_EQ(render->getSize(), KwSize(35, 9));
    EXPECT_TRUE(render->isOwnFlagVisible());
}

TEST_F(SectionsWithPanels, GivingBackRestoresTheLayoutAndThePage)
{
    // The lists belong to page 102, so on page 101 they start out hidden. Giving them back must
    // therefore restore their place and also hide them again.
    rig.click(3042, 101);
    KwControl* lists = rig.control(3007);
    const KwRect before = TrackerRig::rectOf(lists);
    const KwRect instrumentsBefore = TrackerRig::rectOf(rig.tracker->listBoxInstruments);
    // Taken before borrowing, in the order of the ids. The loop that compares them walks the same
    // ids in the same order, and a change to one list must be made in the other.
    std::vector<bool> hiddenBefore;
    for (kw_int32 id : {2002, 2003, 229, 492, 230, 231, 226, 227, 204, 205})
        hiddenBefore.push_back(rig.control(3007, id)->isHidden());

    bottom->show(true);
    KwControl* render = rig.control(3007, 493);
    bottom->show(false);

    EXPECT_EQ(TrackerRig::rectOf(lists), before);
    EXPECT_EQ(TrackerRig::rectOf(rig.tracker->listBoxInstruments), instrumentsBefore);
    size_t i = 0;
    for (kw_int32 id : {2002, 2003, 229, 492, 230, 231, 226, 227, 204, 205})
        EXPECT_EQ(rig.control(3007, id)->isHidden(), hiddenBefore[i++]) << id;
    // Own flags are read here because the container is hidden again at this point, and being shown
    // would be false for everything in it.
    EXPECT_TRUE(rig.control(3007, 228)->isOwnFlagVisible());
    EXPECT_FALSE(rig.tracker->listBoxSamples->isOwnFlagVisible());
    EXPECT_FALSE(render->isOwnFlagVisible());
    // The page that was current comes back.
    EXPECT_TRUE(rig.shown(3001));
    EXPECT_FALSE(rig.shown(3007));

    // "Render" is made once and reused.
    bottom->show(true);
    EXPECT_EQ(rig.control(3007, 493), render);
    EXPECT_TRUE(render->isOwnFlagVisible());
    bottom->show(false);
}

TEST_F(SectionsWithPanels, AListBorrowerOpenedOverTheOtherClosesItFirst)
{
    // A height of 121 makes the panel borrow the lists too, so the two sections now compete for
    // one area.
    panel->borrowHeight = 240 - 119;
    const KwRect original = TrackerRig::rectOf(rig.control(3007));

    // The bottom editor holds the lists; the panel that borrows them
    // closes it first.
    switcher().showBottomSection(SectionSwitcher::ActiveBottomSectionInstruments, true);
    switcher().showUpperSection(panel, false);
    EXPECT_EQ(switcher().getBottomSectionShown(), SectionSwitcher::ActiveBottomSectionNone);
    EXPECT_FALSE(rig.shown(bottomId));
    EXPECT_EQ(switcher().getListAreaHolder(), panel);
    // The height tells who arranged the area: 121 rows for the panel, 52 for the bottom editor.
    EXPECT_EQ(rig.control(3007)->getSize().height, 240 - 119);
    switcher().showUpperSection(nullptr, false);
    EXPECT_EQ(TrackerRig::rectOf(rig.control(3007)), original);
    EXPECT_EQ(switcher().getListAreaHolder(), nullptr);

    // The other order: the panel holds them; the editor closes the panel.
    switcher().showUpperSection(panel, false);
    switcher().showBottomSection(SectionSwitcher::ActiveBottomSectionInstruments, true);
    EXPECT_EQ(switcher().getCurrentUpperSection(), nullptr);
    EXPECT_FALSE(rig.shown(panelId));
    EXPECT_EQ(rig.control(3007)->getSize().height, 52);
    switcher().hideBottomSection();
    // After two borrowers in a row the first layout must return. Had the editor borrowed before
    // the panel gave back, it would have saved the panel's 121 rows as the original.
    EXPECT_EQ(TrackerRig::rectOf(rig.control(3007)), original);
    EXPECT_TRUE(rig.shown(3004));
}

} // namespace

namespace {

// Button 481 on the small panel 3045 changes to the large one, 3046, and button 480 there changes
// back. The larger panel costs the grid 13 rows, 121 against 108.
TEST(InputPanels, ExpandAndShrinkSwitchThePanels)
{
    TrackerRig rig;
    KwControl* grid = rig.control(10000);
    ASSERT_EQ(grid->getSize(), KwSize(320, 240 - 119));

    rig.click(3045, 481);
    EXPECT_TRUE(rig.shown(3046));
    EXPECT_FALSE(rig.shown(3045));
    // inputControl has to follow the switch, as it names the panel that is hidden and shown with
    // the pages.
    EXPECT_EQ(rig.tracker->inputControl, rig.control(3046));
    EXPECT_EQ(grid->getSize(), KwSize(320, 240 - 132)) << "the grid ends at the larger panel";

    rig.click(3046, 480);
    EXPECT_TRUE(rig.shown(3045));
    EXPECT_FALSE(rig.shown(3046));
    EXPECT_EQ(grid->getSize(), KwSize(320, 240 - 119));

    // The jam page hides whichever panel is current, and leaving it shows it.
    rig.click(3045, 481);
    rig.click(3042, 104);
    EXPECT_FALSE(rig.shown(3046));
    // The main page brings back the large panel, so the user's choice outlasts the jam page.
    rig.click(3042, 100);
    EXPECT_TRUE(rig.shown(3046));
}

TEST(InputPanels, HidingWithoutAPanelChangesNothing)
{
    // Declared before the Tracker, so it is still there while the Tracker is destroyed.
    TemporaryHome home;
    Tracker tracker;
    // This Tracker never built its screen, so inputControl is null, and both hiding and showing
    // must get by without a panel.
    tracker.hideInputControl(true);
    tracker.hideInputControl(false);
    EXPECT_EQ(tracker.inputControl, nullptr);
}

} // namespace

namespace {

TEST(PageSwitch, NothingOfThePreviousPageStaysBehind)
{
    // At 640 the main options cover only the left half of the lower band.
    TrackerRig rig(640, 480);
    rig.click(3042, 102);
    rig.click(3042, 100);
    // Columns 330 to 640 and rows 400 to 464 lie in the right half, which the main options do not
    // cover. Black left there would come from page 102.
    EXPECT_EQ(inkCount(rig.device, KwRect(330, 480 - 80, 640, 480 - 16), KwColor(0, 0, 0)), 0);
    // The scopes cover the song page's place: a full repaint changes nothing.
    TrackerRig small;
    small.click(3042, 102);
    small.click(3042, 103);
    // The frame is copied before the full repaint, which draws over the same device. If the switch
    // had left anything stale, the two frames would differ.
    const std::vector<uint8_t> switched = frameRgb(small.device);
    small.screen.paint(false, false);
    EXPECT_EQ(frameRgb(small.device), switched);
}

} // namespace
