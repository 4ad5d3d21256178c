// links: rideruvez
// testdata: dtm
#include "loaders/dtm/LoaderDTM_2.h"
#include "ReaderFuzz.h"

// Fuzzes LoaderDTM_2, aborting when a non-empty sample's loop passes its end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderDTM_2>(data, size);
}
