#include "lzx/DecompressorLZX.h"

#include "lzx/unlzx.h"
#include "module/XMFile.h"

#include <cstring>

bool DecompressorLZX::identify(XMFile& f)
{
    f.seek(0);
    char magic[3];
    return f.read(magic, 1, 3) == 3 && std::memcmp(magic, "LZX", 3) == 0;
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
