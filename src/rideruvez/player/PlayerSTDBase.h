// The standard player's rules that the Impulse-style player shares step
// for step: behaviour flags from the play mode, the BPM rate, the clock and
// the walk through the song (row start and row end, pattern break, position
// jump, pattern loop and delay, the rows already played and the song end),
// the period limits and the start and control of samples.
//
// `Player` derives from PlayerSTDBase<Player> and supplies (privately, with
// PlayerSTDBase<Player> as a friend):
// - `chninfo`: its channel records, each with the pattern-loop fields
//   `loopstart`, `loopTrigger`, `loopCounter`, `isLooping` and `loopOrder`;
// - `attick`: the tick of the row on which each channel reads its cell;
// - `playedChannels()`: how many of the song's channels it plays;
// - `loopChannels()`: how many channel records a pattern-loop reset clears;
// - `clearRowOffsets()`: the row start's clearing of the sample offsets
//   (unless `modePTPatternDelay`) and of the note delays (`attick`);
// - `startChannelRow(c)`: clears the channel's effects of the last row and
//   returns the flags word that the row's tick effects are marked in;
// - `updatePlayModeFlags()`, `progressRow()`, `doTickeffects()`, `update()`;
// - `notifyPatternEnd(position)`: tells a listener of a new order, if any;
// - `PanbrelloRowFlags`: the flag that panbrello marks (0 when it has none);
// - `ScreamTrackerLoops`: whether the pattern loop follows ScreamTracker 3
//   when `modeST3Instrument` is set;
// - `UpdateOnStopTick`: whether the tick that meets the stop command still
//   runs the channel update.
#pragma once

#include "module/Effects.h"
#include "module/XModule.h"
#include "player/PlayerBase.h"

struct TXMSample;

template <class Player>
class PlayerSTDBase : public PlayerBase
{
public:
    // Flags of a channel: how its next sample plays (effects 0x23 and 0x4F),
    // and whether the row's tick effect sets the volume, the frequency or the
    // panning itself.
    enum
    {
        ForceForward = 0x1,   // the next sample plays forwards
        ForceBackward = 0x2,  // ... backwards
        ForcePingPong = 0x4,  // ... with a ping-pong loop
        TickSetsVolume = 0x10000,
        TickSetsFrequency = 0x20000,
        TickSetsPanning = 0x40000
    };

    void resetAllSpeed() override;
    void clearEffectMemory() override;

    // True once the walk through the song, with every row played, has come
    // back to the very state it was in at an earlier row: the song repeats
    // itself for ever (a pattern loop that never ends). Renders stop there;
    // playing goes on.
    bool playsForever() const { return endless; }

    zp_uint32 getbpmrate(zp_uint32 bpm) const;
    // y0 at x0, y1 at x1, on the line between (y0 when x0 = x1).
    static zp_sint32 interpolate(zp_sint32 x, zp_sint32 x0, zp_sint32 x1, zp_sint32 y0, zp_sint32 y1);

protected:
    explicit PlayerSTDBase(zp_uint32 mixFrequency);

    zp_sint32 patternIndex;
    zp_sint32 numEffects;
    zp_sint32 numModuleChannels;
    bool pbreak;
    zp_ubyte pbreakPos;
    zp_sint32 pbreakPriority;
    bool pjump;
    zp_ubyte pjumpPos;
    zp_ubyte pjumpRow;
    zp_sint32 pjumpPriority;
    bool patDelay;
    zp_sint32 patDelayCount;
    bool haltFlag;
    zp_sint32 startNextRow;
    zp_ubyte rowHits[256 * 256 / 8];
    // The row starts played with a loop count running, for
    // modPlugRowPlayedBefore: keys of position, row and counts in an open
    // table (0 is a free slot); the rows without a count are in rowHits.
    static constexpr zp_uint32 LoopRowSlots = 8192;
    uint64_t loopRowKeys[LoopRowSlots];
    zp_uint32 loopRowsKept;
    bool modePTInstrument;
    bool modeST3Instrument;
    bool modePTInstrumentSwap;
    bool modePTPatternDelay;
    bool modePTPeriodLimits;
    bool modeFT2;
    bool modeOffsetStopsSample;

    // The restart's clock and walk: speed and BPM from the header, the base
    // restart, the walk state cleared and the rows before the start marked.
    void restartWalk(zp_uint32 startPosition, zp_uint32 startRow, bool resetMixer,
                     const zp_ubyte* customPanningTable, bool playOneRow);
    // The behaviour flags of a play mode (0 and unknown modes: from the header).
    void setPlayModeFlags(zp_sint32 mode);
    void tickhandler();
    void setNewPosition(zp_sint32 position, bool jumped = false);
    void halt();
    void clearPatternLoops();
    // ScreamTracker 3's pattern loops (the players that follow them, in the
    // play modes with its instrument handling).
    bool screamTrackerLoops() const { return Player::ScreamTrackerLoops && modeST3Instrument; }
    // Impulse Tracker's pattern loops, for the IT songs it saved (of every
    // version) where the loops are not ScreamTracker's: a channel's loop
    // start and count stay when the song moves to another order (an SB0 in
    // one pattern is where an SBx in the next goes back to), the count runs
    // down from the operand that started the loop, a loop that has ended
    // starts behind its end, and a loop going back on the row of a pattern
    // break goes back first.
    bool impulseTrackerLoops() const
    {
        return !screamTrackerLoops() && !modPlugLoops() && module && module->type == XModule::ModuleTypeIT;
    }
    // ModPlug Tracker's pattern loops, for the songs whose header says it
    // saved them: as Impulse Tracker's, but a loop end does nothing while
    // another channel's loop runs, a loop that has ended starts where it
    // started, a loop going back beats a position jump too, a break or jump
    // to another order ends the counts (the starts stay), and the song ends
    // at a row start that came before with the same counts
    // (modPlugRowPlayedBefore), since such loops can run for ever.
    bool modPlugLoops() const
    {
        return !screamTrackerLoops() && module && (module->header.flags & HeaderFlags::ModPlugPatternLoops);
    }
    // The loops of the order the song moves to, by a break or jump or at a
    // pattern's end: cleared, or for Impulse and ModPlug Tracker kept but no
    // longer running.
    void keepOrClearPatternLoops(bool jumped);
    // ModPlug Tracker's song end: a row start is played before when the
    // position, the row and every channel's loop count were all the same at
    // an earlier one, whatever the loop starts. Marks the row start as played
    // and says whether it was: 1 played before, 0 not, -1 undecided (too many
    // row starts inside loops to keep).
    zp_sint32 modPlugRowPlayedBefore();
    // Whether a channel other than this one is inside a loop it counts.
    bool otherLoopRuns(zp_sint32 channel) const;
    void markRowsBefore(zp_sint32 position, zp_sint32 row);
    bool isRowHit(zp_sint32 position, zp_sint32 row) const;
    void setRowHit(zp_sint32 position, zp_sint32 row);
    zp_sint32 rowTicks() const { return patDelay ? patDelayCount : tickSpeed; }

    // The row part of the effects that steer the song: position jumps
    // (0x0B, 0x2B), pattern break (0x0D), the stop and BPM of 0x0F, pattern
    // loop (0x36), pattern delay (0x3E) and the tempo reference (0x52),
    // given the operands of the channel's row.
    void doSongEffect(zp_sint32 channel, zp_sint32 slot, zp_ubyte effect, const zp_ubyte* operands);

    // What the tick part of an effect does on the first tick of each row
    // that a ProTracker pattern delay repeats.
    enum PatternDelayTick
    {
        PatternDelayNone,         // the tick part as on any tick
        PatternDelayRepeatsRow,   // the row part first, then the tick part
        PatternDelaySkipsTick     // nothing
    };
    PatternDelayTick patternDelayTick(zp_ubyte effect) const
    {
        using namespace Effects;
        if (!(modePTPatternDelay && patDelay && ticker != 0 && tickSpeed > 0 && ticker % tickSpeed == 0))
            return PatternDelayNone;
        if ((effect >= VolumeSlide && effect <= FinePortamentoDown) ||
            (effect >= Retrigger && effect <= FineVolumeSlideDown))
            return PatternDelayRepeatsRow;
        if (effect >= Glissando && effect <= CoarsePanning)
            return PatternDelaySkipsTick;
        return PatternDelayNone;
    }

    // Starts a sample on a mixer channel, with the channel's force bits:
    // from `offset`, or with `keepPosition` and no offset given where the
    // mixer channel plays now. A loop that reaches beyond the data is cut at
    // its end.
    void startSample(zp_sint32 mixerChannel, const TXMSample& s, zp_uint32 forceFlags, zp_sint32 offset,
                     bool offsetGiven, bool keepPosition);
    // The sample controls of effects 0x23 and 0x4F (0 forwards, 1 backwards,
    // 2 ping-pong for the next sample, 3 the loop ends) on the channel's
    // force bits and its mixer channel, if it has one.
    void applySampleControl(TMixerChannel* mixerChannel, zp_uint32& forceFlags, zp_sint32 action);

    // Period limits: not below ProTracker's lowest period with its limits in
    // force (else below 50), not above its highest.
    bool ptPeriodLimits() const
    {
        return modePTPeriodLimits && options[PlayModeSettings::PlayModeOptionPTPitchLimit];
    }
    void limitPeriodLow(zp_sint32& period) const
    {
        const zp_sint32 lower = ptPeriodLimits() ? 452 : 50;
        if (period < lower)
            period = lower;
    }
    void limitPeriodHigh(zp_sint32& period) const
    {
        if (ptPeriodLimits() && period > 3424)
            period = 3424;
    }

private:
    Player& player() { return static_cast<Player&>(*this); }
    const Player& player() const { return static_cast<const Player&>(*this); }

    // Where the walk stands at a row start: the position, the row, the row
    // the next pattern starts at and every channel's pattern loop. With the
    // rows played, it decides every later row.
    struct LoopState
    {
        zp_sint32 start, counter, trigger, order;
        bool running;
    };
    struct WalkState
    {
        zp_sint32 position, row, startNextRow, channels;
        LoopState loops[XModule::MAXCHANNELS];
    };
    // Brent's cycle search over the row starts that play a row again: the
    // state of one is kept and compared with each later one, and replaced
    // after 1, 2, 4, ... rows; a new row played starts the search afresh.
    WalkState keptWalk;
    zp_uint32 walkSteps;
    zp_uint32 walkPower;
    bool walkKept;
    bool endless;

    void forgetWalk();
    void watchRepeatedRow();
    bool sameWalkAsKept() const;
};
