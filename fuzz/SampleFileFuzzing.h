// The fuzz input as a file on disk, for readers that open files by name, and
// one sample reader under libFuzzer.
#pragma once

#include "module/XModule.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace zt_fuzz {

class InputFile
{
public:
    InputFile()
    {
        // Rewritten for every input; TMPDIR may put it in memory.
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir && *dir ? dir : "/tmp") + "/zt_fuzz_XXXXXX";
        fd_ = mkstemp(&path_[0]);
        if (fd_ < 0)
            std::abort();
    }
    ~InputFile()
    {
        close(fd_);
        unlink(path_.c_str());
    }
    // Replaces the file's content by the input.
    const char* write(const uint8_t* data, size_t size)
    {
        if (ftruncate(fd_, 0) != 0 || pwrite(fd_, data, size, 0) != (ssize_t)size)
            std::abort();
        return path_.c_str();
    }
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
    int fd_;
};

// Identification, every channel choice, and writing a loaded sample out again
// through another format's writer.
template <class Reader, class Writer>
int fuzzSampleFile(const uint8_t* data, size_t size)
{
    static InputFile input, output;
    static std::unique_ptr<XModule> module = [] {
        auto m = std::make_unique<XModule>();
        m->createEmptySong();
        return m;
    }();
    const char* path = input.write(data, size);
    Reader loader(path, *module);
    const int channels = loader.getNumChannels();
    for (int channel = -1; channel < (channels == 2 ? 2 : 0); channel++) {
        if (loader.loadSample(0, channel) == 0) {
            Writer writer(path, *module);
            writer.saveSample(output.path(), 0);
            module->smp[0].postProcessSamples();
        }
    }
    return 0;
}

} // namespace zt_fuzz
