#include "lzx/DecompressorLZX.h"

#include "lzx/unlzx.h"
#include "module/XMFile.h"

#include <cstring>

namespace {
const zp_uint32 SmallestArchive = 10 + 31;   // the info block, a member header
} // namespace

bool DecompressorLZX::identify(XMFile& f)
{
    f.seek(0);
    char magic[3];
    // An archive to unpack holds its info block and a member's header at least.
    return f.size() >= SmallestArchive && f.read(magic, 1, 3) == 3 && std::memcmp(magic, "LZX", 3) == 0;
}

bool DecompressorLZX::doesServeHint(Hints hint) const
{
    return hint == HintAll || hint == HintModules;
}

const KwSimpleVector<Descriptor>& DecompressorLZX::getDescriptors(Hints) const
{
    return setSingleDescriptor("lzx", "LZX Archive");
}

bool DecompressorLZX::decompress(const KwString& outFileName, Hints hint)
{
    if (hint > HintModules)
        return false;
    ModuleIdentificator identificator;
    Unlzx reader(fileName, &identificator);
    return reader.extractFile(true, outFileName);
}
