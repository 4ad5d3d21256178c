// links: compression rideruvez toolkit platform
// testdata: archives
#include "UnpackFuzz.h"

#include "gzip/DecompressorGZIP.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The data goes through a file because the kinds unpack by path rather than from memory.
    const KwString in = zt_fuzz::inputFile("in.gz", data, size);
    DecompressorGZIP kind(in);
    // Data that fails identify is not passed to decompress.
    if (kind.identify())
        kind.decompress(zt_fuzz::outputFile(), DecompressorBase::HintAll);
    return 0;
}
