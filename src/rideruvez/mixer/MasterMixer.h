// Sums the devices (players) into one 32-bit stereo buffer per driver
// buffer, runs an optional filter over it and clips it to 16 bits. Nothing
// locks the audio path: pausing or removing a device while the audio thread
// runs is a request that the audio thread answers at its next buffer.
#pragma once

#include "audio/AudioDriverInterface.h"
#include "mixer/ChannelMixer.h"

#include <atomic>

class AudioDriverManager;

class MasterMixer {
public:
    enum MasterMixerNotifications {
        BufferSizeChanged = 0,
        SampleRateChanged = 1
    };

    class MasterMixerNotificationListener {
    public:
        virtual ~MasterMixerNotificationListener() {}
        virtual void masterMixerNotification(MasterMixerNotifications notification) = 0;
    };

    // bufferSize in frames (0 = the driver's preferred size); a null driver
    // means the manager's preferred driver.
    MasterMixer(zp_uint32 sampleRate, zp_uint32 bufferSize, zp_uint32 numDevices, AudioDriverInterface* audioDriver);
    virtual ~MasterMixer();

    void setMasterMixerNotificationListener(MasterMixerNotificationListener* l) { listener = l; }

    void setSampleShift(zp_sint32 shift) { sampleShift.store(shift, std::memory_order_relaxed); }
    zp_sint32 getSampleShift() const { return sampleShift.load(std::memory_order_relaxed); }
    void setDisableMixing(bool disable) { disableMixing.store(disable, std::memory_order_relaxed); }
    void setFilter(Mixable* f) { filter.store(f); }
    zp_uint32 getSampleRate() const { return sampleRate; }
    zp_uint32 getBufferSize() const { return bufferSize; }
    AudioDriverInterface* getAudioDriver() const { return audioDriver; }
    bool isInitialized() const { return initialized; }
    bool isPlaying() const { return started.load(); }
    bool isPaused() const { return paused; }

    zp_sint32 start();
    zp_sint32 stop();
    zp_sint32 pause();
    zp_sint32 resume();
    zp_sint32 closeAudioDevice();
    zp_sint32 openAudioDevice();
    void cleanup();

    bool addDevice(Mixable* device, bool paused);
    bool removeDevice(Mixable* device, bool blocking);
    bool isDeviceRemoved(Mixable* device);
    bool pauseDevice(Mixable* device, bool blocking);
    // Marks the device paused without waiting for the audio thread's answer
    // and returns once the audio thread is not inside its mix: the next
    // buffer leaves it out all the same, and nothing waits for that buffer.
    bool pauseDeviceAtOnce(Mixable* device);
    bool resumeDevice(Mixable* device);
    bool isDevicePaused(Mixable* device);

    zp_sint32 setBufferSize(zp_uint32 frames);
    zp_sint32 setSampleRate(zp_uint32 rate);
    bool setCurrentAudioDriverByName(const char* name);
    const char* getCurrentAudioDriverName() const;
    AudioDriverManager* getAudioDriverManager();

    // One buffer's work, on the audio thread: out holds 2 x bufferSize values.
    void mixerHandler(zp_sword* out);

    zp_sint32 getCurrentSamplePeak(zp_sint32 position, zp_sint32 channel);
    zp_sword getCurrentSample(zp_sint32 position, zp_sint32 channel);

private:
    MasterMixer(const MasterMixer&);
    MasterMixer& operator=(const MasterMixer&);

    enum SlotState {
        RemoveRequested = 1,
        PauseRequested = 2,
        SlotPaused = 4
    };

    struct DeviceSlot {
        std::atomic<Mixable*> mixable;
        std::atomic<zp_uint32> state;
        DeviceSlot() : mixable(0), state(0) {}
    };

    void notify(MasterMixerNotifications notification);
    zp_sint32 findSlot(Mixable* device) const;
    // Polls for the audio thread's answer for at most one buffer's time.
    void waitForAnswer(zp_sint32 slot, Mixable* device, bool removal);
    // Until the audio thread is no longer inside that slot's mix.
    void waitUntilNotMixing(zp_sint32 slot);
    zp_sint32 readMix(zp_sint32 frame, zp_sint32 channel) const;

    MasterMixerNotificationListener* listener;
    zp_uint32 sampleRate;
    zp_uint32 bufferSize;
    zp_sint32* mixBuffer;
    std::atomic<zp_sint32> sampleShift;
    std::atomic<bool> disableMixing;
    zp_uint32 numDevices;
    std::atomic<Mixable*> filter;
    DeviceSlot* devices;
    AudioDriverManager* audioDriverManager;
    AudioDriverInterface* audioDriver;
    bool initialized;
    std::atomic<bool> started;
    bool paused;
    // The slot whose device the audio thread is mixing, -1 for none.
    std::atomic<zp_sint32> mixingSlot;
};
