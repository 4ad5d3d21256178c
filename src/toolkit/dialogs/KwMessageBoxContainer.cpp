/*
 * Draws a captioned, bevelled box and lets the mouse drag it around its screen. Mouse events
 * arrive in dispatchEvent, which keeps those belonging to a drag and hands the rest to
 * KwContainer. A press starts the drag, each drag event goes through handleMove, and the release
 * ends it, with the dragging flag and the last pointer position carrying the state between them.
 * The body below the caption is a separate button that holds its own screen position, so each move
 * or resize of the box has to be passed on to it.
 */
#include "dialogs/KwMessageBoxContainer.h"

#include "controls/KwButton.h"
#include "fonts/KwFont.h"
#include "graphics/KwGraphicsAbstract.h"
#include "core/KwScreen.h"
#include "core/KwUIConfig.h"

namespace {

kw_int32 systemCaptionHeight()
{
    // The 7 extra pixels leave room for the text, drawn 4 pixels down, its shadow one pixel lower
    // and the rule under the caption: a 13 pixel font gives a 20 pixel bar.
    return static_cast<kw_int32>(KwFont::getFont(KwFont::FONT_SYSTEM)->getCharHeight()) + 7;
}

} // namespace

// The body's position and size use captionHeight, so that member must stay declared before body in
// the class. The body gets neither screen nor listener, and the destructor deletes it.
KwMessageBoxContainer::KwMessageBoxContainer(kw_int32 controlId, KwScreen* parentScreen,
                                             EventListenerInterface* listener, const KwPoint& loc, const KwSize& sz,
                                             const KwString& captionText)
    : KwContainer(controlId, parentScreen, listener, loc, sz, true),
      caption(captionText),
      captionHeight(systemCaptionHeight()),
      body(new KwButton(-1, nullptr, nullptr, KwPoint(loc.x, loc.y + captionHeight),
                        KwSize(sz.width, sz.height - captionHeight), false, false, false)),
      dragging(false)
{
    const KwColor& frameColor = KwUIConfig::color(KwUIConfig::ColorMessageBoxContainer);
    setColor(frameColor);
    body->setColor(frameColor);
}

KwMessageBoxContainer::~KwMessageBoxContainer()
{
    delete body;
}

void KwMessageBoxContainer::setLocation(const KwPoint& p)
{
    KwContainer::setLocation(p);
    body->setLocation(KwPoint(p.x, p.y + captionHeight));
}

void KwMessageBoxContainer::setSize(const KwSize& s)
{
    KwContainer::setSize(s);
    body->setSize(KwSize(s.width, s.height - captionHeight));
}

bool KwMessageBoxContainer::childHit(const KwPoint& p) const
{
    // Invisible controls are skipped, so the box can be dragged by the spot where one is hidden.
    for (kw_int32 i = 0; i < controls.size(); i++) {
        const KwControl* c = controls.get(i);
        if (c->isVisible() && c->hit(p))
            return true;
    }
    return false;
}

bool KwMessageBoxContainer::isPointInCaption(const KwPoint& p) const
{
    return hit(p) && !childHit(p);
}

bool KwMessageBoxContainer::handleMove(const KwPoint& p)
{
    if (!dragging || screen == nullptr)
        return false;
    const kw_int32 sw = screen->getWidth(), sh = screen->getHeight();
    const kw_int32 x = location.x, y = location.y, w = size.width, h = size.height;
    kw_int32 dx = 0, dy = 0;
    // On a 640 pixel screen a 200 pixel wide box follows pointer x from -192 to 831. Beyond that
    // the axis stands still and keeps its last point, so the distance is made up once the pointer
    // returns.
    if (p.x >= 8 - w && p.x < sw + w - 8) {
        dx = p.x - lastDragPoint.x;
        lastDragPoint.x = p.x;
    }
    if (p.y >= 8 - h && p.y < sh + h - 8) {
        dy = p.y - lastDragPoint.y;
        lastDragPoint.y = p.y;
    }
    // Eight pixels of the box stay on the screen.
    if (x + dx < 8 - w)
        dx = 8 - w - x;
    if (y + dy < 8 - h)
        dy = 8 - h - y;
    // With the same numbers the left edge stops at 632, leaving columns 632 to 639 in view.
    if (x + dx >= sw - 8)
        dx = sw - 8 - x;
    if (y + dy >= sh - 8)
        dy = sh - 8 - y;
    // Moving the container places the body too (setLocation).
    move(KwPoint(dx, dy));
    screen->paint(true, false);
    return true;
}

kw_int32 KwMessageBoxContainer::dispatchEvent(KwEvent* event)
{
    switch (event->getID()) {
    case evLeftDown: {
        const KwPoint p = event->getPoint();
        lastDragPoint = p;
        // A press on a child also clears a drag whose release never arrived, then goes on to the
        // container.
        if (childHit(p)) {
            dragging = false;
            break;
        }
        dragging = hit(p);
        if (dragging)
            return 0;
        break;
    }
    case evLeftDrag:
        if (handleMove(event->getPoint()))
            return 0;
        break;
    case evLeftUp:
        if (dragging) {
            dragging = false;
            return 0;
        }
        break;
    default: break;
    }
    return KwContainer::dispatchEvent(event);
}

void KwMessageBoxContainer::paint(KwGraphicsAbstract* g)
{
    if (!isVisible())
        return;
    const kw_int32 x = location.x, y = location.y, w = size.width, h = size.height, H = captionHeight;
    const KwColor& c = *color;
    g->setColor(c);
    g->setRect(KwRect(x, y, x + w, y + H));
    g->validateRect();
    g->fill();

    body->paint(g);

    // The rectangle set for the caption covers only its strip; the edges run round the whole box.
    g->setRect(KwRect(x, y, x + w, y + h));
    g->validateRect();
    const KwColor light = lightColor(c), dark = darkColor(c);
    // Light above and left with dark below and right raises the outer edge; the inner ring, two
    // pixels in, swaps the colours and looks sunken.
    g->setColor(light);
    g->drawHLine(x, x + w, y);
    g->drawVLine(y, y + h, x);
    g->drawHLine(x + 2, x + w - 2, y + h - 3);
    g->drawVLine(y + 2, y + h - 2, x + w - 3);
    g->setColor(dark);
    g->drawHLine(x + 2, x + w - 2, y + 2);
    g->drawVLine(y + 2, y + h - 2, x + 2);
    g->drawHLine(x, x + w, y + h - 1);
    g->drawVLine(y, y + h, x + w - 1);

    // A dark line on the caption's last row and a light one on the body's first form a groove
    // between them.
    g->setColor(dark);
    g->drawHLine(x + 2, x + w - 3, y + H - 1);
    g->setColor(light);
    g->drawHLine(x + 3, x + w - 2, y + H);

    KwFont* font = KwFont::getFont(KwFont::FONT_SYSTEM);
    g->setFont(font);
    // A 61 pixel text in a 200 pixel box starts at 100 - 30 = 70; a text wider than the box gives
    // a negative offset and sticks out on both sides.
    const kw_int32 offset = w / 2 - static_cast<kw_int32>(font->getStrWidth(caption.getStrBuffer())) / 2;
    // The black copy goes first, one pixel right and down, so that the coloured text covers it and
    // leaves a shadow.
    g->setColor(KwColor(0, 0, 0));
    g->drawString(caption.getStrBuffer(), x + offset + 1, y + 5);
    g->setColor(KwUIConfig::color(KwUIConfig::ColorStaticText));
    g->drawString(caption.getStrBuffer(), x + offset, y + 4);

    paintControls(g);
}
