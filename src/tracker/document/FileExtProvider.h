// Which file-name extensions belong to which kind of file, and how each is
// described: the single rows for save panels, and the lists for open panels
// and the disk menu's filter with the archive kinds that can hold such a file.
#pragma once

#include "core/KwSimpleVector.h"
#include "core/KwString.h"

class FileExtProvider
{
public:
    enum ModuleExtensions
    {
        ModuleExtension669, ModuleExtensionAMF, ModuleExtensionAMS, ModuleExtensionCBA,
        ModuleExtensionDBM, ModuleExtensionDIGI, ModuleExtensionDSM, ModuleExtensionDTM,
        ModuleExtensionFAR, ModuleExtensionGDM, ModuleExtensionGMC, ModuleExtensionIMF,
        ModuleExtensionIT, ModuleExtensionMDL, ModuleExtensionMOD, ModuleExtensionMTM,
        ModuleExtensionMXM, ModuleExtensionOKT, ModuleExtensionPLM, ModuleExtensionPSM,
        ModuleExtensionPTM, ModuleExtensionS3M, ModuleExtensionSTM, ModuleExtensionULT,
        ModuleExtensionUNI, ModuleExtensionXM,
        ModuleExtensionLAST
    };

    enum InstrumentExtensions
    {
        InstrumentExtensionXI, InstrumentExtensionPAT,
        InstrumentExtensionLAST
    };

    enum SampleExtensions
    {
        SampleExtensionWAV, SampleExtensionIFF, SampleExtension8SVX, SampleExtensionAIF,
        SampleExtensionAIFF,
        SampleExtensionLAST
    };

    enum PatternExtensions
    {
        PatternExtensionXP,
        PatternExtensionLAST
    };

    enum TrackExtensions
    {
        TrackExtensionXT,
        TrackExtensionLAST
    };

    enum ColorExtensions
    {
        ColorExtensionZCT,
        ColorExtensionLAST
    };

    // The archive hints of the unpacker, passed to it unchanged.
    enum ExtensionTypes
    {
        ExtensionTypeModules = 1,
        ExtensionTypeInstruments = 2,
        ExtensionTypeSamples = 3,
        ExtensionTypePatterns = 4,
        ExtensionTypeTracks = 5
    };

    // (extension, description) pairs, lower case without the dot, ended by
    // two null pointers.
    static const char* const moduleExtensions[];
    static const char* const instrumentExtensions[];
    static const char* const sampleExtensions[];
    static const char* const patternExtensions[];
    static const char* const trackExtensions[];
    static const char* const colorExtensions[];

    FileExtProvider();
    ~FileExtProvider();

    FileExtProvider(const FileExtProvider&) = delete;
    FileExtProvider& operator=(const FileExtProvider&) = delete;

    static const char* getModuleExtension(ModuleExtensions row) { return moduleExtensions[row * 2]; }
    static const char* getModuleDescription(ModuleExtensions row) { return moduleExtensions[row * 2 + 1]; }
    static const char* getInstrumentExtension(InstrumentExtensions row) { return instrumentExtensions[row * 2]; }
    static const char* getInstrumentDescription(InstrumentExtensions row)
    {
        return instrumentExtensions[row * 2 + 1];
    }
    static const char* getSampleExtension(SampleExtensions row) { return sampleExtensions[row * 2]; }
    static const char* getSampleDescription(SampleExtensions row) { return sampleExtensions[row * 2 + 1]; }
    static const char* getPatternExtension(PatternExtensions row) { return patternExtensions[row * 2]; }
    static const char* getPatternDescription(PatternExtensions row) { return patternExtensions[row * 2 + 1]; }
    static const char* getTrackExtension(TrackExtensions row) { return trackExtensions[row * 2]; }
    static const char* getTrackDescription(TrackExtensions row) { return trackExtensions[row * 2 + 1]; }
    static const char* getColorExtension(ColorExtensions row) { return colorExtensions[row * 2]; }
    static const char* getColorDescription(ColorExtensions row) { return colorExtensions[row * 2 + 1]; }

    // The colour table itself: no archive holds palettes.
    static const char* const* getColorExtensions() { return colorExtensions; }

    // Each list stays valid until the next list operation on this object or
    // its destruction; callers copy the pairs before that.
    const char* const* getModuleExtensions() { return fillList(moduleExtensions, ExtensionTypeModules); }
    const char* const* getInstrumentExtensions()
    {
        return fillList(instrumentExtensions, ExtensionTypeInstruments);
    }
    const char* const* getSampleExtensions() { return fillList(sampleExtensions, ExtensionTypeSamples); }
    const char* const* getPatternExtensions() { return fillList(patternExtensions, ExtensionTypePatterns); }
    const char* const* getTrackExtensions() { return fillList(trackExtensions, ExtensionTypeTracks); }

    // The table's pairs followed by those of every archive kind serving the kind.
    const char* const* fillList(const char* const* table, ExtensionTypes kind);

private:
    const char** extensionList;
    KwSimpleVector<KwString> extensionStrings;
};
