// For tests that hand the program a FIFO nobody writes to or reads from:
// should the program still be at it after a few seconds (an open that waits
// for the other end), both ends are opened and closed again and again until
// the test is done, so the program reads nothing or writes into nothing and
// goes on, and the test ends and says that it waited.
#pragma once

#include <atomic>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zt_test {

class FifoWatch
{
public:
    // A path that is no FIFO is not watched.
    explicit FifoWatch(const std::string& fifo, int seconds = 5)
    {
        struct stat st;
        if (lstat(fifo.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode))
            return;
        watcher = std::thread([this, fifo, seconds] {
            for (int i = 0; i < seconds * 100 && !done; i++)
                usleep(10000);
            while (!done) {
                waited = true;
                for (int mode : {O_WRONLY, O_RDONLY}) {
                    const int fd = open(fifo.c_str(), mode | O_NONBLOCK);
                    if (fd >= 0)
                        close(fd);
                }
                usleep(10000);
            }
        });
    }

    ~FifoWatch() { finish(); }

    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    // Ends the watch; true when something was still waiting on the FIFO.
    bool finish()
    {
        done = true;
        if (watcher.joinable())
            watcher.join();
        return waited;
    }

private:
    std::atomic<bool> done{false}, waited{false};
    std::thread watcher;
};

} // namespace zt_test
