/*
 * Unpacks Amiga LZX archives. extract_archive queues member headers until one with a non-zero
 * packed size closes the group, then extract_store or extract_normal cuts the group's data into
 * those members again. Members go to a MemberSink as begin, write calls and end, and the walk
 * stops once end returns true. For packed groups extract_normal refills the input,
 * read_literal_table loads a block's code tables and decrunch fills a sliding window, in that
 * order, on one shared UnLZX state. decodeGroup runs the same decoder over a raw stream in memory.
 */
#include "lzx/unlzx.h"

#include "front/UnpackOutput.h"
#include "module/XMFile.h"
#include "module/XModule.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <zlib.h>

namespace {

const zp_uint32 InBufferSize = 16384;
// decrunch tests the input position only between symbols. One match takes at most 40 bits (16 for
// its code, 18 for the offset, 6 for the length), so this margin covers it.
const zp_uint32 InMargin = 1024;
const zp_uint32 WindowSize = 65536;
// The longest match: length slot 15 gives 192 + 3 + 63 = 258 bytes. One that starts just before
// WindowEnd still lands inside the window array.
const zp_uint32 Margin = 258;
const zp_uint32 WindowEnd = Margin + WindowSize;   // decoding pauses here
// More than the longest block header (768 lengths of at most 15 bits each).
const zp_uint32 HeaderReserve = 4096;

const zp_ubyte table_one[32] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                                7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// First value of each slot; table_one gives its extra bits. Slot 10 starts at 32 and has 4 extra
// bits, so it covers 32 to 47, and slot 11 goes on at 48.
const zp_uint32 table_two[32] = {0,    1,    2,    3,    4,    6,    8,    12,    16,    24,    32,
                                 48,   64,   96,   128,  192,  256,  384,  512,   768,   1024,  1536,
                                 2048, 3072, 4096, 6144, 8192, 12288, 16384, 24576, 32768, 49152};
// Index modulo 17, for indexes 0 to 33.
const zp_ubyte table_four[34] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Aligned codes have at most 7 bits, so 128 direct entries suffice; the other two tables add tree
// nodes after their 64 and 4096 direct entries.
const int AlignedCapacity = 128;
const int PretreeCapacity = 96;
const int MainCapacity = 5120;

// One member of the group being gathered: its unpacked length and the
// CRC-32 its header gives for the unpacked data. Raw streams carry no CRC.
struct Pending
{
    zp_uint32 length;
    zp_uint32 crc;
    bool hasCrc;
    Pending* next;
};

zp_uint32 crc32Of(zp_uint32 crc, const zp_ubyte* data, zp_uint32 length)
{
    return (zp_uint32)::crc32(crc, data, length);
}

} // namespace

// Created zeroed by calloc and released with free, so no constructor or destructor runs and
// members must stay plain data. The pending list needs freePending first.
struct Unlzx::UnLZX
{
    int mode;
    zp_ubyte info_block[10];
    zp_ubyte entry_header[31];
    zp_ubyte entry_name[256];
    zp_ubyte entry_comment[256];
    // Packed bytes of the group not yet read from the archive; extract_archive seeks over what is
    // left.
    zp_uint32 group_packed_left;
    zp_uint32 entry_left;
    zp_uint32 expected_crc;
    zp_ubyte entry_mode;
    Pending* pending_first;
    Pending* pending_last;

    zp_ubyte in_buffer[InBufferSize];
    zp_ubyte window[Margin + WindowSize + Margin];
    zp_uint32 in_pos;
    zp_uint32 out_pos;
    zp_uint32 in_limit;
    zp_uint32 out_limit;
    unsigned block_type;
    // Bytes the current block still has to produce; 0 makes extract_normal read a new block
    // header.
    unsigned block_left;
    unsigned repeat_offset;
    zp_uint32 bit_word;
    // Number of unused bits in bit_word minus 16. Between reads it is 0 to 15, so at least 16 bits
    // are at hand, enough for one code; -16 means empty.
    int bit_excess;
    zp_ubyte aligned_lengths[8];
    zp_uword aligned_table[AlignedCapacity];
    zp_ubyte pretree_lengths[20];
    zp_uword pretree_table[PretreeCapacity];
    // Kept from block to block, because the next block's lengths are coded against them.
    zp_ubyte main_lengths[768];
    zp_uword main_table[MainCapacity];

    zp_uint32 running_crc;
    const KwString* output_path;

    // How far the group's packed bytes go: the bytes read into in_buffer so
    // far and the bytes the bit reader has taken from it. A member that needs
    // bits past the end of its group's data is cut short.
    uint64_t group_bytes_read;
    uint64_t group_bytes_taken;
    // A walk down a decode table that met a value no valid table holds.
    bool corrupt;
};

namespace {

// Adds two bytes, the first as the high half, directly above the bits still held. With 5 bits left
// bit_excess is -11; it becomes 5 and the new word goes in at bit 5.
inline void loadWord(Unlzx::UnLZX* s)
{
    // The refill rules keep a margin that valid data never crosses; hostile
    // data gets zeros here and is caught as cut short.
    if (s->in_pos + 2 > InBufferSize) {
        // The counters move as for a real load, so the sum in cutShort still holds.
        s->bit_excess += 16;
        s->group_bytes_taken += 2;
        s->corrupt = true;
        return;
    }
    s->bit_excess += 16;
    s->bit_word += (zp_uint32)s->in_buffer[s->in_pos] << (s->bit_excess + 8);
    s->bit_word += (zp_uint32)s->in_buffer[s->in_pos + 1] << s->bit_excess;
    s->in_pos += 2;
    s->group_bytes_taken += 2;
}

// n is 0 to 16; in_pos stays within the margin before the buffer's end,
// which the callers keep.
inline void consume(Unlzx::UnLZX* s, int n)
{
    s->bit_word >>= n;
    s->bit_excess -= n;
    if (s->bit_excess < 0)
        loadWord(s);
}

inline zp_uint32 bits(Unlzx::UnLZX* s, int n)
{
    const zp_uint32 v = s->bit_word & ((1u << n) - 1);
    consume(s, n);
    return v;
}

// A symbol through a table of `direct` bits over `symbols` symbols.
inline zp_uint32 decodeSymbol(Unlzx::UnLZX* s, const zp_uword* table, const zp_ubyte* lengths, int direct,
                              zp_uint32 symbols, int capacity)
{
    // An entry below `symbols` ends a code; larger values are tree node numbers. The lookup peeks
    // at `direct` bits, but only the code's own length is used up.
    zp_uint32 e = table[s->bit_word & ((1u << direct) - 1)];
    if (e < symbols) {
        consume(s, lengths[e]);
        return e;
    }
    consume(s, direct);
    // A valid code is at most 16 bits long; anything longer is a table no
    // complete code built.
    for (int step = direct; step < 16; step++) {
        // Node n has its two children at entries 2n and 2n + 1.
        const zp_uint32 index = e * 2 + (s->bit_word & 1);
        consume(s, 1);
        if (index >= (zp_uint32)capacity)
            break;
        e = table[index];
        if (e < symbols)
            return e;
    }
    s->corrupt = true;
    return 0;
}

// Reverses the low `count` bits of v.
inline zp_uint32 reverseBits(zp_uint32 v, int count)
{
    zp_uint32 r = 0;
    for (int i = 0; i < count; i++) {
        r = r << 1 | (v & 1);
        v >>= 1;
    }
    return r;
}

} // namespace

// Builds a canonical prefix code: shorter codes first, equal lengths in symbol order, length 0 for
// an unused symbol. Returns 1 when the codes overfill or do not fill the code space, or when the
// tree would outgrow `capacity`.
int Unlzx::make_decode_table(int symbols, int tableBits, const zp_ubyte* lengths, zp_uword* table, int capacity)
{
    const zp_uint32 tableMask = 1u << tableBits;
    zp_uint32 pos = 0;
    zp_uint32 step = tableMask >> 1;
    int bitNum = 1;
    // Codes up to the direct width fill their spans of the table; table
    // indexes are bit-reversed, as the reader takes the lowest bit first.
    for (; bitNum <= tableBits; bitNum++, step >>= 1) {
        for (int symbol = 0; symbol < symbols; symbol++) {
            if (lengths[symbol] != bitNum)
                continue;
            zp_uint32 leaf = reverseBits(pos, tableBits);
            pos += step;
            if (pos > tableMask)
                return 1;
            // The code sits in the low bits of the index and the bits above it may be anything.
            // With 6 table bits, a 2-bit code fills 16 entries, 4 apart.
            for (zp_uint32 fill = step; fill > 0; fill--, leaf += 1u << bitNum)
                table[leaf] = (zp_uword)symbol;
        }
    }
    if (pos == tableMask)
        return 0;

    // Zero marks an entry with no node yet; the descent below creates one there.
    for (zp_uint32 p = pos; p < tableMask; p++)
        table[reverseBits(p, tableBits)] = 0;
    // Longer codes hang in a tree whose nodes follow the direct entries.
    zp_uint32 nextNode = tableMask >> 1;
    // Positions now carry 16 fraction bits, as a long code covers less than one direct entry. A
    // code one bit longer than tableBits takes 32768 of 65536, half an entry.
    const uint64_t scaledMask = (uint64_t)tableMask << 16;
    uint64_t scaledPos = (uint64_t)pos << 16;
    zp_uint32 scaledStep = 32768;
    for (; bitNum <= 16; bitNum++, scaledStep >>= 1) {
        for (int symbol = 0; symbol < symbols; symbol++) {
            if (lengths[symbol] != bitNum)
                continue;
            zp_uint32 leaf = reverseBits((zp_uint32)(scaledPos >> 16), tableBits);
            for (int k = 0; k < bitNum - tableBits; k++) {
                if (table[leaf] == 0) {
                    if (nextNode * 2 + 1 >= (zp_uint32)capacity)
                        return 1;
                    table[nextNode * 2] = 0;
                    table[nextNode * 2 + 1] = 0;
                    // Numbering starts at half the direct size, so children land right after the
                    // direct entries and node numbers stay above the symbols: 2048 in the main
                    // table against 768 symbols.
                    table[leaf] = (zp_uword)nextNode++;
                }
                // The fraction bits, highest first, are the code bits beyond the direct width.
                leaf = (zp_uint32)table[leaf] * 2 + (zp_uint32)((scaledPos >> (15 - k)) & 1);
                if (leaf >= (zp_uint32)capacity)
                    return 1;
            }
            table[leaf] = (zp_uword)symbol;
            scaledPos += scaledStep;
            if (scaledPos > scaledMask)
                return 1;
        }
    }
    return scaledPos == scaledMask ? 0 : 1;
}

// Reads a block header and, unless the block is type 1, which keeps the main table already built,
// new code lengths. Returns non-zero on bad data. Nothing is refilled in here, so the caller must
// have the whole header buffered.
int Unlzx::read_literal_table(UnLZX* s)
{
    // True only at a group's start, before the first word is loaded.
    if (s->bit_excess < 0)
        loadWord(s);
    s->block_type = bits(s, 3);
    if (s->block_type == 3) {
        for (int i = 0; i < 8; i++)
            s->aligned_lengths[i] = (zp_ubyte)bits(s, 3);
        if (make_decode_table(8, 7, s->aligned_lengths, s->aligned_table, AlignedCapacity))
            return 1;
    }
    s->block_left = bits(s, 8) << 16;
    s->block_left |= bits(s, 8) << 8;
    s->block_left |= bits(s, 8);
    // An empty block would decode nothing and never end.
    if (s->block_left == 0)
        return 1;
    if (s->block_type == 1)
        return s->corrupt ? 1 : 0;

    // Lengths are coded as differences from the previous block's, through a
    // small code read first; symbols 0-255 and 256-767 in two passes.
    for (int pass = 0; pass < 2; pass++) {
        const int extra = pass == 0 ? 1 : 0;
        int i = pass == 0 ? 0 : 256;
        const int end = pass == 0 ? 256 : 768;
        for (int k = 0; k < 20; k++)
            s->pretree_lengths[k] = (zp_ubyte)bits(s, 4);
        if (make_decode_table(20, 6, s->pretree_lengths, s->pretree_table, PretreeCapacity))
            return 1;
        while (i < end) {
            const zp_uint32 c = decodeSymbol(s, s->pretree_table, s->pretree_lengths, 6, 20, PretreeCapacity);
            if (s->corrupt)
                return 1;
            int run;
            zp_ubyte value = 0;
            if (c < 17) {
                // The new length is the old one minus c, modulo 17, so it stays within 0 to 16:
                // old 3 and c 5 give index 15 and length 15.
                s->main_lengths[i] = table_four[s->main_lengths[i] + 17 - c];
                i++;
                continue;
            } else if (c == 17) {
                // A run of zeros: 4 to 19 in the first pass, 3 to 18 in the second.
                run = 3 + (int)bits(s, 4) + extra;
            } else if (c == 18) {
                // A longer run of zeros: 20 to 51 in the first pass, 19 to 82 in the second.
                run = 19 + (int)bits(s, 6 - extra) + extra;
            } else {
                run = 3 + (int)bits(s, 1) + extra;
                const zp_uint32 c2 = decodeSymbol(s, s->pretree_table, s->pretree_lengths, 6, 20, PretreeCapacity);
                // Only differences 0-16 exist; more would index before the table.
                if (s->corrupt || c2 > 16)
                    return 1;
                // The difference applies to the old length at the run's start, and the whole run
                // gets that one value.
                value = table_four[s->main_lengths[i] + 17 - c2];
            }
            for (; run > 0 && i < end; run--)
                s->main_lengths[i++] = value;
        }
    }
    if (s->corrupt)
        return 1;
    return make_decode_table(768, 12, s->main_lengths, s->main_table, MainCapacity);
}

// Decodes at least one symbol, then goes on until the output limit is reached or input runs low.
// The last match may pass out_limit by up to 257 bytes, which the window's end margin takes. A bad
// code stops it with `corrupt` set.
void Unlzx::decrunch(UnLZX* s)
{
    do {
        const zp_uint32 m = decodeSymbol(s, s->main_table, s->main_lengths, 12, 768, MainCapacity);
        if (s->corrupt)
            return;
        if (m < 256) {
            s->window[s->out_pos++] = (zp_ubyte)m;
            continue;
        }
        // Match symbols combine two slots: the low five bits for the offset, the four above for
        // the length. Symbol 330 gives 74, so offset slot 10 and length slot 2, a length of 5.
        const zp_uint32 v = m - 256;
        const zp_uint32 ps = v & 31, ls = (v >> 5) & 15;
        const int e = table_one[ps];
        zp_uint32 offset;
        if (e >= 3 && s->block_type == 3) {
            // The lowest three offset bits come from the aligned code, the rest are plain. Slot 10
            // has 4 extra bits: one plain bit worth 0 or 8, plus a symbol from 0 to 7.
            offset = table_two[ps] + (bits(s, e - 3) << 3);
            offset += decodeSymbol(s, s->aligned_table, s->aligned_lengths, 7, 8, AlignedCapacity);
            if (s->corrupt)
                return;
        } else {
            offset = table_two[ps] + bits(s, e);
            // Only slot 0 yields 0, which means the previous match's offset again.
            if (offset == 0)
                offset = s->repeat_offset;
        }
        s->repeat_offset = offset;
        zp_uint32 length = table_two[ls] + 3 + bits(s, table_one[ls]);
        // Offsets are 1 to 65535; the window's margins hold what a copy
        // across its ends needs.
        zp_uint32 source = offset < s->out_pos ? s->out_pos - offset : s->out_pos + WindowSize - offset;
        // An offset reaching back past the window's start reads from its far end: at out_pos 258,
        // offset 300 starts at 65494.
        zp_ubyte* w = s->window;
        zp_uint32 dest = s->out_pos;
        // The copy must run forward byte by byte, since the ranges may overlap: offset 1 repeats
        // the last byte.
        for (; length > 0; length--)
            w[dest++] = w[source++];
        s->out_pos = dest;
    } while (s->out_pos < s->out_limit && s->in_pos < s->in_limit);
}

// ---- The archive walk ----

namespace {

// True when the bit reader has used bits beyond the group's packed data
// (it holds bit_excess + 16 bits it has not used yet).
bool cutShort(const Unlzx::UnLZX* s)
{
    const uint64_t held = (uint64_t)(s->bit_excess + 16);
    // Input is loaded in words, so a group of odd length pulls in a padding byte; it counts only
    // once its bits are used.
    const uint64_t used = s->group_bytes_taken * 8 > held ? s->group_bytes_taken * 8 - held : 0;
    return used > s->group_bytes_read * 8;
}

// The member's data came out as its header's CRC-32 says.
bool intact(const Unlzx::UnLZX* s, const Pending& p)
{
    return !p.hasCrc || s->running_crc == p.crc;
}

void freePending(Unlzx::UnLZX* s)
{
    Pending* p = s->pending_first;
    while (p) {
        Pending* next = p->next;
        delete p;
        p = next;
    }
    s->pending_first = s->pending_last = nullptr;
}

// Writes each member to the output path anew and asks the identificator.
class FileSink : public Unlzx::MemberSink
{
public:
    FileSink(const KwString& path, const Unlzx::FileIdentificator* identificator)
        : path(path), identificator(identificator)
    {
    }

    void begin(zp_uint32 length) override
    {
        out.reset(new UnpackOutput(path, length));
        // A failed open shows at the first write, or at end for an empty member.
        writeFailed = !out->isOpen();
    }
    bool write(const zp_ubyte* data, zp_uint32 length) override
    {
        if (!writeFailed && !out->write(data, length))
            writeFailed = true;
        return !writeFailed;
    }
    bool end(bool complete) override
    {
        // The file is closed before identify, which is given the same path. Without an
        // identificator no member is accepted.
        const bool closed = out->close();
        out.reset();
        return complete && closed && !writeFailed && identificator && identificator->identify(path);
    }

private:
    const KwString& path;
    const Unlzx::FileIdentificator* identificator;
    std::unique_ptr<UnpackOutput> out;
    bool writeFailed = false;
};

// Gathers members in a caller's buffer; used for raw block streams.
class MemorySink : public Unlzx::MemberSink
{
public:
    // Members are laid end to end, so the buffer must hold the sum of their lengths.
    explicit MemorySink(zp_ubyte* out) : next(out) {}
    void begin(zp_uint32) override {}
    bool write(const zp_ubyte* data, zp_uint32 length) override
    {
        std::memcpy(next, data, length);
        next += length;
        return true;
    }
    bool end(bool complete) override
    {
        allComplete = allComplete && complete;
        // Accepts nothing, so decoding goes on through the whole group.
        return false;
    }
    bool allComplete = true;

private:
    zp_ubyte* next;
};

Unlzx::UnLZX* newState()
{
    return static_cast<Unlzx::UnLZX*>(std::calloc(1, sizeof(Unlzx::UnLZX)));
}

} // namespace

Unlzx::Unlzx(const KwString& name, const FileIdentificator* id)
    : archiveName(name), identificator(id), state(nullptr), budget(nullptr)
{
}

Unlzx::~Unlzx()
{
    if (state)
        freePending(state);
    std::free(state);
}

// True means a member was accepted and its data are at outFileName. With `extract` false nothing
// is read and the result is false.
bool Unlzx::extractFile(bool extract, const KwString& outFileName)
{
    // A plain free is enough, as extract_archive empties the pending list before it returns.
    std::free(state);
    state = newState();
    if (!state)
        return false;
    if (!extract)
        return false;
    state->mode = 1;
    state->output_path = &outFileName;
    XMFile archive(archiveName.getStrBuffer(), false);
    if (!archive.isOpen())
        return false;
    FileSink sink(outFileName, identificator);
    bool found = false;
    const int result = processArchive(archive, sink, found);
    return found && result == 0;
}

// The archive must be positioned at the info block. Returns 0 only when the sink accepted a
// member; reaching the end without one gives 1 too.
int Unlzx::processArchive(XMFileBase& archive, MemberSink& sink, bool& found)
{
    if (!state) {
        state = newState();
        if (!state)
            return 1;
    }
    found = false;
    // One budget covers the whole walk, so its members share a single allowance. The pointer is
    // cleared below because this local ends with the call.
    DecodeBudget walkBudget;
    budget = &walkBudget;
    int result = 1;
    const int got = archive.read(state->info_block, 1, 10);
    if (got == 10 && !archive.isEOF() && std::memcmp(state->info_block, "LZX", 3) == 0)
        result = extract_archive(archive, state, sink, found);
    budget = nullptr;
    return result;
}

int Unlzx::extract_archive(XMFileBase& archive, UnLZX* s, MemberSink& sink, bool& found)
{
    int result = 1;
    freePending(s);
    for (;;) {
        if (archive.read(s->entry_header, 1, 31) != 31 || archive.isEOF())
            break;
        s->expected_crc = LittleEndian::GET_DWORD(s->entry_header + 26);
        // The header's CRC is computed with its own field as zeros and then runs on over name and
        // comment.
        std::memset(s->entry_header + 26, 0, 4);
        zp_uint32 crc = crc32Of(0, s->entry_header, 31);

        const int nameLength = s->entry_header[30];
        const int commentLength = s->entry_header[14];
        if (archive.read(s->entry_name, 1, nameLength) != nameLength || archive.isEOF())
            break;
        s->entry_name[nameLength] = 0;
        crc = crc32Of(crc, s->entry_name, (zp_uint32)nameLength);
        if (archive.read(s->entry_comment, 1, commentLength) != commentLength || archive.isEOF())
            break;
        s->entry_comment[commentLength] = 0;
        crc = crc32Of(crc, s->entry_comment, (zp_uint32)commentLength);
        if (crc != s->expected_crc)
            break;

        Pending* p = new (std::nothrow)
            Pending{LittleEndian::GET_DWORD(s->entry_header + 2), LittleEndian::GET_DWORD(s->entry_header + 22), true,
                    nullptr};
        if (!p)
            break;
        if (s->pending_last)
            s->pending_last->next = p;
        else
            s->pending_first = p;
        s->pending_last = p;
        s->group_packed_left = LittleEndian::GET_DWORD(s->entry_header + 6);
        s->entry_mode = s->entry_header[11];
        if (s->group_packed_left == 0)
            continue;   // merged with the members that follow

        int extracted = 0;
        if (s->entry_mode == 0)
            extracted = extract_store(archive, s, sink, found);
        else if (s->entry_mode == 2)
            extracted = extract_normal(archive, s, sink, found);
        if (found) {
            result = 0;
            break;
        }
        if (extracted)
            break;
        freePending(s);
        // What the extraction left of the group's data; all of it for a pack
        // mode this reader does not know.
        if (s->group_packed_left > 0 &&
            archive.seek(s->group_packed_left, XMFileBase::SeekOffsetTypeCurrent) != 0)
            break;
    }
    freePending(s);
    return result;
}

// Stored members lie back to back in the group's data. One longer than what is left is written as
// far as it goes and then fails. Returns 0 when a member was accepted or the group is done, 1 to
// end the walk.
int Unlzx::extract_store(XMFileBase& archive, UnLZX* s, MemberSink& sink, bool& found)
{
    for (Pending* p = s->pending_first; p; p = p->next) {
        if (p->length > UnpackLimits::MaxOutputBytes || !budget->take(p->length))
            return 1;
        sink.begin(p->length);
        zp_uint32 left = p->length;
        bool complete = left <= s->group_packed_left;
        if (!complete)
            left = s->group_packed_left;
        bool readError = false;
        s->running_crc = 0;
        while (left > 0) {
            const zp_uint32 piece = left < InBufferSize ? left : InBufferSize;
            const int got = archive.read(s->in_buffer, 1, (int)piece);
            if (got != (int)piece) {
                readError = true;
                break;
            }
            s->group_packed_left -= piece;
            left -= piece;
            s->running_crc = crc32Of(s->running_crc, s->in_buffer, piece);
            if (!sink.write(s->in_buffer, piece)) {
                readError = true;
                break;
            }
        }
        if (!intact(s, *p))
            complete = false;
        found = sink.end(complete && !readError);
        if (found)
            return 0;
        if (readError || !complete)
            return 1;
    }
    return 0;
}

// The group is one bit stream, so blocks and window carry on across member borders and members are
// cut from the output by length alone. Return values are those of extract_store.
int Unlzx::extract_normal(XMFileBase& archive, UnLZX* s, MemberSink& sink, bool& found)
{
    s->bit_word = 0;
    s->bit_excess = -16;
    s->repeat_offset = 1;
    s->block_left = 0;
    std::memset(s->aligned_lengths, 0, sizeof s->aligned_lengths);
    // The first block codes its lengths against zeros, so the previous group's must go.
    std::memset(s->main_lengths, 0, sizeof s->main_lengths);
    s->in_pos = InBufferSize;
    s->in_limit = InBufferSize - InMargin;
    // Starting at the end makes the first pass wrap, so output begins at index 258; `take` equal
    // to out_pos asks for decoding at once.
    s->out_pos = s->out_limit = WindowEnd;
    s->group_bytes_read = 0;
    s->group_bytes_taken = 0;
    s->corrupt = false;
    zp_uint32 take = s->out_pos;

    for (Pending* p = s->pending_first; p; p = p->next) {
        if (p->length > UnpackLimits::MaxOutputBytes || !budget->take(p->length))
            return 1;
        sink.begin(p->length);
        s->entry_left = p->length;
        s->running_crc = 0;
        bool failed = false;
        while (s->entry_left > 0 && !failed) {
            // Bytes decoded beyond the previous member's end are handed out before more are
            // decoded.
            if (take == s->out_pos) {
                // A block header may take far more bits than one symbol, so
                // one starts only with HeaderReserve bytes at hand.
                if (s->in_pos >= s->in_limit || (s->block_left == 0 && s->in_pos > InBufferSize - HeaderReserve)) {
                    const zp_uint32 unread = InBufferSize - s->in_pos;
                    std::memmove(s->in_buffer, s->in_buffer + s->in_pos, unread);
                    zp_uint32 want = InBufferSize - unread;
                    // The next member's header follows the group's data, so reading must stop
                    // there.
                    if (want > s->group_packed_left)
                        want = s->group_packed_left;
                    const int got = want ? archive.read(s->in_buffer + unread, 1, (int)want) : 0;
                    if (got != (int)want) {
                        failed = true;
                        break;
                    }
                    s->group_packed_left -= want;
                    s->group_bytes_read += want;
                    // Past the group's data the buffer holds zeros, never
                    // bytes of an earlier fill.
                    std::memset(s->in_buffer + unread + want, 0, InBufferSize - unread - want);
                    s->in_pos = 0;
                }
                // Tested on each pass, as the zeros after the group's data could otherwise go on
                // decoding.
                if (cutShort(s)) {
                    failed = true;
                    break;
                }
                if (s->block_left == 0 && read_literal_table(s) != 0) {
                    failed = true;
                    break;
                }
                if (s->out_pos >= WindowEnd) {
                    // The bytes from WindowSize on, at least 258 of them, move to the start, and
                    // out_pos drops by 65536. Older data stay at the far end for offsets that
                    // reach back there.
                    const zp_uint32 keep = s->out_pos - WindowSize;
                    std::memmove(s->window, s->window + WindowSize, keep);
                    s->out_pos = take = keep;
                }
                s->out_limit = s->out_pos + s->block_left;
                if (s->out_limit > WindowEnd)
                    s->out_limit = WindowEnd;
                const zp_uint32 before = s->out_pos;
                decrunch(s);
                if (s->corrupt) {
                    failed = true;
                    break;
                }
                const zp_uint32 produced = s->out_pos - before;
                // A last match may run past the block's end; the block ends.
                s->block_left = produced >= s->block_left ? 0 : s->block_left - produced;
            }
            zp_uint32 n = s->out_pos - take;
            if (n > s->entry_left)
                n = s->entry_left;
            s->running_crc = crc32Of(s->running_crc, s->window + take, n);
            if (!sink.write(s->window + take, n))
                failed = true;
            s->entry_left -= n;
            take += n;
        }
        // The last pass may have run past the packed data after the test above.
        if (cutShort(s) || !intact(s, *p))
            failed = true;
        found = sink.end(!failed);
        if (found)
            return 0;
        if (failed)
            return 1;
    }
    return 0;
}

// Decodes a bare packed group without headers; `out` must hold the sum of `lengths`. With no CRC
// to compare, damage shows only as bad codes or short input.
bool Unlzx::decodeGroup(const zp_ubyte* packed, zp_uint32 packedLength, const zp_uint32* lengths, int count,
                        zp_ubyte* out)
{
    class MemoryStream : public XMFileBase
    {
    public:
        MemoryStream(const zp_ubyte* d, zp_uint32 n) : data(d), size_(n) {}
        int read(void* buffer, int size, int items) override
        {
            const zp_uint32 want = (zp_uint32)size * (zp_uint32)items;
            const zp_uint32 n = want < size_ - at ? want : size_ - at;
            std::memcpy(buffer, data + at, n);
            at += n;
            return (int)(n / (zp_uint32)size * (zp_uint32)size);
        }
        int write(const void*, int, int) override { return 0; }
        int seek(unsigned int, SeekOffsetTypes) override { return -1; }
        unsigned int pos() override { return at; }
        unsigned int size() override { return size_; }
        const char* getFileName() override { return ""; }
        const char* getFileNameASCII() override { return ""; }
        bool isOpen() override { return true; }
        bool isOpenForWriting() override { return false; }

    private:
        const zp_ubyte* data;
        zp_uint32 size_;
        zp_uint32 at = 0;
    };

    Unlzx reader(KwString(), nullptr);
    reader.state = newState();
    if (!reader.state || count <= 0 || packedLength == 0)
        return false;
    UnLZX* s = reader.state;
    for (int i = 0; i < count; i++) {
        Pending* p = new (std::nothrow) Pending{lengths[i], 0, false, nullptr};
        if (!p)
            return false;
        if (s->pending_last)
            s->pending_last->next = p;
        else
            s->pending_first = p;
        s->pending_last = p;
    }
    s->group_packed_left = packedLength;
    MemoryStream stream(packed, packedLength);
    MemorySink sink(out);
    DecodeBudget groupBudget;
    // processArchive is bypassed here, so the budget extract_normal draws on must be set by hand.
    reader.budget = &groupBudget;
    bool found = false;
    const int result = reader.extract_normal(stream, s, sink, found);
    return result == 0 && sink.allComplete;
}

bool ModuleIdentificator::identify(const KwString& path) const
{
    XMFile f(path.getStrBuffer(), false);
    if (!f.isOpen())
        return false;
    zp_ubyte head[XModule::IdentifyBufferSize];
    // A file shorter than the buffer is judged with zeros after its end.
    std::memset(head, 0, sizeof head);
    f.read(head, 1, (int)sizeof head);
    return XModule::identifyModule(head, f.size()) != nullptr;
}
