/*
 * Recognises and loads 15-sample modules with "SONG" at byte 60, sharing the pattern and sample
 * reading with LoaderMOD. The fixed 660-byte head supplies the sample slots, the orders and the
 * timer delay, and convertSfxCell is handed to readPatterns to translate the cells. Patterns and
 * sample data come from one stream in file order, so the pattern count derived from the orders
 * also decides where the sample data begins.
 */
#include "loaders/sfx/LoaderSFX.h"

#include "loaders/mod/LoaderMOD.h"
#include "loaders/LoaderSupport.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

constexpr zp_uint32 NumSamples = 15;
constexpr zp_uint32 MaxSampleSize = 0x20000;
constexpr zp_uint32 SongOffset = 530;
constexpr zp_uint32 PatternOffset = 660;
constexpr zp_uint32 DelayField = 64;
// Other players take no song of a shorter delay (a tempo above about 10,000
// BPM), so a header of zeros behind "SONG" is no song.
constexpr zp_uint32 ShortestDelay = 178;

void convertSfxCell(const zp_ubyte* src, zp_ubyte* dst)
{
    // 0xFFFC..0xFFFF in the period field mark special cells.
    if (src[0] == 0xFF && src[1] >= 0xFC) {
        // The cell is cleared first, so each case sets just what it keeps, and none of them sets
        // an instrument. The default case is reached by 0xFF alone.
        dst[0] = dst[1] = dst[2] = dst[3] = 0;
        switch (src[1]) {
        case 0xFE:
            dst[2] = 0x0C;
            break;
        case 0xFD:
            dst[0] = LoaderMOD::cellNote(src);
            break;
        case 0xFC:
            dst[2] = src[2] & 0x0F;
            dst[3] = src[3];
            break;
        default:
            dst[0] = LoaderMOD::cellNote(src);
            dst[2] = src[2] & 0x0F;
            dst[3] = src[3];
            break;
        }
        return;
    }
    dst[0] = LoaderMOD::cellNote(src);
    dst[1] = LoaderMOD::cellInstrument(src);
    const zp_ubyte op = src[3];
    zp_ubyte eff = 0, val = 0;
    switch (src[2] & 0x0F) {
    case 0x1:
        if (op) eff = 0x20, val = op;
        else eff = 0x01;
        break;
    case 0x2:
        // A nonzero low nibble selects effect 1 with the whole operand, otherwise the high nibble
        // goes to effect 2: 0x03 gives 1 with 3, 0x30 gives 2 with 3.
        if (op & 0x0F) eff = 0x01, val = op;
        else eff = 0x02, val = op >> 4;
        break;
    case 0x5:
        eff = 0x3A, val = op;
        break;
    case 0x6:
        // The operand is scaled to the 255 range before it is taken from full volume.
        eff = 0x0C, val = (zp_ubyte)(255 - XModule::vol64to255(op));
        break;
    case 0x7:
        eff = 0x01, val = op;
        break;
    case 0x8:
        eff = 0x02, val = op;
        break;
    default:
        break;
    }
    dst[2] = eff;
    dst[3] = val;
}

} // namespace

const char* LoaderSFX::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    if (h.size() < PatternOffset || !h.matches(60, "SONG") || h.be16(DelayField) < ShortestDelay)
        return nullptr;
    for (zp_uint32 i = 0; i < NumSamples; i++)
        if (h.be32(4 * i) > MaxSampleSize)
            return nullptr;
    return "SFX";
}

zp_sint32 LoaderSFX::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;

    ModuleStream in(f);
    zp_ubyte raw[PatternOffset];
    in.seek(0);
    in.read(raw, PatternOffset);
    const ByteView h(raw, PatternOffset);
    TXMHeader& hdr = module->header;

    // slotBytes keeps the stored length even for a slot too short to become a sample; slotSample
    // is -1 there. readSampleData gets both arrays.
    zp_uint32 slotBytes[NumSamples];
    zp_sint32 slotSample[NumSamples];
    for (zp_uint32 i = 0; i < NumSamples; i++) {
        // The 30-byte slot headers fill the gap up to the song data: slot 14 starts at 500 and
        // ends at 530, which is SongOffset.
        const zp_uint32 base = 80 + 30 * i;
        TXMInstrument& ins = module->instr[i];
        copyText(ins.name, sizeof ins.name, h, base, 22);
        const zp_uint32 length = h.be32(4 * i);
        slotBytes[i] = length;
        slotSample[i] = -1;
        if (length < 5)
            continue;

        const zp_uint32 s = hdr.smpnum++;
        slotSample[i] = (zp_sint32)s;
        mapAllNotes(ins, (zp_sint32)s);
        TXMSample& smp = module->smp[s];
        smp.finetune = XModule::modfinetunes[h.u8(base + 24) & 0x0F];
        smp.relnote = 0;
        smp.flags = TXMSample::TakesVolume;
        smp.pan = 128;
        // Stretches a top volume of 63 to the full 64 before scaling: 63 * 64 / 63 = 64.
        smp.vol = XModule::vol64to255(h.u8(base + 25) * 64u / 63u);
        smp.samplen = length;
        smp.loopstart = h.be16(base + 26);
        // The loop length is stored in words and the start in bytes. A word count of 2 gives 4
        // bytes, which still means no loop.
        smp.looplen = (zp_uint32)h.be16(base + 28) * 2;
        if (smp.looplen < 5) {
            smp.looplen = 0;
            smp.type = 0;
        } else {
            smp.type = 1;
        }
        clampLoop(smp);
    }
    hdr.insnum = NumSamples;

    const zp_uint32 songLength = h.u8(SongOffset);
    hdr.ordnum = (zp_uword)(songLength < 128 ? songLength : 128);
    hdr.restart = h.u8(SongOffset + 1);
    zp_uint32 highest = 0;
    // All 128 entries are scanned, also those past the song's length, because a pattern named
    // there still takes up space before the sample data. A highest entry of 9 makes 10 patterns.
    for (zp_uint32 i = 0; i < 128; i++) {
        hdr.ord[i] = h.u8(SongOffset + 2 + i);
        if (hdr.ord[i] > highest)
            highest = hdr.ord[i];
    }
    hdr.patnum = (zp_uword)(highest + 1);
    hdr.channum = 4;

    in.seek(PatternOffset);
    if (LoaderMOD::readPatterns(in, *module, 4, convertSfxCell) != 0)
        return Results::Corrupt;

    if (LoaderMOD::readSampleData(in, *module, NumSamples, slotBytes, slotSample, false) != 0)
        return Results::Corrupt;

    // The delay word counts timer ticks per row step; without one, the usual tempo.
    const zp_uint32 delay = h.be16(DelayField);
    // A longer delay gives a slower song: 14565 gives 122 BPM. Delays below 6969 end at the cap of
    // 255.
    const zp_uint32 bpm = delay ? 1776930u / delay : 125;
    hdr.tempo = 6;
    hdr.bpm = (zp_uword)(bpm < 255 ? bpm : 255);
    hdr.mainvol = 255;
    LoaderMOD::setAmigaPanning(*module);
    std::strcpy(hdr.tracker, "SoundFX");
    module->postProcessSamples(false);
    return 0;
}
