// SoundFX modules: 15 samples whose byte sizes lead the file, "SONG" at 60.
#pragma once

#include "module/XModule.h"

class LoaderSFX : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;
};
