// A player, a master mixer, an audio driver and the player settings behind one
// object: renders songs off-line (to a WAV file, a buffer, or for length and
// volume estimates) and can also play them in real time.
#pragma once

#include <cstdint>

#include "module/BasicTypes.h"
#include "mixer/ChannelMixer.h"
#include "mixer/MasterMixer.h"
#include "player/PlayModeSettings.h"

class XModule;
class PlayerBase;
class AudioDriverInterface;
class AudioDriverBase;
struct TPlayerChannelInfo;

class PlayerGeneric
{
public:
    // A render stops here even if the song would go on for ever.
    enum
    {
        MaxRenderSeconds = 2 * 60 * 60
    };

    // How a render ended.
    enum RenderEnd
    {
        RenderEndedWithSong,   // the song ended or left the order range
        RenderRepeatsForever,  // stopped where the song came back to where it had been: it never ends
        RenderReachedLimit     // stopped after MaxRenderSeconds
    };

    PlayerGeneric(int mixFrequency, AudioDriverInterface* audioDriver = nullptr);
    ~PlayerGeneric();

    PlayerGeneric(const PlayerGeneric&) = delete;
    PlayerGeneric& operator=(const PlayerGeneric&) = delete;

    // Player choice.
    static int getPreferredPlayerType(XModule* module);
    PlayerBase* getPreferredPlayer(XModule* module) const;

    // Settings, shared by both sides.
    int setBufferSize(zp_uint32 frames);
    zp_uint32 getBufferSize() const { return bufferSize; }
    int adjustBufferSize(zp_uint32 numBeats);
    int beatPacketsToBufferSize(zp_uint32 numBeats) const;
    int setPowerOfTwoCompensationFlag(bool flag);
    bool getPowerOfTwoCompensationFlag() const { return powerOfTwoCompensationFlag; }
    void adjustFrequency(zp_uint32 frequency);
    int getMixFrequency() const;

    void setPlayMode(PlayModeSettings::PlayModes mode);
    PlayModeSettings::PlayModes getPlayMode() const;
    void setResamplerType(MixerSettings::ResamplerTypes type);
    void setResamplerType(bool interpolation, bool ramping);
    MixerSettings::ResamplerTypes getResamplerType() const;
    void setSampleShift(int shift);
    int getSampleShift() const;
    void setMasterVolume(int volume);
    int getMasterVolume() const;
    void setPanningSeparation(int separation);
    int getPanningSeparation() const;
    void setDisableMixing(bool b);
    void setAllowFilters(bool b);
    bool getAllowFilters() const;
    void setPeakAutoAdjust(bool b) { peakAutoAdjust = b; }
    void setIdle(bool b);
    bool isIdle() const;
    void setRepeat(bool b);
    bool isRepeating() const;
    void resetOnStop(bool b);
    void resetMainVolumeOnStartPlay(bool b);
    void enable(PlayModeSettings::PlayModeOptions option, bool b);
    bool isEnabled(PlayModeSettings::PlayModeOptions option) const;
    void setNumMaxVirChannels(int n) { numMaxVirChannels = n; }
    int getNumMaxVirChannels() const { return numMaxVirChannels; }

    // Renders the orders startOrder..endOrder (-1: to the last one) and returns
    // the frames rendered, -1 when no driver is given and the file cannot be
    // created. timingLUT gets the frame at which each order was first reached
    // (-1 for orders never reached); it needs one entry per order.
    zp_sint32 exportToWAV(const char* fileName, XModule* module, zp_sint32 startOrder = 0, zp_sint32 endOrder = -1,
                          const zp_ubyte* mutingArray = nullptr, zp_uint32 mutingNumChannels = 0,
                          const zp_ubyte* customPanningTable = nullptr, AudioDriverBase* preferredDriver = nullptr,
                          zp_sint32* timingLUT = nullptr);
    RenderEnd getLastRenderEnd() const { return lastRenderEnd; }

    // The real-time side.
    int startPlaying(XModule* module, bool repeat = false, zp_uint32 startPosition = 0, zp_uint32 startRow = 0,
                     zp_sint32 numChannels = -1, const zp_ubyte* customPanningTable = nullptr, bool idle = false,
                     zp_sint32 patternIndex = -1, bool playOneRowOnly = false);
    int stopPlaying();
    int pausePlaying();
    int resumePlaying();
    bool isInitialized() const;
    bool isPlaying() const;
    bool isPaused() const;
    bool hasSongHalted() const;

    bool setCurrentAudioDriverByName(const char* name);
    const char* getCurrentAudioDriverName() const;

    void restart(zp_uint32 startPosition = 0, zp_uint32 startRow = 0, bool resetMixer = true,
                 const zp_ubyte* customPanningTable = nullptr, bool playOneRowOnly = false);
    void reset();
    void resetAllSpeed();
    void nextPattern();
    void lastPattern();
    void setPatternPos(zp_uint32 position, zp_uint32 row = 0, bool resetChannels = true, bool resetFX = true);
    void setPanning(zp_ubyte channel, zp_ubyte panning);
    void setPatternToPlay(zp_sint32 patternIndex);
    zp_sint32 getLastUnvisitedPosition() const;
    uint64_t getSyncCount() const;
    bool grabChannelInfo(zp_sint32 channel, TPlayerChannelInfo& channelInfo) const;
    zp_sint32 getNumActiveChannels() const;
    zp_sint32 getNumAllocatedChannels() const;
    void resetChannels();
    int64_t getSampleCounter() const;
    void resetSampleCounter();
    zp_sint32 getSyncSampleCounter() const;

    int getCurrentSamplePeak(int position, int channel);
    int getCurrentSample(int position, int channel);
    int getCurrentSamplePosition() const;
    int getCurrentBeatIndex() const;
    zp_sint32 getOrder() const;
    zp_sint32 getRow() const;
    zp_sint32 getTempo() const;
    zp_sint32 getSpeed() const;
    void getPosition(zp_sint32& order, zp_sint32& row) const;
    void getPosition(zp_sint32& order, zp_sint32& row, zp_sint32& ticker) const;
    zp_sint32 getSongMainVolume() const;

private:
    class MixerNotificationListener : public MasterMixer::MasterMixerNotificationListener
    {
    public:
        explicit MixerNotificationListener(PlayerGeneric& owner) : player(owner) {}
        void masterMixerNotification(MasterMixer::MasterMixerNotifications notification) override;

    private:
        PlayerGeneric& player;
    };

    bool options[PlayModeSettings::PlayModeOptionLast];
    PlayModeSettings::PlayModes playMode;
    MasterMixer* mixer;
    MixerNotificationListener* listener;
    PlayerBase* player;
    MixerSettings::ResamplerTypes resamplerType;
    int mixFrequency;
    AudioDriverInterface* audioDriver;
    zp_uint32 bufferSize;
    int sampleShift;
    bool powerOfTwoCompensationFlag;
    char* audioDriverName;
    bool paused;
    bool disableMixing;
    bool allowFilters;
    bool idle;
    bool playOneRowOnly;
    bool repeat;
    bool resetOnStopFlag;
    bool resetMainVolumeOnStartPlayFlag;
    bool peakAutoAdjust;
    int masterVolume;
    int panningSeparation;
    int numMaxVirChannels;
    RenderEnd lastRenderEnd;

    void adjustSettings();
    void setAudioDriverName(const char* name);
    zp_uint32 mixerBufferSize(zp_uint32 frames) const;
};
