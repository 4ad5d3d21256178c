// Rate, period, volume and cell conversions, and the analyses of a song.
#include "module/XModule.h"

#include <cstring>

namespace {

// 16.16 ratios: semitones 2^(n/12) for n = 0..11, then finetune steps
// 2^(k/1536) for k = 0..127 (tools/tables/ratetable.py).
const zp_uint32 rateTable[140] = {
    65536, 69432, 73561, 77935, 82570, 87480, 92681, 98193, 104031, 110217,
    116771, 123715, 65536, 65565, 65595, 65624, 65654, 65684, 65713, 65743,
    65773, 65802, 65832, 65862, 65891, 65921, 65951, 65981, 66010, 66040,
    66070, 66100, 66130, 66160, 66189, 66219, 66249, 66279, 66309, 66339,
    66369, 66399, 66429, 66459, 66489, 66519, 66549, 66579, 66609, 66639,
    66669, 66699, 66729, 66759, 66789, 66820, 66850, 66880, 66910, 66940,
    66971, 67001, 67031, 67061, 67092, 67122, 67152, 67182, 67213, 67243,
    67273, 67304, 67334, 67365, 67395, 67425, 67456, 67486, 67517, 67547,
    67578, 67608, 67639, 67669, 67700, 67730, 67761, 67792, 67822, 67853,
    67883, 67914, 67945, 67975, 68006, 68037, 68067, 68098, 68129, 68160,
    68190, 68221, 68252, 68283, 68314, 68344, 68375, 68406, 68437, 68468,
    68499, 68530, 68561, 68592, 68623, 68654, 68685, 68716, 68747, 68778,
    68809, 68840, 68871, 68902, 68933, 68964, 68995, 69026, 69057, 69089,
    69120, 69151, 69182, 69213, 69245, 69276, 69307, 69339, 69370, 69401,
};

// C++ division truncates toward zero, so a negative quotient with a remainder is lowered by one:
// floorDiv(-5, 12) is -1, not 0. floorMod pairs with it and gives 7, as -1 * 12 + 7 = -5.
inline int floorDiv(int a, int b)
{
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

inline int floorMod(int a, int b)
{
    const int m = a % b;
    return (m != 0 && ((m < 0) != (b < 0))) ? m + b : m;
}

// Taken in 64 bits because one side is an int rate and the other an unsigned one; a 32-bit
// subtraction could wrap.
inline zp_uint32 absDiff(int64_t a, int64_t b)
{
    return (zp_uint32)(a > b ? a - b : b - a);
}

} // namespace

const zp_uint32* XModule::getRateTable()
{
    return rateTable;
}

// Builds the rate from 8363 Hz at relative note 0: a shift by the octave, then the semitone ratio,
// then the finetune ratio, each product cut back from 16.16. Only the low 8 bits of finetune
// count, read as signed.
int XModule::getc4spd(int relnote, int finetune)
{
    // Floor division keeps relative notes below -96 off negative table indices.
    const int n = relnote + 96;
    int s = floorMod(n, 12);
    int o = floorDiv(n, 12) - 8;
    int ft = (zp_sbyte)finetune;
    // The table holds only upward finetune steps, so a negative one borrows a semitone, and an
    // octave below semitone 0. Relative note 0 with finetune -1 becomes semitone 11 of octave -1
    // with step 127, which gives 8357.
    if (ft < 0) {
        ft += 128;
        if (--s < 0) {
            s = 11;
            o--;
        }
    }
    // Beyond these the result is 0 or no longer fits the result type.
    if (o < -20)
        return 0;
    if (o > 16)
        o = 16;
    const int64_t base = o >= 0 ? ((int64_t)8363 << o) : ((int64_t)8363 >> -o);
    // The products pass 32 bits in the higher octaves, hence the 64-bit operands.
    const int64_t r = (base * (int64_t)rateTable[s]) >> 16;
    return (int)(((int64_t)rateTable[12 + ft] * r) >> 16);
}

// Inverts getc4spd by search: first the nearest semitone from -48 to 70, then the finetune that
// comes closest from there. A rate of 11025 lands on relative note 5 (11163) and finetune -27
// (11027). Rates outside the range end at its nearest edge, and either output pointer may be null.
void XModule::convertc4spd(unsigned int c4spd, signed char* finetune, signed char* relnote)
{
    int best = 0;
    zp_uint32 bestDiff = absDiff(getc4spd(-48, 0), c4spd);
    for (int n = 1; n <= 118; n++) {
        const zp_uint32 d = absDiff(getc4spd(n - 48, 0), c4spd);
        // Rates rise with the note, so the first step that brings no gain ends the search; on a
        // tie the lower note stays.
        if (d >= bestDiff)
            break;
        bestDiff = d;
        best = n;
    }
    int bestFt = 0;
    // Tries 1 to 127, then -128 to -1. Step 0 is already in bestDiff, and only a strictly better
    // step replaces it, so a tie keeps the earlier one.
    for (int i = 1; i < 256; i++) {
        const int ft = i < 128 ? i : i - 256;
        const zp_uint32 d = absDiff(getc4spd(best - 48, ft), c4spd);
        if (d < bestDiff) {
            bestDiff = d;
            bestFt = ft;
        }
    }
    if (finetune)
        *finetune = (signed char)bestFt;
    if (relnote)
        *relnote = (signed char)(best - 48);
}

// Returns a 1-based note, the first of 120 whose period is not above the given one, or 0 when the
// given period is below them all.
int XModule::amigaPeriodToNote(unsigned int period)
{
    for (int i = 0; i < 120; i++) {
        // Four times the table period, halved once for each octave.
        const zp_uint32 threshold = ((periods[i % 12] * 16) >> (i / 12)) >> 2;
        if (threshold <= period)
            return i + 1;
    }
    return 0;
}

// Scales by 255/64 and rounds up (261120 is 255 * 65536 / 64): 1 gives 4, 32 gives 128, 64 gives
// 255. Larger input counts as 64.
zp_ubyte XModule::vol64to255(zp_uint32 volume)
{
    if (volume > 64)
        volume = 64;
    return (zp_ubyte)((volume * 261120 + 65535) >> 16);
}

// Rounds down where vol64to255 rounds up, so 0..64 survives the trip there and back: 32 becomes
// 128, and 128 * 64 / 255 is 32 again. The opposite trip loses detail: 127 becomes 31, then 124.
zp_ubyte XModule::vol255to64(zp_uint32 volume)
{
    if (volume > 255)
        volume = 255;
    return (zp_ubyte)(volume * 64 / 255);
}

// The high nibble picks the command, the low one is its value. Slides keep down or left in the
// operand's low nibble and up or right in the high one. Most commands with value 0 leave the slot
// empty; 0xB, 0xC and 0xF are set even then.
void XModule::convertXMVolumeEffects(zp_ubyte volume, zp_ubyte& effect, zp_ubyte& operand)
{
    effect = 0;
    operand = 0;
    const zp_ubyte x = volume & 0x0F;
    // Volumes 0 to 64 fill 0x10 to 0x50; 0x51 to 0x5F match nothing below and leave the slot
    // empty.
    if (volume >= 0x10 && volume <= 0x50) {
        effect = Effects::SetVolume;
        operand = vol64to255(volume - 0x10u);
        return;
    }
    switch (volume >> 4) {
    case 0x6:
        if (x) {
            effect = Effects::VolumeSlide;
            operand = x;
        }
        break;
    case 0x7:
        if (x) {
            effect = Effects::VolumeSlide;
            operand = (zp_ubyte)(x << 4);
        }
        break;
    case 0x8:
        if (x) {
            effect = Effects::FineVolumeSlideDown;
            operand = x;
        }
        break;
    case 0x9:
        if (x) {
            effect = Effects::FineVolumeSlideUp;
            operand = x;
        }
        break;
    case 0xA:
        if (x) {
            effect = Effects::Vibrato;
            operand = (zp_ubyte)(x << 4);
        }
        break;
    case 0xB:
        effect = Effects::Vibrato;
        operand = x;
        break;
    case 0xC:
        effect = Effects::SetPanning;
        // A plain shift would stop at 240, so 15 is mapped to full right; 8 gives the centre, 128.
        operand = x == 15 ? 255 : (zp_ubyte)(x << 4);
        break;
    case 0xD:
        if (x) {
            effect = Effects::PanningSlide;
            operand = x;
        }
        break;
    case 0xE:
        if (x) {
            effect = Effects::PanningSlide;
            operand = (zp_ubyte)(x << 4);
        }
        break;
    case 0xF:
        effect = Effects::TonePortamento;
        operand = (zp_ubyte)(x << 4);
        break;
    default:
        break;
    }
}

void XModule::convertXMCell(const zp_ubyte* xmCell, zp_ubyte* cell)
{
    zp_ubyte note = xmCell[0];
    zp_ubyte eff = xmCell[3];
    zp_ubyte op = xmCell[4];

    bool valid = false;
    for (zp_uint32 i = 0; i < numValidXMEffects; i++)
        if (validXMEffects[i] == eff) {
            valid = true;
            break;
        }
    // The operand has to go as well, or the test for effect 0 below would turn an unknown effect
    // into an arpeggio.
    if (!valid)
        eff = op = 0;

    if (eff == 0x0C || eff == 0x10)
        op = vol64to255(op);
    // Effect 0 means an empty slot internally, so a real arpeggio gets a code of its own.
    if (eff == 0 && op != 0)
        eff = Effects::Arpeggio;
    // The sub-command moves from the operand into the effect number: 0x0E with 0x93 becomes
    // Extended + 9 with operand 3. Effect 0x21 is split the same way.
    if (eff == 0x0E) {
        eff = (zp_ubyte)(Effects::Extended + (op >> 4));
        op &= 0x0F;
    }
    if (eff == 0x21) {
        eff = (zp_ubyte)(Effects::ExtraFineBase + (op >> 4));
        op &= 0x0F;
    }
    if (note == 97)
        note = Notes::KeyOff;

    cell[0] = note;
    cell[1] = xmCell[1];
    convertXMVolumeEffects(xmCell[2], cell[2], cell[3]);
    cell[4] = eff;
    cell[5] = op;
}

namespace {

// As signed values, bytes from 128 up are negative and count as blank, whatever the platform's
// char is.
bool nameIsEmpty(const char* name, int len)
{
    for (int i = len - 1; i >= 0; i--)
        if ((signed char)name[i] > 32)
            return false;
    return true;
}

bool namedField(const char* name, int len)
{
    // The text up to its first zero, with trailing bytes of 32 or less cut.
    int end = 0;
    while (end < len && name[end])
        end++;
    return !nameIsEmpty(name, end);
}

} // namespace

// The reason fills the low four bits and the lost values lie above them: a linear frequency table
// (2) with lost sample names (0x40) gives 0x42.
zp_sint32 XModule::isPTCompatible()
{
    zp_sint32 first = 0;
    ptIncompatibilities(first);
    return first | valuesLostAsMOD();
}

PTCompatibility::Losses XModule::lossesAsMOD()
{
    PTCompatibility::Losses losses;
    zp_sint32 first = 0;
    losses.reasons = ptIncompatibilities(first);
    losses.values = valuesLostAsMOD();
    for (int i = 0; i < 31; i++)
        losses.semitones[i] = semitonesMovedAsMOD(i);
    return losses;
}

zp_sint32 XModule::ptIncompatibilities(zp_sint32& first)
{
    // The scan goes on past a reason, so that every one is found; the first
    // one found stays the answer of isPTCompatible.
    zp_sint32 reasons = 0;
    first = 0;
    auto found = [&](zp_sint32 reason) {
        if (first == 0)
            first = reason;
        reasons |= 1 << reason;
    };

    if (header.freqtab & 1)
        found(2);

    // The range check comes first because note maps hold -1 for no sample.
    auto sampleUsed = [&](int s) {
        if (s < 0 || s >= MAXSAMPLES)
            return false;
        return namedField(smp[s].name, 32) || (smp[s].sample && smp[s].samplen);
    };

    int used = 0;
    const int insnum = header.insnum < MAXINSTRUMENTS ? header.insnum : MAXINSTRUMENTS;
    // Runs from the last instrument down and stops at the first in use, so `used` becomes that
    // index plus one. Index 0 can be left out, since only a result above 31 matters.
    for (int i = insnum - 1; i >= 1 && !used; i--) {
        const TXMInstrument& ins = instr[i];
        bool inUse = namedField(ins.name, 32);
        // The 96 notes a MOD plays: the entries behind them may name
        // anything.
        for (int j = 0; j < 96 && !inUse; j++) {
            const int s = ins.snum[j];
            if (sampleUsed(s)) {
                inUse = true;
                break;
            }
            if (s != -1 && j + 1 < 96 && s != ins.snum[j + 1]) {
                found(4);
                break;
            }
        }
        if (inUse)
            used = i + 1;
    }
    if (used > 31)
        found(1);

    auto envelopeOn = [](const TEnvelope* envs, zp_uint32 count, zp_uword index) {
        return index >= 1 && index <= count && (envs[index - 1].type & 1);
    };
    for (int i = 0; i < MAXSAMPLES; i++) {
        const TXMSample& s = smp[i];
        // MOD files store the length as a 16-bit count of two-byte words; 0x20000 bytes would need
        // 65536 of them.
        if (s.samplen >= 0x20000)
            found(3);
        else if (s.samplen > 0 && (s.is16Bit() || s.loopType() == 2 || s.pan != 128 || s.relnote != 0))
            found(3);
        if (envelopeOn(venvs, numVEnvs, s.venvnum) || envelopeOn(penvs, numPEnvs, s.penvnum))
            found(4);
        else if (s.vibdepth && s.vibrate)
            found(4);
    }

    const int patnum = header.patnum < MAXPATTERNS ? header.patnum : MAXPATTERNS;
    for (int p = 0; p < patnum && !(reasons & (1 << 5)); p++) {
        const TXMPattern& pat = phead[p];
        if (!pat.patdata)
            continue;
        if (pat.rows != 64) {
            found(5);
            break;
        }
        // Cells stored beyond the song's channel count are not judged, but the row stride below
        // still has to use the pattern's own count.
        const int channels = header.channum < pat.channum ? header.channum : pat.channum;
        const zp_uint32 cellSize = pat.getCellSize();
        for (int r = 0; r < pat.rows && !(reasons & (1 << 5)); r++)
            for (int c = 0; c < channels; c++) {
                const zp_ubyte* cell = pat.patdata + ((zp_uint32)r * pat.channum + c) * cellSize;
                // A MOD cell has one effect and three octaves of notes, so slot 0 must be empty
                // and a note must lie in 37 to 72.
                bool fits = !(cell[0] && (cell[0] < 37 || cell[0] > 72)) && !(pat.effnum >= 1 && cell[2]);
                if (pat.effnum >= 2) {
                    const zp_ubyte e = cell[4];
                    fits = fits && (e <= 15 || e == 32 || (e >= 48 && e <= 62));
                }
                if (!fits) {
                    found(5);
                    // Leaves the channel loop only; the row and pattern loops end through their
                    // test of reason bit 5.
                    break;
                }
            }
    }
    return reasons;
}

// Looks for playing habits that depend on ProTracker's instrument swap and sets the flag if one
// turns up; it never clears it. Each channel of each pattern is followed alone, so a run does not
// carry over into the next pattern.
void XModule::postLoadAnalyser()
{
    bool flag = false;
    const int patnum = header.patnum < MAXPATTERNS ? header.patnum : MAXPATTERNS;
    for (int p = 0; p < patnum && !flag; p++) {
        const TXMPattern& pat = phead[p];
        if (!pat.patdata)
            continue;
        const zp_uint32 cellSize = pat.getCellSize();
        for (int c = 0; c < pat.channum && !flag; c++) {
            int lastIns = 0;
            int runIns = -1;      // instrument of the previous instrument-only cell
            int changes = 0;
            bool marked = false;
            for (int r = 0; r < pat.rows; r++) {
                const zp_ubyte* cell = pat.patdata + ((zp_uint32)r * pat.channum + c) * cellSize;
                const int note = cell[0];
                const int ins = cell[1];
                if (ins && !note) {
                    // Counts changes, not cells: lone instruments 1, 2, 3 reach the limit of
                    // three, while 1, 1, 1 counts once. A cell with both note and instrument
                    // starts the count afresh; one without an instrument leaves it as it is.
                    if (runIns < 0 || ins != runIns) {
                        changes++;
                        marked = true;
                    }
                    runIns = ins;
                    if (changes >= 3 && marked)
                        flag = true;
                } else if (!ins) {
                    if (changes >= 3 && marked)
                        flag = true;
                } else if (marked) {
                    changes = 0;
                    runIns = -1;
                    marked = false;
                }
                // The second sign is a note that changes the instrument while slot 0 holds a tone
                // portamento. lastIns is updated only after this test, so it still names the
                // instrument before this row.
                if (lastIns && note && ins && ins != lastIns && pat.effnum >= 1) {
                    const zp_ubyte e = cell[2];
                    if (e == Effects::TonePortamento || e == Effects::TonePortamentoVolumeSlide)
                        flag = true;
                }
                if (ins)
                    lastIns = ins;
            }
        }
    }
    if (flag)
        header.flags |= HeaderFlags::AutoModePTInstrumentSwap;
}
