// An audio back end: the master mixer opens, starts and stops it, and it
// asks the mixer for sound (from its callback, or on each advance).
// Buffer sizes are in 16-bit values, two per stereo frame.
#pragma once

#include "module/BasicTypes.h"

#include <cstdint>

class MasterMixer;

class AudioDriverInterface {
public:
    virtual ~AudioDriverInterface() {}

    // Negative: error; 0: opened as asked; positive: opened with this buffer
    // size (16-bit values) instead.
    virtual zp_sint32 initDevice(zp_sint32 bufferSize, zp_uint32 mixFrequency, MasterMixer* mixer) = 0;
    virtual zp_sint32 getMixFrequency() const = 0;
    virtual zp_sint32 closeDevice() = 0;
    virtual zp_sint32 start() = 0;
    virtual zp_sint32 stop() = 0;
    virtual zp_sint32 pause() = 0;
    virtual zp_sint32 resume() = 0;
    // Frames handed out since initDevice; 64-bit so that long sessions
    // never wrap.
    virtual int64_t getNumPlayedSamples() const = 0;
    virtual zp_sint32 getBufferPos() const = 0;
    virtual bool supportsTimeQuery() = 0;
    virtual const char* getDriverID() = 0;
    // Renders one buffer (off-line drivers only).
    virtual void advance() = 0;
    virtual zp_sint32 getPreferredSampleRate() const = 0;
    // Frames; 0 = no preference.
    virtual zp_sint32 getPreferredBufferSize() const = 0;
    virtual void msleep(zp_uint32 ms) = 0;
    virtual bool isMixerActive() = 0;
    virtual void setIdle(bool idle) = 0;
};
