// The step responses of the Amiga output stages, as used by the Amiga
// resamplers: for each model, the part of a unit step that has not reached
// the output a given number of Paula clock ticks after the step.
#pragma once

#include "module/BasicTypes.h"

namespace AmigaStepTable {

enum {
    NumRows = 5, // A500, A500 with LED filter, A1200, A1200 with LED filter, no filter
    RowLength = 2048,
    Unity = 131072 // 2^17: the whole step
};

const double PaulaClock = 3546895.0;

// Built on first use (thread-safely); rows of RowLength entries from Unity
// at age 0 down to 0 at age 2047.
const zp_sint32 (*rows())[RowLength];

} // namespace AmigaStepTable
