// gzip files of any content whose header stores the packed file's name
// (flag byte 08), unpacked whole through zlib's gzip stream functions.
#pragma once

#include "front/DecompressorBase.h"

class DecompressorGZIP : public DecompressorBase
{
public:
    explicit DecompressorGZIP(const KwString& fileName) : DecompressorBase(fileName) {}

    bool identify(XMFile& f) override;
    using DecompressorBase::identify;
    bool doesServeHint(Hints hint) const override;
    const KwSimpleVector<Descriptor>& getDescriptors(Hints hint) const override;
    bool decompress(const KwString& outFileName, Hints hint) override;
    DecompressorBase* clone() override { return new DecompressorGZIP(fileName); }
};
