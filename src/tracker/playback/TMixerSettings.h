// The mixer settings as the settings hand them to the player master; a number
// of -1 or a null name leaves that setting as it is.
#pragma once

#include "core/KwTypes.h"

struct TMixerSettings
{
    kw_int32 mixFreq;
    kw_int32 bufferSize;             // frames
    kw_int32 mixerVolume;            // 256 = unity
    kw_int32 mixerShift;             // output shift 0..2
    kw_int32 powerOfTwoCompensation; // non-zero: buffer sizes rounded up to a power of two
    kw_int32 resampler;              // index 0..9
    kw_int32 ramping;                // non-zero: the volume-ramping variant
    char* audioDriverName;           // owned
    kw_int32 numVirtualChannels;

    TMixerSettings();
    TMixerSettings(const TMixerSettings& other);
    TMixerSettings& operator=(const TMixerSettings& other);
    ~TMixerSettings();

    // Stores a copy (null: no name).
    void setAudioDriverName(const char* name);
};
