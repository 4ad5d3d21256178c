// The archive front: one object on one source path that asks every
// registered kind, in registration order, and unpacks through the first kind
// that recognises the file. A kind that recognises the file but fails to
// unpack it ends the unpacking; the file is not offered to later kinds.
#pragma once

#include "front/DecompressorBase.h"

class Decompressor : public DecompressorBase
{
public:
    explicit Decompressor(const KwString& fileName);
    ~Decompressor() override;

    bool identify(XMFile& f) override;
    using DecompressorBase::identify;
    bool doesServeHint(Hints hint) const override;
    // The served kinds' pairs; three or more are sorted by description.
    const KwSimpleVector<Descriptor>& getDescriptors(Hints hint) const override;
    // On failure the output file is deleted.
    bool decompress(const KwString& outFileName, Hints hint) override;
    void setFilename(const KwString& fileName) override;
    DecompressorBase* clone() override;

    // Passes a path to every kind; the front's own path stays.
    void adjustFilenames(const KwString& fileName);

    // The registered prototypes, in try order: PowerPacker, ZIP, LHA, LZX,
    // gzip, Unreal package. Filled before main; owned until the process ends.
    static KwSimpleVector<DecompressorBase>& decompressorList();

private:
    KwSimpleVector<DecompressorBase> children;
};
