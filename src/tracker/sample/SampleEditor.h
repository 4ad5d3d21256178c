// The editing model of the sample that is current in one document: the
// attached sample, the selection, the loop and tuning settings, value access
// as floats, free-hand drawing, the clipboard and range operations, the
// signal tools with "redo filter", and the per-sample undo with a short
// history of recently edited samples. Every change is announced through
// EditorBase's numbered notifications; operations that free or reallocate
// data run between notifications 10 and 11 so that the document can hold
// its player meanwhile.
//
// The class is split into files by concern: SampleEditor.cpp (attach,
// settings, undo, value access, drawing, rendered data),
// SampleEditorClipBoard.cpp (clipboard and range operations) and
// SampleEditorTools.cpp (signal tools and generators).
//
// Operations report whether they ran. Those that need new memory get it
// before they change anything: when it cannot be had, the sample and the
// undo stack stay as they were and the result is false.
#pragma once

#include "core/KwUndoStack.h"
#include "document/EditorBase.h"
#include "document/UndoHistory.h"
#include "document/UndoStackEntry.h"
#include "module/XModule.h"
#include "sample/FilterParameters.h"

class SampleEditor : public EditorBase
{
public:
    static constexpr kw_int32 UndoStackSize = 16;
    static constexpr kw_int32 UndoHistorySize = 4;

    typedef bool (SampleEditor::*TFilterFunc)(const FilterParameters*);

    enum LoopTypes
    {
        LoopTypeNone = 0,
        LoopTypeForward = 1,
        LoopTypePingPong = 2,
        LoopTypeOneShot = 3
    };

    // What the view should do on the next notification 2.
    enum LastOperations
    {
        LastOperationRegular = 0,
        LastOperationNewSample = 1,   // show the whole sample
        LastOperationResized = 2      // refit the view
    };

    // A rendered block handed over with pasteOther; its memory comes from
    // the module.
    struct WorkSample
    {
        XModule* module;
        zp_uint32 length;
        zp_ubyte bits;
        zp_uint32 c4speed;
        zp_ubyte* data;
    };

    // The process-wide sample clipboard: the copied frames start..end, end
    // included (paste uses the first `length`, mix-paste also the last one).
    class ClipBoard
    {
    public:
        ClipBoard();
        ~ClipBoard();

        ClipBoard(const ClipBoard&) = delete;
        ClipBoard& operator=(const ClipBoard&) = delete;

        // False when memory ran out; the clipboard then keeps what it had.
        // A range that clamps to nothing leaves it unchanged too.
        bool makeCopy(const TXMSample& sample, kw_int32 start, kw_int32 end);

        // Value i on the 16-bit or 8-bit scale; 0 without data or beyond.
        kw_int32 getSampleWord(kw_int32 index) const;
        kw_int32 getSampleByte(kw_int32 index) const;

        bool isEmpty() const { return data == nullptr; }
        kw_int32 getLength() const { return length; }
        kw_int32 getStart() const { return start; }
        kw_int32 getEnd() const { return end; }
        zp_ubyte getBits() const { return bits; }
        // Drops the data (tests start from an empty clipboard).
        void clear();

    private:
        zp_ubyte bits;
        zp_ubyte* data;
        kw_int32 start;
        kw_int32 end;
        kw_int32 length;
    };

    // Created on first use, by whoever asks first.
    static ClipBoard* getClipBoard();

    SampleEditor();
    ~SampleEditor() override;

    // --- attaching and the undo switches (SampleEditor.cpp)

    // Makes the sample current (the selection goes) and sends notification
    // 1; nothing when the same sample, with the same data and length, is
    // attached already.
    void attachSample(TXMSample* sample, XModule* module);
    TXMSample* getSample() const { return sample; }

    // Follows the setting for the sample undo buffer; always resets.
    void enableUndoStack(bool enable);
    bool isUndoStackEnabled() const { return undoStackEnabled; }
    // Cleared by the document while it converts many samples in one pass:
    // no snapshots are taken then.
    void activateUndoStack(bool activate) { undoStackActivated = activate; }
    bool isUndoStackActivated() const { return undoStackActivated; }
    // Drops the undo history and, with undo enabled, starts an empty stack.
    void reset();
    // A sample whose data was replaced by something that keeps no step of
    // its own (a file loaded, a copy or swap) loses its steps: they would put
    // the old data back. The steps of every other sample stay.
    void forgetUndoSteps(TXMSample* changed);

    // --- queries (0 or false without a sample)

    bool isEmptySample() const;
    bool isEditableSample() const;
    bool canMinimize() const;
    zp_uint32 getRepeatStart() const;
    zp_uint32 getRepeatLength() const;
    zp_uint32 getRepeatEnd() const;
    kw_int32 getLoopType() const;
    bool is16Bit() const;
    kw_int32 getRelNoteNum() const;
    kw_int32 getFinetune() const;
    kw_int32 getPanning() const;
    kw_int32 getFT2Volume() const;
    bool tool_canApplyLastFilter() const;
    // The time of a position at the pitch noteOffset semitones from the
    // sample's own; 0 when that rate is 0.
    zp_uint32 convertSmpPosToMillis(zp_uint32 position, kw_int32 noteOffset) const;

    // --- selection (-1 means none; the view reads and sets both ends)

    kw_int32 getSelectionStart() const { return selectionStart; }
    kw_int32 getSelectionEnd() const { return selectionEnd; }
    void setSelectionStart(kw_int32 start) { selectionStart = start; }
    void setSelectionEnd(kw_int32 end) { selectionEnd = end; }
    void setSelection(kw_int32 start, kw_int32 end)
    {
        selectionStart = start;
        selectionEnd = end;
    }
    // Both ends at least 0 and different.
    bool hasValidSelection() const;
    void selectAll();
    // Brings the selection and the loop back inside the sample; false (the
    // selection cleared) without sample data.
    bool validate();

    // --- settings: no undo step; listeners are told with the deferred flag
    // set, since the section that asked refreshes itself

    void setPanning(kw_int32 panning);
    void setFinetune(kw_int32 finetune);
    void increaseRelNoteNum(kw_int32 delta);
    void setFT2Volume(kw_int32 volume);
    // A type outside 0..3 is a programming error.
    bool setLoopType(kw_uint8 type);

    // --- loop: no undo step; the view re-validates

    void setRepeatStart(zp_uint32 start);
    void setRepeatLength(zp_uint32 length);
    void setRepeatEnd(zp_uint32 end);
    bool increaseRepeatStart();
    bool decreaseRepeatStart();
    bool increaseRepeatLength();
    bool decreaseRepeatLength();
    // The end of every loop change: validation and notifications 2 and 3.
    void notifyChanges();

    // --- undo

    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;
    const KwUndoStack<SampleUndoStackEntry>* getUndoStack() const { return undoStack; }
    const UndoHistory<TXMSample*, SampleUndoStackEntry>* getUndoHistory() const { return undoHistory; }
    // The listeners' view state, filled on notification 5 and handed back
    // on notification 6.
    const UndoStackEntry::UserData& getUndoUserData() const { return undoUserData; }
    void setUndoUserData(const UndoStackEntry::UserData& data) { undoUserData = data; }
    bool getLastOperationDidChangeSize() const { return lastOperationDidChangeSize; }
    kw_int32 getLastOperation() const { return lastOperation; }

    // --- the tool frame

    // Records a repeatable tool (a null tool records nothing), enters the
    // critical section and starts the wait state.
    void preFilter(TFilterFunc filter, const FilterParameters* parameters);
    void postFilter();
    bool tool_applyLastFilter();

    // --- values as floats in [-1, 1]

    // With a buffer (and a length) the value is read from it, at the
    // sample's width; tools read neighbours from private copies this way.
    float getFloatSampleFromWaveform(kw_int32 position, const void* buffer = nullptr,
                                     kw_int32 bufferLength = 0) const;
    // Clamped and rounded; nothing outside 0..length - 1.
    void setFloatSampleInWaveform(kw_int32 position, float value, void* buffer = nullptr);

    // --- drawing: one stroke is one undo step

    void startDrawing();
    void drawSample(kw_int32 position, float value);
    void endDrawing();
    bool isDrawing() const { return drawing; }

    // --- rendered data

    // A work sample whose memory comes from the attached module, or null.
    WorkSample* createWorkSample(zp_uint32 length, zp_ubyte bits, zp_uint32 c4speed);
    // Replaces the attached sample by the work sample's data and takes the
    // memory over, as one undo step.
    bool pasteOther(WorkSample& workSample);

    // --- clipboard and range operations (SampleEditorClipBoard.cpp)

    bool copy();
    bool cut();
    bool paste();
    bool canPaste() const;
    bool mixPasteSample();
    bool tool_mixPasteSample(const FilterParameters* parameters);
    bool cropSample();
    bool tool_cropSample(const FilterParameters* parameters);
    bool clearSample();
    bool tool_clearSample(const FilterParameters* parameters);
    bool minimizeSample();
    bool tool_minimizeSample(const FilterParameters* parameters);
    bool convertSampleResolution(bool convertValues);
    bool tool_convertSampleResolution(const FilterParameters* parameters);
    bool tool_newSample(const FilterParameters* parameters);
    bool tool_generateSilence(const FilterParameters* parameters);
    bool isValidxFadeSelection() const;
    bool tool_xFadeSample(const FilterParameters* parameters);
    // Cut without filling the clipboard.
    bool cutSampleInternal();

    // --- tools and generators (SampleEditorTools.cpp)

    bool tool_normalizeSample(const FilterParameters* parameters);
    bool tool_scaleSample(const FilterParameters* parameters);
    bool tool_DCOffsetSample(const FilterParameters* parameters);
    bool tool_DCNormalizeSample(const FilterParameters* parameters);
    bool tool_PTboostSample(const FilterParameters* parameters);
    bool tool_changeSignSample(const FilterParameters* parameters);
    bool tool_swapByteOrderSample(const FilterParameters* parameters);
    bool tool_rectangularSmoothSample(const FilterParameters* parameters);
    bool tool_triangularSmoothSample(const FilterParameters* parameters);
    bool tool_reverseSample(const FilterParameters* parameters);
    bool tool_eqSample(const FilterParameters* parameters);
    bool tool_resampleSample(const FilterParameters* parameters);
    bool tool_generateSine(const FilterParameters* parameters);
    bool tool_generateSquare(const FilterParameters* parameters);
    bool tool_generateTriangle(const FilterParameters* parameters);
    bool tool_generateSawtooth(const FilterParameters* parameters);
    bool tool_generateNoise(const FilterParameters* parameters);

    // The noise generator's seed, in seconds; the system clock unless a
    // test puts its own clock in.
    typedef zp_uint32 (*NoiseClock)();
    static void setNoiseClock(NoiseClock clock);

private:
    // A range of frames, start < end, inside the sample.
    struct Range
    {
        zp_uint32 start;
        zp_uint32 end;
        zp_uint32 length() const { return end - start; }
    };

    bool hasData() const { return sample != nullptr && sample->sample != nullptr; }
    // Tools work on the valid selection, clamped into the sample, or on the
    // whole sample; false for an empty sample or a selection outside it.
    bool getToolRange(Range& range) const;
    // The valid selection, ordered and clamped into the sample; false when
    // there is none.
    bool getClampedSelection(Range& range) const;

    // The two endings of the setting and loop changes.
    void settingsChanged();
    void loopChanged();
    void validateLoop();

    bool undoUsable() const;
    // Snapshots compare the whole block, the loop guards with their saved
    // values included. Both are taken with the guards built afresh from the
    // data, so that a step that changes no value compares equal and records
    // nothing, whatever the guards held while the tool wrote.
    void settleLoopGuards();
    void prepareUndo();
    void finishUndo();
    bool revoke(const SampleUndoStackEntry& entry);
    // A snapshot of a sample with data that holds none ran out of memory.
    bool snapshotIsComplete(const SampleUndoStackEntry& entry) const;

    // A copy of the range's values at the sample's width, for tools that
    // read neighbours; null when memory ran out.
    zp_ubyte* copyRange(const Range& range) const;
    // Fills the range from a generator of float values, one per frame.
    template<class Generator>
    void writeRange(const Range& range, Generator generate);
    // Writes one clamped and rounded value straight to a block (the
    // sample's width), bypassing the loop guard.
    void storeFloat(zp_ubyte* block, zp_uint32 index, float value) const;

    // A new block of that many frames at the sample's width, or null.
    zp_ubyte* allocFrames(uint64_t frames) const;
    // Fills the block with the old frames 0..at - 1, `inserted` frames from
    // the clipboard (zeros without one), then the old frames from
    // at + removed on; then the block replaces the data.
    void rebuildInto(zp_ubyte* block, zp_uint32 at, zp_uint32 removed, zp_uint32 inserted, const ClipBoard* source);

    // Helpers of the generators.
    bool generateWaveform(const FilterParameters* parameters, TFilterFunc self, kw_int32 kind);

    TXMSample* sample;
    TXMSample lastSample;
    kw_int32 selectionStart;
    kw_int32 selectionEnd;
    bool undoStackEnabled;
    bool undoStackActivated;
    UndoStackEntry::UserData undoUserData;
    SampleUndoStackEntry* beforeSnapshot;
    KwUndoStack<SampleUndoStackEntry>* undoStack;
    // The sample the current stack belongs to: a pass with undo not
    // activated attaches other samples without moving the stack.
    TXMSample* undoStackOwner;
    UndoHistory<TXMSample*, SampleUndoStackEntry>* undoHistory;
    bool lastOperationDidChangeSize;
    kw_int32 lastOperation;
    bool drawing;
    kw_int32 lastDrawPosition;
    FilterParameters* lastParameters;
    TFilterFunc lastFilterFunction;

    static NoiseClock noiseClock;
};
