// Sample data reading: plain encodings and the packed decoders. Decoders never
// read past the bytes they were given and never leave output uninitialised.
#include "samples/SampleLoaders.h"

#include <climits>
#include <cstring>
#include <new>
#include <type_traits>

namespace {

inline zp_uint32 bytesLeft(XMFileBase& f)
{
    // A position at or past the end gives 0; the plain unsigned difference would wrap to a huge
    // count.
    const zp_uint32 size = f.size(), pos = f.pos();
    return size > pos ? size - pos : 0;
}

// Moves the stream on by `count` bytes, never past its end.
void skip(XMFileBase& f, zp_uint32 count)
{
    const zp_uint32 left = bytesLeft(f);
    // Limiting the count first also keeps the sum from overflowing when count is huge.
    f.seek(f.pos() + (count < left ? count : left), XMFileBase::SeekOffsetTypeStart);
}

} // namespace

// ---------------------------------------------------------------------------

ITSampleLoader::ITSampleLoader(XMFileBase& file, bool it215)
    : SampleLoader(file), block(nullptr), blockBits(0), bitPos(0), is215(it215)
{
}

ITSampleLoader::~ITSampleLoader()
{
    free_IT_compressed_block();
}

// Clearing blockBits along with the pointer matters: the bit reader then returns 0 before it would
// touch a null block. Calling this twice does no harm.
void ITSampleLoader::free_IT_compressed_block()
{
    delete[] block;
    block = nullptr;
    blockBits = 0;
    bitPos = 0;
}

// Loads the next packed block: a 16-bit byte count, then that many bytes. A count of 0 is accepted
// and yields a block whose reads all give 0. On failure no block is held.
int ITSampleLoader::read_IT_compressed_block()
{
    free_IT_compressed_block();
    const zp_uword count = f.readWord();
    if (f.isEOF())
        return -1;
    // Spare zero bytes let a read that starts inside the data take whole words.
    block = new (std::nothrow) zp_ubyte[(zp_uint32)count + 8];
    if (!block)
        return -1;
    std::memset(block, 0, (zp_uint32)count + 8);
    if (count && f.read(block, 1, count) != count) {
        free_IT_compressed_block();
        return -1;
    }
    blockBits = (zp_uint32)count * 8;
    bitPos = 0;
    return 0;
}

zp_uint32 ITSampleLoader::read_n_bits_from_IT_compressed_block(zp_ubyte n)
{
    // Past the end the position still advances, but every value is 0, so a short block decodes to
    // something definite instead of failing.
    if (n == 0 || bitPos >= blockBits) {
        bitPos += n;
        return 0;
    }
    // Least significant bit first; n is at most 17, so three bytes and the
    // offset within the first one cover it. Bytes past the data are zero.
    const zp_ubyte* p = block + (bitPos >> 3);
    const zp_uint32 window = (zp_uint32)p[0] | ((zp_uint32)p[1] << 8) | ((zp_uint32)p[2] << 16) |
                             ((zp_uint32)p[3] << 24);
    // At bit position 13 with n = 9, the window starts at byte 1, is shifted right by 5 and masked
    // with 0x1FF.
    const zp_uint32 v = (window >> (bitPos & 7)) & ((1u << n) - 1);
    bitPos += n;
    return v;
}

template <bool is16>
int ITSampleLoader::decode(void* buffer, zp_uint32 length)
{
    typedef typename std::conditional<is16, zp_sword, zp_sbyte>::type Sample;
    Sample* out = static_cast<Sample*>(buffer);
    const int fullWidth = is16 ? 17 : 9;
    const int changeBits = is16 ? 4 : 3;
    const zp_uint32 blockSamples = is16 ? 0x4000 : 0x8000;

    // Cleared up front, so if a later block fails, the samples from that block on that were not
    // decoded are silent.
    std::memset(buffer, 0, (size_t)length * sizeof(Sample));
    zp_uint32 done = 0;
    while (done < length) {
        if (read_IT_compressed_block() != 0)
            return -1;
        // Each block decodes on its own: width and both sums start afresh. A 16-bit sample of
        // 20000 values takes one block of 16384 and one of 3616.
        const zp_uint32 count = length - done < blockSamples ? length - done : blockSamples;
        int width = fullWidth;
        Sample d1 = 0, d2 = 0;
        zp_uint32 i = 0;
        while (i < count) {
            // Only a width change read at full width can exceed the limit, as it may name anything
            // up to 255. The bit reader handles no more than 17 bits, so such a stream is refused.
            if (width > fullWidth) {
                free_IT_compressed_block();
                return -1;
            }
            const zp_uint32 v = read_n_bits_from_IT_compressed_block((zp_ubyte)width);
            int value;
            if (width == 0) {
                // Only a broken stream gets here; every further value is 0.
                value = 0;
            } else if (width < 7) {
                // In narrow widths the most negative code marks a width change, and the new width
                // follows in 3 or 4 extra bits. The current width is left out of the numbering: at
                // width 5, x = 3 selects 3, while x = 5 selects 6. A change produces no sample,
                // hence the continue without i++.
                if (v == (1u << (width - 1))) {
                    const int x = (int)read_n_bits_from_IT_compressed_block((zp_ubyte)changeBits) + 1;
                    width = x < width ? x : x + 1;
                    continue;
                }
                // Sign extension from width bits: at width 4, 13 has its top bit set and becomes
                // 13 - 16 = -3.
                value = (v & (1u << (width - 1))) ? (int)v - (1 << width) : (int)v;
            } else if (width < fullWidth) {
                // In middle widths a band of codes around the sign boundary marks the change and
                // carries the new width itself. For 8-bit data at width 8 the border is 127 - 4 =
                // 123, so 124 to 131 are changes: 130 gives x = 7 and width 7, 131 gives x = 8 and
                // width 9.
                const zp_uint32 border = ((is16 ? 0xFFFFu : 0xFFu) >> (fullWidth - width)) - (is16 ? 8 : 4);
                if (v > border && v <= border + (is16 ? 16 : 8)) {
                    const int x = (int)(v - border);
                    width = x < width ? x : x + 1;
                    continue;
                }
                value = (v & (1u << (width - 1))) ? (int)v - (1 << width) : (int)v;
            } else {
                // At full width the extra top bit tells a width change from a plain value: for
                // 8-bit data 0x105 sets width 6. Plain values get their sign from the cast to
                // Sample below.
                if (v & (1u << (fullWidth - 1))) {
                    width = (int)((v + 1) & 0xFF);
                    continue;
                }
                value = (int)(v & (is16 ? 0xFFFFu : 0xFFu));
            }
            // The values are differences, and the sums wrap at the sample's own width. With is215
            // they are summed twice: 1, 1, 1 gives 1, 2, 3 in d1 and 1, 3, 6 in d2.
            d1 = (Sample)(d1 + value);
            if (is215) {
                d2 = (Sample)(d2 + d1);
                out[done + i] = d2;
            } else {
                out[done + i] = d1;
            }
            i++;
        }
        // Unused bits are dropped. The stream already stands behind the block's bytes, at the
        // count of the next one.
        free_IT_compressed_block();
        done += count;
    }
    return 0;
}

// The size argument is ignored, because each block carries its own byte count. A length of 0
// succeeds without reading.
int ITSampleLoader::load_sample_8bits(void* buffer, int, int length)
{
    if (!buffer || length < 0)
        return -1;
    return decode<false>(buffer, (zp_uint32)length);
}

int ITSampleLoader::load_sample_16bits(void* buffer, int, int length)
{
    if (!buffer || length < 0)
        return -1;
    return decode<true>(buffer, (zp_uint32)length);
}

// ---------------------------------------------------------------------------

MDLSampleLoader::MDLSampleLoader(XMFileBase& file) : SampleLoader(file), packed(nullptr) {}

MDLSampleLoader::~MDLSampleLoader()
{
    delete[] packed;
}

namespace {

// Reads bits from the lowest of each byte upwards. Past the end bit() gives 0 and pos stays put,
// so callers that must tell missing bits from zeros ask empty().
struct BitReader
{
    const zp_ubyte* data;
    zp_uint32 bits;
    zp_uint32 pos;

    bool empty() const { return pos >= bits; }
    zp_uint32 bit()
    {
        if (pos >= bits)
            return 0;
        const zp_uint32 b = (data[pos >> 3] >> (pos & 7)) & 1;
        pos++;
        return b;
    }
    zp_uint32 get(int n)
    {
        zp_uint32 v = 0;
        // The first bit read becomes the lowest of the result.
        for (int i = 0; i < n; i++)
            v |= bit() << i;
        return v;
    }
};

// One MDL-coded byte: sign, then either three bits or a unary count of 16s
// and four bits. False when the packed bytes ran out inside it.
bool mdlByte(BitReader& r, zp_ubyte& out)
{
    const zp_uint32 sign = r.bit();
    zp_uint32 value;
    if (r.bit()) {
        value = r.get(3);
    } else {
        value = 8;
        for (;;) {
            // Without this test, the zeros returned past the end would keep the unary count
            // running forever.
            if (r.empty())
                return false;
            if (r.bit())
                break;
            value += 16;
        }
        value += r.get(4);
    }
    // The complement lets the sign cover -1 downwards, so zero has one code. Sign 1, then 0, 0, 1
    // and four bits worth 3 give 8 + 16 + 3 = 27, stored as -28.
    out = (zp_ubyte)(sign ? ~value : value);
    return true;
}

} // namespace

int MDLSampleLoader::decode(void* buffer, zp_uint32 size, zp_uint32 length, bool is16)
{
    delete[] packed;
    packed = nullptr;
    if (!buffer)
        return -1;
    // More than the stream holds can never be read.
    const zp_uint32 left = bytesLeft(f);
    const zp_uint32 available = size < left ? size : left;
    packed = new (std::nothrow) zp_ubyte[(size_t)available + 32];
    if (!packed)
        return -1;
    std::memset(packed, 0, (size_t)available + 32);
    const zp_uint32 got = available ? (zp_uint32)f.read(packed, 1, (int)available) : 0;
    if (size > available)
        skip(f, size - available);

    zp_ubyte* out = static_cast<zp_ubyte*>(buffer);
    std::memset(out, 0, (size_t)length * (is16 ? 2 : 1));
    BitReader r{packed, got * 8, 0};
    zp_ubyte sum = 0;
    zp_uint32 i = 0;
    for (; i < length && !r.empty(); i++) {
        zp_ubyte lo = 0, hi;
        // In 16-bit data the low byte is stored as 8 plain bits, and only the high byte is coded
        // and summed.
        if (is16)
            lo = (zp_ubyte)r.get(8);
        if (!mdlByte(r, hi))
            break;
        sum = (zp_ubyte)(sum + hi);
        if (is16) {
            out[i * 2] = lo;
            out[i * 2 + 1] = sum;
        } else {
            out[i] = sum;
        }
    }
    // Samples the packed bytes did not reach hold the running sum.
    for (; i < length; i++)
        out[is16 ? i * 2 + 1 : i] = sum;
    // Turns the low-high byte pairs into native words in place. Both bytes of a pair are read
    // before its word is written, so no second buffer is needed.
    if (is16) {
        zp_sword* words = static_cast<zp_sword*>(buffer);
        for (zp_uint32 i = 0; i < length; i++)
            words[i] = (zp_sword)(out[i * 2] | (out[i * 2 + 1] << 8));
    }
    return 0;
}

int MDLSampleLoader::load_sample_8bits(void* buffer, int size, int length)
{
    return length < 0 ? -1 : decode(buffer, (zp_uint32)size, (zp_uint32)length, false);
}

int MDLSampleLoader::load_sample_16bits(void* buffer, int size, int length)
{
    return length < 0 ? -1 : decode(buffer, (zp_uint32)size, (zp_uint32)length, true);
}

// ---------------------------------------------------------------------------

ADPCMSampleLoader::ADPCMSampleLoader(XMFileBase& file) : SampleLoader(file), packed(nullptr) {}

ADPCMSampleLoader::~ADPCMSampleLoader()
{
    delete[] packed;
}

// The stream holds a table of 16 signed steps, then two 4-bit table indexes per byte, low half
// first. Five samples take 3 bytes, and the high half of the last is unused.
int ADPCMSampleLoader::load_sample_8bits(void* buffer, int, int length)
{
    if (!buffer || length < 0)
        return -1;
    zp_sbyte table[16];
    std::memset(table, 0, sizeof table);
    f.read(table, 1, 16);
    const zp_uint32 bytes = ((zp_uint32)length + 1) / 2;
    delete[] packed;
    packed = new (std::nothrow) zp_ubyte[bytes ? bytes : 1];
    if (!packed)
        return -1;
    // Packed bytes the stream fails to deliver stay 0, so both their halves select table entry 0.
    std::memset(packed, 0, bytes);
    if (bytes)
        f.read(packed, 1, (int)bytes);

    zp_sbyte* out = static_cast<zp_sbyte*>(buffer);
    zp_sbyte sum = 0;
    zp_uint32 n = 0;
    for (zp_uint32 i = 0; i < bytes; i++) {
        sum = (zp_sbyte)(sum + table[packed[i] & 15]);
        out[n++] = sum;
        // An odd length stops here: the second value would land past the sample.
        if (n >= (zp_uint32)length)
            break;
        sum = (zp_sbyte)(sum + table[packed[i] >> 4]);
        out[n++] = sum;
    }
    return 0;
}

int ADPCMSampleLoader::load_sample_16bits(void* buffer, int, int length)
{
    // No 16-bit form exists; nothing is read, and the sample is silent.
    if (!buffer || length < 0)
        return -1;
    std::memset(buffer, 0, (size_t)length * 2);
    return 0;
}

// ---------------------------------------------------------------------------

bool XModule::loadSample(XMFileBase& f, void* buffer, unsigned int size, unsigned int length, int flags)
{
    // Keeps twice the length within an int, since the byte counts below and the decoders' length
    // arguments rely on that.
    if (!buffer || length > (unsigned int)INT_MAX / 2)
        return false;
    const bool is16 = (flags & SampleData16Bit) != 0;

    // The packed forms are tested in turn and the first match decides. Each returns straight from
    // its decoder, so the delta, unsigned and byte order flags affect plain data only.
    if (flags & SampleDataMDLPacked) {
        MDLSampleLoader loader(f);
        const int isize = size > (unsigned int)INT_MAX ? INT_MAX : (int)size;
        return (is16 ? loader.load_sample_16bits(buffer, isize, (int)length)
                     : loader.load_sample_8bits(buffer, isize, (int)length)) == 0;
    }
    if (flags & (SampleDataITPacked | SampleDataIT215Packed)) {
        ITSampleLoader loader(f, (flags & SampleDataIT215Packed) != 0);
        return (is16 ? loader.load_sample_16bits(buffer, 0, (int)length)
                     : loader.load_sample_8bits(buffer, 0, (int)length)) == 0;
    }
    if (flags & SampleDataADPCM) {
        ADPCMSampleLoader loader(f);
        return (is16 ? loader.load_sample_16bits(buffer, 0, (int)length)
                     : loader.load_sample_8bits(buffer, 0, (int)length)) == 0;
    }

    // Plain data: what is missing reads as zero; bytes beyond the sample are
    // skipped so the stream stays where the caller expects it.
    const zp_uint32 bytes = length * (is16 ? 2 : 1);
    const zp_uint32 wanted = size < bytes ? size : bytes;
    zp_ubyte* data = static_cast<zp_ubyte*>(buffer);
    std::memset(data, 0, bytes);
    if (wanted) {
        const int got = f.read(data, 1, (int)wanted);
        (void)got;
    }
    if (size > bytes)
        skip(f, size - bytes);

    if (!is16) {
        // The differences are summed before the flip, because the flip applies to finished values
        // and not to steps.
        if (flags & SampleDataDelta) {
            zp_ubyte sum = 0;
            for (zp_uint32 i = 0; i < length; i++)
                data[i] = sum = (zp_ubyte)(sum + data[i]);
        }
        if (flags & SampleDataUnsigned)
            for (zp_uint32 i = 0; i < length; i++)
                data[i] ^= UnsignedFlip8;
        return true;
    }

    // Byte deltas run over the bytes as stored, low and high alike, so they must be undone before
    // the bytes are joined into words. Word deltas can only be summed after that.
    if (flags & SampleDataByteDelta) {
        zp_ubyte sum = 0;
        for (zp_uint32 i = 0; i < bytes; i++)
            data[i] = sum = (zp_ubyte)(sum + data[i]);
    }
    zp_uword* words = static_cast<zp_uword*>(buffer);
    const bool bigEndian = (flags & SampleDataBigEndian) != 0;
    for (zp_uint32 i = 0; i < length; i++)
        words[i] = bigEndian ? BigEndian::GET_WORD(data + i * 2) : LittleEndian::GET_WORD(data + i * 2);
    if (flags & SampleDataDelta) {
        zp_uword sum = 0;
        for (zp_uint32 i = 0; i < length; i++)
            words[i] = sum = (zp_uword)(sum + words[i]);
    }
    if (flags & SampleDataUnsigned)
        for (zp_uint32 i = 0; i < length; i++)
            words[i] ^= UnsignedFlip16;
    return true;
}

namespace {

// The most samples the rest of the stream can deliver in this encoding. A
// sample header may claim far more than the file holds; the sample is cut
// to what can be there instead of allocating for the claim.
zp_uint32 maxSamplesFromStream(XMFileBase& f, int flags, unsigned int size)
{
    // Held in 64 bits, since the multiplications by 8 below could overflow 32.
    const uint64_t left = bytesLeft(f);
    const bool is16 = (flags & XModule::SampleData16Bit) != 0;
    uint64_t limit;
    if (flags & XModule::SampleDataMDLPacked) {
        // The shortest MDL code takes 5 bits, and 16-bit samples add 8 plain ones. The extra 1
        // allows for a last code cut short: 10 bytes allow 80 / 5 + 1 = 17 samples of 8 bits.
        const uint64_t bits = (size < left ? size : left) * 8;
        limit = bits / (is16 ? 13 : 5) + 1;
    } else if (flags & (XModule::SampleDataITPacked | XModule::SampleDataIT215Packed)) {
        limit = left * 8;   // real encoders spend at least one bit per sample
    } else if ((flags & XModule::SampleDataADPCM) && !is16) {
        // The step table takes 16 bytes and each later byte holds two samples, so 20 bytes left
        // allow 8.
        limit = left > 16 ? (left - 16) * 2 : 0;
    } else {
        limit = left / (is16 ? 2 : 1);
    }
    return limit > 0xFFFFFFFFu ? 0xFFFFFFFFu : (zp_uint32)limit;
}

} // namespace

// A size of 0 means that the stored size follows from the sample's length and width. The record's
// samplen must be set beforehand, and it may come back smaller.
zp_sint32 XModule::loadModuleSample(XMFileBase& f, int index, int flags8, int flags16, unsigned int size)
{
    if (index < 0 || index >= MAXSAMPLES || !smp)
        return Results::Corrupt;
    TXMSample& s = smp[index];
    const int flags = s.is16Bit() ? flags16 : flags8;
    const unsigned int width = (s.is16Bit() || (flags & SampleData16Bit)) ? 2 : 1;

    const zp_uint32 limit = maxSamplesFromStream(f, flags, size ? size : s.samplen * width);
    // A header that claims 100000 plain 8-bit samples with 5000 bytes left is cut to 5000 before
    // memory is taken.
    if (s.samplen > limit)
        s.samplen = limit;
    if (s.samplen > 0x7FFFFFFFu / width)
        return Results::Corrupt;

    zp_ubyte* data = allocSampleMem(s.samplen * width);
    if (!data)
        return Results::OutOfMemory;
    // The record gets the buffer before decoding, so after a failed decode it still holds it and
    // nothing is freed here.
    s.sample = data;
    if (!loadSample(f, data, size ? size : s.samplen * width, s.samplen, flags))
        return Results::Corrupt;
    return 0;
}

// Samples are read in index order from one continuous stream, each starting where the previous one
// ended. The first failure stops the run, and the samples loaded until then stay in their records.
zp_sint32 XModule::loadModuleSamples(XMFileBase& f, int flags8, int flags16)
{
    const int n = header.smpnum < MAXSAMPLES ? header.smpnum : MAXSAMPLES;
    for (int i = 0; i < n; i++) {
        const zp_sint32 result = loadModuleSample(f, i, flags8, flags16, 0);
        if (result != 0)
            return result;
    }
    return 0;
}
