// The envelope editing model: the attached envelope and module and the
// per-envelope undo. This first piece holds what the document needs
// (attaching with the undo history); editing grows from here.
#pragma once

#include "core/KwUndoStack.h"
#include "document/EditorBase.h"
#include "document/UndoHistory.h"
#include "document/UndoStackEntry.h"

struct TEnvelope;

class EnvelopeEditor : public EditorBase
{
public:
    static constexpr kw_int32 UndoStackSize = 32;
    static constexpr kw_int32 UndoHistorySize = 8;

    EnvelopeEditor();
    ~EnvelopeEditor() override;

    // Makes the envelope (or none) and module current, switching the undo
    // stack through the history.
    void attachEnvelope(TEnvelope* envelope, XModule* module);
    TEnvelope* getEnvelope() const { return envelope; }

private:
    TEnvelope* envelope;
    KwUndoStack<EnvelopeUndoStackEntry>* undoStack;
    UndoHistory<TEnvelope, EnvelopeUndoStackEntry>* undoHistory;
};
