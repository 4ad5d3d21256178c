/*
 * Supplies the buttons of a ten pixel scroll bar, their drawing, and the translation of button
 * events into scroll events. Presses arrive through the base class, which hands them to the caught
 * button; that button reports back to handleEvent as its listener. Arrow events only tell the
 * owner which way to go, while paging and dragging move the bar first and then raise
 * evScrollMoved.
 */
#include "controls/KwScrollbar.h"

#include "graphics/KwGraphicsAbstract.h"
#include "controls/KwSeperator.h"

SliderButton::SliderButton(KwScreen* parentScreen, EventListenerInterface* listener, const KwPoint& loc,
                           const KwSize& sz, bool isHorizontal, bool isUp)
    : KwButton(0, parentScreen, listener, loc, sz, false, true, true), horizontal(isHorizontal), up(isUp)
{
}

SliderButton::~SliderButton() {}

void SliderButton::paint(KwGraphicsAbstract* g)
{
    if (!isVisible())
        return;
    KwButton::paint(g);
    g->setRect(KwRect(location, size));
    g->validateRect();
    g->setColor(KwColor(0, 0, 0));

    // A triangle of n + 1 runs of 2n + 1, 2n - 1, ... 1 pixels, the longest
    // (its base) facing away from the tip.
    const kw_int32 w = horizontal ? size.height : size.width;
    // A width of 10 across the bar gives n = 3, so runs of 7, 5, 3 and 1 pixels. The up arrow has
    // its base on row 6 and its tip on row 3, the down arrow the reverse. Below a width of 4 no
    // arrow fits.
    const kw_int32 n = w / 2 - 2;
    if (n < 0)
        return;
    const kw_int32 shift = pressed ? 1 : 0;
    const kw_int32 base = w / 2 - 1 - n / 2 + (up ? n : 0);
    for (kw_int32 k = 0; k <= n; k++) {
        const kw_int32 row = up ? base - k : base + k;
        for (kw_int32 c = 1 + k; c <= 1 + 2 * n - k; c++) {
            if (horizontal)
                g->setPixel(location.x + row + shift, location.y + c + shift);
            else
                g->setPixel(location.x + c + shift, location.y + row + shift);
        }
    }
}

// Owns its three grip lines. They run across the bar, hence the negated direction, and the
// location given here is provisional because paint places them anew each time.
SliderBarButton::SliderBarButton(KwScreen* parentScreen, EventListenerInterface* listener, const KwPoint& loc,
                                 const KwSize& sz, bool isHorizontal)
    : KwButton(0, parentScreen, listener, loc, sz, false, false, true), horizontal(isHorizontal)
{
    for (KwSeperator*& line : grip)
        line = new KwSeperator(0, parentScreen, loc, 4, *color, !isHorizontal);
}

SliderBarButton::~SliderBarButton()
{
    for (KwSeperator* line : grip)
        delete line;
}

void SliderBarButton::paint(KwGraphicsAbstract* g)
{
    if (!isVisible())
        return;
    KwButton::paint(g);
    // A bar this short along its travel goes without the grip.
    if ((horizontal ? size.width : size.height) < 20)
        return;
    const kw_int32 shift = pressed ? 1 : 0;
    for (kw_int32 i = 0; i < 3; i++) {
        // A horizontal bar 40 wide gets its lines at 16, 19 and 22; a vertical one 40 high at 17,
        // 19 and 21.
        const KwPoint at = horizontal
                               ? KwPoint(location.x + size.width / 2 - 4 + 3 * i, location.y + 2)
                               : KwPoint(location.x + 2, location.y + size.height / 2 - 3 + 2 * i);
        // Taken over at each paint, so the lines follow a colour set on the bar after
        // construction.
        grip[i]->setColor(*color);
        grip[i]->setLocation(KwPoint(at.x + shift, at.y + shift));
        grip[i]->paint(g);
    }
}

KwScrollbar::KwScrollbar(kw_int32 controlId, KwScreen* parentScreen, EventListenerInterface* listener,
                         const KwPoint& loc, kw_int32 len, bool isHorizontal)
    : KwScrollbarBase(controlId, parentScreen, listener, loc, len, isHorizontal, KwColor(32, 48, 64), 20, 10, 10)
{
    // Called here and not in the base constructor, where the virtual createButtons would not yet
    // reach this class. The 20, 10 and 10 passed above are the room for both arrows, the start of
    // the track after the first arrow, and the thickness.
    initButtons();
}

KwScrollbar::~KwScrollbar() {}

void KwScrollbar::createButtons()
{
    const KwSize whole = horizontal ? KwSize(length, 10) : KwSize(10, length);
    // The track needs no listener, since the base class passes its presses straight to
    // handleEvent. The full-length bar made below is resized and placed by initButtons directly
    // afterwards.
    backgroundButton = new KwButton(0, screen, nullptr, location, whole, false, true, true);
    backgroundButton->setColor(backgroundColor);
    backgroundButton->setInvertShading(true);
    buttonUp = new SliderButton(screen, this, location, KwSize(10, 10), horizontal, true);
    buttonDown = new SliderButton(screen, this, pointAlong(length - 10), KwSize(10, 10), horizontal, false);
    buttonBar = new SliderBarButton(screen, this, pointAlong(10),
                                    horizontal ? KwSize(length - 20, 10) : KwSize(10, length - 20), horizontal);
}

// The base class has already updated size when it calls this. The bar is left alone; setBarSize
// and setBarPosition determine its length and place.
void KwScrollbar::placeButtons(kw_int32 newLength)
{
    backgroundButton->setLocation(location);
    backgroundButton->setSize(size);
    buttonUp->setLocation(location);
    buttonDown->setLocation(pointAlong(newLength - 10));
}

void KwScrollbar::paint(KwGraphicsAbstract* g)
{
    if (!isVisible())
        return;
    // The track covers the whole control and so has to be painted before the parts lying on it.
    backgroundButton->paint(g);
    buttonDown->paint(g);
    buttonUp->paint(g);
    buttonBar->paint(g);
}

kw_int32 KwScrollbar::raise(EEventDescriptor id)
{
    if (eventListener == nullptr)
        return 0;
    KwEvent event(id);
    return eventListener->handleEvent(this, &event);
}

kw_int32 KwScrollbar::handleEvent(KwObject* sender, KwEvent* event)
{
    const EEventDescriptor id = event->getID();
    if (sender == buttonUp || sender == buttonDown) {
        // One step per release (also off the arrow) and per repeat; the
        // arrow's own commands are not used.
        if (id == evLeftUp || id == evLeftRepeat || id == evRightUp || id == evRightRepeat)
            return raise(sender == buttonUp ? evScrollBack : evScrollForward);
        return 0;
    }
    if (sender == backgroundButton) {
        kw_int32 position;
        // A press level with the bar, or on a track the bar fills, raises nothing.
        const PageDirection d = pageStep(event->getPoint(), position);
        if (d != PageBack && d != PageForward)
            return 0;
        // Set before the event is raised, so the listener finds the new position in place.
        setBarPosition(position, false);
        return raise(evScrollMoved);
    }
    if (sender == buttonBar && (id == evLeftDrag || id == evRightDrag)) {
        dragBar(event->getPoint());
        return raise(evScrollMoved);
    }
    return 0;
}
