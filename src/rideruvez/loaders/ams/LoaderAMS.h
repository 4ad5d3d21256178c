// What the two AMS readers share (LoaderAMSv1, LoaderAMSv2): both store the
// sample data behind the patterns, some of it packed, and share the pattern
// coding and the effect numbers.
#pragma once

#include "loaders/LoaderSupport.h"

// What both readers share.
namespace AMS {

// Load markers in a sample's flags, kept after the load.
constexpr zp_ubyte SampleNoData = 0x40;   // a shadow instrument's sample: the file holds no data
constexpr zp_ubyte SamplePacked = 0x80;

// A packed sample block: unpacked size e, packed size n, run marker, n bytes.
constexpr zp_uint32 PackedHeadSize = 9;

// The most bytes n packed bytes can give (a run of 255 for every three).
uint64_t mostUnpacked(zp_uint32 packedSize);

// Unpacks the n packed bytes of a block into e bytes at `out`: runs, bit
// planes, then sign-and-magnitude differences. False when the packed bytes
// give fewer than e bytes, or memory for the work bytes runs out.
bool UnpackMethod1(const zp_ubyte* packed, zp_uint32 packedSize, zp_ubyte marker, zp_ubyte* out,
                   zp_uint32 unpackedSize);

// An AMS effect number and operand, in place, as the module's pair.
void convertAMSEffects(zp_ubyte& effect, zp_ubyte& operand);

// Reads the data of samples 0 .. smpnum - 1 in order from the stream's
// position: nothing for a shadow's sample, packed blocks unpacked, plain data
// as it stands. Success, or Corrupt.
zp_sint32 loadAMSSamples(XModule& module, LoaderSupport::ModuleStream& in);

// The reader's note numbering for a note byte's low seven bits.
typedef zp_ubyte (*NoteConversion)(zp_ubyte note);

// Decodes one pattern's packed bytes into an allocated pattern, filling at
// most `slots` effect slots of a cell (0: effects are dropped).
void decodePattern(const LoaderSupport::ByteView& packed, TXMPattern& pattern, zp_uint32 slots,
                   NoteConversion note);

// A length byte and that many bytes of text, cut to `capacity` (0: skipped).
void readPascalText(LoaderSupport::ModuleStream& in, char* dst, zp_uint32 capacity);

// Collects song-message text into lines of `width` characters, each through
// convertStr, joined as addSongMessageLine joins them, into the module's
// message once complete. Text beyond MaxMessage characters is dropped.
class MessageLines {
public:
    static constexpr zp_uint32 MaxMessage = 65536;
    MessageLines(XModule& module, zp_uint32 width);
    void put(char c);
    // Ends the last line and stores the message; false when memory runs out.
    bool finish();

private:
    void endLine();
    XModule& m;
    zp_uint32 width;
    char line[80];
    zp_uint32 inLine = 0, taken = 0, used = 0;
    LoaderSupport::Bytes text;
    bool lines = false;
};

} // namespace AMS
