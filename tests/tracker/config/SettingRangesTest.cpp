// Numbers from a configuration file brought into the ranges the program
// offers before they are applied.
#include "config/SettingRanges.h"

#include <gtest/gtest.h>

// The value is changed in place, and the result tells whether the key has a range at all. Keys are
// matched with their case: "editmode" is unknown, so its 7 passes through although EDITMODE would
// limit it to 1.
TEST(SettingRanges, ClampsEveryRangedKey)
{
    struct Case
    {
        const char* key;
        kw_uint32 value;
        bool ranged;
        kw_uint32 result;
    };
    // Values with the top bit set count as negative in most rows, so BUFFERSIZE 0xFFFFFFFF gives
    // the lower limit 32 and not 16384. SCOPES behaves like two fields: the lowest bit is kept and
    // the rest is limited to 2, so 7 (3 and 1) becomes 5 (2 and 1).
    const Case cases[] = {
        {"BUFFERSIZE", 2048, true, 2048},
        {"BUFFERSIZE", 0, true, 32},
        {"BUFFERSIZE", 0xFFFFFFFF, true, 32},
        {"BUFFERSIZE", 1000000, true, 16384},
        {"MIXERFREQ", 96000, true, 48000},
        {"HDRECORDER_MIXFREQ", 8000, true, 11025},
        {"MIXERVOLUME", 300, true, 256},
        {"HDRECORDER_MIXERVOLUME", 0x80000000, true, 0},
        {"MIXERSHIFT", 3, true, 2},
        {"HDRECORDER_MIXERSHIFT", 7, true, 2},
        {"INTERPOLATION", 10, true, 9},
        {"HDRECORDER_INTERPOLATION", 0xFFFFFFFF, true, 0},
        {"VIRTUALCHANNELS", 200, true, 99},
        {"SPACING", 32, true, 31},
        {"MUTEFADE", 40000, true, 100},
        {"MUTEFADE", 100, true, 100},
        {"HIGHLIGHTMODULO1", 0, true, 1},
        {"HIGHLIGHTMODULO2", 100, true, 99},
        {"EDITMODE", 7, true, 1},
        {"EDITMODE", 1, true, 1},
        {"SCROLLMODE", 3, true, 2},
        {"TITLEPAGE", 0xFFFFFFFF, true, 0},
        {"ROWINSERTADD", 17, true, 16},
        {"SCOPES", 7, true, 5},
        {"SCOPES", 6, true, 4},
        {"SCOPES", 0xFFFFFFFF, true, 5},
        {"SCOPES", 3, true, 3},
        {"HEXCOUNT", 12345, false, 12345},
        {"editmode", 7, false, 7},
    };
    for (const Case& c : cases) {
        // A copy is needed because clamp writes to its argument and the table is constant.
        kw_uint32 v = c.value;
        EXPECT_EQ(SettingRanges::clamp(c.key, v), c.ranged) << c.key << " " << c.value;
        EXPECT_EQ(v, c.result) << c.key << " " << c.value;
    }
}
