// The group selection dialog: its size from the number of choices, the
// radio group centred on the widest choice, and the choice read on Okay.

#include "shell/dialogs/DialogGroupSelection.h"

#include "controls/KwRadioGroup.h"
#include "DialogTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace zt_test;
using namespace dialog_test;

namespace {

// Opens a group selection dialog over a list of names, shows it modally and checks its geometry
// and the choice it hands back. The rig's responder reads the selection while the "okay" action
// runs and keeps it in answered; a cancel leaves answered alone. Clicks and keys go through a
// TrackerRig that the caller owns, so each test opens several dialogs on one application, every
// one in its own block so that it is destroyed before the next is built.
struct GroupRig
{
    explicit GroupRig(TrackerRig& r, const std::vector<const char*>& names) : rig(r)
    {
        KwSimpleVector<KwString> choices(16, true);
        for (const char* n : names)
            choices.add(new KwString(n));
        dialog.reset(new DialogGroupSelection(&rig.screen, &responder, 600, "Noise type:", choices));
        // The callback captures this, so a GroupRig must stay where it was built.
        responder.onAction = [this](const std::string& action, KwObject*) {
            if (action == "okay")
                answered = dialog->getSelection();
        };
        dialog->show(true);
    }

    KwMessageBoxContainer* frame() const { return dialog->getMessageBoxContainer(); }
    KwRadioGroup* group() const { return static_cast<KwRadioGroup*>(inFrame(frame(), 500)); }

    TrackerRig& rig;
    RecordingResponder responder;
    std::unique_ptr<DialogGroupSelection> dialog;
    // -1 is no index, which tells "never read" from the first choice, 0.
    kw_int32 answered = -1;
};

TEST(DialogGroupSelection, Layout)
{
    TrackerRig rig;
    {
        GroupRig g(rig, {"White", "Pink", "Brown"});
        // 3 x (8 + 6) + 74 = 116 high; the widest choice is 5 x 8 + 14.
        const kw_int32 x = 15, y = 62;
        EXPECT_EQ(rectOf(g.frame()), KwRect(x, y, x + 290, y + 116));
        EXPECT_EQ(g.frame()->getID(), 600);
        EXPECT_EQ(staticTextOf(inFrame(g.frame(), 1)), "Noise type:");
        // The group starts at 160 - 27 = 133 and is 3 x 14 = 42 high.
        expectPlaces(g.frame(), {{500, 160 - 54 / 2, y + 28 + 12, 54, 3 * (5 + 8 + 1), nullptr},
                                 {31000, x + 80, y + 116 - 26, 60, 11, "Ok"},
                                 {31002, x + 150, y + 116 - 26, 60, 11, "Cancel"}});
        ASSERT_EQ(g.group()->getNumItems(), 3);
        EXPECT_STREQ(g.group()->getItem(2)->getStrBuffer(), "Brown");
        EXPECT_EQ(g.group()->getChoice(), 0);
    }
    {
        GroupRig g(rig, {"Only"});
        // One choice gives 88 of height; its group is 32 + 14 = 46 wide and starts at 137.
        EXPECT_EQ(g.frame()->getSize(), KwSize(290, 8 + 6 + 74));
        EXPECT_EQ(g.group()->getLocation().x, 160 - (4 * 8 + 14) / 2);
    }
}

TEST(DialogGroupSelection, TheChoiceReadOnOkay)
{
    TrackerRig rig;
    {
        // Without a click the first choice, also after Okay.
        GroupRig g(rig, {"White", "Pink", "Brown"});
        EXPECT_EQ(g.dialog->getSelection(), 0);
        g.rig.click(inFrame(g.frame(), 31000));
        EXPECT_EQ(g.answered, 0);
    }
    {
        // The third entry's button, then Return for Okay.
        GroupRig g(rig, {"White", "Pink", "Brown"});
        const KwPoint at = g.group()->getLocation();
        click(g.rig.input, at.x + 6, at.y + 2 * 13 + 13 / 2 + 2);
        EXPECT_EQ(g.dialog->getSelection(), 2);
        pressKey(g.rig.input, VK_RETURN);
        EXPECT_EQ(g.responder.actions, std::vector<std::string>{"okay"});
        EXPECT_EQ(g.answered, 2);
        EXPECT_EQ(g.rig.screen.getModalControl(), nullptr);
    }
    {
        // Cancel answers cancel; the choice is not read.
        GroupRig g(rig, {"White", "Pink", "Brown"});
        // 21 below the group's top falls into the second entry.
        click(g.rig.input, g.group()->getLocation().x + 6, g.group()->getLocation().y + 13 + 8);
        EXPECT_EQ(g.dialog->getSelection(), 1);
        pressKey(g.rig.input, VK_ESCAPE);
        EXPECT_EQ(g.responder.actions, std::vector<std::string>{"cancel"});
        // The choice had already moved to 1, so -1 shows that cancelling skipped the read.
        EXPECT_EQ(g.answered, -1);
    }
}

} // namespace
