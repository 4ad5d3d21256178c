// A scroll bar ten pixels thick: arrows at both ends, a track and a bar. It
// keeps the bar's position and size and tells its listener what the user
// did; the listener decides what that scrolls.
#pragma once

#include "controls/KwButton.h"
#include "controls/KwScrollbarBase.h"

class KwSeperator;

// An end button that draws a black arrow.
class SliderButton : public KwButton
{
public:
    SliderButton(KwScreen* screen, EventListenerInterface* listener, const KwPoint& location, const KwSize& size,
                 bool horizontal, bool up);
    ~SliderButton() override;

    void paint(KwGraphicsAbstract* graphics) override;

private:
    bool horizontal;
    bool up;
};

// The bar, with a grip of three short lines across it.
class SliderBarButton : public KwButton
{
public:
    SliderBarButton(KwScreen* screen, EventListenerInterface* listener, const KwPoint& location, const KwSize& size,
                    bool horizontal);
    ~SliderBarButton() override;

    void paint(KwGraphicsAbstract* graphics) override;

private:
    KwSeperator* grip[3];
    bool horizontal;
};

class KwScrollbar : public KwScrollbarBase
{
public:
    KwScrollbar(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
                kw_int32 length, bool horizontal);
    ~KwScrollbar() override;

    void paint(KwGraphicsAbstract* graphics) override;
    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;

protected:
    void createButtons() override;
    void placeButtons(kw_int32 newLength) override;

private:
    kw_int32 raise(EEventDescriptor id);
};
