/*
 * Tests the screen: how an event passes the application listener first and then goes to a modal
 * control, the open menus or the control tree, and how focus, painting, deferred deletion and
 * closing work. Most tests build a Desk, with a panel and two recording controls that share a log,
 * and feed it through PlatformInput. The in-memory device counts its openings and full updates and
 * keeps the rectangles pushed to it, which shows what was painted. Where a test owns a menu or
 * modal control itself, it has to be off the screen before it is destroyed.
 */
#include "controls/KwButton.h"
#include "core/KwContainer.h"
#include "fonts/KwFont.h"
#include "core/KwScreen.h"
#include "controls/KwSeperator.h"
#include "controls/KwStaticText.h"
#include "support/KwTestSupport.h"

#include <gtest/gtest.h>

using namespace zt_test;

namespace {

// A stand-in for a pop-up menu: a control that may ask to be told when a
// click outside closes it.
class MenuControl : public RecordingControl
{
public:
    MenuControl(KwScreen* screen, const KwPoint& at, EventLog* log, const std::string& name,
                EventListenerInterface* listener)
        : RecordingControl(0, screen, at, KwSize(50, 40), log, name)
    {
        setEventListener(listener);
        fillColor = KwColor(224, 224, 224);
    }
    // The screen asks this when a press lands outside the open menus. With true the menu's
    // listener is sent evContextMenuClosed; with false the menu just closes.
    bool notifyParentOnHideRequested() const override { return notifyParent; }
    bool notifyParent = false;
};

// The list covers (10, 10) to (109, 59), so a press at (20, 20) hits it. It accepts focus and
// wants ticks; the other control does neither.
struct Desk : ScreenRig
{
    explicit Desk(int scale = 1) : ScreenRig(32, scale), input(screen)
    {
        panel = new KwContainer(3001, &screen, nullptr, KwPoint(0, 0), KwSize(320, 100));
        screen.addControl(panel);
        list = new RecordingControl(2001, &screen, KwPoint(10, 10), KwSize(100, 50), &log, "list");
        list->acceptsFocus = true;
        list->wantsTicks = true;
        panel->addControl(list);
        other = new RecordingControl(2002, &screen, KwPoint(200, 10), KwSize(100, 50), &log, "other");
        panel->addControl(other);
    }

    PlatformInput input;
    // Members are destroyed before the base with its screen, so nothing may write to this log
    // while the screen deletes the tree.
    EventLog log;
    KwContainer* panel;
    RecordingControl* list;
    RecordingControl* other;
};

} // namespace

TEST(KwScreen, ApplicationListenerSeesEverythingFirstAndMayCancel)
{
    Desk d;
    d.screen.setFocus(d.list, false);
    d.log.clear();
    d.app.onEvent = [](KwObject*, KwEvent* e) {
        if (e->getID() == evKeyPress)
            e->cancel();
    };
    // One stroke makes three events. Cancelling the press stops the press alone: the character and
    // the release still reach the focused list.
    d.input.key('A', 0x1E, 'a');
    EXPECT_EQ(d.log, (EventLog{{"list", evCharacter}, {"list", evKeyRelease}}));
    EXPECT_EQ(d.app.ids(), (std::vector<EEventDescriptor>{evKeyPress, evCharacter, evKeyRelease}));
    for (const RecordedEvent& e : d.app.events)
        EXPECT_EQ(e.sender, &d.screen);

    // Cancelled events reach no modal control or menu either.
    RecordingControl* modal = new RecordingControl(9, &d.screen, KwPoint(50, 50), KwSize(100, 100), nullptr, "m");
    d.screen.setModalControl(modal, false);
    d.app.onEvent = [](KwObject*, KwEvent* e) { e->cancel(); };
    d.input.leftDown(60, 60);
    d.input.tick();
    // Opening the modal control may have sent it a quiet focus event of its own, so that one is
    // allowed. The press and the tick must not appear.
    EXPECT_TRUE(modal->received.empty() || modal->received == std::vector<EEventDescriptor>{evFocusInQuiet});
    // The screen has to let go of the modal control before it is deleted, or it would keep a
    // pointer to freed memory.
    d.screen.setModalControl(nullptr, false);
    delete modal;
}

TEST(KwScreen, ModalControlTakesAllInputButTimerTicks)
{
    Desk d;
    RecordingListener dialogListener;
    KwContainer* dialog = new KwContainer(7, &d.screen, &dialogListener, KwPoint(100, 100), KwSize(100, 60));
    RecordingControl* inside = new RecordingControl(8, &d.screen, KwPoint(110, 110), KwSize(20, 20), &d.log, "in");
    dialog->addControl(inside);
    d.screen.setModalControl(dialog, true);
    EXPECT_EQ(d.screen.getModalControl(), dialog);
    d.log.clear();

    d.input.leftDown(20, 20); // outside the dialog
    d.input.leftUp(20, 20);
    d.input.tick();
    // The press and release outside the dialog are held back from the list, but the tick still
    // reaches it in the tree behind.
    EXPECT_EQ(d.log, (EventLog{{"list", evTimerTick}}));
    d.input.leftDown(115, 115);
    d.input.leftUp(115, 115);
    EXPECT_EQ(inside->count(evLeftDown), 1u);
    EXPECT_EQ(inside->count(evLeftUp), 1u);
    // The dialog's own listener hears every non-tick event first, from the screen.
    EXPECT_EQ(dialogListener.count(evLeftDown), 2u);
    EXPECT_EQ(dialogListener.events[0].sender, &d.screen);

    // Taking the modal control off also hides it, and the next press reaches the list again.
    d.screen.setModalControl(nullptr, false);
    EXPECT_TRUE(dialog->isHidden());
    d.input.leftDown(20, 20);
    EXPECT_EQ(d.list->count(evLeftDown), 1u);
    d.input.leftUp(20, 20);
    delete dialog;
}

TEST(KwScreen, OpeningAModalReleasesCapturesAndClosesMenus)
{
    Desk d;
    MenuControl menu(&d.screen, KwPoint(150, 150), &d.log, "menu", nullptr);
    d.screen.setContextMenuControl(&menu, false);
    d.screen.setContextMenuControl(nullptr, false);
    d.input.leftDown(20, 20);
    EXPECT_EQ(d.panel->getCaughtControl(), d.list);
    // The button is still down, but opening a menu ends the panel's capture, so the list no longer
    // holds the pointer.
    d.screen.setContextMenuControl(&menu, false);
    EXPECT_EQ(d.panel->getCaughtControl(), nullptr);

    RecordingControl* first = new RecordingControl(1, &d.screen, KwPoint(0, 0), KwSize(10, 10), &d.log, "first");
    RecordingControl* second = new RecordingControl(2, &d.screen, KwPoint(0, 0), KwSize(10, 10), &d.log, "second");
    d.log.clear();
    d.screen.setModalControl(first, false);
    d.screen.setModalControl(second, false);
    // The menu loses its focus before the first modal control gains any, and the first is told to
    // give it up before the second takes over. Modal controls are sent the quiet kinds of focus
    // event.
    EXPECT_EQ(d.log, (EventLog{{"menu", evFocusOut}, {"first", evFocusInQuiet}, {"first", evFocusOutQuiet},
                               {"second", evFocusInQuiet}}));
    EXPECT_FALSE(d.screen.hasContextMenu(&menu));
    // The modal control that was replaced is hidden too.
    EXPECT_FALSE(first->isOwnFlagVisible());
    d.screen.setModalControl(nullptr, false);
    delete first;
    delete second;
}

TEST(KwScreen, OpenMenusTakeTheInput)
{
    Desk d;
    RecordingListener menuListener;
    // The sub-menu starts where the menu ends, 150 + 50 = 200, so (160, 110) is on the menu alone
    // and (210, 110) on the sub-menu alone.
    MenuControl menu(&d.screen, KwPoint(150, 100), &d.log, "menu", &menuListener);
    MenuControl sub(&d.screen, KwPoint(200, 100), &d.log, "sub", &menuListener);
    d.screen.setContextMenuControl(&menu, false);
    d.screen.addContextMenuControl(&sub, false);
    EXPECT_TRUE(d.screen.hasContextMenu(&sub));
    d.log.clear();

    d.input.move(160, 110); // over the first menu only
    EXPECT_EQ(d.log, (EventLog{{"menu", evMouseMove}}));
    d.log.clear();
    d.input.move(20, 20); // over no menu: every menu gets it, the tree nothing
    EXPECT_EQ(d.log, (EventLog{{"menu", evMouseMove}, {"sub", evMouseMove}}));
    d.log.clear();
    d.input.leftDown(210, 110); // on the sub-menu
    EXPECT_EQ(d.log, (EventLog{{"sub", evLeftDown}}));
    d.log.clear();
    // A key has no position, so both open menus get it, in the order they were opened.
    KwEvent key = keyEvent(evKeyPress, VK_DOWN);
    d.screen.raiseEvent(&key);
    EXPECT_EQ(d.log, (EventLog{{"menu", evKeyPress}, {"sub", evKeyPress}}));

    d.log.clear();
    d.input.leftDown(20, 20); // outside every menu
    // A press outside closes both menus and is used up by that: the list beneath does not see it.
    // The listener hears nothing, because notifyParent is off.
    EXPECT_EQ(d.log, (EventLog{{"menu", evFocusOut}, {"sub", evFocusOut}}));
    EXPECT_FALSE(d.screen.hasContextMenu(&menu));
    EXPECT_EQ(d.list->count(evLeftDown), 0u);
    EXPECT_TRUE(menuListener.events.empty());
    EXPECT_FALSE(d.screen.removeLastContextMenuControl(false));
}

TEST(KwScreen, ClickOutsideTellsAMenuThatAsks)
{
    Desk d;
    RecordingListener menuListener;
    MenuControl menu(&d.screen, KwPoint(150, 100), &d.log, "menu", &menuListener);
    menu.notifyParent = true;
    d.screen.setContextMenuControl(&menu, false);
    // Updates are counted from here, so that those made while the menu was opened do not matter.
    const int fullUpdatesBefore = d.device.fullUpdates;
    d.input.rightDown(30, 40);
    ASSERT_EQ(menuListener.events.size(), 1u);
    const RecordedEvent& e = menuListener.events[0];
    EXPECT_EQ(e.id, evContextMenuClosed);
    EXPECT_EQ(e.sender, &menu);
    MetaData meta;
    ASSERT_EQ(e.payload.size(), sizeof(meta));
    // The payload was recorded as plain bytes, so it is copied into a MetaData, not read through a
    // cast pointer. It holds the event that closed the menu and where it happened.
    std::memcpy(&meta, e.payload.data(), sizeof(meta));
    EXPECT_EQ(meta.id, evRightDown);
    EXPECT_EQ(meta.point, KwPoint(30, 40));
    EXPECT_EQ(d.screen.getNumContextMenuControls(), 0);
    // Closing the menu pushes the whole display exactly once.
    EXPECT_EQ(d.device.fullUpdates, fullUpdatesBefore + 1);
    EXPECT_EQ(d.list->count(evRightDown), 0u);
}

TEST(KwScreen, MenuListManagement)
{
    Desk d;
    MenuControl a(&d.screen, KwPoint(0, 0), nullptr, "a", nullptr), b(&d.screen, KwPoint(0, 0), nullptr, "b", nullptr);
    d.screen.setContextMenuControl(&a, false);
    d.screen.addContextMenuControl(&b, false);
    EXPECT_TRUE(d.screen.removeLastContextMenuControl(false));
    EXPECT_FALSE(d.screen.hasContextMenu(&b));
    // The call before already took b off as the last menu, so there is nothing left to remove.
    EXPECT_FALSE(d.screen.removeContextMenuControl(&b, false));
    EXPECT_TRUE(d.screen.removeContextMenuControl(&a, false));
    // Neither opening b on top nor removing a sends a focus event to a. Closing by a press
    // outside, in contrast, sends evFocusOut.
    EXPECT_TRUE(a.received == (std::vector<EEventDescriptor>{evFocusIn}));
}

TEST(KwScreen, ScaledDisplayDividesPointerPositions)
{
    Desk d(2);
    // With a scale of 2, positions are halved and rounded down: 101 becomes 50 and 57 becomes 28,
    // which is still on the list.
    d.input.leftDown(101, 57);
    ASSERT_FALSE(d.app.events.empty());
    EXPECT_EQ(d.app.events[0].point(), KwPoint(50, 28));
    EXPECT_EQ(d.list->count(evLeftDown), 1u);
    const KwWheelData wheel = {KwPoint(41, 41), -1};
    // This event goes to the screen directly, so it is the screen that scales and not the input
    // helper: 41 becomes 20 on both axes. The wheel's delta is not a position and stays -1.
    KwEvent w(evWheel, &wheel, sizeof(wheel));
    d.screen.raiseEvent(&w);
    const KwWheelData* seen = reinterpret_cast<const KwWheelData*>(d.app.events.back().payload.data());
    EXPECT_EQ(seen->point, KwPoint(20, 20));
    EXPECT_EQ(seen->delta, -1);
}

TEST(KwScreen, FocusRunsDownTheContainerChain)
{
    Desk d;
    d.log.clear();
    d.screen.setFocus(d.list, true);
    EXPECT_EQ(d.log, (EventLog{{"list", evFocusIn}}));
    // Each container remembers only its direct child: the root names the panel and the panel names
    // the list. The screen follows this chain to its end, and hasFocus is true for both links on
    // it.
    EXPECT_EQ(d.screen.getRootContainer()->getFocusedControl(), d.panel);
    EXPECT_EQ(d.panel->getFocusedControl(), d.list);
    EXPECT_EQ(d.screen.getFocusedControl(), d.list);
    EXPECT_TRUE(d.screen.hasFocus(d.list));
    EXPECT_TRUE(d.screen.hasFocus(d.panel));
    EXPECT_FALSE(d.screen.hasFocus(d.other));

    d.log.clear();
    d.screen.setFocus(nullptr, false);
    EXPECT_EQ(d.log, (EventLog{{"list", evFocusOut}}));
    EXPECT_EQ(d.screen.getFocusedControl(), nullptr);

    // This control is in no container, so no chain leads to it, and asking for focus sends it
    // nothing.
    RecordingControl loose(5, &d.screen, KwPoint(0, 0), KwSize(1, 1), &d.log, "loose");
    d.log.clear();
    d.screen.setFocus(&loose, true);
    EXPECT_TRUE(d.log.empty());
}

TEST(KwScreen, PaintingRespectsAFullScreenModal)
{
    Desk d;
    d.screen.paint();
    // The modal control is as large as the display, so nothing behind it can be seen.
    RecordingControl* cover = new RecordingControl(9, &d.screen, KwPoint(0, 0), KwSize(320, 240), nullptr, "cover");
    cover->fillColor = KwColor(0, 0, 90);
    d.screen.setModalControl(cover, true);
    EXPECT_EQ(d.device.getPixel(20, 20), KwColor(0, 0, 90));
    const int paints = d.list->paints;
    const int rects = d.device.updatedRects.size();
    // Painting the list now would draw over the cover, so the call must neither paint it nor push
    // a rectangle.
    d.screen.paintControl(d.list, true);
    EXPECT_EQ(d.list->paints, paints);
    EXPECT_EQ(d.device.updatedRects.size(), rects);
    EXPECT_EQ(d.device.getPixel(20, 20), KwColor(0, 0, 90));
    // The display is still usable afterwards.
    d.screen.paintControl(cover, true);
    EXPECT_NE(d.device.open(), nullptr);
    d.device.close();
    d.screen.setModalControl(nullptr, false);
    delete cover;
}

TEST(KwScreen, PaintControlRepaintsOverlappingMenusAndPushesItsRect)
{
    Desk d;
    MenuControl menu(&d.screen, KwPoint(100, 50), nullptr, "menu", nullptr);
    d.screen.setContextMenuControl(&menu, false);
    d.screen.paintControl(d.list, true); // (10,10)-(110,60) touches the menu
    EXPECT_EQ(menu.paints, 1);
    EXPECT_EQ(d.device.getPixel(105, 55), KwColor(224, 224, 224));
    ASSERT_GE(d.device.updatedRects.size(), 1);
    // The rectangle pushed is one pixel larger on each side than the control: (10, 10) to (110,
    // 60) becomes (9, 9) to (111, 61).
    EXPECT_EQ(*d.device.updatedRects.get(d.device.updatedRects.size() - 1), KwRect(9, 9, 111, 61));
    d.screen.paintControl(d.other, true); // far from the menu
    EXPECT_EQ(menu.paints, 1);
    EXPECT_EQ(*d.device.updatedRects.get(d.device.updatedRects.size() - 1), KwRect(199, 9, 301, 61));

    d.screen.getRootContainer()->addControl(new RecordingControl(3, &d.screen, KwPoint(0, 0), KwSize(320, 240), nullptr, "e"));
    d.screen.paintControl(d.screen.getControlByID(3), true);
    // With the extra pixel this control would reach from (-1, -1) to (321, 241), so the rectangle
    // is cut to the display.
    EXPECT_EQ(*d.device.updatedRects.get(d.device.updatedRects.size() - 1), KwRect(0, 0, 320, 240));
    // The menu is declared after the desk and is destroyed first, so the screen must drop it here.
    d.screen.setContextMenuControl(nullptr, false);
}

TEST(KwScreen, UpdateCountersNest)
{
    Desk d;
    // Pauses are counted: after two of them the first resume is not enough, and the paint that
    // follows it still pushes nothing.
    d.screen.pauseUpdate(true);
    d.screen.pauseUpdate(true);
    d.screen.paint(true);
    d.screen.pauseUpdate(false);
    d.screen.paint(true);
    EXPECT_EQ(d.device.fullUpdates, 0);
    d.screen.pauseUpdate(false);
    // One resume more than there were pauses does no harm; the next paint pushes its one full
    // update as usual.
    d.screen.pauseUpdate(false);
    d.screen.paint(true);
    EXPECT_EQ(d.device.fullUpdates, 1);

    d.screen.enableDisplay(false);
    EXPECT_FALSE(d.screen.isDisplayEnabled());
    // A disabled display is not even opened by a paint, which the unchanged count shows.
    const int opens = d.device.openCount;
    d.screen.paint(true);
    EXPECT_EQ(d.device.openCount, opens);
    d.screen.enableDisplay(true);
    d.screen.enableDisplay(true);
    EXPECT_TRUE(d.screen.isDisplayEnabled());
    d.device.simulateLockFailure = true;
    d.screen.paintControl(d.list, true); // dropped silently
    d.device.simulateLockFailure = false;
}

TEST(KwScreen, DragHighlightAndSplash)
{
    Desk d;
    // The highlight is drawn by this call itself; no paint is needed.
    d.screen.setShowDragHilite(true);
    const KwColor hl(181, 213, 255);
    // The band is three pixels deep on each side, rows 0 to 2 and 237 to 239 and likewise for the
    // columns. Row 3 is the first one without it.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(d.device.getPixel(160, i), hl);
        EXPECT_EQ(d.device.getPixel(160, 239 - i), hl);
        EXPECT_EQ(d.device.getPixel(i, 120), hl);
        EXPECT_EQ(d.device.getPixel(319 - i, 120), hl);
    }
    EXPECT_NE(d.device.getPixel(160, 3), hl);
    d.screen.setShowDragHilite(false);

    // Four bytes a pixel, with red, green and blue first and a full alpha of 255, so the splash
    // shows exactly these colours.
    unsigned char image[2 * 2 * 4];
    for (int i = 0; i < 4; i++) {
        image[i * 4] = 10;
        image[i * 4 + 1] = 20;
        image[i * 4 + 2] = 30;
        image[i * 4 + 3] = 255;
    }
    d.screen.paintSplash(image, 2, 2, 8, 4, 256);
    // The two probes lie on either side of the display's centre, where the splash is placed.
    EXPECT_EQ(d.device.getPixel(159, 119), KwColor(10, 20, 30));
    EXPECT_EQ(d.device.getPixel(160, 120), KwColor(10, 20, 30));

    d.screen.clear();
    EXPECT_EQ(inkCount(d.device, KwRect(0, 0, 320, 240), KwColor(0, 0, 0)), 0);
}

TEST(KwScreen, WithoutADevice)
{
    RecordingListener app;
    // A screen may be made with no device. Sizes are then -1 and the scale factor 1, painting and
    // window calls do nothing, but events still reach the application listener.
    KwScreen screen(nullptr, &app);
    EXPECT_EQ(screen.getWidth(), -1);
    EXPECT_EQ(screen.getHeight(), -1);
    EXPECT_FALSE(screen.supportsScaling());
    EXPECT_EQ(screen.getScaleFactor(), 1);
    EXPECT_FALSE(screen.goFullScreen(true));
    EXPECT_FALSE(screen.isFullScreen());
    EXPECT_EQ(screen.getDisplayResolution(), KwSize(-1, -1));
    EXPECT_EQ(screen.getCurrentActiveMouseCursor(), CursorDefault);
    screen.paint();
    screen.setTitle("x");
    screen.shutDown();
    KwEvent e = pointEvent(evLeftDown, 1, 1);
    screen.raiseEvent(&e);
    EXPECT_EQ(app.count(evLeftDown), 1u);
}

TEST(KwScreen, ForwardsWindowServices)
{
    Desk d;
    d.screen.setTitle("ZarvoTracker - Untitled");
    EXPECT_STREQ(d.device.lastTitle.getStrBuffer(), "ZarvoTracker - Untitled");
    EXPECT_TRUE(d.screen.goFullScreen(true));
    EXPECT_TRUE(d.screen.isFullScreen());
    d.screen.setMouseCursor(CursorHand);
    EXPECT_EQ(d.screen.getCurrentActiveMouseCursor(), CursorHand);
    d.screen.shutDown();
    EXPECT_TRUE(d.device.shutDownRequested);
    // The shutdown request is only passed on to the device; the screen keeps answering with its
    // real size.
    EXPECT_EQ(d.screen.getWidth(), 320);
    EXPECT_EQ(KwScreen::getDefaultHeight(), 240);
}

TEST(KwScreen, ButtonsInContainersOnTheScreen)
{
    // The whole road: platform shapes, screen, root, container, button, listener.
    Desk d;
    RecordingListener listener;
    KwContainer* bar = new KwContainer(3042, &d.screen, nullptr, KwPoint(0, 200), KwSize(320, 40));
    d.screen.addControl(bar);
    KwButton* play = new KwButton(530, &d.screen, &listener, KwPoint(10, 210), KwSize(40, 12));
    play->setText("Play");
    KwButton* stop = new KwButton(531, &d.screen, &listener, KwPoint(60, 210), KwSize(40, 12));
    stop->setText("Stop");
    bar->addControl(play);
    bar->addControl(stop);
    d.screen.paint();

    d.input.leftDown(20, 215);
    EXPECT_TRUE(play->isPressed());
    // 27 ticks with the button held make two repeats, each reported as evCommandRepeat and then
    // evLeftRepeat.
    d.input.ticks(27);
    d.input.move(70, 215); // dragged onto the other button: it stays with play
    EXPECT_FALSE(stop->isPressed());
    d.input.leftUp(70, 215);
    // There is no evCommand in this list, because the button was let go away from play. Stop is
    // pressed and released in place below and gets its evCommand between the two.
    EXPECT_EQ(listener.idsFrom(play), (std::vector<EEventDescriptor>{evLeftDown, evCommandRepeat, evLeftRepeat,
                                                                     evCommandRepeat, evLeftRepeat, evLeftDrag,
                                                                     evLeftUp}));
    EXPECT_TRUE(listener.idsFrom(stop).empty());
    d.input.leftDown(70, 215);
    d.input.leftUp(70, 215);
    EXPECT_EQ(listener.idsFrom(stop), (std::vector<EEventDescriptor>{evLeftDown, evCommand, evLeftUp}));
    // The lookup starts at the screen and finds the button inside the bar.
    EXPECT_EQ(static_cast<KwButton*>(d.screen.getControlByID(531)), stop);
}

namespace {

// One scene of containers, buttons, texts and separators, painted whole.
void buildScene(KwScreen& screen)
{
    static const KwColor sepColor(120, 120, 120);
    static const KwColor theme(40, 90, 200);
    KwContainer* top = new KwContainer(3004, &screen, nullptr, KwPoint(0, 0), KwSize(320, 64));
    screen.addControl(top);
    const char* captions[] = {"Play Sng", "Play Pat", "Stop", "Rec", "Options.", "Cancel"};
    // The buttons are 50 wide and start 52 apart; the last begins at 4 + 52 * 5 = 264 and ends at
    // 314, inside the 320. The second is shown pressed and the fourth has a colour of its own.
    for (int i = 0; i < 6; i++) {
        KwButton* b = new KwButton(530 + i, &screen, nullptr, KwPoint(4 + 52 * i, 4), KwSize(50, 13));
        b->setText(captions[i]);
        if (i == 3)
            b->setColor(theme);
        b->setPressed(i == 1);
        top->addControl(b);
    }
    top->addControl(new KwSeperator(1, &screen, KwPoint(2, 20), 316, sepColor, true));
    KwStaticText* title = new KwStaticText(610, &screen, nullptr, KwPoint(4, 26), "Title:", true);
    top->addControl(title);
    KwStaticText* speed = new KwStaticText(10300, &screen, nullptr, KwPoint(60, 26), "");
    speed->setIntValue(6, 3, true);
    top->addControl(speed);
    top->addControl(new KwSeperator(2, &screen, KwPoint(100, 24), 36, sepColor, false));
    KwContainer* lower = new KwContainer(3005, &screen, nullptr, KwPoint(0, 64), KwSize(320, 176), false);
    screen.addControl(lower);
    KwButton* huge = new KwButton(600, &screen, nullptr, KwPoint(20, 80), KwSize(120, 40));
    huge->setFont(KwFont::getFont(KwFont::FONT_HUGE));
    huge->setText("Zt");
    lower->addControl(huge);
    KwStaticText* tiny = new KwStaticText(611, &screen, nullptr, KwPoint(160, 90), "TIME 00:00");
    tiny->setFont(KwFont::getFont(KwFont::FONT_TINY));
    // The text's extent depends on the font, so it is worked out again after the font has changed.
    tiny->calcExtent();
    lower->addControl(tiny);
}

} // namespace

TEST(KwScreen, SceneLooksTheSameAtEveryDepth)
{
    // The 32-bit picture is the reference. At 24 bits each pixel has to match it exactly; 16 bits
    // cannot hold the full colours, so there the raw value is compared with the reference packed
    // to 565.
    ScreenRig deep(32), mid(24), shallow(16);
    for (ScreenRig* rig : {&deep, &mid, &shallow}) {
        buildScene(rig->screen);
        rig->screen.paint(true, true);
    }
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            const KwColor c = deep.device.getPixel(x, y);
            // An ASSERT stops at the first difference, where an EXPECT could report up to 320 *
            // 240 = 76800 of them.
            ASSERT_EQ(mid.device.getPixel(x, y), c) << x << "," << y;
            ASSERT_EQ(shallow.device.getRawPixel(x, y), KwGraphicsAbstract::pack565(c)) << x << "," << y;
        }
    // Three empty pictures would also match each other, so more than 40000 of the 76800 pixels
    // have to differ from black.
    EXPECT_GT(inkCount(deep.device, KwRect(0, 0, 320, 240), KwColor(0, 0, 0)), 40000);
}

namespace {

// Counts its own deletion.
struct Tracked : KwObject
{
    explicit Tracked(int* counter) : deleted(counter) {}
    ~Tracked() override { ++*deleted; }
    // Points at a counter of the test, which has to outlive the object.
    int* deleted;
};

} // namespace

TEST(KwScreen, DeleteLaterWaitsForTheOutermostEvent)
{
    Desk d;
    int deleted = 0;
    d.screen.deleteLater(new Tracked(&deleted));
    EXPECT_EQ(deleted, 1); // nothing being raised: at once

    int seenInside = -1;
    // The listener calls back into the screen. The nested event has another ID, so it does not
    // enter this branch again and the nesting stops at one level.
    d.app.onEvent = [&](KwObject*, KwEvent* e) {
        if (e->getID() == evKeyPress) {
            d.screen.deleteLater(new Tracked(&deleted));
            // A nested event (as the dialog keypad raises) does not flush.
            KwEvent inner = keyEvent(evKeyRelease, 'A');
            d.screen.raiseEvent(&inner);
            seenInside = deleted;
        }
    };
    KwEvent down = keyEvent(evKeyPress, 'A');
    d.screen.raiseEvent(&down);
    // The count is still 1 after the nested event has ended, so the object was waiting. It is
    // deleted once the outer raiseEvent is finished, which makes 2.
    EXPECT_EQ(seenInside, 1);
    EXPECT_EQ(deleted, 2);

    // The function refers to local variables that are destroyed before the desk, so it is taken
    // off while they still exist.
    d.app.onEvent = nullptr;
}

TEST(KwScreen, ModalListenerThatClosesTheModalEndsTheEvent)
{
    Desk d;
    RecordingListener dialogListener;
    KwContainer* dialog = new KwContainer(7, &d.screen, &dialogListener, KwPoint(100, 100), KwSize(100, 60));
    RecordingControl* inside = new RecordingControl(8, &d.screen, KwPoint(110, 110), KwSize(20, 20), &d.log, "in");
    // Accepting focus makes this control the one a key press in the dialog would go to, so a count
    // of 0 below means the event really was stopped.
    inside->acceptsFocus = true;
    dialog->addControl(inside);
    d.screen.setModalControl(dialog, false);
    // The modal control's listener runs before the control itself and may take it off in the
    // middle of the event. The screen must therefore not go on to the old modal control after the
    // listener returns.
    dialogListener.onEvent = [&](KwObject*, KwEvent* e) {
        if (e->getID() == evKeyPress)
            d.screen.setModalControl(nullptr, false);
    };
    d.log.clear();
    d.input.key(VK_RETURN, 0x1C, 0);
    EXPECT_EQ(d.screen.getModalControl(), nullptr);
    EXPECT_EQ(inside->count(evKeyPress), 0u);
    delete dialog;
}

TEST(KwScreen, LastContextMenuControlIsTheTopmost)
{
    Desk d;
    MenuControl menu(&d.screen, KwPoint(150, 150), &d.log, "menu", nullptr);
    MenuControl sub(&d.screen, KwPoint(200, 150), &d.log, "sub", nullptr);
    EXPECT_EQ(d.screen.getLastContextMenuControl(), nullptr);
    d.screen.setContextMenuControl(&menu, false);
    d.screen.addContextMenuControl(&sub, false);
    EXPECT_EQ(d.screen.getLastContextMenuControl(), &sub);
    // Only the topmost menu goes, and the one opened before it becomes the last again.
    d.screen.removeLastContextMenuControl(false);
    EXPECT_EQ(d.screen.getLastContextMenuControl(), &menu);
    d.screen.setContextMenuControl(nullptr, false);
}

namespace {

// A control that repaints the screen as it goes, as a careless destructor
// would.
class RepaintsWhenGone : public RecordingControl
{
public:
    RepaintsWhenGone(KwScreen* s, const KwPoint& at) : RecordingControl(0, s, at, KwSize(20, 20), nullptr, "gone") {}
    // Runs while the screen deletes its tree, so each of these calls meets controls that are half
    // gone. They have to do nothing then; setModalControl above all, as it would reach for the
    // registered dialog.
    ~RepaintsWhenGone() override
    {
        screen->paint(true, true);
        screen->paintControl(this, true);
        screen->setModalControl(nullptr, true);
        screen->update();
    }
};

} // namespace

TEST(KwScreen, AClosedScreenPaintsNothingAndRaisesNothing)
{
    Desk d;
    MenuControl menu(&d.screen, KwPoint(150, 150), &d.log, "menu", nullptr);
    d.screen.setContextMenuControl(&menu, false);
    d.screen.close();
    EXPECT_TRUE(d.screen.isClosing());
    // The counts are taken after close, so whatever close does itself is left out, and any change
    // comes from the calls below.
    const kw_int32 opened = d.device.openCount, updates = d.device.fullUpdates;
    const kw_int32 rects = d.device.updatedRects.size();
    d.screen.paint(true, true);
    d.screen.paintControl(d.list, true);
    d.screen.paintContextMenuControl(&menu, true);
    d.screen.updateControl(d.list);
    d.screen.update();
    d.screen.clear();
    d.screen.setShowDragHilite(true);
    d.log.clear();
    d.input.key(VK_RETURN, 0x1C, 13);
    d.input.leftDown(20, 20);
    EXPECT_EQ(d.device.openCount, opened);
    EXPECT_EQ(d.device.fullUpdates, updates);
    EXPECT_EQ(d.device.updatedRects.size(), rects);
    EXPECT_TRUE(d.log.empty()) << "no event reaches a control";
    // Menus can still be taken off a closed screen, and this one must be, since it is destroyed
    // before the desk.
    d.screen.setContextMenuControl(nullptr, false);
}

// The screen's own destructor closes it first: controls that paint as the
// tree goes, with a modal control and a menu of the tree still registered,
// reach neither the display nor each other.
TEST(KwScreen, TheTreeGoesWithoutPaintingOrReachingDeletedControls)
{
    // The device and listener outlive the screen, which is made with new so that the test chooses
    // when it goes and can look at the device afterwards.
    KwDisplayDeviceMemory device(320, 240, 32);
    RecordingListener app;
    KwScreen* screen = new KwScreen(&device, &app);
    KwContainer* dialog = new KwContainer(7, screen, nullptr, KwPoint(100, 100), KwSize(100, 60));
    // One painting control sits inside the dialog that is also the modal control, so its
    // destructor runs while that very dialog is being deleted.
    dialog->addControl(new RepaintsWhenGone(screen, KwPoint(110, 110)));
    screen->addControl(dialog);
    KwContainer* panel = new KwContainer(8, screen, nullptr, KwPoint(0, 0), KwSize(100, 60));
    MenuControl* menu = new MenuControl(screen, KwPoint(10, 10), nullptr, "menu", nullptr);
    panel->addControl(menu);
    panel->addControl(new RepaintsWhenGone(screen, KwPoint(50, 10)));
    screen->addControl(panel);
    // The dialog and the menu both belong to the tree and stay registered here on purpose: the
    // tree deletes them, and the screen must not touch them through these registrations.
    screen->setModalControl(dialog, false);
    screen->setContextMenuControl(menu, false);
    const kw_int32 opened = device.openCount;
    delete screen;
    // An unchanged count means that no paint made during the deletion opened the device.
    EXPECT_EQ(device.openCount, opened);
}
