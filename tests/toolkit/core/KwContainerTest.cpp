/*
 * Checks how a container routes pointer, key, focus and timer events to its children, and how
 * controls hit-test, draw bevels, move and paint. Most tests build a Tree: one container on an
 * in-memory display with two recording children, which write to a shared log, so the order of
 * events across controls can be compared as well as each child's own list. Events go in through
 * the screen, or straight into the container where only its own focus handling is wanted. Tests
 * clear the log after set-up steps, because focus changes are written to it too.
 */
#include "controls/KwButton.h"
#include "core/KwContainer.h"
#include "core/KwUIConfig.h"
#include "support/KwTestSupport.h"

#include <gtest/gtest.h>

using namespace zt_test;

namespace {

typedef std::pair<std::string, EEventDescriptor> Entry;

// A covers x 10 to 49 and B x 60 to 99, both y 10 to 29. So (20, 15) lands on A and (70, 15) on B,
// and the tests rely on these two points.
struct Tree : ScreenRig
{
    Tree()
    {
        // The box and its children are handed to the screen's tree; the fixture does not delete
        // them.
        box = new KwContainer(3000, &screen, nullptr, KwPoint(0, 0), KwSize(200, 100));
        screen.addControl(box);
        a = add(1, "A", KwPoint(10, 10));
        b = add(2, "B", KwPoint(60, 10));
    }

    RecordingControl* add(int id, const char* name, const KwPoint& at)
    {
        RecordingControl* c = new RecordingControl(id, &screen, at, KwSize(40, 20), &log, name);
        box->addControl(c);
        return c;
    }

    void raise(EEventDescriptor id, int x, int y)
    {
        KwEvent e = pointEvent(id, x, y);
        screen.raiseEvent(&e);
    }

    EventLog log;
    KwContainer* box;
    RecordingControl* a;
    RecordingControl* b;
};

} // namespace

TEST(KwControl, HitEdgesAndVisibilityChain)
{
    Tree t;
    // The right and bottom edges are exclusive: 10 + 40 = 50 and 10 + 20 = 30 are already outside,
    // while 49 and 29 are the last coordinates inside.
    EXPECT_TRUE(t.a->hit(KwPoint(10, 10)));
    EXPECT_TRUE(t.a->hit(KwPoint(49, 29)));
    EXPECT_FALSE(t.a->hit(KwPoint(50, 10)));
    EXPECT_FALSE(t.a->hit(KwPoint(10, 30)));
    // Hiding the box changes what the child reports as its visibility, but hit does not ask the
    // parents and still succeeds. Only the child's own flag, set further down, makes it fail.
    t.box->hide(true);
    EXPECT_TRUE(t.a->hit(KwPoint(10, 10)));
    EXPECT_FALSE(t.a->isVisible());
    EXPECT_TRUE(t.a->isHidden());
    t.box->hide(false);
    t.a->hide(true);
    EXPECT_TRUE(t.a->isHidden());
    EXPECT_FALSE(t.a->hit(KwPoint(10, 10)));
    // The point becomes relative to B's corner at (60, 10): 15 - 60 = -45 and 12 - 10 = 2. Points
    // left of or above the control come out negative.
    KwPoint p(15, 12);
    t.b->translateCoordinates(p);
    EXPECT_EQ(p, KwPoint(-45, 2));
}

TEST(KwControl, BordersAreSunkenBevels)
{
    ScreenRig rig;
    RecordingControl c(1, &rig.screen, KwPoint(10, 10), KwSize(8, 6), nullptr, "c");
    KwGraphicsAbstract* g = rig.device.open();
    // The border is drawn outside a screen paint, so the test opens the device and sets the
    // drawing rectangle itself, and has to close the device when it is done.
    g->setRect(KwRect(0, 0, 320, 240));
    g->validateRect();
    c.drawBorder(g, KwColor(192, 192, 192));
    // The control ends at x 17 and y 15. Its top and left edges get half the base colour, 192 / 2
    // = 96, and its bottom and right edges a lighter shade: 120 gives 159.
    EXPECT_EQ(rig.device.getPixel(12, 10), KwColor(96, 96, 96));
    EXPECT_EQ(rig.device.getPixel(10, 13), KwColor(96, 96, 96));
    EXPECT_EQ(rig.device.getPixel(12, 15), KwColor(255, 255, 255));
    EXPECT_EQ(rig.device.getPixel(17, 13), KwColor(255, 255, 255));
    c.drawBorder(g, KwColor(120, 120, 120));
    EXPECT_EQ(rig.device.getPixel(12, 10), KwColor(60, 60, 60));
    EXPECT_EQ(rig.device.getPixel(12, 15), KwColor(159, 159, 159));

    RecordingControl t(1, &rig.screen, KwPoint(40, 40), KwSize(10, 10), nullptr, "t");
    t.drawThickBorder(g, KwColor(120, 120, 120));
    // The probes find the plain base colour on the outermost ring and the dark and light bevel one
    // pixel further in. The middle stays black.
    EXPECT_EQ(rig.device.getPixel(45, 40), KwColor(120, 120, 120));
    EXPECT_EQ(rig.device.getPixel(49, 45), KwColor(120, 120, 120));
    EXPECT_EQ(rig.device.getPixel(45, 41), KwColor(60, 60, 60));
    EXPECT_EQ(rig.device.getPixel(41, 45), KwColor(60, 60, 60));
    EXPECT_EQ(rig.device.getPixel(45, 48), KwColor(159, 159, 159));
    EXPECT_EQ(rig.device.getPixel(48, 45), KwColor(159, 159, 159));
    EXPECT_EQ(rig.device.getPixel(45, 45), KwColor(0, 0, 0));
    rig.device.close();

    RecordingListener l;
    RecordingControl n(1, &rig.screen, KwPoint(0, 0), KwSize(1, 1), nullptr, "n");
    n.notifyChanges(); // no listener: nothing
    n.setEventListener(&l);
    n.notifyChanges();
    EXPECT_EQ(l.ids(), (std::vector<EEventDescriptor>{evChangesNotified}));
}

TEST(KwContainer, CaptureKeepsThePressedChild)
{
    Tree t;
    // The press makes A the caught control, so A also gets the drag over B, the drag outside the
    // box at (300, 200) and the release over B. That release ends the capture.
    t.raise(evLeftDown, 20, 15);
    t.raise(evLeftDrag, 70, 15);
    t.raise(evLeftDrag, 300, 200);
    t.raise(evLeftUp, 70, 15);
    EXPECT_EQ(t.a->received, (std::vector<EEventDescriptor>{evLeftDown, evLeftDrag, evLeftDrag, evLeftUp}));
    EXPECT_TRUE(t.b->received.empty());
    EXPECT_EQ(t.box->getCaughtControl(), nullptr);

    // A second button raises the count; the capture ends after both releases.
    t.raise(evLeftDown, 20, 15);
    // The right press lies over B but counts towards A's capture. The count goes 1, 2, 1, 0 over
    // the two presses and two releases, and B hears of none of them.
    t.raise(evRightDown, 70, 15);
    EXPECT_EQ(t.box->getCaughtCount(), 2);
    t.raise(evLeftUp, 70, 15);
    EXPECT_EQ(t.box->getCaughtControl(), t.a);
    t.raise(evRightUp, 70, 15);
    EXPECT_EQ(t.box->getCaughtControl(), nullptr);
    EXPECT_TRUE(t.b->received.empty());
}

TEST(KwContainer, ReleaseGivesFocusToControlsThatTakeIt)
{
    Tree t;
    t.b->acceptsFocus = true;
    t.screen.setFocus(t.a, true); // a does not take focus by itself, but can be given it
    t.log.clear();
    t.raise(evLeftDown, 70, 15);
    t.raise(evLeftUp, 70, 15);
    // Focus moves on the release, not on the press: B has its evLeftDown first, then A loses focus
    // before B gains it, and evLeftUp comes last.
    EXPECT_EQ(t.log, (EventLog{{"B", evLeftDown}, {"A", evFocusOut}, {"B", evFocusIn}, {"B", evLeftUp}}));
    EXPECT_EQ(t.screen.getFocusedControl(), t.b);

    // A control that does not take focus leaves it where it was.
    t.log.clear();
    t.raise(evLeftDown, 20, 15);
    t.raise(evLeftUp, 20, 15);
    EXPECT_EQ(t.screen.getFocusedControl(), t.b);
}

TEST(KwContainer, EnterAndLeaveOrder)
{
    Tree t;
    t.raise(evMouseMove, 20, 15);
    EXPECT_EQ(t.log, (EventLog{{"A", evMouseEnter}, {"A", evMouseMove}}));
    t.log.clear();
    t.raise(evMouseMove, 70, 15); // A onto B
    // The control that is left gets the move as well as the one entered, and gets it first.
    EXPECT_EQ(t.log, (EventLog{{"A", evMouseLeave}, {"B", evMouseEnter}, {"A", evMouseMove}, {"B", evMouseMove}}));
    t.log.clear();
    t.raise(evMouseMove, 20, 15); // B onto A
    EXPECT_EQ(t.log, (EventLog{{"A", evMouseEnter}, {"B", evMouseMove}, {"A", evMouseMove}}));

    // Inactive and disabled children are passed over.
    t.log.clear();
    t.b->active = false;
    t.raise(evMouseMove, 70, 15);
    // With B inactive, the move only tells A that the pointer is gone. With B disabled, the press
    // below reaches nobody.
    EXPECT_EQ(t.log, (EventLog{{"A", evMouseLeave}}));
    t.log.clear();
    t.b->active = true;
    t.b->enable(false);
    t.raise(evLeftDown, 70, 15);
    EXPECT_TRUE(t.log.empty());
}

TEST(KwContainer, KeysGoOnlyToTheFocusedChild)
{
    Tree t;
    KwEvent key = keyEvent(evKeyPress, 'A', 0x1E, 'a');
    t.screen.raiseEvent(&key);
    EXPECT_TRUE(t.log.empty());
    t.a->acceptsFocus = true;
    t.screen.setFocus(t.a, false);
    t.log.clear();
    KwEvent key2 = keyEvent(evKeyPress, 'A', 0x1E, 'a');
    t.screen.raiseEvent(&key2);
    // The wheel goes by position, not by focus: A holds the focus, but (70, 15) is over B.
    KwEvent wheelData = pointEvent(evWheel, 70, 15);
    t.screen.raiseEvent(&wheelData);
    EXPECT_EQ(t.log, (EventLog{{"A", evKeyPress}, {"B", evWheel}}));
}

TEST(KwContainer, FocusInPicksTheFirstChildThatTakesIt)
{
    Tree t;
    t.b->acceptsFocus = true;
    // The box passes the focus event on to a child that accepts it. A comes first but declines, so
    // B becomes the focused child.
    KwEvent in(evFocusIn);
    t.box->dispatchEvent(&in);
    EXPECT_EQ(t.log, (EventLog{{"B", evFocusIn}}));
    EXPECT_EQ(t.box->getFocusedControl(), t.b);
    t.log.clear();
    KwEvent out(evFocusOutQuiet);
    t.box->dispatchEvent(&out);
    EXPECT_EQ(t.log, (EventLog{{"B", evFocusOutQuiet}}));
    EXPECT_EQ(t.box->getFocusedControl(), nullptr);
    t.log.clear();
    KwEvent quiet(evFocusInQuiet);
    t.box->dispatchEvent(&quiet);
    EXPECT_EQ(t.log, (EventLog{{"B", evFocusInQuiet}}));
}

TEST(KwContainer, TimerChildrenFollowTheContainersVisibility)
{
    Tree t;
    // Adding a child that wants ticks to a hidden box must not start its ticks; showing the box
    // does.
    t.box->hide(true);
    RecordingControl* ticking = new RecordingControl(9, &t.screen, KwPoint(0, 50), KwSize(10, 10), nullptr, "T");
    ticking->wantsTicks = true;
    t.box->addControl(ticking);
    PlatformInput input(t.screen);
    input.tick();
    EXPECT_EQ(ticking->count(evTimerTick), 0u);
    t.box->show(true);
    input.tick();
    EXPECT_EQ(ticking->count(evTimerTick), 1u);
    // Hiding does not nest: after two hides a single show brings the ticks back, and the next tick
    // raises the count by one only, from 1 to 2.
    t.box->show(false);
    t.box->show(false);
    input.tick();
    EXPECT_EQ(ticking->count(evTimerTick), 1u);
    t.box->show(true);
    input.tick();
    EXPECT_EQ(ticking->count(evTimerTick), 2u);

    // Removal from the box also takes the child off the screen's timer list, so taking it off by
    // hand afterwards reports false.
    EXPECT_TRUE(t.box->removeControl(ticking));
    input.tick();
    EXPECT_FALSE(t.screen.removeTimerEventControl(ticking));
}

TEST(KwContainer, LookupMoveAndFit)
{
    Tree t;
    // Two controls share the ID 2: b, a direct child of the box, and deep, one level further down.
    KwContainer* inner = new KwContainer(10, &t.screen, nullptr, KwPoint(100, 50), KwSize(50, 40));
    t.box->addControl(inner);
    RecordingControl* deep = new RecordingControl(2, &t.screen, KwPoint(110, 60), KwSize(5, 5), nullptr, "deep");
    inner->addControl(deep);
    RecordingControl* deeper = new RecordingControl(77, &t.screen, KwPoint(120, 70), KwSize(5, 5), nullptr, "x");
    inner->addControl(deeper);
    // A direct child wins over a grandchild in an earlier child container.
    EXPECT_EQ(t.box->getControlByID(2), t.b);
    EXPECT_EQ(t.screen.getControlByID(77), deeper);
    EXPECT_EQ(t.screen.getControlByID(12345), nullptr);

    // The box starts at (0, 0), and the same offset reaches its background and its descendants at
    // both levels: deep goes from (110, 60) to (115, 57).
    t.box->move(KwPoint(5, -3));
    EXPECT_EQ(t.box->getLocation(), KwPoint(5, -3));
    EXPECT_EQ(t.box->getBackground()->getLocation(), KwPoint(5, -3));
    EXPECT_EQ(inner->getLocation(), KwPoint(105, 47));
    EXPECT_EQ(deep->getLocation(), KwPoint(115, 57));
    EXPECT_EQ(t.a->getLocation(), KwPoint(15, 7));

    // The container shrinks to the bounds of its children: (115, 57) to (125 + 5, 67 + 5) is 15 by
    // 15.
    inner->adjustContainerSize();
    EXPECT_EQ(inner->getLocation(), KwPoint(115, 57));
    EXPECT_EQ(inner->getSize(), KwSize(15, 15));

    // Only direct children can be removed, so deep is refused. With b gone, the lookup of ID 2
    // goes on down to deep.
    EXPECT_TRUE(t.box->removeControl(t.b));
    EXPECT_FALSE(t.box->removeControl(deep));
    EXPECT_EQ(t.box->getControlByID(2), deep);
}

TEST(KwContainer, PaintsBackgroundThenChildrenInOrder)
{
    Tree t;
    t.b->setLocation(KwPoint(30, 10)); // overlaps A; B is on top
    t.b->fillColor = KwColor(200, 0, 0);
    t.screen.paint();
    const KwDisplayDeviceMemory& d = t.device;
    EXPECT_EQ(d.getPixel(15, 15), KwColor(10, 200, 30));
    EXPECT_EQ(d.getPixel(35, 15), KwColor(200, 0, 0));
    // The background button in the container colour, with its border.
    const KwColor bg = KwUIConfig::color(KwUIConfig::ColorContainer);
    EXPECT_EQ(bg, KwColor(128, 128, 128));
    // The background runs from a light top row to a darker bottom row in 16.16 fixed point. The
    // step per row is divided by 100 before it is multiplied by 50, and the order matters for
    // rounding. With shades 156 and 78, row 50 comes to 117.
    const kw_int32 top = bg.scaled(80000).r, bottom = bg.scaled(40000).r;
    const kw_int32 row50 = (top * 65536 + 50 * (((bottom - top) * 65536) / 100)) >> 16;
    EXPECT_EQ(d.getPixel(100, 50), KwColor(row50, row50, row50));
    // A light top edge and a dark right edge make the background look raised, the reverse of
    // drawBorder.
    EXPECT_EQ(d.getPixel(100, 0), bg.scaled(87163));
    EXPECT_EQ(d.getPixel(199, 50), bg.scaled(20000));
    t.b->hide(true);
    t.screen.paint();
    EXPECT_EQ(d.getPixel(35, 15), KwColor(10, 200, 30));
}
