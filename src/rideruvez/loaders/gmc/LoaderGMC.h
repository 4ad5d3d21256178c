// Game Music Creator modules: 15 samples, 100 orders stored as byte offsets.
// No magic: the header must look like one, so this reader is tried late.
#pragma once

#include "module/XModule.h"

class LoaderGMC : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;
};
