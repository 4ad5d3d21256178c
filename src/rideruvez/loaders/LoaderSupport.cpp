/*
 * Turns a module file's raw bytes into bounded reads, sample lengths, chunk positions and pattern
 * cells for the readers. A load begins with beginLoad, and a ModuleStream then fixes the module's
 * size and a budget of sample memory that fitSample and takeSampleBudget draw down. Reads zero
 * their target first and then copy what the file holds, so a short file yields zeros instead of
 * stale memory. ChunkWalker steps over chunk heads on that stream or on a ByteView, while the free
 * functions fill in patterns, orders, loops and texts.
 */
#include "loaders/LoaderSupport.h"

namespace LoaderSupport {

namespace {

// Sample memory one load may take: a generous multiple of the file (packed data
// and samples sharing their bytes expand), never more than 1 GiB.
constexpr uint64_t BudgetFactor = 32;
// Added to the multiple rather than used as a minimum: a file of 100 KiB gets 3276800 + 1048576 =
// 4325376 bytes.
constexpr uint64_t BudgetFloor = 1u << 20;
constexpr uint64_t BudgetCap = 1u << 30;

// Packed data (IT 2.14/2.15, MDL) spends at least one bit per sample.
constexpr uint64_t PackedFramesPerByte = 8;
constexpr zp_uint32 ADPCMTableSize = 16;

} // namespace

// The target must have room for count bytes, as all of them are written. From a view of 10 bytes,
// a copy of 4 from offset 8 gives two bytes and two zeros.
void ByteView::copy(void* dst, zp_uint32 offset, zp_uint32 count) const
{
    zp_ubyte* d = (zp_ubyte*)dst;
    std::memset(d, 0, count);
    if (offset >= n)
        return;
    const zp_uint32 have = n - offset < count ? n - offset : count;
    std::memcpy(d, p + offset, have);
}

// The size is taken once, relative to the file's baseOffset, so that base must be set before the
// stream is made and must not change while it is in use.
ModuleStream::ModuleStream(XMFileBase& file) : f(file)
{
    length = f.sizeWithBaseOffset();
    // A stream positioned past its own end has nothing to give.
    if (f.size() < f.baseOffset)
        length = 0;
    // Computed in 64 bits, so the product cannot wrap before the cap applies.
    uint64_t budget = (uint64_t)length * BudgetFactor + BudgetFloor;
    sampleBudget = budget < BudgetCap ? budget : BudgetCap;
}

zp_uint32 ModuleStream::pos() const
{
    const zp_uint32 absolute = f.pos();
    return absolute >= f.baseOffset ? absolute - f.baseOffset : 0;
}

// An offset past the end still moves the stream, to the end, so reads after an unchecked failure
// give zeros and not bytes from the old position. The end itself is a valid offset.
bool ModuleStream::seek(zp_uint32 offset)
{
    if (offset > length) {
        f.seekWithBaseOffset(length);
        return false;
    }
    return f.seekWithBaseOffset(offset) == 0;
}

void ModuleStream::skip(uint64_t count)
{
    const zp_uint32 at = pos();
    const zp_uint32 left = availableAt(at);
    // The count is compared in 64 bits before it is narrowed, so a huge skip stops at the module's
    // end and the sum cannot wrap.
    seek(at + (count < left ? (zp_uint32)count : left));
}

zp_uint32 ModuleStream::read(void* buffer, zp_uint32 count)
{
    std::memset(buffer, 0, count);
    const zp_uint32 left = remaining();
    const zp_uint32 want = count < left ? count : left;
    if (want == 0)
        return 0;
    const int got = f.read(buffer, 1, (int)want);
    return got > 0 ? (zp_uint32)got : 0;
}

// At the end this gives 0, which looks the same as a stored 0. A caller that must tell them apart
// has to check remaining().
zp_ubyte ModuleStream::readByte()
{
    zp_ubyte b[1];
    read(b, 1);
    return b[0];
}

zp_uword ModuleStream::readLE16()
{
    zp_ubyte b[2];
    read(b, 2);
    return ByteView(b, 2).le16(0);
}

zp_uint32 ModuleStream::readLE32()
{
    zp_ubyte b[4];
    read(b, 4);
    return ByteView(b, 4).le32(0);
}

zp_uword ModuleStream::readBE16()
{
    zp_ubyte b[2];
    read(b, 2);
    return ByteView(b, 2).be16(0);
}

zp_uint32 ModuleStream::readBE32()
{
    zp_ubyte b[4];
    read(b, 4);
    return ByteView(b, 4).be32(0);
}

// Null means that memory ran out, never that the block is empty, because allocBytes makes at least
// one byte even for a count of 0.
Bytes ModuleStream::readBlock(zp_uint32 offset, zp_uint32& count)
{
    const zp_uint32 left = availableAt(offset);
    if (count > left)
        count = left;
    Bytes b = allocBytes(count);
    if (b && count && seek(offset))
        read(b.get(), count);
    return b;
}

// Needs s.type set first, since bit 0x10 decides between one and two bytes per frame. With 600
// bytes left, a 16-bit sample may have 300 frames when plain, (600 - 16) * 2 = 1168 as ADPCM and
// 4800 when packed.
zp_uint32 ModuleStream::fitSample(TXMSample& s, SampleStorage storage)
{
    const uint64_t width = (s.type & 0x10) ? 2 : 1;
    const uint64_t left = remaining();
    uint64_t frames = s.samplen;

    uint64_t most;
    switch (storage) {
    case SampleStorage::ADPCM:
        most = left > ADPCMTableSize ? (left - ADPCMTableSize) * 2 : 0;
        break;
    case SampleStorage::Packed:
        most = left * PackedFramesPerByte;
        break;
    default:
        most = left / width;
        break;
    }
    if (frames > most)
        frames = most;
    // The budget counts bytes of decoded data, so it can cut packed samples that the file's bytes
    // alone would allow. Once it is used up, later samples get no frames.
    if (frames * width > sampleBudget)
        frames = sampleBudget / width;
    sampleBudget -= frames * width;

    s.samplen = (zp_uint32)frames;
    // Must follow the new length, as a loop that fitted the stored length may now reach past the
    // end.
    clampLoop(s);
    return s.samplen;
}

uint64_t ModuleStream::takeSampleBudget(uint64_t bytes)
{
    const uint64_t granted = bytes < sampleBudget ? bytes : sampleBudget;
    sampleBudget -= granted;
    return granted;
}

zp_sint32 ModuleStream::loadSample(XModule& module, zp_uint32 index, int flags8, int flags16,
                                   SampleStorage storage)
{
    TXMSample& s = module.smp[index];
    // A sample without frames counts as success, so one empty or cut-off sample does not end the
    // whole load.
    if (fitSample(s, storage) == 0) {
        s.samplen = 0;
        s.loopstart = s.looplen = 0;
        s.type &= ~3;
        s.sample = nullptr;
        return 0;
    }
    return module.loadModuleSample(f, (int)index, flags8, flags16, 0);
}

ChunkWalker::ChunkWalker(ModuleStream& in, const ChunkLayout& l, uint64_t first)
    : stream(&in), view(nullptr, 0), layout(l), at(first), limit(in.size()), size(in.size()), last()
{
}

ChunkWalker::ChunkWalker(const ByteView& bytes, const ChunkLayout& l, uint64_t first, uint64_t below)
    : stream(nullptr), view(bytes), layout(l), at(first), limit(below), size(bytes.size()), last()
{
}

// A chunk at 100 with a 4-byte identifier and length 20 has its data at 108 and the next head at
// 128. Even a length of 0 moves on by the head's size.
bool ChunkWalker::next(Chunk& c)
{
    const zp_uint32 headSize = layout.headSize();
    // The second test also keeps the casts of the position below within 32 bits, as size comes
    // from a 32-bit count.
    if (at >= limit || at + headSize > size)
        return false;
    zp_ubyte raw[8] = {};
    if (stream) {
        stream->seek((zp_uint32)at);
        stream->read(raw, headSize);
    } else {
        view.copy(raw, (zp_uint32)at, headSize);
    }
    const ByteView h(raw, headSize);
    c.id = layout.idSize == 2 ? h.be16(0) : h.be32(0);
    c.length = layout.bigEndianLength ? h.be32(layout.idSize) : h.le32(layout.idSize);
    c.head = at;
    c.start = at + headSize;
    last = c;
    // This is only the default next position. A caller changes it with continueAt before the
    // following call.
    at = c.end();
    return true;
}

void ChunkWalker::continueAt(uint64_t offset)
{
    at = offset < last.start ? last.start : offset;
}

// With data starting at 108, a stored length of 50 and a module of 130 bytes, this gives 22.
zp_uint32 ChunkWalker::dataInFile() const
{
    if (last.start >= size)
        return 0;
    const uint64_t left = size - last.start;
    return (zp_uint32)(last.length < left ? last.length : left);
}

Bytes ChunkWalker::data(zp_uint32& count)
{
    count = dataInFile();
    if (!stream)
        return Bytes();
    return stream->readBlock(count ? (zp_uint32)last.start : 0, count);
}

bool beginLoad(XModule* module)
{
    if (!module)
        return false;
    module->cleanUp();
    return module->instr && module->smp && module->phead;
}

zp_sint32 ModuleStream::loadStoredSample(XModule& module, zp_uint32 index, int flags8, int flags16, zp_uint32 bytes)
{
    return module.loadModuleSample(f, (int)index, flags8, flags16, bytes);
}

// The first test makes sure that samplen - loopstart cannot wrap in the second. With 100 frames, a
// loop from 80 of length 50 is cut to 20. Clearing the two low type bits turns the loop off.
void clampLoop(TXMSample& s)
{
    if (s.loopstart >= s.samplen) {
        s.loopstart = 0;
        s.looplen = 0;
    } else if (s.looplen > s.samplen - s.loopstart) {
        s.looplen = s.samplen - s.loopstart;
    }
    if (s.looplen == 0)
        s.type &= ~3;
}

bool allocatePattern(TXMPattern& p, zp_uint32 rows, zp_uint32 channels, zp_uint32 slots)
{
    if (rows == 0 || rows > MaxRows || channels == 0 || channels > MaxChannels || slots == 0 ||
        slots > MaxEffectSlots)
        return false;
    const zp_uint32 bytes = rows * channels * (2 + 2 * slots);   // at most 256*255*10
    zp_ubyte* cells = new (std::nothrow) zp_ubyte[bytes];
    if (!cells)
        return false;
    std::memset(cells, 0, bytes);
    // The old cells are freed only once the new ones exist, so a pattern can be allocated again
    // without a leak.
    delete[] p.patdata;
    p.patdata = cells;
    p.rows = (zp_uword)rows;
    p.channum = (zp_ubyte)channels;
    p.effnum = (zp_ubyte)slots;
    return true;
}

zp_ubyte* patternCell(TXMPattern& p, zp_uint32 row, zp_uint32 channel)
{
    if (!p.patdata || row >= p.rows || channel >= p.channum)
        return nullptr;
    // With 8 channels and 2 effect slots, row 2 and channel 3 give (2 * 8 + 3) * 6 = byte 114.
    return p.patdata + (row * p.channum + channel) * (2 + 2 * (zp_uint32)p.effnum);
}

// If count exceeds the view, the missing bytes read as 0 and become orders for pattern 0, so count
// should not exceed what the list holds.
void readOrders(TXMHeader& hdr, const ByteView& list, zp_uint32 count)
{
    zp_uint32 n = 0;
    while (n < count && n < MaxOrders && list.u8(n) != 255) {
        hdr.ord[n] = list.u8(n);
        n++;
    }
    hdr.ordnum = (zp_uword)n;
}

void mapAllNotes(TXMInstrument& ins, zp_sint32 sample)
{
    ins.samp = 1;
    for (int i = 0; i < 120; i++)
        ins.snum[i] = (zp_sword)sample;
}

// All of capacity is written. A field at least as wide as the target fills it without adding a
// terminating zero, so a caller that needs one passes a smaller width.
void copyText(char* dst, zp_uint32 capacity, const ByteView& src, zp_uint32 offset, zp_uint32 width)
{
    if (capacity == 0)
        return;
    const zp_uint32 n = width < capacity ? width : capacity;
    src.copy(dst, offset, n);
    if (n < capacity)
        std::memset(dst + n, 0, capacity - n);
}

} // namespace LoaderSupport
