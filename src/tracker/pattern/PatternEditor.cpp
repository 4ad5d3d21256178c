// The model's state, selection and undo machinery.
#include "pattern/PatternEditor.h"

#include "module/XModule.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// Selection

void PatternEditor::Selection::reset()
{
    // Channel and row -1 stand for no selection, as they lie outside every pattern. Inner columns
    // 0 to 7 span a whole cell. The copies get the same corners, so a restore after a reset cannot
    // bring back an old block.
    copyValid = false;
    start = Position{-1, -1, 0};
    end = Position{-1, -1, 7};
    startCopy = start;
    endCopy = end;
}

void PatternEditor::Selection::backup()
{
    startCopy = start;
    endCopy = end;
    copyValid = true;
}

// Uses up the backup: copyValid goes false, although the copied corners themselves stay in place.
void PatternEditor::Selection::restore()
{
    start = startCopy;
    end = endCopy;
    copyValid = false;
}

// ---------------------------------------------------------------------------
// Life

PatternEditor::PatternEditor()
    : pattern(nullptr),
      cursor{0, 0, 0},
      numVisibleChannels(-1),
      autoResize(false),
      currentInstrument(1),
      instrumentEnabled(true),
      instrumentBackTrace(false),
      currentOctave(5),
      before(nullptr),
      undoStack(nullptr),
      undoHistory(new UndoHistory<TXMPattern*, PatternUndoStackEntry>(UndoHistorySize)),
      lastChange(LastChangeNone),
      lastOperationDidChangeRows(false),
      lastOperationDidChangeCursor(false)
{
    std::memset(effectMacros, 0, sizeof(effectMacros));
}

// Frees the filed stacks, the live stack and any snapshot of an unfinished step. The pattern is
// only referenced and is left alone.
PatternEditor::~PatternEditor()
{
    delete undoHistory;
    delete undoStack;
    delete before;
}

void PatternEditor::attachPattern(TXMPattern* newPattern, XModule* newModule)
{
    // Both must match to skip the switch, so the same pattern under another module is still
    // attached anew.
    if (newPattern == pattern && newModule == module)
        return;
    // A step begun on the pattern being left ends there: an entry whose
    // cursor advance moved on to the next pattern changed this one.
    if (before != nullptr && pattern != nullptr)
        finishUndo(LastChangeNone);
    // A stack nothing was ever pushed onto is not worth filing.
    KwUndoStack<PatternUndoStackEntry>* old = undoStack;
    if (old && old->curIndex == -1 && old->topIndex == 0) {
        delete old;
        old = nullptr;
    }
    // Files the old stack under the pattern being left and fetches the one kept for the new
    // pattern. The member must still name the old pattern here, so it is reassigned only
    // afterwards. A null result means no steps are on file.
    undoStack = undoHistory->getUndoStack(newPattern, pattern, old);
    pattern = newPattern;
    module = newModule;
    if (!undoStack)
        undoStack = new KwUndoStack<PatternUndoStackEntry>(UndoStackSize);
    // A resize here must not join a resize of the pattern left behind.
    lastChange = LastChangeNone;
    delete before;
    before = nullptr;
    // Comes last, so listeners already find the new pattern, module and undo stack in place.
    notifyListener(NotifyObjectAttached);
}

// Replaces the history as well as the live stack, so steps of patterns visited earlier go too. The
// pattern stays attached and the cursor stays where it is.
void PatternEditor::reset()
{
    selection.reset();
    delete undoHistory;
    delete undoStack;
    undoHistory = new UndoHistory<TXMPattern*, PatternUndoStackEntry>(UndoHistorySize);
    undoStack = new KwUndoStack<PatternUndoStackEntry>(UndoStackSize);
    lastChange = LastChangeNone;
    delete before;
    before = nullptr;
}

// ---------------------------------------------------------------------------
// State

bool PatternEditor::hasCells() const
{
    // A pattern can be attached without cell data, so code that reads cells tests both.
    return pattern && pattern->patdata;
}

kw_int32 PatternEditor::getNumChannels() const
{
    // Zero counts as an override as well; only a negative value falls back to the pattern's own
    // channel count. The override may exceed what the pattern has.
    if (numVisibleChannels >= 0)
        return numVisibleChannels;
    return pattern ? pattern->channum : 0;
}

kw_int32 PatternEditor::getNumRows() const
{
    return pattern ? pattern->rows : 0;
}

kw_int32 PatternEditor::channelLimit() const
{
    // The smaller count wins: with 32 channels shown and 8 in the pattern the limit is 8, and with
    // 4 shown of 8 it is 4. Without a pattern it is 0.
    return pattern ? std::min<kw_int32>(getNumChannels(), pattern->channum) : 0;
}

void PatternEditor::clampToChannels(Position& a, Position& b) const
{
    // With a limit of 8 the last channel is 7, so a block over channels 5 to 11 is cut to 5 to 7,
    // while one over 9 to 11 is left as it is. Negative channels are not raised.
    const kw_int32 last = channelLimit() - 1;
    // A block that starts beyond the shown channels stays invalid.
    if (std::min(a.channel, b.channel) > last)
        return;
    if (a.channel > last)
        a.channel = last;
    if (b.channel > last)
        b.channel = last;
}

void PatternEditor::getSelectionCorners(Position& a, Position& b) const
{
    a = selection.start;
    b = selection.end;
    clampToChannels(a, b);
}

void PatternEditor::getPatternCorners(Position& a, Position& b) const
{
    a = Position{0, 0, 0};
    // Without a pattern both the channel and the row of this corner become -1, which no cell has.
    b = Position{channelLimit() - 1, getNumRows() - 1, 7};
}

bool PatternEditor::getTrackCorners(Position& a, Position& b) const
{
    // On false the two corners are left untouched, so the caller must test the result before using
    // them.
    if (cursor.channel < 0 || cursor.channel >= channelLimit())
        return false;
    a = Position{cursor.channel, 0, 0};
    b = Position{cursor.channel, getNumRows() - 1, 7};
    return true;
}

void PatternEditor::selectAll()
{
    if (!pattern)
        return;
    selection.start = Position{0, 0, 0};
    // Uses the shown channel count, which may exceed the pattern's. getSelectionCorners trims the
    // block when a tool asks for it.
    selection.end = Position{getNumChannels() - 1, pattern->rows - 1, 7};
}

void PatternEditor::selectChannel(kw_int32 channel)
{
    if (!pattern)
        return;
    selection.start = Position{channel, 0, 0};
    selection.end = Position{channel, pattern->rows - 1, 7};
}

bool PatternEditor::hasValidSelection() const
{
    // Judges the corners as the user set them, against the shown channels, without the trimming
    // that getSelectionCorners applies.
    return PatternEditorTools::hasValidSelection(pattern, selection.start, selection.end, getNumChannels());
}

kw_int32 PatternEditor::getCurrentActiveInstrument() const
{
    if (!hasCells())
        return -1;
    if (!instrumentEnabled)
        return 0;
    // The cursor is checked against the pattern's own channels, since it goes straight into a byte
    // offset below. A cursor outside falls through to the current instrument.
    if (instrumentBackTrace && cursor.channel >= 0 && cursor.channel < pattern->channum && cursor.row >= 0) {
        const kw_int32 cellSize = (kw_int32)pattern->getCellSize();
        // Searches upwards from the cursor's row, that row included, and the nearest nonzero
        // instrument wins. A cursor below the end starts at the last row.
        for (kw_int32 row = std::min<kw_int32>(cursor.row, pattern->rows - 1); row >= 0; row--) {
            // Cells lie row by row and the instrument is byte 1 of a cell. With 4 channels, row 2
            // and channel 1 lead to cell 2 * 4 + 1 = 9.
            const kw_uint8 instrument = pattern->patdata[cellSize * (row * pattern->channum + cursor.channel) + 1];
            if (instrument)
                return instrument;
        }
    }
    return currentInstrument;
}

void PatternEditor::getMacroOperands(kw_int32 index, kw_uint8& effect, kw_uint8& operand) const
{
    // A bad index leaves both outputs as they were, so the caller should give them values
    // beforehand.
    if (index < 0 || index >= NumEffectMacros)
        return;
    effect = effectMacros[index][0];
    operand = effectMacros[index][1];
}

void PatternEditor::setMacroOperands(kw_int32 index, kw_uint8 effect, kw_uint8 operand)
{
    if (index < 0 || index >= NumEffectMacros)
        return;
    effectMacros[index][0] = effect;
    effectMacros[index][1] = operand;
}

// ---------------------------------------------------------------------------
// Undo

PatternUndoStackEntry* PatternEditor::takeSnapshot()
{
    // The caller owns the result and must have a pattern attached. The view state is taken from
    // undoUserData, so listeners have to fill that first.
    return new PatternUndoStackEntry(*pattern, cursor.channel, cursor.row, cursor.inner, &undoUserData);
}

void PatternEditor::prepareUndo()
{
    if (!pattern)
        return;
    // finishUndo normalizes before its snapshot too, so whatever normalize itself alters does not
    // count as part of the edit.
    PatternEditorTools(pattern).normalize();
    // Cleared before listeners are asked, so that view state from an earlier snapshot is not kept
    // when none of them stores any.
    undoUserData.clear();
    notifyListener(NotifyStoreViewState);
    // A second prepareUndo without a finishUndo in between starts over from the present state.
    delete before;
    before = takeSnapshot();
}

bool PatternEditor::finishUndo(LastChanges kind, bool coalesce)
{
    if (!pattern || !before) {
        // The kind is recorded even when no step is open, so it still ends or continues a series
        // for the next call.
        lastChange = kind;
        return false;
    }
    PatternEditorTools(pattern).normalize();
    undoUserData.clear();
    notifyListener(NotifyStoreViewState);
    PatternUndoStackEntry* after = takeSnapshot();

    const bool changed = *after != *before;
    if (changed) {
        lastOperationDidChangeRows = after->getPattern().rows != before->getPattern().rows;
        lastOperationDidChangeCursor = after->getCursorChannel() != before->getCursorChannel() ||
                                       after->getCursorRow() != before->getCursorRow() ||
                                       after->getCursorInner() != before->getCursorInner();
        notifyListener(NotifyContentChanged);
        if (undoStack) {
            // A coalesced step keeps the state from before the first of its
            // series and only moves its after-state on.
            if (!(coalesce && kind == lastChange))
                undoStack->Push(*before);
            // The index then steps back from the after-state. Undo thus starts from the
            // before-state, while the after-state stays above for redo.
            undoStack->Push(*after);
            if (undoStack->curIndex >= 0)
                undoStack->curIndex--;
        }
    }
    // Set even when nothing changed, so an edit of another kind without effect still separates two
    // resizes.
    lastChange = kind;
    delete after;
    delete before;
    before = nullptr;
    return changed;
}

void PatternEditor::forgetUndoSteps(TXMPattern* changed)
{
    // The history covers stacks filed for patterns that are not attached. The attached pattern's
    // stack is held by this object and has to be replaced separately below.
    undoHistory->forget(changed);
    if (changed != pattern)
        return;
    delete undoStack;
    undoStack = new KwUndoStack<PatternUndoStackEntry>(UndoStackSize);
    lastChange = LastChangeNone;
}

bool PatternEditor::canUndo() const
{
    return pattern && undoStack && !undoStack->IsEmpty();
}

bool PatternEditor::canRedo() const
{
    return pattern && undoStack && !undoStack->IsTop();
}

bool PatternEditor::undo()
{
    if (!canUndo())
        return false;
    // The entry stays with the stack and is only read by revoke, so it is not deleted here.
    const PatternUndoStackEntry* entry = undoStack->Pop();
    // The next resize starts a step of its own.
    lastChange = LastChangeNone;
    return revoke(entry);
}

bool PatternEditor::redo()
{
    if (!canRedo())
        return false;
    const PatternUndoStackEntry* entry = undoStack->Advance();
    if (!entry)
        return false;
    lastChange = LastChangeNone;
    return revoke(entry);
}

bool PatternEditor::revoke(const PatternUndoStackEntry* entry)
{
    if (!entry || !pattern)
        return false;
    // A snapshot of other dimensions replaces the cells the player reads.
    enterCriticalSection();
    // Rows and cursor are noted before the restore overwrites them; read later, they would always
    // compare equal.
    const kw_int32 rowsBefore = pattern->rows;
    const Position cursorBefore = cursor;
    const bool restored = entry->restorePattern(*pattern);
    if (restored) {
        cursor = Position{entry->getCursorChannel(), entry->getCursorRow(), entry->getCursorInner()};
        // Must be set before the restore notification, because listeners fetch their view state
        // through getUndoUserData while handling it.
        undoUserData = entry->getUserData();
        lastOperationDidChangeRows = pattern->rows != rowsBefore;
        lastOperationDidChangeCursor = cursor != cursorBefore;
        notifyListener(NotifyRestoreViewState);
        notifyListener(NotifyContentChanged);
    }
    // Reached whether or not the restore worked, so the section is always left. The listeners
    // above ran while it was still held.
    leaveCriticalSection();
    return restored;
}
