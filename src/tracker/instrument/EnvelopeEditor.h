// The envelope editing model behind the instruments section's envelope view.
// It edits the attached volume or panning envelope of the module in place:
// the selected point, adding, deleting and dragging points, stepping the
// sustain and loop points, the three switches, scaling along x and y, and
// one clipboard shared by every document. Every edit runs inside
// prepareUndo / finishUndo, which push a step and send NotifyContentChanged
// only when the envelope really changed. The undo stack follows the
// envelope: the stacks of the last few envelopes left are kept in a history
// and come back when the envelope is attached again.
//
// The editor keeps the envelope as a list and an index of the module and
// looks it up whenever it reads or writes: the module's envelope lists move
// when they grow (a new instrument may add an envelope), so an address kept
// across an event would point into freed memory.
//
// The player reads the envelope while it is edited; edits write single
// fields in place and never need the player paused.
#pragma once

#include "core/KwUndoStack.h"
#include "document/EditorBase.h"
#include "document/UndoHistory.h"
#include "document/UndoStackEntry.h"

class FilterParameters;
class XModule;
struct TEnvelope;

class EnvelopeEditor : public EditorBase
{
public:
    static constexpr kw_int32 UndoStackSize = 32;
    static constexpr kw_int32 UndoHistorySize = 8;
    // What the editor builds and what an undo step holds.
    static constexpr kw_int32 MaxPoints = 12;
    static constexpr kw_int32 MaxY = 256;
    static constexpr kw_int32 MaxX = 65535;

    enum EnvelopeTypes
    {
        EnvelopeTypeVolume = 0,
        EnvelopeTypePanning = 1
    };

    // Bits of TEnvelope::type the editor switches.
    enum TypeBits
    {
        TypeEnabled = 1,
        TypeSustain = 2,
        TypeLoop = 4
    };

    // One whole envelope record, process-wide (every document pastes what
    // any of them copied). The record is made on the first copy.
    class ClipBoard
    {
    public:
        ClipBoard();
        ~ClipBoard();

        ClipBoard(const ClipBoard&) = delete;
        ClipBoard& operator=(const ClipBoard&) = delete;

        void makeCopy(const TEnvelope& source);
        // Overwrites the envelope with the copy; nothing while empty.
        void paste(TEnvelope& destination) const;
        bool isEmpty() const { return envelope == nullptr; }

    private:
        TEnvelope* envelope;
    };

    static ClipBoard* getClipBoard();

    // Which envelope: a list of the module (XModule::EnvelopeLists) and the
    // position in it. It names the envelope's undo steps in the history too.
    struct EnvelopeRef
    {
        XModule* module = nullptr;
        kw_int32 list = -1;
        kw_int32 index = -1;

        bool operator==(const EnvelopeRef& o) const
        {
            return module == o.module && list == o.list && index == o.index;
        }
        bool isNone() const { return module == nullptr || index < 0; }
    };

    EnvelopeEditor();
    ~EnvelopeEditor() override;

    // Makes envelope `index` of a list of the module (or none: no module or
    // index -1) current, switching the undo stack through the history.
    // Detaching keeps the stack; the next attach files it under "none", so an
    // envelope detached and attached again starts with no steps.
    void attachEnvelope(XModule* module, kw_int32 list, kw_int32 index);
    void detachEnvelope() { attachEnvelope(nullptr, -1, -1); }
    // The attached envelope as the module holds it now; null without one, or
    // when its list no longer reaches the index. Not to be kept.
    TEnvelope* getEnvelope() const;
    const EnvelopeRef& getEnvelopeRef() const { return attached; }

    void setEnvelopeType(kw_int32 type) { envelopeType = type; }
    kw_int32 getEnvelopeType() const { return envelopeType; }

    // --- Queries (false, -1 or 0 without an envelope) -------------------------

    bool isEmptyEnvelope() const;
    bool canCopy() const;
    kw_int32 getHorizontalExtent() const;
    bool isEnvelopeEnabled() const;
    bool isSustainEnabled() const;
    bool isLoopEnabled() const;
    kw_int32 getSustainPtIndex() const;
    kw_int32 getLoopStartPtIndex() const;
    kw_int32 getLoopEndPtIndex() const;
    bool canUndo() const;
    bool canRedo() const;

    kw_int32 getSelectionIndex() const { return selectionIndex; }
    void setSelectionIndex(kw_int32 index) { selectionIndex = index; }
    bool isSelectionDragging() const { return selectionDragging; }

    // --- Edits ----------------------------------------------------------------

    void addPoint();
    void deletePoint();
    // Moves a point within its neighbours; the caller brackets it (a drag).
    void setEnvelopePoint(kw_int32 index, kw_int32 x, kw_int32 y);
    void startSelectionDragging(kw_int32 index);
    void endSelectionDragging();

    void selectPreviousSustainPoint();
    void selectNextSustainPoint();
    void selectPreviousLoopStartPoint();
    void selectNextLoopStartPoint();
    void selectPreviousLoopEndPoint();
    void selectNextLoopEndPoint();

    void enableEnvelope(bool enable);
    void enableSustain(bool enable);
    void enableLoop(bool enable);

    // Parameter 0, a float, is the factor (1.0 keeps the envelope).
    void tool_xScaleEnvelope(const FilterParameters* parameters);
    void tool_yScaleEnvelope(const FilterParameters* parameters);

    void makeCopy();
    void pasteCopy();
    void pasteOther(const TEnvelope& source);

    void undo();
    void redo();
    // Forgets every undo step, of this envelope and of the history.
    void reset();
    // An envelope whose points were replaced by something that keeps no step
    // of its own (an instrument loaded, copied or zapped over it) loses its
    // steps: they would put the old points back.
    void forgetUndoSteps(const EnvelopeRef& changed);

    void prepareUndo();
    void finishUndo();

    // For tests and the view: the undo stack of the attached envelope.
    const KwUndoStack<EnvelopeUndoStackEntry>* getUndoStack() const { return undoStack; }
    const UndoHistory<EnvelopeRef, EnvelopeUndoStackEntry>* getUndoHistory() const { return undoHistory; }

private:
    void revoke(const EnvelopeUndoStackEntry* entry);
    void switchTypeBit(kw_uint8 bit, bool enable);
    // A selection the envelope no longer has is dropped.
    void dropStaleSelection();

    EnvelopeRef attached;
    kw_int32 envelopeType;
    bool selectionDragging;
    kw_int32 selectionIndex;
    EnvelopeUndoStackEntry* beforeSnapshot;
    KwUndoStack<EnvelopeUndoStackEntry>* undoStack;
    UndoHistory<EnvelopeRef, EnvelopeUndoStackEntry>* undoHistory;
};
