/*
 * Draws a line two pixels thick along one axis as a dark stroke with a light stroke beside it,
 * deriving both shades from the one borrowed colour at each paint.
 */
#include "controls/KwSeperator.h"

#include "graphics/KwGraphicsAbstract.h"

KwSeperator::KwSeperator(kw_int32 controlId, KwScreen* parentScreen, const KwPoint& loc, kw_uint32 length,
                         const KwColor& c, bool isHorizontal)
    : KwControl(controlId, parentScreen, nullptr, loc,
                isHorizontal ? KwSize(static_cast<kw_int32>(length), 2) : KwSize(2, static_cast<kw_int32>(length))),
      horizontal(isHorizontal),
      color(&c)
{
}

KwSeperator::~KwSeperator() {}

void KwSeperator::paint(KwGraphicsAbstract* g)
{
    if (!isVisible())
        return;
    const kw_int32 x = location.x, y = location.y, w = size.width, h = size.height;
    // The light stroke starts and ends one pixel further along than the dark one, so the rectangle
    // reaches one pixel past the size: with x 10 and w 50 it runs from 11 to 61.
    g->setRect(KwRect(x, y, x + w + 1, y + h + 1));
    g->validateRect();
    const KwColor dark = color->scaled(20000);
    const KwColor light = color->scaled(87163);
    if (horizontal) {
        g->setColor(dark);
        g->drawHLine(x, x + w, y);
        g->setColor(light);
        g->drawHLine(x + 1, x + w + 1, y + 1);
    } else {
        g->setColor(dark);
        g->drawVLine(y, y + h, x);
        g->setColor(light);
        g->drawVLine(y + 1, y + h + 1, x + 1);
    }
}
