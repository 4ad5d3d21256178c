// The hard-disk recorder panel: its range, volume and target controls, the
// render parameters it builds from them, the renders to a WAV file with
// their messages, the panel for an untitled song, and its settings.

#include "config/TrackerSettingsDatabase.h"
#include "controls/KwButton.h"
#include "controls/KwCheckBox.h"
#include "controls/KwListBox.h"
#include "controls/KwRadioGroup.h"
#include "controls/KwSlider.h"
#include "controls/KwStaticText.h"
#include "core/KwContainer.h"
#include "dialogs/KwDialogBase.h"
#include "disk/SectionHDRecorder.h"
#include "document/ModuleEditor.h"
#include "module/XModule.h"
#include "playback/PlayerController.h"
#include "shell/SectionSwitcher.h"
#include "support/FileFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/PanelScript.h"
#include "support/TempDirectoryTree.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace zt_test;

namespace {

typedef SectionHDRecorder Recorder;

// Each test runs in its own temporary directory with its own tracker. The tests click panel
// controls by id and then read back the recorder's getters, the shown texts, the message box and
// the files left in the directory.
class HDRecorder : public TempDirectoryTree
{
protected:
    void SetUp() override
    {
        TempDirectoryTree::SetUp();
        rig.reset(new TrackerRig());
        // The pointer is borrowed from the rig's tracker, so it must not be used once the rig is
        // reset.
        recorder = rig->tracker->sectionHDRecorder;
    }
    void TearDown() override
    {
        // Teardown reverses SetUp: the tracker goes first, while the directory it was given files
        // from still exists.
        rig.reset();
        TempDirectoryTree::TearDown();
    }

    KwControl* control(kw_int32 id) { return rig->control(Recorder::ContainerHDRecorder, id); }
    // The cast is unchecked, so the id must belong to a static text. A button's caption needs its
    // own cast, as in the target slot test.
    std::string text(kw_int32 id) { return static_cast<KwStaticText*>(control(id))->getText().getStrBuffer(); }
    void click(kw_int32 id) { rig->click(Recorder::ContainerHDRecorder, id); }
    void open() { rig->tracker->eventKeyDownBinding_InvokeSectionHDRecorder(); }

    // A song of `orders` positions, each a pattern with a note, loaded.
    void loadSong(int orders)
    {
        // The song file stays in the test directory, which is why the directory listings further
        // down count song.xm beside the recording.
        writeSong(path("song.xm"), ModuleEditor::ModSaveTypeXM, "Recorded", 4, orders);
        // A failed ASSERT in a helper returns from the helper only; the calling test is marked as
        // failed but runs on.
        ASSERT_TRUE(rig->tracker->loadTypeFromFile(FileTypeSongAllModules, path("song.xm").c_str()));
    }

    // Gives the message of the box now on screen, or an empty string when there is no modal
    // control, it is no container or it has no control 1. A missing box thus shows up as a failed
    // comparison and not as a null access.
    std::string boxText()
    {
        KwControl* modal = rig->screen.getModalControl();
        if (modal == nullptr || !modal->isContainer())
            return "";
        KwControl* line = static_cast<KwContainer*>(modal)->getControlByID(1);
        return line != nullptr ? static_cast<KwStaticText*>(line)->getText().getStrBuffer() : "";
    }

    std::unique_ptr<TrackerRig> rig;
    SectionHDRecorder* recorder = nullptr;
};

TEST_F(HDRecorder, TheRangeStaysInsideTheSong)
{
    loadSong(4);
    open();
    EXPECT_EQ(recorder->getFromOrder(), 0);
    EXPECT_EQ(recorder->getToOrder(), 3) << "a load selects the whole song";
    // To already stands on the last position, 3, so all six clicks push against the upper limit.
    for (int i = 0; i < 6; i++)
        click(Recorder::ButtonToPlus);
    EXPECT_EQ(recorder->getToOrder(), 3);
    // Three clicks bring From from 0 to 3; the other three would pass To and must have no effect.
    for (int i = 0; i < 6; i++)
        click(Recorder::ButtonFromPlus);
    EXPECT_EQ(recorder->getFromOrder(), 3) << "From stops at To";
    click(Recorder::ButtonToMinus);
    EXPECT_EQ(recorder->getToOrder(), 3) << "To stops at From";
    // With both ends at 3, From has to step down to 2 before To can follow it there.
    click(Recorder::ButtonFromMinus);
    click(Recorder::ButtonToMinus);
    EXPECT_EQ(recorder->getToOrder(), 2);
    EXPECT_EQ(text(Recorder::TextFromOrder), "02");
    EXPECT_EQ(text(Recorder::TextToOrder), "02");
    for (int i = 0; i < 6; i++)
        click(Recorder::ButtonFromMinus);
    EXPECT_EQ(recorder->getFromOrder(), 0);

    // Deleting an order position (the order list's button, through the
    // router) makes the range the whole shorter song.
    rig->tracker->listBoxOrders->setSelectedIndex(3, false, true);
    KwEvent command(evCommand);
    // The command is sent to the tracker with the order list's button as its sender, so it takes
    // the same route as a real click.
    rig->tracker->handleEvent(rig->control(3001, 184), &command);
    EXPECT_EQ(recorder->getFromOrder(), 0);
    EXPECT_EQ(recorder->getToOrder(), 2) << "the order list changed length";
}

TEST_F(HDRecorder, TheMixerVolumeInPerCentAndOnTheSlider)
{
    open();
    EXPECT_EQ(text(Recorder::TextMixerVolume), "100%");
    // 256 is full volume, so the percentage is volume * 100 / 256, padded to three characters. The
    // bar position runs to 65536 and is volume * 256: 64 gives 25% and 16384.
    const struct
    {
        kw_int32 volume;
        const char* shown;
        kw_int32 bar;
    } cases[] = {{256, "100%", 65536}, {128, " 50%", 32768}, {0, "  0%", 0}, {64, " 25%", 16384}};
    KwSlider* slider = static_cast<KwSlider*>(control(Recorder::SliderMixerVolume));
    for (const auto& c : cases) {
        recorder->mixerVolume = c.volume;
        // The volume is set straight in the field here, past the slider, so the panel is updated
        // before its text and slider are read.
        recorder->update(true);
        EXPECT_EQ(text(Recorder::TextMixerVolume), c.shown) << c.volume;
        EXPECT_EQ(slider->getCurrentValue(), static_cast<kw_uint32>(c.volume));
        EXPECT_EQ(slider->getBarPosition(), c.bar) << c.volume;
    }
}

TEST_F(HDRecorder, TheRecordedTimeAndAFailure)
{
    // The arguments are a frame count and a sample rate: 185.9 seconds are cut to 185, which is 3
    // minutes and 5 seconds.
    EXPECT_EQ(std::string(Recorder::getRecordedMessage(static_cast<zp_sint32>(185.9 * 44100), 44100).getStrBuffer()),
              "3:05 successfully recorded");
    // One frame short of a full minute still reads 0:59.
    EXPECT_EQ(std::string(Recorder::getRecordedMessage(44100 * 59 + 44099, 44100).getStrBuffer()),
              "0:59 successfully recorded") << "seconds are truncated";
    // A negative count and a count of zero both mean failure, so an empty recording is never
    // reported as a success.
    EXPECT_EQ(std::string(Recorder::getRecordedMessage(-1, 44100).getStrBuffer()), "Recording failed.");
    EXPECT_EQ(std::string(Recorder::getRecordedMessage(0, 44100).getStrBuffer()), "Recording failed.");

    open();
    // The folder "missing" is never created, so the output file cannot be made there.
    recorder->setCurrentFileName(path("missing/out.wav").c_str());
    click(Recorder::ButtonRecord);
    EXPECT_EQ(boxText(), "Recording failed.");
}

// A render that does not reach the song's end tells why the file ends there.
TEST_F(HDRecorder, TheMessageOfASongThatDoesNotEnd)
{
    // The 100 frames beyond seven seconds are dropped, as in the plain message; only the words
    // after the time depend on how the render ended.
    EXPECT_EQ(std::string(Recorder::getRecordedMessage(44100 * 7 + 100, 44100, PlayerGeneric::RenderRepeatsForever)
                              .getStrBuffer()),
              "0:07 recorded: the song never ends");
    // A render may run a little past the limit, here by 512 frames. The minutes do not roll over
    // into hours, so 7200 seconds read 120:00.
    EXPECT_EQ(std::string(Recorder::getRecordedMessage(PlayerGeneric::MaxRenderSeconds * 44100 + 512, 44100,
                                                       PlayerGeneric::RenderReachedLimit)
                              .getStrBuffer()),
              "120:00 recorded: no end in 2 hours");
    // Failure outranks the reason for stopping: a negative count gives the failure message
    // whatever the third argument says.
    EXPECT_EQ(std::string(Recorder::getRecordedMessage(-1, 44100, PlayerGeneric::RenderRepeatsForever).getStrBuffer()),
              "Recording failed.");
}

// Two loops on one row that restart each other: the song repeats itself for
// ever. Record writes it up to where it repeats (not two hours) and says so.
TEST_F(HDRecorder, ASongThatNeverEndsIsRecordedUpToWhereItRepeatsAndSaysSo)
{
    {
        ModuleEditor song;
        song.createNewSong(4);
        song.getPattern(0, false);
        // The reference points into the module owned by song, so it and the cell lambda are good
        // only inside this block.
        TXMPattern& p = song.getModule()->phead[0];
        // Cells lie row by row, one for each channel. With four channels, row 1 channel 1 is cell
        // 1 * 4 + 1 = 5, and its byte offset is that times the cell size.
        auto cell = [&p](int row, int channel) { return p.patdata + (row * p.channum + channel) * p.getCellSize(); };
        cell(0, 0)[0] = 49;
        cell(0, 0)[1] = 1;
        // The pairs are row and channel: two loops share row 1 in channels 0 and 1, and a third
        // stands on row 2 in channel 0. Each has the parameter 1.
        for (auto at : {std::make_pair(1, 0), std::make_pair(1, 1), std::make_pair(2, 0)}) {
            cell(at.first, at.second)[4] = Effects::PatternLoop;
            cell(at.first, at.second)[5] = 1;
        }
        // The song goes through a file so that the tracker gets it by the normal load, after this
        // editor is gone.
        ASSERT_TRUE(song.saveSong(path("loops.xm").c_str(), ModuleEditor::ModSaveTypeXM));
    }
    ASSERT_TRUE(rig->tracker->loadTypeFromFile(FileTypeSongAllModules, path("loops.xm").c_str()));
    open();
    recorder->setCurrentFileName(path("out.wav").c_str());
    click(Recorder::ButtonRecord);
    EXPECT_EQ(boxText(), "0:01 recorded: the song never ends");
    const std::vector<unsigned char> wav = fileBytes(path("out.wav"));
    // A frame is 4 bytes (two channels of 16 bits) after a 44 byte header, so this asks for more
    // than one second of sound, in line with the 0:01 of the message. The upper bound is ten
    // seconds, about 1.76 MB, where two hours would take about 1.27 GB.
    EXPECT_GT(wav.size(), 44u + 44100 * 4);
    EXPECT_LT(wav.size(), 44u + 10 * 44100 * 4) << "not two hours";
}

TEST_F(HDRecorder, RecordRendersTheSongToTheNamedFile)
{
    loadSong(2);
    open();
    recorder->setCurrentFileName(path("out.wav").c_str());
    // The panel shows the bare file name, although the full path was set.
    EXPECT_EQ(text(Recorder::TextFileName), "out.wav");
    click(Recorder::ButtonRecord);
    // Only the fixed words are searched for, because the message starts with the recorded time.
    EXPECT_NE(boxText().find("successfully recorded"), std::string::npos) << boxText();
    const std::vector<unsigned char> wav = fileBytes(path("out.wav"));
    // This has to be an ASSERT: the header bytes are indexed below, and a shorter file would be
    // read out of bounds. More than 44 bytes also means that samples follow the header.
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(wav[22], 2) << "stereo";
    // WAV fields are little-endian, low byte first: 68 + 172 * 256 = 44100. The two lower bytes of
    // the rate field are enough for this value.
    EXPECT_EQ(wav[24] | (wav[25] << 8), 44100);
    EXPECT_EQ(wav[34], 16) << "16 bits";
    EXPECT_EQ(namesIn(root), (std::vector<std::string>{"out.wav", "song.xm"})) << "no temporary file stays";
}

TEST_F(HDRecorder, AFailedRenderKeepsTheOlderFile)
{
    loadSong(2);
    const std::vector<unsigned char> old = {'o', 'l', 'd'};
    ASSERT_TRUE(putFile(path("out.wav"), old));
    open();
    recorder->setCurrentFileName(path("out.wav").c_str());
    {
        // The limit lasts for this block only, so it is lifted again before the results are read.
        // It is far below the size of the render: after the header, 4096 bytes hold about a
        // thousand frames.
        FileSizeLimit limit(4096);
        click(Recorder::ButtonRecord);
    }
    EXPECT_EQ(boxText(), "Recording failed.");
    // The old bytes must survive unchanged, so a render may not truncate or replace its target
    // before it has succeeded.
    EXPECT_EQ(fileBytes(path("out.wav")), old);
    EXPECT_EQ(namesIn(root).size(), 2u) << "no temporary file stays";
}

// A recording onto a device node (the null device's numbers in our own
// folder, or a FIFO where none may be made) fails and leaves the node.
TEST_F(HDRecorder, ARecordingNeverReplacesADevice)
{
    loadSong(2);
    const std::string target = path("null.wav");
    // Making a device node usually needs privileges. Without them a FIFO stands in; simply opening
    // one for writing with no reader would block, so the recorder has to turn it down without
    // waiting on it.
    if (mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        ASSERT_EQ(mkfifo(target.c_str(), 0666), 0);
    }
    struct stat before;
    // lstat looks at the entry itself and does not follow a link, so a node swapped for a link
    // would be noticed too.
    ASSERT_EQ(lstat(target.c_str(), &before), 0);
    open();
    recorder->setCurrentFileName(target.c_str());
    click(Recorder::ButtonRecord);
    EXPECT_EQ(boxText(), "Recording failed.");
    struct stat after;
    ASSERT_EQ(lstat(target.c_str(), &after), 0);
    // The mode holds both the file type and the permissions. It is compared with the earlier
    // reading and not with 0666, because the umask may have cleared some bits.
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(namesIn(root).size(), 2u) << "no temporary file stays";
}

TEST_F(HDRecorder, AnUntitledTargetAsksForANameFirst)
{
    open();
    EXPECT_EQ(text(Recorder::TextFileName), "<None specified>");
    PanelScript panels;
    // The answer has to be queued before the click, since the panel is opened and answered while
    // the click is handled.
    panels.press(KwDialogBase::ButtonCancel);
    click(Recorder::ButtonRecord);
    ASSERT_EQ(panels.seen.size(), 1u);
    EXPECT_EQ(panels.seen[0].caption, "Export Song to WAV");
    EXPECT_EQ(panels.seen[0].proposedName, "Untitled.wav");
    EXPECT_EQ(rig->screen.getModalControl(), nullptr) << "a cancelled panel renders nothing";

    recorder->setCurrentFileName("Untitled.wav");
    panels.press(KwDialogBase::ButtonCancel);
    click(Recorder::ButtonRecord);
    // The list of seen panels grows over the whole test, so each later step expects one more entry
    // and looks at the newest.
    EXPECT_EQ(panels.seen.size(), 2u) << "with an extension it is untitled all the same";

    loadSong(1);
    open();
    // One click does it all here: it asks for the name, takes it over as the current file name and
    // renders to it.
    panels.choose(root, "mine.wav");
    click(Recorder::ButtonRecord);
    ASSERT_EQ(panels.seen.size(), 3u);
    EXPECT_EQ(panels.seen[2].proposedName, "song.wav") << "the song's name with .wav";
    EXPECT_TRUE(pathExists(path("mine.wav")));
    EXPECT_EQ(std::string(recorder->getCurrentFileName().getStrBuffer()), root + "/mine.wav");

    // "As" asks again whatever the name.
    panels.press(KwDialogBase::ButtonCancel);
    // The render left its message box open; it is taken away so that the next click reaches the
    // panel.
    rig->screen.setModalControl(nullptr, false);
    click(Recorder::ButtonRecordAs);
    ASSERT_EQ(panels.seen.size(), 4u);
    EXPECT_EQ(panels.seen[3].proposedName, "mine.wav");
    EXPECT_EQ(panels.unexpected, 0);
}

// Record renders again into the file chosen with As... unasked while it is
// the file last written; once another program wrote it (in place) or another
// file took its name, Record asks "Overwrite existing file?": No keeps that
// file, Yes renders. A name chosen in capitals is proposed again as it is.
TEST_F(HDRecorder, RecordAsksBeforeAFileAnotherProgramWroteUnderItsName)
{
    loadSong(1);
    open();
    PanelScript panels;
    panels.choose(root, "TAKE.WAV");
    click(Recorder::ButtonRecordAs);
    ASSERT_EQ(panels.pending(), 0u);
    ASSERT_NE(boxText().find("successfully recorded"), std::string::npos) << boxText();
    rig->screen.setModalControl(nullptr, false);
    // These bytes are the reference for the later renders: the same song with the same settings
    // must give the same file again.
    const std::vector<unsigned char> rendered = fileBytes(path("TAKE.WAV"));
    ASSERT_GT(rendered.size(), 44u);

    click(Recorder::ButtonRecord);
    EXPECT_NE(boxText().find("successfully recorded"), std::string::npos) << "the file last written: " << boxText();
    rig->screen.setModalControl(nullptr, false);

    const struct
    {
        const char* what;
        // Each change is a function run inside the loop, so it acts on the file as the round
        // before left it.
        std::function<void()> change;
    } changes[] = {
        {"written in place by another program", [&] { ASSERT_TRUE(putFile(path("TAKE.WAV"), wavBytes(1, 300))); }},
        {"another file under its name",
         [&] {
             // Removing the file first makes the next write create a new file, whereas the first
             // case overwrites the existing one.
             ASSERT_EQ(std::remove(path("TAKE.WAV").c_str()), 0);
             ASSERT_TRUE(putFile(path("TAKE.WAV"), wavBytes(2, 300)));
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        const std::vector<unsigned char> other = fileBytes(path("TAKE.WAV"));
        click(Recorder::ButtonRecord);
        ASSERT_EQ(boxText(), "Overwrite existing file?");
        // The box answers No through the id ButtonCancel and Yes through ButtonOkay.
        rig->click(static_cast<KwContainer*>(rig->screen.getModalControl())->getControlByID(KwDialogBase::ButtonCancel));
        EXPECT_EQ(rig->screen.getModalControl(), nullptr);
        EXPECT_EQ(fileBytes(path("TAKE.WAV")), other) << "No keeps it";

        // Answering No must not make the foreign file count as the recorder's own, so the question
        // comes again.
        click(Recorder::ButtonRecord);
        ASSERT_EQ(boxText(), "Overwrite existing file?");
        rig->click(static_cast<KwContainer*>(rig->screen.getModalControl())->getControlByID(KwDialogBase::ButtonOkay));
        EXPECT_NE(boxText().find("successfully recorded"), std::string::npos) << boxText();
        rig->screen.setModalControl(nullptr, false);
        // The render makes this the file last written once more, which gives the next change its
        // starting point.
        EXPECT_EQ(fileBytes(path("TAKE.WAV")), rendered);
    }

    panels.press(KwDialogBase::ButtonCancel);
    click(Recorder::ButtonRecordAs);
    // Only the two clicks on As... opened a file panel; the overwrite question is a message box
    // and is not counted here.
    ASSERT_EQ(panels.seen.size(), 2u);
    EXPECT_EQ(panels.seen[1].proposedName, "TAKE.WAV");
    // The names are compared in order, and capitals sort before small letters.
    EXPECT_EQ(namesIn(root), (std::vector<std::string>{"TAKE.WAV", "song.xm"}));
    EXPECT_EQ(panels.unexpected, 0);
}

TEST_F(HDRecorder, WhichButtonsActOnRepeat)
{
    loadSong(8);
    open();
    const struct
    {
        kw_int32 button;
        bool repeats;
    } cases[] = {{Recorder::ButtonFromPlus, true}, {Recorder::ButtonToMinus, true}, {Recorder::ButtonTarget, true},
                 {Recorder::ButtonRecord, false},  {Recorder::ButtonRecordAs, false}, {Recorder::ButtonAuto, false},
                 {Recorder::ButtonExit, false}};
    for (const auto& c : cases) {
        // The repeats a held button sends, straight to the panel.
        KwEvent repeat(evCommandRepeat);
        // The state is read anew for each button, because earlier ones leave their mark: From
        // moves from 0 to 1, To from 7 to 6, and the target button changes the mode.
        const kw_int32 from = recorder->getFromOrder(), to = recorder->getToOrder();
        const Recorder::RecorderModes mode = recorder->getRecorderMode();
        const kw_int32 volume = recorder->mixerVolume;
        PanelScript panels;
        recorder->handleEvent(control(c.button), &repeat);
        // A button has acted if anything it could cause is visible: a changed range, mode or
        // volume, a file panel, a modal box, or the recorder hidden by Exit.
        const bool acted = recorder->getFromOrder() != from || recorder->getToOrder() != to ||
                           recorder->getRecorderMode() != mode || recorder->mixerVolume != volume ||
                           !panels.seen.empty() || rig->screen.getModalControl() != nullptr ||
                           !rig->control(Recorder::ContainerHDRecorder)->isVisible();
        EXPECT_EQ(acted, c.repeats) << c.button;
        rig->screen.setModalControl(nullptr, false);
    }
}

TEST_F(HDRecorder, TheRenderParametersFollowThePanel)
{
    loadSong(3);
    open();
    // Channel 1 is muted from the start, yet it must appear in the muting bytes only after muting
    // is allowed further down.
    rig->tracker->muteChannels[1] = 1;
    recorder->setSettingsFrequency(22050);
    recorder->setSettingsMixerShift(0);
    recorder->setSettingsResampler(3);
    recorder->setSettingsRamping(true);
    recorder->mixerVolume = 200;
    click(Recorder::ButtonToMinus);
    rig->tracker->playerController->switchPlayMode(PlayerController::PlayModeProTracker2, false);
    rig->tracker->playerController->enablePlayModeOption(PlayerController::PlayModeOptionAllow8xx, false);
    rig->tracker->playerController->enablePlayModeOption(PlayerController::PlayModeOptionAllowE8x, true);
    rig->tracker->playerController->enablePlayModeOption(PlayerController::PlayModeOptionPTPitchLimit, true);

    ModuleServices::WAVWriterParameters p;
    std::vector<zp_ubyte> muting, panning;
    recorder->buildParameters(p, muting, panning);
    EXPECT_EQ(p.sampleRate, 22050);
    // The type is twice the resampler plus one for ramping: 3 * 2 + 1 = 7, and 6 once ramping is
    // off.
    EXPECT_EQ(p.resamplerType, 7) << "resampler 3 with ramping";
    EXPECT_EQ(p.mixerShift, 0);
    EXPECT_EQ(p.mixerVolume, 200);
    EXPECT_EQ(p.fromOrder, 0);
    // Three positions select 0 to 2, and one click on the minus button brings the end to 1.
    EXPECT_EQ(p.toOrder, 1);
    EXPECT_EQ(p.playMode, PlayerController::PlayModeProTracker2);
    // The options are compared as a whole mask, so the 8xx option switched off above must be
    // missing from it as well.
    EXPECT_EQ(p.playModeOptions, PlayerController::PlayModeOptionAllowE8x | PlayerController::PlayModeOptionPTPitchLimit)
        << "the render sounds as the song plays";
    EXPECT_FALSE(p.multiTrack);
    ASSERT_EQ(muting.size(), 4u) << "one byte per channel of the song";
    EXPECT_EQ(muting, (std::vector<zp_ubyte>{0, 0, 0, 0})) << "muting only when allowed";
    ASSERT_NE(p.panning, nullptr);
    EXPECT_EQ(p.panning[0], rig->tracker->playerController->getPanning(0));

    recorder->setSettingsAllowMuting(true);
    recorder->setSettingsRamping(false);
    // The same structure and vectors are filled a second time, so the call has to replace their
    // old contents; appending would leave eight muting bytes.
    recorder->buildParameters(p, muting, panning);
    EXPECT_EQ(muting, (std::vector<zp_ubyte>{0, 1, 0, 0}));
    EXPECT_EQ(p.resamplerType, 6);
}

TEST_F(HDRecorder, TheTargetSlotFollowsTheListsAndStaysInTheSong)
{
    open();
    click(Recorder::ButtonTarget);
    EXPECT_EQ(recorder->getRecorderMode(), Recorder::RecorderModeToSample);
    EXPECT_STREQ(static_cast<KwButton*>(control(Recorder::ButtonTarget))->getText().getStrBuffer(), "Samp:");
    EXPECT_FALSE(control(Recorder::ButtonRecordAs)->isEnabled());
    EXPECT_FALSE(control(Recorder::TextFileName)->isVisible());
    EXPECT_TRUE(control(Recorder::TextInstrument)->isVisible());

    // Choosing sample slot 3 in the main list.
    rig->tracker->listBoxSamples->setSelectedIndex(3, false, true);
    kw_int32 index = 3;
    // Setting the index in code is followed by the event the list would send, which carries the
    // new index as its data.
    KwEvent changed(evSelectionChanged, &index, sizeof(index));
    rig->tracker->handleEvent(rig->tracker->listBoxSamples, &changed);
    EXPECT_EQ(text(Recorder::TextSample), "Smp:3");

    // Beyond the last instrument the panel pulls back.
    const kw_int32 last = rig->tracker->moduleEditor->getModule()->header.insnum;
    recorder->notifyInstrumentSelect(last + 20);
    // The instrument index counts from 0 but is shown from 1 and in hexadecimal, so the last index
    // is last - 1 while the text shows last. Samples are shown from 0, as Smp:3 above.
    EXPECT_EQ(recorder->getInsIndex(), last - 1);
    char expected[16];
    std::snprintf(expected, sizeof expected, "Ins:%x", last);
    EXPECT_EQ(text(Recorder::TextInstrument), expected);
    // Twenty clicks are more than the sixteen sample slots, so the index runs into its upper
    // limit, 15, whatever slot it starts from.
    for (int i = 0; i < 20; i++)
        click(Recorder::ButtonSamplePlus);
    EXPECT_EQ(recorder->getSmpIndex(), 15);
    EXPECT_EQ(text(Recorder::TextSample), "Smp:f");

    click(Recorder::ButtonTarget);
    EXPECT_EQ(recorder->getRecorderMode(), Recorder::RecorderModeToFile);
    EXPECT_TRUE(control(Recorder::ButtonRecordAs)->isEnabled());
}

TEST_F(HDRecorder, TheResamplerDialogStoresTheChoice)
{
    open();
    click(Recorder::ButtonResampler);
    KwControl* modal = rig->screen.getModalControl();
    ASSERT_NE(modal, nullptr);
    KwListBox* list = static_cast<KwListBox*>(static_cast<KwContainer*>(modal)->getControlByID(400));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getNumItems(), 10);
    EXPECT_EQ(list->getSelectedIndex(), 1) << "the current resampler";
    list->setSelectedIndex(5, false, true);
    rig->click(static_cast<KwContainer*>(modal)->getControlByID(KwDialogBase::ButtonOkay));
    EXPECT_EQ(recorder->getSettingsResampler(), 5u);
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);

    click(Recorder::ButtonResampler);
    // The first dialog was closed by its button, so the dialog and its list are looked up again
    // and the old pointers are not reused.
    modal = rig->screen.getModalControl();
    list = static_cast<KwListBox*>(static_cast<KwContainer*>(modal)->getControlByID(400));
    list->setSelectedIndex(8, false, true);
    rig->click(static_cast<KwContainer*>(modal)->getControlByID(KwDialogBase::ButtonCancel));
    EXPECT_EQ(recorder->getSettingsResampler(), 5u) << "Cancel changes nothing";
}

// This test does not use the fixture, because the settings file must be written before the tracker
// starts up. The rig is therefore built without starting, and startUp is called once the file is
// in place.
TEST(HDRecorderSettings, TheKeysReachThePanelAtStartUp)
{
    TrackerRig rig(320, 240, 32, false);
    TrackerSettingsDatabase file(-1);
    file.store("HDRECORDER_MIXFREQ", 11025);
    file.store("HDRECORDER_MIXERVOLUME", 77);
    file.store("HDRECORDER_MIXERSHIFT", 2);
    file.store("HDRECORDER_RAMPING", 0u);
    file.store("HDRECORDER_INTERPOLATION", 4);
    file.store("HDRECORDER_ALLOWMUTING", 1);
    ASSERT_TRUE(file.writeFile(rig.home.configFile().c_str()));
    rig.startUp();
    // The panel is fetched only after the start-up, when the keys have been read.
    SectionHDRecorder* recorder = rig.tracker->sectionHDRecorder;
    EXPECT_EQ(recorder->getSettingsFrequency(), 11025);
    EXPECT_EQ(recorder->mixerVolume, 77);
    EXPECT_EQ(recorder->getSettingsMixerShift(), 2);
    EXPECT_FALSE(recorder->getSettingsRamping());
    EXPECT_EQ(recorder->getSettingsResampler(), 4u);
    EXPECT_TRUE(recorder->getSettingsAllowMuting());
    // Each shift step halves the output, so 2 gives a quarter, which is the first choice of the
    // group.
    EXPECT_EQ(static_cast<KwRadioGroup*>(rig.control(Recorder::ContainerHDRecorder, Recorder::RadioAmplify))->getChoice(),
              0) << "shift 2 is 25%";
}

} // namespace
