// links: tracker
// One slider step on the settings screen, as a click on the mixer volume's
// "+" end raises it: the key stored, all ten pages refreshed from the live
// settings, the panel repainted and pushed to the memory display. At
// 320 x 240 and 640 x 480 in 32 bits per pixel; the median and the best of
// many steps.
//   bench_settings_screen [steps per case]
#include "controls/KwSlider.h"
#include "core/KwContainer.h"
#include "core/KwEvent.h"
#include "core/KwScreen.h"
#include "graphics/KwDisplayDeviceMemory.h"
#include "settings/SectionSettings.h"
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

void click(KwScreen& screen, const KwPoint& p)
{
    KwEvent down(evLeftDown, &p, sizeof(p));
    screen.raiseEvent(&down);
    KwEvent up(evLeftUp, &p, sizeof(p));
    screen.raiseEvent(&up);
}

void run(kw_int32 width, kw_int32 height, int steps)
{
    KwDisplayDeviceMemory device(width, height, 32);
    Tracker* tracker = new Tracker();
    {
        KwScreen screen(&device, tracker);
        tracker->setScreen(&screen);
        tracker->startUp(true);
        tracker->eventKeyDownBinding_InvokeSectionSettings();
        KwControl* slider = tracker->sectionSettings->getSectionContainer()->getControlByID(
            SectionSettings::SliderMixerVolume);
        // The "-" end, from the top of the range down.
        const KwPoint minus(slider->getLocation().x + 6, slider->getLocation().y + 5);
        std::vector<double> times;
        for (int i = 0; i < steps; i++) {
            if (i % 200 == 0)
                static_cast<KwSlider*>(slider)->setCurrentValue(256);
            const double t0 = now();
            click(screen, minus);
            times.push_back(now() - t0);
        }
        std::sort(times.begin(), times.end());
        std::printf("%4d x %3d  median %7.1f us  best %7.1f us\n", width, height, times[times.size() / 2] * 1e6,
                    times[0] * 1e6);
        delete tracker;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::atoi(argv[1]) : 500;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string home = "/tmp/zt-bench-home-XXXXXX";
    if (mkdtemp(&home[0]) == nullptr)
        return 1;
    setenv("HOME", home.c_str(), 1);
    run(320, 240, steps < 1 ? 1 : steps);
    run(640, 480, steps < 1 ? 1 : steps);
    nftw(home.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
