/*
 * Turns a resampler type into a new object through one switch. Curve, ramping and table width are
 * settled here by class or template argument.
 */
#include "resamplers/ResamplerFactory.h"

#include "resamplers/BasicResamplers.h"
#include "resamplers/ResamplerAmiga.h"
#include "resamplers/ResamplerDummy.h"
#include "resamplers/ResamplerLagrange.h"
#include "resamplers/ResamplerLerpRampFilter.h"
#include "resamplers/ResamplerSinc.h"

ChannelMixer::ResamplerBase* ResamplerFactory::createResampler(MixerSettings::ResamplerTypes type)
{
    switch (type) {
    case MixerSettings::ResamplerNoInterpolation:
        return new ResamplerSimple();
    case MixerSettings::ResamplerNoInterpolationRamp:
        return new ResamplerSimpleRamp();
    case MixerSettings::ResamplerLinear:
        return new ResamplerLerp();
    // Brings the channel filter and full-checking blocks as well as ramps.
    case MixerSettings::ResamplerLinearRamp:
        return new ResamplerLerpRampFilter();
    // These four argument pairs are the ones instantiated in ResamplerLagrange.cpp; another pair
    // would not link.
    case MixerSettings::ResamplerLagrange:
        return new ResamplerLagrange<false, CubicLagrange>();
    case MixerSettings::ResamplerLagrangeRamp:
        return new ResamplerLagrange<true, CubicLagrange>();
    case MixerSettings::ResamplerSpline:
        return new ResamplerLagrange<false, CubicSpline>();
    case MixerSettings::ResamplerSplineRamp:
        return new ResamplerLagrange<true, CubicSpline>();
    case MixerSettings::ResamplerFastSinc:
        return new ResamplerSincTable<false, 16>();
    case MixerSettings::ResamplerFastSincRamp:
        return new ResamplerSincTable<true, 16>();
    // The constructor builds a table of 65536 sines if there is none yet, so the first precise
    // resampler takes longer to create.
    case MixerSettings::ResamplerPreciseSinc:
        return new ResamplerSinc<false, 128>();
    case MixerSettings::ResamplerPreciseSincRamp:
        return new ResamplerSinc<true, 128>();
    // Both types of a pair give the same class, so asking for the ramp variant changes nothing
    // here. The argument runs from 0 to 3 over the four pairs.
    case MixerSettings::ResamplerAmiga500:
    case MixerSettings::ResamplerAmiga500Ramp:
        return new ResamplerAmiga<0>();
    case MixerSettings::ResamplerAmiga500LED:
    case MixerSettings::ResamplerAmiga500LEDRamp:
        return new ResamplerAmiga<1>();
    case MixerSettings::ResamplerAmiga1200:
    case MixerSettings::ResamplerAmiga1200Ramp:
        return new ResamplerAmiga<2>();
    case MixerSettings::ResamplerAmiga1200LED:
    case MixerSettings::ResamplerAmiga1200LEDRamp:
        return new ResamplerAmiga<3>();
    case MixerSettings::ResamplerCubic:
        return new ResamplerDummy();
    default:
        return 0;
    }
}
