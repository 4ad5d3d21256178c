// Amiga LZX archives: the first member that is a module is unpacked.
#pragma once

#include "front/DecompressorBase.h"

class DecompressorLZX : public DecompressorBase
{
public:
    explicit DecompressorLZX(const KwString& fileName) : DecompressorBase(fileName) {}

    bool identify(XMFile& f) override;
    using DecompressorBase::identify;
    bool doesServeHint(Hints hint) const override;
    const KwSimpleVector<Descriptor>& getDescriptors(Hints hint) const override;
    bool decompress(const KwString& outFileName, Hints hint) override;
    DecompressorBase* clone() override { return new DecompressorLZX(fileName); }
};
