// The colour page's swatch: a flat face in the colour being edited, with
// its red, green and blue components in hexadecimal written over it in the
// inverted colour.
#pragma once

#include "controls/KwButton.h"

class KwColPrevButton : public KwButton
{
public:
    // The colour is kept by reference and must outlive the swatch.
    KwColPrevButton(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
                    const KwSize& size, const KwColor& color);

    void paint(KwGraphicsAbstract* graphics) override;

private:
    const KwColor& shown;
};
