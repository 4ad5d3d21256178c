// A 10 x 10 box that toggles on every left click. It has no label of its
// own; screens put a static text beside it.
#pragma once

#include "core/KwControl.h"
#include "core/KwEvent.h"

class KwButton;

class KwCheckBox : public KwControl, public EventListenerInterface
{
public:
    KwCheckBox(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
               bool checked);
    ~KwCheckBox() override;

    kw_int32 dispatchEvent(KwEvent* event) override;
    void paint(KwGraphicsAbstract* graphics) override;
    void enable(bool enabled) override;
    void setSize(const KwSize& size) override;
    void setLocation(const KwPoint& location) override;

    // The inner button's events, passed on with the check box as sender.
    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;

    void checkIt(bool checked);
    bool isChecked() const;

private:
    KwButton* button;
};
