// links: compression rideruvez toolkit platform
// The LZX block decoder on a raw stream: two bytes give the length to decode
// (up to 64 KiB times 16), the rest is the packed group.
#include "lzx/unlzx.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const zp_uint32 length = ((zp_uint32)data[0] << 8 | data[1]) * 16 + 1;
    std::vector<zp_ubyte> out(length);
    Unlzx::decodeGroup(data + 2, (zp_uint32)(size - 2), &length, 1, out.data());
    return 0;
}
