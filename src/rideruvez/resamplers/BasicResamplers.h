// The simplest members of the resampler family: no interpolation (with and
// without volume ramps) and plain linear interpolation.
#pragma once

#include "mixer/ChannelMixer.h"

// Without ramps a new volume applies at once from the start of a packet, since isRamping sends the
// channels through addChannelsNormal. The blocks ignore the channel's ramp steps, including the
// fade that addChannel sets at the end of an unlooped sound.
class ResamplerSimple : public ChannelMixer::ResamplerBase {
public:
    bool isRamping() override { return false; }
    bool supportsNoChecking() override { return true; }
    bool supportsFullChecking() override { return true; }
    void addBlockNoCheck(zp_sint32* buffer, ChannelMixer::TMixerChannel* channel, zp_uint32 count) override;
    void addBlockFull(zp_sint32* buffer, ChannelMixer::TMixerChannel* channel, zp_uint32 count) override;
};

// Here isRamping selects addChannelsRamping, which sets the ramp steps that these blocks add after
// each frame.
class ResamplerSimpleRamp : public ChannelMixer::ResamplerBase {
public:
    bool isRamping() override { return true; }
    bool supportsNoChecking() override { return true; }
    bool supportsFullChecking() override { return true; }
    void addBlockNoCheck(zp_sint32* buffer, ChannelMixer::TMixerChannel* channel, zp_uint32 count) override;
    void addBlockFull(zp_sint32* buffer, ChannelMixer::TMixerChannel* channel, zp_uint32 count) override;
};

// Offering both block forms lets addChannel use the checked one for loops shorter than 8 output
// frames.
class ResamplerLerp : public ChannelMixer::ResamplerBase {
public:
    bool isRamping() override { return false; }
    bool supportsNoChecking() override { return true; }
    bool supportsFullChecking() override { return true; }
    void addBlockNoCheck(zp_sint32* buffer, ChannelMixer::TMixerChannel* channel, zp_uint32 count) override;
    void addBlockFull(zp_sint32* buffer, ChannelMixer::TMixerChannel* channel, zp_uint32 count) override;
};
