// links: tracker
// The live views' paints on the memory display (320 x 240, 32 bits per pixel):
// the scopes with 32 channels that all sound, in each appearance, and one
// frame of the about page (star field, logo blend, blit and texts), through
// KwScreen::paintControl as the timer tick paints them. Reports the median and
// the best of many paints.
//   bench_live_views [paints per case]
#include "../tests/support/SongBuilder.h"

#include "audio/AudioDriver_NULL.h"
#include "core/KwScreen.h"
#include "graphics/KwDisplayDeviceMemory.h"
#include "mixer/MasterMixer.h"
#include "playback/PlayerController.h"
#include "system/System.h"
#include "views/AnimatedFXControl.h"
#include "views/ScopesControl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

void report(const char* what, std::vector<double>& times)
{
    std::sort(times.begin(), times.end());
    std::printf("%-34s median %7.3f ms   best %7.3f ms\n", what, times[times.size() / 2] * 1000.0,
                times.front() * 1000.0);
}

// 32 channels, each playing a looped sine of its own pitch from row 0.
struct BusySong : zt_test::SongBuilder
{
    BusySong() : SongBuilder(32, 1, 64, 1, 2)
    {
        m.header.insnum = 1;
        setSample(0, 4000, 1, 200, 3);
        TXMInstrument& ins = m.instr[0];
        ins.samp = 1;
        for (int i = 0; i < 120; i++)
            ins.snum[i] = 0;
        for (int c = 0; c < 32; c++)
            set({{0, c, 37 + c, 1, 0, 0, 0, 0}}, 0);
    }
};

kw_uint32 clockNow = 1000;
kw_uint32 fakeClock()
{
    return clockNow;
}

} // namespace

int main(int argc, char** argv)
{
    const int paints = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;

    BusySong song;
    AudioDriver_NULL driver;
    MasterMixer mixer(44100, 1024, 1, &driver);
    PlayerController controller(&mixer, true);
    controller.attachModule(nullptr, &song.m);
    mixer.start();
    const kw_uint8 mute[32] = {};
    controller.playSong(0, 0, mute);
    for (int i = 0; i < 4; i++)
        driver.advance();

    KwDisplayDeviceMemory device(320, 240, 32);
    KwScreen screen(&device, nullptr);
    ScopesControl* scopes = new ScopesControl(10004, &screen, nullptr, KwPoint(0, 160), KwSize(294, 64), true);
    screen.addControl(scopes);
    scopes->attachSource(&controller);
    scopes->setNumChannels(32);
    int sounding = 0;
    for (int c = 0; c < 32; c++)
        sounding += controller.hasSampleData(static_cast<kw_uint32>(c));
    std::printf("scopes: %d of 32 channels sounding\n", sounding);

    const char* const names[] = {"scopes, 32 channels, dots", "scopes, 32 channels, solid",
                                 "scopes, 32 channels, smooth lines"};
    for (int appearance = 0; appearance < 3; appearance++) {
        scopes->setAppearance(appearance);
        std::vector<double> times;
        for (int i = 0; i < paints; i++) {
            if (i % 8 == 0)
                driver.advance(); // new points now and then, as the music goes on
            const double t0 = now();
            screen.paintControl(scopes, false);
            times.push_back(now() - t0);
        }
        report(names[appearance], times);
    }
    scopes->hide(true);

    KwSetTickSource(fakeClock);
    AnimatedFXControl* fx = new AnimatedFXControl(9000, &screen, nullptr, KwPoint(0, 122), KwSize(320, 118), true);
    screen.addControl(fx);
    fx->show(true);
    std::vector<double> times;
    for (int i = 0; i < paints; i++) {
        clockNow += 40;
        const double t0 = now();
        screen.paintControl(fx, false);
        times.push_back(now() - t0);
    }
    report("about page, one frame", times);
    KwSetTickSource(nullptr);
    return 0;
}
