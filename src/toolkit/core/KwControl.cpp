/*
 * Supplies the default behaviour of a widget: events go straight to its listener with the widget
 * as sender, and geometry tests work on its own rectangle. Borders are drawn at the stored
 * location without adding an owner's offset, so the location must already be in the coordinates of
 * the drawing surface.
 */
#include "core/KwControl.h"

#include "graphics/KwGraphicsAbstract.h"

KwControl::KwControl(kw_int32 controlId, KwScreen* parentScreen, EventListenerInterface* listener)
    : id(controlId),
      screen(parentScreen),
      eventListener(listener),
      owner(nullptr),
      visible(true),
      enabled(true),
      hasFocus(false)
{
}

KwControl::KwControl(kw_int32 controlId, KwScreen* parentScreen, EventListenerInterface* listener,
                     const KwPoint& loc, const KwSize& sz)
    : id(controlId),
      screen(parentScreen),
      eventListener(listener),
      owner(nullptr),
      location(loc),
      size(sz),
      visible(true),
      enabled(true),
      hasFocus(false)
{
}

KwControl::~KwControl() {}

kw_int32 KwControl::dispatchEvent(KwEvent* event)
{
    if (eventListener == nullptr)
        return -1;
    return eventListener->handleEvent(this, event);
}

// The right and bottom edges are excluded: at x 10 with width 20, points 10 to 29 hit and 30 does
// not, so adjoining controls never both claim a point. Only the control's own flag is tested, not
// its owners'.
bool KwControl::hit(const KwPoint& p) const
{
    return visible && p.x >= location.x && p.x < location.x + size.width && p.y >= location.y &&
           p.y < location.y + size.height;
}

// Recurses up the owners, so one hidden ancestor hides the whole branch.
bool KwControl::isVisible() const
{
    return visible && (owner == nullptr || owner->isVisible());
}

void KwControl::translateCoordinates(KwPoint& p) const
{
    p.x -= location.x;
    p.y -= location.y;
}

void KwControl::notifyChanges()
{
    if (eventListener == nullptr)
        return;
    KwEvent event(evChangesNotified);
    eventListener->handleEvent(this, &event);
}

void KwControl::drawBorder(KwGraphicsAbstract* g, const KwColor& c) const
{
    const kw_int32 x = location.x, y = location.y, w = size.width, h = size.height;
    g->setColor(darkColor(c));
    g->drawHLine(x, x + w, y);
    g->drawVLine(y, y + h, x);
    // The light lines come second and overwrite the dark ones in the corners they share.
    g->setColor(lightColor(c));
    g->drawHLine(x, x + w, y + h - 1);
    g->drawVLine(y, y + h, x + w - 1);
}

void KwControl::drawThickBorder(KwGraphicsAbstract* g, const KwColor& c) const
{
    const kw_int32 x = location.x, y = location.y, w = size.width, h = size.height;
    g->setColor(c);
    g->drawHLine(x, x + w, y);
    g->drawVLine(y, y + h, x);
    g->drawHLine(x, x + w, y + h - 1);
    g->drawVLine(y, y + h, x + w - 1);
    g->setColor(darkColor(c));
    g->drawHLine(x + 1, x + w - 2, y + 1);
    g->drawVLine(y + 1, y + h - 2, x + 1);
    g->setColor(lightColor(c));
    g->drawHLine(x + 1, x + w - 1, y + h - 2);
    g->drawVLine(y + 1, y + h - 2, x + w - 2);
}
