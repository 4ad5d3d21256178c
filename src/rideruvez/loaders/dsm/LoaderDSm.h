// Dynamic Studio modules ("DSm", 0x1A, 0x20): channel pannings in the file,
// fixed 64-row patterns of 4-byte cells, one sample per instrument.
#pragma once

#include "module/XModule.h"

class LoaderDSm : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // One stored cell (instrument, twice the note, effect, operand) as the
    // module's 4-byte cell.
    static void convertCell(const zp_ubyte* src, zp_ubyte* dst);
};
