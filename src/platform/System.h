// Small platform services reached without knowing the platform.
#pragma once

#include "core/KwTypes.h"

class System
{
public:
    // Sleeps that many milliseconds; a negative count returns at once.
    static void msleep(int milliseconds);
    // HOME followed by "/.zarvotracker_config", or "zarvotracker_config" in
    // the working directory when HOME is unset. The text stays valid until
    // the next call; callers copy it.
    static const char* getConfigFileName();
};

// Milliseconds since the program started.
kw_uint32 KwGetTickCount();
