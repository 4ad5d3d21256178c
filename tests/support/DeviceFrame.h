// The frame of a memory display as 8-bit RGB, for PNG pictures of tests
// and tools.
#pragma once

#include "graphics/KwDisplayDeviceMemory.h"

#include <cstdint>
#include <vector>

namespace zt_test {

inline std::vector<uint8_t> frameRgb(const KwDisplayDeviceMemory& device)
{
    const KwSize& s = device.getSize();
    std::vector<uint8_t> rgb(static_cast<size_t>(s.width) * s.height * 3);
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < s.width; x++) {
            const KwColor c = device.getPixel(x, y);
            uint8_t* p = &rgb[(static_cast<size_t>(y) * s.width + x) * 3];
            p[0] = static_cast<uint8_t>(c.r);
            p[1] = static_cast<uint8_t>(c.g);
            p[2] = static_cast<uint8_t>(c.b);
        }
    return rgb;
}

} // namespace zt_test
