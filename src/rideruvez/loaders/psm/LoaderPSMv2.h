// Epic MegaGames MASI modules of the newer, chunked layout ("PSM "): named
// pattern bodies, one or more songs whose order lists name them (later songs
// become sub-songs behind a stop row), one instrument per sample chunk.
#pragma once

#include "module/XModule.h"

class LoaderPSMv2 : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // A pattern name ("P" and three digits or blanks, or "PATT" and four)
    // at the start of `available` bytes; sets length to 4 or 8.
    static bool PATTTest(const zp_ubyte* text, zp_uint32 available, zp_uint32& length);
    // One PSM effect into slots 1 and 2 of an 8-byte cell.
    static void convertEffect(zp_ubyte effect, zp_ubyte operand, zp_ubyte* cell);
};
