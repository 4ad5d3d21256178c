// links: rideruvez
// testdata: mdl
#include "loaders/mdl/LoaderMDL.h"
#include "ReaderFuzz.h"

// Fuzzes LoaderMDL; 16-bit samples must have two bytes per sample allocated.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderMDL>(data, size);
}
