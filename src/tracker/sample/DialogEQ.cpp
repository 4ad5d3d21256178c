/*
 * Lays out the equaliser's controls inside the message box frame and converts between slider
 * positions and band values. Sliders are not kept in members: each is looked up by an ID made from
 * its band number, so that numbering links the constructor to the getters and setters. Slider
 * values grow downwards while band values grow upwards, and getBandParam and setBandParam do the
 * inversion. Reset is handled here before the event goes on to the base class.
 */
#include "sample/DialogEQ.h"

#include "controls/KwButton.h"
#include "controls/KwSeperator.h"
#include "controls/KwSlider.h"
#include "controls/KwStaticText.h"
#include "core/KwScreen.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "fonts/KwFont.h"
#include "sample/Equalizer.h"

#include <cstdio>

namespace {

const kw_int32 dialogWidth = 300;
const kw_int32 dialogHeight = 230;
const kw_int32 buttonOffset = 26;

KwStaticText* tinyText(KwScreen* screen, const KwPoint& at, const char* text)
{
    KwStaticText* t = new KwStaticText(0, screen, nullptr, at, text, true);
    t->setFont(KwFont::getFont(KwFont::FONT_TINY));
    // The extent is worked out after the font is set, since the size of the text depends on it.
    t->calcExtent();
    return t;
}

} // namespace

DialogEQ::DialogEQ(KwScreen* s, DialogResponder* r, kw_int32 id, EQNumBands bands)
    : numBandsType(bands), numBands(bands == EQ10Bands ? 10 : 3)
{
    char heading[40];
    std::snprintf(heading, sizeof(heading), "%i Band Equalizer\xef", static_cast<int>(numBands));
    initDialog(s, r, id, heading, dialogWidth, dialogHeight, buttonOffset, "Ok", "Cancel");
    keyToSwallow = -1;

    KwMessageBoxContainer* frame = messageBoxContainer;
    const kw_int32 fx = frame->getLocation().x;
    const kw_int32 fy = frame->getLocation().y;
    const kw_int32 fw = frame->getSize().width;
    const kw_int32 fh = frame->getSize().height;
    KwControl* headingText = frame->getControlByID(1);
    // The sliders and the scale hang from this y: 26 pixels below the heading, or 54 below the
    // frame's top when no control has ID 1.
    const kw_int32 top = (headingText != nullptr ? headingText->getLocation().y : fy + 28) + 26;
    const kw_int32 sliderLength = fy + fh - top - 70;
    // Nine marks have eight gaps, hence the eighth. The 30 pixels left out keep the marks off the
    // ends: they run from 14 below the slider's top to 16 above its bottom.
    const float step = static_cast<float>(sliderLength - 30) * 0.125f;
    const float* centres = numBands == 3 ? EQConstants::EQ3bands : EQConstants::EQ10bands;
    KwFont* tiny = KwFont::getFont(KwFont::FONT_TINY);

    kw_int32 sx = fx + 50;
    for (kw_uint32 i = 0; i < numBands; i++) {
        const kw_int32 hz = static_cast<kw_int32>(centres[i]);
        char label[16];
        // The fraction is already cut, so 62.5 Hz reads 62; from 1000 Hz on the label counts
        // thousands, and 16000 Hz reads 16k.
        if (hz < 1000)
            std::snprintf(label, sizeof(label), "%i", hz);
        else
            std::snprintf(label, sizeof(label), "%ik", hz / 1000);
        const kw_int32 labelWidth = static_cast<kw_int32>(tiny->getStrWidth(label));
        frame->addControl(tinyText(s, KwPoint(sx - labelWidth / 2 + 5, top - 8), label));

        // The ID must stay SliderFirst plus the band number, as slider() finds the control by it.
        KwSlider* bandSlider = new KwSlider(SliderFirst + static_cast<kw_int32>(i), s, this, KwPoint(sx, top),
                                            sliderLength, false, true);
        bandSlider->setBarSize(8192, false);
        // The range has to be in place before setSliderValue, which divides by maximum minus
        // minimum.
        bandSlider->setMaxValue(SliderMax);
        bandSlider->setMinValue(0);
        setSliderValue(bandSlider, SliderMiddle);
        frame->addControl(bandSlider);

        float tickY = static_cast<float>(top + 14);
        for (kw_int32 k = 0; k < 9; k++) {
            frame->addControl(new KwSeperator(0, s, KwPoint(sx - 5, static_cast<kw_int32>(tickY)), 4, frame->getColor(),
                                              true));
            tickY += step;
        }
        // Bands are spread over the gaps between them: in a frame 300 wide the step is 228 / 2 =
        // 114 for three bands and 228 / 9 = 25 for ten. There are at least three bands, so the
        // divisor is not zero.
        sx += static_cast<kw_int32>(static_cast<kw_uint32>(fw - 72) / (numBands - 1));
    }

    const kw_int32 scaleWidth = static_cast<kw_int32>(tiny->getStrWidth("+12 dB"));
    float scaleY = static_cast<float>(top + 12);
    for (kw_int32 k = 0; k < 9; k++) {
        char text[16];
        // Only the first four entries, +12 to +3, need a written plus; the fifth is 0 and the rest
        // bring their own minus, down to -12.
        std::snprintf(text, sizeof(text), k < 4 ? "+%i dB" : "%i dB", 12 - 3 * k);
        const kw_int32 width = static_cast<kw_int32>(tiny->getStrWidth(text));
        // Right-aligned: narrower texts move right by what they lack against "+12 dB".
        frame->addControl(tinyText(s, KwPoint(fx + 12 + scaleWidth - width, static_cast<kw_int32>(scaleY)), text));
        scaleY += step;
    }

    // The loop leaves scaleY one step below the last scale text, which is where the Reset area
    // begins.
    const kw_int32 bottom = static_cast<kw_int32>(scaleY);
    frame->addControl(
        new KwSeperator(0, s, KwPoint(fx + 2, bottom + 16), static_cast<kw_uint32>(fw - 5), frame->getColor(), true));
    KwButton* reset = new KwButton(ButtonReset, s, this, KwPoint(fx + (fw - 5) / 2 - 19, bottom + 22), KwSize(50, 14),
                                   true, true, true);
    reset->setText("Reset");
    frame->addControl(reset);
    frame->addControl(
        new KwSeperator(0, s, KwPoint(fx + 2, bottom + 40), static_cast<kw_uint32>(fw - 5), frame->getColor(), true));
}

// Returns null for a band out of range, which the callers taking a band number turn into 0.0 or no
// action.
KwSlider* DialogEQ::slider(kw_uint32 band) const
{
    if (band >= numBands || messageBoxContainer == nullptr)
        return nullptr;
    return static_cast<KwSlider*>(messageBoxContainer->getControlByID(SliderFirst + static_cast<kw_int32>(band)));
}

void DialogEQ::setSliderValue(KwSlider* s, kw_uint32 value)
{
    s->setCurrentValue(value);
    const float span = static_cast<float>(s->getMaxValue() - s->getMinValue());
    // The bar position is a fraction of 65536 and is set apart from the value: 120 in a range of 0
    // to 240 gives 32768, the middle.
    s->setBarPosition(static_cast<kw_int32>(static_cast<float>(value - s->getMinValue()) / span * 65536.0f), false);
}

float DialogEQ::getBandParam(kw_uint32 band) const
{
    const KwSlider* s = slider(band);
    if (s == nullptr)
        return 0.0f;
    // Slider value 0, at the top, gives 1.0; 120 gives 0.5 and 240 gives 0.0.
    return 1.0f + static_cast<float>(s->getCurrentValue()) / -240.0f;
}

void DialogEQ::setBandParam(kw_uint32 band, float param)
{
    KwSlider* s = slider(band);
    if (s == nullptr)
        return;
    // The inverse of getBandParam: 0.75 gives 60. The clamp below keeps the value within the
    // slider's range before it becomes unsigned.
    const float value = (1.0f - param) * 240.0f;
    // Values come from an earlier getBandParam, within 0..1.
    const kw_int32 v = value < 0.0f ? 0 : (value > 240.0f ? 240 : static_cast<kw_int32>(value));
    setSliderValue(s, static_cast<kw_uint32>(v));
}

void DialogEQ::resetSliders()
{
    for (kw_uint32 i = 0; i < numBands; i++)
        if (KwSlider* s = slider(i))
            setSliderValue(s, SliderMiddle);
}

void DialogEQ::update()
{
    screen->paintControl(messageBoxContainer, true);
}

// The sender is cast to a control only once null and the screen are ruled out, because the screen
// is not one. Reset also reaches the base class afterwards.
kw_int32 DialogEQ::handleEvent(KwObject* sender, KwEvent* event)
{
    // Key events come from the screen; everything else from the controls.
    if (event->getID() == evCommand && sender != nullptr && sender != screen &&
        static_cast<KwControl*>(sender)->getID() == ButtonReset) {
        resetSliders();
        update();
    }
    return KwDialogBase::handleEvent(sender, event);
}
