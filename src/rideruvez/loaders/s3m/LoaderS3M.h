// Scream Tracker 3 modules ("SCRM" at 44): paragraph pointers to instruments
// and row-packed patterns, unsigned sample data.
#pragma once

#include "module/XModule.h"

class LoaderS3M : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // An S3M effect (letter number, A = 1) and operand as the module's pair.
    static void convertEffect(zp_ubyte effect, zp_ubyte operand, zp_ubyte& outEffect, zp_ubyte& outOperand);
};
