// Extreme Tracker AMS modules ("Extreme", version 1.30): samples only, each
// slot one instrument.
#pragma once

#include "module/XModule.h"

class LoaderAMSv1 : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;
};
