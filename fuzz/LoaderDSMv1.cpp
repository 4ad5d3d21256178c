// links: rideruvez
#include "loaders/dsm/LoaderDSMv1.h"
#include "ReaderFuzz.h"

// Fuzzes LoaderDSMv1 with a fresh reader but a reused module per input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderDSMv1>(data, size);
}
