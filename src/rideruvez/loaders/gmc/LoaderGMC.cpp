/*
 * Recognises and loads a song format without a signature, made of 15 sample headers, a song
 * length, 100 order words, patterns and sample data at fixed or consecutive places. identifyModule
 * therefore accepts a file only if its header values are all plausible. load turns the headers
 * into samples and the orders into pattern numbers, then leaves patterns and sample data to
 * LoaderMOD, with convertGmcCell translating the cells. Two arrays by slot, the stored length and
 * the sample number, tie the headers to the data read later.
 */
#include "loaders/gmc/LoaderGMC.h"

#include "loaders/mod/LoaderMOD.h"
#include "loaders/LoaderSupport.h"

#include <cstring>

using namespace LoaderSupport;

namespace {

constexpr zp_uint32 NumSamples = 15;
constexpr zp_uint32 NumOrders = 100;
// The 15 headers of 16 bytes end at 240 and a four-byte song length follows; 100 order words of 2
// bytes then reach from 244 to 444.
constexpr zp_uint32 OrderOffset = 244;
constexpr zp_uint32 PatternOffset = 444;

// A sample header begins with the sample's address in the Amiga's memory and
// holds a second one at 8: 68000 addresses, so their top bytes are 0.
constexpr zp_uint32 SampleHeaderSize = 16;
constexpr zp_uint32 AddressFields[] = {0, 8};
// A sample holds less than 64 KiB.
constexpr zp_uint32 LongestSampleWords = 0x7FFF;

// Note and instrument are packed as in a MOD cell, but the effect numbers differ: 4 becomes 0x0D
// and 5 becomes 0x0B. Numbers not listed leave both effect and operand at 0.
void convertGmcCell(const zp_ubyte* src, zp_ubyte* dst)
{
    dst[0] = LoaderMOD::cellNote(src);
    dst[1] = LoaderMOD::cellInstrument(src);
    const zp_ubyte op = src[3];
    zp_ubyte eff = 0, val = op;
    switch (src[2] & 0x0F) {
    case 0x1: eff = 0x01; break;
    case 0x2: eff = 0x02; break;
    case 0x3: eff = 0x0C, val = XModule::vol64to255(op); break;
    case 0x4: eff = 0x0D; break;
    case 0x5: eff = 0x0B; break;
    case 0x8: eff = 0x0F; break;
    default: val = 0; break;
    }
    dst[2] = eff;
    dst[3] = val;
}

} // namespace

const char* LoaderGMC::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    // The checks below read no further than the order list, so a head of this size is enough for
    // them.
    if (h.size() < PatternOffset)
        return nullptr;
    // A MOD channel tag says the file is a MOD, which is tried after this.
    if (LoaderMOD::headChannels(h))
        return nullptr;
    bool anySound = false;
    for (zp_uint32 i = 0; i < NumSamples; i++) {
        const zp_ubyte volume = h.u8(SampleHeaderSize * i + 7);
        if (volume > 64)
            return nullptr;
        for (zp_uint32 field : AddressFields)
            if (h.u8(SampleHeaderSize * i + field))
                return nullptr;
        const zp_uint32 words = h.be16(SampleHeaderSize * i + 4);
        if (words > LongestSampleWords)
            return nullptr;
        anySound |= words != 0 && volume != 0;
    }
    // A song without a sample of some data and volume has nothing to play:
    // zeros with a song length.
    if (!anySound)
        return nullptr;
    // The song length is a big-endian 32-bit number from 1 to 100, so its upper three bytes must
    // be 0.
    if (h.u8(240) || h.u8(241) || h.u8(242) || !h.u8(243) || h.u8(243) > NumOrders)
        return nullptr;
    // An order is a byte offset, and a pattern of 64 rows with 4 channels of 4 bytes takes 1024
    // bytes, so the low ten bits must be 0. Entries behind the song length are not checked.
    for (zp_uint32 i = 0; i < h.u8(243); i++)
        if (h.be16(OrderOffset + 2 * i) & 0x3FF)
            return nullptr;
    return "GMC";
}

zp_sint32 LoaderGMC::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;

    ModuleStream in(f);
    zp_ubyte raw[PatternOffset];
    in.seek(0);
    in.read(raw, PatternOffset);
    const ByteView h(raw, PatternOffset);
    TXMHeader& hdr = module->header;

    // A slot without sound keeps -1 as its sample number, while its stored length stays known to
    // readSampleData.
    zp_uint32 slotBytes[NumSamples];
    zp_sint32 slotSample[NumSamples];
    for (zp_uint32 i = 0; i < NumSamples; i++) {
        const zp_uint32 base = 16 * i;
        const zp_uint32 length = (zp_uint32)h.be16(base + 4) * 2;
        slotBytes[i] = length;
        slotSample[i] = -1;
        if (length == 0)
            continue;

        const zp_uint32 s = hdr.smpnum++;
        TXMSample& smp = module->smp[s];
        smp.finetune = XModule::modfinetunes[h.u8(base + 6) & 0x0F];
        smp.relnote = 0;
        smp.flags = TXMSample::TakesVolume;
        smp.pan = 128;
        smp.vol = XModule::vol64to255(h.u8(base + 7));
        if (length < 5)
            continue;   // its sample number stays taken, without sound

        slotSample[i] = (zp_sint32)s;
        mapAllNotes(module->instr[i], (zp_sint32)s);
        smp.samplen = length;
        const int64_t a = (int64_t)h.be16(base + 12) * 2;
        const int64_t b = (int64_t)h.be16(base + 14) * 2;
        int64_t loopStart, loopLength;
        // The first word counts back from the end of the sample: a length of 1000 with a = 600 and
        // b = 100 gives start 400 and loop length 500. When a is below 5, it becomes the loop
        // length itself, which the test below turns into no loop.
        if (a >= 5) {
            loopStart = (int64_t)length - a;
            loopLength = a - b;
        } else {
            loopStart = b;
            loopLength = a;
        }
        // A distance longer than the sample makes the start negative, which the signed type can
        // show: 100 - 120 = -20 becomes 0.
        if (loopStart < 0)
            loopStart = 0;
        // This also catches a negative length, when b is larger than a.
        if (loopLength < 5) {
            smp.loopstart = (zp_uint32)loopStart;
            smp.looplen = 0;
            smp.type = 0;
        } else {
            smp.loopstart = (zp_uint32)loopStart;
            smp.looplen = (zp_uint32)loopLength;
            smp.type = 1;
        }
        clampLoop(smp);
    }
    hdr.insnum = NumSamples;

    const zp_uint32 songLength = h.u8(243);
    hdr.ordnum = (zp_uword)(songLength < NumOrders ? songLength : NumOrders);
    zp_uint32 highest = 0;
    // All 100 entries count towards the highest pattern, also those behind the song length.
    // readPatterns gets no pattern count as an argument, so patnum must be set before it is
    // called.
    for (zp_uint32 i = 0; i < NumOrders; i++) {
        hdr.ord[i] = (zp_ubyte)((h.be16(OrderOffset + 2 * i) / 1024) & 63);
        if (hdr.ord[i] > highest)
            highest = hdr.ord[i];
    }
    hdr.patnum = (zp_uword)(highest + 1);
    hdr.channum = 4;

    in.seek(PatternOffset);
    if (LoaderMOD::readPatterns(in, *module, 4, convertGmcCell) != 0)
        return Results::Corrupt;

    if (LoaderMOD::readSampleData(in, *module, NumSamples, slotBytes, slotSample, false) != 0)
        return Results::Corrupt;
    // The head of a song cut before its samples plays nothing, and xmp refuses it.
    if (!LoaderMOD::holdsSampleData(*module, NumSamples, slotSample))
        return Results::Corrupt;

    hdr.tempo = 6;
    hdr.bpm = 125;
    hdr.mainvol = 255;
    LoaderMOD::setAmigaPanning(*module);
    std::strcpy(hdr.tracker, "Game Music Creator");
    module->postProcessSamples(false);
    return 0;
}
