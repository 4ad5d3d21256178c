// The zlib compressor for writePng, for programs that link zlib (the
// tests write stored blocks instead).
#pragma once

#include "PngWriter.h"

#include <zlib.h>

namespace zt_png {

inline std::vector<uint8_t> deflateZlib(const std::vector<uint8_t>& raw)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        return storedZlib(raw);
    out.resize(size);
    return out;
}

} // namespace zt_png
