// links: compression rideruvez toolkit platform
#include "UnpackFuzz.h"

#include "umx/DecompressorUMX.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const KwString in = zt_fuzz::inputFile("in.umx", data, size);
    DecompressorUMX kind(in);
    // Data that fails identify is dropped; the rest is unpacked as if a module were wanted.
    if (kind.identify())
        kind.decompress(zt_fuzz::outputFile(), DecompressorBase::HintModules);
    return 0;
}
