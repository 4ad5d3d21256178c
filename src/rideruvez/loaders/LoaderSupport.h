// What every module reader shares: the module's limits, reads that never run
// past the file, sample lengths bounded by the bytes that can fill them, and
// loop clamps. Readers take every count, index and size a file gives through
// these, so a hostile file gets the same treatment in every format.
// How to add a reader, and the shape every reader has: loaders/README.md.
#pragma once

#include "module/XModule.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace LoaderSupport {

// The module's capacities (XModule's limits) as unsigned counts, so a file's
// numbers compare without casts.
constexpr zp_uint32 MaxOrders = XModule::MAXORDERS;
constexpr zp_uint32 MaxPatterns = XModule::MAXPATTERNS;
constexpr zp_uint32 MaxInstruments = XModule::MAXINSTRUMENTS;
constexpr zp_uint32 MaxSamples = XModule::MAXSAMPLES;
constexpr zp_uint32 MaxRows = XModule::MAXROWS;
constexpr zp_uint32 MaxChannels = XModule::MAXCHANNELS;
constexpr zp_uint32 MaxEffectSlots = 4;
constexpr zp_uint32 HeadSize = XModule::IdentifyBufferSize;

// 0..128 volumes (values above taken as 128) on the module's 0..255 scale.
inline zp_ubyte volume128(zp_uint32 v)
{
    return (zp_ubyte)(((v > 128 ? 128 : v) * 130560 + 0xFFFF) >> 16);
}

// A heap byte array that frees itself; null when the allocation fails.
using Bytes = std::unique_ptr<zp_ubyte[]>;
inline Bytes allocBytes(zp_uint32 count)
{
    Bytes b(new (std::nothrow) zp_ubyte[count ? count : 1]);
    if (b)
        std::memset(b.get(), 0, count ? count : 1);
    return b;
}

// Read-only bytes held in memory (a header, a packed pattern); reads outside give 0.
class ByteView {
public:
    ByteView(const void* data, zp_uint32 size) : p((const zp_ubyte*)data), n(data ? size : 0) {}

    zp_uint32 size() const { return n; }
    bool contains(zp_uint32 offset, zp_uint32 count) const { return offset <= n && count <= n - offset; }

    zp_ubyte u8(zp_uint32 o) const { return o < n ? p[o] : 0; }
    zp_uword le16(zp_uint32 o) const { return contains(o, 2) ? (zp_uword)(p[o] | p[o + 1] << 8) : 0; }
    zp_uint32 le32(zp_uint32 o) const
    {
        return contains(o, 4) ? (zp_uint32)p[o] | (zp_uint32)p[o + 1] << 8 | (zp_uint32)p[o + 2] << 16 |
                                    (zp_uint32)p[o + 3] << 24
                              : 0;
    }
    zp_uword be16(zp_uint32 o) const { return contains(o, 2) ? (zp_uword)(p[o] << 8 | p[o + 1]) : 0; }
    zp_uint32 be32(zp_uint32 o) const
    {
        return contains(o, 4) ? (zp_uint32)p[o] << 24 | (zp_uint32)p[o + 1] << 16 | (zp_uint32)p[o + 2] << 8 |
                                    (zp_uint32)p[o + 3]
                              : 0;
    }
    // The bytes of `text` (without its terminator) stand at `offset`.
    bool matches(zp_uint32 offset, const char* text) const
    {
        const zp_uint32 len = (zp_uint32)std::strlen(text);
        return contains(offset, len) && std::memcmp(p + offset, text, len) == 0;
    }
    // Copies count bytes from offset; what lies outside the view becomes 0.
    void copy(void* dst, zp_uint32 offset, zp_uint32 count) const;

private:
    const zp_ubyte* p;
    zp_uint32 n;
};

// A file's head as identification sees it: only the bytes the file holds, so
// the zeros behind a short file pass no reader's test.
inline ByteView headView(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    return ByteView(buffer, fileSize < HeadSize ? fileSize : HeadSize);
}

// A forward cursor over packed data; reading past the end gives 0.
class ByteCursor {
public:
    explicit ByteCursor(const ByteView& v) : view(v) {}
    bool atEnd() const { return at >= view.size(); }
    zp_ubyte next() { return at < view.size() ? view.u8(at++) : 0; }

private:
    ByteView view;
    zp_uint32 at = 0;
};

// How a sample's data is stored, for bounding its length by the bytes present:
// plain frames, 4-bit ADPCM behind its 16-byte table, or bit-packed data.
enum class SampleStorage { Plain, ADPCM, Packed };

// The module's stream as a reader sees it: positions from the module's first
// byte, the size known up front, reads that zero-fill what the file lacks, and
// the load's budget of sample memory.
class ModuleStream {
public:
    explicit ModuleStream(XMFileBase& f);

    XMFileBase& file() { return f; }
    zp_uint32 size() const { return length; }
    zp_uint32 pos() const;
    zp_uint32 remaining() const { return availableAt(pos()); }
    zp_uint32 availableAt(zp_uint32 offset) const { return offset < length ? length - offset : 0; }
    // A position a file computes from its counts (in 64 bits, so it cannot
    // wrap), as a module offset: at most the module's end.
    zp_uint32 offsetWithin(uint64_t offset) const { return offset < length ? (zp_uint32)offset : length; }

    // Seeks within the module; false when the offset lies past its end.
    bool seek(zp_uint32 offset);
    void skip(uint64_t count);
    // Fills count bytes, zero where the file ends; returns the bytes the file gave.
    zp_uint32 read(void* buffer, zp_uint32 count);
    zp_ubyte readByte();
    zp_uword readLE16();
    zp_uint32 readLE32();
    zp_uword readBE16();
    zp_uint32 readBE32();
    // A buffer of `count` bytes read from `offset`, zero where the file ends;
    // `count` is first cut to what the file holds there (its new value is returned in `count`).
    Bytes readBlock(zp_uint32 offset, zp_uint32& count);

    // Cuts a sample's length (frames) to what the bytes from the current position
    // can fill and to what is left of the load's sample-memory budget, takes it
    // from the budget, and clamps its loop. Returns the frames kept.
    zp_uint32 fitSample(TXMSample& s, SampleStorage storage);
    // Takes up to `bytes` of sample memory from the load's budget, for data a
    // reader makes rather than reads (a copy of a sample); returns what it got.
    uint64_t takeSampleBudget(uint64_t bytes);

    // Reads sample `index` from the current position: fitted as above, then
    // loaded with the module's sample loader. A sample left without bytes gets
    // length 0 and no data. Success, or Corrupt when memory or decoding fails.
    zp_sint32 loadSample(XModule& module, zp_uint32 index, int flags8, int flags16,
                         SampleStorage storage = SampleStorage::Plain);

    // Reads sample `index` from the current position for a format that gives
    // the data's size in bytes (odd for some 16-bit samples; the reader has
    // turned the length into frames): the module's sample loader cuts it to
    // what the stream holds, the loop is left to postProcessSamples.
    // Success, or Corrupt when memory or decoding fails.
    zp_sint32 loadStoredSample(XModule& module, zp_uint32 index, int flags8, int flags16, zp_uint32 bytes);

private:
    XMFileBase& f;
    zp_uint32 length;
    uint64_t sampleBudget;
};

// Chunked files: each chunk a head of an identifier (2 or 4 bytes) and a
// 32-bit data length, the data directly behind it.
struct ChunkLayout {
    zp_uint32 idSize;       // 2 or 4
    bool bigEndianLength;
    zp_uint32 headSize() const { return idSize + 4; }
};

// An identifier as a number, its bytes read big-endian, so chunkId("SONG")
// compares with the identifier as written in the file.
constexpr zp_uint32 chunkId(const char* text)
{
    return text[2] == 0 ? (zp_uint32)(zp_ubyte)text[0] << 8 | (zp_ubyte)text[1]
                        : (zp_uint32)(zp_ubyte)text[0] << 24 | (zp_uint32)(zp_ubyte)text[1] << 16 |
                              (zp_uint32)(zp_ubyte)text[2] << 8 | (zp_ubyte)text[3];
}

struct Chunk {
    zp_uint32 id;
    zp_uint32 length;       // as stored
    uint64_t head;          // where the head starts
    uint64_t start;         // the first data byte
    uint64_t end() const { return start + length; }
};

// Walks chunk heads forward. Every next position is computed in 64 bits and
// lies behind the current head, so no length makes the walk stand still or go
// back; the walk ends where no whole head lies within its bounds.
class ChunkWalker {
public:
    // Over the module's stream, from `first` to the module's end; the stream
    // stands at a chunk's data once `next` has read its head.
    ChunkWalker(ModuleStream& in, const ChunkLayout& layout, uint64_t first);
    // Over bytes in memory (a file's head), for heads starting below `limit`.
    ChunkWalker(const ByteView& bytes, const ChunkLayout& layout, uint64_t first, uint64_t limit);

    // The next chunk's head; false when the walk has ended.
    bool next(Chunk& c);
    // The chunk last read is followed at `offset` instead of behind its data
    // (a container whose chunks follow its head, a chunk read in part); an
    // offset before its data start counts as its data start.
    void continueAt(uint64_t offset);
    // How many of the last chunk's data bytes the module holds.
    zp_uint32 dataInFile() const;
    // The last chunk's data as far as the module holds it, its size in
    // `count` (walks over the stream only); null when memory runs out.
    Bytes data(zp_uint32& count);

private:
    ModuleStream* stream;
    ByteView view;
    ChunkLayout layout;
    uint64_t at;            // the next head
    uint64_t limit;         // heads start below it
    uint64_t size;          // and end within it
    Chunk last;
};

// The first step of every load: empties the module. False when the module has
// no instrument, sample or pattern table (their allocation failed); the reader
// then returns Results::OutOfMemory.
bool beginLoad(XModule* module);

// Loop start within the sample, loop length within what is left, otherwise no
// loop; a loop of no length is none.
void clampLoop(TXMSample& s);

// Gives the pattern rows x channels cells of slots effect pairs, zeroed. False
// (the pattern left without cells) when the shape is outside the module's limits
// or memory runs out.
bool allocatePattern(TXMPattern& p, zp_uint32 rows, zp_uint32 channels, zp_uint32 slots);

// The cell (row, channel) of an allocated pattern, or null outside it.
zp_ubyte* patternCell(TXMPattern& p, zp_uint32 row, zp_uint32 channel);

// The order list of `count` bytes at the start of `list`, up to its first 255
// (the end marker of the Scream Tracker family; 254, a skip marker, stays for
// validation) and at most MaxOrders; sets the header's order count.
void readOrders(TXMHeader& hdr, const ByteView& list, zp_uint32 count);

// A format without instruments: the instrument plays one sample on every note.
void mapAllNotes(TXMInstrument& ins, zp_sint32 sample);

// Copies a fixed-width text field into a module text of `capacity` bytes.
void copyText(char* dst, zp_uint32 capacity, const ByteView& src, zp_uint32 offset, zp_uint32 width);

} // namespace LoaderSupport
