// The base of every widget: identity, rectangle, visibility, and the virtual
// operations through which containers and the screen route and paint.
#pragma once

#include "core/KwEvent.h"
#include "core/KwTypes.h"

class KwGraphicsAbstract;
class KwScreen;

class KwControl : public KwObject
{
public:
    KwControl(kw_int32 id, KwScreen* screen, EventListenerInterface* listener);
    KwControl(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
              const KwSize& size);
    ~KwControl() override;

    virtual kw_int32 dispatchEvent(KwEvent* event);
    virtual void paint(KwGraphicsAbstract* graphics) = 0;
    virtual bool gainsFocus() const { return false; }
    virtual bool gainedFocusByMouse() const { return gainsFocus(); }
    virtual bool isActive() const { return true; }
    virtual bool hit(const KwPoint& p) const;
    virtual void show(bool visible) { this->visible = visible; }
    virtual void hide(bool hidden) { show(!hidden); }
    virtual bool isVisible() const;
    virtual bool isHidden() const { return !isVisible(); }
    virtual void enable(bool enabled) { this->enabled = enabled; }
    virtual bool isEnabled() const { return enabled; }
    virtual void setSize(const KwSize& size) { this->size = size; }
    virtual void setLocation(const KwPoint& location) { this->location = location; }
    virtual bool isContainer() const { return false; }
    virtual bool isListBox() const { return false; }
    virtual bool receiveTimerEvent() const { return false; }
    virtual bool gotFocus() const { return hasFocus; }
    virtual void translateCoordinates(KwPoint& p) const;
    virtual void notifyChanges();
    // Asked by the screen of an open pop-up menu that a click outside all
    // menus closes: whether its listener is told (evContextMenuClosed).
    virtual bool notifyParentOnHideRequested() const { return false; }

    kw_int32 getID() const { return id; }
    KwScreen* getScreen() const { return screen; }
    EventListenerInterface* getEventListener() const { return eventListener; }
    void setEventListener(EventListenerInterface* listener) { eventListener = listener; }
    KwControl* getOwner() const { return owner; }
    // Written only by the container that adopts the control.
    void setOwner(KwControl* newOwner) { owner = newOwner; }
    const KwPoint& getLocation() const { return location; }
    const KwSize& getSize() const { return size; }
    bool isOwnFlagVisible() const { return visible; }

    void drawBorder(KwGraphicsAbstract* graphics, const KwColor& color) const;
    void drawThickBorder(KwGraphicsAbstract* graphics, const KwColor& color) const;

    // The two shades of every bevel.
    static KwColor darkColor(const KwColor& c) { return KwColor(c.r >> 1, c.g >> 1, c.b >> 1).scaled(65536); }
    static KwColor lightColor(const KwColor& c) { return c.scaled(87163); }

protected:
    kw_int32 id;
    KwScreen* screen;
    EventListenerInterface* eventListener;
    KwControl* owner;
    KwPoint location;
    KwSize size;
    bool visible;
    bool enabled;
    bool hasFocus;
};
