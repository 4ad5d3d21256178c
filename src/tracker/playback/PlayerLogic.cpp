/*
 * Translates play commands into controller calls, with order, pattern and cursor row fetched
 * through small helpers. A full start runs prepare, then silenceOthers, then the controller's play
 * call. A trace first notes the place in storedIndex and traceRow; the key's release stops the
 * song and restorePosition goes back there. storedIndex holds either a pattern number or an order
 * position marked with StoredOrderFlag, so its readers test the flag first.
 */
#include "playback/PlayerLogic.h"

#include "core/KwScreen.h"
#include "document/ModuleEditor.h"
#include "pattern/PatternEditor.h"
#include "pattern/PatternEditorControl.h"
#include "playback/PlayerController.h"
#include "playback/PlayerMaster.h"
#include "playback/RecorderLogic.h"
#include "shell/Tracker.h"

PlayerLogic::PlayerLogic(Tracker& owner)
    : tracker(owner), liveSwitch(false), stopBackgroundBehaviour(false), tracing(false), traceRow(0), storedIndex(0),
      rowPlaying(false)
{
}

// Read from the tracker on each call and not kept, so commands follow whichever controller is
// current.
PlayerController& PlayerLogic::controller() const
{
    return *tracker.playerController;
}

kw_int32 PlayerLogic::currentOrder() const
{
    return tracker.moduleEditor->currentOrderIndex;
}

kw_int32 PlayerLogic::currentPattern() const
{
    return tracker.moduleEditor->currentPatternIndex;
}

kw_int32 PlayerLogic::cursorRow() const
{
    return tracker.getPatternEditor()->getCursor().row;
}

void PlayerLogic::prepare()
{
    tracker.initPlayback();
}

void PlayerLogic::silenceOthers()
{
    if (!stopBackgroundBehaviour)
        return;
    PlayerMaster& master = *tracker.playerMaster;
    for (kw_int32 i = 0; i < master.getNumPlayerControllers(); i++) {
        PlayerController* other = master.getPlayerController(i);
        if (other != &controller())
            other->pause();
    }
}

void PlayerLogic::playSong(kw_int32 row)
{
    prepare();
    silenceOthers();
    controller().playSong(currentOrder(), row, tracker.muteChannels);
}

void PlayerLogic::playPattern()
{
    prepare();
    silenceOthers();
    controller().playPattern(currentPattern(), currentOrder(), 0, tracker.muteChannels, false);
}

void PlayerLogic::playPosition(bool rowOnly)
{
    PlayerController& c = controller();
    // A row-only start skips prepare, so playing single rows does not go through the tracker's
    // playback initialisation.
    if (!rowOnly) {
        prepare();
    } else if (c.isPlaying() && c.isPlayingRowOnly()) {
        // The row already playing follows the cursor instead of restarting.
        c.setCurrentPatternIndex(currentPattern());
        tracker.updateSongRow(false);
        c.readjustSpeed(false);
        return;
    }
    silenceOthers();
    c.playPattern(currentPattern(), currentOrder(), cursorRow(), tracker.muteChannels, rowOnly);
}

void PlayerLogic::playRow()
{
    // The row is played before the cursor advances, because playPosition reads the cursor; the
    // other order would play the row below.
    rowPlaying = true;
    playPosition(true);
    if (tracker.patternEditorControl != nullptr)
        tracker.patternEditorControl->advanceRow(true, true);
}

void PlayerLogic::playTrace()
{
    // A repeated call during a trace must not overwrite the stored place with one the playback has
    // moved to.
    if (tracing)
        return;
    const bool onOrderPattern = tracker.isEditingCurrentOrderlistPattern();
    // Order position 5 is stored as 0x10005, pattern 5 as plain 5.
    storedIndex = onOrderPattern ? (tracker.getOrderListBoxIndex() | StoredOrderFlag) : currentPattern();
    traceRow = cursorRow();
    tracing = true;
    if (onOrderPattern) {
        prepare();
        silenceOthers();
        controller().playSong(currentOrder(), traceRow, tracker.muteChannels);
    } else {
        playPosition(false);
    }
}

void PlayerLogic::finishTraceAndRowPlay()
{
    if (tracing) {
        // Playback stops before the place is restored, so it is no longer running when the view
        // goes back.
        stopSong();
        tracing = false;
        restorePosition();
    } else if (rowPlaying) {
        // The row-only player has stopped at the end of its row already.
        rowPlaying = false;
    }
}

void PlayerLogic::storePosition()
{
    storedIndex = tracker.isEditingCurrentOrderlistPattern() ? (tracker.getOrderListBoxIndex() | StoredOrderFlag)
                                                             : currentPattern();
    traceRow = cursorRow();
}

void PlayerLogic::restorePosition()
{
    KwScreen* screen = tracker.screen;
    // Updates are held while the pattern is exchanged; the paint at the end then shows pattern and
    // row together.
    screen->pauseUpdate(true);
    if (storedIndex & StoredOrderFlag) {
        tracker.setOrderListIndex(storedIndex & 0xFFFF);
    } else {
        tracker.moduleEditor->currentPatternIndex = storedIndex & 0xFFFF;
        tracker.updatePattern(true);
    }
    screen->pauseUpdate(false);
    if (tracker.patternEditorControl != nullptr)
        tracker.patternEditorControl->setRow(traceRow, true);
    screen->paint(true, false);
}

void PlayerLogic::stopSong()
{
    tracker.recorderLogic->reset();
    PlayerController& c = controller();
    c.stop(true);
    c.resetPlayTimeCounter();
    tracker.moduleEditor->cleanUnusedPatterns();
    if (PatternEditorControl* grid = tracker.patternEditorControl) {
        // -1 clears the grid's song position, since nothing plays any more.
        grid->songPositionOrder = grid->songPositionRow = -1;
        tracker.screen->paintControl(grid, true);
    }
    tracker.updateSpeed(true);
}

void PlayerLogic::continuePlayingSong()
{
    PlayerController& c = controller();
    // With the live switch on, the order is queued for the player and what plays now is not
    // restarted.
    if (liveSwitch) {
        c.setNextOrderToPlay(currentOrder());
        return;
    }
    if (c.isPlayingPattern()) {
        // A row-only player is left alone: restarting it here would turn one row into a whole
        // pattern.
        if (!c.isPlayingRowOnly())
            c.playPattern(currentPattern(), currentOrder(), 0, tracker.muteChannels, false);
        return;
    }
    if (c.isPlaying() && !c.isPlayingRowOnly() && tracker.shouldFollowSong())
        c.playSong(currentOrder(), 0, tracker.muteChannels);
}

void PlayerLogic::continuePlayingPattern()
{
    PlayerController& c = controller();
    if (liveSwitch) {
        c.setNextPatternToPlay(currentPattern());
        return;
    }
    // Passes -1 where playPattern passes row 0, so this call names no start row.
    if (c.isPlayingPattern() && !c.isPlayingRowOnly())
        c.playPattern(currentPattern(), currentOrder(), -1, tracker.muteChannels, false);
}

void PlayerLogic::ensureSongPlaying(bool continuePlaying)
{
    PlayerController& c = controller();
    // A suspended player has to be resumed through the device; one that is not suspended only
    // needs to be told to continue.
    if (c.isSuspended())
        c.resumePlayer(continuePlaying);
    else
        c.continuePlaying();
}

void PlayerLogic::renumberPatterns(const kw_int32* newIndex, kw_int32 count)
{
    controller().renumberPatterns(newIndex, count);
    // A trace on a pattern alone returns to it under its new number; one
    // whose pattern went returns to the order list's.
    if (!(storedIndex & StoredOrderFlag) && storedIndex < count) {
        // With newIndex {0, -1, 1}, a stored 2 becomes 1, while a stored 1 becomes the order
        // list's position with the flag set.
        const kw_int32 pattern = newIndex[storedIndex];
        storedIndex = pattern >= 0 ? pattern : (tracker.getOrderListBoxIndex() | StoredOrderFlag);
    }
}

void PlayerLogic::ensureSongStopped(bool resetMainVolume, bool suspend)
{
    PlayerController& c = controller();
    // Suspending pauses the device as well, and ensureSongPlaying can resume it later. The other
    // branch stops the sample and the song but leaves the device running.
    if (suspend) {
        c.suspendPlayer(resetMainVolume, true);
    } else {
        c.stopSample();
        c.stop(resetMainVolume);
    }
}

void PlayerLogic::playNote(PlayerController& c, kw_uint8 channel, kw_int32 note, kw_int32 instrument,
                           kw_int32 volume)
{
    c.playNote(channel, note, instrument, volume);
}

// Pauses the other documents' players whatever the background option says; the current one plays
// on.
void PlayerLogic::stopAll()
{
    PlayerMaster& master = *tracker.playerMaster;
    for (kw_int32 i = 0; i < master.getNumPlayerControllers(); i++) {
        PlayerController* other = master.getPlayerController(i);
        if (other != &controller())
            other->pause();
    }
}

// Takes any controller, current or not, so it leaves the recorder, the grid and the speed display
// alone, unlike stopSong.
void PlayerLogic::stopPlayer(PlayerController& c)
{
    c.stop(true);
    c.resetPlayTimeCounter();
}

void PlayerLogic::setLiveSwitch(bool on)
{
    liveSwitch = on;
    // Orders and patterns queued earlier would otherwise still wait in the players after the
    // switch is off.
    if (!on)
        tracker.playerMaster->resetQueuedPositions();
}
