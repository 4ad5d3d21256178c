// XModule::saveProtrackerModule: the song as a 31-sample ProTracker module.
#include "formats/PatternExport.h"
#include "module/XMFile.h"
#include "module/XModule.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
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

// The sample an instrument's header describes: the first its note map names.
int modSampleOf(const TXMInstrument& ins)
{
    for (int n = 0; ins.samp && n < 120; n++)
        if (ins.snum[n] >= 0 && ins.snum[n] < 4096)
            return ins.snum[n];
    return -1;
}

// A name as a sample header holds it: 22 bytes up to the first zero, without
// trailing blanks.
std::string nameOf(const char* name)
{
    size_t n = 0;
    while (n < 22 && name[n])
        n++;
    while (n > 0 && name[n - 1] == ' ')
        n--;
    return std::string(name, n);
}

// The song as the file holds it: the order table and the pattern cells, four
// bytes each, of 64 rows.
struct ModSong
{
    int channels = 0;
    zp_ubyte orders[128] = {};
    int numOrders = 0;
    int highest = 0;
    std::vector<zp_ubyte> patterns;

    size_t at(int pattern, int row, int channel) const
    {
        return (((size_t)pattern * 64 + row) * channels + channel) * 4;
    }
    zp_ubyte* cell(int pattern, int row, int channel) { return patterns.data() + at(pattern, row, channel); }
    const zp_ubyte* cell(int pattern, int row, int channel) const
    {
        return patterns.data() + at(pattern, row, channel);
    }
};

void layOrders(const TXMHeader& header, ModSong& mod)
{
    const int ordnum = header.ordnum < 128 ? header.ordnum : 128;
    for (int i = 0; i < ordnum; i++) {
        const int o = header.ord[i];
        if (o == 0xFF)
            break;
        if (o == 0xFE)
            continue;
        mod.orders[mod.numOrders++] = (zp_ubyte)o;
        if (o > mod.highest)
            mod.highest = o;
    }
    if (mod.numOrders == 0)
        mod.numOrders = 1; // a song of no orders plays pattern 0 once
}

void layCell(const zp_ubyte* cell, zp_ubyte* o, int channel, TWorkBuffers& state)
{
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
    convertEffect(ve, vo, effect, operand, channel, state, false);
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

void layPatterns(const XModule& module, ModSong& mod)
{
    // Tempo and volume slides count from the song's own start, as in the XM writer.
    TWorkBuffers state;
    state.bpm = module.header.bpm;
    state.speed = module.header.tempo;

    const int channels = mod.channels;
    mod.patterns.assign((size_t)(mod.highest + 1) * 64 * channels * 4, 0);
    std::vector<zp_ubyte> cells;
    for (int p = 0; p <= mod.highest; p++) {
        const TXMPattern& pat = module.phead[p];
        const int rows = pat.patdata ? pat.rows : 0;
        cells.assign((size_t)(rows ? rows : 1) * channels * 5, 0);
        convertPattern(&module, &pat, cells.data(), channels, state);
        for (int r = 0; r < 64 && r < rows; r++)
            for (int c = 0; c < channels; c++)
                layCell(cells.data() + (r * channels + c) * 5, mod.cell(p, r, c), c, state);
    }
}

inline int effectOf(const zp_ubyte* cell) { return cell[2] & 0x0F; }

// What an Fxx sets: the speed below 32, the BPM from 32 on; F00 sets nothing.
struct TempoCommands
{
    bool speed = false, bpm = false;

    void add(const zp_ubyte* cell)
    {
        if (effectOf(cell) == 0x0F && cell[3])
            (cell[3] < 32 ? speed : bpm) = true;
    }
};

// Whether row 0 of the first pattern played can play again: the pattern
// comes again in the order list, or a pattern loop in it may go back there.
bool firstRowPlaysAgain(const ModSong& mod)
{
    const int first = mod.orders[0];
    for (int i = 1; i < mod.numOrders; i++)
        if (mod.orders[i] == first)
            return true;
    for (int r = 0; r < 64; r++)
        for (int c = 0; c < mod.channels; c++) {
            const zp_ubyte* cell = mod.cell(first, r, c);
            if (effectOf(cell) == 0x0E && (cell[3] >> 4) == 6 && (cell[3] & 0x0F))
                return true;
        }
    return false;
}

// The speed and BPM commands the song plays anywhere but on its first row.
TempoCommands tempoCommandsAfterFirstRow(const ModSong& mod)
{
    bool played[256] = {};
    for (int i = 0; i < mod.numOrders; i++)
        played[mod.orders[i]] = true;
    TempoCommands found;
    for (int p = 0; p <= mod.highest; p++) {
        if (!played[p])
            continue;
        for (int r = p == mod.orders[0] ? 1 : 0; r < 64; r++)
            for (int c = 0; c < mod.channels; c++)
                found.add(mod.cell(p, r, c));
    }
    return found;
}

// MOD songs start at speed 6 and BPM 125; other initial values are kept as
// Fxx commands on the first row played. A row that sets one itself rules
// what plays and needs nothing. Each command takes a channel whose effect is
// free on that row. It also plays whenever the row plays again: where the
// song changes the same value on the way back, the command would change what
// plays then, and the value is lost instead.
struct InitialTempo
{
    int speedChannel = -1;
    int bpmChannel = -1;
    bool lost = false;
};

InitialTempo placeInitialTempo(const TXMHeader& header, const ModSong& mod)
{
    InitialTempo placed;
    const int first = mod.orders[0];
    TempoCommands onRow;
    for (int c = 0; c < mod.channels; c++)
        onRow.add(mod.cell(first, 0, c));
    bool needSpeed = header.tempo != 6 && !onRow.speed;
    bool needBpm = header.bpm != 125 && !onRow.bpm;
    if (!needSpeed && !needBpm)
        return placed;

    bool speedFits = header.tempo >= 1 && header.tempo <= 31;
    bool bpmFits = header.bpm >= 32 && header.bpm <= 255;
    if (firstRowPlaysAgain(mod)) {
        const TempoCommands later = tempoCommandsAfterFirstRow(mod);
        speedFits = speedFits && !later.speed;
        bpmFits = bpmFits && !later.bpm;
    }
    placed.lost = (needSpeed && !speedFits) || (needBpm && !bpmFits);
    needSpeed = needSpeed && speedFits;
    needBpm = needBpm && bpmFits;

    for (int c = 0; c < mod.channels && (needSpeed || needBpm); c++) {
        const zp_ubyte* cell = mod.cell(first, 0, c);
        if (effectOf(cell) != 0 || cell[3] != 0)
            continue;
        if (needSpeed) {
            placed.speedChannel = c;
            needSpeed = false;
        } else {
            placed.bpmChannel = c;
            needBpm = false;
        }
    }
    placed.lost = placed.lost || needSpeed || needBpm;
    return placed;
}

void writeInitialTempo(const TXMHeader& header, const InitialTempo& placed, ModSong& mod)
{
    const int first = mod.orders[0];
    if (placed.speedChannel >= 0) {
        zp_ubyte* cell = mod.cell(first, 0, placed.speedChannel);
        cell[2] |= 0x0F;
        cell[3] = (zp_ubyte)header.tempo;
    }
    if (placed.bpmChannel >= 0) {
        zp_ubyte* cell = mod.cell(first, 0, placed.bpmChannel);
        cell[2] |= 0x0F;
        cell[3] = (zp_ubyte)header.bpm;
    }
}

inline int modChannels(const TXMHeader& header)
{
    return (header.channum + 1) & ~1;
}

} // namespace

zp_sint32 XModule::valuesLostAsMOD() const
{
    zp_sint32 lost = 0;
    ModSong mod;
    mod.channels = modChannels(header);
    // A song MOD cannot hold at all is refused by the writer.
    if (mod.channels < 2 || mod.channels > 32)
        return lost;
    layOrders(header, mod);
    layPatterns(*this, mod);
    if (placeInitialTempo(header, mod).lost)
        lost |= PTCompatibility::InitialTempoLost;
    if (header.restart != 0)
        lost |= PTCompatibility::RepeatPositionLost;
    for (int i = 0; i < 31 && i < header.insnum; i++) {
        const int s = modSampleOf(instr[i]);
        if (s < 0)
            continue;
        // One name per sample header: the instrument's.
        if (!nameOf(smp[s].name).empty() && nameOf(smp[s].name) != nameOf(instr[i].name))
            lost |= PTCompatibility::SampleNamesLost;
        // Sixteen finetunes, steps of 16 (another relative note than 0 is
        // one of the five reasons).
        if (smp[s].sample && smp[s].relnote == 0 && (smp[s].finetune & 0x0F) != 0)
            lost |= PTCompatibility::FinetunesRounded;
    }
    return lost;
}

zp_sint32 XModule::semitonesMovedAsMOD(int i) const
{
    if (i < 0 || i >= 31 || i >= header.insnum)
        return 0;
    const int s = modSampleOf(instr[i]);
    if (s < 0 || !smp[s].sample)
        return 0;
    // The file keeps the finetune nearest the sample's C-4 rate, which is
    // within a semitone of 8363 Hz.
    const double rate = getc4spd(smp[s].relnote, smp[s].finetune);
    if (rate <= 0)
        return 0;
    return (zp_sint32)std::lround(12.0 * std::log2(sfinetunes[modFinetune(smp[s])] / rate));
}

zp_sint32 XModule::saveProtrackerModule(const char* fileName)
{
    ModSong mod;
    mod.channels = modChannels(header);
    const int channels = mod.channels;
    // Checked before the file is made, so a refused song leaves no file behind.
    if (channels < 2 || channels > 32)
        return Results::Unsupported;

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
            memcpy(h, instr[i].name, 22);
            sampleOf[i] = modSampleOf(instr[i]);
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

    layOrders(header, mod);
    memcpy(head + 952, mod.orders, sizeof mod.orders);
    head[950] = (zp_ubyte)mod.numOrders;
    head[951] = 127;
    memcpy(head + 1080, channelTag(channels), 4);
    f.write(head, 1, sizeof head);

    layPatterns(*this, mod);
    writeInitialTempo(header, placeInitialTempo(header, mod), mod);
    f.write(mod.patterns.data(), 1, (int)mod.patterns.size());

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
