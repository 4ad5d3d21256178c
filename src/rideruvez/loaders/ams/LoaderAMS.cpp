#include "loaders/ams/LoaderAMS.h"

#include <cstring>
#include <new>

using namespace LoaderSupport;

namespace {

// Pattern data: a cell byte per channel, 0xFF ends a row.
constexpr zp_ubyte RowEnd = 0xFF;
constexpr zp_ubyte CellChannel = 0x1F;
constexpr zp_ubyte CellEffectsOnly = 0x40;
constexpr zp_ubyte CellLastOfRow = 0x80;
constexpr zp_ubyte NoteMore = 0x80;        // effect bytes follow the note and instrument
constexpr zp_ubyte EffectMore = 0x80;      // another effect byte follows
constexpr zp_ubyte EffectIsVolume = 0x40;
constexpr zp_uint32 AMSChannels = 32;
constexpr zp_uint32 MaxCellSize = 2 + 2 * MaxEffectSlots;

zp_ubyte volume127(zp_uint32 v)
{
    return (zp_ubyte)(((v < 127 ? v : 127) * 131588 + 65535) >> 16);
}

zp_ubyte rotateLeft(zp_ubyte b, zp_uint32 n)
{
    n &= 7;
    return n ? (zp_ubyte)(b << n | b >> (8 - n)) : b;
}

} // namespace

namespace AMS {

uint64_t mostUnpacked(zp_uint32 packedSize)
{
    return (uint64_t)(packedSize / 3) * 255 + packedSize % 3;
}

bool UnpackMethod1(const zp_ubyte* packed, zp_uint32 n, zp_ubyte marker, zp_ubyte* out, zp_uint32 e)
{
    // Runs: the marker, a count and a value; the marker and 0 stand for the
    // marker itself. The stage ends with e bytes or with the packed bytes.
    zp_uint32 in = 0, made = 0;
    while (made < e && in < n) {
        const zp_ubyte b = packed[in++];
        if (b != marker) {
            out[made++] = b;
            continue;
        }
        // A marker without its count (or a count without its value) ends the data.
        if (in >= n)
            break;
        const zp_ubyte count = packed[in++];
        if (!count) {
            out[made++] = marker;
            continue;
        }
        if (in >= n)
            break;
        const zp_ubyte value = packed[in++];
        for (zp_uint32 k = 0; k < count && made < e; k++)
            out[made++] = value;
    }
    if (made < e)
        return false;

    // Bit planes: byte i rotated left by 8i/e, all read as one stream of bits
    // from the top, dealt out plane by plane from bit 7 down.
    Bytes work = allocBytes(e);
    if (!work)
        return false;
    zp_ubyte* w = work.get();
    for (zp_uint32 i = 0; i < e; i++) {
        const zp_ubyte b = rotateLeft(out[i], (zp_uint32)((8ull * i) / e));
        for (zp_uint32 bit = 0; bit < 8; bit++) {
            if (!(b & (0x80 >> bit)))
                continue;
            const uint64_t k = 8ull * i + bit;
            w[k % e] |= (zp_ubyte)(0x80 >> (k / e));
        }
    }

    // Differences in sign and magnitude: bit 7 adds the rest, else it subtracts.
    zp_ubyte value = 0;
    for (zp_uint32 i = 0; i < e; i++) {
        const zp_ubyte b = w[i];
        value = (zp_ubyte)((b & 0x80) && b != 0x80 ? value + (b & 0x7F) : value - b);
        out[i] = value;
    }
    return true;
}

void convertAMSEffects(zp_ubyte& effect, zp_ubyte& operand)
{
    const zp_ubyte e = effect, o = operand;
    const zp_ubyte x = o >> 4, y = o & 0x0F;
    effect = operand = 0;
    auto set = [&](zp_ubyte eff, zp_ubyte op) { effect = eff, operand = op; };
    switch (e) {
    case 0:
        // Effect 0 with an operand is an arpeggio, as in every MOD-like format.
        if (o)
            set(Effects::Arpeggio, o);
        break;
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 9: case 10: case 11: case 13: case 15:
        set(e, o);
        break;
    case 8: set(Effects::SetPanning, o <= 14 ? (zp_ubyte)(o * 16) : 255); break;
    case 12: set(Effects::SetVolume, volume127(o)); break;
    case 14:
        if (x == 8 && y == 0)
            set(Effects::PlaybackControl, 3);
        else
            set((zp_ubyte)(Effects::Extended + x), y);
        break;
    case 16:
        if (o < 3)
            set(Effects::PlaybackControl, o);
        break;
    case 17: set(Effects::ExtraFinePortamentoUp, o); break;
    case 18: set(Effects::ExtraFinePortamentoDown, o); break;
    case 19: set(Effects::MultiRetrigger, o); break;
    case 24: set(0x18, (zp_ubyte)(y << 4 | x)); break;
    case 26:
        if (y)
            set(Effects::SharedVolumeSlideDown, (zp_ubyte)(2 * y));
        else if (x)
            set(Effects::SharedVolumeSlideUp, (zp_ubyte)(2 * x));
        else
            set(0x1A, 0);
        break;
    case 28: set(Effects::SetChannelVolume, volume127(o)); break;
    case 30:
        if (x == 0x1)
            set(Effects::FinePortamentoUp, y);
        else if (x == 0x2)
            set(Effects::FinePortamentoDown, y);
        else if (x == 0xA)
            set(Effects::FineVolumeSlideUp255, (zp_ubyte)(2 * y));
        else if (x == 0xB)
            set(Effects::FineVolumeSlideDown255, (zp_ubyte)(2 * y));
        else
            set(Effects::PerTickSlides, o);
        break;
    case 32: set(Effects::KeyOffTickZero, o); break;
    case 33: set(Effects::PortamentoUp, o); break;
    case 34: set(Effects::PortamentoDown, o); break;
    case 42:
        // Global volume slides per tick, in double steps: 0xBy down, 0xAx up.
        if (y)
            set(Effects::PerTickSlides, y >= 8 ? 0xBF : (zp_ubyte)(0xB0 + 2 * y));
        else if (x)
            set(Effects::PerTickSlides, x >= 8 ? 0xAF : (zp_ubyte)(0xA0 + 2 * x));
        else
            set(Effects::PerTickSlides, 0);
        break;
    case 44: set(Effects::SetGlobalVolume, volume127(o)); break;
    default: break;
    }
}

zp_sint32 loadAMSSamples(XModule& m, ModuleStream& in)
{
    uint64_t at = in.pos();
    for (zp_uint32 i = 0; i < m.header.smpnum; i++) {
        TXMSample& s = m.smp[i];
        const zp_uint32 width = s.is16Bit() ? 2 : 1;
        if (s.flags & SampleNoData)
            continue;   // its data comes from the shadow's source
        if (at >= in.size()) {
            s.samplen = 0;   // the file ends before the data
            continue;
        }
        in.seek((zp_uint32)at);
        if (!(s.flags & SamplePacked)) {
            const uint64_t stored = (uint64_t)s.samplen * width;
            if (in.loadSample(m, i, 0, XModule::SampleData16Bit) != 0)
                return Results::Corrupt;
            at += stored;
            continue;
        }
        const zp_uint32 e = in.readLE32();
        const zp_uint32 n = in.readLE32();
        const zp_ubyte marker = in.readByte();
        at += PackedHeadSize + (uint64_t)n;
        // Unpacked bytes the packed ones cannot give, or the load cannot hold,
        // leave the sample without data.
        if (!e || e > mostUnpacked(n) || in.takeSampleBudget(e) != e) {
            s.samplen = 0;
            continue;
        }
        zp_uint32 size = n;
        Bytes packed = in.readBlock(in.pos(), size);
        if (!packed)
            return Results::OutOfMemory;
        zp_ubyte* data = m.allocSampleMem(e);
        if (!data)
            return Results::OutOfMemory;
        s.sample = data;
        if (!UnpackMethod1(packed.get(), size, marker, data, e))
            return Results::Corrupt;
        if (width == 2) {
            zp_sword* words = (zp_sword*)data;
            for (zp_uint32 k = 0; k < e / 2; k++)
                words[k] = (zp_sword)(data[2 * k] | data[2 * k + 1] << 8);
        }
        if (s.samplen > e / width)
            s.samplen = e / width;
        clampLoop(s);
    }
    return Results::Success;
}

void decodePattern(const ByteView& packed, TXMPattern& pat, zp_uint32 slots, NoteConversion note)
{
    const zp_uint32 cellSize = pat.getCellSize();
    zp_ubyte row[AMSChannels][MaxCellSize] = {};
    zp_uint32 r = 0;
    auto endRow = [&]() {
        for (zp_uint32 c = 0; c < pat.channum && c < AMSChannels; c++)
            if (zp_ubyte* cell = patternCell(pat, r, c))
                std::memcpy(cell, row[c], cellSize);
        std::memset(row, 0, sizeof row);
        r++;   // rows past the pattern's are dropped
    };
    // Every read stays within the packed bytes: a cell cut short ends the data.
    ByteCursor cur(packed);
    while (!cur.atEnd()) {
        const zp_ubyte c = cur.next();
        if (c == RowEnd) {
            endRow();
            continue;
        }
        zp_ubyte* cell = row[c & CellChannel];
        bool more = true;
        if (!(c & CellEffectsOnly)) {
            if (cur.atEnd())
                break;
            const zp_ubyte n = cur.next();
            if (cur.atEnd())
                break;
            cell[0] = note(n & 0x7F);
            cell[1] = cur.next();
            more = (n & NoteMore) != 0;
        }
        zp_uint32 slot = 0;
        bool cut = false;
        while (more) {
            if (cur.atEnd()) {
                cut = true;
                break;
            }
            const zp_ubyte b = cur.next();
            more = (b & EffectMore) != 0;
            zp_ubyte effect, operand;
            if (b & EffectIsVolume) {
                effect = Effects::SetVolume;
                operand = (zp_ubyte)(((b & 0x3F) * 263176u + 65535) >> 16);
            } else {
                if (cur.atEnd()) {
                    cut = true;
                    break;
                }
                effect = b & 0x3F;
                operand = cur.next();
                convertAMSEffects(effect, operand);
            }
            // Effects beyond the cell's slots are read and dropped.
            if (slot < slots && 2 + 2 * slot + 1 < cellSize) {
                cell[2 + 2 * slot] = effect;
                cell[3 + 2 * slot] = operand;
            }
            slot++;
        }
        if (cut)
            break;
        if (c & CellLastOfRow)
            endRow();
    }
}

void readPascalText(ModuleStream& in, char* dst, zp_uint32 capacity)
{
    const zp_uint32 length = in.readByte();
    char text[256];
    in.read(text, length);
    if (!capacity)
        return;
    const zp_uint32 n = length < capacity ? length : capacity;
    std::memset(dst, 0, capacity);
    std::memcpy(dst, text, n);
}

MessageLines::MessageLines(XModule& module, zp_uint32 w) : m(module), width(w < sizeof line ? w : sizeof line - 1) {}

void MessageLines::put(char c)
{
    if (taken >= MaxMessage)
        return;
    taken++;
    line[inLine++] = c;
    if (inLine == width)
        endLine();
}

void MessageLines::endLine()
{
    if (!text) {
        text = allocBytes(MaxMessage + MaxMessage / (width ? width : 1) + 2);
        if (!text)
            return;
    }
    char converted[sizeof line + 1];
    XModule::convertStr(converted, line, (int)inLine, false);
    inLine = 0;
    const zp_uint32 n = (zp_uint32)std::strlen(converted);
    // As the module joins message lines: one carriage return between, and an
    // empty text takes a line in place.
    if (used)
        text[used++] = 13;
    std::memcpy(text.get() + used, converted, n);
    used += n;
    lines = true;
}

bool MessageLines::finish()
{
    if (inLine)
        endLine();
    if (!lines)
        return true;
    if (!text)
        return false;
    char* message = m.allocateSongMessage(used + 1);
    if (!message)
        return false;
    std::memcpy(message, text.get(), used);
    return true;
}

} // namespace AMS
