/*
 * Edits one envelope of a module in place and records each change for undo. An edit typically
 * fetches the record with getEnvelope, calls prepareUndo, changes the record and calls finishUndo,
 * which keeps the step and tells the listener only if something differs. Dragging spreads this
 * over several calls: startSelectionDragging takes the snapshot, setEnvelopePoint moves the point
 * and endSelectionDragging closes the step. attachEnvelope chooses the record and swaps in its
 * undo stack, with the stacks of other envelopes held in undoHistory. The clipboard stands apart
 * from the attached envelope, so a copy can be pasted into another one.
 */
#include "instrument/EnvelopeEditor.h"

#include "core/KwSingleton.h"
#include "module/XModule.h"
#include "sample/FilterParameters.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// x and y of point i.
inline zp_uword& pointX(TEnvelope& e, kw_int32 i)
{
    return e.env[i][0];
}

inline zp_uword& pointY(TEnvelope& e, kw_int32 i)
{
    return e.env[i][1];
}

kw_int32 clampInt(kw_int32 v, kw_int32 low, kw_int32 high)
{
    return v < low ? low : v > high ? high : v;
}

// trunc(v) limited to low..high; NaN gives low. Converting an out-of-range
// float to an integer is undefined, so the limits apply first.
kw_int32 truncClamped(float v, kw_int32 low, kw_int32 high)
{
    if (!(v > static_cast<float>(low)))
        return low;
    if (v >= static_cast<float>(high))
        return high;
    return static_cast<kw_int32>(v);
}

} // namespace

// ---------------------------------------------------------------------------
// Clipboard

EnvelopeEditor::ClipBoard::ClipBoard() : envelope(nullptr) {}

EnvelopeEditor::ClipBoard::~ClipBoard()
{
    delete envelope;
}

// The record is allocated at the first copy and reused by later ones; until then the clipboard
// counts as empty.
void EnvelopeEditor::ClipBoard::makeCopy(const TEnvelope& source)
{
    if (envelope == nullptr)
        envelope = new TEnvelope;
    std::memcpy(envelope, &source, sizeof(TEnvelope));
}

void EnvelopeEditor::ClipBoard::paste(TEnvelope& destination) const
{
    if (envelope != nullptr)
        std::memcpy(&destination, envelope, sizeof(TEnvelope));
}

// One clipboard serves all editors, which lets a copy travel from one editor to another.
EnvelopeEditor::ClipBoard* EnvelopeEditor::getClipBoard()
{
    return KwSingleton<ClipBoard>::getInstance();
}

// ---------------------------------------------------------------------------
// Life cycle

EnvelopeEditor::EnvelopeEditor()
    : attached(),
      envelopeType(EnvelopeTypeVolume),
      selectionDragging(false),
      selectionIndex(-1),
      beforeSnapshot(nullptr),
      undoStack(nullptr),
      undoHistory(new UndoHistory<EnvelopeRef, EnvelopeUndoStackEntry>(UndoHistorySize))
{
}

// The current stack is deleted on its own because undoHistory holds only those of envelopes that
// aren't being edited.
EnvelopeEditor::~EnvelopeEditor()
{
    delete undoHistory;
    delete undoStack;
    delete beforeSnapshot;
}

// A null module or a negative index attaches nothing, and the undo stack then stays where it is.
// Attaching the same envelope again keeps the selection; a different one drops it, since the index
// would name a point of the old envelope.
void EnvelopeEditor::attachEnvelope(XModule* newModule, kw_int32 list, kw_int32 index)
{
    EnvelopeRef next;
    if (newModule != nullptr && index >= 0) {
        next.module = newModule;
        next.list = list;
        next.index = index;
    }
    if (!(next == attached))
        selectionIndex = -1;

    if (!next.isNone()) {
        if (undoStack == nullptr) {
            undoStack = new KwUndoStack<EnvelopeUndoStackEntry>(UndoStackSize);
        } else {
            KwUndoStack<EnvelopeUndoStackEntry>* old = undoStack;
            // Both conditions are needed: a stack whose steps have all been undone also has
            // curIndex -1, but its topIndex is above 0 and its steps can still be redone.
            if (old->curIndex == -1 && old->topIndex == 0) {
                // A stack that never held a step is not worth a history slot.
                delete old;
                old = nullptr;
            }
            undoStack = undoHistory->getUndoStack(next, attached, old);
            if (undoStack == nullptr)
                undoStack = new KwUndoStack<EnvelopeUndoStackEntry>(UndoStackSize);
        }
    }

    // Changed only now, because the history call above needs the old reference to file the old
    // stack under. The listener comes last and so finds the new envelope and stack in place.
    attached = next;
    module = newModule;
    notifyListener(NotifyObjectAttached);
}

// Resolved through the module at each call, so the editor keeps no pointer into the module's data
// between edits.
TEnvelope* EnvelopeEditor::getEnvelope() const
{
    if (attached.isNone())
        return nullptr;
    return attached.module->getEnvelope(attached.list, static_cast<zp_uint32>(attached.index));
}

// Drops the steps of all envelopes. A stack is made anew only where one existed; before the first
// attachment it stays null.
void EnvelopeEditor::reset()
{
    delete undoHistory;
    undoHistory = new UndoHistory<EnvelopeRef, EnvelopeUndoStackEntry>(UndoHistorySize);
    if (undoStack != nullptr) {
        delete undoStack;
        undoStack = new KwUndoStack<EnvelopeUndoStackEntry>(UndoStackSize);
    }
}

// The steps of the attached envelope are in undoStack and not in the history, so both places have
// to be cleared.
void EnvelopeEditor::forgetUndoSteps(const EnvelopeRef& changed)
{
    undoHistory->forget(changed);
    if (undoStack == nullptr || !(changed == attached))
        return;
    delete undoStack;
    undoStack = new KwUndoStack<EnvelopeUndoStackEntry>(UndoStackSize);
}

// ---------------------------------------------------------------------------
// Queries

bool EnvelopeEditor::isEmptyEnvelope() const
{
    const TEnvelope* envelope = getEnvelope();
    return envelope == nullptr || envelope->num == 0;
}

bool EnvelopeEditor::canCopy() const
{
    const TEnvelope* envelope = getEnvelope();
    return envelope != nullptr && envelope->num > 1;
}

// Searches all points instead of trusting the last one to have the largest x; -1 means there are
// no points.
kw_int32 EnvelopeEditor::getHorizontalExtent() const
{
    const TEnvelope* envelope = getEnvelope();
    if (envelope == nullptr || envelope->num == 0)
        return -1;
    kw_int32 extent = 0;
    for (kw_int32 i = 0; i < envelope->num; i++)
        if (envelope->env[i][0] > extent)
            extent = envelope->env[i][0];
    return extent;
}

bool EnvelopeEditor::isEnvelopeEnabled() const
{
    const TEnvelope* envelope = getEnvelope();
    return envelope != nullptr && (envelope->type & TypeEnabled) != 0;
}

bool EnvelopeEditor::isSustainEnabled() const
{
    const TEnvelope* envelope = getEnvelope();
    return envelope != nullptr && (envelope->type & TypeSustain) != 0;
}

bool EnvelopeEditor::isLoopEnabled() const
{
    const TEnvelope* envelope = getEnvelope();
    return envelope != nullptr && (envelope->type & TypeLoop) != 0;
}

kw_int32 EnvelopeEditor::getSustainPtIndex() const
{
    const TEnvelope* envelope = getEnvelope();
    return envelope != nullptr ? envelope->sustain : 0;
}

kw_int32 EnvelopeEditor::getLoopStartPtIndex() const
{
    const TEnvelope* envelope = getEnvelope();
    return envelope != nullptr ? envelope->loops : 0;
}

kw_int32 EnvelopeEditor::getLoopEndPtIndex() const
{
    const TEnvelope* envelope = getEnvelope();
    return envelope != nullptr ? envelope->loope : 0;
}

bool EnvelopeEditor::canUndo() const
{
    const TEnvelope* envelope = getEnvelope();
    return envelope != nullptr && undoStack != nullptr && undoStack->curIndex != -1;
}

// topIndex names the newest state and curIndex the one undo would bring back. After a single edit
// they are 1 and 0, and 1 == 0 + 1 means there is nothing to redo.
bool EnvelopeEditor::canRedo() const
{
    const TEnvelope* envelope = getEnvelope();
    return envelope != nullptr && undoStack != nullptr && undoStack->topIndex != undoStack->curIndex + 1;
}

// ---------------------------------------------------------------------------
// Undo

void EnvelopeEditor::prepareUndo()
{
    TEnvelope* const envelope = getEnvelope();
    if (envelope == nullptr)
        return;
    // There is only one pending snapshot, so a second prepareUndo before finishUndo replaces the
    // first and the step then begins at the later state.
    delete beforeSnapshot;
    beforeSnapshot = new EnvelopeUndoStackEntry(*envelope, nullptr);
}

// Compares the envelope with the snapshot from prepareUndo. An edit that changed nothing, such as
// a step beyond the last point, leaves neither an undo step nor a notification, so callers needn't
// test for that themselves.
void EnvelopeEditor::finishUndo()
{
    TEnvelope* const envelope = getEnvelope();
    if (envelope == nullptr || beforeSnapshot == nullptr)
        return;
    const EnvelopeUndoStackEntry after(*envelope, nullptr);
    if (after == *beforeSnapshot)
        return;
    if (undoStack != nullptr) {
        undoStack->Push(*beforeSnapshot);
        undoStack->Push(after);
        // The current index names the state before the edit, the top the
        // state after it; the next edit's before-state replaces the latter.
        if (undoStack->curIndex != -1)
            undoStack->curIndex--;
    }
    notifyListener(NotifyContentChanged);
}

// Writes a snapshot back without recording a new step, which would disturb the stack being walked.
// Callers have made sure that an envelope is attached.
void EnvelopeEditor::revoke(const EnvelopeUndoStackEntry* entry)
{
    entry->GetEnvelope(*getEnvelope());
    notifyListener(NotifyEnvelopeRestored);
    notifyListener(NotifyContentChanged);
}

void EnvelopeEditor::undo()
{
    TEnvelope* const envelope = getEnvelope();
    if (envelope == nullptr || undoStack == nullptr)
        return;
    const EnvelopeUndoStackEntry* entry = undoStack->Pop();
    if (entry != nullptr)
        revoke(entry);
}

void EnvelopeEditor::redo()
{
    TEnvelope* const envelope = getEnvelope();
    if (envelope == nullptr || undoStack == nullptr)
        return;
    const EnvelopeUndoStackEntry* entry = undoStack->Advance();
    if (entry != nullptr)
        revoke(entry);
}

// ---------------------------------------------------------------------------
// Points

void EnvelopeEditor::addPoint()
{
    TEnvelope* const envelope = getEnvelope();
    if (envelope == nullptr || envelope->num >= MaxPoints)
        return;
    prepareUndo();
    TEnvelope& e = *envelope;
    const kw_int32 num = e.num;
    if (num == 0) {
        pointX(e, 0) = 0;
        pointY(e, 0) = 128;
        pointX(e, 1) = 10;
        pointY(e, 1) = 128;
        e.num = 2;
    } else if (selectionIndex < 0 || selectionIndex >= num - 1) {
        // x stops at the top of its field instead of wrapping below the
        // points before it.
        pointX(e, num) = static_cast<zp_uword>(clampInt(pointX(e, num - 1) + 10, 0, MaxX));
        pointY(e, num) = pointY(e, num - 1);
        e.num = static_cast<zp_ubyte>(num + 1);
    } else {
        // Inserts halfway to the next point: (10, 100) and (20, 200) give (15, 150). Loop and
        // sustain indices above the selection move up by one, so they keep naming the same points.
        const kw_int32 s = selectionIndex;
        const zp_uword x = static_cast<zp_uword>((pointX(e, s) + pointX(e, s + 1)) / 2);
        const zp_uword y = static_cast<zp_uword>((pointY(e, s) + pointY(e, s + 1)) / 2);
        for (zp_ubyte* index : {&e.loops, &e.loope, &e.sustain})
            if (*index > s)
                (*index)++;
        // Runs from the end downwards, so that each point is moved before its slot is overwritten.
        for (kw_int32 i = num; i > s + 1; i--) {
            pointX(e, i) = pointX(e, i - 1);
            pointY(e, i) = pointY(e, i - 1);
        }
        pointX(e, s + 1) = x;
        pointY(e, s + 1) = y;
        e.num = static_cast<zp_ubyte>(num + 1);
        selectionIndex = s + 1;
    }
    finishUndo();
}

// Refuses below three points, so a deletion always leaves at least two. The selection stays at its
// index, which now names the following point, or moves to the new last one.
void EnvelopeEditor::deletePoint()
{
    TEnvelope* const envelope = getEnvelope();
    // A stale selection (beyond the points) deletes nothing.
    if (envelope == nullptr || envelope->num < 3 || selectionIndex < 0 || selectionIndex >= envelope->num)
        return;
    prepareUndo();
    TEnvelope& e = *envelope;
    const kw_int32 s = selectionIndex;
    for (kw_int32 i = s; i < e.num - 1; i++) {
        pointX(e, i) = pointX(e, i + 1);
        pointY(e, i) = pointY(e, i + 1);
    }
    e.num--;
    // An index above the deleted point follows its point down. One that named the deleted point
    // passes to its successor, or to the new last point: with 4 points, deleting point 3 turns a
    // sustain of 3 into 2.
    for (zp_ubyte* index : {&e.loops, &e.loope, &e.sustain}) {
        if (*index > s)
            (*index)--;
        if (*index >= e.num)
            *index = static_cast<zp_ubyte>(e.num - 1);
    }
    if (selectionIndex >= e.num)
        selectionIndex = e.num - 1;
    finishUndo();
}

// Records no undo step and notifies nobody, so the many moves of a drag become one step between
// startSelectionDragging and endSelectionDragging. The first point is held at x 0.
void EnvelopeEditor::setEnvelopePoint(kw_int32 index, kw_int32 x, kw_int32 y)
{
    TEnvelope* const envelope = getEnvelope();
    if (envelope == nullptr || envelope->num == 0 || index < 0 || index >= envelope->num)
        return;
    TEnvelope& e = *envelope;
    if (index == 0) {
        x = 0;
    } else {
        // Keeps x strictly between the neighbours where there is room: between 10 and 20, a wanted
        // 5 becomes 11 and 25 becomes 19. With both neighbours on 10 it goes to 11, then 9, and
        // the last test brings it back to 10.
        const kw_int32 previous = pointX(e, index - 1);
        if (x <= previous)
            x = previous + 1;
        if (index < e.num - 1 && x >= pointX(e, index + 1))
            x = pointX(e, index + 1) - 1;
        // Neighbours without room between them (a scale below 100 % leaves
        // points on one x) keep the point on the previous x: an x running
        // backwards makes the player read the envelope past its end.
        if (x < previous)
            x = previous;
    }
    pointX(e, index) = static_cast<zp_uword>(clampInt(x, 0, MaxX));
    pointY(e, index) = static_cast<zp_uword>(clampInt(y, 0, MaxY));
}

// The snapshot is taken before the first move, so undo returns to the place where the drag began.
// An index of -1 starts nothing.
void EnvelopeEditor::startSelectionDragging(kw_int32 index)
{
    if (index == -1)
        return;
    prepareUndo();
    selectionDragging = true;
    selectionIndex = index;
}

void EnvelopeEditor::endSelectionDragging()
{
    if (!selectionDragging)
        return;
    selectionDragging = false;
    finishUndo();
}

// ---------------------------------------------------------------------------
// Sustain and loop

void EnvelopeEditor::selectPreviousSustainPoint()
{
    TEnvelope* const envelope = getEnvelope();
    if (envelope == nullptr)
        return;
    prepareUndo();
    if (envelope->sustain > 0)
        envelope->sustain--;
    finishUndo();
}

void EnvelopeEditor::selectNextSustainPoint()
{
    TEnvelope* const envelope = getEnvelope();
    if (envelope == nullptr)
        return;
    prepareUndo();
    // num - 1 is computed as a signed int, so for an empty envelope it is -1 and the index stays
    // put.
    if (envelope->sustain < envelope->num - 1)
        envelope->sustain++;
    finishUndo();
}

void EnvelopeEditor::selectPreviousLoopStartPoint()
{
    TEnvelope* const envelope = getEnvelope();
    if (envelope == nullptr)
        return;
    prepareUndo();
    if (envelope->loops > 0)
        envelope->loops--;
    // The loop start may not lie behind the loop end. If it still does after the step, it is
    // pulled to the end; the end itself never moves here.
    if (envelope->loope < envelope->loops)
        envelope->loops = envelope->loope;
    finishUndo();
}

void EnvelopeEditor::selectNextLoopStartPoint()
{
    TEnvelope* const envelope = getEnvelope();
    if (envelope == nullptr)
        return;
    prepareUndo();
    if (envelope->loops < envelope->num - 1)
        envelope->loops++;
    // With start and end both on point 3, the start goes to 4 and straight back to 3, so no undo
    // step is made.
    if (envelope->loope < envelope->loops)
        envelope->loops = envelope->loope;
    finishUndo();
}

void EnvelopeEditor::selectPreviousLoopEndPoint()
{
    TEnvelope* const envelope = getEnvelope();
    if (envelope == nullptr)
        return;
    prepareUndo();
    if (envelope->loope > 0)
        envelope->loope--;
    // The mirror case: the end gives way and stops at the loop start, which stays as it is.
    if (envelope->loope < envelope->loops)
        envelope->loope = envelope->loops;
    finishUndo();
}

void EnvelopeEditor::selectNextLoopEndPoint()
{
    TEnvelope* const envelope = getEnvelope();
    if (envelope == nullptr)
        return;
    prepareUndo();
    if (envelope->loope < envelope->num - 1)
        envelope->loope++;
    if (envelope->loope < envelope->loops)
        envelope->loope = envelope->loops;
    finishUndo();
}

// Only the given bit changes, the other type bits are kept. Setting a bit to the state it already
// has leaves no undo step.
void EnvelopeEditor::switchTypeBit(kw_uint8 bit, bool enable)
{
    TEnvelope* const envelope = getEnvelope();
    if (envelope == nullptr)
        return;
    prepareUndo();
    envelope->type = static_cast<zp_ubyte>(envelope->type & ~bit);
    if (enable)
        envelope->type = static_cast<zp_ubyte>(envelope->type | bit);
    finishUndo();
}

void EnvelopeEditor::enableEnvelope(bool enable)
{
    switchTypeBit(TypeEnabled, enable);
}

void EnvelopeEditor::enableSustain(bool enable)
{
    switchTypeBit(TypeSustain, enable);
}

void EnvelopeEditor::enableLoop(bool enable)
{
    switchTypeBit(TypeLoop, enable);
}

// ---------------------------------------------------------------------------
// Scaling

void EnvelopeEditor::tool_xScaleEnvelope(const FilterParameters* parameters)
{
    TEnvelope* const envelope = getEnvelope();
    if (envelope == nullptr)
        return;
    // Missing parameters count as factor 0, which moves every point to x 0. Otherwise fractions
    // are cut off: 15 at 0.5 becomes 7.
    const float factor = parameters != nullptr ? parameters->getFloat(0) : 0.0f;
    prepareUndo();
    // Points may come to share an x below 100 %; the player takes such a
    // segment as one tick long. Above the field's top x stops at 65535.
    for (kw_int32 i = 0; i < envelope->num; i++)
        pointX(*envelope, i) =
            static_cast<zp_uword>(truncClamped(static_cast<float>(pointX(*envelope, i)) * factor, 0, MaxX));
    finishUndo();
}

void EnvelopeEditor::tool_yScaleEnvelope(const FilterParameters* parameters)
{
    TEnvelope* const envelope = getEnvelope();
    if (envelope == nullptr)
        return;
    const float factor = parameters != nullptr ? parameters->getFloat(0) : 0.0f;
    prepareUndo();
    for (kw_int32 i = 0; i < envelope->num; i++) {
        const kw_int32 y = pointY(*envelope, i);
        if (envelopeType == EnvelopeTypeVolume) {
            pointY(*envelope, i) = static_cast<zp_uword>(truncClamped(static_cast<float>(y) * factor, 0, MaxY));
        } else if (envelopeType == EnvelopeTypePanning) {
            // Around the centre: trunc of the offset, then back on the scale.
            const float offset = static_cast<float>(y - 128) * factor;
            // At factor 0.5 a y of 192 has the offset 32 and becomes 160, and 64 becomes 96. The
            // lower limit of -129 lies just below the scale, and the next clamp turns the
            // resulting -1 into 0.
            const kw_int32 moved = truncClamped(offset, -128 - 1, MaxY);
            pointY(*envelope, i) = static_cast<zp_uword>(clampInt(128 + moved, 0, MaxY));
        }
    }
    finishUndo();
}

// ---------------------------------------------------------------------------
// Clipboard and pasting

void EnvelopeEditor::makeCopy()
{
    TEnvelope* const envelope = getEnvelope();
    // canCopy also rules out a missing envelope, so the pointer may be followed here.
    if (canCopy())
        getClipBoard()->makeCopy(*envelope);
}

// Needed after pasting, which can leave fewer points: a selection of 5 in an envelope that now has
// 3 points is dropped.
void EnvelopeEditor::dropStaleSelection()
{
    const TEnvelope* envelope = getEnvelope();
    if (envelope != nullptr && selectionIndex >= envelope->num)
        selectionIndex = -1;
}

void EnvelopeEditor::pasteCopy()
{
    TEnvelope* const envelope = getEnvelope();
    if (envelope == nullptr)
        return;
    ClipBoard* clipBoard = getClipBoard();
    if (clipBoard->isEmpty())
        return;
    prepareUndo();
    // Replaces the whole record, including the type bits and the sustain and loop indices, not
    // just the points.
    clipBoard->paste(*envelope);
    dropStaleSelection();
    finishUndo();
}

void EnvelopeEditor::pasteOther(const TEnvelope& source)
{
    TEnvelope* const envelope = getEnvelope();
    if (envelope == nullptr)
        return;
    prepareUndo();
    // The source may be the attached envelope itself, and memcpy must not be given overlapping
    // memory. Nothing differs then, so finishUndo records no step.
    if (&source != envelope)
        std::memcpy(envelope, &source, sizeof(TEnvelope));
    dropStaleSelection();
    finishUndo();
}
