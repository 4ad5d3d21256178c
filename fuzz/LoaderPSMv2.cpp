// links: rideruvez
// testdata: psm
#include "loaders/psm/LoaderPSMv2.h"
#include "ReaderFuzz.h"

// Fuzzes LoaderPSMv2; loading starts only after identification accepts the head.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderPSMv2>(data, size);
}
