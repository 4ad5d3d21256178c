// CBA modules ("CBA" and 0xF9): channel pannings in the file, 64-row
// patterns of 5-byte cells, delta-coded 8-bit samples, a song message at
// the end of the file.
#pragma once

#include "module/XModule.h"

class LoaderCBA : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // One stored cell (instrument, note, volume, effect, operand) as the
    // module's 6-byte cell.
    static void convertCell(const zp_ubyte* src, zp_ubyte* dst);
};
