// The play modes and play-mode options of the players.
#pragma once

struct PlayModeSettings
{
    enum PlayModes
    {
        PlayModeAuto = 0,            // from the module header's flags
        PlayModeProTracker2 = 1,
        PlayModeProTracker3 = 2,
        PlayModeScreamTracker3 = 3,
        PlayModeFastTracker2 = 4
    };

    enum PlayModeOptions
    {
        PlayModeOptionFirst = 0,
        PlayModeOptionAllow8xx = 0,     // effect 0x08 sets the channel panning
        PlayModeOptionAllowE8x = 1,     // effect 0x38 sets the channel panning
        PlayModeOptionPTPitchLimit = 2, // ProTracker period range where its limits apply
        PlayModeOptionLast = 3
    };
};
