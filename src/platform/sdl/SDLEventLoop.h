// The running program's state and its SDL event loop: SDL events become
// toolkit events, each raised on the screen under the global lock; a 20 ms
// timer sends ticks and repeats held mouse buttons; an optional mouse
// emulator lets the cursor keys move the pointer and left Ctrl click.
//
// Threads: everything here runs on the main thread except timerCallback,
// which runs on SDL's timer thread, takes only the timer lock and only
// pushes SDL user events.
#pragma once

#include "core/KwEvent.h"
#include "core/KwTypes.h"

#include <SDL.h>

#include <atomic>

class KwApplication;
class KwDisplayDeviceFB;
class KwMutex;
class KwScreen;

// One instance for the whole process (KwPlatform::state()).
struct KwPlatformState
{
    KwMutex* timerMutex = nullptr;
    // Held around every raised event, start-up, shut-down and every call
    // into the application; re-entrant for its holder.
    KwMutex* globalMutex = nullptr;
    KwApplication* application = nullptr;
    KwScreen* screen = nullptr;
    KwDisplayDeviceFB* displayDevice = nullptr;
    SDL_Surface* surface = nullptr;
    // The timer pushes events only while set; written under timerMutex.
    bool ticking = false;
    // The application agreed to quit: the loop ends after this event.
    bool done = false;
    // Cursor keys move the pointer and left Ctrl clicks ("-mouseemu").
    bool mouseEmulation = false;
};

namespace KwPlatform {

KwPlatformState& state();

// Back to the state of a fresh start: buttons up, no clicks counted, the
// emulator at (0, 0) and idle, nothing queued by the timer.
void resetInputState();

// The SDL user-event codes.
enum UserEventCodes
{
    UserTimerTick = 0,
    UserLeftRepeat = 1,
    UserRightRepeat = 2,
    UserNoteDown = 3,
    UserNoteUp = 4
};

// Timer ticks after a press before a held button repeats.
const kw_int32 repeatDelayTicks = 26;
const kw_uint32 doubleClickMilliseconds = 500;
const kw_int32 doubleClickDistance = 3;

// Takes every queued motion event out and leaves the newest in `event`.
void collapseMotion(SDL_Event& event);

// What the emulator holds, for tests.
struct MouseEmulatorView
{
    kw_int32 x, y;
    kw_int32 acceleration;
    kw_int32 button;
    bool ctrlWaiting;
};
MouseEmulatorView getMouseEmulator();

} // namespace KwPlatform

// Raises the event under the global lock when screen and application exist.
void RaiseEventSerialized(KwEvent* event);

// The SDL timer's callback: keeps its interval.
Uint32 timerCallback(Uint32 interval, void* parameter);

void processSDLEvents(const SDL_Event& event);
void processSDLUserEvents(const SDL_UserEvent& event);

void translateKeyDownEvent(const SDL_Event& event);
void translateKeyUpEvent(const SDL_Event& event);
// Window pixels; buttons 1 left, 2 right (SDL's middle and right), 4 and 5
// the wheel.
void translateMouseDownEvent(kw_int32 button, kw_int32 x, kw_int32 y);
void translateMouseUpEvent(kw_int32 button, kw_int32 x, kw_int32 y);
// buttonState 0 none, 1 left, 2 right.
void translateMouseMoveEvent(kw_int32 buttonState, kw_int32 x, kw_int32 y);

// True when the mouse emulator took the key event.
bool mouseEmulatorEvent(const SDL_Event& event);
// One step of the emulated pointer (at most one per 10 ms).
void mouseEmulatorMove();

// The application's own quit request (KwScreen::shutDown): asks the
// application and ends the loop when it agrees.
void exitSDLEventLoop(bool alreadySerialized);

// Runs until the application agrees to quit or the event wait fails.
void runSDLEventLoop();
