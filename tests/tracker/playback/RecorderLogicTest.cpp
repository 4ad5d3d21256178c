// Note keys on the running Tracker: played live with the song stopped,
// recorded into the playing pattern at the audible row and tick while the
// song plays with follow-song in record mode, and their key-offs.
#include "TrackerPlaybackRig.h"

#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"
#include "pattern/PatternEditorControl.h"
#include "playback/PlayerStatusTracker.h"
#include "shell/TrackerControlIDs.h"

using namespace zt_test;

namespace {

typedef std::vector<int> Cell;

// Note, instrument, volume column (effect, operand), effect column.
Cell cellOf(int note, int instrument = 0, int volumeEffect = 0, int volumeOperand = 0, int effect = 0,
            int operand = 0)
{
    return Cell{note, instrument, volumeEffect, volumeOperand, effect, operand};
}

const Cell Empty = cellOf(0);

struct Key
{
    KwEvent event;
    explicit Key(bool down) : event(keyEvent(down ? evKeyPress : evKeyRelease, 'Q', 16, 'q')) {}
    bool swallowed() const { return event.getID() == evNone; }
};

bool press(TrackerPlaybackRig& rig, int note)
{
    Key key(true);
    rig.recorder().sendNoteDownToPatternEditor(&key.event, note, rig.tracker->patternEditorControl);
    return key.swallowed();
}

bool release(TrackerPlaybackRig& rig, int note)
{
    Key key(false);
    rig.recorder().sendNoteUpToPatternEditor(&key.event, note, rig.tracker->patternEditorControl);
    return key.swallowed();
}

void applySetting(TrackerPlaybackRig& rig, const char* key, unsigned value)
{
    TrackerSettingsDatabase changed(*rig.tracker->settingsDatabase);
    changed.store(key, value);
    rig.tracker->applySettings(&changed, rig.tracker->settingsDatabase, false, false);
    rig.tracker->settingsDatabase->store(key, value);
}

kw_int32 pending(TrackerPlaybackRig& rig)
{
    return rig.controller().getStatusTracker()->getNumPending();
}

// Record mode on and the song playing from order 0.
void startRecording(TrackerPlaybackRig& rig)
{
    rig.setRecordMode(true);
    rig.setCursor(1, 0);
    rig.playerLogic().playSong(0);
}

} // namespace

TEST(RecorderLogic, WithTheSongStoppedANoteAndItsKeyOffPlayAndNothingIsWritten)
{
    for (const bool recordMode : {false, true}) {
        TrackerPlaybackRig rig;
        rig.setRecordMode(recordMode);
        rig.setCursor(2, 5);
        // Not playing, so not recording: without record mode the key plays,
        // in record mode the grid would write it at the cursor.
        EXPECT_FALSE(press(rig, 49)) << recordMode;
        EXPECT_EQ(rig.recorder().getKey(0).note, 49);
        EXPECT_EQ(rig.recorder().getKey(0).channel, 2);
        rig.advance(12);
        EXPECT_TRUE(rig.sounds(2)) << recordMode;

        EXPECT_FALSE(release(rig, 49));
        EXPECT_EQ(rig.recorder().getKey(0).channel, -1) << "the key is free again";
        EXPECT_EQ(pending(rig), 1) << "the key-off is queued";
        rig.advance(12);
        EXPECT_EQ(pending(rig), 0);
        EXPECT_EQ(rig.cell(0, 2, 5), Empty);
        EXPECT_FALSE(rig.document().hasChanged());
    }
}

TEST(RecorderLogic, NotesAndKeyOffsLandAtTheAudibleRowAndTick)
{
    struct Case
    {
        const char* what;
        bool noteDelay, keyOffs;
        int pressRow, pressTick, releaseRow, releaseTick;
        Cell pressed, released;
    };
    // Speed 6; the note goes to channel 1 of order 0's pattern 0.
    const Case cases[] = {
        {"note delay, released on the row", true, true, 2, 4, 2, 5, cellOf(49, 1, 0, 0, 20, 5), Cell()},
        {"released on the row at tick 0", false, true, 2, 0, 2, 0, cellOf(49, 1, 0, 0, 20, 1), Cell()},
        {"note delay, released 3 rows later", true, true, 2, 4, 5, 3, cellOf(49, 1, 0, 0, 61, 4),
         cellOf(0, 0, 0, 0, 20, 3)},
        {"note delay, released 3 rows later at tick 0", true, true, 2, 4, 5, 0, cellOf(49, 1, 0, 0, 61, 4),
         cellOf(121)},
        {"released 3 rows later", false, true, 2, 4, 5, 3, cellOf(49, 1), cellOf(121)},
        {"released on the row", false, true, 2, 4, 2, 5, cellOf(49, 1, 0, 0, 20, 5), Cell()},
        {"without key-offs", true, false, 2, 4, 5, 3, cellOf(49, 1, 0, 0, 61, 4), Empty},
    };
    for (const Case& k : cases) {
        TrackerPlaybackRig rig;
        applySetting(rig, "MULTICHN_RECORDNOTEDELAY", k.noteDelay ? 1 : 0);
        applySetting(rig, "MULTICHN_RECORDKEYOFF", k.keyOffs ? 1 : 0);
        ASSERT_EQ(rig.recorder().getRecordNoteDelay(), k.noteDelay);
        startRecording(rig);

        ASSERT_TRUE(rig.advanceTo(k.pressRow, k.pressTick)) << k.what;
        EXPECT_TRUE(press(rig, 49)) << k.what;
        EXPECT_TRUE(rig.document().hasChanged()) << k.what;
        EXPECT_EQ(rig.patternEditor().getCursor().row, k.pressRow) << k.what;
        EXPECT_EQ(rig.patternEditor().getCursor().channel, 1) << k.what;

        ASSERT_TRUE(rig.advanceTo(k.releaseRow, k.releaseTick)) << k.what;
        const kw_int32 queued = pending(rig);
        EXPECT_FALSE(release(rig, 49)) << "a release is never swallowed";
        EXPECT_EQ(rig.cell(0, 1, k.pressRow), k.pressed) << k.what;
        if (!k.released.empty()) {
            EXPECT_EQ(rig.cell(0, 1, k.releaseRow), k.released) << k.what;
        }
        EXPECT_EQ(rig.recorder().getKey(0).channel, -1) << k.what;
        EXPECT_EQ(pending(rig), queued + 1) << "the key-off plays either way";
    }
}

TEST(RecorderLogic, AKeyVolumeIsRecordedInTheVolumeColumn)
{
    TrackerPlaybackRig rig;
    startRecording(rig);
    ASSERT_TRUE(rig.advanceTo(3, 0));
    rig.recorder().setKeyVolume(40);
    EXPECT_TRUE(press(rig, 61));
    EXPECT_EQ(rig.cell(0, 1, 3), cellOf(61, 1, 12, 0x28));
}

TEST(RecorderLogic, ARepeatingKeyDoesNotRetriggerItsNote)
{
    for (const bool recording : {false, true}) {
        TrackerPlaybackRig rig;
        if (recording) {
            startRecording(rig);
            ASSERT_TRUE(rig.advanceTo(1, 0));
        }
        press(rig, 50);
        EXPECT_EQ(pending(rig), 1);
        // The key's auto-repeat: swallowed while recording, else passed on.
        EXPECT_EQ(press(rig, 50), recording);
        EXPECT_EQ(pending(rig), 1) << "no second note";
        // A tick later it still only repeats.
        rig.advance(6);
        EXPECT_EQ(press(rig, 50), recording);
        EXPECT_EQ(pending(rig), 0);
    }
}

TEST(RecorderLogic, InAPlayingPatternTheNoteGoesIntoTheEditedPattern)
{
    TrackerPlaybackRig rig;
    rig.setRecordMode(true);
    rig.selectOrder(2);
    rig.setCursor(3, 0);
    rig.playerLogic().playPattern();
    ASSERT_TRUE(rig.advanceTo(6, 1));
    EXPECT_TRUE(press(rig, 37));
    EXPECT_EQ(rig.cell(2, 3, 6), cellOf(37, 1));
    EXPECT_EQ(rig.cell(0, 3, 6), Empty);
    EXPECT_EQ(rig.document().currentPatternIndex, 2);
}

TEST(RecorderLogic, TheHighNotesHoldAndReleaseTheirChannel)
{
    TrackerPlaybackRig rig;
    startRecording(rig);
    ASSERT_TRUE(rig.advanceTo(1, 0));
    EXPECT_TRUE(press(rig, 100));
    EXPECT_EQ(rig.recorder().getKey(0).note, 100);
    ASSERT_TRUE(rig.advanceTo(4, 0));
    release(rig, 100);
    EXPECT_EQ(rig.cell(0, 1, 1), cellOf(100, 1));
    EXPECT_EQ(rig.cell(0, 1, 4), cellOf(121));
    EXPECT_EQ(rig.recorder().getKey(0).channel, -1);

    // The key-off note and anything out of range are no keys.
    const kw_int32 before = pending(rig);
    for (const int note : {0, -3, 121, 122}) {
        EXPECT_FALSE(press(rig, note)) << note;
        release(rig, note);
    }
    EXPECT_EQ(pending(rig), before);
    EXPECT_EQ(rig.recorder().getKey(0).note, 0);
}

TEST(RecorderLogic, WhatKeepsANoteFromBeingRecorded)
{
    struct Case
    {
        const char* what;
        void (*setUp)(TrackerPlaybackRig&);
        bool swallowed, sounds;
    };
    const Case cases[] = {
        // Follow-song off: the key plays, the grid gets it.
        {"follow-song off", [](TrackerPlaybackRig& r) { r.tracker->setFollowSong(false, false); }, false, true},
        // A queued order stops follow-song too.
        {"order queued", [](TrackerPlaybackRig& r) { r.controller().setNextOrderToPlay(2); }, false, true},
        // The program's own layout edits only with the grid focused.
        {"own layout, the lists focused",
         [](TrackerPlaybackRig& r) {
             r.tracker->switchEditMode(EditModeZarvoTracker);
             r.screen.setFocus(r.tracker->listBoxInstruments, false);
         },
         false, true},
        // Outside the note column the grid takes the key alone.
        {"volume column", [](TrackerPlaybackRig& r) { r.setCursor(1, 0, 3); }, false, false},
        // A message box without the chooser's lists plays nothing.
        {"message box",
         [](TrackerPlaybackRig& r) { r.tracker->showMessageBox(4711, "Busy", Tracker::MessageBoxOkay, true); },
         true, false},
    };
    for (const Case& k : cases) {
        TrackerPlaybackRig rig;
        startRecording(rig);
        ASSERT_TRUE(rig.advanceTo(2, 0));
        k.setUp(rig);
        EXPECT_EQ(press(rig, 49), k.swallowed) << k.what;
        EXPECT_EQ(pending(rig), k.sounds ? 1 : 0) << k.what;
        for (int row = 0; row < 4; row++)
            EXPECT_EQ(rig.cell(0, 1, row), Empty) << k.what << " row " << row;
        EXPECT_FALSE(rig.document().hasChanged()) << k.what;
    }
}

TEST(RecorderLogic, StopForgetsTheHeldKeys)
{
    TrackerPlaybackRig rig;
    press(rig, 49);
    press(rig, 52);
    rig.click(ContainerMainOptions, ButtonStop);
    for (int i = 0; i < RecorderLogic::NumKeys; i++)
        EXPECT_EQ(rig.recorder().getKey(i).channel, -1);
    const kw_int32 before = pending(rig);
    release(rig, 49);
    EXPECT_EQ(pending(rig), before) << "no key-off for a forgotten key";
}

TEST(RecPosProvider, RoundingToTheNearestRow)
{
    PlaybackSong song;
    song.orders = {0, 1};
    struct Case
    {
        bool pattern;
        int startOrder, row, tick;
        int order, roundedRow, roundedTick;
    };
    const Case cases[] = {
        {false, 0, 5, 2, 0, 5, 2},  // below half the speed: the row stays
        {false, 0, 5, 3, 0, 6, 0},  // from half: the next row
        {false, 0, 15, 4, 1, 0, 0}, // a pattern's last row: the next order
        {false, 1, 15, 3, 0, 0, 0}, // the song's last row: back to its start
        {true, 1, 15, 3, -1, 0, 0}, // a single pattern starts over
    };
    for (const Case& k : cases) {
        TrackerPlaybackRig rig(song);
        rig.selectOrder(k.startOrder);
        if (k.pattern)
            rig.playerLogic().playPattern();
        else
            rig.playerLogic().playSong(0);
        ASSERT_TRUE(rig.advanceTo(k.row, k.tick));
        int order, row, tick;
        RecPosProvider(rig.controller(), true).getPosition(order, row, tick);
        EXPECT_EQ(order, k.order) << k.startOrder << " " << k.row << "/" << k.tick;
        EXPECT_EQ(row, k.roundedRow) << k.row << "/" << k.tick;
        EXPECT_EQ(tick, k.roundedTick) << k.row << "/" << k.tick;
        // Without rounding, the audible position as it is.
        RecPosProvider(rig.controller()).getPosition(order, row, tick);
        EXPECT_EQ(order, k.pattern ? -1 : k.startOrder);
        EXPECT_EQ(row, k.row);
        EXPECT_EQ(tick, k.tick);
    }
}

TEST(RecorderLogic, TheRecButtonAndSpaceSwitchRecordModeInTheFastTrackerLayout)
{
    TrackerPlaybackRig rig;
    rig.tracker->switchEditMode(EditModeFastTracker);
    EXPECT_FALSE(rig.recorder().getRecordMode()) << "the layout starts outside record mode";
    KwButton* rec = rig.button(ContainerMainOptions, ButtonRecord);
    ASSERT_NE(rec, nullptr);
    rig.click(rec);
    EXPECT_TRUE(rig.recorder().getRecordMode());
    EXPECT_EQ(&rec->getTextColor(), &TrackerConfig::colorRecordModeButtonText);
    rig.click(rec);
    EXPECT_FALSE(rig.recorder().getRecordMode());
    EXPECT_NE(&rec->getTextColor(), &TrackerConfig::colorRecordModeButtonText);

    // Space stops a playing song and leaves record mode; with nothing
    // playing it switches record mode.
    rig.playerLogic().playSong(0);
    rig.input.key(VK_SPACE, 57, ' ');
    EXPECT_FALSE(rig.controller().isPlaying());
    EXPECT_FALSE(rig.recorder().getRecordMode());
    rig.input.key(VK_SPACE, 57, ' ');
    EXPECT_TRUE(rig.recorder().getRecordMode());
}

TEST(RecorderLogic, TheOnScreenKeyboardRecordsItsVolumeInTheColumnsStepsForItsNoteOnly)
{
    const struct
    {
        int given, kept;
    } cases[] = {{-1, -1}, {40, 40}, {130, 128}, {255, 255}, {300, 255}};
    for (const auto& k : cases) {
        TrackerPlaybackRig rig;
        startRecording(rig);
        ASSERT_TRUE(rig.advanceTo(2, 0));
        // The platform's note with its volume, and a key typed while it is
        // held.
        rig.tracker->sendNoteDown(60, k.given);
        EXPECT_EQ(rig.cell(0, 1, 2), k.kept < 0 ? cellOf(61, 1) : cellOf(61, 1, 12, k.kept)) << k.given;
        EXPECT_EQ(rig.recorder().getKeyVolume(), -1) << "the volume was that note's";
        ASSERT_TRUE(rig.advanceTo(5, 0));
        EXPECT_TRUE(press(rig, 50));
        Cell typed;
        for (int c = 0; c < 4 && typed.empty(); c++)
            if (rig.cell(0, c, 5)[0] != 0)
                typed = rig.cell(0, c, 5);
        EXPECT_EQ(typed, cellOf(50, 1)) << k.given << ": no volume of its own";
        release(rig, 50);
        rig.tracker->sendNoteUp(60);
    }
}

TEST(RecorderLogic, KeysTypedOnTheFocusedGridRecordWhileTheSongPlays)
{
    TrackerPlaybackRig rig;
    PatternEditorControl* grid = rig.tracker->patternEditorControl;
    ASSERT_NE(grid, nullptr);
    // In the own layout "Rec" is the edit key: the grid takes the focus.
    rig.click(ContainerMainOptions, ButtonRecord);
    ASSERT_TRUE(rig.screen.hasFocus(grid));
    const int q = grid->ScanCodeToNote(16);
    ASSERT_GT(q, 0);
    rig.setCursor(2, 0);
    rig.tracker->eventKeyDownBinding_PlaySong();
    ASSERT_TRUE(rig.advanceTo(3, 2));

    KwEvent down = keyEvent(evKeyPress, 'Q', 16, 'q');
    rig.screen.raiseEvent(&down);
    EXPECT_EQ(rig.cell(0, 2, 3), cellOf(q, 1));
    EXPECT_EQ(grid->getPatternEditor()->getCursor().row, 3);
    EXPECT_EQ(grid->getPatternEditor()->getCursor().channel, 2);
    ASSERT_TRUE(rig.advanceTo(6, 0));
    KwEvent up = keyEvent(evKeyRelease, 'Q', 16, 'q');
    rig.screen.raiseEvent(&up);
    EXPECT_EQ(rig.cell(0, 2, 6), cellOf(121));
    // Only the recorder wrote: nothing went to the grid's undo.
    EXPECT_EQ(rig.cell(0, 2, 0), Empty);
    EXPECT_TRUE(rig.document().hasChanged());
}

TEST(RecorderLogic, KeysPlayWithTheSongStopped)
{
    TrackerPlaybackRig rig;
    PatternEditorControl* grid = rig.tracker->patternEditorControl;
    const int q = grid->ScanCodeToNote(16);
    // The grid focused: the key plays on the cursor channel and the grid
    // writes it at the cursor.
    rig.click(ContainerMainOptions, ButtonRecord);
    ASSERT_TRUE(rig.screen.hasFocus(grid));
    rig.setCursor(1, 4);
    rig.input.key('Q', 16, 'q');
    rig.advance(12);
    EXPECT_EQ(rig.cell(0, 1, 4)[0], q);
    EXPECT_EQ(rig.controller().getStatusTracker()->getNumPending(), 0);
    // The lists focused: the key only plays.
    rig.screen.setFocus(rig.tracker->listBoxInstruments, false);
    rig.setCursor(3, 8);
    KwEvent down = keyEvent(evKeyPress, 'Q', 16, 'q');
    rig.screen.raiseEvent(&down);
    rig.advance(12);
    EXPECT_TRUE(rig.sounds(3));
    EXPECT_EQ(rig.cell(0, 3, 8), Empty);
    KwEvent up = keyEvent(evKeyRelease, 'Q', 16, 'q');
    rig.screen.raiseEvent(&up);
    EXPECT_EQ(rig.recorder().getKey(0).channel, -1);
}
