// Unreal music packages: the module inside is found by its signature near
// the start and copied out with everything after it; the container itself is
// not parsed.
#pragma once

#include "front/DecompressorBase.h"
#include "module/BasicTypes.h"

class DecompressorUMX : public DecompressorBase
{
public:
    explicit DecompressorUMX(const KwString& fileName) : DecompressorBase(fileName) {}

    bool identify(XMFile& f) override;
    using DecompressorBase::identify;
    bool doesServeHint(Hints hint) const override;
    const KwSimpleVector<Descriptor>& getDescriptors(Hints hint) const override;
    bool decompress(const KwString& outFileName, Hints hint) override;
    DecompressorBase* clone() override { return new DecompressorUMX(fileName); }

    // Where the module starts in the first bytes of a package, or -1.
    static int findModule(const zp_ubyte* head, int length);
};
