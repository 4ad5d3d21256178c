// Resampler type numbers shared by the mixer, the players and the settings.
#pragma once

namespace MixerSettings {

// The user picks an interpolation index i (0..9) and the ramping option r;
// the type is 2i + r. Both members of an Amiga pair are the same resampler,
// which never ramps. Type 20 is a cubic nobody selects; 21 selects nothing.
enum ResamplerTypes {
    ResamplerNoInterpolation = 0,
    ResamplerNoInterpolationRamp = 1,
    ResamplerLinear = 2,
    ResamplerLinearRamp = 3,
    ResamplerLagrange = 4,
    ResamplerLagrangeRamp = 5,
    ResamplerSpline = 6,
    ResamplerSplineRamp = 7,
    ResamplerFastSinc = 8,
    ResamplerFastSincRamp = 9,
    ResamplerPreciseSinc = 10,
    ResamplerPreciseSincRamp = 11,
    ResamplerAmiga500 = 12,
    ResamplerAmiga500Ramp = 13,
    ResamplerAmiga500LED = 14,
    ResamplerAmiga500LEDRamp = 15,
    ResamplerAmiga1200 = 16,
    ResamplerAmiga1200Ramp = 17,
    ResamplerAmiga1200LED = 18,
    ResamplerAmiga1200LEDRamp = 19,
    ResamplerCubic = 20,
    ResamplerTypeNone = 21,

    NumResamplerTypes = 21 // types that make a resampler (0..20)
};

} // namespace MixerSettings
