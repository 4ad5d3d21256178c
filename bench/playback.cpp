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

void criticalSection(int rounds, const std::string& song)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    XModule module;
    if (song.empty() || module.loadModule(song.c_str()) != 0)
        module.createEmptySong(true, true, 8);
    MasterMixer mixer(44100, 2048, 1, nullptr);
    PlayerController controller(&mixer, true);
    controller.attachModule(nullptr, &module);
    if (mixer.start() != 0) {
        std::printf("critical section: no audio device\n");
        return;
    }
    const kw_uint8 mute[32] = {};
    controller.playSong(0, 0, mute);
    std::vector<double> times;
    unsigned seed = 12345;
    for (int i = 0; i < rounds; i++) {
        // At a random point of the audio thread's 46 ms period, as a user's
        // edit would come; back to back, every enter would meet the worst.
        seed = seed * 1103515245u + 12345u;
        std::this_thread::sleep_for(std::chrono::microseconds((seed >> 8) % 60000));
        const Clock::time_point t = Clock::now();
        controller.getCriticalSection()->enter(true);
        times.push_back(millisSince(t));
        controller.getCriticalSection()->leave(true);
    }
    controller.detachDevice();
    mixer.stop();
    std::sort(times.begin(), times.end());
    std::printf("critical section enter, %d rounds: median %.2f ms, worst %.2f ms\n", rounds,
                times[times.size() / 2], times.back());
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
    criticalSection(rounds > 0 ? rounds : 200, songs.empty() ? std::string() : songs[0]);
    songLengths(songs);
    return 0;
}
