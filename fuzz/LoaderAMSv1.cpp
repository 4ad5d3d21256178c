// links: rideruvez
#include "loaders/ams/LoaderAMSv1.h"
#include "ReaderFuzz.h"

// Fuzzes LoaderAMSv1, aborting if identification writes into the head buffer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderAMSv1>(data, size);
}
