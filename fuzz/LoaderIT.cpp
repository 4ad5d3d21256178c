// links: rideruvez
// seeds: it
#include "loaders/it/LoaderIT.h"
#include "ReaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderIT>(data, size);
}
