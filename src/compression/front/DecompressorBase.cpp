/*
 * Holds what the archive kinds share: the source path, the descriptor list and the path-based
 * identify. That form opens the file for reading and hands it to the kind's own identify(XMFile&),
 * so a kind has to implement just the test on an open file.
 */
#include "front/DecompressorBase.h"

#include "module/XMFile.h"

#include <cstring>

kw_int32 DescriptorSortRule::compare(const Descriptor& left, const Descriptor& right) const
{
    return std::strcmp(left.description.getStrBuffer(), right.description.getStrBuffer());
}

DecompressorBase::DecompressorBase(const KwString& fileName) : fileName(fileName), descriptors(16, true) {}

DecompressorBase::~DecompressorBase() {}

bool DecompressorBase::identify()
{
    XMFile f(fileName.getStrBuffer(), false);
    if (!f.isOpen())
        return false;
    return identify(f);
}

void DecompressorBase::setFilename(const KwString& name)
{
    // A caller may pass back the reference that getFilename returned.
    if (&name == &fileName)
        return;
    fileName = name;
}

bool DecompressorBase::removeFile(const KwString& name)
{
    return XMFile::remove(name.getStrBuffer());
}

const KwSimpleVector<Descriptor>& DecompressorBase::setSingleDescriptor(const char* extension,
                                                                       const char* description) const
{
    descriptors.removeAll();
    descriptors.add(new Descriptor(extension, description));
    return descriptors;
}
