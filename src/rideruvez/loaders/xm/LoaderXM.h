// The Extended Module reader, versions 0x0102 to 0x0104.
#pragma once

#include "module/XModule.h"

class LoaderXM : public XModule::LoaderInterface
{
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;
};
