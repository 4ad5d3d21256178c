// IFF sample files: "8SVX" (8-bit, plain or 4-bit delta packed) and "16SV"
// (16-bit, little-endian data), read and written.
#pragma once

#include "samples/SampleLoaderAbstract.h"

class SampleLoaderIFF : public SampleLoaderAbstract
{
public:
    SampleLoaderIFF(const char* fileName, XModule& module) : SampleLoaderAbstract(fileName, module) {}
    explicit SampleLoaderIFF(const char* fileName) : SampleLoaderAbstract(fileName) {}

    bool identifySample() override { return getNumChannels() != 0; }
    zp_sint32 getNumChannels() override;
    zp_sint32 loadSample(zp_sint32 sampleIndex, zp_sint32 channel) override;
    zp_sint32 saveSample(const char* fileName, zp_sint32 sampleIndex) override;
};
