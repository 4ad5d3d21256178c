// gzip files of any content, whatever their header stores besides the
// deflate method (a name or none, as `gzip -n` and pipes write), unpacked
// whole through zlib's gzip stream functions, which check the CRC-32.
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
