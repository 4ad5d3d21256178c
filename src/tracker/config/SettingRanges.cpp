/*
 * Brings the number of a known settings key into its allowed range, in place. clamp looks at
 * SCOPES first, because that word packs a flag and a style together, then searches the table for
 * the exact key text and passes the signed value through limit. A key found in neither place
 * returns false and its value stays as it was.
 */
#include "config/SettingRanges.h"

#include <cstring>

namespace {

struct Range
{
    const char* key;
    kw_int32 low;
    kw_int32 high;
};

const Range ranges[] = {
    {"BUFFERSIZE", 32, 16384},
    {"MIXERFREQ", 11025, 48000},
    {"HDRECORDER_MIXFREQ", 11025, 48000},
    {"MIXERVOLUME", 0, 256},
    {"HDRECORDER_MIXERVOLUME", 0, 256},
    {"MIXERSHIFT", 0, 2},
    {"HDRECORDER_MIXERSHIFT", 0, 2},
    {"INTERPOLATION", 0, 9},
    {"HDRECORDER_INTERPOLATION", 0, 9},
    {"VIRTUALCHANNELS", 0, 99},
    {"SPACING", 0, 31},
    {"MUTEFADE", 0, 100},
    {"HIGHLIGHTMODULO1", 1, 99},
    {"HIGHLIGHTMODULO2", 1, 99},
    {"EDITMODE", 0, 1},
    {"SCROLLMODE", 0, 2},
    {"TITLEPAGE", 0, 2},
    {"ROWINSERTADD", 0, 16},
};

kw_int32 limit(kw_int32 v, kw_int32 low, kw_int32 high)
{
    return v < low ? low : (v > high ? high : v);
}

} // namespace

bool SettingRanges::clamp(const KwString& key, kw_uint32& value)
{
    const char* k = key.getStrBuffer();
    // Bit 0 of SCOPES is the shown flag; the drawing style above it has
    // three values.
    if (std::strcmp(k, "SCOPES") == 0) {
        // 7 holds style 3 with the flag set; the style drops to 2 and the result is 5.
        const kw_uint32 style = value >> 1;
        value = ((style > 2 ? 2 : style) << 1) | (value & 1);
        return true;
    }
    for (const Range& r : ranges)
        if (std::strcmp(k, r.key) == 0) {
            value = static_cast<kw_uint32>(limit(static_cast<kw_int32>(value), r.low, r.high));
            return true;
        }
    return false;
}
