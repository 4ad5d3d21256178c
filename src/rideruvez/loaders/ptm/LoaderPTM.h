// PolyTracker modules ("PTMF" at 44): row-packed patterns at paragraph
// pointers, delta-coded samples at byte offsets.
#pragma once

#include "module/XModule.h"

class LoaderPTM : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // A PTM effect and operand as the module's pair.
    static void convertEffect(zp_ubyte effect, zp_ubyte operand, zp_ubyte& outEffect, zp_ubyte& outOperand);
};
