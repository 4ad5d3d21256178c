// Previews a sample of the open document on the current controller's
// preview channel: the sample editor's current sample or its selection, or a
// sample an instrument owns. The sound goes through the controller's
// live-note queue, so a preview sounds whether the song plays or not. A
// small value object, built where it is needed.
#pragma once

#include "core/KwTypes.h"

class ModuleEditor;
class PlayerController;
struct TXMSample;

class SamplePlayer
{
public:
    SamplePlayer(ModuleEditor& moduleEditor, PlayerController& playerController)
        : moduleEditor(moduleEditor), playerController(playerController)
    {
    }

    // Notes count from 0 (48 is C-4).
    void playCurrentSample(kw_uint32 note);
    // The selection once, in whichever direction it was made; nothing
    // without one.
    void playCurrentSampleSelectionRange(kw_uint32 note);
    // Both ends -1: the whole sample with its loop; both set: that range once.
    void playSample(const TXMSample& sample, kw_uint32 note, kw_int32 rangeStart = -1, kw_int32 rangeEnd = -1);
    // The sample in that slot of the instrument (both counted from 0).
    void playSample(kw_int32 instrument, kw_int32 slot, kw_uint32 note);
    // The sample the instrument maps the note to; nothing when it maps none.
    void playSample(kw_int32 instrument, kw_uint32 note);
    void stopSamplePlayback();

private:
    ModuleEditor& moduleEditor;
    PlayerController& playerController;
};
