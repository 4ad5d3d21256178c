// A full disk for the writers: while a FileSizeLimit lives, no file may grow
// past `bytes`, and a write beyond fails part-way as on a full disk (the
// signal that would end the program is ignored meanwhile).
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace zt_test {

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved;
    void (*previous)(int);
};

} // namespace zt_test
