// The ranges that the settings pages and the recorder panel offer. A value
// outside them can only come from a damaged or hand-edited configuration
// file; applying it as it stands could overflow arithmetic, index past a
// table or trip an assertion, so applying first brings it into range.
#pragma once

#include "core/KwString.h"
#include "core/KwTypes.h"

class SettingRanges
{
public:
    // Brings the number of a ranged key into its range (read as a signed
    // 32-bit number, so "-1" is below every range). False for keys without
    // a range, whose value is left alone.
    static bool clamp(const KwString& key, kw_uint32& value);
};
