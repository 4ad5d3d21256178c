// Small operations the rest of the program calls: the current document's
// editors, the editing flags, the layout toggles of the main screen and the
// selection of an instrument or an order position.

#include "shell/Tracker.h"

#include "config/TrackerConfig.h"
#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "controls/KwStaticText.h"
#include "core/KwAssert.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "disk/SectionDiskMenu.h"
#include "document/ModuleEditor.h"
#include "instrument/PianoControl.h"
#include "instrument/SectionInstruments.h"
#include "pattern/PatternEditor.h"
#include "pattern/PatternEditorControl.h"
#include "pattern/SectionTranspose.h"
#include "playback/ModuleServices.h"
#include "playback/PlayerController.h"
#include "playback/PlayerLogic.h"
#include "playback/RecorderLogic.h"
#include "playback/SamplePlayer.h"
#include "shell/SectionAbstract.h"
#include "shell/SectionSwitcher.h"
#include "shell/TabManager.h"
#include "shell/TrackerControlIDs.h"
#include "views/ScopesControl.h"

#include <initializer_list>

namespace {

// The id must belong to a container on the screen: the assertion states that precondition and the
// unchecked cast relies on it. Controls that may be absent are looked up directly instead.
KwContainer* findContainer(KwScreen* screen, kw_int32 id)
{
    KwControl* c = screen->getControlByID(id);
    KW_ASSERT(c != nullptr && c->isContainer() && "container");
    return static_cast<KwContainer*>(c);
}

// For controls the layout cannot do without; callers dereference the result with no check of their
// own.
KwControl* findIn(KwContainer* container, kw_int32 id)
{
    KwControl* c = container->getControlByID(id);
    KW_ASSERT(c != nullptr && "control");
    return c;
}

// Shifts a control relative to where it stands, so moving by d and later by -d brings it back to
// the same place.
void moveBy(KwControl* control, kw_int32 dx, kw_int32 dy)
{
    const KwPoint& at = control->getLocation();
    control->setLocation(KwPoint(at.x + dx, at.y + dy));
}

} // namespace

// The tolerant counterpart of findContainer and findIn: a missing screen, a missing container, an
// id that is not a container and a missing control all give null, so callers must check.
KwControl* Tracker::getContainerControl(kw_int32 containerId, kw_int32 controlId) const
{
    KwControl* c = screen != nullptr ? screen->getControlByID(containerId) : nullptr;
    if (c == nullptr || !c->isContainer())
        return nullptr;
    return static_cast<KwContainer*>(c)->getControlByID(controlId);
}

// Looked up through moduleEditor on each call, so the answer follows whichever document that
// member points to. moduleEditor must not be null here or in the two getters below.
PatternEditor* Tracker::getPatternEditor()
{
    return moduleEditor->getPatternEditor();
}

SampleEditor* Tracker::getSampleEditor()
{
    return moduleEditor->getSampleEditor();
}

EnvelopeEditor* Tracker::getEnvelopeEditor()
{
    return moduleEditor->getEnvelopeEditor();
}

// Without a list the answer is 0, the first order position, so callers always have an index to
// work with.
kw_int32 Tracker::getOrderListBoxIndex() const
{
    return listBoxOrders != nullptr ? listBoxOrders->getSelectedIndex() : 0;
}

// The flag lives in the grid control, not in this class; without a grid the mode reads as off.
bool Tracker::getProspectiveMode() const
{
    return patternEditorControl != nullptr && patternEditorControl->prospective;
}

bool Tracker::getCursorWrapAround() const
{
    return patternEditorControl != nullptr && patternEditorControl->wrapAround;
}

bool Tracker::isEditingCurrentOrderlistPattern()
{
    return moduleEditor->isEditingOrderPosition(getOrderListBoxIndex());
}

kw_int32 Tracker::MAXEDITORHEIGHT() const
{
    return screen->getHeight();
}

// The result is IFF or WAV and nothing else: a missing disk menu (-1) and every type other than
// IFF fall back to WAV.
FileTypes Tracker::getCurrentSelectedSampleSaveType()
{
    const kw_int32 type = sectionDiskMenu != nullptr ? sectionDiskMenu->getCurrentSelectedSampleSaveType() : -1;
    return type == FileTypeSampleIFF ? FileTypeSampleIFF : FileTypeSampleWAV;
}

// The window title is refreshed after the flag is set, so it is built from the new state.
void Tracker::setChanged()
{
    moduleEditor->setChanged(true);
    updateWindowTitle();
}

void Tracker::signalWaitState(bool busy)
{
    screen->signalWaitState(busy, TrackerConfig::colorThemeMain);
}

// Ends a name edit still open in either list by committing it, so text typed but not yet confirmed
// is kept. Lists that are missing or not being edited are left alone.
void Tracker::commitListBoxChanges()
{
    for (KwListBox* list : {listBoxInstruments, listBoxSamples})
        if (list != nullptr && list->isEditing())
            list->commitChanges();
}

void Tracker::ensureSongPlaying(bool continuePlaying)
{
    playerLogic->ensureSongPlaying(continuePlaying);
}

// Both pianos, the one of the instruments section and the one in the current input panel, are
// updated before the player logic is asked to stop. Either owner may be null and is then skipped.
void Tracker::ensureSongStopped(bool resetMainVolume, bool suspend)
{
    if (sectionInstruments != nullptr)
        updatePianoControl(sectionInstruments->getPianoControl());
    if (inputControl != nullptr)
        updatePianoControl(static_cast<PianoControl*>(inputControl->getControlByID(ControlPiano)));
    playerLogic->ensureSongStopped(resetMainVolume, suspend);
}

// With showWait the busy state brackets the calculation, which runs to its end before this
// returns; without it the caller's own wait state stays untouched.
void Tracker::estimateSongLength(bool showWait)
{
    if (showWait)
        signalWaitState(true);
    moduleEditor->getModuleServices()->estimateSongLength();
    if (showWait)
        signalWaitState(false);
    screen->update();
}

void Tracker::showMainOptions(bool show)
{
    if (KwControl* c = screen->getControlByID(ContainerMainOptions))
        c->show(show);
}

void Tracker::showSongSettings(bool show)
{
    for (kw_int32 id : {ContainerTitleLine, ContainerOrderList, ContainerSpeed, ContainerPattern})
        if (KwControl* c = screen->getControlByID(id))
            c->show(show);
}

void Tracker::showScopes(bool, kw_uint32 appearance)
{
    if (scopesControl == nullptr)
        return;
    scopesControl->setAppearance(static_cast<kw_int32>(appearance));
    screen->paint(true, false);
}

void Tracker::fillModuleListBox(KwListBox*) {}

// Opens a pair with finishLoadSaveUI: screen updates stay paused until that is called, so every
// path out of a load or save has to reach it.
void Tracker::prepareLoadSaveUI()
{
    screen->pauseUpdate(true);
    sectionSwitcher->hideBottomSection();
}

// Updates resume before the repaint, so the one full paint shows everything that changed during
// the pause. The bottom section that prepareLoadSaveUI hid is not brought back here.
void Tracker::finishLoadSaveUI()
{
    screen->pauseUpdate(false);
    screen->paint();
}

// Types of one kind share a number, the "all" filters included: MOD and XM both give 1, WAV and
// IFF both give 3. A type that is not listed gives 0.
kw_int32 Tracker::fileTypeToHint(FileTypes type)
{
    switch (type) {
    case FileTypeSongAllModules:
    case FileTypeSongMOD:
    case FileTypeSongXM: return 1;
    case FileTypePatternXP: return 4;
    case FileTypeTrackXT: return 5;
    case FileTypeInstrumentAllInstruments:
    case FileTypeInstrumentXI: return 2;
    case FileTypeSampleAllSamples:
    case FileTypeSampleWAV:
    case FileTypeSampleIFF: return 3;
    default: return 0;
    }
}

void Tracker::setFollowSong(bool on, bool repaint)
{
    followSong = on;
    updateAboutToggleButton(ButtonFollowSong, on, repaint);
}

// Without a grid there is nowhere to store the mode: only the button is updated, and
// getProspectiveMode goes on answering false.
void Tracker::setProspectiveMode(bool on, bool repaint)
{
    if (patternEditorControl != nullptr)
        patternEditorControl->prospective = on;
    updateAboutToggleButton(ButtonProspective, on, repaint);
}

void Tracker::setCursorWrapAround(bool on, bool repaint)
{
    if (patternEditorControl != nullptr)
        patternEditorControl->wrapAround = on;
    updateAboutToggleButton(ButtonWrapAround, on, repaint);
}

void Tracker::setLiveSwitch(bool on, bool repaint)
{
    playerLogic->setLiveSwitch(on);
    updateAboutToggleButton(ButtonLiveSwitch, on, repaint);
}

// A queued order or pattern (anything but -1) suspends following without touching the followSong
// flag, so following resumes by itself once the queue is empty.
bool Tracker::shouldFollowSong()
{
    if (playerController->getNextOrderToPlay() != -1 || playerController->getNextPatternToPlay() != -1)
        return false;
    return followSong;
}

// The pattern editor holds the flag; the button and the list's selection style only mirror it. The
// instrument lists panel and its button must already exist.
void Tracker::enableInstrument(bool on)
{
    getPatternEditor()->setInstrumentEnabled(on);
    KwContainer* lists = findContainer(screen, ContainerInstrumentLists);
    KwControl* button = lists->getControlByID(ButtonInstrumentWriting);
    KW_ASSERT(button != nullptr && "button");
    static_cast<KwButton*>(button)->setPressed(on);
    // With writing off, only the number part of the selected row is marked, hence the inverted
    // flag.
    listBoxInstruments->setSelectionInNumbersOnly(!on);
    screen->paintControl(listBoxInstruments);
    screen->paintControl(button);
}

// Goes through moduleEditor directly because getPatternEditor is not a const method.
bool Tracker::isInstrumentEnabled() const
{
    return moduleEditor->getPatternEditor()->getInstrumentEnabled();
}

// Takes a number counted from 1. The new selection is stored in the document and its pattern
// editor before the views are refreshed, and the sections are notified last, when everything else
// already agrees on it.
void Tracker::selectInstrument(kw_int32 instrument)
{
    // The document's index counts from 0 while the pattern editor's counts from 1: instrument 5 is
    // stored as 4 here and passed on as 5 below.
    moduleEditor->currentInstrumentIndex = instrument - 1;
    getPatternEditor()->setCurrentInstrument(instrument);
    if (sectionTranspose != nullptr)
        sectionTranspose->setCurrentInstrument(instrument, false);
    updateSamplesListBox(false);
    updateSampleEditorAndInstrumentSection(false);
    for (kw_int32 i = 0; i < sections->size(); i++)
        sections->get(i)->notifyInstrumentSelect(instrument);
}

// Selects an order position from code and then sends the same event a selection in the list would,
// so that the usual routing does the rest.
void Tracker::setOrderListIndex(kw_int32 index)
{
    const kw_int32 length = static_cast<kw_int32>(moduleEditor->getModule()->header.ordnum);
    // Only the upper end is limited: with 10 orders an index of 12 becomes 9. A negative index
    // reaches the list unchanged.
    if (index >= length)
        index = length - 1;
    listBoxOrders->setSelectedIndex(index, true, true);
    updateOrderlist(true);
    // Read back from the list rather than taken from index, so the event reports what the list
    // really selected. The event points at this local, which stays alive until handleEvent
    // returns.
    const kw_int32 selected = listBoxOrders->getSelectedIndex();
    KwEvent changed(evSelectionChanged, &selected, sizeof(selected));
    handleEvent(listBoxOrders, &changed);
}

// Switches the speed panel between its two faces, tempo and speed or octave and main volume. The
// Add row belongs to both and shifts by one line instead of being hidden.
void Tracker::flipSpeedSection()
{
    KwContainer* speed = findContainer(screen, ContainerSpeed);
    // The line spacing is measured from two controls that never move here, so it is the same on
    // every flip. With BPM at y 10 and speed at y 22, Add goes up 12 for the second face and down
    // 12 on the way back.
    const kw_int32 step =
        findIn(speed, TextSpeed)->getLocation().y - findIn(speed, TextBPM)->getLocation().y;
    static const kw_int32 faceA[] = {LabelBPM, TextBPM, ButtonBPMPlus, ButtonBPMMinus,
                                     LabelSpeed, TextSpeed, ButtonSpeedPlus, ButtonSpeedMinus};
    static const kw_int32 faceB[] = {LabelOctave, TextOctave, ButtonOctavePlus, ButtonOctaveMinus,
                                     LabelMainVolume, TextMainVolume};
    static const kw_int32 addRow[] = {LabelAdd, TextAdd, ButtonAddPlus, ButtonAddMinus};

    // The controls themselves record which face is up; there is no member to keep in step with
    // them.
    const bool showingB = findIn(speed, TextOctave)->isOwnFlagVisible();
    for (kw_int32 id : faceA)
        findIn(speed, id)->show(showingB);
    for (kw_int32 id : faceB)
        findIn(speed, id)->show(!showingB);
    for (kw_int32 id : addRow)
        moveBy(findIn(speed, id), 0, showingB ? step : -step);
}

// Exchanges the places and sizes of the two lists and shows the one that was hidden, so the
// samples list appears exactly where the instruments list stood, and the reverse on the next call.
void Tracker::flipInstrumentListBoxes()
{
    KwContainer* lists = findContainer(screen, ContainerInstrumentLists);
    // Copies, not references: the instruments list is moved and resized before the samples list
    // takes over these values.
    const KwPoint instrumentsAt = listBoxInstruments->getLocation();
    const KwSize instrumentsSize = listBoxInstruments->getSize();
    listBoxInstruments->setLocation(listBoxSamples->getLocation());
    listBoxInstruments->setSize(listBoxSamples->getSize());
    listBoxSamples->setLocation(instrumentsAt);
    listBoxSamples->setSize(instrumentsSize);

    const bool samplesNow = listBoxInstruments->isOwnFlagVisible();
    listBoxInstruments->show(!samplesNow);
    listBoxSamples->show(samplesNow);
    // These two labels go with the samples list; the controls in the next loop go with the
    // instruments list and get the opposite state.
    for (kw_int32 id : {TextSamplesHeading, TextSamplesInstrument})
        findIn(lists, id)->show(samplesNow);
    for (kw_int32 id : {ButtonInstrumentWriting, TextSamplesCaption, ButtonInstrumentAdd, ButtonInstrumentRemove})
        findIn(lists, id)->show(!samplesNow);
    screen->paintControl(lists);
}

// Sets the layout outright instead of toggling it, so repeating a call with the same value changes
// nothing further.
void Tracker::expandOrderlist(bool expand)
{
    extendedOrderList = expand;
    KwContainer* orders = findContainer(screen, ContainerOrderList);
    const KwPoint& at = orders->getLocation();
    // Child positions use the same coordinates as the container's own location, so its origin is
    // added to each offset. With the panel at x 100, the length value below lands at x 196
    // expanded and x 158 collapsed.
    findIn(orders, ButtonSongLengthPlus)->setLocation(KwPoint(at.x + 78, at.y + 38));
    findIn(orders, ButtonSongLengthMinus)->setLocation(KwPoint(at.x + 95, at.y + 38));
    static const kw_int32 collapsedOnly[] = {ButtonRepeatPlus, ButtonRepeatMinus, TextRepeat, LabelOrderLength,
                                             LabelOrderRepeat};
    for (kw_int32 id : collapsedOnly)
        findIn(orders, id)->show(!expand);
    findIn(orders, LabelOrderLengthShort)->show(expand);
    findIn(orders, TextSongLength)->setLocation(expand ? KwPoint(at.x + 96, at.y + 52) : KwPoint(at.x + 58, at.y + 40));
    static_cast<KwButton*>(findIn(orders, ButtonOrderListExpand))
        ->setText(expand ? TrackerConfig::stringButtonExtended : TrackerConfig::stringButtonCollapsed);
    // The list gains 24 pixels of height when expanded; its width is kept.
    listBoxOrders->setSize(KwSize(listBoxOrders->getSize().width, expand ? 60 : 36));
}

void Tracker::toggleJamMenuPianoSize()
{
    KwContainer* jam = findContainer(screen, ContainerJam);
    KW_ASSERT(jam != nullptr && "container");
    PianoControl* piano = static_cast<PianoControl*>(jam->getControlByID(ControlPiano));
    KW_ASSERT(piano != nullptr && "pCtrl");
    KwControl* button = jam->getControlByID(ButtonJamPianoSize);
    KW_ASSERT(button != nullptr && "button");
    // The current size is read from the piano's scale. Only 6 by 3 counts as large; any other
    // scale makes this call enlarge it.
    const bool large = piano->getxScale() == 6 && piano->getyScale() == 3;
    // The 50 pixels are the difference between the two piano heights set below, 87 and 37, so
    // these numbers have to change together.
    const kw_int32 dy = large ? 50 : -50;
    static_cast<KwButton*>(button)->setText(large ? TrackerConfig::stringButtonCollapsed
                                                  : TrackerConfig::stringButtonExtended);
    // The height and the top edge change by opposite amounts, which keeps the bottom edge in
    // place: a large panel at y 400 with height 130 becomes y 450 with height 80, ending at 530
    // both times.
    jam->setSize(KwSize(jam->getSize().width, jam->getSize().height - dy));
    jam->setLocation(KwPoint(jam->getLocation().x, jam->getLocation().y + dy));
    piano->setLocation(KwPoint(piano->getLocation().x, piano->getLocation().y + dy));
    piano->setxScale(large ? 3 : 6);
    piano->setyScale(large ? 1 : 3);
    piano->setSize(KwSize(screen->getWidth() - 4, large ? 37 : 87));
    // The pattern grid takes up the space the panel gives away, or gives it back, so the two
    // neither overlap nor leave a gap.
    if (KwControl* grid = screen->getControlByID(ControlPatternEditor))
        grid->setSize(KwSize(grid->getSize().width, grid->getSize().height + dy));
    screen->paint();
}

void Tracker::selectScopesControl(kw_int32 mode)
{
    if (scopesControl != nullptr)
        scopesControl->setClickMode(mode);
    updateScopesControlButtons();
    if (KwControl* side = screen->getControlByID(ContainerScopesSide))
        screen->paintControl(side, true);
}

// Does nothing while the side panel is hidden, so it has to be called again once the panel is
// shown for the buttons to match the click mode.
void Tracker::updateScopesControlButtons()
{
    KwControl* side = screen->getControlByID(ContainerScopesSide);
    KW_ASSERT(side != nullptr && "container");
    if (!side->isVisible() || scopesControl == nullptr)
        return;
    KwContainer* c = static_cast<KwContainer*>(side);
    const kw_int32 mode = scopesControl->getClickMode();
    // The position in this array is the click mode's value: 0 mute, 1 solo, 2 record. At most one
    // button ends up pressed, and a mode outside that range releases all three.
    const kw_int32 ids[3] = {ButtonScopesMute, ButtonScopesSolo, ButtonScopesRecord};
    for (kw_int32 i = 0; i < 3; i++)
        if (KwControl* b = c->getControlByID(ids[i]))
            static_cast<KwButton*>(b)->setPressed(mode == i);
}

// Changes only the views; the document's own channel count is set by setModuleNumChannels, which
// calls this afterwards.
void Tracker::setNumChannels(kw_int32 channels, bool repaint)
{
    if (patternEditorControl != nullptr)
        patternEditorControl->setNumVisibleChannels(channels);
    if (scopesControl != nullptr)
        scopesControl->setNumChannels(channels);
    updatePatternEditorControl(repaint, false);
}

void Tracker::setModuleNumChannels(kw_uint32 channels)
{
    moduleEditor->setNumChannels(channels);
    setNumChannels(static_cast<kw_int32>(channels), true);
}

// The last shown values go to -1, which no real order or row has, so values from earlier playback
// do not pass for current ones.
void Tracker::initPlayback()
{
    lastOrderShown = lastRowShown = -1;
    lastTicksShown = lastBPMShown = lastMainVolumeShown = -1;
    playerController->resetPlayTimeCounter();
    recorderLogic->init();
}

// Tells whether a text field is taking the keys. Focus decides which panel is asked, and the first
// one that has it gives the final answer; the disk menu is asked only when neither panel has
// focus.
bool Tracker::isActiveEditing()
{
    KwControl* title = screen->getControlByID(ContainerTitleLine);
    if (title != nullptr && screen->hasFocus(title)) {
        KwControl* field = static_cast<KwContainer*>(title)->getControlByID(ListSongTitle);
        return field != nullptr && static_cast<KwListBox*>(field)->isEditing();
    }
    KwControl* lists = screen->getControlByID(ContainerInstrumentLists);
    if (lists != nullptr && screen->hasFocus(lists)) {
        KwControl* focused = static_cast<KwContainer*>(lists)->getFocusedControl();
        // The comparison with the two known lists also guards the cast, since other controls of
        // this panel can hold the focus.
        return (focused == listBoxInstruments || focused == listBoxSamples) &&
               static_cast<KwListBox*>(focused)->isEditing();
    }
    return sectionDiskMenu != nullptr && sectionDiskMenu->isActiveEditing();
}

// Returns an instrument number counted from 1, 0 when notes carry no instrument, or -1 when the
// caller has nothing to play. controller is both input and output: it is replaced only when the
// chooser shows module lists, and keeps the caller's value otherwise.
kw_int32 Tracker::getInstrumentToPlay(kw_int32 note, PlayerController*& controller)
{
    KwControl* modal = screen->getModalControl();
    // The list counts from 0, so row 4 gives instrument 5.
    const kw_int32 plain = isInstrumentEnabled() ? listBoxInstruments->getSelectedIndex() + 1 : 0;
    if (modal == nullptr)
        return plain;
    if (!modal->isContainer())
        return -1;
    KwContainer* box = static_cast<KwContainer*>(modal);
    // Gives null for an id that is missing or not a list, so optional lists such as the module
    // lists can be absent from the box.
    auto list = [box](kw_int32 id) -> KwListBox* {
        KwControl* c = box->getControlByID(id);
        return c != nullptr && c->isListBox() ? static_cast<KwListBox*>(c) : nullptr;
    };
    KwListBox* source = list(ListChooserSourceInstruments);
    KwListBox* target = list(ListChooserTargetInstruments);
    // A modal box without both instrument lists is not the chooser, and notes are refused while it
    // is up.
    if (source == nullptr || target == nullptr)
        return -1;
    KwControl* focused = box->getFocusedControl();
    if (focused == nullptr)
        return plain;

    // Each side of the chooser plays its own document (with several open).
    KwListBox* sourceModules = list(ListChooserSourceModules);
    KwListBox* targetModules = list(ListChooserTargetModules);
    // focused is not null at this point, so a list that is absent, and therefore null, can never
    // match it.
    const bool sourceSide = focused == source || focused == sourceModules || focused == list(ListChooserSourceSamples);
    const bool targetSide = focused == target || focused == targetModules || focused == list(ListChooserTargetSamples);
    if (!sourceSide && !targetSide)
        return focused->isListBox() ? static_cast<KwListBox*>(focused)->getSelectedIndex() + 1 : plain;
    KwListBox* modules = sourceSide ? sourceModules : targetModules;
    KwListBox* instruments = sourceSide ? source : target;
    ModuleEditor* document = moduleEditor;
    // The document and controller are looked up by tab only when both sides have a module list;
    // otherwise the current document applies. The lookup may yield null, which the preview below
    // checks for.
    if (modules != nullptr && sourceModules != nullptr && targetModules != nullptr) {
        document = tabManager->getModuleEditorFromTabIndex(modules->getSelectedIndex());
        controller = tabManager->getPlayerControllerFromTabIndex(modules->getSelectedIndex());
    }

    KwListBox* samples = list(sourceSide ? ListChooserSourceSamples : ListChooserTargetSamples);
    if (focused == samples) {
        // A sample row previews that sample and records nothing.
        if (note >= 1 && document != nullptr && controller != nullptr)
            SamplePlayer(*document, *controller)
                .playSample(instruments->getSelectedIndex(), samples->getSelectedIndex(),
                            static_cast<kw_uint32>(note - 1));
        return -1;
    }
    // Unlike the plain answer, this ignores whether instrument writing is on: the row selected on
    // the focused side always plays.
    return instruments->getSelectedIndex() + 1;
}
