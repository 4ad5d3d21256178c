/*
 * Draws two level bars that grow from the middle of the control, the left peak to the left and the
 * right peak to the right. The colour of a line depends on its distance from the middle, running
 * from green through yellow to red. The constructor builds the colour table once, and paint only
 * scales the peaks to pixels and looks the colours up.
 */
#include "views/PeakLevelControl.h"

#include "graphics/KwGraphicsAbstract.h"

namespace
{

// Keeps a bar within its half of the control and turns a negative peak into an empty bar.
kw_int32 clampPeak(kw_int32 peak)
{
    return peak < 0 ? 0 : peak > PeakLevelControl::FullScale ? PeakLevelControl::FullScale : peak;
}

} // namespace

PeakLevelControl::PeakLevelControl(kw_int32 id, KwScreen* screen, EventListenerInterface* listener,
                                   const KwPoint& location, const KwSize& size, bool hasBorder)
    : KwControl(id, screen, listener, location, size), peakLeft(0), peakRight(0), backgroundColor(0, 0, 0),
      border(hasBorder), borderColor(192, 192, 192), borderColorPtr(&borderColor), visibleWidth(size.width - 2),
      visibleHeight(size.height - 2)
{
    buildColorLUT();
}

PeakLevelControl::~PeakLevelControl() {}

void PeakLevelControl::buildColorLUT()
{
    struct TColorKey
    {
        kw_int32 r, g, b, pos;
    };
    static const TColorKey keys[] = {{0, 255, 0, 0}, {255, 255, 0, 192}, {255, 0, 0, 224}};
    const kw_int32 numKeys = sizeof(keys) / sizeof(keys[0]);

    for (kw_int32 k = 0; k + 1 < numKeys; k++) {
        const TColorKey& a = keys[k];
        const TColorKey& b = keys[k + 1];
        const kw_int32 span = b.pos - a.pos;
        // Each stretch stops before the next key's position, which the following stretch or the
        // final red fill writes. Fractions are cut off: entry 96 is halfway from green to yellow
        // and gets red 127, green 255.
        for (kw_int32 i = 0; i < span; i++) {
            // Single precision on purpose: the rounding is part of the table.
            const float t = static_cast<float>(i) / static_cast<float>(span);
            colorLUT[a.pos + i] = KwColor(static_cast<kw_int32>((1.0f - t) * a.r + t * b.r),
                                          static_cast<kw_int32>((1.0f - t) * a.g + t * b.g),
                                          static_cast<kw_int32>((1.0f - t) * a.b + t * b.b));
        }
    }
    const TColorKey& last = keys[numKeys - 1];
    for (kw_int32 i = last.pos; i < NumColors; i++)
        colorLUT[i] = KwColor(last.r, last.g, last.b);
}

void PeakLevelControl::paint(KwGraphicsAbstract* g)
{
    if (!isVisible())
        return;

    const kw_int32 x = location.x, y = location.y;
    g->setRect(KwRect(location, size));
    g->validateRect();
    g->setColor(backgroundColor);
    g->fill();
    if (border)
        drawBorder(g, *borderColorPtr);

    g->setRect(KwRect(x + 1, y + 1, x + size.width - 2, y + size.height - 2));
    g->validateRect();

    const kw_int32 half = visibleWidth >> 1;
    if (half <= 0)
        return;
    const kw_int32 centre = x + 1 + half;
    const kw_int32 sides[2] = {clampPeak(peakLeft), clampPeak(peakRight)};
    for (kw_int32 side = 0; side < 2; side++) {
        // The product is taken in 64 bits so that it cannot overflow before the shift. With a half
        // of 100 pixels, a peak of 32768 gives 50, drawn as 25 lines with a gap of one pixel
        // between them.
        const kw_int32 n = static_cast<kw_int32>((static_cast<int64_t>(half) * sides[side]) >> 16);
        const kw_int32 direction = side == 0 ? -1 : 1;
        for (kw_int32 i = 0; i < n; i += 2) {
            // Scaled by the full half and not by the bar's length, so a position keeps its colour
            // at any level: pixel 48 of 100 uses entry 122.
            kw_int32 entry = (i * 256) / half;
            if (entry >= NumColors)
                entry = NumColors - 1;
            g->setColor(colorLUT[entry]);
            g->drawVLine(y + 2, y + size.height, centre + direction * i);
        }
    }
}
