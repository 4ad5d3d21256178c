// The platform layer under test: SDL's dummy video, a real frame-buffer
// display device, a screen, both locks and a stand-in application that
// records what reaches it. Events are pushed into SDL's queue and pumped
// through the same functions the event loop uses.
#pragma once

#include "core/KwScreen.h"
#include "display/KwDisplayDeviceFB.h"
#include "input/KeyTranslation.h"
#include "sdl/KwApplication.h"
#include "sdl/SDLEventLoop.h"
#include "system/KwMutex.h"
#include "system/System.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace zt_test {

// The clock KwGetTickCount reads while a rig is up.
inline kw_uint32& fakeNow()
{
    // A static inside an inline function is one object for the whole program, so every source file
    // that includes this header moves the same clock.
    static kw_uint32 now = 0;
    return now;
}

// An event as it looked on arrival. It owns a copy of the payload bytes, so a test can read them
// after handleEvent has returned; the readers below turn those bytes back into a typed value.
struct SeenEvent
{
    EEventDescriptor id;
    std::vector<unsigned char> payload;

    KwPoint point() const
    {
        KwPoint p;
        // The copy goes through memcpy because the vector holds plain bytes, not a KwPoint object.
        // A payload that is too short leaves the point as its constructor made it.
        if (payload.size() >= sizeof p)
            std::memcpy(&p, payload.data(), sizeof p);
        return p;
    }
    KwKeyData key() const
    {
        // A payload too short for key data reads as all zeros, so check the payload size where
        // zero would be a valid answer.
        KwKeyData k{0, 0, 0};
        if (payload.size() >= sizeof k)
            std::memcpy(&k, payload.data(), sizeof k);
        return k;
    }
    kw_int32 wheelDelta() const
    {
        KwWheelData w;
        // Only delta is returned, so only delta needs a value for the case of a short payload.
        w.delta = 0;
        if (payload.size() >= sizeof w)
            std::memcpy(&w, payload.data(), sizeof w);
        return w.delta;
    }
};

// Records every event and every call; answers as told.
class StandInApplication : public KwApplication
{
public:
    kw_int32 handleEvent(KwObject*, KwEvent* event) override
    {
        const unsigned char* data = static_cast<const unsigned char*>(event->getDataPtr());
        events.push_back({event->getID(), std::vector<unsigned char>(data, data + event->getDataSize())});
        // The modifiers are sampled while the key event is being delivered, since they may have
        // changed by the time a test looks. The list has one entry per key event, so its index
        // does not match that of events.
        if (event->getID() == evKeyPress || event->getID() == evKeyRelease)
            modifiersAtKey.push_back(getKeyModifier());
        // This payload is just a pointer to a string, and the copied bytes would not keep the
        // text. The text itself is copied here, while the event is being handled.
        if (event->getID() == evFileDropped && event->getDataSize() == static_cast<kw_int32>(sizeof(void*)))
            droppedFiles.push_back(static_cast<KwString*>(event->getPointer())->getStrBuffer());
        // The hook runs after the recording, so it finds the current event already at the end of
        // events.
        if (onEvent)
            onEvent(event);
        return 0;
    }

    bool getFullScreenFlagFromDatabase() override
    {
        // Calls are logged as text in one list, so a test can check their order as well as their
        // arguments.
        calls.push_back("getFullScreenFlagFromDatabase");
        return fullScreenSetting;
    }
    kw_int32 getScreenScaleFactorFromDatabase() override
    {
        calls.push_back("getScreenScaleFactorFromDatabase");
        return scaleSetting;
    }
    void setScreen(KwScreen* s) override
    {
        calls.push_back("setScreen");
        screen = s;
    }
    void startUp(bool noSplash) override
    {
        calls.push_back(noSplash ? "startUp(noSplash)" : "startUp(splash)");
        if (onStartUp)
            onStartUp();
    }
    bool shutDown() override
    {
        calls.push_back("shutDown");
        // The answer comes from mayQuit; a test sets it to false to play an application that
        // refuses to quit.
        return mayQuit;
    }
    void sendNoteDown(kw_int32 note, kw_int32 volume) override
    {
        calls.push_back("sendNoteDown(" + std::to_string(note) + "," + std::to_string(volume) + ")");
    }
    void sendNoteUp(kw_int32 note) override { calls.push_back("sendNoteUp(" + std::to_string(note) + ")"); }
    bool hasUnsavedChanges() override { return changed; }
    kw_int32 saveModule(const KwString& fileName) override
    {
        savedTo.push_back(fileName.getStrBuffer());
        // The hook's result becomes the result of the save. Without a hook each save reports 0.
        if (onSave)
            return onSave(fileName.getStrBuffer());
        return 0;
    }

    std::vector<EEventDescriptor> ids() const
    {
        std::vector<EEventDescriptor> v;
        for (const SeenEvent& e : events)
            v.push_back(e.id);
        return v;
    }
    size_t count(EEventDescriptor id) const
    {
        size_t n = 0;
        for (const SeenEvent& e : events)
            n += e.id == id;
        return n;
    }
    const SeenEvent* last(EEventDescriptor id) const
    {
        // Searches from the newest event back, and gives null if the id never came. The pointer
        // leads into events, so it must not be used after another event has been recorded, which
        // may move the storage.
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->id == id)
                return &*it;
        return nullptr;
    }

    std::vector<SeenEvent> events;
    std::vector<KeyModifiers> modifiersAtKey;
    std::vector<std::string> calls;
    std::vector<std::string> droppedFiles;
    std::vector<std::string> savedTo;
    std::function<void(KwEvent*)> onEvent;
    std::function<void()> onStartUp;
    std::function<kw_int32(const std::string&)> onSave;
    KwScreen* screen = nullptr;
    bool fullScreenSetting = false;
    kw_int32 scaleSetting = 1;
    bool mayQuit = true;
    bool changed = false;
};

// SDL up with the dummy driver, on a fake clock.
class SDLVideoFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE), 0) << SDL_GetError();
        // Time starts at 1000 and stands still until a test changes fakeNow().
        fakeNow() = 1000;
        KwSetTickSource([]() { return fakeNow(); });
    }
    void TearDown() override
    {
        KwSetTickSource(nullptr);
        SDL_Quit();
    }
};

// The whole rig: device, screen, application and locks in the platform's
// state, as start-up leaves them (the timer is driven by hand).
class PlatformRig : public SDLVideoFixture
{
protected:
    void SetUp() override
    {
        SDLVideoFixture::SetUp();
        KwPlatformState& s = KwPlatform::state();
        // Clears the whole state first: the assignment replaces every pointer, so the locks can
        // only be stored after it.
        s = KwPlatformState();
        s.timerMutex = new KwMutex();
        s.globalMutex = new KwMutex();
        KwPlatform::resetInputState();
        KeyTranslation::setStandardKeyboard(true);
        KeyTranslation::setScanCodeSource(KeyTranslation::ScanCodesAsReported);
        KeyTranslation::setOrientation(KwDisplayDevice::ORIENTATION_NORMAL);
        KeyTranslation::installKeyModifierQuery();
        // Starts with no modifier held, whatever an earlier test set.
        SDL_SetModState(KMOD_NONE);
    }

    void TearDown() override
    {
        KwPlatformState& s = KwPlatform::state();
        // The screen was built on the device, so it goes first. The locks follow, then the state
        // is reset so that no pointer to a deleted object remains, and SDL shuts down last.
        // Deleting null is harmless, so a test that never called start ends the same way.
        delete screen;
        delete device;
        delete s.globalMutex;
        delete s.timerMutex;
        s = KwPlatformState();
        setKeyModifierQuery(nullptr);
        clearKeyModifier(static_cast<KeyModifiers>(ModAlt | ModShift | ModCtrl));
        KeyTranslation::setOrientation(KwDisplayDevice::ORIENTATION_NORMAL);
        SDLVideoFixture::TearDown();
    }

    // Makes the device and screen; the application sees what follows.
    void start(kw_int32 scale = 1, KwDisplayDevice::Orientations orientation = KwDisplayDevice::ORIENTATION_NORMAL,
               kw_int32 bpp = 32)
    {
        // Call this once per test: it overwrites device and screen, and TearDown deletes only what
        // they point to at the end.
        KwPlatformState& s = KwPlatform::state();
        device = new KwDisplayDeviceFB(s.surface, 320, 240, scale, bpp, false, orientation, false);
        screen = new KwScreen(device, &app);
        app.setScreen(screen);
        s.displayDevice = device;
        s.application = &app;
        s.screen = screen;
        KeyTranslation::setOrientation(orientation);
        // Drops the setScreen entry made just above, so a test's list begins with its own calls.
        // Recorded events are not cleared.
        app.calls.clear();
    }

    static SDL_Event keyEvent(bool down, SDLKey sym, Uint8 scancode, Uint16 unicode = 0, SDLMod mod = KMOD_NONE)
    {
        SDL_Event e;
        // Zeroing the whole union first gives every field that is not set below a known value.
        std::memset(&e, 0, sizeof e);
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = scancode;
        e.key.keysym.unicode = unicode;
        e.key.keysym.mod = mod;
        return e;
    }

    static SDL_Event buttonEvent(bool down, Uint8 button, kw_int32 x, kw_int32 y)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        // The event stores coordinates as 16-bit unsigned numbers, so a negative one wraps: -1
        // arrives as 65535.
        e.button.x = static_cast<Uint16>(x);
        e.button.y = static_cast<Uint16>(y);
        return e;
    }

    static SDL_Event motionEvent(kw_int32 x, kw_int32 y, Uint8 state = 0)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<Uint16>(x);
        e.motion.y = static_cast<Uint16>(y);
        e.motion.state = state;
        return e;
    }

    // A key as the event loop handles it (the emulator first).
    void press(SDLKey sym, Uint8 scancode = 0, Uint16 unicode = 0, SDLMod mod = KMOD_NONE)
    {
        processSDLEvents(keyEvent(true, sym, scancode, unicode, mod));
    }
    void release(SDLKey sym, Uint8 scancode = 0, Uint16 unicode = 0, SDLMod mod = KMOD_NONE)
    {
        processSDLEvents(keyEvent(false, sym, scancode, unicode, mod));
    }
    void click(Uint8 button, kw_int32 x, kw_int32 y)
    {
        processSDLEvents(buttonEvent(true, button, x, y));
        processSDLEvents(buttonEvent(false, button, x, y));
    }

    // Hands every queued SDL event to the loop's dispatch; the count.
    int pump()
    {
        int n = 0;
        SDL_Event e;
        // Runs until the queue is empty, so events that a handler pushes while this loop is
        // running are handled and counted too. A handler that pushes a new one each time would
        // keep it from ending.
        while (SDL_PollEvent(&e)) {
            ++n;
            if (e.type == SDL_USEREVENT)
                processSDLUserEvents(e.user);
            else if (e.type == SDL_MOUSEMOTION) {
                // Motion passes through collapseMotion before it is dispatched. The count covers
                // the events polled here; one that collapseMotion took from the queue itself would
                // not be in it.
                KwPlatform::collapseMotion(e);
                processSDLEvents(e);
            } else
                processSDLEvents(e);
        }
        return n;
    }

    // Empties SDL's queue without handling anything.
    static void drain()
    {
        SDL_Event e;
        // Polling already removes the event, so the body stays empty.
        while (SDL_PollEvent(&e)) {
        }
    }

    StandInApplication app;
    // Both stay null until start is called; a test that needs them must call it first.
    KwDisplayDeviceFB* device = nullptr;
    KwScreen* screen = nullptr;
};

} // namespace zt_test
