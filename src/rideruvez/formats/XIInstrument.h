// A free-standing instrument with up to 16 samples: the unit in which
// instruments travel between a module and XI or GF1 patch files.
#pragma once

#include "module/XModule.h"

class XMFile;

class XIInstrument
{
public:
    // True when the sample blocks belong to this object and are freed with it.
    bool owner;
    char sig[21];
    char name[22];
    char tracker[20];
    zp_ubyte notemap[96];
    TEnvelope venv;
    TEnvelope penv;
    zp_ubyte vibtype, vibsweep, vibdepth, vibrate;
    zp_uword volfade;
    zp_sword res;
    zp_ubyte extra[20];
    zp_uword numsamples;
    TXMSample samples[16];

    XIInstrument();
    XIInstrument(const XIInstrument& source);
    ~XIInstrument();
    XIInstrument& operator=(const XIInstrument& source);

    // Drops trailing samples that have neither data nor a name.
    void clean();

    // 0, -7 (sample data cannot be allocated or read) or -8 (cannot open,
    // neither an XI file of version 0x0102 nor a GF1 patch).
    zp_sint32 load(const char* fileName);
    // A GF1 patch from the start of an open stream: 0 or -7.
    zp_sint32 loadPAT(XMFile& f);
    // 0, or -1 when the file cannot be created or written.
    zp_sint32 save(const char* fileName);

private:
    void releaseSamples();
    void copyFrom(const XIInstrument& source);
};
