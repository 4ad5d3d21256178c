// The tab strip: slot widths, shortened labels, scroll buttons, and the
// selection event, driven through the screen as the platform raises clicks.

#include "shell/TabHeaderControl.h"

#include "config/GlobalColorConfig.h"
#include "controls/KwButton.h"
#include "support/ControlsTestSupport.h"
#include "support/KwTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace zt_test;

namespace {

// The single byte that stands for the cut-off part of a label. It takes one character cell, so
// "abcdefgh" becomes six letters plus this byte and still fits seven cells.
const char ellipsis = static_cast<char>(239);

// Each test builds a strip on the rig's screen, sends presses through the platform input, then
// reads back slots, selection and recorded events. The input is bound to the rig's screen, so the
// rig must stay declared before it.
class TabHeaderTest : public ::testing::Test
{
protected:
    // Builds the strip at y 100 with tabs whose tag equals their index. Adding a tab selects it,
    // so the helper returns with the last tab selected and scrolled into view, not the first. The
    // fixture keeps a bare pointer and deletes nothing itself.
    TabHeaderControl* makeHeader(kw_int32 width, kw_int32 tabs, kw_int32 height = 16)
    {
        header = new TabHeaderControl(10005, &rig.screen, &listener, KwPoint(0, 100), KwSize(width, height));
        rig.screen.addControl(header);
        for (kw_int32 i = 0; i < tabs; i++)
            header->addTab(TabHeaderControl::TabHeader(("Song " + std::to_string(i)).c_str(), i));
        return header;
    }

    // The centre of a slot on the screen.
    KwPoint slotCentre(kw_int32 slot) const
    {
        // Takes a slot number, not a tab number; the two differ once the strip is scrolled. The
        // slot must exist, as the button is used unchecked. With three tabs in 320 pixels, slot 0
        // gives (2 + 52, 102 + 6) = (54, 108).
        const KwButton* b = header->getSlot(slot);
        return KwPoint(b->getLocation().x + b->getSize().width / 2, b->getLocation().y + b->getSize().height / 2);
    }

    void click(const KwPoint& p)
    {
        input.leftDown(p.x, p.y);
        input.leftUp(p.x, p.y);
    }

    ScreenRig rig;
    PlatformInput input{rig.screen};
    RecordingListener listener;
    TabHeaderControl* header = nullptr;
};

TEST_F(TabHeaderTest, SlotWidthsFollowTheTabCount)
{
    makeHeader(320, 3);
    EXPECT_EQ(header->getNumSlots(), 3);
    // A two-pixel border on each side leaves 316 pixels, and 316 / 3 rounds down to 105. The same
    // border takes the 16-pixel height down to 12.
    EXPECT_EQ(header->getSlotWidth(), 105);
    EXPECT_EQ(header->getLeftScrollButton(), nullptr);
    EXPECT_EQ(header->getRightScrollButton(), nullptr);
    EXPECT_EQ(header->getSlot(2)->getLocation(), KwPoint(2 + 2 * 105, 102));
    EXPECT_EQ(header->getSlot(0)->getSize(), KwSize(105, 12));

    for (kw_int32 i = 3; i < 10; i++)
        header->addTab(TabHeaderControl::TabHeader("More", i));
    // Ten tabs no longer fit, so two 12-pixel scroll buttons take their share: (320 - 4 - 24) / 4
    // = 73. The last four tabs, 6 to 9, are the ones in view.
    EXPECT_EQ(header->getNumSlots(), 4);
    EXPECT_EQ(header->getSlotWidth(), 73);
    ASSERT_NE(header->getLeftScrollButton(), nullptr);
    ASSERT_NE(header->getRightScrollButton(), nullptr);
    EXPECT_EQ(header->getLeftScrollButton()->getLocation(), KwPoint(320 - 26, 102));
    EXPECT_EQ(header->getRightScrollButton()->getLocation(), KwPoint(320 - 14, 102));
    EXPECT_EQ(header->getRightScrollButton()->getSize(), KwSize(12, 12));
    // The newest tab is selected and scrolled into view.
    EXPECT_EQ(header->getSelectedTab(), 9);
    EXPECT_EQ(header->getFirstVisible(), 6);
    EXPECT_TRUE(header->getSlot(3)->isPressed());
}

TEST_F(TabHeaderTest, OneTabIsNotDrawnTwoAre)
{
    makeHeader(320, 1);
    EXPECT_FALSE(header->isVisible());
    rig.screen.paint();
    EXPECT_EQ(inkCount(rig.device, KwRect(0, 100, 320, 116), KwColor(0, 0, 0)), 0);
    header->addTab(TabHeaderControl::TabHeader("Second", 1));
    EXPECT_TRUE(header->isVisible());
    rig.screen.paint();
    EXPECT_GT(inkCount(rig.device, KwRect(0, 100, 320, 116), KwColor(0, 0, 0)), 0);
}

TEST_F(TabHeaderTest, LabelsAreShortenedToTheSlot)
{
    // 268 pixels hold four 60-pixel slots beside the scroll buttons: 7
    // characters of the 8-pixel font, 6 when the text ends with '*'.
    makeHeader(268, 10);
    ASSERT_EQ(header->getSlotWidth(), 60);
    // Slot 0 shows the first visible tab, here 6 of 10, so the text has to be set on that index
    // for the label to appear in slot 0.
    const kw_int32 tab = header->getFirstVisible();
    struct Case
    {
        // The limit decides whether to cut; a kept '*' then follows the ellipsis. "abcdef*" has
        // seven characters, over the six allowed with a star, and becomes five letters, ellipsis
        // and star. In "abc...defghijkl" the dots at the cut are dropped as well, leaving "abc"
        // before the ellipsis.
        const char* text;
        std::string label;
    } cases[] = {
        {"abcdefghijklmnopqrstu*", std::string("abcde") + ellipsis + "*"},
        {"abc...defghijkl", std::string("abc") + ellipsis},
        {"short", "short"},
        {"exactly", "exactly"},
        {"abcdefgh", std::string("abcdef") + ellipsis},
        {"abcde*", "abcde*"},
        {"abcdef*", std::string("abcde") + ellipsis + "*"},
        {"abcdefg*", std::string("abcde") + ellipsis + "*"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(header->setTabHeaderText(tab, c.text));
        EXPECT_EQ(std::string(header->getSlot(0)->getText().getStrBuffer()), c.label) << c.text;
    }
    EXPECT_FALSE(header->setTabHeaderText(10, "none"));
}

TEST_F(TabHeaderTest, TextColoursAlternateByTab)
{
    makeHeader(320, 3);
    GlobalColorConfig* colours = GlobalColorConfig::getInstance();
    // Addresses are compared, not colour values, so the button must refer to the shared
    // configuration's own colour object; an equal copy would fail.
    EXPECT_EQ(&header->getSlot(0)->getTextColor(), &colours->getColor(GlobalColorConfig::GlobalColorForegroundText));
    EXPECT_EQ(&header->getSlot(1)->getTextColor(), &colours->getColor(GlobalColorConfig::GlobalColorHighLightText));
    EXPECT_EQ(&header->getSlot(2)->getTextColor(), &colours->getColor(GlobalColorConfig::GlobalColorForegroundText));
}

TEST_F(TabHeaderTest, AClickSelectsAndReportsOnlyAChange)
{
    makeHeader(320, 3);
    ASSERT_EQ(header->getSelectedTab(), 2);
    click(slotCentre(0));
    EXPECT_EQ(header->getSelectedTab(), 0);
    EXPECT_TRUE(header->getSlot(0)->isPressed());
    EXPECT_FALSE(header->getSlot(2)->isPressed());
    // A count of one also shows that the selections made while adding tabs were not reported.
    // Clicking the selected tab again below must leave it at one.
    ASSERT_EQ(listener.count(evSelectionChanged), 1u);
    EXPECT_EQ(intEventsFrom(listener, header, evSelectionChanged, evSelectionChanged)[0].second, 0);

    click(slotCentre(0));
    EXPECT_EQ(listener.count(evSelectionChanged), 1u);
}

TEST_F(TabHeaderTest, ScrollButtonsMoveTheFirstVisibleTab)
{
    makeHeader(320, 10);
    ASSERT_EQ(header->getFirstVisible(), 6);
    KwButton* left = header->getLeftScrollButton();
    KwButton* right = header->getRightScrollButton();
    const KwPoint leftAt(left->getLocation().x + 6, left->getLocation().y + 6);
    const KwPoint rightAt(right->getLocation().x + 6, right->getLocation().y + 6);

    rig.screen.paint();
    EXPECT_FALSE(right->isEnabled());
    EXPECT_TRUE(left->isEnabled());

    // One step left shows tabs 5 to 8, so tab 9 has no slot and slot 3 is not pressed. The step
    // back shows 6 to 9 and presses it again; the selection itself never moves, hence no event.
    click(leftAt);
    EXPECT_EQ(header->getFirstVisible(), 5);
    EXPECT_EQ(std::string(header->getSlot(0)->getText().getStrBuffer()), "Song 5");
    // The selected tab (9) is still in view, in the last slot.
    EXPECT_FALSE(header->getSlot(3)->isPressed());
    click(rightAt);
    EXPECT_EQ(header->getFirstVisible(), 6);
    EXPECT_TRUE(header->getSlot(3)->isPressed());

    // At the end a further step right changes nothing and paints nothing
    // beyond the button's own press and release.
    const kw_int32 before = rig.device.updatedRects.size();
    // Called directly instead of by a click, so that a button's own repainting cannot add to the
    // count of updated rectangles.
    header->shiftTabs(1, true);
    EXPECT_EQ(header->getFirstVisible(), 6);
    EXPECT_EQ(rig.device.updatedRects.size(), before);
    EXPECT_EQ(listener.count(evSelectionChanged), 0u);

    // A step far past the start stops at tab 0.
    header->shiftTabs(-100, false);
    EXPECT_EQ(header->getFirstVisible(), 0);
}

TEST_F(TabHeaderTest, HoldingAScrollButtonKeepsScrolling)
{
    makeHeader(320, 10);
    KwButton* left = header->getLeftScrollButton();
    input.leftDown(left->getLocation().x + 6, left->getLocation().y + 6);
    input.ticks(28);
    input.leftUp(left->getLocation().x + 6, left->getLocation().y + 6);
    // Two repeats (ticks 26 to 28 less the first) and the release.
    EXPECT_LT(header->getFirstVisible(), 5);
}

TEST_F(TabHeaderTest, ANarrowStripKeepsOneSlot)
{
    makeHeader(50, 4);
    EXPECT_EQ(header->getNumSlots(), 1);
    // The border and scroll buttons take 28 of the 50 pixels, leaving 22 for one slot. It shows
    // tab 3, the newest, so the click below lands on the tab already selected.
    EXPECT_EQ(header->getSlotWidth(), 22);
    EXPECT_EQ(header->getFirstVisible(), 3);
    click(slotCentre(0));
    EXPECT_EQ(header->getSelectedTab(), 3);
    rig.screen.paint();
}

TEST_F(TabHeaderTest, RemovedTabsLeaveBlankSlotsThatSelectNothing)
{
    makeHeader(320, 3);
    // With three tabs, 3 is the first index past the end; both bad indices are refused and leave
    // the tabs as they were.
    EXPECT_FALSE(header->removeTab(3));
    EXPECT_FALSE(header->removeTab(-1));
    ASSERT_TRUE(header->removeTab(2));
    EXPECT_EQ(header->getNumTabs(), 2);
    // The layout keeps its three slots after the removal; the third goes blank, and the selection,
    // which was on the removed tab, moves to the new last one.
    EXPECT_EQ(header->getNumSlots(), 3);
    EXPECT_EQ(std::string(header->getSlot(2)->getText().getStrBuffer()), "");
    EXPECT_EQ(header->getSelectedTab(), 1);
    // Selecting tab 0 first makes a wrong reaction to the blank slot visible as a changed
    // selection. The event count is taken after this click, which may report a change of its own.
    click(slotCentre(0));
    const size_t reports = listener.count(evSelectionChanged);
    EXPECT_EQ(header->handleTabClick(slotCentre(2)), -1);
    click(slotCentre(2));
    EXPECT_EQ(header->getSelectedTab(), 0);
    EXPECT_EQ(listener.count(evSelectionChanged), reports);
    EXPECT_EQ(header->getTab(2), nullptr);
    ASSERT_NE(header->getTab(1), nullptr);
    EXPECT_EQ(header->getTab(1)->tag, 1);
}

} // namespace
