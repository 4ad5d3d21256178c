// Impulse Tracker modules ("IMPM"): instruments with note-sample tables and
// three envelopes, samples (plain or 2.14/2.15 compressed) and packed patterns.
#pragma once

#include "module/XModule.h"

class LoaderIT : public XModule::LoaderInterface {
public:
    // An envelope block as the file stores it (82 bytes).
    struct ITEnvelope {
        zp_ubyte flags;   // bit 0 on, 1 loop, 2 sustain loop, 7 filter
        zp_ubyte num;
        zp_ubyte lpb, lpe;
        zp_ubyte slb, sle;
        struct {
            zp_sbyte y;
            zp_uword x;
        } nodes[25];
    };
    enum EnvelopeKind { VolumeEnvelope, PanningEnvelope, PitchEnvelope };

    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // Reads one envelope block at the stream position; what the file lacks reads as 0.
    static void readITEnvelope(XMFileBase& f, ITEnvelope& e);
    // The block as a module envelope.
    static void convertEnvelope(const ITEnvelope& e, EnvelopeKind kind, TEnvelope& out);

    static zp_ubyte convertNote(zp_ubyte note);
    static void convertVolumeColumn(zp_ubyte v, zp_ubyte& effect, zp_ubyte& operand);
    static void convertEffect(zp_ubyte e, zp_ubyte o, zp_ubyte& effect, zp_ubyte& operand);
};
