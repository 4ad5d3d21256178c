// links: tracker rideruvez toolkit platform
// Songs that do not end by themselves, as a user meets them: opening one with
// the song-length estimate on (the document's open, then its length
// estimate) and exporting it to a WAV file (the recorder's render). The songs
// are small files of the kinds fuzzing grows: pattern loops that restart
// each other for ever, at 4 and 32 channels (the most a document holds), and
// finite songs that play for hours (up to 256 orders at speed 31, BPM 255
// and BPM 32). With a folder the
// songs are written there as XM files (for modtool), and kept.
// Usage: bench_song_end [runs [folder]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/KwString.h"
#include "document/ModuleEditor.h"
#include "module/XModule.h"
#include "playback/ModuleServices.h"

namespace {

typedef std::chrono::steady_clock Clock;

double millisSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Song
{
    const char* name;
    int channels, rows, orders, speed, bpm;
    bool loops;   // two loops on row 1 that restart each other
};

// Saved as an XM file, as the document saves and opens songs.
bool writeSong(const Song& s, const std::string& path)
{
    XModule m;
    m.createEmptySong(true, true, s.channels);
    m.header.tempo = (zp_uword)s.speed;
    m.header.bpm = (zp_uword)s.bpm;
    TXMPattern& p = m.phead[0];
    delete[] p.patdata;
    p.rows = (zp_uword)s.rows;
    p.channum = (zp_ubyte)s.channels;
    p.effnum = 2;
    p.patdata = new zp_ubyte[p.getDataSize()];
    std::memset(p.patdata, 0, p.getDataSize());
    auto cell = [&p](int row, int channel) { return p.patdata + ((size_t)row * p.channum + channel) * p.getCellSize(); };
    cell(0, 0)[0] = 49;
    cell(0, 0)[1] = 1;
    if (s.loops) {
        for (int channel : {0, 1})
            cell(1, channel)[4] = Effects::PatternLoop, cell(1, channel)[5] = 1;
        cell(2, 0)[4] = Effects::PatternLoop, cell(2, 0)[5] = 1;
    }
    m.header.ordnum = (zp_uword)s.orders;
    for (int o = 0; o < s.orders; o++)
        m.header.ord[o] = 0;
    return m.saveExtendedModule(path.c_str()) == 0;
}

long long fileSize(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

const char* endName(PlayerGeneric::RenderEnd end)
{
    return end == PlayerGeneric::RenderRepeatsForever ? "repeats for ever"
           : end == PlayerGeneric::RenderReachedLimit ? "2-hour limit"
                                                      : "song's end";
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 3;
    std::string folder = argc > 2 ? argv[2] : "";
    const bool keep = !folder.empty();
    if (!keep) {
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-song-end-XXXXXX";
        if (!mkdtemp(&folder[0])) {
            std::perror("mkdtemp");
            return 1;
        }
    }

    const Song songs[] = {
        {"loops-4ch", 4, 64, 1, 6, 125, true},
        {"loops-32ch", 32, 64, 1, 6, 125, true},
        {"long-32ch-bpm255", 32, 256, 256, 31, 255, false},
        {"long-32ch-bpm32", 32, 64, 200, 31, 32, false},
    };
    std::printf("%-18s %7s %9s %9s %12s %11s %9s  %s\n", "song", "bytes", "open ms", "est. s", "export ms",
                "WAV bytes", "WAV s", "end");
    for (const Song& s : songs) {
        const std::string xm = folder + "/" + s.name + ".xm";
        if (!writeSong(s, xm)) {
            std::fprintf(stderr, "cannot write %s\n", xm.c_str());
            continue;
        }
        double open = 1e30, exportMs = 1e30;
        zp_sint32 estimate = -1, frames = 0;
        PlayerGeneric::RenderEnd end = PlayerGeneric::RenderEndedWithSong;
        long long wavBytes = 0;
        for (int r = 0; r < runs; r++) {
            ModuleEditor document;
            Clock::time_point t = Clock::now();
            if (!document.openSong(xm.c_str())) {
                std::fprintf(stderr, "cannot open %s\n", xm.c_str());
                break;
            }
            document.getModuleServices()->estimateSongLength();
            open = std::min(open, millisSince(t));
            estimate = document.getModuleServices()->getEstimatedSongLength();

            ModuleServices::WAVWriterParameters p;
            p.resamplerType = 3;
            const std::string wav = folder + "/" + s.name + ".wav";
            t = Clock::now();
            frames = document.getModuleServices()->exportToWAV(KwString(wav.c_str()), p);
            exportMs = std::min(exportMs, millisSince(t));
            end = document.getModuleServices()->getLastRenderEnd();
            wavBytes = fileSize(wav);
            std::remove(wav.c_str());
        }
        std::printf("%-18s %7lld %9.1f %9d %12.1f %11lld %9.2f  %s\n", s.name, fileSize(xm), open, (int)estimate,
                    exportMs, wavBytes, frames / 44100.0, endName(end));
        if (!keep)
            std::remove(xm.c_str());
    }
    if (!keep)
        rmdir(folder.c_str());
    return 0;
}
