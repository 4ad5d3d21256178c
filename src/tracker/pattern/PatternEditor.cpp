#include "pattern/PatternEditor.h"

#include "module/XModule.h"

#include <cstring>

PatternEditor::PatternEditor()
    : pattern(nullptr),
      undoStack(new KwUndoStack<PatternUndoStackEntry>(UndoStackSize)),
      undoHistory(new UndoHistory<TXMPattern, PatternUndoStackEntry>(UndoHistorySize))
{
}

PatternEditor::~PatternEditor()
{
    delete undoHistory;
    delete undoStack;
}

void PatternEditor::attachPattern(TXMPattern* newPattern, XModule* newModule)
{
    if (newPattern == pattern && newModule == module)
        return;
    // A stack nothing was ever pushed onto is not worth filing.
    KwUndoStack<PatternUndoStackEntry>* old = undoStack;
    if (old && old->curIndex == -1 && old->topIndex == 0) {
        delete old;
        old = nullptr;
    }
    undoStack = undoHistory->getUndoStack(newPattern, pattern, old);
    if (!undoStack)
        undoStack = new KwUndoStack<PatternUndoStackEntry>(UndoStackSize);
    pattern = newPattern;
    module = newModule;
    notifyListener(NotifyObjectAttached);
}

kw_int32 PatternEditor::getNumRows() const
{
    return pattern ? pattern->rows : 0;
}

void PatternEditor::clearPattern()
{
    if (pattern && pattern->patdata)
        std::memset(pattern->patdata, 0, pattern->getDataSize());
}
