// Real Impulse Tracker songs through the Impulse-style player: every corpus IT
// plays audibly, and its loudness over time follows openmpt123's render of
// the same song (where notes overlap through new-note actions and fades).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PlayerIT.h"
#include "XModule.h"
#include "support/Corpus.h"

using namespace zt_test;

namespace {

// Runs the command through the shell and returns its standard output, zero bytes included. A
// failed start and a command that prints nothing both give an empty string, and the exit status is
// dropped, so callers judge by the output.
std::string run(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// A single quote cannot be escaped inside single quotes, so each one closes the text, adds \' and
// reopens it: it's becomes 'it'\''s'.
std::string quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Mono RMS in 50 ms windows of interleaved stereo, scaled to the loudest window.
template <class T>
std::vector<double> loudness(const std::vector<T>& stereo, int rate, size_t skipFrames = 0)
{
    // Whole frames, so 22050 Hz gives 1102 rather than 1102.5; a remainder shorter than a window
    // at the end is left out.
    const size_t window = (size_t)rate / 20;
    std::vector<double> env;
    for (size_t f = skipFrames; f + window <= stereo.size() / 2; f += window) {
        double sum = 0;
        for (size_t i = f; i < f + window; i++) {
            const double m = ((double)stereo[2 * i] + stereo[2 * i + 1]) / 2.0;
            sum += m * m;
        }
        env.push_back(std::sqrt(sum / window));
    }
    // Silent input has a top of 0 and stays all zeros instead of dividing by zero.
    const double top = env.empty() ? 0 : *std::max_element(env.begin(), env.end());
    for (double& v : env)
        v = top > 0 ? v / top : 0;
    return env;
}

// Pearson correlation over the shared length, since skipping frames for a lag can leave one
// envelope shorter. Too few windows or a flat envelope, whose variance is 0, count as no
// correlation.
double correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const size_t n = std::min(a.size(), b.size());
    if (n < 2)
        return 0;
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; i++) {
        ma += a[i];
        mb += b[i];
    }
    ma /= n;
    mb /= n;
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < n; i++) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

// The raw mix of the first `seconds` of a song.
std::vector<zp_sint32> render(XModule& m, int rate, int seconds)
{
    PlayerIT player((zp_uint32)rate);
    player.setBufferSize(1024);
    player.setResamplerType(MixerSettings::ResamplerLinearRamp);
    player.setAllowFilters(true);
    std::vector<zp_sint32> all;
    // An empty result marks a song that would not start; the audibility test asserts on it, and in
    // the envelope test it correlates as 0 and fails.
    if (player.startPlaying(&m) != 0)
        return all;
    std::vector<zp_sint32> buffer(2 * 1024);
    // Whole blocks only: 11025 * 6 / 1024 gives 64 blocks, or 65536 frames, about 5.94 seconds.
    for (int i = 0; i < rate * seconds / 1024; i++) {
        std::fill(buffer.begin(), buffer.end(), 0);
        player.mix(buffer.data(), 1024);
        all.insert(all.end(), buffer.begin(), buffer.end());
    }
    return all;
}

TEST(PlayerITCorpus, EverySongPlaysAudibly)
{
    const std::vector<std::string> files = corpusFiles("it");
    if (files.empty())
        GTEST_SKIP() << "no IT files in the corpus";
    for (const std::string& path : files) {
        XModule m;
        ASSERT_EQ(m.loadModule(path.c_str()), 0) << path;
        const std::vector<zp_sint32> mix = render(m, 11025, 6);
        ASSERT_FALSE(mix.empty()) << path;
        double peak = 0;
        // Converted to double first, as the absolute value of the lowest integer would not fit the
        // integer type.
        for (zp_sint32 v : mix)
            peak = std::max(peak, std::fabs((double)v));
        EXPECT_GT(peak, 256) << path << " is silent";
    }
}

class ITSoundsLikeOpenMPT : public ::testing::TestWithParam<const char*>
{
};

// The first row comes a tick later than openmpt123's, so the best of a few
// lags up to 100 ms counts.
TEST_P(ITSoundsLikeOpenMPT, LoudnessEnvelopeCorrelates)
{
    if (run("command -v openmpt123").empty())
        GTEST_SKIP() << "openmpt123 not installed";
    std::string file;
    for (const std::string& f : corpusFiles("it"))
        if (f.find(GetParam()) != std::string::npos)
            file = f;
    if (file.empty())
        GTEST_SKIP() << GetParam() << " not in the corpus";
    XModule m;
    ASSERT_EQ(m.loadModule(file.c_str()), 0);

    const int rate = 22050, seconds = 20;
    const std::vector<zp_sint32> ours = render(m, rate, seconds);
    const std::string raw = run("openmpt123 --quiet --batch --stdout --no-float --channels 2 --samplerate " +
                                std::to_string(rate) + " --end-time " + std::to_string(seconds) + " " +
                                quote(file) + " 2>/dev/null");
    // Two bytes per sample, copied with memcpy because the string's bytes promise no alignment for
    // zp_sword.
    std::vector<zp_sword> theirs(raw.size() / 2);
    std::memcpy(theirs.data(), raw.data(), theirs.size() * 2);
    // Makes up for the exit status that run drops: more than 837900 samples, 19 of the 20 seconds,
    // must have arrived.
    ASSERT_GT(theirs.size(), (size_t)rate * 2 * (seconds - 1));

    const std::vector<double> reference = loudness(theirs, rate);
    double best = -1;
    // Only our start is skipped, as our render is the late one; 10 ms drops 220 frames. Steps
    // finer than the 50 ms window still shift where the windows fall.
    for (int lagMs = 0; lagMs <= 100; lagMs += 10)
        best = std::max(best, correlation(loudness(ours, rate, (size_t)rate * lagMs / 1000), reference));
    EXPECT_GT(best, 0.9);
}

INSTANTIATE_TEST_SUITE_P(PlayerITCorpus, ITSoundsLikeOpenMPT,
                         ::testing::Values("biniax_common00.it", "biniax_common03.it", "biniax_common06.it",
                                           "song_revenge_of_cats.it", "IHaveNoTomatoes.it"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // biniax_common00.it becomes biniax_common00_it.
                             std::string n;
                             for (const char* c = info.param; *c; c++)
                                 n += std::isalnum((unsigned char)*c) ? *c : '_';
                             return n;
                         });

} // namespace
