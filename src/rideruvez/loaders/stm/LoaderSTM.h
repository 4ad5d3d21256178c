// Scream Tracker 2 modules ("!Scream!" or "BMOD2STM" at 20): 31 fixed sample
// headers, four-channel patterns of 64 rows, signed data at paragraph pointers.
#pragma once

#include "module/XModule.h"

class LoaderSTM : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // One 4-byte STM cell as the module's 6-byte cell (two slots).
    static void convertCell(const zp_ubyte* src, zp_ubyte* dst);
};
