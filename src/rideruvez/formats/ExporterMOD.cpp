// XModule::saveProtrackerModule: the song as a 31-sample ProTracker module.
#include "formats/PatternExport.h"
#include "module/XMFile.h"
#include "module/XModule.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Finetune-0 periods of notes 25 to 84 as ProTracker writes them.
const zp_uword modPeriods[60] = {
    1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 906,
    856,  808,  762,  720,  678,  640,  604,  570,  538,  508,  480, 453,
    428,  404,  381,  360,  339,  320,  302,  285,  269,  254,  240, 226,
    214,  202,  190,  180,  170,  160,  151,  143,  135,  127,  120, 113,
    107,  101,  95,   90,   85,   80,   75,   71,   67,   63,   60,  56,
};

const zp_uint32 octavePeriods[12] = {1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 907};

const char* channelTag(int channels)
{
    static char tag[5];
    if (channels == 4)
        return "M.K.";
    if (channels < 10)
        snprintf(tag, sizeof tag, "%uCHN", (unsigned)channels % 10);
    else
        snprintf(tag, sizeof tag, "%uCH", (unsigned)channels % 100); // the tag holds two digits
    return tag;
}

inline void putBE16(zp_ubyte* p, unsigned int v)
{
    p[0] = (zp_ubyte)(v >> 8);
    p[1] = (zp_ubyte)v;
}

// Even and within what 16 bits of words can hold, in words.
inline unsigned int toWords(zp_uint32 samples)
{
    zp_uint32 v = samples + (samples & 1);
    if (v > 0x1FFFF)
        v = 0x1FFFF;
    return v / 2;
}

int modFinetune(const TXMSample& s)
{
    if ((s.finetune & 0x0F) == 0 && s.relnote == 0)
        return ((zp_ubyte)s.finetune >> 4) & 0x0F;
    const int c4 = XModule::getc4spd(s.relnote, s.finetune);
    int best = 0;
    for (int i = 1; i < 16; i++)
        if (std::abs(c4 - (int)XModule::sfinetunes[i]) < std::abs(c4 - (int)XModule::sfinetunes[best]))
            best = i;
    return best;
}

} // namespace

zp_sint32 XModule::saveProtrackerModule(const char* fileName)
{
    const int channels = (header.channum + 1) & ~1;
    // Checked before the file is made, so a refused song leaves no file behind.
    if (channels < 2 || channels > 32)
        return Results::Unsupported;

    TWorkBuffers state;

    XMFile f(fileName, true);
    if (!f.isOpen())
        return -1;

    zp_ubyte head[1084] = {};
    memcpy(head, header.name, 20);

    int sampleOf[31];
    for (int i = 0; i < 31; i++) {
        zp_ubyte* h = head + 20 + i * 30;
        sampleOf[i] = -1;
        if (i < header.insnum) {
            const TXMInstrument& ins = instr[i];
            memcpy(h, ins.name, 22);
            if (ins.samp) {
                for (int n = 0; n < 120; n++) {
                    if (ins.snum[n] >= 0 && ins.snum[n] < 4096) {
                        sampleOf[i] = ins.snum[n];
                        break;
                    }
                }
            }
        }
        // A header promising data the sample does not have would shift every
        // sample after it.
        if (sampleOf[i] >= 0 && !smp[sampleOf[i]].sample)
            sampleOf[i] = -1;
        if (sampleOf[i] < 0) {
            putBE16(h + 28, 1);
            continue;
        }
        const TXMSample& s = smp[sampleOf[i]];
        const unsigned int length = toWords(s.samplen);
        putBE16(h + 22, length);
        h[24] = (zp_ubyte)modFinetune(s);
        h[25] = (zp_ubyte)(s.vol * 64 / 255);
        if ((s.type & 3) == 0) {
            putBE16(h + 26, 0);
            putBE16(h + 28, 1);
        } else {
            const unsigned int loopLength = toWords(s.looplen);
            unsigned int loopStart;
            if (s.type & 0x20)
                loopStart = 0;
            else if (s.loopstart)
                loopStart = toWords(s.loopstart);
            else
                loopStart = loopLength == length ? 0 : 1;
            putBE16(h + 26, loopStart);
            putBE16(h + 28, loopLength);
        }
    }

    int numOrders = 0;
    int highest = 0;
    const int ordnum = header.ordnum < 128 ? header.ordnum : 128;
    for (int i = 0; i < ordnum; i++) {
        const int o = header.ord[i];
        if (o == 0xFF)
            break;
        if (o == 0xFE)
            continue;
        head[952 + numOrders++] = (zp_ubyte)o;
        if (o > highest)
            highest = o;
    }
    if (numOrders == 0)
        numOrders = 1; // a song of no orders plays pattern 0 once
    head[950] = (zp_ubyte)numOrders;
    head[951] = 127;
    memcpy(head + 1080, channelTag(channels), 4);
    f.write(head, 1, sizeof head);

    std::vector<zp_ubyte> cells, out(64 * channels * 4);
    for (int p = 0; p <= highest; p++) {
        const TXMPattern& pat = phead[p];
        const int rows = pat.patdata ? pat.rows : 0;
        cells.assign((size_t)(rows ? rows : 1) * channels * 5, 0);
        convertPattern(this, &pat, cells.data(), channels, state);
        std::fill(out.begin(), out.end(), 0);
        for (int r = 0; r < 64 && r < rows; r++) {
            for (int c = 0; c < channels; c++) {
                const zp_ubyte* cell = cells.data() + (r * channels + c) * 5;
                zp_ubyte* o = out.data() + (r * channels + c) * 4;

                const int note = cell[0];
                unsigned int hi = 0, lo = 0;
                if (note >= 25 && note <= 84) {
                    hi = modPeriods[note - 25] >> 8;
                    lo = modPeriods[note - 25] & 0xFF;
                } else if (note >= 1 && note <= 96) {
                    const zp_uint32 q = (octavePeriods[(note - 1) % 12] * 16) >> ((note - 1) / 12);
                    hi = (q >> 10) & 0x0F;
                    lo = (q >> 2) & 0xFF;
                }
                // Key-off and anything else that is not a note stays an empty note.

                const int instrument = cell[1] <= 31 ? cell[1] : 0;

                zp_ubyte effect = 0, operand = 0;
                zp_ubyte ve, vo;
                XModule::convertXMVolumeEffects(cell[2], ve, vo);
                convertEffect(ve, vo, effect, operand, c, state, false);
                if (cell[3] || cell[4]) {
                    effect = cell[3];
                    operand = cell[4];
                }
                if (effect > 0x0F)
                    effect = operand = 0;

                o[0] = (zp_ubyte)((instrument & 0xF0) | (hi & 0x0F));
                o[1] = (zp_ubyte)lo;
                o[2] = (zp_ubyte)(((instrument & 0x0F) << 4) | effect);
                o[3] = operand;
            }
        }
        f.write(out.data(), 1, (int)out.size());
    }

    std::vector<zp_ubyte> data;
    for (int i = 0; i < 31; i++) {
        if (sampleOf[i] < 0)
            continue;
        TXMSample& s = smp[sampleOf[i]];
        const unsigned int points = toWords(s.samplen) * 2;
        const bool is16 = (s.type & 0x10) != 0;
        data.resize(points);
        for (unsigned int k = 0; k < points; k++) {
            const int v = s.getSampleValue(k);
            data[k] = (zp_ubyte)(is16 ? (v >> 8) : v);
        }
        if (points)
            f.write(data.data(), 1, (int)points);
    }

    return f.close() ? 0 : -1;
}
