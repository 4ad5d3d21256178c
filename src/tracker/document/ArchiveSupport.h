// The document's one door to the archive unpacker: the extensions of the
// archive kinds that can hold a file of some kind, and whether a file is an
// archive the unpacker can open.
#pragma once

#include "core/KwSimpleVector.h"
#include "core/KwString.h"

class XMFile;

namespace ArchiveSupport {

// Appends, for every archive kind serving the hint (1 modules, 2 instruments,
// 3 samples, 4 patterns, 5 tracks), a copy of its extension and then of its
// description, in the unpacker's order.
void appendDescriptors(int hint, KwSimpleVector<KwString>& strings);

// True when an archive kind recognises the open file at path.
bool isArchive(const KwString& path, XMFile& file);

} // namespace ArchiveSupport
