// Program-wide constants, default texts and the colours of the tracker's own
// views. All exist before the program's first statement. The channel counts
// change when the settings are applied, and the colours are the places the
// colour configuration writes to (views keep pointers to them).
#pragma once

#include "core/KwTypes.h"

class TrackerConfig
{
public:
    // The VERSION that the program writes into its settings.
    static constexpr kw_uint32 version = 36997;
    // Settings written by builds before this one had a buffer size in other units.
    static constexpr kw_uint32 firstVersionWithSampleBufferSize = 36977;

    static constexpr kw_int32 numTabs = 1;

    // Channels of every player: the song's, the jam channels, one spare and
    // the sample-preview channel last.
    static kw_int32 numPlayerChannels;
    static kw_int32 numVirtualChannels;
    static kw_int32 totalPlayerChannels;
    static bool useVirtualChannels;
    static constexpr kw_int32 maximumPlayerChannels = 133;

    static constexpr kw_int32 numPredefinedEnvelopes = 10;
    static constexpr kw_int32 numPredefinedColorPalettes = 6;

    static constexpr kw_int32 numMixFrequencies = 4;
    static const kw_int32 mixFrequencies[numMixFrequencies];

    // Button captions (characters of the bitmap fonts).
    static const char* const stringButtonPlus;
    static const char* const stringButtonMinus;
    static const char* const stringButtonUp;
    static const char* const stringButtonDown;
    static const char* const stringButtonExtended;
    static const char* const stringButtonCollapsed;

    static const char* const untitledSong;

    // Byte-array text: 32 panning bytes, left, right, right, left repeated.
    static const char* const defaultProTrackerPanning;
    // Envelope texts of the predefined envelopes.
    static const char* const defaultPredefinedVolumeEnvelope;
    static const char* const defaultPredefinedPanningEnvelope;

    // Palette texts of 43 colours: the default ACTIVECOLORS and the six
    // predefined palettes of the settings screen.
    static const char* const defaultColorPalette;
    static const char* const predefinedColorPalettes[numPredefinedColorPalettes];

    static KwColor colorPatternEditorBackground;
    static KwColor colorPatternEditorCursor;
    static KwColor colorPatternEditorCursorLine;
    static KwColor colorPatternEditorCursorLineHighLight;
    static KwColor colorPatternEditorSelection;
    static KwColor colorPatternEditorNote;
    static KwColor colorPatternEditorInstrument;
    static KwColor colorPatternEditorVolume;
    static KwColor colorPatternEditorEffect;
    static KwColor colorPatternEditorOperand;
    static KwColor colorHighLight_1;
    static KwColor colorHighLight_2;
    static KwColor colorRowHighLight_1;
    static KwColor colorRowHighLight_2;
    static KwColor colorThemeMain;
    static KwColor colorScopes;
    static KwColor colorRecordModeButtonText;
};
