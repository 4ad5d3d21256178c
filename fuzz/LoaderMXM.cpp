// links: rideruvez
#include "loaders/mxm/LoaderMXM.h"
#include "ReaderFuzz.h"

// Fuzzes LoaderMXM, aborting if a validated header count exceeds XModule's limits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderMXM>(data, size);
}
