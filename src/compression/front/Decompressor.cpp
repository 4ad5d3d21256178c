#include "front/Decompressor.h"

#include "gzip/DecompressorGZIP.h"
#include "lha/DecompressorLHA.h"
#include "lzx/DecompressorLZX.h"
#include "pp20/DecompressorPP20.h"
#include "umx/DecompressorUMX.h"
#include "zip/DecompressorZIP.h"

KwSimpleVector<DecompressorBase>& Decompressor::decompressorList()
{
    // The kinds are registered here rather than by a static object in each
    // kind's own file: the linker drops an object file of a static library
    // that nothing references, and with it such a registration.
    static KwSimpleVector<DecompressorBase> list(16, true);
    if (list.isEmpty()) {
        const KwString none;
        list.add(new DecompressorPP20(none));
        list.add(new DecompressorZIP(none));
        list.add(new DecompressorLHA(none));
        list.add(new DecompressorLZX(none));
        list.add(new DecompressorGZIP(none));
        list.add(new DecompressorUMX(none));
    }
    return list;
}

namespace {
// Fills the registry before main, while only one thread runs.
const bool registryFilled = !Decompressor::decompressorList().isEmpty();
} // namespace

Decompressor::Decompressor(const KwString& name) : DecompressorBase(name), children(16, true)
{
    (void)registryFilled;
    const KwSimpleVector<DecompressorBase>& list = decompressorList();
    for (kw_int32 i = 0; i < list.size(); i++)
        children.add(list.get(i)->clone());
    for (kw_int32 i = 0; i < children.size(); i++)
        children.get(i)->setFilename(fileName);
}

Decompressor::~Decompressor() {}

bool Decompressor::identify(XMFile& f)
{
    for (kw_int32 i = 0; i < children.size(); i++)
        if (children.get(i)->identify(f))
            return true;
    return false;
}

bool Decompressor::doesServeHint(Hints hint) const
{
    for (kw_int32 i = 0; i < children.size(); i++)
        if (children.get(i)->doesServeHint(hint))
            return true;
    return false;
}

const KwSimpleVector<Descriptor>& Decompressor::getDescriptors(Hints hint) const
{
    descriptors.removeAll();
    for (kw_int32 i = 0; i < children.size(); i++) {
        const DecompressorBase* child = children.get(i);
        if (!child->doesServeHint(hint))
            continue;
        const KwSimpleVector<Descriptor>& own = child->getDescriptors(hint);
        for (kw_int32 k = 0; k < own.size(); k++)
            descriptors.add(new Descriptor(own.get(k)->extension, own.get(k)->description));
    }
    if (descriptors.size() >= 3)
        descriptors.sort(DescriptorSortRule());
    return descriptors;
}

bool Decompressor::decompress(const KwString& outFileName, Hints hint)
{
    for (kw_int32 i = 0; i < children.size(); i++) {
        DecompressorBase* child = children.get(i);
        if (!child->identify())
            continue;
        // Only the recognising kind is tried: a file of one kind that fails
        // to unpack is damaged, not of another kind.
        if (child->decompress(outFileName, hint))
            return true;
        break;
    }
    removeFile(outFileName);
    return false;
}

void Decompressor::setFilename(const KwString& name)
{
    DecompressorBase::setFilename(name);
    adjustFilenames(fileName);
}

void Decompressor::adjustFilenames(const KwString& name)
{
    for (kw_int32 i = 0; i < children.size(); i++)
        children.get(i)->setFilename(name);
}

DecompressorBase* Decompressor::clone()
{
    return new Decompressor(fileName);
}
