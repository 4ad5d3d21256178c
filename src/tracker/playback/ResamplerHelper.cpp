/*
 * Looks up display names and creates resamplers by one shared index, so both name tables must keep
 * the order of the resampler types.
 */
#include "playback/ResamplerHelper.h"

#include "resamplers/ResamplerFactory.h"

const char* const ResamplerHelper::resamplerNames[10] = {
    "No interpolation", "Linear interpolation", "Cubic Lagrange", "Cubic Spline", "Fast Sinc",
    "Precise Sinc",     "Amiga 500",            "Amiga 500 LED",  "Amiga 1200",   "Amiga 1200 LED",
};

const char* const ResamplerHelper::resamplerNamesShort[10] = {
    "None", "Linear", "Lagrange", "Spline", "Fast Sinc", "Precise Sinc", "A500", "A500LED", "A1200", "A1200LED",
};

const char* ResamplerHelper::getResamplerName(kw_uint32 index, bool shortName)
{
    if (index >= getNumResamplers())
        return nullptr;
    return shortName ? resamplerNamesShort[index] : resamplerNames[index];
}

ChannelMixer::ResamplerBase* ResamplerHelper::createResamplerFromIndex(kw_uint32 index)
{
    // Types come in pairs, the even one without ramping: index 4 gives type 8. The index is not
    // checked here and must be below 10.
    return ResamplerFactory::createResampler((MixerSettings::ResamplerTypes)(index * 2));
}
