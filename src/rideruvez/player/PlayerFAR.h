// The Farandole player, for Farandole Composer and Composer 669 songs of at
// most 16 channels: a fixed tempo table, a fine tempo offset and a timer
// divisor set the tick rate; effects come from the raw Farandole command byte
// of each cell.
#pragma once

#include "player/PlayerBase.h"

class PlayerFAR : public PlayerBase
{
public:
    enum
    {
        MaxChannels = 16
    };

    static const zp_sint32 mTempo[16];
    static zp_sint32 SinTable[16][128];
    static zp_uword VolTab[64];
    static const zp_uword Freqs[120];

    explicit PlayerFAR(zp_uint32 mixFrequency);
    ~PlayerFAR() override;

    void timerHandler(zp_sint32 beatIndex) override;
    void clearEffectMemory() override;
    zp_sint32 getType() const override { return PlayerType_FAR; }
    void restart(zp_uint32 startPosition = 0, zp_uint32 startRow = 0, bool resetMixer = true,
                 const zp_ubyte* customPanningTable = nullptr, bool playOneRowOnly = false) override;
    bool grabChannelInfo(zp_sint32 channel, TPlayerChannelInfo& channelInfo) const override;

    // Farandole frequency units to the mixer: value x 35.5.
    void SetFreq(zp_sint32 channel, zp_sint32 frequency);
    void SetVolume(zp_sint32 channel, zp_sint32 volume);
    void SetBalance(zp_sint32 channel, zp_sint32 balance);
    // Tick rate and row length for a tempo value.
    void UpdateTempo(zp_sint32 tempo);
    void CalcTempo();

private:
    friend class PlayerFARTestAccess;

    zp_uword ticksPerRow;
    zp_uword tickCounter;
    zp_sint32 pitchOffset[MaxChannels];
    zp_sint32 portaTarget[MaxChannels];
    zp_sint32 portaSpeed[MaxChannels];
    zp_sint32 portaAcc[MaxChannels];
    zp_sint32 volSlideOffset[MaxChannels];
    zp_sint32 volSlideTarget[MaxChannels];
    zp_sint32 volSlideSpeed[MaxChannels];
    zp_sint32 volSlideAcc[MaxChannels];
    zp_sint32 retrigCount[MaxChannels];
    zp_sint32 retrigInterval[MaxChannels];
    zp_sint32 retrigCounter[MaxChannels];
    zp_sint32 retrigInstrument[MaxChannels];
    zp_sint32 retrigVolume[MaxChannels];
    zp_sint32 retrigDelay[MaxChannels];
    zp_sint32 retrigTick[MaxChannels];
    zp_sint32 vibOn[MaxChannels];
    zp_sint32 vibPos[MaxChannels];
    zp_sint32 vibSpeed[MaxChannels];
    zp_sint32 channelVolume[MaxChannels];
    zp_ubyte balance[MaxChannels];
    zp_sint32 baseFreq[MaxChannels];
    zp_sint32 currentNote[MaxChannels];
    zp_sint32 currentEffect[MaxChannels];
    zp_sint32 vibDepth;
    bool oldTempoMode;
    zp_sint32 tempoIndex;
    zp_sint32 fineTempo;
    zp_sint32 currentChannel;
    zp_sint32 currentPattern;
    zp_sint32 currentInstrument[MaxChannels];

    void clearChannelState();
    void tick();
    void readRow();
    void advanceRow();
    void doCommand(zp_sint32 channel, const zp_ubyte* cell);
    void setMixerVolume(zp_sint32 channel);
    // Starts the first sample of an instrument (0-based); false when there is none.
    bool startInstrument(zp_sint32 channel, zp_sint32 instrument);
    zp_sint32 tempoValue() const;
    // The tempo the slide and portamento rules divide by, at least 1.
    zp_sint32 divisorTempo(zp_sint32 parameter) const;
    zp_sint32 retriggerInterval(zp_sint32 count) const;
    zp_sint32 vibratoOffset(zp_sint32 channel) const;
};
