// Resampler type 20: a four-point cubic without volume ramps.
#pragma once

#include "mixer/ChannelMixer.h"

class ResamplerDummy : public ChannelMixer::ResamplerBase {
public:
    bool isRamping() override { return false; }
    bool supportsNoChecking() override { return true; }
    bool supportsFullChecking() override { return false; }
    void addBlockNoCheck(zp_sint32* buffer, ChannelMixer::TMixerChannel* channel, zp_uint32 count) override;
};
