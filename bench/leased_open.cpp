// links: rideruvez
// How long a song's open takes under another program's write lease: with a
// holder that lets go as soon as the kernel tells it (a file server that
// answers), and with one that never does, where the open gives up after the
// stream's bound. Median and worst of several runs, wall-clock milliseconds.
//   bench_leased_open [runs]
#include "module/LeasedOpen.h"
#include "module/XMFile.h"

#include "../tests/support/LeaseHolder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/zt-bench-lease-XXXXXX";
    const int fd = mkstemp(&path[0]);
    if (fd < 0 || write(fd, "leased", 6) != 6) {
        std::fprintf(stderr, "no file to lease\n");
        return 1;
    }
    close(fd);
    std::printf("bound %u ms\n", LeasedOpen::WaitMilliseconds);
    const struct
    {
        const char* what;
        zt_test::LeaseHolder::LetsGo letsGo;
        bool opens;
    } cases[] = {{"holder lets go when told", zt_test::LeaseHolder::LetsGo::WhenTold, true},
                 {"holder never lets go", zt_test::LeaseHolder::LetsGo::Never, false}};
    int status = 0;
    for (const auto& c : cases) {
        std::vector<double> ms;
        for (int i = 0; i < runs; i++) {
            zt_test::LeaseHolder holder(path, c.letsGo);
            if (!holder.failure().empty()) {
                std::fprintf(stderr, "no lease: %s\n", holder.failure().c_str());
                unlink(path.c_str());
                return 1;
            }
            const double start = now();
            const bool opened = XMFile(path.c_str()).isOpen();
            ms.push_back((now() - start) * 1000);
            if (opened != c.opens || !holder.finish())
                status = 1;
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-26s median %8.2f ms  worst %8.2f ms\n", c.what, ms[ms.size() / 2], ms.back());
    }
    unlink(path.c_str());
    return status;
}
