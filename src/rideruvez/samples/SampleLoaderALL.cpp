/*
 * Treats a file as bare 8-bit sound unless its first twelve bytes name a known format. The same
 * header test serves identification and loading, so a file refused by one is refused by the other.
 */
#include "samples/SampleLoaderALL.h"

#include "module/XMFile.h"

#include <cstring>
#include <initializer_list>

namespace {

// 100 times 1024 times 1024 bytes; a longer file is cut to this length, not refused.
const unsigned int maxRawSize = 104857600;

bool namesFormat(XMFile& f)
{
    // A file shorter than twelve bytes names no format and so counts as raw sound.
    char head[12];
    if (f.read(head, 1, sizeof head) != (int)sizeof head)
        return false;
    // RIFX and RF64 are WAV files too, of kinds the WAV reader refuses.
    const bool riff = memcmp(head, "RIFF", 4) == 0 || memcmp(head, "RIFX", 4) == 0 || memcmp(head, "RF64", 4) == 0;
    if (riff)
        return memcmp(head + 8, "WAVE", 4) == 0;
    if (memcmp(head, "FORM", 4) != 0)
        return false;
    for (const char* type : {"AIFF", "AIFC", "8SVX", "16SV"})
        if (memcmp(head + 8, type, 4) == 0)
            return true;
    return false;
}

} // namespace

bool SampleLoaderALL::namesSampleFormat(const char* fileName)
{
    XMFile f(fileName, false);
    return f.isOpen() && namesFormat(f);
}

zp_sint32 SampleLoaderALL::loadSample(zp_sint32 sampleIndex, zp_sint32)
{
    TXMSample* smp = sampleAt(sampleIndex);
    if (!smp)
        return Results::Unsupported;
    XMFile f(fileName, false);
    if (!f.isOpen() || namesFormat(f))
        return Results::Unsupported;
    // namesFormat has moved the position past the header bytes, which are sound here and must be
    // read again.
    f.seek(0, XMFileBase::SeekOffsetTypeStart);

    unsigned int length = f.size();
    if (length > maxRawSize)
        length = maxRawSize;
    // An empty file holds no sound; the record keeps its own.
    if (length == 0)
        return Results::Unsupported;
    zp_ubyte* data = module->allocSampleMem(length);
    if (!data)
        return Results::Corrupt;
    if (!XModule::loadSample(f, data, length, length, 0)) {
        // The new block is not yet in the record, so it has to be freed here.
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

    // No pad byte: loadSample would read it back as one more frame.
    writeFrames(f, *smp, 0, false);
    return f.close() ? 0 : -1;
}
