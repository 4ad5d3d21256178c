// The Amiga LZX archive reader: walks the member headers, extracts stored
// members and LZX-compressed groups of merged members, and after each member
// asks an identification callback whether the file just written is what the
// caller looks for. The first accepted member ends the walk.
//
// LZX data is an LZ77 stream over a 64 KiB window whose literals, lengths and
// positions are coded with canonical Huffman codes that change block by block.
// A group of merged members shares one decoder state, so a damaged block ends
// the walk: a later member of the group could not be decoded anyway, and no
// member is ever offered cut short. Each member's data is checked against the
// CRC-32 of its header; a mismatch, like any other damage, ends the walk with
// an error, so a damaged archive never yields a member, not even a later one.
#pragma once

#include "core/KwString.h"
#include "module/BasicTypes.h"

#include <cstdint>

class XMFileBase;
class DecodeBudget;

class Unlzx
{
public:
    class FileIdentificator
    {
    public:
        virtual ~FileIdentificator() {}
        virtual bool identify(const KwString& path) const = 0;
    };

    // Where decoded members go: one begin, writes, one end per member. end
    // gets whether the member was produced whole and answers whether it is
    // the one looked for.
    class MemberSink
    {
    public:
        virtual ~MemberSink() {}
        virtual void begin(zp_uint32 length) = 0;
        virtual bool write(const zp_ubyte* data, zp_uint32 length) = 0;
        virtual bool end(bool complete) = 0;
    };

    struct UnLZX;

    Unlzx(const KwString& archiveName, const FileIdentificator* identificator);
    ~Unlzx();

    Unlzx(const Unlzx&) = delete;
    Unlzx& operator=(const Unlzx&) = delete;

    // True when a member the callback accepted was written to outFileName.
    bool extractFile(bool extract, const KwString& outFileName);

    // The archive walk on an open stream, with members going to `sink`; 0 on
    // success (found set when the sink accepted a member), 1 on an error.
    int processArchive(XMFileBase& archive, MemberSink& sink, bool& found);

    // Decodes one compressed group of `count` members from `packed` (the raw
    // block stream) into `out`, which holds the members' lengths added up.
    // True when every member came out whole.
    static bool decodeGroup(const zp_ubyte* packed, zp_uint32 packedLength, const zp_uint32* lengths, int count,
                            zp_ubyte* out);

    // Block decoding, on the state of one extraction.
    static int make_decode_table(int symbols, int tableBits, const zp_ubyte* lengths, zp_uword* table,
                                 int capacity);
    static int read_literal_table(UnLZX* state);
    static void decrunch(UnLZX* state);

private:
    int extract_archive(XMFileBase& archive, UnLZX* state, MemberSink& sink, bool& found);
    int extract_store(XMFileBase& archive, UnLZX* state, MemberSink& sink, bool& found);
    int extract_normal(XMFileBase& archive, UnLZX* state, MemberSink& sink, bool& found);

    KwString archiveName;
    const FileIdentificator* identificator;
    UnLZX* state;
    DecodeBudget* budget;
};

// Accepts a file whose first 2048 bytes (zero-padded) some module reader
// recognises.
class ModuleIdentificator : public Unlzx::FileIdentificator
{
public:
    bool identify(const KwString& path) const override;
};
