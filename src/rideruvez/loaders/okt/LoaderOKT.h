// Oktalyzer modules ("OKTASONG"): big-endian chunks in the order the file
// gives them, patterns of one-effect cells, signed sample data.
#pragma once

#include "module/XModule.h"

class LoaderOKT : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // One 4-byte Oktalyzer cell as the module's 4-byte cell (one slot).
    static void convertCell(const zp_ubyte* src, zp_ubyte* dst);
};
