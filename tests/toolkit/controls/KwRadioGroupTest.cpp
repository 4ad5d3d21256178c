/*
 * Drives a radio group with simulated mouse input and checks its layout, hit areas, events and
 * painted pixels. RadioRig puts a three-item group on the test screen and records what it sends.
 * The click tests aim at pixel positions, then compare getChoice() with choices(), the list of
 * reported indices; the two say different things, because clicking the item already chosen reports
 * it again. The drawing test turns a painted diamond into letters, so a wrong shade shows up as a
 * changed character.
 */
#include "controls/KwRadioGroup.h"
#include "core/KwUIConfig.h"
#include "support/ControlsTestSupport.h"

#include <gtest/gtest.h>

using namespace zt_test;

namespace {

// The screen comes from the ScreenRig base, so it already exists when input is built on it. The
// listener is a member too, and the group gets its address in the constructor body, after the
// members are built.
struct RadioRig : ScreenRig
{
    explicit RadioRig(bool horizontal = false, const KwPoint& at = KwPoint(0, 0), kw_uint32 spacer = 2)
        : input(screen)
    {
        group = new KwRadioGroup(500, &screen, &listener, at, KwSize(200, 60), spacer);
        group->setHorizontal(horizontal);
        group->addItem("ab");
        group->addItem("cde");
        group->addItem("f");
        // The widest text sets the width: "cde" is 3 x 8 = 24 pixels, and 14 more make the 38 that
        // LayoutAndHitTest expects.
        group->fitSize();
        // Side by side, three cells of 38 pixels behind the 2-pixel margin need 116 pixels across,
        // more than one column's width, so the group is widened by hand.
        if (horizontal)
            group->setSize(KwSize(200, 20));
        screen.addControl(group);
    }

    std::vector<kw_int32> choices() const
    {
        // Only selection events sent by this group are taken, in the order they arrived; the
        // second half of the pair is the chosen index.
        std::vector<kw_int32> v;
        for (const auto& e : intEventsFrom(listener, group, evSelectionChanged, evSelectionChanged))
            v.push_back(e.second);
        return v;
    }

    // The 12 x 11 diamond around centre row cy, one letter per pixel:
    // L light, B base, M mid, D dark, K the mark, '.' anything else.
    std::string diamond(int x, int cy, const KwColor* shades) const
    {
        std::string s;
        for (int r = -5; r <= 5; r++) {
            for (int c = 0; c < 12; c++) {
                const KwColor p = device.getPixel(x + c, cy + r);
                const char* letters = "LBMDK";
                char ch = '.';
                // The first matching shade wins, so if two shades had the same colour the earlier
                // letter would be shown.
                for (int i = 0; i < 5; i++)
                    if (p == shades[i]) {
                        ch = letters[i];
                        break;
                    }
                s += ch;
            }
            s += '\n';
        }
        return s;
    }

    RecordingListener listener;
    PlatformInput input;
    KwRadioGroup* group;
};

} // namespace

TEST(KwRadioGroup, LayoutAndHitTest)
{
    RadioRig rig;
    EXPECT_EQ(rig.group->getSize(), KwSize(38, 33));
    rig.input.leftDown(16, 13); // row 1, 14 pixels in: within its button and text
    rig.input.leftUp(16, 13);
    EXPECT_EQ(rig.group->getChoice(), 1);
    EXPECT_EQ(rig.choices(), (std::vector<kw_int32>{1}));
    // The event has to name the group itself as sender, not some inner part of it.
    EXPECT_EQ(rig.listener.events[0].sender, rig.group);

    // "ab" takes only 16 pixels of text in a row sized for 24, so the hit area follows the item's
    // own text and not the group's width.
    click(rig.input, 36, 3); // 34 pixels into "ab": beyond its text
    click(rig.input, 1, 13); // left of the inner area
    EXPECT_EQ(rig.group->getChoice(), 1);
    EXPECT_EQ(rig.choices().size(), 1u);

    click(rig.input, 16, 13); // the chosen item again: reported again
    EXPECT_EQ(rig.choices(), (std::vector<kw_int32>{1, 1}));
}

TEST(KwRadioGroup, HorizontalItemsStandSideBySide)
{
    RadioRig rig(true);
    // The cells are 38 pixels wide, so item 1 starts at 2 + 38 and item 2 at 2 + 76.
    click(rig.input, 2 + 40, 5); // 2 pixels into item 1
    EXPECT_EQ(rig.group->getChoice(), 1);
    click(rig.input, 2 + 74, 5); // 36 pixels into item 1: its text is 24 wide
    EXPECT_EQ(rig.choices(), (std::vector<kw_int32>{1}));
    click(rig.input, 2 + 76 + 5, 5);
    EXPECT_EQ(rig.group->getChoice(), 2);
}

TEST(KwRadioGroup, ItemsOutsideTheRangeGiveTheFirst)
{
    // Both a negative index and one past the end fall back to item 0; only a group without items
    // gives null.
    RadioRig rig;
    EXPECT_EQ(std::string(rig.group->getItem(-1)->getStrBuffer()), "ab");
    EXPECT_EQ(std::string(rig.group->getItem(99)->getStrBuffer()), "ab");
    KwRadioGroup empty(1, &rig.screen, &rig.listener, KwPoint(0, 0), KwSize(10, 10), 0);
    EXPECT_EQ(empty.getItem(0), nullptr);
}

TEST(KwRadioGroup, DiamondsChosenAndNot)
{
    // Rows 18 apart, so that neighbouring diamonds do not overlap.
    RadioRig rig(false, KwPoint(100, 100), 10);
    // Item 1 is chosen first so that the last item, whose diamond is read below, is drawn
    // unchosen.
    rig.group->setChoice(1);
    rig.screen.paint(true, true);
    const KwColor& c = KwUIConfig::color(KwUIConfig::ColorRadioGroup);
    const KwColor mark = KwUIConfig::color(KwUIConfig::ColorStaticText);
    // The casts cut off the fraction, and the comparison is exact, so these factors and the
    // truncation must match the painted values to the last unit.
    const KwColor shades[5] = {
        KwColor(static_cast<int>(c.r * 1.25f), static_cast<int>(c.g * 1.25f), static_cast<int>(c.b * 1.25f)), c,
        KwColor(static_cast<int>(c.r * 0.75f), static_cast<int>(c.g * 0.75f), static_cast<int>(c.b * 0.75f)),
        KwColor(static_cast<int>(c.r * 0.125f), static_cast<int>(c.g * 0.125f), static_cast<int>(c.b * 0.125f)),
        mark};
    // The third row starts at 100 + 2 x 18 = 136 and its diamond is centred 11 rows lower, at 147.
    const int lastCy = 100 + 2 * 18 + 9 + 2;
    EXPECT_EQ(rig.diamond(100, lastCy, shades), "......L.....\n"
                                                ".....LBL....\n"
                                                "....LBBBL...\n"
                                                "...LBBBBBL..\n"
                                                "..LBBBBBBBL.\n"
                                                "..BBBBBBBBB.\n"
                                                ".DDBBBBBBBDD\n"
                                                "..DDBBBBBDD.\n"
                                                "...DDBBBDD..\n"
                                                "....DDBDD...\n"
                                                ".....DDD....\n");
    rig.group->setChoice(2);
    rig.screen.paint(true, true);
    // Chosen, the dark edge moves to the top and the base colour to the bottom, which makes the
    // diamond look pressed in, and the mark fills its centre.
    EXPECT_EQ(rig.diamond(100, lastCy, shades), "......D.....\n"
                                                ".....DDD....\n"
                                                "....DDMDD...\n"
                                                "...DDMMMDD..\n"
                                                "..DDMMKMMDD.\n"
                                                ".BBMMKKKMMM.\n"
                                                "..BBKKKKKMBB\n"
                                                "...BBKKKMBB.\n"
                                                "....BBKMBB..\n"
                                                ".....BBBB...\n"
                                                "......BB....\n");

    // Disabled, every shade is dimmed: the white mark turns grey 155.
    rig.group->enable(false);
    rig.screen.paint();
    // Column 6 of the centre row is a K in the picture above, so this reads the mark: 255 x 40000
    // / 65536 = 155.6, cut to 155.
    EXPECT_EQ(rig.device.getPixel(100 + 6, lastCy), KwColor(155, 155, 155));
}
