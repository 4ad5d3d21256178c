/*
 * Holds what the sample readers and writers share: access to the module's record, the swap of its
 * data, its name and the output of its frames. A loader built without a module gets null from
 * sampleAt, so loads and saves must test that before touching a record.
 */
#include "samples/SampleLoaderAbstract.h"

#include <cstring>

const char* const SampleLoaderAbstract::emptyChannelName = "";

// Both texts are kept as bare pointers, so the caller's file name must outlive the loader.
SampleLoaderAbstract::SampleLoaderAbstract(const char* fileName, XModule& module) :
    preferredSampleName(emptyChannelName), module(&module), fileName(fileName)
{
}

SampleLoaderAbstract::SampleLoaderAbstract(const char* fileName) :
    preferredSampleName(emptyChannelName), module(nullptr), fileName(fileName)
{
}

const char* SampleLoaderAbstract::getChannelName(int)
{
    return emptyChannelName;
}

zp_sint32 SampleLoaderAbstract::saveSample(const char*, zp_sint32)
{
    return -9999;
}

void SampleLoaderAbstract::nameToSample(const char* name, TXMSample* smp)
{
    memset(smp->name, 0, sizeof smp->name);
    if (!name)
        return;
    const size_t n = strlen(name);
    // A name that fills the field is cut there and has no closing zero; a shorter one is followed
    // by zeros from the memset.
    memcpy(smp->name, name, n < sizeof smp->name ? n : sizeof smp->name);
}

TXMSample* SampleLoaderAbstract::sampleAt(zp_sint32 sampleIndex) const
{
    if (!module || sampleIndex < 0 || sampleIndex >= 4096)
        return nullptr;
    return &module->smp[sampleIndex];
}

void SampleLoaderAbstract::replaceSampleData(TXMSample& smp, zp_ubyte* data)
{
    if (smp.sample)
        module->freeSampleMem(smp.sample, true);
    smp.sample = data;
}

const char* SampleLoaderAbstract::stereoChannelName(int channel, const char* const names[2])
{
    return channel == 0 || channel == 1 ? names[channel] : emptyChannelName;
}

void SampleLoaderAbstract::writeFrames(XMFile& f, const TXMSample& smp, zp_ubyte flip8, bool padToEven)
{
    const bool is16 = (smp.type & 0x10) != 0;
    const zp_uint32 frames = smp.sample ? smp.samplen : 0;
    zp_ubyte chunk[8192];
    size_t fill = 0;
    for (zp_uint32 i = 0; i < frames; i++) {
        const int v = smp.getSampleValue(i);
        if (is16) {
            chunk[fill++] = (zp_ubyte)v;
            chunk[fill++] = (zp_ubyte)(v >> 8);
        } else {
            chunk[fill++] = (zp_ubyte)(v ^ flip8);
        }
        // Flushing at 8190 bytes leaves room for a whole 16-bit frame on the next pass, or for the
        // pad byte after the loop.
        if (fill >= sizeof chunk - 2) {
            f.write(chunk, 1, (int)fill);
            fill = 0;
        }
    }
    if (padToEven && (frames * (is16 ? 2 : 1)) & 1)
        chunk[fill++] = 0;
    if (fill)
        f.write(chunk, 1, (int)fill);
}
