/*
 * Allocates the mix buffer on initDevice and has the mixer fill it on each advance, with no device
 * or callback involved.
 */
#include "audio/AudioDriver_NULL.h"

#include "mixer/MasterMixer.h"

AudioDriver_NULL::AudioDriver_NULL() : numPlayedSamples(0), buffer(0)
{
}

AudioDriver_NULL::~AudioDriver_NULL()
{
    delete[] buffer;
}

zp_sint32 AudioDriver_NULL::initDevice(zp_sint32 size, zp_uint32 frequency, MasterMixer* m)
{
    AudioDriverBase::initDevice(size, frequency, m);
    numPlayedSamples = 0;
    delete[] buffer;
    buffer = new zp_sword[size > 0 ? size : 1];
    return 0;
}

void AudioDriver_NULL::advance()
{
    // Two values make a frame: 2048 values count as 1024, even when nothing plays.
    numPlayedSamples += bufferSize / 2;
    if (mixer && mixer->isPlaying())
        mixer->mixerHandler(buffer);
}
