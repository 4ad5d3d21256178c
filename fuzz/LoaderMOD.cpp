// links: rideruvez
// seeds: mod
// testdata: stk
#include "loaders/mod/LoaderMOD.h"
#include "ReaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderMOD>(data, size);
}
