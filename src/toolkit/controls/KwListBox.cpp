/*
 * Shows rows of text in one font, scrolls them with two bars of its own and lets a row be edited
 * in place. Mouse and keyboard events enter through dispatchEvent and change four shared values:
 * selection, editCursor, firstVisibleRow and firstVisibleColumn. An editCursor of -1 means that no
 * edit is running; during one, editBackup holds the text from before it. After a change of
 * content, font or size, adjustScrollbars decides which bars show and how much room is left, and
 * assureCursorVisible then scrolls within that room. The bars report back through handleEvent,
 * which keys, wheel and drags also use by way of scrollStep.
 */
#include "controls/KwListBox.h"

#include "controls/KwButton.h"
#include "fonts/KwFont.h"
#include "graphics/KwGraphicsAbstract.h"
#include "core/KwScreen.h"
#include "controls/KwScrollbar.h"
#include "core/KwTools.h"
#include "core/KwUIConfig.h"

namespace {

kw_int32 maxOf(kw_int32 a, kw_int32 b)
{
    return a > b ? a : b;
}

kw_int32 minOf(kw_int32 a, kw_int32 b)
{
    return a < b ? a : b;
}

// Rectangles that do not overlap give an inverted result: 0 to 10 and 20 to 30 yield x1 = 20 and
// x2 = 10.
KwRect intersect(const KwRect& a, const KwRect& b)
{
    return KwRect(maxOf(a.x1, b.x1), maxOf(a.y1, b.y1), minOf(a.x2, b.x2), minOf(a.y2, b.y2));
}

// 16.16 fraction of a float ratio, kept in range.
kw_int32 fraction(float ratio)
{
    const float v = ratio * 65536.0f;
    // Written as a negation so that NaN also ends up as 0 and never reaches the cast.
    if (!(v > 0.0f))
        return 0;
    return v >= 65536.0f ? 65536 : static_cast<kw_int32>(v);
}

} // namespace

KwListBox::KwListBox(kw_int32 controlId, KwScreen* parentScreen, EventListenerInterface* listener,
                     const KwPoint& loc, const KwSize& sz, bool hasBorder, bool isEditable, bool isScrollable,
                     bool keepsSelection)
    : KwControl(controlId, parentScreen, listener, loc, sz),
      border(hasBorder),
      frameColor(&KwUIConfig::color(KwUIConfig::ColorListBoxBorder)),
      backgroundColor(&KwUIConfig::color(KwUIConfig::ColorListBoxBackground)),
      textColor(&KwUIConfig::color(KwUIConfig::ColorStaticText)),
      editable(isEditable),
      scrollable(isScrollable),
      autoHideVerticalBar(true),
      autoHideHorizontalBar(true),
      showRowNumbers(false),
      rowNumberBase(1),
      keepSelection(keepsSelection),
      showSelection(true),
      selectionInNumbersOnly(false),
      acceptsFocus(true),
      dimUnfocusedSelection(true),
      centreSelection(false),
      scrollMovesSelection(false),
      singleClickEdit(false),
      rightButtonSelects(false),
      items(16, true),
      firstVisibleRow(0),
      firstVisibleColumn(0),
      selection(keepsSelection ? 0 : -1),
      editCursor(-1),
      maxEditLength(-1),
      blinkCounter(0),
      caretShown(false),
      visibleHeight(0),
      visibleWidth(0),
      background(nullptr),
      horizontalBar(nullptr),
      verticalBar(nullptr),
      capturedBar(nullptr),
      leftCaptured(false),
      rightCaptured(false),
      leftPressed(false),
      rightPressed(false),
      font(KwFont::getFont(KwFont::FONT_SYSTEM)),
      editBackup(nullptr),
      savedFirstVisibleRow(0),
      savedFirstVisibleColumn(0),
      savedSelection(0),
      colorQueryListener(nullptr),
      longestItem(0),
      longestItemStale(false)
{
    // Creates the bars that adjustScrollbars dereferences, so it has to come first.
    initialize();
    adjustScrollbars();
}

KwListBox::~KwListBox()
{
    deleteParts();
    delete editBackup;
}

// Places the parts from the present location and size. The background is inset by one pixel
// because a button draws its frame one pixel outside itself, which puts that frame on the list's
// edge.
void KwListBox::initialize()
{
    const kw_int32 x = location.x, y = location.y, w = size.width, h = size.height;
    background = new KwButton(0, screen, nullptr, KwPoint(x + 1, y + 1), KwSize(w - 2, h - 2), border, false, true);
    background->setColor(*backgroundColor);
    background->setInvertShading(true);
    // The vertical bar takes the full height and the horizontal one stops 10 pixels short, which
    // leaves the corner to the vertical bar. Both get this list as listener and so report to
    // handleEvent.
    verticalBar = new KwScrollbar(0, screen, this, KwPoint(x + w - 10, y), h, false);
    horizontalBar = new KwScrollbar(0, screen, this, KwPoint(x, y + h - 10), w - 10, true);
    verticalBar->show(!autoHideVerticalBar);
    horizontalBar->show(!autoHideHorizontalBar);
}

// capturedBar points at one of the two bars, so it is cleared with them, along with the capture
// flags. A bar drag in progress ends here.
void KwListBox::deleteParts()
{
    delete background;
    delete verticalBar;
    delete horizontalBar;
    background = nullptr;
    verticalBar = horizontalBar = capturedBar = nullptr;
    leftCaptured = rightCaptured = false;
}

kw_int32 KwListBox::charWidth() const
{
    return static_cast<kw_int32>(font->getCharWidth());
}

kw_int32 KwListBox::charHeight() const
{
    return static_cast<kw_int32>(font->getCharHeight());
}

// Row numbers are hexadecimal and as wide as the last one: 16 rows counted from 1 end at 10 hex,
// which takes two digits. The test for zero covers an empty list numbered from 0, where last is
// -1.
kw_int32 KwListBox::rowDigits() const
{
    const kw_int32 last = rowNumberBase + items.size() - 1;
    return KwTools::getHexNumDigits(last > 0 ? static_cast<kw_uint32>(last) : 0);
}

// Where the text starts, from the left edge. Two digits of 8 pixels give 16 + 7 = 23; without row
// numbers it is 2.
kw_int32 KwListBox::textOffset() const
{
    return showRowNumbers ? rowDigits() * charWidth() + 7 : 2;
}

kw_int32 KwListBox::getItemHeight() const
{
    return charHeight();
}

// Counts whole rows only: 105 pixels with rows of 10 give 10.
kw_int32 KwListBox::getNumVisibleItems() const
{
    return visibleHeight / charHeight();
}

KwRect KwListBox::getVisibleRect() const
{
    return KwRect(location.x, location.y, location.x + visibleWidth, location.y + visibleHeight);
}

// The longest length is cached. Adding text can only raise it, so addItem and handleCharacter take
// the maximum; replacing or deleting may shorten the longest row, so those paths set
// longestItemStale and the scan runs here. An editable list gets one more column for the cursor
// behind the last character.
kw_int32 KwListBox::getMaxWidth() const
{
    if (longestItemStale) {
        longestItem = 0;
        for (kw_int32 i = 0; i < items.size(); i++)
            longestItem = maxOf(longestItem, static_cast<kw_int32>(items.get(i)->length()));
        longestItemStale = false;
    }
    return longestItem + (editable ? 1 : 0);
}

kw_int32 KwListBox::selectedLength() const
{
    const KwString* item = getItem(selection);
    return item != nullptr ? static_cast<kw_int32>(item->length()) : 0;
}

void KwListBox::repaint()
{
    if (screen != nullptr)
        screen->paintControl(this, true);
}

// Returns 0 without a listener, so callers need not check for one.
kw_int32 KwListBox::raiseInt(EEventDescriptor id, kw_int32 value)
{
    KwEvent event(id, &value, sizeof(value));
    return eventListener != nullptr ? eventListener->handleEvent(this, &event) : 0;
}

// During evSelectionChanging the old selection is still in place; evSelectionChanged follows once
// the new one is set. The listener may change the items in either call, so a caller must look the
// item up again afterwards.
void KwListBox::moveSelection(kw_int32 index)
{
    raiseInt(evSelectionChanging, index);
    selection = index;
    raiseInt(evSelectionChanged, selection);
}

// Derives the room for text from the bars' visibility flags, so it has to run again after each
// change to them. A list 200 wide with a vertical bar and two digits of 8 pixels keeps 200 - 10 -
// 21 = 169. Where a bar is hidden, the border costs one pixel instead.
void KwListBox::calcVisible()
{
    const bool hShown = horizontalBar->isOwnFlagVisible() && scrollable;
    const bool vShown = verticalBar->isOwnFlagVisible() && scrollable;
    visibleHeight = hShown ? size.height - 10 : size.height;
    visibleWidth = vShown ? size.width - 10 : size.width;
    if (border) {
        if (!horizontalBar->isOwnFlagVisible())
            visibleHeight--;
        if (!verticalBar->isOwnFlagVisible())
            visibleWidth--;
    }
    if (showRowNumbers)
        visibleWidth -= 5 + rowDigits() * charWidth();
}

void KwListBox::adjustScrollbars()
{
    if (!scrollable) {
        calcVisible();
        return;
    }
    // Start from the hidden state, or a bar shown for earlier content would take room and could
    // keep itself needed.
    verticalBar->show(!autoHideVerticalBar);
    horizontalBar->show(!autoHideHorizontalBar);
    calcVisible();
    const kw_int32 count = items.size();
    // An empty list needs no bars, and the bar size below would divide by zero.
    if (count == 0)
        return;

    const kw_int32 cw = charWidth(), h = charHeight();
    const kw_int32 contentWidth = getMaxWidth();
    // Each bar takes 10 pixels from the other direction and may make the second bar necessary.
    // Without a border, 10 rows of 10 pixels fit a height of 100, but a horizontal bar leaves room
    // for 9, so the vertical bar has to appear too. Hence the second test after calcVisible.
    if (visibleHeight / h < count) {
        verticalBar->show(true);
        calcVisible();
        if (visibleWidth < contentWidth * cw) {
            horizontalBar->show(true);
            calcVisible();
        }
    } else if (visibleWidth < contentWidth * cw) {
        horizontalBar->show(true);
        calcVisible();
        if (visibleHeight / h < count) {
            verticalBar->show(true);
            calcVisible();
        }
    }

    if (verticalBar->isOwnFlagVisible())
        verticalBar->setSize(static_cast<kw_uint32>(size.height));
    if (horizontalBar->isOwnFlagVisible())
        horizontalBar->setSize(
            static_cast<kw_uint32>(verticalBar->isOwnFlagVisible() ? size.width - 10 : size.width));

    // The share of the content in view: 50 visible pixels of 20 rows at 10 pixels are a quarter,
    // or 16384. Content smaller than the view is held at 65536 by fraction.
    verticalBar->setBarSize(fraction(static_cast<float>(visibleHeight) / static_cast<float>(h * count)));
    if (contentWidth > 0)
        horizontalBar->setBarSize(fraction(static_cast<float>(visibleWidth) / static_cast<float>(contentWidth * cw)));
}

// Maps the scroll offsets onto the bars' range of 0 to 65536. With 30 rows and 10 in view the last
// start row is 20, so start row 5 puts the bar at a quarter. If nothing is hidden the position is
// 0, which also avoids a division by zero.
void KwListBox::adjustScrollbarPositions()
{
    const kw_int32 count = items.size();
    const kw_int32 rows = getNumVisibleItems();
    kw_int32 v = 0;
    if (count - rows > 0)
        v = fraction(firstVisibleRow * (1.0f / static_cast<float>(count - rows)));
    verticalBar->setBarPosition(v, false);

    const kw_int32 hiddenColumns = getMaxWidth() - visibleWidth / charWidth();
    kw_int32 hpos = 0;
    if (hiddenColumns > 0)
        hpos = fraction(firstVisibleColumn * (1.0f / static_cast<float>(hiddenColumns)));
    horizontalBar->setBarPosition(hpos, false);
}

// Scrolls as little as the rules below allow and then moves the bars to match. Row and column are
// handled apart, and an index of -1 leaves its direction alone.
void KwListBox::assureCursorVisible()
{
    const kw_int32 count = items.size();
    const kw_int32 h = charHeight(), cw = charWidth();
    if (selection >= 0) {
        if (centreSelection) {
            // Half a view above the selection: row 20 with 100 pixels and rows of 10 starts the
            // view at 15.
            firstVisibleRow = maxOf(0, selection - (visibleHeight / 2) / h);
        } else {
            // With a height of 100 and rows of 10, limit is 89 and k is 8. Row 20 seen from start
            // row 0 lies at 200, past the limit, so the view starts at 12. A selection above the
            // view becomes its first row, unless too few rows follow it to fill the view.
            const kw_int32 limit = visibleHeight - 1 - h;
            const kw_int32 k = limit / h;
            if (selection < firstVisibleRow)
                firstVisibleRow = selection + k < count ? selection : maxOf(0, selection - k);
            else if ((selection - firstVisibleRow) * h >= limit)
                firstVisibleRow = maxOf(0, selection - k);
        }
    }
    if (editCursor >= 0) {
        const kw_int32 limit = visibleWidth - cw;
        const kw_int32 q = limit / cw;
        // The same idea for columns. With 100 pixels and characters of 8, limit is 92 and q is 11;
        // a cursor at column 15 in a content of 21 columns starts the view at 4, which puts the
        // cursor at pixel 88.
        if (!(firstVisibleColumn < editCursor && (editCursor - firstVisibleColumn) * cw < limit))
            firstVisibleColumn = q + editCursor < getMaxWidth() ? editCursor : maxOf(0, editCursor - q);
    }
    adjustScrollbarPositions();
}

void KwListBox::addItem(const KwString& text)
{
    items.add(new KwString(text));
    longestItem = maxOf(longestItem, static_cast<kw_int32>(text.length()));
    adjustScrollbars();
}

void KwListBox::updateItem(kw_int32 index, const KwString& text)
{
    KwString* item = items.get(index);
    if (item != nullptr) {
        *item = text;
        // The old text may have been the longest. The bars are not adjusted here.
        longestItemStale = true;
    }
}

const KwString* KwListBox::getItem(kw_int32 index) const
{
    return items.get(index);
}

// Drops a running edit without reporting it, as the row it belongs to is gone.
void KwListBox::clear()
{
    items.removeAll();
    longestItem = 0;
    longestItemStale = false;
    editCursor = -1;
    delete editBackup;
    editBackup = nullptr;
    selection = keepSelection ? 0 : -1;
    firstVisibleRow = 0;
    firstVisibleColumn = 0;
    adjustScrollbars();
    // adjustScrollbars returns early for an empty list and does not set positions, so the bars are
    // reset by hand.
    verticalBar->setBarPosition(0, false);
    horizontalBar->setBarPosition(0, false);
}

// Clamps the index to -1 up to the last row, so an empty list always ends at -1. Unlike
// moveSelection it sends no selection events.
void KwListBox::setSelectedIndex(kw_int32 index, bool adjustStart, bool assureVisible)
{
    if (index < -1)
        index = -1;
    const kw_int32 target = index < items.size() ? index : items.size() - 1;
    // An edit belongs to its row and ends there, as a click on another row
    // ends it: carried along, it would compare the new row with the old
    // row's text and report the wrong item.
    if (editCursor >= 0 && target != selection)
        commitChanges();
    // Has to follow commitChanges, which works on the old row and clears the selection when
    // keepSelection is off.
    selection = target;
    if (adjustStart)
        firstVisibleRow = selection >= 0 ? selection : 0;
    if (assureVisible)
        assureCursorVisible();
}

// Takes the first row with this text. Without a match nothing changes.
void KwListBox::setSelectedIndexByItem(const KwString& text, bool adjustStart)
{
    for (kw_int32 i = 0; i < items.size(); i++) {
        if (*items.get(i) == text) {
            selection = i;
            if (adjustStart)
                firstVisibleRow = i;
            assureCursorVisible();
            return;
        }
    }
}

void KwListBox::setShowIndex(bool show)
{
    showRowNumbers = show;
    calcVisible();
}

void KwListBox::setFont(KwFont* newFont)
{
    if (newFont == nullptr)
        return;
    font = newFont;
    adjustScrollbars();
    assureCursorVisible();
}

void KwListBox::saveState()
{
    savedFirstVisibleRow = firstVisibleRow;
    savedFirstVisibleColumn = firstVisibleColumn;
    savedSelection = selection;
}

// The list may have shrunk since saveState: offsets beyond the content are not taken over, and a
// selection past the end becomes the last row.
void KwListBox::restoreState(bool assureVisible)
{
    const kw_int32 count = items.size();
    if (savedFirstVisibleRow < count)
        firstVisibleRow = savedFirstVisibleRow;
    if (savedFirstVisibleColumn < getMaxWidth())
        firstVisibleColumn = savedFirstVisibleColumn;
    selection = savedSelection < count ? savedSelection : count - 1;
    if (selection < 0 && keepSelection && count > 0)
        selection = 0;
    adjustScrollbarPositions();
    // A hidden bar means that everything fits, so the view goes back to the start in that
    // direction.
    if (!verticalBar->isOwnFlagVisible())
        firstVisibleRow = 0;
    if (!horizontalBar->isOwnFlagVisible())
        firstVisibleColumn = 0;
    if (assureVisible)
        assureCursorVisible();
}

// Ends the edit and sends evContentUpdated only if the text differs from the backup. Does nothing
// when no edit is running.
void KwListBox::commitChanges()
{
    KwString* item = items.get(selection);
    if (item == nullptr || editCursor < 0)
        return;
    const bool changed = editBackup != nullptr && *editBackup != *item;
    // The edit is over before the listener hears of it, so that a listener
    // committing again does not report twice.
    editCursor = -1;
    delete editBackup;
    editBackup = nullptr;
    if (changed && eventListener != nullptr) {
        // The event's data is the address of a KwString pointer, so the listener has to
        // dereference twice to reach the text.
        KwString* text = item;
        KwEvent event(evContentUpdated, &text, sizeof(text));
        eventListener->handleEvent(this, &event);
    }
    // Callers that want a row selected afterwards have to set it after this call.
    if (!keepSelection)
        selection = -1;
}

// Puts the old text back without an event. The selection stays, unlike after commitChanges.
void KwListBox::discardChanges()
{
    editCursor = -1;
    if (editBackup != nullptr) {
        updateItem(selection, *editBackup);
        delete editBackup;
        editBackup = nullptr;
    }
}

void KwListBox::placeCursorAtEnd()
{
    if (items.get(selection) != nullptr) {
        editCursor = selectedLength();
        return;
    }
    if (items.size() == 0)
        return;
    selection = 0;
    editCursor = selectedLength();
    delete editBackup;
    editBackup = new KwString(*items.get(0));
}

// Always starts an edit on row 0. The copy is what commitChanges compares with and discardChanges
// restores; an empty list gets no cursor.
void KwListBox::placeCursorAtStart()
{
    if (items.size() == 0)
        return;
    selection = 0;
    editCursor = 0;
    delete editBackup;
    editBackup = new KwString(*items.get(0));
}

// A click that holds a scroll bar does not count as taking the focus, nor does one on an empty
// list.
bool KwListBox::gainedFocusByMouse() const
{
    return acceptsFocus && capturedBar == nullptr && items.size() > 0;
}

// The parts get their place when they are constructed, so a move or resize creates them anew.
// location and size must be set before the call, and bar pointers taken earlier are invalid after
// it.
void KwListBox::rebuildParts()
{
    deleteParts();
    initialize();
    adjustScrollbars();
    assureCursorVisible();
}

void KwListBox::setSize(const KwSize& s)
{
    size = s;
    rebuildParts();
}

void KwListBox::setLocation(const KwPoint& p)
{
    location = p;
    rebuildParts();
}

void KwListBox::paint(KwGraphicsAbstract* g)
{
    if (!isVisible())
        return;
    const kw_int32 x = location.x, y = location.y, w = size.width, h = size.height;
    const kw_int32 ih = charHeight(), cw = charWidth();
    const kw_int32 digits = rowDigits();
    const kw_int32 offset = textOffset();

    background->paint(g);
    if (border)
        drawBorder(g, *frameColor);

    const KwRect clip(x, y, x + w - 2, y + h - 2);
    g->setRect(clip);
    g->validateRect();
    g->setFont(font);
    g->setColor(*textColor);

    const kw_int32 selectionWidth = selectionInNumbersOnly ? digits * cw + 5 : w - 2;
    const KwRect textArea(x + offset, y + 2, x + w - 2, y + h - 2);
    kw_int32 rowY = y + 2;
    // The test uses the top of the row, so a last row that fits only in part is still drawn and
    // then cut by the clip area.
    for (kw_int32 i = firstVisibleRow; i < items.size() && rowY < y + h; i++, rowY += ih) {
        if (i < 0)
            continue;
        if (i == selection && showSelection) {
            // The highlight is limited to the clip area, which is set back right after the fill so
            // that later drawing is not confined to this one row.
            g->setRect(intersect(g->getRect(), KwRect(x + 2, rowY, x + selectionWidth, rowY + ih)));
            g->validateRect();
            const KwColor& dim = KwUIConfig::color(KwUIConfig::ColorGrayedOutSelection);
            if (!hasFocus && dimUnfocusedSelection)
                g->setColor(KwColor(dim.r / 2, dim.g / 2, dim.b / 2));
            else
                g->setColor(KwUIConfig::color(KwUIConfig::ColorSelection));
            g->fill();
            g->setColor(*textColor);
            g->setRect(clip);
            g->validateRect();
        }
        if (showRowNumbers) {
            char number[16];
            KwTools::convertToHex(number, static_cast<kw_uint32>(i + rowNumberBase), static_cast<kw_uint32>(digits));
            g->drawString(number, x + 2, rowY);
        }
        // Keeps text that is scrolled to the left out of the row number column.
        g->setRect(textArea);
        g->validateRect();
        // The cursor shows for 20 ticks and is hidden for 20. Input resets the counter to 0, so it
        // is visible right after a key press.
        if (editCursor >= 0 && i == selection && blinkCounter % 40 < 20) {
            KwColor caret;
            if (hasFocus) {
                caret = KwUIConfig::color(KwUIConfig::ColorSelection);
                if (keepSelection)
                    caret = KwColor(static_cast<kw_int32>(caret.r * 0.65f), static_cast<kw_int32>(caret.g * 0.65f),
                                    static_cast<kw_int32>(caret.b * 0.65f));
            } else {
                caret = KwUIConfig::color(KwUIConfig::ColorGrayedOutSelection);
            }
            g->setColor(caret);
            // With an offset of 2, cursor column 5, start column 3 and characters of 8 pixels, the
            // cursor is drawn at x + 2 + 16. It comes before the text, so the character on it
            // stays readable.
            const kw_int32 caretX = x + offset + (editCursor - firstVisibleColumn) * cw;
            for (kw_int32 k = 0; k < 8; k++)
                g->drawVLine(rowY, rowY + ih, caretX + k);
            g->setColor(*textColor);
        }
        if (colorQueryListener != nullptr)
            g->setColor(colorQueryListener->getColor(static_cast<kw_uint32>(i), *this));
        else
            g->setColor(*textColor);
        // The whole string is drawn from a start moved to the left, and the text area cuts off the
        // hidden columns.
        g->drawString(items.get(i)->getStrBuffer(), x + offset - firstVisibleColumn * cw, rowY);
        g->setRect(clip);
        g->validateRect();
    }

    // The separator and the bars reach into the edge that the row clip leaves out, so the area is
    // widened first.
    g->setRect(KwRect(x, y, x + w, y + h - 1));
    g->validateRect();
    if (showRowNumbers) {
        // Light, plain and dark lines fill the last three pixels of the text offset, between the
        // numbers and the text.
        const kw_int32 s = x + offset;
        g->setColor(frameColor->scaled(87163));
        g->drawVLine(y + 1, y + h - 1, s - 3);
        g->setColor(*frameColor);
        g->drawVLine(y, y + h, s - 2);
        g->setColor(KwColor(frameColor->r / 2, frameColor->g / 2, frameColor->b / 2));
        g->drawVLine(y + 1, y + h - 1, s - 1);
    }

    horizontalBar->paint(g);
    verticalBar->paint(g);
}

// Acts as if the bar itself had sent the event. handleEvent ignores hidden bars, so this does
// nothing when there is nothing to scroll that way.
void KwListBox::scrollStep(KwScrollbar* bar, EEventDescriptor id)
{
    KwEvent step(id);
    handleEvent(bar, &step);
}

kw_int32 KwListBox::handleEvent(KwObject* sender, KwEvent* event)
{
    // Comparing the sender with the two bars first is what makes the cast valid.
    if ((sender != verticalBar && sender != horizontalBar) || !static_cast<KwScrollbar*>(sender)->isVisible())
        return 0;
    const kw_int32 count = items.size();
    const kw_int32 rows = getNumVisibleItems();
    const EEventDescriptor id = event->getID();
    if (sender == verticalBar) {
        if (id == evScrollForward || id == evScrollBack) {
            // In this mode the bar steps the selection, with its events, and the view follows.
            // Otherwise only the view moves, and it stops once the last row is in view.
            if (scrollMovesSelection) {
                kw_int32 next = selection;
                if (id == evScrollForward && selection < count - 1)
                    next = selection + 1;
                else if (id == evScrollBack && selection > 0)
                    next = selection - 1;
                if (next != selection)
                    moveSelection(next);
                assureCursorVisible();
            } else {
                if (id == evScrollForward && rows + firstVisibleRow < count)
                    firstVisibleRow++;
                else if (id == evScrollBack && firstVisibleRow > 0)
                    firstVisibleRow--;
                adjustScrollbarPositions();
            }
        } else if (id == evScrollMoved) {
            // The reverse of adjustScrollbarPositions: with 30 rows and 10 in view, a bar at a
            // quarter gives row 5. The position is not written back, as rounding to whole rows
            // would shift the bar under the pointer.
            firstVisibleRow = maxOf(0, static_cast<kw_int32>((count - rows) *
                                                             (verticalBar->getBarPosition() * (1.0f / 65536.0f))));
        }
    } else {
        const kw_int32 contentWidth = getMaxWidth();
        const kw_int32 shownColumns = visibleWidth / charWidth();
        if (id == evScrollBack && firstVisibleColumn > 0) {
            firstVisibleColumn--;
            adjustScrollbarPositions();
        } else if (id == evScrollForward && shownColumns + firstVisibleColumn < contentWidth) {
            firstVisibleColumn++;
            adjustScrollbarPositions();
        } else if (id == evScrollMoved) {
            firstVisibleColumn = maxOf(0, static_cast<kw_int32>((contentWidth - shownColumns) *
                                                                (horizontalBar->getBarPosition() * (1.0f / 65536.0f))));
        }
    }
    repaint();
    return 0;
}

// Returns true if the click should go on to activate, which is the case for single click editing,
// and false if it was dealt with here.
bool KwListBox::select(const KwPoint& p)
{
    if (singleClickEdit)
        return true;
    blinkCounter = 0;
    const kw_int32 h = charHeight();
    // Held to the last whole row, so a click on the partly visible strip below it still picks that
    // row: with 100 pixels and rows of 10, a click at 97 counts as 90.
    const kw_int32 relY = minOf(p.y - location.y - 2, visibleHeight - h);
    kw_int32 row = relY / h + firstVisibleRow;
    if (row < 0 || row >= items.size())
        row = -1;
    // A click below the last item must not clear a selection that has to be kept.
    if (row == -1 && keepSelection)
        return false;
    // A click on the selected row sends no selection events. During an edit it only moves the
    // cursor, at most to the end of the text.
    if (row == selection) {
        if (editCursor >= 0) {
            const kw_uint32 column = static_cast<kw_uint32>(p.x - location.x - textOffset()) /
                                         static_cast<kw_uint32>(charWidth()) +
                                     static_cast<kw_uint32>(firstVisibleColumn);
            editCursor = column < static_cast<kw_uint32>(selectedLength()) ? static_cast<kw_int32>(column)
                                                                           : selectedLength();
        }
        repaint();
        return false;
    }
    // The old row's edit is closed while selection still points at it.
    commitChanges();
    if (row != -1)
        moveSelection(row);
    else
        selection = -1;
    editCursor = -1;
    if (centreSelection)
        assureCursorVisible();
    repaint();
    return false;
}

// Reached by a double click, a right click or, through select, a single click. An editable list
// starts an edit at the clicked column; others report evItemActivated with the row.
void KwListBox::activate(const KwPoint& p)
{
    blinkCounter = 0;
    const kw_int32 relX = p.x - location.x - textOffset();
    const kw_int32 relY = p.y - 2 - location.y;
    // A negative relX is the row number column, where nothing is activated.
    if (relX < 0 || relX > visibleWidth || relY < 0 || relY > visibleHeight)
        return;
    const kw_int32 row = relY / charHeight() + firstVisibleRow;
    const bool isItem = row >= 0 && row < items.size();
    if (!editable) {
        if (capturedBar == nullptr && isItem)
            raiseInt(evItemActivated, row);
        return;
    }
    if (!isItem) {
        // A click below the last item ends the edit.
        commitChanges();
        if (!keepSelection)
            selection = -1;
        repaint();
        return;
    }
    const kw_int32 column = relX / charWidth() + firstVisibleColumn;
    // The row is already being edited: moving the cursor is enough, and a new backup would lose
    // the original text.
    if (row == selection && editCursor >= 0) {
        editCursor = minOf(column, selectedLength());
        repaint();
        return;
    }
    commitChanges();
    moveSelection(row);
    if (items.get(selection) == nullptr) {
        // The listener emptied the list meanwhile.
        repaint();
        return;
    }
    editCursor = minOf(column, selectedLength());
    // Copied before the first key arrives, so that the edit can be compared or undone.
    delete editBackup;
    editBackup = new KwString(*items.get(selection));
    repaint();
}

void KwListBox::selectOrActivate(const KwPoint& p)
{
    if (select(p))
        activate(p);
}

// captured belongs to the mouse button that was pressed. A bar that is hit receives the later
// drags and the release, wherever the pointer goes by then.
void KwListBox::pressBars(KwEvent* event, bool& captured, bool otherCaptured)
{
    const KwPoint& p = event->getPoint();
    KwScrollbar* bar = nullptr;
    if (horizontalBar->isVisible() && horizontalBar->hit(p))
        bar = horizontalBar;
    else if (verticalBar->isVisible() && verticalBar->hit(p))
        bar = verticalBar;
    if (bar != nullptr) {
        // One bar at a time: the other mouse button already holds one.
        if (otherCaptured)
            return;
        capturedBar = bar;
        bar->dispatchEvent(event);
        captured = true;
        return;
    }
    if (event->getID() == evLeftDown || rightButtonSelects)
        selectOrActivate(p);
}

void KwListBox::dragOrRepeat(KwEvent* event)
{
    if (capturedBar != nullptr) {
        capturedBar->dispatchEvent(event);
        return;
    }
    const KwPoint& p = event->getPoint();
    // Outside the list each event scrolls one row and then selects near that edge, so holding the
    // button keeps the list moving. The scroll comes first, so the selection is worked out from
    // the new start row.
    if (p.y < location.y) {
        scrollStep(verticalBar, evScrollBack);
        selectOrActivate(KwPoint(p.x, location.y));
    } else if (p.y > location.y + visibleHeight) {
        scrollStep(verticalBar, evScrollForward);
        selectOrActivate(KwPoint(p.x, location.y + visibleHeight - charHeight()));
    } else {
        selectOrActivate(p);
    }
}

// Shared end of the key handlers. The positions are set again after adjustScrollbars, because a
// bar that appeared or vanished changes the visible area that assureCursorVisible worked with.
void KwListBox::commonEnd()
{
    if (editCursor >= 0)
        editCursor = minOf(editCursor, selectedLength());
    assureCursorVisible();
    adjustScrollbars();
    adjustScrollbarPositions();
    repaint();
}

void KwListBox::handleKey(KwEvent* event)
{
    if (capturedBar != nullptr || items.get(selection) == nullptr)
        return;
    // The text may have been replaced by a shorter one since the last key.
    if (editCursor >= 0)
        editCursor = minOf(editCursor, selectedLength());
    blinkCounter = 0;

    const kw_int32 count = items.size();
    const kw_int32 rows = getNumVisibleItems();
    const bool editing = editCursor >= 0;
    const kw_uint16 key = event->getKey().keyCode;
    // Keys that mean nothing in the present state return here, before the view is scrolled or
    // repainted. Home, End, Backspace and Delete need a running edit, Return and Escape an
    // editable list.
    switch (key) {
    case VK_BACK:
    case VK_DELETE:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
        if (!editing && (key == VK_BACK || key == VK_DELETE))
            return;
        break;
    case VK_HOME:
    case VK_END:
        if (!editing)
            return;
        break;
    case VK_RETURN:
    case VK_ESCAPE:
        if (!editable)
            return;
        break;
    default: return;
    }

    // The view may have been scrolled away from the selection by the bars; a key brings it back
    // first.
    assureCursorVisible();
    KwString* item = items.get(selection);
    if (editing) {
        switch (key) {
        case VK_BACK:
            if (editCursor > 0) {
                editCursor--;
                item->deleteAt(static_cast<kw_uint32>(editCursor), 1);
                longestItemStale = true;
            }
            break;
        case VK_DELETE:
            if (editCursor < static_cast<kw_int32>(item->length())) {
                item->deleteAt(static_cast<kw_uint32>(editCursor), 1);
                longestItemStale = true;
            }
            break;
        case VK_LEFT:
            if (editCursor > 0)
                editCursor--;
            break;
        case VK_RIGHT:
            if (editCursor < static_cast<kw_int32>(item->length()))
                editCursor++;
            break;
        case VK_HOME: editCursor = 0; break;
        case VK_END: editCursor = static_cast<kw_int32>(item->length()); break;
        case VK_RETURN: commitChanges(); break;
        case VK_ESCAPE: discardChanges(); break;
        default:
            // Up, Down and the page keys leave the edited row alone.
            break;
        }
    } else {
        kw_int32 next = selection;
        switch (key) {
        case VK_LEFT: scrollStep(horizontalBar, evScrollBack); break;
        case VK_RIGHT: scrollStep(horizontalBar, evScrollForward); break;
        case VK_UP:
            if (selection > 0)
                next = selection - 1;
            break;
        case VK_DOWN:
            if (selection < count - 1)
                next = selection + 1;
            break;
        case VK_PRIOR: next = maxOf(0, selection - rows); break;
        case VK_NEXT:
            // With 100 rows and 10 in view, row 20 goes to 30, which also becomes the first
            // visible row. From 85 the target 95 would leave the view half empty, so both become
            // 90. From 92 the jump would pass the end, so row 99 is selected.
            if (selection + rows < count - 1) {
                next = selection + rows;
                firstVisibleRow = next;
                if (next + rows > count)
                    firstVisibleRow = next = maxOf(0, count - rows);
            } else {
                // A list shorter than its view must not start above its first row.
                firstVisibleRow = maxOf(0, count - 1 - rows);
                next = count - 1;
            }
            break;
        default: break;
        }
        // At the first or last row nothing moves, so no events are sent.
        if (next != selection)
            moveSelection(next);
    }
    commonEnd();
}

void KwListBox::handleCharacter(KwEvent* event)
{
    if (editCursor < 0 || capturedBar != nullptr || items.get(selection) == nullptr)
        return;
    KwString* item = items.get(selection);
    editCursor = minOf(editCursor, static_cast<kw_int32>(item->length()));
    assureCursorVisible();
    // Only the low byte is used, and a zero would end the string, so it is skipped below.
    const char c = static_cast<char>(event->getCharacter() & 0xFF);
    // A maxEditLength of -1 means no limit.
    if (c != '\0' && (maxEditLength == -1 || static_cast<kw_int32>(item->length()) < maxEditLength)) {
        const char text[2] = {c, '\0'};
        item->insertAt(static_cast<kw_uint32>(editCursor), KwString(text));
        longestItem = maxOf(longestItem, static_cast<kw_int32>(item->length()));
        editCursor++;
    }
    commonEnd();
}

kw_int32 KwListBox::dispatchEvent(KwEvent* event)
{
    if (eventListener == nullptr)
        return -1;
    switch (event->getID()) {
    case evLeftDown:
        leftPressed = true;
        pressBars(event, leftCaptured, rightCaptured);
        break;
    case evLeftUp:
        // The bar is let go before it sees the release, so whatever the release sets off already
        // finds the list without a captured bar. If the right button still holds the bar, the bar
        // stays captured.
        leftCaptured = leftPressed = false;
        if (capturedBar != nullptr && !rightCaptured) {
            KwScrollbar* bar = capturedBar;
            capturedBar = nullptr;
            bar->dispatchEvent(event);
        }
        break;
    case evLeftDoubleClick: activate(event->getPoint()); break;
    case evLeftDrag:
    case evLeftRepeat:
        // A drag that began outside this list is ignored.
        if (leftPressed)
            dragOrRepeat(event);
        break;
    case evRightDown:
        rightPressed = true;
        pressBars(event, rightCaptured, leftCaptured);
        break;
    case evRightUp:
        rightCaptured = false;
        if (capturedBar != nullptr && !leftCaptured) {
            KwScrollbar* bar = capturedBar;
            capturedBar = nullptr;
            bar->dispatchEvent(event);
        } else if (rightPressed) {
            // A right click acts on release, and only if the press was made here too.
            rightPressed = false;
            activate(event->getPoint());
        }
        break;
    case evRightDrag:
    case evRightRepeat:
        if (rightPressed)
            dragOrRepeat(event);
        break;
    case evWheel: {
        KwWheelData wheel = *static_cast<const KwWheelData*>(event->getDataPtr());
        // One row per wheel event, whatever the size of delta.
        if (wheel.delta > 0)
            scrollStep(verticalBar, evScrollBack);
        else if (wheel.delta < 0)
            scrollStep(verticalBar, evScrollForward);
        event->cancel();
        break;
    }
    case evFocusIn:
    case evFocusInQuiet:
        hasFocus = true;
        blinkCounter = 0;
        if (event->getID() == evFocusIn)
            repaint();
        break;
    case evFocusOut:
    case evFocusOutQuiet:
        // Losing the focus keeps the edit rather than discarding it. The quiet variant commits as
        // well and only leaves out the repaint.
        commitChanges();
        hasFocus = false;
        if (event->getID() == evFocusOut)
            repaint();
        break;
    case evTimerTick:
        if (editCursor >= 0) {
            blinkCounter++;
            const bool shown = blinkCounter % 40 < 20;
            // Ticks arrive far more often than the cursor changes, so a repaint happens only when
            // it appears or disappears.
            if (shown != caretShown) {
                caretShown = shown;
                repaint();
            }
        }
        break;
    case evKeyPress: handleKey(event); break;
    case evCharacter: handleCharacter(event); break;
    default:
        if (capturedBar != nullptr)
            capturedBar->dispatchEvent(event);
        break;
    }
    return 0;
}
