/*
 * Builds the concrete loaders one at a time and passes each request to the first whose
 * identifySample accepts the file. Nothing is remembered between calls: each query looks for its
 * loader afresh and deletes it before returning. Saving skips the search, since the output type
 * alone decides the class.
 */
#include "samples/SampleLoaderGeneric.h"

#include "samples/SampleLoaderAIFF.h"
#include "samples/SampleLoaderALL.h"
#include "samples/SampleLoaderIFF.h"
#include "samples/SampleLoaderWAV.h"

#include <new>

namespace {

// The order is the order of trial. KindRAW must stay last, because its loader takes whatever names
// no format, and identifyFormat stops just before it.
enum { KindWAV, KindIFF, KindAIFF, KindRAW, numKinds };

} // namespace

// The caller owns the result, which is null for an unknown kind or when memory runs out. Without a
// module the loader can only identify and describe a file.
SampleLoaderAbstract* SampleLoaderGeneric::makeLoader(int kind)
{
    if (module) {
        switch (kind) {
        case KindWAV:
            return new (std::nothrow) SampleLoaderWAV(fileName, *module);
        case KindIFF:
            return new (std::nothrow) SampleLoaderIFF(fileName, *module);
        case KindAIFF:
            return new (std::nothrow) SampleLoaderAIFF(fileName, *module);
        case KindRAW:
            return new (std::nothrow) SampleLoaderALL(fileName, *module);
        }
        return nullptr;
    }
    switch (kind) {
    case KindWAV:
        return new (std::nothrow) SampleLoaderWAV(fileName);
    case KindIFF:
        return new (std::nothrow) SampleLoaderIFF(fileName);
    case KindAIFF:
        return new (std::nothrow) SampleLoaderAIFF(fileName);
    case KindRAW:
        return new (std::nothrow) SampleLoaderALL(fileName);
    }
    return nullptr;
}

SampleLoaderAbstract* SampleLoaderGeneric::getSuitableLoader()
{
    for (int kind = 0; kind < numKinds; kind++) {
        SampleLoaderAbstract* loader = makeLoader(kind);
        if (loader && loader->identifySample())
            return loader;
        // Reached with a loader that refused the file or with null, which delete ignores.
        delete loader;
    }
    return nullptr;
}

bool SampleLoaderGeneric::identifySample()
{
    SampleLoaderAbstract* loader = getSuitableLoader();
    delete loader;
    // A damaged file of one of our formats is still a sample file: loading
    // it is what tells the user why it is refused.
    return loader != nullptr || SampleLoaderALL::namesSampleFormat(fileName);
}

bool SampleLoaderGeneric::identifyFormat()
{
    for (int kind = 0; kind < KindRAW; kind++) {
        SampleLoaderAbstract* loader = makeLoader(kind);
        const bool taken = loader && loader->identifySample();
        delete loader;
        if (taken)
            return true;
    }
    return false;
}

zp_sint32 SampleLoaderGeneric::getNumChannels()
{
    SampleLoaderAbstract* loader = getSuitableLoader();
    const zp_sint32 n = loader ? loader->getNumChannels() : 0;
    delete loader;
    return n;
}

const char* SampleLoaderGeneric::getChannelName(int channel)
{
    SampleLoaderAbstract* loader = getSuitableLoader();
    // The text is used after its loader is gone, so a loader's getChannelName has to return static
    // text, as emptyChannelName and the channelNames arrays are.
    const char* name = loader ? loader->getChannelName(channel) : emptyChannelName;
    delete loader;
    return name;
}

zp_sint32 SampleLoaderGeneric::loadSample(zp_sint32 sampleIndex, zp_sint32 channel)
{
    SampleLoaderAbstract* loader = getSuitableLoader();
    if (!loader) {
        // The reader the header names refuses the file, and the raw reader
        // does not take it.
        return SampleLoaderALL::namesSampleFormat(fileName) ? Results::Unsupported : Results::Corrupt;
    }
    // A new loader starts with the empty name, so the wanted one must be handed over before the
    // load that copies it into the record.
    loader->setPreferredSampleName(preferredSampleName);
    const zp_sint32 result = loader->loadSample(sampleIndex, channel);
    delete loader;
    return result;
}

zp_sint32 SampleLoaderGeneric::saveSample(const char* outName, zp_sint32 sampleIndex, OutputFiletypes type)
{
    int kind;
    switch (type) {
    case OutputFiletypeWAV:
        kind = KindWAV;
        break;
    case OutputFiletypeIFF:
        kind = KindIFF;
        break;
    case OutputFiletypeAIFF:
        kind = KindAIFF;
        break;
    case OutputFiletypeRAW:
        kind = KindRAW;
        break;
    default:
        return -9999;
    }
    // The writer carries this object's source file name too, but the save goes to outName.
    SampleLoaderAbstract* writer = makeLoader(kind);
    if (!writer)
        return -9999;
    const zp_sint32 result = writer->saveSample(outName, sampleIndex);
    delete writer;
    return result;
}
