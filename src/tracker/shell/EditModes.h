// The two key layouts: the program's own and the Fasttracker II one.
#pragma once

#include "core/KwTypes.h"

enum EditModes : kw_int32
{
    EditModeZarvoTracker = 0,
    EditModeFastTracker = 1
};
