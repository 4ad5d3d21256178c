// The main screen as built: every control of the layout with its absolute
// rectangle, start visibility and caption, at three screen sizes.

#include "config/TrackerConfig.h"
#include "core/KwUIConfig.h"
#include "pattern/PatternEditorControl.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zt_test;

namespace {

// One expected control, made by layout() and checked by the parameterised test. The rows are
// brace-initialised by position, so a change in the order of the fields has to be repeated in
// every row.
struct Row
{
    kw_int32 container; // 0: the control is a container (or on the screen itself)
    // Unique only within a container: 542 occurs under five of them, so a child is looked up by
    // both numbers.
    kw_int32 id;
    kw_int32 x, y;      // absolute
    // With a negative w the test skips the size check and also treats the control as a
    // KwStaticText when it reads the caption.
    kw_int32 w, h;      // -1: sized from its text
    // With null the caption is not compared, as for the keys the loops below add. The row doesn't
    // own the text, so it has to point to storage that outlives layout(), such as a literal.
    const char* caption; // null: not a captioned control
    // Independent of the container: 3001 starts hidden, while its list 2001 has its own flag set.
    bool visible;       // the control's own flag at start
};

// Builds the expected table for a screen of W by H. Vertical positions count up from the bottom
// edge, so a taller screen only moves the controls down and gives the extra height to the pattern
// grid.
std::vector<Row> layout(kw_int32 W, kw_int32 H)
{
    kw_int32 c = W / 2;
    // Half the width less 4, but no more than 236: W 320 gives 156, 400 gives 196 and 640 gives
    // 236. From W 480 on the value stays the same, which is why wide screens keep fixed list
    // widths.
    c = c < 241 ? c - 4 : 236;
    // Width of one of the five tabs, rounded down: 55 at W 320, 71 at 400 and 119 at 640. The 42
    // leaves room for "Exit", which ends at 5 * t + 41 and so stays inside the screen.
    const kw_int32 t = (W - 42) / 5;
    // Both the width of 3043 and the left edge of 3007, so the two meet without a gap: 108 at W
    // 320 and 188 at 640.
    const kw_int32 x0 = c - 48;
    const std::string plus = TrackerConfig::stringButtonPlus, minus = TrackerConfig::stringButtonMinus;
    const char* up = TrackerConfig::stringButtonUp;
    const char* down = TrackerConfig::stringButtonDown;
    const char* collapsed = TrackerConfig::stringButtonCollapsed;

    // The children's positions are absolute too: 3005 starts at x 114 and its child 2000 at 116.
    // The heights interlock: both input panels end at H - 80, where the 64 pixel high containers
    // begin, and those end at H - 16, where the tab bar begins. Changing one edge therefore means
    // changing its neighbours.
    std::vector<Row> rows = {
        // Containers, in painting order after the sections.
        {0, 3005, 114, H - 80, 206, 24, nullptr, false},
        {0, 3001, 0, H - 80, 114, 64, nullptr, false},
        {0, 3002, 114, H - 56, 97, 40, nullptr, false},
        {0, 3003, 211, H - 56, 109, 40, nullptr, false},
        {0, 3004, 0, H - 80, 320, 64, nullptr, true},
        {0, 3043, 0, H - 80, c - 48, 64, nullptr, false},
        {0, 3044, 0, H - 133, W, 117, nullptr, false},
        {0, 3007, x0, H - 80, W - x0, 64, nullptr, false},
        {0, 65536, 294, H - 80, W - 294, 64, nullptr, false},
        {0, 3042, 0, H - 16, W, 16, nullptr, true},
        {0, 3045, 0, H - 119, W, 39, nullptr, true},
        {0, 3046, 0, H - 132, W, 52, nullptr, false},
        // The pattern grid down to the default input panel.
        {0, 10000, 0, 0, W, H - 119, nullptr, true},

        // Title line.
        {3005, 2000, 116, H - 70, 202, 12, nullptr, true},
        {3005, 612, 268, H - 68, 48, 9, "Estimate", false},
        {3005, 600, 144, H - 79, 29, 9, "Title", true},
        {3005, 602, 173, H - 79, 24, 9, "Time", true},
        {3005, 601, 197, H - 79, 24, 9, "Peak", true},
        {3005, 542, 223, H - 79, 23, 9, "Play", true},
        {3005, 543, 246, H - 79, 23, 9, "Pat", true},
        {3005, 544, 269, H - 79, 23, 9, "Stop", true},
        {3005, 603, 292, H - 79, 12, 9, "F", true},
        {3005, 606, 304, H - 79, 12, 9, "L", true},
        {3005, 610, 116, H - 77, -1, -1, "Title:", true},
        {3005, 611, 118, H - 67, -1, -1, nullptr, false},

        // Order list.
        {3001, 2001, 2, H - 78, 51, 36, nullptr, true},
        {3001, 189, 56, H - 78, 19, 10, collapsed, true},
        {3001, 190, 56, H - 66, 18, 11, "Seq", true},
        {3001, 191, 56, H - 54, 18, 11, "Cln", true},
        {3001, 180, 78, H - 78, 33, 11, "Ins.", true},
        {3001, 181, 78, H - 66, 16, 11, nullptr, true},
        {3001, 182, 95, H - 66, 16, 11, nullptr, true},
        {3001, 184, 78, H - 54, 33, 11, "Del", true},
        {3001, 185, 78, H - 42, 16, 11, nullptr, true},
        {3001, 186, 95, H - 42, 16, 11, nullptr, true},
        {3001, 187, 78, H - 30, 16, 11, nullptr, true},
        {3001, 188, 95, H - 30, 16, 11, nullptr, true},
        {3001, 10200, 58, H - 40, -1, -1, nullptr, true},
        {3001, 10201, 58, H - 28, -1, -1, nullptr, true},

        // Speed values.
        {3002, 10300, 116, H - 52, -1, -1, "BPM", true},
        {3002, 10305, 143, H - 52, -1, -1, nullptr, true},
        {3002, 10303, 116, H - 52, -1, -1, "Oct", false},
        {3002, 10308, 151, H - 52, -1, -1, nullptr, false},
        {3002, 10301, 116, H - 40, -1, -1, "Spd", true},
        {3002, 10306, 151, H - 40, -1, -1, nullptr, true},
        {3002, 10302, 116, H - 28, -1, -1, "Add", true},
        {3002, 10307, 151, H - 28, -1, -1, nullptr, true},
        {3002, 10304, 116, H - 28, -1, -1, "Mainvol", false},
        {3002, 10309, 177, H - 28, -1, -1, nullptr, false},
        {3002, 210, 170, H - 54, 14, 11, nullptr, true},
        {3002, 211, 185, H - 54, 13, 11, nullptr, true},
        {3002, 216, 170, H - 54, 14, 11, nullptr, false},
        {3002, 217, 185, H - 54, 13, 11, nullptr, false},
        {3002, 212, 170, H - 42, 14, 11, nullptr, true},
        {3002, 213, 185, H - 42, 13, 11, nullptr, true},
        {3002, 214, 170, H - 30, 14, 11, nullptr, true},
        {3002, 215, 185, H - 30, 13, 11, nullptr, true},
        {3002, 218, 199, H - 55, 10, 37, "Flip", true},

        // Pattern values.
        {3003, 10400, 263, H - 52, -1, -1, nullptr, true},
        {3003, 10401, 255, H - 40, -1, -1, nullptr, true},
        {3003, 220, 283, H - 54, 16, 11, nullptr, true},
        {3003, 221, 300, H - 54, 17, 11, nullptr, true},
        {3003, 222, 283, H - 42, 16, 11, nullptr, true},
        {3003, 223, 300, H - 42, 17, 11, nullptr, true},
        {3003, 224, 214, H - 30, 51, 11, "Expand", true},
        {3003, 225, 266, H - 30, 51, 11, "Shrink", true},

        // Main options.
        {3004, 530, 4, H - 75, 77, 13, "Zap", true},
        {3004, 531, 82, H - 75, 77, 13, "Load", true},
        {3004, 532, 160, H - 75, 38, 13, "Save", true},
        {3004, 551, 199, H - 75, 38, 13, "As\xef", true},
        {3004, 533, 238, H - 75, 77, 13, "Disk Op.", true},
        {3004, 534, 4, H - 61, 77, 13, "Smp. Ed.", true},
        {3004, 535, 82, H - 61, 77, 13, "Ins. Ed.", true},
        {3004, 536, 160, H - 61, 77, 13, "Adv. Edit", true},
        {3004, 537, 238, H - 61, 77, 13, "Transpose", true},
        {3004, 538, 4, H - 47, 77, 13, "About", true},
        {3004, 539, 82, H - 47, 77, 13, "Optimize", true},
        {3004, 540, 160, H - 47, 77, 13, "Options", true},
        {3004, 541, 238, H - 47, 77, 13, "Config", true},
        {3004, 542, 4, H - 33, 77, 13, "Play Sng", true},
        {3004, 543, 82, H - 33, 37, 13, "Pat", true},
        {3004, 550, 120, H - 33, 39, 13, "Pos", true},
        {3004, 544, 160, H - 33, 38, 13, "Stop", true},
        {3004, 552, 199, H - 33, 38, 13, "Rec", true},
        {3004, 560, 238, H - 33, 37, 13, "Add", true},
        {3004, 561, 276, H - 33, 39, 13, "Sub", true},

        // Play column.
        {3043, 542, 4, H - 75, 73, 13, "Play Sng", true},
        {3043, 543, 4, H - 61, 35, 13, "Pat", true},
        {3043, 550, 40, H - 61, 37, 13, "Pos", true},
        {3043, 544, 4, H - 47, 35, 13, "Stop", true},
        {3043, 552, 40, H - 47, 37, 13, "Rec", true},
        {3043, 560, 4, H - 33, 35, 13, "Add", true},
        {3043, 561, 40, H - 33, 37, 13, "Sub", true},
        {3043, 535, 78, H - 75, 26, 13, "Ins", true},
        {3043, 534, 78, H - 61, 26, 13, "Smp", true},
        {3043, 536, 78, H - 47, 26, 13, "Adv", true},
        {3043, 537, 78, H - 33, 26, 13, "Trn", true},

        // Jam page.
        {3044, 202, 32, H - 42, -1, -1, nullptr, true},
        {3044, 200, 49, H - 44, 12, 11, nullptr, true},
        {3044, 201, 62, H - 44, 12, 11, nullptr, true},
        {3044, 203, 105, H - 42, -1, -1, nullptr, true},
        {3044, 220, 122, H - 44, 12, 11, nullptr, true},
        {3044, 221, 135, H - 44, 12, 11, nullptr, true},
        {3044, 206, 178, H - 42, -1, -1, nullptr, true},
        {3044, 204, 195, H - 44, 12, 11, up, true},
        {3044, 205, 208, H - 44, 12, 11, down, true},
        {3044, 451, 223, H - 44, 17, 11, "Ins", true},
        {3044, 450, 241, H - 44, 17, 11, "Del", true},
        {3044, 452, 259, H - 44, 22, 11, "Back", true},
        {3044, 455, 282, H - 44, 17, 11, "Off", true},
        {3044, 207, 302, H - 43, 12, 11, collapsed, true},
        {3044, 542, 4, H - 30, 77, 11, "Play Sng", true},
        {3044, 543, 82, H - 30, 37, 11, "Pat", true},
        {3044, 550, 120, H - 30, 39, 11, "Pos", true},
        {3044, 544, 160, H - 30, 38, 11, "Stop", true},
        {3044, 552, 199, H - 30, 38, 11, "Rec", true},
        {3044, 560, 238, H - 30, 37, 11, "Add", true},
        {3044, 561, 276, H - 30, 39, 11, "Sub", true},

        // Instrument lists: the sample list lies beyond the right edge at 320.
        {3007, 229, x0 + 2, H - 79, 92, 11, "Instruments", true},
        {3007, 226, x0 + 3, H - 77, -1, -1, "Samples / Ins:", false},
        {3007, 227, x0 + 115, H - 77, -1, -1, nullptr, false},
        {3007, 230, x0 + 96, H - 78, 15, 9, nullptr, true},
        {3007, 231, x0 + 112, H - 78, 15, 9, nullptr, true},
        {3007, 228, W - 27, H - 79, 24, 11, "Flip", true},
        {3007, 205, W - 43, H - 78, 15, 9, up, true},
        {3007, 204, W - 59, H - 78, 15, 9, down, true},
        {3007, 2002, x0 + 2, H - 67, c + 51, 48, nullptr, true},
        {3007, 492, x0 + c + 58, H - 77, -1, -1, "Samples", true},
        {3007, 2003, x0 + c + 2, H - 67, c - 4, 48, nullptr, false},

        // Scopes side.
        {65536, 65537, 295, H - 78, W - 297, 12, "Mute", true},
        {65536, 65538, 295, H - 66, W - 297, 12, "Solo", true},
        {65536, 65539, 295, H - 54, W - 297, 12, "Rec.", true},
        {65536, 542, 295, H - 42, W - 297, 12, "Play", true},
        {65536, 544, 295, H - 30, W - 297, 12, "Stop", true},

        // Tab bar.
        {3042, 100, 2, H - 15, t, 13, "Main", true},
        {3042, 101, t + 2, H - 15, t, 13, "Song", true},
        {3042, 102, 2 * t + 2, H - 15, t, 13, "Ins.", true},
        {3042, 103, 3 * t + 2, H - 15, t, 13, "Scopes", true},
        {3042, 104, 4 * t + 2, H - 15, t, 13, "Jam", true},
        {3042, 110, 5 * t + 6, H - 14, 35, 11, "Exit", true},

        // Default input panel.
        {3045, 450, 90, H - 117, 22, 12, "Del", true},
        {3045, 451, 90, H - 105, 22, 12, "Ins", true},
        {3045, 454, 2, H - 93, 44, 12, "Insline", true},
        {3045, 453, 46, H - 93, 44, 12, "Backline", true},
        {3045, 452, 90, H - 93, 22, 12, "Back", true},
        {3045, 455, W - 24, H - 117, 22, 18, "Off", true},
        {3045, 481, W - 24, H - 99, 22, 17, "Exp.", true},

        // Extended input panel.
        {3046, 491, 2, H - 130, 11, 12, "`", true},
        {3046, 400, 112, H - 130, 11, 12, "0", true},
        {3046, 457, 123, H - 130, 11, 12, "-", true},
        {3046, 458, 134, H - 130, 11, 12, "=", true},
        {3046, 452, 145, H - 130, 23, 12, "Back", true},
        {3046, 470, 2, H - 118, 15, 12, "->", true},
        {3046, 426, 17, H - 118, 11, 12, "q", true},
        {3046, 430, 83, H - 118, 12, 12, "u", true},
        {3046, 418, 95, H - 118, 11, 12, "i", true},
        {3046, 460, 128, H - 118, 12, 12, "[", true},
        {3046, 461, 140, H - 118, 12, 12, "]", true},
        {3046, 474, 152, H - 118, 16, 25, "Ret", true},
        {3046, 471, 2, H - 106, 18, 13, "Cap", true},
        {3046, 410, 20, H - 106, 11, 13, "a", true},
        {3046, 464, 141, H - 106, 11, 13, "\\", true},
        {3046, 472, 2, H - 93, 14, 12, "Sh", true},
        {3046, 465, 16, H - 93, 11, 12, "~", true},
        {3046, 468, 126, H - 93, 11, 12, "/", true},
        {3046, 475, 137, H - 93, 31, 12, "Space", true},
        {3046, 450, 170, H - 93, 18, 12, "Del", true},
        {3046, 451, 188, H - 93, 18, 12, "Ins", true},
        {3046, 454, 206, H - 93, 37, 12, "Insline", true},
        {3046, 453, 243, H - 93, 41, 12, "Backline", true},
        {3046, 480, 285, H - 93, 33, 12, "Shrink", true},
    };

    // The hexadecimal keys of the default panel: two rows of eight.
    static const char* const hexCaptions[16] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                                "8", "9", "A", "B", "C", "D", "E", "F"};
    // The remainder picks the column and the quotient the row. Digit 10 has column 2 and row 1, so
    // key 410 with the caption "A" lies at x 24, y H - 105.
    for (kw_int32 d = 0; d < 16; d++)
        rows.push_back({3045, 400 + d, 2 + 11 * (d % 8), H - 117 + 12 * (d / 8), 11, 12, hexCaptions[d], true});
    // The extended panel's digit row from "1" on, and its home row.
    for (kw_int32 d = 1; d <= 9; d++)
        rows.push_back({3046, 400 + d, 2 + 11 * d, H - 130, 11, 12, nullptr, true});
    // Ids in the order of the keys from left to right, which is not numeric order. The first and
    // last, 410 and 464, also stand in the table above with their captions, so the step of 11 has
    // to agree with those rows.
    static const kw_int32 homeRow[] = {410, 428, 413, 415, 416, 417, 419, 420, 421, 462, 463, 464};
    // The bound repeats the length of homeRow and has to change with it. The last key starts at 20
    // + 121 = 141 and ends at 152, exactly where "Ret" begins.
    for (kw_int32 i = 0; i < 12; i++)
        rows.push_back({3046, homeRow[i], 20 + 11 * i, H - 106, 11, 13, nullptr, true});
    // Here too both end keys, 465 and 468, are listed above with captions, and are checked a
    // second time through the formula.
    static const kw_int32 bottomRow[] = {465, 435, 433, 412, 431, 411, 423, 422, 466, 467, 468};
    // Eleven entries, as in bottomRow. The keys run from x 16, the right edge of "Sh", to 126 + 11
    // = 137, the left edge of "Space".
    for (kw_int32 i = 0; i < 11; i++)
        rows.push_back({3046, bottomRow[i], 16 + 11 * i, H - 93, 11, 12, nullptr, true});
    return rows;
}

// Carries no state of its own; it only supplies the screen size as the test parameter.
class MainScreenLayout : public ::testing::TestWithParam<KwSize>
{
};

// Runs the whole table once for each size. The messages carry "container/id", since the same id
// and caption can occur in several containers.
TEST_P(MainScreenLayout, EveryControlHasItsPlaceAndCaption)
{
    const KwSize size = GetParam();
    // The rig and layout() have to get the same size, because the expected positions are derived
    // from it.
    TrackerRig rig(size.width, size.height);
    for (const Row& row : layout(size.width, size.height)) {
        // Containers and the pattern grid are found by id alone; a child needs its container as
        // well, or a repeated id such as 544 would be ambiguous.
        KwControl* c = row.container == 0 ? rig.control(row.id) : rig.control(row.container, row.id);
        const std::string name = std::to_string(row.container) + "/" + std::to_string(row.id);
        // Stops this run, because the following lines dereference c. The later checks use EXPECT,
        // so one run can report every mismatch in the table.
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->getLocation(), KwPoint(row.x, row.y)) << name;
        if (row.w >= 0) {
            EXPECT_EQ(c->getSize(), KwSize(row.w, row.h)) << name;
        }
        // Reads the control's own flag rather than what is on the screen, so children of a hidden
        // container can still be expected as visible.
        EXPECT_EQ(c->isOwnFlagVisible(), row.visible) << name;
        // The casts are unchecked and rely on the row alone. A control that is neither a text nor
        // a button, such as the list 2001, has to keep a null caption, or it would be read as the
        // wrong type.
        if (row.caption != nullptr) {
            // Texts size themselves; every other captioned control is a button.
            const KwString& text = row.w < 0 ? static_cast<const KwStaticText*>(c)->getText()
                                             : static_cast<const KwButton*>(c)->getText();
            EXPECT_STREQ(text.getStrBuffer(), row.caption) << name;
        }
    }
}

// 320 and 400 lie below the width at which c stops growing and 640 lies above it, so both branches
// of the formula are covered.
INSTANTIATE_TEST_SUITE_P(Sizes, MainScreenLayout,
                         ::testing::Values(KwSize(320, 240), KwSize(640, 480), KwSize(400, 300)),
                         [](const ::testing::TestParamInfo<KwSize>& info) {
                             // Gives names such as "640x480". GoogleTest requires them to be
                             // unique and made of letters and digits, so no other separator should
                             // be put in without care.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// Uses plain numbers instead of layout(), so an error in the formulas of the table can't hide
// here.
TEST(MainScreenLayoutEdges, At320TheNumbersOfTheLayout)
{
    // The default rig has to be 320 by 240 for these values: H - 80 is then the 160 expected for
    // the title line.
    TrackerRig rig;
    // The title line, the side container and its buttons, the tab bar.
    EXPECT_EQ(rig.control(3005)->getLocation(), KwPoint(114, 160));
    // The side takes what is left from x 294: 320 - 294 = 26. Its buttons start one pixel further
    // in and end two before the edge: 320 - 297 = 23.
    EXPECT_EQ(rig.control(65536)->getSize(), KwSize(26, 64));
    EXPECT_EQ(rig.control(65536, 65537)->getSize(), KwSize(23, 12));
    // Steps of t = 55 starting at x 2.
    const kw_int32 tabs[] = {2, 57, 112, 167, 222};
    for (kw_int32 i = 0; i < 5; i++)
        EXPECT_EQ(rig.control(3042, 100 + i)->getLocation().x, tabs[i]);
    // 5 * 55 + 6 = 281 across and 240 - 14 = 226 down.
    EXPECT_EQ(rig.control(3042, 110)->getLocation(), KwPoint(281, 226));
    // The lists: 3043 108 wide, the instrument list from x 110 to 316.
    EXPECT_EQ(rig.control(3043)->getSize().width, 108);
    // x2 and y2 of a rectangle are exclusive, hence the - 1 for the last pixel. The list starts at
    // 108 + 2 = 110 and is 156 + 51 = 207 wide, so its last column is 316.
    const KwRect list = TrackerRig::rectOf(rig.control(3007, 2002));
    EXPECT_EQ(list.x1, 110);
    EXPECT_EQ(list.x2 - 1, 316);
    // The panels: default over y 121 to 159, extended over 108 to 159.
    const KwRect standard = TrackerRig::rectOf(rig.control(3045));
    // 240 - 119 = 121, and with a height of 39 the last row is 159, just above the containers at
    // 160.
    EXPECT_EQ(standard.y1, 121);
    EXPECT_EQ(standard.y2 - 1, 159);
    const KwRect extended = TrackerRig::rectOf(rig.control(3046));
    // 240 - 132 = 108 with a height of 52: the extended panel grows upwards and keeps the same
    // last row as the default one.
    EXPECT_EQ(extended.y1, 108);
    EXPECT_EQ(extended.y2 - 1, 159);
}

// Separates the widths that stop growing from the parts that still follow the screen.
TEST(MainScreenLayoutEdges, WideScreensKeepTheFixedWidths)
{
    for (kw_int32 width : {640, 800}) {
        TrackerRig rig(width, 480);
        EXPECT_EQ(rig.control(3004)->getSize().width, 320) << width;
        // With c held at 236, 3043 is 236 - 48 = 188 wide, 3007 starts there, and the instrument
        // list is 236 + 51 = 287 wide at both sizes.
        EXPECT_EQ(rig.control(3043)->getSize().width, 188) << width;
        EXPECT_EQ(rig.control(3007)->getLocation().x, 188) << width;
        EXPECT_EQ(rig.control(3007, 2002)->getSize().width, 287) << width;
        // Anchored to the right edge instead: x 613 at a width of 640 and 773 at 800.
        EXPECT_EQ(rig.control(3007, 228)->getLocation().x, width - 27) << width;
    }
    TrackerRig rig(640, 480);
    // The tabs and the scopes side do grow with the screen: (640 - 42) / 5 rounds down to 119, and
    // 640 - 294 gives 346.
    EXPECT_EQ(rig.control(3042, 100)->getSize().width, 119);
    EXPECT_EQ(rig.control(65536)->getSize().width, 346);
    // Below the limit the width still counts: 400 / 2 - 4 = 196, less 48 is 148.
    TrackerRig mid(400, 300);
    EXPECT_EQ(mid.control(3043)->getSize().width, 148);
}

// Checks the state right after the rig is built, with no input and no painting in between.
TEST(MainScreenLayoutEdges, TheStartingState)
{
    TrackerRig rig;
    // The pattern grid keeps the cursor row centred and wraps; applying the
    // own edit mode has given the focus to the instrument list.
    ASSERT_NE(rig.tracker->patternEditorControl, nullptr);
    // The list has the focus although its container 3007 is not shown at the start, as checked
    // further down.
    EXPECT_TRUE(rig.screen.hasFocus(rig.tracker->listBoxInstruments));
    // The grid and the tracker have to give the same editor, or the grid would show another
    // pattern than the one the tracker works on.
    EXPECT_EQ(rig.tracker->patternEditorControl->getPatternEditor(), rig.tracker->getPatternEditor());
    EXPECT_EQ(rig.tracker->patternEditorControl->scrollMode, PatternEditorControl::ScrollModeAlwaysCentered);
    EXPECT_TRUE(rig.tracker->getCursorWrapAround());
    EXPECT_FALSE(rig.tracker->getProspectiveMode());
    // The main page with "Main" pressed, the default panel, nothing else.
    for (kw_int32 i = 0; i < 5; i++)
        EXPECT_EQ(rig.button(3042, 100 + i)->isPressed(), i == 0) << i;
    EXPECT_TRUE(rig.shown(3004));
    EXPECT_TRUE(rig.shown(3045));
    EXPECT_TRUE(rig.shown(3042));
    // Together with the three shown above these are all twelve containers of the layout table, so
    // each has a known starting state. A new container belongs in one of the two groups.
    for (kw_int32 id : {3005, 3001, 3002, 3003, 3043, 3044, 3007, 65536, 3046})
        EXPECT_FALSE(rig.shown(id)) << id;
    // The pressed state is kept apart from visibility: the button is already down inside the
    // hidden 3007.
    EXPECT_TRUE(rig.button(3007, 229)->isPressed());
    // The order list's labels of the collapsed layout; Len. is hidden.
    EXPECT_TRUE(rig.control(3001, 0)->isOwnFlagVisible());
    // The labels 0 to 2 of the order list are not in the layout table, so their flags are checked
    // only here.
    EXPECT_FALSE(rig.control(3001, 1)->isOwnFlagVisible());
    EXPECT_TRUE(rig.control(3001, 2)->isOwnFlagVisible());
    // The tracker's member pointers have to name the very objects found by id. inputControl points
    // to the default panel 3045, the one that is shown.
    EXPECT_EQ(rig.tracker->inputControl, rig.control(3045));
    EXPECT_EQ(rig.tracker->listBoxOrders, rig.control(3001, 2001));
    EXPECT_EQ(rig.tracker->listBoxInstruments, rig.control(3007, 2002));
    EXPECT_EQ(rig.tracker->listBoxSamples, rig.control(3007, 2003));
}

} // namespace

namespace {

// What a colour reads back as from the memory display at a depth.
KwColor stored(const KwColor& c, kw_int32 bpp)
{
    // At 16 bits red and blue keep their upper five bits and green its upper six, so 255, 255, 255
    // reads back as 248, 252, 248. At another depth the colour is returned unchanged.
    return bpp == 16 ? KwColor(c.r & 0xF8, c.g & 0xFC, c.b & 0xF8) : c;
}

// The parameter is the colour depth in bits per pixel.
class MainScreenPixels : public ::testing::TestWithParam<kw_int32>
{
};

// Samples single pixels on the edges of three buttons instead of comparing a whole image, so it
// depends on the colour formula and not on the shape of the letters.
TEST_P(MainScreenPixels, TheTabBarAndAMainOptionButtonFollowTheButtonFormula)
{
    const kw_int32 bpp = GetParam();
    TrackerRig rig(320, 240, bpp);
    // Has to come before the first getPixel, since the checks read what painting left in the
    // device.
    rig.screen.paint();
    const KwColor& theme = TrackerConfig::colorThemeMain;

    // "Main" is drawn pressed: its edges are the face halved and quartered.
    const KwRect main = TrackerRig::rectOf(rig.control(3042, 100));
    // The shift is done at full precision and the depth is applied afterwards. A red of 200 is
    // halved to 100, which reads back as 96 at 16 bits.
    EXPECT_EQ(rig.device.getPixel(main.x1, main.y1), stored(KwColor(theme.r >> 1, theme.g >> 1, theme.b >> 1), bpp));
    // The last pixel inside the button, as x2 and y2 are exclusive. The bottom right corner has
    // the quartered face, the top left one the halved face.
    EXPECT_EQ(rig.device.getPixel(main.x2 - 1, main.y2 - 1),
              stored(KwColor(theme.r >> 2, theme.g >> 2, theme.b >> 2), bpp));
    // "Song" is not: light and dark bevels of the theme colour.
    const KwRect song = TrackerRig::rectOf(rig.control(3042, 101));
    // Sampled one pixel in from the left corner. The larger factor gives the light top edge, the
    // smaller one the dark bottom edge in the same column.
    EXPECT_EQ(rig.device.getPixel(song.x1 + 1, song.y1), stored(theme.scaled(87163), bpp));
    EXPECT_EQ(rig.device.getPixel(song.x1 + 1, song.y2 - 1), stored(theme.scaled(20000), bpp));

    // "Zap": the standard face with its bevel and the black frame around it.
    const KwColor& face = KwUIConfig::color(KwUIConfig::ColorButtons);
    // The factors are the ones used for "Song"; only the base colour changes, from the theme to
    // the standard face.
    const KwRect zap = TrackerRig::rectOf(rig.control(3004, 530));
    EXPECT_EQ(rig.device.getPixel(zap.x1 + 1, zap.y1), stored(face.scaled(87163), bpp));
    EXPECT_EQ(rig.device.getPixel(zap.x2 - 1, zap.y1 + 5), stored(face.scaled(20000), bpp));
    // Column x1 - 1 and row y2 lie just outside the button, so this is the frame and not the
    // bevel. Black is the same at both depths and needs no stored().
    EXPECT_EQ(rig.device.getPixel(zap.x1 - 1, zap.y1 + 5), KwColor(0, 0, 0));
    EXPECT_EQ(rig.device.getPixel(zap.x1 + 5, zap.y2), KwColor(0, 0, 0));
    // Its caption is drawn in the button text colour.
    EXPECT_GT(inkCount(rig.device, KwRect(zap.x1 + 2, zap.y1 + 2, zap.x2 - 2, zap.y2 - 2),
                       stored(face.scaled(80000), bpp)),
              0);
}

// The same checks run at both depths; only 16 makes stored() drop bits.
INSTANTIATE_TEST_SUITE_P(Depths, MainScreenPixels, ::testing::Values(32, 16));

} // namespace
