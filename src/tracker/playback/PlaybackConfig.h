// The channel counts every player controller reads and the player master
// writes. They live in TrackerConfig with the program's other settings; until
// that is part of the build, the same names are defined here.
#pragma once

#include "core/KwTypes.h"

#if __has_include("config/TrackerConfig.h")
#include "config/TrackerConfig.h"
#else
class TrackerConfig
{
public:
    static constexpr kw_int32 numTabs = 1;
    static inline kw_int32 numPlayerChannels = 32;
    static inline kw_int32 numVirtualChannels = 32;
    static inline kw_int32 totalPlayerChannels = 32 + 32 + 2;
    static inline bool useVirtualChannels = false;
    static constexpr kw_int32 maximumPlayerChannels = 133;
};
#endif
