// links: rideruvez
// testdata: digi
#include "loaders/digi/LoaderDIGI.h"
#include "ReaderFuzz.h"

// Fuzzes LoaderDIGI, reading every claimed sample byte to expose short allocations.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderDIGI>(data, size);
}
