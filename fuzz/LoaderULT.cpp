// links: rideruvez
// testdata: ult
#include "loaders/ult/LoaderULT.h"
#include "ReaderFuzz.h"

// Fuzzes LoaderULT; broken module rules abort, while rejected inputs return 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderULT>(data, size);
}
