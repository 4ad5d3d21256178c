// The two key-binding tables, the program's own layout and the Fasttracker II
// one, and the key actions they lead to. Each action applies its guard
// first: the modal guard (nothing while a dialog or message box is up) or
// the editing guard (nothing while a text field is being edited). A refusing
// action still counts as the key's match. docs/keys.md is written from these
// tables; a new action needs its words in tools/keypage/ActionWords.cpp.
#include "shell/Tracker.h"

#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"
#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "core/KwAssert.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "core/KwUIConfig.h"
#include "controls/KwListBoxFileBrowser.h"
#include "disk/SectionDiskMenu.h"
#include "disk/SectionHDRecorder.h"
#include "disk/SectionOptimize.h"
#include "document/ModuleEditor.h"
#include "module/XModule.h"
#include "pattern/PatternEditor.h"
#include "pattern/PatternEditorControl.h"
#include "pattern/SectionAdvancedEdit.h"
#include "pattern/SectionTranspose.h"
#include "pattern/ToolInvokeHelper.h"
#include "playback/PlayerController.h"
#include "playback/PlayerLogic.h"
#include "playback/RecorderLogic.h"
#include "settings/SectionQuickOptions.h"
#include "settings/SectionSettings.h"
#include "shell/KwKeyBindings.h"
#include "shell/SectionSwitcher.h"
#include "shell/TabManager.h"
#include "shell/TrackerControlIDs.h"
#include "views/SectionAbout.h"
#include "views/ScopesControl.h"

namespace {

// A pointer to a Tracker member function with no arguments. An action therefore learns nothing
// from the call about the key that triggered it; the ones that need the key read lastKeyCode.
typedef Tracker::KeyHandler Action;

// One line of a key table: fill() copies these three values into a KwKeyBindings table, which
// executeBinding searches later.
struct Row
{
    // A Windows virtual-key code. For letters and digits that is the character code of the capital
    // letter or the digit, which is why the tables can write 'T' or '1'.
    kw_uint16 key;
    kw_uint32 modifiers;
    Action action;
};

// Modifier sets used by many rows. Any is for keys that are modifiers themselves: pressing the
// right Ctrl key already switches the Ctrl modifier on, so a row asking for no modifiers could not
// be relied on to match it.
const kw_uint32 CtrlShift = ModCtrl | ModShift;
const kw_uint32 CtrlAlt = ModCtrl | ModAlt;
const kw_uint32 Any = KwKeyBindings<Action>::anyModifier;

// The program's own layout. The same key may appear several times with different modifiers: S
// saves with Ctrl, saves under a new name with Ctrl+Shift and opens the samples with Ctrl+Alt.
// Function keys are written as an offset from F1, so VK_F1 + 8 is F9 and VK_F1 + 3 with Alt is
// Alt+F4.
const Row ownModeRows[] = {
    {'T', CtrlShift, &Tracker::eventKeyDownBinding_OpenTab},
    {'W', CtrlShift, &Tracker::eventKeyDownBinding_CloseTab},
    {VK_LEFT, CtrlShift, &Tracker::eventKeyDownBinding_SwitchToPreviousTab},
    {VK_RIGHT, CtrlShift, &Tracker::eventKeyDownBinding_SwitchToNextTab},
    {'1', CtrlShift, &Tracker::eventKeyDownBinding_SelectOctave1},
    {'2', CtrlShift, &Tracker::eventKeyDownBinding_SelectOctave2},
    {'3', CtrlShift, &Tracker::eventKeyDownBinding_SelectOctave3},
    {'4', CtrlShift, &Tracker::eventKeyDownBinding_SelectOctave4},
    {'5', CtrlShift, &Tracker::eventKeyDownBinding_SelectOctave5},
    {'6', CtrlShift, &Tracker::eventKeyDownBinding_SelectOctave6},
    {'7', CtrlShift, &Tracker::eventKeyDownBinding_SelectOctave7},
    {'8', CtrlShift, &Tracker::eventKeyDownBinding_SelectOctave8},
    {VK_RETURN, 0, &Tracker::eventKeyDownBinding_PlaySong},
    {VK_RETURN, ModCtrl, &Tracker::eventKeyDownBinding_PlayPattern},
    {VK_RETURN, ModShift, &Tracker::eventKeyDownBinding_PlayPosition},
    {VK_F1 + 8, ModShift, &Tracker::eventKeyDownBinding_PlayPattern},
    {VK_F1 + 9, ModShift, &Tracker::eventKeyDownBinding_PlayPatternFromFIRSTQUARTER},
    {VK_F1 + 10, ModShift, &Tracker::eventKeyDownBinding_PlayPatternFromSECONDQUARTER},
    {VK_F1 + 11, ModShift, &Tracker::eventKeyDownBinding_PlayPatternFromTHIRDQUARTER},
    {VK_SPACE, ModShift, &Tracker::eventKeyDownBinding_PlayRow},
    {VK_SPACE, ModAlt, &Tracker::eventKeyDownBinding_PlayTrace},
    {VK_ESCAPE, 0, &Tracker::eventKeyDownBinding_Stop},
    {VK_SPACE, 0, &Tracker::eventKeyDownBinding_Edit},
    {'U', ModShift, &Tracker::eventKeyDownBinding_UnmuteAll},
    {VK_F1 + 3, ModAlt, &Tracker::eventKeyDownBinding_ExitApplication},
    {'Q', ModCtrl, &Tracker::eventKeyDownBinding_ExitApplication},
    {'O', ModCtrl, &Tracker::eventKeyDownBinding_Open},
    {'S', ModCtrl, &Tracker::eventKeyDownBinding_Save},
    {'S', CtrlShift, &Tracker::eventKeyDownBinding_SaveAs},
    {'X', CtrlAlt, &Tracker::eventKeyDownBinding_InvokeMainScreen},
    {'I', CtrlAlt, &Tracker::eventKeyDownBinding_InvokeSectionInstruments},
    {'S', CtrlAlt, &Tracker::eventKeyDownBinding_InvokeSectionSamples},
    {'C', CtrlAlt, &Tracker::eventKeyDownBinding_InvokeSectionSettings},
    {'A', CtrlAlt, &Tracker::eventKeyDownBinding_InvokeSectionAdvancedEdit},
    {'D', CtrlAlt, &Tracker::eventKeyDownBinding_InvokeSectionDiskMenu},
    {'T', CtrlAlt, &Tracker::eventKeyDownBinding_InvokeSectionTranspose},
    {'R', CtrlAlt, &Tracker::eventKeyDownBinding_InvokeSectionHDRecorder},
    {'O', CtrlAlt, &Tracker::eventKeyDownBinding_InvokeSectionQuickOptions},
    {'Z', CtrlAlt, &Tracker::eventKeyDownBinding_ToggleScopes},
    {'F', ModCtrl, &Tracker::eventKeyDownBinding_ToggleFollowSong},
    {'P', ModCtrl, &Tracker::eventKeyDownBinding_ToggleProspectiveMode},
    {'W', ModCtrl, &Tracker::eventKeyDownBinding_ToggleCursorWrapAround},
    {'L', ModCtrl, &Tracker::eventKeyDownBinding_ToggleLiveSwitch},
    {VK_F1, ModShift, &Tracker::eventKeyDownBinding_TransposeAllInsTrackDown},
    {VK_F1 + 1, ModShift, &Tracker::eventKeyDownBinding_TransposeAllInsTrackUp},
    {VK_F1, ModCtrl, &Tracker::eventKeyDownBinding_TransposeAllInsPatternDown},
    {VK_F1 + 1, ModCtrl, &Tracker::eventKeyDownBinding_TransposeAllInsPatternUp},
    {VK_F1, ModAlt, &Tracker::eventKeyDownBinding_TransposeAllInsBlockDown},
    {VK_F1 + 1, ModAlt, &Tracker::eventKeyDownBinding_TransposeAllInsBlockUp},
    {VK_F1 + 6, ModShift, &Tracker::eventKeyDownBinding_TransposeCurInsTrackDown},
    {VK_F1 + 7, ModShift, &Tracker::eventKeyDownBinding_TransposeCurInsTrackUp},
    {VK_F1 + 6, ModCtrl, &Tracker::eventKeyDownBinding_TransposeCurInsPatternDown},
    {VK_F1 + 7, ModCtrl, &Tracker::eventKeyDownBinding_TransposeCurInsPatternUp},
    {VK_F1 + 6, ModAlt, &Tracker::eventKeyDownBinding_TransposeCurInsBlockDown},
    {VK_F1 + 7, ModAlt, &Tracker::eventKeyDownBinding_TransposeCurInsBlockUp},
};

// The Fasttracker II layout. It differs in ways that matter when a row is copied across: Escape
// asks to quit instead of stopping, Ctrl with a letter opens the sections that need Ctrl+Alt in
// the other table, and loading and saving move to Ctrl+Shift. The octave rows and the focus switch
// on Space exist only in the other table, the volume scaling rows on V only in this one.
const Row fastTrackerRows[] = {
    {'T', CtrlShift, &Tracker::eventKeyDownBinding_OpenTab},
    {'W', CtrlShift, &Tracker::eventKeyDownBinding_CloseTab},
    {'L', CtrlShift, &Tracker::eventKeyDownBinding_Open},
    {'S', CtrlShift, &Tracker::eventKeyDownBinding_Save},
    {VK_LEFT, CtrlShift, &Tracker::eventKeyDownBinding_SwitchToPreviousTab},
    {VK_RIGHT, CtrlShift, &Tracker::eventKeyDownBinding_SwitchToNextTab},
    {VK_RETURN, 0, &Tracker::eventKeyDownBinding_PlaySong},
    {VK_RETURN, ModCtrl, &Tracker::eventKeyDownBinding_PlayPattern},
    {VK_RETURN, ModShift, &Tracker::eventKeyDownBinding_PlayPosition},
    {VK_ESCAPE, 0, &Tracker::eventKeyDownBinding_ExitApplication},
    {VK_F1 + 8, ModShift, &Tracker::eventKeyDownBinding_PlayPattern},
    {VK_F1 + 9, ModShift, &Tracker::eventKeyDownBinding_PlayPatternFromFIRSTQUARTER},
    {VK_F1 + 10, ModShift, &Tracker::eventKeyDownBinding_PlayPatternFromSECONDQUARTER},
    {VK_F1 + 11, ModShift, &Tracker::eventKeyDownBinding_PlayPatternFromTHIRDQUARTER},
    {VK_SPACE, ModShift, &Tracker::eventKeyDownBinding_PlayRow},
    {VK_SPACE, ModAlt, &Tracker::eventKeyDownBinding_PlayTrace},
    {VK_RCONTROL, Any, &Tracker::eventKeyDownBinding_PlaySong},
    {VK_RMENU, Any, &Tracker::eventKeyDownBinding_PlayPattern},
    {'U', ModShift, &Tracker::eventKeyDownBinding_UnmuteAll},
    {VK_F1, ModShift, &Tracker::eventKeyDownBinding_TransposeAllInsTrackDown},
    {VK_F1 + 1, ModShift, &Tracker::eventKeyDownBinding_TransposeAllInsTrackUp},
    {VK_F1, ModCtrl, &Tracker::eventKeyDownBinding_TransposeAllInsPatternDown},
    {VK_F1 + 1, ModCtrl, &Tracker::eventKeyDownBinding_TransposeAllInsPatternUp},
    {VK_F1, ModAlt, &Tracker::eventKeyDownBinding_TransposeAllInsBlockDown},
    {VK_F1 + 1, ModAlt, &Tracker::eventKeyDownBinding_TransposeAllInsBlockUp},
    {VK_F1 + 6, ModShift, &Tracker::eventKeyDownBinding_TransposeCurInsTrackDown},
    {VK_F1 + 7, ModShift, &Tracker::eventKeyDownBinding_TransposeCurInsTrackUp},
    {VK_F1 + 6, ModCtrl, &Tracker::eventKeyDownBinding_TransposeCurInsPatternDown},
    {VK_F1 + 7, ModCtrl, &Tracker::eventKeyDownBinding_TransposeCurInsPatternUp},
    {VK_F1 + 6, ModAlt, &Tracker::eventKeyDownBinding_TransposeCurInsBlockDown},
    {VK_F1 + 7, ModAlt, &Tracker::eventKeyDownBinding_TransposeCurInsBlockUp},
    {'X', ModCtrl, &Tracker::eventKeyDownBinding_InvokeMainScreen},
    {'I', ModCtrl, &Tracker::eventKeyDownBinding_InvokeSectionInstruments},
    {'S', ModCtrl, &Tracker::eventKeyDownBinding_InvokeSectionSamples},
    {'C', ModCtrl, &Tracker::eventKeyDownBinding_InvokeSectionSettings},
    {'A', ModCtrl, &Tracker::eventKeyDownBinding_InvokeSectionAdvancedEdit},
    {'D', ModCtrl, &Tracker::eventKeyDownBinding_InvokeSectionDiskMenu},
    {'T', ModCtrl, &Tracker::eventKeyDownBinding_InvokeSectionTranspose},
    {'R', ModCtrl, &Tracker::eventKeyDownBinding_InvokeSectionHDRecorder},
    {'O', ModCtrl, &Tracker::eventKeyDownBinding_InvokeSectionQuickOptions},
    {'Z', ModCtrl, &Tracker::eventKeyDownBinding_ToggleScopes},
    {'F', ModCtrl, &Tracker::eventKeyDownBinding_ToggleFollowSong},
    {'P', ModCtrl, &Tracker::eventKeyDownBinding_ToggleProspectiveMode},
    {'W', ModCtrl, &Tracker::eventKeyDownBinding_ToggleCursorWrapAround},
    {'L', ModCtrl, &Tracker::eventKeyDownBinding_ToggleLiveSwitch},
    {'V', ModCtrl, &Tracker::eventKeyDownBinding_InvokePatternToolVolumeScalePattern},
    {'V', ModShift, &Tracker::eventKeyDownBinding_InvokePatternToolVolumeScaleTrack},
    {'V', ModAlt, &Tracker::eventKeyDownBinding_InvokePatternToolVolumeScaleSelection},
};

// Taking the array by reference lets the compiler deduce its length, so rows can be added without
// keeping a count. The keypad loop relies on the virtual-key codes from VK_NUMPAD0 to VK_DIVIDE
// being consecutive: ten digits and six further keys, sixteen bindings in all, each without
// modifiers.
template<size_t N>
void fill(KwKeyBindings<Action>& table, const Row (&rows)[N])
{
    for (const Row& r : rows)
        table.addBinding(r.key, r.modifiers, r.action);
    // Both layouts: every keypad key opens the quick instrument chooser
    // with that key.
    for (kw_uint16 key = VK_NUMPAD0; key <= VK_DIVIDE; key++)
        table.addBinding(key, 0, &Tracker::eventKeyDownBinding_InvokeQuickChooseInstrument);
}

} // namespace

// Builds both tables once and starts with the program's own. Changing the layout is then only a
// matter of pointing currentKeyBindings at the other table; no table is rebuilt.
void Tracker::initKeyBindings()
{
    ownKeyBindings = new KwKeyBindings<KeyHandler>();
    fasttrackerKeyBindings = new KwKeyBindings<KeyHandler>();
    fill(*ownKeyBindings, ownModeRows);
    fill(*fasttrackerKeyBindings, fastTrackerRows);
    currentKeyBindings = ownKeyBindings;
}

// Looks the key up together with the modifiers held at this moment and runs the action found. The
// result tells whether the key was bound, not whether the action did anything, because the
// handlers return nothing.
bool Tracker::executeBinding(const KwKeyBindings<KeyHandler>* table, kw_uint16 key)
{
    // Stored before the lookup, since an action may need to know its key: invokeTool hands this
    // value on. It is also updated by keys that turn out to have no binding.
    lastKeyCode = key;
    KeyHandler handler = nullptr;
    // A null table counts as having no bindings. The handler is filled in by getBinding and is
    // called only when that reports a match.
    if (table == nullptr || !table->getBinding(key, getKeyModifier(), handler))
        return false;
    (this->*handler)();
    return true;
}

// Changes the octave in the current pattern editor first and then refreshes the display, which
// would otherwise show the old value. There is no range check here; the key actions pass 1 to 8.
void Tracker::setOctave(kw_uint32 octave)
{
    getPatternEditor()->setCurrentOctave(static_cast<kw_int32>(octave));
    updatePatternAddAndOctave(true);
}

namespace {

// The modal guard used by the actions below: true while the screen has a modal control. The
// playback actions test isActiveEditing instead, so they still work while a dialog is up.
bool modalShown(const Tracker& tracker)
{
    return tracker.screen->getModalControl() != nullptr;
}

} // namespace

// Playback.

void Tracker::eventKeyDownBinding_PlaySong()
{
    // In the tables Return alone leads here, and Return is also pressed while a text field is
    // edited. Without this test, finishing an edit could start the song as well.
    if (isActiveEditing())
        return;
    // Starts at order position 0, whatever the order list has selected. PlayPosition is the action
    // that starts elsewhere.
    playerLogic->playSong(0);
}

void Tracker::eventKeyDownBinding_PlayPattern()
{
    if (isActiveEditing())
        return;
    playerLogic->playPattern();
}

void Tracker::eventKeyDownBinding_PlayPosition()
{
    if (isActiveEditing())
        return;
    playerLogic->playPosition(false);
}

void Tracker::eventKeyDownBinding_PlayRow()
{
    if (isActiveEditing())
        return;
    playerLogic->playRow();
}

void Tracker::eventKeyDownBinding_PlayTrace()
{
    if (isActiveEditing())
        return;
    playerLogic->playTrace();
}

void Tracker::eventKeyDownBinding_Stop()
{
    // Escape is bound to this in the program's own layout and is a usual key for leaving a text
    // field, so the song must not stop while one is being edited.
    if (isActiveEditing())
        return;
    playerController->resetPlayTimeCounter();
    ensureSongStopped(true, false);
}

// Starts the current pattern part of the way down; the three actions below differ only in the
// quarter they pass. The play time counter is reset first, so the time shown counts from this
// start, and the recorder is initialised again afterwards.
void Tracker::playPatternFromQuarter(kw_int32 quarter)
{
    if (isActiveEditing())
        return;
    playerController->resetPlayTimeCounter();
    const kw_int32 rows = moduleEditor->getPatternEditor()->getNumRows();
    // Dividing before multiplying makes the three start rows equal steps: 64 rows give 16, 32 and
    // 48, and 70 rows give 17, 34 and 51. A pattern with fewer than four rows gives 0 for each
    // quarter and plays from the top. The muted channels are passed along so that they stay
    // silent.
    playerController->playPattern(moduleEditor->currentPatternIndex, getOrderListBoxIndex(), rows / 4 * quarter,
                                  muteChannels, false);
    recorderLogic->init();
}

// The quarter is the part skipped: in a 64 row pattern this starts at row 16, not at row 0.
// Playing from the top is PlayPattern, bound to the neighbouring key F9.
void Tracker::eventKeyDownBinding_PlayPatternFromFIRSTQUARTER()
{
    playPatternFromQuarter(1);
}

void Tracker::eventKeyDownBinding_PlayPatternFromSECONDQUARTER()
{
    playPatternFromQuarter(2);
}

void Tracker::eventKeyDownBinding_PlayPatternFromTHIRDQUARTER()
{
    playPatternFromQuarter(3);
}

void Tracker::eventKeyDownBinding_UnmuteAll()
{
    // Only the editing guard applies, because the key is Shift+U, which is also how a capital U is
    // typed into a text field.
    if (isActiveEditing())
        return;
    // The scopes report their cleared flags like a click, which unmutes the
    // player and the grid.
    if (scopesControl != nullptr)
        scopesControl->handleUnmuteAll();
}

// Focus.

void Tracker::eventKeyDownBinding_Edit()
{
    // The one action here that applies both guards: Space is an ordinary character in a text
    // field, and moving the focus while a dialog is up would take it away from the dialog.
    if (isActiveEditing() || modalShown(*this))
        return;
    // Space moves the focus between the grid and the disk menu's file list
    // (while it is shown) or the instrument list.
    if (patternEditorControl != nullptr && !screen->hasFocus(patternEditorControl) &&
        patternEditorControl->isVisible()) {
        // Leaving here keeps the two directions apart. Going on would pass the focus straight to a
        // list and the grid would never keep it.
        screen->setFocus(patternEditorControl, true);
        return;
    }
    // Reached when the grid already has the focus, is hidden or does not exist. The file list
    // comes first because it is what the user is working with while the disk menu is open; if
    // neither list is available, the focus stays where it is.
    if (sectionDiskMenu != nullptr && sectionDiskMenu->isFileBrowserVisible())
        screen->setFocus(sectionDiskMenu->getFileBrowser(), true);
    else if (listBoxInstruments != nullptr)
        screen->setFocus(listBoxInstruments, true);
}

// Sections.

void Tracker::eventKeyDownBinding_InvokeSectionTranspose()
{
    if (modalShown(*this))
        return;
    // The true makes room by closing the on-screen input panel. The other upper sections pass the
    // same, and only the disk menu action passes false.
    sectionSwitcher->showUpperSection(sectionTranspose, true);
}

void Tracker::eventKeyDownBinding_InvokeSectionAdvancedEdit()
{
    if (modalShown(*this))
        return;
    sectionSwitcher->showUpperSection(sectionAdvancedEdit, true);
}

void Tracker::eventKeyDownBinding_InvokeSectionHDRecorder()
{
    if (modalShown(*this))
        return;
    sectionSwitcher->showUpperSection(sectionHDRecorder, true);
}

void Tracker::eventKeyDownBinding_InvokeSectionQuickOptions()
{
    if (modalShown(*this))
        return;
    sectionSwitcher->showUpperSection(sectionQuickOptions, true);
}

void Tracker::eventKeyDownBinding_InvokeSectionAbout()
{
    if (modalShown(*this))
        return;
    sectionSwitcher->showUpperSection(sectionAbout, true);
}

void Tracker::eventKeyDownBinding_InvokeSectionOptimize()
{
    if (modalShown(*this))
        return;
    sectionSwitcher->showUpperSection(sectionOptimize, true);
}

void Tracker::eventKeyDownBinding_InvokeSectionDiskMenu()
{
    if (modalShown(*this))
        return;
    // The on-screen input panel stays: the disk menu moves it up instead.
    sectionSwitcher->showUpperSection(sectionDiskMenu, false);
}

// Opens the section in the lower part of the screen, independently of the upper section, and then
// repaints the whole screen. The samples action below works the same way with its own constant.
void Tracker::eventKeyDownBinding_InvokeSectionInstruments()
{
    if (modalShown(*this))
        return;
    sectionSwitcher->showBottomSection(SectionSwitcher::ActiveBottomSectionInstruments, true);
    screen->paint(true, true);
}

void Tracker::eventKeyDownBinding_InvokeSectionSamples()
{
    if (modalShown(*this))
        return;
    sectionSwitcher->showBottomSection(SectionSwitcher::ActiveBottomSectionSamples, true);
    screen->paint(true, true);
}

// Returns to the plain screen by closing both halves: None removes the bottom section and a null
// section removes the upper one. Leaving out either call would keep that half open.
void Tracker::eventKeyDownBinding_InvokeMainScreen()
{
    if (modalShown(*this))
        return;
    sectionSwitcher->showBottomSection(SectionSwitcher::ActiveBottomSectionNone, true);
    sectionSwitcher->showUpperSection(nullptr, true);
}

// Brings the settings database up to date before the settings screen opens. These four values can
// change outside that screen, by the toggle keys or by loading a module, so the stored ones may be
// out of date.
void Tracker::eventKeyDownBinding_InvokeSectionSettings()
{
    if (modalShown(*this))
        return;
    // Only the lowest bit of the field is stored, so any other bits in the module header do not
    // reach the setting.
    settingsDatabase->store("FREQTAB", moduleEditor->getModule()->header.freqtab & 1);
    settingsDatabase->store("PROSPECTIVE", getProspectiveMode() ? 1 : 0);
    settingsDatabase->store("WRAPAROUND", getCursorWrapAround() ? 1 : 0);
    settingsDatabase->store("FOLLOWSONG", getFollowSong() ? 1 : 0);
    // The screen compares against and cancels to this copy.
    delete settingsDatabaseCopy;
    // Copied after the four store calls, and the order matters: a copy made earlier would lack the
    // current values, and the screen would see differences the user never made. The previous copy
    // is deleted first; on the first call that pointer may be null, which delete accepts.
    settingsDatabaseCopy = new TrackerSettingsDatabase(*settingsDatabase);
    sectionSwitcher->showUpperSection(sectionSettings, true);
    screen->paint(true, true);
}

// Toggles.

void Tracker::eventKeyDownBinding_ToggleFollowSong()
{
    // The toggles in this group test neither guard. Each reads the current state and sets the
    // opposite, with true as the second argument where initUI passes false.
    setFollowSong(!getFollowSong(), true);
}

void Tracker::eventKeyDownBinding_ToggleProspectiveMode()
{
    setProspectiveMode(!getProspectiveMode(), true);
}

void Tracker::eventKeyDownBinding_ToggleCursorWrapAround()
{
    setCursorWrapAround(!getCursorWrapAround(), true);
}

void Tracker::eventKeyDownBinding_ToggleLiveSwitch()
{
    // The state is read from the player logic but changed through the tracker's own setter, the
    // same route the other toggles take.
    setLiveSwitch(!playerLogic->getLiveSwitch(), true);
}

void Tracker::eventKeyDownBinding_ToggleScopes() {}

void Tracker::eventKeyDownBinding_ToggleRecordKeyOff()
{
    recorderLogic->setRecordKeyOff(!recorderLogic->getRecordKeyOff());
}

// Switches record mode and brings its three visible signs along: the colour of the Rec buttons,
// the grid and the recorder itself.
void Tracker::eventKeyDownBinding_ToggleFT2Edit()
{
    // The "Rec" buttons say record mode in its colour.
    const bool on = recorderLogic->getRecordMode();
    // on holds the mode before the switch, so the colours look reversed: if recording was on, the
    // buttons go back to the normal text colour, and if it was off, they get the record colour.
    const KwColor& colour = on ? KwUIConfig::color(KwUIConfig::ColorButtonText) : TrackerConfig::colorRecordModeButtonText;
    // The three panels that contain a Rec button. As all of them use the id ButtonRecord, each is
    // found through its container. A Rec button added to another panel needs that panel's id in
    // this list, or its colour will not follow.
    for (kw_int32 id : {ContainerMainOptions, ContainerPlayColumn, ContainerJam}) {
        KwControl* c = screen->getControlByID(id);
        // The casts below are unchecked, so the assertions confirm first that the control exists
        // and is a container. The text after && is always true and only makes a failed assertion
        // readable.
        KW_ASSERT(c != nullptr && c->isContainer() && "container");
        KwControl* button = static_cast<KwContainer*>(c)->getControlByID(ButtonRecord);
        KW_ASSERT(button != nullptr && "button");
        static_cast<KwButton*>(button)->setTextColor(colour);
    }
    if (patternEditorControl != nullptr)
        patternEditorControl->setRecordMode(!on);
    screen->paint(true, false);
    // The recorder is the source of on, and it is changed only at the end; the steps before it all
    // work from the value read at the start. initToggleEdit follows once the new mode is set.
    recorderLogic->setRecordMode(!on);
    recorderLogic->initToggleEdit();
}

// Transposition.

namespace {

// Which cells a transposition touches: the track, the whole pattern or the marked block. In both
// key tables these belong to Shift, Ctrl and Alt.
enum TransposeScope
{
    ScopeTrack,
    ScopePattern,
    ScopeBlock
};

// Every instrument (cells without one included), or only the current one.
void transpose(Tracker& t, bool currentInstrument, TransposeScope scope, kw_int32 amount)
{
    // The grid does the work, so without one there is nothing to transpose. A missing instrument
    // list is not a reason to stop; see the range below.
    if (modalShown(t) || t.patternEditorControl == nullptr)
        return;
    // The values are positional, so they must follow the order of the fields in
    // TransposeParameters; inserting a field there would silently shift them. The last one is the
    // step, -1 or 1 for the actions below.
    PatternEditorTools::TransposeParameters p{96, 0, 255, 1, 96, amount};
    // Narrows the range to one instrument by setting both ends to the same number. List rows count
    // from 0 and instruments from 1, so row 4 means instrument 5. Without a list the full range
    // stays, and the action then works on all instruments.
    if (currentInstrument && t.listBoxInstruments != nullptr)
        p.insRangeStart = p.insRangeEnd = t.listBoxInstruments->getSelectedIndex() + 1;
    PatternEditorControl* grid = t.patternEditorControl;
    if (scope == ScopeTrack)
        grid->noteTransposeTrack(p);
    else if (scope == ScopePattern)
        grid->noteTransposePattern(p);
    else
        grid->noteTransposeSelection(p);
    // Only the grid is repainted, because nothing else on the screen shows the notes just changed.
    t.screen->paintControl(grid, true);
}

// Passes the key that triggered the action along with the tool. The value comes from
// executeBinding, so a call made by another route would pass on whichever key was looked up last.
void invokeTool(Tracker& t, ToolInvokeHelper::ToolTypes type)
{
    if (t.toolInvokeHelper != nullptr)
        t.toolInvokeHelper->invokeTool(type, static_cast<kw_int16>(t.lastKeyCode));
}

} // namespace

// Twelve actions from three choices: all instruments or the current one, three scopes, and down or
// up by one. F1 and F2 with a modifier lead to the first six, F7 and F8 to the CurIns six; the
// lower key of each pair goes down.
void Tracker::eventKeyDownBinding_TransposeAllInsTrackDown() { transpose(*this, false, ScopeTrack, -1); }
void Tracker::eventKeyDownBinding_TransposeAllInsTrackUp() { transpose(*this, false, ScopeTrack, 1); }
void Tracker::eventKeyDownBinding_TransposeAllInsPatternDown() { transpose(*this, false, ScopePattern, -1); }
void Tracker::eventKeyDownBinding_TransposeAllInsPatternUp() { transpose(*this, false, ScopePattern, 1); }
void Tracker::eventKeyDownBinding_TransposeAllInsBlockDown() { transpose(*this, false, ScopeBlock, -1); }
void Tracker::eventKeyDownBinding_TransposeAllInsBlockUp() { transpose(*this, false, ScopeBlock, 1); }
void Tracker::eventKeyDownBinding_TransposeCurInsTrackDown() { transpose(*this, true, ScopeTrack, -1); }
void Tracker::eventKeyDownBinding_TransposeCurInsTrackUp() { transpose(*this, true, ScopeTrack, 1); }
void Tracker::eventKeyDownBinding_TransposeCurInsPatternDown() { transpose(*this, true, ScopePattern, -1); }
void Tracker::eventKeyDownBinding_TransposeCurInsPatternUp() { transpose(*this, true, ScopePattern, 1); }
void Tracker::eventKeyDownBinding_TransposeCurInsBlockDown() { transpose(*this, true, ScopeBlock, -1); }
void Tracker::eventKeyDownBinding_TransposeCurInsBlockUp() { transpose(*this, true, ScopeBlock, 1); }

// Tools: the helper refuses while a dialog is up.

void Tracker::eventKeyDownBinding_InvokeQuickChooseInstrument()
{
    // All sixteen keypad keys share this action. The key code handed on by invokeTool is what
    // tells them apart.
    invokeTool(*this, ToolInvokeHelper::ToolTypeQuickChooseInstrument);
}

void Tracker::eventKeyDownBinding_InvokePatternToolVolumeScalePattern()
{
    // The three volume scaling actions differ only in their reach and are bound to V in the
    // Fasttracker II layout: Ctrl for the pattern, Shift for the track and Alt for the selection.
    invokeTool(*this, ToolInvokeHelper::ToolTypePatternVolumeScale);
}

void Tracker::eventKeyDownBinding_InvokePatternToolVolumeScaleTrack()
{
    invokeTool(*this, ToolInvokeHelper::ToolTypeTrackVolumeScale);
}

void Tracker::eventKeyDownBinding_InvokePatternToolVolumeScaleSelection()
{
    invokeTool(*this, ToolInvokeHelper::ToolTypeSelectionVolumeScale);
}

// Octaves.

void Tracker::eventKeyDownBinding_SelectOctave1() { setOctave(1); }
// A binding holds a function and no argument, so each octave needs a function of its own to supply
// the number.
void Tracker::eventKeyDownBinding_SelectOctave2() { setOctave(2); }
void Tracker::eventKeyDownBinding_SelectOctave3() { setOctave(3); }
void Tracker::eventKeyDownBinding_SelectOctave4() { setOctave(4); }
void Tracker::eventKeyDownBinding_SelectOctave5() { setOctave(5); }
void Tracker::eventKeyDownBinding_SelectOctave6() { setOctave(6); }
void Tracker::eventKeyDownBinding_SelectOctave7() { setOctave(7); }
void Tracker::eventKeyDownBinding_SelectOctave8() { setOctave(8); }

// Files and quitting.

void Tracker::eventKeyDownBinding_Open()
{
    if (modalShown(*this))
        return;
    // Asks for any of the song module types, not for one particular format.
    loadType(FileTypeSongAllModules);
}

void Tracker::eventKeyDownBinding_Save()
{
    if (modalShown(*this))
        return;
    save();
}

void Tracker::eventKeyDownBinding_SaveAs()
{
    if (modalShown(*this))
        return;
    saveAs();
}

void Tracker::eventKeyDownBinding_ExitApplication()
{
    // Keeps a second question from being opened on top of a dialog. This matters most in the
    // Fasttracker II layout, where Escape alone leads here.
    if (modalShown(*this))
        return;
    // Only asks; the program does not end in this method but depends on the answer to the message
    // box.
    showQuitMessageBox("Quit ZarvoTracker?", nullptr, nullptr);
}

// Patterns.

void Tracker::eventKeyDownBinding_PreviousPattern()
{
    // Pattern numbers run from 0 to 255. At either end the action does nothing and does not wrap
    // round, here at 0 and in NextPattern at 255.
    if (modalShown(*this) || moduleEditor->currentPatternIndex <= 0)
        return;
    // The index is changed first, since the display update and the player both need the new
    // pattern. The last call lets a pattern that is being played continue with the one now
    // selected.
    moduleEditor->currentPatternIndex--;
    updatePattern(true);
    playerLogic->continuePlayingPattern();
}

void Tracker::eventKeyDownBinding_NextPattern()
{
    if (modalShown(*this) || moduleEditor->currentPatternIndex >= 255)
        return;
    moduleEditor->currentPatternIndex++;
    updatePattern(true);
    playerLogic->continuePlayingPattern();
}

// Tabs.

void Tracker::eventKeyDownBinding_OpenTab()
{
    if (modalShown(*this))
        return;
    // Null for both means that no existing player or module is handed over, unlike the first tab,
    // which initUI opens with the ones already in use.
    tabManager->openNewTab(nullptr, nullptr);
}

void Tracker::eventKeyDownBinding_CloseTab()
{
    if (modalShown(*this))
        return;
    tabManager->closeTab(-1);
}

void Tracker::eventKeyDownBinding_SwitchToPreviousTab()
{
    if (modalShown(*this))
        return;
    // The argument is a step and not a tab index: -1 goes to the previous tab, and the action
    // below uses 1 for the next.
    tabManager->cycleTab(-1);
}

void Tracker::eventKeyDownBinding_SwitchToNextTab()
{
    if (modalShown(*this))
        return;
    tabManager->cycleTab(1);
}
