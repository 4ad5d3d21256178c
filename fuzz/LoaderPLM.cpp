// links: rideruvez
#include "loaders/plm/LoaderPLM.h"
#include "ReaderFuzz.h"

// Fuzzes LoaderPLM; its module persists between inputs, so earlier loads can matter.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zt_fuzz::fuzzReader<LoaderPLM>(data, size);
}
