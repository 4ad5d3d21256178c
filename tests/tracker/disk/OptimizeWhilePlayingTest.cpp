// Optimize while the song or a pattern plays: the clean-up renumbers what it
// keeps, and the pattern that played before it is the one that plays after
// it, in the player and in the grid; the instrument and sample chosen stay
// chosen under their new numbers.
#include "tracker/playback/TrackerPlaybackRig.h"

#include "disk/SectionOptimize.h"
#include "sample/SampleEditor.h"
#include "shell/TrackerControlIDs.h"

using namespace zt_test;

namespace {

void optimize(TrackerRig& rig)
{
    rig.tracker->eventKeyDownBinding_InvokeSectionOptimize();
    rig.click(SectionOptimize::ContainerOptimize, SectionOptimize::ButtonOptimize);
    ASSERT_NE(rig.screen.getModalControl(), nullptr) << "the result log";
    rig.input.key(VK_RETURN, 28, 13);
    ASSERT_EQ(rig.screen.getModalControl(), nullptr);
}

enum Start
{
    PatternButton,
    SongButton
};

struct PlayCase
{
    const char* what;
    Start start;
    int order;        // selected before
    bool previous;    // then the previous pattern chosen
    int pattern;      // playing before
    int playsAfter;   // its number after, -1 nothing plays
    bool notes;       // channel 0 sounds
    int shownAfter;   // the grid's pattern afterwards
};

// Orders [1, 2]: pattern 0 unused, pattern 1 empty, pattern 2 with a note on
// every row of channel 0. Optimize removes pattern 0, so 1 becomes 0 and 2
// becomes 1.
void playThenOptimize(const PlayCase& c)
{
    PlaybackSong song;
    song.orders = {1, 2};
    song.patterns = 3;
    song.notedPatterns = {2};
    TrackerPlaybackRig rig(song);
    rig.selectOrder(c.order);
    if (c.previous) {
        // The song page holds the pattern number's buttons.
        rig.click(rig.control(ButtonPageSong));
        rig.click(ContainerPattern, ButtonPreviousPattern);
        rig.click(rig.control(ButtonPageMain));
    }
    ASSERT_EQ(rig.document().currentPatternIndex, c.pattern);
    rig.click(ContainerMainOptions, c.start == PatternButton ? ButtonPlayPattern : ButtonPlaySong);
    ASSERT_TRUE(rig.advanceTo(4, 0));
    ASSERT_EQ(rig.sounds(0), c.notes);

    optimize(rig);
    ASSERT_EQ(rig.module().header.patnum, 2) << "pattern 0 removed";

    if (c.playsAfter < 0) {
        rig.advance(10);
        EXPECT_FALSE(rig.controller().isPlaying()) << "what played is gone";
        EXPECT_FALSE(rig.sounds(0));
    }
    // Followed for a few rows, with the program's clock ticking.
    for (int step = 0; step < 8 && c.playsAfter >= 0; step++) {
        rig.advance(20);
        rig.input.ticks(1);
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_TRUE(rig.controller().isPlaying());
        if (c.start == PatternButton) {
            EXPECT_TRUE(rig.controller().isPlayingPattern(c.playsAfter));
            EXPECT_EQ(rig.controller().getPlayer()->getPatternToPlay(), c.playsAfter);
        } else {
            EXPECT_FALSE(rig.controller().isPlayingPattern());
            EXPECT_EQ(rig.audible().order, c.order);
        }
        EXPECT_EQ(rig.sounds(0), c.notes) << "the notes of the pattern that played";
        EXPECT_EQ(rig.document().currentPatternIndex, c.shownAfter);
        EXPECT_EQ(rig.patternEditor().getPattern(), &rig.module().phead[c.shownAfter]) << "the grid";
    }
    EXPECT_EQ(rig.tracker->getOrderListBoxIndex(), c.order);
    EXPECT_EQ(rig.document().currentPatternIndex, c.shownAfter);
}

TEST(OptimizeWhilePlaying, WhatPlayedBeforeIsWhatPlaysAfter)
{
    const PlayCase cases[] = {
        {"Pat on the empty pattern 1", PatternButton, 0, false, 1, 0, false, 0},
        {"Pat on pattern 2 with notes", PatternButton, 1, false, 2, 1, true, 1},
        {"Pat on the unused pattern 0, which goes", PatternButton, 0, true, 0, -1, false, 0},
        {"Song from order 1", SongButton, 1, false, 2, 1, true, 1},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.what);
        playThenOptimize(c);
    }
}

// Instruments 1 and 3 play, 2 does not; instrument 3's notes play its slots
// 0 and 2, slot 1 holds a sample nothing plays. With instrument 3's slot 2
// chosen, Optimize makes it instrument 2's slot 1, and that stays chosen.
TEST(OptimizeWhilePlaying, TheChosenInstrumentAndSampleStayChosen)
{
    XMSong song;
    song.channels = 4;
    XMPatternDesc pattern;
    pattern.rows = 4;
    std::vector<std::vector<uint8_t>> cells(16, std::vector<uint8_t>{0, 0, 0, 0, 0});
    cells[0] = {49, 1, 0, 0, 0};
    cells[4] = {49, 3, 0, 0, 0};
    cells[8] = {50, 3, 0, 0, 0};
    pattern.packed = packFull(cells);
    song.patterns.push_back(pattern);
    auto sample = [](const char* name) {
        XMSampleDesc s;
        s.length = 32;
        s.data = Bytes(32, 3);
        s.name = name;
        return s;
    };
    for (const char* name : {"One", "Two", "Three"}) {
        XMInstrumentDesc ins;
        ins.name = name;
        ins.samples.push_back(sample("first"));
        song.instruments.push_back(ins);
    }
    XMInstrumentDesc& third = song.instruments[2];
    third.samples.push_back(sample("unplayed"));
    third.samples.push_back(sample("played"));
    third.noteMap[48] = 2;   // C-4 plays slot 2, C#4 slot 0
    TempFile file(".xm");
    ASSERT_TRUE(file.write(buildXM(song)));

    for (const bool playing : {false, true}) {
        const char* what = playing ? "while the song plays" : "while it is stopped";
        TrackerRig rig;
        rig.drop(file.path());
        ASSERT_EQ(rig.screen.getModalControl(), nullptr) << what;
        Tracker& t = *rig.tracker;
        ModuleEditor& document = *t.moduleEditor;
        t.listBoxInstruments->setSelectedIndex(2, false, true);
        const kw_int32 instrument = 2, slot = 2;
        KwEvent chosenInstrument(evSelectionChanged, &instrument, sizeof(instrument));
        t.handleEvent(t.listBoxInstruments, &chosenInstrument);
        t.listBoxSamples->setSelectedIndex(2, false, true);
        KwEvent chosenSample(evSelectionChanged, &slot, sizeof(slot));
        t.handleEvent(t.listBoxSamples, &chosenSample);
        ASSERT_EQ(t.getPatternEditor()->getCurrentInstrument(), 3) << what;
        if (playing)
            rig.click(ContainerMainOptions, ButtonPlaySong);

        optimize(rig);
        ASSERT_EQ(document.getModule()->header.insnum, 2) << what;
        char name[32] = {};
        document.getInstrumentName(1, name, 22);
        ASSERT_STREQ(name, "Three") << what;

        EXPECT_EQ(t.listBoxInstruments->getSelectedIndex(), 1) << what;
        EXPECT_EQ(document.currentInstrumentIndex, 1) << what;
        EXPECT_EQ(t.getPatternEditor()->getCurrentInstrument(), 2) << what << ": a note typed gets instrument 3";
        EXPECT_EQ(t.listBoxSamples->getSelectedIndex(), 1) << what;
        document.getSampleName(1, 1, name, 22);
        EXPECT_STREQ(name, "played") << what;
        EXPECT_EQ(t.getSampleEditor()->getSample(), &document.getModule()->smp[16 + 1])
            << what << ": the sample editor shows it";
        EXPECT_EQ(t.playerController->isPlaying(), playing) << what;
    }
}

} // namespace
