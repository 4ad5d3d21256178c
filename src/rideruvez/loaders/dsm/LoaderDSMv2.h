// Digisound Interface Kit modules of the RIFF layout ("RIFF" and
// "DSMFSONG"): a song chunk, then instrument and pattern chunks.
#pragma once

#include "module/XModule.h"

class LoaderDSMv2 : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;
};
