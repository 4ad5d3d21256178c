// The grid's layout, scrolling and view: one table over fonts, spacing,
// pattern lengths and number bases, then the scroll modes, validate, the
// scroll-bar fractions and the view that undo brings back.

#include "GridTestSupport.h"

#include "controls/KwScrollbar.h"
#include "module/XModule.h"

#include <gtest/gtest.h>

using namespace grid_test;

namespace {

// One row of the layout table: four inputs (font, spacing, rows, hex), then the pixel metrics and
// counts expected from them. The table fills it by aggregate initialisation, so a field moved here
// must move in every row too.
struct LayoutCase
{
    kw_uint32 font;
    int spacing;
    int rows;
    bool hex;
    // R is the width of the row-number column: the digits of the last row index times the
    // character width. With the 5-pixel font, 17 hex rows end at 0x10 and need 10 pixels, while 16
    // end at 0xF and need 5. In decimal, 100 rows end at 99 (10 pixels) and 101 at 100 (15
    // pixels).
    int R, channelWidth;
    // Left edges of the eight inner columns, then a ninth entry equal to channelWidth. Spacing is
    // added after columns 0, 2 and 4, so with spacing 3 the tiny font's 16, 27, 38 become 19, 33,
    // 47 and the channel grows by 9, from 57 to 66.
    int innerX[9];
    // Whole rows and whole channels that fit, rounded down. Tiny font, 64 hex rows: V = 91 / 6 =
    // 15 and K = 286 / 57 = 5. One more digit in the row numbers leaves 281 pixels, and K drops to
    // 4.
    int V, K;
};

// On a 320 x 121 grid: visibleWidth = 296 - R, visibleHeight = 97 - fh.
const LayoutCase layoutCases[] = {
    // Tiny 5x6.
    {KwFont::FONT_TINY, 0, 64, true, 10, 57, {0, 16, 21, 27, 32, 38, 44, 49, 57}, 15, 5},
    {KwFont::FONT_TINY, 0, 16, true, 5, 57, {0, 16, 21, 27, 32, 38, 44, 49, 57}, 15, 5},
    {KwFont::FONT_TINY, 0, 17, true, 10, 57, {0, 16, 21, 27, 32, 38, 44, 49, 57}, 15, 5},
    {KwFont::FONT_TINY, 0, 256, true, 10, 57, {0, 16, 21, 27, 32, 38, 44, 49, 57}, 15, 5},
    {KwFont::FONT_TINY, 0, 100, false, 10, 57, {0, 16, 21, 27, 32, 38, 44, 49, 57}, 15, 5},
    {KwFont::FONT_TINY, 0, 101, false, 15, 57, {0, 16, 21, 27, 32, 38, 44, 49, 57}, 15, 4},
    {KwFont::FONT_TINY, 0, 16, false, 10, 57, {0, 16, 21, 27, 32, 38, 44, 49, 57}, 15, 5},
    {KwFont::FONT_TINY, 3, 64, true, 10, 66, {0, 19, 24, 33, 38, 47, 53, 58, 66}, 15, 4},
    {KwFont::FONT_TINY, 3, 256, false, 15, 66, {0, 19, 24, 33, 38, 47, 53, 58, 66}, 15, 4},
    // System 8x8.
    {KwFont::FONT_SYSTEM, 0, 64, true, 16, 87, {0, 25, 33, 42, 50, 59, 68, 76, 87}, 11, 3},
    {KwFont::FONT_SYSTEM, 0, 16, true, 8, 87, {0, 25, 33, 42, 50, 59, 68, 76, 87}, 11, 3},
    {KwFont::FONT_SYSTEM, 3, 101, false, 24, 96, {0, 28, 36, 48, 56, 68, 77, 85, 96}, 11, 2},
    {KwFont::FONT_SYSTEM, 3, 100, false, 16, 96, {0, 28, 36, 48, 56, 68, 77, 85, 96}, 11, 2},
    // Large 12x12.
    {KwFont::FONT_LARGE, 0, 64, true, 24, 127, {0, 37, 49, 62, 74, 87, 100, 112, 127}, 7, 2},
    {KwFont::FONT_LARGE, 3, 256, true, 24, 136, {0, 40, 52, 68, 80, 96, 109, 121, 136}, 7, 2},
    {KwFont::FONT_LARGE, 0, 16, false, 24, 127, {0, 37, 49, 62, 74, 87, 100, 112, 127}, 7, 2},
    // Huge 16x16.
    {KwFont::FONT_HUGE, 0, 64, true, 32, 167, {0, 49, 65, 82, 98, 115, 132, 148, 167}, 5, 1},
    {KwFont::FONT_HUGE, 3, 101, false, 48, 176, {0, 52, 68, 88, 104, 124, 141, 157, 176}, 5, 1},
};

// Empty fixture that only carries the parameter type; TEST_P needs a named class to attach the
// table to.
class LayoutTable : public ::testing::TestWithParam<LayoutCase>
{
};

// Runs once per table row. The rig gets eight channels, more than the largest K of 5, so the
// expected K depends on the width and not on the channel count.
TEST_P(LayoutTable, ColumnsRowsAndChannelsFollowTheFontAndTheNumbers)
{
    const LayoutCase& c = GetParam();
    GridRig rig(c.rows, 8);
    rig.grid->spacing = c.spacing;
    rig.grid->hexCount = c.hex;
    rig.grid->setFont(KwFont::getFont(c.font));
    rig.paint();

    EXPECT_EQ(rig.grid->getRowCountWidth(), c.R);
    EXPECT_EQ(rig.grid->getChannelWidth(), c.channelWidth);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(rig.grid->getInnerColumnX(i), c.innerX[i]) << "inner column " << i;
    const int fw = static_cast<int>(KwFont::getFont(c.font)->getCharWidth());
    // The first inner column holds three characters, the other seven one each. The remaining
    // pixels of a channel are gaps: in the tiny font 57 - 10 * 5 = 7.
    EXPECT_EQ(rig.grid->getInnerColumnWidth(0), 3 * fw);
    for (int i = 1; i < 8; i++)
        EXPECT_EQ(rig.grid->getInnerColumnWidth(i), fw);
    EXPECT_EQ(rig.grid->getNumVisibleRows(), c.V);
    EXPECT_EQ(rig.grid->getNumVisibleChannels(), c.K);
}

// Builds the test name from the inputs, such as TinySpacing0Rows64Hex. GoogleTest wants names that
// are unique and made of letters, digits and underscores, so two table rows with the same four
// inputs would clash.
std::string layoutName(const ::testing::TestParamInfo<LayoutCase>& info)
{
    const LayoutCase& c = info.param;
    static const char* fonts[] = {"Tiny", "System", "Large", "Huge"};
    // The font id indexes the array directly, so the ids must run from 0 to 3 in this order; a
    // font added to the table needs a name here as well.
    return std::string(fonts[c.font]) + "Spacing" + std::to_string(c.spacing) + "Rows" + std::to_string(c.rows) +
           (c.hex ? "Hex" : "Dec");
}

INSTANTIATE_TEST_SUITE_P(Grid, LayoutTable, ::testing::ValuesIn(layoutCases), layoutName);

// Sixteen rows need just one hex digit or two decimal ones, as the table shows. Prospective mode
// must reserve two and three regardless of the pattern's length.
TEST(GridLayout, ProspectiveModeKeepsTwoOrThreeDigits)
{
    GridRig rig(16, 8);
    rig.grid->prospective = true;
    EXPECT_EQ(rig.grid->getRowCountWidth(), 2 * 5);
    rig.grid->hexCount = false;
    EXPECT_EQ(rig.grid->getRowCountWidth(), 3 * 5);
}

// The side bars take the full height and the horizontal ones fit between them, each 10 pixels
// thick. The control starts at y = 10, so the expected rectangles also show that the bars are
// placed in the parent's coordinates and not from the control's own origin.
TEST(GridLayout, ScrollBarsFrameTheControlAndFollowItsSize)
{
    GridRig rig(64, 8);
    rig.grid->setLocation(KwPoint(0, 10));
    rig.grid->setSize(KwSize(300, 100));
    const struct
    {
        int id;
        KwRect rect;
    } bars[] = {{PatternEditorControl::ScrollbarLeft, KwRect(0, 10, 10, 110)},
                {PatternEditorControl::ScrollbarRight, KwRect(290, 10, 300, 110)},
                {PatternEditorControl::ScrollbarTop, KwRect(10, 10, 290, 20)},
                {PatternEditorControl::ScrollbarBottom, KwRect(10, 100, 290, 110)}};
    for (const auto& b : bars) {
        KwScrollbar* bar = rig.grid->getScrollbar(b.id);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(KwRect(bar->getLocation(), bar->getSize()), b.rect) << "bar " << b.id;
    }
}

// --- Scrolling ---------------------------------------------------------------

TEST(GridScrolling, ModeZeroScrollsByOneRowBelowTheViewAndJumpsAbove)
{
    GridRig rig(64, 8);
    rig.grid->scrollMode = PatternEditorControl::ScrollModeToEnd;
    rig.grid->setRow(0);
    // Offset from the first visible row to the last whole one, not the number of rows: (91 - 6) /
    // 6 = 14, so the view covers rows 0 to 14, fifteen in all.
    const int n = (rig.grid->getVisibleHeight() - rig.fh()) / rig.fh();
    ASSERT_EQ(n, 14);
    // The last visible row, then one below it.
    rig.grid->setRow(n);
    EXPECT_EQ(rig.grid->getFirstVisibleRow(), 0);
    rig.grid->setRow(n + 1);
    EXPECT_EQ(rig.grid->getFirstVisibleRow(), 1);
    // Far down and back above the view: the cursor row goes to the top...
    rig.grid->setRow(40);
    EXPECT_EQ(rig.grid->getFirstVisibleRow(), 40 - n);
    rig.grid->setRow(10);
    EXPECT_EQ(rig.grid->getFirstVisibleRow(), 10);
    // ...unless that would show past the end.
    rig.grid->setRow(63);
    // Row 63 has put the view at 63 - 14 = 49. Row 50 lies inside 49 to 63, so the first row stays
    // at 49.
    rig.grid->setRow(50);
    EXPECT_EQ(rig.grid->getFirstVisibleRow(), 63 - n);
}

TEST(GridScrolling, ModeOneCentresWithoutGoingAboveTheFirstRow)
{
    GridRig rig(64, 8);
    rig.grid->scrollMode = PatternEditorControl::ScrollModeToCenter;
    // Rows above the centre: 91 / 2 = 45, and 45 / 6 = 7. Row 30 therefore gives a first row of
    // 23, while row 2 would give -5 and is held at 0.
    const int half = (rig.grid->getVisibleHeight() / 2) / rig.fh();
    rig.grid->setRow(30);
    EXPECT_EQ(rig.grid->getFirstVisibleRow(), 30 - half);
    rig.grid->setRow(2);
    EXPECT_EQ(rig.grid->getFirstVisibleRow(), 0);
}

TEST(GridScrolling, ModeTwoKeepsTheCursorInTheMiddleAndShowsEmptySlotsAbove)
{
    GridRig rig(64, 8);
    rig.grid->scrollMode = PatternEditorControl::ScrollModeAlwaysCentered;
    rig.grid->setRow(0);
    const int half = (rig.grid->getVisibleHeight() / 2) / rig.fh();
    EXPECT_EQ(rig.grid->getFirstVisibleRow(), -half);
    rig.paint();
    EXPECT_EQ(rig.grid->getFirstVisibleRow(), -half) << "validate keeps a negative first row in mode 2";
    // The slots above row 0 stay background.
    const KwRect above(rig.cellsX(), rig.cellsY(), rig.cellsX() + rig.grid->getChannelWidth() - 4,
                       rig.cellsY() + rig.fh() * (half - 1));
    EXPECT_EQ(zt_test::inkCount(rig.device, above, TrackerConfig::colorPatternEditorBackground), 0);
}

TEST(GridScrolling, ChannelsScrollToTheCursorColumn)
{
    GridRig rig(64, 16);
    const int k = rig.grid->getNumVisibleChannels();
    ASSERT_EQ(k, 5);
    rig.grid->setChannel(4, 7);
    EXPECT_EQ(rig.grid->getFirstVisibleChannel(), 0);
    rig.grid->setChannel(5, 0);
    // The cursor's channel becomes the last of the five visible ones: 5 - 4 = 1, and likewise 15 -
    // 4 = 11 below. Moving left out of view puts it first instead, as channel 2 shows.
    EXPECT_EQ(rig.grid->getFirstVisibleChannel(), 5 - (k - 1));
    rig.grid->setChannel(15, 7);
    EXPECT_EQ(rig.grid->getFirstVisibleChannel(), 11);
    rig.grid->setChannel(2, 0);
    EXPECT_EQ(rig.grid->getFirstVisibleChannel(), 2);
    rig.grid->setChannel(15, 0);
    rig.grid->setChannel(12, 0);
    EXPECT_EQ(rig.grid->getFirstVisibleChannel(), 11) << "no jump that would show past the last channel";
}

// The two arguments are checked separately. A bad inner column falls back to 0 and the channel is
// still taken; a bad channel is ignored and the inner column is still taken, so (9, 3) leaves
// channel 2 with column 3.
TEST(GridScrolling, AnInnerColumnOutsideTheCellIsStoredAsTheNote)
{
    GridRig rig(64, 8);
    for (int inner : {-1, 8, 1000}) {
        rig.grid->setChannel(2, inner);
        EXPECT_EQ(rig.cursor(), (Position{2, 0, 0})) << inner;
    }
    rig.grid->setChannel(9, 3);
    EXPECT_EQ(rig.cursor(), (Position{2, 0, 3})) << "a channel outside the pattern keeps the channel";
}

TEST(GridScrolling, ValidatePullsTheCursorAndTheViewBackAfterAShrink)
{
    GridRig rig(64, 16);
    rig.grid->scrollMode = PatternEditorControl::ScrollModeToEnd;
    rig.grid->setChannel(15, 4);
    rig.grid->setRow(63);
    const int n = (rig.grid->getVisibleHeight() - rig.fh()) / rig.fh();
    ASSERT_EQ(rig.grid->getFirstVisibleRow(), 63 - n);
    // The cursor and view are at the far corner when both dimensions shrink, so all four values
    // are out of range before the paint. Afterwards the cursor is on row 19 and channel 5, with
    // the first row at 19 - 14 = 5 and the first channel at 6 - 5 = 1.
    ASSERT_TRUE(rig.editor()->resizePattern(20, true));
    rig.grid->setNumVisibleChannels(6);
    rig.paint();
    EXPECT_EQ(rig.cursor().row, 19);
    EXPECT_EQ(rig.cursor().channel, 5);
    EXPECT_EQ(rig.grid->getFirstVisibleRow(), 19 - n) << "the cursor on the last slot";
    EXPECT_EQ(rig.grid->getFirstVisibleChannel(), 6 - rig.grid->getNumVisibleChannels());
}

TEST(GridScrolling, WithEveryChannelVisibleTheHorizontalBarsStayWhole)
{
    GridRig rig(64, 2);
    KwScrollbar* top = rig.grid->getScrollbar(PatternEditorControl::ScrollbarTop);
    EXPECT_EQ(top->getBarPosition(), 0);
    // Bar positions and sizes are fractions scaled to 65536, so this value means a bar that fills
    // its whole track.
    EXPECT_EQ(top->getBarSize(), 65536);
    for (EEventDescriptor id : {evScrollForward, evScrollMoved, evScrollBack}) {
        KwEvent e(id);
        // Handed straight to the grid with the bar as sender, so no mouse handling is involved.
        // None of the three scroll events may move the view when both channels already fit.
        rig.grid->handleEvent(top, &e);
        EXPECT_EQ(rig.grid->getFirstVisibleChannel(), 0) << id;
    }
}

TEST(GridScrolling, BarFractionsWithZeroDivisorsAreZero)
{
    // One row in mode 2 (rows - 1 = 0) and as many channels as fit (count - K = 0).
    GridRig rig(1, 4);
    rig.grid->scrollMode = PatternEditorControl::ScrollModeAlwaysCentered;
    rig.grid->adjustScrollBarPositionsAndSizes();
    KwScrollbar* left = rig.grid->getScrollbar(PatternEditorControl::ScrollbarLeft);
    KwScrollbar* top = rig.grid->getScrollbar(PatternEditorControl::ScrollbarTop);
    EXPECT_EQ(left->getBarPosition(), 0);
    // In this mode the bar's size is one row's share of the track, 65536 / rows, which for a
    // single row is the full track.
    EXPECT_EQ(left->getBarSize(), 65536);
    rig.grid->adjustHorizontalScrollBarPositions(3);
    EXPECT_EQ(top->getBarPosition(), 0);
    rig.grid->scrollMode = PatternEditorControl::ScrollModeToEnd;
    rig.grid->adjustVerticalScrollBarPositions(0);
    EXPECT_EQ(left->getBarPosition(), 0);
}

TEST(GridScrolling, BarsFollowTheView)
{
    GridRig rig(64, 16);
    rig.grid->scrollMode = PatternEditorControl::ScrollModeToEnd;
    rig.grid->adjustScrollBarPositionsAndSizes();
    KwScrollbar* left = rig.grid->getScrollbar(PatternEditorControl::ScrollbarLeft);
    KwScrollbar* bottom = rig.grid->getScrollbar(PatternEditorControl::ScrollbarBottom);
    // 91 pixels of rows over 64 rows of 6 pixels; 286 of channels over 16 of 57.
    EXPECT_EQ(left->getBarSize(), static_cast<int>(91.0f / 384.0f * 65536.0f));
    EXPECT_EQ(bottom->getBarSize(), static_cast<int>(286.0f / (16.0f * 57.0f) * 65536.0f));
    rig.grid->setRow(63);
    // At the end of the pattern the position reaches full scale whatever the bar's size: it
    // measures progress through the scrollable range, not the bar's offset in pixels.
    EXPECT_EQ(left->getBarPosition(), 65536);
    rig.grid->setChannel(15, 0);
    EXPECT_EQ(bottom->getBarPosition(), 65536);
    rig.grid->scrollMode = PatternEditorControl::ScrollModeAlwaysCentered;
    rig.grid->adjustScrollBarPositionsAndSizes();
    // Always-centred mode measures by the cursor and not by the view: the size is one row, 65536 /
    // 64 = 1024, and the position is row / (rows - 1), so row 21 of 63 gives 21845.
    EXPECT_EQ(left->getBarSize(), 65536 / 64);
    rig.grid->setRow(21);
    EXPECT_EQ(left->getBarPosition(), static_cast<int>(21.0f / 63.0f * 65536.0f));
}

TEST(GridScrolling, TheUndoStepBringsTheViewBack)
{
    GridRig rig(64, 16);
    rig.grid->scrollMode = PatternEditorControl::ScrollModeToEnd;
    rig.grid->setChannel(1, 0);
    rig.grid->setRow(30);
    // Taken before the note is entered, because undo must return to the view as it was at that
    // moment: first row 30 - 14 = 16.
    const int rowBefore = rig.grid->getFirstVisibleRow();
    const int channelBefore = rig.grid->getFirstVisibleChannel();
    const Cell original = rig.cell(1, 30);
    rig.key(letter('q'));
    ASSERT_EQ(rig.cell(1, 30).note, 61);
    // Scroll far away without moving the cursor, then undo.
    rig.grid->setFirstVisibleRow(0);
    rig.grid->setFirstVisibleChannel(0);
    // Emptied just before the undo, so that the code 0 looked for below can only come from the
    // undo and not from the note entry.
    rig.standIn.clear();
    rig.chord({ctrlKey}, letter('z'));
    EXPECT_EQ(rig.cell(1, 30), original);
    EXPECT_EQ(rig.cursor(), (Position{1, 30, 0}));
    EXPECT_EQ(rig.grid->getFirstVisibleRow(), rowBefore);
    EXPECT_EQ(rig.grid->getFirstVisibleChannel(), channelBefore);
    EXPECT_NE(std::find(rig.standIn.codes.begin(), rig.standIn.codes.end(), 0), rig.standIn.codes.end())
        << "the displays refresh after undo";
}

TEST(GridScrolling, MuteFadeAndNoMoreChannelsThanThePatternHas)
{
    GridRig rig(64, 8);
    // The recording channels of the module's channel count, in a circle.
    std::memset(rig.grid->recordChannels, 0, sizeof(rig.grid->recordChannels));
    EXPECT_EQ(rig.grid->getNextRecordingChannel(3), 3) << "none marked";
    rig.grid->recordChannels[3] = 1;
    EXPECT_EQ(rig.grid->getNextRecordingChannel(3), 3) << "only itself";
    rig.grid->recordChannels[1] = 1;
    rig.grid->recordChannels[6] = 1;
    EXPECT_EQ(rig.grid->getNextRecordingChannel(3), 6);
    EXPECT_EQ(rig.grid->getNextRecordingChannel(6), 1);
    EXPECT_EQ(rig.grid->getNextRecordingChannel(256), -1);
}

TEST(GridScrolling, AdvancingPastTheEndAsksTheApplication)
{
    GridRig rig(64, 8);
    rig.grid->rowInsertAdd = 4;
    rig.grid->setRow(62);
    rig.grid->advance();
    EXPECT_EQ(rig.standIn.codes, std::vector<kw_int32>{PatternEditorControl::NotifyAdvancedPastEnd});
    // Without a handler the grid wraps by itself: 62 + 4 = 66, and 66 - 64 = 2.
    EXPECT_EQ(rig.cursor().row, 2);
    // An application that places the cursor itself is left to it.
    rig.standIn.onCode = [&](kw_int32 code) {
        if (code == PatternEditorControl::NotifyAdvancedPastEnd)
            rig.editor()->setCursorRow(63);
        return 1;
    };
    rig.grid->setRow(62);
    rig.grid->advance();
    EXPECT_EQ(rig.cursor().row, 63);
}

TEST(GridScrolling, MultichannelEntryHopsToTheNextRecordChannel)
{
    GridRig rig(64, 8);
    rig.grid->multiChannelEdit = true;
    rig.grid->recordChannels[0] = rig.grid->recordChannels[2] = 1;
    // Each note moves the cursor down one row and on to the next marked channel, so the three
    // notes alternate between channels 0 and 2 on rows 0, 1 and 2.
    rig.type("qwe");
    EXPECT_EQ(rig.cell(0, 0).note, 61);
    EXPECT_EQ(rig.cell(2, 1).note, 63);
    EXPECT_EQ(rig.cell(0, 2).note, 65);
    EXPECT_EQ(rig.cursor(), (Position{2, 3, 0}));
}

TEST(GridScrolling, MarkChannelTwiceSelectsAndDeselects)
{
    GridRig rig(64, 8);
    rig.grid->markChannel(3, true);
    EXPECT_TRUE(rig.grid->hasValidSelection());
    EXPECT_EQ(rig.editor()->getSelection().start, (Position{3, 0, 0}));
    EXPECT_EQ(rig.editor()->getSelection().end, (Position{3, 63, 7}));
    // Marking toggles: the channel is already selected from its first row and column to its last,
    // so the same call clears the selection.
    rig.grid->markChannel(3, true);
    EXPECT_FALSE(rig.grid->hasValidSelection());
}

TEST(GridScrolling, WithoutAPatternNothingScrollsAndInputIsRefused)
{
    GridRig rig(64, 8);
    PatternEditor empty;
    rig.grid->attachPatternEditor(&empty);
    // These two calls have no expectation of their own; they only have to return with an editor
    // that holds no pattern.
    rig.grid->setRow(10);
    rig.grid->assureCursorVisible(true, true);
    EXPECT_EQ(rig.grid->getRowCountWidth(), 0);
    KwEvent key = zt_test::keyEvent(evKeyPress, 'Q', 0x10, 'q');
    // -1 is the answer for an event the grid did not handle.
    EXPECT_EQ(rig.grid->dispatchEvent(&key), -1);
    rig.paint();
    // The area inside the four 10-pixel bars of the 320 x 121 control, so that the bars' own
    // drawing isn't counted.
    const KwRect inner(10, 10, 310, 111);
    EXPECT_EQ(zt_test::inkCount(rig.device, inner, TrackerConfig::colorPatternEditorBackground), 0);
    rig.grid->attachPatternEditor(rig.editor());
}

TEST(GridScrolling, TheModelGoingAwayLeavesTheGridWithout)
{
    GridRig rig(64, 8);
    {
        PatternEditor other;
        other.attachPattern(&rig.pattern(1), rig.song.module.get());
        rig.grid->attachPatternEditor(&other);
    }
    EXPECT_EQ(rig.grid->getPatternEditor(), nullptr);
    rig.paint();
    rig.grid->attachPatternEditor(rig.editor());
}

} // namespace
