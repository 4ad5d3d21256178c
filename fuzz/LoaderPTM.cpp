// links: rideruvez
// testdata: ptm
#include "loaders/ptm/LoaderPTM.h"
#include "ReaderFuzz.h"

// Fuzzes LoaderPTM, reading accepted pattern data up to its computed size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderPTM>(data, size);
}
