/*
 * Checks a scrollbar through what it paints, what it reports and the position it holds. BarRig
 * places a bar on the test screen; barRows() finds the painted bar by brightness, and
 * scrollEvents() picks the scroll events out of the listener's record. Sizes and positions are
 * fractions of 65536: the size is a share of the track, the position a share of the travel, which
 * is the track minus the bar. With the default length of 100 the arrows take 10 pixels at either
 * end, leaving a track of 80 rows from 60 to 139.
 */
#include "controls/KwScrollbar.h"
#include "support/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace zt_test;

namespace {

// Reaches the track button, which only the bar's own dispatch hands on.
class ProbeScrollbar : public KwScrollbar
{
public:
    using KwScrollbar::KwScrollbar;
    KwButton* track() const { return backgroundButton; }
};

// The bar's corner is at (100, 50), so a default vertical bar covers columns 100 to 109 and rows
// 50 to 149. The coordinates in the tests are screen pixels that rest on this.
struct BarRig : ScreenRig
{
    explicit BarRig(bool horizontal = false, int length = 100) : input(screen)
    {
        bar = new ProbeScrollbar(7, &screen, &listener, KwPoint(100, 50), length, horizontal);
        screen.addControl(bar);
    }

    std::vector<EEventDescriptor> scrollEvents() const
    {
        std::vector<EEventDescriptor> v;
        // The filter compares enum values, so it needs the scroll events to lie together from
        // evScrollMoved to evScrollForward. It does not look at the sender.
        for (EEventDescriptor id : listener.ids())
            if (id >= evScrollMoved && id <= evScrollForward)
                v.push_back(id);
        return v;
    }

    // First and last row of the bar along column x + 1 within the track
    // (the track is dark, the bar's face and bevel, pressed or not, are brighter).
    std::pair<int, int> barRows(int from = 60, int to = 140)
    {
        // The repaint comes first so that the pixels show the latest size and position. If no
        // bright row is found the result is {-1, -1}; the end row is not included in the search.
        screen.paint(true, true);
        int first = -1, last = -1;
        for (int y = from; y < to; y++)
            if (device.getPixel(101, y).r > 40) {
                if (first < 0)
                    first = y;
                last = y;
            }
        return {first, last};
    }

    RecordingListener listener;
    PlatformInput input;
    ProbeScrollbar* bar;
};

const KwColor black(0, 0, 0);

// Ends every line with a newline, the form in which picture() returns the pixels it read.
std::string rows(std::initializer_list<const char*> lines)
{
    std::string s;
    for (const char* l : lines)
        s += std::string(l) + "\n";
    return s;
}

const std::string upArrow = rows({"..........", "..........", "..........", "....#.....", "...###....",
                                  "..#####...", ".#######..", "..........", "..........", ".........."});
// The same triangle as upArrow, moved one pixel right and one down.
const std::string upArrowPressed = rows({"..........", "..........", "..........", "..........", ".....#....",
                                         "....###...", "...#####..", "..#######.", "..........", ".........."});
const std::string downArrow = rows({"..........", "..........", "..........", ".#######..", "..#####...",
                                    "...###....", "....#.....", "..........", "..........", ".........."});
const std::string leftArrow = rows({"..........", "......#...", ".....##...", "....###...", "...####...",
                                    "....###...", ".....##...", "......#...", "..........", ".........."});
const std::string rightArrow = rows({"..........", "...#......", "...##.....", "...###....", "...####...",
                                     "...###....", "...##.....", "...#......", "..........", ".........."});

} // namespace

TEST(KwScrollbar, BarLengthAndPlaceFollowSizeAndPosition)
{
    BarRig rig;
    rig.bar->setBarSize(32768);
    EXPECT_EQ(rig.barRows(), std::make_pair(60, 99)); // 80 x 32768 >> 16 = 40 rows
    rig.bar->setBarPosition(32768);
    // The travel is 80 - 40 = 40 rows, and half of it moves the bar from row 60 to row 80.
    EXPECT_EQ(rig.barRows(), std::make_pair(80, 119));
    rig.bar->setBarPosition(65536);
    EXPECT_EQ(rig.barRows(), std::make_pair(100, 139));
    EXPECT_EQ(rig.bar->getBarPosition(), 65536);

    // Out-of-range values are clamped; a tiny bar keeps the button minimum.
    rig.bar->setBarPosition(-5);
    rig.bar->setBarSize(2000);
    EXPECT_EQ(rig.bar->getBarPosition(), 0);
    // 80 x 2000 >> 16 gives 2 rows, which the minimum raises to 8: rows 60 to 67.
    EXPECT_EQ(rig.barRows(), std::make_pair(60, 67));
    rig.bar->setBarSize(70000);
    EXPECT_EQ(rig.bar->getBarSize(), 65536);
}

TEST(KwScrollbar, ArrowsAreBlackTrianglesThatShiftWhilePressed)
{
    BarRig rig;
    rig.screen.paint();
    EXPECT_EQ(picture(rig.device, KwRect(100, 50, 110, 60), black), upArrow);
    EXPECT_EQ(picture(rig.device, KwRect(100, 140, 110, 150), black), downArrow);
    rig.input.leftDown(104, 54);
    // There is no paint() call between the press and this picture, so the press and the release
    // have to bring the arrow up to date on screen themselves.
    EXPECT_EQ(picture(rig.device, KwRect(100, 50, 110, 60), black), upArrowPressed);
    rig.input.leftUp(104, 54);
    EXPECT_EQ(picture(rig.device, KwRect(100, 50, 110, 60), black), upArrow);

    BarRig flat(true);
    flat.screen.paint();
    EXPECT_EQ(picture(flat.device, KwRect(100, 50, 110, 60), black), leftArrow);
    // The horizontal bar is 100 wide from x = 100, so its second arrow covers columns 190 to 199.
    EXPECT_EQ(picture(flat.device, KwRect(190, 50, 200, 60), black), rightArrow);
}

TEST(KwScrollbar, ArrowStepsOnceOnReleaseAndRepeatsWhileHeld)
{
    BarRig rig;
    // Row 145 lies in the lower arrow, which covers rows 140 to 149.
    click(rig.input, 105, 145);
    EXPECT_EQ(rig.scrollEvents(), (std::vector<EEventDescriptor>{evScrollForward}));

    rig.listener.events.clear();
    rig.input.leftDown(105, 55);
    // Repeating starts only after 25 ticks; from then on each tick gives one step, so 3 more ticks
    // give 3 events. The release adds the fourth.
    rig.input.ticks(25);
    EXPECT_TRUE(rig.scrollEvents().empty());
    rig.input.ticks(3);
    EXPECT_EQ(rig.scrollEvents().size(), 3u);
    // Released off the arrow, it still steps.
    rig.input.move(150, 200);
    rig.input.leftUp(150, 200);
    EXPECT_EQ(rig.scrollEvents(), std::vector<EEventDescriptor>(4, evScrollBack));
    for (const RecordedEvent& e : rig.listener.events)
        EXPECT_EQ(e.sender, rig.bar);
}

TEST(KwScrollbar, TrackPressPagesByOneBarLength)
{
    BarRig rig;
    rig.bar->setBarSize(16384); // track 80, bar 20
    // The bar covers rows 60 to 79, so row 120 is track below it and pages forward, while row 61
    // in the second click lies above the moved bar and pages back.
    click(rig.input, 105, 120);
    EXPECT_EQ(rig.bar->getBarPosition(), 21845); // 16384 x 80 / 60
    EXPECT_EQ(rig.scrollEvents(), (std::vector<EEventDescriptor>{evScrollMoved}));
    click(rig.input, 105, 61);
    EXPECT_EQ(rig.bar->getBarPosition(), 0);

    // Held on the track it pages once per repeat until the bar reaches the
    // pointer, then the bar is grabbed and follows it.
    rig.listener.events.clear();
    // From position 0 the bar's 20 rows must reach row 135, which happens only near the end of the
    // travel, at 3 x 21845 = 65535. The steps are truncated, so the position stops one short of
    // 65536. The ticks left over after that add no events, as the count below shows.
    rig.input.leftDown(105, 135);
    rig.input.ticks(30);
    // Two pages (to 65535), then the bar under the pointer is grabbed.
    EXPECT_EQ(rig.bar->getBarPosition(), 65535);
    EXPECT_EQ(rig.scrollEvents(), std::vector<EEventDescriptor>(3, evScrollMoved));
    rig.input.move(105, 90);
    EXPECT_LT(rig.bar->getBarPosition(), 65536);
    rig.input.leftUp(105, 90);
}

TEST(KwScrollbar, DraggedBarKeepsTheGrabbedPointUnderThePointer)
{
    BarRig rig;
    rig.bar->setBarSize(32768); // bar 40, travel 40
    rig.input.leftDown(105, 65);
    // The pointer moves 20 rows over a travel of 40, so the position becomes half of 65536. Where
    // inside the bar it was grabbed does not matter, only the distance moved.
    rig.input.move(105, 85);
    EXPECT_EQ(rig.bar->getBarPosition(), 32768);
    EXPECT_EQ(rig.barRows(), std::make_pair(80, 119));
    // Far outside the bar the drag goes on and the position is held at the limits. Three moves
    // give three events; the press and the release give none.
    rig.input.move(105, 400);
    EXPECT_EQ(rig.bar->getBarPosition(), 65536);
    rig.input.move(105, -50);
    EXPECT_EQ(rig.bar->getBarPosition(), 0);
    rig.input.leftUp(105, -50);
    EXPECT_EQ(rig.scrollEvents(), std::vector<EEventDescriptor>(3, evScrollMoved));
}

TEST(KwScrollbar, SecondButtonKeepsTheBarGrabbedUntilItIsReleased)
{
    BarRig rig;
    rig.bar->setBarSize(32768);
    rig.input.rightDown(105, 65);
    rig.input.leftDown(105, 65);
    rig.input.leftUp(105, 65);
    // The left button is up again, but the right one is still down, so the bar must go on
    // following. Ending the drag at the first release would leave the position at 0 here.
    rig.input.move(105, 85);
    EXPECT_EQ(rig.bar->getBarPosition(), 32768);
    rig.input.rightUp(105, 85);
    // With no button down the pointer moves freely and the position stays.
    rig.input.move(105, 60);
    EXPECT_EQ(rig.bar->getBarPosition(), 32768);
}

TEST(KwScrollbar, FullBarHasNothingToPageOrDrag)
{
    BarRig rig;
    rig.bar->setBarSize(65536);
    rig.bar->setBarPosition(0);
    // A page step, as the track hands it on, finds no travel: no change, no event.
    KwEvent press = pointEvent(evLeftDown, 105, 139);
    // The event goes straight to the bar's handler in the track's name, because a full bar covers
    // the track and a real press would land on the bar. Travel is 80 - 80 = 0, so the page step
    // must not divide by it.
    rig.bar->handleEvent(rig.bar->track(), &press);
    EXPECT_EQ(rig.bar->getBarPosition(), 0);
    EXPECT_TRUE(rig.scrollEvents().empty());

    rig.input.leftDown(105, 70);
    rig.input.move(105, 130);
    EXPECT_EQ(rig.bar->getBarPosition(), 0);
    rig.input.leftUp(105, 130);
}

TEST(KwScrollbar, SizeAndLocationChanges)
{
    BarRig rig;
    rig.bar->setBarSize(32768);
    // Length 60 leaves a track of 40 rows, 60 to 99, which the bar's old 40 pixels fill exactly.
    // Sizing it again gives 40 x 32768 >> 16 = 20 rows.
    rig.bar->setSize(60u);
    EXPECT_EQ(rig.bar->getSize(), KwSize(10, 60));
    // The bar keeps its pixels until it is sized again.
    EXPECT_EQ(rig.barRows(60, 100), std::make_pair(60, 99));
    EXPECT_EQ(picture(rig.device, KwRect(100, 100, 110, 110), black), downArrow);
    rig.bar->setBarSize(32768);
    EXPECT_EQ(rig.barRows(60, 100), std::make_pair(60, 79));

    // A move rebuilds the parts with the length given at construction.
    rig.bar->setLocation(KwPoint(100, 40));
    rig.screen.paint(true, true);
    // The arrow is back at 40 + 100 - 10 = 130; with the length of 60 set above it would be at row
    // 90.
    EXPECT_EQ(picture(rig.device, KwRect(100, 130, 110, 140), black), downArrow);
}
