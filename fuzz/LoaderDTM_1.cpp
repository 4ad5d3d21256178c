// links: rideruvez
#include "loaders/dtm/LoaderDTM_1.h"
#include "ReaderFuzz.h"

// Fuzzes LoaderDTM_1; a refused load is a normal result, returning 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderDTM_1>(data, size);
}
