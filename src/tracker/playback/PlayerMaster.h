// The audio side of the program: the one master mixer that feeds the audio
// driver, the player controller of every open document, and the mixer
// settings applied to the mixer and to every controller's player. Main
// thread only.
#pragma once

#include "core/KwSimpleVector.h"
#include "core/KwTypes.h"
#include "mixer/MasterMixer.h"
#include "playback/TMixerSettings.h"

class AudioDriverInterface;
class PlayerController;

class PlayerMaster
{
public:
    enum
    {
        MaxPlayerControllers = 32
    };

    // A null driver means the manager's preferred one when the device opens.
    explicit PlayerMaster(kw_uint32 numDevices, AudioDriverInterface* driver = nullptr);
    ~PlayerMaster();

    // Null at 32 controllers. The master keeps ownership.
    PlayerController* createPlayerController(bool noSampleBuffer);
    bool destroyPlayerController(PlayerController* controller);
    kw_int32 getNumPlayerControllers() const { return playerControllers.size(); }
    PlayerController* getPlayerController(kw_int32 index) const { return playerControllers.get(index); }

    bool start();
    // With detachDevices every player leaves the mixer first.
    bool stop(bool detachDevices);

    // Values out of range are clamped as the settings pages clamp them.
    // False only when a restart of the mixer was allowed and failed.
    bool applyNewMixerSettings(const TMixerSettings& settings, bool allowMixerRestart);
    const TMixerSettings& getCurrentSettings() const { return currentSettings; }

    void setMultiChannelKeyJazz(bool on);
    void setMultiChannelRecord(bool on);
    void setUseVirtualChannels(bool use);
    void reallocateChannels(kw_int32 numPlayerChannels, kw_int32 numVirtualChannels);
    void resetQueuedPositions();

    void getCurrentSamplePeak(kw_int32& left, kw_int32& right);
    const char* getCurrentDriverName() const;
    const char* getFirstDriverName();
    const char* getNextDriverName();

    static kw_int32 getPreferredBufferSize();
    static kw_int32 getPreferredSampleRate();
    static const char* getPreferredAudioDriverID();
    static kw_int32 roundToNearestPowerOfTwo(kw_int32 v);
    static float convertBufferSizeToMillis(kw_uint32 mixFrequency, kw_uint32 bufferSize);

    // Re-sends the mixer's buffer size and rate to every player.
    void adjustSettings();

    MasterMixer* getMasterMixer() const { return mixer; }
    bool getPowerOfTwoBufferSize() const { return powerOfTwoBufferSize; }

private:
    PlayerMaster(const PlayerMaster&) = delete;
    PlayerMaster& operator=(const PlayerMaster&) = delete;

    class MasterMixerNotificationListener : public MasterMixer::MasterMixerNotificationListener
    {
    public:
        explicit MasterMixerNotificationListener(PlayerMaster& owner) : master(owner) {}
        void masterMixerNotification(MasterMixer::MasterMixerNotifications notification) override;

    private:
        PlayerMaster& master;
    };

    void applySettingsToPlayerController(PlayerController& controller, const TMixerSettings& settings);
    void applyChannelLayout(kw_int32 numVirtualChannels);
    kw_uint32 mixerBufferSize(kw_int32 frames) const;

    MasterMixer* mixer;
    MasterMixerNotificationListener* mixerNotificationListener;
    KwSimpleVector<PlayerController> playerControllers;
    TMixerSettings currentSettings;
    kw_int32 requestedBufferSize;
    bool powerOfTwoBufferSize;
    bool multiChannelKeyJazz;
    bool multiChannelRecord;
};
