/*
 * Keeps one attached sample open for editing and carries each change from the request through the
 * data to the listeners. A change of data is bracketed by prepareUndo and finishUndo, which
 * snapshot the sample before and after and push the pair if the two differ; undo and redo write
 * such a snapshot back. Setting and loop changes take no snapshot and go straight to a validation
 * or a notification. The undo stack belongs to undoStackOwner, not simply to the attached sample,
 * and undo works only while the two are the same. Filters run between preFilter and postFilter,
 * which hold the critical section and remember the filter so that it can be repeated.
 */
#include "sample/SampleEditor.h"

#include "core/KwAssert.h"
#include "sample/SampleEditorResampler.h"

#include <cmath>
#include <cstring>
#include <ctime>

namespace {

zp_uint32 systemClock()
{
    return static_cast<zp_uint32>(std::time(nullptr));
}

template<class T>
T clampValue(T v, T lo, T hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The stored value of a float, clamped and rounded.
kw_int32 roundedValue(float value, bool wide)
{
    // NaN fails both comparisons in clampValue and would come through unchanged, and converting it
    // to an integer is undefined, so it is stored as silence.
    if (std::isnan(value))
        value = 0.0f;
    value = clampValue(value, -1.0f, 1.0f);
    // The positive and negative sides have their own factors so that 1.0 gives 32767 and -1.0
    // gives -32768, both ends fitting 16 bits. The cast truncates towards zero, so adding or
    // subtracting 0.5 rounds to nearest: 0.5 becomes 16384.0 and is stored as 16384, -0.5 becomes
    // -16384.5 and is stored as -16384. Zero takes the negative branch and still ends as 0.
    if (wide)
        return value > 0.0f ? static_cast<kw_int32>(value * 32767.0f + 0.5f)
                            : static_cast<kw_int32>(value * 32768.0f - 0.5f);
    return value > 0.0f ? static_cast<kw_int32>(value * 127.0f + 0.5f) : static_cast<kw_int32>(value * 128.0f - 0.5f);
}

} // namespace

SampleEditor::NoiseClock SampleEditor::noiseClock = systemClock;

void SampleEditor::setNoiseClock(NoiseClock clock)
{
    // Null brings the system clock back, so noiseClock can be called without a check.
    noiseClock = clock != nullptr ? clock : systemClock;
}

SampleEditor::SampleEditor()
    : sample(nullptr),
      selectionStart(-1),
      selectionEnd(-1),
      undoStackEnabled(true),
      undoStackActivated(true),
      beforeSnapshot(nullptr),
      undoStack(nullptr),
      undoStackOwner(nullptr),
      undoHistory(new UndoHistory<TXMSample*, SampleUndoStackEntry>(UndoHistorySize)),
      lastOperationDidChangeSize(false),
      lastOperation(LastOperationRegular),
      drawing(false),
      lastDrawPosition(-1),
      lastParameters(nullptr),
      lastFilterFunction(nullptr)
{
    std::memset(static_cast<void*>(&lastSample), 0, sizeof(lastSample));
}

// The attached sample and module are only borrowed and stay alive; what is deleted here was
// allocated by the editor.
SampleEditor::~SampleEditor()
{
    delete lastParameters;
    delete undoHistory;
    delete undoStack;
    delete beforeSnapshot;
}

// ---------------------------------------------------------------------------
// Attaching

void SampleEditor::attachSample(TXMSample* newSample, XModule* newModule)
{
    // The pointer alone is not enough, because a sample can get a new block or length while it
    // stays at the same address. In that case the attach runs in full and the selection is
    // cleared. A null sample is never skipped, so detaching always notifies.
    if (newSample != nullptr && newSample == sample && newSample->sample == lastSample.sample &&
        newSample->samplen == lastSample.samplen)
        return;

    if (newSample != nullptr)
        lastSample = *newSample;
    else
        std::memset(static_cast<void*>(&lastSample), 0, sizeof(lastSample));

    // With undo switched off or deactivated the stack stays where it is, still tied to its old
    // owner, and undoUsable then refuses it for the newly attached sample.
    if (undoStackEnabled && undoStackActivated && undoHistory != nullptr) {
        if (undoStack == nullptr) {
            undoStack = new KwUndoStack<SampleUndoStackEntry>(UndoStackSize);
            undoStackOwner = sample;
        }
        // A stack without any step is thrown away instead of being handed to the history, which is
        // created for only UndoHistorySize entries.
        if (undoStack->curIndex == -1 && undoStack->topIndex == 0) {
            delete undoStack;
            undoStack = undoHistory->getUndoStack(newSample, nullptr, nullptr);
        } else {
            // Filed under the sample the steps were made on, which need not
            // be the one attached last (see undoStackOwner).
            undoStack = undoHistory->getUndoStack(newSample, undoStackOwner, undoStack);
        }
        // The history may have nothing for this sample, which then starts with an empty stack.
        if (undoStack == nullptr)
            undoStack = new KwUndoStack<SampleUndoStackEntry>(UndoStackSize);
        undoStackOwner = newSample;
    }

    sample = newSample;
    module = newModule;
    selectionStart = selectionEnd = -1;
    notifyListener(NotifyObjectAttached);
}

void SampleEditor::enableUndoStack(bool enable)
{
    // Switching in either direction drops the recorded steps, since reset runs even when the value
    // does not change.
    undoStackEnabled = enable;
    reset();
}

void SampleEditor::reset()
{
    delete undoHistory;
    undoHistory = nullptr;
    // With the pending snapshot gone, a finishUndo that is still to come pushes nothing and only
    // announces the content.
    delete beforeSnapshot;
    beforeSnapshot = nullptr;
    if (undoStackEnabled) {
        if (undoStack != nullptr) {
            delete undoStack;
            undoStack = new KwUndoStack<SampleUndoStackEntry>(UndoStackSize);
            undoStackOwner = sample;
        }
        undoHistory = new UndoHistory<TXMSample*, SampleUndoStackEntry>(UndoHistorySize);
    } else {
        delete undoStack;
        undoStack = nullptr;
        undoStackOwner = nullptr;
    }
}

void SampleEditor::forgetUndoSteps(TXMSample* changed)
{
    // Steps can be in two places: in the history for samples edited earlier, and in the live stack
    // for its owner. The owner stays the same when the live stack is replaced, so new edits are
    // recorded at once.
    if (undoHistory != nullptr)
        undoHistory->forget(changed);
    if (undoStack == nullptr || changed != undoStackOwner)
        return;
    delete undoStack;
    undoStack = new KwUndoStack<SampleUndoStackEntry>(UndoStackSize);
}

// ---------------------------------------------------------------------------
// Queries

bool SampleEditor::isEmptySample() const
{
    return !hasData();
}

bool SampleEditor::isEditableSample() const
{
    return hasData() && sample->samplen > 0;
}

bool SampleEditor::canMinimize() const
{
    return isEditableSample() && (sample->type & 3) != 0;
}

zp_uint32 SampleEditor::getRepeatStart() const
{
    return sample != nullptr ? sample->loopstart : 0;
}

zp_uint32 SampleEditor::getRepeatLength() const
{
    return sample != nullptr ? sample->looplen : 0;
}

zp_uint32 SampleEditor::getRepeatEnd() const
{
    return sample != nullptr ? sample->loopstart + sample->looplen : 0;
}

kw_int32 SampleEditor::getLoopType() const
{
    if (sample == nullptr)
        return 0;
    // Bit 0x20 together with a forward loop (1) means one-shot. A type of 0x31, a 16-bit one-shot,
    // masks to 0x21 and gives LoopTypeOneShot; 0x11 masks to 0x01 and falls through to the plain
    // loop bits, giving LoopTypeForward.
    if ((sample->type & 0x23) == 0x21)
        return LoopTypeOneShot;
    return sample->type & 3;
}

bool SampleEditor::is16Bit() const
{
    return sample != nullptr && (sample->type & 0x10) != 0;
}

kw_int32 SampleEditor::getRelNoteNum() const
{
    return sample != nullptr ? sample->relnote : 0;
}

kw_int32 SampleEditor::getFinetune() const
{
    return sample != nullptr ? sample->finetune : 0;
}

kw_int32 SampleEditor::getPanning() const
{
    return sample != nullptr ? sample->pan : 0;
}

kw_int32 SampleEditor::getFT2Volume() const
{
    // Scales 0..255 down to 0..64 and truncates; setFT2Volume rounds up to match, so a volume set
    // there reads back the same.
    return sample != nullptr ? sample->vol * 64 / 255 : 0;
}

bool SampleEditor::tool_canApplyLastFilter() const
{
    return lastFilterFunction != nullptr && sample != nullptr;
}

zp_uint32 SampleEditor::convertSmpPosToMillis(zp_uint32 position, kw_int32 noteOffset) const
{
    if (sample == nullptr)
        return 0;
    const float rate = getc4spd(sample->relnote + noteOffset, sample->finetune);
    // Written as a negated comparison so that a NaN rate is refused along with zero and negative
    // ones.
    if (!(rate > 0.0f))
        return 0;
    // Position 22050 at a rate of 44100 gives 500 ms. Results too large for 32 bits are held at
    // the maximum, as converting them would be undefined.
    const double ms = static_cast<double>(position) / rate * 1000.0;
    return ms >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<zp_uint32>(ms);
}

// ---------------------------------------------------------------------------
// Selection

bool SampleEditor::hasValidSelection() const
{
    return selectionStart >= 0 && selectionEnd >= 0 && selectionStart != selectionEnd;
}

void SampleEditor::selectAll()
{
    if (!hasData())
        return;
    selectionStart = 0;
    // The end is exclusive and so equals the length. Selections are signed, so a longer sample is
    // selected only up to 0x7FFFFFFF.
    selectionEnd = static_cast<kw_int32>(clampValue<zp_uint32>(sample->samplen, 0, 0x7FFFFFFF));
}

bool SampleEditor::validate()
{
    if (!hasData()) {
        selectionStart = selectionEnd = -1;
        return false;
    }
    // Ordering comes first because the steps below rely on start <= end. It also gives a half-set
    // selection its meaning: start 100 with end -1 is swapped to -1 and 100, then the missing
    // start becomes 0, which selects 0..100.
    if (selectionEnd < selectionStart) {
        const kw_int32 t = selectionStart;
        selectionStart = selectionEnd;
        selectionEnd = t;
    }
    if (selectionEnd != -1) {
        if (selectionStart != -1 && selectionEnd < 0)
            selectionStart = selectionEnd = -1;
        if (selectionEnd > 0 && selectionStart < 0)
            selectionStart = 0;
    }
    // Signed 64 bits hold both the unsigned length and the signed selection, so a very long sample
    // does not turn negative in the comparisons. A start beyond the length clears the selection,
    // while an end beyond it is only pulled back.
    const int64_t length = sample->samplen;
    if (length < selectionStart)
        selectionStart = selectionEnd = -1;
    if (length < selectionEnd)
        selectionEnd = static_cast<kw_int32>(length);
    validateLoop();
    return true;
}

void SampleEditor::validateLoop()
{
    if (sample == nullptr)
        return;
    // The start is settled before the length, which is measured from it. In a sample of 100
    // frames, start 80 with length 50 is cut to length 20, while start 120 with length 30 becomes
    // 0 with length 30.
    if (sample->samplen < sample->loopstart)
        sample->loopstart = 0;
    // Added in 64 bits, since a 32-bit sum of a large start and length could wrap to a small
    // number and pass the test.
    if (sample->samplen < static_cast<uint64_t>(sample->loopstart) + sample->looplen)
        sample->looplen = sample->samplen - sample->loopstart;
    // A one-shot has to begin at frame 0. Once its start is moved, the flag is dropped and the
    // loop bits that remain make it an ordinary loop.
    if ((sample->type & 0x20) && sample->loopstart != 0)
        sample->type &= ~0x20;
}

// Works on copies, so the stored selection keeps its order and its ends. The casts rely on
// hasValidSelection having ruled out negative ends. A selection wholly behind the sample clamps to
// length..length and gives false.
bool SampleEditor::getClampedSelection(Range& range) const
{
    if (!hasValidSelection() || sample == nullptr)
        return false;
    const zp_uint32 length = sample->samplen;
    zp_uint32 a = static_cast<zp_uint32>(selectionStart);
    zp_uint32 b = static_cast<zp_uint32>(selectionEnd);
    if (b < a) {
        const zp_uint32 t = a;
        a = b;
        b = t;
    }
    range.start = a < length ? a : length;
    range.end = b < length ? b : length;
    return range.start < range.end;
}

bool SampleEditor::getToolRange(Range& range) const
{
    if (!isEditableSample())
        return false;
    // A valid selection outside the sample makes the tool fail; it does not fall back to the whole
    // sample.
    if (hasValidSelection())
        return getClampedSelection(range);
    range.start = 0;
    range.end = sample->samplen;
    return true;
}

// ---------------------------------------------------------------------------
// Settings and loop

void SampleEditor::settingsChanged()
{
    setDeferredRefresh(true);
    lastOperation = LastOperationRegular;
    lastOperationDidChangeSize = false;
    notifyListener(NotifyContentChanged);
    setDeferredRefresh(false);
}

void SampleEditor::loopChanged()
{
    if (hasData())
        validate();
    else
        selectionStart = selectionEnd = -1;
    // The state is set before the notifications, because listeners may read it while they handle
    // them. The deferred flag is cleared, unlike in settingsChanged, so the view is free to
    // refresh at once.
    lastOperation = LastOperationRegular;
    lastOperationDidChangeSize = false;
    setDeferredRefresh(false);
    notifyListener(NotifyRangeChanged);
    notifyListener(NotifyContentChanged);
}

void SampleEditor::notifyChanges()
{
    loopChanged();
}

void SampleEditor::setPanning(kw_int32 panning)
{
    if (sample == nullptr)
        return;
    sample->pan = static_cast<zp_ubyte>(clampValue(panning, 0, 255));
    settingsChanged();
}

void SampleEditor::setFinetune(kw_int32 finetune)
{
    if (sample == nullptr)
        return;
    sample->finetune = static_cast<zp_sbyte>(clampValue(finetune, -128, 127));
    settingsChanged();
}

void SampleEditor::increaseRelNoteNum(kw_int32 delta)
{
    if (sample == nullptr)
        return;
    sample->relnote = static_cast<zp_sbyte>(clampValue(sample->relnote + delta, -48, 71));
    settingsChanged();
}

void SampleEditor::setFT2Volume(kw_int32 volume)
{
    if (sample == nullptr)
        return;
    const kw_uint32 v = static_cast<kw_uint32>(clampValue(volume, 0, 64));
    // 261120 / 65536 is 255 / 64, and adding 65535 rounds up. Volume 1 is 3.98 and is stored as 4,
    // which getFT2Volume turns back into 1; stored as 3 it would read back as 0. Volume 64 gives
    // exactly 255.
    sample->vol = static_cast<zp_ubyte>((v * 261120 + 65535) >> 16);
    settingsChanged();
}

bool SampleEditor::setLoopType(kw_uint8 type)
{
    if (sample == nullptr)
        return false;
    KW_ASSERT(type <= LoopTypeOneShot && "loop type");
    if (type <= LoopTypePingPong) {
        // 0xDC clears the loop bits and the one-shot flag and leaves the others, among them the
        // 16-bit flag 0x10. A loop that was never set up then covers the whole sample.
        sample->type = static_cast<zp_ubyte>((sample->type & 0xDC) | type);
        if (type != LoopTypeNone && sample->loopstart == 0 && sample->looplen == 0)
            sample->looplen = sample->samplen;
    } else {
        sample->type = static_cast<zp_ubyte>((sample->type & 0xDC) | 0x21);
        // The loop keeps its end while its start moves to 0, so start 100 with length 50 becomes 0
        // with length 150. The addition must come before the start is cleared.
        sample->looplen += sample->loopstart;
        sample->loopstart = 0;
    }
    settingsChanged();
    return true;
}

void SampleEditor::setRepeatStart(zp_uint32 start)
{
    if (sample == nullptr)
        return;
    sample->loopstart = start;
    loopChanged();
}

void SampleEditor::setRepeatLength(zp_uint32 length)
{
    if (sample == nullptr)
        return;
    sample->looplen = length;
    loopChanged();
}

void SampleEditor::setRepeatEnd(zp_uint32 end)
{
    if (sample == nullptr)
        return;
    sample->looplen = end - sample->loopstart;
    loopChanged();
}

bool SampleEditor::increaseRepeatStart()
{
    if (!hasData())
        return false;
    const uint64_t end = static_cast<uint64_t>(sample->loopstart) + sample->looplen;
    // The end stays fixed and at least one frame is left: a loop of 10..12 shrinks to 11..12 and
    // then stops. The result is true even when nothing moved; it only says that there was sample
    // data.
    if (sample->loopstart + static_cast<uint64_t>(1) < end && end <= sample->samplen) {
        sample->loopstart++;
        sample->looplen--;
    }
    loopChanged();
    return true;
}

bool SampleEditor::decreaseRepeatStart()
{
    if (!hasData())
        return false;
    const uint64_t end = static_cast<uint64_t>(sample->loopstart) + sample->looplen;
    if (sample->loopstart >= 1 && end <= sample->samplen) {
        sample->loopstart--;
        sample->looplen++;
    }
    loopChanged();
    return true;
}

bool SampleEditor::increaseRepeatLength()
{
    if (!hasData())
        return false;
    const uint64_t end = static_cast<uint64_t>(sample->loopstart) + sample->looplen;
    if (end + 1 <= sample->samplen)
        sample->looplen++;
    loopChanged();
    return true;
}

bool SampleEditor::decreaseRepeatLength()
{
    if (!hasData())
        return false;
    const uint64_t end = static_cast<uint64_t>(sample->loopstart) + sample->looplen;
    // Does not go below one frame; a length of 0 would also make setLoopType take the loop for one
    // not yet set up.
    if (sample->looplen >= 2 && end - 1 <= sample->samplen)
        sample->looplen--;
    loopChanged();
    return true;
}

// ---------------------------------------------------------------------------
// Undo

bool SampleEditor::undoUsable() const
{
    return undoStackEnabled && undoStackActivated && undoStack != nullptr && sample != nullptr &&
           undoStackOwner == sample;
}

bool SampleEditor::snapshotIsComplete(const SampleUndoStackEntry& entry) const
{
    return entry.getSampLen() == 0 || entry.getBuffer() != nullptr || sample->sample == nullptr;
}

void SampleEditor::settleLoopGuards()
{
    if (isEditableSample())
        sample->postProcessSamples();
}

void SampleEditor::prepareUndo()
{
    // A snapshot can be left over from a stroke that ended without finishUndo. It must not be
    // paired with the next step, so it goes even when undo is unusable.
    delete beforeSnapshot;
    beforeSnapshot = nullptr;
    if (!undoUsable())
        return;
    settleLoopGuards();
    // Listeners fill undoUserData while they handle the notification, so it is emptied before and
    // copied into the snapshot after.
    undoUserData.clear();
    notifyListener(NotifyStoreViewState);
    beforeSnapshot = new SampleUndoStackEntry(*sample, selectionStart, selectionEnd, &undoUserData);
    if (!snapshotIsComplete(*beforeSnapshot)) {
        // Out of memory for the copy: this step cannot be undone.
        delete beforeSnapshot;
        beforeSnapshot = nullptr;
    }
}

void SampleEditor::finishUndo()
{
    if (undoUsable() && beforeSnapshot != nullptr) {
        // Set ahead of the notifications so that listeners can already tell whether the length
        // changed.
        lastOperationDidChangeSize = beforeSnapshot->getSampLen() != sample->samplen;
        notifyListener(NotifyRangeChanged);
        settleLoopGuards();
        undoUserData.clear();
        notifyListener(NotifyStoreViewState);
        const SampleUndoStackEntry after(*sample, selectionStart, selectionEnd, &undoUserData);
        if (snapshotIsComplete(after) && after != *beforeSnapshot) {
            undoStack->Push(*beforeSnapshot);
            undoStack->Push(after);
            // undo restores the entry at curIndex and redo the one above it, so the index is moved
            // back from the after snapshot to the before one. For a first step they lie at 0 and 1
            // with curIndex 0: undo restores entry 0 and leaves -1, redo returns to 0 and restores
            // entry 1.
            if (undoStack->curIndex != -1)
                undoStack->curIndex--;
        }
    }
    notifyListener(NotifyContentChanged);
}

bool SampleEditor::revoke(const SampleUndoStackEntry& entry)
{
    if (sample == nullptr || undoStack == nullptr || !undoStackEnabled || module == nullptr)
        return false;

    zp_ubyte* block = nullptr;
    // The new block is obtained before the sample is touched, so a failed allocation leaves
    // everything as it was. A snapshot without a buffer leaves block null and gives back a sample
    // without data. Volume and panning are not restored.
    if (entry.getBuffer() != nullptr) {
        const zp_uint32 bytes = entry.getDataBytes();
        block = module->allocSampleMem(bytes);
        if (block == nullptr)
            return false;
        // Head, data and guard tail as they were; the head's first word is
        // the new block's own size (the same number).
        zp_ubyte* head = block - TXMSample::PaddedHeadSize;
        zp_uint32 ownSize;
        std::memcpy(&ownSize, head, 4);
        std::memcpy(head, entry.getBuffer() - TXMSample::PaddedHeadSize,
                    static_cast<size_t>(bytes) + TXMSample::PaddedHeadSize + TXMSample::PaddedTailSize);
        std::memcpy(head, &ownSize, 4);
    }

    // All of it inside the critical section: the player must not see the
    // new length with the old data.
    enterCriticalSection();
    sample->samplen = entry.getSampLen();
    sample->loopstart = entry.getLoopStart();
    sample->looplen = entry.getLoopLen();
    sample->relnote = entry.getRelNote();
    sample->finetune = entry.getFineTune();
    sample->type = entry.getType();
    selectionStart = entry.getSelectionStart();
    selectionEnd = entry.getSelectionEnd();
    if (sample->sample != nullptr)
        module->freeSampleMem(sample->sample, false);
    sample->sample = block;
    leaveCriticalSection();

    undoUserData = entry.getUserData();
    notifyListener(NotifyRestoreViewState);
    notifyListener(NotifyContentChanged);
    return true;
}

bool SampleEditor::canUndo() const
{
    return undoUsable() && undoStack->curIndex != -1;
}

bool SampleEditor::canRedo() const
{
    return undoUsable() && undoStack->topIndex != undoStack->curIndex + 1;
}

bool SampleEditor::undo()
{
    if (!canUndo())
        return false;
    const SampleUndoStackEntry* entry = undoStack->stack[undoStack->curIndex];
    // Moved before revoke because its notifications reach listeners that may ask canUndo and
    // canRedo, which should reflect the new position. A failure puts the index back.
    undoStack->curIndex--;
    if (entry == nullptr || !revoke(*entry)) {
        undoStack->curIndex++;
        return false;
    }
    return true;
}

bool SampleEditor::redo()
{
    if (!canRedo())
        return false;
    // Kept because the step forward below is conditional, so a failure cannot simply subtract one.
    const kw_int32 oldIndex = undoStack->curIndex;
    if (undoStack->curIndex < undoStack->topIndex - 1)
        undoStack->curIndex++;
    const SampleUndoStackEntry* entry = undoStack->stack[undoStack->curIndex + 1];
    if (entry == nullptr || !revoke(*entry)) {
        undoStack->curIndex = oldIndex;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The tool frame

void SampleEditor::preFilter(TFilterFunc filter, const FilterParameters* parameters)
{
    if (filter != nullptr) {
        lastFilterFunction = filter;
        // The copy is made before the old parameters are deleted, which keeps it valid even if the
        // caller passes the stored object itself. Null parameters are remembered as null.
        FilterParameters* copied = parameters != nullptr ? new FilterParameters(*parameters) : nullptr;
        delete lastParameters;
        lastParameters = copied;
    }
    // The section stays entered until postFilter leaves it, so every path through a tool that
    // calls this has to reach postFilter.
    enterCriticalSection();
    lastOperation = LastOperationRegular;
    notifyListener(NotifyLongOperationStart);
}

void SampleEditor::postFilter()
{
    notifyListener(NotifyLongOperationEnd);
    leaveCriticalSection();
}

bool SampleEditor::tool_applyLastFilter()
{
    if (lastFilterFunction == nullptr)
        return false;
    const TFilterFunc filter = lastFilterFunction;
    if (lastParameters == nullptr)
        return (this->*filter)(nullptr);
    // The tool replaces the stored parameters while it records itself.
    const FilterParameters parameters(*lastParameters);
    return (this->*filter)(&parameters);
}

// ---------------------------------------------------------------------------
// Values as floats

float SampleEditor::getFloatSampleFromWaveform(kw_int32 position, const void* buffer, kw_int32 bufferLength) const
{
    if (!hasData())
        return 0.0f;
    kw_int32 value;
    const bool wide = (sample->type & 0x10) != 0;
    // A read from a buffer stops at its last value. A read from the sample may go one further, to
    // the position equal to the length, where the first guard value lies.
    if (buffer != nullptr && bufferLength > 0) {
        const kw_int32 i = clampValue(position, 0, bufferLength - 1);
        if (wide) {
            zp_sword w;
            std::memcpy(&w, static_cast<const zp_ubyte*>(buffer) + static_cast<size_t>(i) * 2, 2);
            value = w;
        } else {
            value = static_cast<const zp_sbyte*>(buffer)[i];
        }
    } else {
        const int64_t length = sample->samplen;
        const int64_t i = position < 0 ? 0 : (position > length ? length : position);
        value = sample->getSampleValue(static_cast<zp_uint32>(i));
    }
    // The inverse of the scaling in roundedValue: -32768 gives -1.0 and 32767 gives 1.0, so a
    // value that is read and stored again does not drift.
    if (wide)
        return value < 1 ? value * (1.0f / 32768.0f) : value * (1.0f / 32767.0f);
    return value < 1 ? value * (1.0f / 128.0f) : value * (1.0f / 127.0f);
}

void SampleEditor::storeFloat(zp_ubyte* block, zp_uint32 index, float value) const
{
    const kw_int32 v = roundedValue(value, (sample->type & 0x10) != 0);
    if (sample->type & 0x10) {
        const zp_sword w = static_cast<zp_sword>(v);
        std::memcpy(block + static_cast<size_t>(index) * 2, &w, 2);
    } else {
        block[index] = static_cast<zp_ubyte>(static_cast<zp_sbyte>(v));
    }
}

void SampleEditor::setFloatSampleInWaveform(kw_int32 position, float value, void* buffer)
{
    if (!hasData() || sample->samplen == 0)
        return;
    // The value at the length is the first guard value, not the sample's.
    if (position >= 0 && static_cast<zp_uint32>(position) >= sample->samplen)
        return;
    if (position < 0)
        position = 0;
    if (buffer != nullptr) {
        storeFloat(static_cast<zp_ubyte*>(buffer), static_cast<zp_uint32>(position), value);
        return;
    }
    sample->setSampleValue(static_cast<zp_uint32>(position), roundedValue(value, (sample->type & 0x10) != 0));
}

// ---------------------------------------------------------------------------
// Drawing

void SampleEditor::startDrawing()
{
    // The snapshot first: it is taken with the guards in place, as every
    // snapshot is.
    prepareUndo();
    if (sample != nullptr)
        sample->restoreOriginalState();
    drawing = true;
    lastDrawPosition = -1;
}

void SampleEditor::drawSample(kw_int32 position, float value)
{
    if (!isEditableSample())
        return;
    // Input of -0.5..0.5 covers the full scale; anything beyond is clamped when it is stored.
    const float v = 2.0f * value;
    if (lastDrawPosition == -1) {
        setFloatSampleInWaveform(position, v);
    } else {
        // Pointer positions can skip frames, so a straight line is drawn from the last one. It
        // starts from the value read back from the sample, and the ends are swapped if needed so
        // that the loop runs upwards. From 10 at 0.0 to 14 at 1.0 the step is 0.25, and frames 10
        // to 14 get 0, 0.25, 0.5, 0.75 and 1.
        const float previous = getFloatSampleFromWaveform(lastDrawPosition);
        kw_int32 lo = lastDrawPosition, hi = position;
        float from = previous, to = v;
        if (hi < lo) {
            lo = position;
            hi = lastDrawPosition;
            from = v;
            to = previous;
        }
        // A repeated position has no distance to divide by, so only its value is written.
        if (lo == hi) {
            setFloatSampleInWaveform(position, v);
        } else {
            const float step = (to - from) / static_cast<float>(hi - lo);
            float y = from;
            for (kw_int32 x = lo; x <= hi; x++) {
                setFloatSampleInWaveform(x, y);
                y += step;
            }
        }
    }
    lastDrawPosition = position;
}

void SampleEditor::endDrawing()
{
    lastDrawPosition = -1;
    drawing = false;
    if (isEditableSample()) {
        lastOperation = LastOperationRegular;
        finishUndo();
    }
}

// ---------------------------------------------------------------------------
// Rendered data

SampleEditor::WorkSample* SampleEditor::createWorkSample(zp_uint32 length, zp_ubyte bits, zp_uint32 c4speed)
{
    // The caller owns the returned object. It has no destructor, so its data also remains the
    // caller's to free through the module until pasteOther takes it.
    if (module == nullptr)
        return nullptr;
    // Computed in 64 bits and checked together with the padding on both sides, so that the size of
    // the padded block cannot wrap around in 32 bits.
    const uint64_t bytes = static_cast<uint64_t>(length) * bits / 8;
    if (bytes > 0xFFFFFFFFu - TXMSample::PaddedHeadSize - TXMSample::PaddedTailSize)
        return nullptr;
    zp_ubyte* data = module->allocSampleMem(static_cast<zp_uint32>(bytes));
    if (data == nullptr)
        return nullptr;
    return new WorkSample{module, length, bits, c4speed, data};
}

bool SampleEditor::pasteOther(WorkSample& workSample)
{
    if (sample == nullptr || module == nullptr)
        return false;
    enterCriticalSection();
    // Must run before the old block is freed, since the snapshot copies from it.
    prepareUndo();
    if (sample->sample != nullptr)
        module->freeSampleMem(sample->sample, false);
    sample->sample = nullptr;
    sample->samplen = 0;
    sample->loopstart = 0;
    sample->looplen = 0;
    // The whole type is replaced, so the old loop and one-shot flags go along with the old width.
    sample->type = workSample.bits == 16 ? 0x10 : 0;
    sample->samplen = workSample.length;
    signed char finetune = 0, relnote = 0;
    // Turns the rate of the rendered data into the note and finetune pair that the sample stores,
    // so that it plays at its intended pitch.
    XModule::convertc4spd(workSample.c4speed, &finetune, &relnote);
    sample->finetune = finetune;
    sample->relnote = relnote;
    sample->sample = workSample.data;
    // Clearing the pointer marks the hand-over: the block now belongs to the sample, and the
    // caller must not free it.
    workSample.data = nullptr;
    finishUndo();
    leaveCriticalSection();
    return true;
}
