// Track-based AMF modules ("DMF" and a version of 10 to 14): patterns list
// one shared track per channel, tracks are lists of 3-byte events; patterns
// with the same cells are merged after loading.
#pragma once

#include "module/XModule.h"

class LoaderAMF_2 : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // One stored effect command and value; false when it converts to nothing.
    static bool convertEffect(zp_ubyte command, zp_ubyte value, zp_ubyte& effect, zp_ubyte& operand);
};
