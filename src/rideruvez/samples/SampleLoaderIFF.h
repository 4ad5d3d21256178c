// IFF sample files: "8SVX" (8-bit, plain or 4-bit delta packed) and "16SV"
// (16-bit, little-endian data), mono or stereo, read; mono ones written.
#pragma once

#include "samples/SampleLoaderAbstract.h"

class SampleLoaderIFF : public SampleLoaderAbstract
{
public:
    static const char* const channelNames[2];

    // What a file of this format cannot hold of a sample, and saveSample
    // therefore changes: a ping-pong loop is written as a forward one, a
    // rate above the header's 16 bits as the highest it holds.
    enum ValuesLost
    {
        PingPongLoopLost = 1,
        RateCut = 2,
    };
    static constexpr zp_uint32 maxRate = 65535;
    static zp_sint32 valuesLost(const TXMSample& sample);

    SampleLoaderIFF(const char* fileName, XModule& module) : SampleLoaderAbstract(fileName, module) {}
    explicit SampleLoaderIFF(const char* fileName) : SampleLoaderAbstract(fileName) {}

    bool identifySample() override { return getNumChannels() != 0; }
    // The sides a CHAN chunk before the body names: 1 or 2; 0 for more,
    // which loadSample refuses.
    zp_sint32 getNumChannels() override;
    const char* getChannelName(int channel) override;
    zp_sint32 loadSample(zp_sint32 sampleIndex, zp_sint32 channel) override;
    zp_sint32 saveSample(const char* fileName, zp_sint32 sampleIndex) override;
};
