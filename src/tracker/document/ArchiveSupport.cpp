#include "document/ArchiveSupport.h"

// Until the archive library is part of the build, no archive kind is known:
// the lists carry only their own tables and no file is an archive.

namespace ArchiveSupport {

void appendDescriptors(int, KwSimpleVector<KwString>&) {}

bool isArchive(const KwString&, XMFile&)
{
    return false;
}

} // namespace ArchiveSupport
