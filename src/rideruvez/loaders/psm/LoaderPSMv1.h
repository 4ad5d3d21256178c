// Epic MegaGames MASI modules of the older, table-based layout ("PSM" and
// 0xFE): offsets to orders, patterns and sample headers, packed rows of up to
// 32 channels, delta-coded 8-bit samples, one instrument per sample.
#pragma once

#include "module/XModule.h"

class LoaderPSMv1 : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // One PSM effect into slots 1 and 2 of an 8-byte cell.
    static void convertEffect(zp_ubyte effect, zp_ubyte operand, zp_ubyte* cell);
};
