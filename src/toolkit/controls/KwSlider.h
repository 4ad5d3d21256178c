// An integer value within a range, set with the mouse: a track with a bar
// to drag or page, and "-" and "+" buttons at the ends that step by one.
#pragma once

#include "controls/KwScrollbarBase.h"

class KwSlider : public KwScrollbarBase
{
public:
    // An inverted slider shows "+" at the start of the axis; the start
    // button lowers the value all the same.
    KwSlider(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
             kw_int32 length, bool horizontal, bool inverted = false);
    ~KwSlider() override;

    void paint(KwGraphicsAbstract* graphics) override;
    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;

    // Setting the value does not move the bar: owners call setBarPosition
    // with positionFromValue().
    void setMinValue(kw_uint32 v) { minValue = v; }
    void setMaxValue(kw_uint32 v) { maxValue = v; }
    void setCurrentValue(kw_uint32 v) { currentValue = v; }
    kw_uint32 getMinValue() const { return minValue; }
    kw_uint32 getMaxValue() const { return maxValue; }
    kw_uint32 getCurrentValue() const { return currentValue; }

    kw_int32 positionFromValue(kw_uint32 value) const;
    kw_uint32 valueFromPosition(kw_int32 position) const;

protected:
    void createButtons() override;
    void placeButtons(kw_int32 newLength) override;

private:
    void changed();

    bool inverted;
    kw_uint32 minValue;
    kw_uint32 maxValue;
    kw_uint32 currentValue;
};
