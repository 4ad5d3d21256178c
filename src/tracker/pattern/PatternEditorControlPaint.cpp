// Painting the grid: background, row backgrounds, play mark, cursor row,
// row numbers, headings, selection, cursor, cell texts, separators and the
// scroll bars, in that order. Painting reads the model and only corrects
// the view (validate) and a cursor column the layout has no place for.
#include "pattern/PatternEditorControl.h"

#include "config/TrackerConfig.h"
#include "controls/KwScrollbar.h"
#include "core/KwUIConfig.h"
#include "fonts/KwFont.h"
#include "graphics/KwGraphicsAbstract.h"
#include "module/XModule.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const unsigned char dot = PatternTools::GlyphEmpty;

// Halves each component by a shift, so 64 becomes 32. The painting code uses it for the dark edge
// of bevels and for the play mark.
KwColor half(const KwColor& c)
{
    return KwColor(c.r >> 1, c.g >> 1, c.b >> 1);
}

KwColor bright(const KwColor& c)
{
    return c.scaled(87163);
}

KwColor inverse(const KwColor& c)
{
    return KwColor(255 - c.r, 255 - c.g, 255 - c.b);
}

// Clamps to 0..255. It works on signed 32-bit values, so the sums and differences of components
// that go below 0 or above 255 arrive here intact before being cut.
kw_int32 limit(kw_int32 v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Adds per component and saturates: 200 + 100 gives 255 rather than wrapping round.
KwColor sum(const KwColor& a, const KwColor& b)
{
    return KwColor(limit(a.r + b.r), limit(a.g + b.g), limit(a.b + b.b));
}

// Mean per component, rounded down. Two components within 0..255 give a mean in the same range, so
// no clamping is needed.
KwColor average(const KwColor& a, const KwColor& b)
{
    return KwColor((a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2);
}

// Moves an inner column back to the first position of a two-position field. Positions 1 and 2 form
// the instrument and 3 and 4 the volume, so 2 becomes 1 and 4 becomes 3; other values pass
// through.
kw_int32 fieldStart(kw_int32 inner)
{
    if (inner == 2)
        return 1;
    if (inner == 4)
        return 3;
    return inner;
}

// Counterpart of fieldStart for the right edge: 1 becomes 2 and 3 becomes 4. Using both makes a
// selection that touches half of an instrument or volume field cover the whole field.
kw_int32 fieldEnd(kw_int32 inner)
{
    if (inner == 1)
        return 2;
    if (inner == 3)
        return 4;
    return inner;
}

// Keeps the value usable as an index into innerColumnX and innerColumnWidth, which are read at
// positions 0 to 7. Anything outside that range falls back to 0.
kw_int32 safeInner(kw_int32 inner)
{
    return inner >= 0 && inner <= 7 ? inner : 0;
}

// A row slot's place in the song: the pattern it belongs to, its number
// there and its order position (-1 for the attached pattern outside the
// prospective walk).
struct SlotRow
{
    // A null pattern marks a slot with no row to show; paintRows leaves such a slot as bare
    // background.
    TXMPattern* pattern;
    kw_int32 row;
    kw_int32 order;
    // True when the row belongs to the pattern being edited. The cursor row, the selection and the
    // individual field colours depend on it.
    bool attached;
};

// Callers pass the view row, not the row within the slot's pattern, so intervals count from row 0
// of the attached pattern. With a power of two the wrap of a negative row does no harm: -4 with
// interval 4 still matches, because 4 divides 2^32.
bool highlighted(kw_int32 v, kw_int32 modulo)
{
    // The row is taken as an unsigned number; an interval of 0 or less
    // highlights nothing.
    return modulo > 0 && static_cast<kw_uint32>(v) % static_cast<kw_uint32>(modulo) == 0;
}

} // namespace

// Order matters here: the view is validated before positions are computed from it, rows are
// painted before the separators that lie over their fills, and the scroll bars come last. A hidden
// control returns before validate, so painting leaves its view untouched.
void PatternEditorControl::paint(KwGraphicsAbstract* g)
{
    if (!isVisible())
        return;
    validate();

    const kw_int32 x = location.x, y = location.y, w = size.width, h = size.height;
    g->setRect(KwRect(x + 10, y + 10, x + w - 10, y + h - 10));
    g->validateRect();
    g->setColor(backgroundColor);
    g->fill();
    g->setFont(font);
    // Without a pattern or a font just the background is painted; the layout below needs both, and
    // the scroll bars are left out as well.
    if (!hasPattern() || font == nullptr)
        return;
    adjustExtents();

    paintRows(g);
    paintSeparators(g);

    topScrollbar->paint(g);
    bottomScrollbar->paint(g);
    leftScrollbar->paint(g);
    rightScrollbar->paint(g);
}

// Paints the headings once, then goes down the visible row slots from top to bottom. Each slot is
// first resolved to a pattern and row, then layered: highlight, play mark, cursor row, row number,
// and per channel the selection, cursor and texts. Later layers cover earlier ones, so reordering
// them changes what stays visible.
void PatternEditorControl::paintRows(KwGraphicsAbstract* g)
{
    const kw_int32 x = location.x, y = location.y, w = size.width, h = size.height;
    const kw_int32 fw = static_cast<kw_int32>(font->getCharWidth());
    const kw_int32 fh = static_cast<kw_int32>(font->getCharHeight());
    const kw_int32 R = getRowCountWidth();
    // Left edge of the first visible channel. Row numbers start at x + 10 and take R pixels; the
    // three-pixel separator drawn by paintSeparators fills x + R + 11 to x + R + 13, directly
    // before X.
    const kw_int32 X = x + R + 14;
    const kw_int32 rows = numRows();
    const kw_int32 channels = numChannels();
    const kw_int32 lineEnd = X + visibleWidth;

    // The selection as top-left and bottom-right corners, each field whole.
    const PatternEditor::Selection& selection = patternEditor->getSelection();
    const Position& a = selection.start;
    const Position& b = selection.end;
    // One negative channel or row in either end is enough to mean that there is no selection.
    const bool selectionShown = a.channel >= 0 && a.row >= 0 && b.channel >= 0 && b.row >= 0;
    // Rows and channels are sorted independently, but the inner column stays with its channel. For
    // a start at channel 3, row 10, inner 5 and an end at channel 1, row 4, inner 2, the top left
    // is channel 1, row 4, inner 2, widened to 1 by fieldStart, and the bottom right is channel 3,
    // row 10, inner 5.
    Position tl{std::min(a.channel, b.channel), std::min(a.row, b.row), 0};
    Position br{std::max(a.channel, b.channel), std::max(a.row, b.row), 7};
    if (a.channel < b.channel) {
        tl.inner = a.inner;
        br.inner = b.inner;
    } else if (a.channel > b.channel) {
        tl.inner = b.inner;
        br.inner = a.inner;
    } else {
        // Within a single channel there is no left or right end to follow, so the inner columns
        // are sorted by themselves.
        tl.inner = std::min(a.inner, b.inner);
        br.inner = std::max(a.inner, b.inner);
    }
    tl.inner = safeInner(fieldStart(tl.inner));
    br.inner = safeInner(fieldEnd(br.inner));

    // Must precede the copy into cur, since cur.inner later indexes the inner column arrays
    // unchecked.
    if (cursor().inner < 0 || cursor().inner > 7)
        patternEditor->setCursorInner(0);
    const Position cur = cursor();

    // Pulls the view back when too few rows remain below its top, by one row per paint. With h =
    // 222 and fh = 8 the limit is (222 - 22) / 8 = 25; for 64 rows and a top row of 41, 64 - 41 +
    // 1 = 24 is less, so the top becomes 40, where the test no longer holds.
    if (scrollMode == ScrollModeToCenter && rows - firstVisibleRow + 1 < (h - 14 - fh) / fh && firstVisibleRow > 0)
        firstVisibleRow--;

    // When focus is not to be shown, the control is painted as if it had it; cursorColor below
    // follows the same rule.
    const bool focused = hasFocus || !showFocus;
    const KwColor lineBase = focused ? *cursorLineColor : KwColor(64, 64, 64);
    const KwColor& theme = *desktopColor;
    const KwColor& foreground = KwUIConfig::color(KwUIConfig::ColorStaticText);
    const KwColor cursorColor =
        (!hasFocus && showFocus) ? KwUIConfig::color(KwUIConfig::ColorGrayedOutSelection)
                                 : TrackerConfig::colorPatternEditorCursor;
    const KwColor playMark = half(theme);

    // The walk into neighbouring orders starts from currentOrderIndex, so that index must lie
    // inside the order list before it is used.
    const bool walkSong = prospective && scrollMode == ScrollModeAlwaysCentered && module != nullptr &&
                          currentOrderIndex >= 0 && currentOrderIndex < static_cast<kw_int32>(module->header.ordnum);
    const kw_int32 songLength = module != nullptr ? static_cast<kw_int32>(module->header.ordnum) : 0;

    // The headings, the same for every row.
    for (kw_int32 c = firstVisibleChannel; c < channels; c++) {
        // Position relative to the first visible channel; the cells and the vertical separators
        // use the same formula and must stay in step with it.
        const kw_int32 xc = X + (c - firstVisibleChannel) * channelWidth;
        if (xc >= x + w)
            break;
        const bool menu = c == menuChannel;
        const KwColor base = menu ? inverse(half(theme)) : half(theme);
        const KwColor top = base.scaled(menu ? 60000 : 80000);
        const KwColor bottom = base.scaled(menu ? 30000 : 50000);
        g->fillVerticalShaded(KwRect(xc, y + 10, xc + channelWidth, y + fh + 11), top, bottom, false);
        // The bound is tested first because muteChannels has no entry beyond NumChannelFlags;
        // channels past it count as not muted.
        const bool muted = c < NumChannelFlags && muteChannels[c];
        char text[24];
        std::snprintf(text, sizeof(text), muted ? "%i <Mute>" : "%i", c + 1);
        KwColor colour = muted ? KwColor(128, 128, 128) : (c & 1) == 0 ? TrackerConfig::colorHighLight_1 : foreground;
        // Over the inverted background the text colour is subtracted from the foreground. An
        // unmuted heading that would use the foreground itself therefore turns black.
        if (menu)
            colour = KwColor(limit(foreground.r - colour.r), limit(foreground.g - colour.g),
                             limit(foreground.b - colour.b));
        g->setColor(colour);
        const kw_int32 length = static_cast<kw_int32>(std::strlen(text));
        // Centres the text on the assumption that each character is fw wide: "12" at fw = 8 starts
        // 8 pixels left of the middle of the channel.
        g->drawString(text, xc + channelWidth / 2 - length * fw / 2, y + 11);
    }

    for (kw_int32 k = 0;; k++) {
        // Slot 0 starts at y + 14 + fh, right under the heading and its three-pixel line. A last
        // row that fits only partly is still painted, as the loop ends when a row's top reaches
        // the bottom edge.
        const kw_int32 yk = y + 14 + fh * (k + 1);
        if (yk >= y + h)
            break;
        const kw_int32 v = firstVisibleRow + k;

        SlotRow slot{nullptr, 0, currentOrderIndex, false};
        if (v >= 0 && v < rows) {
            slot = SlotRow{pattern, v, currentOrderIndex, true};
        } else if (walkSong) {
            if (v < 0) {
                // Counts backwards from 1, hence the <= below. For v = -3 and a previous pattern
                // of 64 rows this gives row 61; if that pattern had 2 rows, 1 would remain, which
                // is the last row of the one before it.
                kw_int32 remaining = -v;
                for (kw_int32 o = currentOrderIndex - 1; o >= 0; o--) {
                    TXMPattern* p = &module->phead[module->header.ord[o]];
                    if (remaining <= static_cast<kw_int32>(p->rows)) {
                        slot = SlotRow{p, static_cast<kw_int32>(p->rows) - remaining, o, false};
                        break;
                    }
                    remaining -= p->rows;
                }
            } else {
                // Counts forwards from 0, hence the < below. With 64 attached rows, v = 70 leaves
                // 6: row 6 of the next pattern, or row 2 of the one after if the next has 4 rows.
                // Patterns without rows are stepped over in both directions.
                kw_int32 remaining = v - rows;
                for (kw_int32 o = currentOrderIndex + 1; o < songLength; o++) {
                    TXMPattern* p = &module->phead[module->header.ord[o]];
                    if (remaining < static_cast<kw_int32>(p->rows)) {
                        slot = SlotRow{p, remaining, o, false};
                        break;
                    }
                    remaining -= p->rows;
                }
            }
        }
        // Continues rather than breaks: slots above the start of the song can be empty while the
        // slots below them still hold rows.
        if (slot.pattern == nullptr)
            continue;

        // Row background, play mark and cursor row.
        if (highlightRow1 && highlighted(v, highlightModulo1)) {
            g->setColor(TrackerConfig::colorRowHighLight_1);
            g->fill(KwRect(x + 10, yk, lineEnd, yk + fh));
        } else if (highlightRow2 && highlighted(v, highlightModulo2)) {
            g->setColor(TrackerConfig::colorRowHighLight_2);
            g->fill(KwRect(x + 10, yk, lineEnd, yk + fh));
        }
        // With a known order position the order must match too, so a pattern that occurs at
        // several orders is marked at the playing one. Without one (-1), the mark is confined to
        // the attached pattern.
        const bool playRow = slot.row == songPositionRow &&
                             ((songPositionOrder != -1 && slot.order == songPositionOrder) ||
                              (songPositionOrder == -1 && slot.attached));
        if (playRow) {
            g->setColor(playMark);
            g->fill(KwRect(x + 10, yk, lineEnd, yk + fh));
        }
        const bool cursorRow = slot.attached && v == cur.row;
        // The light line at yk - 1 lies in the last pixel line of the slot above, so it relies on
        // that slot having been painted already.
        if (cursorRow) {
            g->setColor(bright(lineBase));
            g->drawHLine(x + 10, lineEnd, yk - 1);
            g->setColor(half(lineBase));
            g->drawHLine(x + 10, lineEnd, yk + fh);
            g->setColor(lineBase);
            g->fill(KwRect(x + 10, yk, lineEnd, yk + fh));
        }

        // Row number.
        char number[8];
        // The number is the row within the slot's own pattern, so it starts again at each pattern
        // border. Outside prospective mode the digit count comes from the column width: R = 24 at
        // fw = 8 gives 3 digits.
        if (hexCount)
            PatternTools::convertToHex(number, static_cast<kw_uint32>(slot.row),
                                       prospective ? 2u : static_cast<kw_uint32>(R / fw));
        else
            PatternTools::convertToDec(number, static_cast<kw_uint32>(slot.row),
                                       prospective ? 3u : static_cast<kw_uint32>(R / fw));
        // The number's colour follows the intervals alone; highlightRow1 and highlightRow2 switch
        // just the row backgrounds.
        if (highlighted(v, highlightModulo1))
            g->setColor(TrackerConfig::colorHighLight_1);
        else if (highlighted(v, highlightModulo2))
            g->setColor(TrackerConfig::colorHighLight_2);
        else
            g->setColor(foreground);
        g->drawString(number, x + 10, yk);

        // Cells.
        const kw_int32 slotCount = slot.pattern->effnum;
        for (kw_int32 c = firstVisibleChannel; c < channels; c++) {
            const kw_int32 xc = X + (c - firstVisibleChannel) * channelWidth;
            if (xc >= x + w)
                break;

            if (selectionShown && slot.attached && v >= tl.row && v <= br.row && c >= tl.channel &&
                c <= br.channel) {
                // The selection is an opaque fill, so the play mark and cursor row beneath it are
                // mixed into its colour to remain recognisable.
                KwColor colour = *selectionColor;
                if (playRow)
                    colour = average(colour, theme);
                if (cursorRow)
                    colour = sum(colour, lineBase);
                // The outermost channels are cut at the selected fields, and channels between them
                // are filled over their full width. In a one-channel selection both cuts apply to
                // the same cell.
                const kw_int32 x1 = c == tl.channel ? xc + innerColumnX[tl.inner] : xc;
                const kw_int32 x2 = c == br.channel ? xc + innerColumnX[br.inner] + innerColumnWidth[br.inner]
                                                    : xc + channelWidth;
                g->setColor(colour);
                // On the cursor row the fill grows by one pixel up and down to cover the row's
                // light and dark lines as well.
                g->fill(cursorRow ? KwRect(x1, yk - 1, x2, yk + fh + 1) : KwRect(x1, yk, x2, yk + fh));
            }

            // Drawn after the selection so that the cursor stays visible inside it, and before the
            // texts so that it does not hide them.
            if (cursorRow && c == cur.channel) {
                const kw_int32 cx = xc + innerColumnX[cur.inner];
                const kw_int32 cw = innerColumnWidth[cur.inner];
                g->setColor(cursorColor);
                g->fill(KwRect(cx, yk, cx + cw, yk + fh));
                g->setColor(bright(cursorColor));
                g->drawHLine(cx, cx + cw, yk - 1);
                g->setColor(half(cursorColor));
                g->drawHLine(cx, cx + cw, yk + fh);
            }

            const bool muted = c < NumChannelFlags && muteChannels[c];
            // Rows of neighbouring patterns use the theme colour for all their fields, which sets
            // them apart from the editable ones. The mute fade is applied on top of either choice.
            auto colourOf = [&](const KwColor& own) {
                const KwColor& base = slot.attached ? own : theme;
                return muted ? base.scaled(muteFade) : base;
            };

            // Selects the cell that the getNote, getInstrument and getEffect calls below read
            // from, so it has to come first for each cell.
            patternTools.setPosition(slot.pattern, static_cast<unsigned>(c), static_cast<unsigned>(slot.row));
            // Shared by the fields in turn: each one fills it and draws it before the next
            // overwrites it. It has room for three characters and the terminator.
            char text[4];

            PatternTools::getNoteName(text, patternTools.getNote());
            g->setColor(colourOf(TrackerConfig::colorPatternEditorNote));
            g->drawString(text, xc, yk);

            const unsigned instrument = patternTools.getInstrument();
            if (instrument == 0) {
                text[0] = text[1] = static_cast<char>(dot);
                text[2] = 0;
            } else {
                PatternTools::convertToHex(text, instrument, 2);
                // A leading zero becomes a dot: instrument 5 shows a dot and a 5, while 18 shows
                // 12 in hex.
                if (text[0] == '0')
                    text[0] = static_cast<char>(dot);
            }
            g->setColor(colourOf(TrackerConfig::colorPatternEditorInstrument));
            g->drawString(text, xc + innerColumnX[1], yk);

            kw_int32 effect = 0, operand = 0;
            // With more than one effect slot, slot 0 feeds the volume column. With a single slot
            // that effect belongs in the effect column, so the volume stays dotted.
            if (slotCount > 1) {
                patternTools.getEffect(0, effect, operand);
                PatternTools::convertEffectsToFT2(effect, operand);
                PatternTools::getVolumeName(text, static_cast<unsigned>(PatternTools::getVolumeFromEffect(effect, operand)));
            } else {
                text[0] = text[1] = static_cast<char>(dot);
                text[2] = 0;
            }
            g->setColor(colourOf(TrackerConfig::colorPatternEditorVolume));
            g->drawString(text, xc + innerColumnX[3], yk);

            effect = operand = 0;
            // Takes the slot the volume column did not use: 0 when it is the sole one, otherwise
            // 1. Higher slots are not shown in the grid.
            patternTools.getEffect(slotCount == 1 ? 0 : 1, effect, operand);
            PatternTools::convertEffectsToFT2(effect, operand);
            g->setColor(colourOf(TrackerConfig::colorPatternEditorEffect));
            // Both values must be zero for the field to be empty: effect 0 with operand 0x37 is
            // real data and is drawn with its name and 37.
            if (effect == 0 && operand == 0) {
                // As a string: the empty-field dot is drawn as the strings draw it.
                text[0] = zeroEffectGlyph;
                text[1] = 0;
            } else {
                PatternTools::getEffectName(text, static_cast<unsigned>(effect));
            }
            g->drawString(text, xc + innerColumnX[5], yk);

            // Exact opposite of the test for the effect name, so effect and operand show the empty
            // glyph together.
            if (effect != 0 || operand != 0) {
                PatternTools::convertToHex(text, static_cast<kw_uint32>(operand), 2);
            } else {
                text[0] = text[1] = zeroEffectGlyph;
                text[2] = 0;
            }
            g->setColor(colourOf(TrackerConfig::colorPatternEditorOperand));
            g->drawString(text, xc + innerColumnX[6], yk);
        }
    }
}

// Draws the bevelled lines between channels, beside the row numbers and under the headings. The
// bevel is three one-pixel lines: light, plain, dark. It repeats the geometry of paintRows, so R,
// X and the channel positions must agree in both.
void PatternEditorControl::paintSeparators(KwGraphicsAbstract* g)
{
    const kw_int32 x = location.x, y = location.y, w = size.width, h = size.height;
    const kw_int32 fh = static_cast<kw_int32>(font->getCharHeight());
    const kw_int32 R = getRowCountWidth();
    const kw_int32 X = x + R + 14;
    const kw_int32 channels = numChannels();
    const KwColor plain = *desktopColor;
    const KwColor light = bright(plain);
    const KwColor dark = half(plain);

    auto vertical = [&](kw_int32 at) {
        g->setColor(light);
        g->drawVLine(y, y + h, at);
        g->setColor(plain);
        g->drawVLine(y, y + h, at + 1);
        g->setColor(dark);
        g->drawVLine(y, y + h, at + 2);
    };

    for (kw_int32 c = firstVisibleChannel; c < channels; c++) {
        const kw_int32 xc = X + (c - firstVisibleChannel) * channelWidth;
        if (xc >= x + w)
            break;
        // Occupies the last three pixels of the channel's width, so the next channel's texts start
        // right after the dark line.
        vertical(xc + channelWidth - 3);
    }
    vertical(x + R + 11);

    const kw_int32 k = getNumVisibleChannels();
    // Runs to k inclusive, giving one segment beyond the count of visible channels.
    for (kw_int32 i = 0; i <= k; i++) {
        const kw_int32 x0 = X + i * channelWidth;
        // Past the last channel there are no more verticals to meet, so one unbroken line goes to
        // the right edge and ends the loop.
        if (firstVisibleChannel + i >= channels) {
            g->setColor(plain);
            g->drawHLine(x0 - 1, x + w, y + fh + 12);
            g->setColor(light);
            g->drawHLine(x0, x + w, y + fh + 11);
            g->setColor(dark);
            g->drawHLine(x0, x + w, y + fh + 13);
            break;
        }
        g->setColor(plain);
        // The plain line starts one pixel further left than the light and dark ones and ends one
        // further right. It crosses the edges of the vertical bevels to join their plain centres,
        // which requires the verticals to be drawn first.
        g->drawHLine(x0 - 1, x0 + channelWidth - 2, y + fh + 12);
        g->setColor(light);
        g->drawHLine(x0, x0 + channelWidth - 3, y + fh + 11);
        g->setColor(dark);
        g->drawHLine(x0, x0 + channelWidth - 3, y + fh + 13);
    }
}
