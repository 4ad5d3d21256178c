// Cubic interpolation through four neighbouring samples: the 4-point
// Lagrange polynomial or the uniform cubic B-spline.
#pragma once

#include "mixer/ChannelMixer.h"

enum CubicResamplers {
    CubicLagrange = 0,
    CubicSpline = 1
};

// Blocks come through addBlockNoCheck alone, so the caller must split them at ends and loops. With
// ramping off, the channel's ramp steps are ignored.
template <bool ramping, CubicResamplers kind>
class ResamplerLagrange : public ChannelMixer::ResamplerBase {
public:
    bool isRamping() override { return ramping; }
    bool supportsNoChecking() override { return true; }
    bool supportsFullChecking() override { return false; }
    void addBlockNoCheck(zp_sint32* buffer, ChannelMixer::TMixerChannel* channel, zp_uint32 count) override;
};

// Stops users of the header from instantiating the class themselves; the list must match the one
// in ResamplerLagrange.cpp.
extern template class ResamplerLagrange<false, CubicLagrange>;
extern template class ResamplerLagrange<true, CubicLagrange>;
extern template class ResamplerLagrange<false, CubicSpline>;
extern template class ResamplerLagrange<true, CubicSpline>;
