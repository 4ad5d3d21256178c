/*
 * Narrows each preview request down to one sample, a note and an optional range, and hands it to
 * the player controller. An instrument's note goes through two lookups, from note to slot and from
 * slot to sample. Requests that lead to no sample are dropped silently.
 */
#include "playback/SamplePlayer.h"

#include "document/ModuleEditor.h"
#include "module/XModule.h"
#include "playback/PlayerController.h"
#include "sample/SampleEditor.h"

#include <algorithm>

void SamplePlayer::playCurrentSample(kw_uint32 note)
{
    const TXMSample* sample = moduleEditor.getSampleEditor()->getSample();
    if (sample != nullptr)
        playSample(*sample, note);
}

void SamplePlayer::playCurrentSampleSelectionRange(kw_uint32 note)
{
    const SampleEditor* editor = moduleEditor.getSampleEditor();
    const kw_int32 s = editor->getSelectionStart();
    const kw_int32 e = editor->getSelectionEnd();
    if (s < 0 && e < 0)
        return;
    const TXMSample* sample = editor->getSample();
    const kw_int32 length = sample != nullptr ? (kw_int32)std::min<zp_uint32>(sample->samplen, 0x7FFFFFFF) : 0;
    // Orders and clamps the ends: a selection from 300 back to 100 in a sample of length 200 plays
    // 100 to 200. A single negative end counts as 0, so -1 does not reach playSample(), where it
    // would mean no range.
    const kw_int32 start = std::min(std::max(0, std::min(s, e)), length);
    const kw_int32 end = std::min(std::max(std::max(s, 0), e), length);
    if (sample != nullptr)
        playSample(*sample, note, start, end);
}

void SamplePlayer::playSample(const TXMSample& sample, kw_uint32 note, kw_int32 rangeStart, kw_int32 rangeEnd)
{
    playerController.playSample(sample, (kw_int32)note, rangeStart, rangeEnd);
}

void SamplePlayer::playSample(kw_int32 instrument, kw_int32 slot, kw_uint32 note)
{
    const ModuleEditor::EditorInstrument* info = moduleEditor.getInstrumentInfo(instrument);
    if (info == nullptr || slot < 0 || slot >= ModuleEditor::SlotsPerInstrument)
        return;
    // The slot holds an index into the module's samples; one out of range plays nothing.
    const kw_int32 index = info->usedSamples[slot];
    if (index < 0 || index >= XModule::MAXSAMPLES)
        return;
    playSample(moduleEditor.getModule()->smp[index], note);
}

void SamplePlayer::playSample(kw_int32 instrument, kw_uint32 note)
{
    const zp_ubyte* map = moduleEditor.getSampleTable(instrument);
    if (map == nullptr || note >= (kw_uint32)ModuleEditor::MappedNotes || map[note] == ModuleEditor::NoSample)
        return;
    playSample(instrument, map[note], note);
}

void SamplePlayer::stopSamplePlayback()
{
    playerController.stopSample();
}
