// A module dropped on the window: the document, the screen's values, the
// window title and the play mode the song's format asks for.

#include "document/ModuleEditor.h"
#include "playback/PlayerController.h"
#include "support/Corpus.h"
#include "support/TempFile.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

#include <string>

using namespace zt_test;

namespace {

void dropFile(TrackerRig& rig, const std::string& file)
{
    KwString path(file.c_str());
    KwString* pointer = &path;
    KwEvent drop(evFileDropped, &pointer, sizeof(pointer));
    rig.screen.raiseEvent(&drop);
}

// A song of the given channels written in the given format.
void writeSong(const char* path, zp_uword channels, ModuleEditor::ModSaveTypes type, kw_int32 orders)
{
    ModuleEditor song;
    song.createNewSong(channels);
    song.getPattern(0, false);
    for (kw_int32 i = 1; i < orders; i++)
        song.increaseSongLength();
    song.setTitle("Dropped", 20);
    ASSERT_TRUE(song.saveSong(path, type));
}

TEST(TrackerLoading, ThePlayModeFollowsTheFormat)
{
    const struct
    {
        zp_uword channels;
        ModuleEditor::ModSaveTypes type;
        const char* suffix;
        PlayerController::PlayModes mode;
    } cases[] = {
        {4, ModuleEditor::ModSaveTypeMOD, ".mod", PlayerController::PlayModeProTracker2},
        {8, ModuleEditor::ModSaveTypeMOD, ".mod", PlayerController::PlayModeProTracker3},
        {4, ModuleEditor::ModSaveTypeXM, ".xm", PlayerController::PlayModeFastTracker2},
    };
    for (const auto& c : cases) {
        TrackerRig rig;
        TempFile file(c.suffix);
        writeSong(file.path(), c.channels, c.type, 3);
        // Start from another mode so that a change shows.
        rig.tracker->playerController->switchPlayMode(c.mode == PlayerController::PlayModeFastTracker2
                                                          ? PlayerController::PlayModeProTracker2
                                                          : PlayerController::PlayModeFastTracker2,
                                                      false);
        dropFile(rig, file.path());
        ASSERT_EQ(rig.screen.getModalControl(), nullptr) << c.suffix << " " << c.channels;
        EXPECT_EQ(rig.tracker->playerController->getPlayMode(), c.mode) << c.suffix << " " << c.channels;
        EXPECT_EQ(rig.tracker->moduleEditor->getModule()->header.channum, c.channels);
    }
}

TEST(TrackerLoading, TheScreenShowsTheLoadedSong)
{
    TrackerRig rig;
    TempFile file(".xm");
    writeSong(file.path(), 6, ModuleEditor::ModSaveTypeXM, 5);
    rig.tracker->setOrderListIndex(0);
    dropFile(rig, file.path());
    ASSERT_EQ(rig.screen.getModalControl(), nullptr);
    const std::string name = std::string(file.path()).substr(std::string(file.path()).rfind('/') + 1);
    EXPECT_EQ(std::string(rig.device.lastTitle.getStrBuffer()), "ZarvoTracker - " + name);
    EXPECT_STREQ(rig.text(3001, 10200)->getText().getStrBuffer(), "05");
    EXPECT_EQ(rig.tracker->listBoxOrders->getNumItems(), 5);
    EXPECT_EQ(rig.tracker->getOrderListBoxIndex(), 0);
    EXPECT_EQ(rig.tracker->listBoxInstruments->getSelectedIndex(), 0);
    KwListBox* title = static_cast<KwListBox*>(rig.control(3005, 2000));
    EXPECT_STREQ(title->getItem(0)->getStrBuffer(), "Dropped");
    EXPECT_FALSE(rig.tracker->moduleEditor->hasChanged());
    EXPECT_FALSE(rig.tracker->playerController->isSuspended()) << "the player is resumed";
}

TEST(TrackerLoading, AnotherFormatIsConvertedAndPlaysAsFastTracker)
{
    std::vector<std::string> songs = testdataModules("669");
    if (songs.empty())
        songs = corpusFiles("s3m");
    if (songs.empty())
        GTEST_SKIP() << "no test data";
    TrackerRig rig;
    rig.tracker->playerController->switchPlayMode(PlayerController::PlayModeProTracker2, false);
    dropFile(rig, songs.front());
    ASSERT_EQ(rig.screen.getModalControl(), nullptr) << songs.front();
    EXPECT_EQ(rig.tracker->playerController->getPlayMode(), PlayerController::PlayModeFastTracker2);
    EXPECT_EQ(rig.tracker->moduleEditor->getSaveType(), ModuleEditor::ModSaveTypeXM);
}

} // namespace

namespace {

TEST(TrackerKeys, TheInstrumentAPlayedKeyUses)
{
    TrackerRig rig;
    PlayerController* controller = rig.tracker->playerController;
    rig.tracker->listBoxInstruments->setSelectedIndex(2, false, true);
    EXPECT_EQ(rig.tracker->getInstrumentToPlay(48, controller), 3);
    rig.tracker->enableInstrument(false);
    EXPECT_EQ(rig.tracker->getInstrumentToPlay(48, controller), 0);
    rig.tracker->enableInstrument(true);

    // A box without the chooser's lists plays nothing.
    rig.tracker->showMessageBox(4721, "Busy", Tracker::MessageBoxOkay, true);
    EXPECT_EQ(rig.tracker->getInstrumentToPlay(48, controller), -1);
    rig.screen.setModalControl(nullptr, false);

    // The remap box: its focused list names the instrument.
    rig.tracker->initAdvEdit();
    EXPECT_EQ(rig.tracker->getInstrumentToPlay(48, controller), 3) << "no focus inside: the main list";
    KwContainer* box = static_cast<KwContainer*>(rig.screen.getModalControl());
    KwListBox* target = static_cast<KwListBox*>(box->getControlByID(21102));
    rig.click(target);
    target->setSelectedIndex(6, false, true);
    EXPECT_EQ(rig.tracker->getInstrumentToPlay(48, controller), 7);
    EXPECT_EQ(controller, rig.tracker->playerController);
}

} // namespace
