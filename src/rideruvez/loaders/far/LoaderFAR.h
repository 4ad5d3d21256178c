// Farandole Composer modules ("FAR" 0xFE): a song text, 256 pattern sizes,
// 16-channel patterns of 4-byte cells, and used sample slots each with its
// header and data. The Farandole command byte travels as the module's code 0x70.
#pragma once

#include "module/XModule.h"

class LoaderFAR : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // One 4-byte FAR cell as the module's 6-byte cell (two slots).
    static void convertCell(const zp_ubyte* src, zp_ubyte* dst);
};
