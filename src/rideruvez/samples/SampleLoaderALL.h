// Any file as raw signed 8-bit sample data, except one whose header names a
// format of the other sample readers.
#pragma once

#include "samples/SampleLoaderAbstract.h"

class SampleLoaderALL : public SampleLoaderAbstract
{
public:
    SampleLoaderALL(const char* fileName, XModule& module) : SampleLoaderAbstract(fileName, module) {}
    explicit SampleLoaderALL(const char* fileName) : SampleLoaderAbstract(fileName) {}

    // A file whose first twelve bytes say RIFF WAVE, or FORM AIFF, AIFC,
    // 8SVX or 16SV: such a file belongs to its reader, damaged or not, and
    // its header bytes are no sound. False for a file that cannot be opened.
    static bool namesSampleFormat(const char* fileName);

    bool identifySample() override { return !namesSampleFormat(fileName); }
    zp_sint32 getNumChannels() override { return 1; }
    zp_sint32 loadSample(zp_sint32 sampleIndex, zp_sint32 channel) override;
    zp_sint32 saveSample(const char* fileName, zp_sint32 sampleIndex) override;
};
