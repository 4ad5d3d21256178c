/*
 * Paints one waveform cell per channel and turns mouse clicks into mute and record flags. paint()
 * and pointToChannel() both begin with layout(), which refills the shared cell array, so drawing
 * and hit test agree. For an unmuted channel paint() builds a ScopePainter and lets the source
 * feed it, or feeds it zeros while the scopes are disabled. dispatchEvent() pairs presses with
 * releases and calls a handler, which changes the flag array first and then sends it to the
 * listener. needsUpdate() compares the current state with snapshots from its previous calls, so
 * asking also consumes the change.
 */
#include "views/ScopesControl.h"

#include "config/TrackerConfig.h"
#include "controls/KwButton.h"
#include "core/KwAssert.h"
#include "core/KwScreen.h"
#include "core/KwTools.h"
#include "core/KwUIConfig.h"
#include "fonts/KwFont.h"
#include "graphics/KwGraphicsAbstract.h"
#include "playback/PlayerController.h"

#include <cstring>

namespace
{

const KwColor black(0, 0, 0);

kw_int32 limit255(kw_int32 v)
{
    return v > 255 ? 255 : v < 0 ? 0 : v;
}

// Draws one channel's points into its cell, brightening from the left edge to
// the middle and darkening again to the right edge.
class ScopePainter : public PlayerController::SampleDataFetcher
{
public:
    // pointCount must match the number of points fed in, because the colour ramp and the end of
    // the smooth line are derived from it. rampLength is held at 2 or more, which keeps m at 1 or
    // more and the divisions valid for cells only a few pixels wide.
    ScopePainter(KwGraphicsAbstract* g, kw_int32 pointCount, kw_int32 cellRowHeight, const KwColor& bright,
                 const KwColor& dim, kw_int32 left, kw_int32 centre, kw_int32 scopeAppearance)
        : graphics(g), count(pointCount), rowHeight(cellRowHeight), x(left),
          yCentre(centre), appearance(scopeAppearance), reversed(false), pointIndex(0), rampCounter(0), rampStep(1),
          rampLength(pointCount - 3 > 2 ? pointCount - 3 : 2), lastY(centre), lastX(-1)
    {
        // Colours run in 16.16 fixed point so that steps smaller than one level still add up. With
        // 103 points rampLength is 100 and m is 50; a component going from 95 to 255 then gets a
        // step of 160 * 65536 / 50 = 209715, about 3.2 levels per point.
        const kw_int32 m = rampLength / 2;
        red = dim.r << 16;
        green = dim.g << 16;
        blue = dim.b << 16;
        redStep = (bright.r - dim.r) * 65536 / m;
        greenStep = (bright.g - dim.g) * 65536 / m;
        blueStep = (bright.b - dim.b) * 65536 / m;
    }

    // Draws one point per call and moves one pixel right, so samples must arrive in left-to-right
    // order. Position and ramp are never reset, hence a painter serves a single pass over a single
    // cell.
    void fetchSampleData(kw_int32 value) override
    {
        // The ramp can be shorter than the cell, so the last points may step past the dim end;
        // clamping keeps the components within 0 to 255.
        const KwColor colour(limit255(red >> 16), limit255(green >> 16), limit255(blue >> 16));
        red += redStep;
        green += greenStep;
        blue += blueStep;

        const kw_int32 m = rampLength / 2;
        // The turn happens on call number m, after that call's step has been added. With m = 50,
        // 49 calls only count, the 50th negates the steps and the 51st draws the brightest colour.
        // Once reversed is set the steps are not negated again.
        if (rampCounter < m - 1 || reversed) {
            rampCounter += rampStep;
        } else {
            reversed = true;
            redStep = -redStep;
            greenStep = -greenStep;
            blueStep = -blueStep;
            rampCounter += rampStep;
        }

        // Scales by rowHeight / 65536 in two shifts, negated because y grows downwards. A sample
        // of 32768 in a row 64 high gives -32 * 64 = -2048 and then -32, half a row above the
        // centre. The 64-bit type keeps the negation and the product from overflowing.
        const int64_t scaled = ((-static_cast<int64_t>(value)) >> 10) * rowHeight;
        const kw_int32 y = yCentre + static_cast<kw_int32>(scaled >> 6);

        switch (appearance) {
        case ScopesControl::AppearanceDots:
            graphics->setPixel(x, y, colour);
            graphics->setPixel(x, y + 1, black);
            break;
        case ScopesControl::AppearanceSolid:
            // Both branches pass the smaller y first, and the black pixel goes to the lower end of
            // the bar. A sample level with the centre has no bar and falls back to a dot.
            if (y < yCentre) {
                graphics->setColor(colour);
                graphics->drawVLine(y, yCentre, x);
                graphics->setPixel(x, yCentre, black);
            } else if (y > yCentre) {
                graphics->setColor(colour);
                graphics->drawVLine(yCentre, y, x);
                graphics->setPixel(x, y, black);
            } else {
                graphics->setPixel(x, y, colour);
                graphics->setPixel(x, y + 1, black);
            }
            break;
        case ScopesControl::AppearanceSmoothLines:
            // Lines join every second point, plus the last one so that the curve reaches the end
            // of the cell: 6 points use 0, 2, 4 and 5. A lastX of -1 means there is no earlier
            // point to connect to, so the first one is a dot.
            if ((pointIndex & 1) == 0 || pointIndex == count - 1) {
                if (lastX == -1) {
                    graphics->setPixel(x, y, colour);
                    graphics->setPixel(x, y + 1, black);
                } else {
                    graphics->setColor(colour);
                    graphics->drawAntialiasedLine(lastX, lastY, x, y);
                }
                lastX = x;
                lastY = y;
            }
            pointIndex++;
            break;
        default: break;
        }
        x++;
    }

private:
    KwGraphicsAbstract* graphics;
    kw_int32 count;
    kw_int32 rowHeight;
    kw_int32 x;
    kw_int32 yCentre;
    kw_int32 appearance;
    bool reversed;
    kw_int32 pointIndex;
    kw_int32 rampCounter;
    kw_int32 rampStep;
    kw_int32 rampLength;
    kw_int32 red, green, blue;
    kw_int32 redStep, greenStep, blueStep;
    kw_int32 lastY, lastX;
};

} // namespace

ScopesControl::ScopesControl(kw_int32 id, KwScreen* screen, EventListenerInterface* listener,
                             const KwPoint& location, const KwSize& size, bool hasBorder)
    : KwControl(id, screen, listener, location, size), border(hasBorder), ownColor(192, 192, 192),
      color(&ownColor), backgroundButton(nullptr), visibleWidth(size.width - 2), visibleHeight(size.height - 4),
      source(nullptr), numChannels(0), lastNumChannels(0), font(KwFont::getFont(KwFont::FONT_SYSTEM)),
      smallFont(KwFont::getFont(KwFont::FONT_TINY)), leftPressChannel(-1), rightPressChannel(-1), soloDone(false),
      scopesEnabled(true), appearance(AppearanceDots), clickMode(ClickModeMute)
{
    // Serves as a painted backdrop: it has no listener, paint() draws it explicitly and the
    // destructor frees it.
    backgroundButton = new KwButton(0, screen, nullptr, location, size, false, false);
    backgroundButton->setColor(KwUIConfig::color(KwUIConfig::ColorListBoxBackground));
    backgroundButton->setInvertShading(true);

    std::memset(lastHadSampleData, 0, sizeof(lastHadSampleData));
    std::memset(muteFlags, 0, sizeof(muteFlags));
    std::memset(lastMuteFlags, 0, sizeof(lastMuteFlags));
    std::memset(recordFlags, 0, sizeof(recordFlags));
    std::memset(lastRecordFlags, 0, sizeof(lastRecordFlags));
    std::memset(cells, 0, sizeof(cells));
}

ScopesControl::~ScopesControl()
{
    delete backgroundButton;
}

// The controller stays owned by the caller. Clearing lastNumChannels makes the next needsUpdate()
// ask for a repaint if there are channels, even when the new source has the same count.
void ScopesControl::attachSource(PlayerController* controller)
{
    source = controller;
    lastNumChannels = 0;
}

// The clamp is what keeps the loops over cells and flags inside their MaxChannels arrays. Flags
// are left alone, so a channel that comes back into range still has its old marks.
void ScopesControl::setNumChannels(kw_int32 channels)
{
    numChannels = channels < 0 ? 0 : channels > MaxChannels ? MaxChannels : channels;
}

// Accepts channels beyond the current count, so flags can be set before setNumChannels(). No event
// is sent; only clicks and handleUnmuteAll() notify the listener.
void ScopesControl::setMuteFlag(kw_int32 channel, bool flag)
{
    if (channel >= 0 && channel < MaxChannels)
        muteFlags[channel] = flag ? 1 : 0;
}

bool ScopesControl::getMuteFlag(kw_int32 channel) const
{
    return channel >= 0 && channel < MaxChannels && muteFlags[channel] != 0;
}

void ScopesControl::setRecordFlag(kw_int32 channel, bool flag)
{
    if (channel >= 0 && channel < MaxChannels)
        recordFlags[channel] = flag ? 1 : 0;
}

bool ScopesControl::getRecordFlag(kw_int32 channel) const
{
    return channel >= 0 && channel < MaxChannels && recordFlags[channel] != 0;
}

kw_int32 ScopesControl::wrapChannelsForWidth(kw_int32 screenWidth)
{
    if (screenWidth < 800)
        return 16;
    if (screenWidth < 1024)
        return 20;
    if (screenWidth < 1280)
        return 22;
    return 32;
}

// Without a screen the width counts as 320, which gives 16 channels per row.
kw_int32 ScopesControl::WRAPCHANNELS() const
{
    return wrapChannelsForWidth(screen != nullptr ? screen->getWidth() : 320);
}

// Const for its callers although it rewrites the mutable cells. Channels are numbered through the
// upper row first; 17 channels with a limit of 16 become rows of 8 and 9.
const ScopesControl::Cell* ScopesControl::layout() const
{
    const kw_int32 n = numChannels;
    if (n < 2)
        return nullptr;
    const bool twoRows = WRAPCHANNELS() < n;
    const kw_int32 W = visibleWidth, H = visibleHeight;
    const kw_int32 h = twoRows ? H >> 1 : H;
    // An odd count puts the extra channel into the second row; each row
    // spreads its own widths.
    const kw_int32 rowCounts[2] = {twoRows ? n >> 1 : n, twoRows ? n - (n >> 1) : 0};

    kw_int32 channel = 0;
    for (kw_int32 row = 0; row < 2; row++) {
        const kw_int32 k = rowCounts[row];
        if (k == 0)
            continue;
        // The r leftover pixels are spread evenly over the row instead of widening its first
        // columns. For W = 318 and k = 4, b is 79 and r is 2, so columns 0 and 2 grow: 80, 79, 80,
        // 79. As r is less than k, no column is widened twice.
        const kw_int32 b = W / k, r = W % k;
        kw_int32 widths[MaxChannels];
        for (kw_int32 j = 0; j < k; j++)
            widths[j] = b;
        for (kw_int32 t = 0; t < r; t++)
            widths[(k * t) / r]++;

        const kw_int32 top = location.y + 2 + row * h;
        kw_int32 offset = 0;
        for (kw_int32 j = 0; j < k; j++, channel++) {
            Cell& c = cells[channel];
            c.x = location.x + 2 + offset;
            c.top = top;
            c.yCentre = top + h / 2;
            c.tableWidth = widths[j];
            // The last cell draws two points fewer than its column is wide, since the row's
            // waveform has to end before the frame. In a row of 80, 79, 80, 79 it gets 318 - 2 -
            // 239 = 77.
            c.drawWidth = j == k - 1 ? W - 2 - offset : widths[j];
            c.row = row;
            offset += widths[j];
        }
    }
    return cells;
}

void ScopesControl::paint(KwGraphicsAbstract* g)
{
    if (!isVisible())
        return;

    backgroundButton->paint(g);

    const kw_int32 x0 = location.x, y0 = location.y;
    // The clip rectangle changes three times: the full control for the border, then an inner area
    // that keeps waveforms and text off the border, and finally a slightly larger one for the
    // separators.
    g->setRect(KwRect(x0, y0, x0 + size.width + 1, y0 + size.height + 1));
    g->validateRect();
    if (border)
        drawThickBorder(g, *color);
    g->setRect(KwRect(x0 + 2, y0 + 2, x0 + size.width - 2, y0 + size.height - 2));
    g->validateRect();

    if (source == nullptr)
        return;
    const Cell* cellList = layout();
    if (cellList == nullptr)
        return;

    const kw_int32 n = numChannels;
    const bool twoRows = WRAPCHANNELS() < n;
    const kw_int32 h = twoRows ? visibleHeight >> 1 : visibleHeight;

    const KwColor& bright = TrackerConfig::colorScopes;
    const KwColor& background = KwUIConfig::color(KwUIConfig::ColorListBoxBackground);
    // Takes the midpoint of scope and background colour and scales it to about three quarters.
    // Scope 255 on background 0 gives 127 * 49192 >> 16 = 95.
    auto dimComponent = [](kw_int32 s, kw_int32 bg) {
        return limit255((limit255((s >> 1) + (bg >> 1)) * 49192) >> 16);
    };
    const KwColor dim(dimComponent(bright.r, background.r), dimComponent(bright.g, background.g),
                      dimComponent(bright.b, background.b));

    const KwColor& numberColor = KwUIConfig::color(KwUIConfig::ColorStaticText);
    for (kw_int32 c = 0; c < n; c++) {
        const Cell& cell = cellList[c];
        if (muteFlags[c]) {
            KwFont* f = font;
            // Falls back in two steps, first to the small font and then to the shorter text, when
            // the label does not fit into the column less two pixels.
            if (static_cast<kw_int32>(font->getStrWidth("MUTE")) >= cell.tableWidth - 2)
                f = smallFont;
            const char* text = static_cast<kw_int32>(f->getStrWidth("MUTE")) < cell.tableWidth - 2 ? "MUTE" : "<M>";
            g->setFont(f);
            g->setColor(TrackerConfig::colorHighLight_1);
            g->drawString(text, cell.x + cell.tableWidth / 2 - static_cast<kw_int32>(f->getStrWidth(text)) / 2,
                          cell.yCentre - static_cast<kw_int32>(f->getCharHeight()) / 2);
        } else {
            // A fresh painter per channel restarts the colour ramp and the x position. Disabled
            // scopes go through the same painter with zeros, so they show a shaded flat line in
            // the chosen appearance.
            ScopePainter painter(g, cell.drawWidth, h, bright, dim, cell.x, cell.yCentre, appearance);
            if (scopesEnabled) {
                source->grabSampleData(static_cast<kw_uint32>(c), cell.drawWidth, 160, painter);
            } else {
                for (kw_int32 i = 0; i < cell.drawWidth; i++)
                    painter.fetchSampleData(0);
            }
        }

        if (recordFlags[c]) {
            g->setFont(smallFont);
            const kw_int32 y = cell.yCentre + h / 2 - static_cast<kw_int32>(smallFont->getCharHeight());
            g->setColor(black);
            g->drawChar(240, cell.x + 3, y);
            g->setColor(TrackerConfig::colorRecordModeButtonText);
            g->drawChar(240, cell.x + 2, y - 1);
        }

        // Repeats the row split of layout() to get this row's column count. It cannot be zero,
        // because layout() has already refused fewer than two channels and both rows are filled
        // once the cells wrap.
        const kw_int32 rowCount = twoRows ? (cell.row == 0 ? n >> 1 : n - (n >> 1)) : n;
        const kw_int32 baseWidth = visibleWidth / rowCount;
        g->setFont(baseWidth < 40 || twoRows ? smallFont : font);
        char number[8];
        KwTools::convertToDec(number, static_cast<kw_uint32>(c + 1),
                              static_cast<kw_uint32>(KwTools::getDecNumDigits(static_cast<kw_uint32>(c + 1))));
        g->setColor(black);
        g->drawString(number, cell.x + 4, cell.top + 4);
        g->setColor(numberColor);
        g->drawString(number, cell.x + 3, cell.top + 3);
    }

    // Separators in three shades of the frame colour.
    g->setRect(KwRect(x0 + 1, y0 + 1, x0 + size.width - 1, y0 + size.height - 1));
    g->validateRect();
    const KwColor light = lightColor(*color);
    const KwColor dark(color->r >> 1, color->g >> 1, color->b >> 1);
    const kw_int32 H = visibleHeight;
    const kw_int32 middle = y0 + (H >> 1);
    // Rows of equal columns share full-height separators; an odd count gives
    // each row its own.
    const bool sameColumns = !twoRows || (n & 1) == 0;
    for (kw_int32 c = 0; c < n; c++) {
        const Cell& cell = cellList[c];
        // The test for the last channel must come first, as it stops cellList[c + 1] from reading
        // past the channels laid out.
        const bool lastOfRow = c == n - 1 || cellList[c + 1].row != cell.row;
        if (lastOfRow || (sameColumns && cell.row == 1))
            continue;
        // X is where the next cell begins, so the three shades straddle the boundary between the
        // columns.
        const kw_int32 X = cell.x + cell.tableWidth;
        kw_int32 top1 = y0 + 1, top2 = y0 + 2, bottom = y0 + 2 + H;
        if (!sameColumns) {
            if (cell.row == 0) {
                bottom = middle + 1;
            } else {
                top1 = top2 = middle + 1;
            }
        }
        g->setColor(light);
        g->drawVLine(top1, bottom, X - 1);
        g->setColor(*color);
        g->drawVLine(top1, bottom, X);
        g->setColor(dark);
        g->drawVLine(top2, bottom, X + 1);
    }
    if (twoRows) {
        // The line between the rows is drawn per upper column. Its middle shade starts at xj, the
        // column where the vertical separator has the same colour, so the two join.
        for (kw_int32 c = 0; c < (n >> 1); c++) {
            const Cell& cell = cellList[c];
            const kw_int32 xj = cell.x, end = cell.x + cell.tableWidth - 1;
            g->setColor(light);
            g->drawHLine(xj + 1, end, middle + 1);
            g->setColor(*color);
            g->drawHLine(xj, end, middle + 2);
            g->setColor(dark);
            g->drawHLine(xj + 1, end, middle + 3);
        }
    }
}

// Lays the cells out afresh, so the answer follows the current size and channel count even before
// a repaint. Points on separators belong to no channel: a cell at x = 10 with width 40 accepts 12
// to 48. The last cell of a row reaches to the control's right edge instead.
kw_int32 ScopesControl::pointToChannel(const KwPoint& p) const
{
    const Cell* cellList = layout();
    if (cellList == nullptr)
        return -1;
    const bool twoRows = WRAPCHANNELS() < numChannels;
    const kw_int32 h = twoRows ? visibleHeight >> 1 : visibleHeight;
    for (kw_int32 c = 0; c < numChannels; c++) {
        const Cell& cell = cellList[c];
        const bool lastOfRow = c == numChannels - 1 || cellList[c + 1].row != cell.row;
        const kw_int32 right = lastOfRow ? location.x + size.width : cell.x + cell.tableWidth - 1;
        if (cell.x + 1 < p.x && p.x < right && cell.top <= p.y && p.y < cell.top + h - 1)
            return c;
    }
    return -1;
}

// A click counts only if press and release hit the same channel; dragging off cancels it. Without
// a listener nothing is tracked and -1 is returned.
kw_int32 ScopesControl::dispatchEvent(KwEvent* event)
{
    if (eventListener == nullptr)
        return -1;

    switch (event->getID()) {
    case evLeftDown:
        soloDone = false;
        leftPressChannel = pointToChannel(event->getPoint());
        break;
    case evRightDown:
        soloDone = false;
        rightPressChannel = pointToChannel(event->getPoint());
        break;
    case evLeftUp: {
        const kw_int32 c = pointToChannel(event->getPoint());
        if (c != -1 && c == leftPressChannel) {
            // Releasing left while right is held on the same channel means solo, whatever the
            // click mode. soloDone then stops the right release that follows from toggling the
            // record flag as well.
            if (c == rightPressChannel) {
                handleSolo(c);
                soloDone = true;
            } else if (rightPressChannel == -1) {
                switch (clickMode) {
                case ClickModeMute: handleMute(c); break;
                case ClickModeSolo: handleSolo(c); break;
                case ClickModeRecord: handleRec(c); break;
                case ClickModeSingleRecord: handleSingleRec(c); break;
                default: KW_ASSERT(false); break;
                }
            }
        }
        leftPressChannel = -1;
        break;
    }
    case evRightUp: {
        const kw_int32 c = pointToChannel(event->getPoint());
        // While left is still held, a right release does nothing but clear its press, and the
        // later left release acts as an ordinary click.
        if (c != -1 && c == rightPressChannel && leftPressChannel == -1 && !soloDone) {
            if (getKeyModifier() & ModShift)
                handleSingleRec(c);
            else
                handleRec(c);
        }
        rightPressChannel = -1;
        break;
    }
    default: break;
    }
    return 0;
}

// Counts the channels in use only. The solo and single-record handlers fill all MaxChannels
// entries, so counting the whole array would spoil their comparisons.
kw_int32 ScopesControl::countShown(const kw_uint8* flags) const
{
    kw_int32 count = 0;
    for (kw_int32 c = 0; c < numChannels; c++)
        count += flags[c] != 0;
    return count;
}

// Needs a listener, which the callers check beforehand. The event lives on the stack, so the
// listener must be done with it when handleEvent() returns.
void ScopesControl::sendFlags(FlagKinds kind)
{
    KwEvent e(evContentUpdated, kind == FlagsMute ? muteFlags : recordFlags, MaxChannels, kind);
    eventListener->handleEvent(this, &e);
}

void ScopesControl::handleMute(kw_int32 c)
{
    muteFlags[c] = muteFlags[c] ? 0 : 1;
    sendFlags(FlagsMute);
}

// Solos the channel, or unmutes all if it is already the sole audible one. With 4 channels and
// flags 1, 0, 1, 1, channel 1 finds 3 muted, equal to 4 - 1, and clears everything. Entries beyond
// the channel count are muted too and stay so if the count grows.
void ScopesControl::handleSolo(kw_int32 c)
{
    if (muteFlags[c] || countShown(muteFlags) != numChannels - 1) {
        std::memset(muteFlags, 1, sizeof(muteFlags));
        muteFlags[c] = 0;
    } else {
        std::memset(muteFlags, 0, sizeof(muteFlags));
    }
    sendFlags(FlagsMute);
}

void ScopesControl::handleRec(kw_int32 c)
{
    recordFlags[c] = recordFlags[c] ? 0 : 1;
    sendFlags(FlagsRecord);
}

// The record counterpart of handleSolo(): a second call on the sole record channel enables
// recording on all of them.
void ScopesControl::handleSingleRec(kw_int32 c)
{
    if (!recordFlags[c] || countShown(recordFlags) != 1) {
        std::memset(recordFlags, 0, sizeof(recordFlags));
        recordFlags[c] = 1;
    } else {
        std::memset(recordFlags, 1, sizeof(recordFlags));
    }
    sendFlags(FlagsRecord);
}

// Callable from outside the event path, hence its own listener check; the flags are cleared either
// way.
void ScopesControl::handleUnmuteAll()
{
    std::memset(muteFlags, 0, sizeof(muteFlags));
    if (eventListener != nullptr)
        sendFlags(FlagsMute);
}

// Uses the same condition under which handleSolo() would unmute everything. A single unmuted
// channel counts as solo, since 0 muted equals 1 - 1.
bool ScopesControl::isSoloChannel(kw_int32 c) const
{
    if (c < 0 || c >= numChannels || muteFlags[c])
        return false;
    return countShown(muteFlags) == numChannels - 1;
}

bool ScopesControl::isSingleRecChannel(kw_int32 c) const
{
    if (c < 0 || c >= numChannels || !recordFlags[c])
        return false;
    return countShown(recordFlags) == 1;
}

// Each change is reported once because the snapshots are updated on the way, so a caller that gets
// true has to repaint.
bool ScopesControl::needsUpdate()
{
    if (source == nullptr)
        return false;
    if (numChannels == 0) {
        if (lastNumChannels == 0)
            return false;
        lastNumChannels = 0;
        return true;
    }
    // Returns before the flags are compared; flag changes made at the same time are reported by
    // the next call.
    if (numChannels != lastNumChannels) {
        lastNumChannels = numChannels;
        return true;
    }
    bool result = false;
    // Runs through all channels even after a change is found, so that every snapshot is brought up
    // to date in one call.
    for (kw_int32 c = 0; c < numChannels; c++) {
        if (muteFlags[c] != lastMuteFlags[c]) {
            lastMuteFlags[c] = muteFlags[c];
            result = true;
        }
        if (recordFlags[c] != lastRecordFlags[c]) {
            lastRecordFlags[c] = recordFlags[c];
            result = true;
        }
        const kw_uint8 has = scopesEnabled && source->hasSampleData(static_cast<kw_uint32>(c)) ? 1 : 0;
        // A sounding channel asks for a repaint on each call. One more follows when it falls
        // silent or the scopes are disabled, so that the flat line replaces the last waveform.
        if (has != lastHadSampleData[c] || has)
            result = true;
        lastHadSampleData[c] = has;
    }
    return result;
}
