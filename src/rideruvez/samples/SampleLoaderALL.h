// Any file as raw signed 8-bit sample data.
#pragma once

#include "samples/SampleLoaderAbstract.h"

class SampleLoaderALL : public SampleLoaderAbstract
{
public:
    SampleLoaderALL(const char* fileName, XModule& module) : SampleLoaderAbstract(fileName, module) {}
    explicit SampleLoaderALL(const char* fileName) : SampleLoaderAbstract(fileName) {}

    bool identifySample() override { return getNumChannels() != 0; }
    zp_sint32 getNumChannels() override { return 1; }
    zp_sint32 loadSample(zp_sint32 sampleIndex, zp_sint32 channel) override;
    zp_sint32 saveSample(const char* fileName, zp_sint32 sampleIndex) override;
};
