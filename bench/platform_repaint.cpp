// links: tracker platform
// A full repaint of the main screen with a song loaded, through the
// frame-buffer display device on SDL's dummy video driver: the controls
// drawn into the back buffer and copied to the window surface, scaled or
// turned. Reports the median and the best of many repaints per layout.
//   bench_platform_repaint [song] [repaints]
// Without a song it takes the first XM of the corpus (ZT_CORPUS_SH, else
// ../shared/corpus/corpus.sh from the source tree).
#include "core/KwScreen.h"
#include "display/KwDisplayDeviceFB.h"
#include "shell/Tracker.h"

#include <SDL.h>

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

std::string firstCorpusSong(const char* program)
{
    std::string script;
    if (const char* s = std::getenv("ZT_CORPUS_SH")) {
        script = s;
    } else {
        // build/bench/<program> -> the source tree's neighbour "shared".
        char resolved[4096];
        if (realpath(program, resolved) == nullptr)
            return "";
        std::string dir = resolved;
        for (int up = 0; up < 4 && !dir.empty(); ++up)
            dir = dir.substr(0, dir.rfind('/'));
        script = dir + "/shared/corpus/corpus.sh";
    }
    const std::string cmd = "bash '" + script + "' list xm 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        return "";
    char line[4096];
    std::string song;
    if (std::fgets(line, sizeof line, p) != nullptr) {
        song = line;
        while (!song.empty() && (song.back() == '\n' || song.back() == '\r'))
            song.pop_back();
    }
    pclose(p);
    return song;
}

void run(const std::string& song, kw_int32 scale, KwDisplayDevice::Orientations orientation, kw_int32 bpp,
         int repaints)
{
    SDL_Surface* surface = nullptr;
    KwDisplayDeviceFB device(surface, 320, 240, scale, bpp, false, orientation, false);
    Tracker* tracker = new Tracker();
    {
        KwScreen screen(&device, tracker);
        tracker->setScreen(&screen);
        tracker->startUp(true);
        if (!song.empty()) {
            KwString* path = new KwString(song.c_str());
            KwEvent drop(evFileDropped, &path, sizeof path);
            screen.raiseEvent(&drop);
            delete path;
        }
        std::vector<double> times;
        for (int i = 0; i < repaints; i++) {
            const double t0 = now();
            screen.paint();
            times.push_back(now() - t0);
        }
        std::sort(times.begin(), times.end());
        static const char* const turns[4] = {"normal", "turned left", "", "turned right"};
        std::printf("%4d x %3d  %2d bpp  %-12s  median %7.1f us  best %7.1f us\n", device.getRealWidth(),
                    device.getRealHeight(), bpp, turns[orientation], times[times.size() / 2] * 1e6,
                    times[0] * 1e6);
    }
    delete tracker;
}

} // namespace

int main(int argc, char** argv)
{
    std::string song = argc > 1 ? argv[1] : firstCorpusSong(argv[0]);
    const int repaints = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    // No window, no audio device and no configuration file of the user's.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string home = "/tmp/zt-bench-home-XXXXXX";
    if (mkdtemp(&home[0]) == nullptr)
        return 1;
    setenv("HOME", home.c_str(), 1);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_NOPARACHUTE) < 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    std::printf("song: %s\n", song.empty() ? "(none found)" : song.c_str());

    run(song, 1, KwDisplayDevice::ORIENTATION_NORMAL, 32, repaints);
    run(song, 2, KwDisplayDevice::ORIENTATION_NORMAL, 32, repaints);
    run(song, 2, KwDisplayDevice::ORIENTATION_NORMAL, 16, repaints);
    run(song, 2, KwDisplayDevice::ORIENTATION_ROTATE90CW, 32, repaints);
    run(song, 3, KwDisplayDevice::ORIENTATION_NORMAL, 32, repaints);

    SDL_Quit();
    nftw(home.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
