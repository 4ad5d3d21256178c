// The grid under the mouse: clicks, drags, the long press, the wheel, the
// row numbers, the channel headings (mute, solo, menu) and the context
// menu with its enabling and commands; all as the platform raises them.

#include "GridTestSupport.h"

#include "controls/KwContextMenu.h"
#include "controls/KwMenu.h"
#include "controls/KwScrollbar.h"
#include "support/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace grid_test;

namespace {

// The entries of the grid's menu, by their row.
enum MenuRow
{
    // The values are line positions inside the menu, which choose() turns straight into a height.
    // The skipped numbers 3, 6, 9 and 14 therefore still take up a line each, and an entry added
    // to the menu shifts the values after it.
    RowMute = 0,
    RowSolo = 1,
    RowUnmuteAll = 2,
    RowMarkChannel = 4,
    RowMarkAll = 5,
    RowUndo = 7,
    RowRedo = 8,
    RowCut = 10,
    RowCopy = 11,
    RowPaste = 12,
    RowPorousPaste = 13,
    RowSwap = 15
};

// Fixes the scroll mode, the view and the cursor before a test raises its input, so that positions
// taken from cellPoint() and headingPoint() refer to a known state.
struct MouseRig : GridRig
{
    explicit MouseRig(int rows = 64, int channels = 8) : GridRig(rows, channels)
    {
        // In this mode the wheel scrolls the view and leaves the cursor alone; the wheel test
        // switches to the centred mode to see the cursor move instead.
        grid->scrollMode = PatternEditorControl::ScrollModeToEnd;
        grid->setRow(0);
        editor()->setCursor(Position{0, 0, 0});
        paint();
    }

    // Asks the screen for the grid's own menu object, so another menu being open would not count.
    bool menuOpen() { return screen.hasContextMenu(grid->getContextMenu()); }

    // Clicks an entry by its position. The ASSERT returns from this helper only: if the menu is
    // closed, the failure is recorded and the calling test carries on with its next line.
    void choose(MenuRow row)
    {
        ASSERT_TRUE(menuOpen());
        const KwPoint at = grid->getContextMenu()->getLocation();
        // A line is 8 pixels high below a 4-pixel margin, and the last 4 aim at the middle of the
        // line. RowUndo, 7, is clicked 4 + 56 + 4 = 64 pixels below the menu's top.
        click(KwPoint(at.x + 10, at.y + 4 + row * 8 + 4));
    }

    // Looks an entry up by its identifier rather than its line, so separators and the order of the
    // entries don't matter here.
    bool enabled(kw_int32 id)
    {
        KwSimpleVector<KwMenu::Entry>& entries = grid->getContextMenu()->getMenu()->getEntries();
        for (kw_int32 i = 0; i < entries.size(); i++)
            if (entries.get(i)->identifier == id)
                return (entries.get(i)->state & KwMenu::StateDisabled) == 0;
        // A missing entry has to fail the test by itself: the false returned below would otherwise
        // satisfy an EXPECT_FALSE on an entry that doesn't exist.
        ADD_FAILURE() << "no entry " << id;
        return false;
    }

    // Presses and releases at one point. Tests that need the right button held while something
    // else happens call the input directly instead.
    void rightClick(const KwPoint& p)
    {
        input.rightDown(p.x, p.y);
        input.rightUp(p.x, p.y);
    }

    const PatternEditor::Selection& selection() { return editor()->getSelection(); }
};

TEST(GridMouse, AClickPlacesTheCursorOnTheInnerColumnAndDropsTheSelection)
{
    // Each inner column gets a fresh rig, so the list of notifications compared at the end of the
    // pass holds what this one click raised.
    for (int inner = 0; inner < 8; inner++) {
        MouseRig rig;
        rig.editor()->setSelectionStart(Position{1, 1, 0});
        rig.editor()->setSelectionEnd(Position{2, 2, 7});
        rig.click(rig.cellPoint(3, 5, inner));
        EXPECT_EQ(rig.cursor(), (Position{3, 5, inner})) << inner;
        // A dropped selection has -1 for the channel and row at both ends, while the inner columns
        // go back to the full span from 0 to 7.
        EXPECT_EQ(rig.selection().start, (Position{-1, -1, 0})) << inner;
        EXPECT_EQ(rig.selection().end, (Position{-1, -1, 7})) << inner;
        EXPECT_EQ(rig.standIn.codes, std::vector<kw_int32>{PatternEditorControl::NotifyCursorJumped});
    }
    // With clickToCursor off, only the placing of the cursor is suppressed; dropping the selection
    // doesn't depend on the flag.
    MouseRig rig;
    rig.grid->clickToCursor = false;
    rig.editor()->setSelectionStart(Position{1, 1, 0});
    rig.editor()->setSelectionEnd(Position{2, 2, 7});
    rig.click(rig.cellPoint(3, 5, 2));
    EXPECT_EQ(rig.cursor(), (Position{0, 0, 0})) << "the cursor stays";
    EXPECT_EQ(rig.selection().start, (Position{-1, -1, 0})) << "the selection goes all the same";
}

TEST(GridMouse, TheRowNumbersMoveTheCursorRow)
{
    MouseRig rig;
    // Channel 2 and inner column 4 differ from the defaults, so the check shows that only the row
    // is replaced and the other two parts are kept.
    rig.editor()->setCursor(Position{2, 0, 4});
    rig.click(KwPoint(12, rig.cellPoint(0, 7).y));
    EXPECT_EQ(rig.cursor(), (Position{2, 7, 4}));
    // The gap beside them does nothing.
    rig.click(KwPoint(rig.cellsX() - 2, rig.cellPoint(0, 9).y));
    // The click was level with row 9, so a cursor still on row 7 shows that the click was ignored.
    EXPECT_EQ(rig.cursor(), (Position{2, 7, 4}));
}

TEST(GridMouse, TheSelectionModifierClickExtendsFromTheCursor)
{
    struct Case
    {
        EditModes mode;
        Modifier modifier;
    };
    // Which modifier extends the selection depends on the edit mode: Shift in one, Alt in the
    // other. The mode has to be switched before the key is pressed.
    for (const Case& c : {Case{EditModeZarvoTracker, shiftKey}, Case{EditModeFastTracker, altKey}}) {
        MouseRig rig;
        rig.grid->switchEditMode(c.mode);
        rig.editor()->setCursor(Position{1, 2, 3});
        rig.press(c.modifier);
        rig.click(rig.cellPoint(3, 6, 6));
        rig.release(c.modifier);
        EXPECT_EQ(rig.selection().start, (Position{1, 2, 3})) << c.mode;
        EXPECT_EQ(rig.selection().end, (Position{3, 6, 6})) << c.mode;
        // The cursor is the anchor of the selection. Because it stays at {1, 2, 3}, the second
        // modified click below starts from the same cell.
        EXPECT_EQ(rig.cursor(), (Position{1, 2, 3})) << c.mode << ": the cursor stays";
        EXPECT_TRUE(rig.grid->hasValidSelection());
        // Again: the existing selection's end moves to the cursor first, then
        // to the clicked cell.
        rig.press(c.modifier);
        rig.click(rig.cellPoint(4, 8, 0));
        rig.release(c.modifier);
        // The new selection replaces the end {3, 6, 6} by {4, 8, 0} and keeps the start, so
        // repeated clicks resize one selection.
        EXPECT_EQ(rig.selection().start, (Position{1, 2, 3})) << c.mode;
        EXPECT_EQ(rig.selection().end, (Position{4, 8, 0})) << c.mode;
    }
}

TEST(GridMouse, DraggingSelectsAndKeepsTheSelection)
{
    MouseRig rig;
    const KwPoint from = rig.cellPoint(1, 2, 1), to = rig.cellPoint(2, 6, 5);
    // Press, move and release are raised separately, because the move between them is what makes
    // this a drag. Without it the release would count as a click, which places the cursor and
    // drops the selection.
    rig.input.leftDown(from.x, from.y);
    rig.input.move(to.x, to.y);
    rig.input.leftUp(to.x, to.y);
    EXPECT_EQ(rig.selection().start, (Position{1, 2, 1}));
    EXPECT_EQ(rig.selection().end, (Position{2, 6, 5}));
    EXPECT_EQ(rig.cursor(), (Position{0, 0, 0})) << "a drag does not move the cursor";
}

TEST(GridMouse, DraggingPastTheLastChannelEndsOnItsLastColumn)
{
    // Three channels have the indexes 0 to 2, so channel 4 below is a point on the grid with no
    // channel under it.
    MouseRig rig(64, 3);
    const KwPoint from = rig.cellPoint(0, 2, 0);
    const KwPoint beyond = rig.cellPoint(4, 4, 0);
    rig.input.leftDown(from.x, from.y);
    rig.input.move(beyond.x, beyond.y);
    rig.input.leftUp(beyond.x, beyond.y);
    EXPECT_EQ(rig.selection().end.channel, 2);
    // The point was over inner column 0, yet the end takes column 7: past the last channel both
    // parts are clamped, not the channel alone.
    EXPECT_EQ(rig.selection().end.inner, 7);
}

TEST(GridMouse, DraggingAtTheBottomEdgeScrollsAndKeepsScrollingWhileHeld)
{
    MouseRig rig;
    const KwPoint from = rig.cellPoint(0, 2, 0);
    // Five pixels above the grid's lower edge, which is close enough to start the scrolling.
    const KwPoint edge(rig.cellPoint(0, 0).x, rig.grid->getSize().height - 5);
    rig.input.leftDown(from.x, from.y);
    rig.input.move(edge.x, edge.y);
    // The move itself scrolls by one row at once, before any repeat of the held button.
    EXPECT_EQ(rig.grid->getFirstVisibleRow(), 1);
    // The first repeat comes by tick 26, as in the long press test, and each of the 6 further
    // ticks brings another. Seven repeats with every second one scrolling give 3 rows, on top of
    // the one from the move.
    rig.input.ticks(26 + 6);
    EXPECT_EQ(rig.grid->getFirstVisibleRow(), 1 + 3) << "every second repeat scrolls";
    rig.input.leftUp(edge.x, edge.y);
    EXPECT_GT(rig.selection().end.row, 15);
}

TEST(GridMouse, ALongPressOpensTheMenuAndKeepsTheEarlierSelection)
{
    MouseRig rig;
    // A press followed by a release would drop this selection, so finding it unchanged later shows
    // that the long press was handled on a path of its own.
    rig.editor()->setSelectionStart(Position{0, 1, 0});
    rig.editor()->setSelectionEnd(Position{0, 4, 7});
    const KwPoint p = rig.cellPoint(2, 8, 3);
    rig.input.leftDown(p.x, p.y);
    rig.input.ticks(26);
    EXPECT_FALSE(rig.menuOpen()) << "one repeat is not enough";
    // The 27th tick brings the second repeat, and that one opens the menu.
    rig.input.tick();
    EXPECT_TRUE(rig.menuOpen());
    // The channel comes from the pressed cell, not from the cursor, which is in channel 0.
    EXPECT_EQ(rig.grid->getMenuChannel(), 2);
    EXPECT_EQ(rig.selection().start, (Position{0, 1, 0}));
    EXPECT_EQ(rig.selection().end, (Position{0, 4, 7}));
    rig.input.leftUp(p.x, p.y);
    EXPECT_EQ(rig.cursor(), (Position{0, 0, 0})) << "the release does not place the cursor";
}

TEST(GridMouse, TheWheelScrollsByARow)
{
    MouseRig rig;
    // Starting at row 10 leaves room to scroll both ways without meeting an end of the pattern.
    rig.grid->setFirstVisibleRow(10);
    const KwPoint p = rig.cellPoint(1, 3);
    EXPECT_EQ(zt_test::wheel(rig.screen, p.x, p.y, -1), evNone) << "the wheel step is swallowed";
    EXPECT_EQ(rig.grid->getFirstVisibleRow(), 11);
    // A positive step goes up: two of them lead from row 11 to 9.
    zt_test::wheel(rig.screen, p.x, p.y, 1);
    zt_test::wheel(rig.screen, p.x, p.y, 1);
    EXPECT_EQ(rig.grid->getFirstVisibleRow(), 9);
    // In mode 2 the wheel moves the cursor.
    rig.grid->scrollMode = PatternEditorControl::ScrollModeAlwaysCentered;
    rig.editor()->setCursor(Position{1, 20, 0});
    zt_test::wheel(rig.screen, p.x, p.y, 1);
    EXPECT_EQ(rig.cursor().row, 19);
}

TEST(GridMouse, TheScrollBarsScrollWithoutTakingTheFocus)
{
    MouseRig rig(64, 16);
    // The focus is taken away first, since the check is that a click on the scroll bar doesn't
    // bring it back to the grid.
    rig.screen.setFocus(nullptr, false);
    KwScrollbar* bottom = rig.grid->getScrollbar(PatternEditorControl::ScrollbarBottom);
    // Five pixels in from the bar's right end, on its arrow; one click there moves the view by one
    // channel.
    const KwPoint arrow(bottom->getLocation().x + bottom->getSize().width - 5, bottom->getLocation().y + 5);
    rig.click(arrow);
    EXPECT_EQ(rig.grid->getFirstVisibleChannel(), 1);
    EXPECT_FALSE(rig.screen.hasFocus(rig.grid));
    rig.click(rig.cellPoint(2, 3));
    EXPECT_TRUE(rig.screen.hasFocus(rig.grid));
}

// --- Headings ----------------------------------------------------------------------

TEST(GridHeadings, ARightClickTogglesTheMute)
{
    MouseRig rig;
    rig.rightClick(rig.headingPoint(2));
    ASSERT_EQ(rig.standIn.muteTables.size(), 1u);
    // The table handed over has 256 entries although the pattern has 8 channels, so its size
    // doesn't follow the pattern.
    EXPECT_EQ(rig.standIn.muteTables[0].size(), 256u);
    EXPECT_EQ(rig.standIn.muteTables[0][2], 1);
    EXPECT_EQ(rig.grid->muteChannels[2], 1);
    EXPECT_FALSE(rig.menuOpen());
    rig.rightClick(rig.headingPoint(2));
    EXPECT_EQ(rig.grid->muteChannels[2], 0);
    EXPECT_EQ(rig.standIn.muteTables.size(), 2u);
}

TEST(GridHeadings, LeftWithTheRightButtonHeldSolosAndThenUnmutesAll)
{
    MouseRig rig;
    const KwPoint h = rig.headingPoint(2);
    // The right button stays down through both left clicks and is released only at the end.
    rig.input.rightDown(h.x, h.y);
    rig.click(h);
    EXPECT_TRUE(rig.grid->isSoloChannel(2));
    for (int c = 0; c < 8; c++)
        EXPECT_EQ(rig.grid->muteChannels[c], c == 2 ? 0 : 1) << c;
    // Soloing the channel that is already solo lifts the solo and unmutes all channels.
    rig.click(h);
    for (int c = 0; c < 8; c++)
        EXPECT_EQ(rig.grid->muteChannels[c], 0) << c;
    rig.input.rightUp(h.x, h.y);
    // A right release on a heading normally toggles its mute, so after a solo it has to be
    // swallowed or channel 2 would end up muted.
    EXPECT_EQ(rig.grid->muteChannels[2], 0) << "the release after a solo mutes nothing";
    EXPECT_FALSE(rig.menuOpen());
}

TEST(GridHeadings, AltClickSolosAndAPlainClickOpensTheMenuAgain)
{
    MouseRig rig;
    const KwPoint h = rig.headingPoint(3);
    rig.press(altKey);
    rig.click(h);
    EXPECT_TRUE(rig.grid->isSoloChannel(3));
    rig.click(h);
    EXPECT_FALSE(rig.grid->isSoloChannel(3));
    EXPECT_EQ(rig.grid->muteChannels[0], 0);
    // Alt has to be up before the last click, which would otherwise solo the channel again instead
    // of opening the menu.
    rig.release(altKey);
    EXPECT_FALSE(rig.menuOpen());
    rig.click(h);
    EXPECT_TRUE(rig.menuOpen());
    EXPECT_EQ(rig.grid->getMenuChannel(), 3);
}

TEST(GridHeadings, OnlyThePatternsChannelsBelow32HaveHeadings)
{
    MouseRig rig(16, 40);
    rig.grid->setChannel(39, 0);
    rig.paint();
    // Guards the premise: the checks below only mean something if the first visible channel has
    // index 32 or higher.
    ASSERT_GT(rig.grid->getFirstVisibleChannel(), 31);
    const int first = rig.grid->getFirstVisibleChannel();
    rig.click(rig.headingPoint(first));
    EXPECT_FALSE(rig.menuOpen()) << "channel " << first;
    rig.rightClick(rig.headingPoint(first));
    EXPECT_TRUE(rig.standIn.muteTables.empty());

    // Right of the last channel's heading: no menu and no mute.
    MouseRig narrow(16, 2);
    const KwPoint past = narrow.headingPoint(3);
    // The function takes a point relative to the cells, hence the subtraction of cellsX(); a
    // negative y lies above them, in the headings. It returns -1 where no channel has a heading.
    EXPECT_EQ(narrow.grid->pointInChannelHeading(KwPoint(past.x - narrow.cellsX(), -4)), -1);
    narrow.click(past);
    EXPECT_FALSE(narrow.menuOpen());
    narrow.rightClick(past);
    EXPECT_TRUE(narrow.standIn.muteTables.empty());
}

// --- The context menu -----------------------------------------------------------------

TEST(GridMenu, TheEntriesFollowTheState)
{
    MouseRig rig;
    // An empty block clipboard for this test.
    std::unique_ptr<PatternEditor::ClipBoard> empty(new PatternEditor::ClipBoard());
    PatternEditor::ClipBoard::getInstance(PatternEditor::ClipBoardTypeSelection);
    // The clipboard pointers are static and shared between tests, so the current one is kept and
    // put back at the end of the test.
    PatternEditor::ClipBoard* saved = PatternEditor::ClipBoard::instances[0];
    PatternEditor::ClipBoard::instances[0] = empty.get();

    rig.click(rig.headingPoint(0));
    ASSERT_TRUE(rig.menuOpen());
    EXPECT_FALSE(rig.enabled(PatternEditorControl::MenuCut));
    EXPECT_FALSE(rig.enabled(PatternEditorControl::MenuCopy));
    EXPECT_FALSE(rig.enabled(PatternEditorControl::MenuPaste));
    EXPECT_FALSE(rig.enabled(PatternEditorControl::MenuPorousPaste));
    EXPECT_FALSE(rig.enabled(PatternEditorControl::MenuUndo));
    EXPECT_FALSE(rig.enabled(PatternEditorControl::MenuRedo));
    // The menu was opened on heading 0 and the cursor is in channel 0 too, so there are no two
    // channels to swap.
    EXPECT_FALSE(rig.enabled(PatternEditorControl::MenuSwapChannels)) << "the cursor's own channel";
    EXPECT_TRUE(rig.enabled(PatternEditorControl::MenuMarkAll));
    rig.click(rig.cellPoint(5, 30)); // closes it

    // Typing a note changes a cell, which gives the undo entry something to take back.
    rig.type("q");
    rig.editor()->setSelectionStart(Position{0, 0, 0});
    rig.editor()->setSelectionEnd(Position{1, 1, 7});
    rig.editor()->copy(PatternEditor::ClipBoardTypeSelection);
    // Heading 1 differs from the cursor's channel 0, and that is what enables the swap. Redo stays
    // disabled because nothing has been undone yet.
    rig.click(rig.headingPoint(1));
    ASSERT_TRUE(rig.menuOpen());
    EXPECT_TRUE(rig.enabled(PatternEditorControl::MenuCut));
    EXPECT_TRUE(rig.enabled(PatternEditorControl::MenuCopy));
    EXPECT_TRUE(rig.enabled(PatternEditorControl::MenuPaste));
    EXPECT_TRUE(rig.enabled(PatternEditorControl::MenuPorousPaste));
    EXPECT_TRUE(rig.enabled(PatternEditorControl::MenuUndo));
    EXPECT_FALSE(rig.enabled(PatternEditorControl::MenuRedo));
    EXPECT_TRUE(rig.enabled(PatternEditorControl::MenuSwapChannels));
    // Has to come before the test returns, since the temporary clipboard is destroyed there with
    // its unique_ptr.
    PatternEditor::ClipBoard::instances[0] = saved;
}

TEST(GridMenu, TheCommandsActOnTheMenusChannel)
{
    MouseRig rig;
    // Channels 0 to 4 show their whole headings.
    rig.click(rig.headingPoint(4));
    rig.choose(RowMute);
    EXPECT_FALSE(rig.menuOpen());
    EXPECT_EQ(rig.grid->muteChannels[4], 1);
    // Running a command also clears the menu's channel, so each command below first opens the menu
    // on a heading again.
    EXPECT_EQ(rig.grid->getMenuChannel(), -1);
    rig.click(rig.headingPoint(3));
    rig.choose(RowSolo);
    EXPECT_TRUE(rig.grid->isSoloChannel(3));
    rig.click(rig.headingPoint(3));
    rig.choose(RowUnmuteAll);
    // Channel 0 was muted by the solo of channel 3 and channel 4 by its own entry before that;
    // both have to be cleared.
    EXPECT_EQ(rig.grid->muteChannels[0], 0);
    EXPECT_EQ(rig.grid->muteChannels[4], 0);

    rig.click(rig.headingPoint(1));
    rig.choose(RowMarkChannel);
    EXPECT_EQ(rig.selection().start, (Position{1, 0, 0}));
    // A marked channel spans rows 0 to 63 of the 64 and inner columns 0 to 7.
    EXPECT_EQ(rig.selection().end, (Position{1, 63, 7}));
    rig.click(rig.headingPoint(2));
    rig.choose(RowMarkAll);
    EXPECT_EQ(rig.selection().end, (Position{7, 63, 7}));

    // Swap the cursor's channel with the menu's.
    const Cell a = rig.cell(0, 3), b = rig.cell(2, 3);
    rig.click(rig.headingPoint(2));
    rig.choose(RowSwap);
    EXPECT_EQ(rig.cell(0, 3), b);
    EXPECT_EQ(rig.cell(2, 3), a);
    // Undo and redo.
    rig.click(rig.headingPoint(3));
    // Undo works on the last change, whichever heading the menu was opened on: heading 3 is used,
    // while channels 0 and 2 are restored.
    rig.choose(RowUndo);
    EXPECT_EQ(rig.cell(0, 3), a);
    rig.click(rig.headingPoint(3));
    rig.choose(RowRedo);
    EXPECT_EQ(rig.cell(0, 3), b);
}

TEST(GridMenu, PasteRightAfterAHeadingsCopyGoesToThatChannel)
{
    MouseRig rig;
    rig.editor()->setSelectionStart(Position{0, 0, 0});
    rig.editor()->setSelectionEnd(Position{0, 1, 7});
    const Cell first = rig.cell(0, 0);
    rig.click(rig.headingPoint(2));
    // The menu is opened on channel 2, but the copy takes the selection, which lies in channel 0.
    rig.choose(RowCopy);
    rig.click(rig.headingPoint(3));
    rig.choose(RowPaste);
    EXPECT_EQ(rig.cell(3, 0), first) << "into the heading's channel";
    // After the cursor moved, at the cursor.
    rig.editor()->setCursor(Position{4, 10, 0});
    // Opened on heading 1 to show that the cursor now decides: the block lands at channel 4, row
    // 10, and channel 1 is left as it was.
    rig.click(rig.headingPoint(1));
    rig.choose(RowPaste);
    EXPECT_EQ(rig.cell(4, 10), first);
    EXPECT_FALSE(rig.cell(1, 10) == first);
    // Cut clears what it copied; the porous paste keeps what lies under holes.
    rig.click(rig.headingPoint(1));
    rig.choose(RowCut);
    // The selection set at the start is still in force, so the cut empties channel 0. The porous
    // paste further down can therefore get its cell only from the clipboard.
    EXPECT_EQ(rig.cell(0, 0), (Cell{0, 0, 0, 0, 0, 0}));
    rig.editor()->setCursor(Position{7, 20, 0});
    rig.click(rig.headingPoint(1));
    rig.choose(RowPorousPaste);
    EXPECT_EQ(rig.cell(7, 20), first);
}

TEST(GridMenu, ARightClickInTheCellsOpensItThere)
{
    MouseRig rig;
    const KwPoint p = rig.cellPoint(1, 9, 2);
    rig.rightClick(p);
    EXPECT_TRUE(rig.menuOpen());
    EXPECT_EQ(rig.grid->getMenuChannel(), 1);
    // A menu opened by a right click has its corner exactly at the clicked point.
    EXPECT_EQ(rig.grid->getContextMenu()->getLocation(), p);
    // A click on another heading while it is open opens that heading's menu.
    rig.click(rig.headingPoint(4));
    EXPECT_TRUE(rig.menuOpen());
    EXPECT_EQ(rig.grid->getMenuChannel(), 4);
    // A click elsewhere closes it.
    rig.click(rig.cellPoint(1, 12));
    EXPECT_FALSE(rig.menuOpen());
    EXPECT_EQ(rig.grid->getMenuChannel(), -1);
}

} // namespace
