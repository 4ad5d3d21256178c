// The Impulse-style player: module channels plus a pool of virtual channels
// (voices), so that a note replaced in its channel can sound on in the
// background as new-note actions and duplicate checks ask; five envelopes, a
// filter envelope, and the Impulse-style pitch and auto-vibrato rules.
#pragma once

#include "player/PlayerSTDBase.h"

struct TEnvelope;
struct TXMSample;
struct TXMInstrument;
struct TXMPattern;

class PlayerIT : public PlayerSTDBase<PlayerIT>
{
public:
    enum
    {
        MaxEffects = 4,
        NumEffectMemories = 17,
        // Channels of a song the player keeps records for (the header's
        // panning table has this many entries).
        MaxChannelRecords = 256
    };

    // TChnState::flags
    enum
    {
        StateForceForward = ForceForward,
        StateForceBackward = ForceBackward,
        StateForcePingPong = ForcePingPong,
        StateSkipUpdate = 0x100,
        StateTickSetsVolume = TickSetsVolume,
        StateTickSetsFrequency = TickSetsFrequency,
        StateTickSetsPanning = TickSetsPanning
    };

    // Bits of an instrument's flags word.
    enum
    {
        InsNoteMap = 0x1,
        InsImpulseFade = 0x2,
        InsEnvelopes = 0x4,
        InsGlobalVolume = 0x8,
        InsNNAShift = 4,
        InsDCTShift = 6,
        InsDCAShift = 8
    };

    enum NNAs { NNACut = 0, NNAContinue = 1, NNANoteOff = 2, NNANoteFade = 3 };
    enum DCTs { DCTOff = 0, DCTNote = 1, DCTSample = 2, DCTInstrument = 3 };
    enum DCAs { DCACut = 0, DCANoteOff = 1, DCANoteFade = 2 };

    struct TPrEnv
    {
        const TEnvelope* envstruc;
        bool enabled;
        zp_sint32 a;
        zp_sint32 b;
        zp_sint32 step;
        zp_uint32 bpmCounter;
        zp_uint32 bpmAdder;
    };

    // Everything one sounding note needs.
    struct TChnState
    {
        zp_uint32 flags;
        zp_sint32 note;
        zp_sint32 ins;          // 1-based, 0 none
        zp_uword insflags;      // the instrument's flags word, taken at the note
        zp_sint32 smp;          // -1 none
        zp_sint32 vol;
        zp_sint32 tremoloBaseVol;
        zp_sint32 tremVol;
        zp_sint32 tremorBaseVol;
        bool useTremVol;
        zp_sint32 pan;
        zp_sint32 per;
        zp_sint32 vibPer;
        bool useVibPer;
        zp_sint32 insVol;
        zp_sint32 smpVol;
        zp_sint32 chnVol;
        zp_sint32 relnote;
        zp_sint32 finetune;
        zp_sword freqadjust;
        bool keyon;
        bool fading;
        TPrEnv venv;
        TPrEnv penv;
        TPrEnv fenv;
        TPrEnv vibenv;
        TPrEnv pfenv;
        zp_ubyte avibused;      // waveform + 1, plus 0x80 for the Impulse-style rule
        zp_ubyte avibspd;
        zp_ubyte avibdepth;
        zp_ubyte avibcnt;
        zp_ubyte avibsweep;
        zp_sint32 avibswcnt;
        zp_sint32 fadevolstart; // 16.16
        zp_sint32 fadevolstep;
        zp_ubyte cutoff;        // bit 7: in use
        zp_ubyte resonance;

        zp_sint32 nna() const { return (insflags >> InsNNAShift) & 3; }
        zp_sint32 dct() const { return (insflags >> InsDCTShift) & 3; }
        zp_sint32 dca() const { return (insflags >> InsDCAShift) & 3; }
        // The volume the update plays.
        zp_sint32 currentVolume() const { return useTremVol ? tremVol : vol; }
    };

    struct TModuleChannel;

    struct TVirtualChannel
    {
        bool active;
        zp_sint32 index;        // also the mixer channel
        TChnState state;        // the note while it sounds in the background
        TModuleChannel* channel;   // owner, null once in the background
        TModuleChannel* lastOwner; // who sent it to the background

        // The owner's state while it owns the voice, else its own copy.
        TChnState* chnstat();
        const TChnState* chnstat() const;
    };

    struct TModuleChannel
    {
        TChnState state;
        TVirtualChannel* vchn;
        zp_sint32 index;
        bool volumeSetThisRow;
        zp_sint32 destPer;
        zp_sint32 cellNote;
        zp_sint32 portaNote;
        bool noteValid;
        zp_sint32 lastNote;
        zp_sint32 smpoffs;
        zp_sint32 smpoffshi;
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
        zp_ubyte panbrellodepth[MaxEffects];
        zp_ubyte panbrellospeed[MaxEffects];
        zp_ubyte panbrellopos[MaxEffects];
        zp_ubyte tremorcnt[MaxEffects];
        zp_sint32 retrigcounterE9x[MaxEffects];
        zp_ubyte retrigmaxE9x[MaxEffects];
        zp_sint32 retrigcounterRxx[MaxEffects];
        zp_ubyte retrigmaxRxx[MaxEffects];

        void linkVchn(TVirtualChannel* voice);
        // The foreground note: the channel's own state while its voice is
        // its own (or it has none).
        TChnState* chnstat() { return (!vchn || vchn->channel == this) ? &state : &vchn->state; }
        const TChnState* chnstat() const { return (!vchn || vchn->channel == this) ? &state : &vchn->state; }
        // The mixer channel the channel plays on, -1 without a voice.
        zp_sint32 voiceIndex() const { return vchn ? vchn->index : -1; }

        void incVol(zp_sint32 d);
        void decVol(zp_sint32 d);
        void adjustTremoloTremorVol();
        void slideToPer(zp_sint32 d);
    };

    struct TNNATriggerInfo
    {
        zp_sint32 note;
        zp_sint32 ins;
        zp_sint32 smp;
    };

    static const zp_sint32 (&vibtab)[32];
    static const zp_uword (&lintab)[769];
    static const zp_sint32 (&logtab)[105];
    static zp_sint32 finesintab[256];
    static zp_sint32 powtab[513];

    explicit PlayerIT(zp_uint32 mixFrequency);
    ~PlayerIT() override;

    void timerHandler(zp_sint32 beatIndex) override;
    zp_sint32 allocateStructures() override;
    zp_sint32 getType() const override { return PlayerType_IT; }
    void restart(zp_uint32 startPosition = 0, zp_uint32 startRow = 0, bool resetMixer = true,
                 const zp_ubyte* customPanningTable = nullptr, bool playOneRowOnly = false) override;
    void reset() override;
    zp_sint32 startPlaying(XModule* module, bool repeat = false, zp_uint32 startPosition = 0, zp_uint32 startRow = 0,
                           zp_sint32 numChannels = -1, const zp_ubyte* customPanningTable = nullptr,
                           bool idle = false, zp_sint32 patternIndex = -1, bool playOneRowOnly = false) override;
    bool grabChannelInfo(zp_sint32 channel, TPlayerChannelInfo& channelInfo) const override;

    static zp_sint32 getlinfreq(zp_sint32 period);
    static zp_sint32 getlogfreq(zp_sint32 period);

private:
    friend class PlayerITTestAccess;
    friend class PlayerSTDBase<PlayerIT>;

    // Panbrello sets the panning in its tick part, the tick that meets the
    // stop command still updates the voices, and pattern loops follow
    // ScreamTracker 3 under its rules.
    static constexpr zp_uint32 PanbrelloRowFlags = StateTickSetsPanning;
    static constexpr bool UpdateOnStopTick = true;
    static constexpr bool ScreamTrackerLoops = true;

    TModuleChannel* chninfo;
    TVirtualChannel* vchninfo;
    zp_ubyte* attick;
    zp_sint32 numChannelRecords;
    zp_sint32 numMaxVirChannels;
    zp_sint32 numVirtualChannels;
    zp_sint32 usedVirtualChannels;

    // Voices and new-note actions.
    TVirtualChannel* allocateVirtualChannel();
    bool handleNNAs(TModuleChannel* chn, const TNNATriggerInfo& info);
    bool handleDCT(TModuleChannel* chn, const TNNATriggerInfo& info, zp_ubyte dct, zp_ubyte dca);
    void handlePastNoteAction(TModuleChannel* chn, zp_ubyte action);
    void handleNoteOFF(TChnState& state);
    void adjustVirtualChannels();
    void stopVoice(TVirtualChannel* voice);
    void sendToBackground(TModuleChannel* chn);
    zp_sint32 voiceLoudness(const TChnState& state) const;
    bool volumeEnvelopeEnded(const TChnState& state, bool requireZero) const;

    // Timing and sequencing.
    void updatePlayModeFlags();
    void progressRow();
    void doTickeffects();
    void freeMemory();
    zp_sint32 playedChannels() const { return numChannelRecords; }
    zp_sint32 loopChannels() const { return numChannelRecords; }
    void clearRowOffsets();
    zp_uint32& startChannelRow(zp_sint32 channel);
    // The Impulse-style player has no listener to tell.
    void notifyPatternEnd(zp_sint32& /*position*/) {}
    void readRow(TModuleChannel* chn, const zp_ubyte* cell);

    // Envelopes, pitch and final values.
    const TXMInstrument* instrumentOf(const TChnState& state) const;
    const TXMSample* sampleOf(const TChnState& state) const;
    bool impulseStyle(const TChnState& state) const;
    const TEnvelope* envelopeFrom(zp_sint32 list, zp_uint32 number) const;
    void triggerEnvelope(TPrEnv& env, const TEnvelope* e);
    void triggerEnvelopes(TModuleChannel* chn);
    void triggerAutovibrato(TModuleChannel* chn);
    void triggerInstrumentFX(TModuleChannel* chn, bool triggerEnvelopes);
    void prenvelope(TPrEnv* env, bool keyon, bool impulseStyle);
    zp_sint32 getenvval(const TPrEnv* env, zp_sint32 defaultValue) const;
    void playInstrument(TModuleChannel* chn, bool keepPosition);
    zp_sint32 getperiod(zp_sint32 note, zp_sint32 relnote, zp_sint32 finetune) const;
    zp_sint32 getlinperiod(zp_sint32 note, zp_sint32 relnote, zp_sint32 finetune) const;
    zp_sint32 getlogperiod(zp_sint32 note, zp_sint32 relnote, zp_sint32 finetune) const;
    zp_sint32 getFinalPeriod(const TChnState& state, zp_sint32 period) const;
    zp_sint32 getFinalFreq(const TChnState& state, zp_sint32 finalPeriod) const;
    zp_sint32 getFinalVolume(const TChnState& state, zp_sint32 volume, zp_sint32 mainVol) const;
    zp_sint32 getFinalPanning(const TChnState& state, zp_sint32 pan) const;
    void handlePeriodUnderflow(TModuleChannel* chn);
    void update();
    void updateBPMIndependent();
    void setVoiceFrequency(zp_sint32 voice, const TChnState& state, zp_sint32 period);
    void setVoiceVolume(zp_sint32 voice, const TChnState& state, zp_sint32 volume);
    void setVoicePanning(zp_sint32 voice, const TChnState& state, zp_sint32 pan);
    void updateFilter(zp_sint32 voice, const TChnState& state);
    void fadeOutVoice(zp_sint32 voice);

    // Effects.
    void doEffect(TModuleChannel* chn, zp_sint32 slot);
    void doTickEffect(TModuleChannel* chn, zp_sint32 slot);
    void doVolslideST(TModuleChannel* chn, zp_sint32 slot, zp_ubyte operand);
    void doTickVolslideST(TModuleChannel* chn, zp_sint32 slot);
    void doTickVolslidePT(TModuleChannel* chn, zp_sint32 slot);
    zp_sint32 calcVibrato(const TModuleChannel* chn, zp_sint32 slot, zp_sint32 shift) const;
    void doArpeggio(TModuleChannel* chn, zp_ubyte mem);
    void doOktalyzerArpeggio(TModuleChannel* chn, zp_sint32 effect, zp_ubyte operand);
    void retrigger(TModuleChannel* chn);
    void setEnvelopePosition(TModuleChannel* chn, zp_sint32 position);
    void sampleControl(TModuleChannel* chn, zp_sint32 action);
    void clampPeriodHigh(TModuleChannel* chn);
    zp_ubyte nextSlotOperand(const TModuleChannel* chn, zp_sint32 slot) const;
    zp_sint32 sharedSlot(zp_sint32 slot) const;
};

inline PlayerIT::TChnState* PlayerIT::TVirtualChannel::chnstat()
{
    return channel ? &channel->state : &state;
}

inline const PlayerIT::TChnState* PlayerIT::TVirtualChannel::chnstat() const
{
    return channel ? &channel->state : &state;
}
