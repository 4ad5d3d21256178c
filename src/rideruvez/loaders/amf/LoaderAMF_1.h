// ASYLUM Music Format modules ("ASYLUM Music Format" at 0): eight channels,
// 64 instrument records, 64-row patterns of 4-byte ProTracker-style cells.
#pragma once

#include "module/XModule.h"

class LoaderAMF_1 : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // One stored cell as the module's 4-byte cell (one slot).
    static void convertCell(const zp_ubyte* src, zp_ubyte* dst);
};
