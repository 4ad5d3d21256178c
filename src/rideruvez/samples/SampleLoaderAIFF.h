// Audio Interchange File Format sample files, plain and AIFC: uncompressed
// 8- and 16-bit mono or stereo sound is read. There is no writer.
#pragma once

#include "samples/SampleLoaderAbstract.h"

class SampleLoaderAIFF : public SampleLoaderAbstract
{
public:
    static const char* const channelNames[2];

    SampleLoaderAIFF(const char* fileName, XModule& module) : SampleLoaderAbstract(fileName, module) {}
    explicit SampleLoaderAIFF(const char* fileName) : SampleLoaderAbstract(fileName) {}

    bool identifySample() override { return getNumChannels() != 0; }
    // 1 or 2; 0 also for sound loadSample does not read (more channels, other
    // sample sizes, compressed data).
    zp_sint32 getNumChannels() override;
    const char* getChannelName(int channel) override;
    zp_sint32 loadSample(zp_sint32 sampleIndex, zp_sint32 channel) override;
    // -9999: AIFF files are not written.
    zp_sint32 saveSample(const char* fileName, zp_sint32 sampleIndex) override;
};
