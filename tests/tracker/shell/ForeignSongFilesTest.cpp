// Song files in formats that no reader is for, loaded as the user loads a
// song: the load says it does not know them and the song stays.

#include "core/KwContainer.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "document/ModuleEditor.h"
#include "module/XMFile.h"
#include "module/XModule.h"
#include "playback/PlayerController.h"
#include "support/Corpus.h"
#include "support/FileFixtures.h"
#include "support/TrackerInTree.h"

#include <gtest/gtest.h>

#include <string>

using namespace zt_test;

namespace {

class ForeignSongFiles : public TrackerInTree
{
protected:
    std::string boxText() { return applicationBoxText(t(), rig->screen); }

    std::string songTitle()
    {
        char text[32] = {};
        doc().getTitle(text, 20);
        return text;
    }
};

// An Ice Tracker song, an Images Music System song and a Startrekker-packed
// one were taken for a 15-sample MOD (the first played 0.16 s of its 265) and
// a Game Music Creator song.
TEST_F(ForeignSongFiles, TheSongLoadSaysItDoesNotKnowThemAndTheSongStays)
{
    writeSong(path("song.xm"), ModuleEditor::ModSaveTypeXM, "Kept song", 6);
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("song.xm").c_str()));
    int seen = 0;
    for (const char* name : {"order_of_death_ii.mod", "load_ims_scan_loop.ims", "CAVE-EchoBBS-1.StarTrekkerPack"}) {
        const std::string file = testdataDir() + "/foreign/" + name;
        if (!XMFile::exists(file.c_str()))
            continue;
        seen++;
        EXPECT_FALSE(t().loadTypeFromFile(FileTypeSongAllModules, file.c_str())) << name;
        EXPECT_EQ(boxText(), "Error while loading/unknown format") << name;
        rig->screen.setModalControl(nullptr, false);
        EXPECT_EQ(songTitle(), "Kept song") << name;
        EXPECT_EQ(doc().getModule()->header.channum, 6) << name;
        EXPECT_EQ(rig->device.lastTitle.getStrBuffer(), std::string("ZarvoTracker - song.xm")) << name;
        EXPECT_FALSE(t().playerController->isSuspended()) << name;
    }
    if (!seen)
        GTEST_SKIP() << "no test data in " << testdataDir();
}

} // namespace
