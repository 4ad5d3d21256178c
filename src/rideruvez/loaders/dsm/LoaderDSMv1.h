// Digisound Interface Kit modules of the older layout ("DSM" and 0x10):
// instruments and patterns at paragraph positions, pattern flag bytes
// scrambled with a running key.
#pragma once

#include "module/XModule.h"

class LoaderDSMv1 : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;
};
