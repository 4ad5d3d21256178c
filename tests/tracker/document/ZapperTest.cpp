/*
 * Runs the zap operations on a complete tracker and checks what each empties, what it leaves alone
 * and whether the player goes on. A test builds its own rig, fills the document with fillSong,
 * calls a Zapper on that tracker and reads the outcome back through the module, the pattern
 * editor, the player or the recorder. The changed flag steers zapAll: fillSong leaves it off so
 * that the zap goes straight ahead, and the last test turns it on to bring up the question.
 */
#include "document/Zapper.h"

#include "disk/SectionHDRecorder.h"
#include "document/ModuleEditor.h"
#include "pattern/PatternEditor.h"
#include "playback/ModuleServices.h"
#include "playback/PlayerController.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A small song in the rig's document: two patterns with notes, an
// instrument with a name and a sample.
void fillSong(Tracker& t)
{
    ModuleEditor* doc = t.moduleEditor;
    XModule* m = doc->getModule();
    // The non-zero first byte in both patterns is the mark by which the tests tell a kept pattern
    // from a cleared one.
    for (int p = 0; p < 2; p++)
        doc->getPattern(p, false)->patdata[0] = 49;
    m->header.ordnum = 2;
    m->header.ord[1] = 1;
    std::strcpy(m->instr[0].name, "kept?");
    m->smp[0].samplen = 10;
    m->smp[0].sample = m->allocSampleMem(10);
    // The index has to be set before the reload, which brings pattern 1 into the pattern editor;
    // zapPattern then has a target other than the first pattern.
    doc->currentPatternIndex = 1;
    doc->reloadCurrentPattern();
    // Gives the estimate a real value, so that a later -1 shows it was dropped.
    doc->getModuleServices()->estimateSongLength();
    // Comes last so that none of the filling counts as an unsaved change.
    doc->setChanged(false);
}

TEST(Zapper, InstrumentsGoPatternsStayAndThePlayerKeepsPlaying)
{
    zt_test::TrackerRig rig;
    Tracker& t = *rig.tracker;
    fillSong(t);
    const kw_uint8 mute[32] = {};
    t.playerController->playSong(0, 0, mute);
    ASSERT_TRUE(t.playerController->isPlaying());
    Zapper(t).zapInstruments();
    XModule* m = t.moduleEditor->getModule();
    EXPECT_EQ(m->instr[0].name[0], 0);
    EXPECT_EQ(m->smp[0].sample, nullptr);
    EXPECT_EQ(m->header.ordnum, 2);
    // Read straight from the pattern header, so it is the stored pattern that is checked and not
    // the editor's view of it.
    EXPECT_EQ(m->phead[1].patdata[0], 49);
    EXPECT_TRUE(t.playerController->isPlaying());
    EXPECT_TRUE(t.moduleEditor->hasChanged());
}

TEST(Zapper, APatternIsClearedWithoutAnUndoStep)
{
    zt_test::TrackerRig rig;
    Tracker& t = *rig.tracker;
    fillSong(t);
    // Pattern 1 is the current one, so it loses its note while pattern 0 keeps its 49.
    Zapper(t).zapPattern();
    XModule* m = t.moduleEditor->getModule();
    EXPECT_EQ(t.getPatternEditor()->getPattern(), &m->phead[1]);
    EXPECT_EQ(m->phead[1].patdata[0], 0);
    EXPECT_EQ(m->phead[0].patdata[0], 49);
    EXPECT_EQ(m->header.ordnum, 2);
    EXPECT_TRUE(t.getPatternEditor()->getUndoStack()->IsEmpty());
}

TEST(Zapper, SongAndAllMakeChannelsByPlayMode)
{
    struct Case
    {
        PlayerController::PlayModes mode;
        int channels;
    } cases[] = {{PlayerController::PlayModeFastTracker2, 8},
                 {PlayerController::PlayModeProTracker2, 4},
                 {PlayerController::PlayModeProTracker3, 4}};
    for (const Case& c : cases) {
        // Three modes times two operations give six runs, each on a fresh rig because a zap
        // changes the document for good.
        for (bool all : {false, true}) {
            zt_test::TrackerRig rig;
            Tracker& t = *rig.tracker;
            fillSong(t);
            // The mode must be switched before the zap, since zapAll takes the new channel count
            // from it: 8 for FastTracker 2, 4 for both ProTracker modes.
            t.playerController->switchPlayMode(c.mode, false);
            Zapper zapper(t);
            if (all)
                zapper.zapAll();
            else
                zapper.zapSong();
            XModule* m = t.moduleEditor->getModule();
            // Clearing only the patterns keeps the song's header, its
            // channel count included.
            EXPECT_EQ(m->header.channum, all ? c.channels : 8) << c.mode << " " << all;
            EXPECT_EQ(m->header.ordnum, 1);
            EXPECT_EQ(t.moduleEditor->getModuleServices()->getEstimatedSongLength(), -1);
            EXPECT_EQ(t.getPatternEditor()->getPattern(), &m->phead[0]);
            EXPECT_NE(m->phead[0].patdata, nullptr) << "the new current pattern is allocated";
            // Both sides are booleans: the name must still match after zapSong and must not match
            // after zapAll.
            EXPECT_EQ(std::strcmp(m->instr[0].name, "kept?") == 0, !all);
            EXPECT_EQ(m->smp[0].sample != nullptr, !all);
            // zapSong counts as an edit of the song, while zapAll leaves a new document with
            // nothing to save.
            EXPECT_EQ(t.moduleEditor->hasChanged(), !all);
        }
    }
}

TEST(Zapper, ZapSongStopsTheSongAndTheRecorderTakesTheWholeNewSong)
{
    zt_test::TrackerRig rig;
    Tracker& t = *rig.tracker;
    fillSong(t);
    SectionHDRecorder* recorder = t.sectionHDRecorder;
    // Fits the recorder's range to the two orders of the filled song; without it the "+" click
    // would have no order 1 to go to.
    recorder->adjustOrders();
    t.eventKeyDownBinding_InvokeSectionHDRecorder();
    rig.click(SectionHDRecorder::ContainerHDRecorder, SectionHDRecorder::ButtonFromPlus);
    ASSERT_EQ(recorder->getFromOrder(), 1);
    const kw_uint8 mute[32] = {};
    // Starts at order 1, which no longer exists once zapSong has cut the song to one order.
    t.playerController->playSong(1, 0, mute);
    ASSERT_TRUE(t.playerController->isPlaying());
    Zapper(t).zapSong();
    EXPECT_FALSE(t.playerController->isPlaying());
    // The range was 1 at its lower end, so 0 at both ends shows it was refitted to the single
    // order left.
    EXPECT_EQ(recorder->getFromOrder(), 0);
    EXPECT_EQ(recorder->getToOrder(), 0);
}

TEST(Zapper, ZapAllKeepsAChangedSongWhenTheQuestionIsCancelled)
{
    zt_test::TrackerRig rig;
    Tracker& t = *rig.tracker;
    fillSong(t);
    // Reverses the last step of fillSong, so zapAll has to ask before it clears.
    t.moduleEditor->setChanged(true);
    const kw_uint8 mute[32] = {};
    t.playerController->playSong(0, 0, mute);
    Zapper(t).zapAll();
    XModule* m = t.moduleEditor->getModule();
    EXPECT_STREQ(m->instr[0].name, "kept?");
    EXPECT_EQ(m->header.ordnum, 2);
    EXPECT_TRUE(t.playerController->isPlaying());
    EXPECT_TRUE(t.moduleEditor->hasChanged());
    // The estimate survives too, so the cancelled zap stopped before any of its resets.
    EXPECT_NE(t.moduleEditor->getModuleServices()->getEstimatedSongLength(), -1);
}

} // namespace
