// Velvet Studio AMS modules ("AMShdr"): instruments of up to 16 samples with
// volume, panning and vibrato envelopes of their own speed, and shadow
// instruments that copy another's sample data.
#pragma once

#include "module/XModule.h"

class LoaderAMSv2 : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;
};
