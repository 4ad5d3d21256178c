// links: rideruvez
// seeds: s3m
#include "loaders/s3m/LoaderS3M.h"
#include "ReaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderS3M>(data, size);
}
