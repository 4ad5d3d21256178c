// ProTracker-style modules: 31 samples with a channel tag ("MOD"), and the
// older 15-sample modules without one ("M15"). The Amiga pattern layout and
// sample reading here are shared with LoaderSFX and LoaderGMC.
#pragma once

#include "module/XModule.h"

namespace LoaderSupport {
class ByteView;
class ModuleStream;
}

class LoaderMOD : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // Channel count of the 4-byte tag at offset 1080; 0 for an unknown tag.
    static int getPTnumchannels(const zp_ubyte* tag);
    // The same of a file's head as identification sees it (headView): 0 where
    // the file ends before the tag.
    static int headChannels(const LoaderSupport::ByteView& head);
    // Whether the file stands whole as a 31-sample module (a channel tag at
    // 1080, a song length and sample volumes in range, and every pattern the
    // order list names held) or as a 15-sample one (its head as the 15-sample
    // test asks, and the file exactly as long as that head says). A MOD's title
    // is free text, where another format's short mark may stand; this
    // outweighs such a mark.
    static bool standsWhole(const zp_ubyte* buffer, zp_uint32 fileSize);

    // One effect converter per format: (effect nibble, operand, cell bytes) into
    // the cell's note, instrument and slot 0.
    using CellConverter = void (*)(const zp_ubyte* src, zp_ubyte* dst);

    // Reads the module's patterns (64 rows of 4-byte cells, `channels` wide)
    // from the current position. Success, or OutOfMemory.
    static zp_sint32 readPatterns(LoaderSupport::ModuleStream& in, XModule& module, zp_uint32 channels,
                                  CellConverter convert);

    // Reads the slots' sample data, which follow one another from the current
    // position: slot i holds `slotBytes[i]` bytes for module sample
    // `slotSample[i]`, or none (-1) and its bytes are skipped. With
    // `adpcmMarks`, data behind an "ADPCM" mark are ADPCM packed. Success, or Corrupt.
    static zp_sint32 readSampleData(LoaderSupport::ModuleStream& in, XModule& module, zp_uint32 slots,
                                    const zp_uint32* slotBytes, const zp_sint32* slotSample, bool adpcmMarks);

    // Whether the slots keep no sample, or the file held data for one of
    // those they keep (after readSampleData).
    static bool holdsSampleData(const XModule& module, zp_uint32 slots, const zp_sint32* slotSample);

    // The Amiga's hard pannings: channels 0 and 3 of each four left, 1 and 2 right.
    static void setAmigaPanning(XModule& module);

    // Period, instrument and effect of a 4-byte cell. Of the first byte's high
    // nibble only bit 4 belongs to the instrument (31 at most); writers leave
    // other bits there.
    static zp_uint32 cellPeriod(const zp_ubyte* c) { return (zp_uint32)(c[0] & 0x0F) << 8 | c[1]; }
    static zp_ubyte cellInstrument(const zp_ubyte* c) { return (zp_ubyte)((c[0] & 0x10) | c[2] >> 4); }
    static zp_ubyte cellNote(const zp_ubyte* c);
};
