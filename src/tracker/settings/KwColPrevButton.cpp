/*
 * Paints a flat button face and then writes the three components of the referenced colour over it,
 * reading them anew at each paint so that an edited colour shows up without a setter call.
 */
#include "settings/KwColPrevButton.h"

#include "fonts/KwFont.h"
#include "graphics/KwGraphicsAbstract.h"

#include <cstdio>

KwColPrevButton::KwColPrevButton(kw_int32 id, KwScreen* screen, EventListenerInterface* listener,
                                 const KwPoint& location, const KwSize& size, const KwColor& color)
    : KwButton(id, screen, listener, location, size, false, false, false), shown(color)
{
    setColor(color);
    setFlat(true);
}

void KwColPrevButton::paint(KwGraphicsAbstract* g)
{
    if (!isVisible())
        return;
    KwButton::paint(g);

    KwFont* tiny = KwFont::getFont(KwFont::FONT_TINY);
    g->setRect(KwRect(location.x, location.y, location.x + size.width, location.y + size.height));
    g->setFont(tiny);
    g->setColor(255 - shown.r, 255 - shown.g, 255 - shown.b);
    const kw_int32 h = static_cast<kw_int32>(tiny->getCharHeight());
    const char* const names[3] = {"R:%02X", "G:%02X", "B:%02X"};
    const kw_int32 values[3] = {shown.r, shown.g, shown.b};
    for (kw_int32 i = 0; i < 3; i++) {
        char line[16];
        // The mask keeps each value to two hex digits: 300 & 255 is 44, printed as 2C. A line is
        // thus four characters long.
        std::snprintf(line, sizeof line, names[i], static_cast<unsigned>(values[i] & 255));
        g->drawString(line, location.x + 1, location.y + 2 + i * h);
    }
}
