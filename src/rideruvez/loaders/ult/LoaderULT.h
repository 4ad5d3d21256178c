// UltraTracker modules ("MAS_UTrack_V00" and a version digit 1..4): tracks of
// run-length coded cells, channel by channel, two effects in every cell.
#pragma once

#include "module/XModule.h"

class LoaderULT : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // One ULT effect nibble and its operand as the module's pair.
    static void convertEffect(zp_ubyte effect, zp_ubyte operand, zp_ubyte& outEffect, zp_ubyte& outOperand);
};
