// RIFF WAVE sample files: 8-, 16-, 24- and 32-bit PCM and 32-bit float, mono
// or stereo, read; 8- and 16-bit mono PCM written.
#pragma once

#include "samples/SampleLoaderAbstract.h"

class XMFile;

class SampleLoaderWAV : public SampleLoaderAbstract
{
public:
    static const char* const channelNames[2];

    struct TWAVHeader
    {
        zp_uint32 riffSize;
        zp_uword formatTag;
        zp_uword numChannels;
        zp_uint32 sampleRate;
        zp_uint32 bytesPerSecond;
        zp_uword blockAlign;
        zp_uword bitsPerSample;
        zp_uint32 chunkSize;
    };

    struct TSamplerChunk
    {
        zp_uint32 manufacturer, product, samplePeriod, midiUnityNote, midiPitchFraction;
        zp_uint32 smpteFormat, smpteOffset, numSampleLoops, samplerData;
    };

    struct TSampleLoop
    {
        zp_uint32 identifier, type, start, end, fraction, playCount;
    };

    SampleLoaderWAV(const char* fileName, XModule& module) : SampleLoaderAbstract(fileName, module) {}
    explicit SampleLoaderWAV(const char* fileName) : SampleLoaderAbstract(fileName) {}

    bool identifySample() override { return getNumChannels() != 0; }
    zp_sint32 getNumChannels() override;
    const char* getChannelName(int channel) override;
    zp_sint32 loadSample(zp_sint32 sampleIndex, zp_sint32 channel) override;
    zp_sint32 saveSample(const char* fileName, zp_sint32 sampleIndex) override;

    // Decoded sample data not yet handed to the record.
    struct TDecoded
    {
        zp_ubyte* data = nullptr;
        zp_uint32 frames = 0;
        bool is16 = false;
    };

private:
    // Positions the stream after the "fmt " chunk: 0, or -8.
    zp_sint32 findFMTChunk(XMFile& f, TWAVHeader& header);
    zp_sint32 parseFMTChunk(XMFile& f, TWAVHeader& header);
    zp_sint32 parseDATAChunk(XMFile& f, const TWAVHeader& header, zp_sint32 channel, TDecoded& out);
    zp_sint32 parseSMPLChunk(XMFile& f, const TWAVHeader& header, TSamplerChunk& sampler, TSampleLoop& loop);
};
