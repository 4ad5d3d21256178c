// What every driver shares: the stored format, and the idle handshake that
// lets the audio callback output silence without stopping the device.
#pragma once

#include "audio/AudioDriverInterface.h"

#include <atomic>

class AudioDriverBase : public AudioDriverInterface {
public:
    AudioDriverBase();

    zp_sint32 initDevice(zp_sint32 bufferSize, zp_uint32 mixFrequency, MasterMixer* mixer) override;
    zp_sint32 getMixFrequency() const override { return (zp_sint32)mixFrequency; }
    int64_t getNumPlayedSamples() const override { return 0; }
    zp_sint32 getBufferPos() const override { return 0; }
    bool supportsTimeQuery() override { return false; }
    void advance() override {}
    zp_sint32 getPreferredSampleRate() const override { return 48000; }
    void msleep(zp_uint32 ms) override;
    // Audio thread, once per callback: mix, or output silence.
    bool isMixerActive() override;
    // Asks the callback for silence and waits for it (at most two buffers).
    void setIdle(bool idle) override;

protected:
    MasterMixer* mixer;
    zp_sint32 bufferSize;
    zp_uint32 mixFrequency;
    std::atomic<bool> idle;
    std::atomic<bool> idleRequested;
};

// Base of the real-time drivers: a running mark and the frame counter.
class AudioDriver_COMPENSATE : public AudioDriverBase {
public:
    AudioDriver_COMPENSATE() : started(false), numPlayedSamples(0) {}

    int64_t getNumPlayedSamples() const override { return numPlayedSamples.load(std::memory_order_relaxed); }

protected:
    std::atomic<bool> started;
    std::atomic<int64_t> numPlayedSamples;
};
