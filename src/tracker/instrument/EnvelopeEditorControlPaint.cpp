// The envelope view's painting: grid, rulers, the panning centre, the
// envelope line, play marks, sustain and loop marks, the points and the
// coordinates under the mouse.
#include "instrument/EnvelopeEditorControl.h"

#include "config/TrackerConfig.h"
#include "controls/KwScrollbar.h"
#include "core/KwTools.h"
#include "fonts/KwFont.h"
#include "graphics/KwGraphicsAbstract.h"
#include "instrument/EnvelopeEditor.h"
#include "module/XModule.h"

namespace {

const KwColor white(255, 255, 255);
const KwColor envelopeColor(255, 255, 128);
const KwColor markColor(255, 0, 255);
const KwColor selectedColor(255, 0, 0);
const KwColor shadowColor(0, 0, 0);
const KwColor xTextColor(255, 0, 255);
const KwColor yTextColor(0, 255, 0);
const KwColor centreDot(128, 128, 128);
const KwColor centreGap(64, 64, 64);

// A square of side 2 * half + 1 centred on (cx, cy).
void square(KwGraphicsAbstract* g, kw_int32 cx, kw_int32 cy, kw_int32 half)
{
    g->fill(KwRect(cx - half, cy - half, cx + half + 1, cy + half + 1));
}

// The first column offset of the lines every `step` pixels that stay on
// their envelope units while the view scrolls by startPos.
float scrolledStart(kw_int32 startPos, float step)
{
    // With nothing scrolled the first line sits at 0; the division below runs only for a positive
    // startPos, and both callers make sure step is above zero.
    float offset = static_cast<float>(-startPos);
    // Backs up to a whole step left of the view, so no line at the left edge is missed. With
    // startPos 100 and step 32: -100 + (3 - 1) * 32 = -36, and the lines then follow at -4, 28 and
    // so on.
    if (offset < 0.0f)
        offset = -startPos + (static_cast<kw_int32>(startPos / step) - 1) * step;
    return offset;
}

} // namespace

// dx and dy shift the grid from the control's corner to where envelope unit 0 lies, so they must
// match the origin paint() uses for the points.
void EnvelopeEditorControl::paintGrid(KwGraphicsAbstract* g, kw_int32 dx, kw_int32 dy)
{
    const float fx = calcXScale();
    const float fy = calcYScale();
    const kw_int32 x = location.x;
    const kw_int32 y = location.y;
    const kw_int32 W = visibleWidth;
    const kw_int32 H = visibleHeight;

    const KwColor& theme = TrackerConfig::colorThemeMain;
    g->setColor(KwColor(theme.r / 2, theme.g / 2, theme.b / 2));

    // One line per 32 units, counted upward from the bottom. The limit reaches 31 units beyond H
    // so that the top line is kept: with fy 0.5 and H 128 it is 143, which still admits the line
    // at 128. A step of zero would loop for ever, hence the second test.
    const float lineStep = 32.0f * fy;
    const float lastOffset = static_cast<float>(static_cast<kw_int32>(31.0f * fy) + H);
    for (float offset = 0.0f; offset < lastOffset && lineStep > 0.0f; offset += lineStep)
        g->drawHLine(x + dx + 1, x + dx + W, y + dy + H - static_cast<kw_int32>(offset));

    const float columnStep = 16.0f * fx;
    if (columnStep > 0.0f)
        for (float offset = scrolledStart(startPos, columnStep); offset < W; offset += columnStep)
            g->drawVLine(y + 3, y + H + dy, x + dx + static_cast<kw_int32>(offset));

    g->setColor(white);
    // A tick every 2 units, every other one two pixels tall. The loop starts from the column step,
    // not the tick step: a column spans eight ticks, an even number, so the tall ones stay on the
    // same units while the view scrolls.
    const float tickStep = 2.0f * fx;
    if (tickStep > 0.0f) {
        bool tall = true;
        for (float offset = scrolledStart(startPos, columnStep); offset < W; offset += tickStep) {
            const kw_int32 column = x + dx + static_cast<kw_int32>(offset);
            g->setPixel(column, y + H + dy);
            if (tall)
                g->setPixel(column, y + H + dy + 1);
            tall = !tall;
        }
    }
}

// Later layers cover earlier ones, so the order of the blocks matters. The envelope is fetched
// anew for each paint and not kept.
void EnvelopeEditorControl::paint(KwGraphicsAbstract* g)
{
    if (!isVisible())
        return;
    const TEnvelope* envelope = currentEnvelope();

    const kw_int32 x = location.x;
    const kw_int32 y = location.y;
    const kw_int32 w = size.width;
    const kw_int32 h = size.height;
    const kw_int32 W = visibleWidth;
    const kw_int32 H = visibleHeight;

    g->setRect(KwRect(location, size));
    g->validateRect();
    g->setColor(backgroundColor);
    g->fill();
    if (hasBorder)
        drawBorder(g, *borderColor);

    // Leaves out a pixel on each side, so the rectangle for what follows excludes the border.
    g->setRect(KwRect(x + 1, y + 1, x + w - 1, y + h - 1));
    g->validateRect();
    g->setColor(white);

    KwFont* systemFont = KwFont::getFont(KwFont::FONT_SYSTEM);
    // Everything below reads the envelope, so this case must leave here; the scroll bar is not
    // painted either.
    if (envelope == nullptr) {
        g->setFont(systemFont);
        const char* text = "None selected";
        g->drawString(text, x + w / 2 - static_cast<kw_int32>(systemFont->getStrWidth(text)) / 2,
                      y + h / 2 - static_cast<kw_int32>(systemFont->getCharHeight()) / 2);
        return;
    }

    const float fx = calcXScale();
    const float fy = calcYScale();
    // Envelope position 0 moves left as the view scrolls, and value 0 lies on the bottom row with
    // larger values above it. With x 10, startPos 50 and fx 2, a point at 100 lands on column -38
    // + 200 = 162.
    const kw_int32 left = x + 2 - startPos;
    const kw_int32 bottom = y + H + 2;
    auto column = [&](kw_int32 i) { return left + static_cast<kw_int32>(envelope->env[i][0] * fx); };
    auto row = [&](kw_int32 i) { return bottom - static_cast<kw_int32>(envelope->env[i][1] * fy); };

    // The shift of 2, 2 is the same as in left and bottom, which keeps the grid under the points.
    paintGrid(g, 2, 2);

    g->setColor(white);
    // Value ruler: a dot every 16 units and a second one every 32, level with the grid lines.
    for (kw_int32 i = 0; i <= yMax; i += 16) {
        const kw_int32 r = bottom - static_cast<kw_int32>(i * fy);
        g->setPixel(x + 2, r);
        if (i % 32 == 0)
            g->setPixel(x + 1, r);
    }

    // The centre line at value 128 is laid out from the view's edge, so its dots stand still while
    // the envelope scrolls.
    if (envelopeType != 0) {
        const kw_int32 r = bottom - static_cast<kw_int32>(128 * fy);
        for (kw_int32 i = 0; i <= W; i++)
            g->setPixel(x + 2 + i, r, i % 8 == 0 ? centreDot : centreGap);
    }

    const kw_int32 num = envelope->num;
    g->setColor(envelopeColor);
    // No return here: the loops over points simply do nothing, while play marks, coordinates and
    // scroll bar are still painted.
    if (num == 0) {
        g->setFont(systemFont);
        const char* text = "No envelope";
        g->drawString(text, x + w / 2 - static_cast<kw_int32>(systemFont->getStrWidth(text)) / 2,
                      y + h / 2 - static_cast<kw_int32>(systemFont->getCharHeight()));
    }
    // Joins each point to its successor, so a single point gives no line.
    for (kw_int32 i = 0; i + 1 < num; i++)
        g->drawAntialiasedLine(column(i), row(i), column(i + 1), row(i + 1));

    g->setColor(markColor);
    // showMarks must hold at least maximumPlayerChannels entries, as each is read here.
    for (kw_int32 c = 0; c < TrackerConfig::maximumPlayerChannels; c++)
        if (showMarks[c].intensity != 0 && showMarks[c].pos != -1)
            g->drawVLine(y + 2, y + H + 4, left + static_cast<kw_int32>(showMarks[c].pos * fx));

    const bool loop = (envelope->type & EnvelopeEditor::TypeLoop) != 0;
    const bool sustain = (envelope->type & EnvelopeEditor::TypeSustain) != 0;
    const kw_int32 selected = editor != nullptr ? editor->getSelectionIndex() : -1;
    for (kw_int32 i = 0; i < num; i++) {
        const kw_int32 c = column(i);
        const bool loopStart = i == envelope->loops;
        const bool loopEnd = i == envelope->loope;
        // Loop dots use every second row from y + 2 and sustain dots every second row from y + 3,
        // so a point with both shows both.
        if (loop && (loopStart || loopEnd)) {
            g->setColor(TrackerConfig::colorHighLight_1);
            for (kw_int32 j = 0; j < H; j += 2)
                g->setPixel(c, y + 2 + j);
            // The start has its arrowhead at the top and the end at the bottom. The two tests are
            // separate because one point can be both.
            if (loopStart) {
                g->setPixel(c, y + 2);
                g->drawHLine(c - 1, c + 2, y + 3);
                g->drawHLine(c - 2, c + 3, y + 4);
            }
            if (loopEnd) {
                g->setPixel(c, y + H + 2);
                g->drawHLine(c - 1, c + 2, y + H + 1);
                g->drawHLine(c - 2, c + 3, y + H);
            }
        }
        if (sustain && i == envelope->sustain) {
            g->setColor(white);
            for (kw_int32 j = 0; j < H; j += 2)
                g->setPixel(c, y + 3 + j);
        }
        // The selected point is left for after the loop, so that no neighbour's square or dotted
        // line covers it.
        if (i != selected) {
            g->setColor(white);
            square(g, c, row(i), 1);
        }
    }
    // The index is checked against both ends, since -1 stands for no selection and the envelope is
    // indexed with it.
    if (selected >= 0 && selected < num) {
        g->setColor(selectedColor);
        square(g, column(selected), row(selected), 2);
    }

    // A negative coordinate on either axis hides both readouts.
    if (currentX >= 0 && currentY >= 0) {
        KwFont* tiny = KwFont::getFont(KwFont::FONT_TINY);
        g->setFont(tiny);
        // Four and two hex digits, each with room for the terminator; y is masked to a byte to fit
        // its two.
        char xText[5], yText[3];
        KwTools::convertToHex(xText, static_cast<kw_uint32>(currentX), 4);
        KwTools::convertToHex(yText, static_cast<kw_uint32>(currentY) & 0xFF, 2);
        const kw_int32 xWidth = static_cast<kw_int32>(tiny->getStrWidth(xText));
        const kw_int32 yWidth = static_cast<kw_int32>(tiny->getStrWidth(yText));
        const kw_int32 charHeight = static_cast<kw_int32>(tiny->getCharHeight());
        // The shadow goes first, one pixel right and down, and the coloured text over it.
        // Subtracting the width aligns both readouts to the right edge.
        g->setColor(shadowColor);
        g->drawString(xText, x + W + 3 - xWidth, y + 4);
        g->setColor(xTextColor);
        g->drawString(xText, x + W + 2 - xWidth, y + 3);
        g->setColor(shadowColor);
        g->drawString(yText, x + W + 3 - yWidth, y + charHeight + 6);
        g->setColor(yTextColor);
        g->drawString(yText, x + W + 2 - yWidth, y + charHeight + 5);
    }

    scrollbar->paint(g);
}
