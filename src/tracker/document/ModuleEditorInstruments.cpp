// The editor instrument table: every instrument as 16 slots, a note-to-slot
// map, its envelopes, fade-out and auto-vibrato, kept consistent with the
// module's own records.
#include "document/ModuleEditor.h"

#include "instrument/EnvelopeEditor.h"
#include "sample/SampleEditor.h"

#include <cstring>
#include <vector>

namespace {

// Both points carry the same level, so the envelope is a flat line from position 0 to 32 that
// loops over its only two points.
TEnvelope defaultEnvelope(zp_uword level)
{
    TEnvelope env;
    std::memset(&env, 0, sizeof env);
    env.env[0][0] = 0;
    env.env[0][1] = level;
    env.env[1][0] = 32;
    env.env[1][1] = level;
    env.num = 2;
    env.sustain = 0;
    env.loops = 0;
    env.loope = 1;
    env.type = 0;
    return env;
}

} // namespace

// The first envelope of a list that no sample names, or a new default one
// appended; -1 when appending fails. With firstSampleNumber set (an
// instrument that came with samples), its own number wins when it names an
// envelope of the list.
zp_sint32 ModuleEditor::findFreeEnvelope(bool panning, zp_sint32 firstSampleNumber)
{
    // These references alias the module's own fields for the chosen kind, so what addEnvelope
    // changes through them lands directly in the module.
    TEnvelope*& list = panning ? module->penvs : module->venvs;
    zp_uint32& allocated = panning ? module->numPEnvsAllocated : module->numVEnvsAllocated;
    zp_uint32& count = panning ? module->numPEnvs : module->numVEnvs;
    zp_uword& headerCount = panning ? module->header.panenvnum : module->header.volenvnum;

    // Envelope numbers in samples start at 1 and 0 means none, while this method returns an index
    // from 0. Number 3 in a list of 5 gives index 2; number 6 is out of the list and falls through
    // to the search.
    if (firstSampleNumber > 0 && (zp_uint32)firstSampleNumber <= count)
        return firstSampleNumber - 1;

    // Which numbers the samples use, in one pass over the samples.
    std::vector<char> used(count + 1, 0);
    for (int s = 0; s < module->header.smpnum && s < XModule::MAXSAMPLES; s++) {
        const zp_uword n = panning ? module->smp[s].penvnum : module->smp[s].venvnum;
        if (n >= 1 && n <= count)
            used[n - 1] = true;
    }
    // An unreferenced envelope is handed out with the points it already has; only an appended one
    // gets the default shape.
    for (zp_uint32 e = 0; e < count; e++)
        if (!used[e])
            return (zp_sint32)e;

    if (!XModule::addEnvelope(list, defaultEnvelope(panning ? 128 : 256), allocated, count))
        return -1;
    // The header keeps its own count, which has to follow the list's count after an append.
    headerCount = (zp_uword)count;
    return (zp_sint32)count - 1;
}

// The order matters. Records are converted from the first upwards, because an empty instrument
// writes its envelope numbers into its samples and the next search must see them as used.
// validateInstruments comes last, since it sets samp to 16 everywhere and convertInstrument reads
// samp to recognise an empty instrument.
void ModuleEditor::buildInstrumentTable()
{
    for (int i = 0; i < MaxInstruments; i++)
        instruments[i].clear();
    for (int i = 0; i < module->header.insnum && i < MaxInstruments; i++)
        convertInstrument(i);
    validateInstruments();
}

void ModuleEditor::convertInstrument(zp_sint32 i)
{
    // Instrument i owns the fixed block of samples 16 * i to 16 * i + 15; instrument 2 has 32 to
    // 47.
    const zp_sint32 b = 16 * i;
    EditorInstrument& rec = instruments[i];
    TXMInstrument& ins = module->instr[i];
    rec.moduleInstrument = &ins;
    rec.numUsedSamples = 16;
    for (int k = 0; k < 16; k++)
        rec.usedSamples[k] = b + k;

    // The module stores absolute sample numbers, the editor stores slots. In instrument 2, sample
    // 35 becomes slot 3. Sample 5 lies outside the block, so the note goes to slot 0 and the
    // module's entry is rewritten to 32, which keeps both maps in step.
    for (int n = 0; n < MappedNotes; n++) {
        const zp_sint32 t = ins.snum[n];
        if (t >= b && t <= b + 15) {
            rec.noteToSlot[n] = (zp_ubyte)(t - b);
        } else {
            rec.noteToSlot[n] = 0;
            ins.snum[n] = (zp_sword)b;
        }
    }

    TXMSample* samples = &module->smp[b];
    // The editor has one set of envelopes, fade-out and vibrato for each instrument, the module
    // one for each sample. The first sample of the block speaks for all 16.
    if (ins.samp != 0) {
        rec.volumeEnvelope = findFreeEnvelope(false, samples[0].venvnum);
        rec.panningEnvelope = findFreeEnvelope(true, samples[0].penvnum);
        // Fade-out and vibrato depth are held at half the module's scale, and updateInstrumentData
        // doubles them again. The lowest bit is lost on the way: a depth of 7 is held as 3 and
        // written back as 6.
        rec.fadeout = (zp_uword)(samples[0].volfade >> 1);
        rec.vibratoType = samples[0].vibtype;
        rec.vibratoSweep = samples[0].vibsweep;
        rec.vibratoDepth = (zp_ubyte)(samples[0].vibdepth >> 1);
        rec.vibratoRate = samples[0].vibrate;
    } else {
        for (int n = 0; n < MappedNotes; n++)
            ins.snum[n] = (zp_sword)b;
        rec.volumeEnvelope = findFreeEnvelope(false, 0);
        rec.panningEnvelope = findFreeEnvelope(true, 0);
        // Writing the numbers into all 16 samples reserves the envelopes, as findFreeEnvelope only
        // looks at what samples name. A failed search left -1 in the record, which becomes 0 here,
        // the number for none.
        for (int k = 0; k < 16; k++) {
            samples[k].volfade = 0xFFFF;
            samples[k].venvnum = (zp_uword)(rec.volumeEnvelope + 1);
            samples[k].penvnum = (zp_uword)(rec.panningEnvelope + 1);
        }
        // This is 0xFFFF halved, matching the volfade just written to the samples.
        rec.fadeout = 0x7FFF;
        rec.vibratoType = rec.vibratoSweep = rec.vibratoDepth = rec.vibratoRate = 0;
    }

    // Slots without sample data get a default volume and panning, also in an instrument that came
    // with some samples.
    for (int k = 0; k < 16; k++) {
        if (!samples[k].sample) {
            samples[k].vol = 255;
            samples[k].pan = 128;
        }
    }
}

// After this, samp no longer tells an empty instrument from a filled one, so each new record has
// to go through convertInstrument first.
void ModuleEditor::validateInstruments()
{
    for (int i = 0; i < module->header.insnum && i < MaxInstruments; i++) {
        for (int k = 0; k < 16; k++)
            module->smp[instruments[i].usedSamples[k]].flags = 3;
        module->instr[i].samp = 16;
    }
}

ModuleEditor::EditorInstrument* ModuleEditor::getInstrumentInfo(zp_sint32 i)
{
    // Records above insnum exist in the array but are cleared, so they are refused just like an
    // index outside it. Callers use the null result as their range check.
    if (i < 0 || i >= module->header.insnum || i >= MaxInstruments)
        return nullptr;
    return &instruments[i];
}

zp_ubyte* ModuleEditor::getSampleTable(zp_sint32 i)
{
    EditorInstrument* rec = getInstrumentInfo(i);
    return rec ? rec->noteToSlot : nullptr;
}

bool ModuleEditor::updateSampleTable(zp_sint32 i, const zp_ubyte* noteToSlot)
{
    EditorInstrument* rec = getInstrumentInfo(i);
    if (!noteToSlot || !rec)
        return false;
    std::memcpy(rec->noteToSlot, noteToSlot, MappedNotes);
    // The module's map is derived from the slots again: slot 3 of instrument 1 becomes sample 19.
    // For a stray value only the low four bits count, so 20 is treated as slot 4.
    for (int n = 0; n < MappedNotes; n++) {
        const zp_ubyte s = noteToSlot[n];
        // 255 is the piano's gap; anything else is a slot (a stray value is
        // kept inside the instrument).
        rec->moduleInstrument->snum[n] = s == NoSample ? (zp_sword)NoSample
                                                       : (zp_sword)rec->usedSamples[s & 15];
    }
    changed = true;
    return true;
}

bool ModuleEditor::updateInstrumentData(zp_sint32 i)
{
    EditorInstrument* rec = getInstrumentInfo(i);
    if (!rec)
        return false;
    // The instrument's one set of values goes to every sample of the block, so differences the
    // samples had among themselves end here.
    for (int k = 0; k < rec->numUsedSamples; k++) {
        TXMSample& s = module->smp[rec->usedSamples[k]];
        const zp_uword fade = (zp_uword)(rec->fadeout * 2);
        // Halving turned 0xFFFF into 0x7FFF, and doubling that gives 0xFFFE. Mapping it back to
        // 0xFFFF lets the largest fade-out survive the round trip.
        s.volfade = fade == 0xFFFE ? 0xFFFF : fade;
        s.vibtype = rec->vibratoType;
        s.vibrate = rec->vibratoRate;
        s.vibdepth = (zp_ubyte)(rec->vibratoDepth * 2);
        s.vibsweep = rec->vibratoSweep;
    }
    changed = true;
    return true;
}

// This lookup also writes: a sample without envelope numbers takes over the instrument's, for both
// kinds, whichever kind was asked for. Samples whose record was zeroed by removeUnusedSamples get
// their numbers back this way.
zp_sint32 ModuleEditor::getEnvelopeIndex(zp_sint32 i, zp_sint32 slot, zp_sint32 kind)
{
    EditorInstrument* rec = getInstrumentInfo(i);
    if (!rec || slot < 0 || slot >= rec->numUsedSamples)
        return -1;
    TXMSample& s = module->smp[rec->usedSamples[slot]];
    if (s.venvnum == 0 && rec->volumeEnvelope >= 0)
        s.venvnum = (zp_uword)(rec->volumeEnvelope + 1);
    if (s.penvnum == 0 && rec->panningEnvelope >= 0)
        s.penvnum = (zp_uword)(rec->panningEnvelope + 1);
    const zp_uword number = kind == 0 ? s.venvnum : kind == 1 ? s.penvnum : 0;
    // The result is an index from 0, or -1 for no envelope, for a number beyond the list and for a
    // kind other than 0 or 1.
    if (number == 0 || number > module->getNumEnvelopes(kind))
        return -1;
    return number - 1;
}

void ModuleEditor::reloadEnvelope(zp_sint32 i, zp_sint32 slot, zp_sint32 kind)
{
    // By index: the list may move when an instrument is added.
    envelopeEditor->attachEnvelope(module, kind, getEnvelopeIndex(i, slot, kind));
}

void ModuleEditor::forgetSampleUndo(zp_sint32 sample)
{
    if (sample >= 0 && sample < XModule::MAXSAMPLES)
        sampleEditor->forgetUndoSteps(&module->smp[sample]);
}

void ModuleEditor::forgetInstrumentUndo(zp_sint32 i)
{
    if (i < 0 || i >= MaxInstruments)
        return;
    // The sample numbers and envelope indices are read from the record, so this has to run before
    // the record is cleared.
    const EditorInstrument& rec = instruments[i];
    for (int k = 0; k < rec.numUsedSamples && k < 16; k++)
        forgetSampleUndo(rec.usedSamples[k]);
    EnvelopeEditor::EnvelopeRef envelope;
    envelope.module = module;
    const zp_sint32 indices[2] = {rec.volumeEnvelope, rec.panningEnvelope};
    // The list constant also indexes the array above, so the volume index must stay first and the
    // panning index second.
    for (kw_int32 list = XModule::EnvelopeListVolume; list <= XModule::EnvelopeListPanning; list++) {
        if (indices[list] < 0)
            continue;
        envelope.list = list;
        envelope.index = indices[list];
        envelopeEditor->forgetUndoSteps(envelope);
    }
}

void ModuleEditor::reloadSample(zp_sint32 i, zp_sint32 slot)
{
    sampleEditor->attachSample(&module->smp[instruments[i].usedSamples[slot]], module);
}

// Returns 0 for success, not the index of the new instrument, which is always the last one.
zp_sint32 ModuleEditor::allocateInstrument()
{
    if (module->header.insnum >= MaxInstruments)
        return -1;
    // The counts go up first because findFreeEnvelope and validateInstruments only reach as far as
    // smpnum and insnum. The section spans it all, so the player meets neither a half-converted
    // instrument nor an envelope list in the middle of growing.
    enterCriticalSection();
    module->header.smpnum += 16;
    module->header.insnum++;
    convertInstrument(module->header.insnum - 1);
    validateInstruments();
    leaveCriticalSection();
    changed = true;
    return 0;
}

bool ModuleEditor::freeInstrument()
{
    // The last remaining instrument is kept, and that still counts as success.
    if (module->header.insnum < 2)
        return true;
    forgetInstrumentUndo(module->header.insnum - 1);
    enterCriticalSection();
    // Only the editor's record is cleared. The module's instrument and samples keep their contents
    // beyond the lowered counts, and allocateInstrument converts whatever they hold when the place
    // is taken again.
    instruments[module->header.insnum - 1].clear();
    module->header.smpnum -= 16;
    module->header.insnum--;
    leaveCriticalSection();
    changed = true;
    return true;
}

// Starts a walk that getNextSampleInfo continues through the shared sampleIterator, where -1 means
// finished. After the end, further calls return null until the walk is started again.
// optimizeSamples uses the same iterator and leaves it at -1, which ends a walk in progress.
TXMSample* ModuleEditor::getFirstSampleInfo()
{
    sampleIterator = 0;
    if (module->header.smpnum == 0) {
        sampleIterator = -1;
        return nullptr;
    }
    return &module->smp[0];
}

TXMSample* ModuleEditor::getNextSampleInfo()
{
    if (sampleIterator < 0)
        return nullptr;
    sampleIterator++;
    if (sampleIterator < module->header.smpnum)
        return &module->smp[sampleIterator];
    sampleIterator = -1;
    return nullptr;
}

bool ModuleEditor::clearSample(zp_sint32 sample)
{
    if (sample < 0 || sample >= XModule::MAXSAMPLES)
        return false;
    TXMSample& s = module->smp[sample];
    forgetSampleUndo(sample);
    // The audio thread may be playing it.
    enterCriticalSection();
    module->freeSampleMem(s.sample, false);
    // Lengths and pointer are reset together with the freed data. The name, volume and envelope
    // numbers of the sample stay.
    s.samplen = s.loopstart = s.looplen = 0;
    s.sample = nullptr;
    leaveCriticalSection();
    changed = true;
    return true;
}

bool ModuleEditor::clearSample(zp_sint32 i, zp_sint32 slot)
{
    EditorInstrument* rec = getInstrumentInfo(i);
    if (!rec || slot < 0 || slot > 15)
        return false;
    return clearSample(rec->usedSamples[slot]);
}
