// The grid's state: construction, the column layout, scrolling and cursor
// movement, and its answers to the model's notifications.
#include "pattern/PatternEditorControl.h"

#include "config/TrackerConfig.h"
#include "controls/KwContextMenu.h"
#include "controls/KwMenu.h"
#include "controls/KwScrollbar.h"
#include "core/KwScreen.h"
#include "dialogs/KwDialogBase.h"
#include "fonts/KwFont.h"
#include "module/XModule.h"

#include <algorithm>
#include <cstring>

namespace {

// A scroll-bar fraction: single precision, truncated toward zero, within
// the bar's range; a zero or negative divisor gives 0.
kw_int32 fraction(float numerator, float denominator)
{
    // Written as a negated comparison so that a NaN is caught along with zero and negative values.
    if (!(denominator > 0.0f))
        return 0;
    // The bar's full range is 65536: 200 visible pixels out of 512 give 25600.
    const float f = numerator / denominator * 65536.0f;
    if (!(f > 0.0f))
        return 0;
    // Capped before the cast, since converting a float too large for the integer type is
    // undefined.
    return f >= 65536.0f ? 65536 : static_cast<kw_int32>(f);
}

// A position: the step fraction computed first, as the bar steps it.
kw_int32 position(kw_int32 index, float steps)
{
    if (!(steps > 0.0f))
        return 0;
    // With 32 steps, one step is 2048, so index 8 gives 16384. An index at or past the step count
    // ends at 65536.
    const float f = static_cast<float>(index) * (65536.0f / steps);
    if (!(f > 0.0f))
        return 0;
    return f >= 65536.0f ? 65536 : static_cast<kw_int32>(f);
}

const char* const separatorText = "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4";

} // namespace

// Builds the grid with no editor attached, so the view methods called on the way leave early until
// attachPatternEditor supplies a pattern. The unnamed last parameter is ignored.
PatternEditorControl::PatternEditorControl(kw_int32 controlId, KwScreen* parentScreen,
                                           EventListenerInterface* listener, const KwPoint& loc, const KwSize& sz,
                                           bool)
    : KwControl(controlId, parentScreen, listener, loc, sz),
      backgroundColor(0, 0, 0),
      showFocus(true),
      rowInsertAdd(1),
      spacing(0),
      highlightModulo1(4),
      highlightModulo2(8),
      highlightRow1(false),
      highlightRow2(false),
      hexCount(true),
      wrapAround(true),
      prospective(false),
      tabToNote(true),
      clickToCursor(true),
      multiChannelEdit(false),
      scrollMode(ScrollModeToEnd),
      muteFade(32768),
      zeroEffectGlyph(static_cast<char>(PatternTools::GlyphEmpty)),
      currentOrderIndex(-1),
      songPositionOrder(-1),
      songPositionRow(-1),
      muteChannels(),
      recordChannels(),
      undoViewState{0, 0},
      desktopColor(&TrackerConfig::colorThemeMain),
      cursorLineColor(&TrackerConfig::colorPatternEditorCursorLine),
      selectionColor(&TrackerConfig::colorPatternEditorSelection),
      font(nullptr),
      topScrollbar(nullptr),
      bottomScrollbar(nullptr),
      leftScrollbar(nullptr),
      rightScrollbar(nullptr),
      capturedScrollbar(nullptr),
      leftButtonOnScrollbar(false),
      rightButtonOnScrollbar(false),
      rightButtonHeld(false),
      pressedPosition{-1, -1, 0},
      hasPressedPosition(false),
      selecting(false),
      selectionAnchorPending(false),
      repaintRequested(false),
      assureVisibleRequested(false),
      repeatCounter(0),
      mouseHandled(false),
      menuChannel(-1),
      lastMenuChannel(-1),
      headingClickMode(0),
      headingChannel(-1),
      patternEditor(nullptr),
      module(nullptr),
      pattern(nullptr),
      firstVisibleRow(0),
      firstVisibleChannel(0),
      visibleWidth(0),
      visibleHeight(0),
      channelWidth(1),
      innerColumnX(),
      innerColumnWidth(),
      // No cursor stands on a negative row.
      lastCopyPosition{-1, -1, -1},
      contextMenu(nullptr),
      keyTable(nullptr),
      scanTable(nullptr),
      ownKeyTable(nullptr),
      ownScanTable(nullptr),
      ft2KeyTable(nullptr),
      ft2ScanTable(nullptr),
      editMode(EditModeZarvoTracker),
      selectionModifier(ModShift),
      messageBox(nullptr),
      transposeHandlerResponder(nullptr)
{
    // Needs the location and size already stored by the base class.
    createScrollbars();

    // Must exist before setFont runs, because that calls fitContextMenu, which uses the menu at
    // once.
    contextMenu = new KwContextMenu(ContextMenuId, screen, this, KwPoint(0, 0), TrackerConfig::colorThemeMain, false,
                                    KwFont::getFont(KwFont::FONT_SYSTEM));
    contextMenu->setNotifyParentOnHide(true);
    static const struct
    {
        const char* text;
        kw_int32 id;
    } entries[] = {{"Mute channel", MenuMuteChannel},
                   {"Solo channel", MenuSoloChannel},
                   {"Unmute all", MenuUnmuteAll},
                   {separatorText, -1},
                   {"Mark channel", MenuMarkChannel},
                   {"Mark all", MenuMarkAll},
                   {separatorText, -1},
                   {"Undo", MenuUndo},
                   {"Redo", MenuRedo},
                   {separatorText, -1},
                   {"Cut", MenuCut},
                   {"Copy", MenuCopy},
                   {"Paste", MenuPaste},
                   {"Porous Paste", MenuPorousPaste},
                   {separatorText, -1},
                   {"Swap channels", MenuSwapChannels}};
    // Entries appear in table order. The separators carry -1 in place of a command id.
    for (const auto& e : entries)
        contextMenu->addEntry(e.text, e.id);

    // Comes before switchEditMode, which copies the table pointers as they stand at that moment.
    initKeyBindings();
    setFont(KwFont::getFont(KwFont::FONT_TINY));
    switchEditMode(EditModeZarvoTracker);
    transposeHandlerResponder = new TransposeHandlerResponder(*this);
}

// Leaves the editor's listener list first, so no notification can reach a half-destroyed grid,
// then takes the menu and the warning off the screen before deleting them.
PatternEditorControl::~PatternEditorControl()
{
    if (patternEditor != nullptr)
        patternEditor->removeNotificationListener(this);
    // An open menu or warning must not outlive the grid on the screen.
    if (screen != nullptr && screen->hasContextMenu(contextMenu))
        screen->setContextMenuControl(nullptr, false);
    deleteScrollbars();
    delete contextMenu;
    // keyTable and scanTable are not deleted: they merely point at one of these pairs, and
    // deleting them too would free a table twice.
    delete ownKeyTable;
    delete ownScanTable;
    delete ft2KeyTable;
    delete ft2ScanTable;
    // Without a repaint: the screen may be tearing its tree down.
    if (messageBox != nullptr && messageBox->isShown())
        screen->setModalControl(nullptr, false);
    delete messageBox;
    delete transposeHandlerResponder;
}

// ---------------------------------------------------------------------------
// Set-up

void PatternEditorControl::createScrollbars()
{
    // The bars frame the control, with 10 pixels kept free at the corners. For a width of 200, the
    // right bar starts at x + 190 and the horizontal ones run 180 pixels from x + 10.
    const kw_int32 x = location.x, y = location.y, w = size.width, h = size.height;
    leftScrollbar = new KwScrollbar(ScrollbarLeft, screen, this, KwPoint(x, y), h, false);
    rightScrollbar = new KwScrollbar(ScrollbarRight, screen, this, KwPoint(x + w - 10, y), h, false);
    topScrollbar = new KwScrollbar(ScrollbarTop, screen, this, KwPoint(x + 10, y), w - 20, true);
    bottomScrollbar = new KwScrollbar(ScrollbarBottom, screen, this, KwPoint(x + 10, y + h - 10), w - 20, true);
}

// Also drops the captured bar and the button flags, since a drag in progress would otherwise go on
// with a deleted object.
void PatternEditorControl::deleteScrollbars()
{
    delete leftScrollbar;
    delete rightScrollbar;
    delete topScrollbar;
    delete bottomScrollbar;
    leftScrollbar = rightScrollbar = topScrollbar = bottomScrollbar = nullptr;
    capturedScrollbar = nullptr;
    leftButtonOnScrollbar = rightButtonOnScrollbar = false;
}

// Ids that belong to no bar give null, so callers must test the result.
KwScrollbar* PatternEditorControl::getScrollbar(kw_int32 barId) const
{
    switch (barId) {
    case ScrollbarLeft: return leftScrollbar;
    case ScrollbarRight: return rightScrollbar;
    case ScrollbarTop: return topScrollbar;
    case ScrollbarBottom: return bottomScrollbar;
    default: return nullptr;
    }
}

// Moves the listener registration from the old editor to the new one and caches its module and
// pattern. Null detaches. The scroll offsets are kept, and an editor without a pattern leaves the
// layout as it was.
void PatternEditorControl::attachPatternEditor(PatternEditor* editor)
{
    if (patternEditor != nullptr)
        patternEditor->removeNotificationListener(this);
    patternEditor = editor;
    module = nullptr;
    pattern = nullptr;
    if (patternEditor == nullptr)
        return;
    patternEditor->addNotificationListener(this);
    module = patternEditor->getModule();
    pattern = patternEditor->getPattern();
    if (pattern != nullptr) {
        adjustExtents();
        adjustScrollBarSizes();
        setScrollbarPositions(firstVisibleRow, firstVisibleChannel);
    }
}

// Uses the grid's font when the menu is currently narrower than a channel and the system font
// otherwise, then sizes the menu to its measured bounds. The choice reads channelWidth, so
// adjustExtents has to run first.
void PatternEditorControl::fitContextMenu()
{
    KwFont* menuFont = contextMenu->getSize().width < channelWidth ? font : KwFont::getFont(KwFont::FONT_SYSTEM);
    contextMenu->getMenu()->setFont(menuFont);
    const KwRect r = contextMenu->getMenu()->getBoundingRect();
    contextMenu->setSize(KwSize(r.x2, r.y2));
}

// A null font is ignored and the current one stays. The extents come first because the menu fit
// and the cursor check both depend on them.
void PatternEditorControl::setFont(KwFont* newFont)
{
    if (newFont == nullptr)
        return;
    font = newFont;
    adjustExtents();
    fitContextMenu();
    assureCursorVisible(true, true);
}

// Width in pixels of the row-number column, 0 while there is no pattern or font.
kw_int32 PatternEditorControl::getRowCountWidth() const
{
    if (pattern == nullptr || font == nullptr)
        return 0;
    const kw_int32 fw = static_cast<kw_int32>(font->getCharWidth());
    // Prospective numbering has a fixed width, two hex or three decimal digits, whatever the
    // pattern's length.
    if (prospective)
        return fw * (hexCount ? 2 : 3);
    // Sized for the highest row number, not the count: 64 rows need room for 63. Zero rows are
    // handled apart, as the unsigned subtraction would wrap.
    const kw_uint32 last = pattern->rows > 0 ? pattern->rows - 1u : 0u;
    return fw * (hexCount ? PatternTools::getHexNumDigits(last) : PatternTools::getDecNumDigits(last));
}

// Derives the visible area and the column layout from font, size and spacing. It must run again
// whenever one of these, or the width of the row numbers, changes.
void PatternEditorControl::adjustExtents()
{
    if (font == nullptr)
        return;
    const kw_int32 fw = static_cast<kw_int32>(font->getCharWidth());
    const kw_int32 fh = static_cast<kw_int32>(font->getCharHeight());
    const kw_int32 s = spacing;
    // With a width of 320 and 16 pixels of row numbers, 280 remain for channels.
    visibleWidth = size.width - getRowCountWidth() - 24;
    visibleHeight = size.height - fh - 24;
    channelWidth = 10 * fw + 3 * s + 7;
    // Left edges of the eight inner columns, plus the channel's width as a ninth entry, so that
    // entry i + 1 is a right bound for column i, even for the last. With 8-pixel characters and no
    // spacing the values are 0, 25, 33, 42, 50, 59, 68, 76 and 87.
    const kw_int32 x[9] = {0,
                           3 * fw + s + 1,
                           4 * fw + s + 1,
                           5 * fw + 2 * s + 2,
                           6 * fw + 2 * s + 2,
                           7 * fw + 3 * s + 3,
                           8 * fw + 3 * s + 4,
                           9 * fw + 3 * s + 4,
                           channelWidth};
    std::copy(x, x + 9, innerColumnX);
    // The first column is three characters wide, the other seven one each.
    innerColumnWidth[0] = 3 * fw;
    for (kw_int32 i = 1; i < 8; i++)
        innerColumnWidth[i] = fw;
}

// The bars get their place and length when constructed, so a new size means new bars. Pointers
// from getScrollbar are invalid afterwards. The fresh bars then need their sizes, and positions
// follow from the cursor check.
void PatternEditorControl::setSize(const KwSize& newSize)
{
    size = newSize;
    adjustExtents();
    deleteScrollbars();
    createScrollbars();
    adjustScrollBarSizes();
    assureCursorVisible(true, true);
}

// Rebuilds the bars as setSize does, because they hold screen coordinates of their own.
void PatternEditorControl::setLocation(const KwPoint& newLocation)
{
    location = newLocation;
    adjustExtents();
    deleteScrollbars();
    createScrollbars();
    adjustScrollBarSizes();
    assureCursorVisible(true, true);
}

// The editor is told first, since the bar calculations below read the new count back through
// numChannels. validate then pulls cursor and view inside it.
void PatternEditorControl::setNumVisibleChannels(kw_int32 channels)
{
    if (patternEditor != nullptr)
        patternEditor->setNumVisibleChannels(channels);
    if (hasPattern()) {
        adjustScrollBarSizes();
        adjustVerticalScrollBarPositions(firstVisibleRow);
        adjustHorizontalScrollBarPositions(firstVisibleChannel);
    }
    validate();
}

// Selects key tables and the modifier used for selecting. The tables are borrowed, not copied. An
// unlisted mode is still stored in editMode but leaves the tables and the modifier unchanged.
void PatternEditorControl::switchEditMode(EditModes mode)
{
    switch (mode) {
    case EditModeZarvoTracker:
        keyTable = ownKeyTable;
        scanTable = ownScanTable;
        selectionModifier = ModShift;
        break;
    case EditModeFastTracker:
        keyTable = ft2KeyTable;
        scanTable = ft2ScanTable;
        selectionModifier = ModAlt;
        break;
    default: break;
    }
    editMode = mode;
}

void PatternEditorControl::setRecordMode(bool recording)
{
    // Points at the configured colour instead of copying it, so a later change of the theme is
    // picked up.
    cursorLineColor =
        recording ? &TrackerConfig::colorPatternEditorCursorLineHighLight : &TrackerConfig::colorPatternEditorCursorLine;
}

// Ends a running mouse selection and forgets the menu's channel, but leaves the scroll offsets
// alone.
void PatternEditorControl::reset()
{
    if (patternEditor != nullptr)
        patternEditor->reset();
    menuChannel = -1;
    selecting = false;
}

// ---------------------------------------------------------------------------
// Cursor and view

kw_int32 PatternEditorControl::numRows() const
{
    return pattern != nullptr ? static_cast<kw_int32>(pattern->rows) : 0;
}

// Comes from the editor, not from pattern->channum, which setChannel checks against; scrolling and
// clamping use this one.
kw_int32 PatternEditorControl::numChannels() const
{
    return patternEditor != nullptr ? patternEditor->getNumChannels() : 0;
}

// Counts whole rows: a height of 200 with 8-pixel characters gives 25. The divisor is 1 while
// there is no font.
kw_int32 PatternEditorControl::getNumVisibleRows() const
{
    const kw_int32 fh = font != nullptr ? static_cast<kw_int32>(font->getCharHeight()) : 1;
    return visibleHeight / fh;
}

// A channel cut off at the right edge is not counted: 280 pixels at 87 per channel give 3.
kw_int32 PatternEditorControl::getNumVisibleChannels() const
{
    return channelWidth > 0 ? visibleWidth / channelWidth : 0;
}

void PatternEditorControl::repaint()
{
    if (screen != nullptr)
        screen->paintControl(this, true);
}

// A row outside the pattern leaves the cursor where it is, but the view is still brought to the
// cursor if asked.
void PatternEditorControl::setRow(kw_int32 row, bool assureVisible)
{
    if (!hasPattern())
        return;
    if (row >= 0 && row < numRows())
        patternEditor->setCursorRow(row);
    if (assureVisible)
        assureCursorVisible(true, false);
}

// A channel out of range is ignored while the inner column is set regardless, so the two parts do
// not succeed or fail together.
void PatternEditorControl::setChannel(kw_int32 channel, kw_int32 innerColumn)
{
    if (!hasPattern())
        return;
    if (channel >= 0 && channel < static_cast<kw_int32>(pattern->channum))
        patternEditor->setCursorChannel(channel);
    // An inner column the layout has no place for would be read past the
    // column table.
    patternEditor->setCursorInner(innerColumn >= 0 && innerColumn <= 7 ? innerColumn : 0);
    assureCursorVisible(false, true);
}

// Moves the cursor down by rowInsertAdd and lets the listener decide what happens past the end.
void PatternEditorControl::advanceRow(bool assureVisible, bool repaintNow)
{
    if (!hasPattern())
        return;
    const kw_int32 rows = numRows();
    patternEditor->setCursorRow(cursor().row + rowInsertAdd);
    if (cursor().row >= rows) {
        // An answer of 0 means the listener did not deal with it. The row is compared again
        // because the listener may have moved the cursor itself. If not, it wraps: from row 62 of
        // 64, a step of 4 reaches 66 and lands on 2.
        if (notifyUpdate(NotifyAdvancedPastEnd) == 0 && cursor().row >= rows)
            patternEditor->setCursorRow(cursor().row % rows);
    }
    if (assureVisible)
        assureCursorVisible(true, true);
    if (repaintNow)
        repaint();
}

// Step after an entry: with multi-channel editing, an entry in the first inner column also moves
// on to the next recording channel. The view is adjusted once, after both moves.
void PatternEditorControl::advance()
{
    if (!hasPattern())
        return;
    if (multiChannelEdit && cursor().inner == 0)
        patternEditor->setCursorChannel(getNextRecordingChannel(cursor().channel));
    advanceRow(false, false);
    assureCursorVisible(true, true);
}

// Searches in a circle, starting after the given channel and trying that channel last. With 8
// channels, from 6 and with flags on 1 and 6, it tries 7, 0 and 1 and returns 1.
kw_int32 PatternEditorControl::getNextRecordingChannel(kw_int32 channel) const
{
    if (channel > 255)
        return -1;
    const kw_int32 n = module != nullptr ? static_cast<kw_int32>(module->header.channum) : 0;
    // With no channels the loop does not run, which also keeps the modulo from dividing by zero.
    for (kw_int32 i = 1; i <= n; i++) {
        const kw_int32 c = (channel + i) % n;
        if (c >= 0 && c < NumChannelFlags && recordChannels[c])
            return c;
    }
    // No channel is marked for recording, so the cursor stays where it is.
    return channel;
}

// Goes through the handler of the key binding, so a scripted move behaves like the key press.
void PatternEditorControl::scrollCursorUp()
{
    if (hasPattern())
        eventKeyDownBinding_UP();
}

void PatternEditorControl::scrollCursorDown()
{
    if (hasPattern())
        eventKeyDownBinding_DOWN();
}

// Scrolls the view just as far as the scroll mode asks to show the cursor, separately for rows and
// channels, and then moves the bars to match.
void PatternEditorControl::assureCursorVisible(bool rows, bool channels)
{
    if (!hasPattern() || font == nullptr)
        return;
    const kw_int32 fh = static_cast<kw_int32>(font->getCharHeight());
    const Position& c = cursor();

    if (rows && c.row >= 0) {
        const kw_int32 r = c.row;
        switch (scrollMode) {
        case ScrollModeToCenter:
            // With room for 25 rows, half is 12: row 20 puts row 8 on top, and row 5 stops at 0.
            firstVisibleRow = std::max(0, r - (visibleHeight / 2) / fh);
            break;
        case ScrollModeAlwaysCentered:
            // Not clamped, so the cursor keeps its place in the middle: row 5 gives -7, which
            // leaves empty lines above the pattern.
            firstVisibleRow = r - (visibleHeight / 2) / fh;
            break;
        case ScrollModeToEnd: {
            // Distance from the top line to the last full line, 24 for a height of 200 and 8-pixel
            // characters.
            const kw_int32 n = (visibleHeight - fh) / fh;
            if (r < firstVisibleRow) {
                // Moving above the view puts the cursor's row on top, unless the pattern would end
                // before the view does; then the row goes to the bottom line. In 64 rows, row 30
                // becomes the top, while row 50 gives 26.
                firstVisibleRow = r + n < numRows() ? r : std::max(0, r - n);
            } else if ((r - firstVisibleRow) * fh > visibleHeight - fh) {
                // Moving below the view puts the cursor on the last full line: row 30 with a
                // distance of 24 starts the view at 6.
                firstVisibleRow = r - n;
                if (r + n >= numRows() && firstVisibleRow < 0)
                    firstVisibleRow = 0;
            }
            break;
        }
        default: break;
        }
        adjustVerticalScrollBarPositions(firstVisibleRow);
    }

    if (channels && c.channel >= 0) {
        const kw_int32 k = getNumVisibleChannels();
        // Kept within 0 to 7, because inner + 1 indexes the nine-entry column table.
        const kw_int32 inner = c.inner >= 0 && c.inner <= 7 ? c.inner : 0;
        if (c.channel < firstVisibleChannel)
            firstVisibleChannel = c.channel + k - 1 < numChannels() ? c.channel : std::max(0, c.channel - (k - 1));
        // Tests the right bound of the cursor's own column, not of its channel, so a channel that
        // is partly cut off is accepted while the cursor's column still fits. Otherwise the
        // channel becomes the last full one: channel 5 with 3 visible starts the view at 3.
        if ((c.channel - firstVisibleChannel) * channelWidth + innerColumnX[inner + 1] > visibleWidth)
            firstVisibleChannel = std::max(0, c.channel - (k - 1));
        adjustHorizontalScrollBarPositions(firstVisibleChannel);
    }
}

// Brings cursor and view back inside the pattern after rows or channels have gone. The cursor is
// corrected first, since that can scroll the view, and the offsets are clamped last.
void PatternEditorControl::validate()
{
    if (!hasPattern() || font == nullptr)
        return;
    adjustScrollBarSizes();
    const kw_int32 fh = static_cast<kw_int32>(font->getCharHeight());
    const kw_int32 channels = numChannels();
    const kw_int32 rows = numRows();

    // A pattern without channels has no place to pull the cursor to.
    if (channels > 0 && cursor().channel >= channels) {
        patternEditor->setCursorChannel(channels - 1);
        assureCursorVisible(false, true);
    }
    if (rows > 0 && cursor().row >= rows) {
        patternEditor->setCursorRow(rows - 1);
        assureCursorVisible(true, false);
    }
    if (scrollMode != ScrollModeAlwaysCentered) {
        const kw_int32 n = (visibleHeight - fh) / fh;
        // If a pattern shrinks to 32 rows while row 30 is on top, a distance of 24 moves the top
        // to 8. One of 16 rows gives -8, which is then raised to 0.
        if (firstVisibleRow + n > rows)
            firstVisibleRow = rows - n;
        // Rows above the pattern show only in the centred mode.
        if (firstVisibleRow < 0)
            firstVisibleRow = 0;
    }
    const kw_int32 k = getNumVisibleChannels();
    if (firstVisibleChannel + k > channels)
        firstVisibleChannel = channels - k;
    // Needed when more channels fit than exist, where the subtraction above goes below zero.
    if (firstVisibleChannel < 0)
        firstVisibleChannel = 0;
}

void PatternEditorControl::adjustScrollBarSizes()
{
    // The left bar stands for all four here, as they are created and deleted together.
    if (!hasPattern() || font == nullptr || leftScrollbar == nullptr)
        return;
    const float fh = static_cast<float>(font->getCharHeight());
    const float rows = static_cast<float>(numRows());
    // In the centred mode the bar follows the cursor, so its size is one row's share: 1024 for 64
    // rows. Otherwise it is the visible share of the pattern's height.
    const kw_int32 vertical = scrollMode == ScrollModeAlwaysCentered
                                  ? fraction(1.0f, rows)
                                  : fraction(static_cast<float>(visibleHeight), rows * fh);
    const kw_int32 horizontal =
        fraction(static_cast<float>(visibleWidth), static_cast<float>(numChannels()) * static_cast<float>(channelWidth));
    leftScrollbar->setBarSize(vertical, false);
    rightScrollbar->setBarSize(vertical, false);
    topScrollbar->setBarSize(horizontal, false);
    bottomScrollbar->setBarSize(horizontal, false);
}

void PatternEditorControl::adjustVerticalScrollBarPositions(kw_int32 firstRow)
{
    if (!hasPattern() || leftScrollbar == nullptr)
        return;
    kw_int32 p;
    // The centred mode ignores firstRow and places the bar by the cursor, reaching the end at the
    // last row.
    if (scrollMode == ScrollModeAlwaysCentered)
        p = fraction(static_cast<float>(cursor().row), static_cast<float>(numRows() - 1));
    else
        p = position(firstRow, static_cast<float>(numRows() - getNumVisibleRows()));
    leftScrollbar->setBarPosition(p, false);
    rightScrollbar->setBarPosition(p, false);
}

void PatternEditorControl::adjustHorizontalScrollBarPositions(kw_int32 firstChannel)
{
    if (!hasPattern() || topScrollbar == nullptr)
        return;
    // The same rule as for rows: with 8 channels and 4 visible there are 4 steps, and first
    // channel 2 gives 32768.
    const kw_int32 p = position(firstChannel, static_cast<float>(numChannels() - getNumVisibleChannels()));
    topScrollbar->setBarPosition(p, false);
    bottomScrollbar->setBarPosition(p, false);
}

void PatternEditorControl::setScrollbarPositions(kw_int32 firstRow, kw_int32 firstChannel)
{
    adjustHorizontalScrollBarPositions(firstChannel);
    adjustVerticalScrollBarPositions(firstRow);
}

// For changes that alter the pattern's extent, where a position alone would leave the bars at
// their old length.
void PatternEditorControl::adjustScrollBarPositionsAndSizes()
{
    adjustScrollBarSizes();
    setScrollbarPositions(firstVisibleRow, firstVisibleChannel);
}

// ---------------------------------------------------------------------------
// Channels and selection

void PatternEditorControl::sendMuteTable()
{
    if (eventListener == nullptr)
        return;
    // Sends the complete flag table, not just the shown channels. The event is a local, so the
    // listener may use it only during the call.
    KwEvent event(evContentUpdated, muteChannels, NumChannelFlags);
    eventListener->handleEvent(this, &event);
}

// Zero means audible. The listener gets the table even if nothing was muted.
void PatternEditorControl::unmuteAll()
{
    std::memset(muteChannels, 0, sizeof(muteChannels));
    sendMuteTable();
}

void PatternEditorControl::selectAll()
{
    if (patternEditor != nullptr)
        patternEditor->selectAll();
}

void PatternEditorControl::deselectAll()
{
    if (patternEditor == nullptr)
        return;
    // Rows and channels of -1 mark the selection as absent; the inner columns are set to the full
    // span.
    patternEditor->setSelectionStart(Position{-1, -1, 0});
    patternEditor->setSelectionEnd(Position{-1, -1, 7});
}

bool PatternEditorControl::hasValidSelection() const
{
    return patternEditor != nullptr && patternEditor->hasValidSelection();
}

// With toggle, a second call on a fully marked channel clears the mark. Only a selection from row
// 0 down to the last row counts; one stored from bottom to top is selected afresh. Inner columns
// are not compared.
void PatternEditorControl::markChannel(kw_int32 channel, bool toggle)
{
    if (!hasPattern())
        return;
    const PatternEditor::Selection& s = patternEditor->getSelection();
    if (toggle && s.start.channel == channel && s.end.channel == channel && s.start.row == 0 &&
        s.end.row == numRows() - 1) {
        deselectAll();
        return;
    }
    patternEditor->selectChannel(channel);
}

// Solo is not stored but read from the mute flags: the channel is audible and the other shown
// channels are muted. In a pattern with one channel, it counts as solo whenever it is not muted.
bool PatternEditorControl::isSoloChannel(kw_int32 channel) const
{
    if (channel < 0 || channel >= NumChannelFlags || muteChannels[channel])
        return false;
    const kw_int32 n = std::min(numChannels(), static_cast<kw_int32>(NumChannelFlags));
    for (kw_int32 i = 0; i < n; i++)
        if (i != channel && !muteChannels[i])
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// The model and the listener

kw_int32 PatternEditorControl::notifyUpdate(kw_int32 code)
{
    // Returning 0 without a listener reads as not handled, which makes advanceRow wrap the cursor
    // itself.
    if (eventListener == nullptr)
        return 0;
    KwEvent event(evEditorNotification, &code, sizeof(code));
    return eventListener->handleEvent(this, &event);
}

// Keeps the cached pointers, the view and the bars in step with the editor, and stores the scroll
// offsets with its undo steps.
void PatternEditorControl::editorNotification(EditorBase* sender, EditorBase::EditorNotifications code)
{
    switch (code) {
    case EditorBase::NotifyEditorDestroyed:
        // Another editor's end does not concern the grid. For its own, the pointers are cleared
        // without unregistering, and the destructor then finds nothing to leave.
        if (sender == patternEditor) {
            patternEditor = nullptr;
            module = nullptr;
            pattern = nullptr;
        }
        break;
    case EditorBase::NotifyObjectAttached:
        if (patternEditor == nullptr)
            break;
        // Fetched before the layout is computed, because the row-number width depends on the new
        // pattern.
        module = patternEditor->getModule();
        pattern = patternEditor->getPattern();
        adjustExtents();
        adjustScrollBarPositionsAndSizes();
        validate();
        break;
    case EditorBase::NotifyContentChanged:
        // Comes before the deferral test, so changes are reported even while the grid holds back
        // its own refresh.
        notifyChanges();
        if (patternEditor == nullptr || patternEditor->isDeferredRefresh())
            break;
        // Rows first, then cursor, then validate: the bar sizes need the new row count, and the
        // final clamp has to see the scrolled view.
        if (patternEditor->getLastOperationDidChangeRows())
            adjustScrollBarPositionsAndSizes();
        if (patternEditor->getLastOperationDidChangeCursor())
            assureCursorVisible(true, true);
        validate();
        if (screen != nullptr)
            screen->paintControl(this, false);
        break;
    case EditorBase::NotifyStoreViewState:
        if (patternEditor == nullptr)
            break;
        undoViewState[0] = firstVisibleRow;
        undoViewState[1] = firstVisibleChannel;
        // Hands over the first visible row and channel as raw bytes; the restore case reads them
        // back in the same order.
        patternEditor->setUndoUserData(undoViewState, sizeof(undoViewState));
        break;
    case EditorBase::NotifyRestoreViewState: {
        if (patternEditor == nullptr)
            break;
        const UndoStackEntry::UserData& data = patternEditor->getUndoUserData();
        // Data of any other size was not stored in this layout, so it is not copied and the
        // current offsets stay.
        if (data.getSize() == sizeof(undoViewState)) {
            std::memcpy(undoViewState, data.getData(), sizeof(undoViewState));
            firstVisibleRow = undoViewState[0];
            firstVisibleChannel = undoViewState[1];
        }
        // The stored view need not contain the cursor, so it is scrolled if the cursor would lie
        // outside.
        assureCursorVisible(true, true);
        setScrollbarPositions(undoViewState[0], undoViewState[1]);
        validate();
        if (screen != nullptr)
            screen->paintControl(this, false);
        // Told last, when the grid's own view has settled, so that the listener's displays can
        // follow it.
        notifyUpdate(NotifyRefreshDisplays);
        break;
    }
    default: break;
    }
}
