// Farandole player: the tempo model, the tick engine and the Farandole
// commands.
#include "player/PlayerFAR.h"

#include <cmath>
#include <cstring>

#include "module/XModule.h"

// The tempo table; the song's tempo and effect 0xF index it.
const zp_sint32 PlayerFAR::mTempo[16] = {256, 128, 64, 42, 32, 25, 21, 18, 16, 14, 12, 11, 10, 9, 9, 8};

// Vibrato offsets in frequency units, indexed by depth and then by position in a cycle of 128
// steps. The cast in buildTables cuts towards zero and the sine stays just below 1, so depth 4
// peaks at 3.
zp_sint32 PlayerFAR::SinTable[16][128];
// Indexed by four times the channel volume plus the slide offset, so full volume 15 reads entry
// 60, which is 480.
zp_uword PlayerFAR::VolTab[64];

// Ten octaves of twelve notes, read with note - 1: note 49 gives 235 and note 61, an octave
// higher, gives 471.
const zp_uword PlayerFAR::Freqs[120] = {
    14,   15,   16,   17,   18,   19,    20,    22,    23,    24,    26,    27,
    29,   31,   33,   34,   37,   39,    41,    44,    46,    49,    52,    55,
    58,   62,   66,   70,   74,   78,    83,    88,    93,    99,    105,   111,
    117,  124,  132,  140,  148,  157,   166,   176,   187,   198,   210,   222,
    235,  249,  264,  280,  297,  315,   333,   353,   374,   396,   420,   444,
    471,  499,  529,  560,  594,  630,   667,   707,   749,   793,   840,   890,
    942,  998,  1058, 1120, 1189, 1260,  1335,  1415,  1499,  1587,  1680,  1784,
    1884, 1996, 2122, 2240, 2386, 2520,  2670,  2840,  3009,  3175,  3360,  3568,
    3769, 3993, 4245, 4481, 4801, 5041,  5377,  5680,  6019,  6401,  6721,  7201,
    7609, 8065, 8580, 8962, 9602, 10082, 10899, 11522, 12221, 13009, 13443, 14403};

namespace {

constexpr zp_uint32 DefaultTickRate = 0x20C4A840; // 32 ticks per second
constexpr zp_sint32 MaxFrequency = 34254848;
// Bounds portaAcc, which holds a pitch offset times 256. The largest offset is therefore 4194303,
// which leaves room in 32 bits to add a note frequency.
constexpr zp_sint32 MaxPitchAccumulator = 0x3FFFFFFF;

bool buildTables()
{
    // 6.283, not 2 pi: the table the songs were written against.
    for (int d = 0; d < 16; d++)
        for (int p = 0; p < 128; p++)
            PlayerFAR::SinTable[d][p] = (zp_sint32)(std::sin(p * 6.283 / 128.0) * d);
    for (int i = 0; i < 64; i++)
        PlayerFAR::VolTab[i] = (zp_uword)(i * 8);
    return true;
}

// Filled before main, so the tables can be read before any player exists.
[[maybe_unused]] const bool tablesReady = buildTables();

const zp_ubyte EmptyCell[6] = {0, 0, 0, 0, 0, 0};

} // namespace

PlayerFAR::PlayerFAR(zp_uint32 mixFrequency)
    : PlayerBase(mixFrequency),
      ticksPerRow(3),
      tickCounter(3),
      vibDepth(4),
      oldTempoMode(true),
      tempoIndex(4),
      fineTempo(0),
      currentChannel(0),
      currentPattern(0)
{
    // The channel arrays have no initial values of their own, so this must run before a tick or
    // grabChannelInfo reads them.
    clearChannelState();
    tickSpeed = 4;
    bpm = 80;
    CalcTempo();
    updateAllTimeRecords();
}

PlayerFAR::~PlayerFAR()
{
}

// Zero is the idle state of the effects: a zero speed or count makes tick skip that slide or
// retrigger. Volume and balance are the exceptions, with 15 as full volume and 8 as the middle,
// which becomes panning 8 * 17 = 136.
void PlayerFAR::clearChannelState()
{
    std::memset(pitchOffset, 0, sizeof(pitchOffset));
    std::memset(portaTarget, 0, sizeof(portaTarget));
    std::memset(portaSpeed, 0, sizeof(portaSpeed));
    std::memset(portaAcc, 0, sizeof(portaAcc));
    std::memset(volSlideOffset, 0, sizeof(volSlideOffset));
    std::memset(volSlideTarget, 0, sizeof(volSlideTarget));
    std::memset(volSlideSpeed, 0, sizeof(volSlideSpeed));
    std::memset(volSlideAcc, 0, sizeof(volSlideAcc));
    std::memset(retrigCount, 0, sizeof(retrigCount));
    std::memset(retrigInterval, 0, sizeof(retrigInterval));
    std::memset(retrigCounter, 0, sizeof(retrigCounter));
    std::memset(retrigInstrument, 0, sizeof(retrigInstrument));
    std::memset(retrigVolume, 0, sizeof(retrigVolume));
    std::memset(retrigDelay, 0, sizeof(retrigDelay));
    std::memset(retrigTick, 0, sizeof(retrigTick));
    std::memset(vibOn, 0, sizeof(vibOn));
    std::memset(vibPos, 0, sizeof(vibPos));
    std::memset(vibSpeed, 0, sizeof(vibSpeed));
    std::memset(baseFreq, 0, sizeof(baseFreq));
    std::memset(currentNote, 0, sizeof(currentNote));
    std::memset(currentEffect, 0, sizeof(currentEffect));
    std::memset(currentInstrument, 0, sizeof(currentInstrument));
    for (int c = 0; c < MaxChannels; c++) {
        channelVolume[c] = 15;
        balance[c] = 8;
    }
}

void PlayerFAR::CalcTempo()
{
    // The counter runs from 3 down to 0 and the row is read on the tick that finds 0, so a row
    // lasts four ticks, or an eighth of a second at the default rate.
    ticksPerRow = tickCounter = 3;
    adder = DefaultTickRate;
}

void PlayerFAR::restart(zp_uint32 startPosition, zp_uint32 startRow, bool resetMixer,
                        const zp_ubyte* customPanningTable, bool playOneRow)
{
    PlayerBase::restart(startPosition, startRow, resetMixer, customPanningTable, playOneRow);
    if (!module)
        return;
    vibDepth = 4;
    // 669 songs start in the new tempo mode, others in the old one, until command 0 with parameter
    // 4 or 5 switches it. The mode sets the weight of fineTempo in tempoValue and the divisor in
    // retriggerInterval.
    oldTempoMode = module->type != XModule::ModuleType669;
    // The header's tempo indexes the 16-entry tempo table.
    tempoIndex = module->header.tempo < 16 ? module->header.tempo : 15;
    tickSpeed = module->header.tempo;
    fineTempo = 0;
    std::memset(pitchOffset, 0, sizeof(pitchOffset));
    std::memset(vibOn, 0, sizeof(vibOn));
    std::memset(vibPos, 0, sizeof(vibPos));
    std::memset(vibSpeed, 0, sizeof(vibSpeed));
    std::memset(retrigCount, 0, sizeof(retrigCount));
    for (int c = 0; c < MaxChannels; c++) {
        channelVolume[c] = 15;
        balance[c] = 8;
    }
    CalcTempo();
    updateAllTimeRecords();
}

// clearChannelState would also reset volume and balance, so both are carried across it in local
// copies.
void PlayerFAR::clearEffectMemory()
{
    zp_sint32 volumes[MaxChannels];
    zp_ubyte balances[MaxChannels];
    std::memcpy(volumes, channelVolume, sizeof(volumes));
    std::memcpy(balances, balance, sizeof(balances));
    clearChannelState();
    std::memcpy(channelVolume, volumes, sizeof(volumes));
    std::memcpy(balance, balances, sizeof(balances));
    // The next row comes after a full row's wait, however much of the current one had passed.
    tickCounter = ticksPerRow;
}

// An invalid channel also returns true, with info all zero.
bool PlayerFAR::grabChannelInfo(zp_sint32 channel, TPlayerChannelInfo& info) const
{
    std::memset(&info, 0, sizeof(info));
    if (channel < 0 || channel >= MaxChannels)
        return true;
    info.note = (zp_ubyte)currentNote[channel];
    info.instrument = (zp_ubyte)(currentInstrument[channel] + 1);
    // Volume 14 reports 224, but 15 would reach only 240, so full volume is mapped to 255
    // separately.
    info.volume = channelVolume[channel] == 15 ? 255 : (zp_ubyte)((channelVolume[channel] & 15) * 16);
    info.panning = (zp_ubyte)(balance[channel] * 17);
    info.numEffects = 2;
    info.effects[0] = 0x70;
    info.operands[0] = (zp_ubyte)currentEffect[channel];
    return true;
}

// --- the mixer side -----------------------------------------------------------

void PlayerFAR::SetFreq(zp_sint32 channel, zp_sint32 frequency)
{
    if (frequency < 0)
        frequency = 0;
    // 72704 / 2048 is 35.5. The product needs 64 bits because a 32-bit one overflows above a
    // frequency of 29537, and a long upward bend can go far beyond that before the cap applies.
    const int64_t f = ((int64_t)frequency * 72704) >> 11;
    setFreq(channel, f > MaxFrequency ? MaxFrequency : (zp_sint32)f);
}

// Bypasses VolTab and leaves channelVolume alone, so the next tick that handles the channel puts
// its own volume back.
void PlayerFAR::SetVolume(zp_sint32 channel, zp_sint32 volume)
{
    setChannelVolume(channel, (volume * mainVolume) >> 8);
}

// Maps 0 to 15 onto 0 to 255. The stored balance is not changed, so readRow restores it on the
// next row.
void PlayerFAR::SetBalance(zp_sint32 channel, zp_sint32 value)
{
    setChannelPanning(channel, (value & 255) * 17);
}

void PlayerFAR::setMixerVolume(zp_sint32 channel)
{
    // Slides overshoot their target by up to a step: stay inside the table.
    zp_sint32 index = channelVolume[channel] * 4 + volSlideOffset[channel];
    index = index < 0 ? 0 : (index > 63 ? 63 : index);
    setChannelVolume(channel, (VolTab[index] * mainVolume) >> 8);
}

// Each failure returns before the mixer is touched, so what the channel was playing goes on. A
// cell without an instrument number arrives as -1 and fails the first test.
bool PlayerFAR::startInstrument(zp_sint32 channel, zp_sint32 instrument)
{
    if (instrument < 0 || instrument >= module->header.insnum || instrument >= XModule::MAXINSTRUMENTS)
        return false;
    const zp_sint32 index = module->instr[instrument].snum[0];
    if (index < 0 || index >= XModule::MAXSAMPLES)
        return false;
    const TXMSample& s = module->smp[index];
    if (!s.sample || !s.samplen)
        return false;

    // The mixer's own loop and width bits: the sample's type byte carries
    // other meanings in the same places.
    zp_sint32 flags = s.type & 3;
    if (s.type & 0x10)
        flags |= Sample16Bit;
    const zp_sint32 length = (zp_sint32)(s.samplen > 0x7FFFFFFF ? 0x7FFFFFFF : s.samplen);
    zp_sint32 loopStart = 0, loopEnd = length;
    if (s.type & 3) {
        // The end is summed in 64 bits so that it cannot wrap, then both ends are held inside the
        // sample. With length 1000, start 900 and loop length 200, the end of 1100 becomes 1000
        // and the start stays 900.
        const uint64_t start = s.loopstart, end = (uint64_t)s.loopstart + s.looplen;
        loopEnd = (zp_sint32)(end < (uint64_t)length ? end : (uint64_t)length);
        loopStart = (zp_sint32)(start < (uint64_t)loopEnd ? start : (uint64_t)loopEnd);
    }
    playSample(channel, (zp_sbyte*)s.sample, length, 0, 0, false, loopStart, loopEnd, flags, true);
    return true;
}

// --- tempo ----------------------------------------------------------------------

void PlayerFAR::UpdateTempo(zp_sint32 tempo)
{
    // A fine tempo can take the value to 0 or below: the slowest tempo then.
    if (tempo < 1)
        tempo = 1;
    zp_sint32 b = 1197255 / tempo;
    if (b < 1)
        b = 1;
    zp_sint32 halvings = 0;
    // The divisor is brought below 65536. Tempo 8 gives 149656, which two halvings turn into
    // 37414; ticks then come four times as fast, and ticksPerRow becomes 6. Tempo 32 gives 37414
    // at once and keeps 3.
    while (b >= 65536) {
        b >>= 1;
        halvings++;
    }
    ticksPerRow = (zp_uword)(halvings == 0 ? 3 : (halvings == 1 ? 4 : halvings + 4));
    tickCounter = ticksPerRow;

    // Comes down to 1197255 / b / 250, the ticks due per timer call at 250 calls a second. For
    // tempo 32 that is about 0.128, the fraction DefaultTickRate holds.
    const float ticksPerPacket = 1.0f / (250.0f / (1197255.0f / (float)b));
    zp_uint32 rate = 0xFFFFFFFF;
    // timerHandler runs at most one tick per call, so a faster tempo, such as 256, keeps the
    // largest fraction.
    if (ticksPerPacket <= 1.0f) {
        rate = (zp_uint32)(int64_t)((double)ticksPerPacket * 65536.0 * 65536.0);
        // Exactly one tick per call multiplies out to 2^32, which is 0 in 32 bits and would stop
        // the song.
        if (rate == 0)
            rate = 0xFFFFFFFF;
    }
    adder = rate;
}

zp_sint32 PlayerFAR::tempoValue() const
{
    // With table tempo 32 and fineTempo 3, the old mode gives 35 and the new mode 38.
    return oldTempoMode ? mTempo[tempoIndex] + fineTempo : mTempo[tempoIndex] + 2 * fineTempo;
}

zp_sint32 PlayerFAR::divisorTempo(zp_sint32 parameter) const
{
    // A larger parameter makes a slower slide: tempo 32 gives 32 for parameter 0 or 1 and 128 for
    // 4.
    const zp_sint32 t = (mTempo[tempoIndex] + fineTempo) * (parameter ? parameter : 1);
    return t < 1 ? 1 : t;
}

zp_sint32 PlayerFAR::retriggerInterval(zp_sint32 count) const
{
    // For tempo 32 and three repeats in the old mode this is 32 / 4 / 4 = 2. As tick adds 2 to the
    // counter each time, the sample restarts on each of the next three ticks, four hits in a
    // four-tick row.
    return (mTempo[tempoIndex] + fineTempo) / (count + 1) / (oldTempoMode ? 4 : 2);
}

zp_sint32 PlayerFAR::vibratoOffset(zp_sint32 channel) const
{
    // With vibrato off vibPos is 0, where each depth holds 0, so callers can add this without
    // testing vibOn.
    return SinTable[vibDepth & 15][vibPos[channel] & 127];
}

// --- the tick engine --------------------------------------------------------------

void PlayerFAR::timerHandler(zp_sint32 beatIndex)
{
    PlayerBase::timerHandler(beatIndex);

    if (playerPaused || !module)
        return;
    if (module->type != XModule::ModuleTypeFAR && module->type != XModule::ModuleType669)
        return;
    if (module->header.channum > MaxChannels)
        return;

    setActiveChannels(module->header.channum);

    // bpmCounter is a 32-bit fraction of a tick, and the carry out of the addition is the tick
    // itself. At 0.128 per call that is about every eighth call; an adder of 0 never carries.
    const uint64_t sum = (uint64_t)bpmCounter + adder;
    bpmCounter = (zp_uint32)sum;
    if (!(sum >> 32))
        return;
    tick();
}

// Channels move first and the row is read last, so a slide or vibrato that a row starts takes its
// first step on the next tick.
void PlayerFAR::tick()
{
    const zp_sint32 numChannels = module->header.channum;

    for (zp_sint32 c = 0; c < numChannels; c++) {
        currentChannel = c;
        if (vibOn[c]) {
            vibPos[c] += vibSpeed[c];
            // The position restarts at 0 and drops the remainder: speed 24 visits 0, 24, 48, 72,
            // 96 and 120, a cycle of six ticks.
            if (vibPos[c] > 127)
                vibPos[c] = 0;
            if (portaSpeed[c] == 0)
                SetFreq(c, pitchOffset[c] + baseFreq[c] + vibratoOffset(c));
        }

        bool pitchDone = false;
        if (portaSpeed[c]) {
            const zp_sint32 cur = pitchOffset[c] + baseFreq[c];
            const bool reached = portaSpeed[c] < 0 ? cur <= portaTarget[c] : cur >= portaTarget[c];
            if (!reached) {
                const int64_t acc = (int64_t)portaAcc[c] + portaSpeed[c];
                portaAcc[c] = (zp_sint32)(acc > MaxPitchAccumulator ? MaxPitchAccumulator
                                                                     : (acc < -MaxPitchAccumulator ? -MaxPitchAccumulator : acc));
            } else {
                // The target becomes the new base and the offset goes, so any overshoot disappears
                // and later bends start from the exact note.
                baseFreq[c] = portaTarget[c];
                portaSpeed[c] = portaAcc[c] = portaTarget[c] = pitchOffset[c] = 0;
                SetFreq(c, baseFreq[c] + vibratoOffset(c));
                pitchDone = true;
            }
        }
        if (!pitchDone) {
            // Division treats bends up and down alike: -300 gives -1, where a right shift would
            // give -2.
            pitchOffset[c] = portaAcc[c] / 256;
            SetFreq(c, pitchOffset[c] + vibratoOffset(c) + baseFreq[c]);
        }

        if (volSlideSpeed[c]) {
            const zp_sint32 v = channelVolume[c] * 4 + volSlideOffset[c];
            const bool reached = volSlideSpeed[c] < 0 ? v <= volSlideTarget[c] : v >= volSlideTarget[c];
            if (!reached) {
                volSlideAcc[c] += volSlideSpeed[c];
                volSlideOffset[c] = volSlideAcc[c];
            } else {
                channelVolume[c] = volSlideTarget[c] / 4;
                volSlideAcc[c] = volSlideSpeed[c] = volSlideTarget[c] = volSlideOffset[c] = 0;
            }
        }
        // A slide to silence has target -1 and ends here. One that overshoots below zero on the
        // way to a higher target is muted for this tick and takes the target's volume from the
        // next.
        if (channelVolume[c] * 4 + volSlideOffset[c] < 0) {
            channelVolume[c] = volSlideTarget[c] > 0 ? volSlideTarget[c] / 4 : 0;
            volSlideOffset[c] = volSlideAcc[c] = volSlideSpeed[c] = volSlideTarget[c] = 0;
            setChannelVolume(c, 0);
        } else {
            setMixerVolume(c);
        }

        if (retrigCount[c]) {
            retrigCounter[c] += 2;
            if (retrigCounter[c] >= retrigInterval[c]) {
                // With a delay, the restart happens only on the pass where retrigTick equals it;
                // retrigTick then moves on, so the row gets one restart.
                if (retrigDelay[c] == 0 || retrigDelay[c] == retrigTick[c]) {
                    channelVolume[c] = retrigVolume[c] > 0 ? retrigVolume[c] - 1 : 0;
                    currentInstrument[c] = retrigInstrument[c];
                    startInstrument(c, retrigInstrument[c]);
                    portaAcc[c] = portaTarget[c] = portaSpeed[c] = 0;
                    setMixerVolume(c);
                    retrigCount[c]--;
                    retrigCounter[c] = 0;
                }
                retrigTick[c]++;
            }
        }
    }

    if (tickCounter == 0) {
        // A tempo command in the row reloads tickCounter itself, so its new row length counts from
        // this row on.
        tickCounter = ticksPerRow;
        readRow();
        advanceRow();
    } else {
        tickCounter--;
    }
}

void PlayerFAR::readRow()
{
    const TXMHeader& header = module->header;
    const zp_sint32 ordnum = orderCount();
    const TXMPattern* pattern = nullptr;
    if (poscnt >= 0 && poscnt < ordnum) {
        const TXMPattern* p = &module->phead[header.ord[poscnt]];
        if (p->patdata && rowcnt >= 0 && rowcnt < p->rows)
            pattern = p;
    }
    currentPattern = (poscnt >= 0 && poscnt < ordnum) ? header.ord[poscnt] : 0;

    for (zp_sint32 c = 0; c < header.channum; c++) {
        currentChannel = c;
        // Cells of fewer than six bytes, or channels the pattern lacks, read as empty.
        zp_ubyte cell[6];
        std::memcpy(cell, EmptyCell, sizeof(cell));
        if (pattern && c < pattern->channum) {
            const zp_uint32 size = pattern->getCellSize();
            const zp_ubyte* src = pattern->patdata + ((size_t)rowcnt * pattern->channum + c) * size;
            std::memcpy(cell, src, size < 6 ? size : 6);
        }

        // Byte 0 is the note, byte 1 the instrument counted from 1, the high half of byte 3 the
        // volume counted from 1, and byte 5 the command and its parameter.
        const zp_sint32 note = cell[0];
        const zp_sint32 command = cell[5] >> 4;
        currentNote[c] = note;
        currentEffect[c] = cell[5];
        // A retrigger does not outlive its row; doCommand must set it up again.
        retrigDelay[c] = retrigTick[c] = retrigCount[c] = 0;

        // Notes beyond the frequency table are no notes.
        const bool hasNote = note >= 1 && note <= 120;
        // With command 3 the note is only the target of a slide, so the sounding sample and its
        // pitch are left alone.
        if (hasNote && command != 3) {
            const zp_sint32 instrument = cell[1] - 1;
            baseFreq[c] = Freqs[note - 1];
            SetFreq(c, baseFreq[c]);
            if (startInstrument(c, instrument))
                currentInstrument[c] = instrument;
            portaAcc[c] = portaTarget[c] = portaSpeed[c] = 0;
        }

        setChannelPanning(c, balance[c] * 17);

        // Command 0xA reads this byte as its slide target, so it must not take effect at once.
        // Otherwise 0x80 sets volume 7.
        if (cell[3] != 0 && command != 0xA) {
            volSlideOffset[c] = volSlideTarget[c] = volSlideSpeed[c] = volSlideAcc[c] = 0;
            channelVolume[c] = (cell[3] >> 4) > 0 ? (cell[3] >> 4) - 1 : 0;
            setMixerVolume(c);
        }

        doCommand(c, cell);

        // State 1, from command 6, lasts only while successive rows repeat the command. State 2,
        // from command 9, goes on until command 9 comes with parameter 0.
        if (vibOn[c] == 1 && command != 6)
            vibOn[c] = vibPos[c] = vibSpeed[c] = 0;
    }
    synccnt++;
}

void PlayerFAR::advanceRow()
{
    const TXMHeader& header = module->header;
    const zp_sint32 ordnum = orderCount();
    zp_sint32 rows = 1;
    // A missing pattern counts as one row, which matches the empty cells readRow gives it.
    if (poscnt >= 0 && poscnt < ordnum && module->phead[header.ord[poscnt]].patdata)
        rows = module->phead[header.ord[poscnt]].rows;

    if (rowcnt < rows - 1) {
        rowcnt++;
        return;
    }
    zp_sint32 next = poscnt + 1;
    if (next < 0 || next >= ordnum || header.ord[next] == 0xFF) {
        if (!repeat) {
            halted = true;
            // Without an adder no carry reaches tick again; restart sets the rate anew through
            // CalcTempo.
            adder = 0;
            bpmCounter = 0;
            if (resetOnStopFlag)
                resetChannelsWithoutMuting();
            return;
        }
        next = header.restart < ordnum ? header.restart : 0;
    }
    poscnt = next;
    rowcnt = 0;
    currentPattern = header.ord[poscnt];
}

void PlayerFAR::doCommand(zp_sint32 c, const zp_ubyte* cell)
{
    const zp_sint32 note = cell[0];
    const bool hasNote = note >= 1 && note <= 120;
    const zp_sint32 command = cell[5] >> 4;
    const zp_sint32 x = cell[5] & 15;

    switch (command) {
    case 0x0:
        if (x == 4 || x == 5) {
            oldTempoMode = x == 5;
            UpdateTempo(tempoValue());
        }
        break;
    case 0x1:
    case 0x2: {
        // One unit of x is 1024 / 256 = 4 frequency units. Bends on successive rows add up in
        // portaAcc, and a running slide ends at the pitch it has reached.
        const int64_t acc = (int64_t)portaAcc[c] + (command == 1 ? x * 1024 : -x * 1024);
        portaAcc[c] = (zp_sint32)(acc > MaxPitchAccumulator ? MaxPitchAccumulator
                                                             : (acc < -MaxPitchAccumulator ? -MaxPitchAccumulator : acc));
        pitchOffset[c] = portaAcc[c] / 256;
        portaTarget[c] = portaSpeed[c] = 0;
        SetFreq(c, pitchOffset[c] + baseFreq[c] + vibratoOffset(c));
        break;
    }
    case 0x3:
        if (hasNote) {
            const zp_sint32 target = Freqs[note - 1];
            const zp_sint32 cur = pitchOffset[c] + baseFreq[c];
            zp_sint32 d = divisorTempo(x);
            if (module->type == XModule::ModuleType669)
                d = d / 4 > 0 ? d / 4 : 1;
            const zp_sint32 distance = target > cur ? target - cur : cur - target;
            // From 235 to 471 at tempo 32 with parameter 1, the speed is 236 * 256 / 32 = 1888,
            // times 8 is 15104, or 59 units a tick. Four ticks cover the distance and the fifth
            // finds the target reached.
            const zp_sint32 speed = (zp_sint32)((int64_t)distance * 256 / d);
            portaTarget[c] = target;
            portaSpeed[c] = target < cur ? -speed * 8 : speed * 8;
        }
        break;
    case 0x4:
    case 0xC:
        if (command == 0xC)
            retrigDelay[c] = x;
        if (hasNote && (command == 0xC || x != 0)) {
            // The row's own note is the first hit, so parameter 4 asks for three more and
            // parameter 1 for none.
            retrigCount[c] = command == 0xC ? 14 : x - 1;
            retrigInterval[c] = retriggerInterval(retrigCount[c]);
            retrigInstrument[c] = cell[1] - 1;
            retrigVolume[c] = cell[3] >> 4;
            retrigCounter[c] = 0;
        }
        break;
    case 0x5:
        // All channels share this depth.
        vibDepth = x;
        break;
    case 0x6:
        if (vibOn[c] == 0) {
            vibOn[c] = 1;
            vibPos[c] = 0;
        }
        vibSpeed[c] = x * 6;
        break;
    case 0x7:
        channelVolume[c] = channelVolume[c] + x > 15 ? 15 : channelVolume[c] + x;
        setMixerVolume(c);
        break;
    case 0x8:
        channelVolume[c] = channelVolume[c] - x < 0 ? 0 : channelVolume[c] - x;
        setMixerVolume(c);
        break;
    case 0x9:
        if (x == 0) {
            vibOn[c] = vibPos[c] = vibSpeed[c] = 0;
        } else {
            if (vibOn[c] == 0)
                vibPos[c] = 0;
            vibOn[c] = 2;
            vibSpeed[c] = x * 6;
        }
        break;
    case 0xA: {
        const zp_sint32 target = (cell[3] >> 4) * 4 - 1;
        const zp_sint32 v = channelVolume[c] * 4 + volSlideOffset[c];
        const zp_sint32 distance = target > v ? target - v : v - target;
        // From volume 15 (60) to volume byte 0x80 (target 31) at tempo 32, the speed is 29 * 16 /
        // 32 = 14. Ticks give 46, 32 and 18; the next finds the target passed and sets volume 31 /
        // 4 = 7. A quotient of 0 starts no slide.
        const zp_sint32 speed = distance * 16 / divisorTempo(x);
        volSlideTarget[c] = target;
        volSlideSpeed[c] = target < v ? -speed : speed;
        break;
    }
    case 0xB:
        balance[c] = (zp_ubyte)x;
        setChannelPanning(c, balance[c] * 17);
        break;
    case 0xD:
        if (x == 0) {
            fineTempo = 0;
        } else {
            fineTempo -= x;
            // An offset that would leave no tempo is dropped: table tempo 8 with offset -9 returns
            // to 8.
            if (fineTempo + mTempo[tempoIndex] <= 0)
                fineTempo = 0;
        }
        UpdateTempo(tempoValue());
        break;
    case 0xE:
        if (x == 0) {
            fineTempo = 0;
        } else {
            fineTempo += x;
            if (fineTempo + mTempo[tempoIndex] > 99)
                fineTempo = 100;
        }
        UpdateTempo(tempoValue());
        break;
    case 0xF:
        // x has four bits, so it cannot leave the table. fineTempo is kept and applies to the new
        // entry.
        tempoIndex = x;
        tickSpeed = x;
        UpdateTempo(tempoValue());
        break;
    default:
        break;
    }
}
