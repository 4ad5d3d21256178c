// DIGI Booster modules ("DIGI Booster module"): big-endian tables of 31
// samples, up to 8 channels of MOD cells, patterns stored plainly or packed
// with a row mask.
#pragma once

#include "module/XModule.h"

class LoaderDIGI : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // One 4-byte DIGI cell as the module's 4-byte cell (one slot).
    static void convertCell(const zp_ubyte* src, zp_ubyte* dst);
    // Moves pattern-loop starts and ends that lie in different channels into one.
    static void repairPatternLoops(TXMPattern& pattern);
};
