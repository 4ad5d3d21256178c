// ZIP archives, recognised by the extension .zip or .mdz (any case): the
// first member that is a module is unpacked.
#pragma once

#include "front/DecompressorBase.h"

class DecompressorZIP : public DecompressorBase
{
public:
    explicit DecompressorZIP(const KwString& fileName) : DecompressorBase(fileName) {}

    // Looks only at the name the file was opened with, then at the archive.
    bool identify(XMFile& f) override;
    using DecompressorBase::identify;
    bool doesServeHint(Hints hint) const override;
    const KwSimpleVector<Descriptor>& getDescriptors(Hints hint) const override;
    bool decompress(const KwString& outFileName, Hints hint) override;
    DecompressorBase* clone() override { return new DecompressorZIP(fileName); }
};
