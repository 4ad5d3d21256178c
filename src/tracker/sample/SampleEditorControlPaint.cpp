// Painting the waveform: the selection band, the frame, the scroll bar, the
// centre line, the waveform itself (each column interpolated between the two
// samples around its position, so the cost does not grow with the sample),
// the play marks, the loop with its markers and the offsets at both edges.

#include "sample/SampleEditorControl.h"

#include "config/TrackerConfig.h"
#include "controls/KwScrollbar.h"
#include "core/KwUIConfig.h"
#include "fonts/KwFont.h"
#include "graphics/KwGraphicsAbstract.h"
#include "sample/SampleEditor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Drops the lowest bit of each channel, so 255 becomes 127; used for dark edges, the groove and
// the dim ends of the selection band.
KwColor halved(const KwColor& c)
{
    return KwColor(c.r >> 1, c.g >> 1, c.b >> 1);
}

KwColor brightened(const KwColor& c)
{
    auto up = [](kw_int32 v) {
        // 87163 / 65536 is about 1.33 in 16.16 fixed point: 100 becomes 133, while 200 gives 266
        // and is held at 255 so that the channel stays in range.
        const kw_int32 b = (v * 87163) >> 16;
        return b > 255 ? 255 : b;
    };
    return KwColor(up(c.r), up(c.g), up(c.b));
}

} // namespace

// Picks the unit by size: 999 gives "999ms", 1500 gives "1.500s" and 61005 gives "1m1.005s".
// Milliseconds are padded to three digits after the point, seconds after the minutes are not. The
// caller provides the buffer, and no length is checked here.
void SampleEditorControl::formatMillis(char* buffer, kw_uint32 ms)
{
    if (ms < 1000)
        std::sprintf(buffer, "%ims", static_cast<int>(ms));
    else if (ms < 60000)
        std::sprintf(buffer, "%i.%03is", static_cast<int>(ms / 1000), static_cast<int>(ms % 1000));
    else
        std::sprintf(buffer, "%im%i.%03is", static_cast<int>(ms / 60000), static_cast<int>((ms / 1000) % 60),
                     static_cast<int>(ms % 1000));
}

void SampleEditorControl::formatOffset(char* buffer, kw_uint32 position) const
{
    // Format 1 is decimal, 2 is playing time at playNoteOffset, and other values fall back to
    // hexadecimal without a prefix, so 255 shows as "ff".
    switch (offsetFormat) {
    case 1: std::sprintf(buffer, "%u", position); break;
    case 2: formatMillis(buffer, sampleEditor->convertSmpPosToMillis(position, playNoteOffset)); break;
    default: std::sprintf(buffer, "%x", position); break;
    }
}

// Orders the two ends and clamps them to 0..length, so a selection dragged backwards from 50 to 20
// gives 20 and 50. On false, left and right are not written. True does not promise a width: both
// ends may be equal. It uses sampleEditor unchecked, so callers must test the pointer first.
bool SampleEditorControl::selectionBounds(kw_int32& left, kw_int32& right) const
{
    const kw_int32 s = sampleEditor->getSelectionStart();
    const kw_int32 e = sampleEditor->getSelectionEnd();
    // Only two negative ends mean no selection; a single negative end is pulled to 0 below, so -1
    // and 10 become 0 and 10.
    if (s < 0 && e < 0)
        return false;
    const int64_t length = sampleLength();
    int64_t l = s < e ? s : e;
    int64_t r = s > e ? s : e;
    if (l < 0)
        l = 0;
    if (r < 0)
        r = 0;
    left = static_cast<kw_int32>(l > length ? length : l);
    right = static_cast<kw_int32>(r > length ? length : r);
    return true;
}

// Fills a bevelled triangle row by row, 2 * markerSize + 1 pixels wide with x at its left corner
// and the tip at x + markerSize. With size 6 pointing down, row 0 spans x to x + 12 and row 6 is
// the single pixel x + 6.
void SampleEditorControl::drawLoopMarker(KwGraphicsAbstract* g, kw_int32 x, kw_int32 y, bool pointingDown,
                                         kw_int32 markerSize)
{
    const KwColor base = *borderColor;
    const KwColor light = brightened(base);
    const KwColor dark = halved(base);
    for (kw_int32 r = 0; r <= markerSize; r++) {
        kw_int32 from, to;
        if (pointingDown) {
            from = x + r;
            to = x + 2 * markerSize - r;
        } else {
            from = x + markerSize - r;
            to = x + markerSize + r;
        }
        for (kw_int32 px = from; px <= to; px++) {
            const KwColor* c = &base;
            if (pointingDown) {
                // The wide top row is lit except for its last pixel; on the lower rows only the
                // two slanted edges differ from the base colour.
                if (r == 0)
                    c = px == to ? &dark : &light;
                else if (px == from)
                    c = &light;
                else if (px == to)
                    c = &dark;
            } else if (r == markerSize) {
                // The wide bottom row is the shadow side: dark except for its first pixel.
                c = px == from ? &light : &dark;
            } else if (px == from) {
                c = &light;
            } else if (px == to) {
                c = &dark;
            }
            g->setColor(*c);
            g->setPixel(px, y + r);
        }
    }
}

void SampleEditorControl::paint(KwGraphicsAbstract* g)
{
    if (!isVisible())
        return;
    const kw_int32 x = location.x, y = location.y, w = size.width, h = size.height;
    const kw_int32 centreY = y + 2 + visibleHeight / 2;
    const KwRect whole(x, y, x + w, y + h);

    g->setRect(whole);
    g->validateRect();
    g->setColor(backgroundColor);
    g->fill();

    const bool editable = sampleEditor != nullptr && sampleEditor->isEditableSample();
    const bool data = sampleEditor != nullptr && !sampleEditor->isEmptySample();
    // Narrowed to 32 bits after clamping, since the pixel arithmetic below compares it with
    // kw_int32 values.
    const kw_int32 length = static_cast<kw_int32>(sampleLength() > 0x7FFFFFFF ? 0x7FFFFFFF : sampleLength());
    kw_int32 selLeft = -1, selRight = -1;
    // The data test must come first: it covers the null editor that selectionBounds() would
    // dereference.
    const bool selection = data && selectionBounds(selLeft, selRight);

    // The selection band, brightest along the centre line.
    if (selection) {
        // xScale is sample frames per pixel and startPos counts pixels, so with xScale 4 and
        // startPos 10, frame 100 lies in column 100 / 4 - 10 = 15.
        const kw_int32 cl = static_cast<kw_int32>(static_cast<float>(selLeft) / xScale) - startPos;
        // The extra column keeps the band one pixel wide when both ends fall into the same column.
        const kw_int32 cr = static_cast<kw_int32>(static_cast<float>(selRight) / xScale) - startPos + 1;
        // Bands wholly left or right of the window are skipped; the rest are cut to the visible
        // columns.
        if (selLeft < length && cl < visibleWidth && cr > 0) {
            const kw_int32 x1 = x + 2 + (cl > 0 ? cl : 0);
            const kw_int32 x2 = x + 2 + (cr < visibleWidth ? cr : visibleWidth);
            const kw_int32 half = visibleHeight / 2;
            const KwColor& selectionColor = KwUIConfig::color(KwUIConfig::ColorSelection);
            const KwColor dim = halved(selectionColor);
            g->fillVerticalShaded(KwRect(x1, y + 1, x2, y + 1 + half), dim, selectionColor, false);
            g->fillVerticalShaded(KwRect(x1, y + 1 + half, x2, y + 1 + 2 * half), dim, selectionColor, true);
        }
    }

    g->setRect(whole);
    g->validateRect();
    if (hasBorder) {
        drawBorder(g, *borderColor);
        // A dark line directly above a light one forms a groove across the control, 13 and 12
        // pixels up from its bottom edge.
        g->setColor(halved(*borderColor));
        g->drawHLine(x + 1, x + w - 1, y + h - 13);
        g->setColor(brightened(*borderColor));
        g->drawHLine(x, x + w, y + h - 12);
    }
    hScrollbar->paint(g);

    // The waveform area starts two pixels inside the control; the frame and the scroll bar are
    // painted before switching to it.
    g->setRect(KwRect(x + 2, y + 2, x + 2 + visibleWidth, y + 2 + visibleHeight));
    g->validateRect();
    g->setColor(255, 255, 255);
    // Columns that hold sample data get their centre pixel recoloured below, so the white line
    // stays visible only past the end of the sample.
    g->drawHLine(x + 2, x + 2 + visibleWidth, centreY);

    // Without an editable sample the empty view with its centre line is the whole picture;
    // everything below relies on a valid sample pointer.
    if (!editable)
        return;

    const TXMSample* sample = sampleEditor->getSample();
    const float fullScale = sample->is16Bit() ? 32768.0f : 128.0f;
    // Pixels per sample unit: with visibleHeight 204, full scale is 100 pixels, so 16384 in 16
    // bits and 64 in 8 bits both reach 50.
    const float ys = static_cast<float>((visibleHeight - 4) / 2) / fullScale;
    const KwColor inverseDark(255 - (borderColor->r >> 1), 255 - (borderColor->g >> 1), 255 - (borderColor->b >> 1));
    const KwColor outside(255, 255, 128);
    const KwColor inside(255, 255, 255);
    // The band above is drawn for any selection, but the inverted waveform colours also need
    // holdCounter to be -1.
    const bool showSelection = selection && holdCounter == -1;
    const kw_int32 selFrom =
        showSelection ? static_cast<kw_int32>(static_cast<float>(selLeft) / xScale - static_cast<float>(startPos)) : 0;
    const kw_int32 selTo =
        showSelection ? static_cast<kw_int32>(static_cast<float>(selRight) / xScale - static_cast<float>(startPos)) : -1;

    g->setColor(*borderColor);
    g->setPixel(x + 2, centreY);
    const float first = static_cast<float>(startPos) * xScale;
    const kw_int32 firstIndex = static_cast<kw_int32>(first) < length ? static_cast<kw_int32>(first) : length - 1;
    // Offsets are relative to the centre line and negated because screen y grows downwards.
    kw_int32 previous = -static_cast<kw_int32>(ys * static_cast<float>(sample->getSampleValue(
                                                    static_cast<zp_uint32>(firstIndex < 0 ? 0 : firstIndex))));
    // Starts at 1 because each column draws a line from the one before it; column 0 only supplies
    // the first value of previous.
    for (kw_int32 i = 1; i < visibleWidth; i++) {
        const kw_int32 c = x + 2 + i;
        const float p = static_cast<float>(i + startPos) * xScale;
        // The negated comparison also skips a NaN position before it is cast to an index.
        if (!(p < static_cast<float>(length)) || static_cast<kw_int32>(p) >= length)
            continue;
        const bool in = showSelection && i >= selFrom && selTo >= i;
        g->setColor(in ? inverseDark : *borderColor);
        g->setPixel(c, centreY);
        const kw_int32 ip = static_cast<kw_int32>(std::floor(p));
        const float f = p - static_cast<float>(ip);
        // At the last frame the right neighbour is the frame itself, which keeps the read inside
        // the sample.
        const kw_int32 nx = ip + 1 < length - 1 ? ip + 1 : length - 1;
        const kw_int32 a = -static_cast<kw_int32>(ys * static_cast<float>(sample->getSampleValue(static_cast<zp_uint32>(ip))));
        const kw_int32 b = -static_cast<kw_int32>(ys * static_cast<float>(sample->getSampleValue(static_cast<zp_uint32>(nx))));
        // Linear interpolation: at p = 10.25 with a = -40 and b = -20, the column lies at 0.75 *
        // -40 + 0.25 * -20 = -35.
        const kw_int32 yv = static_cast<kw_int32>((1.0f - f) * static_cast<float>(a) + static_cast<float>(b) * f);
        g->setColor(in ? inside : outside);
        g->drawLine(c - 1, centreY + previous, c, centreY + yv);
        previous = yv;
    }

    // Play marks: yellow hard left, magenta hard right.
    for (kw_int32 i = 0; i < TrackerConfig::maximumPlayerChannels; i++) {
        const ShowMark& m = showMarks[i];
        // A mark exactly at the length is still drawn.
        if (m.intensity == 0 || m.pos == -1 || m.pos < 0 || m.pos > length)
            continue;
        const kw_int32 mx = x + 2 + static_cast<kw_int32>(static_cast<float>(m.pos) / xScale - static_cast<float>(startPos));
        // Clamped so that both colour channels derived from it stay within 0..255.
        const kw_int32 pan = m.panning < 0 ? 0 : (m.panning > 255 ? 255 : m.panning);
        g->setColor(255, 255 - pan, pan);
        g->drawVLine(centreY - visibleHeight / 2, centreY + visibleHeight / 2 - 2, mx);
    }

    if (sample->type & 3) {
        const kw_int32 ls = getRepeatStart();
        const kw_int32 ll = getRepeatLength();
        const kw_int32 cs = static_cast<kw_int32>(static_cast<float>(ls) / xScale);
        const kw_int32 ce = static_cast<kw_int32>((static_cast<float>(ls) + static_cast<float>(ll)) / xScale);
        const kw_int32 sx = x + 2 + cs - startPos;
        // Taking the larger column keeps the end line from falling left of the start line.
        kw_int32 ex = x + 2 + (ce > cs ? ce : cs) - startPos;
        // A loop end within the last two pixels of the control, or on its right edge, is pulled
        // back to the last visible column so that its line can be seen.
        if (ex >= x + w - 2 && ex <= x + w)
            ex = x + 2 + visibleWidth - 1;
        g->setColor(255, 128, 64);
        g->drawVLine(centreY - visibleHeight / 2, centreY + visibleHeight / 2 - 2, sx);
        g->drawVLine(centreY - visibleHeight / 2, centreY + visibleHeight / 2 - 2, ex);
        // A marker of size 6 has its tip 6 pixels from its left corner, so sx - 6 puts the tip on
        // the loop line.
        drawLoopMarker(g, sx - 6, centreY - visibleHeight / 2, true, 6);
        drawLoopMarker(g, ex - 6, centreY + visibleHeight / 2 - 9, false, 6);
    }

    // The offsets at both edges, shadowed.
    KwFont* tiny = KwFont::getFont(KwFont::FONT_TINY);
    g->setFont(tiny);
    const kw_int32 fontHeight = static_cast<kw_int32>(tiny->getCharHeight());
    // Ample for the longest form, the time of 4294967295 ms: "71582m47.295s".
    char text[64];
    // Rounded up to the first whole frame at or after the edge: 2.5 shows as 3.
    const double left = std::ceil(static_cast<double>(static_cast<float>(startPos) * xScale));
    formatOffset(text, static_cast<kw_uint32>(left));
    g->setColor(0, 0, 0);
    g->drawString(text, x + 3, y + visibleHeight + 1 - fontHeight);
    g->setColor(255, 0, 255);
    g->drawString(text, x + 2, y + visibleHeight - fontHeight);
    double right = std::ceil(static_cast<double>(static_cast<float>(visibleWidth + startPos) * xScale));
    // When the window reaches past the sample, the right edge shows the length instead.
    if (right > length)
        right = length;
    formatOffset(text, static_cast<kw_uint32>(right));
    const kw_int32 tw = static_cast<kw_int32>(tiny->getStrWidth(text));
    g->setColor(0, 0, 0);
    g->drawString(text, x + visibleWidth + 3 - tw, y + 3);
    g->setColor(255, 0, 255);
    g->drawString(text, x + visibleWidth + 2 - tw, y + 2);
}
