#include "samples/SampleLoaderALL.h"

#include "module/XMFile.h"

namespace {

const unsigned int maxRawSize = 104857600;

} // namespace

zp_sint32 SampleLoaderALL::loadSample(zp_sint32 sampleIndex, zp_sint32)
{
    TXMSample* smp = sampleAt(sampleIndex);
    if (!smp)
        return Results::Unsupported;
    XMFile f(fileName, false);
    if (!f.isOpen())
        return Results::Unsupported;

    unsigned int length = f.size();
    if (length > maxRawSize)
        length = maxRawSize;
    zp_ubyte* data = module->allocSampleMem(length);
    if (!data)
        return Results::Corrupt;
    if (!XModule::loadSample(f, data, length, length, 0)) {
        module->freeSampleMem(data, true);
        return Results::Corrupt;
    }

    replaceSampleData(*smp, data);
    smp->samplen = length;
    smp->flags = TXMSample::TakesVolume | TXMSample::TakesPanning;
    smp->type = 0;
    smp->loopstart = 0;
    smp->looplen = 0;
    nameToSample(preferredSampleName, smp);
    return 0;
}

zp_sint32 SampleLoaderALL::saveSample(const char* outName, zp_sint32 sampleIndex)
{
    TXMSample* smp = sampleAt(sampleIndex);
    if (!smp)
        return -1;
    XMFile f(outName, true);
    if (!f.isOpen())
        return -1;

    writeFrames(f, *smp, 0, false);
    return f.close() ? 0 : -1;
}
