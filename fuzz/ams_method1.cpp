// links: rideruvez
// The AMS sample unpacking on raw blocks: the first two bytes give the size to
// unpack, the third the run marker, the rest is the packed data.
#include "loaders/ams/LoaderAMS.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const zp_uint32 e = (zp_uint32)data[0] << 8 | data[1];
    const zp_ubyte marker = data[2];
    const zp_uint32 n = (zp_uint32)(size - 3);
    if (!e || e > AMS::mostUnpacked(n))
        return 0;
    std::vector<zp_ubyte> out(e, 0xEE);
    AMS::UnpackMethod1(data + 3, n, marker, out.data(), e);
    return 0;
}
