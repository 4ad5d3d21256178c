// PowerPacker files of any content: the whole file is decrunched in memory.
#pragma once

#include "front/DecompressorBase.h"
#include "module/BasicTypes.h"

class DecompressorPP20 : public DecompressorBase
{
public:
    // Larger sources are refused before they are read: the unpacked length
    // is at most 16 MiB and PowerPacker never packs to more than that.
    static const zp_uint32 MaxSourceBytes = 20u << 20;

    explicit DecompressorPP20(const KwString& fileName) : DecompressorBase(fileName) {}

    bool identify(XMFile& f) override;
    using DecompressorBase::identify;
    bool doesServeHint(Hints hint) const override;
    const KwSimpleVector<Descriptor>& getDescriptors(Hints hint) const override;
    bool decompress(const KwString& outFileName, Hints hint) override;
    DecompressorBase* clone() override { return new DecompressorPP20(fileName); }
};
