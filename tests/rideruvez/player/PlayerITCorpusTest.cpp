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

#include "support/PeerRenderSupport.h"
#include "player/PlayerIT.h"
#include "module/XModule.h"
#include "support/Corpus.h"

using namespace zt_test;

namespace {

// The raw mix of the first `seconds` of a song.
std::vector<zp_sint32> render(XModule& m, int rate, int seconds)
{
    // The settings come before startPlaying, so the song is mixed from its first block with the
    // ramped linear resampler and with filters on.
    PlayerIT player((zp_uint32)rate);
    player.setBufferSize(1024);
    player.setResamplerType(MixerSettings::ResamplerLinearRamp);
    player.setAllowFilters(true);
    std::vector<zp_sint32> all;
    // A song that doesn't start gives an empty vector, which EverySongPlaysAudibly asserts
    // against.
    if (player.startPlaying(&m) != 0)
        return all;
    // Two interleaved channels of 1024 frames, the size given to setBufferSize.
    std::vector<zp_sint32> buffer(2 * 1024);
    // The division drops the last partial block: 11025 x 6 / 1024 gives 64 blocks, slightly under
    // six seconds.
    for (int i = 0; i < rate * seconds / 1024; i++) {
        // Cleared for each block, so nothing of the previous one can remain in the samples
        // appended below.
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
        // Converted to double before fabs, since the most negative integer has no positive
        // counterpart.
        for (zp_sint32 v : mix)
            peak = std::max(peak, std::fabs((double)v));
        EXPECT_GT(peak, 256) << path << " is silent";
    }
}

// The parameter is a part of a file name, looked up among the corpus paths.
class ITSoundsLikeOpenMPT : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ITSoundsLikeOpenMPT, LoudnessEnvelopeCorrelates)
{
    if (!haveOpenMPT())
        GTEST_SKIP() << "openmpt123 not installed";
    // If several paths contain the name, the last one is used.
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
    const std::vector<zp_sword> theirs = openmptRender(file, rate, seconds);
    // Stereo samples: more than 19 of the 20 seconds, 837900 values, must be there, or the
    // correlation would judge a cut-off render.
    ASSERT_GT(theirs.size(), (size_t)rate * 2 * (seconds - 1));

    EXPECT_GT(bestLaggedCorrelation(ours, theirs, rate), 0.9);
}

// Test names may hold only letters, digits and underscores, so the file names with their dots go
// through testNameOf.
INSTANTIATE_TEST_SUITE_P(PlayerITCorpus, ITSoundsLikeOpenMPT,
                         ::testing::Values("biniax_common00.it", "biniax_common03.it", "biniax_common06.it",
                                           "song_revenge_of_cats.it", "IHaveNoTomatoes.it"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return testNameOf(info.param); });

} // namespace
