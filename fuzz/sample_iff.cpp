// links: rideruvez
// The iff sample reader on arbitrary bytes: identification, every channel
// choice, and writing a loaded sample out again.
#include "samples/SampleLoaderIFF.h"
#include "samples/SampleLoaderWAV.h"

#include "SampleFileFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzSampleFile<SampleLoaderIFF, SampleLoaderWAV>(data, size);
}
