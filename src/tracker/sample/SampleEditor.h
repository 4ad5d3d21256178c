// The sample editing model: the attached sample and module, the selection and
// the per-sample undo. This first piece holds what the document needs
// (attaching with the undo history, resolution change, cutting after the loop);
// editing grows from here.
#pragma once

#include "core/KwUndoStack.h"
#include "document/EditorBase.h"
#include "document/UndoHistory.h"
#include "document/UndoStackEntry.h"

struct TXMSample;

class SampleEditor : public EditorBase
{
public:
    static constexpr kw_int32 UndoStackSize = 16;
    static constexpr kw_int32 UndoHistorySize = 4;

    SampleEditor();
    ~SampleEditor() override;

    // Makes the sample current (the selection goes); nothing when unchanged.
    void attachSample(TXMSample* sample, XModule* module);
    TXMSample* getSample() const { return sample; }

    bool isUndoEnabled() const { return undoEnabled; }
    void setUndoEnabled(bool enabled) { undoEnabled = enabled; }

    kw_int32 getSelectionStart() const { return selectionStart; }
    kw_int32 getSelectionEnd() const { return selectionEnd; }

    // Between 16 and 8 bit; with convertValues the values are kept (16 to 8
    // keeps the high byte), as one undo step.
    void convertSampleResolution(bool convertValues);
    // A looped sample ends at its loop end, as one undo step.
    void minimizeSample();

    const KwUndoStack<SampleUndoStackEntry>* getUndoStack() const { return undoStack; }

private:
    void prepareUndo();
    void finishUndo();
    // Replaces the sample's data by a new block of the given bytes.
    bool replaceData(zp_ubyte* data);

    TXMSample* sample;
    bool undoEnabled;
    kw_int32 selectionStart;
    kw_int32 selectionEnd;
    KwUndoStack<SampleUndoStackEntry>* undoStack;
    UndoHistory<TXMSample, SampleUndoStackEntry>* undoHistory;
    SampleUndoStackEntry* before;
};
