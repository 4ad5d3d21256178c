// What the standard and the Impulse-style player share: the clock, the walk
// through the song, the effects on the song, period limits and samples.
#include "player/PlayerSTDBase.h"

#include <cstring>

#include "module/Effects.h"
#include "player/PlayerIT.h"
#include "player/PlayerSTD.h"
#include "module/XModule.h"

// Walks the song one tick at a time for both players, which it reaches through player() without
// virtual calls for the steps that differ. tickhandler() picks the pattern, scans the row's cells
// at tick 0, lets the player read notes and run tick effects, and moves on when the row's ticks
// are used up. Effects on the song go through doSongEffect(), which mostly stores requests in
// shared fields that the end of the row or tick carries out. A map of played rows, keys for rows
// inside ModPlug loops and a kept copy of the loop state tell when the song has ended or repeats
// without end.
template <class Player>
PlayerSTDBase<Player>::PlayerSTDBase(zp_uint32 mixFrequency)
    : PlayerBase(mixFrequency),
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
      loopRowsKept(0),
      modePTInstrument(false),
      modeST3Instrument(false),
      modePTInstrumentSwap(false),
      modePTPatternDelay(false),
      modePTPeriodLimits(false),
      modeFT2(false),
      modeOffsetStopsSample(false),
      keptWalk(),
      walkSteps(0),
      walkPower(1),
      walkKept(false),
      endless(false)
{
    std::memset(rowHits, 0, sizeof(rowHits));
    std::memset(loopRowKeys, 0, sizeof(loopRowKeys));
    tickSpeed = 6;
    bpm = 125;
    ticker = 5;
    options[PlayModeSettings::PlayModeOptionAllow8xx] = true;
    options[PlayModeSettings::PlayModeOptionAllowE8x] = false;
    options[PlayModeSettings::PlayModeOptionPTPitchLimit] = true;
    updateAllTimeRecords();
}

// --- speed, restart ----------------------------------------------------------

template <class Player>
zp_uint32 PlayerSTDBase<Player>::getbpmrate(zp_uint32 beatsPerMinute) const
{
    // The rate is the share of the 32-bit counter added per beat packet. With bpm and baseBpm both
    // 125, q is 125 and the result is 500/2500 of the range, 858993459, or a tick about every
    // fifth packet. The value for q = 0 is the rate of q = 1, so a very low tempo still moves.
    const zp_uint32 q = (beatsPerMinute * (zp_uint32)baseBpm * 256u) / 32000u;
    if (q == 0)
        return 6871947;
    return (zp_uint32)(((uint64_t)q * 4u << 32) / 2500u);
}

// A straight line from (x0, y0) to (x1, y1): x = 5 between 0 and 10, with y from 0 to 64, gives
// 32. Equal x values return y0 instead of dividing by zero, and the product is taken in 64 bits so
// that it cannot overflow before the division.
template <class Player>
zp_sint32 PlayerSTDBase<Player>::interpolate(zp_sint32 x, zp_sint32 x0, zp_sint32 x1, zp_sint32 y0, zp_sint32 y1)
{
    if (x0 == x1)
        return y0;
    return y0 + (zp_sint32)((int64_t)(y1 - y0) * (x - x0) / (x1 - x0));
}

template <class Player>
void PlayerSTDBase<Player>::resetAllSpeed()
{
    if (!module)
        return;
    tickSpeed = module->header.tempo;
    bpm = module->header.bpm;
    ticker = 0;
    adder = getbpmrate((zp_uint32)bpm);
}

// Needs a module; the caller checks that. The adder is worked out after the base class restart,
// from the bpm in force then. The channel records are left to the player's own reset().
template <class Player>
void PlayerSTDBase<Player>::restartWalk(zp_uint32 startPosition, zp_uint32 startRow, bool resetMixer,
                                         const zp_ubyte* customPanningTable, bool playOneRow)
{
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
    // Rows ahead of the start count as played, so a song started in the middle ends when it jumps
    // back there instead of playing its beginning.
    markRowsBefore((zp_sint32)startPosition, (zp_sint32)startRow);
    forgetWalk();
}

// Clears the ticker, the pattern loops and any pending delay, halt or start row; the other channel
// fields stay as they are. The played rows are marked anew from the current place, so that rows
// after it do not end the song.
template <class Player>
void PlayerSTDBase<Player>::clearEffectMemory()
{
    if (!module || !player().chninfo)
        return;
    ticker = 0;
    clearPatternLoops();
    startNextRow = -1;
    patDelay = false;
    patDelayCount = 0;
    haltFlag = false;
    markRowsBefore(poscnt, rowcnt);
    forgetWalk();
}

template <class Player>
void PlayerSTDBase<Player>::clearPatternLoops()
{
    const zp_sint32 n = player().loopChannels();
    for (zp_sint32 i = 0; i < n; i++) {
        auto& chn = player().chninfo[i];
        chn.loopstart = chn.loopCounter = chn.loopTrigger = 0;
        chn.isLooping = false;
        chn.loopOrder = poscnt;
    }
}

// A non-zero loopCounter means a loop in progress. The channel itself is left out, since its own
// loop end may go on counting.
template <class Player>
bool PlayerSTDBase<Player>::otherLoopRuns(zp_sint32 channel) const
{
    for (zp_sint32 c = 0; c < numModuleChannels; c++)
        if (c != channel && player().chninfo[c].loopCounter != 0)
            return true;
    return false;
}

// Call it after poscnt has changed, because loopOrder takes the new value. Impulse and ModPlug
// Tracker loops keep their start row and count into the next order; a ModPlug jump drops the count
// but keeps the start. In the other modes nothing survives a change of order.
template <class Player>
void PlayerSTDBase<Player>::keepOrClearPatternLoops(bool jumped)
{
    const bool mpt = modPlugLoops();
    if (!impulseTrackerLoops() && !mpt) {
        clearPatternLoops();
        return;
    }
    const zp_sint32 n = player().loopChannels();
    for (zp_sint32 i = 0; i < n; i++) {
        auto& chn = player().chninfo[i];
        chn.loopTrigger = 0;
        chn.isLooping = false;
        chn.loopOrder = poscnt;
        if (mpt && jumped)
            chn.loopCounter = 0;
    }
}

// --- rows played ----------------------------------------------------------------

template <class Player>
void PlayerSTDBase<Player>::forgetWalk()
{
    // keptWalk keeps its old contents; walkKept alone says whether they count.
    walkKept = false;
    walkSteps = 0;
    walkPower = 1;
    endless = false;
}

// Compares all that decides where the walk goes from a row: place, pending start row and the loop
// fields of each channel. If they are equal, the song will take the same path again.
template <class Player>
bool PlayerSTDBase<Player>::sameWalkAsKept() const
{
    const WalkState& k = keptWalk;
    if (k.position != poscnt || k.row != rowcnt || k.startNextRow != startNextRow ||
        k.channels != player().loopChannels())
        return false;
    for (zp_sint32 c = 0; c < k.channels; c++) {
        const auto& chn = player().chninfo[c];
        const LoopState& l = k.loops[c];
        if (l.start != chn.loopstart || l.counter != chn.loopCounter || l.trigger != chn.loopTrigger ||
            l.order != chn.loopOrder || l.running != chn.isLooping)
            return false;
    }
    return true;
}

// Brent's cycle search: the state is kept at calls 1, 2, 4, 8 and so on, and each call is compared
// with the last one kept. Once the gap is as long as the cycle, the kept state comes round again
// and `endless` is set. Nested loops that do end never match. The cost is one comparison a row and
// one stored state, however long the song.
template <class Player>
void PlayerSTDBase<Player>::watchRepeatedRow()
{
    if (walkKept && sameWalkAsKept()) {
        endless = true;
        return;
    }
    if (walkKept && ++walkSteps < walkPower)
        return;
    walkPower = walkKept ? walkPower * 2 : 1;
    walkSteps = 0;
    walkKept = true;
    WalkState& k = keptWalk;
    k.position = poscnt;
    k.row = rowcnt;
    k.startNextRow = startNextRow;
    k.channels = player().loopChannels();
    if (k.channels > XModule::MAXCHANNELS)
        k.channels = XModule::MAXCHANNELS;
    for (zp_sint32 c = 0; c < k.channels; c++) {
        const auto& chn = player().chninfo[c];
        k.loops[c] = {chn.loopstart, chn.loopCounter, chn.loopTrigger, chn.loopOrder, chn.isLooping};
    }
}

// A position has 256 bits, so position 3 fills the first 96 bytes and then the rows of order 3 one
// by one. A negative position leaves the map empty, and one above 256 is held to the 256 orders
// that the map covers.
template <class Player>
void PlayerSTDBase<Player>::markRowsBefore(zp_sint32 position, zp_sint32 row)
{
    std::memset(rowHits, 0, sizeof(rowHits));
    if (loopRowsKept) {
        // The key table is cleared only when it holds something.
        std::memset(loopRowKeys, 0, sizeof(loopRowKeys));
        loopRowsKept = 0;
    }
    if (position < 0)
        return;
    if (position > 256)
        position = 256;
    std::memset(rowHits, 0xFF, (size_t)position * 256 / 8);
    if (position < 256)
        for (zp_sint32 r = 0; r < row && r < 256; r++)
            setRowHit(position, r);
}

// Order and row are each taken modulo 256. Order 2, row 5 is bit 517, which is bit 5 of byte 64.
template <class Player>
bool PlayerSTDBase<Player>::isRowHit(zp_sint32 position, zp_sint32 row) const
{
    const zp_uint32 bit = ((zp_uint32)position & 0xFF) * 256 + ((zp_uint32)row & 0xFF);
    return (rowHits[bit >> 3] >> (bit & 7)) & 1;
}

template <class Player>
void PlayerSTDBase<Player>::setRowHit(zp_sint32 position, zp_sint32 row)
{
    const zp_uint32 bit = ((zp_uint32)position & 0xFF) * 256 + ((zp_uint32)row & 0xFF);
    rowHits[bit >> 3] |= (zp_ubyte)(1 << (bit & 7));
}

// Returns 1 for a row already played in the same loop state, 0 for a new one, which it records,
// and -1 when the table takes no more. Without a running loop the row map answers. With one, the
// counters are part of the key, so a row met with counts 3, 2 and 1 gives three different keys and
// the passes of a loop do not look like the song's end.
template <class Player>
zp_sint32 PlayerSTDBase<Player>::modPlugRowPlayedBefore()
{
    uint64_t key = 0;
    const zp_sint32 n = player().loopChannels();
    for (zp_sint32 c = 0; c < n; c++) {
        const zp_sint32 counter = player().chninfo[c].loopCounter;
        if (counter == 0)
            continue;
        // The channel sits in the upper half, so the same count on two channels gives different
        // keys; mixing after each channel makes the combination of loops count, not just their
        // sum.
        key = (key ^ ((uint64_t)c << 32 | (zp_uint32)counter)) * 0x9E3779B97F4A7C15ull;
        key ^= key >> 29;
    }
    if (key == 0) {
        if (isRowHit(poscnt, rowcnt))
            return 1;
        setRowHit(poscnt, rowcnt);
        return 0;
    }
    key = (key ^ (((zp_uint32)poscnt & 0xFF) << 8 | ((zp_uint32)rowcnt & 0xFF))) * 0xBF58476D1CE4E5B9ull;
    key ^= key >> 31;
    // A key of 0 would look like a free slot, so it becomes 1. The search then starts at the key's
    // low bits and goes slot by slot, wrapping by a mask, which needs LoopRowSlots to be a power
    // of two.
    if (key == 0)
        key = 1;
    // Three quarters full at most, so that a search meets a free slot soon;
    // past that the song end falls back to the played rows alone.
    for (zp_uint32 i = (zp_uint32)key & (LoopRowSlots - 1);; i = (i + 1) & (LoopRowSlots - 1)) {
        if (loopRowKeys[i] == key)
            return 1;
        if (loopRowKeys[i] == 0) {
            if (loopRowsKept >= LoopRowSlots / 4 * 3)
                return -1;
            loopRowKeys[i] = key;
            loopRowsKept++;
            return 0;
        }
    }
}

// --- the clock ----------------------------------------------------------------

template <class Player>
void PlayerSTDBase<Player>::setPlayModeFlags(zp_sint32 mode)
{
    // Needs a module. Each case sets all seven flags, so nothing of the previous mode remains when
    // the play mode changes during a song; tickhandler() calls this through the player on each
    // tick that is not idle.
    const zp_uint32 flags = module->header.flags;
    switch (mode) {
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
        modePTInstrument = (flags & HeaderFlags::AutoModePT) != 0;
        modeST3Instrument = (flags & HeaderFlags::AutoModeST3Instruments) != 0;
        modePTInstrumentSwap = (flags & HeaderFlags::AutoModePTInstrumentSwap) != 0;
        // In automatic mode the ProTracker pattern delay also asks for exactly four channels,
        // unlike the other ProTracker rules.
        modePTPatternDelay = (flags & HeaderFlags::AutoModePT) != 0 && module->header.channum == 4;
        modePTPeriodLimits = (flags & HeaderFlags::AutoModePT) != 0;
        modeFT2 = (flags & HeaderFlags::AutoModeFT2) != 0;
        modeOffsetStopsSample = (flags & HeaderFlags::AutoModeFT2) != 0;
        break;
    }
}

// With adder at 0 the counter cannot overflow, so the ticks stop although beat packets still
// arrive. They start again only when something gives adder a new rate.
template <class Player>
void PlayerSTDBase<Player>::halt()
{
    halted = true;
    adder = 0;
    bpmCounter = 0;
    if (resetOnStopFlag)
        resetChannelsWithoutMuting();
}

// The listener is asked first and may redirect the move, so the range check comes after it. A move
// to the current order returns at once and keeps the pattern loops. Past the end the header's
// restart order is used, or 0 if that is out of range too: with 10 orders, position 10 and restart
// 12 lead to order 0.
template <class Player>
void PlayerSTDBase<Player>::setNewPosition(zp_sint32 position, bool jumped)
{
    player().notifyPatternEnd(position);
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
    keepOrClearPatternLoops(jumped);
    lastUnvisitedPosition = old;
}

// --- effects on the song ---------------------------------------------------------

template <class Player>
void PlayerSTDBase<Player>::doSongEffect(zp_sint32 channel, zp_sint32 slot, zp_ubyte effect,
                                          const zp_ubyte* operands)
{
    const zp_ubyte eop = operands[slot];
    switch (effect) {
    case Effects::PositionJump:
    case Effects::PositionJumpWithRow:
        pjump = true;
        pjumpPos = eop;
        // 0x2B takes the row from the next slot.
        pjumpRow = effect == Effects::PositionJumpWithRow && numEffects > 0 ? operands[(slot + 1) % numEffects] : 0;
        // Four slots to a channel make this the reading order across the row: channel 2, slot 1
        // gives 9. The end of the row compares it with the break's value to see which came later.
        pjumpPriority = channel * 4 + slot;
        break;
    case Effects::PatternBreak: {
        // The operand's nibbles are decimal digits: 0x32 means row 32, not 50. Results above 63 go
        // to row 0, so 0x64 does as well.
        const zp_sint32 row = (eop >> 4) * 10 + (eop & 15);
        pbreak = true;
        pbreakPos = (zp_ubyte)(row > 63 ? 0 : row);
        pbreakPriority = channel * 4 + slot;
        break;
    }
    case Effects::SetSpeedOrBPM:
        // Operands 1 to 31 are not handled here: they set the speed, which tickhandler() has
        // already done in its scan of the row.
        if (eop == 0) {
            haltFlag = true;
        } else if (eop >= 32) {
            bpm = eop;
            adder = getbpmrate((zp_uint32)bpm);
        }
        break;
    case Effects::PatternLoop: {
        auto& chn = player().chninfo[channel];
        // ScreamTracker 3: a loop end on the row its running loop started on
        // starts it again, and a finished loop starts again at its last row.
        const bool st3 = screamTrackerLoops();
        // Impulse and ModPlug Tracker count the passes left down from the
        // operand of the loop end that started the loop, whatever later loop
        // ends say.
        const bool it = impulseTrackerLoops();
        const bool mpt = modPlugLoops();
        const bool countDown = it || mpt;
        if (eop == 0 || (st3 && chn.isLooping && chn.loopstart == rowcnt)) {
            chn.loopTrigger = 0;
            chn.loopstart = rowcnt;
            chn.loopOrder = poscnt;
        } else if (mpt && chn.loopCounter == 0 && otherLoopRuns(channel)) {
            // ModPlug Tracker runs one loop at a time: this loop end does nothing.
        } else if (countDown ? chn.loopCounter == 1 : chn.loopCounter >= eop) {
            // A count another loop end of the channel has run past its own
            // operand ends the loop too, or it would never end.
            if (modeFT2)
                startNextRow = chn.loopstart;
            // Kept because the next line clears the start row, which a ModPlug loop needs back for
            // its next run.
            const zp_sint32 start = chn.loopstart;
            chn.loopTrigger = chn.loopCounter = chn.loopstart = 0;
            chn.isLooping = false;
            chn.loopOrder = poscnt;
            if (st3)
                chn.loopstart = rowcnt;
            else if (it)
                // A later loop end of the channel does not send the song back
                // over a loop that has ended.
                chn.loopstart = rowcnt + 1;
            else if (mpt)
                chn.loopstart = start;
        } else {
            // Operand 2 plays the section three times either way. Counting up, the loop end is met
            // with counts 0, 1 and 2, and the third ends it. Counting down, the count is set to 2,
            // then lowered to 1, and a loop end that finds 1 stops. loopTrigger only asks for the
            // jump, which waits for the end of the row.
            chn.loopCounter = countDown ? (chn.loopCounter ? chn.loopCounter - 1 : eop) : chn.loopCounter + 1;
            chn.loopTrigger = 1;
        }
        break;
    }
    case Effects::PatternDelay:
        // This is the whole length of the row: operand 2 at speed 6 gives 18 ticks. The row scan
        // has set tickSpeed before any effect runs, so a speed change in a channel further right
        // counts here too.
        patDelayCount = (eop + 1) * tickSpeed;
        patDelay = true;
        break;
    case Effects::SetTempoReference:
        if (eop) {
            // baseBpm is a factor in getbpmrate(), so the adder has to be worked out again even
            // though bpm is the same.
            baseBpm = eop < 32 ? 32 : eop;
            adder = getbpmrate((zp_uint32)bpm);
        }
        break;
    default:
        break;
    }
}

// --- samples ---------------------------------------------------------------------

template <class Player>
void PlayerSTDBase<Player>::startSample(zp_sint32 mixerChannel, const TXMSample& s, zp_uint32 forceFlags,
                                         zp_sint32 offset, bool offsetGiven, bool keepPosition)
{
    // ForceForward masks bit 0x80 out of the sample's type, and 16-bit data, marked by 0x10 there,
    // gets the mixer's own flag. ForceBackward is applied afterwards and so wins over the type.
    zp_sint32 flags = s.type & ((forceFlags & ForceForward) ? 0x23 : 0xA3);
    if (s.type & 0x10)
        flags |= Sample16Bit;
    if (forceFlags & ForceBackward)
        flags |= Backward;

    const zp_sint32 length = (zp_sint32)(s.samplen > 0x7FFFFFFF ? 0x7FFFFFFF : s.samplen);
    zp_sint32 loopStart = 0, loopEnd = length;
    if (s.type & 3) {
        if (forceFlags & ForcePingPong)
            flags = (flags & ~3) | LoopPingPong;
        // The end is summed in 64 bits so that a huge loop length cannot wrap. It is then held to
        // the sample and the start to the end: length 1000 with start 900 and loop length 200
        // gives 900..1000, and a start of 1200 gives an empty loop at 1000.
        const uint64_t start = s.loopstart, end = (uint64_t)s.loopstart + s.looplen;
        loopEnd = (zp_sint32)(end < (uint64_t)length ? end : (uint64_t)length);
        loopStart = (zp_sint32)(start < (uint64_t)loopEnd ? start : (uint64_t)loopEnd);
    }

    zp_sint32 fraction = 0;
    const bool offsetWrap = keepPosition || !modeOffsetStopsSample;
    // Without a new offset the sample goes on from where the mixer channel is, fraction included,
    // so that a change of sample makes no jump in time. A given offset takes precedence and starts
    // with fraction 0.
    if (keepPosition && !offsetGiven) {
        offset = channels[mixerChannel].position;
        fraction = channels[mixerChannel].positionFraction;
    }
    playSample(mixerChannel, (zp_sbyte*)s.sample, length, offset, fraction, offsetWrap, loopStart, loopEnd, flags,
               true);
}

// The mixer channel may be null: the force flags still change, for the next startSample(). Forward
// and backward exclude each other, so setting one clears the other. For a playing sample, turning
// round with the position already past the loop's far side puts it at the other end.
template <class Player>
void PlayerSTDBase<Player>::applySampleControl(TMixerChannel* mc, zp_uint32& forceFlags, zp_sint32 action)
{
    switch (action) {
    case 0: // forward
        forceFlags = (forceFlags | ForceForward) & ~ForceBackward;
        if (mc && (loadFlags(mc) & Playing)) {
            clearFlags(mc, Backward);
            if (mc->position > mc->loopEnd)
                mc->position = mc->loopStart;
        }
        break;
    case 1: // backward
        forceFlags = (forceFlags | ForceBackward) & ~ForceForward;
        if (mc && (loadFlags(mc) & Playing)) {
            setFlags(mc, Backward);
            if (mc->position < mc->loopStart)
                mc->position = mc->loopEnd;
        }
        break;
    case 2: // ping-pong for the next sample
        forceFlags |= ForcePingPong;
        break;
    case 3: // the loop ends, the sample plays out
        if (mc) {
            // startSample() gives a sample without a loop an end equal to its length; the channel
            // is brought to the same shape here.
            mc->loopEnd = mc->sampleLength;
            clearFlags(mc, LoopForward | LoopPingPong);
        }
        break;
    default:
        break;
    }
}

// --- the tick ---------------------------------------------------------------------

static zp_sint32 orderPattern(const XModule* module, zp_sint32 position)
{
    // A position outside the order table reads as pattern 0.
    return (position >= 0 && position < 256) ? module->header.ord[position] : 0;
}

static zp_sint32 patternRows(const XModule* module, zp_sint32 pattern)
{
    // Numbers outside the pattern table have 0 rows, which the row check in tickhandler() takes as
    // an ended pattern.
    return (pattern >= 0 && pattern < XModule::MAXPATTERNS) ? module->phead[pattern].rows : 0;
}

// Runs one tick. Paths that halt early return before update(), so the channels get no further
// change from that tick. The module and the channel records must exist; timerHandler() checks
// both.
template <class Player>
void PlayerSTDBase<Player>::tickhandler()
{
    Player& p = player();
    const TXMHeader& header = module->header;
    const zp_sint32 played = p.playedChannels();
    const zp_sint32 headerChannels = header.channum < played ? header.channum : played;

    // When idle the song does not move, but update() still runs on the channels, and it needs the
    // channel count set first.
    if (idle) {
        numModuleChannels = headerChannels;
        p.update();
        return;
    }

    p.updatePlayModeFlags();

    // -1 means following the order list. Any other value pins one pattern, and the order position
    // then no longer chooses what plays.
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
    // The unsigned comparison also catches a negative row. A pinned pattern starts over at row 0,
    // while in the order list nothing is played and the end-of-row part below moves to the next
    // order.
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
        // The effect count is held to the slots a channel record has, and the channels to the
        // smallest of pattern, header and player. The cell addresses still use the pattern's full
        // width.
        numEffects = pattern->effnum < (zp_sint32)Player::MaxEffects ? (zp_sint32)pattern->effnum
                                                                     : (zp_sint32)Player::MaxEffects;
        numModuleChannels = pattern->channum < headerChannels ? pattern->channum : headerChannels;
        const zp_uint32 cellSize = pattern->getCellSize();
        const zp_ubyte* rowData = pattern->patdata + (size_t)rowcnt * pattern->channum * cellSize;

        if (ticker == 0) {
            // The check is made once per row, at tick 0. With repeat on or outside ModPlug loops
            // it gives -1, and the row map below decides instead.
            const zp_sint32 playedBefore = modPlugLoops() && !repeat ? modPlugRowPlayedBefore() : -1;
            if (playedBefore == 1) {
                halt();
                return;
            }
            if (playedBefore == 0) {
                walkKept = false;
            } else if (isRowHit(poscnt, rowcnt) && !repeat) {
                // A row met again ends the song unless a running loop of this order brings it
                // back. Even then watchRepeatedRow() looks on, since loops can send each other
                // round for ever.
                bool inLoop = false;
                for (zp_sint32 c = 0; c < numModuleChannels; c++)
                    if (p.chninfo[c].isLooping && p.chninfo[c].loopOrder == poscnt)
                        inLoop = true;
                if (!inLoop) {
                    halt();
                    return;
                }
                watchRepeatedRow();
            } else {
                setRowHit(poscnt, rowcnt);
                // A row not played before is progress, so the search for an endless walk begins
                // afresh.
                walkKept = false;
            }

            // Cleared only at tick 0, because a delayed cell may ask for a break or jump on a
            // later tick and the request has to last until the row ends.
            pbreak = pjump = false;
            pbreakPos = pjumpPos = pjumpRow = 0;
            pbreakPriority = pjumpPriority = 0;

            // This has to come before the scan, which writes the note delays into the array
            // cleared here.
            p.clearRowOffsets();

            // The whole row is scanned before any note is read, so the delays and the new speed
            // hold for all channels from the first tick on, whichever channel carries them.
            for (zp_sint32 c = 0; c < numModuleChannels; c++) {
                zp_uint32& flags = p.startChannelRow(c);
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
                        flags |= TickSetsFrequency;
                        break;
                    case Effects::Tremolo:
                    case Effects::Tremor:
                        flags |= TickSetsVolume;
                        break;
                    case Effects::Panbrello:
                        flags |= Player::PanbrelloRowFlags;
                        break;
                    case Effects::NoteDelay:
                        p.attick[c] = operand;
                        break;
                    case Effects::SetSpeedOrBPM:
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

        // Notes come first, so that tick effects on the same tick work with the cell just read.
        p.progressRow();
        p.doTickeffects();

        ticker++;
        if (ticker >= rowTicks()) {
            patDelay = false;
            ticker = 0;
            // Stops the clock and leaves with rowcnt unchanged and without update().
            if (playOneRowOnly) {
                bpmCounter = 0;
                adder = 0;
                return;
            }

            // A loop going back beats a break on its row (ModPlug Tracker: a
            // jump too).
            if ((pbreak && !pjump && impulseTrackerLoops()) || ((pbreak || pjump) && modPlugLoops())) {
                for (zp_sint32 c = 0; c < numModuleChannels; c++)
                    if (p.chninfo[c].loopTrigger)
                        pbreak = pjump = false;
            }
            if (patternIndexToPlay == -1) {
                // With both on one row, the jump chooses the order and the later of the two the
                // row. A jump in channel 0 and a break to row 16 in channel 1 have priorities 0
                // and 4, so the song goes to the jump's order at row 16; the other way round it
                // takes the jump's row. Rows are stored one less because rowcnt is raised below.
                if (pbreak) {
                    if (!pjump || pjumpPriority > pbreakPriority)
                        setNewPosition(poscnt < orderCount() - 1 ? poscnt + 1 : header.restart, true);
                    rowcnt = pbreakPos - 1;
                    startNextRow = -1;
                }
                if (pjump) {
                    if (!(pbreak && pbreakPriority > pjumpPriority))
                        rowcnt = pjumpRow - 1;
                    setNewPosition(pjumpPos, true);
                    startNextRow = -1;
                }
                // Taken again so that the row check at the end measures the pattern now ahead, not
                // the one just left.
                patternIndex = orderPattern(module, poscnt);
            } else if (pjump || pbreak) {
                // A pinned pattern has no other order to go to, so a break or jump starts it again
                // at row 0, whatever row was asked for.
                startNextRow = -1;
                rowcnt = -1;
                p.notifyPatternEnd(poscnt);
            }

            // This comes after breaks and jumps, so a loop's row replaces theirs. When several
            // channels loop on one row, the highest channel's start is used.
            for (zp_sint32 c = 0; c < numModuleChannels; c++) {
                auto& chn = p.chninfo[c];
                if (chn.loopTrigger) {
                    chn.isLooping = true;
                    chn.loopOrder = poscnt;   // a start kept from an earlier order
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
            // A finished FastTracker 2 loop left its start row here, and the next pattern begins
            // there instead of at row 0. It is used once.
            if (startNextRow != -1) {
                rowcnt = startNextRow;
                startNextRow = -1;
            } else {
                rowcnt = 0;
            }
            if (patternIndexToPlay == -1) {
                // Not marked as a jump, so ModPlug loops keep their counts across the pattern's
                // end.
                setNewPosition(poscnt + 1);
            } else if (!repeat) {
                halt();
            } else {
                rowcnt = 0;
                clearPatternLoops();
                p.notifyPatternEnd(poscnt);
            }
        }
    }

    // The stop waits until here so that a tempo effect on the same tick, which sets adder, cannot
    // start the clock again. UpdateOnStopTick then decides whether the channels still get this
    // tick's update.
    if (haltFlag)
        halt();
    if (!haltFlag || Player::UpdateOnStopTick)
        p.update();
}

// The member definitions are in this source file, so each player type has to be instantiated here
// for other sources to link against it.
template class PlayerSTDBase<PlayerSTD>;
template class PlayerSTDBase<PlayerIT>;
