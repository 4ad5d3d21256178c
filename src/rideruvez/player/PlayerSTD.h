// The player of every module type: the clock and the walk through the song,
// notes, instruments, envelopes and pitch, and the effects, with the
// ProTracker, ScreamTracker 3 and FastTracker 2 behaviours.
#pragma once

#include "player/PlayerSTDBase.h"

struct TEnvelope;
struct TXMSample;
struct TXMPattern;

class PlayerSTD : public PlayerSTDBase<PlayerSTD>
{
public:
    class StatusEventListener
    {
    public:
        virtual ~StatusEventListener() {}
        virtual void playerTickStarted(PlayerSTD& /*player*/, XModule& /*module*/) {}
        virtual void playerTickEnded(PlayerSTD& /*player*/, XModule& /*module*/) {}
        virtual void timerTickStarted(PlayerSTD& /*player*/, XModule& /*module*/) {}
        virtual void timerTickEnded(PlayerSTD& /*player*/, XModule& /*module*/) {}
        // The new order position; the listener may change it.
        virtual void patternEndReached(PlayerSTD& /*player*/, XModule& /*module*/, zp_sint32& /*newOrder*/) {}
    };

    // The state of one envelope of a channel.
    struct TPrEnv
    {
        struct THistoryEntry
        {
            zp_uword position;
            const TEnvelope* envelope;
        };

        const TEnvelope* envstruc;
        zp_sint32 a;           // point before the position
        zp_sint32 b;           // point after it
        zp_sint32 step;        // position in envelope ticks
        zp_uint32 bpmCounter;  // own clock, for envelopes with a speed
        zp_uint32 bpmAdder;
        zp_sint32 historyCount;
        THistoryEntry* history; // one per beat packet of the mix buffer, plus one
    };

    enum
    {
        MaxEffects = 4,
        NumEffectMemories = 16
    };

    // Channel record flags.
    enum
    {
        ChannelForceForward = ForceForward,
        ChannelForceBackward = ForceBackward,
        ChannelForcePingPong = ForcePingPong,
        ChannelPreview = 0x100,         // left out of the per-tick update
        ChannelTickSetsVolume = TickSetsVolume,
        ChannelTickSetsFrequency = TickSetsFrequency
    };

    struct TModuleChannel
    {
        zp_uint32 flags;
        zp_sint32 ins;         // 1-based, 0 none
        zp_sint32 smp;         // index into the sample table, -1 none
        bool volumeSetThisRow;
        zp_sint32 vol;
        zp_sint32 tremoloBaseVol;
        zp_sint32 tremVol;
        zp_sint32 tremorBaseVol;
        bool useTremVol;
        zp_sint32 chnVol;
        zp_sint32 pan;
        zp_sint32 per;
        zp_sint32 vibPer;
        zp_sint32 destPer;
        bool useVibPer;
        zp_sint32 cellNote;
        zp_sint32 relnote;
        zp_sint32 finetune;
        zp_sword freqadjust;
        zp_sint32 note;
        zp_sint32 portaNote;
        zp_sint32 lastNote;
        bool noteValid;
        zp_ubyte eff[MaxEffects];
        zp_ubyte eop[MaxEffects];
        zp_ubyte old[MaxEffects][NumEffectMemories];
        zp_sint32 loopstart;
        zp_sint32 loopTrigger;
        zp_sint32 loopCounter;
        bool isLooping;
        zp_sint32 loopOrder;
        zp_ubyte vibdepth[MaxEffects];
        zp_ubyte vibspeed[MaxEffects];
        zp_ubyte vibpos[MaxEffects];
        zp_ubyte tremdepth[MaxEffects];
        zp_ubyte tremspeed[MaxEffects];
        zp_ubyte trempos[MaxEffects];
        zp_ubyte tremorcnt[MaxEffects];
        zp_sint32 retrigcounterE9x[MaxEffects];
        zp_ubyte retrigmaxE9x[MaxEffects];
        zp_sint32 retrigcounterRxx[MaxEffects];
        zp_ubyte retrigmaxRxx[MaxEffects];
        bool keyon;
        TPrEnv venv;
        TPrEnv penv;
        TPrEnv fenv;
        TPrEnv vibenv;
        zp_sint32 fadevolstart;
        zp_sint32 fadevolstep;
        zp_ubyte avibused;     // waveform + 1, 0 off
        zp_ubyte avibspd;
        zp_ubyte avibdepth;
        zp_ubyte avibcnt;
        zp_ubyte avibsweep;
        zp_ubyte avibswcnt;
    };

    // The module's first four envelope lists (XModule::EnvelopeLists).
    enum EnvelopeKinds
    {
        EnvelopeVolume = 0,
        EnvelopePanning = 1,
        EnvelopeFrequency = 2,
        EnvelopePitch = 3
    };

    static const zp_sint32 logtab[105];
    static const zp_uword lintab[769];
    static const zp_sint32 vibtab[32];

    PlayerSTD(zp_uint32 mixFrequency, StatusEventListener* listener = nullptr);
    ~PlayerSTD() override;

    zp_sint32 adjustFrequency(zp_uint32 frequency) override;
    zp_sint32 setBufferSize(zp_uint32 frames) override;
    void timerHandler(zp_sint32 beatIndex) override;
    zp_sint32 allocateStructures() override;
    zp_sint32 getType() const override { return PlayerType_STD; }
    void restart(zp_uint32 startPosition = 0, zp_uint32 startRow = 0, bool resetMixer = true,
                 const zp_ubyte* customPanningTable = nullptr, bool playOneRowOnly = false) override;
    void reset() override;
    bool grabChannelInfo(zp_sint32 channel, TPlayerChannelInfo& channelInfo) const override;
    void playNote(zp_ubyte channel, zp_sint32 note, zp_sint32 instrument, zp_sint32 volume = -1) override;
    void setPanning(zp_ubyte channel, zp_ubyte panning) override;

    static zp_sint32 getlogperiod(zp_sint32 note, zp_sint32 relnote, zp_sint32 finetune);
    static zp_sint32 getlogfreq(zp_sint32 period);
    static zp_sint32 getlinperiod(zp_sint32 note, zp_sint32 relnote, zp_sint32 finetune);
    static zp_sint32 getlinfreq(zp_sint32 period);

    void setListener(StatusEventListener* l) { listener = l; }
    // The envelope shown for a channel in a beat packet: false when none runs.
    bool getEnvelopeHistory(zp_sint32 channel, EnvelopeKinds kind, zp_uint32 beatIndex, zp_uword& position,
                            const TEnvelope*& envelope) const;
    // Marks a channel as a sample preview (left out of the per-tick update).
    void setChannelPreview(zp_sint32 channel);
    // The record of a channel; null outside the channels the player has.
    TModuleChannel* getModuleChannel(zp_sint32 channel)
    {
        return chninfo && channel >= 0 && channel < lastNumAllocatedChannels ? &chninfo[channel] : nullptr;
    }
    const TModuleChannel* getModuleChannel(zp_sint32 channel) const
    {
        return chninfo && channel >= 0 && channel < lastNumAllocatedChannels ? &chninfo[channel] : nullptr;
    }

private:
    friend class PlayerSTDTestAccess;
    friend class PlayerSTDBase<PlayerSTD>;

    // The standard player has no panbrello, the tick that meets the stop
    // command leaves the channels as they are, and pattern loops follow the
    // one rule in every play mode.
    static constexpr zp_uint32 PanbrelloRowFlags = 0;
    static constexpr bool UpdateOnStopTick = false;
    static constexpr bool ScreamTrackerLoops = false;

    StatusEventListener* listener;
    TModuleChannel* chninfo;
    zp_sint32 lastNumAllocatedChannels;
    zp_sint32* smpoffs;
    zp_ubyte* attick;

    // Timing and sequencing.
    void updatePlayModeFlags() { setPlayModeFlags(playMode); }
    void progressRow();
    void doTickeffects();
    void freeMemory();
    zp_sint32 playedChannels() const { return initialNumChannels; }
    zp_sint32 loopChannels() const;
    void clearRowOffsets();
    zp_uint32& startChannelRow(zp_sint32 channel);
    void notifyPatternEnd(zp_sint32& position);

    // Notes, instruments, envelopes and pitch.
    zp_sint32 getperiod(zp_sint32 note, zp_sint32 relnote, zp_sint32 finetune) const;
    zp_sint32 getfinalperiod(zp_sint32 channel, zp_sint32 period) const;
    zp_sint32 getfreq(zp_sint32 channel, zp_sint32 finalPeriod, zp_sint32 freqadjust) const;
    zp_sint32 getvolume(zp_sint32 channel, zp_sint32 volume) const;
    void handlePeriodUnderflow(zp_sint32 channel);
    void handlePeriodOverflow(zp_sint32 channel);
    void prenvelope(zp_sint32 channel, TPrEnv* env, bool keyon);
    zp_sint32 getenvval(zp_sint32 channel, const TPrEnv* env, zp_sint32 defaultValue) const;
    void triggerEnvelope(TPrEnv& env, const TEnvelope* envelope);
    void triggerEnvelopes(TModuleChannel* chn);
    void triggerAutovibrato(TModuleChannel* chn);
    void triggerInstrumentFX(TModuleChannel* chn);
    zp_sint32 calcVibrato(const TModuleChannel* chn, zp_sint32 slot) const;
    void playInstrument(zp_sint32 channel, TModuleChannel* chn, bool keepPosition);
    void readRow(zp_sint32 channel, TModuleChannel* chn, const zp_ubyte* cell);
    void update();
    void updateBPMIndependent();
    void updateChannelFrequency(zp_sint32 channel, const TModuleChannel* chn, zp_sint32 period);
    void updateChannelVolume(zp_sint32 channel, const TModuleChannel* chn);
    void updateChannelPanning(zp_sint32 channel, const TModuleChannel* chn);
    void setChannelFrequencyFromPeriod(zp_sint32 channel, zp_sint32 period);
    void fadeOutChannel(zp_sint32 channel);
    const TEnvelope* sampleEnvelope(zp_uint32 number, EnvelopeKinds kind) const;
    const TXMSample* channelSample(const TModuleChannel* chn) const;
    bool volumeEnvelopeOn(const TModuleChannel* chn) const;

    // Effects.
    void doEffect(zp_sint32 channel, TModuleChannel* chn, zp_sint32 slot);
    void doTickEffect(zp_sint32 channel, TModuleChannel* chn, zp_sint32 slot);
    void doVolumeSlide(TModuleChannel* chn, zp_ubyte mem);
    void doS3MVolumeSlideTick(TModuleChannel* chn, zp_ubyte mem);
    void doTonePortamento(TModuleChannel* chn, zp_ubyte speed);
    // Sets the frequency from the vibrato of a slot; returns the offset.
    zp_sint32 doVibrato(zp_sint32 channel, TModuleChannel* chn, zp_sint32 slot, zp_sint32 shift);
    void doArpeggio(zp_sint32 channel, TModuleChannel* chn, zp_ubyte operand);
    void doOktalyzerArpeggio(zp_sint32 channel, TModuleChannel* chn, zp_sint32 effect, zp_ubyte operand);
    void retrigger(zp_sint32 channel, TModuleChannel* chn);
    void setEnvelopePosition(TModuleChannel* chn, zp_sint32 position);
    void sampleControl(zp_sint32 channel, TModuleChannel* chn, zp_sint32 action);
    void storeVolume(TModuleChannel* chn);
    void clearVibratoLatch(TModuleChannel* chn);
    void clampPeriodHigh(TModuleChannel* chn);
    zp_ubyte nextSlotOperand(const TModuleChannel* chn, zp_sint32 slot) const;
    zp_sint32 lastTickOfRow() const;
};
