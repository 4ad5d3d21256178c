// links: rideruvez
// testdata: amf
#include "loaders/amf/LoaderAMF_2.h"
#include "ReaderFuzz.h"

// Fuzzes LoaderAMF_2; identification sees a zero-padded head but the real size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderAMF_2>(data, size);
}
