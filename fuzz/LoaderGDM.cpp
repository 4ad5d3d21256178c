// links: rideruvez
// testdata: gdm
#include "loaders/gdm/LoaderGDM.h"
#include "ReaderFuzz.h"

// Fuzzes LoaderGDM, checking that instrument note maps stay below MAXSAMPLES.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderGDM>(data, size);
}
