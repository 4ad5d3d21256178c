// Helpers for toolkit tests: recording listeners and controls, a screen on a
// memory display, the platform's mouse and timer event shapes, and a frame
// dump (PNG) written when a test fails.
#pragma once

#include "DeviceFrame.h"
#include "core/KwControl.h"
#include "graphics/KwDisplayDeviceMemory.h"
#include "core/KwEvent.h"
#include "graphics/KwGraphicsAbstract.h"
#include "core/KwScreen.h"
#include "PngWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zt_test {

struct RecordedEvent
{
    KwObject* sender;
    EEventDescriptor id;
    std::vector<unsigned char> payload;
    kw_int32 metaData;

    KwPoint point() const
    {
        KwPoint p;
        if (payload.size() >= sizeof(p))
            std::memcpy(&p, payload.data(), sizeof(p));
        return p;
    }
};

// Records every event it is handed; `onEvent` may act on it (cancel it...).
class RecordingListener : public EventListenerInterface
{
public:
    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override
    {
        const unsigned char* data = static_cast<const unsigned char*>(event->getDataPtr());
        events.push_back({sender, event->getID(),
                          std::vector<unsigned char>(data, data + event->getDataSize()), event->getMetaData()});
        if (onEvent)
            onEvent(sender, event);
        return result;
    }

    std::vector<EEventDescriptor> ids() const
    {
        std::vector<EEventDescriptor> v;
        for (const RecordedEvent& e : events)
            v.push_back(e.id);
        return v;
    }

    std::vector<EEventDescriptor> idsFrom(KwObject* sender) const
    {
        std::vector<EEventDescriptor> v;
        for (const RecordedEvent& e : events)
            if (e.sender == sender)
                v.push_back(e.id);
        return v;
    }

    size_t count(EEventDescriptor id) const
    {
        size_t n = 0;
        for (const RecordedEvent& e : events)
            n += e.id == id;
        return n;
    }

    std::vector<RecordedEvent> events;
    std::function<void(KwObject*, KwEvent*)> onEvent;
    kw_int32 result = 0;
};

// A shared log of (name, event id) across several controls, to check order.
typedef std::vector<std::pair<std::string, EEventDescriptor>> EventLog;

// A control that logs what it is dispatched and paints a solid rectangle.
class RecordingControl : public KwControl
{
public:
    RecordingControl(kw_int32 id, KwScreen* screen, const KwPoint& at, const KwSize& size, EventLog* sharedLog,
                     const std::string& controlName)
        : KwControl(id, screen, nullptr, at, size), log(sharedLog), name(controlName)
    {
    }

    kw_int32 dispatchEvent(KwEvent* event) override
    {
        received.push_back(event->getID());
        if (log)
            log->push_back({name, event->getID()});
        if (event->getID() == evFocusIn || event->getID() == evFocusInQuiet)
            hasFocus = true;
        if (event->getID() == evFocusOut || event->getID() == evFocusOutQuiet)
            hasFocus = false;
        if (swallow == event->getID())
            event->cancel();
        return 7;
    }

    void paint(KwGraphicsAbstract* g) override
    {
        paints++;
        g->setRect(KwRect(location, size));
        g->validateRect();
        g->setColor(fillColor);
        g->fill();
    }

    bool gainsFocus() const override { return acceptsFocus; }
    bool isActive() const override { return active; }
    bool receiveTimerEvent() const override { return wantsTicks; }

    size_t count(EEventDescriptor id) const
    {
        size_t n = 0;
        for (EEventDescriptor e : received)
            n += e == id;
        return n;
    }

    EventLog* log;
    std::string name;
    std::vector<EEventDescriptor> received;
    bool acceptsFocus = false;
    bool active = true;
    bool wantsTicks = false;
    EEventDescriptor swallow = evNone;
    int paints = 0;
    KwColor fillColor = KwColor(10, 200, 30);
};

inline KwEvent pointEvent(EEventDescriptor id, kw_int32 x, kw_int32 y)
{
    const KwPoint p(x, y);
    return KwEvent(id, &p, sizeof(p));
}

inline KwEvent keyEvent(EEventDescriptor id, kw_uint16 keyCode, kw_uint16 scanCode = 0, kw_uint16 character = 0)
{
    const KwKeyData k = {keyCode, scanCode, character};
    return KwEvent(id, &k, sizeof(k));
}

// Writes the frame for a person to look at; returns the path.
inline std::string dumpFrame(const KwDisplayDeviceMemory& device, const std::string& label)
{
    const std::string dir = std::string(ZT_BINARY_DIR) + "/test-frames";
    mkdir(dir.c_str(), 0755);
    std::string name = label;
    for (char& c : name)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
            c = '_';
    const std::string path = dir + "/" + name + ".png";
    const KwSize& s = device.getSize();
    zt_png::writePng(path, s.width, s.height, frameRgb(device));
    return path;
}

// Dumps the device's frame when the current test has failed by the time
// the guard goes out of scope.
class FrameDumpOnFailure
{
public:
    explicit FrameDumpOnFailure(const KwDisplayDeviceMemory& d) : device(d) {}
    ~FrameDumpOnFailure()
    {
        if (!::testing::Test::HasFailure())
            return;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string label = info ? std::string(info->test_suite_name()) + "." + info->name() : "frame";
        std::fprintf(stderr, "frame written to %s\n", dumpFrame(device, label).c_str());
    }

private:
    const KwDisplayDeviceMemory& device;
};

// Pixels of the rectangle that differ from `background`.
inline int inkCount(const KwDisplayDeviceMemory& device, const KwRect& r, const KwColor& background)
{
    int n = 0;
    for (int y = r.y1; y < r.y2; y++)
        for (int x = r.x1; x < r.x2; x++)
            n += device.getPixel(x, y) != background;
    return n;
}

// A 320 x 240 screen on a memory display with a recording application
// listener, dumping the frame when the test fails.
struct ScreenRig
{
    explicit ScreenRig(int bpp = 32, int scale = 1)
        : device(320, 240, bpp, scale), screen(&device, &app), dump(device)
    {
    }

    KwDisplayDeviceMemory device;
    RecordingListener app;
    KwScreen screen;
    FrameDumpOnFailure dump;
};

// The platform layer's event shapes: presses, drags and releases as they
// arrive, and 20 ms timer ticks that turn into auto-repeat from the 26th
// tick a mouse button has been held.
class PlatformInput
{
public:
    explicit PlatformInput(KwScreen& s) : screen(s) {}

    void leftDown(int x, int y) { press(evLeftDown, x, y, leftHeld, leftTicks); }
    void rightDown(int x, int y) { press(evRightDown, x, y, rightHeld, rightTicks); }
    void leftUp(int x, int y) { release(evLeftUp, x, y, leftHeld); }
    void rightUp(int x, int y) { release(evRightUp, x, y, rightHeld); }
    void move(int x, int y) { raisePoint(leftHeld ? evLeftDrag : rightHeld ? evRightDrag : evMouseMove, x, y); }

    void tick()
    {
        KwEvent t(evTimerTick);
        screen.raiseEvent(&t);
        if (leftHeld && ++leftTicks >= 26)
            raisePoint(evLeftRepeat, last.x, last.y);
        if (rightHeld && ++rightTicks >= 26)
            raisePoint(evRightRepeat, last.x, last.y);
    }

    void ticks(int n)
    {
        for (int i = 0; i < n; i++)
            tick();
    }

    void key(kw_uint16 keyCode, kw_uint16 scanCode, kw_uint16 character)
    {
        KwEvent down = keyEvent(evKeyPress, keyCode, scanCode, character);
        screen.raiseEvent(&down);
        if (character) {
            KwEvent c(evCharacter, &character, sizeof(character));
            screen.raiseEvent(&c);
        }
        KwEvent up = keyEvent(evKeyRelease, keyCode, scanCode, character);
        screen.raiseEvent(&up);
    }

private:
    void raisePoint(EEventDescriptor id, int x, int y)
    {
        last = KwPoint(x, y);
        KwEvent e = pointEvent(id, x, y);
        screen.raiseEvent(&e);
    }

    void press(EEventDescriptor id, int x, int y, bool& held, int& count)
    {
        held = true;
        count = 0;
        raisePoint(id, x, y);
    }

    void release(EEventDescriptor id, int x, int y, bool& held)
    {
        held = false;
        raisePoint(id, x, y);
    }

    KwScreen& screen;
    KwPoint last;
    bool leftHeld = false, rightHeld = false;
    int leftTicks = 0, rightTicks = 0;
};

} // namespace zt_test
