// The driver through which an off-line render lands in a caller's buffer of
// 16-bit values instead of a file: stereo pairs, or one mean value per frame.
// Frames past the capacity are counted and dropped.
#pragma once

#include "audio/AudioDriver_NULL.h"

class BufferWriter : public AudioDriver_NULL
{
public:
    BufferWriter(zp_sword* destination, zp_uint32 capacity, bool mono);
    ~BufferWriter() override;

    zp_sint32 initDevice(zp_sint32 bufferSizeInWords, zp_uint32 sampleRate, MasterMixer* mixer) override;
    zp_sint32 start() override;
    const char* getDriverID() override { return "BufferWriter"; }
    void advance() override;

    // Values produced so far, those that no longer fitted included.
    zp_uint32 getWriteIndex() const { return writeIndex; }

private:
    zp_sword* destination;
    zp_uint32 capacity;
    bool mono;
    zp_uint32 writeIndex;
};
