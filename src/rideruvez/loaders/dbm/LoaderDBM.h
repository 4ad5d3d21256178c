// DigiBooster Pro modules ("DBM0"): big-endian chunks with the song's
// instruments, samples, order lists, packed patterns and envelopes, gathered
// first and made into the module at the end. Every instrument gets a sample
// of its own, a copy of the file sample it names.
#pragma once

#include "module/XModule.h"

class LoaderDBM : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // One DigiBooster effect pair as the module's, in place.
    static void convertDBMffects(zp_ubyte& effect, zp_ubyte& operand);
};
