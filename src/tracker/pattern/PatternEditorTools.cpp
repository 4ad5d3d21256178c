// Selection geometry, cell parts, block clearing and the pattern length.
#include "pattern/PatternEditorTools.h"

#include "module/Effects.h"
#include "module/XModule.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The clipboards and block tools know the 6-byte cell of two effect slots:
// note, instrument, volume column (effect, operand), effect column.
constexpr kw_int32 EditorCellSize = 6;

// Both ends are included, and a range whose start lies past its end covers nothing.
bool covers(kw_int32 from, kw_int32 to, kw_int32 column)
{
    return from <= column && column <= to;
}

} // namespace

kw_uint8* PatternEditorTools::cell(kw_int32 channel, kw_int32 row) const
{
    // Nothing is checked here, so callers must clamp channel and row first. The size_t casts make
    // the products size_t before they can grow large.
    return pattern->patdata + (size_t)pattern->getCellSize() * ((size_t)row * pattern->channum + channel);
}

void PatternEditorTools::normalize()
{
    if (!pattern || !pattern->patdata)
        return;
    const zp_uint32 cellSize = pattern->getCellSize();
    // Going by cell count visits the whole pattern, and the stride comes from the pattern itself,
    // so this works for any number of effect slots.
    const zp_uint32 cells = (zp_uint32)pattern->rows * pattern->channum;
    for (zp_uint32 i = 0; i < cells; i++) {
        zp_ubyte* c = pattern->patdata + (size_t)i * cellSize;
        for (zp_uint32 slot = 0; slot < pattern->effnum; slot++)
            if (c[2 + 2 * slot] == Effects::Arpeggio && c[3 + 2 * slot] == 0)
                c[2 + 2 * slot] = Effects::None;
    }
}

bool PatternEditorTools::hasValidSelection(const TXMPattern* p, const Position& a, const Position& b,
                                           kw_int32 channels)
{
    if (!p || !p->patdata)
        return false;
    // A negative count means all channels of the pattern; a larger count than the pattern has is
    // cut down to it.
    const kw_int32 limit = channels < 0 ? p->channum : std::min<kw_int32>(channels, p->channum);
    // A selection partly outside still counts. It fails only when both corners lie beyond the same
    // edge, for instance both rows below 0.
    return std::min(a.channel, b.channel) < limit && std::min(a.row, b.row) < p->rows &&
           std::max(a.channel, b.channel) >= 0 && std::max(a.row, b.row) >= 0;
}

bool PatternEditorTools::normalizeSelection(const TXMPattern* p, const Position& a, const Position& b,
                                            kw_int32& startChannel, kw_int32& startRow, kw_int32& startInner,
                                            kw_int32& endChannel, kw_int32& endRow, kw_int32& endInner)
{
    // One coordinate of 0 or more among the four is enough to go on; the rest are clamped into the
    // pattern.
    if (!p || (a.channel < 0 && a.row < 0 && b.channel < 0 && b.row < 0))
        return false;
    // The inner max keeps an empty dimension at 0, where count - 1 would give -1.
    auto clamp = [](kw_int32 v, kw_int32 count) { return v < 0 ? 0 : (v >= count ? std::max(count - 1, 0) : v); };
    Position s = {clamp(a.channel, p->channum), clamp(a.row, p->rows), clamp(a.inner, 8)};
    Position e = {clamp(b.channel, p->channum), clamp(b.row, p->rows), clamp(b.inner, 8)};
    // The whole corner is swapped, so that the inner column stays with its channel. Corners
    // (channel 5, row 2, inner 1) and (3, 9, 6) become (3, 9, 6) and (5, 2, 1); the row swap then
    // gives (3, 2, 6) and (5, 9, 1).
    if (e.channel < s.channel)
        std::swap(s, e);
    if (e.row < s.row)
        std::swap(s.row, e.row);
    // Inner columns are ordered only within one channel. Across channels a start of 6 and an end
    // of 1 is correct, as they refer to different tracks.
    if (s.channel == e.channel && e.inner < s.inner)
        std::swap(s.inner, e.inner);
    startChannel = s.channel;
    startRow = s.row;
    startInner = s.inner;
    endChannel = e.channel;
    endRow = e.row;
    endInner = e.inner;
    return true;
}

PatternEditorTools::Position PatternEditorTools::getMarkStart() const
{
    return Position{0, 0, 0};
}

PatternEditorTools::Position PatternEditorTools::getMarkEnd() const
{
    if (!pattern || !pattern->patdata)
        return Position{0, 0, 0};
    // The end is inclusive, so it names the last channel, the last row and the last inner column.
    return Position{pattern->channum - 1, pattern->rows - 1, 7};
}

bool PatternEditorTools::clampBlock(const Position& a, const Position& b, Block& block) const
{
    if (!pattern || !pattern->patdata)
        return false;
    // This must come before the clamping, which would pull an outside block onto the edge: in 64
    // rows, a block at row 70 would become row 63.
    if (std::min(a.channel, b.channel) >= pattern->channum || std::min(a.row, b.row) >= pattern->rows ||
        std::max(a.channel, b.channel) < 0 || std::max(a.row, b.row) < 0)
        return false;
    return normalizeSelection(pattern, a, b, block.startChannel, block.startRow, block.startInner,
                              block.endChannel, block.endRow, block.endInner);
}

void PatternEditorTools::trackCorners(kw_int32 channel, Position& a, Position& b) const
{
    // The channel is passed on unchecked; clampBlock refuses the corners later if the pattern has
    // no such track.
    a = Position{channel, 0, 0};
    b = Position{channel, pattern ? pattern->rows - 1 : 0, 7};
}

// ---------------------------------------------------------------------------
// Cell parts

void PatternEditorTools::slotCopy(kw_uint8* dst, const kw_uint8* src, kw_int32 from, kw_int32 to)
{
    if (covers(from, to, 0))
        dst[0] = src[0];
    if (covers(from, to, 1))
        dst[1] = (kw_uint8)((dst[1] & 0x0F) | (src[1] & 0xF0));
    if (covers(from, to, 2))
        dst[1] = (kw_uint8)((dst[1] & 0xF0) | (src[1] & 0x0F));
    // The volume effect and operand only make sense together, so column 3 stands for both. Column
    // 4 alone copies nothing; a range has to include 3 to take the volume.
    if (covers(from, to, 3)) {
        dst[2] = src[2];
        dst[3] = src[3];
    }
    if (covers(from, to, 5))
        dst[4] = src[4];
    if (covers(from, to, 6))
        dst[5] = (kw_uint8)((dst[5] & 0x0F) | (src[5] & 0xF0));
    if (covers(from, to, 7))
        dst[5] = (kw_uint8)((dst[5] & 0xF0) | (src[5] & 0x0F));
}

void PatternEditorTools::slotTransparentCopy(kw_uint8* dst, const kw_uint8* src, kw_int32 from, kw_int32 to)
{
    // An empty part of the source leaves the target as it is. Digits are judged one by one: 0x30
    // over 0x12 with both columns covered gives 0x32, not 0x30.
    if (covers(from, to, 0) && src[0])
        dst[0] = src[0];
    if (covers(from, to, 1) && (src[1] & 0xF0))
        dst[1] = (kw_uint8)((dst[1] & 0x0F) | (src[1] & 0xF0));
    if (covers(from, to, 2) && (src[1] & 0x0F))
        dst[1] = (kw_uint8)((dst[1] & 0xF0) | (src[1] & 0x0F));
    // Either byte being set is enough to copy the pair, so an effect with operand 0 also replaces
    // the old operand.
    if (covers(from, to, 3) && (src[2] || src[3])) {
        dst[2] = src[2];
        dst[3] = src[3];
    }
    if (covers(from, to, 5) && src[4])
        dst[4] = src[4];
    if (covers(from, to, 6) && (src[5] & 0xF0))
        dst[5] = (kw_uint8)((dst[5] & 0x0F) | (src[5] & 0xF0));
    if (covers(from, to, 7) && (src[5] & 0x0F))
        dst[5] = (kw_uint8)((dst[5] & 0xF0) | (src[5] & 0x0F));
}

void PatternEditorTools::slotClear(kw_uint8* c, kw_int32 from, kw_int32 to)
{
    if (covers(from, to, 0))
        c[0] = 0;
    // The mask names the digit that survives: clearing column 1 turns 0x34 into 0x04.
    if (covers(from, to, 1))
        c[1] &= 0x0F;
    if (covers(from, to, 2))
        c[1] &= 0xF0;
    if (covers(from, to, 3))
        c[2] = c[3] = 0;
    if (covers(from, to, 5))
        c[4] = 0;
    if (covers(from, to, 6))
        c[5] &= 0x0F;
    if (covers(from, to, 7))
        c[5] &= 0xF0;
}

void PatternEditorTools::clearSelection(const Position& a, const Position& b)
{
    Block block;
    // The code below addresses six fixed bytes per cell; with another cell size it would miss
    // fields or run into the next cell.
    if (!clampBlock(a, b, block) || (kw_int32)pattern->getCellSize() != EditorCellSize)
        return;
    // Whole fields: the instrument's two digits and the volume column's two
    // characters are cleared together.
    kw_int32 from = block.startInner, to = block.endInner;
    // The range grows outwards to whole fields: 2 to 3 becomes 1 to 4. Moving a start of 4 to 3 is
    // essential, since slotClear ignores column 4.
    if (from == 2)
        from = 1;
    else if (from == 4)
        from = 3;
    if (to == 1)
        to = 2;
    else if (to == 3)
        to = 4;
    for (kw_int32 row = block.startRow; row <= block.endRow; row++)
        for (kw_int32 ch = block.startChannel; ch <= block.endChannel; ch++) {
            kw_uint8* c = cell(ch, row);
            // Across several channels the start column applies only to the first and the end
            // column only to the last. For channels 2 to 4 with columns 5 to 2, channel 2 loses
            // its effect, 3 everything, and 4 its note and instrument.
            if (block.startChannel == block.endChannel)
                slotClear(c, from, to);
            else if (ch == block.startChannel)
                slotClear(c, from, 7);
            else if (ch == block.endChannel)
                slotClear(c, 0, to);
            else
                std::memset(c, 0, EditorCellSize);
        }
}

// ---------------------------------------------------------------------------
// Length

bool PatternEditorTools::resizePattern(kw_int32 rows)
{
    if (!pattern || !pattern->patdata || rows < 1 || rows > XModule::MAXROWS)
        return false;
    const size_t rowBytes = (size_t)pattern->channum * pattern->getCellSize();
    // At least one byte is requested even for a pattern without channels. If the allocation fails,
    // the old cells and length are still untouched.
    zp_ubyte* cells = new (std::nothrow) zp_ubyte[rowBytes * rows > 0 ? rowBytes * rows : 1];
    if (!cells)
        return false;
    std::memset(cells, 0, rowBytes * rows);
    // The shorter length decides: growing leaves the zeroed rows at the end, shrinking drops the
    // rows past the new length.
    std::memcpy(cells, pattern->patdata, rowBytes * std::min<kw_int32>(rows, pattern->rows));
    // The old block goes only after its rows are copied. Pointers into patdata taken earlier are
    // invalid from here on.
    delete[] pattern->patdata;
    pattern->patdata = cells;
    pattern->rows = (zp_uword)rows;
    return true;
}

bool PatternEditorTools::expandPattern()
{
    if (!pattern || !pattern->patdata || pattern->rows > XModule::MAXROWS / 2)
        return false;
    const size_t rowBytes = (size_t)pattern->channum * pattern->getCellSize();
    const kw_int32 rows = pattern->rows * 2;
    zp_ubyte* cells = new (std::nothrow) zp_ubyte[rowBytes * rows > 0 ? rowBytes * rows : 1];
    if (!cells)
        return false;
    std::memset(cells, 0, rowBytes * rows);
    // Row r moves to row 2r and the odd rows stay empty: three rows become six, with the old ones
    // at 0, 2 and 4.
    for (kw_int32 r = 0; r < pattern->rows; r++)
        std::memcpy(cells + rowBytes * 2 * r, pattern->patdata + rowBytes * r, rowBytes);
    delete[] pattern->patdata;
    pattern->patdata = cells;
    pattern->rows = (zp_uword)rows;
    return true;
}

bool PatternEditorTools::shrinkPattern()
{
    if (!pattern || !pattern->patdata || pattern->rows <= 1)
        return false;
    const size_t rowBytes = (size_t)pattern->channum * pattern->getCellSize();
    // The division rounds down, so five rows become two, taken from rows 0 and 2. The odd rows and
    // a leftover last row are dropped.
    const kw_int32 rows = pattern->rows / 2;
    zp_ubyte* cells = new (std::nothrow) zp_ubyte[rowBytes * rows > 0 ? rowBytes * rows : 1];
    if (!cells)
        return false;
    // Every row of the new block is filled here, which is why it needs no clearing first.
    for (kw_int32 r = 0; r < rows; r++)
        std::memcpy(cells + rowBytes * r, pattern->patdata + rowBytes * 2 * r, rowBytes);
    delete[] pattern->patdata;
    pattern->patdata = cells;
    pattern->rows = (zp_uword)rows;
    return true;
}
