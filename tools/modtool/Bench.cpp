// modtool bench FILE [--resampler N] [--rate N] [--repeat K]: renders K times
// through a null driver and reports audio seconds per CPU second.
#include <cstdio>
#include <ctime>
#include <memory>

#include "Arguments.h"
#include "audio/AudioDriver_NULL.h"
#include "Commands.h"
#include "player/PlayerGeneric.h"
#include "module/XModule.h"

// Times repeated renders of one module by the CPU time the process spends on them. runBench checks
// the options, loads the module and sets up one player that serves all passes, adding up the
// seconds of audio each pass returns. cpuSeconds is read just before and just after the loop, so
// loading and player setup stay out of the figure. The speed printed is the ratio of the two sums.
static double cpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

int runBench(int argc, char** argv)
{
    const Arguments args(argc, argv, {"resampler", "rate", "repeat"});
    if (!args.valid(1)) {
        std::fprintf(stderr, "usage: modtool bench FILE [--resampler N] [--rate N] [--repeat K]\n");
        return 2;
    }
    const long rate = args.get("rate", 48000);
    const long resampler = args.get("resampler", MixerSettings::ResamplerLinearRamp);
    const long repeat = args.get("repeat", 1);
    if (rate < 250 || rate > 384000 || resampler < 0 || resampler > 20 || repeat < 1) {
        std::fprintf(stderr, "modtool: rate, resampler or repeat out of range\n");
        return 2;
    }

    const std::unique_ptr<XModule> module = loadOrReport(args[0]);
    if (!module)
        return 1;

    PlayerGeneric player((int)rate);
    player.setBufferSize(1024);
    player.setResamplerType((MixerSettings::ResamplerTypes)resampler);
    player.setSampleShift(1);
    double audio = 0;
    const double start = cpuSeconds();
    for (long i = 0; i < repeat; i++) {
        AudioDriver_NULL driver;
        // The call returns frames, so 480000 frames at rate 48000 add 10 seconds.
        audio += player.exportToWAV(nullptr, module.get(), 0, -1, nullptr, 0, nullptr, &driver) / (double)rate;
    }
    const double cpu = cpuSeconds() - start;
    std::printf("audio seconds %.3f\n", audio);
    std::printf("cpu seconds %.3f\n", cpu);
    // A run too short for the clock to register prints 0.0 instead of dividing by zero; 120 audio
    // seconds in 0.5 CPU seconds print 240.0.
    std::printf("speed %.1f\n", cpu > 0 ? audio / cpu : 0.0);
    return 0;
}
