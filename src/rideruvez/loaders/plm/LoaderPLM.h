// Disorder Tracker 2 modules ("PLM" and 0x1A): a timeline of pattern blocks
// placed at row positions and first channels, laid out here as consecutive
// 64-row patterns; jumps become positions in that layout.
#pragma once

#include "module/XModule.h"

class LoaderPLM : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;
};
