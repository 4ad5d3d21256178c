// The grid's input: mouse presses, drags, auto-repeat and the wheel, the
// channel headings (mute, solo, menu), the key-down path that ties the
// binding tables, note entry and the keyboard selection together, focus,
// and the events of the grid's own scroll bars and context menu.
#include "pattern/PatternEditorControl.h"

#include "controls/KwContextMenu.h"
#include "controls/KwMenu.h"
#include "controls/KwScrollbar.h"
#include "core/KwScreen.h"
#include "fonts/KwFont.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns screen events into changes of the cursor, the selection, the view and the mute flags.
// dispatchEvent settles focus first, then offers mouse presses to the scroll bars; a bar that
// takes one keeps that button's events until its release, and the rest goes to the mouse handlers.
// A press in the cells only records a position and a selection, a drag moves the selection's end,
// and the release moves the cursor. Key presses run through the binding tables before note entry,
// after which the selection's end may follow the cursor. Heading clicks and the menu share
// menuChannel, which must be set before executeMenuCommand runs.
bool isNavigationKey(kw_uint16 key)
{
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
    case VK_TAB: return true;
    default: return false;
    }
}

// Separates the arrows from the other navigation keys for handleKeyPress: the first arrow pressed
// with the selection modifier marks just the cell the cursor leaves, while Home or Page Down
// extends the selection at once.
bool isArrowKey(kw_uint16 key)
{
    return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
}

// The modifier bit a modifier key stands for, 0 for other keys.
kw_uint32 modifierOfKey(kw_uint16 key)
{
    // Zero doubles as the answer "not a modifier", which decides in handleKeyPress whether the
    // bindings are tried at all.
    switch (key) {
    case VK_CONTROL: return ModCtrl;
    case VK_ALT: return ModAlt;
    case VK_SHIFT: return ModShift;
    default: return 0;
    }
}

// A negative component marks a corner that is not set. The upper limits are not tested here, so
// this does not tell whether the corner lies in the current pattern.
bool validCorner(const PatternEditorTools::Position& p)
{
    return p.channel >= 0 && p.row >= 0 && p.inner >= 0;
}

} // namespace

// Moves the origin to the top left of the first visible cell, past the frame, the row numbers and
// one line of headings. With the grid at (100, 50), row numbers 30 wide and a font height of 16,
// the point (150, 90) becomes (6, 10). Negative results are meaningful: x is negative over the row
// numbers, y over the headings.
KwPoint PatternEditorControl::toCellPoint(const KwPoint& p) const
{
    const kw_int32 fh = static_cast<kw_int32>(font->getCharHeight());
    return KwPoint(p.x - location.x - getRowCountWidth() - 14, p.y - location.y - fh - 14);
}

// Reduces u to an offset within one channel and looks for the half-open range of innerColumnX that
// holds it, so a boundary belongs to the column on its right. Eight columns need nine boundaries.
// An offset in none of the ranges counts as column 7; callers keep u at zero or above, since a
// negative remainder would end there too.
kw_int32 PatternEditorControl::innerColumnAt(kw_int32 u) const
{
    const kw_int32 m = u % channelWidth;
    for (kw_int32 i = 0; i < 8; i++)
        if (innerColumnX[i] <= m && m < innerColumnX[i + 1])
            return i;
    return 7;
}

kw_int32 PatternEditorControl::pointInChannelHeading(const KwPoint& cellPoint) const
{
    // The press handlers also call this for points that lie in the cells, so -1 is an ordinary
    // answer and not an error.
    if (!hasPattern() || font == nullptr)
        return -1;
    const kw_int32 fh = static_cast<kw_int32>(font->getCharHeight());
    const kw_int32 u = cellPoint.x, t = cellPoint.y;
    // With a font height of 16 the heading band is t from -19 to -3. The test on u has to come
    // before the division below: -5 / channelWidth truncates to 0 and would count as the first
    // visible channel.
    if (u < 0 || t <= -4 - fh || t >= -2)
        return -1;
    // Only channels of the pattern have a heading; headings from channel 32
    // on do not respond.
    const kw_int32 channel = firstVisibleChannel + u / channelWidth;
    return channel < MaxHeadingChannels && channel < numChannels() ? channel : -1;
}

// ---------------------------------------------------------------------------
// Dispatch

kw_int32 PatternEditorControl::dispatchEvent(KwEvent* event)
{
    // Focus events are answered with 0 whether or not there is a pattern. Other events give -1
    // when the pattern, the listener or the font is missing, and 0 after they have been handed on.
    const EEventDescriptor id = event->getID();

    // The focus flag follows the screen even without a pattern.
    switch (id) {
    case evFocusIn:
    case evFocusInQuiet:
        hasFocus = true;
        // The channel whose menu was open moves to lastMenuChannel when the focus returns.
        // handleLeftDown reads it there to tell a click that just closed the menu from one that
        // should open it.
        if (menuChannel != -1) {
            lastMenuChannel = menuChannel;
            menuChannel = -1;
        }
        if (id == evFocusIn && hasPattern())
            repaint();
        return 0;
    case evFocusOut:
        hasFocus = false;
        if (hasPattern())
            repaint();
        return 0;
    case evFocusOutQuiet: hasFocus = false; return 0;
    default: break;
    }

    // The mouse and key handlers below use the editor and the font without testing them again, so
    // they depend on this guard.
    if (!hasPattern() || eventListener == nullptr || font == nullptr)
        return -1;

    switch (id) {
    case evLeftDown:
        if (!offerToScrollbars(event, true))
            handleLeftDown(event->getPoint());
        break;
    case evRightDown:
        // Noted before the bars are asked, so it is also set when a bar takes the press.
        // handleLeftUp needs it to decide whether the heading state may be cleared.
        rightButtonHeld = true;
        if (!offerToScrollbars(event, false))
            handleRightDown(event->getPoint());
        break;
    case evLeftDrag:
        // The captured bar gets left drags only when the left button captured it. While the right
        // button holds a bar, a left drag still belongs to the grid's selection.
        if (capturedScrollbar != nullptr && leftButtonOnScrollbar) {
            capturedScrollbar->dispatchEvent(event);
        } else if (selecting) {
            // Marks the press as a drag: handleLeftUp then does not treat the release as a click,
            // and handleLeftRepeat goes on scrolling instead of opening the menu.
            mouseHandled = true;
            dragStep(event->getPoint());
        }
        break;
    case evLeftRepeat:
        if (capturedScrollbar != nullptr && leftButtonOnScrollbar)
            capturedScrollbar->dispatchEvent(event);
        else
            handleLeftRepeat(event->getPoint());
        break;
    case evLeftUp:
        if (capturedScrollbar != nullptr && leftButtonOnScrollbar) {
            // The capture is dropped before the bar sees the release, so whatever the bar sets off
            // in response finds the grid without a captured bar.
            KwScrollbar* bar = capturedScrollbar;
            capturedScrollbar = nullptr;
            leftButtonOnScrollbar = false;
            bar->dispatchEvent(event);
        } else {
            handleLeftUp(event->getPoint());
        }
        break;
    case evRightDrag:
    case evRightRepeat:
        if (capturedScrollbar != nullptr && rightButtonOnScrollbar)
            capturedScrollbar->dispatchEvent(event);
        break;
    case evRightUp:
        rightButtonHeld = false;
        if (capturedScrollbar != nullptr && rightButtonOnScrollbar) {
            KwScrollbar* bar = capturedScrollbar;
            capturedScrollbar = nullptr;
            rightButtonOnScrollbar = false;
            bar->dispatchEvent(event);
        } else {
            handleRightUp(event->getPoint());
        }
        break;
    case evWheel: {
        KwWheelData wheel;
        // The copy is limited by both sizes, so a shorter payload is not read past its end and a
        // longer one does not overrun the struct.
        std::memcpy(&wheel, event->getDataPtr(), std::min<size_t>(sizeof(wheel), event->getDataSize()));
        // Only the sign of the delta counts: 120 and 240 both scroll back one step. Going through
        // the left bar's handler gives the wheel the same limits and the same centred mode as the
        // bar's own steps.
        if (wheel.delta != 0) {
            KwEvent scroll(wheel.delta > 0 ? evScrollBack : evScrollForward);
            handleScrollbarEvent(leftScrollbar, &scroll);
        }
        event->cancel();
        break;
    }
    case evKeyPress: handleKeyPress(event); break;
    case evKeyRelease: handleKeyRelease(event); break;
    default:
        if (capturedScrollbar != nullptr)
            capturedScrollbar->dispatchEvent(event);
        break;
    }
    return 0;
}

// Gives a press to the first bar under the point and returns true when one took it; the caller
// then leaves its own press handler out.
bool PatternEditorControl::offerToScrollbars(KwEvent* event, bool left)
{
    // The other button holds a bar: this press is the grid's.
    if (capturedScrollbar != nullptr)
        return false;
    const KwPoint& p = event->getPoint();
    for (KwScrollbar* bar : {topScrollbar, bottomScrollbar, leftScrollbar, rightScrollbar}) {
        if (!bar->hit(p))
            continue;
        // The capture and its button are recorded before the bar handles the press. One of the two
        // flags is set and the other cleared, which is how later drags, repeats and releases find
        // their way to the bar or to the grid.
        capturedScrollbar = bar;
        leftButtonOnScrollbar = left;
        rightButtonOnScrollbar = !left;
        bar->dispatchEvent(event);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Mouse

void PatternEditorControl::handleLeftDown(const KwPoint& p)
{
    // Each press starts out unhandled. A heading action or a drag sets the flag, and handleLeftUp
    // moves the cursor only while it is still clear.
    mouseHandled = false;
    const kw_int32 fh = static_cast<kw_int32>(font->getCharHeight());
    const kw_int32 R = getRowCountWidth();
    const KwPoint cell = toCellPoint(p);
    const kw_int32 u = cell.x, t = cell.y;
    const kw_int32 rows = numRows();

    if (t < -6 - fh || u < -4 - R)
        return;

    // The row of the slot under the point, when it is one of the pattern.
    auto pressedRow = [&](kw_int32& row) {
        // Without this test a small negative t would truncate to slot 0 and pick the first visible
        // row. With firstVisibleRow 20, a font height of 16 and t at 50 the row is 20 + 3 = 23.
        if (t < 0)
            return;
        const kw_int32 r = firstVisibleRow + t / fh;
        if (r >= 0 && r < rows)
            row = r;
    };

    PatternEditor::Selection& selection = patternEditor->getSelection();

    // A press on the row numbers takes the cursor's channel and column and replaces only the row.
    // It does not start a selection; the release moves the cursor there.
    if (u < -3) {
        selection.backup();
        pressedPosition = cursor();
        pressedRow(pressedPosition.row);
        hasPressedPosition = true;
        return;
    }
    if (u < 0)
        return;

    const kw_int32 heading = pointInChannelHeading(cell);
    if (heading != -1) {
        // Alt sets both the mode and the channel, so the click passes the comparison below at
        // once: a channel that is not solo becomes solo, and one that is has all channels unmuted.
        if (getKeyModifier() & ModAlt) {
            headingClickMode = 3;
            headingChannel = heading;
        }
        // Also reached without Alt while the right button is held on this heading, since
        // handleRightDown left mode 1 and the channel. Left clicks then alternate: solo (mode 2),
        // unmute all (mode 3), solo again. As the mode is no longer 1, the right button's release
        // does not mute the channel.
        if (heading == headingChannel) {
            const bool solo = isSoloChannel(heading);
            if ((headingClickMode == 1 || headingClickMode == 3) && !solo) {
                menuChannel = heading;
                executeMenuCommand(MenuSoloChannel);
                repaint();
                mouseHandled = true;
                headingClickMode = 2;
            } else if (solo || headingClickMode == 2) {
                menuChannel = heading;
                executeMenuCommand(MenuUnmuteAll);
                repaint();
                mouseHandled = true;
                headingClickMode = 3;
            }
        } else if (heading == lastMenuChannel) {
            // The heading whose menu has just closed does not reopen it.
            lastMenuChannel = -1;
        } else {
            // The menu opens at the heading's left edge, the reverse of toCellPoint. With the grid
            // at x 100, row numbers 30 wide, heading 5, first visible channel 3 and channels 200
            // wide, x is 100 + 30 + 14 + 400 = 544.
            invokeMenu(heading, KwPoint(location.x + R + 14 + (heading - firstVisibleChannel) * channelWidth,
                                        location.y + fh + 11));
        }
        return;
    }
    if (t < 0)
        return;

    // Kept because the press is about to overwrite the selection; handleLeftRepeat puts it back
    // when the press turns into a long one.
    selection.backup();
    const bool extend = (getKeyModifier() & selectionModifier) != 0;
    // With the selection modifier the old start stays and the press moves the end. Without a start
    // the cursor becomes it. The end set to the cursor here lasts only when the press lies right
    // of the last channel; otherwise it is replaced below.
    if (extend) {
        if (validCorner(selection.start))
            selection.end = cursor();
        else
            selection.start = cursor();
    }
    // Starting from the cursor leaves a usable row when the point lies below the last row and
    // pressedRow changes nothing.
    pressedPosition = cursor();
    pressedRow(pressedPosition.row);

    repeatCounter = 0;
    selecting = true;
    const kw_int32 channel = firstVisibleChannel + u / channelWidth;
    // Right of the last channel the selection stays, but a drag from here
    // still moves its end.
    if (channel >= numChannels())
        return;
    pressedPosition.channel = channel;
    pressedPosition.inner = innerColumnAt(u);
    if (!extend)
        selection.start = pressedPosition;
    selection.end = pressedPosition;
    hasPressedPosition = true;
}

// Ends a press. It counts as a click only if nothing handled it, the selection modifier is up and
// a position was recorded; a click moves the cursor when clickToCursor is set and drops the
// one-cell selection the press made.
void PatternEditorControl::handleLeftUp(const KwPoint&)
{
    menuChannel = -1;
    // An Alt-click's heading state ends with its release when the right
    // button is not held: a plain click later must open the menu again.
    if (!rightButtonHeld) {
        headingChannel = -1;
        headingClickMode = 0;
    }
    if (!mouseHandled && (getKeyModifier() & selectionModifier) == 0 && hasPressedPosition) {
        if (clickToCursor) {
            patternEditor->setCursor(pressedPosition);
            notifyUpdate(NotifyCursorJumped);
            if (scrollMode == ScrollModeToCenter || scrollMode == ScrollModeAlwaysCentered)
                assureCursorVisible(true, true);
        }
        deselectAll();
    }
    repaint();
    hasPressedPosition = false;
    selecting = false;
}

// Scrolls by at most one channel and one row when the point is near an edge, then sets the
// selection's end from the scrolled view. Scrolling has to come first, so that the end lies in the
// cell now under the point.
void PatternEditorControl::dragStep(const KwPoint& p)
{
    const kw_int32 fh = static_cast<kw_int32>(font->getCharHeight());
    const kw_int32 R = getRowCountWidth();
    const kw_int32 sx = p.x - location.x, sy = p.y - location.y;
    const kw_int32 channels = numChannels();
    const kw_int32 rows = numRows();

    if (sx >= size.width - 9 && firstVisibleChannel + getNumVisibleChannels() < channels)
        firstVisibleChannel++;
    else if (sx <= R + 13 && firstVisibleChannel > 0)
        firstVisibleChannel--;

    // In the always centred mode the view follows the cursor, so the cursor is moved instead of
    // firstVisibleRow. The other modes scroll until the last row is in view.
    if (sy >= size.height - 9) {
        if (scrollMode == ScrollModeAlwaysCentered) {
            scrollCursorDown();
            assureCursorVisible(true, false);
        } else if (visibleHeight / fh + firstVisibleRow < rows) {
            firstVisibleRow++;
        }
    } else if (sy <= 4 * fh + 9) {
        if (scrollMode == ScrollModeAlwaysCentered) {
            scrollCursorUp();
            assureCursorVisible(true, false);
        } else if (firstVisibleRow > 0) {
            firstVisibleRow--;
        }
    }

    const KwPoint cell = toCellPoint(p);
    // Clamping makes a drag over the headings or row numbers select the first visible row or
    // column, and keeps the offset given to innerColumnAt from being negative.
    const kw_int32 u = std::max(0, cell.x), t = std::max(0, cell.y);
    PatternEditor::Selection& selection = patternEditor->getSelection();
    const kw_int32 channel = std::max(0, firstVisibleChannel + u / channelWidth);
    if (channel < channels) {
        selection.end = Position{channel, std::max(0, firstVisibleRow + t / fh), innerColumnAt(u)};
    } else {
        // Right of the last channel the end goes to that channel's last column, and its row stays
        // where it was.
        selection.end.channel = channels - 1;
        selection.end.inner = 7;
    }

    setScrollbarPositions(firstVisibleRow, firstVisibleChannel);
    repaint();
}

void PatternEditorControl::handleLeftRepeat(const KwPoint& p)
{
    // The press sets the counter to 0, so the first repeat is skipped and the second, fourth and
    // so on act. This halves the speed of edge scrolling and delays the menu.
    repeatCounter++;
    if (repeatCounter & 1)
        return;
    if (selecting && mouseHandled) {
        // Edge scrolling goes on while the button is held still.
        dragStep(p);
        return;
    }
    if (mouseHandled)
        return;
    // A long press opens the menu like a right click.
    const KwPoint cell = toCellPoint(p);
    if (cell.x < 0 || cell.y < 0)
        return;
    const kw_int32 channel = firstVisibleChannel + cell.x / channelWidth;
    if (channel >= numChannels())
        return;
    // The press has already replaced the selection. The saved one comes back, if it still fits the
    // pattern, so that the menu's cut and copy apply to what was selected before.
    PatternEditor::Selection& selection = patternEditor->getSelection();
    if (selection.copyValid && PatternEditorTools::hasValidSelection(pattern, selection.startCopy, selection.endCopy,
                                                                     numChannels()))
        selection.restore();
    // Keeps the release from being taken as a click, which would move the cursor and clear the
    // selection just restored.
    hasPressedPosition = false;
    invokeMenu(channel, p);
}

// On a heading the press only arms the mute, which handleRightUp carries out; on a cell the menu
// opens at once. The heading is looked up before the test for negative y, because headings lie
// above the cells.
void PatternEditorControl::handleRightDown(const KwPoint& p)
{
    headingChannel = -1;
    headingClickMode = 1;
    const KwPoint cell = toCellPoint(p);
    if (cell.x < 0)
        return;
    const kw_int32 heading = pointInChannelHeading(cell);
    if (heading != -1) {
        headingChannel = heading;
        return;
    }
    if (cell.y < 0)
        return;
    const kw_int32 channel = firstVisibleChannel + cell.x / channelWidth;
    if (channel < numChannels())
        invokeMenu(channel, p);
}

// Mutes or unmutes only when the button is released on the heading where it was pressed and no
// left click changed the mode meanwhile. Pressing on channel 2 and releasing on channel 3 changes
// nothing.
void PatternEditorControl::handleRightUp(const KwPoint& p)
{
    const KwPoint cell = toCellPoint(p);
    if (cell.x >= 0 && headingChannel != -1) {
        const kw_int32 heading = pointInChannelHeading(cell);
        if (heading == headingChannel && headingClickMode == 1) {
            headingChannel = -1;
            menuChannel = heading;
            executeMenuCommand(MenuMuteChannel);
            menuChannel = -1;
            lastMenuChannel = -1;
            repaint();
            return;
        }
    }
    menuChannel = -1;
    headingChannel = -1;
    repaint();
}

// ---------------------------------------------------------------------------
// Keys

void PatternEditorControl::handleKeyPress(KwEvent* event)
{
    const KwKeyData key = event->getKey();
    // Keys scroll the cursor into view unless something below clears this flag, as modifier keys,
    // octave keys and copying do.
    assureVisibleRequested = true;
    repaintRequested = false;

    const bool navigation = isNavigationKey(key.keyCode);
    bool anchoredWithArrow = false;
    PatternEditor::Selection& selection = patternEditor->getSelection();

    // The modifiers must match exactly. Pressing the modifier armed the anchor; the first
    // navigation key uses it up and puts both corners on the cursor before it moves, so later keys
    // extend from there.
    if (navigation && static_cast<kw_uint32>(getKeyModifier()) == static_cast<kw_uint32>(selectionModifier) &&
        selectionAnchorPending) {
        selectionAnchorPending = false;
        selection.start = selection.end = cursor();
        anchoredWithArrow = isArrowKey(key.keyCode);
    }

    const kw_uint32 modifierKey = modifierOfKey(key.keyCode);
    if (modifierKey != 0) {
        assureVisibleRequested = false;
        if (selectionModifier & modifierKey)
            selectionAnchorPending = true;
    } else {
        // The order matters: a scan-code binding wins over a key binding, and note entry sees only
        // keys that neither table took.
        if (!executeBinding(scanTable, key.scanCode) && !executeBinding(keyTable, key.keyCode))
            handleKeyDown(key.keyCode, key.scanCode, key.character);
        // A handler may have detached the model (undo never does, but the
        // application may answer a notification by switching documents).
        if (!hasPattern())
            return;
        if (navigation) {
            const kw_uint32 held = static_cast<kw_uint32>(getKeyModifier());
            // Fetched again because the handler may have led to another editor being set, and the
            // reference taken above would then belong to the old one.
            PatternEditor::Selection& s = patternEditor->getSelection();
            if (held == static_cast<kw_uint32>(selectionModifier) && !selectionAnchorPending && !anchoredWithArrow)
                s.end = cursor();
            else if (held == (ModAlt | ModShift) && validCorner(s.start))
                s.end = cursor();
        }
    }

    if (assureVisibleRequested) {
        assureCursorVisible(true, true);
        repaint();
    } else if (repaintRequested) {
        repaint();
    }
}

// Releasing the modifier disarms an anchor that no navigation key has used, and the existing
// selection stays as it is.
void PatternEditorControl::handleKeyRelease(KwEvent* event)
{
    const kw_uint32 modifierKey = modifierOfKey(event->getKey().keyCode);
    if (modifierKey != 0 && (selectionModifier & modifierKey))
        selectionAnchorPending = false;
}

// ---------------------------------------------------------------------------
// The context menu

void PatternEditorControl::updateMenuStates()
{
    KwMenu* menu = contextMenu->getMenu();
    const bool selected = hasValidSelection();
    const bool clipboardEmpty = PatternEditor::ClipBoard::getInstance(PatternEditor::ClipBoardTypeSelection)->isEmpty();
    auto state = [](bool disabled) { return disabled ? static_cast<kw_uint32>(KwMenu::StateDisabled) : 0u; };
    menu->setState(MenuCut, state(!selected));
    menu->setState(MenuCopy, state(!selected));
    menu->setState(MenuPaste, state(clipboardEmpty));
    menu->setState(MenuPorousPaste, state(clipboardEmpty));
    menu->setState(MenuUndo, state(!patternEditor->canUndo()));
    menu->setState(MenuRedo, state(!patternEditor->canRedo()));
    // Depends on menuChannel, which is why invokeMenu sets the channel before it calls this. A
    // channel cannot be swapped with itself.
    menu->setState(MenuSwapChannels, state(cursor().channel == menuChannel));
}

void PatternEditorControl::invokeMenu(kw_int32 channel, const KwPoint& at)
{
    if (!hasPattern() || screen == nullptr)
        return;
    menuChannel = channel;
    contextMenu->setLocation(at);
    updateMenuStates();
    screen->setContextMenuControl(contextMenu, true);
}

void PatternEditorControl::executeMenuCommand(kw_int32 commandId)
{
    if (!hasPattern())
        return;
    // Guards the index into muteChannels. The channel comes from menuChannel, so callers outside
    // the menu, such as the heading clicks, set that first.
    const bool channelValid = menuChannel >= 0 && menuChannel < NumChannelFlags;
    switch (commandId) {
    case MenuCut: eventKeyCharBinding_Cut(); break;
    case MenuCopy: eventKeyCharBinding_Copy(); break;
    case MenuPaste: eventKeyCharBinding_Paste(); break;
    case MenuPorousPaste: eventKeyCharBinding_TransparentPaste(); break;
    case MenuMarkAll: eventKeyCharBinding_SelectAll(); break;
    case MenuUndo: patternEditor->undo(); break;
    case MenuRedo: patternEditor->redo(); break;
    case MenuMuteChannel:
        if (channelValid) {
            muteChannels[menuChannel] = muteChannels[menuChannel] ? 0 : 1;
            sendMuteTable();
        }
        break;
    case MenuSoloChannel:
        if (channelValid) {
            // Solo is stored as plain mute flags, all set but one. Earlier mutes are therefore not
            // remembered, and leaving solo unmutes every channel.
            std::memset(muteChannels, 1, sizeof(muteChannels));
            muteChannels[menuChannel] = 0;
            sendMuteTable();
        }
        break;
    case MenuUnmuteAll: unmuteAll(); break;
    case MenuMarkChannel: markChannel(menuChannel, true); break;
    case MenuSwapChannels: patternEditor->swapChannels(cursor().channel, menuChannel); break;
    default: break;
    }
    // A command chosen in the open menu ends that menu's hold on the channel. Clearing
    // lastMenuChannel as well lets the next click on the same heading open the menu again.
    if (screen != nullptr && screen->hasContextMenu(contextMenu)) {
        menuChannel = -1;
        lastMenuChannel = -1;
    }
}

void PatternEditorControl::handleMenuClosed(KwEvent* event)
{
    MetaData meta;
    std::memcpy(&meta, event->getDataPtr(), std::min<size_t>(sizeof(meta), event->getDataSize()));
    // meta holds the point and the event that closed the menu. A point outside the grid counts as
    // no heading.
    const kw_int32 heading = hit(meta.point) ? pointInChannelHeading(toCellPoint(meta.point)) : -1;
    if (heading != -1 && heading != menuChannel) {
        // A click on another heading opens that heading's menu.
        KwEvent click(static_cast<EEventDescriptor>(meta.id), &meta.point, sizeof(meta.point));
        dispatchEvent(&click);
        // Leaves before menuChannel is cleared, since it may now belong to the menu that the click
        // has just opened.
        return;
    }
    menuChannel = -1;
    if (screen != nullptr)
        screen->paintControl(this, false);
}

// ---------------------------------------------------------------------------
// The grid as listener of its scroll bars and menu

kw_int32 PatternEditorControl::handleEvent(KwObject* sender, KwEvent* event)
{
    if (!hasPattern() || font == nullptr)
        return 0;
    if (sender == contextMenu) {
        // The menu passes on every event it sees; only these two are ours.
        if (event->getID() == evCommand)
            executeMenuCommand(event->getInt());
        else if (event->getID() == evContextMenuClosed)
            handleMenuClosed(event);
        return 0;
    }
    for (KwScrollbar* bar : {leftScrollbar, rightScrollbar, topScrollbar, bottomScrollbar})
        if (sender == bar)
            handleScrollbarEvent(bar, event);
    return 0;
}

void PatternEditorControl::handleScrollbarEvent(KwScrollbar* bar, KwEvent* event)
{
    const EEventDescriptor id = event->getID();
    if (id != evScrollMoved && id != evScrollBack && id != evScrollForward)
        return;
    const kw_int32 rows = numRows();
    const kw_int32 channels = numChannels();
    const kw_int32 visibleRows = getNumVisibleRows();
    const kw_int32 visibleChannels = getNumVisibleChannels();
    // The bar position runs from 0 to 65536 and becomes a fraction. With 64 rows, 20 of them
    // visible, and position 32768, the first visible row is 44 * 0.5 = 22; in the centred mode the
    // cursor goes to 63 * 0.5, truncated to 31.
    const float f = static_cast<float>(bar->getBarPosition()) / 65536.0f;
    const bool centred = scrollMode == ScrollModeAlwaysCentered;

    auto verticalBars = [&]() { adjustVerticalScrollBarPositions(firstVisibleRow); };

    if (bar == leftScrollbar || bar == rightScrollbar) {
        switch (id) {
        case evScrollForward:
            if (centred) {
                scrollCursorDown();
                assureCursorVisible(true, false);
            } else {
                if (visibleRows + firstVisibleRow < rows)
                    firstVisibleRow++;
                verticalBars();
            }
            break;
        case evScrollBack:
            if (centred) {
                scrollCursorUp();
                assureCursorVisible(true, false);
            } else {
                if (firstVisibleRow != 0)
                    firstVisibleRow--;
                verticalBars();
            }
            break;
        default:
            if (centred) {
                patternEditor->setCursorRow(static_cast<kw_int32>(static_cast<float>(rows - 1) * f));
                assureCursorVisible(true, false);
            } else {
                firstVisibleRow = static_cast<kw_int32>(static_cast<float>(rows - visibleRows) * f);
                // Both vertical bars take the raw position, not one worked out from the row, so
                // the dragged bar does not snap to whole rows.
                leftScrollbar->setBarPosition(bar->getBarPosition(), false);
                rightScrollbar->setBarPosition(bar->getBarPosition(), false);
            }
            break;
        }
    } else {
        switch (id) {
        case evScrollBack:
            if (firstVisibleChannel != 0)
                firstVisibleChannel--;
            break;
        case evScrollForward:
            if (visibleChannels + firstVisibleChannel < channels)
                firstVisibleChannel++;
            break;
        default:
            // A pattern narrower than the view gives 0 here and not a negative channel. With 32
            // channels, 8 of them visible, and position 16384, the result is 24 * 0.25 = 6.
            firstVisibleChannel =
                static_cast<kw_int32>(static_cast<float>(std::max(0, channels - visibleChannels)) * f);
            break;
        }
        adjustHorizontalScrollBarPositions(firstVisibleChannel);
    }

    if (scrollMode == ScrollModeToCenter &&
        (leftScrollbar->getBarPosition() == 65536 || rightScrollbar->getBarPosition() == 65536) &&
        visibleRows + firstVisibleRow <= rows)
        firstVisibleRow++;
    repaint();
}
