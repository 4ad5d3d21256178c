// The editing model behind the pattern grid, one per document: the attached
// pattern, the cursor, the block selection, the note-entry settings, the 20
// effect macros and a per-pattern undo history. Every edit of a pattern goes
// through it.
//
// Undo: every undoable edit runs prepareUndo, the change and finishUndo; a
// step is kept only when the pattern differs afterwards. Listeners hear 5
// before each snapshot (store the view state with setUndoUserData), 3 when
// an edit changed the pattern, 6 then 3 after an undo or redo, and 10 and 11
// around every operation that reallocates the cells the player reads.
#pragma once

#include "core/KwString.h"
#include "core/KwUndoStack.h"
#include "document/EditorBase.h"
#include "document/UndoHistory.h"
#include "document/UndoStackEntry.h"
#include "pattern/PatternEditorTools.h"

struct TXMPattern;

class PatternEditor : public EditorBase
{
public:
    typedef PatternEditorTools::Position Position;

    static constexpr kw_int32 UndoStackSize = 32;
    static constexpr kw_int32 UndoHistorySize = 8;
    static constexpr kw_int32 NumEffectMacros = 20;

    // The kind of an edit step; a resize joins the resize step before it.
    enum LastChanges
    {
        LastChangeNone = 0,
        LastChangeSlotChange = 1,
        LastChangeInsertNote = 2,
        LastChangeInsertLine = 3,
        LastChangeDeleteNote = 4,
        LastChangeDeleteLine = 5,
        LastChangeDeleteNoteVolumeAndEffect = 6,
        LastChangeDeleteVolumeAndEffect = 7,
        LastChangeDeleteEffect = 8,
        LastChangeWriteMacro = 9,
        LastChangeCut = 10,
        LastChangePaste = 11,
        LastChangeDeleteSelection = 12,
        LastChangeExpandPattern = 13,
        LastChangeShrinkPattern = 14,
        LastChangeResizePattern = 15,
        LastChangeLoadXPattern = 16,
        LastChangeLoadXTrack = 17,
        LastChangeInsRemapTrack = 18,
        LastChangeInsRemapPattern = 19,
        LastChangeInsRemapSelection = 20,
        LastChangeNoteTransposeTrack = 21,
        LastChangeNoteTransposePattern = 22,
        LastChangeNoteTransposeSelection = 23,
        LastChangeNoteInterpolate = 24,
        LastChangeSplitTrack = 25,
        LastChangeSwapChannels = 26,
        LastChangeScaleVolume = 27,
        LastChangeZeroOperandsTrack = 28,
        LastChangeZeroOperandsPattern = 29,
        LastChangeZeroOperandsSelection = 30,
        LastChangeFillOperandsTrack = 31,
        LastChangeFillOperandsPattern = 32,
        LastChangeFillOperandsSelection = 33,
        LastChangeRelocateCommandsTrack = 34,
        LastChangeRelocateCommandsPattern = 35,
        LastChangeRelocateCommandsSelection = 36
    };

    enum NibbleTypes
    {
        NibbleTypeLow = 0,
        NibbleTypeHigh = 1,
        NibbleTypeBoth = 2
    };

    enum ClipBoardTypes
    {
        ClipBoardTypeSelection = 0,
        ClipBoardTypeTrack = 1,
        ClipBoardTypePattern = 2,
        ClipBoardTypeLAST = 3
    };

    // Told after every cell write, so that the caller moves the cursor on.
    class PatternAdvanceInterface
    {
    public:
        virtual ~PatternAdvanceInterface() {}
        virtual void advance() = 0;
    };

    // The two corners the user set, in any order, and a copy of them that the
    // grid keeps while the mouse drags.
    struct Selection
    {
        bool copyValid;
        Position start;
        Position end;
        Position startCopy;
        Position endCopy;

        Selection() { reset(); }
        void reset();
        void backup();
        void restore();
    };

    // A copied block with its exact shape: it starts and ends at inner
    // columns, and a paste puts back only the parts that were copied. Three
    // process-wide instances (block, track, pattern), shared by every
    // document, never deleted.
    class ClipBoard
    {
    public:
        static ClipBoard* getInstance(ClipBoardTypes type);

        ClipBoard();
        ~ClipBoard();
        ClipBoard(const ClipBoard&) = delete;
        ClipBoard& operator=(const ClipBoard&) = delete;

        // Copies the block between the corners (with cut, clears what was
        // copied). An invalid block leaves the clipboard as it was.
        void makeCopy(TXMPattern& pattern, const Position& a, const Position& b, bool cut = false);
        // Writes the block with its first corner at (channel, row); what falls
        // outside the pattern, or beyond `channels` (-1: the pattern's), is
        // left out.
        void paste(TXMPattern& pattern, kw_int32 channel, kw_int32 row, bool transparent = false,
                   kw_int32 channels = -1);

        bool isEmpty() const { return buffer == nullptr; }
        kw_int32 getNumChannels() const { return selectionWidth; }
        kw_int32 getNumRows() const { return selectionHeight; }
        const Position& getSelectionStart() const { return selectionStart; }
        const Position& getSelectionEnd() const { return selectionEnd; }
        const kw_uint8* getBuffer() const { return buffer; }

        static ClipBoard* instances[ClipBoardTypeLAST];

    private:
        // The inner columns copied in one channel of the block.
        void columnRange(kw_int32 channelIndex, kw_int32& from, kw_int32& to) const;

        kw_uint8* buffer;
        Position selectionStart;
        Position selectionEnd;
        kw_int32 selectionWidth;
        kw_int32 selectionHeight;
    };

    PatternEditor();
    ~PatternEditor() override;

    // --- Attaching, state ----------------------------------------------------

    // Makes the pattern and module current, switching the undo stack through
    // the history; nothing when both are attached already. Sends 1.
    void attachPattern(TXMPattern* pattern, XModule* module);
    TXMPattern* getPattern() const { return pattern; }
    // Forgets the selection and every undo step. Sends nothing.
    void reset();

    // The channels the grid shows: the override when set, else the pattern's.
    kw_int32 getNumChannels() const;
    void setNumVisibleChannels(kw_int32 channels) { numVisibleChannels = channels; }
    kw_int32 getNumRows() const;

    const Position& getCursor() const { return cursor; }
    void setCursor(const Position& position) { cursor = position; }
    void setCursorChannel(kw_int32 channel) { cursor.channel = channel; }
    void setCursorRow(kw_int32 row) { cursor.row = row; }
    void setCursorInner(kw_int32 inner) { cursor.inner = inner; }

    Selection& getSelection() { return selection; }
    const Selection& getSelection() const { return selection; }
    void setSelectionStart(const Position& position) { selection.start = position; }
    void setSelectionEnd(const Position& position) { selection.end = position; }
    void resetSelection() { selection.reset(); }
    void selectAll();
    void selectChannel(kw_int32 channel);
    bool hasValidSelection() const;

    bool getAutoResize() const { return autoResize; }
    void setAutoResize(bool on) { autoResize = on; }
    kw_int32 getCurrentInstrument() const { return currentInstrument; }
    void setCurrentInstrument(kw_int32 instrument) { currentInstrument = instrument; }
    bool getInstrumentEnabled() const { return instrumentEnabled; }
    void setInstrumentEnabled(bool on) { instrumentEnabled = on; }
    bool getInstrumentBackTrace() const { return instrumentBackTrace; }
    void setInstrumentBackTrace(bool on) { instrumentBackTrace = on; }
    kw_int32 getCurrentOctave() const { return currentOctave; }
    void setCurrentOctave(kw_int32 octave) { currentOctave = octave; }
    // -1 without cells, 0 while instrument writing is off, else the
    // instrument a note written at the cursor takes.
    kw_int32 getCurrentActiveInstrument() const;

    // Macros 0..9 hold volume-column commands, 10..19 effect-column commands,
    // in internal numbering; other indices change nothing.
    void getMacroOperands(kw_int32 index, kw_uint8& effect, kw_uint8& operand) const;
    void setMacroOperands(kw_int32 index, kw_uint8 effect, kw_uint8 operand);

    // --- Undo ----------------------------------------------------------------

    // The view state a listener stores on notification 5, kept with the
    // snapshot and given back on notification 6.
    const UndoStackEntry::UserData& getUndoUserData() const { return undoUserData; }
    void setUndoUserData(const void* data, kw_uint32 size) { undoUserData.set(data, size); }

    void prepareUndo();
    // True when the pattern changed since prepareUndo (a step was kept).
    bool finishUndo(LastChanges kind, bool coalesce = false);
    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;
    // A pattern changed by something that keeps no step of its own (the
    // song-wide tools) loses its steps: they would put the old cells back.
    void forgetUndoSteps(TXMPattern* changed);
    const KwUndoStack<PatternUndoStackEntry>* getUndoStack() const { return undoStack; }
    const UndoHistory<TXMPattern*, PatternUndoStackEntry>* getUndoHistory() const { return undoHistory; }

    LastChanges getLastChange() const { return lastChange; }
    // Set by the last step that changed anything.
    bool getLastOperationDidChangeRows() const { return lastOperationDidChangeRows; }
    bool getLastOperationDidChangeCursor() const { return lastOperationDidChangeCursor; }

    // --- Writes at the cursor ------------------------------------------------

    // 1..120 a note, 121 key-off (no instrument), 255 clears the note.
    bool writeNote(kw_int32 note, bool withUndo = false, PatternAdvanceInterface* advance = nullptr);
    bool writeInstrument(NibbleTypes nibble, kw_uint8 value, bool withUndo = false,
                         PatternAdvanceInterface* advance = nullptr);
    // A digit of the volume column in FT2 notation; 255 clears it.
    bool writeFT2Volume(NibbleTypes nibble, kw_uint8 value, bool withUndo = false,
                        PatternAdvanceInterface* advance = nullptr);
    // An FT2 effect character 0..35; 255 clears the effect column.
    bool writeEffectNumber(kw_uint8 value, bool withUndo = false, PatternAdvanceInterface* advance = nullptr);
    // A digit of the FT2 operand; 255 clears the effect column.
    bool writeEffectOperand(NibbleTypes nibble, kw_uint8 value, bool withUndo = false,
                            PatternAdvanceInterface* advance = nullptr);
    // An internal effect and operand into a slot; effect 0 is refused.
    bool writeEffect(kw_int32 slot, kw_uint8 effect, kw_uint8 operand, bool withUndo = false,
                     PatternAdvanceInterface* advance = nullptr);

    void deleteCursorSlotData(PatternAdvanceInterface* advance = nullptr);
    void deleteCursorSlotDataEntire(PatternAdvanceInterface* advance = nullptr);
    void deleteCursorSlotDataVolumeAndEffect(PatternAdvanceInterface* advance = nullptr);
    void deleteCursorSlotDataEffect(PatternAdvanceInterface* advance = nullptr);

    void storeMacroFromCursor(kw_int32 index);
    void writeMacroToCursor(kw_int32 index, PatternAdvanceInterface* advance = nullptr);

    void insertNote(kw_int32 channel, kw_int32 row);
    void insertLine(kw_int32 row);
    void deleteNote(kw_int32 channel, kw_int32 row);
    void deleteLine(kw_int32 row);

    // Live recording: no undo step, no notification. Channel and row -1 mean
    // the cursor's; order position -1 the attached pattern, else the
    // pattern at that position of the song.
    void writeDirectNote(kw_int32 note, kw_int32 channel = -1, kw_int32 row = -1, kw_int32 orderPosition = -1);
    void writeDirectEffect(kw_int32 slot, kw_uint8 effect, kw_uint8 operand, kw_int32 channel = -1,
                           kw_int32 row = -1, kw_int32 orderPosition = -1);

    // --- Length and files ------------------------------------------------------

    bool resizePattern(kw_int32 rows, bool withUndo = true);
    bool expandPattern();
    bool shrinkPattern();
    // Every cell byte becomes 0: no undo step, no notification.
    void clearPattern();

    bool loadExtendedPattern(const KwString& fileName);
    bool saveExtendedPattern(const KwString& fileName);
    // The cursor's channel.
    bool loadExtendedTrack(const KwString& fileName);
    bool saveExtendedTrack(const KwString& fileName);

    // --- Clipboards ------------------------------------------------------------

    void copy(ClipBoardTypes clipBoardType);
    bool cut(ClipBoardTypes clipBoardType);
    // At the cursor row and at `channel`, or the cursor channel for -1.
    bool paste(ClipBoardTypes clipBoardType, bool transparent = false, kw_int32 channel = -1);
    bool clearSelection();

    void copy(ClipBoard& clipBoard, const Position& a, const Position& b, bool cut = false);
    bool cut(ClipBoard& clipBoard);
    bool clearRange(const Position& a, const Position& b);

    // --- Block tools -----------------------------------------------------------

    kw_int32 noteTransposeSelectionCore(const PatternEditorTools::TransposeParameters& parameters, bool evaluate);
    kw_int32 noteTransposeTrackCore(const PatternEditorTools::TransposeParameters& parameters, bool evaluate);
    kw_int32 noteTransposePatternCore(const PatternEditorTools::TransposeParameters& parameters, bool evaluate);

    kw_int32 insRemapSelection(kw_int32 oldInstrument, kw_int32 newInstrument);
    kw_int32 insRemapTrack(kw_int32 oldInstrument, kw_int32 newInstrument);
    kw_int32 insRemapPattern(kw_int32 oldInstrument, kw_int32 newInstrument);

    kw_int32 swapChannels(kw_int32 a, kw_int32 b);
    // 0 without a valid selection (when asked for one), -1 when the
    // selection spans channels, else the cells moved.
    kw_int32 splitTrack(kw_int32 channels, bool useSelection, bool noteOff);
    kw_int32 interpolateValuesInSelection();

    kw_int32 scaleVolume(const Position& a, const Position& b, float startScale, float endScale);
    kw_int32 scaleVolumePattern(float startScale, float endScale);
    kw_int32 scaleVolumeTrack(float startScale, float endScale);
    kw_int32 scaleVolumeSelection(float startScale, float endScale);

    // --- Effect-column tools ---------------------------------------------------

    kw_int32 relocateCommandsSelection(const PatternEditorTools::RelocateParameters& parameters, bool evaluate);
    kw_int32 relocateCommandsTrack(const PatternEditorTools::RelocateParameters& parameters, bool evaluate);
    kw_int32 relocateCommandsPattern(const PatternEditorTools::RelocateParameters& parameters, bool evaluate);
    kw_int32 fillOperandsSelection(const PatternEditorTools::OperandOptimizeParameters& parameters, bool evaluate);
    kw_int32 fillOperandsTrack(const PatternEditorTools::OperandOptimizeParameters& parameters, bool evaluate);
    kw_int32 fillOperandsPattern(const PatternEditorTools::OperandOptimizeParameters& parameters, bool evaluate);
    kw_int32 zeroOperandsSelection(const PatternEditorTools::OperandOptimizeParameters& parameters, bool evaluate);
    kw_int32 zeroOperandsTrack(const PatternEditorTools::OperandOptimizeParameters& parameters, bool evaluate);
    kw_int32 zeroOperandsPattern(const PatternEditorTools::OperandOptimizeParameters& parameters, bool evaluate);

private:
    bool hasCells() const;
    // The channels the tools may touch: the shown ones that the pattern has.
    kw_int32 channelLimit() const;
    // The corners with their channels kept inside channelLimit().
    void clampToChannels(Position& a, Position& b) const;
    // The selection, kept inside channelLimit().
    void getSelectionCorners(Position& a, Position& b) const;
    // The whole pattern, or the cursor's channel; false when the cursor's
    // channel lies outside.
    void getPatternCorners(Position& a, Position& b) const;
    bool getTrackCorners(Position& a, Position& b) const;

    // The snapshot of the pattern now, with the cursor and view state.
    PatternUndoStackEntry* takeSnapshot();
    bool revoke(const PatternUndoStackEntry* entry);

    // One step around a cell change at the cursor, by the cursor's inner
    // column or fixed parts; see the operations.
    void deleteAtCursor(kw_int32 from, kw_int32 to, LastChanges kind, PatternAdvanceInterface* advance);

    // The bracket of a tool: prepareUndo, the operation, finishUndo.
    template<class Operation>
    kw_int32 undoable(LastChanges kind, Operation operation);

    TXMPattern* pattern;
    Position cursor;
    Selection selection;
    kw_int32 numVisibleChannels;
    bool autoResize;
    kw_int32 currentInstrument;
    bool instrumentEnabled;
    bool instrumentBackTrace;
    kw_int32 currentOctave;
    UndoStackEntry::UserData undoUserData;
    PatternUndoStackEntry* before;
    KwUndoStack<PatternUndoStackEntry>* undoStack;
    UndoHistory<TXMPattern*, PatternUndoStackEntry>* undoHistory;
    LastChanges lastChange;
    bool lastOperationDidChangeRows;
    bool lastOperationDidChangeCursor;
    kw_uint8 effectMacros[NumEffectMacros][2];
};

template<class Operation>
kw_int32 PatternEditor::undoable(LastChanges kind, Operation operation)
{
    if (!hasCells())
        return 0;
    prepareUndo();
    PatternEditorTools tools(pattern);
    const kw_int32 result = operation(tools);
    finishUndo(kind);
    return result;
}
