/*
 * Checks how SDL events become application events. The tests hand made-up events straight to the
 * handlers, or push them into SDL's queue and empty it with pump() or the real loop; the rig's app
 * records what arrives, and ids, points and payloads are compared. Time comes from fakeNow(),
 * which the tests advance by hand, and ticks from direct calls of timerCallback(). Each test calls
 * start() before its first event. A second fixture does the same with the mouse emulator switched
 * on.
 */
#include "sdl/SDLEventLoop.h"

#include "platform/PlatformRig.h"

#include <gtest/gtest.h>

#include <thread>

using zt_test::fakeNow;
using zt_test::PlatformRig;

namespace {

// Drops mouse moves as well as timer ticks, so an empty result means that no key, character, click
// or drag reached the application.
std::vector<EEventDescriptor> withoutTicks(const std::vector<EEventDescriptor>& ids)
{
    std::vector<EEventDescriptor> v;
    for (EEventDescriptor id : ids)
        if (id != evTimerTick && id != evMouseMove)
            v.push_back(id);
    return v;
}

} // namespace

class EventLoop : public PlatformRig
{
};

TEST_F(EventLoop, KeyEventsCarryCodesAndCharacters)
{
    start();
    press(SDLK_q, 0x10, 'q');
    release(SDLK_q, 0x10, 'q');
    ASSERT_EQ(app.ids(), (std::vector<EEventDescriptor>{evKeyPress, evCharacter, evKeyRelease}));
    EXPECT_EQ(app.events[0].key().keyCode, 'Q');
    EXPECT_EQ(app.events[0].key().scanCode, 0x10);
    EXPECT_EQ(app.events[0].key().character, 'q');
    EXPECT_EQ(app.events[0].payload.size(), 6u);
    EXPECT_EQ(app.events[1].payload.size(), 2u);
    // The character is sent low byte first: 'q' is 0x71, so the bytes are 0x71 and 0x00 and give
    // 0x71 again.
    EXPECT_EQ(app.events[1].payload[0] | (app.events[1].payload[1] << 8), 'q');
    EXPECT_EQ(app.events[2].key().keyCode, 'Q');

    // Character 127 and control characters make no character event.
    app.events.clear();
    // The codes lie on both sides of the printable range: 127, 8 and 19 stay bare key presses,
    // while 32 (space) and 126 ('~'), the two ends of printable ASCII, each add an evCharacter.
    press(SDLK_DELETE, 0x53, 127);
    press(SDLK_BACKSPACE, 0x0E, 8);
    press(SDLK_s, 0x1F, 19, KMOD_LCTRL);
    press(SDLK_SPACE, 0x39, ' ');
    press(SDLK_BACKQUOTE, 0x29, '~');
    EXPECT_EQ(app.ids(), (std::vector<EEventDescriptor>{evKeyPress, evKeyPress, evKeyPress, evKeyPress,
                                                         evCharacter, evKeyPress, evCharacter}));
}

TEST_F(EventLoop, AltReturnTogglesFullScreenOnThePressOnly)
{
    start();
    press(SDLK_RETURN, 0x1C, 13, KMOD_LALT);
    release(SDLK_RETURN, 0x1C, 13, KMOD_LALT);
    // The toggle takes the place of the key press, so the application gets a release of key 13
    // with no press before it.
    ASSERT_EQ(app.ids(), (std::vector<EEventDescriptor>{evToggleFullScreen, evKeyRelease}));
    EXPECT_EQ(app.events[0].payload.size(), 0u);
    EXPECT_EQ(app.events[1].key().keyCode, 13);

    // Right Alt is no full-screen key.
    app.events.clear();
    press(SDLK_RETURN, 0x1C, 13, KMOD_RALT);
    EXPECT_EQ(app.ids(), (std::vector<EEventDescriptor>{evKeyPress}));
}

TEST_F(EventLoop, DigitRowAndXKeyCodes)
{
    start();
    KeyTranslation::setScanCodeSource(KeyTranslation::ScanCodesFromX11);
    struct Row
    {
        SDLKey sym;
        Uint8 xKeyCode;
        // sc is the X key code less 8 for the plain keys: 10 gives 0x02, 24 gives 0x10, 67 gives
        // 0x3B. Up is the exception: 111 - 8 would be 0x67, but 0x48E0 is wanted.
        kw_uint16 vk, sc;
    };
    // Measured under Xvfb: Escape is X code 9 and stays Escape; the top
    // row gives digits whatever symbol the layout puts there.
    const Row rows[] = {
        {SDLK_ESCAPE, 9, 27, 0x01}, {SDLK_1, 10, '1', 0x02},        {SDLK_q, 24, 'Q', 0x10},
        {SDLK_0, 19, '0', 0x0B},     {SDLK_AMPERSAND, 10, '1', 0x02}, {SDLK_MINUS, 20, 190, 0x0C},
        {SDLK_UP, 111, 38, 0x48E0},  {SDLK_F1, 67, 112, 0x3B},
    };
    for (const Row& r : rows) {
        app.events.clear();
        press(r.sym, r.xKeyCode);
        ASSERT_FALSE(app.events.empty());
        EXPECT_EQ(app.events[0].key().keyCode, r.vk) << "symbol " << r.sym;
        EXPECT_EQ(app.events[0].key().scanCode, r.sc) << "symbol " << r.sym;
    }

    // Without a standard keyboard the rule is off.
    KeyTranslation::setStandardKeyboard(false);
    app.events.clear();
    // The same symbol and X code gave '1' and 0x02 in the table; now there is no key code, and the
    // scan code no longer follows the X code.
    press(SDLK_AMPERSAND, 10);
    EXPECT_EQ(app.events[0].key().keyCode, 0);
    EXPECT_EQ(app.events[0].key().scanCode, 0x08);
}

TEST_F(EventLoop, ArrowKeysTurnWithTheScreen)
{
    start(1, KwDisplayDevice::ORIENTATION_ROTATE90CCW);
    // Press and release have to turn alike, or the application would see Right go down and Up come
    // back.
    press(SDLK_UP, 0x48);
    release(SDLK_UP, 0x48);
    ASSERT_EQ(app.events.size(), 2u);
    EXPECT_EQ(app.events[0].key().keyCode, VK_RIGHT);
    EXPECT_EQ(app.events[1].key().keyCode, VK_RIGHT);
    // The hardware scan code is not turned.
    EXPECT_EQ(app.events[0].key().scanCode, 0x48);
}

TEST_F(EventLoop, KeysSeeTheKeyboardsModifiers)
{
    start();
    // SDL_SetModState() changes only SDL's own record and sends no event, so the press carries the
    // same modifiers itself, as a real one would.
    SDL_SetModState(static_cast<SDLMod>(KMOD_RCTRL | KMOD_LSHIFT));
    press(SDLK_f, 0x21, 6, static_cast<SDLMod>(KMOD_RCTRL | KMOD_LSHIFT));
    SDL_SetModState(KMOD_LALT);
    press(SDLK_LEFT, 0x4B, 0, KMOD_LALT);
    SDL_SetModState(KMOD_NONE);
    press(SDLK_f, 0x21, 'f');
    ASSERT_EQ(app.modifiersAtKey.size(), 3u);
    EXPECT_EQ(app.modifiersAtKey[0], ModCtrl | ModShift);
    EXPECT_EQ(app.modifiersAtKey[1], ModAlt);
    EXPECT_EQ(app.modifiersAtKey[2], ModNone);
}

TEST_F(EventLoop, DoubleClicksByTimeAndDistance)
{
    start();
    struct Case
    {
        const char* name;
        // Both times count from the first press, not from the first release, which comes at 50 ms.
        kw_uint32 secondPressAfter, secondReleaseAfter;
        kw_int32 dx, dy;
        bool doubleClick;
    };
    const Case cases[] = {
        {"quick, same spot", 150, 300, 0, 0, true},
        {"quick, 3 pixels off", 100, 200, 3, -3, true},
        {"second release after 600 ms", 100, 600, 0, 0, false},
        {"second release at 500 ms", 100, 500, 0, 0, false},
        {"5 pixels off", 100, 200, 5, 0, false},
        {"4 pixels down", 100, 200, 0, 4, false},
        {"second press after 600 ms starts anew", 600, 650, 0, 0, false},
    };
    for (const Case& c : cases) {
        // Clears the click history, so that the last click of one case cannot pair with the first
        // of the next.
        KwPlatform::resetInputState();
        app.events.clear();
        const kw_uint32 t0 = fakeNow() += 10000;
        processSDLEvents(buttonEvent(true, 1, 100, 100));
        fakeNow() = t0 + 50;
        processSDLEvents(buttonEvent(false, 1, 100, 100));
        fakeNow() = t0 + c.secondPressAfter;
        processSDLEvents(buttonEvent(true, 1, 100 + c.dx, 100 + c.dy));
        fakeNow() = t0 + c.secondReleaseAfter;
        processSDLEvents(buttonEvent(false, 1, 100 + c.dx, 100 + c.dy));
        // The double click is decided at the second release and raised just before its evLeftUp.
        // The time runs from the first press: a release at 300 ms counts, one at 500 ms is already
        // too late. An offset of 3 pixels each way passes, 4 pixels down does not.
        const std::vector<EEventDescriptor> want =
            c.doubleClick ? std::vector<EEventDescriptor>{evLeftDown, evLeftUp, evLeftDown, evLeftDoubleClick, evLeftUp}
                          : std::vector<EEventDescriptor>{evLeftDown, evLeftUp, evLeftDown, evLeftUp};
        EXPECT_EQ(app.ids(), want) << c.name;
    }

    // After a double click, a third quick click starts a new sequence.
    KwPlatform::resetInputState();
    app.events.clear();
    // Clicks 1 and 2 make the pair, so click 3 stands alone and the count stays 1. The click after
    // the loop pairs with click 3 and makes it 2.
    for (int i = 0; i < 3; ++i) {
        fakeNow() += 40;
        click(1, 50, 50);
    }
    EXPECT_EQ(app.count(evLeftDoubleClick), 1u);
    fakeNow() += 40;
    click(1, 50, 50);
    EXPECT_EQ(app.count(evLeftDoubleClick), 2u);
    EXPECT_EQ(app.last(evLeftDoubleClick)->point(), KwPoint(50, 50));

    // A click elsewhere just before does not use up the first half.
    KwPlatform::resetInputState();
    app.events.clear();
    fakeNow() += 10000;
    click(1, 200, 10);
    fakeNow() += 100;
    // Too far from (200, 10) to pair with it, this click becomes a first half itself, and the one
    // at (51, 50) completes it. The event carries the point of the second click.
    click(1, 50, 50);
    fakeNow() += 100;
    click(1, 51, 50);
    EXPECT_EQ(app.count(evLeftDoubleClick), 1u);
    EXPECT_EQ(app.last(evLeftDoubleClick)->point(), KwPoint(51, 50));
}

TEST_F(EventLoop, MiddleIsRightAndTheWheelCountsOnRelease)
{
    start();
    processSDLEvents(buttonEvent(true, SDL_BUTTON_MIDDLE, 10, 20));
    processSDLEvents(buttonEvent(false, SDL_BUTTON_MIDDLE, 12, 22));
    processSDLEvents(buttonEvent(true, SDL_BUTTON_RIGHT, 30, 40));
    processSDLEvents(buttonEvent(false, SDL_BUTTON_RIGHT, 30, 40));
    ASSERT_EQ(app.ids(), (std::vector<EEventDescriptor>{evRightDown, evRightUp, evRightDown, evRightUp}));
    EXPECT_EQ(app.events[0].point(), KwPoint(10, 20));
    EXPECT_EQ(app.events[1].point(), KwPoint(12, 22));

    app.events.clear();
    // SDL 1.2 reports one notch of the wheel as a press and a release of a button. Counting only
    // the release gives one evWheel a notch, +1 for up and -1 for down.
    processSDLEvents(buttonEvent(true, SDL_BUTTON_WHEELUP, 100, 50));
    EXPECT_TRUE(app.events.empty());
    processSDLEvents(buttonEvent(false, SDL_BUTTON_WHEELUP, 100, 50));
    processSDLEvents(buttonEvent(true, SDL_BUTTON_WHEELDOWN, 100, 50));
    processSDLEvents(buttonEvent(false, SDL_BUTTON_WHEELDOWN, 100, 50));
    ASSERT_EQ(app.ids(), (std::vector<EEventDescriptor>{evWheel, evWheel}));
    EXPECT_EQ(app.events[0].wheelDelta(), 1);
    EXPECT_EQ(app.events[1].wheelDelta(), -1);
    EXPECT_EQ(app.events[0].point(), KwPoint(100, 50));
    EXPECT_EQ(app.events[0].payload.size(), 12u);
}

TEST_F(EventLoop, PointsAreScreenPixelsAtEveryScaleAndTurn)
{
    // The application listener sees screen coordinates: the device turns
    // them, the screen divides by the scale.
    start(2, KwDisplayDevice::ORIENTATION_ROTATE90CW);
    click(1, 479, 0); // the window's top right is the logical top left
    ASSERT_EQ(app.events.size(), 2u);
    EXPECT_EQ(app.events[0].point(), KwPoint(0, 0));
    // Window (0, 639) is the opposite corner. Logical x comes from window y, 639 / 2 = 319, and
    // logical y from the distance to the right edge, (479 - 0) / 2 = 239.
    processSDLEvents(motionEvent(0, 639));
    EXPECT_EQ(app.last(evMouseMove)->point(), KwPoint(319, 239));
}

TEST_F(EventLoop, HeldButtonsRepeatFromTick26)
{
    start();
    KwPlatformState& s = KwPlatform::state();
    s.ticking = true;
    processSDLEvents(buttonEvent(true, 1, 40, 30));
    app.events.clear();
    for (int tick = 1; tick <= 30; ++tick) {
        timerCallback(20, nullptr);
        // The queue is emptied after each tick because only one tick and one repeat can wait
        // there; otherwise the counts would fall behind.
        pump();
        const size_t repeats = app.count(evLeftRepeat);
        // The first 25 ticks after the press are a delay, then each tick adds one repeat: tick 26
        // gives 26 - 25 = 1 and tick 30 gives 5.
        EXPECT_EQ(repeats, tick < 26 ? 0u : static_cast<size_t>(tick - 25)) << "tick " << tick;
    }
    EXPECT_EQ(app.count(evTimerTick), 30u);
    EXPECT_EQ(app.last(evLeftRepeat)->point(), KwPoint(40, 30));

    // The repeat carries the latest pointer position; the release ends it.
    processSDLEvents(motionEvent(60, 70, SDL_BUTTON_LMASK));
    timerCallback(20, nullptr);
    pump();
    EXPECT_EQ(app.last(evLeftRepeat)->point(), KwPoint(60, 70));
    processSDLEvents(buttonEvent(false, 1, 60, 70));
    const size_t before = app.count(evLeftRepeat);
    for (int i = 0; i < 5; ++i) {
        timerCallback(20, nullptr);
        pump();
    }
    EXPECT_EQ(app.count(evLeftRepeat), before);

    // The right button (and so the middle one) repeats as evRightRepeat.
    processSDLEvents(buttonEvent(true, SDL_BUTTON_MIDDLE, 5, 5));
    // Exactly one repeat after 26 ticks shows that the delay began anew with this press and kept
    // nothing from the left button.
    for (int i = 0; i < 26; ++i) {
        timerCallback(20, nullptr);
        pump();
    }
    EXPECT_EQ(app.count(evRightRepeat), 1u);

    // Nothing while not ticking.
    s.ticking = false;
    // What still waits has to go first, so that a pump() of 0 proves the callback posted nothing.
    drain();
    timerCallback(20, nullptr);
    EXPECT_EQ(pump(), 0);
}

TEST_F(EventLoop, TheTimerNeverFillsTheQueue)
{
    start();
    KwPlatform::state().ticking = true;
    // With the button held, a tick asks for an evTimerTick and a repeat, so 500 ticks could post
    // up to 1000 events, far more than the 128 that SDL 1.2's queue holds.
    processSDLEvents(buttonEvent(true, 1, 1, 1));
    // A long frame: many ticks while nothing is taken out.
    for (int i = 0; i < 500; ++i)
        timerCallback(20, nullptr);
    // One tick and one repeat wait; a key release still gets in.
    SDL_Event release = keyEvent(false, SDLK_a, 0x1E);
    EXPECT_EQ(SDL_PushEvent(&release), 0);
    app.events.clear();
    // The three are the one waiting tick, the one waiting repeat and the key release.
    EXPECT_EQ(pump(), 3);
    EXPECT_EQ(app.count(evTimerTick), 1u);
    EXPECT_EQ(app.count(evLeftRepeat), 1u);
    EXPECT_EQ(app.count(evKeyRelease), 1u);
    // Once taken, the next tick comes.
    timerCallback(20, nullptr);
    EXPECT_EQ(pump(), 2);
}

TEST_F(EventLoop, NotesPushedAsUserEvents)
{
    start();
    SDL_UserEvent down;
    down.type = SDL_USEREVENT;
    down.code = KwPlatform::UserNoteDown;
    // The numbers travel inside the pointers, which point at nothing. Going through intptr_t keeps
    // the sign, so -1 comes out as -1.
    down.data1 = reinterpret_cast<void*>(static_cast<intptr_t>(49));
    down.data2 = reinterpret_cast<void*>(static_cast<intptr_t>(-1));
    processSDLUserEvents(down);
    SDL_UserEvent up = down;
    up.code = KwPlatform::UserNoteUp;
    processSDLUserEvents(up);
    SDL_UserEvent other = down;
    other.code = 77;
    processSDLUserEvents(other);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"sendNoteDown(49,-1)", "sendNoteUp(49)"}));
}

TEST_F(EventLoop, MotionIsCollapsedToTheNewest)
{
    start();
    for (int i = 0; i < 40; ++i) {
        SDL_Event m = motionEvent(i, i * 2);
        SDL_PushEvent(&m);
    }
    // A quit at the end of the queue sets done, which lets runSDLEventLoop() return.
    SDL_Event quit;
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    runSDLEventLoop();
    EXPECT_EQ(app.ids(), (std::vector<EEventDescriptor>{evMouseMove, evQuitRequested}));
    EXPECT_EQ(app.events[0].point(), KwPoint(39, 78));
    EXPECT_TRUE(KwPlatform::state().done);
}

// A quick drag the program fell behind on: the motions are merged only up to
// the next button event, so the drag still lies between press and release.
TEST_F(EventLoop, MotionIsCollapsedOnlyUpToTheNextButtonEvent)
{
    start();
    const SDL_Event queued[] = {motionEvent(1, 1),
                                motionEvent(2, 2),
                                buttonEvent(true, 1, 2, 2),
                                motionEvent(5, 5, SDL_BUTTON_LMASK),
                                motionEvent(9, 9, SDL_BUTTON_LMASK),
                                buttonEvent(false, 1, 9, 9)};
    // Taken by value because SDL_PushEvent() wants a non-const event and the array is const. SDL
    // copies the event into its queue, so the loop variable need not outlive the call.
    for (SDL_Event e : queued)
        SDL_PushEvent(&e);
    SDL_Event quit;
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    runSDLEventLoop();
    // Seven queued events become five: (1, 1) gives way to (2, 2), the press stops the merging,
    // and (5, 5) gives way to (9, 9) ahead of the release.
    ASSERT_EQ(app.ids(),
              (std::vector<EEventDescriptor>{evMouseMove, evLeftDown, evLeftDrag, evLeftUp, evQuitRequested}));
    EXPECT_EQ(app.events[0].point(), KwPoint(2, 2));
    EXPECT_EQ(app.events[2].point(), KwPoint(9, 9));
}

TEST_F(EventLoop, QuitNeedsTheApplicationsYes)
{
    start();
    app.mayQuit = false;
    // The argument tells whether the caller already holds globalMutex: false here, true for the
    // call between lock() and unlock() below. A refusal still raises evQuitRequested but leaves
    // done false.
    exitSDLEventLoop(false);
    EXPECT_FALSE(KwPlatform::state().done);
    EXPECT_EQ(app.count(evQuitRequested), 1u);
    // The application's own quit comes with the lock already held.
    KwPlatform::state().globalMutex->lock();
    app.mayQuit = true;
    exitSDLEventLoop(true);
    KwPlatform::state().globalMutex->unlock();
    EXPECT_TRUE(KwPlatform::state().done);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"shutDown", "shutDown"}));

    // The loop also ends when the wait fails: it runs no more once done.
    SDL_Event key = keyEvent(true, SDLK_a, 0x1E, 'a');
    SDL_PushEvent(&key);
    // done is still true from the accepted quit, so the loop returns without handling the queued
    // key.
    runSDLEventLoop();
    EXPECT_EQ(app.count(evKeyPress), 0u);
}

TEST_F(EventLoop, NothingIsRaisedWithoutScreenAndApplication)
{
    start();
    KwPlatform::state().application = nullptr;
    press(SDLK_a, 0x1E, 'a');
    click(1, 3, 3);
    EXPECT_TRUE(app.events.empty());
}

// Without the emulator (the default) the cursor keys, left Ctrl and left Alt
// are keys, and a real mouse drags.
TEST_F(EventLoop, WithoutTheEmulatorKeysAndDragsPass)
{
    start();
    press(SDLK_UP, 0x48);
    press(SDLK_LCTRL, 0x1D);
    release(SDLK_LCTRL, 0x1D);
    press(SDLK_LALT, 0x38);
    EXPECT_EQ(app.ids(), (std::vector<EEventDescriptor>{evKeyPress, evKeyPress, evKeyRelease, evKeyPress}));
    EXPECT_EQ(app.events[0].key().keyCode, VK_UP);
    EXPECT_EQ(app.events[1].key().keyCode, VK_LCONTROL);
    EXPECT_EQ(app.events[3].key().keyCode, VK_ALT);
    EXPECT_EQ(pump(), 0);

    app.events.clear();
    processSDLEvents(buttonEvent(true, 1, 10, 10));
    processSDLEvents(motionEvent(20, 15, SDL_BUTTON_LMASK));
    processSDLEvents(buttonEvent(false, 1, 20, 15));
    processSDLEvents(buttonEvent(true, 3, 10, 10));
    processSDLEvents(motionEvent(25, 15, SDL_BUTTON_RMASK));
    // The middle button's mask alone gives evRightDrag too, in step with its presses counting as
    // the right button.
    processSDLEvents(motionEvent(26, 15, SDL_BUTTON_MMASK));
    processSDLEvents(buttonEvent(false, 3, 26, 15));
    processSDLEvents(motionEvent(30, 30));
    EXPECT_EQ(app.ids(), (std::vector<EEventDescriptor>{evLeftDown, evLeftDrag, evLeftUp, evRightDown, evRightDrag,
                                                         evRightDrag, evRightUp, evMouseMove}));
    EXPECT_EQ(app.events[1].point(), KwPoint(20, 15));

    // Up is still held from above. Two calls are made because with the emulator on the first would
    // only set the time base and the second would take the steps.
    mouseEmulatorMove();
    fakeNow() += 100;
    mouseEmulatorMove();
    EXPECT_EQ(pump(), 0);
}

// Fixture with the emulator on: arrows move the pointer and left Ctrl can act as the left button.
// The flag is set before the test body, and so before its start().
class MouseEmulator : public PlatformRig
{
protected:
    void SetUp() override
    {
        PlatformRig::SetUp();
        KwPlatform::state().mouseEmulation = true;
    }

    // n steps of 10 ms each.
    void steps(int n)
    {
        for (int i = 0; i < n; ++i) {
            // The clock moves first, so that the call finds a full 10 ms gone by.
            fakeNow() += 10;
            mouseEmulatorMove();
        }
    }

    KwPlatform::MouseEmulatorView emulator() const { return KwPlatform::getMouseEmulator(); }
};

TEST_F(MouseEmulator, ArrowsMoveThePointerAndAccelerate)
{
    start();
    mouseEmulatorMove(); // the first call only sets the time base
    press(SDLK_RIGHT, 0x4D);
    press(SDLK_DOWN, 0x50);
    EXPECT_TRUE(app.events.empty());
    steps(1);
    EXPECT_EQ(emulator().x, 1);
    EXPECT_EQ(emulator().y, 1);
    // The pointer follows through SDL's warp: a motion event.
    pump();
    EXPECT_EQ(app.last(evMouseMove)->point(), KwPoint(1, 1));
    release(SDLK_DOWN, 0x50);

    // 1 pixel per step up to 31 steps, 2 to 91, then 3.
    steps(30);
    EXPECT_EQ(emulator().x, 31);
    steps(60);
    EXPECT_EQ(emulator().x, 31 + 120);
    steps(10);
    // 91 steps are done, so these ten are worth 3 pixels each: 151 + 30 = 181.
    EXPECT_EQ(emulator().x, 151 + 30);
    // Within the window: 0..319.
    steps(100);
    // From 181, 100 steps of 3 would reach 481; the edge holds the pointer at 319.
    EXPECT_EQ(emulator().x, 319);
    // Standing still resets the acceleration.
    steps(1);
    // Right is still held here; being unable to move at the edge counts as standing still.
    EXPECT_EQ(emulator().acceleration, 0);
    release(SDLK_RIGHT, 0x4D);
    EXPECT_TRUE(withoutTicks(app.ids()).empty());

    // Steps need 10 ms each; a burst of events in one millisecond is one.
    press(SDLK_LEFT, 0x4B);
    for (int i = 0; i < 10; ++i)
        mouseEmulatorMove();
    // The clock stood still during the ten calls, so no step was due. The next 10 ms bring one
    // pixel, the slowest speed, as the acceleration began again at 0.
    EXPECT_EQ(emulator().x, 319);
    steps(1);
    EXPECT_EQ(emulator().x, 318);
}

TEST_F(MouseEmulator, ThePointerStaysInsideScaledAndTurnedWindows)
{
    struct Case
    {
        kw_int32 scale;
        KwDisplayDevice::Orientations orientation;
        // The largest pointer position in window pixels, one less than the size: 320 x 240 at
        // scale 2 ends at (639, 479), and a quarter turn swaps the sides, so scale 1 ends at (239,
        // 319).
        kw_int32 maxX, maxY;
    };
    const Case cases[] = {
        {2, KwDisplayDevice::ORIENTATION_NORMAL, 639, 479},
        {1, KwDisplayDevice::ORIENTATION_ROTATE90CW, 239, 319},
        {2, KwDisplayDevice::ORIENTATION_ROTATE90CCW, 479, 639},
    };
    for (const Case& c : cases) {
        delete screen;
        delete device;
        screen = nullptr;
        device = nullptr;
        KwPlatform::resetInputState();
        // Set again after the reset and before start(), since SetUp() runs only once for the whole
        // test.
        KwPlatform::state().mouseEmulation = true;
        start(c.scale, c.orientation);
        mouseEmulatorMove();
        press(SDLK_RIGHT);
        press(SDLK_DOWN);
        // Enough to cross the largest window: 31 steps of 1, 60 of 2 and 309 of 3 make 1078
        // pixels, more than 639.
        steps(400);
        EXPECT_EQ(emulator().x, c.maxX);
        EXPECT_EQ(emulator().y, c.maxY);
        release(SDLK_RIGHT);
        release(SDLK_DOWN);
        press(SDLK_LEFT);
        press(SDLK_UP);
        steps(400);
        EXPECT_EQ(emulator().x, 0);
        EXPECT_EQ(emulator().y, 0);
        release(SDLK_LEFT);
        release(SDLK_UP);
        drain();
    }
}

TEST_F(MouseEmulator, LeftAltLetsKeysPast)
{
    start();
    press(SDLK_UP, 0x48, 0, KMOD_LALT);
    release(SDLK_UP, 0x48, 0, KMOD_LALT);
    // With left Alt held, left Ctrl is sent on at once as a key and begins no wait for a click.
    press(SDLK_LCTRL, 0x1D, 0, KMOD_LALT);
    EXPECT_EQ(app.ids(), (std::vector<EEventDescriptor>{evKeyPress, evKeyRelease, evKeyPress}));
    EXPECT_EQ(app.events[0].key().keyCode, VK_UP);
    EXPECT_FALSE(emulator().ctrlWaiting);
    // Other keys are never the emulator's.
    app.events.clear();
    press(SDLK_a, 0x1E, 'a');
    EXPECT_EQ(app.count(evKeyPress), 1u);
}

TEST_F(MouseEmulator, LeftCtrlAloneClicksWhereThePointerIs)
{
    start();
    mouseEmulatorMove();
    press(SDLK_RIGHT);
    steps(5);
    release(SDLK_RIGHT);
    drain();
    app.events.clear();

    press(SDLK_LCTRL, 0x1D);
    // The press waits: nothing yet.
    EXPECT_EQ(pump(), 0);
    EXPECT_TRUE(emulator().ctrlWaiting);
    // No other key came in between, so the wait ends in a click, with press and release both at
    // the pointer's place.
    release(SDLK_LCTRL, 0x1D);
    pump();
    ASSERT_EQ(app.ids(), (std::vector<EEventDescriptor>{evLeftDown, evLeftUp}));
    EXPECT_EQ(app.events[0].point(), KwPoint(5, 0));
    EXPECT_EQ(emulator().button, 0);
}

TEST_F(MouseEmulator, LeftCtrlWithAnArrowDrags)
{
    start();
    mouseEmulatorMove();
    press(SDLK_LCTRL, 0x1D);
    // The arrow ends the wait: the button goes down before the pointer moves, so the drag starts
    // at the old place.
    press(SDLK_DOWN);
    EXPECT_EQ(emulator().button, 1);
    // Held as the button, left Ctrl is no modifier.
    SDL_SetModState(KMOD_LCTRL);
    EXPECT_EQ(getKeyModifier(), ModNone);
    steps(4);
    pump();
    release(SDLK_DOWN);
    release(SDLK_LCTRL, 0x1D);
    // SDL's modifier state is global and would stay set for whatever runs next.
    SDL_SetModState(KMOD_NONE);
    pump();
    const std::vector<EEventDescriptor> ids = app.ids();
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(ids.front(), evLeftDown);
    EXPECT_EQ(app.count(evLeftDrag), 1u); // the motion events are collapsed
    EXPECT_EQ(ids.back(), evLeftUp);
    EXPECT_EQ(app.last(evLeftDrag)->point(), KwPoint(0, 4));
    EXPECT_EQ(app.last(evLeftUp)->point(), KwPoint(0, 4));
    EXPECT_EQ(emulator().button, 0);
}

TEST_F(MouseEmulator, LeftCtrlWithAnotherKeyIsAModifier)
{
    start();
    press(SDLK_LCTRL, 0x1D);
    SDL_SetModState(KMOD_LCTRL);
    // The other key turns the waiting Ctrl into a modifier. Code 6 is the control character of
    // Ctrl+F, so no evCharacter follows, and the later release of Ctrl makes no click.
    press(SDLK_f, 0x21, 6, KMOD_LCTRL);
    release(SDLK_f, 0x21, 6, KMOD_LCTRL);
    release(SDLK_LCTRL, 0x1D);
    SDL_SetModState(KMOD_NONE);
    pump();
    EXPECT_EQ(app.ids(), (std::vector<EEventDescriptor>{evKeyPress, evKeyRelease}));
    ASSERT_FALSE(app.modifiersAtKey.empty());
    EXPECT_EQ(app.modifiersAtKey[0], ModCtrl);
    EXPECT_EQ(app.count(evLeftDown), 0u);
}

TEST_F(MouseEmulator, MotionDragsOnlyWhileTheEmulatedButtonIsDown)
{
    start();
    // A real button held: the motion is a plain move, as documented.
    processSDLEvents(buttonEvent(true, 1, 10, 10));
    // Without the emulator such a motion is an evLeftDrag.
    processSDLEvents(motionEvent(20, 20, SDL_BUTTON_LMASK));
    processSDLEvents(buttonEvent(false, 1, 20, 20));
    EXPECT_EQ(app.ids(), (std::vector<EEventDescriptor>{evLeftDown, evMouseMove, evLeftUp}));
}
