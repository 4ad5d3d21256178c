// Whole instruments and single samples in and out of the module: instrument
// and sample files, zapping, copying and swapping, proposed file names.
#include "document/ModuleEditor.h"

#include "core/KwAssert.h"
#include "document/AtomicSave.h"
#include "formats/XIInstrument.h"
#include "samples/SampleLoaderGeneric.h"
#include "samples/SampleLoaderIFF.h"

#include <cstring>

namespace {

// samplen counts sample points, not bytes: a 16-bit sample with samplen 1000 takes 2000 bytes. The
// padding before and after the data is not included.
zp_uint32 sampleBytes(const TXMSample& s)
{
    return s.samplen * (s.is16Bit() ? 2u : 1u);
}

// A copy of a sample's whole block (head, data, tail) in the module's memory,
// or null when memory runs out. The head's first word stays the new block's
// own size, and a source shorter than its length claims is read only as far
// as it goes.
zp_ubyte* copyBlock(XModule& module, const zp_ubyte* source, zp_uint32 bytes)
{
    // The pointer is to the first data byte. The head lies PaddedHeadSize bytes before it and the
    // tail follows the data, so both are reached by offsets from this pointer.
    zp_ubyte* data = module.allocSampleMem(bytes);
    if (!data)
        return nullptr;
    zp_ubyte* head = data - TXMSample::PaddedHeadSize;
    // Copying the source's head below overwrites this word, so it is read out first and put back
    // last. Without that the new block would report the source's size.
    zp_uint32 ownSize;
    std::memcpy(&ownSize, head, 4);
    // With bytes 2000 and a source block of 1500, 1500 bytes are copied and the last 500 stay zero
    // from the memset. The tail is then left out too, because source + 2000 lies past the end of
    // the source block.
    const zp_uint32 capacity = TXMSample::getPaddedMemSize(source);
    const zp_uint32 readable = bytes < capacity ? bytes : capacity;
    std::memset(data, 0, bytes);
    // Head and data lie next to each other, so one copy takes both.
    std::memcpy(head, source - TXMSample::PaddedHeadSize, TXMSample::PaddedHeadSize + readable);
    if (readable == bytes)
        std::memcpy(data + bytes, source + bytes, TXMSample::PaddedTailSize);
    std::memcpy(head, &ownSize, 4);
    return data;
}

// The last path component (after the last '/' or '\').
const char* lastComponent(const char* path)
{
    // The result points into the caller's string and lives only as long as it does. A path without
    // a separator comes back whole, and one that ends in a separator gives an empty name.
    const char* name = path;
    for (const char* p = path; *p; p++)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

// Spaces and hyphens are not in the set, so "Bass Drum-1" becomes "BassDrum1". The dot is in it
// because the callers strip or replace an extension afterwards.
const char validCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_!.";

// The characters of a fixed-width name up to its first zero that may stand in
// a file name; empty when none is left.
KwString fileNameCharacters(const char* name, int width)
{
    KwString kept;
    // A name that fills its field has no final zero, hence the bound on width. The zero test must
    // come before strchr, which would find the set's own terminator and accept the zero as a valid
    // character.
    for (int i = 0; i < width && name[i]; i++)
        if (std::strchr(validCharacters, name[i]))
            kept.append(name[i]);
    return kept;
}

} // namespace

// Replaces the whole instrument: note map, name, envelope contents, shared values and all 16
// samples. The sample data is copied, so ins stays with the caller. Callers holding a player
// section keep it around this call, and they run finishSamples and validateInstruments afterwards.
bool ModuleEditor::insertXIInstrument(zp_sint32 i, const XIInstrument* ins)
{
    KW_ASSERT(i < module->header.insnum);
    KW_ASSERT(instruments[i].numUsedSamples == 16);
    EditorInstrument& rec = instruments[i];
    TXMInstrument& target = module->instr[i];
    forgetInstrumentUndo(i);

    for (int n = 0; n < MappedNotes; n++) {
        // A slot beyond 16 would name another instrument's sample.
        const zp_ubyte slot = ins->notemap[n] < 16 ? ins->notemap[n] : 0;
        // The same choice is stored twice: as a slot in the editor's record and as a sample number
        // in the module. For instrument 3, slot 5 the record gets 5 and the module 16 * 3 + 5 =
        // 53.
        rec.noteToSlot[n] = slot;
        target.snum[n] = (zp_sword)(16 * i + slot);
    }
    std::memcpy(target.name, ins->name, 22);
    const int numSamples = ins->numsamples < 16 ? ins->numsamples : 16;
    target.samp = (zp_uword)numSamples;

    // The envelopes stay in their lists; only their contents change.
    if (rec.volumeEnvelope >= 0 && (zp_uint32)rec.volumeEnvelope < module->numVEnvs)
        module->venvs[rec.volumeEnvelope] = ins->venv;
    if (rec.panningEnvelope >= 0 && (zp_uint32)rec.panningEnvelope < module->numPEnvs)
        module->penvs[rec.panningEnvelope] = ins->penv;

    // The record holds half of this value and extractXIInstrument doubles it again, so an odd
    // value loses its lowest bit on the way: 1001 is kept as 500 and comes back as 1000. The
    // samples below still get their own volfade unhalved.
    rec.fadeout = (zp_uword)(ins->volfade >> 1);
    rec.vibratoType = ins->vibtype;
    rec.vibratoRate = ins->vibrate;
    rec.vibratoSweep = ins->vibsweep;
    rec.vibratoDepth = (zp_ubyte)(ins->vibdepth >> 1);

    // All 16 slots are emptied first, so those beyond numSamples keep nothing of the old
    // instrument. The memset also clears the pointer just freed. ins must not point at this
    // instrument's own blocks, or the loop below would read freed memory.
    for (int k = 0; k < 16; k++) {
        TXMSample& s = module->smp[rec.usedSamples[k]];
        module->freeSampleMem(s.sample, false);
        std::memset(&s, 0, sizeof s);
        s.vol = 255;
        s.pan = 128;
    }

    for (int k = 0; k < numSamples; k++) {
        const TXMSample& src = ins->samples[k];
        TXMSample& dst = module->smp[rec.usedSamples[k]];
        if (src.samplen && src.sample) {
            // When memory runs out here, the old samples are already gone: the slots before k hold
            // their new samples, and slot k and those after it stay empty.
            dst.sample = copyBlock(*module, src.sample, sampleBytes(src));
            if (!dst.sample)
                return false;
        }
        dst.samplen = src.samplen;
        dst.loopstart = src.loopstart;
        dst.looplen = src.looplen;
        dst.vol = src.vol;
        dst.finetune = src.finetune;
        dst.type = src.type;
        dst.pan = src.pan;
        dst.relnote = src.relnote;
        dst.vibtype = src.vibtype;
        dst.vibsweep = src.vibsweep;
        dst.vibdepth = src.vibdepth;
        dst.vibrate = src.vibrate;
        dst.volfade = src.volfade;
        std::memcpy(dst.name, src.name, sizeof dst.name);
        dst.flags = 3;
        // Samples number envelopes from 1, with 0 for none, while the record counts from 0 with -1
        // for none. Adding 1 maps both: index 4 becomes 5, and -1 becomes 0.
        dst.venvnum = (zp_uword)(rec.volumeEnvelope + 1);
        dst.penvnum = (zp_uword)(rec.panningEnvelope + 1);
        dst.fenvnum = 0;
        dst.vibenvnum = 0;
    }
    changed = true;
    return true;
}

// The inverse of insertXIInstrument. The caller deletes the result, whose samples still point at
// the module's blocks: it has to be used or copied before anything frees or replaces those
// samples.
XIInstrument* ModuleEditor::extractXIInstrument(zp_sint32 i)
{
    KW_ASSERT(i < module->header.insnum);
    XIInstrument* ins = new XIInstrument();
    const EditorInstrument& rec = instruments[i];
    KW_ASSERT(rec.numUsedSamples == 16);

    std::memcpy(ins->notemap, rec.noteToSlot, 96);
    std::memcpy(ins->name, module->instr[i].name, 22);
    // Empty slots are counted too, so each sample keeps its position and the note map needs no
    // renumbering.
    ins->numsamples = 16;
    if (rec.volumeEnvelope >= 0 && (zp_uint32)rec.volumeEnvelope < module->numVEnvs)
        ins->venv = module->venvs[rec.volumeEnvelope];
    if (rec.panningEnvelope >= 0 && (zp_uint32)rec.panningEnvelope < module->numPEnvs)
        ins->penv = module->penvs[rec.panningEnvelope];
    // Undoes the halving in the record: 500 gives 1000. The vibrato depth below is doubled for the
    // same reason.
    ins->volfade = (zp_uword)(rec.fadeout * 2);
    ins->vibtype = rec.vibratoType;
    ins->vibsweep = rec.vibratoSweep;
    ins->vibrate = rec.vibratoRate;
    ins->vibdepth = (zp_ubyte)(rec.vibratoDepth * 2);

    for (int k = 0; k < 16; k++) {
        const TXMSample& src = module->smp[rec.usedSamples[k]];
        TXMSample& dst = ins->samples[k];
        dst.samplen = src.samplen;
        dst.loopstart = src.loopstart;
        dst.looplen = src.looplen;
        dst.vol = src.vol;
        dst.finetune = src.finetune;
        dst.type = src.type;
        dst.pan = src.pan;
        dst.relnote = src.relnote;
        dst.sample = src.sample;     // the module's memory: use the result at once
        dst.vibtype = src.vibtype;
        dst.vibsweep = src.vibsweep;
        dst.vibdepth = src.vibdepth;
        dst.vibrate = src.vibrate;
        dst.volfade = src.volfade;
        std::memcpy(dst.name, src.name, sizeof dst.name);
        dst.flags = 3;
        dst.venvnum = (zp_uword)(rec.volumeEnvelope + 1);
        dst.penvnum = (zp_uword)(rec.panningEnvelope + 1);
        dst.fenvnum = 0;
        dst.vibenvnum = 0;
    }
    return ins;
}

bool ModuleEditor::loadInstrument(const char* fileName, zp_sint32 i)
{
    KW_ASSERT(i < module->header.insnum);
    XIInstrument* ins = new XIInstrument();
    bool result = false;
    if (ins->load(fileName) == 0) {
        // Reached only after the file was read completely, so a file that fails to load leaves the
        // instrument untouched. The two calls after it run even when the insertion fails, since by
        // then the slots have been changed.
        result = insertXIInstrument(i, ins);
        finishSamples();
        validateInstruments();
    }
    delete ins;
    return result;
}

namespace {

// Adapts XIInstrument::save, which returns 0 for success, to the callback AtomicSave::save
// expects. The path to write is the one passed in here, not one taken from the context.
bool writeInstrument(const char* path, void* context)
{
    return static_cast<XIInstrument*>(context)->save(path) == 0;
}

// Carries what writeSample needs through the callback's single context pointer. It lives on the
// stack of saveSample, just for the length of the save.
struct SampleJob
{
    XModule* module;
    zp_sint32 sample;
    SampleLoaderGeneric::OutputFiletypes type;
};

bool writeSample(const char* path, void* context)
{
    SampleJob* job = static_cast<SampleJob*>(context);
    SampleLoaderGeneric writer(path, *job->module);
    return writer.saveSample(path, job->sample, job->type) == 0;
}

} // namespace

// The extracted instrument borrows the module's sample memory, which is enough here because it is
// written out and deleted before the function returns.
bool ModuleEditor::saveInstrument(const char* fileName, zp_sint32 i)
{
    KW_ASSERT(i < module->header.insnum);
    XIInstrument* ins = extractXIInstrument(i);
    const bool result = AtomicSave::save(fileName, writeInstrument, ins);
    delete ins;
    return result;
}

bool ModuleEditor::zapInstrument(zp_sint32 i)
{
    KW_ASSERT(i < module->header.insnum);
    // The player stays suspended from the freeing of the old samples until the table has been
    // validated again, so it cannot read a half-replaced instrument.
    enterCriticalSection();
    // Zapping is the insertion of a default-built instrument, so it frees samples and drops undo
    // steps by the same path as a load.
    XIInstrument empty;
    const bool result = insertXIInstrument(i, &empty);
    finishSamples();
    validateInstruments();
    leaveCriticalSection();
    changed = true;
    return result;
}

bool ModuleEditor::copyInstrument(ModuleEditor& dstModule, zp_sint32 dstIndex, ModuleEditor& srcModule,
                                  zp_sint32 srcIndex)
{
    KW_ASSERT(srcIndex < srcModule.module->header.insnum);
    KW_ASSERT(dstIndex < dstModule.module->header.insnum);
    XIInstrument* extracted = srcModule.extractXIInstrument(srcIndex);
    // Insertion frees the destination's blocks before it reads the new data, and source and
    // destination may be the same instrument. It is therefore given a copy, not the extracted
    // object with its borrowed pointers.
    XIInstrument* copy = new XIInstrument(*extracted);
    // Only the destination's player is suspended, as the source module is merely read.
    dstModule.enterCriticalSection();
    const bool result = dstModule.insertXIInstrument(dstIndex, copy);
    if (result) {
        dstModule.finishSamples();
        dstModule.validateInstruments();
    }
    delete extracted;
    delete copy;
    dstModule.leaveCriticalSection();
    return result;
}

bool ModuleEditor::swapInstruments(ModuleEditor& dstModule, zp_sint32 dstIndex, ModuleEditor& srcModule,
                                   zp_sint32 srcIndex)
{
    KW_ASSERT(srcIndex < srcModule.module->header.insnum);
    KW_ASSERT(dstIndex < dstModule.module->header.insnum);
    XIInstrument* srcExtracted = srcModule.extractXIInstrument(srcIndex);
    XIInstrument* dstExtracted = dstModule.extractXIInstrument(dstIndex);
    // Both copies must exist before the first insertion, which frees blocks that one of the
    // extracted instruments still points at.
    XIInstrument* srcCopy = new XIInstrument(*srcExtracted);
    XIInstrument* dstCopy = new XIInstrument(*dstExtracted);
    delete srcExtracted;
    delete dstExtracted;

    // Within one module a single enter and leave is enough. The same flag guards both calls, so
    // they stay balanced.
    const bool two = &dstModule != &srcModule;
    srcModule.enterCriticalSection();
    if (two)
        dstModule.enterCriticalSection();

    // Both insertions run whatever the first returns: the results are combined only afterwards, so
    // no short circuit skips the second.
    const bool first = dstModule.insertXIInstrument(dstIndex, srcCopy);
    const bool second = srcModule.insertXIInstrument(srcIndex, dstCopy);
    const bool result = first && second;
    if (result) {
        srcModule.finishSamples();
        srcModule.validateInstruments();
        dstModule.finishSamples();
        dstModule.validateInstruments();
    }
    delete srcCopy;
    delete dstCopy;

    if (two)
        dstModule.leaveCriticalSection();
    srcModule.leaveCriticalSection();
    return result;
}

bool ModuleEditor::copySample(ModuleEditor& dstModule, zp_sint32 dstInsIndex, zp_sint32 dstIndex,
                              ModuleEditor& srcModule, zp_sint32 srcInsIndex, zp_sint32 srcIndex)
{
    KW_ASSERT(srcInsIndex < srcModule.module->header.insnum);
    KW_ASSERT(dstInsIndex < dstModule.module->header.insnum);
    KW_ASSERT(srcIndex < 16);
    KW_ASSERT(dstIndex < 16);
    TXMSample& dst = dstModule.module->smp[dstModule.instruments[dstInsIndex].usedSamples[dstIndex]];
    const TXMSample& src = srcModule.module->smp[srcModule.instruments[srcInsIndex].usedSamples[srcIndex]];
    // Copying a slot onto itself has to stop here, since freeing the destination's data would
    // destroy the source.
    if (&dst == &src)
        return true;

    dstModule.forgetSampleUndo(dstModule.instruments[dstInsIndex].usedSamples[dstIndex]);
    dstModule.enterCriticalSection();
    if (dst.sample && dst.samplen)
        dstModule.module->freeSampleMem(dst.sample, false);
    dst = src;
    // The assignment above also copied the source's pointer. Clearing it keeps two slots from
    // owning one block when the source is empty or the allocation fails.
    dst.sample = nullptr;
    if (&dstModule != &srcModule) {
        // The envelope numbers name lists of the module the sample came from.
        const EditorInstrument& rec = dstModule.instruments[dstInsIndex];
        // Within one module the copied numbers still name the right envelopes and are kept. Across
        // modules the destination instrument's own are used, again plus 1.
        dst.venvnum = (zp_uword)(rec.volumeEnvelope + 1);
        dst.penvnum = (zp_uword)(rec.panningEnvelope + 1);
    }
    bool result = true;
    const zp_uint32 bytes = sampleBytes(src);
    if (bytes && src.sample) {
        dst.sample = copyBlock(*dstModule.module, src.sample, bytes);
        if (dst.sample) {
            dstModule.finishSamples();
            dstModule.validateInstruments();
        } else {
            result = false;
        }
    }
    // Set even when the copy failed, because the slot's previous sample has been replaced by then.
    dstModule.changed = true;
    dstModule.leaveCriticalSection();
    return result;
}

// Exchanges the two sample records, pointers included, so no sample data is copied and no
// allocation can fail.
bool ModuleEditor::swapSamples(ModuleEditor& dstModule, zp_sint32 dstInsIndex, zp_sint32 dstIndex,
                               ModuleEditor& srcModule, zp_sint32 srcInsIndex, zp_sint32 srcIndex)
{
    KW_ASSERT(srcInsIndex < srcModule.module->header.insnum);
    KW_ASSERT(dstInsIndex < dstModule.module->header.insnum);
    KW_ASSERT(srcIndex < 16);
    KW_ASSERT(dstIndex < 16);
    TXMSample& dst = dstModule.module->smp[dstModule.instruments[dstInsIndex].usedSamples[dstIndex]];
    TXMSample& src = srcModule.module->smp[srcModule.instruments[srcInsIndex].usedSamples[srcIndex]];
    if (&dst == &src)
        return true;

    const bool two = &dstModule != &srcModule;
    if (two) {
        srcModule.enterCriticalSection();
        dstModule.enterCriticalSection();
    } else {
        dstModule.enterCriticalSection();
    }
    dstModule.forgetSampleUndo(dstModule.instruments[dstInsIndex].usedSamples[dstIndex]);
    srcModule.forgetSampleUndo(srcModule.instruments[srcInsIndex].usedSamples[srcIndex]);
    // Each block is taken off its module's list while src and dst still name the old owners. After
    // the exchange src.sample is the block that was dst's, and it is entered in the source's
    // module. Doing either step on the other side of the exchange would list blocks under the
    // wrong module.
    srcModule.module->removeSamplePtr(src.sample);
    dstModule.module->removeSamplePtr(dst.sample);
    const TXMSample held = dst;
    dst = src;
    src = held;
    srcModule.module->insertSamplePtr(src.sample);
    dstModule.module->insertSamplePtr(dst.sample);
    dstModule.changed = true;
    srcModule.changed = true;
    dstModule.leaveCriticalSection();
    if (two)
        srcModule.leaveCriticalSection();
    return true;
}

bool ModuleEditor::loadSample(const char* fileName, zp_sint32 i, zp_sint32 slot, zp_sint32 channel,
                              const char* preferredFileName)
{
    // The sample is named after the preferred file when there is one, so a sample from an unpacked
    // archive does not get the temporary file's name. Only the last path component is used.
    const char* name = lastComponent(preferredFileName ? preferredFileName : fileName);
    SampleLoaderGeneric loader(fileName, *module);
    loader.setPreferredSampleName(name);
    if (i < 0 || i >= module->header.insnum || i >= MaxInstruments || slot < 0 || slot >= 16)
        return false;

    enterCriticalSection();
    const EditorInstrument& rec = instruments[i];
    const zp_sint32 index = rec.usedSamples[slot];
    // The loader writes straight into the module's sample. When it fails, the undo steps and the
    // changed flag are left alone.
    const bool result = loader.loadSample(index, channel) == 0;
    if (result) {
        TXMSample& s = module->smp[index];
        s.flags = 3;
        s.venvnum = (zp_uword)(rec.volumeEnvelope + 1);
        s.penvnum = (zp_uword)(rec.panningEnvelope + 1);
        s.fenvnum = 0;
        s.vibenvnum = 0;
        // Vibrato and fadeout belong to the whole instrument in the editor, so the new sample
        // takes them from the record, with depth and fadeout doubled back to the samples' scale: a
        // depth of 8 becomes 16.
        s.vibtype = rec.vibratoType;
        s.vibsweep = rec.vibratoSweep;
        s.vibrate = rec.vibratoRate;
        s.vibdepth = (zp_ubyte)(rec.vibratoDepth * 2);
        s.volfade = (zp_uword)(rec.fadeout * 2);
        forgetSampleUndo(index);
        finishSamples();
        validateInstruments();
        changed = true;
    }
    leaveCriticalSection();
    return result;
}

// The shared range check for slots: callers test for a negative result before they index
// module->smp.
zp_sint32 ModuleEditor::slotSampleIndex(zp_sint32 i, zp_sint32 slot) const
{
    if (i < 0 || i >= module->header.insnum || i >= MaxInstruments || slot < 0 || slot > 15)
        return -1;
    return instruments[i].usedSamples[slot];
}

bool ModuleEditor::saveSample(const char* fileName, zp_sint32 i, zp_sint32 slot, SampleFormatTypes format)
{
    const zp_sint32 index = slotSampleIndex(i, slot);
    if (index < 0)
        return false;
    // Other values are refused here because the choice below would treat anything that is not WAV
    // as IFF.
    if (format != SampleFormatTypeWAV && format != SampleFormatTypeIFF)
        return false;
    SampleJob job = {module, index,
                     format == SampleFormatTypeWAV ? SampleLoaderGeneric::OutputFiletypeWAV
                                                   : SampleLoaderGeneric::OutputFiletypeIFF};
    return AtomicSave::save(fileName, writeSample, &job);
}

zp_sint32 ModuleEditor::getSampleValuesLost(zp_sint32 i, zp_sint32 slot, SampleFormatTypes format) const
{
    const zp_sint32 index = slotSampleIndex(i, slot);
    // A slot out of range also gives 0, so 0 does not prove that a sample is there.
    if (index < 0 || format != SampleFormatTypeIFF)
        return 0;
    return SampleLoaderIFF::valuesLost(module->smp[index]);
}

zp_sint32 ModuleEditor::getNumSampleChannels(const char* fileName)
{
    SampleLoaderGeneric loader(fileName, *module);
    return loader.getNumChannels();
}

const char* ModuleEditor::getNameOfSampleChannel(const char* fileName, zp_sint32 channel)
{
    SampleLoaderGeneric loader(fileName, *module);
    return loader.getChannelName(channel);
}

// Works on the whole module, so after several replacements one call is enough. The operations here
// that insert or load data call it before validateInstruments.
void ModuleEditor::finishSamples()
{
    module->postProcessSamples(false);
}

KwString ModuleEditor::instrumentNameCharacters(zp_sint32 i) const
{
    // An index out of range gives an empty name, which the callers turn into "Untitled".
    return i >= 0 && i < module->header.insnum ? fileNameCharacters(module->instr[i].name, 32) : KwString();
}

KwString ModuleEditor::sampleNameCharacters(zp_sint32 i, zp_sint32 slot) const
{
    const zp_sint32 index = slotSampleIndex(i, slot);
    return index < 0 ? KwString() : fileNameCharacters(module->smp[index].name, 32);
}

// The reference is to a member that the next call overwrites, so a caller who needs the name for
// longer must copy it. Emptiness is tested after the extension is stripped, so a name with nothing
// else left also becomes "Untitled".
const KwString& ModuleEditor::getInstrumentFileName(zp_sint32 i)
{
    instrumentFileName = instrumentNameCharacters(i).stripExtension();
    if (instrumentFileName.isEmpty())
        instrumentFileName = "Untitled";
    return instrumentFileName;
}

KwString ModuleEditor::getInstrumentFileName(zp_sint32 i, const KwString& extension)
{
    // The extension is not stripped beforehand, so that withExtensionReplaced can see whether the
    // name already has the wanted one.
    const KwString kept = instrumentNameCharacters(i);
    return (kept.isEmpty() ? KwString("Untitled") : kept).withExtensionReplaced(extension);
}

KwString ModuleEditor::getSampleFileName(zp_sint32 i, zp_sint32 slot, const KwString& extension)
{
    const KwString kept = sampleNameCharacters(i, slot);
    // A sample without usable characters in its name is proposed under its instrument's name, and
    // under "Untitled" when that is empty as well.
    if (kept.isEmpty())
        return getInstrumentFileName(i, extension);
    return kept.withExtensionReplaced(extension);
}

const KwString& ModuleEditor::getSampleFileName(zp_sint32 i, zp_sint32 slot)
{
    sampleFileName = sampleNameCharacters(i, slot).stripExtension();
    if (sampleFileName.isEmpty())
        sampleFileName = getInstrumentFileName(i);
    return sampleFileName;
}
