// Keeping the main screen in step with the current document and its player:
// each operation reads one piece of state and rewrites the controls that
// show it; `repaint` chooses whether the change is shown at once or only
// drawn for a later KwScreen::update.

#include "shell/Tracker.h"

#include "instrument/EnvelopeEditor.h"
#include "instrument/EnvelopeEditorControl.h"
#include "instrument/PianoControl.h"
#include "instrument/SectionInstruments.h"

#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"
#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "controls/KwStaticText.h"
#include "core/KwAssert.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "core/KwTools.h"
#include "core/KwUIConfig.h"
#include "disk/SectionHDRecorder.h"
#include "sample/SampleEditor.h"
#include "sample/SampleEditorControl.h"
#include "sample/SectionSamples.h"
#include "document/ModuleEditor.h"
#include "playback/ModuleServices.h"
#include "pattern/PatternEditor.h"
#include "pattern/PatternEditorControl.h"
#include "pattern/SectionTranspose.h"
#include "sample/SampleEditor.h"
#include "playback/PlayerController.h"
#include "settings/SectionQuickOptions.h"
#include "shell/SectionAbstract.h"
#include "shell/TabHeaderControl.h"
#include "shell/TabTitleProvider.h"
#include "shell/TrackerControlIDs.h"
#include "playback/PlayerMaster.h"
#include "views/PeakLevelControl.h"
#include "views/ScopesControl.h"
#include "views/TitlePageManager.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Gives null both for an id the screen does not know and for a control that is not a container, so
// callers have one test to make before using the result.
KwContainer* containerOf(KwScreen* screen, kw_int32 id)
{
    KwControl* c = screen->getControlByID(id);
    return c != nullptr && c->isContainer() ? static_cast<KwContainer*>(c) : nullptr;
}

// Takes a null container and passes the null on, so the result of containerOf can go straight into
// setHex and setDec. The cast is unchecked: the id has to belong to a static text.
KwStaticText* textIn(KwContainer* container, kw_int32 id)
{
    return container != nullptr ? static_cast<KwStaticText*>(container->getControlByID(id)) : nullptr;
}

// A missing container or text is skipped without a word, which is why several callers below hand
// over containers they have not tested.
void setHex(KwContainer* container, kw_int32 id, kw_int32 value, kw_uint32 digits)
{
    if (KwStaticText* t = textIn(container, id))
        t->setHexValue(value, digits);
}

void setDec(KwContainer* container, kw_int32 id, kw_int32 value, kw_uint32 digits)
{
    if (KwStaticText* t = textIn(container, id))
        t->setIntValue(value, digits);
}

// For controls on pages that may be hidden: their values are still written by the caller, and only
// the drawing is left out.
void paintIfVisible(KwScreen* screen, KwControl* control, bool repaint)
{
    if (control != nullptr && control->isVisible())
        screen->paintControl(control, repaint);
}

// "%02i:%02i:%02i", hours taken modulo 100.
void formatTime(char* buffer, size_t size, kw_int32 seconds)
{
    // A negative time counts as zero, so no minus sign can widen the text.
    const kw_int32 s = seconds < 0 ? 0 : seconds;
    // 3725 seconds give 01:02:05. At 360000 seconds the hours wrap from 99 to 00, which keeps the
    // text at eight characters.
    std::snprintf(buffer, size, "%02i:%02i:%02i", (s / 3600) % 100, (s / 60) % 60, s % 60);
}

} // namespace

void Tracker::updateSongTitle(bool repaint)
{
    KwContainer* title = containerOf(screen, ContainerTitleLine);
    if (title == nullptr)
        return;
    KwListBox* field = static_cast<KwListBox*>(title->getControlByID(ListSongTitle));
    if (field != nullptr) {
        // Twenty characters and a terminator: the last byte stays zero as long as getTitle keeps
        // to the 20 it is given.
        char text[21] = {};
        moduleEditor->getTitle(text, 20);
        // The title is the one row of a list box, so it is replaced by emptying the list and
        // adding it again.
        field->clear();
        field->addItem(text);
        // The same limit as the read above, so what is typed here cannot outgrow what is read
        // back.
        field->setMaxEditLength(20);
    }
    screen->paintControl(title, repaint);
}

// Writes the length and the order rows. The list is rebuilt only when the number of orders differs
// from the number of rows; otherwise each row gets its new text in place.
void Tracker::updateSongLength(bool repaint)
{
    KwContainer* orders = containerOf(screen, ContainerOrderList);
    if (orders == nullptr)
        return;
    const kw_int32 length = static_cast<kw_int32>(moduleEditor->getModule()->header.ordnum);
    setHex(orders, TextSongLength, length, 2);

    listBoxOrders->setShowIndex(true);
    listBoxOrders->setRowNumberBase(0);
    listBoxOrders->saveState();
    char item[8];
    // With the count unchanged no row is removed, so the state saved above is not needed and the
    // selection is not set again.
    if (listBoxOrders->getNumItems() == length) {
        for (kw_int32 i = 0; i < length; i++) {
            KwTools::convertToHex(item, static_cast<kw_uint32>(moduleEditor->getOrderPosition(i)), 2);
            listBoxOrders->updateItem(i, item);
        }
    } else {
        listBoxOrders->clear();
        for (kw_int32 i = 0; i < length; i++) {
            KwTools::convertToHex(item, static_cast<kw_uint32>(moduleEditor->getOrderPosition(i)), 2);
            listBoxOrders->addItem(item);
        }
        // The document's order index is selected after the saved state is restored, so it decides
        // the selected row, whatever row the list had before. Callers that want another row must
        // set currentOrderIndex first.
        listBoxOrders->restoreState(true);
        listBoxOrders->setSelectedIndex(moduleEditor->currentOrderIndex, true, true);
    }
    screen->paintControl(orders, repaint);
}

void Tracker::updateSongRepeat(bool repaint)
{
    KwContainer* orders = containerOf(screen, ContainerOrderList);
    if (orders == nullptr)
        return;
    setHex(orders, TextRepeat, static_cast<kw_int32>(moduleEditor->getModule()->header.restart), 2);
    screen->paintControl(orders, repaint);
}

// Returns true only when the figures differed from those last shown and were drawn. It can
// therefore be called on every tick, and updateSongPosition uses the result to decide whether the
// screen needs an update.
bool Tracker::updateSpeed(bool repaint)
{
    kw_int32 bpm = 0, ticks = 0;
    playerController->getSpeed(bpm, ticks);
    const kw_int32 mainVolume = playerController->getSongMainVolume();
    // All three values have to match: a change of the main volume alone also rewrites the panel.
    if (ticks == lastTicksShown && bpm == lastBPMShown && mainVolume == lastMainVolumeShown)
        return false;
    lastTicksShown = ticks;
    lastBPMShown = bpm;
    lastMainVolumeShown = mainVolume;

    KwContainer* speed = containerOf(screen, ContainerSpeed);
    if (speed == nullptr)
        return false;
    setDec(speed, TextSpeed, ticks, 2);
    setDec(speed, TextBPM, bpm, 3);
    // Scales a volume of 0 to 255 down to 0 to 64, shown in hex: 255 gives 64, shown as 40, and
    // 128 gives 8192 / 255 = 32, shown as 20.
    setHex(speed, TextMainVolume, mainVolume * 64 / 255, 2);
    screen->paintControl(speed, repaint);
    return true;
}

void Tracker::updatePatternAddAndOctave(bool repaint)
{
    KwContainer* speed = containerOf(screen, ContainerSpeed);
    if (speed == nullptr)
        return;
    if (patternEditorControl != nullptr)
        setDec(speed, TextAdd, patternEditorControl->rowInsertAdd, 2);
    // The display counts octaves one lower than the editor: a current octave of 5 is shown as 4.
    setDec(speed, TextOctave, getPatternEditor()->getCurrentOctave() - 1, 2);
    screen->paintControl(speed, repaint);
}

// The pattern number appears in two places, the pattern panel and the jam page. Both texts are
// written, but the jam page is painted only while it is visible.
void Tracker::updatePatternIndex(bool repaint)
{
    const kw_int32 pattern = moduleEditor->currentPatternIndex;
    KwContainer* values = containerOf(screen, ContainerPattern);
    KwContainer* jam = containerOf(screen, ContainerJam);
    setHex(values, TextPatternNumber, pattern, 2);
    setHex(jam, TextJamPattern, pattern, 2);
    paintIfVisible(screen, jam, repaint);
    if (values != nullptr)
        screen->paintControl(values, repaint);
}

void Tracker::updatePatternLength(bool repaint)
{
    KwContainer* values = containerOf(screen, ContainerPattern);
    if (values == nullptr)
        return;
    // Three digits, because a pattern of 256 rows already reads 100 in hex.
    setHex(values, TextPatternLength, getPatternEditor()->getNumRows(), 3);
    screen->paintControl(values, repaint);
}

void Tracker::updateJamMenuOrder(bool repaint)
{
    KwContainer* jam = containerOf(screen, ContainerJam);
    setHex(jam, TextJamOrder, getOrderListBoxIndex(), 2);
    paintIfVisible(screen, jam, repaint);
}

// The list is refilled even while its page is hidden, so it is right when the page comes back;
// visibility only decides the painting. Saving and restoring the state around the refill carries
// the user's place over the clear.
void Tracker::updateInstrumentsListBox(bool repaint)
{
    if (listBoxInstruments == nullptr)
        return;
    listBoxInstruments->saveState();
    listBoxInstruments->clear();
    fillInstrumentListBox(listBoxInstruments);
    listBoxInstruments->restoreState(true);
    KwControl* lists = screen->getControlByID(ContainerInstrumentLists);
    if (lists != nullptr && lists->isVisible())
        screen->paintControl(listBoxInstruments, repaint);
}

// Fills the list with the samples of the instrument selected in the instrument list, so that list
// must be filled and its selection set before this is called.
void Tracker::updateSamplesListBox(bool repaint)
{
    if (listBoxSamples == nullptr)
        return;
    listBoxSamples->saveState();
    listBoxSamples->clear();
    fillSampleListBox(listBoxSamples, listBoxInstruments->getSelectedIndex());
    listBoxSamples->restoreState(true);
    KwControl* lists = screen->getControlByID(ContainerInstrumentLists);
    const bool listsShown = lists != nullptr && lists->isVisible();
    if (listsShown)
        screen->paintControl(listBoxSamples, repaint);

    // The list counts from 0 and the displayed instrument number from 1: the first row is shown as
    // 01.
    const kw_int32 instrument = listBoxInstruments->getSelectedIndex() + 1;
    KwContainer* jam = containerOf(screen, ContainerJam);
    setHex(jam, TextJamInstrument, instrument, 2);
    paintIfVisible(screen, jam, repaint);
    KwContainer* listContainer = containerOf(screen, ContainerInstrumentLists);
    setHex(listContainer, TextSamplesInstrument, instrument, 2);
    // The list was painted above, before the instrument number was written; the container is
    // painted here so that the new number appears too.
    if (listsShown)
        screen->paintControl(listContainer, repaint);
}

// Tells the pattern view which order its pattern belongs to, or -1 when the pattern being edited
// is not the one at the current order. Call it after reloadCurrentPattern, since it looks at the
// editor's pattern and leaves the old mark alone when there is none.
void Tracker::setOrderMark()
{
    if (patternEditorControl == nullptr || getPatternEditor()->getPattern() == nullptr)
        return;
    patternEditorControl->currentOrderIndex = isEditingCurrentOrderlistPattern() ? getOrderListBoxIndex() : -1;
}

// `noPaint` wins over `repaint`: with it set, the pattern and its mark are brought up to date and
// nothing is drawn.
void Tracker::updatePatternEditorControl(bool repaint, bool noPaint)
{
    moduleEditor->reloadCurrentPattern();
    setOrderMark();
    if (patternEditorControl != nullptr && !noPaint)
        screen->paintControl(patternEditorControl, repaint);
}

void Tracker::updatePattern(bool repaint)
{
    // The three parts are drawn without being shown, and one update at the end brings them to the
    // display together.
    updatePatternEditorControl(false, false);
    updatePatternIndex(false);
    updatePatternLength(false);
    if (repaint)
        screen->update();
}

// Carries the order list's selection over to the document: selected row, then order index, then
// the pattern at that order, then the views of that pattern.
void Tracker::updateOrderlist(bool repaint)
{
    updateSongLength(false);
    // Read after updateSongLength, which may have rebuilt the list and moved the selection. Read
    // earlier, the index could name a row that no longer exists.
    moduleEditor->currentOrderIndex = listBoxOrders->getSelectedIndex();
    moduleEditor->currentPatternIndex = moduleEditor->getOrderPosition(moduleEditor->currentOrderIndex);
    updatePattern(repaint);
}

void Tracker::updateSampleEditor(bool repaint, bool force)
{
    if (sectionSamples != nullptr)
        sectionSamples->realUpdate(repaint, force, true);
}

void Tracker::updateSampleEditorAndInstrumentSection(bool repaint)
{
    updateSampleEditor(repaint, false);
    if (sectionInstruments != nullptr)
        sectionInstruments->update(repaint);
}

// Works on whatever dialog is open: if no modal container is up, or it has neither of the two
// lists, nothing is filled. This lets it be called without knowing which dialog is showing.
void Tracker::updateInstrumentChooser(bool repaint)
{
    KwControl* modal = screen->getModalControl();
    if (modal == nullptr || !modal->isContainer())
        return;
    KwContainer* box = static_cast<KwContainer*>(modal);
    for (kw_int32 id : {ListChooserSourceInstruments, ListChooserTargetInstruments}) {
        KwControl* c = box->getControlByID(id);
        if (c == nullptr || !c->isListBox())
            continue;
        KwListBox* list = static_cast<KwListBox*>(c);
        list->saveState();
        list->clear();
        fillInstrumentListBox(list);
        list->restoreState(true);
    }
    if (repaint)
        screen->update();
}

void Tracker::updateRecordButton(KwContainer* container, const KwColor& color)
{
    KW_ASSERT(container != nullptr && "container");
    KwControl* c = container->getControlByID(ButtonRecord);
    KW_ASSERT(c != nullptr && "button");
    KwButton* button = static_cast<KwButton*>(c);
    // The colours are compared by address, not by value. Callers should pass the shared colour
    // objects, as doFollowSong does; an equal colour held in another object counts as a change and
    // repaints the button on each call.
    if (container->isVisible() && button->isVisible() && &button->getTextColor() != &color) {
        button->setTextColor(color);
        screen->paintControl(button, true);
    }
}

// The title line has to exist, but a button missing from it is accepted. The pressed state is set
// even when `repaint` is false.
void Tracker::updateAboutToggleButton(kw_int32 id, bool pressed, bool repaint)
{
    KwContainer* title = containerOf(screen, ContainerTitleLine);
    KW_ASSERT(title != nullptr && "container");
    KwControl* c = title->getControlByID(id);
    if (c == nullptr)
        return;
    static_cast<KwButton*>(c)->setPressed(pressed);
    if (repaint)
        screen->paintControl(c, true);
}

// Puts the played time before the estimate in brackets: 65 and 200 seconds give
// 00:01:05(00:03:20).
KwString Tracker::formatPlayTime(kw_int32 playedSeconds, kw_int32 estimatedSeconds)
{
    char played[16], estimate[16];
    formatTime(played, sizeof(played), playedSeconds);
    // Only -1 stands for an unknown length and gives dashes. Any other negative estimate goes
    // through formatTime and reads as zero.
    if (estimatedSeconds == -1)
        std::snprintf(estimate, sizeof(estimate), "--:--:--");
    else
        formatTime(estimate, sizeof(estimate), estimatedSeconds);
    char text[40];
    std::snprintf(text, sizeof(text), "%s(%s)", played, estimate);
    return KwString(text);
}

// Draws the title line but does not show it; the true result tells doFollowSong that the title has
// to be brought to the display.
bool Tracker::updatePlayTime()
{
    if (playTimeText == nullptr || !playTimeText->isVisible())
        return false;
    // A stopped player shows zero, not the time at which it stopped.
    const kw_int32 played =
        playerController->isPlaying() ? static_cast<kw_int32>(playerController->getPlayTime()) : 0;
    const KwString text =
        formatPlayTime(played, moduleEditor->getModuleServices()->getEstimatedSongLength());
    // Comparing the finished text keeps the title line from being redrawn on every tick, as the
    // text changes at most when a whole second or the estimate does.
    if (playTimeText->getText() == text)
        return false;
    playTimeText->setText(text);
    screen->paintControl(screen->getControlByID(ContainerTitleLine), false);
    return true;
}

// Moves the two meter bars one step and reports whether something was drawn. A louder peak is
// taken over at once, a quieter one lets the bar sink by a fixed step, so the speed of the fall
// depends on how often this is called.
bool Tracker::updatePeakLevelControl()
{
    if (peakLevelControl == nullptr || !peakLevelControl->isVisible())
        return false;
    kw_int32 peaks[2] = {0, 0};
    playerMaster->getCurrentSamplePeak(peaks[0], peaks[1]);
    // These point into the control itself: the level on display is also the starting point for the
    // next step, so writing through them is what moves the bar.
    kw_int32* shown[2] = {&peakLevelControl->peakLeft, &peakLevelControl->peakRight};
    bool headingColoured = false, changed = false;
    for (kw_int32 side = 0; side < 2; side++) {
        kw_int32 value = peaks[side] * 2;
        // Tested on the doubled peak before the fall is worked out, so a bar still sinking from an
        // old peak does not colour the heading. A raw peak of 32700 is enough.
        if (value >= 65400) {
            TitlePageManager(*screen).setPeakControlHeadingColor(TrackerConfig::colorRecordModeButtonText, false);
            headingColoured = true;
        }
        // The meter falls by 2048 a tick.
        if (value < *shown[side]) {
            // In silence a bar at 10000 goes to 7952 and then 5904; one at 1000 would go below
            // zero and stops at 0.
            value = *shown[side] - 2048;
            if (value < 0)
                value = 0;
        }
        if (value != *shown[side]) {
            *shown[side] = value < 0 ? 0 : value > PeakLevelControl::FullScale ? PeakLevelControl::FullScale : value;
            changed = true;
        }
    }
    // The coloured heading is part of the title line, so that whole container is painted; a moved
    // bar alone needs just the meter.
    if (headingColoured)
        screen->paintControl(screen->getControlByID(ContainerTitleLine), false);
    else if (changed)
        screen->paintControl(peakLevelControl, false);
    return headingColoured || changed;
}

// Works out the pressed keys afresh: it remembers each key's state, releases them all, presses
// those the player reports for the selected instrument, and paints only if the outcome differs. A
// note held across ticks thus costs no repaint.
bool Tracker::updatePianoControl(PianoControl* piano)
{
    if (piano == nullptr || !piano->isVisible() || listBoxInstruments == nullptr)
        return false;
    // The player counts instruments from 1, the list from 0.
    const kw_int32 instrument = listBoxInstruments->getSelectedIndex() + 1;
    const kw_int32 keys = piano->getNumNotes();
    // One state per key, so a piano passed in may have at most 256 keys.
    kw_uint8 before[256];
    for (kw_int32 i = 0; i < keys; i++) {
        before[i] = piano->getNoteState(i);
        piano->pressNote(i, false);
    }
    for (kw_int32 c = 0; c < TrackerConfig::maximumPlayerChannels; c++) {
        kw_int32 note = 0;
        bool muted = false;
        // Notes count from 1 and keys from 0: note 1 presses key 0. The muted flag goes along so
        // that the key can show it.
        if (playerController->isNotePlaying(instrument, c, note, muted))
            piano->pressNote(note - 1, true, muted);
    }
    // One differing key is enough, as the piano is painted as a whole.
    for (kw_int32 i = 0; i < keys; i++)
        if (before[i] != piano->getNoteState(i)) {
            screen->paintControl(piano, true);
            return true;
        }
    return false;
}

// Rebuilds the marks that show where each channel stands in the envelope being edited. They are
// cleared and set again on each call, and the window is redrawn if there were marks before or a
// channel has a position now.
bool Tracker::updateEnvelopeMarks()
{
    if (sectionInstruments == nullptr || !sectionInstruments->isEnvelopeVisible())
        return false;
    EnvelopeEditorControl* view = sectionInstruments->getEnvelopeEditorControl();
    const TEnvelope* envelope = getEnvelopeEditor()->getEnvelope();
    bool repaint = false;
    // Old marks ask for a repaint by themselves; without that, the last ones would stay on the
    // display after the notes ended.
    if (view->hasShowMarks()) {
        view->clearShowMarks();
        repaint = true;
    }
    if (envelope != nullptr)
        for (kw_int32 c = 0; c < TrackerConfig::maximumPlayerChannels; c++) {
            kw_int32 position = -1;
            // Only the envelope type now open in the section counts; a channel playing another
            // type gets no mark.
            if (!playerController->isEnvelopePlaying(*envelope, sectionInstruments->getCurrentEnvelopeType(), c,
                                                      position))
                continue;
            view->getShowMarks()[c] = EnvelopeEditorControl::ShowMark{position, 256, 128};
            repaint = repaint || position != -1;
        }
    if (repaint)
        sectionInstruments->updateEnvelopeWindow(true);
    return repaint;
}

// Brings the order list and the pattern view to a play position. A value of -1 for `order` or
// `row` takes that part from the player's audible position. `noPaint` still moves the selection
// and the row but holds back the drawing and the speed panel. Returns true when something changed.
bool Tracker::updateSongPosition(kw_int32 order, kw_int32 row, bool noPaint)
{
    bool changed = false;
    kw_int32 audibleOrder = 0, audibleRow = 0;
    playerController->getPosition(audibleOrder, audibleRow);
    if (order == -1)
        order = audibleOrder;
    if (row == -1)
        row = audibleRow;

    // A position already shown is skipped, so the pattern view is redrawn once per new row and not
    // on every tick.
    if (order != lastOrderShown || row != lastRowShown) {
        PatternEditorControl* grid = patternEditorControl;
        const bool follow = shouldFollowSong();
        // Dragging a row scroll bar keeps the view where the user holds it.
        const bool dragging = grid != nullptr && grid->getCapturedScrollbar() != nullptr &&
                              (grid->getCapturedScrollbar() == grid->getScrollbar(PatternEditorControl::ScrollbarLeft) ||
                               grid->getCapturedScrollbar() == grid->getScrollbar(PatternEditorControl::ScrollbarRight));
        auto followRow = [&]() {
            if (grid == nullptr)
                return;
            // While the view follows, the cursor row itself is the play position, so the separate
            // position mark is switched off.
            grid->songPositionOrder = grid->songPositionRow = -1;
            grid->setRow(row, !noPaint && !dragging);
        };

        if (!playerController->isPlayingPattern()) {
            if (follow) {
                // The order related work is done only when the song enters another order; within
                // one order only the row moves.
                if (listBoxOrders->getSelectedIndex() != order) {
                    listBoxOrders->setSelectedIndex(order, false, true);
                    moduleEditor->currentOrderIndex = order;
                    if (!noPaint)
                        updateJamMenuOrder(false);
                    // The pattern must be looked up and reloaded before the order mark is set and
                    // the index and length are shown, since all of them read the pattern chosen
                    // here.
                    moduleEditor->currentPatternIndex = moduleEditor->getOrderPosition(order);
                    moduleEditor->reloadCurrentPattern();
                    setOrderMark();
                    if (!noPaint) {
                        updateSongLength(false);
                        updatePatternIndex(false);
                        updatePatternLength(false);
                    }
                }
                // The user may have opened another pattern while the order stayed the same. The
                // row then stays put, because the play row belongs to a pattern that is not on
                // view.
                if (moduleEditor->currentPatternIndex == moduleEditor->getOrderPosition(order))
                    followRow();
            } else if (grid != nullptr) {
                // Without following, the view stays where the user left it and only the position
                // mark moves.
                grid->songPositionOrder = order;
                grid->songPositionRow = row;
            }
        } else if (follow) {
            followRow();
        } else if (grid != nullptr) {
            // A pattern played on its own has no place in the order list, hence -1. The row is
            // marked only if the pattern in the editor is the one playing.
            grid->songPositionOrder = -1;
            grid->songPositionRow =
                playerController->isPlayingPattern(moduleEditor->currentPatternIndex) ? row : -1;
        }

        moduleEditor->reloadCurrentPattern();
        setOrderMark();
        if (grid != nullptr && !noPaint)
            screen->paintControl(grid, false);
        // The position counts as shown even when `noPaint` held back the drawing. A later call
        // with the same position will not paint it, so whoever passes `noPaint` has to paint the
        // view.
        lastOrderShown = order;
        lastRowShown = row;
        changed = true;
    }

    // The speed can change without the position moving, so this stands outside the test above.
    // updateSpeed comes first in the expression on purpose: behind `changed ||` it would be
    // skipped whenever the position had moved.
    if (!noPaint)
        changed = updateSpeed(false) || changed;
    return changed;
}

// The work of one display tick. The helpers for time, position and peak draw without showing and
// report what they touched; the end of the method then shows the smallest area that covers it. The
// piano, envelope and sample marks show their own changes.
void Tracker::doFollowSong()
{
    if (editMode == EditModeZarvoTracker) {
        // The record button shows whether the keys edit the pattern.
        const KwColor& colour = patternEditorControl != nullptr && screen->hasFocus(patternEditorControl)
                                    ? TrackerConfig::colorRecordModeButtonText
                                    : KwUIConfig::color(KwUIConfig::ColorButtonText);
        // A container that is missing is passed over, but each one found must have a record
        // button, as updateRecordButton asserts it.
        for (kw_int32 id : {ContainerMainOptions, ContainerPlayColumn, ContainerJam})
            if (KwContainer* c = containerOf(screen, id))
                updateRecordButton(c, colour);
    }

    const bool timeChanged = updatePlayTime();
    bool repaintNeeded = false;
    // A single row being played does not move the song, so the view stays where it is.
    if (playerController->isPlaying() && !playerController->isPlayingRowOnly())
        repaintNeeded = updateSongPosition(-1, -1, false);
    const bool peakChanged = updatePeakLevelControl();
    updateSampleMarks();
    if (sectionInstruments != nullptr && sectionInstruments->isVisible()) {
        updatePianoControl(sectionInstruments->getPianoControl());
        updateEnvelopeMarks();
    }
    // The on-screen panel's piano, or the jam page's while that page shows.
    if (inputControl != nullptr && inputControl->isVisible()) {
        // The panel may lack a piano: the null goes through the cast and updatePianoControl
        // returns at once.
        updatePianoControl(static_cast<PianoControl*>(inputControl->getControlByID(ControlPiano)));
    } else if (KwControl* jam = screen->getControlByID(ContainerJam); jam != nullptr && jam->isVisible()) {
        updatePianoControl(static_cast<PianoControl*>(static_cast<KwContainer*>(jam)->getControlByID(ControlPiano)));
    }

    bool scopesPainted = false;
    if (scopesControl != nullptr && scopesControl->isVisible() && scopesControl->needsUpdate()) {
        // If other parts are waiting to be shown, the scopes are only drawn and join the update
        // below. If not, they are shown directly and there is nothing left to do.
        if (repaintNeeded || timeChanged || peakChanged) {
            screen->paintControl(scopesControl, false);
            scopesPainted = true;
        } else {
            screen->paintControl(scopesControl, true);
            return;
        }
    }

    // A new position can touch the order list, the pattern panel, the speed and the pattern view,
    // so the whole screen is updated. Otherwise the title line and the scopes are shown one by
    // one.
    if (repaintNeeded) {
        screen->update();
    } else {
        if (timeChanged || peakChanged)
            if (KwControl* title = screen->getControlByID(ContainerTitleLine))
                screen->updateControl(title);
        if (scopesPainted)
            screen->updateControl(scopesControl);
    }
}

// Shows where each channel is playing within the sample on view. The marks are compared with the
// last ones, so an unchanged set causes no redraw.
void Tracker::updateSampleMarks()
{
    SampleEditorControl* waveform = sectionSamples != nullptr ? sectionSamples->getSampleEditorControl(false) : nullptr;
    if (waveform == nullptr || !waveform->isVisible())
        return;
    const TXMSample* sample = waveform->getSampleEditor() != nullptr ? waveform->getSampleEditor()->getSample() : nullptr;
    // Taken before the marks are rewritten: when the last mark disappears, only this earlier
    // answer says that the window still has to be redrawn to remove it.
    const bool wereVisible = waveform->showMarksVisible();
    SampleEditorControl::ShowMark* marks = waveform->getShowMarks();
    bool changed = false;
    for (kw_int32 channel = 0; channel < waveform->getNumShowMarks(); channel++) {
        kw_int32 position = -1, volume = 0, panning = 128;
        // The idle values are set again inside, so whatever the player left in the three outputs
        // for a silent channel does not end up in the mark.
        if (sample == nullptr || !playerController->isSamplePlaying(*sample, channel, position, volume, panning)) {
            position = -1;
            volume = 0;
            panning = 128;
        }
        SampleEditorControl::ShowMark& m = marks[channel];
        if (m.pos != position || m.intensity != volume || m.panning != panning) {
            m.pos = position;
            m.intensity = volume;
            m.panning = panning;
            changed = true;
        }
    }
    // Changes to marks that were out of sight before and still are need no redraw.
    if (changed && (wereVisible || waveform->showMarksVisible()))
        sectionSamples->updateSampleWindow(true);
}

// Compares before writing, so the header is painted only if a title differs. An asterisk marks a
// document with changes, and tabs with a tag other than 0 keep their text.
void Tracker::updateTabTitle()
{
    TabHeaderControl* header = static_cast<TabHeaderControl*>(screen->getControlByID(ControlTabHeader));
    if (header == nullptr)
        return;
    KwString title = TabTitleProvider(*moduleEditor).getTabTitle();
    if (moduleEditor->hasChanged())
        title.append("*");
    bool changed = false;
    for (kw_int32 i = 0; i < header->getNumTabs(); i++) {
        TabHeaderControl::TabHeader* tab = header->getTab(i);
        if (tab->tag == 0 && tab->text != title) {
            header->setTabHeaderText(i, title);
            changed = true;
        }
    }
    if (changed)
        screen->paintControl(header, true);
}

void Tracker::updateWindowTitle()
{
    const bool changed = moduleEditor->hasChanged();
    // Only the modified state is compared, not the name: a new moduleName alone would not reach
    // the title. The overload below deals with that.
    if (changed == lastChangedShown)
        return;
    KwString title("ZarvoTracker - ");
    title.append(moduleName);
    if (changed)
        title.append(" (modified)");
    screen->setTitle(title);
    updateTabTitle();
    lastChangedShown = changed;
}

void Tracker::updateWindowTitle(const KwString& path)
{
    // Set to the opposite of the real state, so that the call at the end finds a difference and
    // writes the title with the new name.
    lastChangedShown = !moduleEditor->hasChanged();
    const char* text = path.getStrBuffer();
    const kw_int32 length = static_cast<kw_int32>(path.length());
    kw_int32 cut = -1;
    // Finds the last separator of either kind: in a/b.xm the cut is at 1 and b.xm remains. The
    // scan ends at index 1, so a path whose only separator is its first character is kept whole,
    // and an empty path gives an empty name.
    for (kw_int32 i = length - 1; i >= 1; i--) {
        if (text[i] == '/' || text[i] == '\\') {
            cut = i;
            break;
        }
    }
    moduleName = cut >= 0 ? KwString(text + cut + 1) : path;
    updateWindowTitle();
}

// The panels that can be refreshed without resetting anything, shared by the loading of a song and
// the change of a tab. updateSpeed among them draws only if its figures changed.
void Tracker::updateSongPanels(bool repaint)
{
    updateSongTitle(repaint);
    updateSongLength(repaint);
    updateSongRepeat(repaint);
    updateSpeed(repaint);
    updatePatternAddAndOctave(repaint);
    updatePatternIndex(repaint);
    updatePatternLength(repaint);
}

// For a song that has replaced the old one: besides refreshing the panels it unmutes the channels
// and resets the pattern view and the instrument and sample editors. updateAfterTabSwitch
// therefore does not call it, as a document that is merely brought back must keep its state.
void Tracker::updateSongInfo(bool repaint)
{
    updateSongPanels(repaint);
    // The instruments go first, since the sample list is filled for the instrument selected there.
    updateInstrumentsListBox(repaint);
    updateSamplesListBox(repaint);
    if (patternEditorControl != nullptr) {
        patternEditorControl->reset();
        patternEditorControl->unmuteAll();
    }
    // The old song's envelopes and their undo steps go with it.
    if (sectionInstruments != nullptr) {
        sectionInstruments->resetEnvelopeEditor();
        sectionInstruments->updateEnvelopeEditor(false, true);
        sectionInstruments->resetPianoAssignment();
    }
    // So do its samples' steps: they are filed by address, and the new song's
    // samples may sit where the old ones did.
    if (sectionSamples != nullptr)
        sectionSamples->resetSampleEditor();
    setNumChannels(static_cast<kw_int32>(moduleEditor->getModule()->header.channum), false);
    moduleEditor->reloadCurrentPattern();
    setOrderMark();
    if (patternEditorControl != nullptr)
        screen->paintControl(patternEditorControl, false);
    updateSampleEditorAndInstrumentSection(repaint);
    updateWindowTitle(moduleEditor->getModuleFileName(ModuleEditor::ModSaveTypeDefault));
    if (repaint)
        screen->update();
}

// Sends the lists, cursors and sections back to the start after a load, whether it worked or not;
// only a successful load also touches the player's speed, play mode and playback. `wasPlaying` and
// `wasPlayingPattern` tell what the player did before the load.
void Tracker::updateAfterLoad(bool loaded, bool wasPlaying, bool wasPlayingPattern)
{
    KwDictionaryKey* autoEstimate = settingsDatabase->restore("AUTOESTPLAYTIME");
    KW_ASSERT(autoEstimate != nullptr && "settingsDatabase->restore(\"AUTOESTPLAYTIME\")");
    // A failed load drops the estimate as well, and the play time then has none left over from
    // before.
    if (loaded && autoEstimate->getIntValue() != 0)
        estimateSongLength(false);
    else
        moduleEditor->getModuleServices()->resetEstimatedSongLength();

    // Each list is paired with its index in the document. Both have to be set before
    // updateSongInfo, because a rebuilt order list selects currentOrderIndex and the sample list
    // follows the selected instrument.
    listBoxOrders->setSelectedIndex(0, true, true);
    moduleEditor->currentOrderIndex = 0;
    moduleEditor->currentPatternIndex = moduleEditor->getOrderPosition(0);
    listBoxInstruments->setSelectedIndex(0, true, true);
    moduleEditor->currentInstrumentIndex = 0;
    listBoxSamples->setSelectedIndex(0, true, true);
    moduleEditor->currentSampleIndex = 0;

    updateSongInfo(false);
    playerController->resetMainVolume();
    PatternEditorControl* grid = patternEditorControl;
    if (grid != nullptr)
        grid->setChannel(0, 0);
    getPatternEditor()->setCurrentInstrument(1);
    // The sections that keep their own instrument or sample (the transpose
    // range, the recorder's target slot) follow the lists back to the first.
    if (sectionTranspose != nullptr)
        sectionTranspose->setCurrentInstrument(1, false);
    // Instruments are announced counting from 1 and samples from 0, so both calls mean the first
    // entry.
    for (kw_int32 i = 0; i < sections->size(); i++) {
        sections->get(i)->notifyInstrumentSelect(1);
        sections->get(i)->notifySampleSelect(0);
    }

    if (grid != nullptr) {
        const bool follow = shouldFollowSong();
        // The cursor goes to the top when nothing was playing or the view follows the song. If
        // playback went on unfollowed, the cursor stays, and for a playing pattern the mark is put
        // on row 0.
        if (!wasPlaying || follow) {
            grid->songPositionOrder = grid->songPositionRow = -1;
            grid->setRow(0, true);
        } else if (wasPlayingPattern) {
            grid->songPositionOrder = -1;
            grid->songPositionRow = 0;
        }
    }

    if (loaded) {
        playerController->resetPlayTimeCounter();
        if (sectionHDRecorder != nullptr && sectionHDRecorder->isInitialised()) {
            sectionHDRecorder->resetCurrentFileName();
            sectionHDRecorder->adjustOrders();
        }
        updateWindowTitle(moduleEditor->getModuleFileName(ModuleEditor::ModSaveTypeDefault));
        const TXMHeader& header = moduleEditor->getModule()->header;
        // Done before the second updateSongInfo, which then shows the speed set here.
        playerController->setSpeed(header.bpm, header.tempo, true);
        // The quick options' "Keep settings" holds the play mode as it is.
        const bool keepPlayMode = sectionQuickOptions != nullptr && sectionQuickOptions->keepSettings();
        if (!keepPlayMode) {
            switch (moduleEditor->getSaveType()) {
            case ModuleEditor::ModSaveTypeXM:
                playerController->switchPlayMode(PlayerController::PlayModeFastTracker2, true);
                break;
            case ModuleEditor::ModSaveTypeMOD:
                // Only a MOD with exactly four channels gets the ProTracker 2 mode; with any other
                // number it gets ProTracker 3.
                playerController->switchPlayMode(header.channum == 4 ? PlayerController::PlayModeProTracker2
                                                                     : PlayerController::PlayModeProTracker3,
                                                 true);
                break;
            default: KW_ASSERT(false);
            }
        }
        // A pattern is stopped and started again through the same handlers the keys use, while a
        // song is restarted by the player.
        if (wasPlaying) {
            if (wasPlayingPattern) {
                eventKeyDownBinding_Stop();
                eventKeyDownBinding_PlayPattern();
            } else {
                playerController->restartPlaying();
            }
        }
    }

    // The first call came before the speed and play mode were set and playback restarted; this one
    // picks up what those steps changed.
    updateSongInfo(false);
}

// Points the views at another open document and restores the place the user had in it. The editors
// are attached first, as the later steps draw through these views and would otherwise show the
// previous document.
void Tracker::updateAfterTabSwitch()
{
    // The views take the new document's editors.
    if (patternEditorControl != nullptr)
        patternEditorControl->attachPatternEditor(getPatternEditor());
    if (sectionSamples != nullptr && sectionSamples->getSampleEditorControl(false) != nullptr)
        sectionSamples->getSampleEditorControl(false)->attachSampleEditor(getSampleEditor());
    if (sectionInstruments != nullptr && sectionInstruments->getEnvelopeEditorControl() != nullptr)
        sectionInstruments->getEnvelopeEditorControl()->attachEnvelopeEditor(getEnvelopeEditor());
    if (sectionHDRecorder != nullptr && sectionHDRecorder->isInitialised()) {
        sectionHDRecorder->resetCurrentFileName();
        sectionHDRecorder->adjustOrders();
    }

    updateSongPanels(false);
    updateInstrumentsListBox(false);
    // The instrument must be selected before the sample list is filled, or the list would hold the
    // samples of the row selected before.
    listBoxInstruments->setSelectedIndex(moduleEditor->currentInstrumentIndex, false, true);
    updateSamplesListBox(false);
    listBoxSamples->setSelectedIndex(moduleEditor->currentSampleIndex, false, true);

    // Only a stopped document gets its saved order and cursor back. In a playing one doFollowSong,
    // further down, brings the view to the play position.
    if (!playerController->isPlaying()) {
        listBoxOrders->setSelectedIndex(moduleEditor->currentOrderIndex, false, true);
        moduleEditor->reloadCurrentPattern();
        setOrderMark();
        if (patternEditorControl != nullptr) {
            // The saved cursor holds the channel at index 0 and the row at index 1; index 2 goes
            // to setChannel as its second argument.
            patternEditorControl->setChannel(moduleEditor->currentCursorPosition[0],
                                             moduleEditor->currentCursorPosition[2]);
            patternEditorControl->setRow(moduleEditor->currentCursorPosition[1], true);
        }
    }
    if (patternEditorControl != nullptr)
        patternEditorControl->setSize(KwSize(screen->getWidth(), MAXEDITORHEIGHT() - 80));

    for (kw_int32 i = 0; i < sections->size(); i++)
        sections->get(i)->notifyTabSwitch();
    setNumChannels(static_cast<kw_int32>(moduleEditor->getModule()->header.channum), false);
    if (scopesControl != nullptr)
        scopesControl->attachSource(playerController);
    updateSampleEditorAndInstrumentSection(false);
    updateWindowTitle(moduleEditor->getModuleFileName(ModuleEditor::ModSaveTypeDefault));

    // The mute and record flags are the new document's player's.
    for (kw_int32 i = 0; i < TrackerConfig::numPlayerChannels; i++) {
        // The same flag is kept in three places, the tracker, the pattern view and the scopes, and
        // all have to agree with the player.
        const bool muted = playerController->isChannelMuted(i);
        muteChannels[i] = muted ? 1 : 0;
        if (patternEditorControl != nullptr)
            patternEditorControl->muteChannels[i] = muted ? 1 : 0;
        if (scopesControl != nullptr) {
            scopesControl->setMuteFlag(i, muted);
            scopesControl->setRecordFlag(i, playerController->isChannelRecording(i));
        }
    }
    if (playerController->isPlaying()) {
        // doFollowSong shows its changes itself. With updates paused, a half-switched screen is
        // not seen before the full paint at the end.
        screen->pauseUpdate(true);
        doFollowSong();
        screen->pauseUpdate(false);
    }
    screen->paint(true, false);
}

// Adds one row per instrument without clearing, so callers empty the list first. A null `document`
// means the current one.
void Tracker::fillInstrumentListBox(KwListBox* list, ModuleEditor* document)
{
    ModuleEditor* editor = document != nullptr ? document : moduleEditor;
    const kw_int32 count = editor->getModule()->header.insnum;
    for (kw_int32 i = 0; i < count; i++) {
        // The name read is limited to 22 characters, and the zeroed buffer leaves room for its
        // terminator.
        char name[32] = {};
        editor->getInstrumentName(i, name, 22);
        list->addItem(name);
    }
}

void Tracker::fillSampleListBox(KwListBox* list, kw_int32 instrument, ModuleEditor* document)
{
    ModuleEditor* editor = document != nullptr ? document : moduleEditor;
    const kw_int32 slots = ModuleEditor::SlotsPerInstrument;
    // Each slot gets a row, named or not, so the row number is the slot number and a selected row
    // can be used as the sample index.
    for (kw_int32 slot = 0; slot < slots; slot++) {
        char name[32] = {};
        editor->getSampleName(instrument, slot, name, 22);
        list->addItem(name);
    }
}
