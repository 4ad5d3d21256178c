// links: rideruvez
// The aiff sample reader on arbitrary bytes: identification, every channel
// choice, and writing a loaded sample out again.
#include "samples/SampleLoaderAIFF.h"
#include "samples/SampleLoaderWAV.h"

#include "SampleFileFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzSampleFile<SampleLoaderAIFF, SampleLoaderWAV>(data, size);
}
