// The three clipboards, and copy, cut, paste and block clearing on the
// attached pattern.
#include "pattern/PatternEditor.h"

#include "module/XModule.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Bytes in one cell, used as the stride in the pattern and in the clipboard buffer alike. Both
// must agree, since cells are addressed by multiplying with it.
constexpr kw_int32 EditorCellSize = 6;

// Guards the raw pointer arithmetic below: a pattern with no data, or with cells of another size,
// would be addressed at the wrong bytes.
bool hasEditorCells(const TXMPattern& pattern)
{
    return pattern.patdata && (kw_int32)pattern.getCellSize() == EditorCellSize;
}

} // namespace

// Slots start null and are filled on first use by getInstance.
PatternEditor::ClipBoard* PatternEditor::ClipBoard::instances[ClipBoardTypeLAST] = {nullptr, nullptr, nullptr};

// An out-of-range type falls back to the selection clipboard, so the index stays inside the table
// and callers get an object to work with.
PatternEditor::ClipBoard* PatternEditor::ClipBoard::getInstance(ClipBoardTypes type)
{
    if (type < 0 || type >= ClipBoardTypeLAST)
        type = ClipBoardTypeSelection;
    if (!instances[type])
        instances[type] = new ClipBoard();
    return instances[type];
}

// A null buffer marks the clipboard as empty for paste; the zero width and height keep its loops
// from running as well.
PatternEditor::ClipBoard::ClipBoard()
    : buffer(nullptr), selectionStart{-1, -1, 0}, selectionEnd{-1, -1, 0}, selectionWidth(0), selectionHeight(0)
{
}

PatternEditor::ClipBoard::~ClipBoard()
{
    delete[] buffer;
}

// Gives the inner columns, both ends included, that take part in one clipboard channel. For three
// channels with start.inner 3 and end.inner 4, they are 3 to 7, 0 to 7 and 0 to 4. With a single
// channel both limits apply to it.
void PatternEditor::ClipBoard::columnRange(kw_int32 channelIndex, kw_int32& from, kw_int32& to) const
{
    const bool first = channelIndex == 0;
    const bool last = channelIndex == selectionWidth - 1;
    from = first ? selectionStart.inner : 0;
    to = last ? selectionEnd.inner : 7;
}

// Copies the block into a new buffer and, when cutting, clears the source. The early returns leave
// the previous clipboard content in place.
void PatternEditor::ClipBoard::makeCopy(TXMPattern& pattern, const Position& a, const Position& b, bool cut)
{
    Position start, end;
    if (!hasEditorCells(pattern) || !PatternEditorTools::hasValidSelection(&pattern, a, b, -1) ||
        !PatternEditorTools::normalizeSelection(&pattern, a, b, start.channel, start.row, start.inner,
                                                end.channel, end.row, end.inner))
        return;
    // Whole fields, except the operand, whose digits stay apart.
    if (start.inner == 2)
        start.inner = 1;
    else if (start.inner == 4)
        start.inner = 3;
    // The end widens the other way: 1 grows to 2 and 3 to 4, so a selection touching either half
    // of such a pair takes both.
    if (end.inner == 1)
        end.inner = 2;
    else if (end.inner == 3)
        end.inner = 4;

    // Both corners are inclusive, so rows 4 to 7 give a height of 4.
    const kw_int32 width = end.channel - start.channel + 1;
    const kw_int32 height = end.row - start.row + 1;
    // Allocated before the old buffer is deleted, so running out of memory keeps the old content.
    kw_uint8* cells = new (std::nothrow) kw_uint8[(size_t)width * height * EditorCellSize];
    if (!cells)
        return;
    // Inner columns outside the selected range are not asked for in the copy below; zeroing gives
    // their bytes a defined value.
    std::memset(cells, 0, (size_t)width * height * EditorCellSize);
    delete[] buffer;
    buffer = cells;
    // Must be set before the loops, since columnRange reads the corners and the width from these
    // fields.
    selectionStart = start;
    selectionEnd = end;
    selectionWidth = width;
    selectionHeight = height;

    for (kw_int32 i = 0; i < height; i++)
        for (kw_int32 j = 0; j < width; j++) {
            // Cells lie row by row. With 8 channels, row 2, channel 3 starts at byte 6 * (2 * 8 +
            // 3) = 114.
            kw_uint8* src =
                pattern.patdata + EditorCellSize * ((size_t)(start.row + i) * pattern.channum + start.channel + j);
            kw_uint8* dst = buffer + EditorCellSize * ((size_t)i * width + j);
            kw_int32 from, to;
            columnRange(j, from, to);
            PatternEditorTools::slotCopy(dst, src, from, to);
            // Cleared after the copy and over the same columns, so what leaves the pattern is what
            // the clipboard holds.
            if (cut)
                PatternEditorTools::slotClear(src, from, to);
        }
}

// Writes the block with its top left at the given channel and row. The columns written come from
// the copied block, not from the cursor's inner column.
void PatternEditor::ClipBoard::paste(TXMPattern& pattern, kw_int32 channel, kw_int32 row, bool transparent,
                                     kw_int32 channels)
{
    if (!buffer || !hasEditorCells(pattern))
        return;
    // A negative count means the pattern's full width; otherwise the smaller of the two, so no
    // write goes past the row's real cells.
    const kw_int32 limit = channels < 0 ? pattern.channum : std::min<kw_int32>(channels, pattern.channum);
    for (kw_int32 i = 0; i < selectionHeight; i++)
        for (kw_int32 j = 0; j < selectionWidth; j++) {
            const kw_int32 r = row + i, c = channel + j;
            // Cells off the pattern are skipped one by one: four rows pasted at row 62 of 64 write
            // rows 62 and 63.
            if (r < 0 || r >= pattern.rows || c < 0 || c >= limit)
                continue;
            kw_uint8* dst = pattern.patdata + EditorCellSize * ((size_t)r * pattern.channum + c);
            const kw_uint8* src = buffer + EditorCellSize * ((size_t)i * selectionWidth + j);
            kw_int32 from, to;
            columnRange(j, from, to);
            if (transparent)
                PatternEditorTools::slotTransparentCopy(dst, src, from, to);
            else
                PatternEditorTools::slotCopy(dst, src, from, to);
        }
}

// ---------------------------------------------------------------------------
// The editor's commands

void PatternEditor::copy(ClipBoard& clipBoard, const Position& a, const Position& b, bool cutting)
{
    if (!hasCells())
        return;
    // Clamping works on local copies, because the caller's positions may be the editor's own
    // selection.
    Position s = a, e = b;
    clampToChannels(s, e);
    clipBoard.makeCopy(*pattern, s, e, cutting);
}

bool PatternEditor::cut(ClipBoard& clipBoard)
{
    if (!hasCells())
        return false;
    // Must come before the copy, which already clears cells when cutting.
    prepareUndo();
    copy(clipBoard, selection.start, selection.end, true);
    return finishUndo(LastChangeCut);
}

bool PatternEditor::clearRange(const Position& a, const Position& b)
{
    if (!hasCells())
        return false;
    Position s = a, e = b;
    clampToChannels(s, e);
    // The clear sits between prepareUndo and finishUndo, as in cut and paste, so that it can be
    // undone as one step.
    prepareUndo();
    PatternEditorTools(pattern).clearSelection(s, e);
    return finishUndo(LastChangeDeleteSelection);
}

void PatternEditor::copy(ClipBoardTypes clipBoardType)
{
    copy(*ClipBoard::getInstance(clipBoardType), selection.start, selection.end, false);
}

bool PatternEditor::cut(ClipBoardTypes clipBoardType)
{
    return cut(*ClipBoard::getInstance(clipBoardType));
}

bool PatternEditor::paste(ClipBoardTypes clipBoardType, bool transparent, kw_int32 channel)
{
    if (!hasCells())
        return false;
    ClipBoard* clipBoard = ClipBoard::getInstance(clipBoardType);
    prepareUndo();
    // Grown before pasting, or paste would clip the rows below the end. At row 60 of 64, a 16-row
    // block asks for 76 rows, capped at MAXROWS.
    if (autoResize && !clipBoard->isEmpty() && cursor.row + clipBoard->getNumRows() > pattern->rows)
        resizePattern(std::min<kw_int32>(cursor.row + clipBoard->getNumRows(), XModule::MAXROWS), false);
    // Channel -1 stands for the cursor's channel; the row is the cursor's in either case.
    clipBoard->paste(*pattern, channel == -1 ? cursor.channel : channel, cursor.row, transparent, channelLimit());
    return finishUndo(LastChangePaste);
}

bool PatternEditor::clearSelection()
{
    return clearRange(selection.start, selection.end);
}
