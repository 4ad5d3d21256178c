// The LHA (LZH) archive reader: parses member headers of levels 0 to 2,
// decodes members one after another into memory and stops at the first one
// the notifier accepts. Stored members, the adaptive-Huffman methods -lh1-
// and -lh2-, the static-Huffman methods -lh3- to -lh5- and the LZSS methods
// -lzs- and -lz5- are decoded; other methods are skipped.
//
// A member is offered only when it decoded whole and its data match the
// header's CRC-16. A damaged member (packed data that end before its unpacked
// size, code tables that are not valid prefix codes, a CRC mismatch) ends the
// walk with nothing offered.
#pragma once

#include "front/UnpackOutput.h"
#include "module/BasicTypes.h"

#include <cstdint>
#include <memory>

class CLhaArchive
{
public:
    class StreamerBase
    {
    public:
        virtual ~StreamerBase() {}
        // The byte at that offset; 0 past the end.
        virtual zp_ubyte get(zp_uint32 offset) = 0;
        // Copies up to `length` bytes from the offset; the bytes copied.
        virtual zp_uint32 read(void* destination, zp_uint32 offset, zp_uint32 length) = 0;
    };

    class IDNotifier
    {
    public:
        virtual ~IDNotifier() {}
        // True stops the extraction at this member.
        virtual bool identify(const zp_ubyte* buffer, zp_uint32 length) const = 0;
    };

    // The parsed member header.
    struct LzHeader
    {
        zp_ubyte headerLength;
        char method[5];
        zp_uint32 packedSize;
        zp_uint32 unpackedSize;
        zp_sint32 timeStamp;
        zp_ubyte attribute;
        zp_ubyte level;
        char name[256];
        zp_uword crc;
        bool hasCrc;
        bool checksumMatches;   // levels 0 and 1: the header's own checksum
        zp_ubyte systemId;
        zp_ubyte extensionVersion;
        zp_sint32 unixTimeStamp;
        zp_uword unixMode;
    };

    // The member handed to decode.
    struct _LzInterfacing
    {
        zp_uint32 position;
        zp_ubyte* output;
        zp_uint32 unpackedSize;
        zp_uint32 packedSize;
        zp_sint32 dictionaryBits;
        zp_sint32 method;
    };

    // Method ids in method-number order, null-terminated.
    static const char* const methods[];

    CLhaArchive(StreamerBase& streamer, zp_uint32 archiveLength, const IDNotifier* notifier);
    ~CLhaArchive();

    CLhaArchive(const CLhaArchive&) = delete;
    CLhaArchive& operator=(const CLhaArchive&) = delete;

    // A valid header at offset 0 with an "-l??-" method id, level 0 to 2, a
    // matching header checksum (levels 0 and 1) and packed data within the
    // archive.
    bool IsArchive();
    // Walks the members from the current position; true when a member was
    // accepted (or, without a notifier, when the last member decoded whole).
    bool ExtractFile();

    const zp_ubyte* GetOutputFile() const { return memberBuffer.get(); }
    zp_uint32 GetOutputFileLength() const { return memberLength; }

    bool get_header(zp_uint32& position, LzHeader& header);

    // Decodes `unpackedSize` bytes of a member packed with method `method`
    // from `packed` into `out`; true when the data sufficed and the tables
    // were valid. For tests and the raw-stream fuzzer.
    static bool decodeRaw(int method, const zp_ubyte* packed, zp_uint32 packedSize, zp_ubyte* out,
                          zp_uint32 unpackedSize);

    struct Decoder;

private:
    zp_uint32 lharead(void* destination, zp_uint32 size, zp_uint32 count, zp_uint32& position);
    bool readExtendedHeaders(zp_ubyte* buffer, zp_uint32 headerLength, zp_uint32 tailEnd, zp_uint32& position,
                             LzHeader& header, zp_uint32& extendedTotal);
    // Decodes one member into the member buffer; false when it did not come
    // out whole.
    bool decodeMember(zp_uint32 memberStart, const LzHeader& header, int method);

    StreamerBase& streamer;
    zp_uint32 archiveLength;
    const IDNotifier* notifier;
    zp_uint32 position;
    std::unique_ptr<zp_ubyte[]> memberBuffer;
    zp_uint32 memberLength;
    std::unique_ptr<Decoder> decoder;
    DecodeBudget budget;
};

class XMFile;

// The bytes of an open XMFile, read ahead in blocks: members are fetched a
// byte at a time.
class XMFileStreamer : public CLhaArchive::StreamerBase
{
public:
    explicit XMFileStreamer(XMFile& file);
    zp_ubyte get(zp_uint32 offset) override;
    zp_uint32 read(void* destination, zp_uint32 offset, zp_uint32 length) override;

private:
    enum
    {
        CacheSize = 65536
    };
    XMFile& file;
    zp_uint32 cachedPosition;
    zp_uint32 cacheStart;
    zp_uint32 cacheLength;
    zp_ubyte cache[CacheSize];
};

// Accepts a member whose first 2048 bytes (zero-padded) are a module.
class ModuleIdentifyNotifier : public CLhaArchive::IDNotifier
{
public:
    bool identify(const zp_ubyte* buffer, zp_uint32 length) const override;
};
