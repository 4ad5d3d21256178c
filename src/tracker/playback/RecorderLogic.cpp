/*
 * Turns key presses and releases into notes that sound and, during live recording, into pattern
 * data. A press settles on an instrument and a channel, files the key in the held-key table and
 * plays the note; the release looks the note up there, so its key-off reaches the channel and
 * controller that played it. Both ask isRecording() on their own, so a key can be pressed outside
 * recording and released within it. RecPosProvider supplies the position to write to.
 */
#include "playback/RecorderLogic.h"

#include "core/KwEvent.h"
#include "core/KwScreen.h"
#include "document/ModuleEditor.h"
#include "module/XModule.h"
#include "pattern/PatternEditor.h"
#include "pattern/PatternEditorControl.h"
#include "pattern/PatternTools.h"
#include "playback/PlayerController.h"
#include "playback/PlayerLogic.h"
#include "shell/Tracker.h"

#include <algorithm>

namespace {

// The player library's own effect numbers.
enum RecordedEffects : kw_uint8
{
    EffectSetVolume = 12,
    EffectKeyOff = 20,
    EffectNoteDelay = 61
};

// The first argument of writeDirectEffect(). Volume has its own slot, so a recorded note can carry
// a volume and a delay at once.
enum
{
    VolumeSlot = 0,
    EffectSlot = 1
};

void swallow(KwEvent* event)
{
    if (event != nullptr)
        event->cancel();
}

// The highest note a key plays; the key-off note above it is no key's.
const kw_int32 HighestNote = 120;

} // namespace

RecorderLogic::RecorderLogic(Tracker& owner)
    : tracker(owner), keys(new KeyRecord[NumKeys]), keyVolume(-1), recordMode(false), recordKeyOff(true),
      recordNoteDelay(false)
{
    // The array comes from new[] without values, so the records are marked free here before any
    // lookup.
    reset();
}

RecorderLogic::~RecorderLogic()
{
    delete[] keys;
}

void RecorderLogic::reset()
{
    for (kw_int32 i = 0; i < NumKeys; i++)
        keys[i] = KeyRecord{0, 0, -1, -1, -1, nullptr};
}

void RecorderLogic::init()
{
    if (recordMode)
        tracker.playerController->initRecording();
}

void RecorderLogic::initToggleEdit()
{
    if (recordMode && tracker.playerController->isPlaying())
        tracker.playerController->initRecording();
}

bool RecorderLogic::isEditing(PatternEditorControl* grid) const
{
    if (tracker.editMode == EditModeFastTracker)
        return recordMode;
    return grid != nullptr && tracker.screen->hasFocus(grid);
}

bool RecorderLogic::isRecording(PlayerController& controller, PatternEditorControl* grid) const
{
    return controller.isPlaying() && !controller.isPlayingRowOnly() && isEditing(grid) &&
           tracker.shouldFollowSong();
}

// Expects a note from 1 up: 0 would match a free record.
bool RecorderLogic::isHeld(kw_int32 note) const
{
    for (kw_int32 i = 0; i < NumKeys; i++)
        if (keys[i].note == note)
            return true;
    return false;
}

void RecorderLogic::storeKey(kw_int32 note, kw_int32 instrument, kw_int32 channel, kw_int32 order, kw_int32 row,
                             PlayerController* controller)
{
    for (kw_int32 i = 0; i < NumKeys; i++) {
        KeyRecord& k = keys[i];
        // The first record that is free or already on this channel is taken. If it held another
        // note, that key's release no longer finds this record, so it does not cut the new note
        // through it. With no such record the key is not stored and its release plays no key-off.
        if (k.note != 0 && k.channel != -1 && k.channel != channel)
            continue;
        k = KeyRecord{note, instrument, channel, order, row, controller};
        return;
    }
}

PatternEditor* RecorderLogic::editorOf(PatternEditorControl* grid) const
{
    return grid != nullptr && grid->getPatternEditor() != nullptr ? grid->getPatternEditor()
                                                                   : tracker.getPatternEditor();
}

void RecorderLogic::repaintGrid(PatternEditorControl* grid)
{
    if (grid != nullptr)
        tracker.screen->paintControl(grid, true);
}

void RecorderLogic::sendNoteDownToPatternEditor(KwEvent* event, kw_int32 note, PatternEditorControl* grid)
{
    if (note < 1 || note > HighestNote)
        return;
    PatternEditor* editor = editorOf(grid);
    const PatternEditor::Position cursor = editor->getCursor();
    kw_int32 channel = cursor.channel;
    PlayerController* controller = tracker.playerController;
    kw_int32 instrument = tracker.getInstrumentToPlay(note, controller);
    if (instrument < 0) {
        // The instrument chooser played the sample itself.
        swallow(event);
        return;
    }

    const bool recording = isRecording(*controller, grid);
    // While recording, the note column takes the note path; outside editing, any column does; when
    // editing without recording, the grid writes the note and this method only sounds it.
    // Recording in another column returns in the else branch, so further down recording implies
    // that order and row have been read.
    const bool notePath = recording ? cursor.inner == 0 : !isEditing(grid);
    kw_int32 order = -1, row = -1, tick = 0;
    if (notePath) {
        if (tracker.isActiveEditing())
            return;
        if (isHeld(note)) {
            // The key repeats: the note sounds already.
            if (recording)
                swallow(event);
            return;
        }
        if (recording) {
            channel = controller->getNextRecordingChannel(channel);
            RecPosProvider(*controller).getPosition(order, row, tick);
        } else {
            channel = controller->getNextPlayingChannel(channel);
        }
    } else {
        // The grid writes the note at the cursor; only the note column plays.
        if (cursor.inner != 0)
            return;
        const kw_int32 active = editor->getCurrentActiveInstrument();
        if (active >= 0)
            instrument = active;
    }
    // Without a channel nothing is stored, so the release plays no key-off either.
    if (channel == -1) {
        swallow(event);
        return;
    }

    // Outside recording order and row are still -1, which keeps the release from taking this press
    // for a recorded one.
    storeKey(note, instrument, channel, order, row, controller);
    tracker.playerLogic->playNote(*controller, static_cast<kw_uint8>(channel), note, instrument, keyVolume);
    if (!recording)
        return;

    tracker.setChanged();
    tracker.updateSongPosition(order, row, true);
    if (grid != nullptr) {
        grid->setChannel(channel, cursor.inner);
        grid->setRow(row, true);
    }
    // The delay is capped at 15, so tick 20 is written as 15. Tick 0 needs no delay, and without
    // the option the tick is dropped and the note stands at the start of its row.
    if (tick != 0 && recordNoteDelay)
        editor->writeDirectEffect(EffectSlot, EffectNoteDelay, static_cast<kw_uint8>(std::min(tick, 15)), channel,
                                  row, order);
    if (keyVolume >= 0 && keyVolume <= 255)
        editor->writeDirectEffect(VolumeSlot, EffectSetVolume, static_cast<kw_uint8>(keyVolume), channel, row,
                                  order);
    editor->writeDirectNote(note, channel, row, order);
    repaintGrid(grid);
    swallow(event);
}

void RecorderLogic::sendNoteUpToPatternEditor(KwEvent*, kw_int32 note, PatternEditorControl* grid)
{
    // Every note a press accepts holds a key, so every one releases it.
    if (note < 1 || note > HighestNote)
        return;
    const kw_int32 keyOff = static_cast<kw_int32>(PatternTools::getNoteOffNote());
    PatternEditor* editor = editorOf(grid);
    // Runs through the whole table: a press that the grid writes is not tested with isHeld(), so a
    // repeating key may hold several records.
    for (kw_int32 i = 0; i < NumKeys; i++) {
        KeyRecord& k = keys[i];
        if (k.note != note)
            continue;
        PlayerController& controller = k.controller != nullptr ? *k.controller : *tracker.playerController;
        if (isRecording(controller, grid)) {
            kw_int32 order = -1, row = -1, tick = 0;
            RecPosProvider(controller).getPosition(order, row, tick);
            // The key-off sounds in either case; recordKeyOff decides only what goes into the
            // pattern.
            tracker.playerLogic->playNote(controller, static_cast<kw_uint8>(k.channel), keyOff, k.instrument, -1);
            if (recordKeyOff) {
                tracker.setChanged();
                tracker.updateSongPosition(order, row, true);
                if (grid != nullptr)
                    grid->setRow(row, true);
                // A note pressed on row 8 and released at tick 4 of that row gets a key-off effect
                // of 4; at tick 0 the value is 1, so the note is not ended where it starts. A
                // release on another row writes the same effect if note delays are recorded and
                // the tick is not 0, else a key-off note.
                if (row == k.row && order == k.order) {
                    // A key-off note would replace the note just recorded.
                    editor->writeDirectEffect(EffectSlot, EffectKeyOff, static_cast<kw_uint8>(tick != 0 ? tick : 1),
                                              k.channel, row, order);
                } else if (tick != 0 && recordNoteDelay) {
                    editor->writeDirectEffect(EffectSlot, EffectKeyOff, static_cast<kw_uint8>(tick), k.channel, row,
                                              order);
                } else {
                    editor->writeDirectNote(keyOff, k.channel, row, order);
                }
                repaintGrid(grid);
            }
        } else {
            tracker.playerLogic->playNote(controller, static_cast<kw_uint8>(k.channel), keyOff, k.instrument, -1);
        }
        k = KeyRecord{0, 0, -1, -1, -1, nullptr};
    }
}

void RecPosProvider::getPosition(kw_int32& order, kw_int32& row, kw_int32& tick)
{
    controller.getPosition(order, row, tick);
    if (controller.isPlayingPattern())
        order = -1;
    if (!roundToNearestRow)
        return;
    kw_int32 bpm = 0, speed = 0;
    controller.getSpeed(bpm, speed);
    // The first half of a row keeps its position: at speed 6, ticks 0 to 2 stay, while 3 to 5 move
    // to the next row with tick 0.
    if (tick < speed / 2)
        return;
    tick = 0;
    row++;
    const XModule* module = controller.getModule();
    if (module == nullptr)
        return;
    if (order == -1) {
        // A single pattern repeats, so a step past its last row wraps to row 0 without touching
        // the order.
        const ModuleEditor* document = controller.getModuleEditor();
        const kw_int32 pattern = document != nullptr ? document->currentPatternIndex : controller.getLastPatternIndex();
        if (pattern >= 0 && pattern < XModule::MAXPATTERNS && row >= module->phead[pattern].rows)
            row = 0;
        return;
    }
    // The row limit is that of the pattern at the old order. With 10 orders, a step from row 63 of
    // a 64-row pattern at order 9 gives order 10, which wraps to order 0, row 0.
    const kw_int32 pattern = order >= 0 && order < 256 ? module->header.ord[order] : -1;
    if (pattern >= 0 && pattern < XModule::MAXPATTERNS && row >= module->phead[pattern].rows) {
        row = 0;
        order++;
        if (order >= module->header.ordnum)
            order = 0;
    }
}

// Ignores roundToNearestRow: the row is the one the controller reports.
void RecPosProvider::getPosition(kw_int32& order, kw_int32& row)
{
    controller.getPosition(order, row);
    if (controller.isPlayingPattern())
        order = -1;
}
