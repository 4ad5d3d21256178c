// The answers to the warning before a save as MOD, through the application's
// own flow: a new song plays on linear frequencies, which MOD cannot keep,
// so "Save As" MOD warns first and keeps its save panel pending.

#include "shell/dialogs/SaveProceedHandler.h"

#include "DialogTestSupport.h"
#include "support/PanelScript.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

using namespace zt_test;
using namespace dialog_test;

namespace {

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

struct WarningRig
{
    WarningRig()
    {
        rig.tracker->saveTypeWithDialog(FileTypeSongMOD, nullptr);
    }

    KwMessageBoxContainer* warning() { return modalFrame(rig); }
    std::string saved() const { return rig.home.path + "/Untitled.mod"; }

    TrackerRig rig;
};

TEST(SaveProceedHandler, YesContinuesTheSave)
{
    WarningRig w;
    ASSERT_NE(w.warning(), nullptr);
    ASSERT_EQ(w.warning()->getID(), 30008);
    ASSERT_NE(w.rig.tracker->pendingSavePanel, nullptr);
    PanelScript panels;
    panels.acceptIn(w.rig.home.path);
    w.rig.click(inFrame(w.warning(), KwDialogBase::ButtonOkay));
    ASSERT_EQ(panels.seen.size(), 1u);
    EXPECT_EQ(panels.seen[0].caption, "Save Protracker Module");
    EXPECT_TRUE(exists(w.saved()));
    EXPECT_EQ(w.rig.tracker->pendingSavePanel, nullptr);
    EXPECT_EQ(w.rig.screen.getModalControl(), nullptr);
}

TEST(SaveProceedHandler, NoAndEscapeAbandonTheSave)
{
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "No");
        WarningRig w;
        ASSERT_NE(w.warning(), nullptr);
        PanelScript panels;
        if (escape)
            pressKey(w.rig.input, VK_ESCAPE);
        else
            w.rig.click(inFrame(w.warning(), KwDialogBase::ButtonNo));
        EXPECT_EQ(w.rig.screen.getModalControl(), nullptr);
        EXPECT_TRUE(panels.seen.empty()) << "no panel runs";
        EXPECT_EQ(w.rig.tracker->pendingSavePanel, nullptr);
        EXPECT_FALSE(exists(w.saved()));
    }

    // A box whose No reports as ActionNo abandons it all the same.
    WarningRig w;
    ASSERT_NE(w.rig.tracker->pendingSavePanel, nullptr);
    SaveProceedHandler handler(*w.rig.tracker);
    EXPECT_EQ(handler.ActionNo(nullptr), 0);
    EXPECT_EQ(w.rig.tracker->pendingSavePanel, nullptr);
}

} // namespace
