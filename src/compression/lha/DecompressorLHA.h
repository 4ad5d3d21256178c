// LHA (LZH) archives: the first member that is a module is unpacked.
#pragma once

#include "front/DecompressorBase.h"

class DecompressorLHA : public DecompressorBase
{
public:
    explicit DecompressorLHA(const KwString& fileName) : DecompressorBase(fileName) {}

    // A file whose first member header passes CLhaArchive::IsArchive.
    bool identify(XMFile& f) override;
    using DecompressorBase::identify;
    bool doesServeHint(Hints hint) const override;
    const KwSimpleVector<Descriptor>& getDescriptors(Hints hint) const override;
    bool decompress(const KwString& outFileName, Hints hint) override;
    DecompressorBase* clone() override { return new DecompressorLHA(fileName); }
};
