// links: fx
// Frames per second of every visual effect on one thread, at 320 x 240 and
// 640 x 480: each frame is the effect's update and render on a fixed clock
// advancing 40 ms a frame, as tools/fxshot drives them. Every effect runs for
// at least the given seconds per size after a few frames of warm-up (the
// construction, with its textures, is not timed).
//   bench_fx_effects [seconds per case] [effect name]
#include "../tools/fxshot/FxCatalog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

double framesPerSecond(const fxcatalog::Effect& effect, int width, int height, double seconds)
{
    std::srand(1234);
    fxcatalog::Clock clock;
    std::unique_ptr<fxcatalog::Runner> runner(effect.make(width, height));
    for (int i = 0; i < 3; ++i) {
        clock.advance(fxcatalog::kFrameMs);
        runner->frame();
    }
    int frames = 0;
    const double start = now();
    double elapsed = 0;
    do {
        clock.advance(fxcatalog::kFrameMs);
        runner->frame();
        ++frames;
        elapsed = now() - start;
    } while (elapsed < seconds || frames < 5);
    return frames / elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    const char* only = argc > 2 ? argv[2] : nullptr;
    std::printf("| effect | 320 x 240 | 640 x 480 |\n|---|---:|---:|\n");
    for (const fxcatalog::Effect& effect : fxcatalog::effects()) {
        if (only && std::strcmp(only, effect.name) != 0)
            continue;
        const double small = framesPerSecond(effect, 320, 240, seconds);
        const double large = framesPerSecond(effect, 640, 480, seconds);
        std::printf("| %s | %.0f fps | %.0f fps |\n", effect.name, small, large);
        std::fflush(stdout);
    }
    return 0;
}
