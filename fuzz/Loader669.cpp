// links: rideruvez
// testdata: 669
#include "loaders/669/Loader669.h"
#include "ReaderFuzz.h"

// Fuzzes Loader669 through fuzzReader; inputs it does not identify end early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<Loader669>(data, size);
}
