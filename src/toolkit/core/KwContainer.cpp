/*
 * Groups child controls, routes events to them and paints them in list order over a background
 * button. A press captures the child under the pointer until the buttons are released; other
 * events go to the focused child or are matched against the children by position. Children that
 * want timer events are registered with the screen while the container is visible and wait in
 * timerEventControls while it is hidden. Child locations share the container's coordinate space,
 * so moving the container with its contents takes move(), not setLocation().
 */
#include "core/KwContainer.h"

#include "controls/KwButton.h"
#include "core/KwScreen.h"
#include "core/KwUIConfig.h"

KwContainer::KwContainer(kw_int32 controlId, KwScreen* parentScreen, EventListenerInterface* listener,
                         const KwPoint& loc, const KwSize& sz, bool hasBorder)
    : KwControl(controlId, parentScreen, listener, loc, sz),
      color(&KwUIConfig::color(KwUIConfig::ColorContainer)),
      border(hasBorder),
      background(new KwButton(0, parentScreen, nullptr, loc, sz, hasBorder, false, true)),
      controls(16, true),
      timerEventControls(16, false),
      focusedControl(nullptr),
      // Outside every child until the first move arrives.
      lastPoint(-0x40000000, -0x40000000),
      currentlyUnderMouse(nullptr),
      caughtControl(nullptr),
      caughtCount(0)
{
    background->setColor(*color);
}

KwContainer::~KwContainer()
{
    if (screen != nullptr) {
        // Withdrawn here because the list of children is destroyed after this body, and the screen
        // must not go on calling them.
        for (kw_int32 i = 0; i < controls.size(); i++)
            if (controls.get(i)->receiveTimerEvent())
                screen->removeTimerEventControl(controls.get(i));
    }
    delete background;
}

void KwContainer::setColor(const KwColor& c)
{
    color = &c;
    background->setColor(c);
}

void KwContainer::addControl(KwControl* control)
{
    control->setOwner(this);
    controls.add(control);
    if (control->receiveTimerEvent()) {
        // While hidden or without a screen, the child is parked until show(true) registers it.
        if (isVisible() && screen != nullptr)
            screen->addTimerEventControl(control);
        else if (timerEventControls.find(control) < 0)
            timerEventControls.add(control);
    }
}

bool KwContainer::removeControl(KwControl* control)
{
    // Only direct children are found; a control inside a nested container gives false and changes
    // nothing.
    const kw_int32 index = controls.find(control);
    if (index < 0)
        return false;
    if (control->receiveTimerEvent() && screen != nullptr)
        screen->removeTimerEventControl(control);
    const kw_int32 pending = timerEventControls.find(control);
    if (pending >= 0)
        timerEventControls.remove(pending);
    // Focus, capture and hover are cleared before the child leaves the list, or later events would
    // still be sent to it. The child gets no focus-out event.
    if (focusedControl == control)
        focusedControl = nullptr;
    if (caughtControl == control) {
        caughtControl = nullptr;
        caughtCount = 0;
    }
    if (currentlyUnderMouse == control)
        currentlyUnderMouse = nullptr;
    controls.remove(index);
    return true;
}

KwControl* KwContainer::getControlByID(kw_int32 controlId) const
{
    // Direct children are all checked before any nested container is searched, so a direct child
    // wins over a deeper one with the same id.
    for (kw_int32 i = 0; i < controls.size(); i++)
        if (controls.get(i)->getID() == controlId)
            return controls.get(i);
    for (kw_int32 i = 0; i < controls.size(); i++) {
        KwControl* c = controls.get(i);
        if (c->isContainer()) {
            KwControl* found = static_cast<KwContainer*>(c)->getControlByID(controlId);
            if (found != nullptr)
                return found;
        }
    }
    return nullptr;
}

void KwContainer::setFocus(KwControl* control, bool repaint)
{
    if (control == focusedControl)
        return;
    // The old child hears of its loss while focusedControl still names it, and the new one is
    // recorded before it is told. A null control just clears the focus.
    if (focusedControl != nullptr) {
        KwEvent out(repaint ? evFocusOut : evFocusOutQuiet);
        focusedControl->dispatchEvent(&out);
    }
    focusedControl = control;
    if (control != nullptr) {
        KwEvent in(repaint ? evFocusIn : evFocusInQuiet);
        control->dispatchEvent(&in);
    }
}

bool KwContainer::gainsFocus() const
{
    if (caughtControl != nullptr && caughtControl->gainsFocus())
        return true;
    return focusedControl != nullptr;
}

bool KwContainer::gainedFocusByMouse() const
{
    // The answer holds only during a capture, so a parent must ask before it forwards the release
    // that ends it.
    return caughtControl != nullptr && caughtControl->gainedFocusByMouse();
}

kw_int32 KwContainer::dispatchEvent(KwEvent* event)
{
    const EEventDescriptor id = event->getID();
    if (id == evNone)
        return 0;
    kw_int32 result = 0;

    // A captured child keeps getting these events even when the pointer has left it, which lets a
    // drag run past its edge.
    if (caughtControl != nullptr && id < evMouseEnter) {
        KwControl* child = caughtControl;
        switch (id) {
        case evLeftUp:
        case evRightUp:
            // caughtCount is the number of presses still open: left down 1, right down 2, left up
            // 1, right up 0. Only the last release ends the capture, and the child still receives
            // that release below.
            if (--caughtCount <= 0) {
                caughtCount = 0;
                caughtControl = nullptr;
                // Asked before the release is forwarded, since a nested container would drop its
                // own capture on it and then answer false.
                if (child->gainedFocusByMouse())
                    setFocus(child, true);
            }
            result = child->dispatchEvent(event);
            break;
        case evLeftDown:
        case evRightDown:
            caughtCount++;
            result = child->dispatchEvent(event);
            break;
        default: result = child->dispatchEvent(event); break;
        }
    } else if (focusedControl != nullptr && !event->isPointerEvent()) {
        result = focusedControl->dispatchEvent(event);
        // Forgotten once it has been told, so that later key events do not go on reaching it.
        if (event->getID() == evFocusOut || event->getID() == evFocusOutQuiet)
            focusedControl = nullptr;
    } else if (id >= evFocusOutQuiet) {
        // Nothing below takes these without a focused child.
    } else if (id == evLeftDown || id == evRightDown || id == evMouseMove || id == evWheel) {
        const KwPoint p = event->getPoint();
        // The first visible, enabled and active child under the pointer takes the event, and the
        // search ends there.
        for (kw_int32 i = 0; i < controls.size(); i++) {
            KwControl* child = controls.get(i);
            if (!child->isVisible() || !child->isEnabled())
                continue;
            if (id == evMouseMove) {
                if (!child->isActive())
                    continue;
                // Enter and leave come from comparing this point with the previous move. Going
                // from the first child to the second sends a leave to the first, then an enter and
                // the move to the second.
                const bool now = child->hit(p);
                const bool before = child->hit(lastPoint);
                if (!now) {
                    if (before) {
                        KwEvent leave(evMouseLeave, &p, sizeof(p));
                        child->dispatchEvent(&leave);
                    }
                } else {
                    if (!before) {
                        KwEvent enter(evMouseEnter, &p, sizeof(p));
                        child->dispatchEvent(&enter);
                    }
                    // The child that took the last move gets this one too. It may stand later in
                    // the list, where the break below keeps the loop from sending it a leave.
                    if (currentlyUnderMouse != nullptr && currentlyUnderMouse != child)
                        currentlyUnderMouse->dispatchEvent(event);
                    result = child->dispatchEvent(event);
                    currentlyUnderMouse = child;
                    break;
                }
            } else if (child->hit(p) && child->isActive()) {
                // The wheel does not capture, as no release would follow to end it.
                if (id == evWheel) {
                    result = child->dispatchEvent(event);
                    break;
                }
                if (caughtControl == nullptr) {
                    caughtControl = child;
                    caughtCount = 1;
                    result = child->dispatchEvent(event);
                    break;
                }
            }
            if (event->getID() == evNone)
                break;
        }
    } else if ((id == evFocusIn || id == evFocusInQuiet) && caughtControl == nullptr) {
        for (kw_int32 i = 0; i < controls.size(); i++) {
            KwControl* child = controls.get(i);
            if (child->gainsFocus()) {
                setFocus(child, id == evFocusIn);
                break;
            }
        }
    }

    // Stored after the routing, which still needs the previous point; moves sent to a captured
    // child are recorded as well.
    if (event->getID() == evMouseMove)
        lastPoint = event->getPoint();
    return result;
}

void KwContainer::show(bool visibleFlag)
{
    visible = visibleFlag;
    if (screen == nullptr)
        return;
    if (visibleFlag) {
        for (kw_int32 i = 0; i < timerEventControls.size(); i++)
            screen->addTimerEventControl(timerEventControls.get(i));
        // Emptied so that a second show(true) does not register the same children again.
        timerEventControls.removeAll();
    } else {
        for (kw_int32 i = 0; i < controls.size(); i++) {
            KwControl* child = controls.get(i);
            if (!child->receiveTimerEvent())
                continue;
            screen->removeTimerEventControl(child);
            // Hiding twice in a row must not park a child twice.
            if (timerEventControls.find(child) < 0)
                timerEventControls.add(child);
        }
    }
}

void KwContainer::paintControls(KwGraphicsAbstract* g)
{
    for (kw_int32 i = 0; i < controls.size(); i++)
        if (controls.get(i)->isVisible())
            controls.get(i)->paint(g);
}

void KwContainer::paint(KwGraphicsAbstract* g)
{
    if (!isVisible())
        return;
    background->paint(g);
    paintControls(g);
}

void KwContainer::setSize(const KwSize& s)
{
    size = s;
    background->setSize(s);
}

// Moves only the container and its background; the children stay where they are.
void KwContainer::setLocation(const KwPoint& p)
{
    location = p;
    background->setLocation(p);
}

void KwContainer::move(const KwPoint& offset)
{
    setLocation(KwPoint(location.x + offset.x, location.y + offset.y));
    for (kw_int32 i = 0; i < controls.size(); i++) {
        KwControl* child = controls.get(i);
        // A nested container needs its own move(), because its setLocation would leave its
        // children behind.
        if (child->isContainer()) {
            static_cast<KwContainer*>(child)->move(offset);
        } else {
            const KwPoint& at = child->getLocation();
            child->setLocation(KwPoint(at.x + offset.x, at.y + offset.y));
        }
    }
}

void KwContainer::adjustContainerSize()
{
    // Shrinks or grows the frame to the box around all children, hidden ones included, without
    // moving them. Children at (10,20) sized 30x10 and at (50,5) sized 20x20 give location (10,5)
    // and size 60x25.
    kw_int32 left = screen != nullptr ? screen->getWidth() : 0x7FFFFFFF;
    kw_int32 top = screen != nullptr ? screen->getHeight() : 0x7FFFFFFF;
    kw_int32 right = 0, bottom = 0;
    for (kw_int32 i = 0; i < controls.size(); i++) {
        const KwControl* c = controls.get(i);
        const KwPoint& p = c->getLocation();
        const KwSize& s = c->getSize();
        if (p.x < left)
            left = p.x;
        if (p.y < top)
            top = p.y;
        if (p.x + s.width > right)
            right = p.x + s.width;
        if (p.y + s.height > bottom)
            bottom = p.y + s.height;
    }
    setLocation(KwPoint(left, top));
    setSize(KwSize(right - left, bottom - top));
}

KwTransparentContainer::KwTransparentContainer(kw_int32 controlId, KwScreen* parentScreen,
                                               EventListenerInterface* listener, const KwPoint& loc,
                                               const KwSize& sz)
    : KwContainer(controlId, parentScreen, listener, loc, sz, true)
{
}

KwTransparentContainer::~KwTransparentContainer() {}

// Leaves out the background, so whatever was drawn behind the container stays visible between the
// children.
void KwTransparentContainer::paint(KwGraphicsAbstract* g)
{
    if (!isVisible())
        return;
    paintControls(g);
}
