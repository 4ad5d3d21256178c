// Digitrekker modules ("SONG"): a tree of chunks with big-endian names and
// little-endian lengths; patterns list tracks, each stored column by column.
#pragma once

#include "module/XModule.h"

class LoaderDTM_1 : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // A track's effect and its two parameters as the module's pair.
    static void convertEffect(zp_ubyte effect, zp_ubyte p1, zp_ubyte p2, zp_ubyte& outEffect, zp_ubyte& outOperand);
    // The two-dimensional panning command's point as one panning value 0..255.
    static zp_ubyte nearestPanning(zp_ubyte p1, zp_ubyte p2);
};
