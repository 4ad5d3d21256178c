// Digitrakker MDL modules ("DMDL"): chunks with two-letter names; patterns
// name tracks that are stored once each; instruments with note ranges (the
// version-1 layout) or one instrument per sample (the version-0 layout).
#pragma once

#include "module/XModule.h"

class LoaderMDL : public XModule::LoaderInterface {
public:
    const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) override;
    zp_sint32 load(XMFileBase& f, XModule* module) override;

    // A track is 256 rows of these: note, instrument, volume, effects byte
    // (low nibble column 1, high nibble column 2), operand 1, operand 2.
    static constexpr zp_uint32 TrackRows = 256;
    static constexpr zp_uint32 TrackCellSize = 6;

    // Unpacks one packed track into TrackRows x TrackCellSize bytes; false when
    // its last command needs bytes beyond the packed ones.
    static bool unpackTrack(const zp_ubyte* packed, zp_uint32 length, zp_ubyte* cells);
    // One track cell as the module's cell of three slots (volume, column 1, column 2).
    static void convertCell(const zp_ubyte* track, zp_ubyte* cell);
};
