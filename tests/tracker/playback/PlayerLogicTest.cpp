// The play and stop commands on the running Tracker: the buttons and keys,
// the trace, the row play, the live switch, follow-song and the option that
// silences the other documents' players.
#include "TrackerPlaybackRig.h"

#include "config/TrackerSettingsDatabase.h"
#include "pattern/PatternEditorControl.h"
#include "shell/TrackerControlIDs.h"

using namespace zt_test;

namespace {

// Packets of 176 frames in one row at speed 6 and BPM 125 (a tick is 882
// frames, a little over 5 packets).
const int PacketsPerRow = 31;

void pressKey(TrackerPlaybackRig& rig, kw_uint16 key, kw_uint16 scanCode = 0)
{
    KwEvent down = keyEvent(evKeyPress, key, scanCode, 0);
    rig.screen.raiseEvent(&down);
}

void releaseKey(TrackerPlaybackRig& rig, kw_uint16 key, kw_uint16 scanCode = 0)
{
    KwEvent up = keyEvent(evKeyRelease, key, scanCode, 0);
    rig.screen.raiseEvent(&up);
}

} // namespace

TEST(PlayerLogic, TheButtonsPlayAndStopTheSong)
{
    TrackerPlaybackRig rig;
    PlayerController& c = rig.controller();
    rig.selectOrder(2);
    const struct
    {
        kw_int32 button;
        bool playing, patternMode;
        int order;
    } cases[] = {
        {ButtonPlaySong, true, false, 2},
        {ButtonStop, false, false, 0},
        {ButtonPlayPattern, true, true, 2},
        {ButtonStop, false, false, 0},
        {ButtonPlayPosition, true, true, 2},
    };
    PatternEditorControl* grid = rig.tracker->patternEditorControl;
    for (const auto& k : cases) {
        grid->songPositionOrder = grid->songPositionRow = 5;
        rig.click(ContainerMainOptions, k.button);
        if (k.button == ButtonStop) {
            EXPECT_EQ(grid->songPositionOrder, -1) << "the play mark goes";
            EXPECT_EQ(grid->songPositionRow, -1);
        }
        rig.advance(2 * PacketsPerRow);
        EXPECT_EQ(c.isPlaying(), k.playing) << k.button;
        EXPECT_EQ(c.isPlayingPattern(), k.patternMode) << k.button;
        if (k.playing) {
            EXPECT_EQ(rig.audible().order, k.order) << k.button;
            EXPECT_EQ(rig.audible().row, 2) << k.button;
        } else {
            EXPECT_EQ(c.getPlayTime(), 0) << "stop resets the play time";
        }
    }

    // Return plays the song, Escape stops it; the device is never left paused.
    pressKey(rig, VK_ESCAPE);
    EXPECT_FALSE(c.isPlaying());
    pressKey(rig, VK_RETURN);
    rig.advance(PacketsPerRow);
    EXPECT_TRUE(c.isPlaying());
    EXPECT_FALSE(c.isPlayingPattern());
    EXPECT_FALSE(c.isSuspended());
    EXPECT_FALSE(rig.mixer->isDevicePaused(c.getPlayer()));
}

TEST(PlayerLogic, ANoteAfterStopSounds)
{
    TrackerPlaybackRig rig;
    rig.playerLogic().playSong(0);
    rig.advance(40);
    rig.click(ContainerMainOptions, ButtonStop);
    const int live = 3;
    EXPECT_FALSE(rig.sounds(live));
    rig.playerLogic().playNote(rig.controller(), live, 49, 1, -1);
    // Within one tick of five packets.
    rig.advance(6);
    EXPECT_TRUE(rig.sounds(live));
}

TEST(PlayerLogic, StopBackgroundPausesTheOtherPlayers)
{
    for (const int setting : {0, 1, 2}) {
        TrackerPlaybackRig rig;
        TrackerSettingsDatabase changed(*rig.tracker->settingsDatabase);
        changed.store("TABS_STOPBACKGROUNDBEHAVIOUR", static_cast<unsigned>(setting));
        rig.tracker->applySettings(&changed, rig.tracker->settingsDatabase, false, false);
        EXPECT_EQ(rig.playerLogic().getStopBackgroundBehaviour(), setting == 2);

        // A second document's player, playing a song of its own.
        PlayerController* other = rig.tracker->playerMaster->createPlayerController(true);
        ASSERT_NE(other, nullptr);
        XModule song;
        song.createEmptySong(true, true, 4);
        other->attachModule(nullptr, &song);
        const kw_uint8 mute[32] = {};
        other->playSong(0, 0, mute);
        ASSERT_FALSE(other->isPaused());

        rig.playerLogic().playSong(0);
        EXPECT_EQ(other->isPaused(), setting == 2) << setting;
        EXPECT_FALSE(rig.controller().isPaused());
        EXPECT_TRUE(rig.controller().isPlaying());
        rig.tracker->playerMaster->destroyPlayerController(other);
    }
}

TEST(PlayerLogic, TraceOnTheOrdersPatternPlaysTheSongAndReturns)
{
    PlaybackSong song;
    song.orders = {0, 1, 2, 5, 1};
    song.patterns = 6;
    TrackerPlaybackRig rig(song);
    rig.selectOrder(3);
    ASSERT_EQ(rig.document().currentPatternIndex, 5);
    rig.setCursor(0, 12);

    rig.tracker->eventKeyDownBinding_PlayTrace();
    EXPECT_TRUE(rig.playerLogic().isTracing());
    rig.advance(1);
    EXPECT_TRUE(rig.controller().isPlaying());
    EXPECT_FALSE(rig.controller().isPlayingPattern());
    EXPECT_EQ(rig.audible().order, 3);
    EXPECT_EQ(rig.audible().row, 12);

    // Follow-song carries the order list into the next order.
    rig.advance(5 * PacketsPerRow);
    rig.input.tick();
    EXPECT_EQ(rig.audible().order, 4);
    EXPECT_EQ(rig.tracker->getOrderListBoxIndex(), 4);
    // A second trace while tracing changes nothing.
    rig.tracker->eventKeyDownBinding_PlayTrace();
    EXPECT_EQ(rig.audible().order, 4);

    rig.playerLogic().finishTraceAndRowPlay();
    EXPECT_FALSE(rig.playerLogic().isTracing());
    EXPECT_FALSE(rig.controller().isPlaying());
    EXPECT_EQ(rig.tracker->getOrderListBoxIndex(), 3);
    EXPECT_EQ(rig.document().currentPatternIndex, 5);
    EXPECT_EQ(rig.patternEditor().getCursor().row, 12);
}

TEST(PlayerLogic, TraceOffTheOrdersPatternPlaysThatPatternAlone)
{
    TrackerPlaybackRig rig;
    rig.selectOrder(1);
    // The next pattern, which no order shows here: pattern 2 at order 1.
    rig.tracker->eventKeyDownBinding_NextPattern();
    ASSERT_EQ(rig.document().currentPatternIndex, 2);
    ASSERT_FALSE(rig.tracker->isEditingCurrentOrderlistPattern());
    rig.setCursor(1, 4);

    rig.playerLogic().playTrace();
    rig.advance(1);
    EXPECT_TRUE(rig.controller().isPlayingPattern(2));
    EXPECT_EQ(rig.audible().row, 4);
    // Past its end the pattern loops.
    rig.advance(13 * PacketsPerRow);
    EXPECT_TRUE(rig.controller().isPlayingPattern(2));
    EXPECT_LT(rig.audible().row, 4);

    rig.document().currentPatternIndex = 0;
    rig.playerLogic().finishTraceAndRowPlay();
    EXPECT_FALSE(rig.controller().isPlaying());
    EXPECT_EQ(rig.document().currentPatternIndex, 2);
    EXPECT_EQ(rig.tracker->getOrderListBoxIndex(), 1);
    EXPECT_EQ(rig.patternEditor().getCursor().row, 4);
}

TEST(PlayerLogic, RepeatedRowPlayMovesTheRowPlayerToTheCursor)
{
    TrackerPlaybackRig rig;
    rig.selectOrder(1);
    rig.setCursor(0, 3);
    rig.tracker->eventKeyDownBinding_PlayRow();
    EXPECT_TRUE(rig.playerLogic().isRowPlaying());
    // The cursor moves on by the grid's step.
    EXPECT_EQ(rig.patternEditor().getCursor().row, 3 + rig.tracker->patternEditorControl->rowInsertAdd);
    rig.advance(12);
    EXPECT_TRUE(rig.controller().isPlayingRowOnly());
    EXPECT_EQ(rig.audible().row, 3);
    const int ticksBefore = rig.audible().tick;
    EXPECT_GT(ticksBefore, 0);

    // The key again, with the cursor elsewhere: the same player goes there.
    rig.setCursor(0, 9);
    rig.tracker->eventKeyDownBinding_PlayRow();
    rig.advance(1);
    EXPECT_TRUE(rig.controller().isPlayingRowOnly());
    EXPECT_TRUE(rig.controller().isPlayingPattern(1));
    EXPECT_EQ(rig.audible().row, 9);
    EXPECT_GE(rig.audible().tick, ticksBefore) << "not restarted";

    // The row plays once and the player stays on it; the release only
    // clears the mark.
    rig.advance(3 * PacketsPerRow);
    EXPECT_EQ(rig.audible().row, 9);
    releaseKey(rig, VK_SPACE);
    EXPECT_FALSE(rig.playerLogic().isRowPlaying());
}

// While a row plays, the cursor leaving the pattern's last row steps into the
// next position as while the song plays, even with wrap-around; once the row
// key is up it wraps inside the pattern again.
TEST(PlayerLogic, ARowPlayStepsTheCursorIntoTheNextPosition)
{
    TrackerPlaybackRig rig;
    PatternEditorControl& grid = *rig.tracker->patternEditorControl;
    rig.tracker->setCursorWrapAround(true, false);
    grid.rowInsertAdd = 1;
    rig.selectOrder(1);
    rig.setCursor(0, 14);
    rig.tracker->eventKeyDownBinding_PlayRow();
    ASSERT_TRUE(rig.playerLogic().isRowPlaying());
    ASSERT_EQ(rig.patternEditor().getCursor().row, 15);
    rig.screen.setFocus(&grid);
    pressKey(rig, VK_DOWN);
    EXPECT_EQ(rig.tracker->getOrderListBoxIndex(), 2);
    EXPECT_EQ(rig.patternEditor().getCursor().row, 0);

    releaseKey(rig, VK_SPACE);
    ASSERT_FALSE(rig.playerLogic().isRowPlaying());
    rig.setCursor(0, 15);
    pressKey(rig, VK_DOWN);
    EXPECT_EQ(rig.tracker->getOrderListBoxIndex(), 2);
    EXPECT_EQ(rig.patternEditor().getCursor().row, 0);
}

TEST(PlayerLogic, LiveSwitchQueuesTheOrderAndPattern)
{
    TrackerPlaybackRig rig;
    rig.playerLogic().playSong(0);
    rig.tracker->eventKeyDownBinding_ToggleLiveSwitch();
    ASSERT_TRUE(rig.playerLogic().getLiveSwitch());
    rig.advance(PacketsPerRow);

    rig.selectOrder(2);
    rig.advance(PacketsPerRow);
    EXPECT_EQ(rig.controller().getNextOrderToPlay(), 2);
    EXPECT_EQ(rig.audible().order, 0) << "only queued";
    // Follow-song waits while something is queued.
    rig.input.tick();
    EXPECT_EQ(rig.tracker->getOrderListBoxIndex(), 2);

    // At the end of order 0 the queued order plays.
    rig.advance(15 * PacketsPerRow);
    EXPECT_EQ(rig.audible().order, 2);
    EXPECT_EQ(rig.controller().getNextOrderToPlay(), -1);

    // A queued pattern, forgotten when the switch goes off.
    rig.tracker->eventKeyDownBinding_NextPattern();
    EXPECT_EQ(rig.controller().getNextPatternToPlay(), rig.document().currentPatternIndex);
    rig.tracker->eventKeyDownBinding_ToggleLiveSwitch();
    EXPECT_FALSE(rig.playerLogic().getLiveSwitch());
    EXPECT_EQ(rig.controller().getNextPatternToPlay(), -1);
    EXPECT_EQ(rig.controller().getNextOrderToPlay(), -1);
}

TEST(PlayerLogic, ANewOrderRestartsTheSongOnlyWithFollowSong)
{
    for (const bool follow : {true, false}) {
        TrackerPlaybackRig rig;
        rig.tracker->setFollowSong(follow, false);
        rig.playerLogic().playSong(0);
        rig.advance(3 * PacketsPerRow);
        rig.selectOrder(2);
        rig.advance(1);
        EXPECT_TRUE(rig.controller().isPlaying());
        EXPECT_EQ(rig.audible().order, follow ? 2 : 0) << follow;
        EXPECT_EQ(rig.audible().row, follow ? 0 : 3) << follow;
    }
}

TEST(PlayerLogic, ThePatternPlayFollowsTheChosenPatternAndOrder)
{
    TrackerPlaybackRig rig;
    rig.playerLogic().playPattern();
    rig.advance(5 * PacketsPerRow);
    EXPECT_TRUE(rig.controller().isPlayingPattern(0));

    // The next pattern keeps the row.
    rig.tracker->eventKeyDownBinding_NextPattern();
    rig.advance(1);
    EXPECT_TRUE(rig.controller().isPlayingPattern(1));
    EXPECT_EQ(rig.audible().row, 5);

    // A new order plays its pattern from the top.
    rig.selectOrder(3);
    rig.advance(1);
    EXPECT_TRUE(rig.controller().isPlayingPattern(3));
    EXPECT_EQ(rig.audible().row, 0);
}

TEST(PlayerLogic, EnsuringStopAndPlay)
{
    TrackerPlaybackRig rig;
    PlayerController& c = rig.controller();
    rig.playerLogic().playSong(0);
    rig.advance(4 * PacketsPerRow);

    // Suspended: the device paused and the song stopped until resumed,
    // continuing where it was.
    rig.tracker->ensureSongStopped(false, true);
    EXPECT_TRUE(c.isSuspended());
    EXPECT_FALSE(c.isPlaying());
    rig.tracker->ensureSongPlaying(true);
    EXPECT_FALSE(c.isSuspended());
    rig.advance(1);
    EXPECT_TRUE(c.isPlaying());
    EXPECT_EQ(rig.audible().row, 4);

    // Stopped without suspending, then continued.
    rig.tracker->ensureSongStopped(true, false);
    EXPECT_FALSE(c.isPlaying());
    EXPECT_FALSE(c.isSuspended());
    rig.tracker->ensureSongPlaying(false);
    rig.advance(1);
    EXPECT_TRUE(c.isPlaying());
    EXPECT_EQ(rig.audible().row, 4);
}
