// The equaliser dialog: one vertical slider per band (3 or 10), a dB scale
// beside them, Reset, Ok and Cancel. A band's value runs from 0.0 (slider at
// the bottom, -12 dB) through 0.5 (flat) to 1.0 (top, +12 dB); the owner
// reads the values when its responder hears Ok.
#pragma once

#include "dialogs/KwDialogBase.h"

class KwSlider;

class DialogEQ : public KwDialogBase
{
public:
    enum EQNumBands
    {
        EQ3Bands = 0,
        EQ10Bands = 1
    };

    enum
    {
        ButtonReset = 100,
        SliderFirst = 500,
        SliderMax = 240,
        SliderMiddle = 120
    };

    DialogEQ(KwScreen* screen, DialogResponder* responder, kw_int32 id, EQNumBands bands);

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;

    kw_uint32 getNumBands() const { return numBands; }
    EQNumBands getNumBandsType() const { return numBandsType; }
    // 0.0 for a band the dialog does not have.
    float getBandParam(kw_uint32 band) const;
    void setBandParam(kw_uint32 band, float param);
    // Every band back to flat; resetSliders does it without repainting.
    void resetSliders();
    void update();

private:
    KwSlider* slider(kw_uint32 band) const;
    void setSliderValue(KwSlider* slider, kw_uint32 value);

    EQNumBands numBandsType;
    kw_uint32 numBands;
};
