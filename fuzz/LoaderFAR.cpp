// links: rideruvez
// testdata: far
#include "loaders/far/LoaderFAR.h"
#include "ReaderFuzz.h"

// Fuzzes LoaderFAR, aborting on accepted patterns with zero rows or channels.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderFAR>(data, size);
}
