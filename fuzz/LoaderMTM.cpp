// links: rideruvez
// testdata: mtm
#include "loaders/mtm/LoaderMTM.h"
#include "ReaderFuzz.h"

// Fuzzes LoaderMTM, walking every pattern slot, even those past the header's count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderMTM>(data, size);
}
