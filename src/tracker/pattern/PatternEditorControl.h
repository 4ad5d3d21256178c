// The pattern grid of the main screen: the pattern attached to a
// PatternEditor shown as rows by channels, with a row-number column, one
// heading per channel, four scroll bars and a context menu. The grid owns
// the view (first visible row and channel), the column layout, the mute and
// record-channel flags and the key tables of both edit modes; the model
// owns the cursor and the selection, which the grid only moves.
//
// The class is split into files by concern: PatternEditorControl.cpp
// (state, layout, scrolling, model notifications), ...Paint.cpp,
// ...Input.cpp (mouse, menu, keys, focus), ...KeyBindings.cpp (the tables
// and their handlers), ...Entry.cpp (notes, digits, effects) and
// ...Transpose.cpp (the transposes with their warning box).
//
// It reports to its listener (control id 10000 on the main screen): the
// mute table as evContentUpdated, evChangesNotified when the model changed,
// and evEditorNotification with one of the Notifications codes, whose
// answer tells whether the listener placed the cursor itself.
#pragma once

#include "core/KwControl.h"
#include "core/KwEvent.h"
#include "dialogs/DialogResponder.h"
#include "document/EditorBase.h"
#include "pattern/PatternEditor.h"
#include "pattern/PatternEditorTools.h"
#include "pattern/PatternTools.h"
#include "shell/EditModes.h"
#include "shell/KwKeyBindings.h"

class KwContextMenu;
class KwDialogBase;
class KwFont;
class KwScrollbar;
class XModule;
struct TXMPattern;

class PatternEditorControl : public KwControl,
                             public EventListenerInterface,
                             public EditorBase::EditorNotificationListener,
                             public PatternEditor::PatternAdvanceInterface
{
public:
    typedef PatternEditorTools::Position Position;
    typedef void (PatternEditorControl::*KeyHandler)();
    typedef KwKeyBindings<KeyHandler> KeyTable;

    enum ScrollModes : kw_int32
    {
        ScrollModeToEnd = 0,
        ScrollModeToCenter = 1,
        ScrollModeAlwaysCentered = 2
    };

    // The codes of evEditorNotification sent to the listener.
    enum Notifications : kw_int32
    {
        NotifyRefreshDisplays = 0,   // step, octave or view after undo changed
        NotifyAboveFirstRow = 1,     // the cursor went up past row 0
        NotifyBelowLastRow = 2,      // down past the last row
        NotifyPageAboveFirstRow = 3, // the same from Page Up
        NotifyPageBelowLastRow = 4,  // and from Page Down
        NotifyAdvancedPastEnd = 5,   // an entry moved the cursor past the end
        NotifyCursorJumped = 6       // a key or a click moved the cursor
    };

    // Ids of the own controls and of the context menu's entries.
    enum
    {
        ScrollbarLeft = 0,
        ScrollbarRight = 1,
        ScrollbarTop = 2,
        ScrollbarBottom = 3,
        ContextMenuId = 4,

        MenuCut = 1,
        MenuCopy = 2,
        MenuPaste = 3,
        MenuMarkAll = 4,
        MenuUndo = 7,
        MenuRedo = 8,
        MenuMuteChannel = 100,
        MenuSoloChannel = 101,
        MenuUnmuteAll = 102,
        MenuMarkChannel = 103,
        MenuPorousPaste = 104,
        MenuSwapChannels = 105
    };

    static constexpr kw_int32 NumChannelFlags = 256;
    // The id of the warning box, shared by every tool dialog and warning.
    static constexpr kw_int32 WarningBoxId = 0x12345678;
    // Channels from this one on have no responding heading.
    static constexpr kw_int32 MaxHeadingChannels = 32;

    // The Yes of the note-transpose warning runs the transpose it holds.
    class TransposeHandlerResponder : public DialogResponder
    {
    public:
        typedef kw_int32 (PatternEditor::*Operation)(const PatternEditorTools::TransposeParameters&, bool);

        explicit TransposeHandlerResponder(PatternEditorControl& grid);

        kw_int32 ActionOkay(KwObject* sender) override;
        kw_int32 ActionCancel(KwObject* sender) override;

        void setRequest(const PatternEditorTools::TransposeParameters& p, Operation o)
        {
            parameters = p;
            operation = o;
        }

    private:
        PatternEditorControl& grid;
        PatternEditorTools::TransposeParameters parameters;
        Operation operation;
    };

    // The last argument is not used.
    PatternEditorControl(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
                         const KwSize& size, bool unused = false);
    ~PatternEditorControl() override;

    PatternEditorControl(const PatternEditorControl&) = delete;
    PatternEditorControl& operator=(const PatternEditorControl&) = delete;

    // --- The control (Input.cpp, Paint.cpp) ------------------------------------

    kw_int32 dispatchEvent(KwEvent* event) override;
    void paint(KwGraphicsAbstract* graphics) override;
    bool gainsFocus() const override { return true; }
    bool gainedFocusByMouse() const override { return capturedScrollbar == nullptr; }
    void setSize(const KwSize& size) override;
    void setLocation(const KwPoint& location) override;
    // The grid's scroll bars and context menu report here.
    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;
    void editorNotification(EditorBase* sender, EditorBase::EditorNotifications code) override;
    void advance() override;

    // --- Set-up --------------------------------------------------------------------

    void attachPatternEditor(PatternEditor* editor);
    PatternEditor* getPatternEditor() const { return patternEditor; }
    void setFont(KwFont* font);
    KwFont* getFont() const { return font; }
    void adjustExtents();
    void setNumVisibleChannels(kw_int32 channels);
    void switchEditMode(EditModes mode);
    EditModes getEditMode() const { return editMode; }
    KeyModifiers getSelectionModifier() const { return selectionModifier; }
    void setRecordMode(bool recording);
    // The model forgets selection and undo; no channel menu, not selecting.
    void reset();

    // --- Cursor and view -------------------------------------------------------------

    void setRow(kw_int32 row, bool assureVisible = true);
    void setChannel(kw_int32 channel, kw_int32 innerColumn);
    void advanceRow(bool assureVisible = true, bool repaint = true);
    kw_int32 getNextRecordingChannel(kw_int32 channel) const;
    void scrollCursorUp();
    void scrollCursorDown();
    void assureCursorVisible(bool rows = true, bool channels = true);
    void validate();
    void adjustScrollBarSizes();
    void adjustVerticalScrollBarPositions(kw_int32 firstRow);
    void adjustHorizontalScrollBarPositions(kw_int32 firstChannel);
    void setScrollbarPositions(kw_int32 firstRow, kw_int32 firstChannel);
    void adjustScrollBarPositionsAndSizes();
    kw_int32 getRowCountWidth() const;

    // --- Channels and selection ------------------------------------------------------

    void unmuteAll();
    void selectAll();
    void deselectAll();
    bool hasValidSelection() const;
    void markChannel(kw_int32 channel, bool toggle = true);
    bool isSoloChannel(kw_int32 channel) const;
    // Sends the mute table to the listener.
    void sendMuteTable();

    // --- Menu and headings (Input.cpp) -----------------------------------------------

    void invokeMenu(kw_int32 channel, const KwPoint& location);
    void executeMenuCommand(kw_int32 id);
    // The channel whose heading holds a point given relative to the cells'
    // corner, -1 for none.
    kw_int32 pointInChannelHeading(const KwPoint& cellPoint) const;

    // --- Keys (KeyBindings.cpp, Entry.cpp) -------------------------------------------

    bool executeBinding(const KeyTable* table, kw_uint16 key);
    void handleKeyDown(kw_uint16 keyCode, kw_uint16 scanCode, kw_uint16 character);
    void handleDeleteKey(kw_uint16 keyCode, kw_int32& value);
    // The note a scan code plays at the model's octave: 1..96, 121 for the
    // key-off keys, -1 for every other key.
    kw_int32 ScanCodeToNote(kw_int16 scanCode) const;
    const KeyTable* getKeyTable() const { return keyTable; }
    const KeyTable* getScanTable() const { return scanTable; }
    const KeyTable* getOwnKeyTable() const { return ownKeyTable; }
    const KeyTable* getFT2KeyTable() const { return ft2KeyTable; }
    const KeyTable* getFT2ScanTable() const { return ft2ScanTable; }

    // --- Transposes with their warning (Transpose.cpp) ---------------------------------

    // The notes transposed when it ran at once, 0 while the warning waits
    // for an answer (or when nothing moved), -1 without a responder.
    kw_int32 noteTransposeSelection(const PatternEditorTools::TransposeParameters& parameters);
    kw_int32 noteTransposePattern(const PatternEditorTools::TransposeParameters& parameters);
    kw_int32 noteTransposeTrack(const PatternEditorTools::TransposeParameters& parameters);
    void showNoteTransposeWarningMessageBox(kw_int32 count);
    KwDialogBase* getWarningBox() const { return messageBox; }

    // --- Listener ----------------------------------------------------------------------

    // evEditorNotification with the code; the listener's answer.
    kw_int32 notifyUpdate(kw_int32 code);

    // --- Properties the application sets from the settings and reads back -----------

    KwColor backgroundColor;
    bool showFocus;
    kw_int32 rowInsertAdd;
    kw_int32 spacing;
    kw_int32 highlightModulo1;
    kw_int32 highlightModulo2;
    bool highlightRow1;
    bool highlightRow2;
    bool hexCount;
    bool wrapAround;
    bool prospective;
    bool tabToNote;
    bool clickToCursor;
    bool multiChannelEdit;
    kw_int32 scrollMode;
    // 16.16 factor of the muted channels' cell colours.
    kw_int32 muteFade;
    char zeroEffectGlyph;
    // The order-list position whose pattern is edited (prospective rows).
    kw_int32 currentOrderIndex;
    // The play mark, -1 for none.
    kw_int32 songPositionOrder;
    kw_int32 songPositionRow;
    kw_uint8 muteChannels[NumChannelFlags];
    kw_uint8 recordChannels[NumChannelFlags];

    // --- View state, readable for tests and the application -----------------------

    kw_int32 getFirstVisibleRow() const { return firstVisibleRow; }
    kw_int32 getFirstVisibleChannel() const { return firstVisibleChannel; }
    void setFirstVisibleRow(kw_int32 row) { firstVisibleRow = row; }
    void setFirstVisibleChannel(kw_int32 channel) { firstVisibleChannel = channel; }
    kw_int32 getVisibleWidth() const { return visibleWidth; }
    kw_int32 getVisibleHeight() const { return visibleHeight; }
    kw_int32 getChannelWidth() const { return channelWidth; }
    kw_int32 getInnerColumnX(kw_int32 i) const { return innerColumnX[i]; }
    kw_int32 getInnerColumnWidth(kw_int32 i) const { return innerColumnWidth[i]; }
    kw_int32 getNumVisibleRows() const;
    kw_int32 getNumVisibleChannels() const;
    kw_int32 getMenuChannel() const { return menuChannel; }
    KwContextMenu* getContextMenu() const { return contextMenu; }
    KwScrollbar* getScrollbar(kw_int32 id) const;
    // The bar holding the mouse (a drag of it is under way), or null.
    KwScrollbar* getCapturedScrollbar() const { return capturedScrollbar; }
    const Position& getLastCopyPosition() const { return lastCopyPosition; }
    TransposeHandlerResponder* getTransposeResponder() const { return transposeHandlerResponder; }

    // --- Key handlers (KeyBindings.cpp) --------------------------------------------------

    void eventKeyDownBinding_LEFT();
    void eventKeyDownBinding_RIGHT();
    void eventKeyDownBinding_UP();
    void eventKeyDownBinding_DOWN();
    void eventKeyDownBinding_PRIOR();
    void eventKeyDownBinding_NEXT();
    void eventKeyDownBinding_HOME();
    void eventKeyDownBinding_END();
    void eventKeyDownBinding_FIRSTQUARTER();
    void eventKeyDownBinding_SECONDQUARTER();
    void eventKeyDownBinding_THIRDQUARTER();
    void eventKeyDownBinding_NextChannel();
    void eventKeyDownBinding_PreviousChannel();
    void eventKeyDownBinding_SC_Q();
    void eventKeyDownBinding_SC_W();
    void eventKeyDownBinding_SC_E();
    void eventKeyDownBinding_SC_R();
    void eventKeyDownBinding_SC_T();
    void eventKeyDownBinding_SC_Z();
    void eventKeyDownBinding_SC_U();
    void eventKeyDownBinding_SC_I();
    void eventKeyDownBinding_SC_A();
    void eventKeyDownBinding_SC_S();
    void eventKeyDownBinding_SC_D();
    void eventKeyDownBinding_SC_F();
    void eventKeyDownBinding_SC_G();
    void eventKeyDownBinding_SC_H();
    void eventKeyDownBinding_SC_J();
    void eventKeyDownBinding_SC_K();
    void eventKeyDownBinding_InsertNote();
    void eventKeyDownBinding_InsertLine();
    void eventKeyDownBinding_DeleteNoteSlot();
    void eventKeyDownBinding_DeleteLine();
    void eventKeyDownBinding_DeleteNote();
    void eventKeyDownBinding_DeleteNoteVolumeAndEffect();
    void eventKeyDownBinding_DeleteVolumeAndEffect();
    void eventKeyDownBinding_DeleteEffect();
    void eventKeyDownBinding_WriteMacro0();
    void eventKeyDownBinding_WriteMacro1();
    void eventKeyDownBinding_WriteMacro2();
    void eventKeyDownBinding_WriteMacro3();
    void eventKeyDownBinding_WriteMacro4();
    void eventKeyDownBinding_WriteMacro5();
    void eventKeyDownBinding_WriteMacro6();
    void eventKeyDownBinding_WriteMacro7();
    void eventKeyDownBinding_WriteMacro8();
    void eventKeyDownBinding_WriteMacro9();
    void eventKeyDownBinding_ReadMacro0();
    void eventKeyDownBinding_ReadMacro1();
    void eventKeyDownBinding_ReadMacro2();
    void eventKeyDownBinding_ReadMacro3();
    void eventKeyDownBinding_ReadMacro4();
    void eventKeyDownBinding_ReadMacro5();
    void eventKeyDownBinding_ReadMacro6();
    void eventKeyDownBinding_ReadMacro7();
    void eventKeyDownBinding_ReadMacro8();
    void eventKeyDownBinding_ReadMacro9();
    void eventKeyDownBinding_SC_IncreaseRowInsertAdd();
    void eventKeyDownBinding_SC_DecreaseRowInsertAdd();
    void eventKeyDownBinding_CopyTrack();
    void eventKeyDownBinding_CutTrack();
    void eventKeyDownBinding_PasteTrack();
    void eventKeyDownBinding_TransparentPasteTrack();
    void eventKeyDownBinding_CopyPattern();
    void eventKeyDownBinding_CutPattern();
    void eventKeyDownBinding_PastePattern();
    void eventKeyDownBinding_TransparentPastePattern();
    void eventKeyCharBinding_Undo();
    void eventKeyCharBinding_Redo();
    void eventKeyCharBinding_Cut();
    void eventKeyCharBinding_Copy();
    void eventKeyCharBinding_Paste();
    void eventKeyCharBinding_TransparentPaste();
    void eventKeyCharBinding_SelectAll();
    void eventKeyCharBinding_MuteChannel();
    void eventKeyCharBinding_InvertMuting();
    void eventKeyCharBinding_Interpolate();

private:
    // --- Layout and painting helpers ------------------------------------------------------

    void initKeyBindings();
    void createScrollbars();
    void deleteScrollbars();
    // Re-fits the context menu to the pattern font when that is wide enough.
    void fitContextMenu();
    bool hasPattern() const { return patternEditor != nullptr && pattern != nullptr; }
    kw_int32 numRows() const;
    kw_int32 numChannels() const;
    const Position& cursor() const { return patternEditor->getCursor(); }
    void repaint();
    void paintRows(KwGraphicsAbstract* g);
    void paintSeparators(KwGraphicsAbstract* g);

    // --- Input helpers (Input.cpp) ------------------------------------------------------

    // A screen point relative to the cells' corner.
    KwPoint toCellPoint(const KwPoint& p) const;
    kw_int32 innerColumnAt(kw_int32 u) const;
    bool offerToScrollbars(KwEvent* event, bool left);
    void handleLeftDown(const KwPoint& p);
    void handleLeftUp(const KwPoint& p);
    void handleRightDown(const KwPoint& p);
    void handleRightUp(const KwPoint& p);
    void handleLeftRepeat(const KwPoint& p);
    void dragStep(const KwPoint& p);
    void handleKeyPress(KwEvent* event);
    void handleKeyRelease(KwEvent* event);
    void handleScrollbarEvent(KwScrollbar* bar, KwEvent* event);
    void handleMenuClosed(KwEvent* event);
    void updateMenuStates();

    // --- Key helpers (KeyBindings.cpp) ----------------------------------------------------

    bool selectionModifierHeld() const;
    void jumpToChannel(kw_int32 k);
    void recordCopy();
    void writeMacro(kw_int32 index);
    void readMacro(kw_int32 index);
    void pasteTrack(bool porous);
    void pastePattern(bool porous);
    void copyOrCutTrack(bool cut);
    void copyOrCutPattern(bool cut);
    // Runs an edit of the model with its deferred-refresh flag set.
    template<class Edit>
    void deferred(Edit edit);

    kw_int32 noteTransposeWithWarning(const PatternEditorTools::TransposeParameters& parameters,
                                      TransposeHandlerResponder::Operation operation);

    // --- State (in the order of the model's description) ---------------------------------

    kw_int32 undoViewState[2];
    const KwColor* desktopColor;
    const KwColor* cursorLineColor;
    const KwColor* selectionColor;
    KwFont* font;
    KwScrollbar* topScrollbar;
    KwScrollbar* bottomScrollbar;
    KwScrollbar* leftScrollbar;
    KwScrollbar* rightScrollbar;

    KwScrollbar* capturedScrollbar;
    bool leftButtonOnScrollbar;
    bool rightButtonOnScrollbar;
    bool rightButtonHeld;
    Position pressedPosition;
    bool hasPressedPosition;
    bool selecting;
    bool selectionAnchorPending;
    bool repaintRequested;
    bool assureVisibleRequested;
    kw_int32 repeatCounter;
    bool mouseHandled;
    kw_int32 menuChannel;
    kw_int32 lastMenuChannel;
    kw_int32 headingClickMode;
    kw_int32 headingChannel;

    PatternEditor* patternEditor;
    XModule* module;
    TXMPattern* pattern;
    PatternTools patternTools;
    kw_int32 firstVisibleRow;
    kw_int32 firstVisibleChannel;
    kw_int32 visibleWidth;
    kw_int32 visibleHeight;
    kw_int32 channelWidth;
    kw_int32 innerColumnX[9];
    kw_int32 innerColumnWidth[8];
    Position lastCopyPosition;
    KwContextMenu* contextMenu;
    const KeyTable* keyTable;
    const KeyTable* scanTable;
    KeyTable* ownKeyTable;
    KeyTable* ownScanTable;
    KeyTable* ft2KeyTable;
    KeyTable* ft2ScanTable;
    EditModes editMode;
    KeyModifiers selectionModifier;
    KwDialogBase* messageBox;
    TransposeHandlerResponder* transposeHandlerResponder;
};

template<class Edit>
void PatternEditorControl::deferred(Edit edit)
{
    // The model's notification then only passes the change on; the key
    // press repaints once when it is done.
    PatternEditor* editor = patternEditor;
    editor->setDeferredRefresh(true);
    edit();
    editor->setDeferredRefresh(false);
}
