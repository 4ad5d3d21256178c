// MultiTracker modules ("MTM" and version 0x10): a pool of one-channel tracks
// that patterns name in a table, MOD-style cells of 3 bytes, unsigned data.
#pragma once

#include "module/XModule.h"

class LoaderMTM : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // One 3-byte track row as the module's 4-byte cell (one slot).
    static void convertRow(const zp_ubyte* src, zp_ubyte* dst);
};
