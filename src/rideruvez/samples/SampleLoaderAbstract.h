// Base of the sample file classes: each reads one sound file into a record of
// a module's sample table and writes a record back out.
#pragma once

#include "module/XModule.h"

class SampleLoaderAbstract
{
public:
    static const char* const emptyChannelName;

    SampleLoaderAbstract(const char* fileName, XModule& module);
    // For identification only: there is no module to load into.
    explicit SampleLoaderAbstract(const char* fileName);
    virtual ~SampleLoaderAbstract() {}

    virtual bool identifySample() = 0;
    virtual zp_sint32 getNumChannels() { return 1; }
    virtual const char* getChannelName(int channel);
    // channel: -1 mixes a stereo file down, 0 takes the left, 1 the right.
    virtual zp_sint32 loadSample(zp_sint32 sampleIndex, zp_sint32 channel) = 0;
    // -9999: this class writes no files.
    virtual zp_sint32 saveSample(const char* fileName, zp_sint32 sampleIndex);

    void setPreferredSampleName(const char* name) { preferredSampleName = name ? name : emptyChannelName; }

    // The name a successful load gives the sample; borrowed, not copied.
    const char* preferredSampleName;

protected:
    XModule* module;
    const char* fileName;

    void nameToSample(const char* name, TXMSample* smp);

    // The record a load or save works on, or null for an index outside the table.
    TXMSample* sampleAt(zp_sint32 sampleIndex) const;
    // Puts freshly decoded data into the record: the old data are freed only
    // now, so a failed load leaves the record as it was.
    void replaceSampleData(TXMSample& smp, zp_ubyte* data);
    // The value a stereo frame loads as: the side the channel names, or for
    // any other channel the mix, rounded down.
    static int stereoValue(int left, int right, zp_sint32 channel)
    {
        return channel == 0 ? left : channel == 1 ? right : (left + right) >> 1;
    }
    // "Left" for 0, "Right" for 1, the empty text for any other channel.
    static const char* stereoChannelName(int channel, const char* const names[2]);
    // Writes the record's frames: 16-bit ones low byte first, 8-bit ones xored
    // with `flip8`; `padToEven` ends an odd number of bytes with a zero byte.
    static void writeFrames(XMFile& f, const TXMSample& smp, zp_ubyte flip8, bool padToEven);
};
