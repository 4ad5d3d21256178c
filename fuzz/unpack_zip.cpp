// links: compression rideruvez toolkit platform
// testdata: archives
#include "UnpackFuzz.h"

#include "zip/MyIO.h"
#include "zip/ZipExtractor.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const KwString in = zt_fuzz::inputFile("in.zip", data, size);
    ZipExtractor extractor(in);
    int code = -1;
    extractor.parseZip(code, true, zt_fuzz::outputFile());
    // Every descriptor handed to the library comes back.
    if (MyIOOpenCount() != 0)
        std::abort();
    return 0;
}
