/*
 * Each function uses its own short-lived Decompressor: one only to list the archive kinds it
 * knows, the other to test a real file.
 */
#include "document/ArchiveSupport.h"

#include "front/Decompressor.h"

namespace ArchiveSupport {

void appendDescriptors(int hint, KwSimpleVector<KwString>& strings)
{
    Decompressor decompressor{KwString("")};
    const DecompressorBase::Hints h = static_cast<DecompressorBase::Hints>(hint);
    if (!decompressor.doesServeHint(h))
        return;
    const KwSimpleVector<Descriptor>& descriptors = decompressor.getDescriptors(h);
    for (kw_int32 i = 0; i < descriptors.size(); i++) {
        // The vector receives heap copies, so it must own its elements, as FileExtProvider's does.
        strings.add(new KwString(descriptors.get(i)->extension));
        strings.add(new KwString(descriptors.get(i)->description));
    }
}

bool isArchive(const KwString& path, XMFile& file)
{
    Decompressor decompressor(path);
    return decompressor.identify(file);
}

} // namespace ArchiveSupport
