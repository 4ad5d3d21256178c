// The song player interface: song position, tempo and speed, play mode and
// options, run state, and one time record per beat packet of the mix buffer
// through which the user interface learns the position that is audible now.
#pragma once

#include <cstdint>

#include "module/BasicTypes.h"
#include "mixer/ChannelMixer.h"
#include "player/PlayModeSettings.h"

class XModule;

// What a channel shows (13 bytes).
struct TPlayerChannelInfo
{
    zp_ubyte note;
    zp_ubyte instrument;
    zp_ubyte volume;
    zp_ubyte panning;
    zp_ubyte numEffects;
    zp_ubyte effects[4];
    zp_ubyte operands[4];
};

class PlayerBase : public ChannelMixer
{
public:
    enum
    {
        PlayerType_STD = 0,
        PlayerType_FAR = 1,
        PlayerType_IT = 2
    };

    explicit PlayerBase(zp_uint32 mixFrequency);
    ~PlayerBase() override;

    PlayerBase(const PlayerBase&) = delete;
    PlayerBase& operator=(const PlayerBase&) = delete;

    zp_sint32 adjustFrequency(zp_uint32 frequency) override;
    zp_sint32 setBufferSize(zp_uint32 frames) override;
    // Writes the time record of the beat packet.
    void timerHandler(zp_sint32 beatIndex) override;

    virtual zp_sint32 allocateStructures();
    virtual void clearEffectMemory();
    virtual zp_sint32 getType() const = 0;
    virtual void restart(zp_uint32 startPosition = 0, zp_uint32 startRow = 0, bool resetMixer = true,
                         const zp_ubyte* customPanningTable = nullptr, bool playOneRowOnly = false);
    virtual void reset();
    virtual void resetAllSpeed();
    // numChannels -1: the module's; patternIndex -1: follow the order list.
    virtual zp_sint32 startPlaying(XModule* module, bool repeat = false, zp_uint32 startPosition = 0,
                                   zp_uint32 startRow = 0, zp_sint32 numChannels = -1,
                                   const zp_ubyte* customPanningTable = nullptr, bool idle = false,
                                   zp_sint32 patternIndex = -1, bool playOneRowOnly = false);
    virtual void setRepeat(bool repeat);

    // Readers of the time record of a beat packet.
    virtual zp_sint32 getOrder(zp_uint32 beatIndex) const;
    virtual zp_sint32 getRow(zp_uint32 beatIndex) const;
    virtual void getPosition(zp_sint32& order, zp_sint32& row, zp_uint32 beatIndex) const;
    virtual zp_sint32 getLastUnvisitedPosition() const;
    virtual void getPosition(zp_sint32& order, zp_sint32& row, zp_sint32& ticker, zp_uint32 beatIndex) const;
    virtual uint64_t getSyncCount() const;

    virtual void nextPattern();
    virtual void lastPattern();
    virtual void setPatternPos(zp_uint32 order, zp_uint32 row, bool resetChannels = true,
                               bool resetEffectMemory = true);
    virtual void setTempo(zp_sint32 bpm);
    virtual void setSpeed(zp_sint32 speed);
    virtual zp_sint32 getTempo(zp_uint32 beatIndex) const;
    virtual zp_sint32 getSpeed(zp_uint32 beatIndex) const;

    virtual bool grabChannelInfo(zp_sint32 channel, TPlayerChannelInfo& channelInfo) const;
    // A live note; volume -1 takes the sample's.
    virtual void playNote(zp_ubyte channel, zp_sint32 note, zp_sint32 instrument, zp_sint32 volume = -1);
    virtual void setPanning(zp_ubyte channel, zp_ubyte panning);

    void enable(PlayModeSettings::PlayModeOptions option, bool enabled);
    bool isEnabled(PlayModeSettings::PlayModeOptions option) const;
    void setPlayMode(PlayModeSettings::PlayModes mode) { playMode = mode; }
    PlayModeSettings::PlayModes getPlayMode() const { return playMode; }

    zp_sint32 pausePlaying();
    zp_sint32 resumePlaying(bool unpause);
    zp_sint32 stopPlaying();
    zp_sint32 kick();

    bool isPlayerPaused() const { return playerPaused; }
    bool hasSongHalted() const { return halted; }
    bool isRepeating() const { return repeat; }
    void setIdle(bool on) { idle = on; }
    bool isIdle() const { return idle; }
    void resetOnStop(bool on) { resetOnStopFlag = on; }
    bool isResetOnStop() const { return resetOnStopFlag; }
    void resetMainVolumeOnStartPlay(bool on) { resetMainVolumeOnStartPlayFlag = on; }
    bool isResetMainVolumeOnStartPlay() const { return resetMainVolumeOnStartPlayFlag; }
    // A listener changes it at pattern ends on the audio thread while the
    // user interface reads it.
    void setPatternToPlay(zp_sint32 patternIndex) { __atomic_store_n(&patternIndexToPlay, patternIndex, __ATOMIC_RELAXED); }
    zp_sint32 getPatternToPlay() const { return __atomic_load_n(&patternIndexToPlay, __ATOMIC_RELAXED); }
    XModule* getModule() const { return module; }
    zp_sint32 getMainVolume() const { return mainVolume; }
    void setMainVolume(zp_sint32 volume) { mainVolume = volume; }
    // The tick clock: a tick whenever the accumulator carries; it advances by
    // the rate once per beat packet.
    zp_uint32 getTickAccumulator() const { return bpmCounter; }
    void setTickAccumulator(zp_uint32 value) { bpmCounter = value; }
    zp_uint32 getTickRate() const { return adder; }
    void setTickRate(zp_uint32 rate) { adder = rate; }
    zp_sint32 getBaseBpm() const { return baseBpm; }
    // The channel count startPlaying was given.
    zp_sint32 getNumStartedChannels() const { return initialNumChannels; }
    // Byte 4 of the time record: the song's main volume heard in that packet.
    zp_sint32 getSongMainVolume(zp_uint32 beatIndex) const;
    zp_uint32 getNumTimeRecords() const { return numTimeRecords; }

protected:
    struct TTimeRecord
    {
        // position + row x 256 + BPM x 65536 + tick speed x 16777216
        zp_uint32 position;
        // main volume + ticker x 256
        zp_uint32 volumeAndTicker;
    };

    bool options[PlayModeSettings::PlayModeOptionLast];
    PlayModeSettings::PlayModes playMode;
    TTimeRecord* timeRecords;
    XModule* module;
    bool playerPaused;
    bool halted;
    bool repeat;
    bool idle;
    bool playOneRowOnly;
    bool resetOnStopFlag;
    bool resetMainVolumeOnStartPlayFlag;
    zp_sint32 initialNumChannels;
    zp_sint32 mainVolume;
    zp_sint32 tickSpeed;
    zp_sint32 baseBpm;
    zp_sint32 bpm;
    zp_sint32 ticker;
    zp_sint32 rowcnt;
    zp_sint32 poscnt;
    uint64_t synccnt;
    zp_sint32 lastUnvisitedPosition;
    zp_uint32 adder;
    zp_uint32 bpmCounter;
    zp_sint32 patternIndexToPlay;

    // The order list's length, never more than its 256 entries.
    zp_sint32 orderCount() const;
    void updateTimeRecord(zp_uint32 beatIndex);
    void updateAllTimeRecords();
    // The number of beat packets per mix buffer, plus one.
    zp_uint32 beatPacketsPerBuffer() const;

private:
    zp_uint32 numTimeRecords;

    bool reallocTimeRecords(zp_uint32 count);
    const TTimeRecord& timeRecord(zp_uint32 beatIndex) const;
};
