// links: rideruvez
// testdata: okt
#include "loaders/okt/LoaderOKT.h"
#include "ReaderFuzz.h"

// Fuzzes LoaderOKT; accepted patterns must have one to four effect slots.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderOKT>(data, size);
}
