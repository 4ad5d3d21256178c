// links: compression rideruvez toolkit platform
// The LHA decoders on raw streams: the first byte picks the method (1 to 7),
// the next two the length to decode (in units of 16 bytes), the rest is the
// packed member.
#include "lha/unlha.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int method = 1 + data[0] % 7;
    const zp_uint32 length = ((zp_uint32)data[1] << 8 | data[2]) * 16 + 1;
    std::vector<zp_ubyte> out(length);
    CLhaArchive::decodeRaw(method, data + 3, (zp_uint32)(size - 3), out.data(), length);
    return 0;
}
