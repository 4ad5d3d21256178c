// UNI modules ("UN04", "UN05"): instruments with envelopes, patterns as lists
// of tracks, a track a list of byte-coded row entries, the sample data behind.
#pragma once

#include "module/XModule.h"

class LoaderUNI : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    static constexpr zp_uint32 TrackRows = 256;
    static constexpr zp_uint32 RowSlots = 7;   // the volume slot and six effect slots

    // One decoded row: note, instrument, then (effect, operand) per slot;
    // `slots` counts the effect slots taken (the volume slot not counted).
    struct Row {
        zp_ubyte note, instrument;
        zp_ubyte slot[RowSlots][2];
        zp_uint32 slots;
    };
    // Decodes a track's bytes into TrackRows rows.
    static void decodeTrack(const zp_ubyte* data, zp_uint32 length, Row* rows);
    // The finetune of a C-4 rate of the MOD finetune steps, or false.
    static bool finetuneOfRate(zp_uint32 rate, zp_sbyte& finetune);
};
