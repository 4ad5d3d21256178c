// The real-time back end: SDL 1.2 audio, signed 16-bit stereo.
#pragma once

#include "audio/AudioDriverBase.h"

class AudioDriver_SDL : public AudioDriver_COMPENSATE {
public:
    AudioDriver_SDL();

    zp_sint32 initDevice(zp_sint32 bufferSize, zp_uint32 mixFrequency, MasterMixer* mixer) override;
    zp_sint32 closeDevice() override;
    zp_sint32 start() override;
    zp_sint32 stop() override;
    zp_sint32 pause() override;
    zp_sint32 resume() override;
    const char* getDriverID() override { return "SDLAudio"; }
    zp_sint32 getPreferredBufferSize() const override { return 2048; }

    // SDL's audio callback; userdata is the driver.
    static void fill_audio(void* userdata, unsigned char* stream, int len);

private:
    zp_sint32 obtainedSamples;
    bool deviceOpen;
};
