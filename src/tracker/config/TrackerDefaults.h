// The built-in settings: every key with its default, entered in the order in
// which the keys are applied at start-up (reading the configuration file
// replaces values in place, so it keeps this order).
#pragma once

#include "core/KwTypes.h"

class TrackerSettingsDatabase;

class TrackerDefaults
{
public:
    static constexpr kw_int32 numDefaults = 120;

    // The defaults of sections that keep packed words in the settings.
    static constexpr kw_int32 numOptimizerFlagGroups = 2;
    static const kw_uint32 optimizerDefaultFlags[numOptimizerFlagGroups];
    static constexpr kw_uint32 diskBrowserDefaultSettings = 30;

    static constexpr kw_int32 numEffectMacros = 20;

    // Enters every default; nothing when there is no database.
    static void build(TrackerSettingsDatabase* settings);
};
