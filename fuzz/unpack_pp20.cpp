// links: compression rideruvez toolkit platform
#include "pp20/PP20.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zp_ubyte* out = nullptr;
    const zp_uint32 n = PP20::decompress(data, (zp_uint32)size, out);
    // A length of 0 and a null buffer must occur together.
    if ((n == 0) != (out == nullptr))
        std::abort();
    // Reading one byte per 4096 through a volatile keeps these reads from being optimised away.
    volatile zp_ubyte sink = 0;
    for (zp_uint32 i = 0; i < n; i += 4096)
        sink = sink + out[i];
    delete[] out;
    return 0;
}
