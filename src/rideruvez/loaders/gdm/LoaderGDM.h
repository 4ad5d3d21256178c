// General Digimusic modules ("GDM" and 0xFE): offsets to the order list,
// patterns and samples, 64-row packed patterns with up to four effects a
// cell, unsigned 8-bit sample data.
#pragma once

#include "module/XModule.h"

class LoaderGDM : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // One GDM effect into one effect slot.
    static void convertEffect(zp_ubyte effect, zp_ubyte operand, zp_ubyte& outEffect, zp_ubyte& outOperand);
};
