// links: rideruvez
// testdata: stm
#include "loaders/stm/LoaderSTM.h"
#include "ReaderFuzz.h"

// Fuzzes LoaderSTM; samples of zero length may keep any loop values.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderSTM>(data, size);
}
