// The length estimates on the corpus songs as a document holds them (read,
// converted to XM and read back), in the play mode loading gives them,
// against openmpt123.
//
// Only XM and MOD songs are held to it. S3M and IT songs play through the XM
// model (no new-note actions, IT envelopes or filters), so their lengths are
// compared by bench/length_vs_openmpt.sh, not here. Songs known to differ:
// - clanlib-doc__clanbeat.xm: a 1.45 s song at BPM 55; our first tick comes
//   one tick late (45 ms) and a render ends with its whole last block, which
//   1 % of so short a song cannot hold.
// - bugsquish__adventures.mod: F00 on row 14 of order 36 halts our player (the
//   ProTracker stop command); openmpt123 plays on to the pattern's end.
// - gemdropx__citron.mod: 121.3 s against 131.6 s in every play mode, before
//   and after conversion: a difference of the player itself.
// - freedroid-data__dreamfish-sanxion.mod (song length only): the XM written
//   for the conversion cannot keep the MOD header's ProTracker flags, and the
//   song-length measurement plays in the automatic mode, so it times the song
//   with FastTracker 2 rules (327 s); in the ProTracker mode that loading
//   gives the song, the frame count agrees (331 s).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/KwString.h"
#include "module/XModule.h"
#include "playback/ModuleServices.h"
#include "player/PlayModeSettings.h"
#include "support/Corpus.h"
#include "support/TempFile.h"

using namespace zt_test;

namespace {

const int corpusShards = 4;

bool knownToDiffer(const std::string& path)
{
    return path.find("clanlib-doc__clanbeat.xm") != std::string::npos ||
           path.find("bugsquish__adventures.mod") != std::string::npos ||
           path.find("gemdropx__citron.mod") != std::string::npos;
}

// Seconds openmpt123 gives the first sub-song; negative when it cannot tell.
double peerSeconds(const std::string& path)
{
    const std::string cmd = "openmpt123 --info --subsong 0 '" + path + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    double seconds = -1;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        const std::string s(line);
        if (s.compare(0, 8, "Duration") != 0)
            continue;
        const size_t colon = s.find(": ");
        if (colon == std::string::npos)
            continue;
        double total = 0;
        std::string rest = s.substr(colon + 2);
        size_t start = 0;
        for (;;) {
            const size_t next = rest.find(':', start);
            total = total * 60 + std::atof(rest.substr(start, next - start).c_str());
            if (next == std::string::npos)
                break;
            start = next + 1;
        }
        seconds = total;
    }
    pclose(p);
    return seconds;
}

// The song as a document opens it: read, written as XM and read back.
std::unique_ptr<XModule> openAsDocument(const std::string& path, bool& isMOD)
{
    std::unique_ptr<XModule> first(new XModule());
    if (first->loadModule(path.c_str()) != 0)
        return nullptr;
    isMOD = first->type == XModule::ModuleTypeMOD;
    TempFile xm(".xm");
    if (first->saveExtendedModule(xm.path()) != 0)
        return nullptr;
    std::unique_ptr<XModule> converted(new XModule());
    if (converted->loadModule(xm.path()) != 0)
        return nullptr;
    return converted;
}

class ModuleServicesCorpus : public ::testing::TestWithParam<int>
{
};

} // namespace

TEST_P(ModuleServicesCorpus, LengthsAgreeWithOpenMPT)
{
    if (system("command -v openmpt123 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openmpt123 not installed";
    std::vector<std::string> files = corpusFiles("xm");
    for (const std::string& f : corpusFiles("mod"))
        files.push_back(f);
    if (files.empty())
        GTEST_SKIP() << "corpus not available";

    int checked = 0;
    for (size_t i = (size_t)GetParam(); i < files.size(); i += corpusShards) {
        const std::string& path = files[i];
        if (knownToDiffer(path))
            continue;
        bool isMOD = false;
        std::unique_ptr<XModule> module = openAsDocument(path, isMOD);
        ASSERT_TRUE(module) << path;
        const double theirs = peerSeconds(path);
        if (theirs <= 0)
            continue;

        ModuleServices services(*module);
        ModuleServices::WAVWriterParameters p;
        p.sampleRate = 48000;
        p.resamplerType = 3;
        p.playMode = !isMOD ? PlayModeSettings::PlayModeFastTracker2
                            : (module->header.channum == 4 ? PlayModeSettings::PlayModeProTracker2
                                                           : PlayModeSettings::PlayModeProTracker3);
        const zp_sint32 frames = services.estimateWaveLengthInSamples(p);
        const double ours = frames / 48000.0;
        const double tolerance = std::max(theirs * 0.01, 1024 / 48000.0);
        EXPECT_NEAR(ours, theirs, tolerance) << path << " play mode " << p.playMode;

        // Whole seconds, truncated, at 44100 Hz.
        if (path.find("dreamfish-sanxion.mod") == std::string::npos) {
            services.estimateSongLength();
            EXPECT_NEAR(services.getEstimatedSongLength(), (int)theirs, 1) << path;
        }
        checked++;
    }
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Shard, ModuleServicesCorpus, ::testing::Range(0, corpusShards));
