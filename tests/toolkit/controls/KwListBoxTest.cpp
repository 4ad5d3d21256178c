/*
 * Checks the list box by driving it with simulated keys, clicks, wheel steps and timer ticks, then
 * reading back its state, the events its listener recorded and the pixels it drew. Two rigs supply
 * the setting: a multi-row list with the focus, and a one-line editable field that gets the focus
 * when clicked. Both clear the recorded events once set up, so a test sees just what its own input
 * caused. Pixel positions are worked out from the control's corner at (20, 20), a 2 pixel inset
 * and 8 x 8 characters.
 */
#include "fonts/KwFont.h"
#include "graphics/KwGraphicsAbstract.h"
#include "controls/KwListBox.h"
#include "controls/KwScrollbar.h"
#include "core/KwUIConfig.h"
#include "support/ControlsTestSupport.h"

#include <gtest/gtest.h>

using namespace zt_test;

namespace {

typedef std::vector<std::pair<EEventDescriptor, kw_int32>> IntEvents;

// Members are built in the order they are declared, after the screen in the base, so the input can
// take the screen at once and the list can take the listener.
struct ListRig : ScreenRig
{
    // keepSelection decides the starting state: with it index 0 is selected from the start, even
    // in an empty list; without it the index is -1.
    ListRig(int items, const KwSize& size = KwSize(120, 81), bool editable = false, bool keepSelection = true)
        : input(screen)
    {
        list = new KwListBox(2001, &screen, &listener, KwPoint(20, 20), size, true, editable, true, keepSelection);
        for (int i = 0; i < items; i++)
            list->addItem(("Item " + std::to_string(i)).c_str());
        screen.addControl(list);
        screen.setFocus(list, false);
        // Filling and focusing may record events of their own; dropping them lets tests compare
        // whole event sequences.
        listener.events.clear();
    }

    IntEvents selectionEvents() const { return intEventsFrom(listener, list, evSelectionChanging, evSelectionChanged); }

    // Left edge of row r (0 = first visible row): items start 2 pixels in.
    int rowY(int r) const { return 22 + 8 * r; }

    RecordingListener listener;
    PlatformInput input;
    KwListBox* list;
};

// A one-line field as the dialogs use it: editable, no kept selection.
struct FieldRig : ScreenRig
{
    explicit FieldRig(const char* text = "abc") : input(screen)
    {
        field = new KwListBox(100, &screen, &listener, KwPoint(20, 20), KwSize(200, 12), true, true, false, false);
        field->addItem(text);
        // The selection bar has the same colour that caretPixels counts, so a visible bar would
        // pass for a caret.
        field->setShowSelection(false);
        screen.addControl(field);
        listener.events.clear();
    }

    // The caret's 8 x 8 block in the field's single row.
    int caretPixels(int column) const
    {
        // Counts how many of the cell's 64 pixels have the selection colour. Tests ask for more
        // than 30 rather than all, since a character may share the cell with the caret, and for
        // exactly 0 when it is hidden.
        const KwRect cell(20 + 2 + column * 8, 22, 20 + 2 + column * 8 + 8, 30);
        int n = 0;
        for (int y = cell.y1; y < cell.y2; y++)
            for (int x = cell.x1; x < cell.x2; x++)
                n += device.getPixel(x, y) == KwUIConfig::color(KwUIConfig::ColorSelection);
        return n;
    }

    std::string text() const { return field->getItem(0)->getStrBuffer(); }

    RecordingListener listener;
    PlatformInput input;
    KwListBox* field;
};

} // namespace

TEST(KwListBox, SelectionByKeysStopsAtTheEndsAndPagesByTheView)
{
    ListRig rig(100);
    // The paging numbers below follow from this view of 10 rows.
    ASSERT_EQ(rig.list->getNumVisibleItems(), 10);
    EXPECT_EQ(rig.list->getSelectedIndex(), 0);

    // Already on the first row: a key that cannot move the selection sends neither event.
    pressKey(rig.input, VK_UP);
    EXPECT_TRUE(rig.selectionEvents().empty());
    pressKey(rig.input, VK_DOWN);
    EXPECT_EQ(rig.selectionEvents(), (IntEvents{{evSelectionChanging, 1}, {evSelectionChanged, 1}}));

    rig.list->setSelectedIndex(3, false, true);
    pressKey(rig.input, VK_PRIOR);
    EXPECT_EQ(rig.list->getSelectedIndex(), 0);

    rig.list->setSelectedIndex(85, false, true);
    pressKey(rig.input, VK_NEXT);
    // From 85 a page leads to 90, the first row of the last full view (100 - 10), not to 95. With
    // no further view to turn to, the next press goes to the last row, 99.
    EXPECT_EQ(rig.list->getSelectedIndex(), 90);
    EXPECT_EQ(rig.list->getFirstVisibleRow(), 90);
    pressKey(rig.input, VK_NEXT);
    EXPECT_EQ(rig.list->getSelectedIndex(), 99);

    rig.listener.events.clear();
    pressKey(rig.input, VK_DOWN);
    // Home and End do not move the selection of a list that is not being edited; they matter only
    // to the caret.
    pressKey(rig.input, VK_HOME);
    pressKey(rig.input, VK_END);
    EXPECT_EQ(rig.list->getSelectedIndex(), 99);
    EXPECT_TRUE(rig.selectionEvents().empty());
}

TEST(KwListBox, PageDownInAListShorterThanItsView)
{
    ListRig rig(3);
    // A full page would overshoot: the selection stops at the last item, 2, and the view must not
    // scroll past the top.
    pressKey(rig.input, VK_NEXT);
    EXPECT_EQ(rig.list->getSelectedIndex(), 2);
    EXPECT_EQ(rig.list->getFirstVisibleRow(), 0);
    rig.screen.paint();
}

TEST(KwListBox, WithoutSelectionKeysDoNothing)
{
    ListRig rig(5, KwSize(120, 81), false, false);
    EXPECT_EQ(rig.list->getSelectedIndex(), -1);
    pressKey(rig.input, VK_DOWN);
    EXPECT_EQ(rig.list->getSelectedIndex(), -1);

    ListRig empty(0);
    // An index of 0 does not prove there is an item; code that uses the selection must check the
    // number of items too.
    EXPECT_EQ(empty.list->getSelectedIndex(), 0);
    pressKey(empty.input, VK_DOWN);
    EXPECT_EQ(empty.list->getSelectedIndex(), 0);
    EXPECT_TRUE(empty.selectionEvents().empty());
}

TEST(KwListBox, ClicksSelectAndActivate)
{
    ListRig rig(5, KwSize(120, 81), false, false);
    click(rig.input, 50, rig.rowY(2) + 3);
    EXPECT_EQ(rig.selectionEvents(), (IntEvents{{evSelectionChanging, 2}, {evSelectionChanged, 2}}));

    // Below the last item: the selection goes, without an event.
    rig.listener.events.clear();
    // Five items end at y = 62 and this click is at 78, inside the list but on no row.
    click(rig.input, 50, rig.rowY(7));
    EXPECT_EQ(rig.list->getSelectedIndex(), -1);
    EXPECT_TRUE(rig.selectionEvents().empty());

    // A right click activates the row under the pointer, selected or not.
    rightClick(rig.input, 50, rig.rowY(4) + 1);
    EXPECT_EQ(intEventsFrom(rig.listener, rig.list, evItemActivated, evItemActivated),
              (IntEvents{{evItemActivated, 4}}));
    rig.listener.events.clear();
    doubleClick(rig.input, rig.screen, 50, rig.rowY(1) + 1);
    EXPECT_EQ(intEventsFrom(rig.listener, rig.list, evItemActivated, evItemActivated),
              (IntEvents{{evItemActivated, 1}}));

    ListRig kept(5);
    // The same click on a list that keeps its selection changes nothing.
    click(kept.input, 50, kept.rowY(7));
    EXPECT_EQ(kept.list->getSelectedIndex(), 0);
}

TEST(KwListBox, DraggingOutsideScrollsAndSelects)
{
    ListRig rig(30);
    // Row 9 is the last visible row, so the drag starts right at the bottom edge.
    rig.input.leftDown(50, rig.rowY(9) + 2);
    EXPECT_EQ(rig.list->getSelectedIndex(), 9);
    // Below the list: one row further, and the row one above the bottom
    // edge of the items is selected.
    rig.input.move(50, 150);
    EXPECT_EQ(rig.list->getFirstVisibleRow(), 1);
    EXPECT_EQ(rig.list->getSelectedIndex(), 9);
    // The pointer stays still; the timer alone keeps scrolling. The selected row is again the
    // first visible one plus 8: 1 + 8 = 9 before, 3 + 8 = 11 now.
    rig.input.ticks(27); // two repeats: one row each
    EXPECT_EQ(rig.list->getFirstVisibleRow(), 3);
    EXPECT_EQ(rig.list->getSelectedIndex(), 11);
    // Above the list the view goes back one row and its top row, 2, is selected.
    rig.input.move(50, 5);
    EXPECT_EQ(rig.list->getFirstVisibleRow(), 2);
    EXPECT_EQ(rig.list->getSelectedIndex(), 2);
    rig.input.leftUp(50, 5);
}

TEST(KwListBox, ScrollBarsAppearWhenNeededAndScrollTheView)
{
    ListRig rig(5);
    EXPECT_FALSE(rig.list->getVerticalScrollbar()->isVisible());
    // Adding items must update the bars by itself; nothing here asks for a new layout.
    for (int i = 5; i < 30; i++)
        rig.list->addItem("Item");
    EXPECT_TRUE(rig.list->getVerticalScrollbar()->isVisible());
    EXPECT_FALSE(rig.list->getHorizontalScrollbar()->isVisible());

    // Down arrow of the vertical bar (x + w - 10, bottom 10 pixels).
    click(rig.input, 135, 95);
    EXPECT_EQ(rig.list->getFirstVisibleRow(), 1);
    // Dragging its bar to the end shows the last rows.
    rig.input.leftDown(135, 35);
    // The pointer ends far below the bar, whose travel is limited, so the view stops at 30 - 10 =
    // 20. Scrolling by the bar leaves the selection alone, even out of view.
    rig.input.move(135, 200);
    rig.input.leftUp(135, 200);
    EXPECT_EQ(rig.list->getFirstVisibleRow(), 30 - rig.list->getNumVisibleItems());
    EXPECT_EQ(rig.list->getSelectedIndex(), 0);

    // 46 characters of 8 pixels need 368 pixels, against a list 120 wide.
    rig.list->addItem("A text far too long for the width of this list");
    EXPECT_TRUE(rig.list->getHorizontalScrollbar()->isVisible());
}

TEST(KwListBox, WheelScrollsOrMovesTheSelectionAndIsSwallowed)
{
    ListRig rig(30);
    // evNone means the list took the step itself and passes nothing on. A negative step scrolls
    // down and leaves the selection where it was.
    EXPECT_EQ(wheel(rig.screen, 50, 40, -1), evNone);
    EXPECT_EQ(rig.list->getFirstVisibleRow(), 1);
    EXPECT_EQ(rig.list->getSelectedIndex(), 0);
    wheel(rig.screen, 50, 40, 1);
    EXPECT_EQ(rig.list->getFirstVisibleRow(), 0);

    // Without a shown bar a step does nothing, but is still taken.
    ListRig few(3);
    EXPECT_EQ(wheel(few.screen, 50, 40, -1), evNone);
    EXPECT_EQ(few.list->getFirstVisibleRow(), 0);

    // The order list's way: each step moves the selection, kept centred.
    ListRig orders(30);
    orders.list->setScrollMovesSelection(true);
    orders.list->setCentreSelection(true);
    orders.list->setSelectedIndex(10, false, true);
    wheel(orders.screen, 50, 40, -1);
    EXPECT_EQ(orders.list->getSelectedIndex(), 11);
    // Centred means half of the 10 visible rows lie above the selection.
    EXPECT_EQ(orders.list->getFirstVisibleRow(), 11 - 5);
    EXPECT_EQ(orders.selectionEvents(), (IntEvents{{evSelectionChanging, 11}, {evSelectionChanged, 11}}));
}

TEST(KwListBox, InPlaceEditing)
{
    FieldRig rig;
    // Double click on the third character of a row that is not edited:
    // both selection events, then editing with the caret there.
    doubleClick(rig.input, rig.screen, 20 + 2 + 2 * 8 + 3, 25);
    EXPECT_TRUE(rig.field->isEditing());
    EXPECT_EQ(rig.field->getEditCursor(), 2);
    EXPECT_EQ(intEventsFrom(rig.listener, rig.field, evSelectionChanging, evSelectionChanged).back(),
              std::make_pair(evSelectionChanged, 0));

    // Characters go in at the caret and push the rest along: "ab" + "A" + "c", with the caret
    // moving from 2 to 3.
    typeText(rig.input, "A");
    EXPECT_EQ(rig.text(), "abAc");
    EXPECT_EQ(rig.field->getEditCursor(), 3);
    rig.field->setMaxEditLength(4);
    // The text already has the 4 characters allowed, so the key is dropped without moving the
    // caret.
    typeText(rig.input, "x");
    EXPECT_EQ(rig.text(), "abAc");
    // Delete takes the character behind the caret, here the "c" at 3, and does nothing once the
    // caret stands at the end.
    pressKey(rig.input, VK_DELETE);
    EXPECT_EQ(rig.text(), "abA");
    pressKey(rig.input, VK_RIGHT);
    EXPECT_EQ(rig.field->getEditCursor(), 3);
    pressKey(rig.input, VK_DELETE); // at the end
    EXPECT_EQ(rig.text(), "abA");
    // More presses than there are characters: the caret must stop at 0, where Backspace has
    // nothing to remove.
    for (int i = 0; i < 5; i++)
        pressKey(rig.input, VK_LEFT);
    pressKey(rig.input, VK_BACK); // at 0
    EXPECT_EQ(rig.text(), "abA");

    // Escape restores the text and reports nothing.
    rig.listener.events.clear();
    pressKey(rig.input, VK_ESCAPE);
    EXPECT_EQ(rig.text(), "abc");
    EXPECT_FALSE(rig.field->isEditing());
    EXPECT_EQ(rig.listener.count(evContentUpdated), 0u);

    // Return reports a changed text once, with the item as payload.
    click(rig.input, 25, 25);
    click(rig.input, 25, 25); // a second click on the selected row starts nothing
    // x = 60 is column 4, past the three characters, so the caret goes to the end and "d" is
    // appended.
    doubleClick(rig.input, rig.screen, 60, 25);
    typeText(rig.input, "d");
    pressKey(rig.input, VK_RETURN);
    EXPECT_EQ(rig.text(), "abcd");
    ASSERT_EQ(rig.listener.count(evContentUpdated), 1u);
    for (const RecordedEvent& e : rig.listener.events)
        if (e.id == evContentUpdated) {
            const KwString* text;
            // The payload is raw bytes holding the address of the item's string, not its text, so
            // it is copied out into a pointer and compared with the item itself.
            std::memcpy(&text, e.payload.data(), sizeof(text));
            EXPECT_EQ(text, rig.field->getItem(0));
        }
    // This field keeps no selection, so ending the edit also deselects the row.
    EXPECT_EQ(rig.field->getSelectedIndex(), -1);

    // Typing and deleting back to the old text reports nothing.
    rig.field->setMaxEditLength(-1);
    rig.listener.events.clear();
    doubleClick(rig.input, rig.screen, 60, 25);
    typeText(rig.input, "e");
    pressKey(rig.input, VK_BACK);
    pressKey(rig.input, VK_RETURN);
    EXPECT_EQ(rig.listener.count(evContentUpdated), 0u);
}

TEST(KwListBox, ContentWidthFollowsEdits)
{
    ListRig rig(0, KwSize(120, 81), true, true);
    rig.list->addItem("short");
    rig.list->addItem("a rather longer item");
    // "a rather longer item" has 20 characters. The caret column counts in an editable list, so
    // that the caret can stand behind the longest text.
    EXPECT_EQ(rig.list->getMaxWidth(), 21); // one more for the caret
    doubleClick(rig.input, rig.screen, 130, rig.rowY(1) + 1);
    ASSERT_TRUE(rig.list->isEditing());
    for (int i = 0; i < 10; i++)
        pressKey(rig.input, VK_RIGHT); // to the end
    for (int i = 0; i < 15; i++)
        pressKey(rig.input, VK_BACK);
    // 15 of 20 characters are gone, leaving 5 + 1. The width has to shrink as well as grow, which
    // a running maximum could not do.
    EXPECT_EQ(rig.list->getMaxWidth(), 6);
    typeText(rig.input, "0123456789");
    EXPECT_EQ(rig.list->getMaxWidth(), 16);
    pressKey(rig.input, VK_ESCAPE);
    // Escape brings back the old text, and the width has to follow it: 21 again. After the update
    // to "x", "short" is the longest with 5 + 1.
    EXPECT_EQ(rig.list->getMaxWidth(), 21);
    rig.list->updateItem(1, "x");
    EXPECT_EQ(rig.list->getMaxWidth(), 6);
}

TEST(KwListBox, SingleClickEditAndFocusLossCommit)
{
    FieldRig rig;
    rig.field->setSingleClickEdit(true);
    click(rig.input, 22, 25);
    EXPECT_TRUE(rig.field->isEditing());
    EXPECT_EQ(rig.field->getEditCursor(), 0);
    typeText(rig.input, "z");
    // Losing the focus ends the edit as Return does: the text stays and is reported once. Only
    // Escape discards it.
    rig.screen.setFocus(nullptr);
    EXPECT_FALSE(rig.field->isEditing());
    EXPECT_EQ(rig.text(), "zabc");
    EXPECT_EQ(rig.listener.count(evContentUpdated), 1u);
}

// While editing, Home and End take the caret to the ends of the text.
TEST(KwListBox, HomeAndEndMoveTheCaretToTheEndsOfTheText)
{
    FieldRig rig("my-song.xm");
    doubleClick(rig.input, rig.screen, 20 + 2 + 3 * 8 + 3, 25);
    ASSERT_EQ(rig.field->getEditCursor(), 3);
    pressKey(rig.input, VK_END);
    // The text has 10 characters, so the end is column 10, an empty cell behind the last one.
    EXPECT_EQ(rig.field->getEditCursor(), 10);
    EXPECT_GT(rig.caretPixels(10), 30);
    typeText(rig.input, "!");
    EXPECT_EQ(rig.text(), "my-song.xm!");
    pressKey(rig.input, VK_HOME);
    EXPECT_EQ(rig.field->getEditCursor(), 0);
    EXPECT_GT(rig.caretPixels(0), 30);
    typeText(rig.input, ">");
    EXPECT_EQ(rig.text(), ">my-song.xm!");
    // Home and End move only the caret; the edit goes on.
    EXPECT_TRUE(rig.field->isEditing());
}

// The program moving the selection while a row is edited (a chooser picking
// another item) ends the edit on the edited row first, as a click on
// another row does: reported once, with that row as the one selected.
TEST(KwListBox, ASelectionSetElsewhereEndsTheEditOnItsRow)
{
    ListRig rig(3, KwSize(120, 81), true, true);
    // x = 100 lies beyond the text, so the caret goes to its end and the "q" makes "Item 1q".
    doubleClick(rig.input, rig.screen, 100, rig.rowY(1) + 1);
    ASSERT_TRUE(rig.list->isEditing());
    typeText(rig.input, "q");
    const std::string edited = rig.list->getItem(1)->getStrBuffer();
    kw_int32 selectedWhenReported = -1;
    // Notes the selection at the moment of the report. Looking afterwards would show just the
    // final 0 and could not tell which came first, the report or the move.
    rig.listener.onEvent = [&](KwObject*, KwEvent* e) {
        if (e->getID() == evContentUpdated)
            selectedWhenReported = rig.list->getSelectedIndex();
    };
    rig.listener.events.clear();
    rig.list->setSelectedIndex(0, false, true);
    EXPECT_FALSE(rig.list->isEditing());
    EXPECT_EQ(rig.listener.count(evContentUpdated), 1u);
    EXPECT_EQ(selectedWhenReported, 1);
    EXPECT_EQ(rig.list->getSelectedIndex(), 0);
    // The edit is over, so this letter must reach neither the old row nor the new one.
    typeText(rig.input, "z");
    EXPECT_EQ(std::string(rig.list->getItem(0)->getStrBuffer()), "Item 0");
    EXPECT_EQ(std::string(rig.list->getItem(1)->getStrBuffer()), edited);
}

TEST(KwListBox, PageKeysLeaveTheEditedRowAlone)
{
    ListRig rig(20, KwSize(120, 81), true, true);
    doubleClick(rig.input, rig.screen, 30, rig.rowY(1) + 1);
    ASSERT_TRUE(rig.list->isEditing());
    typeText(rig.input, "q");
    // Were the selection to move during the edit, the typed text and the one Escape restores could
    // end up in different rows. The keys are therefore ignored, and the loop below checks that no
    // row was changed.
    pressKey(rig.input, VK_NEXT);
    pressKey(rig.input, VK_DOWN);
    EXPECT_EQ(rig.list->getSelectedIndex(), 1);
    pressKey(rig.input, VK_ESCAPE);
    EXPECT_EQ(std::string(rig.list->getItem(1)->getStrBuffer()), "Item 1");
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(std::string(rig.list->getItem(i)->getStrBuffer()), "Item " + std::to_string(i));
}

TEST(KwListBox, CaretBlinksOnTimerTicks)
{
    FieldRig rig;
    doubleClick(rig.input, rig.screen, 20 + 2 + 1 * 8 + 1, 25);
    ASSERT_EQ(rig.field->getEditCursor(), 1);
    typeText(rig.input, "x"); // caret now at 2, shown at once
    EXPECT_GT(rig.caretPixels(2), 30);
    // The caret changes every 20 ticks, counted from the last key: still shown after 19, gone on
    // the 20th, back after 20 more.
    rig.input.ticks(19);
    EXPECT_GT(rig.caretPixels(2), 30);
    rig.input.ticks(1);
    EXPECT_EQ(rig.caretPixels(2), 0);
    rig.input.ticks(19);
    EXPECT_EQ(rig.caretPixels(2), 0);
    rig.input.ticks(1);
    EXPECT_GT(rig.caretPixels(2), 30);
    rig.input.ticks(20);
    EXPECT_EQ(rig.caretPixels(2), 0);
    // Any key brings it back at once.
    pressKey(rig.input, VK_LEFT);
    EXPECT_GT(rig.caretPixels(1), 30);

    // Without the focus it is drawn in the grey of entry 1.
    rig.screen.setFocus(nullptr, false);
    rig.field->placeCursorAtEnd();
    rig.screen.paint();
    const KwColor grey = KwUIConfig::color(KwUIConfig::ColorGrayedOutSelection);
    // Column 4 is the end of "axbc", the text with the typed "x", so no character covers the pixel
    // that is read.
    EXPECT_EQ(rig.device.getPixel(20 + 2 + 4 * 8, 22), grey);
}

TEST(KwListBox, BackgroundSelectionBarAndCaretColours)
{
    ListRig rig(3, KwSize(120, 81), true, true);
    rig.screen.paint();
    // The sunken background: the list colour's gradient, dark at the top.
    const KwColor& face = KwUIConfig::color(KwUIConfig::ColorListBoxBackground);
    // The one-pixel border at top and bottom is not part of the gradient.
    const int h = 81 - 2;
    // The three items end at y = 46, so these samples, from y = 51 down, meet plain background.
    for (int r : {30, 50, 70}) {
        const KwColor top = face.scaled(40000), bottom = face.scaled(80000);
        // 16 bits of fraction are kept while stepping and dropped only at the end, as in the
        // expected value below. Rounding at each line would give other colours.
        const kw_int32 step = ((bottom.b - top.b) * 65536) / h;
        EXPECT_EQ(rig.device.getPixel(137, 21 + r).b, (top.b * 65536 + r * step) >> 16) << r;
    }
    // Border: the frame colour's bevel, dark above, light below.
    const KwColor& frame = KwUIConfig::color(KwUIConfig::ColorListBoxBorder);
    EXPECT_EQ(rig.device.getPixel(60, 20), KwControl::darkColor(frame));
    EXPECT_EQ(rig.device.getPixel(60, 100), KwControl::lightColor(frame));

    // The selection bar of the focused list, beyond the text.
    EXPECT_EQ(rig.device.getPixel(130, rig.rowY(0) + 4), KwUIConfig::color(KwUIConfig::ColorSelection));
    rig.screen.setFocus(nullptr);
    // No paint call comes before this: the change of focus must redraw the bar by itself.
    EXPECT_EQ(rig.device.getPixel(130, rig.rowY(0) + 4), KwColor(64, 64, 64));
    rig.list->setDimUnfocusedSelection(false);
    rig.screen.paint();
    EXPECT_EQ(rig.device.getPixel(130, rig.rowY(0) + 4), KwUIConfig::color(KwUIConfig::ColorSelection));

    // With a kept selection the focused caret is the selection colour x 0.65.
    rig.screen.setFocus(rig.list);
    // Column 6 is just behind "Item 0", so the caret's cell has no character in it and its last
    // pixel column shows the pure colour.
    doubleClick(rig.input, rig.screen, 20 + 2 + 6 * 8 + 1, rig.rowY(0) + 1);
    ASSERT_EQ(rig.list->getEditCursor(), 6);
    rig.screen.paint();
    const KwColor& sel = KwUIConfig::color(KwUIConfig::ColorSelection);
    EXPECT_EQ(rig.device.getPixel(20 + 2 + 6 * 8 + 7, rig.rowY(0)),
              KwColor(static_cast<int>(sel.r * 0.65f), static_cast<int>(sel.g * 0.65f),
                      static_cast<int>(sel.b * 0.65f)));
}

TEST(KwListBox, RowNumbersInHexAndTheTextOffset)
{
    const KwFont* font = KwFont::getFont(KwFont::FONT_SYSTEM);
    // Counts differences both ways, missing ink as well as stray white, so 0 means that exactly
    // this text stands at exactly this place. It works only where nothing else is white.
    auto inkOf = [&](const char* text, int x, int y, const KwDisplayDeviceMemory& d) {
        // The glyph bits of `text` against the display's white pixels.
        int mismatches = 0;
        for (int i = 0; text[i]; i++)
            for (int gy = 0; gy < 8; gy++)
                for (int gx = 0; gx < 8; gx++) {
                    // The cast keeps characters above 127 from becoming negative glyph numbers.
                    const bool ink = font->getPixelBit(static_cast<unsigned char>(text[i]), gx, gy);
                    const bool white = d.getPixel(x + i * 8 + gx, y + gy) == KwColor(255, 255, 255);
                    mismatches += ink != white;
                }
        return mismatches;
    };

    ListRig rig(128);
    rig.list->setShowIndex(true);
    rig.list->setShowSelection(false);
    rig.list->setSelectedIndex(127, true, true);
    rig.screen.paint();
    // Screen position of the last item, counted from the first visible row.
    const int last = 127 - rig.list->getFirstVisibleRow();
    // Numbers start at 1, so item 127 is shown as 128, which is 80 in hex.
    EXPECT_EQ(inkOf("80", 22, rig.rowY(last), rig.device), 0);
    // Texts start at x + 2 digits x 8 + 7, behind a three-line separator.
    EXPECT_EQ(inkOf("Item 127", 20 + 23, rig.rowY(last), rig.device), 0);
    const KwColor& frame = KwUIConfig::color(KwUIConfig::ColorListBoxBorder);
    EXPECT_EQ(rig.device.getPixel(20 + 21, 60), frame);
    EXPECT_EQ(rig.device.getPixel(20 + 22, 60), KwColor(frame.r / 2, frame.g / 2, frame.b / 2));

    // With 15 items the highest number is F, a single digit, so the texts move left: 1 x 8 + 7 =
    // 15 pixels from the edge instead of 23.
    ListRig hex(15);
    hex.list->setShowIndex(true);
    hex.list->setShowSelection(false);
    hex.list->setSelectedIndex(14, true, true);
    hex.screen.paint();
    EXPECT_EQ(inkOf("F", 22, hex.rowY(14 - hex.list->getFirstVisibleRow()), hex.device), 0);
    EXPECT_EQ(inkOf("Item 14", 20 + 15, hex.rowY(14 - hex.list->getFirstVisibleRow()), hex.device), 0);
}

TEST(KwListBox, RefillKeepsTheView)
{
    ListRig rig(50);
    rig.list->setSelectedIndex(30, false, true);
    const int first = rig.list->getFirstVisibleRow();
    // Has to come before clear, which takes away the items the selection and view refer to.
    rig.list->saveState();
    rig.list->clear();
    for (int i = 0; i < 50; i++)
        rig.list->addItem("Other");
    rig.list->restoreState(true);
    EXPECT_EQ(rig.list->getSelectedIndex(), 30);
    EXPECT_EQ(rig.list->getFirstVisibleRow(), first);

    // Fewer items: the selection goes to the last one.
    rig.list->saveState();
    rig.list->clear();
    for (int i = 0; i < 8; i++)
        rig.list->addItem("Few");
    // Row 30 no longer exists, so the last of the 8 items is selected. All of them fit into the
    // view, which therefore starts at 0 again.
    rig.list->restoreState(true);
    EXPECT_EQ(rig.list->getSelectedIndex(), 7);
    EXPECT_EQ(rig.list->getFirstVisibleRow(), 0);
}

TEST(KwListBox, WithoutListenerEverythingIsIgnored)
{
    ScreenRig rig;
    // Editable and keeping its selection, so nothing but the null listener can be the reason that
    // input has no effect.
    KwListBox* list = new KwListBox(1, &rig.screen, nullptr, KwPoint(0, 0), KwSize(100, 50), true, true, true, true);
    list->addItem("a");
    rig.screen.addControl(list);
    KwEvent down = keyEvent(evKeyPress, VK_DOWN);
    // -1 is the answer for an event that was not handled.
    EXPECT_EQ(list->dispatchEvent(&down), -1);
    PlatformInput input(rig.screen);
    doubleClick(input, rig.screen, 10, 5);
    EXPECT_FALSE(list->isEditing());
}
