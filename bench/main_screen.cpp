// links: tracker
// A full repaint of the main screen (KwScreen::paint, every container and
// control of the visible page drawn and pushed to the display) on the memory
// display, at 320 x 240 and 640 x 480 in 32 and 16 bits per pixel, on each
// page of the lower area. Reports the median and the best of many repaints.
//   bench_main_screen [repaints per case]
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "graphics/KwDisplayDeviceMemory.h"
#include "shell/Tracker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <ftw.h>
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

int removeEntry(const char* p, const struct stat*, int, struct FTW*)
{
    std::remove(p);
    return 0;
}

void clickPage(KwScreen& screen, kw_int32 page)
{
    KwControl* bar = screen.getControlByID(3042);
    if (bar == nullptr || !bar->isContainer())
        return;
    KwControl* tab = static_cast<KwContainer*>(bar)->getControlByID(100 + page);
    const KwPoint p(tab->getLocation().x + tab->getSize().width / 2, tab->getLocation().y + 5);
    KwEvent down(evLeftDown, &p, sizeof(p));
    screen.raiseEvent(&down);
    KwEvent up(evLeftUp, &p, sizeof(p));
    screen.raiseEvent(&up);
}

void run(kw_int32 width, kw_int32 height, kw_int32 bpp, kw_int32 page, int repaints)
{
    KwDisplayDeviceMemory device(width, height, bpp);
    Tracker* tracker = new Tracker();
    {
        KwScreen screen(&device, tracker);
        tracker->setScreen(&screen);
        tracker->startUp(true);
        clickPage(screen, page);
        std::vector<double> times;
        for (int i = 0; i < repaints; i++) {
            const double t0 = now();
            screen.paint();
            times.push_back(now() - t0);
        }
        std::sort(times.begin(), times.end());
        static const char* const pages[5] = {"Main", "Song", "Ins.", "Scopes", "Jam"};
        std::printf("%4d x %3d  %2d bpp  %-6s  median %7.1f us  best %7.1f us\n", width, height, bpp, pages[page],
                    times[times.size() / 2] * 1e6, times[0] * 1e6);
        delete tracker;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int repaints = argc > 1 ? std::atoi(argv[1]) : 200;
    // No audio device and no configuration file of the user's.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string home = "/tmp/zt-bench-home-XXXXXX";
    if (mkdtemp(&home[0]) == nullptr)
        return 1;
    setenv("HOME", home.c_str(), 1);

    for (kw_int32 bpp : {32, 16})
        for (kw_int32 page = 0; page < 5; page++)
            run(320, 240, bpp, page, repaints < 1 ? 1 : repaints);
    run(640, 480, 32, 0, repaints < 1 ? 1 : repaints);

    nftw(home.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
