/*
 * Shows one slider per channel and keeps the pan values in the pans array, which the sliders are
 * made to follow. A dragged slider comes in through handleEvent, is stored in pans and passed on
 * to the listener with its channel index. Presets take the same way for every channel in turn,
 * while setPanning changes pans and slider without telling the listener. Sliders are found by id
 * in the frame, so a channel can be shown only after its slider was added. Okay and Cancel notify
 * the listener and then hide the dialog.
 */
#include "shell/dialogs/DialogPanning.h"

#include "controls/KwButton.h"
#include "controls/KwSeperator.h"
#include "controls/KwSlider.h"
#include "controls/KwStaticText.h"
#include "core/KwScreen.h"
#include "dialogs/KwMessageBoxContainer.h"

#include <cstdio>
#include <cstring>

namespace {

const kw_int32 frameWidth = 290;
const kw_int32 frameHeight = 234;

// Bit 1 of c - 1 decides. Channel 0 wraps to all bits set and gives 0, channels 1 and 2 give 255,
// channels 3 and 4 give 0 again.
kw_uint8 amigaPan(kw_uint32 c)
{
    // Left, right, right, left, repeating.
    return ((c - 1) & 2) != 0 ? 0 : 255;
}

// Even channels sit at 64, halfway between left and centre, odd ones at 192.
kw_uint8 zarvoPan(kw_uint32 c)
{
    return (c & 1) != 0 ? 192 : 64;
}

kw_uint8 monoPan(kw_uint32)
{
    return 128;
}

} // namespace

DialogPanning::DialogPanning(KwScreen* s, EventListenerInterface* l, kw_uint32 channels)
    : listener(l), pans(new kw_uint8[channels > 0 ? channels : 1]), numChannels(channels)
{
    // At least one byte is allocated and filled, so a count of zero works too.
    std::memset(pans, 128, channels > 0 ? channels : 1);
    screen = s;
    const kw_int32 x = s->getWidth() / 2 - frameWidth / 2;
    const kw_int32 y = s->getHeight() / 2 - frameHeight / 2;
    setMessageBoxContainer(
        new KwMessageBoxContainer(FrameID, s, this, KwPoint(x, y), KwSize(frameWidth, frameHeight), "Global Panning"));
    KwMessageBoxContainer* frame = messageBoxContainer;
    frame->show(false);

    // Two columns; an odd count puts its extra channel at the foot of the
    // left one.
    const kw_uint32 rows = (channels + 1) / 2;
    for (kw_uint32 c = 0; c < channels; c++) {
        const bool left = c < rows;
        // Five channels make three rows: channels 0 to 2 go left, channels 3 and 4 go right in
        // rows 0 and 1.
        const kw_int32 row = static_cast<kw_int32>(left ? c : c - rows);
        const kw_int32 top = y + 18 + 12 * row;
        // The slider goes first: the label spans it, and the first child
        // hit takes a press.
        KwSlider* slider =
            new KwSlider(static_cast<kw_int32>(SliderFirst + c), s, this, KwPoint(x + (left ? 61 : 206), top), 70, true);
        // The range must be set before showPan turns a value into a bar position.
        slider->setMinValue(0);
        slider->setMaxValue(255);
        slider->setBarSize(0x4000, false);
        frame->addControl(slider);
        // showPan looks the slider up in the frame, so this has to follow addControl.
        showPan(c);
        char label[32];
        std::snprintf(label, sizeof(label), "Ch:%02u L         R", static_cast<unsigned>(c + 1));
        frame->addControl(new KwStaticText(0, s, nullptr, KwPoint(x + (left ? 4 : 149), top), label, true));
    }

    struct
    {
        kw_int32 id, x, width;
        const char* caption;
    } const buttons[] = {{ButtonOkay, 173, 54, "Okay"},  {ButtonNo, 230, 54, "Cancel"},
                         {ButtonAmiga, 57, 32, "Amiga"}, {ButtonZarvo, 90, 32, "Zarvo"},
                         {ButtonMono, 123, 32, "Mono"}};
    for (const auto& b : buttons) {
        KwButton* button = new KwButton(b.id, s, this, KwPoint(x + b.x, y + 217), KwSize(b.width, 11), true, true, true);
        button->setText(b.caption);
        frame->addControl(button);
    }
    frame->addControl(new KwStaticText(0, s, nullptr, KwPoint(x + 7, y + 219), "Predef", true));
    frame->addControl(new KwSeperator(0, s, KwPoint(x + 162, y + 212), 18, frame->getColor(), false));
    frame->addControl(
        new KwSeperator(0, s, KwPoint(x + 2, y + 211), static_cast<kw_uint32>(frameWidth - 5), frame->getColor(), true));
}

DialogPanning::~DialogPanning()
{
    delete[] pans;
}

KwSlider* DialogPanning::slider(kw_uint32 channel) const
{
    return static_cast<KwSlider*>(messageBoxContainer->getControlByID(static_cast<kw_int32>(SliderFirst + channel)));
}

// A channel past the end reads as centre instead of reaching outside the array.
kw_uint8 DialogPanning::getPanning(kw_uint32 channel) const
{
    return channel < numChannels ? pans[channel] : 128;
}

// Expects a channel below numChannels: neither the array access nor the slider lookup is checked
// here.
void DialogPanning::showPan(kw_uint32 channel)
{
    KwSlider* s = slider(channel);
    s->setCurrentValue(pans[channel]);
    s->setBarPosition(s->positionFromValue(pans[channel]), false);
}

void DialogPanning::setPanning(kw_uint32 channel, kw_uint8 pan, bool repaint)
{
    if (channel >= numChannels)
        return;
    pans[channel] = pan;
    showPan(channel);
    KwSlider* s = slider(channel);
    if (repaint && s->isVisible())
        screen->paintControl(s);
}

void DialogPanning::notify(EEventDescriptor id)
{
    if (listener == nullptr)
        return;
    KwEvent event(id);
    listener->handleEvent(this, &event);
}

void DialogPanning::notifyChannel(kw_uint32 channel)
{
    if (listener == nullptr)
        return;
    // The event is built from the address of this local, which stays alive until the listener
    // returns.
    const kw_int32 index = static_cast<kw_int32>(channel);
    KwEvent event(evContentUpdated, &index, sizeof(index));
    listener->handleEvent(this, &event);
}

void DialogPanning::applyPreset(kw_uint8 (*panOf)(kw_uint32 channel))
{
    for (kw_uint32 c = 0; c < numChannels; c++) {
        // Stored before the event goes out, so a listener calling getPanning for this channel gets
        // the new value; later channels still hold their old ones.
        pans[c] = panOf(c);
        showPan(c);
        notifyChannel(c);
    }
    screen->paintControl(messageBoxContainer);
}

void DialogPanning::applyPanningAmiga()
{
    applyPreset(amigaPan);
}

void DialogPanning::applyPanningZarvo()
{
    applyPreset(zarvoPan);
}

void DialogPanning::applyPanningMono()
{
    applyPreset(monoPan);
}

kw_int32 DialogPanning::handleEvent(KwObject* sender, KwEvent* event)
{
    // Below, the sender is taken for a control and asked for its id, which the screen must not be.
    if (sender == nullptr || sender == screen)
        return 0;
    const kw_int32 id = static_cast<KwControl*>(sender)->getID();
    switch (event->getID()) {
    case evCommand:
        switch (id) {
        case ButtonAmiga: applyPanningAmiga(); break;
        case ButtonZarvo: applyPanningZarvo(); break;
        case ButtonMono: applyPanningMono(); break;
        case ButtonOkay:
            notify(evItemActivated);
            show(false);
            break;
        case ButtonNo:
            // The pans are not restored here: they keep the moved values, and undoing them is up
            // to the listener.
            notify(evDialogCancelled);
            show(false);
            break;
        default: break;
        }
        break;
    case evContentUpdated:
        // With 8 channels the ids 1003 to 1010 are accepted, and 1005 is channel 2.
        if (id >= SliderFirst && id < static_cast<kw_int32>(SliderFirst + numChannels)) {
            const kw_uint32 channel = static_cast<kw_uint32>(id - SliderFirst);
            // The slider's range of 0 to 255 is what makes the value fit a byte.
            pans[channel] = static_cast<kw_uint8>(static_cast<KwSlider*>(sender)->getCurrentValue());
            notifyChannel(channel);
        }
        break;
    default: break;
    }
    return 0;
}
