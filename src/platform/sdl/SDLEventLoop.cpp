/*
 * Turns SDL's event queue into toolkit events raised on the screen under the global lock. The
 * timer callback raises nothing itself: it pushes ticks and button repeats into the queue, and the
 * main thread raises them from there. The mouse emulator likewise turns arrow keys and left Ctrl
 * into pushed button events and pointer warps, which come back through the queue like those of a
 * real mouse. runSDLEventLoop dispatches until the application agrees to shut down or waiting for
 * an event fails.
 */
#include "sdl/SDLEventLoop.h"

#include "core/KwScreen.h"
#include "display/KwDisplayDeviceFB.h"
#include "input/KeyTranslation.h"
#include "sdl/KwApplication.h"
#include "system/KwMutex.h"
#include "system/System.h"

#include <cstdlib>

namespace {

// Written by the main thread and read by the timer thread, or the other
// way round; a stale word only shifts a repeat by one tick.
struct ButtonState
{
    std::atomic<bool> down{false};
    std::atomic<kw_int32> downSinceTick{0};
    // Counts presses and releases alike: 1 and 2 for the first click, 3 and 4 for the second.
    // pressButton and releaseButton rely on this parity.
    kw_uint16 clickCount = 0;
    kw_uint32 firstPressTime = 0;
    KwPoint firstPressPosition;
};

ButtonState leftButton, rightButton;
// The last pointer position in the toolkit's coordinates, after transform. The timer thread reads
// it for repeats.
std::atomic<kw_int32> lastPointX{0}, lastPointY{0};
std::atomic<kw_int32> timerTicker{0};

// Set when the timer pushes a tick or a repeat, cleared when the main
// thread takes it out of the queue: a slow frame then cannot fill SDL's
// queue with ticks and lose key releases or the quit request.
std::atomic<bool> tickQueued{false}, leftRepeatQueued{false}, rightRepeatQueued{false};

struct MouseEmulator
{
    // The four flags say which arrows are held; mouseEmulatorMove does the moving.
    bool up = false, down = false, left = false, right = false;
    // In window pixels, before transform, as SDL_WarpMouse takes them.
    kw_int32 x = 0, y = 0;
    // Counts successive moves and chooses the step size; standing still sets it back to 0.
    kw_int32 acceleration = 0;
    // 1 while left Ctrl is held as the button, else 0. Change it through setEmulatedButton.
    kw_int32 button = 0;
    // Left Ctrl is down and has done nothing yet: released alone it clicks,
    // an arrow makes it the button, any other key makes it a modifier.
    bool ctrlWaiting = false;
    bool started = false;
    kw_uint32 timeBase = 0;
    kw_int32 previousX = 0, previousY = 0;
};

MouseEmulator mouse;

KwPlatformState platformState;

bool canRaise()
{
    return platformState.screen != nullptr && platformState.application != nullptr;
}

// The payload is a local of the caller and stays alive until the handlers have returned.
void raise(EEventDescriptor id, const void* payload = nullptr, kw_int32 size = 0)
{
    KwEvent event(id, payload, size);
    RaiseEventSerialized(&event);
}

// Sends the stored point, so setPoint must come first.
void raisePoint(EEventDescriptor id)
{
    const KwPoint p(lastPointX.load(), lastPointY.load());
    raise(id, &p, sizeof p);
}

void setPoint(kw_int32 x, kw_int32 y)
{
    lastPointX = x;
    lastPointY = y;
}

void transform(kw_int32& x, kw_int32& y)
{
    if (platformState.displayDevice != nullptr)
        platformState.displayDevice->transform(x, y);
}

// The numbers travel in SDL's pointer fields and dataOf takes them out again. Going through
// intptr_t keeps the sign, so a volume of -1 arrives as -1.
void pushUserEvent(kw_int32 code, kw_int32 data1 = 0, kw_int32 data2 = 0)
{
    SDL_Event event;
    event.type = SDL_USEREVENT;
    event.user.code = code;
    event.user.data1 = reinterpret_cast<void*>(static_cast<intptr_t>(data1));
    event.user.data2 = reinterpret_cast<void*>(static_cast<intptr_t>(data2));
    SDL_PushEvent(&event);
}

// The position is left in window pixels because the mouse translation transforms it when the event
// comes out of the queue.
void pushEmulatedButton(bool press)
{
    SDL_Event event;
    event.type = press ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.which = 0;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = press ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = static_cast<Uint16>(mouse.x);
    event.button.y = static_cast<Uint16>(mouse.y);
    SDL_PushEvent(&event);
}

// Keeps the button and the modifier query in step: while Ctrl is the button it must not also count
// as Ctrl.
void setEmulatedButton(kw_int32 button)
{
    mouse.button = button;
    KeyTranslation::setLeftCtrlIsMouseButton(button != 0);
}

kw_int32 dataOf(void* p)
{
    return static_cast<kw_int32>(reinterpret_cast<intptr_t>(p));
}

bool isArrow(SDLKey sym)
{
    return sym == SDLK_UP || sym == SDLK_DOWN || sym == SDLK_LEFT || sym == SDLK_RIGHT;
}

void raiseKey(EEventDescriptor id, const SDL_keysym& keysym)
{
    // The caller's record is const, and preTranslateKey changes the one it is given.
    SDL_keysym copy = keysym;
    preTranslateKey(copy);
    KwKeyData key;
    key.keyCode = toVK(copy);
    key.scanCode = toSC(copy);
    key.character = copy.unicode;
    // The top digit row gives digits whatever the layout.
    if (KeyTranslation::isStandardKeyboard()) {
        // Scan codes 2 to 10 become '1' to '9': 2 + 47 is 49, the code of '1'. The '0' key, 11,
        // follows '9' on the keyboard and needs its own case.
        if (key.scanCode >= 2 && key.scanCode <= 10)
            key.keyCode = static_cast<kw_uint16>(key.scanCode + 47);
        else if (key.scanCode == 11)
            key.keyCode = '0';
    }
    raise(id, &key, sizeof key);
    // Printable ASCII also gives a character event, after the key press and never for a release.
    if (id == evKeyPress && key.character >= 32 && key.character < 127) {
        const kw_uint16 c = key.character;
        raise(evCharacter, &c, sizeof c);
    }
}

bool nearFirstPress(const ButtonState& b, kw_int32 x, kw_int32 y)
{
    return std::abs(x - b.firstPressPosition.x) <= KwPlatform::doubleClickDistance &&
           std::abs(y - b.firstPressPosition.y) <= KwPlatform::doubleClickDistance;
}

// The down event goes out first, so the time its handler takes does not count towards the repeat
// delay.
void pressButton(ButtonState& b, EEventDescriptor downEvent, kw_int32 x, kw_int32 y)
{
    setPoint(x, y);
    raisePoint(downEvent);
    b.down = true;
    b.downSinceTick = timerTicker.load();
    const kw_uint32 now = KwGetTickCount();
    if (b.clickCount == 0) {
        b.firstPressTime = now;
        // A count of 2 means one full click is behind us. The unsigned difference stays right when
        // the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32 milliseconds.
        b.firstPressPosition = KwPoint(x, y);
    } else if (b.clickCount == 2 && (now - b.firstPressTime > KwPlatform::doubleClickMilliseconds ||
                                     !nearFirstPress(b, x, y))) {
        // A late press, or one elsewhere, begins a new pair: a click far
        // away must not use up the first half of the double click after it.
        b.clickCount = 0;
        b.firstPressTime = now;
        b.firstPressPosition = KwPoint(x, y);
    }
    b.clickCount++;
}

// The fourth change is the second release. It makes a double click only if it comes soon enough
// after the first press and close enough to it; the double-click event precedes the up event.
void releaseButton(ButtonState& b, EEventDescriptor doubleClickEvent, EEventDescriptor upEvent, kw_int32 x,
                   kw_int32 y)
{
    b.clickCount++;
    if (b.clickCount >= 4) {
        if (KwGetTickCount() - b.firstPressTime < KwPlatform::doubleClickMilliseconds) {
            setPoint(x, y);
            if (nearFirstPress(b, x, y))
                raisePoint(doubleClickEvent);
        }
        // Cleared even when the pair was too slow, so a third click starts a new pair.
        b.clickCount = 0;
    }
    // Set again after a double click, whose handler may have run a nested loop that moved the
    // point.
    setPoint(x, y);
    raisePoint(upEvent);
    b.down = false;
}

} // namespace

namespace KwPlatform {

KwPlatformState& state()
{
    return platformState;
}

void resetInputState()
{
    // Reset field by field, since the atomics make the struct impossible to assign as a whole.
    for (ButtonState* b : {&leftButton, &rightButton}) {
        b->down = false;
        b->downSinceTick = 0;
        b->clickCount = 0;
        b->firstPressTime = 0;
        b->firstPressPosition = KwPoint();
    }
    setPoint(0, 0);
    timerTicker = 0;
    tickQueued = false;
    leftRepeatQueued = false;
    rightRepeatQueued = false;
    mouse = MouseEmulator();
    // Replacing the emulator bypasses setEmulatedButton, so the modifier query is told separately.
    KeyTranslation::setLeftCtrlIsMouseButton(false);
}

void collapseMotion(SDL_Event& event)
{
    // Only the motion that stands next in the queue: one behind a button
    // event would be handled before it, and a drag would arrive as a click.
    SDL_Event next;
    // The first call looks at the head of the queue without removing it; the second takes it once
    // it is known to be a motion. With motions A and B, a button and motion C, A in hand is
    // replaced by B and the loop stops at the button, leaving C in place.
    while (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) == 1 && next.type == SDL_MOUSEMOTION &&
           SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_MOUSEMOTIONMASK) == 1)
        event = next;
}

MouseEmulatorView getMouseEmulator()
{
    return MouseEmulatorView{mouse.x, mouse.y, mouse.acceleration, mouse.button, mouse.ctrlWaiting};
}

} // namespace KwPlatform

// Without a screen and an application the event is dropped. Otherwise the global lock is held
// until all handlers have run.
void RaiseEventSerialized(KwEvent* event)
{
    if (!canRaise())
        return;
    KwMutexLocker hold(*platformState.globalMutex);
    platformState.screen->raiseEvent(event);
}

// Returning the interval keeps SDL's timer running, so even a call that finds nothing to do
// returns it.
Uint32 timerCallback(Uint32 interval, void*)
{
    KwMutex* timerMutex = platformState.timerMutex;
    if (timerMutex == nullptr)
        return interval;
    // Held while the shared pointers are read, so a thread that clears them under this mutex waits
    // for a running callback.
    KwMutexLocker hold(*timerMutex);
    if (!canRaise() || !platformState.ticking)
        return interval;
    // exchange returns the old value, so a tick is pushed only when none is waiting.
    if (!tickQueued.exchange(true))
        pushUserEvent(KwPlatform::UserTimerTick);
    // Counted even when no tick is pushed, so the repeat delay follows the timer and not the speed
    // of the main thread.
    const kw_int32 tick = ++timerTicker;
    // The exchange must stand last. Were the flag set before a repeat is due, nothing would be
    // pushed, the main thread would never clear it and repeats would stop.
    if (leftButton.down && static_cast<kw_uint32>(tick - leftButton.downSinceTick) >= KwPlatform::repeatDelayTicks &&
        !leftRepeatQueued.exchange(true))
        pushUserEvent(KwPlatform::UserLeftRepeat, lastPointX, lastPointY);
    if (rightButton.down &&
        static_cast<kw_uint32>(tick - rightButton.downSinceTick) >= KwPlatform::repeatDelayTicks &&
        !rightRepeatQueued.exchange(true))
        pushUserEvent(KwPlatform::UserRightRepeat, lastPointX, lastPointY);
    return interval;
}

void processSDLUserEvents(const SDL_UserEvent& event)
{
    switch (event.code) {
    case KwPlatform::UserTimerTick:
        // Cleared before the event is raised: a handler may run a nested loop, which needs further
        // ticks while this one is still being handled.
        tickQueued = false;
        raise(evTimerTick);
        break;
    case KwPlatform::UserLeftRepeat:
    case KwPlatform::UserRightRepeat: {
        const bool left = event.code == KwPlatform::UserLeftRepeat;
        (left ? leftRepeatQueued : rightRepeatQueued) = false;
        // A repeat queued just before the release would come after it.
        if (!(left ? leftButton : rightButton).down)
            break;
        const KwPoint p(dataOf(event.data1), dataOf(event.data2));
        raise(left ? evLeftRepeat : evRightRepeat, &p, sizeof p);
        break;
    }
    case KwPlatform::UserNoteDown:
        // Notes go straight to the application and not through RaiseEventSerialized, so the checks
        // and the lock are made here.
        if (platformState.application != nullptr && platformState.globalMutex != nullptr) {
            KwMutexLocker hold(*platformState.globalMutex);
            platformState.application->sendNoteDown(dataOf(event.data1), dataOf(event.data2));
        }
        break;
    case KwPlatform::UserNoteUp:
        if (platformState.application != nullptr && platformState.globalMutex != nullptr) {
            KwMutexLocker hold(*platformState.globalMutex);
            platformState.application->sendNoteUp(dataOf(event.data1));
        }
        break;
    default: break;
    }
}

void translateKeyDownEvent(const SDL_Event& event)
{
    const SDL_keysym& keysym = event.key.keysym;
    // Left Alt with Return switches full screen and is not passed on as a key press. Its release
    // still arrives as an ordinary key release.
    if (keysym.sym == SDLK_RETURN && (keysym.mod & KMOD_LALT)) {
        raise(evToggleFullScreen);
        return;
    }
    raiseKey(evKeyPress, keysym);
}

void translateKeyUpEvent(const SDL_Event& event)
{
    raiseKey(evKeyRelease, event.key.keysym);
}

void translateMouseDownEvent(kw_int32 button, kw_int32 x, kw_int32 y)
{
    // Wheel buttons 4 and 5 stop here. SDL sends a press and a release for each notch, and
    // translateMouseUpEvent raises the one wheel event.
    if (button != 1 && button != 2)
        return;
    transform(x, y);
    if (button == 1)
        pressButton(leftButton, evLeftDown, x, y);
    else
        pressButton(rightButton, evRightDown, x, y);
}

void translateMouseUpEvent(kw_int32 button, kw_int32 x, kw_int32 y)
{
    transform(x, y);
    switch (button) {
    case 4:
    case 5: {
        KwWheelData wheel;
        wheel.point = KwPoint(x, y);
        wheel.delta = button == 4 ? 1 : -1;
        raise(evWheel, &wheel, sizeof wheel);
        break;
    }
    case 1: releaseButton(leftButton, evLeftDoubleClick, evLeftUp, x, y); break;
    case 2: releaseButton(rightButton, evRightDoubleClick, evRightUp, x, y); break;
    default: break;
    }
}

// buttonState is a code, not a mask: 0 for none, 1 for left, 2 for right or middle. A drag needs a
// press already handled; without one only the stored point moves.
void translateMouseMoveEvent(kw_int32 buttonState, kw_int32 x, kw_int32 y)
{
    transform(x, y);
    switch (buttonState) {
    case 0:
        setPoint(x, y);
        raisePoint(evMouseMove);
        break;
    case 1:
        setPoint(x, y);
        if (leftButton.down)
            raisePoint(evLeftDrag);
        else if (rightButton.down)
            raisePoint(evRightDrag);
        break;
    case 2:
        setPoint(x, y);
        if (rightButton.down)
            raisePoint(evRightDrag);
        break;
    default: break;
    }
}

// True means the event is used up and the application must not see it. Left Ctrl pressed and
// released alone gives a click; with an arrow pressed in between, the button goes down at the
// arrow and up when Ctrl is released. With left Alt held, new presses of Ctrl and the arrows pass
// through to the application.
bool mouseEmulatorEvent(const SDL_Event& event)
{
    if (!platformState.mouseEmulation)
        return false;
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)
        return false;
    const bool press = event.type == SDL_KEYDOWN;
    const SDLKey sym = event.key.keysym.sym;
    const bool leftAlt = (event.key.keysym.mod & KMOD_LALT) != 0;

    if (sym == SDLK_LCTRL) {
        if (press) {
            if (leftAlt)
                return false;
            // The press is held back because its meaning depends on what comes next.
            mouse.ctrlWaiting = true;
            return true;
        }
        // The release always ends what the press began, Alt or not.
        if (mouse.ctrlWaiting) {
            mouse.ctrlWaiting = false;
            pushEmulatedButton(true);
            pushEmulatedButton(false);
            return true;
        }
        if (mouse.button != 0) {
            setEmulatedButton(0);
            pushEmulatedButton(false);
            return true;
        }
        // Ctrl served as a modifier. Its press was kept from the application, so the release is
        // too, unless left Alt is down.
        return leftAlt ? false : true;
    }

    if (isArrow(sym)) {
        if (!press) {
            // Never left moving, whatever the modifiers are now.
            switch (sym) {
            case SDLK_UP: mouse.up = false; break;
            case SDLK_DOWN: mouse.down = false; break;
            case SDLK_LEFT: mouse.left = false; break;
            default: mouse.right = false; break;
            }
            return !leftAlt;
        }
        if (leftAlt)
            return false;
        if (mouse.ctrlWaiting) {
            // Ctrl held and an arrow: press now, so the move drags.
            mouse.ctrlWaiting = false;
            // Marked as the button before the press is queued, so that the motion that follows
            // counts as a drag.
            setEmulatedButton(1);
            pushEmulatedButton(true);
        }
        switch (sym) {
        case SDLK_UP: mouse.up = true; break;
        case SDLK_DOWN: mouse.down = true; break;
        case SDLK_LEFT: mouse.left = true; break;
        default: mouse.right = true; break;
        }
        return true;
    }

    // Any other key while left Ctrl waits: Ctrl is its modifier, no click.
    if (press)
        mouse.ctrlWaiting = false;
    // The key goes on to the application, with Ctrl in its own modifier state. Only a press ends
    // the wait: letting go of a key held since before Ctrl does not cost the click.
    return false;
}

// Runs before each dispatched event and moves at most one step per call. The timer's ticks keep it
// going when nothing else happens.
void mouseEmulatorMove()
{
    if (!platformState.mouseEmulation)
        return;
    const kw_uint32 now = KwGetTickCount();
    // The first call only sets the clock; there is no earlier time to measure from.
    if (!mouse.started) {
        mouse.started = true;
        mouse.timeBase = now;
        return;
    }
    if (now - mouse.timeBase < 10)
        return;
    // Advancing by 10 rather than to now keeps the remainder: a call 27 milliseconds after the
    // base moves once and leaves 17, so the next call may move at once.
    mouse.timeBase += 10;

    // The first 31 moves in a row go 1 pixel, the next 60 go 2, and later ones 3.
    const kw_int32 step = mouse.acceleration <= 30 ? 1 : (mouse.acceleration <= 90 ? 2 : 3);
    kw_int32 x = mouse.x, y = mouse.y;
    if (mouse.up)
        y -= step;
    if (mouse.down)
        y += step;
    if (mouse.left)
        x -= step;
    if (mouse.right)
        x += step;

    // Inside the window whatever its scale and turn.
    kw_int32 width = KwScreen::getDefaultWidth(), height = KwScreen::getDefaultHeight();
    if (platformState.displayDevice != nullptr) {
        width = platformState.displayDevice->getRealWidth();
        height = platformState.displayDevice->getRealHeight();
    }
    // Kept between 0 and the last pixel, which also keeps the casts to Uint16 below from wrapping.
    x = x < 0 ? 0 : (x > width - 1 ? width - 1 : x);
    y = y < 0 ? 0 : (y > height - 1 ? height - 1 : y);
    mouse.x = x;
    mouse.y = y;

    // No arrow held, opposite arrows, or an edge reached: the next move starts slowly again, and
    // the pointer is not warped.
    if (x == mouse.previousX && y == mouse.previousY) {
        mouse.acceleration = 0;
        return;
    }
    mouse.previousX = x;
    mouse.previousY = y;
    // The warp makes SDL report a motion, and that event is what moves the toolkit's pointer or
    // drags.
    SDL_WarpMouse(static_cast<Uint16>(x), static_cast<Uint16>(y));
    if (mouse.acceleration < 125)
        mouse.acceleration++;
}

void processSDLEvents(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (mouseEmulatorEvent(event))
            return;
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
            // Must be paired with endKeyEvent, so nothing may return in between. The outer value
            // puts back the modifiers of a key whose handler is running a nested loop.
            const int outer = KeyTranslation::beginKeyEvent(event.key.keysym.mod);
            if (event.type == SDL_KEYDOWN)
                translateKeyDownEvent(event);
            else
                translateKeyUpEvent(event);
            KeyTranslation::endKeyEvent(outer);
        }
        break;
    case SDL_MOUSEMOTION: {
        // Under emulation the button comes from the emulator, because SDL's own button state knows
        // nothing of pushed presses. Otherwise left wins when several are held.
        kw_int32 buttonState = 0;
        if (platformState.mouseEmulation)
            buttonState = mouse.button;
        else if (event.motion.state & SDL_BUTTON_LMASK)
            buttonState = 1;
        else if (event.motion.state & (SDL_BUTTON_MMASK | SDL_BUTTON_RMASK))
            buttonState = 2;
        translateMouseMoveEvent(buttonState, event.motion.x, event.motion.y);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        kw_int32 button = event.button.button;
        // Middle and right are one button here, as in the motion case above. Wheel numbers pass
        // unchanged.
        if (button == SDL_BUTTON_MIDDLE || button == SDL_BUTTON_RIGHT)
            button = 2;
        if (event.type == SDL_MOUSEBUTTONDOWN)
            translateMouseDownEvent(button, event.button.x, event.button.y);
        else
            translateMouseUpEvent(button, event.button.x, event.button.y);
        break;
    }
    default: break;
    }
}

// Announces the request first, then asks the application. A refusal leaves done unset and the loop
// running. Pass true only when the caller already holds the global lock.
void exitSDLEventLoop(bool alreadySerialized)
{
    KwPlatformState& s = platformState;
    if (canRaise())
        raise(evQuitRequested);
    if (s.application == nullptr || s.globalMutex == nullptr)
        return;
    bool mayQuit;
    if (alreadySerialized) {
        mayQuit = s.application->shutDown();
    } else {
        KwMutexLocker hold(*s.globalMutex);
        mayQuit = s.application->shutDown();
    }
    if (mayQuit)
        s.done = true;
}

// done is tested between events, so the handler that sets it still finishes normally.
void runSDLEventLoop()
{
    KwPlatformState& s = platformState;
    while (!s.done) {
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 0)
            break;
        mouseEmulatorMove();
        switch (event.type) {
        // Handled only in this loop: processSDLEvents ignores a quit request, so one that arrives
        // during a nested loop is dropped. No lock is held here, hence false.
        case SDL_QUIT:
            exitSDLEventLoop(false);
            break;
        case SDL_USEREVENT: processSDLUserEvents(event.user); break;
        case SDL_MOUSEMOTION:
            KwPlatform::collapseMotion(event);
            processSDLEvents(event);
            break;
        default: processSDLEvents(event); break;
        }
    }
}
