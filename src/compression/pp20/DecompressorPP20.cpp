/*
 * Unpacks a PowerPacker file in memory: decompress reads the whole source, has PP20 check and
 * decrunch it, and writes the result through UnpackOutput. identify is the looser test, looking
 * only at size and tag, so a file with an unknown efficiency table passes it and is refused later
 * by decompress.
 */
#include "pp20/DecompressorPP20.h"

#include "front/UnpackOutput.h"
#include "module/XMFile.h"
#include "pp20/PP20.h"

#include <memory>
#include <new>

bool DecompressorPP20::identify(XMFile& f)
{
    f.seek(0);
    // A shorter file is no PowerPacker data, whatever its first bytes.
    return f.size() >= PP20::SmallestFile && f.readDword() == 0x30325050;   // "PP20"
}

bool DecompressorPP20::doesServeHint(Hints) const
{
    return true;
}

const KwSimpleVector<Descriptor>& DecompressorPP20::getDescriptors(Hints) const
{
    return setSingleDescriptor("pp", "Powerpacker Archive");
}

bool DecompressorPP20::decompress(const KwString& outFileName, Hints)
{
    XMFile f(fileName.getStrBuffer(), false);
    if (!f.isOpen())
        return false;
    const zp_uint32 size = f.size();
    if (size > MaxSourceBytes)
        return false;
    // An empty file still gets a one-byte buffer; the header check then refuses it.
    std::unique_ptr<zp_ubyte[]> packed(new (std::nothrow) zp_ubyte[size ? size : 1]);
    if (!packed || (zp_uint32)f.read(packed.get(), 1, (int)size) != size)
        return false;
    if (!PP20::isCompressed(packed.get(), size))
        return false;

    // Must start null, because PP20::decompress deletes whatever the pointer holds on entry.
    zp_ubyte* unpacked = nullptr;
    const zp_uint32 length = PP20::decompress(packed.get(), size, unpacked);
    packed.reset();
    std::unique_ptr<zp_ubyte[]> owned(unpacked);
    if (length == 0)
        return false;
    UnpackOutput out(outFileName, length);
    out.write(owned.get(), length);
    return out.close();
}
