// MXM modules ("MXM"): XM songs with fixed-size instrument records, packed
// rows found through an offset table, and all sample data in one block of
// bytes and one of 16-bit words behind the patterns.
#pragma once

#include "module/XModule.h"

class LoaderMXM : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // An effect number (XM's, 36 and up the extended commands) and operand as
    // the module's pair.
    static void convertEffect(zp_ubyte effect, zp_ubyte operand, zp_ubyte& outEffect, zp_ubyte& outOperand);
    // A relative pitch in 1/256 semitone as relative note and finetune.
    static void convertPitch(zp_uword pitch, zp_sbyte& relnote, zp_sbyte& finetune);
};
