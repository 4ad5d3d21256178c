// A song that plays while the user loads a sample, an instrument, a pattern
// or a track, or optimises the song, goes on where it was; a song loaded
// over a playing pattern plays its own first pattern from the top.
#include "TrackerPlaybackRig.h"

#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "disk/SectionOptimize.h"
#include "support/FileFixtures.h"
#include "support/PanelScript.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace zt_test;

namespace {

// The colours of the screen where the control is, row by row.
std::vector<KwColor> pixels(const TrackerRig& rig, const KwControl& c)
{
    std::vector<KwColor> colors;
    for (kw_int32 y = c.getLocation().y; y < c.getLocation().y + c.getSize().height; y++)
        for (kw_int32 x = c.getLocation().x; x < c.getLocation().x + c.getSize().width; x++)
            colors.push_back(rig.device.getPixel(x, y));
    return colors;
}

// The loads and the clean-up a user may start while the song plays.
enum Flow
{
    DropSample,
    SampleFromTheChooser,
    LoadInstrument,
    LoadPattern,
    LoadTrack,
    Optimize
};

const char* nameOf(Flow flow)
{
    switch (flow) {
    case DropSample: return "sample";
    case SampleFromTheChooser: return "stereo sample, channel chosen";
    case LoadInstrument: return "instrument";
    case LoadPattern: return "pattern";
    case LoadTrack: return "track";
    case Optimize: return "optimize";
    }
    return "";
}

void run(TrackerPlaybackRig& rig, Flow flow)
{
    Tracker& t = *rig.tracker;
    switch (flow) {
    case DropSample: {
        TempFile wav(".wav");
        ASSERT_TRUE(wav.write(wavBytes(1, 300)));
        rig.drop(wav.path());
        break;
    }
    case SampleFromTheChooser: {
        TempFile wav(".wav");
        ASSERT_TRUE(wav.write(wavBytes(2, 300)));
        ASSERT_TRUE(t.loadTypeFromFile(FileTypeSampleAllSamples, wav.path()));
        ASSERT_NE(rig.screen.getModalControl(), nullptr) << "the chooser asks";
        EXPECT_FALSE(rig.controller().isPlaying()) << "the load waits for the answer";
        rig.click(t.dialog->getMessageBoxContainer()->getControlByID(KwDialogBase::ButtonOkay));
        break;
    }
    case LoadInstrument: {
        TempFile xi(".xi");
        ASSERT_TRUE(t.moduleEditor->saveInstrument(xi.path(), 0));
        ASSERT_TRUE(t.loadTypeFromFile(FileTypeInstrumentAllInstruments, xi.path()));
        break;
    }
    case LoadPattern:
    case LoadTrack: {
        TempFile file(flow == LoadPattern ? ".xp" : ".xt");
        PatternEditor& editor = rig.patternEditor();
        ASSERT_TRUE(flow == LoadPattern ? editor.saveExtendedPattern(file.path())
                                        : editor.saveExtendedTrack(file.path()));
        ASSERT_TRUE(t.loadTypeFromFile(flow == LoadPattern ? FileTypePatternXP : FileTypeTrackXT, file.path()));
        break;
    }
    case Optimize:
        t.eventKeyDownBinding_InvokeSectionOptimize();
        rig.click(SectionOptimize::ContainerOptimize, SectionOptimize::ButtonOptimize);
        ASSERT_NE(rig.screen.getModalControl(), nullptr) << "the result log";
        break;
    }
}

TEST(PlaybackAcrossLoads, TheSongGoesOnWhereItWas)
{
    for (const bool patternMode : {false, true}) {
        for (Flow flow : {DropSample, SampleFromTheChooser, LoadInstrument, LoadPattern, LoadTrack, Optimize}) {
            const std::string what = std::string(nameOf(flow)) + (patternMode ? ", pattern playing" : ", song playing");
            TrackerPlaybackRig rig;
            rig.selectOrder(1);
            if (patternMode)
                rig.playerLogic().playPattern();
            else
                rig.playerLogic().playSong(0);
            ASSERT_TRUE(rig.advanceTo(6, 0)) << what;
            const Audible before = rig.audible();

            run(rig, flow);

            EXPECT_TRUE(rig.controller().isPlaying()) << what;
            EXPECT_EQ(rig.controller().isPlayingPattern(), patternMode) << what;
            EXPECT_FALSE(rig.controller().isSuspended()) << what;
            rig.advance(3);
            const Audible after = rig.audible();
            EXPECT_EQ(after.order, before.order) << what;
            EXPECT_NEAR(after.row, before.row, 1) << what;
            // And it keeps playing.
            ASSERT_TRUE(rig.advanceTo(10, 0)) << what;
            EXPECT_EQ(rig.audible().order, before.order) << what;
        }
    }
}

TEST(PlaybackAcrossLoads, ASongLoadedOverAPlayingPatternPlaysItsFirstPattern)
{
    TrackerPlaybackRig rig;
    rig.selectOrder(2);
    rig.playerLogic().playPattern();
    ASSERT_TRUE(rig.advanceTo(6, 0));
    ASSERT_EQ(rig.controller().getLastPatternIndex(), 2);

    // The same song again, as the user would reload it.
    ASSERT_TRUE(rig.tracker->loadTypeFromFile(FileTypeSongAllModules, rig.file.path()));
    EXPECT_TRUE(rig.controller().isPlaying());
    EXPECT_TRUE(rig.controller().isPlayingPattern());
    EXPECT_EQ(rig.controller().getLastPatternIndex(), 0) << "the pattern at the first order position";
    rig.advance(3);
    EXPECT_LE(rig.audible().row, 1) << "from its top";
    EXPECT_EQ(rig.document().currentPatternIndex, 0);
}

// While the channel chooser of a load waits for its answer: the window is
// closed and the quit given up at the question whether to save, or its save
// fails, or the Save panel's wait ends while the panel asks whether to
// overwrite the file named; or a note key held as the chooser came up is let
// go (its key-off lifts the player's pause). The chooser is still there to
// be answered, and shown, and the load it ends lets the song go on where it
// was.
TEST(PlaybackAcrossLoads, TheChooserOfALoadEndsItWhateverHappensWhileItWaits)
{
    enum Meanwhile
    {
        CancelledQuit,
        QuitWithAFailedSave,
        QuitEndedAtTheOverwriteQuestion,
        NoteLetGo
    };
    for (const Meanwhile meanwhile :
         {CancelledQuit, QuitWithAFailedSave, QuitEndedAtTheOverwriteQuestion, NoteLetGo}) {
        const char* what = meanwhile == CancelledQuit                     ? "a cancelled quit"
                           : meanwhile == QuitWithAFailedSave             ? "a quit whose save failed"
                           : meanwhile == QuitEndedAtTheOverwriteQuestion ? "a quit ended at the overwrite question"
                                                                          : "a note let go";
        TrackerPlaybackRig rig;
        Tracker& t = *rig.tracker;
        rig.playerLogic().playSong(0);
        ASSERT_TRUE(rig.advanceTo(6, 0)) << what;
        const Audible before = rig.audible();
        rig.document().setChanged(true);
        KwEvent press = keyEvent(evKeyPress, 'W', 17, 'w');
        if (meanwhile == NoteLetGo)
            rig.screen.raiseEvent(&press);
        TempFile wav(".wav");
        ASSERT_TRUE(wav.write(wavBytes(2, 300)));
        ASSERT_TRUE(t.loadTypeFromFile(FileTypeSampleAllSamples, wav.path())) << what;
        ASSERT_NE(t.dialog, nullptr) << what;
        KwControl* chooser = t.dialog->getMessageBoxContainer();
        ASSERT_EQ(rig.screen.getModalControl(), chooser) << what;
        const std::vector<KwColor> chooserShown = pixels(rig, *chooser);

        if (meanwhile == CancelledQuit) {
            PanelScript panels;
            panels.press(KwDialogBase::ButtonCancel);
            EXPECT_FALSE(t.shutDown()) << "Cancel keeps the program";
            EXPECT_EQ(panels.unexpected, 0);
        } else if (meanwhile == QuitWithAFailedSave) {
            // Saved onto a FIFO, which the writer refuses; the error's box
            // is answered and the chooser is still there to answer.
            TempFile target(".xm");
            const std::string path = target.path();
            ASSERT_EQ(unlink(path.c_str()), 0);
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
            const std::string folder = path.substr(0, path.rfind('/'));
            const std::string name = path.substr(folder.size() + 1);
            PanelScript panels;
            panels.press(KwDialogBase::ButtonOkay).choose(folder, name).press(KwDialogBase::ButtonOkay);
            EXPECT_FALSE(t.shutDown()) << "a failed save keeps the program";
            EXPECT_EQ(panels.unexpected, 0);
            EXPECT_EQ(panels.pending(), 0u) << "the error is told";
            ASSERT_FALSE(panels.seen.empty());
            EXPECT_EQ(panels.seen.back().lines, std::vector<std::string>{"Error while saving"});
        } else if (meanwhile == QuitEndedAtTheOverwriteQuestion) {
            TempFile target(".xm");
            ASSERT_TRUE(target.write(Bytes{'o', 'l', 'd'}));
            const std::string path = target.path();
            const std::string folder = path.substr(0, path.rfind('/'));
            PanelScript panels;
            panels.press(KwDialogBase::ButtonOkay)
                .choose(folder, path.substr(folder.size() + 1))
                .leaveOverwriteQuestion();
            EXPECT_FALSE(t.shutDown()) << "a panel left unanswered keeps the program";
            EXPECT_EQ(panels.unexpected, 0);
            ASSERT_EQ(panels.seen.size(), 2u);
            EXPECT_TRUE(panels.seen.back().askedToOverwrite);
            EXPECT_EQ(target.read(), (Bytes{'o', 'l', 'd'})) << "the file named stays as it was";
        } else {
            KwEvent release = keyEvent(evKeyRelease, 'W', 17, 'w');
            rig.screen.raiseEvent(&release);
            rig.advance(3);
        }
        EXPECT_EQ(rig.screen.getModalControl(), chooser) << what << ": the chooser is up";
        EXPECT_TRUE(pixels(rig, *chooser) == chooserShown) << what << ": the chooser is shown";

        rig.click(t.dialog->getMessageBoxContainer()->getControlByID(KwDialogBase::ButtonOkay));
        EXPECT_EQ(rig.screen.getModalControl(), nullptr) << what;
        EXPECT_EQ(rig.module().smp[0].samplen, 300u) << what << ": the sample is loaded";
        EXPECT_FALSE(rig.controller().isSuspended()) << what;
        EXPECT_TRUE(rig.controller().isPlaying()) << what;
        rig.advance(3);
        EXPECT_EQ(rig.audible().order, before.order) << what;
        EXPECT_NEAR(rig.audible().row, before.row, 1) << what;
    }
}

// What the user plays or stops while the chooser of a load waits is what
// goes on once it is answered, not the song the load stopped: Alt+Space let
// go stops it, Shift+F11 plays the current pattern from halfway down.
TEST(PlaybackAcrossLoads, WhatTheUserPlaysWhileTheChooserWaitsGoesOnAfterTheLoad)
{
    for (const bool trace : {true, false}) {
        const char* what = trace ? "Alt+Space let go" : "Shift+F11";
        TrackerPlaybackRig rig;
        Tracker& t = *rig.tracker;
        rig.selectOrder(1);
        rig.playerLogic().playSong(0);
        ASSERT_TRUE(rig.advanceTo(6, 0)) << what;
        TempFile wav(".wav");
        ASSERT_TRUE(wav.write(wavBytes(2, 300)));
        ASSERT_TRUE(t.loadTypeFromFile(FileTypeSampleAllSamples, wav.path())) << what;
        ASSERT_NE(t.dialog, nullptr) << what;

        if (trace) {
            t.eventKeyDownBinding_PlayTrace();
            rig.advance(3);
            KwEvent release = keyEvent(evKeyRelease, VK_SPACE, 57, ' ');
            rig.screen.raiseEvent(&release);
        } else {
            t.eventKeyDownBinding_PlayPatternFromSECONDQUARTER();
            rig.advance(3);
        }
        rig.click(t.dialog->getMessageBoxContainer()->getControlByID(KwDialogBase::ButtonOkay));
        EXPECT_EQ(rig.module().smp[0].samplen, 300u) << what << ": the sample is loaded";
        EXPECT_FALSE(rig.controller().isSuspended()) << what;
        if (trace) {
            EXPECT_FALSE(rig.controller().isPlaying()) << what;
            continue;
        }
        EXPECT_TRUE(rig.controller().isPlayingPattern()) << what;
        rig.advance(3);
        EXPECT_GE(rig.audible().row, rig.patternEditor().getNumRows() / 2) << what;
    }
}

} // namespace
