// Digital Tracker modules ("D.T."): big-endian chunks; patterns of Amiga
// periods (no "PATT" version) or of notes with a volume ("2.04"); every
// instrument is one sample, its data in its own chunk.
#pragma once

#include "module/XModule.h"

class LoaderDTM_2 : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // One 4-byte pattern cell of either layout as the module's cell of two slots.
    static void convertCell(const zp_ubyte* stored, bool periodLayout, zp_ubyte* cell);
};
