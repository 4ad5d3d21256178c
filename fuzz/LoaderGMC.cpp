// links: rideruvez
#include "loaders/gmc/LoaderGMC.h"
#include "ReaderFuzz.h"

// Fuzzes LoaderGMC from memory, so no scratch file is needed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderGMC>(data, size);
}
