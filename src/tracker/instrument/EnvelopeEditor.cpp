#include "instrument/EnvelopeEditor.h"

EnvelopeEditor::EnvelopeEditor()
    : envelope(nullptr),
      undoStack(new KwUndoStack<EnvelopeUndoStackEntry>(UndoStackSize)),
      undoHistory(new UndoHistory<TEnvelope, EnvelopeUndoStackEntry>(UndoHistorySize))
{
}

EnvelopeEditor::~EnvelopeEditor()
{
    delete undoHistory;
    delete undoStack;
}

void EnvelopeEditor::attachEnvelope(TEnvelope* newEnvelope, XModule* newModule)
{
    KwUndoStack<EnvelopeUndoStackEntry>* old = undoStack;
    if (old && old->curIndex == -1 && old->topIndex == 0) {
        delete old;
        old = nullptr;
    }
    undoStack = undoHistory->getUndoStack(newEnvelope, envelope, old);
    if (!undoStack)
        undoStack = new KwUndoStack<EnvelopeUndoStackEntry>(UndoStackSize);
    envelope = newEnvelope;
    module = newModule;
    notifyListener(NotifyObjectAttached);
}
