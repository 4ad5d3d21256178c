// Helpers for the tests of the standard controls: the rest of the platform's
// event shapes (double clicks, wheel steps, lone characters), the ids a
// control reported, and simple pixel expectations.
#pragma once

#include "support/KwTestSupport.h"

#include <string>
#include <vector>

namespace zt_test {

// The platform raises the double click just before the release that
// completes it.
inline void doubleClick(PlatformInput& input, KwScreen& screen, int x, int y)
{
    input.leftDown(x, y);
    input.leftUp(x, y);
    input.leftDown(x, y);
    KwEvent dbl = pointEvent(evLeftDoubleClick, x, y);
    screen.raiseEvent(&dbl);
    input.leftUp(x, y);
}

inline void click(PlatformInput& input, int x, int y)
{
    input.leftDown(x, y);
    input.leftUp(x, y);
}

inline void rightClick(PlatformInput& input, int x, int y)
{
    input.rightDown(x, y);
    input.rightUp(x, y);
}

// One wheel step; returns the event's id after the dispatch (0 when it was
// swallowed).
inline EEventDescriptor wheel(KwScreen& screen, int x, int y, int delta)
{
    KwWheelData w;
    w.point = KwPoint(x, y);
    w.delta = delta;
    KwEvent e(evWheel, &w, sizeof(w));
    screen.raiseEvent(&e);
    return e.getID();
}

// Key codes of the keys the tests press.
inline void pressKey(PlatformInput& input, kw_uint16 keyCode)
{
    input.key(keyCode, 0, 0);
}

// A printable character typed as the platform sends it.
inline void typeText(PlatformInput& input, const std::string& text)
{
    for (char c : text) {
        const kw_uint16 upper = static_cast<kw_uint16>(c >= 'a' && c <= 'z' ? c - 32 : c);
        input.key(upper, 0, static_cast<kw_uint16>(static_cast<unsigned char>(c)));
    }
}

// The events a listener received from one sender, with int payloads.
inline std::vector<std::pair<EEventDescriptor, kw_int32>> intEventsFrom(const RecordingListener& l, KwObject* sender,
                                                                        EEventDescriptor first,
                                                                        EEventDescriptor last)
{
    std::vector<std::pair<EEventDescriptor, kw_int32>> v;
    for (const RecordedEvent& e : l.events) {
        if (e.sender != sender || e.id < first || e.id > last)
            continue;
        kw_int32 value = 0;
        if (e.payload.size() >= sizeof(value))
            std::memcpy(&value, e.payload.data(), sizeof(value));
        v.push_back({e.id, value});
    }
    return v;
}

// The pixels of a rectangle as a text picture: '#' where the colour is
// `ink`, '.' elsewhere, one row per line.
inline std::string picture(const KwDisplayDeviceMemory& device, const KwRect& r, const KwColor& ink)
{
    std::string s;
    for (int y = r.y1; y < r.y2; y++) {
        for (int x = r.x1; x < r.x2; x++)
            s += device.getPixel(x, y) == ink ? '#' : '.';
        s += '\n';
    }
    return s;
}

} // namespace zt_test
