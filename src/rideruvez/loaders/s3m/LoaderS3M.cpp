#include "loaders/s3m/LoaderS3M.h"

#include "loaders/LoaderSupport.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

constexpr zp_uint32 HeaderSize = 96;
constexpr zp_uint32 InstrumentSize = 80;
constexpr zp_uint32 MaxS3MChannels = 32;
constexpr zp_uint32 Rows = 64;

// One unpacked cell of the work grid.
struct Cell {
    zp_ubyte note, instrument, volume, effect, operand;
};
constexpr Cell EmptyCell = {255, 0, 255, 255, 0};

zp_ubyte convertNote(zp_ubyte n)
{
    if (n == 254)
        return 122;
    if (n == 255)
        return 0;
    const zp_uint32 note = (n >> 4) * 12u + (n & 0x0F) + 1u;
    return note > 120 ? 0 : (zp_ubyte)note;
}

} // namespace

const char* LoaderS3M::identifyModule(const zp_ubyte* buffer)
{
    return ByteView(buffer, HeadSize).matches(44, "SCRM") ? "S3M" : nullptr;
}

void LoaderS3M::convertEffect(zp_ubyte effect, zp_ubyte operand, zp_ubyte& outEffect, zp_ubyte& outOperand)
{
    static const zp_ubyte codes[24] = {
        0,    0x1C, 0x0B, 0x0D, 0x49, 0x48, 0x47, 0x03, 0x04, 0x1D, 0x20, 0x06,
        0x05, 0,    0,    0x09, 0,    0x1B, 0x07, 0,    0x16, 0x4A, 0x10, 0x59,
    };
    outEffect = 0;
    outOperand = 0;
    if (effect >= sizeof codes)
        return;
    if (effect == 19) {   // S: the high nibble picks the command
        const zp_ubyte y = operand & 0x0F;
        switch (operand >> 4) {
        case 0x8: outEffect = 0x08, outOperand = y == 15 ? 255 : (zp_ubyte)(y * 16); break;
        case 0xB: outEffect = 0x36, outOperand = y; break;
        case 0xC: outEffect = 0x3C, outOperand = y; break;
        case 0xD: outEffect = 0x3D, outOperand = y; break;
        case 0xE: outEffect = 0x3E, outOperand = y; break;
        default: break;
        }
        return;
    }
    if (!codes[effect])
        return;
    outEffect = codes[effect];
    outOperand = effect == 22 ? XModule::vol64to255(operand) : operand;
}

zp_sint32 LoaderS3M::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;

    ModuleStream in(f);
    zp_ubyte raw[HeaderSize];
    in.seek(0);
    in.read(raw, HeaderSize);
    const ByteView h(raw, HeaderSize);
    TXMHeader& hdr = module->header;

    if (h.u8(29) != 16)
        return Results::Unsupported;
    const zp_uint32 orderCount = h.le16(32);
    const zp_uint32 insCount = h.le16(34);
    const zp_uint32 patCount = h.le16(36);
    if (insCount > MaxInstruments || patCount > MaxPatterns)
        return Results::Corrupt;

    copyText(hdr.name, sizeof hdr.name, h, 0, 28);
    hdr.whitespace = h.u8(28);
    const bool fastSlides = h.le16(40) == 0x1300 || (h.le16(38) & 0x40);
    hdr.flags = HeaderFlags::AutoModeST3Instruments | HeaderFlags::ST3VolumeSlides | HeaderFlags::NoteCutZeroIgnored;
    if (fastSlides)
        hdr.flags |= HeaderFlags::VolumeSlidesOnFirstTick;
    std::memcpy(hdr.sig, raw + 44, 4);
    hdr.mainvol = XModule::vol64to255(h.u8(48));
    hdr.tempo = h.u8(49);
    hdr.bpm = h.u8(50);

    zp_uint32 channels = 0;
    while (channels < MaxS3MChannels && h.u8(64 + channels) != 255)
        channels++;
    hdr.channum = (zp_uword)channels;

    // Orders, then the instrument and pattern paragraph pointers.
    zp_uint32 got = orderCount + 2 * insCount + 2 * patCount;
    Bytes tables = in.readBlock(HeaderSize, got);
    if (!tables)
        return Results::OutOfMemory;
    const ByteView t(tables.get(), got);
    zp_uint32 ordnum = 0;
    while (ordnum < orderCount && ordnum < MaxOrders && t.u8(ordnum) != 255) {
        hdr.ord[ordnum] = t.u8(ordnum);
        ordnum++;
    }
    hdr.ordnum = (zp_uword)ordnum;
    const zp_uint32 insPointers = orderCount;
    const zp_uint32 patPointers = orderCount + 2 * insCount;

    // Instruments: only those with sample data make samples, numbered consecutively.
    zp_uint32 dataOffset[MaxInstruments] = {};
    zp_sint32 slotSample[MaxInstruments];
    zp_uint32 numSamples = 0;
    for (zp_uint32 j = 0; j < insCount; j++) {
        slotSample[j] = -1;
        const zp_uint32 pointer = t.le16(insPointers + 2 * j);
        if (!pointer)
            continue;
        zp_ubyte ir[InstrumentSize];
        in.seek(pointer * 16);
        in.read(ir, InstrumentSize);
        const ByteView b(ir, InstrumentSize);
        TXMInstrument& ins = module->instr[j];
        const zp_ubyte type = b.u8(0);
        if (type > 1)
            continue;   // AdLib voices: nothing to play
        copyText(ins.name, sizeof ins.name, b, 48, 28);
        if (type == 0)
            continue;

        TXMSample s = TXMSample();
        copyText(s.name, sizeof s.name, b, 1, 12);
        s.pan = 128;
        s.flags = TXMSample::TakesVolume;
        s.samplen = b.le32(16);
        s.loopstart = b.le32(20);
        const zp_uint32 loopEnd = b.le32(24);
        s.looplen = loopEnd > s.loopstart ? loopEnd - s.loopstart : 0;
        s.vol = XModule::vol64to255(b.u8(28));
        s.res = b.u8(30) == 4 ? 0xAD : 0;
        s.type = (b.u8(31) & 1) ? 1 : 0;
        // 16-bit lengths and loops count frames, as the files hold them.
        if (b.u8(31) & 4)
            s.type |= 0x10;
        XModule::convertc4spd(b.le32(32), &s.finetune, &s.relnote);
        dataOffset[j] = ((zp_uint32)b.u8(13) << 16 | b.le16(14)) * 16;
        if (dataOffset[j] && s.samplen) {
            module->smp[numSamples] = s;
            mapAllNotes(ins, (zp_sint32)numSamples);
            slotSample[j] = (zp_sint32)numSamples++;
        }
    }
    hdr.insnum = (zp_uword)insCount;
    hdr.patnum = (zp_uword)patCount;

    // Patterns: unpacked into a 64 x 32 grid, then as wide as their data.
    Cell grid[Rows][MaxS3MChannels];
    zp_uint32 widest = 0;
    for (zp_uint32 p = 0; p < patCount; p++) {
        const zp_uint32 pointer = t.le16(patPointers + 2 * p);
        for (auto& row : grid)
            for (Cell& c : row)
                c = EmptyCell;
        zp_uint32 width = 1;
        if (pointer) {
            in.seek(pointer * 16);
            const zp_uint32 packedSize = in.readLE16();
            zp_uint32 bodySize = packedSize > 2 ? packedSize - 2 : 0;
            Bytes body = in.readBlock(pointer * 16 + 2, bodySize);
            if (!body)
                return Results::OutOfMemory;
            ByteCursor cur(ByteView(body.get(), bodySize));
            zp_sint32 highest = -1;
            for (zp_uint32 row = 0; row < Rows && !cur.atEnd();) {
                const zp_ubyte what = cur.next();
                if (!what) {
                    row++;
                    continue;
                }
                const zp_uint32 ch = what & 0x1F;
                Cell& c = grid[row][ch];
                if (what & 0x20) {
                    c.note = cur.next();
                    c.instrument = cur.next();
                }
                if (what & 0x40)
                    c.volume = cur.next();
                if (what & 0x80) {
                    c.effect = cur.next();
                    c.operand = cur.next();
                }
                if ((what & 0xE0) && (zp_sint32)ch > highest)
                    highest = (zp_sint32)ch;
            }
            width = highest >= 0 ? (zp_uint32)highest + 1 : 2;
            if (width > channels)
                width = channels;
            if (width == 0)
                width = 1;
        }
        if (width > widest)
            widest = width;

        TXMPattern& pat = module->phead[p];
        if (!allocatePattern(pat, Rows, width, 2))
            continue;   // without cells the pattern plays as silence
        for (zp_uint32 r = 0; r < Rows; r++)
            for (zp_uint32 c = 0; c < width; c++) {
                const Cell& src = grid[r][c];
                zp_ubyte* dst = patternCell(pat, r, c);
                dst[0] = convertNote(src.note);
                dst[1] = src.instrument;
                if (src.volume <= 64) {
                    dst[2] = 0x0C;
                    dst[3] = XModule::vol64to255(src.volume);
                }
                convertEffect(src.effect, src.operand, dst[4], dst[5]);
            }
    }
    if (widest < hdr.channum)
        hdr.channum = (zp_uword)widest;

    for (zp_uint32 j = 0; j < insCount; j++) {
        if (slotSample[j] < 0)
            continue;
        TXMSample& s = module->smp[slotSample[j]];
        const bool adpcm = s.res == 0xAD;
        in.seek(dataOffset[j]);
        const int flags8 = adpcm ? XModule::SampleDataADPCM : XModule::SampleDataUnsigned;
        const int flags16 = flags8 | XModule::SampleData16Bit;
        if (in.loadSample(*module, (zp_uint32)slotSample[j], flags8, flags16,
                          adpcm ? SampleStorage::ADPCM : SampleStorage::Plain) != 0)
            return Results::Corrupt;
        s.res = 0;
    }
    hdr.smpnum = (zp_uword)numSamples;

    std::strcpy(hdr.tracker, "Screamtracker 3");
    module->setDefaultPanning();
    module->postProcessSamples(false);
    return 0;
}
