// "Global Panning": one slider per player channel for its default stereo
// position, three presets that set every channel at once, Okay and Cancel.
// It reports to a listener by events rather than to a responder: every
// changed channel (evContentUpdated with the channel's index), Okay
// (evItemActivated) and Cancel (evDialogCancelled); the owner applies the
// pans as they change and decides what Okay and Cancel mean.
#pragma once

#include "dialogs/KwDialogBase.h"

class KwSlider;

class DialogPanning : public KwDialogBase
{
public:
    enum
    {
        FrameID = 30009,
        ButtonAmiga = 1000,
        ButtonZarvo = 1001,
        ButtonMono = 1002,
        // Channel c's slider has the id SliderFirst + c.
        SliderFirst = 1003
    };
    // Okay is ButtonOkay; Cancel carries the id ButtonNo (31001), where
    // the application's Escape key looks when a box has no 31002.

    DialogPanning(KwScreen* screen, EventListenerInterface* listener, kw_uint32 numChannels);
    ~DialogPanning() override;

    DialogPanning(const DialogPanning&) = delete;
    DialogPanning& operator=(const DialogPanning&) = delete;

    // Keys do nothing here: the dialog never hands events to its base.
    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;

    // Stores the pan (0 left, 128 centre, 255 right) and moves the slider to
    // it, sending nothing; a channel beyond the count is ignored.
    void setPanning(kw_uint32 channel, kw_uint8 pan, bool repaint = false);
    kw_uint8 getPanning(kw_uint32 channel) const;
    kw_uint32 getNumChannels() const { return numChannels; }

    void applyPanningAmiga();
    void applyPanningZarvo();
    void applyPanningMono();

private:
    KwSlider* slider(kw_uint32 channel) const;
    void showPan(kw_uint32 channel);
    void notifyChannel(kw_uint32 channel);
    void notify(EEventDescriptor id);
    // A preset: each channel's pan in turn, one event per channel, then a
    // single repaint.
    void applyPreset(kw_uint8 (*panOf)(kw_uint32 channel));

    EventListenerInterface* listener;
    kw_uint8* pans;
    kw_uint32 numChannels;
};
