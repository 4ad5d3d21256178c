// Quitting: the change question before anything stops, the run-time state
// stored in the settings, and the configuration file written whole or not
// at all.

#include "config/TrackerConfig.h"
#include "config/TrackerDefaults.h"
#include "config/TrackerSettingsDatabase.h"
#include "core/KwTools.h"
#include "dialogs/KwDialogBase.h"
#include "disk/SectionDiskMenu.h"
#include "disk/SectionHDRecorder.h"
#include "disk/SectionOptimize.h"
#include "document/ModuleEditor.h"
#include "pattern/PatternEditor.h"
#include "pattern/PatternEditorControl.h"
#include "playback/PlayerController.h"
#include "playback/PlayerLogic.h"
#include "sample/SampleEditorControl.h"
#include "sample/SectionSamples.h"
#include "shell/TrackerControlIDs.h"
#include "settings/SectionQuickOptions.h"
#include "mixer/MasterMixer.h"
#include "playback/PlayerMaster.h"
#include "support/FileFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/PanelScript.h"
#include "support/TrackerInTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace zt_test;

namespace {

// The tests set up state in a running Tracker, call shutDown, and then judge its result, the
// panels it asked with and the files it left. PanelScript holds the answers in the order they will
// be needed and records the panels seen, so a test queues them before the call that asks. The
// settings are read back through written and value, which load the file into a new store and so do
// not see the program's memory. The rig has its own home directory for the settings file, and
// songs and samples lie in the tree under root.
class TrackerShutDown : public TrackerInTree
{
protected:
    std::string configFile() const { return rig->home.configFile(); }

    // The written file read over an empty store: its pairs in file order.
    std::unique_ptr<TrackerSettingsDatabase> written() const
    {
        // A new store for each call, so the result follows the latest shut-down even when a test
        // quits several times.
        std::unique_ptr<TrackerSettingsDatabase> db(new TrackerSettingsDatabase(-1));
        // EXPECT rather than ASSERT: a failed ASSERT returns without a value, which a function
        // with a result cannot do.
        EXPECT_TRUE(db->readFile(configFile().c_str()));
        return db;
    }

    std::string value(const char* key) const
    {
        // The store must live until the string is built, since the pair is looked up in it. A
        // missing key comes back as "<missing>", so the comparison fails with a readable text
        // instead of using a null pointer.
        std::unique_ptr<TrackerSettingsDatabase> db = written();
        const KwDictionaryKey* pair = db->restore(key);
        return pair != nullptr ? pair->getStringValue().getStrBuffer() : "<missing>";
    }
};

TEST_F(TrackerShutDown, AnUnchangedSongQuitsWithoutAQuestion)
{
    PanelScript panels;
    // The script has no answers queued, and none are needed, as the song has no changes to ask
    // about.
    EXPECT_TRUE(t().shutDown());
    EXPECT_TRUE(panels.seen.empty());
    EXPECT_FALSE(t().playerMaster->getMasterMixer()->isPlaying()) << "the audio stops";

    // The file starts with the pair count, then the pair VERSION "36997".
    const std::vector<unsigned char> bytes = fileBytes(configFile());
    // Each string is a length of four bytes, low byte first, and then its characters with no zero
    // at the end: 7 and VERSION, 5 and 36997, which makes 20 bytes. The comparison starts behind
    // the four bytes of the pair count, which is not checked.
    const unsigned char first[] = {7, 0, 0, 0, 'V', 'E', 'R', 'S', 'I', 'O', 'N', 5, 0, 0, 0, '3', '6', '9', '9', '7'};
    // std::equal reads as many bytes as the first range has, so the file must be known to hold
    // them before it is called.
    ASSERT_GT(bytes.size(), 4 + sizeof first);
    EXPECT_TRUE(std::equal(first, first + sizeof first, bytes.begin() + 4));
}

TEST_F(TrackerShutDown, TheKeysStayInTheOrderOfTheDefaults)
{
    ASSERT_TRUE(t().shutDown());
    TrackerSettingsDatabase defaults(-1);
    // The same builder that fills the default settings gives the expected order, so the test
    // follows when a default is added or moved.
    TrackerDefaults::build(&defaults);
    std::unique_ptr<TrackerSettingsDatabase> file = written();
    std::vector<std::string> expected, actual;
    for (KwDictionaryKey* k = defaults.getFirstKey(); k != nullptr; k = defaults.getNextKey())
        expected.push_back(k->getKey().getStrBuffer());
    for (KwDictionaryKey* k = file->getFirstKey(); k != nullptr; k = file->getNextKey())
        actual.push_back(k->getKey().getStrBuffer());
    // The file may have more keys after the defaults. They are cut off for the comparison, and
    // this check comes first because resize would fill a shorter list up with empty names.
    ASSERT_GE(actual.size(), expected.size());
    actual.resize(expected.size());
    EXPECT_EQ(actual, expected);
}

TEST_F(TrackerShutDown, CancelAndEscapeKeepTheProgramRunningAndTheFileUntouched)
{
    // A recognisable old content, a pair count of zero: a settings file written by either attempt
    // would replace it.
    ASSERT_TRUE(putFile(configFile(), {0, 0, 0, 0}));
    t().moduleEditor->setChanged(true);
    PanelScript panels;
    // One answer for each of the two attempts. The song still counts as changed after the first,
    // so the second one asks again.
    panels.press(KwDialogBase::ButtonCancel).key(VK_ESCAPE);
    EXPECT_FALSE(t().shutDown());
    EXPECT_FALSE(t().shutDown());
    EXPECT_EQ(panels.seen.size(), 2u);
    EXPECT_EQ(panels.seen[0].lines, (std::vector<std::string>{"Save current changes?"}));
    EXPECT_TRUE(t().playerMaster->getMasterMixer()->isPlaying()) << "nothing stopped";
    EXPECT_EQ(fileBytes(configFile()), (std::vector<unsigned char>{0, 0, 0, 0}));
    EXPECT_TRUE(t().moduleEditor->hasChanged());
    EXPECT_EQ(panels.unexpected, 0);
}

TEST_F(TrackerShutDown, YesSavesAnXMFirstAndACancelledPanelStays)
{
    writeSong(path("tune.mod"), ModuleEditor::ModSaveTypeMOD, "Quit me");
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("tune.mod").c_str()));
    t().moduleEditor->setChanged(true);
    PanelScript panels;

    // The first answer is the question's Yes, the second cancels the save panel this leads to.
    // shutDown then returns false before the settings are written.
    panels.press(KwDialogBase::ButtonOkay).press(KwDialogBase::ButtonCancel);
    EXPECT_FALSE(t().shutDown()) << "the changes are not lost";
    EXPECT_FALSE(pathExists(configFile()));

    panels.press(KwDialogBase::ButtonOkay).acceptIn(root);
    EXPECT_TRUE(t().shutDown());
    // Two panels for each attempt: question and save panel at 0 and 1, then again at 2 and 3. The
    // last one proposes the song's name with the ending xm, although it was loaded from a MOD.
    ASSERT_EQ(panels.seen.size(), 4u);
    EXPECT_EQ(panels.seen[3].caption, "Save Extended Module");
    EXPECT_EQ(panels.seen[3].proposedName, "tune.xm");
    const std::vector<unsigned char> song = fileBytes(path("tune.xm"));
    // The text compared below is 17 characters long with its closing space, and the range must not
    // run past the end of the file.
    ASSERT_GT(song.size(), 17u);
    EXPECT_EQ(std::string(song.begin(), song.begin() + 17), "Extended Module: ");
    EXPECT_TRUE(pathExists(configFile()));
    EXPECT_EQ(panels.unexpected, 0);
}

TEST_F(TrackerShutDown, ThePlayModeIsStoredByTheKeepSettingsFlag)
{
    // With keep at 0 the stored mode is FASTTRACKER2 whatever is in use, as the first case shows
    // with ProTracker 2. With keep at 1 the current mode is stored.
    const struct
    {
        kw_uint32 keep;
        PlayerController::PlayModes mode;
        const char* stored;
    } cases[] = {
        {0, PlayerController::PlayModeProTracker2, "FASTTRACKER2"},
        {1, PlayerController::PlayModeProTracker2, "PROTRACKER2"},
        {1, PlayerController::PlayModeProTracker3, "PROTRACKER3"},
        {1, PlayerController::PlayModeFastTracker2, "FASTTRACKER2"},
    };
    for (const auto& c : cases) {
        // The quick options' box holds the flag, and shut-down stores it.
        ASSERT_TRUE(t().sectionQuickOptions->setKeepSettings(c.keep != 0));
        t().playerController->switchPlayMode(c.mode, false);
        t().playerController->enablePlayModeOption(PlayerController::PlayModeOptionAllowE8x, true);
        // The same Tracker is shut down once for each case, and each time the file is written anew
        // with the case's values.
        ASSERT_TRUE(t().shutDown());
        EXPECT_EQ(value("PLAYMODE"), c.stored) << c.keep << " " << c.mode;
        EXPECT_EQ(value("PLAYMODE_ADVANCED_ALLOWE8x"), "1") << "options are stored either way";
    }
}

TEST_F(TrackerShutDown, TheStateOfThePanelsAndThePlayerGoesIntoTheFile)
{
    PlayerController* controller = t().playerController;
    controller->setPanning(0, 0x12);
    controller->setPanning(31, 0xEE);
    kw_uint8 panning[32];
    // Read back from the controller instead of being listed, so the 30 channels not set here are
    // compared with the values they really have.
    for (int i = 0; i < 32; i++)
        panning[i] = controller->getPanning(static_cast<kw_uint8>(i));

    // Flags are stored as decimal numbers: 0x2B is 43, and 0x123456 below is 1193046.
    t().sectionOptimize->setOptimizeCheckBoxFlags(0, 0x2B);
    t().sectionOptimize->setOptimizeCheckBoxFlags(1, 0x123456);
    t().sectionHDRecorder->setSettingsFrequency(22050);
    t().sectionHDRecorder->mixerVolume = 128;
    t().sectionHDRecorder->setSettingsMixerShift(2);
    t().sectionHDRecorder->setSettingsRamping(false);
    t().sectionHDRecorder->setSettingsResampler(7);
    t().sectionHDRecorder->setSettingsAllowMuting(true);
    // Set without a closing slash, but stored with one.
    t().sectionDiskMenu->setCurrentPath(root.c_str(), false);
    // The two operands are stored as one number with the first in the high byte: 0x0A20 is 10 *
    // 256 + 32, or 2592.
    t().getPatternEditor()->setMacroOperands(5, 0x0A, 0x20);
    t().expandOrderlist(true);

    ASSERT_TRUE(t().shutDown());
    EXPECT_EQ(value("PLAYMODE_ADVANCED_PTPANNING"), KwTools::encodeByteArray(panning, 32).getStrBuffer());
    EXPECT_EQ(value("OPTIMIZER_0"), "43");
    EXPECT_EQ(value("OPTIMIZER_1"), "1193046");
    EXPECT_EQ(value("HDRECORDER_MIXFREQ"), "22050");
    EXPECT_EQ(value("HDRECORDER_MIXERVOLUME"), "128");
    EXPECT_EQ(value("HDRECORDER_MIXERSHIFT"), "2");
    EXPECT_EQ(value("HDRECORDER_RAMPING"), "0");
    EXPECT_EQ(value("HDRECORDER_INTERPOLATION"), "7");
    EXPECT_EQ(value("HDRECORDER_ALLOWMUTING"), "1");
    EXPECT_EQ(value("INTERNALDISKBROWSERSETTINGS"), "30");
    EXPECT_EQ(value("INTERNALDISKBROWSERLASTPATH"), root + "/");
    EXPECT_EQ(value("EXTENDEDORDERLIST"), "1");
    EXPECT_EQ(value("EFFECTMACRO_5"), "2592");
    EXPECT_EQ(value("VERSION"), "36997");
}

TEST_F(TrackerShutDown, TheEditingStateComesBackAfterAQuit)
{
    // Live switch on, the row step up from 1 to 4, offsets in decimal, and a
    // value a sample tool remembers.
    auto press = [this](kw_int32 container, kw_int32 id) {
        KwControl* c = rig->control(container, id);
        ASSERT_TRUE(c != nullptr && c->isVisible()) << id;
        rig->click(c);
    };
    rig->click(rig->control(ButtonPageSong));
    press(ContainerTitleLine, ButtonLiveSwitch);
    // Three presses, each adding one, take the row step from 1 to 4.
    for (int i = 0; i < 3; i++)
        press(ContainerSpeed, ButtonAddPlus);
    ASSERT_EQ(t().patternEditorControl->rowInsertAdd, 4);
    t().eventKeyDownBinding_InvokeSectionSamples();
    rig->click(t().sectionSamples->getSectionContainer()->getControlByID(SectionSamples::ButtonOffsetFormat));
    ASSERT_EQ(t().sectionSamples->getOffsetFormat(), 1u);
    // getLastValues gives access to the editor's own values, so the number can be set without
    // running a sample tool.
    t().sectionSamples->getSampleEditorControl(false)->getLastValues().newSampleSize = 1234;

    ASSERT_TRUE(t().shutDown());
    EXPECT_EQ(value("LIVESWITCH"), "1");
    EXPECT_EQ(value("ROWINSERTADD"), "4");
    EXPECT_EQ(value("SAMPLEEDITORDECIMALOFFSETS"), "1");
    // Looks for the number somewhere in the stored text, so the test does not depend on how the
    // remembered values are laid out in it.
    EXPECT_NE(value("SAMPLEEDITORLASTVALUES").find("1234"), std::string::npos) << value("SAMPLEEDITORLASTVALUES");

    // The next start reads them back.
    TrackerRig next(320, 240, 32, false);
    ASSERT_TRUE(putFile(next.home.configFile(), fileBytes(configFile())));
    next.startUp();
    EXPECT_TRUE(next.tracker->playerLogic->getLiveSwitch());
    EXPECT_EQ(next.tracker->patternEditorControl->rowInsertAdd, 4);
    EXPECT_EQ(next.tracker->sectionSamples->getOffsetFormat(), 1u);
    EXPECT_EQ(next.tracker->sectionSamples->getSampleEditorControl(false)->getLastValues().newSampleSize, 1234);
}

TEST_F(TrackerShutDown, AFullDiskKeepsTheOldFileAndLeavesNoTemporaryOne)
{
    // A complete file of one pair: a count of 1, then A and 1, each behind its length of 1. At 14
    // bytes it is well below the limit set next.
    const std::vector<unsigned char> old = {1, 0, 0, 0, 1, 0, 0, 0, 'A', 1, 0, 0, 0, '1'};
    ASSERT_TRUE(putFile(configFile(), old));
    testing::internal::CaptureStderr();
    {
        // No file can grow past 100 bytes while this lives, so writing the settings fails on the
        // way. The limit goes at the end of the block, before the results are looked at.
        FileSizeLimit limit(100);
        EXPECT_TRUE(t().shutDown()) << "the program still ends";
    }
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("Cannot write the settings"), std::string::npos) << message;
    EXPECT_EQ(fileBytes(configFile()), old);
    std::vector<std::string> names = namesIn(rig->home.path);
    // The settings file is the only name left in the home directory, so the failed attempt has
    // cleaned up after itself.
    EXPECT_EQ(names, std::vector<std::string>{".zarvotracker_config"});
}

// Where the settings file's name is a FIFO or a device node (where one may
// be made), the settings are not written, nothing waits for the FIFO's other
// end, and the node stays.
TEST_F(TrackerShutDown, TheSettingsNeverReplaceADeviceOrAFifo)
{
    for (bool fifo : {true, false}) {
        // One private HOME at a time: the old one is put back as it goes.
        rig.reset();
        // Made only after the old rig is gone, and still without a settings file, so the name is
        // free for the node.
        rig.reset(new TrackerRig());
        const std::string config = configFile();
        if (fifo)
            ASSERT_EQ(mkfifo(config.c_str(), 0666), 0);
        else if (mknod(config.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            continue; // only root makes device nodes
        struct stat before;
        // Taken before the shut-down and compared afterwards, not with 0666, as the umask may take
        // bits away. lstat looks at the name itself and would not follow a link put in its place.
        ASSERT_EQ(lstat(config.c_str(), &before), 0);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(t().shutDown()) << "the program still ends";
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("Cannot write the settings to " + config), std::string::npos) << message;
        struct stat after;
        ASSERT_EQ(lstat(config.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode) << fifo;
        EXPECT_EQ(after.st_rdev, before.st_rdev) << fifo;
        // An unchanged inode number shows that it is the same node, not a new one of the same kind
        // under the old name.
        EXPECT_EQ(after.st_ino, before.st_ino) << fifo;
        EXPECT_EQ(namesIn(rig->home.path), std::vector<std::string>{".zarvotracker_config"}) << fifo;
    }
}

// The window closed while the MOD warning of a save waits for its answer,
// the change question answered No: the program ends, and the save's panel,
// made before the warning, goes with it. Save As and the disk menu's Save,
// and a ping-pong sample's save as IFF, whose warning keeps a panel too.
TEST_F(TrackerShutDown, ASaveWaitingForTheMODWarningGoesWithTheProgram)
{
    // A note two octaves below the lowest a MOD keeps (period 1712): saving
    // the song as MOD warns.
    writeSong(path("low.mod"), ModuleEditor::ModSaveTypeMOD, "Low note");
    std::vector<unsigned char> bytes = fileBytes(path("low.mod"));
    // The note changed below takes the four bytes from 1084, where the patterns of a MOD with 31
    // samples begin.
    ASSERT_GT(bytes.size(), 1088u);
    // A MOD note has the upper bits of its period in the low half of the first byte and the other
    // eight in the second: 0x06 and 0xB0 make 0x6B0, which is 1712.
    bytes[1084] = 0x06;
    bytes[1085] = 0xB0;
    ASSERT_TRUE(putFile(path("low.mod"), bytes));

    // Goes through the rig's input, with the modifiers held around the key. The lambda captures
    // this and not the rig, so it uses the new rig after each reset in the loop.
    auto key = [this](kw_uint16 keyCode, kw_uint32 modifiers) {
        setKeyModifier(static_cast<KeyModifiers>(modifiers));
        rig->input.key(keyCode, 0, 0);
        clearKeyModifier(static_cast<KeyModifiers>(modifiers));
    };
    writeWav(path("voice.wav"), 1);
    // Each save runs up to its warning and returns with the box still open. The warning is the
    // beginning of the text the box must show.
    const struct
    {
        const char* name;
        std::function<void()> save;
        const char* warning;
    } cases[] = {
        {"Save As", [&] { key('S', ModCtrl | ModShift); }, "Incompatible pattern data"},
        {"the disk menu's Save",
         [&] {
             t().eventKeyDownBinding_InvokeSectionDiskMenu();
             rig->click(rig->control(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonFlip));
             rig->click(rig->control(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonSave));
             // Onto the song's own file.
             ASSERT_EQ(rig->boxLine(), "Overwrite existing file?");
             // Answers the overwrite question, which comes first here. Only then does the save go
             // on to the warning about the pattern data.
             rig->click(static_cast<KwContainer*>(rig->screen.getModalControl())
                            ->getControlByID(KwDialogBase::ButtonOkay));
         },
         "Incompatible pattern data"},
        {"a ping-pong sample's Save As IFF",
         [&] {
             ASSERT_TRUE(t().loadTypeFromFile(FileTypeSampleAllSamples, path("voice.wav").c_str()));
             rig->click(rig->control(ButtonPageMain));
             rig->click(rig->control(ButtonSampleEditor));
             // The loop type makes the sample ping-pong, and the format chosen afterwards is IFF.
             // Together they raise the warning, so both have to be set before the save button is
             // clicked.
             rig->clickItem(t().sectionSamples->getSectionContainer()->getControlByID(SectionSamples::RadioLoopType), 2);
             t().eventKeyDownBinding_InvokeSectionDiskMenu();
             rig->clickItem(rig->control(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::RadioSampleFormat), 1);
             rig->click(rig->control(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonSaveSample));
         },
         "Sample uses ping-pong looping"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.reset();
        rig.reset(new TrackerRig());
        PanelScript panels;
        // Queued before Ctrl+O, whose panel takes it. Opened this way, the song keeps MOD as its
        // save type.
        panels.choose(root, "low.mod");
        key('O', ModCtrl);
        ASSERT_EQ(doc().getSaveType(), ModuleEditor::ModSaveTypeMOD);
        rig->click(rig->control(ButtonPageSong));
        // A change of tempo marks the song as changed, without which quitting would ask nothing.
        rig->click(rig->control(ButtonBPMPlus));
        ASSERT_TRUE(doc().hasChanged());

        c.save();
        // Position 0 means that the box's text starts with the warning. It also stops the case if
        // the save ended early or another box is open.
        ASSERT_EQ(rig->boxLine().find(c.warning), 0u) << rig->boxLine();
        ASSERT_NE(t().pendingSavePanel, nullptr) << "the panel waits for the answer";

        // The window closed, as the platform asks: the change question, No.
        panels.press(KwDialogBase::ButtonNo);
        KwEvent quit(evQuitRequested);
        rig->screen.raiseEvent(&quit);
        ASSERT_TRUE(t().shutDown());
        // Two panels in all: the one that opened the song, and one change question for the quit
        // event and shutDown together. The warning is a box on the screen and does not count here.
        ASSERT_EQ(panels.seen.size(), 2u);
        EXPECT_EQ(panels.seen[1].lines, (std::vector<std::string>{"Save current changes?"}));
        EXPECT_EQ(panels.unexpected, 0);
        // The program has to be gone before the files are compared and leaks are looked for, as
        // what it still holds while running is no leak.
        rig.reset();
        EXPECT_EQ(fileBytes(path("low.mod")), bytes) << "nothing was written";
        EXPECT_FALSE(pathExists(path("voice.iff")));
#if defined(__SANITIZE_ADDRESS__)
        // This check reports what it finds through its result and lets the process go on, so a
        // leak fails the case by name. It runs only in builds with the address sanitizer.
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "what the program held outlived it";
#endif
    }
}

} // namespace
