// The one listener of the main screen: every input event arrives here first
// (with the screen as sender), and the main screen's controls, message boxes
// and choosers report here with themselves as sender. Control events are
// routed by the sender's id through the tables below.

#include "shell/Tracker.h"

#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"
#include "controls/KwListBox.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "core/KwUIConfig.h"
#include "disk/SectionHDRecorder.h"
#include "document/ModuleEditor.h"
#include "instrument/SectionInstruments.h"
#include "pattern/PatternEditor.h"
#include "pattern/PatternEditorControl.h"
#include "playback/PlayerController.h"
#include "playback/PlayerLogic.h"
#include "sample/SectionSamples.h"
#include "settings/SectionSettings.h"
#include "shell/SectionAbstract.h"
#include "shell/SectionSwitcher.h"
#include "shell/TrackerControlIDs.h"
#include "views/ScopesControl.h"
#include "views/TitlePageManager.h"

#include <initializer_list>

namespace {

// Whether a row also acts on the repeat a held button sends.
enum Repeats
{
    // Suits toggles and section openers: with repeats let through, a held ButtonInstrumentWriting
    // would switch the instrument on and off for as long as the button is down.
    CommandOnly,
    AlsoRepeat
};

// One row of the table that turns a control id into an action. The lambdas capture nothing, so
// they convert to plain function pointers, and a row can reach the program's state through its
// Tracker argument.
struct ControlAction
{
    // Must be unique in the table, because findControlAction stops at the first match and a second
    // row with the same id would never run.
    kw_int32 id;
    Repeats repeats;
    void (*action)(Tracker& tracker);
};

// Reads the list box at the moment of the call. An action that needs the position again after
// changing the list has to keep the value in a local first, as ButtonOrderSeq does.
kw_int32 selectedOrder(Tracker& t)
{
    return t.getOrderListBoxIndex();
}

// The recorder renders the whole song again once the order list changed
// length.
void adjustRecorderOrders(Tracker& t)
{
    // Order edits also have to work while there is no recorder section.
    if (t.sectionHDRecorder != nullptr)
        t.sectionHDRecorder->adjustOrders();
}

// Searched by handleCommand once it has dealt with the page buttons and the message box buttons,
// so a row with an id from those two ranges would never be reached. The order of the rows has no
// effect as long as the ids differ.
const ControlAction controlActions[] = {
    {ButtonExit, CommandOnly, [](Tracker& t) { t.eventKeyDownBinding_ExitApplication(); }},
    {ButtonOrderInsert, AlsoRepeat,
     [](Tracker& t) {
         // The module is edited first, then the list is refreshed from it, the recorder is told of
         // the new length, and the player goes on with the changed order list last.
         t.moduleEditor->insertNewOrderPosition(selectedOrder(t));
         t.updateOrderlist(true);
         adjustRecorderOrders(t);
         t.playerLogic->continuePlayingSong();
     }},
    {ButtonOrderNextPattern, AlsoRepeat,
     [](Tracker& t) {
         // Changes which pattern the position holds, not how many positions there are, so the
         // recorder needs no call here or in ButtonOrderPreviousPattern.
         t.moduleEditor->increaseOrderPosition(selectedOrder(t));
         t.updateOrderlist(true);
         t.playerLogic->continuePlayingSong();
     }},
    {ButtonOrderPreviousPattern, AlsoRepeat,
     [](Tracker& t) {
         t.moduleEditor->decreaseOrderPosition(selectedOrder(t));
         t.updateOrderlist(true);
         t.playerLogic->continuePlayingSong();
     }},
    {ButtonOrderDelete, AlsoRepeat,
     [](Tracker& t) {
         t.moduleEditor->deleteOrderPosition(selectedOrder(t));
         t.updateOrderlist(true);
         adjustRecorderOrders(t);
         t.playerLogic->continuePlayingSong();
     }},
    {ButtonSongLengthPlus, AlsoRepeat,
     [](Tracker& t) {
         // Needs the recorder call like an insert or delete, since the length changes, but leaves
         // the player alone.
         t.moduleEditor->increaseSongLength();
         t.updateSongLength(true);
         adjustRecorderOrders(t);
     }},
    {ButtonSongLengthMinus, AlsoRepeat,
     [](Tracker& t) {
         t.moduleEditor->decreaseSongLength();
         t.updateSongLength(true);
         adjustRecorderOrders(t);
     }},
    {ButtonRepeatPlus, AlsoRepeat,
     [](Tracker& t) {
         // The repeat position does not alter the length of the order list, hence no recorder
         // call.
         t.moduleEditor->increaseRepeatPos();
         t.updateSongRepeat(true);
     }},
    {ButtonRepeatMinus, AlsoRepeat,
     [](Tracker& t) {
         t.moduleEditor->decreaseRepeatPos();
         t.updateSongRepeat(true);
     }},
    {ButtonOrderListExpand, CommandOnly,
     [](Tracker& t) {
         t.expandOrderlist(!t.extendedOrderList);
         t.screen->paintControl(t.screen->getControlByID(ContainerOrderList));
     }},
    {ButtonOrderSeq, AlsoRepeat,
     [](Tracker& t) {
         // Kept in a local because the position is needed twice, and the edit and the refresh in
         // between may move the list's selection. With position 3 selected, the edit is made at 3
         // and the selection then goes to 4.
         const kw_int32 order = selectedOrder(t);
         t.moduleEditor->seqCurrentOrderPosition(order, false);
         t.updateSongLength(false);
         t.setOrderListIndex(order + 1);
         adjustRecorderOrders(t);
         t.playerLogic->continuePlayingSong();
     }},
    {ButtonOrderClone, AlsoRepeat,
     [](Tracker& t) {
         // Same steps as ButtonOrderSeq. The true passed to seqCurrentOrderPosition is the whole
         // difference between the two buttons.
         const kw_int32 order = selectedOrder(t);
         t.moduleEditor->seqCurrentOrderPosition(order, true);
         t.updateSongLength(false);
         t.setOrderListIndex(order + 1);
         adjustRecorderOrders(t);
         t.playerLogic->continuePlayingSong();
     }},
    {ButtonJamNextOrder, AlsoRepeat, [](Tracker& t) { t.selectNextOrder(false); }},
    {ButtonJamPreviousOrder, AlsoRepeat, [](Tracker& t) { t.selectPreviousOrder(false); }},
    {ButtonNextInstrument, AlsoRepeat, [](Tracker& t) { t.selectNextInstrument(); }},
    {ButtonPreviousInstrument, AlsoRepeat, [](Tracker& t) { t.selectPreviousInstrument(); }},
    {ButtonJamPianoSize, CommandOnly, [](Tracker& t) { t.toggleJamMenuPianoSize(); }},
    {ButtonBPMPlus, AlsoRepeat, [](Tracker& t) { t.changeSpeed(1, 0); }},
    {ButtonBPMMinus, AlsoRepeat, [](Tracker& t) { t.changeSpeed(-1, 0); }},
    {ButtonSpeedPlus, AlsoRepeat, [](Tracker& t) { t.changeSpeed(0, 1); }},
    {ButtonSpeedMinus, AlsoRepeat, [](Tracker& t) { t.changeSpeed(0, -1); }},
    {ButtonAddPlus, AlsoRepeat, [](Tracker& t) { t.changeRowAdd(1); }},
    {ButtonAddMinus, AlsoRepeat, [](Tracker& t) { t.changeRowAdd(-1); }},
    {ButtonOctavePlus, AlsoRepeat,
     [](Tracker& t) {
         PatternEditor* editor = t.getPatternEditor();
         // Together with the lower test in ButtonOctaveMinus this keeps the octave within 1 to 8
         // for these buttons: 7 becomes 8, and a further press leaves it at 8.
         if (editor->getCurrentOctave() < 8)
             editor->setCurrentOctave(editor->getCurrentOctave() + 1);
         t.updatePatternAddAndOctave(true);
     }},
    {ButtonOctaveMinus, AlsoRepeat,
     [](Tracker& t) {
         PatternEditor* editor = t.getPatternEditor();
         // The lower end of the range: 2 becomes 1, and 1 stays.
         if (editor->getCurrentOctave() > 1)
             editor->setCurrentOctave(editor->getCurrentOctave() - 1);
         t.updatePatternAddAndOctave(true);
     }},
    {ButtonSpeedFlip, CommandOnly,
     [](Tracker& t) {
         t.flipSpeedSection();
         t.screen->paintControl(t.screen->getControlByID(ContainerSpeed));
     }},
    {ButtonNextPattern, AlsoRepeat, [](Tracker& t) { t.eventKeyDownBinding_NextPattern(); }},
    {ButtonPreviousPattern, AlsoRepeat, [](Tracker& t) { t.eventKeyDownBinding_PreviousPattern(); }},
    {ButtonPatternLengthPlus, AlsoRepeat, [](Tracker& t) { t.resizePatternBy(1); }},
    {ButtonPatternLengthMinus, AlsoRepeat, [](Tracker& t) { t.resizePatternBy(-1); }},
    {ButtonPatternExpand, AlsoRepeat,
     [](Tracker& t) {
         t.getPatternEditor()->expandPattern();
         // Expanding changes the row count, so the length display must follow. It is refreshed
         // with false, and the one screen update after it shows the result.
         t.updatePatternLength(false);
         t.screen->update();
     }},
    {ButtonPatternShrink, AlsoRepeat,
     [](Tracker& t) {
         t.getPatternEditor()->shrinkPattern();
         t.updatePatternLength(false);
         t.screen->update();
     }},
    {ButtonListsFlip, CommandOnly, [](Tracker& t) { t.flipInstrumentListBoxes(); }},
    {ButtonInstrumentWriting, CommandOnly, [](Tracker& t) { t.enableInstrument(!t.isInstrumentEnabled()); }},
    {ButtonInstrumentAdd, AlsoRepeat,
     [](Tracker& t) {
         t.moduleEditor->allocateInstrument();
         t.updateInstrumentsListBox(false);
         // The instrument section may not exist yet. When it does, it has to follow the new
         // instrument count as the list box does.
         if (t.sectionInstruments != nullptr)
             t.sectionInstruments->update(false);
         t.screen->update();
     }},
    {ButtonInstrumentRemove, AlsoRepeat,
     [](Tracker& t) {
         // Taken before the removal, so that the comparison below can tell whether the list box
         // had to move its selection.
         const kw_int32 before = t.listBoxInstruments->getSelectedIndex();
         t.moduleEditor->freeInstrument();
         t.updateInstrumentsListBox(false);
         const kw_int32 after = t.listBoxInstruments->getSelectedIndex();
         if (after != before) {
             // The selected instrument is gone: notes typed from now on get
             // the one the list moved to.
             t.refreshAfterInstrumentLoad();
             // The list counts from 0 and selectInstrument from 1. If the selection moved from
             // index 4 to index 3, instrument 4 is selected.
             t.selectInstrument(after + 1);
         }
         t.screen->update();
     }},
    {ButtonBottomSectionExit1, CommandOnly,
     [](Tracker& t) {
         t.sectionSwitcher->showBottomSection(SectionSwitcher::ActiveBottomSectionNone, true);
         t.screen->paint(true, true);
     }},
    {ButtonBottomSectionExit2, CommandOnly,
     [](Tracker& t) {
         t.sectionSwitcher->showBottomSection(SectionSwitcher::ActiveBottomSectionNone, true);
         t.screen->paint(true, true);
     }},
    {ButtonRenderToSample, CommandOnly,
     [](Tracker& t) {
         // Holds back drawing while one section is hidden and another opened, so the steps in
         // between do not show. Each pause needs its matching pauseUpdate(false), and the full
         // paint has to come after that.
         t.screen->pauseUpdate(true);
         t.sectionSwitcher->hideBottomSection();
         if (t.sectionHDRecorder != nullptr)
             t.sectionHDRecorder->setRecorderMode(SectionHDRecorder::RecorderModeToSample);
         // Called after the mode is set, so that the recorder section opens already in sample
         // mode.
         t.eventKeyDownBinding_InvokeSectionHDRecorder();
         t.screen->pauseUpdate(false);
         t.screen->paint(true, false);
     }},
    {ButtonZap, CommandOnly, [](Tracker& t) { t.showZapDialog(); }},
    {ButtonLoad, CommandOnly, [](Tracker& t) { t.eventKeyDownBinding_Open(); }},
    {ButtonSave, CommandOnly, [](Tracker& t) { t.eventKeyDownBinding_Save(); }},
    {ButtonDiskMenu, CommandOnly, [](Tracker& t) { t.eventKeyDownBinding_InvokeSectionDiskMenu(); }},
    {ButtonSampleEditor, CommandOnly, [](Tracker& t) { t.eventKeyDownBinding_InvokeSectionSamples(); }},
    {ButtonInstrumentEditor, CommandOnly, [](Tracker& t) { t.eventKeyDownBinding_InvokeSectionInstruments(); }},
    {ButtonAdvancedEdit, CommandOnly, [](Tracker& t) { t.eventKeyDownBinding_InvokeSectionAdvancedEdit(); }},
    {ButtonTranspose, CommandOnly, [](Tracker& t) { t.eventKeyDownBinding_InvokeSectionTranspose(); }},
    {ButtonAbout, CommandOnly, [](Tracker& t) { t.eventKeyDownBinding_InvokeSectionAbout(); }},
    {ButtonOptimize, CommandOnly, [](Tracker& t) { t.eventKeyDownBinding_InvokeSectionOptimize(); }},
    {ButtonQuickOptions, CommandOnly, [](Tracker& t) { t.eventKeyDownBinding_InvokeSectionQuickOptions(); }},
    {ButtonSettings, CommandOnly, [](Tracker& t) { t.eventKeyDownBinding_InvokeSectionSettings(); }},
    {ButtonPlaySong, AlsoRepeat, [](Tracker& t) { t.playerLogic->playSong(0); }},
    {ButtonPlayPattern, AlsoRepeat, [](Tracker& t) { t.playerLogic->playPattern(); }},
    {ButtonStop, AlsoRepeat, [](Tracker& t) { t.playerLogic->stopSong(); }},
    {ButtonPlayPosition, AlsoRepeat, [](Tracker& t) { t.playerLogic->playPosition(false); }},
    {ButtonSaveAs, CommandOnly, [](Tracker& t) { t.eventKeyDownBinding_SaveAs(); }},
    {ButtonRecord, CommandOnly,
     [](Tracker& t) {
         // The record button follows the edit mode, which has a separate edit command for each
         // style.
         if (t.editMode == EditModeZarvoTracker)
             t.eventKeyDownBinding_Edit();
         else
             t.eventKeyDownBinding_ToggleFT2Edit();
     }},
    {ButtonAddChannels, AlsoRepeat, [](Tracker& t) { t.changeChannels(2); }},
    {ButtonSubChannels, AlsoRepeat, [](Tracker& t) { t.changeChannels(-2); }},
    {ButtonFollowSong, CommandOnly, [](Tracker& t) { t.eventKeyDownBinding_ToggleFollowSong(); }},
    {ButtonProspective, CommandOnly, [](Tracker& t) { t.eventKeyDownBinding_ToggleProspectiveMode(); }},
    {ButtonWrapAround, CommandOnly, [](Tracker& t) { t.eventKeyDownBinding_ToggleCursorWrapAround(); }},
    {ButtonLiveSwitch, CommandOnly, [](Tracker& t) { t.eventKeyDownBinding_ToggleLiveSwitch(); }},
    {ButtonEstimate, CommandOnly, [](Tracker& t) { t.estimateSongLength(true); }},
    {ButtonCloseTab, AlsoRepeat, [](Tracker& t) { t.eventKeyDownBinding_CloseTab(); }},
    {ButtonOpenTab, AlsoRepeat, [](Tracker& t) { t.eventKeyDownBinding_OpenTab(); }},
    {ButtonTitlePageTitle, CommandOnly,
     [](Tracker& t) { TitlePageManager(*t.screen).showTitlePage(TitlePageManager::PageSongTitle, true); }},
    {ButtonTitlePagePeak, CommandOnly,
     [](Tracker& t) { TitlePageManager(*t.screen).showTitlePage(TitlePageManager::PagePeakControl, true); }},
    {ButtonTitlePageTime, CommandOnly,
     [](Tracker& t) { TitlePageManager(*t.screen).showTitlePage(TitlePageManager::PageTimeCounter, true); }},
    {TextTitleHeading, CommandOnly,
     [](Tracker& t) {
         // The manager is a temporary built around the screen for this one click, as in the three
         // rows above, so nothing stored in the object itself lasts beyond the call.
         TitlePageManager(*t.screen).setPeakControlHeadingColor(KwUIConfig::color(KwUIConfig::ColorStaticText), true);
     }},
    {ButtonScopesMute, CommandOnly, [](Tracker& t) { t.selectScopesControl(0); }},
    {ButtonScopesSolo, CommandOnly, [](Tracker& t) { t.selectScopesControl(1); }},
    {ButtonScopesRecord, CommandOnly, [](Tracker& t) { t.selectScopesControl(2); }},
};

// Linear search by id. Returns null for a control without a row, which the caller must test. A
// returned pointer refers to the static table and stays valid.
const ControlAction* findControlAction(kw_int32 id)
{
    for (const ControlAction& row : controlActions)
        if (row.id == id)
            return &row;
    return nullptr;
}

} // namespace

// Branches on the event id, then on the sender: keys and timer ticks count when the screen sends
// them, commands and list events when a control does. The casts to KwControl are unchecked, so
// they must stay behind the test that the sender is not the screen.
kw_int32 Tracker::handleEvent(KwObject* sender, KwEvent* event)
{
    // Works once: the next event from the screen clears the flag whatever it is, and it is
    // swallowed just when it is a Return key press. Events from controls leave the flag set.
    if (sender == screen && returnAfterDropIgnored) {
        returnAfterDropIgnored = false;
        if (event->getID() == evKeyPress && event->getKey().keyCode == VK_RETURN) {
            event->cancel();
            return 0;
        }
    }
    switch (event->getID()) {
    case evFileDropped:
        // While a box or dialog is up the drop goes on to it untouched.
        if (screen->getModalControl() == nullptr) {
            // The event carries a pointer to the path. A null pointer counts as a failed load,
            // because the && below then skips loadDroppedFile.
            const KwString* path = static_cast<const KwString*>(event->getPointer());
            const bool loaded = path != nullptr && loadDroppedFile(*path);
            // The platform follows a file named on the command line with
            // Return, which plays the song. After a failed load it would
            // close the error box at once or play the empty song, and a box
            // the load opened waits for the user's own answer.
            returnAfterDropIgnored = sender == screen && (!loaded || screen->getModalControl() != nullptr);
            // Marks the drop as handled. With a modal control up this is not reached, which is
            // what lets the drop travel on.
            event->cancel();
        }
        return 0;
    case evChangesNotified: updateWindowTitle(); return 0;
    case evKeyPress:
    case evKeyRelease:
        // Only as the application listener: buttons pass their keys on too.
        if (sender == screen)
            processShortcuts(event);
        return 0;
    case evTimerTick:
        // Controls that pass their input on to us are not the clock.
        if (sender == screen)
            doFollowSong();
        return 0;
    case evCommand:
    case evCommandRepeat:
        if (sender != screen) {
            // The repeat flag is passed along because each group of buttons decides for itself
            // whether a held button acts again. The title is refreshed afterwards, since a command
            // may have altered the module.
            handleCommand(static_cast<KwControl*>(sender), event->getID() == evCommandRepeat);
            updateWindowTitle();
        }
        return 0;
    case evSelectionChanging:
        // A sample name still being typed must be committed before the instrument changes.
        // handleContentUpdated stores it through setCurrentSampleName, so after the switch it
        // would land on a sample of the newly chosen instrument.
        if (sender != screen && static_cast<KwControl*>(sender)->getID() == ListInstruments &&
            listBoxSamples != nullptr && listBoxSamples->isEditing())
            listBoxSamples->commitChanges();
        return 0;
    case evSelectionChanged:
        if (sender != screen)
            handleSelectionChanged(static_cast<KwControl*>(sender), event);
        return 0;
    case evContentUpdated:
        if (sender != screen) {
            handleContentUpdated(static_cast<KwControl*>(sender), event);
            updateWindowTitle();
        }
        return 0;
    // The one event whose result comes from its handler; the other cases return 0.
    case evEditorNotification: return handlePatternEditorNotification(sender, event);
    case evToggleFullScreen: toggleFullScreen(); return 0;
    default: return 0;
    }
}

// Tries three groups in turn: page buttons by id range, message box buttons by id range, then the
// table. An id that fits none of them is ignored.
void Tracker::handleCommand(KwControl* sender, bool repeat)
{
    const kw_int32 id = sender->getID();

    // The subtraction below needs the page button ids to be consecutive and in the same order as
    // ActiveLowerSectionPages. The third button, ButtonPageMain + 2, gives page value 2, so
    // inserting an id or a page means changing both enums alike.
    if (id >= ButtonPageMain && id <= ButtonPageJam) {
        if (repeat)
            return;
        // The click has released the button; the current page keeps it
        // pressed without a repaint.
        sectionSwitcher->updateSubMenusButtons(false);
        sectionSwitcher->switchToSubMenu(static_cast<SectionSwitcher::ActiveLowerSectionPages>(id - ButtonPageMain));
        return;
    }

    if (id >= MessageBoxButtonFirst && id <= MessageBoxButtonLast) {
        // Message box ids are split in two: up to MessageBoxButtonLastCommandOnly they act once
        // per click, and those above also act on repeats.
        if (repeat && id <= MessageBoxButtonLastCommandOnly)
            return;
        // The open box's own id is passed with the button's, since the same button ids serve
        // different boxes. A true answer from the listener closes the box, a false one leaves it
        // open for further input.
        KwControl* modal = screen->getModalControl();
        if (modal != nullptr && messageBoxEventListener(modal->getID(), id)) {
            if (sectionSamples != nullptr)
                sectionSamples->catchUpAfterBox();
            screen->setModalControl(nullptr, true);
        }
        return;
    }

    // The row is tested for null before its repeats field is read. A repeat reaches the action
    // just for AlsoRepeat rows.
    const ControlAction* row = findControlAction(id);
    if (row == nullptr || (repeat && row->repeats == CommandOnly))
        return;
    row->action(*this);
}

// Steps tempo and speed by the given amounts; a step of 0 leaves that value as it is.
void Tracker::changeSpeed(kw_int32 bpmStep, kw_int32 speedStep)
{
    setChanged();
    kw_int32 bpm = 0, speed = 0;
    // setSpeed takes both values at once, so the current pair is read first. At 125 and 6, a call
    // with (1, 0) sends 126 and 6.
    playerController->getSpeed(bpm, speed);
    playerController->setSpeed(bpm + bpmStep, speed + speedStep, true);
    updateSpeed(true);
}

// Adding 17 before the modulo keeps the sum from going negative: from 0, a step of -1 gives 16 %
// 17 = 16, and from 16, a step of 1 gives 34 % 17 = 0.
void Tracker::changeRowAdd(kw_int32 step)
{
    if (patternEditorControl == nullptr)
        return;
    // 0 to 16, round in both directions.
    patternEditorControl->rowInsertAdd = (patternEditorControl->rowInsertAdd + step + 17) % 17;
    updatePatternAddAndOctave(true);
}

// Takes a relative row count, negative to shorten, and turns it into the absolute one
// resizePattern expects: 64 rows with -1 asks for 63.
void Tracker::resizePatternBy(kw_int32 rows)
{
    PatternEditor* editor = getPatternEditor();
    editor->resizePattern(editor->getNumRows() + rows, true);
    updatePatternLength(false);
    screen->update();
}

void Tracker::changeChannels(kw_int32 step)
{
    // Worked out as a signed number, so that stepping down from a low count falls below 2 and is
    // caught by the lower limit: 2 - 2 = 0 becomes 2. An unsigned value could wrap to a huge one
    // instead.
    kw_int32 channels = static_cast<kw_int32>(moduleEditor->getModule()->header.channum) + step;
    if (channels > TrackerConfig::numPlayerChannels)
        channels = TrackerConfig::numPlayerChannels;
    if (channels < 2)
        channels = 2;
    // The conversion to unsigned is made after the limits, when the value can no longer be
    // negative.
    setModuleNumChannels(static_cast<kw_uint32>(channels));
}

void Tracker::handleSelectionChanged(KwControl* sender, KwEvent* event)
{
    const kw_int32 index = event->getInt();
    switch (sender->getID()) {
    case ListOrders:
        // Both indices are set before the refreshes below, which show the current order and
        // pattern. The player is told last.
        moduleEditor->currentOrderIndex = index;
        // An order position is not a pattern number, so it is looked up: if position 3 holds
        // pattern 7, the current pattern becomes 7.
        moduleEditor->currentPatternIndex = moduleEditor->getOrderPosition(index);
        updatePatternEditorControl(false, false);
        updatePatternIndex(false);
        updatePatternLength(false);
        updateJamMenuOrder(false);
        screen->update();
        playerLogic->continuePlayingSong();
        break;
    case ListInstruments:
        // List rows count from 0 and instruments from 1, so the first row selects instrument 1.
        selectInstrument(index + 1);
        screen->update();
        break;
    case ListSamples:
        // Samples keep the list's count from 0, unlike the instruments above. The same index goes
        // to each section, so that they all follow the selection.
        moduleEditor->currentSampleIndex = index;
        updateSampleEditorAndInstrumentSection(false);
        for (kw_int32 i = 0; i < sections->size(); i++)
            sections->get(i)->notifySampleSelect(index);
        screen->update();
        break;
    case ListChooserSourceInstruments:
    case ListChooserTargetInstruments:
    case ListChooserSourceSamples:
    case ListChooserTargetSamples:
    case ListChooserSourceModules:
    case ListChooserTargetModules: handleChooserSelectionChanged(sender->getID()); break;
    default: break;
    }
}

// The payload depends on the sender: a string pointer from the three lists, a byte table with its
// size from the pattern editor and the scopes. The id therefore has to be checked before the
// event's data is cast.
void Tracker::handleContentUpdated(KwControl* sender, KwEvent* event)
{
    const kw_int32 id = sender->getID();
    if (id == ListSongTitle || id == ListInstruments || id == ListSamples) {
        // The lists report their edited item.
        const KwString* edited = static_cast<const KwString*>(event->getPointer());
        if (edited == nullptr)
            return;
        // Borrowed from the event's string, so it is used within this call and not kept. An
        // instrument name goes to the row selected in the list box, a sample name to the module
        // editor's current sample.
        const char* text = edited->getStrBuffer();
        if (id == ListSongTitle)
            moduleEditor->setTitle(text, 20);
        else if (id == ListInstruments)
            moduleEditor->setInstrumentName(listBoxInstruments->getSelectedIndex(), text, 22);
        else
            moduleEditor->setCurrentSampleName(text, 22);
        return;
    }
    if (id == ControlPatternEditor) {
        // The grid's mute table, one byte per channel.
        const kw_uint8* table = static_cast<const kw_uint8*>(event->getDataPtr());
        // The smaller of the two sizes, so the loop neither reads past the event's table nor
        // writes past the player's channels. A table of 8 bytes sets channels 0 to 7 and leaves
        // the others as they were.
        const kw_int32 count = event->getDataSize() < TrackerConfig::numPlayerChannels
                                   ? event->getDataSize()
                                   : TrackerConfig::numPlayerChannels;
        for (kw_int32 i = 0; i < count; i++) {
            // Mute state is held in several places: here, in the player and in the scopes. They
            // are set together so that they agree; the pattern editor is the sender and already
            // has its own.
            muteChannels[i] = table[i];
            playerController->muteChannel(i, table[i] != 0);
            if (scopesControl != nullptr)
                scopesControl->setMuteFlag(i, table[i] != 0);
        }
        // Repainted once after the loop, and just when the scopes are on view and a flag has made
        // them out of date.
        if (scopesControl != nullptr && scopesControl->isVisible() && scopesControl->needsUpdate())
            screen->paintControl(scopesControl, true);
        return;
    }
    if (id == ControlScopes)
        applyScopesFlags(event);
}

// The counterpart of the pattern editor's branch above: flags set in the scopes go to the player
// and the pattern editor. The scopes are the sender, so they are repainted here but not set, and
// scopesControl must not be null.
void Tracker::applyScopesFlags(KwEvent* event)
{
    const kw_uint8* table = static_cast<const kw_uint8*>(event->getDataPtr());
    const kw_int32 count = event->getDataSize() < TrackerConfig::numPlayerChannels ? event->getDataSize()
                                                                                   : TrackerConfig::numPlayerChannels;
    // Tells which kind of flags the table holds. An unknown kind leaves before anything is
    // changed, so the else branch in the loop can take it for granted that it has record flags.
    const kw_int32 kind = event->getMetaData();
    if (kind != ScopesControl::FlagsMute && kind != ScopesControl::FlagsRecord)
        return;
    for (kw_int32 i = 0; i < count; i++) {
        if (kind == ScopesControl::FlagsMute) {
            muteChannels[i] = table[i];
            playerController->muteChannel(i, table[i] != 0);
            if (patternEditorControl != nullptr)
                patternEditorControl->muteChannels[i] = table[i] != 0;
        } else {
            // Unlike the mute flags, the record flags have no copy in the tracker itself; they go
            // to the player and the pattern editor.
            playerController->recordChannel(i, table[i] != 0);
            if (patternEditorControl != nullptr)
                patternEditorControl->recordChannels[i] = table[i] != 0;
        }
    }
    // Done once, after the whole set of record flags is in place, so that the player starts over
    // with the complete new set.
    if (kind == ScopesControl::FlagsRecord)
        playerController->resetFirstPlayingChannel();
    if (scopesControl->needsUpdate())
        screen->paintControl(scopesControl, false);
    // New mute flags need the pattern editor redrawn. Record flags are stored in it above without
    // a repaint from here.
    if (kind == ScopesControl::FlagsMute && patternEditorControl != nullptr)
        screen->paintControl(patternEditorControl, false);
    // Both paints above pass false, and this one update then brings them to the display together.
    screen->update();
}

void Tracker::toggleFullScreen()
{
    // A full copy, because applySettings needs the new and the old settings side by side. The
    // current set must stay unchanged until that call is over.
    TrackerSettingsDatabase* next = new TrackerSettingsDatabase(*settingsDatabase);
    next->store("FULLSCREEN", screen->isFullScreen() ? 0u : 1u);
    // Applying records the state the screen reached in the pair.
    applySettings(next, settingsDatabase, true, true);
    // Takes the value back from the new set after applying, not the one asked for, so the copy
    // also holds the state the screen really reached if the switch did not succeed.
    if (settingsDatabaseCopy != nullptr)
        settingsDatabaseCopy->store("FULLSCREEN", next->restore("FULLSCREEN")->getStringValue());
    // The tracker owns the settings object. The old one may go now that applySettings is done with
    // it, and the member must be replaced at once, before anything reads it again, such as the
    // settings section updated below.
    delete settingsDatabase;
    settingsDatabase = next;
    // An open settings screen shows the state reached.
    if (sectionSettings != nullptr)
        sectionSettings->update(true);
}
