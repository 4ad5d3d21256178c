// Imago Orpheus modules ("IM10" at 60): row-packed patterns, then instruments
// with their envelopes, each followed by its samples and their data.
#pragma once

#include "module/XModule.h"

class LoaderIMF : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // An IMF effect and operand as the module's pair, in place.
    static void convertEffect(zp_ubyte& effect, zp_ubyte& operand);
    // An IMF note byte (octave, semitone) as the module's note.
    static zp_ubyte convertNote(zp_ubyte note);
};
