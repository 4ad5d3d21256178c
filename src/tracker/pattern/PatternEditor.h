// The pattern editing model: the attached pattern and module, the cursor and
// the per-pattern undo. This first piece holds what the document needs
// (attaching with the undo history, clearing); editing grows from here.
#pragma once

#include "core/KwUndoStack.h"
#include "document/EditorBase.h"
#include "document/UndoHistory.h"
#include "document/UndoStackEntry.h"

struct TXMPattern;

class PatternEditor : public EditorBase
{
public:
    static constexpr kw_int32 UndoStackSize = 32;
    static constexpr kw_int32 UndoHistorySize = 8;

    PatternEditor();
    ~PatternEditor() override;

    // Makes the pattern and module current, switching the undo stack through
    // the history; nothing when both are attached already.
    void attachPattern(TXMPattern* pattern, XModule* module);
    TXMPattern* getPattern() const { return pattern; }
    kw_int32 getNumRows() const;

    // Every cell byte of the attached pattern becomes 0: no undo step, no
    // notification.
    void clearPattern();

    const KwUndoStack<PatternUndoStackEntry>* getUndoStack() const { return undoStack; }

private:
    TXMPattern* pattern;
    KwUndoStack<PatternUndoStackEntry>* undoStack;
    UndoHistory<TXMPattern, PatternUndoStackEntry>* undoHistory;
};
