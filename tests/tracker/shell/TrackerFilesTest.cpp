// Loading and saving as the user meets them: files of every kind through the
// open panel, the file drop and the document, with their refreshes and error
// boxes; packed files through temporary files that never stay behind; saves
// of every kind through the save panel with its caption, proposed name and
// filter; the MOD warnings; failed saves that keep the old file and the
// changes.

#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"
#include "controls/KwListBox.h"
#include "core/KwContainer.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "document/ModuleEditor.h"
#include "module/XModule.h"
#include "pattern/PatternEditor.h"
#include "playback/PlayerController.h"
#include "shell/TabManager.h"
#include "dialogs/DialogFileSelector.h"
#include "support/FileFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/PanelScript.h"
#include "support/TrackerInTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <sys/sysmacros.h>

using namespace zt_test;

namespace {

// Exercises loading and saving through the tracker's own entry points, inside a directory tree
// made for the test. Input files are written there first, then loaded by type, by dropping or
// through an open panel; saves go to the stored path or through a save panel. Answers to panels
// are queued in a PanelScript before the call that shows them, whereas message boxes and warnings
// stay modal on the screen and are read or clicked afterwards. The outcome is judged by the
// document, the window title, the box text and the bytes on disk, so a failed step must leave
// these as they were.
class TrackerFiles : public TrackerInTree
{
protected:
    std::string boxText() { return applicationBoxText(t(), rig->screen); }

    // Takes the box out of the modal place without pressing one of its buttons. Tests call it
    // between steps so that the next boxText() cannot report an old message.
    void closeBox() { rig->screen.setModalControl(nullptr, false); }

    void drop(const std::string& file) { rig->drop(file); }

    std::string title() const { return rig->device.lastTitle.getStrBuffer(); }

    // The buffer is zeroed and longer than the 20 characters read, so a full title still ends in a
    // null.
    std::string songTitle()
    {
        char text[32] = {};
        doc().getTitle(text, 20);
        return text;
    }
};

// Stands for a file that was read but not recognised. A file that does not exist and a damaged
// packed file have texts of their own, and the tests keep the three apart.
const char* const loadError = "Error while loading/unknown format";

// The shell's "command -v" exits with 0 when it finds the program, and its output is discarded.
// Tests that need packing tools skip themselves when this is false.
bool haveTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// --- Loading ---------------------------------------------------------------------

TEST_F(TrackerFiles, EveryKindLoadsFromItsFileWithItsRefresh)
{
    writeSong(path("song.xm"), ModuleEditor::ModSaveTypeXM, "Loaded song", 6, 3);
    writeInstrument(path("voice.xi"), path("scratch.wav"), "Loaded ins");
    writeWav(path("mono.wav"), 1, 300);

    // The selected row decides where an instrument goes: row 2 receives it, and the name is then
    // read back from index 2 of the document and from the list.
    t().listBoxInstruments->setSelectedIndex(2, false, true);
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeInstrumentAllInstruments, path("voice.xi").c_str()));
    char name[32] = {};
    doc().getInstrumentName(2, name, 22);
    EXPECT_STREQ(name, "Loaded ins");
    ASSERT_NE(t().listBoxInstruments->getItem(2), nullptr);
    EXPECT_STREQ(t().listBoxInstruments->getItem(2)->getStrBuffer(), "Loaded ins") << "the list shows it";

    // The sample goes to the selected slot of the selected instrument, here slot 4 of instrument
    // 2. Its place in the module comes from usedSamples, as slot numbers are local to the
    // instrument.
    t().listBoxSamples->setSelectedIndex(4, false, true);
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSampleAllSamples, path("mono.wav").c_str()));
    const zp_sint32 sample = doc().getInstrumentInfo(2)->usedSamples[4];
    EXPECT_EQ(doc().getModule()->smp[sample].samplen, 300u);
    ASSERT_NE(t().listBoxSamples->getItem(4), nullptr);
    EXPECT_STREQ(t().listBoxSamples->getItem(4)->getStrBuffer(), "mono.wav");

    PanelScript panels;
    // The answer is queued before the load because the question is shown and answered inside that
    // call. "No" drops the changes made by the instrument and sample loads above.
    panels.press(KwDialogBase::ButtonNo);
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("song.xm").c_str()));
    EXPECT_EQ(panels.seen.size(), 1u) << "the loads changed the song";
    EXPECT_EQ(songTitle(), "Loaded song");
    EXPECT_EQ(doc().getModule()->header.channum, 6);
    EXPECT_EQ(title(), "ZarvoTracker - song.xm");
    EXPECT_EQ(boxText(), "");
    EXPECT_FALSE(t().playerController->isSuspended());
}

TEST_F(TrackerFiles, AFileOfTheWrongKindShowsTheErrorAndResumesThePlayer)
{
    makeFile("junk.bin", 3000);
    writeWav(path("sound.wav"), 1);
    writeSong(path("song.xm"), ModuleEditor::ModSaveTypeXM);
    // A song is loaded first so that the window title has a file name; the checks at the end can
    // then tell that no failing load replaced it.
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("song.xm").c_str()));

    // Sample files include raw data, so only a missing file is no sample.
    const struct
    {
        FileTypes type;
        const char* file;
        const char* box;
    } cases[] = {{FileTypeSongAllModules, "junk.bin", loadError},
                 {FileTypeInstrumentAllInstruments, "junk.bin", loadError},
                 {FileTypeSampleAllSamples, "missing.wav", "File not found"},
                 {FileTypePatternXP, "sound.wav", loadError},
                 {FileTypeTrackXT, "sound.wav", loadError}};
    for (const auto& c : cases) {
        const FileTypes type = c.type;
        EXPECT_FALSE(t().loadTypeFromFile(type, path(c.file).c_str())) << type;
        EXPECT_EQ(boxText(), c.box) << type;
        // A load suspends the player while it works, so a failing one has to resume it as well, or
        // playback would stay halted after the error.
        EXPECT_FALSE(t().playerController->isSuspended()) << type;
        closeBox();
    }
    EXPECT_EQ(title(), "ZarvoTracker - song.xm") << "the song stays";
    // Loaded by its content, a missing file says so too.
    EXPECT_FALSE(t().loadGenericFileType(path("missing").c_str()));
    EXPECT_EQ(boxText(), "File not found");
    closeBox();
    EXPECT_EQ(title(), "ZarvoTracker - song.xm") << "the song stays";
}

// A file that is not there (gone since it was listed, mistyped) says so,
// whatever kind the load expected.
TEST_F(TrackerFiles, AMissingFileSaysItWasNotFound)
{
    writeSong(path("song.xm"), ModuleEditor::ModSaveTypeXM);
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("song.xm").c_str()));
    for (FileTypes type : {FileTypeSongAllModules, FileTypeInstrumentAllInstruments, FileTypeSampleAllSamples,
                           FileTypePatternXP, FileTypeTrackXT}) {
        EXPECT_FALSE(t().loadTypeFromFile(type, path("missing.xm").c_str(), true, true, false)) << type;
        EXPECT_EQ(boxText(), "File not found") << type;
        EXPECT_FALSE(t().playerController->isSuspended()) << type;
        closeBox();
    }
    // Here song.xm is a regular file used as if it were a folder. The system reports that
    // differently from a missing name, but the user gets the same message.
    EXPECT_FALSE(t().loadTypeFromFile(FileTypeSongAllModules, path("song.xm/inside.xm").c_str(), true, true, false));
    EXPECT_EQ(boxText(), "File not found") << "a path through a file";
    closeBox();
    EXPECT_EQ(title(), "ZarvoTracker - song.xm") << "the song stays";
}

TEST_F(TrackerFiles, ADroppedFileLoadsByItsContent)
{
    // Neither name has an extension, so the kind can come only from the bytes. The song is dropped
    // first: a sample load counts as a change, and a song dropped after it would raise the
    // question about saving.
    writeSong(path("dropped"), ModuleEditor::ModSaveTypeXM, "By content");
    writeWav(path("sound"), 1, 120);
    drop(path("dropped"));
    EXPECT_EQ(songTitle(), "By content");
    drop(path("sound"));
    // The dropped sample lands in the first slot of the first instrument, and its length of 120
    // identifies it.
    EXPECT_EQ(doc().getModule()->smp[doc().getInstrumentInfo(0)->usedSamples[0]].samplen, 120u);
    EXPECT_EQ(boxText(), "");
}

TEST_F(TrackerFiles, PatternAndTrackFilesLoadIntoTheCurrentPattern)
{
    PatternEditor* editor = t().getPatternEditor();
    // The position is given as channel, row and column: channel 1, row 3. That is why the checks
    // below look at cell 3 * channels + 1, which is cell 25 with 8 channels. The first byte of a
    // cell is its note.
    editor->setCursor(PatternEditor::Position{1, 3, 0});
    ASSERT_TRUE(editor->writeNote(49));
    ASSERT_TRUE(editor->saveExtendedPattern(path("one.xp").c_str()));
    ASSERT_TRUE(editor->saveExtendedTrack(path("one.xt").c_str()));
    // The pattern is emptied before each load, so the note 49 can only have come back from the
    // file.
    editor->clearPattern();
    ASSERT_TRUE(t().loadTypeFromFile(FileTypePatternXP, path("one.xp").c_str()));
    const TXMPattern* pattern = editor->getPattern();
    EXPECT_EQ(pattern->patdata[(3 * pattern->channum + 1) * pattern->getCellSize()], 49);
    editor->clearPattern();
    // The track is loaded at the cursor, which still stands in channel 1, so the note returns to
    // the cell it was saved from. The pattern pointer from before remains in use because the load
    // fills the same pattern.
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeTrackXT, path("one.xt").c_str()));
    EXPECT_EQ(pattern->patdata[(3 * pattern->channum + 1) * pattern->getCellSize()], 49);
    EXPECT_EQ(boxText(), "");
}

TEST_F(TrackerFiles, ALoadedSongStartsWithoutTheOldSongsUndoSteps)
{
    writeSong(path("next.xm"), ModuleEditor::ModSaveTypeXM, "Next song");
    PatternEditor* editor = t().getPatternEditor();
    editor->setCursor(PatternEditor::Position{0, 0, 0});
    // The note leaves an undo step and also marks the song as changed, which is why the load below
    // needs a "No" queued for its question.
    ASSERT_TRUE(editor->writeNote(49, true));
    ASSERT_TRUE(editor->canUndo());
    PanelScript panels;
    panels.press(KwDialogBase::ButtonNo);
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("next.xm").c_str()));
    // The editor is asked for again after the load instead of reusing the earlier pointer. An undo
    // step that survived would apply the old song's pattern data to the new one.
    EXPECT_FALSE(t().getPatternEditor()->canUndo()) << "the steps were the old song's";
    EXPECT_FALSE(t().getPatternEditor()->undo());
}

TEST_F(TrackerFiles, AStereoSampleAsksForItsChannelUnlessMixedDown)
{
    writeWav(path("stereo.wav"), 2, 200);
    writeWav(path("mono.wav"), 1, 200);
    // The slot's module index is looked up once and used for the checks that follow, as the loads
    // all go to the first slot of the first instrument.
    const zp_sint32 sample = doc().getInstrumentInfo(0)->usedSamples[0];

    t().settingsDatabase->store("AUTOMIXDOWNSAMPLES", 1);
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSampleAllSamples, path("stereo.wav").c_str()));
    EXPECT_EQ(doc().getModule()->smp[sample].samplen, 200u) << "mixed into one channel";
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);

    t().settingsDatabase->store("AUTOMIXDOWNSAMPLES", 0u);
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSampleAllSamples, path("mono.wav").c_str()));
    EXPECT_EQ(rig->screen.getModalControl(), nullptr) << "a mono sample never asks";

    // Emptying the slot first gives the cancelled load a state to return to: a length of 0 cannot
    // be confused with the 200 of the earlier samples.
    doc().clearSample(0, 0);
    // The call succeeds although the sample is not in place yet: it returns with the channel
    // chooser open, and the load is finished or dropped by the answer. Until then the player stays
    // suspended, so both ways out of the chooser must resume it.
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSampleAllSamples, path("stereo.wav").c_str()));
    KwControl* chooser = rig->screen.getModalControl();
    ASSERT_NE(chooser, nullptr) << "the channel chooser";
    EXPECT_TRUE(t().playerController->isSuspended()) << "the load waits for the answer";
    KwListBox* channels = static_cast<KwListBox*>(static_cast<KwContainer*>(chooser)->getControlByID(400));
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->getNumItems(), 2);
    rig->click(static_cast<KwContainer*>(chooser)->getControlByID(KwDialogBase::ButtonCancel));
    EXPECT_EQ(boxText(), "") << "Cancel shows no box";
    EXPECT_EQ(doc().getModule()->smp[sample].samplen, 0u) << "the slot is as it was";
    EXPECT_FALSE(t().playerController->isSuspended());

    // A later failing load shows its box again.
    EXPECT_FALSE(t().loadTypeFromFile(FileTypeSampleAllSamples, path("missing.wav").c_str()));
    EXPECT_EQ(boxText(), "File not found");
}

TEST_F(TrackerFiles, ALoadWhileARowPlaysDoesNotStartTheSong)
{
    writeSong(path("song.xm"), ModuleEditor::ModSaveTypeXM);
    PlayerController* controller = t().playerController;

    // The last argument asks for a single row. The controller is busy, but this must not count as
    // a playing song, or the load would start the new song by itself.
    controller->playPattern(0, 0, 0, t().muteChannels, true);
    ASSERT_TRUE(controller->isPlayingRowOnly());
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("song.xm").c_str()));
    EXPECT_FALSE(t().loadWasPlaying);
    EXPECT_FALSE(controller->isPlaying());

    controller->playSong(0, 0, t().muteChannels);
    // The document has no changes after the first load, so this one asks no question and needs no
    // script.
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("song.xm").c_str()));
    EXPECT_TRUE(t().loadWasPlaying);
    EXPECT_TRUE(controller->isPlaying()) << "a playing song starts again from the top";
    controller->stop(true);
}

TEST_F(TrackerFiles, TheOpenPanelOffersModulesAndACancelLoadsNothing)
{
    writeSong(path("a.xm"), ModuleEditor::ModSaveTypeXM, "From the panel");
    makeFile("b.txt", 10);
    makeFile("c.s3m", 10);
    PanelScript panels;
    // The two answers are used up in order: the first panel is cancelled, the second picks a.xm.
    panels.press(KwDialogBase::ButtonCancel).choose(root, "a.xm");

    // A cancelled panel also returns true, so the result does not tell whether something was
    // loaded; the empty title does. False is what the kinds without an open panel return further
    // down.
    EXPECT_TRUE(t().loadTypeWithDialog(FileTypeSongAllModules));
    EXPECT_EQ(songTitle(), "") << "nothing loaded";
    EXPECT_EQ(boxText(), "");
    EXPECT_TRUE(t().loadTypeWithDialog(FileTypeSongAllModules));
    EXPECT_EQ(songTitle(), "From the panel");
    ASSERT_EQ(panels.seen.size(), 2u);
    EXPECT_EQ(panels.seen[0].caption, "Open module");
    std::vector<std::string> files = panels.seen[1].files;
    // The panel's listing order is not what is tested, so the names are sorted before the
    // comparison. The missing b.txt shows the filter at work, and c.s3m passes on its extension
    // although its content is no song.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"a.xm", "c.s3m"})) << "the module filter";
    EXPECT_EQ(panels.unexpected, 0);

    // Kinds without an open panel refuse at once.
    for (FileTypes type : {FileTypeSongMOD, FileTypeSongXM, FileTypeSongWAV, FileTypeInstrumentXI,
                           FileTypeSampleWAV, FileTypeSampleIFF})
        EXPECT_FALSE(t().loadTypeWithDialog(type)) << type;

    const struct
    {
        FileTypes type;
        const char* caption;
    } captions[] = {{FileTypePatternXP, "Open Extended Pattern"},
                    {FileTypeTrackXT, "Open Extended Track"},
                    {FileTypeInstrumentAllInstruments, "Open Instrument"},
                    {FileTypeSampleAllSamples, "Open Sample"}};
    for (const auto& c : captions) {
        // One cancel is queued per panel, so each caption can be read from the last panel seen
        // without loading a file.
        panels.press(KwDialogBase::ButtonCancel);
        EXPECT_TRUE(t().loadTypeWithDialog(c.type));
        EXPECT_EQ(panels.seen.back().caption, c.caption);
    }
}

TEST_F(TrackerFiles, PackedFilesLeaveNoTemporaryFileBehind)
{
    if (!haveTool("gzip") || !haveTool("zip"))
        GTEST_SKIP() << "gzip or zip missing";
    writeSong(path("inner.xm"), ModuleEditor::ModSaveTypeXM, "Packed song");
    // The truncated archive keeps 40 bytes: 10 of fixed gzip header, 9 for the stored name
    // "inner.xm" with its null, and 21 of compressed data. It is thus recognised as gzip but
    // cannot be unpacked to the end.
    ASSERT_EQ(std::system(("cd '" + root +
                           "' && gzip -c inner.xm > song.gz && zip -q song.zip inner.xm && head -c 40 song.gz > broken.gz")
                              .c_str()),
              0);
    // The private folder is set up after the archives have been packed, so what is found in it
    // stems from the loads.
    PrivateTempDir temp(path("tmp"));

    drop(path("song.zip"));
    EXPECT_EQ(songTitle(), "Packed song");
    EXPECT_EQ(title(), "ZarvoTracker - song.xm") << "named after the archive";
    EXPECT_TRUE(temp.leftovers().empty());

    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("song.gz").c_str()));
    EXPECT_EQ(songTitle(), "Packed song");
    EXPECT_TRUE(temp.leftovers().empty());

    // The same broken archive is taken by both routes, the drop and the load by type, because both
    // must report it and clean up after themselves.
    for (bool dropped : {true, false}) {
        if (dropped)
            drop(path("broken.gz"));
        else
            EXPECT_FALSE(t().loadTypeFromFile(FileTypeSongAllModules, path("broken.gz").c_str()));
        EXPECT_EQ(boxText(), "Unrecognized type/corrupt file") << dropped;
        EXPECT_TRUE(temp.leftovers().empty()) << dropped;
        closeBox();
    }
}

// A gzip file without a stored name opens like any other; a ZIP whose member
// data are damaged is reported corrupt and leaves nothing behind, instead of
// opening as a damaged song.
TEST_F(TrackerFiles, NamelessAndDamagedPackedFiles)
{
    if (!haveTool("gzip") || !haveTool("zip"))
        GTEST_SKIP() << "gzip or zip missing";
    writeSong(path("inner.xm"), ModuleEditor::ModSaveTypeXM, "Packed song");
    // The -n option leaves the name out of the gzip header. With -0 the ZIP member is stored
    // uncompressed, so the song's bytes stand in the archive as they are and one of them can be
    // changed directly.
    ASSERT_EQ(std::system(("cd '" + root + "' && gzip -n -c inner.xm > nameless.gz && zip -q -0 stored.zip inner.xm")
                              .c_str()),
              0);
    // The last byte of the stored member's data, far from what identifies
    // the song.
    std::vector<unsigned char> zip = fileBytes(path("stored.zip"));
    ASSERT_GT(zip.size(), 30u);
    // The data follow the 30 fixed bytes of the first local header, the member's name and the
    // extra field, whose lengths are two little-endian bytes each. With the 8 characters of
    // "inner.xm" and an extra field of 28 bytes, the data would begin at 30 + 8 + 28 = 66.
    const size_t data = 30 + (zip[26] | zip[27] << 8) + (zip[28] | zip[29] << 8);
    // The member's size, four little-endian bytes. The highest one is widened before the shift,
    // since shifting it by 24 as an int could reach the sign bit.
    const size_t length = zip[18] | zip[19] << 8 | zip[20] << 16 | (size_t)zip[21] << 24;
    // One flipped bit leaves the lengths and the structure valid, so only the checksum of the
    // member gives the damage away.
    zip[data + length - 1] ^= 0x01;
    ASSERT_TRUE(putFile(path("damaged.zip"), zip));
    PrivateTempDir temp(path("tmp"));

    drop(path("nameless.gz"));
    EXPECT_EQ(songTitle(), "Packed song");
    EXPECT_TRUE(temp.leftovers().empty());

    // The title marks the song that must survive. The changed flag is cleared afterwards because
    // no answers are scripted here, and a changed song would bring up the question before the
    // load.
    doc().setTitle("Before", 20);
    doc().setChanged(false);
    for (bool dropped : {true, false}) {
        if (dropped)
            drop(path("damaged.zip"));
        else
            EXPECT_FALSE(t().loadTypeFromFile(FileTypeSongAllModules, path("damaged.zip").c_str()));
        EXPECT_EQ(boxText(), "Unrecognized type/corrupt file") << dropped;
        EXPECT_EQ(songTitle(), "Before") << dropped;
        EXPECT_TRUE(temp.leftovers().empty()) << dropped;
        closeBox();
    }
}

TEST_F(TrackerFiles, ChangesAreAskedForBeforeAModuleReplacesThem)
{
    writeSong(path("next.xm"), ModuleEditor::ModSaveTypeXM, "Next song");
    doc().setTitle("Unsaved", 20);
    doc().setChanged(true);
    PanelScript panels;

    // Cancel, and Yes with a cancelled save panel: the changes stay.
    panels.press(KwDialogBase::ButtonCancel);
    EXPECT_FALSE(t().loadTypeFromFile(FileTypeSongAllModules, path("next.xm").c_str()));
    // The first answer is for the question and the second for the save panel that "Yes" brings up.
    // Cancelling that panel must cancel the load too, or the changes would be lost although the
    // user asked to keep them.
    panels.press(KwDialogBase::ButtonOkay).press(KwDialogBase::ButtonCancel);
    EXPECT_FALSE(t().loadTypeFromFile(FileTypeSongAllModules, path("next.xm").c_str()));
    EXPECT_EQ(songTitle(), "Unsaved");
    EXPECT_TRUE(doc().hasChanged());
    EXPECT_EQ(boxText(), "") << "a refused load shows nothing";
    // Three panels have been seen by now: the first question, the second question, and the save
    // panel at index 2. The "No" below adds the fourth.
    EXPECT_EQ(panels.seen[0].caption, "System request");
    EXPECT_EQ(panels.seen[0].lines, (std::vector<std::string>{"Save current changes?"}));
    EXPECT_EQ(panels.seen[2].caption, "Save Extended Module");

    // With the new-tab setting on there is still one document: it asks.
    t().settingsDatabase->store("TABS_LOADMODULEINNEWTAB", 1);
    panels.press(KwDialogBase::ButtonNo);
    EXPECT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("next.xm").c_str()));
    EXPECT_EQ(songTitle(), "Next song");
    EXPECT_EQ(panels.seen.size(), 4u);
    EXPECT_EQ(t().tabManager->getNumTabs(), 1);
    EXPECT_EQ(panels.unexpected, 0);
}

TEST_F(TrackerFiles, YesSavesTheChangesAsXMUnderTheProposedName)
{
    // The song comes from a MOD file, so its own name ends in .mod while the question saves it as
    // XM; the proposed name has to swap the extension.
    writeSong(path("old.mod"), ModuleEditor::ModSaveTypeMOD, "A MOD");
    writeSong(path("next.xm"), ModuleEditor::ModSaveTypeXM, "Next song");
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("old.mod").c_str()));
    doc().setTitle("Edited MOD", 20);
    doc().setChanged(true);
    PanelScript panels;
    panels.press(KwDialogBase::ButtonOkay).acceptIn(root);
    EXPECT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("next.xm").c_str()));
    ASSERT_EQ(panels.seen.size(), 2u);
    EXPECT_EQ(panels.seen[1].proposedName, "old.xm") << "XM bytes get an XM name";
    // An XM file starts with a signature of 17 characters, followed by the title, so the ten
    // letters of "Edited MOD" occupy bytes 17 to 26. The signature shows that the bytes are really
    // XM, and the title that the edited song was saved before being replaced.
    const std::vector<unsigned char> saved = fileBytes(path("old.xm"));
    ASSERT_GT(saved.size(), 17u);
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 17), "Extended Module: ");
    EXPECT_EQ(std::string(saved.begin() + 17, saved.begin() + 27), "Edited MOD");
    EXPECT_EQ(songTitle(), "Next song");
}

TEST_F(TrackerFiles, AFailedSaveInTheQuestionKeepsTheSong)
{
    writeSong(path("next.xm"), ModuleEditor::ModSaveTypeXM, "Next song");
    doc().setTitle("Unsaved", 20);
    doc().setChanged(true);
    PanelScript panels;
    // A folder that is not there (a read-only one fails alike, but not for
    // root).
    panels.press(KwDialogBase::ButtonOkay).choose(root, "gone/mine.xm");
    // The failed save must stop the load. Going on would replace the song whose changes have just
    // failed to reach the disk.
    EXPECT_FALSE(t().loadTypeFromFile(FileTypeSongAllModules, path("next.xm").c_str()));
    EXPECT_EQ(boxText(), "Error while saving");
    EXPECT_EQ(songTitle(), "Unsaved");
    EXPECT_TRUE(doc().hasChanged());
    EXPECT_EQ(panels.unexpected, 0);
}

// --- Saving -----------------------------------------------------------------------

std::string head(const std::vector<unsigned char>& bytes, size_t from, size_t count);

// Two songs of one name in two folders; the one opened by a relative name is
// edited while the browsing moves the working directory to the other.
TEST_F(TrackerFiles, ASongSavesBackToItsOwnFileWhereverTheWorkingDirectoryMoved)
{
    makeDir("A");
    makeDir("B");
    writeSong(path("A/song.xm"), ModuleEditor::ModSaveTypeXM, "Song A");
    writeSong(path("B/song.xm"), ModuleEditor::ModSaveTypeXM, "Song B");
    const std::vector<unsigned char> songB = fileBytes(path("B/song.xm"));

    ASSERT_EQ(chdir(path("A").c_str()), 0);
    // The relative name means A/song.xm only at this moment. The document has to hold on to that
    // folder, because after the next chdir the same name would lead to B's song and a save would
    // overwrite it.
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, "song.xm"));
    // A panel walked into B and was cancelled.
    ASSERT_EQ(chdir(path("B").c_str()), 0);
    doc().setTitle("Saved with Ctrl+S", 20);
    t().setChanged();
    t().save();
    EXPECT_EQ(boxText(), "");
    EXPECT_EQ(head(fileBytes(path("A/song.xm")), 17, 17), "Saved with Ctrl+S");
    EXPECT_TRUE(fileBytes(path("B/song.xm")) == songB) << "B's song is untouched";
    EXPECT_EQ(title(), "ZarvoTracker - song.xm");

    // Save As and the save-changes question propose the song's own file in
    // its own folder, whatever folder is current.
    PanelScript panels;
    doc().setTitle("Saved as", 20);
    t().setChanged();
    // This answer takes the folder and name exactly as the panel proposes them, so a wrong
    // proposal would write to the wrong file. The recorded folder and name are checked further
    // down.
    panels.accept();
    EXPECT_TRUE(t().saveTypeWithDialog(FileTypeSongXM, nullptr));
    writeSong(path("B/next.xm"), ModuleEditor::ModSaveTypeXM, "Next song");
    doc().setTitle("Saved on the question", 20);
    t().setChanged();
    panels.press(KwDialogBase::ButtonOkay).accept();
    EXPECT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("B/next.xm").c_str()));
    ASSERT_EQ(panels.seen.size(), 3u);
    // The Save As panel is at index 0 and the save panel of the question at index 2; index 1 is
    // the question itself, which has no folder or name.
    for (size_t i : {0u, 2u}) {
        EXPECT_EQ(panels.seen[i].folder, dirText("A")) << i;
        EXPECT_EQ(panels.seen[i].proposedName, "song.xm") << i;
    }
    // The title given was 21 characters long and the field holds 20, so the last letter is cut
    // off.
    EXPECT_EQ(head(fileBytes(path("A/song.xm")), 17, 20), "Saved on the questio");
    EXPECT_TRUE(fileBytes(path("B/song.xm")) == songB) << "B's song is untouched";
    EXPECT_EQ(songTitle(), "Next song");
    EXPECT_EQ(panels.unexpected, 0);
}

// What is not a regular file (a device node here, or a FIFO where none may
// be made) is never replaced, through the panel or by the stored name.
TEST_F(TrackerFiles, ASaveOntoADeviceIsRefusedAndTheDeviceStays)
{
    writeSong(path("song.xm"), ModuleEditor::ModSaveTypeXM, "Song");
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("song.xm").c_str()));
    doc().setTitle("Edited", 20);
    t().setChanged();
    struct stat before;
    // The name fake.xm will be chosen in the panel, while song.xm replaces the file the document
    // was loaded from and so tests the stored path. Creating a device node needs privileges, hence
    // the FIFO as a substitute.
    for (const char* name : {"fake.xm", "song.xm"}) {
        unlink(path(name).c_str());
        if (mknod(path(name).c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            ASSERT_EQ(mkfifo(path(name).c_str(), 0666), 0);
        }
    }
    // One record serves for both names, as they are created in the same way. lstat looks at the
    // entry itself and does not open it, which matters for a FIFO.
    ASSERT_EQ(lstat(path("fake.xm").c_str(), &before), 0);

    PanelScript panels;
    panels.choose(root, "fake.xm");
    EXPECT_FALSE(t().saveTypeWithDialog(FileTypeSongXM, nullptr));
    EXPECT_EQ(boxText(), "Error while saving");
    closeBox();
    t().save();
    EXPECT_EQ(boxText(), "Error while saving.\nFile might be write protected.");
    closeBox();

    // The mode includes the file type, so a save that had put a regular file in place of the node
    // would change it; st_rdev shows that it is still the same device.
    for (const char* name : {"fake.xm", "song.xm"}) {
        struct stat after;
        ASSERT_EQ(lstat(path(name).c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode) << name;
        EXPECT_EQ(after.st_rdev, before.st_rdev) << name;
    }
    EXPECT_EQ(title(), "ZarvoTracker - song.xm (modified)");
    EXPECT_TRUE(doc().hasChanged());
    // A save that writes to a temporary file first must also remove it when it is refused. The
    // directory may hold nothing besides the two nodes.
    std::vector<std::string> names = namesIn(root);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fake.xm", "song.xm"})) << "nothing left beside them";
    EXPECT_EQ(panels.unexpected, 0);
}

// Returns the given stretch of a file as text, or an empty string if the file is too short. A
// truncated file then fails the comparison instead of being read past its end.
std::string head(const std::vector<unsigned char>& bytes, size_t from, size_t count)
{
    if (bytes.size() < from + count)
        return "";
    return std::string(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + count));
}

TEST_F(TrackerFiles, EverySaveKindHasItsPanelNameFilterAndWriter)
{
    // One file of each kind the save panels know, to see which one a
    // panel's filter offers.
    makeDir("kinds");
    // The folder has one file per extension known to the save panels, and a.txt, which no filter
    // may let through.
    for (const char* name : {"a.xm", "a.mod", "a.xp", "a.xt", "a.xi", "a.wav", "a.iff", "a.txt"})
        makeFile(std::string("kinds/") + name, 10);
    makeDir("out");
    writeWav(path("voice.wav"), 1, 64);
    // A song MOD can hold: one read from a MOD file.
    writeSong(path("song.mod"), ModuleEditor::ModSaveTypeMOD);
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("song.mod").c_str()));
    // The sample's name, as it will be once loaded (a 16-bit sample would
    // make the MOD save warn first, so it comes after the songs).
    const std::string sampleName = "voice";

    // The order of the rows matters. The songs come before the sample is loaded, and the XM row
    // expects a name derived from the same song. The MOD mark stands at byte 1080: 20 for the
    // title, 31 * 30 for the sample headers, 2 for length and restart, and 128 for the orders. An
    // empty mark means that the content is not checked.
    const struct
    {
        FileTypes type;
        const char* caption;
        std::string proposed;
        const char* offered;
        size_t magicAt;
        const char* magic;
        bool written;
    } cases[] = {
        {FileTypeSongMOD, "Save Protracker Module", "song.mod", "a.mod", 1080, "M.K.", true},
        {FileTypeSongXM, "Save Extended Module", "song.xm", "a.xm", 0, "Extended Module: ", true},
        {FileTypePatternXP, "Save Extended Pattern", "song.xp", "a.xp", 0, "", true},
        {FileTypeTrackXT, "Save Extended Track", "song.xt", "a.xt", 0, "", true},
        {FileTypeInstrumentXI, "Save Instrument", "Untitled.xi", "a.xi", 0, "Extended Instrument: ", true},
        {FileTypeSampleWAV, "Save uncompressed WAV", sampleName + ".wav", "a.wav", 0, "RIFF", true},
        {FileTypeSampleIFF, "Save uncompressed IFF", sampleName + ".iff", "a.iff", 0, "FORM", true},
    };
    PanelScript panels;
    for (const auto& c : cases) {
        // The sample is loaded once, when the table reaches the instrument, and the two sample
        // rows after it use the same one. Their proposed names come from it.
        if (c.type == FileTypeInstrumentXI) {
            ASSERT_TRUE(doc().loadSample(path("voice.wav").c_str(), 0, 0, 0, "voice.wav"));
        }
        const std::string target = path("out/" + c.proposed);
        // The folder with one file of each kind shows what the filter lets
        // through; the name is then saved into "out".
        panels.choose(path("out"), c.proposed);
        std::vector<std::string> offered;
        // Runs while the panel is open: it moves the panel to the folder of sample kinds and notes
        // the files its filter lets through. It holds a reference to this round's list, so it has
        // to be set anew in each round before the next panel is shown.
        panels.onShown = [&](KwScreen&, KwDialogBase& dialog) {
            DialogFileSelector& selector = static_cast<DialogFileSelector&>(dialog);
            selector.gotoPath(path("kinds").c_str());
            KwListBoxFileBrowser* list = selector.getFileList();
            // Entries that are not files, such as folders, are skipped, since the filter is judged
            // by the files alone.
            for (kw_int32 i = 0; i < list->getNumItems(); i++)
                if (list->getPathEntry(i)->isFile())
                    offered.push_back(list->getPathEntry(i)->getName().getStrBuffer());
        };
        const bool result = t().saveTypeWithDialog(c.type, nullptr);
        ASSERT_FALSE(panels.seen.empty());
        EXPECT_EQ(panels.seen.back().caption, c.caption);
        EXPECT_EQ(panels.seen.back().proposedName, c.proposed) << c.caption;
        EXPECT_EQ(offered, std::vector<std::string>{c.offered}) << c.caption;
        EXPECT_EQ(result, c.written) << c.caption;
        EXPECT_EQ(pathExists(target), c.written) << c.caption;
        if (c.written && *c.magic != '\0') {
            EXPECT_EQ(head(fileBytes(target), c.magicAt, std::string(c.magic).size()), c.magic) << c.caption;
        }
        EXPECT_EQ(boxText(), c.written ? "" : "Error while saving") << c.caption;
        closeBox();
        // No panel may be left waiting for an answer to a MOD warning, or a later row could meet
        // it.
        EXPECT_EQ(t().pendingSavePanel, nullptr);
    }
    EXPECT_EQ(panels.unexpected, 0);
}

TEST_F(TrackerFiles, AnUntitledSongIsSavedThroughThePanelThenToItsPath)
{
    PanelScript panels;
    panels.press(KwDialogBase::ButtonCancel);
    t().save();
    ASSERT_EQ(panels.seen.size(), 1u);
    EXPECT_EQ(panels.seen[0].caption, "Save Extended Module");
    // Cancelling must write nothing. A song without a path has only a placeholder name, which must
    // not be used as a file name without asking.
    EXPECT_TRUE(namesIn(root).empty()) << "no file named Untitled";

    panels.choose(root, "mine.xm");
    t().save();
    ASSERT_TRUE(pathExists(path("mine.xm")));
    EXPECT_EQ(title(), "ZarvoTracker - mine.xm");

    doc().setTitle("Second", 20);
    // Goes through the tracker's setChanged() so that the window title is refreshed along with the
    // flag; the title is checked next.
    t().setChanged();
    EXPECT_EQ(title(), "ZarvoTracker - mine.xm (modified)");
    t().save();
    EXPECT_EQ(panels.seen.size(), 2u) << "the stored path needs no panel";
    EXPECT_EQ(head(fileBytes(path("mine.xm")), 17, 6), "Second");
    EXPECT_EQ(title(), "ZarvoTracker - mine.xm");
    EXPECT_EQ(panels.unexpected, 0);
}

// The five warnings as the box shows them, each padded line at 35.
std::vector<std::string> linesOf(const KwString& warning)
{
    const std::string text = warning.getStrBuffer();
    std::vector<std::string> lines;
    size_t start = 0;
    // The loop runs one step past the last character so that the final line, which has no line
    // break, is collected too. Two breaks in a row give an empty line: "a", break, break, "b"
    // becomes "a", "" and "b".
    for (size_t i = 0; i <= text.size(); i++)
        if (i == text.size() || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return lines;
}

std::vector<std::string> warningLines(kw_int32 code)
{
    return linesOf(Tracker::getMODSaveWarningText(code));
}

// Fills a line with spaces to 35 characters. resize would also cut a longer one, so expected texts
// must not exceed that width.
std::string pad(const char* line)
{
    std::string s(line);
    s.resize(35, ' ');
    return s;
}

TEST(TrackerMODWarnings, TheFiveTextsLineByLine)
{
    EXPECT_EQ(warningLines(1), (std::vector<std::string>{"Song contains more than 31 instruments", "Save anyway?"}));
    EXPECT_EQ(warningLines(2), (std::vector<std::string>{"Song uses linear frequencies", "Save anyway?"}));
    // Reasons 3 to 5 come with a list of conditions. Their lines are padded to a common width,
    // while the blank lines and the question are not; reasons 1 and 2 are short and stay unpadded.
    EXPECT_EQ(warningLines(3),
              (std::vector<std::string>{pad("Song contains incompatible samples"), "",
                                        pad("Check for the following conditions:"), pad("* No 16 bit samples"),
                                        pad("* All samples are below 128kb"), pad("* No ping-pong looping"),
                                        pad("* Panning is set to 0x80 (middle)"),
                                        pad("* Relative note is C-4 (number 0)"), "", "Save anyway?"}));
    EXPECT_EQ(warningLines(4),
              (std::vector<std::string>{pad("Song contains FT2-style instruments"), "",
                                        pad("Check for the following conditions:"), pad("* No envelopes"),
                                        pad("* No autovibrato"), pad("* Only one sample per instrument"), "",
                                        "Save anyway?"}));
    EXPECT_EQ(warningLines(5),
              (std::vector<std::string>{pad("Incompatible pattern data"), "",
                                        pad("Check for the following conditions:"),
                                        pad("* Pattern length is exactly 64 rows"),
                                        pad("* Only notes between C-3 and B-5"), pad("* Volume column is not used"),
                                        pad("* Only effects between 0 and F"), "", "Save anyway?"}));
    EXPECT_EQ(pad("Check for the following conditions:").size(), 35u) << "the longest line fills the column";
    // With nothing lost there is no text, not even the question.
    EXPECT_TRUE(Tracker::getMODSaveWarningText(0).isEmpty());
}

// A value the file cannot keep adds its line before the question; alone the
// lines are a text of their own.
TEST(TrackerMODWarnings, LostValuesStandBeforeTheQuestion)
{
    // These flags are combined with a reason number in one integer, as in 2 | tempo | repeat
    // below. That works because they leave the reason's low bits alone.
    const kw_int32 tempo = PTCompatibility::InitialTempoLost, repeat = PTCompatibility::RepeatPositionLost;
    EXPECT_EQ(warningLines(tempo), (std::vector<std::string>{"Song's initial tempo cannot be kept", "Save anyway?"}));
    EXPECT_EQ(warningLines(repeat), (std::vector<std::string>{"Song's repeat position is lost", "Save anyway?"}));
    EXPECT_EQ(warningLines(PTCompatibility::SampleNamesLost),
              (std::vector<std::string>{"Only instrument names are kept", "Save anyway?"}));
    EXPECT_EQ(warningLines(PTCompatibility::FinetunesRounded),
              (std::vector<std::string>{"Sample finetunes are rounded", "Save anyway?"}));
    EXPECT_EQ(warningLines(2 | tempo | repeat),
              (std::vector<std::string>{"Song uses linear frequencies", "Song's initial tempo cannot be kept",
                                        "Song's repeat position is lost", "Save anyway?"}));
    // Beside a padded text the added line is padded as well and gets its own blank line before the
    // question. Beside the short text of reason 2 it is neither padded nor set apart.
    EXPECT_EQ(warningLines(4 | tempo),
              (std::vector<std::string>{pad("Song contains FT2-style instruments"), "",
                                        pad("Check for the following conditions:"), pad("* No envelopes"),
                                        pad("* No autovibrato"), pad("* Only one sample per instrument"), "",
                                        pad("Song's initial tempo cannot be kept"), "", "Save anyway?"}));
}

// Every loss at once: one reason keeps its text, several give their first
// lines; the pitch of each MOD sample that moves, those that move alike on
// one line, its numbers wrapped within the column; what the smallest screen
// cannot hold gives way to the short form, and pitches beyond it to a line
// that says there are more.
TEST(TrackerMODWarnings, EveryLossThePitchAmongThem)
{
    const std::string linear = "Song uses linear frequencies", samples = "Song contains incompatible samples",
                      names = "Only instrument names are kept", tempo = "Song's initial tempo cannot be kept",
                      question = "Save anyway?";
    const zp_sint32 allValues = PTCompatibility::InitialTempoLost | PTCompatibility::RepeatPositionLost |
                                PTCompatibility::SampleNamesLost | PTCompatibility::FinetunesRounded;
    const std::vector<std::string> column = {pad("Song contains incompatible samples"), "",
                                             pad("Check for the following conditions:"),
                                             pad("* No 16 bit samples"), pad("* All samples are below 128kb"),
                                             pad("* No ping-pong looping"), pad("* Panning is set to 0x80 (middle)"),
                                             pad("* Relative note is C-4 (number 0)"), ""};
    // Takes the first list by value, so the shared column stays unchanged for the other cases that
    // extend it.
    const auto plus = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The largest text: five reasons, four lost values, four pitch lines, the line for the rest
    // and the question make 15 lines, exactly the limit checked below. Samples 5 to 9 and 31 are
    // covered by the line for the rest.
    std::vector<std::string> capped = {"Song contains more than 31 instruments", linear, samples,
                                       "Song contains FT2-style instruments", "Incompatible pattern data",
                                       tempo, "Song's repeat position is lost", names,
                                       "Sample finetunes are rounded"};
    for (int i = 1; i <= 4; i++)
        capped.push_back("Sample " + std::string(i < 10 ? "0" : "") + std::to_string(i) + " plays " +
                         std::to_string(i) + (i == 1 ? " semitone" : " semitones") + " higher");
    capped.push_back("More samples change pitch");
    capped.push_back(question);

    // Here reasons is a set of bits, with bit n for reason n: 1 << 2 | 1 << 3 means reasons 2 and
    // 3, and 0x3E means 1 to 5. Samples count from 1 and are printed in hex, so 31 reads 1F. In
    // the wrapped case "Samples" and nine numbers take 7 + 9 * 3 = 34 characters, and a tenth
    // would pass 35. The single reason with four values and a pitch would need 9 + 4 + 1 + 2 = 16
    // lines, so it falls back to the short form.
    const struct
    {
        const char* what;
        zp_sint32 reasons, values;
        std::vector<std::pair<int, zp_sint32>> moved; // (sample, semitones)
        std::vector<std::string> lines;
    } cases[] = {
        {"a new song with a 22050 Hz sample", 1 << 2 | 1 << 3, PTCompatibility::SampleNamesLost, {{1, -16}},
         {linear, samples, names, "Sample 01 plays 16 semitones lower", question}},
        {"the same sample in a MOD", 1 << 3, PTCompatibility::SampleNamesLost, {{1, -16}},
         plus(column, {pad("Only instrument names are kept"), pad("Sample 01 plays 16 semitones lower"), "",
                       question})},
        {"a semitone up, sample 1F", 1 << 3, 0, {{31, 1}},
         plus(column, {pad("Sample 1F plays 1 semitone higher"), "", question})},
        {"samples that move alike, wrapped", 1 << 2 | 1 << 3, 0,
         {{1, -16}, {2, -16}, {3, 12}, {4, -16}, {5, -16}, {6, -16}, {7, -16}, {8, -16}, {9, -16}, {10, -16},
          {11, -16}, {12, -16}},
         {linear, samples, "Samples 01 02 04 05 06 07 08 09 0A", "0B 0C play", "16 semitones lower",
          "Sample 03 plays 12 semitones higher", question}},
        {"one reason with more lines than fit", 1 << 3, allValues, {{2, -5}},
         {samples, tempo, "Song's repeat position is lost", names, "Sample finetunes are rounded",
          "Sample 02 plays 5 semitones lower", question}},
        {"everything", 0x3E, allValues,
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {31, 31}}, capped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PTCompatibility::Losses losses;
        losses.reasons = c.reasons;
        losses.values = c.values;
        // The array starts at 0 while the table numbers samples from 1. Samples not listed keep
        // the initial value of the structure.
        for (const auto& m : c.moved)
            losses.semitones[m.first - 1] = m.second;
        const std::vector<std::string> lines = linesOf(Tracker::getMODSaveWarningText(losses));
        EXPECT_EQ(lines, c.lines);
        EXPECT_LE(lines.size(), 15u) << "the box fits 240 pixels";
        for (const std::string& line : lines)
            EXPECT_LE(line.size(), 38u) << line << ": within the box of 318 pixels";
    }
}

TEST_F(TrackerFiles, TheMODWarningWaitsForYesOrNo)
{
    writeSong(path("song.mod"), ModuleEditor::ModSaveTypeMOD, "A MOD");
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("song.mod").c_str()));
    ASSERT_EQ(doc().getSaveType(), ModuleEditor::ModSaveTypeMOD);
    // Raises the count past the 31 instruments a MOD can hold. The assertion inside the loop also
    // ends it if an allocation fails, so it cannot run forever.
    while (doc().getModule()->header.insnum < 40)
        ASSERT_EQ(doc().allocateInstrument(), 0);
    // The name gives the fortieth instrument content that would be lost in a MOD.
    doc().setInstrumentName(39, "Fortieth", 22);
    doc().setTitle("Edited", 20);
    doc().setChanged(true);
    const std::vector<unsigned char> before = fileBytes(path("song.mod"));

    // Save to the stored path: the warning first, "No" writes nothing.
    t().save();
    // The warning is a modal control on the screen and not a panel for the script, so the test
    // fetches it and clicks its buttons. save() has already returned by then; the write happens in
    // the click.
    KwControl* warning = rig->screen.getModalControl();
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->getID(), 30008);
    EXPECT_EQ(warning->getSize().width, 318);
    rig->click(static_cast<KwContainer*>(warning)->getControlByID(KwDialogBase::ButtonNo));
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);
    EXPECT_EQ(fileBytes(path("song.mod")), before);
    // After "No" nothing may remain pending, otherwise the next save could continue the refused
    // one. The XM panel below checks the same from the user's side.
    EXPECT_EQ(t().pendingSavePanel, nullptr);

    // Another kind's Save As shows its own panel.
    PanelScript panels;
    panels.press(KwDialogBase::ButtonCancel);
    t().saveTypeWithDialog(FileTypeSongXM, nullptr);
    ASSERT_EQ(panels.seen.size(), 1u);
    EXPECT_EQ(panels.seen[0].caption, "Save Extended Module");

    // "Yes" writes the MOD to the stored path.
    t().save();
    warning = rig->screen.getModalControl();
    ASSERT_NE(warning, nullptr);
    rig->click(static_cast<KwContainer*>(warning)->getControlByID(KwDialogBase::ButtonOkay));
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);
    // The edited title and the changed flag show the effect of "Yes": the file now differs from
    // the bytes read before, and the song counts as saved.
    EXPECT_NE(fileBytes(path("song.mod")), before);
    EXPECT_FALSE(doc().hasChanged());
    EXPECT_EQ(panels.unexpected, 0);
}

TEST_F(TrackerFiles, SaveAsMODWarnsBeforeThePanel)
{
    // A new song plays on linear frequencies, which MOD cannot keep.
    PanelScript panels;
    // The call returns true with nothing written yet, as the warning has only been put up. The
    // save panel is kept in pendingSavePanel until the answer arrives.
    EXPECT_TRUE(t().saveTypeWithDialog(FileTypeSongMOD, nullptr));
    EXPECT_TRUE(panels.seen.empty()) << "no panel before the answer";
    KwControl* warning = rig->screen.getModalControl();
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->getID(), 30008);
    EXPECT_NE(t().pendingSavePanel, nullptr) << "the panel waits";
    // The panel opens inside the click on "Yes", so its answer must be queued before that click.
    panels.acceptIn(root);
    rig->click(static_cast<KwContainer*>(warning)->getControlByID(KwDialogBase::ButtonOkay));
    ASSERT_EQ(panels.seen.size(), 1u);
    EXPECT_EQ(panels.seen[0].caption, "Save Protracker Module");
    EXPECT_EQ(panels.seen[0].proposedName, "Untitled.mod");
    // The mark at byte 1080 depends on the channel count: a new song has 8 channels and gets
    // "8CHN" instead of the "M.K." seen for the song read from a MOD.
    EXPECT_EQ(head(fileBytes(path("Untitled.mod")), 1080, 4), "8CHN");
    EXPECT_EQ(t().pendingSavePanel, nullptr);
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);
}

TEST_F(TrackerFiles, TheSavedEventFollowsOnlyAWrite)
{
    RecordingListener listener;
    PanelScript panels;
    // Three saves use these answers in turn: a cancel, a path in a folder that does not exist, and
    // a valid name.
    panels.press(KwDialogBase::ButtonCancel).choose(root, "gone/x.xm").choose(root, "kept.xm");
    // A cancelled save returns true just like a successful one, so a caller that needs to know
    // about the write has to wait for the event.
    EXPECT_TRUE(t().saveTypeWithDialog(FileTypeSongXM, &listener));
    EXPECT_EQ(listener.count(evFileSaved), 0u) << "cancelled";
    EXPECT_FALSE(t().saveTypeWithDialog(FileTypeSongXM, &listener));
    EXPECT_EQ(listener.count(evFileSaved), 0u) << "failed";
    EXPECT_EQ(boxText(), "Error while saving");
    closeBox();
    EXPECT_TRUE(t().saveTypeWithDialog(FileTypeSongXM, &listener));
    EXPECT_EQ(listener.count(evFileSaved), 1u);
    EXPECT_TRUE(pathExists(path("kept.xm")));
}

using zt_test::FileSizeLimit;

TEST_F(TrackerFiles, AFailedSaveKeepsTheOldFileAndTheChanges)
{
    writeSong(path("song.xm"), ModuleEditor::ModSaveTypeXM, "Old bytes", 8, 20);
    PanelScript panels;
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("song.xm").c_str()));
    // The bytes are kept for comparison, since a save that opened the old file for writing would
    // already have destroyed them when the limit struck.
    const std::vector<unsigned char> before = fileBytes(path("song.xm"));
    doc().setTitle("New bytes", 20);
    t().setChanged();

    {
        // The limit is far below the size of the song, so writing breaks off partway. The block
        // ends it right after the save, before the checks and the next steps run.
        FileSizeLimit limit(200);
        t().save();
    }
    EXPECT_EQ(boxText(), "Error while saving.\nFile might be write protected.");
    closeBox();
    EXPECT_EQ(fileBytes(path("song.xm")), before);
    EXPECT_EQ(title(), "ZarvoTracker - song.xm (modified)");
    EXPECT_TRUE(doc().hasChanged());

    // The second attempt goes through the panel onto the same file. This route has a shorter
    // message than save(), but the old bytes, the changed flag and the title must come through it
    // in the same way.
    panels.choose(root, "song.xm");
    {
        FileSizeLimit limit(200);
        EXPECT_FALSE(t().saveTypeWithDialog(FileTypeSongXM, nullptr));
    }
    EXPECT_EQ(boxText(), "Error while saving");
    EXPECT_EQ(fileBytes(path("song.xm")), before);
    EXPECT_EQ(title(), "ZarvoTracker - song.xm (modified)");
    std::vector<std::string> names = namesIn(root);
    EXPECT_EQ(names, std::vector<std::string>{"song.xm"}) << "no temporary file stays";
}

} // namespace
