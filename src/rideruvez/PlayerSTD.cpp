// Standard player: the clock, the walk through patterns and the order list,
// and the channel records.
#include "PlayerSTD.h"

#include <cstring>
#include <new>

#include "XModule.h"

// lastNumAllocatedChannels starts at -1, which stands for nothing allocated: it differs from any
// real channel count, so the first allocateStructures call builds the arrays.
PlayerSTD::PlayerSTD(zp_uint32 mixFrequency, StatusEventListener* statusListener)
    : PlayerBase(mixFrequency),
      listener(statusListener),
      chninfo(nullptr),
      lastNumAllocatedChannels(-1),
      smpoffs(nullptr),
      attick(nullptr),
      patternIndex(0),
      numEffects(0),
      numModuleChannels(0),
      pbreak(false),
      pbreakPos(0),
      pbreakPriority(0),
      pjump(false),
      pjumpPos(0),
      pjumpRow(0),
      pjumpPriority(0),
      patDelay(false),
      patDelayCount(0),
      haltFlag(false),
      startNextRow(-1),
      modePTInstrument(false),
      modeST3Instrument(false),
      modePTInstrumentSwap(false),
      modePTPatternDelay(false),
      modePTPeriodLimits(false),
      modeFT2(false),
      modeOffsetStopsSample(false)
{
    std::memset(rowHits, 0, sizeof(rowHits));
    tickSpeed = 6;
    bpm = 125;
    ticker = 5;
    options[PlayModeSettings::PlayModeOptionAllow8xx] = true;
    options[PlayModeSettings::PlayModeOptionAllowE8x] = false;
    options[PlayModeSettings::PlayModeOptionPTPitchLimit] = true;
    updateAllTimeRecords();
}

PlayerSTD::~PlayerSTD()
{
    freeMemory();
}

// --- memory -----------------------------------------------------------------

static void freeHistory(PlayerSTD::TPrEnv& env)
{
    // Pointer and count are cleared together, so freeing the same history twice does no harm and a
    // reader checking either one sees it gone.
    delete[] env.history;
    env.history = nullptr;
    env.historyCount = 0;
}

// The channel records own their histories through plain pointers, so those go first, while the
// records can still be reached. Setting the count back to -1 makes the next allocateStructures
// call start afresh.
void PlayerSTD::freeMemory()
{
    if (chninfo) {
        for (zp_sint32 i = 0; i < lastNumAllocatedChannels; i++) {
            freeHistory(chninfo[i].venv);
            freeHistory(chninfo[i].penv);
            freeHistory(chninfo[i].fenv);
            freeHistory(chninfo[i].vibenv);
        }
        delete[] chninfo;
        chninfo = nullptr;
    }
    lastNumAllocatedChannels = -1;
    delete[] smpoffs;
    smpoffs = nullptr;
    delete[] attick;
    attick = nullptr;
}

// Builds the per-channel arrays when the channel count changed, and renews the envelope histories
// on every call. Returns 0, or -7 when memory runs out, in which case nothing stays allocated.
// When only the buffer changed, the channel records keep their contents and just the histories
// start out empty.
zp_sint32 PlayerSTD::allocateStructures()
{
    if (lastNumAllocatedChannels != initialNumChannels) {
        freeMemory();
        zp_sint32 n = initialNumChannels > 0 ? initialNumChannels : 1;
        chninfo = new (std::nothrow) TModuleChannel[n];
        smpoffs = new (std::nothrow) zp_sint32[n];
        attick = new (std::nothrow) zp_ubyte[n];
        if (!chninfo || !smpoffs || !attick) {
            // The records are not zeroed yet and their history pointers hold nothing usable, so
            // the array goes away here and freeMemory finds a null chninfo.
            delete[] chninfo;
            chninfo = nullptr;
            freeMemory();
            return -7;
        }
        // Zeroing also makes the history pointers null, which freeHistory below relies on when it
        // runs on a new record.
        std::memset(chninfo, 0, sizeof(TModuleChannel) * n);
        std::memset(smpoffs, 0, sizeof(zp_sint32) * n);
        std::memset(attick, 0, n);
        lastNumAllocatedChannels = n;
    }

    // One entry for each beat packet of the buffer, so the index timerHandler receives can be used
    // directly as the history index.
    const zp_sint32 count = (zp_sint32)beatPacketsPerBuffer();
    for (zp_sint32 i = 0; i < lastNumAllocatedChannels; i++) {
        TPrEnv* envs[4] = {&chninfo[i].venv, &chninfo[i].penv, &chninfo[i].fenv, &chninfo[i].vibenv};
        for (TPrEnv* env : envs) {
            freeHistory(*env);
            env->history = new (std::nothrow) TPrEnv::THistoryEntry[count];
            if (!env->history) {
                // Failing halfway is fine for freeMemory: each history is either allocated or null
                // at this point.
                freeMemory();
                return -7;
            }
            std::memset(env->history, 0, sizeof(TPrEnv::THistoryEntry) * count);
            env->historyCount = count;
        }
    }
    return 0;
}

// The base class may change the number of packets per buffer, so the count is taken before and
// after. Histories of the old length are replaced only when it differs; an error from the base is
// passed on with the structures left alone.
zp_sint32 PlayerSTD::adjustFrequency(zp_uint32 frequency)
{
    zp_uint32 before = beatPacketsPerBuffer();
    zp_sint32 res = PlayerBase::adjustFrequency(frequency);
    if (res < 0)
        return res;
    if (beatPacketsPerBuffer() != before)
        return allocateStructures();
    return 0;
}

// Works like adjustFrequency: a new buffer length matters here only through the packet count that
// sizes the histories.
zp_sint32 PlayerSTD::setBufferSize(zp_uint32 frames)
{
    zp_uint32 before = beatPacketsPerBuffer();
    zp_sint32 res = PlayerBase::setBufferSize(frames);
    if (res < 0)
        return res;
    if (beatPacketsPerBuffer() != before)
        return allocateStructures();
    return 0;
}

// --- start, restart, reset ----------------------------------------------------

zp_uint32 PlayerSTD::getbpmrate(zp_uint32 beatsPerMinute) const
{
    // The result is the share of a tick that passes in one packet, as a fraction of 2^32. With 125
    // beats and a baseBpm of 125, q is 125 * 125 * 256 / 32000 = 125, and 125 * 4 / 2500 = 0.2
    // gives 858993459, so about one packet in five carries a tick.
    zp_uint32 q = (beatsPerMinute * (zp_uint32)baseBpm * 256u) / 32000u;
    // The constant equals the result for q = 1, so a very low tempo still moves the clock instead
    // of stopping it.
    if (q == 0)
        return 6871947;
    return (zp_uint32)(((uint64_t)q * 4u << 32) / 2500u);
}

// Each loop record is stamped with the current position, so poscnt must already hold its new value
// when this is called. tickhandler compares that stamp to tell whether a loop belongs to the
// position being played.
void PlayerSTD::clearPatternLoops()
{
    zp_sint32 n = module ? module->header.channum : 0;
    if (n > lastNumAllocatedChannels)
        n = lastNumAllocatedChannels;
    for (zp_sint32 i = 0; i < n; i++) {
        TModuleChannel& chn = chninfo[i];
        chn.loopstart = chn.loopCounter = chn.loopTrigger = 0;
        chn.isLooping = false;
        chn.loopOrder = poscnt;
    }
}

// Rebuilds the map of played rows as if the song had been played up to this point, so that a later
// jump back to an earlier row counts as a repeat. Position 2, row 3 fills 64 bytes for positions 0
// and 1, then sets rows 0 to 2 of position 2; row 3 itself stays unplayed. A negative position
// just clears the map.
void PlayerSTD::markRowsBefore(zp_sint32 position, zp_sint32 row)
{
    std::memset(rowHits, 0, sizeof(rowHits));
    if (position < 0)
        return;
    if (position > 256)
        position = 256;
    std::memset(rowHits, 0xFF, (size_t)position * 256 / 8);
    if (position < 256)
        for (zp_sint32 r = 0; r < row && r < 256; r++)
            setRowHit(position, r);
}

// One bit per row, 256 rows to a position: position 1, row 10 is bit 266, found in byte 33 as bit
// 2. Both numbers are masked to 0 to 255, so larger ones wrap round instead of reading outside the
// map.
bool PlayerSTD::isRowHit(zp_sint32 position, zp_sint32 row) const
{
    zp_uint32 bit = ((zp_uint32)position & 0xFF) * 256 + ((zp_uint32)row & 0xFF);
    return (rowHits[bit >> 3] >> (bit & 7)) & 1;
}

void PlayerSTD::setRowHit(zp_sint32 position, zp_sint32 row)
{
    zp_uint32 bit = ((zp_uint32)position & 0xFF) * 256 + ((zp_uint32)row & 0xFF);
    rowHits[bit >> 3] |= (zp_ubyte)(1 << (bit & 7));
}

// Does nothing until a module is set and the structures are allocated. The order matters: reset
// wipes the channel records, so volume and panning are filled in after it, and the row map is
// rebuilt last from the start point.
void PlayerSTD::restart(zp_uint32 startPosition, zp_uint32 startRow, bool resetMixer,
                        const zp_ubyte* customPanningTable, bool playOneRow)
{
    if (!chninfo || !module)
        return;

    const TXMHeader& header = module->header;
    tickSpeed = header.tempo;
    bpm = header.bpm;
    ticker = 0;

    PlayerBase::restart(startPosition, startRow, resetMixer, customPanningTable, playOneRow);

    adder = getbpmrate((zp_uint32)bpm);

    startNextRow = -1;
    patternIndex = numEffects = numModuleChannels = 0;
    patDelay = false;
    patDelayCount = 0;
    haltFlag = false;

    reset();

    for (zp_sint32 i = 0; i < lastNumAllocatedChannels; i++)
        chninfo[i].chnVol = 255;

    // A caller's table replaces the module's panning for all channels; the loop stops at the
    // smallest of the module's channels, the allocated records and 256.
    const zp_ubyte* panning = customPanningTable ? customPanningTable : header.pan;
    for (zp_sint32 i = 0; i < header.channum && i < lastNumAllocatedChannels && i < 256; i++)
        chninfo[i].pan = panning[i];

    markRowsBefore((zp_sint32)startPosition, (zp_sint32)startRow);
}

void PlayerSTD::reset()
{
    if (!chninfo)
        return;
    for (zp_sint32 i = 0; i < lastNumAllocatedChannels; i++) {
        TModuleChannel& chn = chninfo[i];
        TPrEnv* envs[4] = {&chn.venv, &chn.penv, &chn.fenv, &chn.vibenv};
        TPrEnv kept[4];
        for (int k = 0; k < 4; k++) {
            // The records are wiped as a whole, so the history pointers are set aside first and
            // put back afterwards; without this the buffers would leak and the displays would lose
            // their data.
            kept[k] = *envs[k];
            if (kept[k].history)
                std::memset(kept[k].history, 0, sizeof(TPrEnv::THistoryEntry) * kept[k].historyCount);
        }
        std::memset(&chn, 0, sizeof(chn));
        for (int k = 0; k < 4; k++) {
            envs[k]->history = kept[k].history;
            envs[k]->historyCount = kept[k].historyCount;
        }
    }
    clearPatternLoops();
}

void PlayerSTD::resetAllSpeed()
{
    if (!module)
        return;
    tickSpeed = module->header.tempo;
    bpm = module->header.bpm;
    ticker = 0;
    // The adder is derived from bpm and must be recomputed with it, or the clock would keep
    // running at the old tempo.
    adder = getbpmrate((zp_uint32)bpm);
}

// Drops pattern loops, a pending delay, a pending start row and a requested stop, and lets the
// current row begin again at tick 0. The rest of each channel record is left as it is.
void PlayerSTD::clearEffectMemory()
{
    if (!module || !chninfo)
        return;
    ticker = 0;
    clearPatternLoops();
    startNextRow = -1;
    patDelay = false;
    patDelayCount = 0;
    haltFlag = false;
    // The current row is left unmarked, so playing it again does not count as a repeat and end the
    // song.
    markRowsBefore(poscnt, rowcnt);
}

// --- the clock ----------------------------------------------------------------

void PlayerSTD::updatePlayModeFlags()
{
    // tickhandler calls this on every tick, so a change of playMode takes hold at the next tick.
    // The explicit modes ignore the module's flags; automatic mode derives each switch from them.
    // The caller must have checked that module is set.
    const zp_uint32 flags = module->header.flags;
    switch (playMode) {
    case PlayModeSettings::PlayModeProTracker2:
        modePTInstrument = true;
        modeST3Instrument = false;
        modePTInstrumentSwap = true;
        modePTPatternDelay = true;
        modePTPeriodLimits = true;
        modeFT2 = false;
        modeOffsetStopsSample = false;
        break;
    case PlayModeSettings::PlayModeProTracker3:
        modePTInstrument = true;
        modeST3Instrument = false;
        modePTInstrumentSwap = false;
        modePTPatternDelay = true;
        modePTPeriodLimits = true;
        modeFT2 = false;
        modeOffsetStopsSample = true;
        break;
    case PlayModeSettings::PlayModeScreamTracker3:
        modePTInstrument = false;
        modeST3Instrument = true;
        modePTInstrumentSwap = false;
        modePTPatternDelay = false;
        modePTPeriodLimits = false;
        modeFT2 = false;
        modeOffsetStopsSample = false;
        break;
    case PlayModeSettings::PlayModeFastTracker2:
        modePTInstrument = false;
        modeST3Instrument = false;
        modePTInstrumentSwap = false;
        modePTPatternDelay = false;
        modePTPeriodLimits = false;
        modeFT2 = true;
        modeOffsetStopsSample = true;
        break;
    case PlayModeSettings::PlayModeAuto:
    default:
        modePTInstrument = (flags & 0x200) != 0;
        modeST3Instrument = (flags & 0x400) != 0;
        modePTInstrumentSwap = (flags & 0x800) != 0;
        // Needs exactly four channels as well as the flag: a six-channel module with 0x200 gets
        // the instrument and period rules but not this one.
        modePTPatternDelay = (flags & 0x200) != 0 && module->header.channum == 4;
        modePTPeriodLimits = (flags & 0x200) != 0;
        modeFT2 = (flags & 0x10) != 0;
        modeOffsetStopsSample = (flags & 0x10) != 0;
        break;
    }
}

// Runs once per beat packet and gives at most one player tick, which happens when adding adder to
// bpmCounter carries out of 32 bits. While paused, or without a module or channel records, neither
// the clock nor the histories move.
void PlayerSTD::timerHandler(zp_sint32 beatIndex)
{
    PlayerBase::timerHandler(beatIndex);

    if (playerPaused || !module || !chninfo)
        return;

    if (listener)
        listener->timerTickStarted(*this, *module);

    const uint64_t sum = (uint64_t)bpmCounter + adder;
    // Stored before the tick runs, because tickhandler may halt or finish a single row and set the
    // counter to zero; storing it later would undo that.
    bpmCounter = (zp_uint32)sum;
    if (sum >> 32) {
        setActiveChannels((zp_uint32)initialNumChannels);
        if (listener)
            listener->playerTickStarted(*this, *module);
        tickhandler();
        if (listener)
            listener->playerTickEnded(*this, *module);
    }

    // Modules with this flag get this update on each packet, whether or not a tick fell on it, so
    // its pace does not follow the tempo.
    if (module->header.flags & 0x100)
        updateBPMIndependent();

    // Envelope positions of this packet, for the envelope displays.
    for (zp_sint32 i = 0; i < lastNumAllocatedChannels; i++) {
        TPrEnv* envs[2] = {&chninfo[i].venv, &chninfo[i].penv};
        for (TPrEnv* env : envs) {
            if (beatIndex < 0 || beatIndex >= env->historyCount)
                continue;
            TPrEnv::THistoryEntry& entry = env->history[beatIndex];
            const TEnvelope* e = env->envstruc;
            // A position is recorded only for an envelope with bit 0 of its type set and a step
            // still short of its last point. Otherwise the entry gets a null envelope, which
            // getEnvelopeHistory reports as false.
            if (e && (e->type & 1) && e->num >= 1 && env->step < e->env[e->num - 1][0]) {
                entry.position = (zp_uword)env->step;
                entry.envelope = e;
            } else {
                entry.position = 0;
                entry.envelope = nullptr;
            }
        }
    }

    if (listener)
        listener->timerTickEnded(*this, *module);
}

// With adder at zero the sum in timerHandler can no longer carry, so ticks stop while packets go
// on arriving, until a new rate is set.
void PlayerSTD::halt()
{
    halted = true;
    adder = 0;
    bpmCounter = 0;
    if (resetOnStopFlag)
        resetChannelsWithoutMuting();
}

void PlayerSTD::notifyPatternEnd(zp_sint32& position)
{
    if (listener)
        listener->patternEndReached(*this, *module, position);
}

// Moves to another order position. Staying on the same one returns early and keeps its pattern
// loops. A position outside the order list goes to the module's restart position, or to 0 if that
// lies outside too: with 10 orders, position 10 and restart 3 lead to 3, restart 12 leads to 0.
void PlayerSTD::setNewPosition(zp_sint32 position)
{
    // The notice comes first, so the tests below work on whatever value position has after the
    // listener was called.
    notifyPatternEnd(position);
    if (position == poscnt)
        return;
    const zp_sint32 ordnum = orderCount();
    if (position < 0 || position >= ordnum) {
        position = module->header.restart;
        if (position >= ordnum)
            position = 0;
    }
    const zp_sint32 old = poscnt;
    poscnt = position;
    // Has to follow the change of poscnt, since the loop records are stamped with it.
    clearPatternLoops();
    lastUnvisitedPosition = old;
}

// While a pattern delay is active, patDelayCount replaces the speed, so it must hold the length of
// the whole row in ticks, not an extra amount or a number of rows.
zp_sint32 PlayerSTD::rowTicks() const
{
    return patDelay ? patDelayCount : tickSpeed;
}

// Ticks count from 0, so a row at speed 6 ends with tick 5.
zp_sint32 PlayerSTD::lastTickOfRow() const
{
    return rowTicks() - 1;
}

static zp_sint32 orderPattern(const XModule* module, zp_sint32 position)
{
    return (position >= 0 && position < 256) ? module->header.ord[position] : 0;
}

// An invalid pattern has zero rows, which makes tickhandler treat any row in it as past the end
// and move on.
static zp_sint32 patternRows(const XModule* module, zp_sint32 pattern)
{
    return (pattern >= 0 && pattern < XModule::MAXPATTERNS) ? module->phead[pattern].rows : 0;
}

// Plays one tick: picks the pattern, prepares the row on tick 0, reads notes that are due, runs
// the effects, then moves to the next row once the ticks are used up. The closing update is
// skipped when playback halts early, when haltFlag is set, or after the last tick of a single row.
void PlayerSTD::tickhandler()
{
    const TXMHeader& header = module->header;
    const zp_sint32 headerChannels = header.channum < initialNumChannels ? header.channum : initialNumChannels;

    if (idle) {
        numModuleChannels = headerChannels;
        update();
        return;
    }

    updatePlayModeFlags();

    // A patternIndexToPlay of -1 means the song is followed through the order list; any other
    // value repeats or plays just that pattern.
    if (patternIndexToPlay == -1) {
        if (poscnt < 0 || poscnt >= orderCount()) {
            halt();
            return;
        }
        patternIndex = header.ord[poscnt];
    } else {
        patternIndex = patternIndexToPlay;
    }
    if (patternIndex < 0 || patternIndex >= XModule::MAXPATTERNS || !module->phead[patternIndex].patdata ||
        module->phead[patternIndex].rows == 0) {
        halt();
        return;
    }

    const TXMPattern* pattern = &module->phead[patternIndex];
    bool rowEnded = false;
    bool playRow = true;
    // The unsigned comparison also catches a negative row. A single pattern starts again at row 0;
    // in a song nothing is played and the code at the end moves to the next position.
    if ((zp_uint32)rowcnt >= pattern->rows) {
        ticker = 0;
        if (patternIndexToPlay != -1) {
            rowcnt = 0;
        } else {
            playRow = false;
            rowEnded = true;
        }
    }

    if (playRow) {
        numEffects = pattern->effnum < (zp_sint32)MaxEffects ? (zp_sint32)pattern->effnum : (zp_sint32)MaxEffects;
        numModuleChannels = pattern->channum < headerChannels ? pattern->channum : headerChannels;
        // A cell is two bytes followed by one effect and operand pair per effect: with two effects
        // it takes 6 bytes, so row 3 of a four-channel pattern starts at byte 72. The size uses
        // the pattern's own effect count, not the capped numEffects, or every later cell would be
        // misplaced.
        const zp_uint32 cellSize = 2u * (pattern->effnum + 1u);
        const zp_ubyte* rowData = pattern->patdata + (size_t)rowcnt * pattern->channum * cellSize;

        if (ticker == 0) {
            // Without repeat, reaching a row already played ends the song. Pattern loops replay
            // rows on purpose, so a loop running at this position is exempt.
            if (isRowHit(poscnt, rowcnt) && !repeat) {
                bool inLoop = false;
                for (zp_sint32 c = 0; c < numModuleChannels; c++)
                    if (chninfo[c].isLooping && chninfo[c].loopOrder == poscnt)
                        inLoop = true;
                if (!inLoop) {
                    halt();
                    return;
                }
            } else {
                setRowHit(poscnt, rowcnt);
            }

            pbreak = pjump = false;
            pbreakPos = pjumpPos = pjumpRow = 0;
            pbreakPriority = pjumpPriority = 0;

            if (!modePTPatternDelay)
                for (zp_sint32 c = 0; c < numModuleChannels; c++)
                    smpoffs[c] = 0;
            // Zero means the note is read on tick 0; only a note delay found in the scan below
            // changes that.
            std::memset(attick, 0, lastNumAllocatedChannels);

            // Scans the whole row before any note is read, because note reading depends on the
            // delays and on the speed. A speed set in any channel thus counts for this row
            // already, and the last one found wins.
            for (zp_sint32 c = 0; c < numModuleChannels; c++) {
                TModuleChannel& chn = chninfo[c];
                chn.flags = 0;
                std::memset(chn.eff, 0, sizeof(chn.eff));
                std::memset(chn.eop, 0, sizeof(chn.eop));
                const zp_ubyte* cell = rowData + c * cellSize;
                for (zp_sint32 s = 0; s < numEffects; s++) {
                    const zp_ubyte effect = cell[2 + s * 2];
                    const zp_ubyte operand = cell[3 + s * 2];
                    switch (effect) {
                    case Effects::Vibrato:
                    case Effects::VibratoVolumeSlide:
                    case Effects::Arpeggio:
                    case Effects::FineVibrato:
                    case Effects::OktalyzerArpeggio1:
                    case Effects::OktalyzerArpeggio2:
                    case Effects::OktalyzerArpeggio3:
                        chn.flags |= ChannelTickSetsFrequency;
                        break;
                    case Effects::Tremolo:
                    case Effects::Tremor:
                        chn.flags |= ChannelTickSetsVolume;
                        break;
                    case Effects::NoteDelay:
                        attick[c] = operand;
                        break;
                    case Effects::SetSpeedOrBPM:
                        // Only 1 to 31 are taken as a speed here; 0 and values from 32 up leave
                        // tickSpeed alone.
                        if (operand >= 1 && operand <= 31)
                            tickSpeed = operand;
                        break;
                    case Effects::SetTicksPerRow:
                        if (operand)
                            tickSpeed = operand;
                        break;
                    default:
                        break;
                    }
                }
            }
        }

        // Note reading, at each channel's delay tick.
        for (zp_sint32 c = 0; c < numModuleChannels; c++)
            if (attick[c] == ticker && attick[c] < tickSpeed)
                readRow(c, &chninfo[c], rowData + c * cellSize);

        doTickeffects();

        ticker++;
        if (ticker >= rowTicks()) {
            // Cleared only after rowTicks has used it, so that the delay holds for exactly one
            // row.
            patDelay = false;
            ticker = 0;
            if (playOneRowOnly) {
                // Stops the clock after the single row; the return leaves rowcnt on the row just
                // played.
                bpmCounter = 0;
                adder = 0;
                return;
            }

            if (patternIndexToPlay == -1) {
                // When a row holds both a break and a jump, the jump decides the position, and the
                // row comes from the one with the higher priority, the jump winning a tie. Rows
                // are set one too low because of the increment further down: a break to row 16
                // stores 15.
                if (pbreak) {
                    if (!pjump || pjumpPriority > pbreakPriority)
                        setNewPosition(poscnt < orderCount() - 1 ? poscnt + 1 : header.restart);
                    rowcnt = pbreakPos - 1;
                    startNextRow = -1;
                }
                if (pjump) {
                    if (!(pbreak && pbreakPriority > pjumpPriority))
                        rowcnt = pjumpRow - 1;
                    setNewPosition(pjumpPos);
                    startNextRow = -1;
                }
                // Refreshed so that the row is checked against the new pattern's length: a break
                // to row 40 of a 32-row pattern moves on to the following position.
                patternIndex = orderPattern(module, poscnt);
            } else if (pjump || pbreak) {
                // While a single pattern plays, any break or jump just sends it back to its first
                // row.
                startNextRow = -1;
                rowcnt = -1;
                notifyPatternEnd(poscnt);
            }

            for (zp_sint32 c = 0; c < numModuleChannels; c++) {
                TModuleChannel& chn = chninfo[c];
                // Runs after breaks and jumps, so a loop overrides the row they chose. A move to
                // another position has already cleared the triggers. If several channels loop, the
                // highest one sets the row.
                if (chn.loopTrigger) {
                    chn.isLooping = true;
                    rowcnt = chn.loopstart - 1;
                    chn.loopTrigger = 0;
                }
            }

            rowcnt++;
            rowEnded = true;
        }
    }

    if (rowEnded) {
        synccnt++;
        if (rowcnt < 0 || rowcnt >= patternRows(module, patternIndex)) {
            // startNextRow is the row to enter the next pattern at, used once and then dropped; -1
            // means the top.
            if (startNextRow != -1) {
                rowcnt = startNextRow;
                startNextRow = -1;
            } else {
                rowcnt = 0;
            }
            if (patternIndexToPlay == -1) {
                // Past the last order this leads to the restart position; a song without repeat
                // then halts on the next tick, when the row there is found already played.
                setNewPosition(poscnt + 1);
            } else if (!repeat) {
                halt();
            } else {
                rowcnt = 0;
                clearPatternLoops();
                notifyPatternEnd(poscnt);
            }
        }
    }

    // A stop requested during the tick waits until here, so all channels have had their effects
    // first.
    if (haltFlag)
        halt();
    else
        update();
}

// Channels are walked in order and their effects from first to last, so where two effects set the
// same player-wide value the later channel wins.
void PlayerSTD::doTickeffects()
{
    for (zp_sint32 c = 0; c < numModuleChannels; c++)
        for (zp_sint32 s = 0; s < numEffects; s++)
            doTickEffect(c, &chninfo[c], s);
}

// --- channel queries --------------------------------------------------------

bool PlayerSTD::grabChannelInfo(zp_sint32 channel, TPlayerChannelInfo& info) const
{
    std::memset(&info, 0, sizeof(info));
    if (!chninfo || channel < 0 || channel >= lastNumAllocatedChannels)
        return true;
    const TModuleChannel& chn = chninfo[channel];
    info.note = (zp_ubyte)chn.cellNote;
    info.instrument = (zp_ubyte)chn.ins;
    info.volume = (zp_ubyte)chn.vol;
    info.panning = (zp_ubyte)chn.pan;
    info.numEffects = (zp_ubyte)numEffects;
    for (int i = 0; i < MaxEffects; i++) {
        info.effects[i] = chn.eff[i];
        info.operands[i] = chn.eop[i];
    }
    return true;
}

void PlayerSTD::setPanning(zp_ubyte channel, zp_ubyte panning)
{
    if (chninfo && channel < lastNumAllocatedChannels)
        chninfo[channel].pan = panning;
}

void PlayerSTD::setChannelPreview(zp_sint32 channel)
{
    // The mark is short-lived: tick 0 of the next row clears the flags of each channel the pattern
    // uses.
    if (chninfo && channel >= 0 && channel < lastNumAllocatedChannels)
        chninfo[channel].flags |= ChannelPreview;
}

bool PlayerSTD::getEnvelopeHistory(zp_sint32 channel, EnvelopeKinds kind, zp_uint32 beatIndex,
                                   zp_uword& position, const TEnvelope*& envelope) const
{
    position = 0;
    envelope = nullptr;
    if (!chninfo || channel < 0 || channel >= lastNumAllocatedChannels)
        return false;
    const TModuleChannel& chn = chninfo[channel];
    const TPrEnv* envs[4] = {&chn.venv, &chn.penv, &chn.fenv, &chn.vibenv};
    // The mask keeps any kind inside the four-entry array.
    const TPrEnv* env = envs[kind & 3];
    if (!env->history || beatIndex >= (zp_uint32)env->historyCount)
        return false;
    position = env->history[beatIndex].position;
    envelope = env->history[beatIndex].envelope;
    return envelope != nullptr;
}
