/*
 * Holds snapshots of a pattern, a sample or an envelope for the undo stacks, each with an optional
 * block of user bytes kept by the common base. A snapshot owns deep copies, so later edits of the
 * source do not reach it. Patterns are stored packed and unpacked again by restorePattern(),
 * samples keep a whole padded memory block, and envelopes keep their point array and give it back
 * through GetEnvelope(). The comparison operators look at the musical content and leave out
 * cursor, selection and user bytes, so two snapshots that differ only in those are equal.
 */
#include "document/UndoStackEntry.h"

#include "core/KwAssert.h"

#include <cstring>
#include <new>

// ---------------------------------------------------------------------------
// UserData

UndoStackEntry::UserData::UserData() : data(nullptr), size(0) {}

// Delegates to the empty constructor first, because set() begins by freeing whatever `data` points
// to.
UndoStackEntry::UserData::UserData(const void* bytes, kw_uint32 byteCount) : UserData()
{
    set(bytes, byteCount);
}

UndoStackEntry::UserData::UserData(const UserData& other) : UserData()
{
    set(other.data, other.size);
}

UndoStackEntry::UserData& UndoStackEntry::UserData::operator=(const UserData& other)
{
    // set() frees the old bytes before it reads the new ones, so assigning an object to itself
    // would copy from freed memory.
    if (this != &other)
        set(other.data, other.size);
    return *this;
}

UndoStackEntry::UserData::~UserData()
{
    delete[] data;
}

// Replaces the bytes with a copy. Null, a count of 0 or a failed allocation leaves the object
// empty; size is set last, so it is nonzero only when data holds that many bytes.
void UndoStackEntry::UserData::set(const void* bytes, kw_uint32 byteCount)
{
    clear();
    if (!bytes || byteCount == 0)
        return;
    data = new (std::nothrow) kw_uint8[byteCount];
    if (!data)
        return;
    std::memcpy(data, bytes, byteCount);
    size = byteCount;
}

void UndoStackEntry::UserData::clear()
{
    delete[] data;
    data = nullptr;
    size = 0;
}

// The caller's bytes are copied and stay its own; null leaves the user data empty.
UndoStackEntry::UndoStackEntry(const UserData* data)
{
    if (data)
        userData = *data;
}

UndoStackEntry::~UndoStackEntry() {}

// ---------------------------------------------------------------------------
// PatternUndoStackEntry

PatternUndoStackEntry::PatternUndoStackEntry(const TXMPattern& source, kw_int32 channel, kw_int32 row,
                                             kw_int32 inner, const UserData* data)
    : UndoStackEntry(data), cursorChannel(channel), cursorRow(row), cursorInner(inner)
{
    // A pattern without cells gives a snapshot without data, which restorePattern() refuses.
    if (!source.patdata)
        return;
    pattern.rows = source.rows;
    pattern.effnum = source.effnum;
    pattern.channum = source.channum;
    // The first call, without a target, only measures; the second writes into a buffer of that
    // size. The dimensions are stored beside the packed bytes because restorePattern() sizes the
    // cells from them.
    const zp_sint32 len = source.compress(nullptr);
    // The holder keeps len packed bytes; a pattern with no cell bytes at all
    // still owns a buffer so that it counts as a snapshot with data.
    pattern.patdata = new zp_ubyte[len > 0 ? len : 1];
    pattern.len = (zp_uint32)source.compress(pattern.patdata);
    KW_ASSERT(len == (signed)pattern.len);
}

PatternUndoStackEntry::PatternUndoStackEntry(const PatternUndoStackEntry& other)
    : UndoStackEntry(other), cursorChannel(other.cursorChannel), cursorRow(other.cursorRow),
      cursorInner(other.cursorInner)
{
    copyPacked(other);
}

PatternUndoStackEntry& PatternUndoStackEntry::operator=(const PatternUndoStackEntry& other)
{
    // copyPacked() clears this pattern before it reads the other, so self-assignment would lose
    // the snapshot.
    if (this == &other)
        return *this;
    UndoStackEntry::operator=(other);
    cursorChannel = other.cursorChannel;
    cursorRow = other.cursorRow;
    cursorInner = other.cursorInner;
    copyPacked(other);
    return *this;
}

PatternUndoStackEntry::~PatternUndoStackEntry() {}

void PatternUndoStackEntry::copyPacked(const PatternUndoStackEntry& other)
{
    // TXMPattern's own copy sizes the cells from the dimensions; the holder
    // keeps only len packed bytes, so it is copied by hand.
    pattern.clear();
    pattern.len = other.pattern.len;
    pattern.rows = other.pattern.rows;
    pattern.effnum = other.pattern.effnum;
    pattern.channum = other.pattern.channum;
    if (other.pattern.patdata) {
        pattern.patdata = new zp_ubyte[pattern.len > 0 ? pattern.len : 1];
        std::memcpy(pattern.patdata, other.pattern.patdata, pattern.len);
    }
}

// Compares the packed form without unpacking it. The lengths are checked first, which also keeps
// the memcmp inside both buffers.
bool PatternUndoStackEntry::operator==(const PatternUndoStackEntry& other) const
{
    if (pattern.len != other.pattern.len || pattern.rows != other.pattern.rows ||
        pattern.effnum != other.pattern.effnum || pattern.channum != other.pattern.channum)
        return false;
    // Two snapshots without cells are equal, one with and one without differ.
    if (!pattern.patdata || !other.pattern.patdata)
        return pattern.patdata == other.pattern.patdata;
    return std::memcmp(pattern.patdata, other.pattern.patdata, pattern.len) == 0;
}

// Unpacks the snapshot into the target and returns false when there is no data or no memory. A
// target of the same dimensions keeps its buffer, so its cell address stays valid; otherwise the
// buffer is replaced.
bool PatternUndoStackEntry::restorePattern(TXMPattern& target) const
{
    if (!pattern.patdata)
        return false;
    if (!target.patdata || target.rows != pattern.rows || target.effnum != pattern.effnum ||
        target.channum != pattern.channum) {
        const zp_uint32 bytes = pattern.getDataSize();
        // The new buffer is obtained before the old one is deleted, so a failed allocation leaves
        // the target as it was.
        zp_ubyte* cells = new (std::nothrow) zp_ubyte[bytes > 0 ? bytes : 1];
        if (!cells)
            return false;
        delete[] target.patdata;
        target.patdata = cells;
        target.rows = pattern.rows;
        target.effnum = pattern.effnum;
        target.channum = pattern.channum;
    }
    // Cleared first so that no old cell content can show through where unpacking writes nothing.
    std::memset(target.patdata, 0, target.getDataSize());
    target.decompress(pattern.patdata, (zp_sint32)pattern.len);
    return true;
}

// ---------------------------------------------------------------------------
// SampleUndoStackEntry

namespace {

// Bytes that a sample block has around its data: the head lies before the sample pointer, the tail
// behind the data.
constexpr zp_uint32 BlockExtra = TXMSample::PaddedHeadSize + TXMSample::PaddedTailSize;

// Bytes of sample data for a length in sample frames: 1000 with type bit 0x10 set take 2000,
// without it 1000. The product is made in 64 bits and capped so that adding BlockExtra still fits
// 32 bits; a length of 0x80000000 with the bit set would otherwise wrap to 0.
zp_uint32 dataBytes(zp_uint32 length, zp_ubyte type)
{
    const uint64_t n = (uint64_t)length * ((type & 0x10) ? 2 : 1);
    return n > 0xFFFFFFFFu - BlockExtra ? 0xFFFFFFFFu - BlockExtra : (zp_uint32)n;
}

} // namespace

SampleUndoStackEntry::SampleUndoStackEntry(const TXMSample& sample, kw_int32 selStart, kw_int32 selEnd,
                                           const UserData* data)
    : UndoStackEntry(data),
      samplen(sample.samplen),
      loopstart(sample.loopstart),
      looplen(sample.looplen),
      relnote(sample.relnote),
      finetune(sample.finetune),
      buffer(nullptr),
      type(sample.type),
      selectionStart(selStart),
      selectionEnd(selEnd),
      checkSum(0)
{
    // An empty sample keeps its header values but no buffer, and its checksum stays 0.
    if (samplen == 0 || !sample.sample)
        return;
    // The source's real block size goes along as the limit for reading, since samplen alone may
    // claim more.
    copyBlock(sample.sample, getDataBytes(), TXMSample::getPaddedMemSize(sample.sample));
    if (buffer)
        calcCheckSum();
}

SampleUndoStackEntry::SampleUndoStackEntry(const SampleUndoStackEntry& other)
    : UndoStackEntry(other),
      samplen(other.samplen),
      loopstart(other.loopstart),
      looplen(other.looplen),
      relnote(other.relnote),
      finetune(other.finetune),
      buffer(nullptr),
      type(other.type),
      selectionStart(other.selectionStart),
      selectionEnd(other.selectionEnd),
      checkSum(other.checkSum)
{
    // The other snapshot's block was allocated for exactly its data bytes, so the same figure
    // serves as size and as limit. The checksum was copied above and need not be summed again.
    if (other.buffer)
        copyBlock(other.buffer, other.getDataBytes(), other.getDataBytes());
}

SampleUndoStackEntry& SampleUndoStackEntry::operator=(const SampleUndoStackEntry& other)
{
    // freeBlock() below would otherwise destroy the very block that is to be copied.
    if (this == &other)
        return *this;
    UndoStackEntry::operator=(other);
    freeBlock();
    samplen = other.samplen;
    loopstart = other.loopstart;
    looplen = other.looplen;
    relnote = other.relnote;
    finetune = other.finetune;
    type = other.type;
    selectionStart = other.selectionStart;
    selectionEnd = other.selectionEnd;
    checkSum = other.checkSum;
    if (other.buffer)
        copyBlock(other.buffer, other.getDataBytes(), other.getDataBytes());
    return *this;
}

SampleUndoStackEntry::~SampleUndoStackEntry()
{
    freeBlock();
}

zp_uint32 SampleUndoStackEntry::getDataBytes() const
{
    return dataBytes(samplen, type);
}

// Allocates a block for `bytes` of data and fills it from a padded source block. With 2000 bytes
// wanted and a capacity of 1500, 1500 are copied, the last 500 stay zero and the tail is not taken
// over. On a failed allocation the buffer stays null.
void SampleUndoStackEntry::copyBlock(const zp_ubyte* source, zp_uint32 bytes, zp_uint32 sourceCapacity)
{
    // The held block is a sample-memory block of its own size, so that an
    // editor may hand it to a module as it is. A sample whose length claims
    // more than its block holds is read only as far as the block goes; the
    // rest of the copy stays zero.
    buffer = TXMSample::allocPaddedMem(bytes);
    if (!buffer)
        return;
    zp_ubyte* head = buffer - TXMSample::PaddedHeadSize;
    zp_uint32 ownSize;
    // Saved now because copying the source's head overwrites it.
    std::memcpy(&ownSize, head, 4);
    std::memset(buffer, 0, bytes);
    const zp_uint32 readable = bytes < sourceCapacity ? bytes : sourceCapacity;
    // Head and data are contiguous, so one copy starting at the head takes both.
    std::memcpy(head, source - TXMSample::PaddedHeadSize, TXMSample::PaddedHeadSize + readable);
    if (readable == bytes)
        std::memcpy(buffer + bytes, source + bytes, TXMSample::PaddedTailSize);
    // The first head word is the block's size: it stays this block's own.
    std::memcpy(head, &ownSize, 4);
}

// The pointer is reset because operator=() may leave the object without a block, and a null buffer
// is what marks that state.
void SampleUndoStackEntry::freeBlock()
{
    TXMSample::freePaddedMem(buffer);
    buffer = nullptr;
}

// Sums the bytes of head, data and tail, wrapping at 32 bits. Needs samplen and type to be set
// already, since they give the size.
void SampleUndoStackEntry::calcCheckSum()
{
    checkSum = 0;
    if (!buffer)
        return;
    const zp_uint32 n = getDataBytes();
    if (n == 0)
        return;
    const zp_ubyte* p = buffer - TXMSample::PaddedHeadSize;
    const zp_uint32 total = n + BlockExtra;
    zp_uint32 sum = 0;
    for (zp_uint32 i = 0; i < total; i++)
        sum += p[i];
    checkSum = sum;
}

// Cheap fields come first, and the checksum turns away most differing blocks early. It cannot
// prove equality, as the bytes 1, 2 and 2, 1 have the same sum, so the blocks are compared in full
// at the end.
bool SampleUndoStackEntry::operator==(const SampleUndoStackEntry& other) const
{
    if (samplen != other.samplen || checkSum != other.checkSum || loopstart != other.loopstart ||
        looplen != other.looplen || relnote != other.relnote || finetune != other.finetune ||
        type != other.type)
        return false;
    if (!buffer || !other.buffer)
        return buffer == other.buffer;
    // Length and type are equal by now, so this size holds for both blocks.
    const zp_uint32 n = getDataBytes();
    if (n == 0)
        return true;
    return std::memcmp(buffer - TXMSample::PaddedHeadSize, other.buffer - TXMSample::PaddedHeadSize,
                       n + BlockExtra) == 0;
}

// ---------------------------------------------------------------------------
// EnvelopeUndoStackEntry

EnvelopeUndoStackEntry::EnvelopeUndoStackEntry(const TEnvelope& envelope, const UserData* data)
    : UndoStackEntry(data),
      points(nullptr),
      numSlots(envelope.num > MinSlots ? envelope.num : MinSlots),
      num(envelope.num),
      sustain(envelope.sustain),
      loops(envelope.loops),
      loope(envelope.loope),
      type(envelope.type)
{
    // A point takes two words. At least MinSlots points are copied even when num is smaller, so
    // points behind the active ones survive an undo; envelope.env must have room for numSlots
    // points.
    points = new zp_uword[2 * numSlots];
    std::memcpy(points, envelope.env, sizeof(zp_uword) * 2 * numSlots);
}

EnvelopeUndoStackEntry::EnvelopeUndoStackEntry(const EnvelopeUndoStackEntry& other)
    : UndoStackEntry(other), points(nullptr), numSlots(0)
{
    copyPoints(other);
}

EnvelopeUndoStackEntry& EnvelopeUndoStackEntry::operator=(const EnvelopeUndoStackEntry& other)
{
    if (this != &other) {
        UndoStackEntry::operator=(other);
        copyPoints(other);
    }
    return *this;
}

void EnvelopeUndoStackEntry::copyPoints(const EnvelopeUndoStackEntry& other)
{
    // The copy is complete before the old array is deleted, so if new throws, this snapshot is
    // still intact. The copy constructor starts with null points, which makes the delete harmless
    // there.
    zp_uword* copy = new zp_uword[2 * other.numSlots];
    std::memcpy(copy, other.points, sizeof(zp_uword) * 2 * other.numSlots);
    delete[] points;
    points = copy;
    numSlots = other.numSlots;
    num = other.num;
    sustain = other.sustain;
    loops = other.loops;
    loope = other.loope;
    type = other.type;
}

EnvelopeUndoStackEntry::~EnvelopeUndoStackEntry()
{
    delete[] points;
}

bool EnvelopeUndoStackEntry::operator==(const EnvelopeUndoStackEntry& other) const
{
    if (num != other.num || sustain != other.sustain || loops != other.loops || loope != other.loope ||
        type != other.type)
        return false;
    // Only the num active points count; differences in the spare slots behind them do not matter.
    // numSlots is never below num, so both arrays are long enough.
    return std::memcmp(points, other.points, sizeof(zp_uword) * 2 * num) == 0;
}

// Writes back numSlots points, spare slots included, so the target needs that much room. The
// snapshot does not keep the speed, and the target's is set to 0.
void EnvelopeUndoStackEntry::GetEnvelope(TEnvelope& envelope) const
{
    std::memcpy(envelope.env, points, sizeof(zp_uword) * 2 * numSlots);
    envelope.num = num;
    envelope.sustain = sustain;
    envelope.loops = loops;
    envelope.loope = loope;
    envelope.type = type;
    envelope.speed = 0;
}
