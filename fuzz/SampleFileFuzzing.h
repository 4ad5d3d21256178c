// The fuzz input as a file on disk, for readers that open files by name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace zt_fuzz {

class InputFile
{
public:
    InputFile()
    {
        // In memory where the machine allows: the file is rewritten for every input.
        const char* dir = std::getenv("TMPDIR");
        if (access("/dev/shm", W_OK | X_OK) == 0)
            dir = "/dev/shm";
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

} // namespace zt_fuzz
