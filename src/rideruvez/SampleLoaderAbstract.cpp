/*
 * Answers any channel with an empty name, refuses saving with -9999, and helps fill a module's
 * sample slots. Without a module, sampleAt finds no slot and returns null.
 */
#include "SampleLoaderAbstract.h"

#include <cstring>

const char* const SampleLoaderAbstract::emptyChannelName = "";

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
    // Zero filling first pads short names and leaves null ones empty; a name that fills the field
    // ends without a zero.
    memset(smp->name, 0, sizeof smp->name);
    if (!name)
        return;
    const size_t n = strlen(name);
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
    // The old block is released before its pointer is overwritten; the slot then keeps the given
    // pointer, not a copy.
    if (smp.sample)
        module->freeSampleMem(smp.sample, true);
    smp.sample = data;
}
