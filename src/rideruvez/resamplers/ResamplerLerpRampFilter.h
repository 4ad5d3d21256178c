// The default resampler: linear interpolation, volume ramps and a two-pole
// resonant low-pass per channel.
#pragma once

#include "mixer/ChannelMixer.h"

class ResamplerLerpRampFilter : public ChannelMixer::ResamplerBase {
public:
    bool isRamping() override { return true; }
    bool supportsNoChecking() override { return true; }
    bool supportsFullChecking() override { return true; }
    void addBlockNoCheck(zp_sint32* buffer, ChannelMixer::TMixerChannel* channel, zp_uint32 count) override;
    void addBlockFull(zp_sint32* buffer, ChannelMixer::TMixerChannel* channel, zp_uint32 count) override;
};
