// Composer 669 modules ("if", or "JN" from the extended tracker): a fixed
// header with tempo and break row per pattern, 8-channel patterns of 3-byte
// cells, unsigned sample data. The module gets a ninth channel, the first,
// that carries each pattern's tempo.
#pragma once

#include "module/XModule.h"

class Loader669 : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // One 3-byte 669 cell as the module's 6-byte cell (two slots).
    static void convertCell(const zp_ubyte* src, zp_ubyte* dst);
};
