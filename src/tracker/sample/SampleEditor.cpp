#include "sample/SampleEditor.h"

#include "module/XModule.h"

#include <cstring>

SampleEditor::SampleEditor()
    : sample(nullptr),
      undoEnabled(true),
      selectionStart(-1),
      selectionEnd(-1),
      undoStack(new KwUndoStack<SampleUndoStackEntry>(UndoStackSize)),
      undoHistory(new UndoHistory<TXMSample, SampleUndoStackEntry>(UndoHistorySize)),
      before(nullptr)
{
}

SampleEditor::~SampleEditor()
{
    delete before;
    delete undoHistory;
    delete undoStack;
}

void SampleEditor::attachSample(TXMSample* newSample, XModule* newModule)
{
    if (newSample == sample && newModule == module)
        return;
    if (undoEnabled) {
        KwUndoStack<SampleUndoStackEntry>* old = undoStack;
        if (old && old->curIndex == -1 && old->topIndex == 0) {
            delete old;
            old = nullptr;
        }
        undoStack = undoHistory->getUndoStack(newSample, sample, old);
        if (!undoStack)
            undoStack = new KwUndoStack<SampleUndoStackEntry>(UndoStackSize);
    }
    sample = newSample;
    module = newModule;
    selectionStart = selectionEnd = -1;
    notifyListener(NotifyObjectAttached);
}

void SampleEditor::prepareUndo()
{
    delete before;
    before = nullptr;
    if (!undoEnabled || !sample)
        return;
    notifyListener(NotifyStoreViewState);
    before = new SampleUndoStackEntry(*sample, selectionStart, selectionEnd, nullptr);
}

void SampleEditor::finishUndo()
{
    if (before && sample) {
        notifyListener(NotifyStoreViewState);
        const SampleUndoStackEntry after(*sample, selectionStart, selectionEnd, nullptr);
        if (after != *before) {
            undoStack->Push(*before);
            undoStack->Push(after);
            undoStack->curIndex--;
        }
    }
    delete before;
    before = nullptr;
    notifyListener(NotifyRangeChanged);
    notifyListener(NotifyContentChanged);
}

void SampleEditor::convertSampleResolution(bool convertValues)
{
    if (!sample || !module || !sample->sample || !sample->samplen)
        return;
    const bool to8 = sample->is16Bit();
    const zp_uint32 length = sample->samplen;
    zp_ubyte* data = module->allocSampleMem(to8 ? length : length * 2);
    if (!data)
        return;
    for (zp_uint32 i = 0; i < length; i++) {
        const int v = convertValues ? sample->getSampleValue(i) : 0;
        if (to8) {
            data[i] = (zp_ubyte)(zp_sbyte)(v >> 8);
        } else {
            const zp_sword w = (zp_sword)(v * 256);
            std::memcpy(data + i * 2, &w, 2);
        }
    }
    enterCriticalSection();
    prepareUndo();
    module->freeSampleMem(sample->sample, false);
    sample->sample = data;
    sample->type ^= 0x10;
    finishUndo();
    leaveCriticalSection();
}

void SampleEditor::minimizeSample()
{
    if (!sample || !sample->sample || !sample->samplen || !(sample->type & 3))
        return;
    const uint64_t loopEnd = (uint64_t)sample->loopstart + sample->looplen;
    if (loopEnd >= sample->samplen)
        return;
    prepareUndo();
    sample->samplen = (zp_uint32)loopEnd;
    finishUndo();
    notifyListener(NotifyLongOperationEnd);
}
