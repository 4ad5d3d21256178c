// links: tracker rideruvez toolkit platform
// The player controller's critical section on SDL's dummy audio back end at
// 2048 frames and 44100 Hz (how long entering takes while a song plays), and
// the song-length measurement of every corpus song.
// Usage: bench_playback [rounds] (corpus songs from ZT_CORPUS_SH or
// ../shared/corpus/corpus.sh).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mixer/MasterMixer.h"
#include "module/XModule.h"
#include "playback/ModuleServices.h"
#include "playback/PlayerController.h"
#include "playback/PlayerCriticalSection.h"
#include "player/PlayerSTD.h"

namespace {

typedef std::chrono::steady_clock Clock;

double millisSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

std::vector<std::string> corpusSongs()
{
    const char* env = std::getenv("ZT_CORPUS_SH");
    // Run from the repository root, as make bench does.
    const std::string script = env ? env : std::string("../shared/corpus/corpus.sh");
    std::vector<std::string> songs;
    FILE* p = popen(("bash '" + script + "' list 2>/dev/null").c_str(), "r");
    if (!p)
        return songs;
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        if (!s.empty())
            songs.push_back(s);
    }
    pclose(p);
    return songs;
}

// The audio thread's period, taken from the calls of a silent second device.
class PeriodClock : public Mixable
{
public:
    void mix(zp_sint32*, zp_uint32) override
    {
        const Clock::time_point now = Clock::now();
        if (seen)
            periods.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        seen = true;
    }
    std::vector<double> periods;

private:
    Clock::time_point last;
    bool seen = false;
};

void report(const char* what, std::vector<double> times)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    std::printf("%s, %d rounds: median %.2f ms, worst %.2f ms\n", what, (int)times.size(), times[times.size() / 2],
                times.back());
}

// Each round waits a random fraction of one buffer first, so that the
// request meets the audio thread at a uniform point of its period, as a
// user's edit would.
template<class Pause, class Resume>
std::vector<double> timeRounds(int rounds, unsigned& seed, double periodMs, Pause pause, Resume resume)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; i++) {
        seed = seed * 1103515245u + 12345u;
        std::this_thread::sleep_for(std::chrono::microseconds((seed >> 8) % (unsigned)(periodMs * 1000)));
        const Clock::time_point t = Clock::now();
        pause();
        times.push_back(millisSince(t));
        resume();
    }
    return times;
}

void criticalSection(int rounds, const std::vector<std::string>& songs)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The first corpus song the module readers take (packed ones they do not).
    XModule module;
    std::string name = "an empty song";
    for (const std::string& song : songs)
        if (module.loadModule(song.c_str()) == 0) {
            name = song.substr(song.find_last_of('/') + 1);
            break;
        }
    if (!module.moduleLoaded)
        module.createEmptySong(true, true, 8);
    std::printf("critical section while %s plays\n", name.c_str());
    MasterMixer mixer(44100, 2048, 2, nullptr);
    PlayerController controller(&mixer, true);
    controller.attachModule(nullptr, &module);
    PeriodClock clock;
    mixer.addDevice(&clock, false);
    if (mixer.start() != 0) {
        std::printf("critical section: no audio device\n");
        return;
    }
    const kw_uint8 mute[32] = {};
    controller.playSong(0, 0, mute);
    const double period = 1000.0 * 2048 / 44100;
    PlayerCriticalSection* section = controller.getCriticalSection();
    PlayerSTD* player = controller.getPlayer();
    unsigned seed = 12345;

    const std::vector<double> enter =
        timeRounds(rounds, seed, period, [&] { section->enter(true); }, [&] { section->leave(true); });
    // For comparison: the mixer's own handshake, answered by the audio
    // thread at its next buffer and polled every 10 ms, and the same
    // request polled every millisecond.
    const std::vector<double> handshake = timeRounds(
        rounds, seed, period, [&] { mixer.pauseDevice(player, true); }, [&] { mixer.resumeDevice(player); });
    const std::vector<double> finePoll = timeRounds(
        rounds, seed, period,
        [&] {
            const Clock::time_point t = Clock::now();
            mixer.pauseDevice(player, false);
            while (!mixer.isDevicePaused(player) && millisSince(t) < period)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            mixer.pauseDeviceAtOnce(player);
        },
        [&] { mixer.resumeDevice(player); });

    mixer.removeDevice(&clock, true);
    controller.detachDevice();
    mixer.stop();
    report("critical section enter", enter);
    report("pause answered at the next buffer, 10 ms poll", handshake);
    report("pause answered at the next buffer, 1 ms poll", finePoll);
    report("audio thread period", clock.periods);
}

void songLengths(const std::vector<std::string>& songs)
{
    double worst = 0, total = 0;
    std::string worstSong;
    int measured = 0;
    for (const std::string& song : songs) {
        XModule module;
        if (module.loadModule(song.c_str()) != 0)
            continue;
        ModuleServices services(module);
        const Clock::time_point t = Clock::now();
        services.estimateSongLength();
        const double ms = millisSince(t);
        total += ms;
        measured++;
        if (ms > worst) {
            worst = ms;
            worstSong = song.substr(song.find_last_of('/') + 1);
        }
    }
    if (measured)
        std::printf("estimateSongLength, %d songs: mean %.2f ms, worst %.2f ms (%s)\n", measured, total / measured,
                    worst, worstSong.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 100;
    const std::vector<std::string> songs = corpusSongs();
    criticalSection(rounds > 0 ? rounds : 200, songs);
    songLengths(songs);
    return 0;
}
