// The pattern grid asking what to do when its cursor leaves the pattern:
// stepping into the neighbouring order-list position, wrapping or stopping,
// driven by cursor keys and note entry as a user presses them.

#include "document/ModuleEditor.h"
#include "pattern/PatternEditor.h"
#include "pattern/PatternEditorControl.h"
#include "playback/PlayerController.h"
#include "support/TrackerRig.h"
#include "system/System.h"

#include <gtest/gtest.h>

using namespace zt_test;

namespace {

// A song of three positions: patterns 0 (64 rows), 1 (32 rows), 0.
class PatternNotifications : public ::testing::Test
{
protected:
    // Each test gets a fresh rig, so the song is built anew and no test sees the cursor or the
    // player of another.
    void SetUp() override
    {
        ModuleEditor* song = rig.tracker->moduleEditor;
        song->increaseSongLength();
        song->increaseSongLength();
        // The added positions show pattern 0 as well; this moves the middle one on to pattern 1.
        song->increaseOrderPosition(1);
        rig.tracker->updateSongLength(false);
        rig.tracker->setOrderListIndex(1);
        // resizePattern works on the pattern in the editor. If position 1 did not show pattern 1
        // here, the 32 rows would go to pattern 0 and the row numbers in the tests would be wrong.
        ASSERT_EQ(song->currentPatternIndex, 1);
        ASSERT_TRUE(editor().resizePattern(32, false));
        rig.tracker->setOrderListIndex(0);
        // The tests press keys through the rig's input, so the grid needs the focus to get them.
        rig.screen.setFocus(rig.tracker->patternEditorControl);
    }

    PatternEditor& editor() { return *rig.tracker->getPatternEditor(); }
    PatternEditorControl& grid() { return *rig.tracker->patternEditorControl; }
    kw_int32 row() { return editor().getCursor().row; }
    kw_int32 order() { return rig.tracker->getOrderListBoxIndex(); }

    // The position comes first, since it decides which pattern is shown and with it which rows
    // exist: row 63 is there in pattern 0 but not in the 32 rows of pattern 1.
    void at(kw_int32 orderIndex, kw_int32 cursorRow)
    {
        rig.tracker->setOrderListIndex(orderIndex);
        grid().setRow(cursorRow, false);
    }

    void key(kw_uint16 code) { pressKey(rig.input, code); }

    TrackerRig rig;
};

TEST_F(PatternNotifications, UpFromTheTopStepsToThePreviousPositionsLastRow)
{
    rig.tracker->setCursorWrapAround(false, false);
    at(1, 0);
    key(VK_UP);
    EXPECT_EQ(order(), 0);
    EXPECT_EQ(rig.tracker->moduleEditor->currentPatternIndex, 0);
    EXPECT_EQ(row(), 63);
    // The length is shown in hexadecimal: 64 rows read 040, and the 32 rows of pattern 1 read 020.
    EXPECT_STREQ(rig.text(3003, 10401)->getText().getStrBuffer(), "040");
}

TEST_F(PatternNotifications, DownFromTheBottomStepsToTheNextPositionsFirstRow)
{
    rig.tracker->setCursorWrapAround(false, false);
    at(0, 63);
    key(VK_DOWN);
    EXPECT_EQ(order(), 1);
    EXPECT_EQ(row(), 0);
    EXPECT_STREQ(rig.text(3003, 10401)->getText().getStrBuffer(), "020");
}

TEST_F(PatternNotifications, AtTheEdgesOfTheSongTheCursorStops)
{
    rig.tracker->setCursorWrapAround(false, false);
    at(0, 0);
    key(VK_UP);
    EXPECT_EQ(order(), 0);
    EXPECT_EQ(row(), 0);
    // Position 2 shows pattern 0 again, so its last row is 63 and not 31.
    at(2, 63);
    key(VK_DOWN);
    EXPECT_EQ(order(), 2);
    EXPECT_EQ(row(), 63);
}

TEST_F(PatternNotifications, WithWrapAroundTheCursorStaysInThePattern)
{
    rig.tracker->setCursorWrapAround(true, false);
    at(1, 0);
    key(VK_UP);
    EXPECT_EQ(order(), 1);
    // Up from row 0 lands on 31, the last row of the 32-row pattern, and the order list does not
    // move.
    EXPECT_EQ(row(), 31);
    key(VK_DOWN);
    EXPECT_EQ(row(), 0);
    EXPECT_EQ(order(), 1);
}

TEST_F(PatternNotifications, APatternNotAtTheSelectedPositionIsNeverAtTheEdge)
{
    rig.tracker->setCursorWrapAround(false, false);
    at(0, 0);
    // Pattern 1 shown while position 0 (pattern 0) is selected.
    rig.tracker->moduleEditor->currentPatternIndex = 1;
    rig.tracker->updatePattern(false);
    // Without this mismatch the keys below would test the plain edge of the song, where the cursor
    // stops on row 0.
    ASSERT_FALSE(rig.tracker->isEditingCurrentOrderlistPattern());
    grid().setRow(0, false);
    key(VK_UP);
    // Not at the edge, so it steps: there is no position before 0, so the
    // list stays, and the row wraps inside the pattern still shown.
    EXPECT_EQ(order(), 0);
    EXPECT_EQ(row(), 31);
}

TEST_F(PatternNotifications, EntryPastTheLastRowOfTheSongStaysOnTheLastRow)
{
    rig.tracker->setCursorWrapAround(false, false);
    at(2, 63);
    // The cursor has to stand in the note column, or the key would not be taken as a note.
    editor().setCursorInner(0);
    // A note key of the own layout: Q is C of the octave.
    rig.input.key('Q', 16, 'q');
    EXPECT_EQ(order(), 2);
    // The step after the note would lead past row 63, and no position follows the last one, so the
    // cursor keeps its row.
    EXPECT_EQ(row(), 63);

    at(0, 63);
    rig.input.key('Q', 16, 'q');
    EXPECT_EQ(order(), 1) << "past the end of another position: the next one";
    EXPECT_EQ(row(), 0);
}

TEST_F(PatternNotifications, ALoopingPatternKeepsTheCursor)
{
    rig.tracker->setCursorWrapAround(false, false);
    PlayerController* controller = rig.tracker->playerController;
    at(1, 0);
    controller->playPattern(1, 1, 0, rig.tracker->muteChannels, false);
    ASSERT_TRUE(controller->isPlayingPattern());
    key(VK_UP);
    EXPECT_EQ(order(), 1);
    // Wrap-around is off, yet the cursor goes from 0 to 31 and back: while a pattern loops, the
    // order list must not move away from it.
    EXPECT_EQ(row(), 31);
    key(VK_DOWN);
    EXPECT_EQ(order(), 1);
    EXPECT_EQ(row(), 0);
    // At the first position without wrap-around it stops on the edge row.
    at(0, 0);
    key(VK_UP);
    EXPECT_EQ(order(), 0);
    EXPECT_EQ(row(), 0);
    controller->stop(false);
}

TEST_F(PatternNotifications, PagingPastTheEdgeStepsOnlyWhilePlaying)
{
    rig.tracker->setCursorWrapAround(false, false);
    // Row 2 is close enough to the top for one page up to cross the edge.
    at(1, 2);
    key(VK_PRIOR);
    EXPECT_EQ(order(), 1) << "stopped: the grid stops at its edge";
    const kw_int32 stoppedRow = row();
    EXPECT_GE(stoppedRow, 0);

    PlayerController* controller = rig.tracker->playerController;
    controller->setSpeed(32, 31, true);
    controller->playSong(1, 0, rig.tracker->muteChannels);
    // With following off, the player does not move the cursor that is set next.
    rig.tracker->setFollowSong(false, false);
    at(1, 2);
    key(VK_PRIOR);
    EXPECT_EQ(order(), 0);
    // Pattern 1 ends at row 31, so a row above 32 can belong to the longer pattern alone.
    EXPECT_GT(row(), 32) << "into the end of the 64-row pattern";
    controller->stop(false);
}

TEST_F(PatternNotifications, TheRowAddStepCycles)
{
    rig.click(3042, 101);
    // The counter runs through the 17 values 0 to 16. From 14 four steps up give 15, 16, 0 and 1;
    // three steps down from 1 give 0, 16 and 15.
    grid().rowInsertAdd = 14;
    const char* up[] = {"15", "16", "00", "01"};
    for (const char* text : up) {
        rig.click(3002, 214);
        EXPECT_STREQ(rig.text(3002, 10307)->getText().getStrBuffer(), text);
    }
    const char* down[] = {"00", "16", "15"};
    for (const char* text : down) {
        rig.click(3002, 215);
        EXPECT_STREQ(rig.text(3002, 10307)->getText().getStrBuffer(), text);
    }
}

TEST_F(PatternNotifications, AnotherCodeOrSenderIsNotAnswered)
{
    // One thing differs at a time: first an unknown code from the grid itself, then code 1 from a
    // control that is not the grid.
    kw_int32 code = 9;
    KwEvent other(evEditorNotification, &code, sizeof(code));
    EXPECT_EQ(rig.tracker->handleEvent(rig.tracker->patternEditorControl, &other), 0);
    code = 1;
    KwEvent fromElsewhere(evEditorNotification, &code, sizeof(code));
    EXPECT_EQ(rig.tracker->handleEvent(rig.tracker->listBoxOrders, &fromElsewhere), 0);
}

TEST_F(PatternNotifications, FollowingTheSongTheCursorMovesThePlayer)
{
    at(0, 0);
    PlayerController* controller = rig.tracker->playerController;
    controller->setSpeed(32, 31, true);
    controller->playSong(0, 0, rig.tracker->muteChannels);
    ASSERT_TRUE(controller->isPlaying());
    rig.tracker->lastOrderShown = 0;
    rig.tracker->lastRowShown = 0;
    grid().setRow(20, false);
    kw_int32 code = PatternEditorControl::NotifyCursorJumped;
    KwEvent jumped(evEditorNotification, &code, sizeof(code));
    EXPECT_EQ(rig.tracker->handleEvent(rig.tracker->patternEditorControl, &jumped), 0);
    // The player takes up the new row on its own time, so the position is polled for up to 200 * 5
    // ms, about a second. Starting from -1 keeps an unset value from passing as row 20.
    kw_int32 o = -1, r = -1;
    for (int i = 0; i < 200 && r != 20; i++) {
        controller->getPosition(o, r);
        System::msleep(5);
    }
    EXPECT_EQ(r, 20);

    // With a position queued the player is left alone.
    controller->setNextOrderToPlay(2);
    grid().setRow(40, false);
    rig.tracker->handleEvent(rig.tracker->patternEditorControl, &jumped);
    // The pause gives the player time to make the jump if it were going to; a row below 40 shows
    // that it did not.
    System::msleep(30);
    controller->getPosition(o, r);
    EXPECT_LT(r, 40);
    controller->stop(false);
}

} // namespace
