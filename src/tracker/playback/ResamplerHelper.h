// The names and type numbers of the ten resamplers a user can pick.
#pragma once

#include "core/KwTypes.h"
#include "mixer/ChannelMixer.h"

class ResamplerHelper
{
public:
    static const char* const resamplerNames[10];
    static const char* const resamplerNamesShort[10];

    static kw_uint32 getNumResamplers() { return 10; }
    // Null for an index above 9.
    static const char* getResamplerName(kw_uint32 index, bool shortName);
    static kw_uint32 getResamplerType(kw_uint32 index, bool ramping) { return index * 2 + (ramping ? 1 : 0); }
    // The non-ramping variant; the caller owns it.
    static ChannelMixer::ResamplerBase* createResamplerFromIndex(kw_uint32 index);
};
