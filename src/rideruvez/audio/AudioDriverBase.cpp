/*
 * Stores the format and mixer, and runs the idle handshake between two threads. setIdle raises
 * idleRequested and polls; isMixerActive, called from the audio callback, answers by setting idle.
 */
#include "audio/AudioDriverBase.h"

#include "mixer/MasterMixer.h"

#include <unistd.h>

AudioDriverBase::AudioDriverBase() : mixer(0), bufferSize(0), mixFrequency(1), idle(false), idleRequested(false)
{
}

zp_sint32 AudioDriverBase::initDevice(zp_sint32 size, zp_uint32 frequency, MasterMixer* m)
{
    mixer = m;
    bufferSize = size;
    mixFrequency = frequency;
    return 0;
}

void AudioDriverBase::msleep(zp_uint32 ms)
{
    usleep((useconds_t)ms * 1000);
}

bool AudioDriverBase::isMixerActive()
{
    if (idle.load())
        return false;
    if (idleRequested.load()) {
        // Idle is set before the request is cleared, so a concurrent setIdle(true) sees at least
        // one of them.
        idle.store(true);
        idleRequested.store(false);
        return false;
    }
    return mixer && mixer->isPlaying();
}

void AudioDriverBase::setIdle(bool wantIdle)
{
    if (!mixer)
        return;
    if (!wantIdle) {
        idleRequested.store(false);
        idle.store(false);
        return;
    }
    if (idleRequested.load() || idle.load())
        return;
    idleRequested.store(true);

    // Two buffers in milliseconds: 2048 values at 48000 Hz give 42.67, cut to 42, so the fifth
    // sleep (50) ends the wait and forces idle.
    double timeout = 2.0 * ((double)(bufferSize / 2) / (double)mixFrequency * 1000.0);
    if (timeout < 1.0)
        timeout = 1.0;
    else if (timeout > 5000.0)
        timeout = 5000.0;
    const zp_sint32 limit = (zp_sint32)timeout;
    zp_sint32 elapsed = 0;
    for (;;) {
        msleep(10);
        elapsed += 10;
        if (idle.load())
            return;
        if (elapsed > limit) {
            idle.store(true);
            return;
        }
    }
}
