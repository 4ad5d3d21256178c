// links: rideruvez
// seeds: xm
#include "loaders/xm/LoaderXM.h"
#include "ReaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderXM>(data, size);
}
