// The front of the sample file classes: finds by content the class that reads
// a file, and picks the writer of a save by its output type.
#pragma once

#include "samples/SampleLoaderAbstract.h"

class SampleLoaderGeneric : public SampleLoaderAbstract
{
public:
    enum OutputFiletypes
    {
        OutputFiletypeWAV = 0,
        OutputFiletypeIFF = 1,
        OutputFiletypeAIFF = 2,
        OutputFiletypeRAW = 3,
    };

    SampleLoaderGeneric(const char* fileName, XModule& module) : SampleLoaderAbstract(fileName, module) {}
    explicit SampleLoaderGeneric(const char* fileName) : SampleLoaderAbstract(fileName) {}

    bool identifySample() override;
    // Whether a format reader (WAV, IFF, AIFF) takes the file: the raw reader
    // takes any file at all, so it does not count.
    bool identifyFormat();
    zp_sint32 getNumChannels() override;
    const char* getChannelName(int channel) override;
    zp_sint32 loadSample(zp_sint32 sampleIndex, zp_sint32 channel) override;
    using SampleLoaderAbstract::saveSample;
    // -9999 for a type that writes nothing (AIFF) or does not exist.
    zp_sint32 saveSample(const char* fileName, zp_sint32 sampleIndex, OutputFiletypes type);

private:
    // The first class, in the order WAV, IFF, AIFF, raw, that reads the file;
    // owned by the caller.
    SampleLoaderAbstract* getSuitableLoader();
    SampleLoaderAbstract* makeLoader(int kind);
};
