// links: rideruvez
// testdata: imf
#include "loaders/imf/LoaderIMF.h"
#include "ReaderFuzz.h"

// Fuzzes LoaderIMF, checking all 120 note entries of each counted instrument.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderIMF>(data, size);
}
