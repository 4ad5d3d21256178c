// The control that owns other controls and routes events to them: to the
// captured child, the focused child or the child under the pointer.
#pragma once

#include "core/KwControl.h"
#include "core/KwSimpleVector.h"

class KwButton;

// Each container records at most one focused and one caught control, so focus or capture deep in
// the tree is a chain: every container on the way names the next one down. KwScreen follows these
// links from the root, and state changed in one container alone can break the chain.
class KwContainer : public KwControl
{
public:
    KwContainer(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
                const KwSize& size, bool border = true);
    ~KwContainer() override;

    kw_int32 dispatchEvent(KwEvent* event) override;
    void paint(KwGraphicsAbstract* graphics) override;
    bool gainsFocus() const override;
    bool gainedFocusByMouse() const override;
    void show(bool visible) override;
    // Goes through the virtual show, so the override of show covers both calls.
    void hide(bool hidden) override { show(!hidden); }
    void setSize(const KwSize& size) override;
    void setLocation(const KwPoint& location) override;
    bool isContainer() const override { return true; }

    void addControl(KwControl* control);
    bool removeControl(KwControl* control);
    KwControl* getControlByID(kw_int32 id) const;
    void setFocus(KwControl* control, bool repaint = true);
    // Compares with this container's own entry only; KwScreen::hasFocus follows the whole chain.
    // While focusedControl is null, a null argument gives true.
    bool hasFocus(KwControl* control) const { return control == focusedControl; }
    KwControl* getFocusedControl() const { return focusedControl; }
    void move(const KwPoint& offset);
    void adjustContainerSize();

    const KwSimpleVector<KwControl>& getControls() const { return controls; }
    KwControl* getCaughtControl() const { return caughtControl; }
    kw_int32 getCaughtCount() const { return caughtCount; }
    // Ends a capture without events (the screen's releaseCaughtControls).
    void releaseCaughtControl()
    {
        // Both fields are cleared together because KwScreen's release walk takes a null control or
        // a count of zero or less as the end of the capture chain.
        caughtControl = nullptr;
        caughtCount = 0;
    }

    void setColor(const KwColor& c);
    // The color field is a pointer, so the address of a temporary would dangle; this deleted
    // overload makes such a call fail to compile.
    void setColor(const KwColor&&) = delete;
    const KwColor& getColor() const { return *color; }
    KwButton* getBackground() const { return background; }

protected:
    void paintControls(KwGraphicsAbstract* graphics);

    const KwColor* color;
    bool border;
    KwButton* background;
    KwSimpleVector<KwControl> controls;
    KwSimpleVector<KwControl> timerEventControls;
    KwControl* focusedControl;
    KwPoint lastPoint;
    KwControl* currentlyUnderMouse;
    KwControl* caughtControl;
    kw_int32 caughtCount;
};

// A container that paints no background; the screen's root is one.
class KwTransparentContainer : public KwContainer
{
public:
    KwTransparentContainer(kw_int32 id, KwScreen* screen, EventListenerInterface* listener,
                           const KwPoint& location, const KwSize& size);
    ~KwTransparentContainer() override;

    void paint(KwGraphicsAbstract* graphics) override;
};
