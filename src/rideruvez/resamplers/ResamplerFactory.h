// Makes a resampler from its type number.
#pragma once

#include "mixer/ChannelMixer.h"
#include "mixer/MixerSettings.h"

class ResamplerFactory {
public:
    // A new object for types 0..20 (the caller owns it); null otherwise.
    static ChannelMixer::ResamplerBase* createResampler(MixerSettings::ResamplerTypes type);
};
