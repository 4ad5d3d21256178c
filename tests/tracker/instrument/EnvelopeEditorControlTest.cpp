// The envelope view through the screen: mapping between points and pixels,
// the hit test, dragging as one undo step, zoom, the context menu and its
// states, the scale dialog, and the painting of its parts.
#include "instrument/EnvelopeEditorControl.h"

#include "config/TrackerConfig.h"
#include "controls/KwScrollbar.h"
#include "controls/KwButton.h"
#include "controls/KwContextMenu.h"
#include "controls/KwMenu.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "instrument/EnvelopeEditor.h"
#include "module/XModule.h"
#include "shell/dialogs/DialogWithValues.h"
#include "support/EnvelopeModule.h"
#include "support/KwTestSupport.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

using zt_test::pointEvent;

// Lets a test give its envelope as a list of x and y pairs.
typedef std::vector<std::pair<int, int>> Points;

// Slots after the last point are zero, so whole envelopes can be compared by memcmp. The count is
// taken from the list, and the default type 1 has neither sustain nor loop switched on.
TEnvelope makeEnvelope(const Points& points, int type = 1)
{
    TEnvelope e;
    std::memset(&e, 0, sizeof e);
    for (size_t i = 0; i < points.size(); i++) {
        e.env[i][0] = static_cast<zp_uword>(points[i].first);
        e.env[i][1] = static_cast<zp_uword>(points[i].second);
    }
    e.num = static_cast<zp_ubyte>(points.size());
    e.type = static_cast<zp_ubyte>(type);
    return e;
}

// Puts one envelope view on a screen, with a real editor behind it and a listener that records
// what the view and editor report. The default points lie far enough apart that a press on one
// never hits another.
struct ViewRig : zt_test::ScreenRig
{
    explicit ViewRig(const Points& points = {{0, 64}, {10, 128}, {20, 192}, {40, 32}})
        : input(screen)
    {
        // The envelope is filled before it is attached to the editor, and the view is connected
        // before that, so it learns of the envelope in the usual way.
        envelope = makeEnvelope(points);
        view = new EnvelopeEditorControl(60, &screen, &owner, KwPoint(x0, y0), KwSize(224, 59), true);
        screen.addControl(view);
        view->attachEnvelopeEditor(&editor);
        envelopes.attach(editor, envelope);
        // Drops the events raised by the setup, so the tests count only what they cause.
        owner.events.clear();
    }

    // A test may end with a dialog still up. It is taken off the screen here, before the members
    // are destroyed, while the screen itself lives on in the base class.
    ~ViewRig() { screen.setModalControl(nullptr, false); }

    // The screen pixel of envelope coordinates, at the current scroll.
    KwPoint pixelOf(int ex, int ey) const
    {
        // The plot starts 2 pixels inside the control, and y runs upwards from its bottom. For the
        // default point 2, (20, 192), x is 40 + 2 + 45 = 87 and y is 120 + 44 + 2 - 33 = 133. The
        // products are cut to whole pixels.
        return KwPoint(x0 + 2 - view->getStartPos() + static_cast<int>(ex * view->calcXScale()),
                       y0 + view->getVisibleHeight() + 2 - static_cast<int>(ey * view->calcYScale()));
    }

    KwPoint pointPixel(int i) const { return pixelOf(envelope.env[i][0], envelope.env[i][1]); }

    void raise(EEventDescriptor id, const KwPoint& p)
    {
        KwEvent e = pointEvent(id, p.x, p.y);
        screen.raiseEvent(&e);
    }

    void wheel(int delta)
    {
        // The position has to lie inside the view for the event to reach it.
        const KwWheelData w = {KwPoint(x0 + 50, y0 + 20), delta};
        KwEvent e(evWheel, &w, sizeof w);
        screen.raiseEvent(&e);
        // Read after the event was raised: a view that swallows it changes the id to evNone.
        lastWheelId = e.getID();
    }

    bool disabled(KwContextMenu* menu, int id) const
    {
        const KwSimpleVector<KwMenu::Entry>& entries = menu->getMenu()->getEntries();
        // Searched by identifier, so the order of the entries does not matter. A missing entry
        // fails the test instead of passing as enabled.
        for (kw_int32 i = 0; i < entries.size(); i++)
            if (entries.get(i)->identifier == id)
                return (entries.get(i)->state & KwMenu::StateDisabled) != 0;
        ADD_FAILURE() << "no entry " << id;
        return false;
    }

    // curIndex is the index of the last step in effect, so the count is one more. An editor
    // without a stack counts as 0.
    int steps() const { return editor.getUndoStack() ? editor.getUndoStack()->curIndex + 1 : 0; }

    void clickInDialog(int id)
    {
        // Whatever is modal is taken to be the scale dialog's box, so this is called only while
        // that dialog is open.
        KwMessageBoxContainer* box = static_cast<KwMessageBoxContainer*>(screen.getModalControl());
        ASSERT_NE(box, nullptr);
        KwControl* button = box->getControlByID(id);
        ASSERT_NE(button, nullptr);
        const KwPoint c(button->getLocation().x + 5, button->getLocation().y + 5);
        raise(evLeftDown, c);
        raise(evLeftUp, c);
    }

    static constexpr int x0 = 40, y0 = 120;
    zt_test::PlatformInput input;
    zt_test::RecordingListener owner;
    zt_test::EnvelopeModule envelopes;
    // Refers to the first envelope of the module, so envelopes must be declared before it. The
    // tests see the editor's changes through it.
    TEnvelope& envelope = envelopes[0];
    EnvelopeEditor editor;
    EnvelopeEditorControl* view;
    EEventDescriptor lastWheelId = evNone;
};

TEST(EnvelopeView, MappingBetweenPointsAndPixels)
{
    ViewRig rig;
    EXPECT_EQ(rig.view->getVisibleWidth(), 219);
    EXPECT_EQ(rig.view->getVisibleHeight(), 44);
    // At the initial zoom of 256 the width shows 96 x units, about 2.28 pixels each.
    EXPECT_FLOAT_EQ(rig.view->calcXScale(), 219.0f / 96.0f);
    EXPECT_FLOAT_EQ(rig.view->calcYScale(), 44.0f / 256.0f);

    // The mouse over point 2 reads back its coordinates (to a pixel's worth).
    const KwPoint p = rig.pointPixel(2);
    rig.raise(evMouseMove, p);
    // One pixel is less than half a unit in x but 256 / 44 = 5.8 units in y, hence the tolerances
    // of 1 and 6.
    EXPECT_NEAR(rig.view->getCurrentX(), 20, 1);
    EXPECT_NEAR(rig.view->getCurrentY(), 192, 6);
    // The top of the area is y 256, and positions never go beyond it.
    rig.raise(evMouseMove, KwPoint(ViewRig::x0 + 50, ViewRig::y0 + 2));
    EXPECT_EQ(rig.view->getCurrentY(), 256);
    // This point lies outside the control, and -1 says that there is no position.
    rig.raise(evMouseMove, KwPoint(2, 2));
    EXPECT_EQ(rig.view->getCurrentX(), -1);

    // At zoom 512 twice the units fill the view.
    rig.view->setScale(512);
    EXPECT_FLOAT_EQ(rig.view->calcXScale(), 219.0f / 192.0f);
}

TEST(EnvelopeView, HitTestTakesTheSelectedPointFirstWithinSevenPixels)
{
    // Points 0 and 1 lie 4 pixels apart.
    ViewRig rig({{0, 128}, {2, 128}, {30, 128}});
    // Two pixels from either point, so both are within reach and only the rule for choosing
    // decides.
    const KwPoint between(rig.pointPixel(0).x + 2, rig.pointPixel(0).y);
    struct Case
    {
        const char* name;
        int selectionBefore;
        KwPoint press;
        int selectionAfter;
    } cases[] = {
        {"the lower index without a selection", -1, between, 0},
        {"the selected one when it is among them", 1, between, 1},
        {"seven pixels off still hits", -1, KwPoint(rig.pointPixel(2).x + 7, rig.pointPixel(2).y - 7), 2},
        {"eight pixels off misses and keeps the selection", 1,
         KwPoint(rig.pointPixel(2).x + 8, rig.pointPixel(2).y), 1},
    };
    // Each case sets its own selection first, so the order of the cases has no effect. The pair of
    // 7 pixels across and 7 up shows that each axis is measured alone, not the distance.
    for (const Case& c : cases) {
        rig.editor.setSelectionIndex(c.selectionBefore);
        rig.raise(evLeftDown, c.press);
        rig.raise(evLeftUp, c.press);
        EXPECT_EQ(rig.editor.getSelectionIndex(), c.selectionAfter) << c.name;
    }
    EXPECT_EQ(rig.steps(), 0) << "presses without a move change nothing";
}

TEST(EnvelopeView, ADragIsOneUndoStep)
{
    ViewRig rig;
    const KwPoint from = rig.pointPixel(2);
    // The exact pixel of the point, so the drag starts without an offset.
    rig.raise(evLeftDown, from);
    rig.raise(evLeftDrag, KwPoint(from.x + 5, from.y + 3));
    rig.raise(evLeftDrag, KwPoint(from.x + 10, from.y + 10));
    rig.raise(evLeftUp, KwPoint(from.x + 10, from.y + 10));
    const float ux = 1.0f / rig.view->calcXScale(), uy = 1.0f / rig.view->calcYScale();
    // The expected values undo the mapping of pixelOf. In x the pointer is 97 - 42 = 55 pixels
    // into the plot, which gives 24 units; in y it is 23 pixels above the bottom, which gives 133.
    EXPECT_EQ(rig.envelope.env[2][0], static_cast<int>((from.x + 10 - ViewRig::x0 - 2) * ux));
    EXPECT_EQ(rig.envelope.env[2][1],
              static_cast<int>((rig.view->getVisibleHeight() - (from.y + 10 - ViewRig::y0 - 2)) * uy));
    // Two moves came in between, but the step and both notifications belong to the drag as a
    // whole.
    EXPECT_EQ(rig.steps(), 1);
    EXPECT_EQ(rig.owner.count(evEditorNotification), 1u);
    EXPECT_EQ(rig.owner.count(evChangesNotified), 1u);

    // Goes back to the values before the first move, not to those between the two moves.
    rig.editor.undo();
    EXPECT_EQ(rig.envelope.env[2][0], 20);
    EXPECT_EQ(rig.envelope.env[2][1], 192);

    // A drag that starts beside every point moves nothing and records nothing.
    rig.editor.redo();
    // Taken after the redo, so it holds the dragged envelope.
    const TEnvelope before = rig.envelope;
    // The last point is about 91 pixels into the plot, so 200 is far from all of them.
    const KwPoint empty(ViewRig::x0 + 200, ViewRig::y0 + 5);
    rig.raise(evLeftDown, empty);
    rig.raise(evLeftDrag, KwPoint(empty.x - 30, empty.y + 20));
    rig.raise(evLeftUp, KwPoint(empty.x - 30, empty.y + 20));
    EXPECT_EQ(std::memcmp(&before, &rig.envelope, sizeof before), 0);
    // Still the index of the first drag's step: a second one would have made it 1.
    EXPECT_EQ(rig.editor.getUndoStack()->curIndex, 0);
}

TEST(EnvelopeView, ZoomStaysWithinItsRange)
{
    ViewRig rig;
    // Values outside 16 to 1024 are ignored rather than moved to the nearest limit, so both calls
    // leave 256.
    rig.view->setScale(8);
    rig.view->setScale(2048);
    EXPECT_EQ(rig.view->getScale(), 256);
    rig.view->setScale(16);
    EXPECT_EQ(rig.view->getScale(), 16);
    // A notch of the wheel halves or doubles the scale, so -1 would lead from 16 to 8.
    rig.wheel(-1);
    EXPECT_EQ(rig.view->getScale(), 16) << "8 is below the range";
    rig.view->setScale(1024);
    rig.wheel(1);
    EXPECT_EQ(rig.view->getScale(), 1024);
    EXPECT_EQ(rig.lastWheelId, evNone) << "swallowed";
    rig.wheel(-1);
    EXPECT_EQ(rig.view->getScale(), 512);
    // A wheel event without movement changes nothing but is still swallowed.
    rig.wheel(0);
    EXPECT_EQ(rig.lastWheelId, evNone);
}

TEST(EnvelopeView, ArrowStepsOnAnEnvelopeNarrowerThanTheViewKeepTheBarAtTheStart)
{
    ViewRig rig;  // 40 x units: 91 of 219 pixels
    ASSERT_LT(rig.view->getMaxWidth(), rig.view->getVisibleWidth());
    // The view hands its bar out as const, but handleEvent wants the sender as a changeable
    // control.
    KwScrollbar* bar = const_cast<KwScrollbar*>(rig.view->getScrollbar());
    // Forward, back and forward again: neither direction may push the position away from 0 while
    // everything fits.
    for (EEventDescriptor id : {evScrollForward, evScrollBack, evScrollForward}) {
        KwEvent step(id);
        rig.view->handleEvent(bar, &step);
        EXPECT_EQ(rig.view->getStartPos(), 0);
        EXPECT_EQ(bar->getBarPosition(), 0);
    }
    // Zoomed in far enough the same envelope scrolls pixel by pixel.
    rig.view->setScale(16);
    ASSERT_GT(rig.view->getMaxWidth(), rig.view->getVisibleWidth());
    KwEvent forward(evScrollForward);
    rig.view->handleEvent(bar, &forward);
    rig.view->handleEvent(bar, &forward);
    // Each forward step moves by one pixel, so the position equals the number of steps.
    EXPECT_EQ(rig.view->getStartPos(), 2);
    EXPECT_GT(bar->getBarPosition(), 0);
}

TEST(EnvelopeView, TheMenuOpensOnTheRightButtonOrAHeldLeftButton)
{
    ViewRig rig;
    const KwPoint p(ViewRig::x0 + 150, ViewRig::y0 + 10);
    // Away from every point and inside the plot, so the press cannot begin a drag of a point.
    rig.input.leftDown(p.x, p.y);
    // One tick short of the delay, which pins the moment of opening together with the single tick
    // below.
    rig.input.ticks(25);
    EXPECT_FALSE(rig.screen.hasContextMenu(rig.view->getContextMenu()));
    rig.input.tick();
    EXPECT_TRUE(rig.screen.hasContextMenu(rig.view->getContextMenu())) << "after 26 ticks held still";
    EXPECT_EQ(rig.view->getContextMenu()->getLocation(), p);
    // The menu is closed before the button is released, so the release cannot act on it.
    rig.screen.setContextMenuControl(nullptr, false);
    rig.input.leftUp(p.x, p.y);

    // A drag before the repeats opens nothing.
    rig.input.leftDown(p.x, p.y);
    // Three pixels are enough to turn the held press into a drag, and 30 ticks are more than the
    // 26 that opened the menu before.
    rig.input.move(p.x + 3, p.y);
    rig.input.ticks(30);
    EXPECT_FALSE(rig.screen.hasContextMenu(rig.view->getContextMenu()));
    rig.input.leftUp(p.x + 3, p.y);

    rig.input.rightDown(p.x, p.y);
    EXPECT_TRUE(rig.screen.hasContextMenu(rig.view->getContextMenu()));
    rig.screen.setContextMenuControl(nullptr, false);
    // Not below the plotting area (the scroll bar's place).
    rig.view->invokeContextMenu(KwPoint(ViewRig::x0 + 20, ViewRig::y0 + 2 + 45));
    EXPECT_FALSE(rig.screen.hasContextMenu(rig.view->getContextMenu()));
}

TEST(EnvelopeView, MenuStatesFollowTheEditor)
{
    // The flags say whether the entry is disabled. Copying needs at least two points, scaling at
    // least one, and Undo is off for all of these because nothing has been edited.
    struct Case
    {
        const char* name;
        Points points;
        bool undo, copy, scale;
    } cases[] = {
        {"no points", {}, true, true, true},
        {"one point", {{0, 10}}, true, true, false},
        {"two points", {{0, 10}, {5, 20}}, true, false, false},
    };
    for (const Case& c : cases) {
        ViewRig rig(c.points);
        rig.view->invokeContextMenu(KwPoint(ViewRig::x0 + 20, ViewRig::y0 + 20));
        EXPECT_EQ(rig.disabled(rig.view->getContextMenu(), EnvelopeEditorControl::MenuCommandUndo), c.undo) << c.name;
        EXPECT_TRUE(rig.disabled(rig.view->getContextMenu(), EnvelopeEditorControl::MenuCommandRedo)) << c.name;
        EXPECT_EQ(rig.disabled(rig.view->getContextMenu(), EnvelopeEditorControl::MenuCommandCopy), c.copy) << c.name;
        EXPECT_EQ(rig.disabled(rig.view->getSubMenu(), EnvelopeEditorControl::MenuCommandScaleX), c.scale) << c.name;
        EXPECT_EQ(rig.disabled(rig.view->getSubMenu(), EnvelopeEditorControl::MenuCommandScaleY), c.scale) << c.name;
        // Closes the menu while the view that owns it still exists; the rig of this case ends with
        // the loop body.
        rig.screen.setContextMenuControl(nullptr, false);
    }

    // After an edit Undo is on; after copying Paste is on everywhere.
    ViewRig rig;
    // Switching sustain on takes the type from 1 to 3 and makes the undo step that the menu shows
    // and then takes back.
    rig.editor.enableSustain(true);
    rig.view->executeMenuCommand(EnvelopeEditorControl::MenuCommandCopy);
    EXPECT_EQ(rig.owner.count(evEditorNotification), 2u) << "the edit and the copy";
    rig.view->invokeContextMenu(KwPoint(ViewRig::x0 + 20, ViewRig::y0 + 20));
    EXPECT_FALSE(rig.disabled(rig.view->getContextMenu(), EnvelopeEditorControl::MenuCommandUndo));
    EXPECT_FALSE(rig.disabled(rig.view->getContextMenu(), EnvelopeEditorControl::MenuCommandPaste));
    rig.view->executeMenuCommand(EnvelopeEditorControl::MenuCommandUndo);
    EXPECT_EQ(rig.envelope.type, 1);
    rig.view->executeMenuCommand(EnvelopeEditorControl::MenuCommandRedo);
    EXPECT_EQ(rig.envelope.type, 3);
}

TEST(EnvelopeView, TheScaleDialogStartsAt100ThenTheLastValue)
{
    ViewRig rig;
    rig.view->executeMenuCommand(EnvelopeEditorControl::MenuCommandScaleX);
    ASSERT_NE(rig.view->getToolDialog(), nullptr);
    EXPECT_FLOAT_EQ(rig.view->getToolDialog()->getValueOne(), 100.0f);
    EXPECT_EQ(rig.view->getToolDialog()->getID(), 0x12345678);
    // Sets the value in the dialog without applying it; the envelope changes when the button is
    // clicked.
    rig.view->getToolDialog()->setValueOne(50.0f);
    // 31000 confirms the dialog, and 31002 further down cancels it.
    rig.clickInDialog(31000);
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);
    EXPECT_EQ(rig.envelope.env[3][0], 20) << "40 at 50 %";
    EXPECT_FLOAT_EQ(rig.view->getLastToolValue(), 50.0f);

    rig.view->executeMenuCommand(EnvelopeEditorControl::MenuCommandScaleY);
    EXPECT_FLOAT_EQ(rig.view->getToolDialog()->getValueOne(), 50.0f);
    // Were this value applied, point 1 would leave its 128; were it remembered, the next dialog
    // would start at 300.
    rig.view->getToolDialog()->setValueOne(300.0f);
    rig.clickInDialog(31002);
    EXPECT_EQ(rig.envelope.env[1][1], 128) << "cancelled";
    EXPECT_FLOAT_EQ(rig.view->getLastToolValue(), 50.0f);

    rig.view->executeMenuCommand(EnvelopeEditorControl::MenuCommandScaleY);
    EXPECT_FLOAT_EQ(rig.view->getToolDialog()->getValueOne(), 50.0f);
    rig.clickInDialog(31000);
    // The value 50 was only offered, not entered again: 128 at 50 % is 64.
    EXPECT_EQ(rig.envelope.env[1][1], 64);
}

TEST(EnvelopeView, UndoClampsTheSelectionAndRefitsTheScrollBar)
{
    ViewRig rig({{0, 0}, {10, 0}});
    // Two additions bring the envelope to four points, so 3 is the last valid selection.
    rig.editor.addPoint();
    rig.editor.addPoint();
    rig.editor.setSelectionIndex(3);
    rig.editor.undo();
    rig.editor.undo();
    // Only two points remain after the two undos, so the selection falls from 3 to the last index,
    // 1.
    EXPECT_EQ(rig.editor.getSelectionIndex(), 1);
    // Each undo reports twice: restored (7), then changed (3).
    EXPECT_EQ(rig.owner.count(evEditorNotification), 6u);
}

// --- Painting ----------------------------------------------------------------

int countColour(const KwDisplayDeviceMemory& d, const KwRect& r, const KwColor& c)
{
    // The right and bottom edges of the rectangle are not counted. Colours must match exactly, so
    // blended pixels do not count.
    int n = 0;
    for (int y = r.y1; y < r.y2; y++)
        for (int x = r.x1; x < r.x2; x++)
            n += d.getPixel(x, y) == c;
    return n;
}

// The view without its border of one pixel, so the frame's colours do not enter the counts.
const KwRect inner(ViewRig::x0 + 1, ViewRig::y0 + 1, ViewRig::x0 + 223, ViewRig::y0 + 58);

TEST(EnvelopeViewPaint, WithoutAnEnvelopeOnlyNoneSelected)
{
    ViewRig rig;
    rig.editor.detachEnvelope();
    rig.screen.paint();
    EXPECT_GT(countColour(rig.device, inner, KwColor(255, 255, 255)), 20) << "the text";
    const KwColor& t = TrackerConfig::colorThemeMain;
    // The grid is drawn in the main theme colour at half brightness, so the test follows a changed
    // theme.
    EXPECT_EQ(countColour(rig.device, inner, KwColor(t.r / 2, t.g / 2, t.b / 2)), 0) << "no grid";
    // Only the rows from 48 down, where the scroll bar would be; the white text stands higher.
    EXPECT_EQ(countColour(rig.device, KwRect(ViewRig::x0 + 1, ViewRig::y0 + 48, ViewRig::x0 + 223, ViewRig::y0 + 58),
                          KwColor(255, 255, 255)),
              0)
        << "no scroll bar";
}

TEST(EnvelopeViewPaint, NoPointsShowNoEnvelopeOverTheGrid)
{
    ViewRig rig(Points{});
    rig.screen.paint();
    EXPECT_GT(countColour(rig.device, inner, KwColor(255, 255, 128)), 20) << "\"No envelope\"";
    const KwColor& t = TrackerConfig::colorThemeMain;
    EXPECT_GT(countColour(rig.device, inner, KwColor(t.r / 2, t.g / 2, t.b / 2)), 200);
    // Red marks the selected point, which an empty envelope cannot have.
    EXPECT_EQ(countColour(rig.device, inner, KwColor(255, 0, 0)), 0);
}

TEST(EnvelopeViewPaint, PointsLineMarksAndSelection)
{
    ViewRig rig;
    // Written past the editor, so no undo step arises. Sustain, loop start and loop end sit on
    // three different points to keep their marks apart.
    rig.envelope.type = 7;
    rig.envelope.sustain = 1;
    rig.envelope.loops = 2;
    rig.envelope.loope = 3;
    rig.editor.setSelectionIndex(0);
    // Only the slot of channel 5 is filled; its mark is looked for at x 30.
    rig.view->getShowMarks()[5] = {30, 256, 128};
    rig.screen.paint();

    // White squares on the unselected points, a red one on the selected.
    for (int i = 1; i < 4; i++) {
        const KwPoint p = rig.pointPixel(i);
        EXPECT_EQ(rig.device.getPixel(p.x + 1, p.y + 1), KwColor(255, 255, 255)) << i;
    }
    const KwPoint s = rig.pointPixel(0);
    EXPECT_EQ(rig.device.getPixel(s.x + 2, s.y - 2), KwColor(255, 0, 0));
    // The envelope line between points 1 and 2.
    int yellow = 0;
    // The search stays between the squares of the two points. Smoothing blends yellow with the
    // background, so a pixel counts when red equals green and exceeds blue.
    for (int y = rig.pointPixel(2).y; y < rig.pointPixel(1).y; y++)
        for (int x = rig.pointPixel(1).x + 3; x < rig.pointPixel(2).x - 2; x++) {
            const KwColor c = rig.device.getPixel(x, y);
            yellow += c.r > 100 && c.r == c.g && c.b < c.r;
        }
    EXPECT_GT(yellow, 8) << "the antialiased line";
    // The loop start's triangle and dotted line, the sustain's dots a row lower.
    const int c2 = rig.pointPixel(2).x;
    // The start's triangle reaches to the left of its line at the top, and the end's to the right
    // at the bottom.
    EXPECT_EQ(rig.device.getPixel(c2 - 2, ViewRig::y0 + 4), TrackerConfig::colorHighLight_1);
    EXPECT_EQ(rig.device.getPixel(c2, ViewRig::y0 + 10), TrackerConfig::colorHighLight_1);
    const int c3 = rig.pointPixel(3).x;
    EXPECT_EQ(rig.device.getPixel(c3 + 2, ViewRig::y0 + 44), TrackerConfig::colorHighLight_1) << "loop end";
    const int c1 = rig.pointPixel(1).x;
    // The sustain's dots fall on odd rows here and the loop's on even ones, so lines on the same
    // column would stay apart.
    EXPECT_EQ(rig.device.getPixel(c1, ViewRig::y0 + 7), KwColor(255, 255, 255));
    // The play mark of channel 5.
    const int markColumn = ViewRig::x0 + 2 + static_cast<int>(30 * rig.view->calcXScale());
    EXPECT_EQ(rig.device.getPixel(markColumn, ViewRig::y0 + 3), KwColor(255, 0, 255));
}

TEST(EnvelopeViewPaint, ThePanningCentreStaysWhileTheGridScrolls)
{
    Points wide;
    // Twelve points reach x 330, about 752 pixels, so the view has room to scroll at the initial
    // zoom.
    for (int i = 0; i < 12; i++)
        wide.push_back({i * 30, 200});
    ViewRig rig(wide);
    rig.view->setEnvelopeType(1);
    // The centre of panning is y 128, half of the range, which is 22 pixels above the bottom of
    // the plot.
    const int centreRow = ViewRig::y0 + 44 + 2 - static_cast<int>(128 * rig.view->calcYScale());
    // A row away from both the centre line and the envelope, which runs level at y 200, so
    // vertical grid lines are not covered.
    const int gridRow = ViewRig::y0 + 20;
    const KwColor& t = TrackerConfig::colorThemeMain;
    const KwColor grid(t.r / 2, t.g / 2, t.b / 2);

    // Collects the columns of one row that have exactly this colour, in ascending order, so two
    // paintings can be compared as lists.
    auto rowOf = [&](int y, const KwColor& c) {
        std::vector<int> columns;
        for (int x = ViewRig::x0 + 2; x <= ViewRig::x0 + 2 + 219; x++)
            if (rig.device.getPixel(x, y) == c)
                columns.push_back(x);
        return columns;
    };
    rig.screen.paint();
    const std::vector<int> dots = rowOf(centreRow, KwColor(128, 128, 128));
    const std::vector<int> lines = rowOf(gridRow, grid);
    // Without these checks the comparisons after scrolling could pass on empty lists.
    ASSERT_FALSE(lines.empty());
    ASSERT_FALSE(dots.empty());
    EXPECT_EQ(dots.front(), ViewRig::x0 + 2);

    // Scroll forward by 10 pixels.
    for (int i = 0; i < 10; i++) {
        KwEvent step(evScrollForward);
        rig.view->handleEvent(const_cast<KwScrollbar*>(rig.view->getScrollbar()), &step);
    }
    ASSERT_EQ(rig.view->getStartPos(), 10);
    rig.screen.paint();
    EXPECT_EQ(rowOf(centreRow, KwColor(128, 128, 128)), dots) << "fixed";
    const std::vector<int> scrolled = rowOf(gridRow, grid);
    ASSERT_FALSE(scrolled.empty());
    // Every vertical line sits on a multiple of 16 x units at the new scroll.
    const float step = 16.0f * rig.view->calcXScale();
    for (int column : scrolled) {
        const float units = (column - ViewRig::x0 - 2 + 10) / step;
        EXPECT_NEAR(units, static_cast<int>(units + 0.5f), 0.5f / step + 0.01f) << column;
    }
    // Confirms that the lines moved at all, since a grid that stayed put would otherwise need a
    // closer look.
    EXPECT_NE(scrolled, lines);
}

TEST(EnvelopeViewPaint, TheCoordinatesShow256As00)
{
    ViewRig rig;
    const int textRight = ViewRig::x0 + 219 + 2;
    // Covers the y value only. The x value is the same in both paintings because the pointer stays
    // in one column.
    const KwRect yText(textRight - 12, ViewRig::y0 + 8, textRight + 1, ViewRig::y0 + 20);
    auto snapshot = [&] {
        std::vector<KwColor> v;
        for (int y = yText.y1; y < yText.y2; y++)
            for (int x = yText.x1; x < yText.x2; x++)
                v.push_back(rig.device.getPixel(x, y));
        return v;
    };
    // The same column at the very top (y 256) and at the bottom (y 0).
    rig.raise(evMouseMove, KwPoint(ViewRig::x0 + 100, ViewRig::y0 + 2));
    ASSERT_EQ(rig.view->getCurrentY(), 256);
    rig.screen.paint();
    const std::vector<KwColor> top = snapshot();
    // Green is the colour of the digits; this makes sure that the snapshots hold text and do not
    // match merely by being blank.
    EXPECT_GT(countColour(rig.device, yText, KwColor(0, 255, 0)), 4);
    rig.raise(evMouseMove, KwPoint(ViewRig::x0 + 100, ViewRig::y0 + 2 + 44));
    ASSERT_EQ(rig.view->getCurrentY(), 0);
    rig.screen.paint();
    // 256 is 0x100, and only its two low digits are shown, so the picture equals the one for 0.
    EXPECT_EQ(snapshot(), top);
}

} // namespace
