// The silent off-line driver: each advance mixes one buffer into a buffer
// of its own, which derived drivers read.
#pragma once

#include "audio/AudioDriverBase.h"

// Runs without a device: start, stop, pause and resume do nothing, and time moves only when
// advance is called. The driver owns its buffer, so copying is private.
class AudioDriver_NULL : public AudioDriverBase {
public:
    AudioDriver_NULL();
    ~AudioDriver_NULL() override;

    zp_sint32 initDevice(zp_sint32 bufferSize, zp_uint32 mixFrequency, MasterMixer* mixer) override;
    zp_sint32 closeDevice() override { return 0; }
    zp_sint32 start() override { return 0; }
    zp_sint32 stop() override { return 0; }
    zp_sint32 pause() override { return 0; }
    zp_sint32 resume() override { return 0; }
    int64_t getNumPlayedSamples() const override { return numPlayedSamples; }
    const char* getDriverID() override { return "NULL"; }
    void advance() override;
    zp_sint32 getPreferredBufferSize() const override { return 0; }

    // Null before initDevice; a later initDevice frees the old buffer, so a pointer kept from
    // before it dangles.
    const zp_sword* getBuffer() const { return buffer; }
    zp_sint32 getBufferSize() const { return bufferSize; }

protected:
    // In frames, set back to zero by initDevice.
    int64_t numPlayedSamples;
    zp_sword* buffer;

private:
    AudioDriver_NULL(const AudioDriver_NULL&);
    AudioDriver_NULL& operator=(const AudioDriver_NULL&);
};
