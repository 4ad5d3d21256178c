// links: rideruvez
// testdata: dbm
#include "loaders/dbm/LoaderDBM.h"
#include "ReaderFuzz.h"

// Fuzzes LoaderDBM; only modules that load and validate are walked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderDBM>(data, size);
}
