/*
 * Turns packed rows into the module's cells by way of a Grid: clearGrid empties it, unpack fills
 * it and convertDSMPattern reads it cell by cell. unpack writes just the fields a flags byte
 * announces, so a reused grid must be cleared first or the previous pattern shows through. The
 * channel count unpack returns lets the caller choose the width to convert.
 */
#include "loaders/dsm/DSMPatterns.h"

using namespace LoaderSupport;

namespace DSMPatterns {

namespace {
constexpr zp_ubyte ChannelBits = 0x0F;
constexpr zp_ubyte HasNote = 0x80;
constexpr zp_ubyte HasInstrument = 0x40;
constexpr zp_ubyte HasVolume = 0x20;
constexpr zp_ubyte HasEffect = 0x10;
constexpr zp_ubyte NoVolume = 255;
constexpr zp_ubyte Key = 3;
} // namespace

void clearGrid(Grid& grid)
{
    // Volume 0 is a real volume, so an absent one is 255, which the test for at most 64 in
    // convertDSMPattern passes over.
    for (auto& row : grid.cells)
        for (Cell& c : row)
            c = Cell{0, 0, NoVolume, 0, 0};
}

zp_uint32 unpack(const ByteView& packed, bool scrambled, Grid& grid)
{
    zp_uint32 used = 0;
    zp_uint32 at = 0;
    auto next = [&]() { return packed.u8(at++); };
    for (zp_uint32 row = 0; row < Rows && at < packed.size();) {
        // Taken before next() moves `at`, so the key follows the flags byte's own position: 3 at
        // position 0, 8 at position 5. The bytes it announces are not scrambled.
        const zp_ubyte key = scrambled ? (zp_ubyte)(at + Key) : 0;
        const zp_ubyte what = next() ^ key;
        if (!what) {
            row++;
            continue;
        }
        const zp_uint32 ch = what & ChannelBits;
        Cell& c = grid.cells[row][ch];
        // Fields come in this order: 0xB2 is channel 2 with note, volume, effect and operand, four
        // more bytes.
        if (what & HasNote)
            c.note = next();
        if (what & HasInstrument)
            c.instrument = next();
        if (what & HasVolume)
            c.volume = next();
        if (what & HasEffect) {
            c.effect = next();
            c.operand = next();
        }
        if (ch + 1 > used)
            used = ch + 1;
    }
    return used;
}

void convertEffect(zp_ubyte e, zp_ubyte x, zp_ubyte* cell)
{
    zp_ubyte& oe = cell[4];
    zp_ubyte& ox = cell[5];
    oe = ox = 0;
    switch (e) {
    case 0:
        if (x)
            oe = Effects::Arpeggio, ox = x;
        break;
    case 5: oe = x ? e : (zp_ubyte)Effects::TonePortamento, ox = x; break;
    case 6: oe = x ? e : (zp_ubyte)Effects::Vibrato, ox = x; break;
    case 12: oe = Effects::SetVolume, ox = XModule::vol64to255(x); break;
    case 14:
        // 0x88 pans to 128 and 0x8F to 255; 0xC3 becomes extended effect 12 with operand 3.
        if ((x >> 4) == 8)
            oe = Effects::SetPanning, ox = (x & 0x0F) == 15 ? 255 : (zp_ubyte)((x & 0x0F) * 16);
        else
            oe = (zp_ubyte)(Effects::Extended + (x >> 4)), ox = x & 0x0F;
        break;
    default:
        if (e < 16)
            oe = e, ox = x;
        break;   // 16 and above have no meaning here
    }
}

bool convertDSMPattern(TXMPattern& pattern, const Grid& grid, zp_uint32 channels, zp_uint32 noteOffset)
{
    if (channels > GridChannels)
        channels = GridChannels;
    if (!allocatePattern(pattern, Rows, channels, 2))
        return false;
    for (zp_uint32 r = 0; r < Rows; r++)
        for (zp_uint32 c = 0; c < channels; c++) {
            const Cell& src = grid.cells[r][c];
            zp_ubyte* dst = patternCell(pattern, r, c);
            // With an offset of 24, 37 becomes 61, while 100 becomes 124, above 120, and leaves no
            // note.
            const zp_uint32 note = src.note ? (src.note + noteOffset) & 0xFF : 0;
            dst[0] = note <= 120 ? (zp_ubyte)note : 0;
            dst[1] = src.instrument;
            if (src.volume <= 64) {
                dst[2] = Effects::SetVolume;
                dst[3] = XModule::vol64to255(src.volume);
            }
            convertEffect(src.effect, src.operand, dst);
        }
    return true;
}

} // namespace DSMPatterns
