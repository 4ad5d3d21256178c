// links: rideruvez
// The aiff sample reader on arbitrary bytes: identification, every channel
// choice, and writing a loaded sample out again.
#include "SampleLoaderAIFF.h"
#include "SampleLoaderWAV.h"

#include "SampleFileFuzzing.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static zt_fuzz::InputFile input, output;
    static std::unique_ptr<XModule> module = [] {
        auto m = std::make_unique<XModule>();
        m->createEmptySong();
        return m;
    }();
    const char* path = input.write(data, size);
    SampleLoaderAIFF loader(path, *module);
    const int channels = loader.getNumChannels();
    for (int channel = -1; channel < (channels == 2 ? 2 : 0); channel++) {
        if (loader.loadSample(0, channel) == 0) {
            SampleLoaderWAV writer(path, *module);
            writer.saveSample(output.path(), 0);
            module->smp[0].postProcessSamples();
        }
    }
    return 0;
}
