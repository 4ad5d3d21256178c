// Real songs: every corpus file renders through modtool to a WAV file that
// sox reads, with sound where the song has notes; and a few songs sound like
// openmpt123's render of them (the same loudness envelope).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "support/PeerRenderSupport.h"
#include "player/PlayerGeneric.h"
#include "support/PlayerTestSupport.h"
#include "support/Corpus.h"
#include "support/TempFile.h"

using namespace zt_test;

namespace {

// Checks that song files of many formats survive the whole path from loader to audible output. The
// two render sweeps load each file in-process, run the separate modtool program on it, then read
// the resulting WAV back; the loaded copy serves to tell, through hasNotes, whether silence would
// be legitimate. The last suite stays in-process instead, rendering through PlayerGeneric into a
// recording driver and correlating loudness with openmpt123's output. Absent songs or a missing
// openmpt123 skip a test, whereas an unset ZT_BIN fails the sweeps once there are files to render.
bool hasNotes(const XModule& m, int lastOrder)
{
    // Both bounds matter: a caller may pass an order past the list's end, and an empty list leaves
    // nothing to scan, so the answer is false.
    for (int o = 0; o <= lastOrder && o < m.header.ordnum; o++) {
        const TXMPattern& p = m.phead[m.header.ord[o]];
        if (!p.patdata)
            continue;
        const zp_uint32 cells = (zp_uint32)p.rows * p.channum;
        for (zp_uint32 c = 0; c < cells; c++) {
            const zp_ubyte note = p.patdata[c * p.getCellSize()];
            // Only 1 to 120 count as notes. 0 is an empty cell, and a higher value starts no
            // sound, so a pattern holding nothing else may render silent.
            if (note >= 1 && note <= 120)
                return true;
        }
    }
    return false;
}

// The largest absolute sample of a 16-bit WAV file's data.
int wavPeak(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int peak = 0;
    // Samples start after the 44-byte header. Stopping at i + 1 drops an odd trailing byte, and a
    // missing or header-only file yields a peak of 0, which the callers then report as silent.
    for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
        // The bytes are little-endian and go through uint8_t so that a negative char can't smear
        // its sign over the high byte. The int16_t cast then restores the sample's sign: FF FF
        // becomes 65535, then -1.
        const int v = (int16_t)((uint8_t)bytes[i] | (uint8_t)bytes[i + 1] << 8);
        peak = std::max(peak, std::abs(v));
    }
    return peak;
}

class CorpusRender : public ::testing::TestWithParam<const char*>
{
};

// One format per test, so that the sweep spreads over the test runners. A
// packed song is first unpacked through the archive front, as the program
// opens it; every song must load, the corpus being songs that do.
TEST_P(CorpusRender, EverySongRendersThroughModtool)
{
    const std::vector<std::string> files = corpusFiles(GetParam());
    if (files.empty())
        GTEST_SKIP() << "corpus not available";
    const char* bin = std::getenv("ZT_BIN");
    ASSERT_TRUE(bin) << "ZT_BIN not set";
    const std::string modtool = std::string(bin) + "/modtool";
    // Unlike the other parameters, "gz" names a packing and not a song format, so these files take
    // the extra unpack step below.
    const bool packed = std::string(GetParam()) == "gz";
    // Whole songs at a low rate; under the sanitizers the first order only.
    const bool sanitized = std::getenv("ZT_SANITIZED") != nullptr;
    for (const std::string& file : files) {
        TempFile unpacked(".song");
        std::string song = file;
        if (packed) {
            // Folding stderr into the captured output lets the failure message show what modtool
            // complained about.
            const std::string out = run(quote(modtool) + " unpack " + quote(file) + " " + quote(unpacked.path()) +
                                        " --hint 1 2>&1");
            ASSERT_NE(out.find("size: "), std::string::npos) << file << ": " << out;
            song = unpacked.path();
        }
        // This copy is never rendered; it proves that the song loads and supplies the patterns for
        // the note check below.
        XModule m;
        ASSERT_EQ(m.loadModule(song.c_str()), 0) << file << " no longer loads";
        TempFile wav(".wav");
        // The low rate keeps whole-song renders quick, and `--end 0` stops after the first order.
        const std::string cmd = quote(modtool) + " render " + quote(song) + " " + quote(wav.path()) +
                                " --rate 8000 --resampler 0" + (sanitized ? " --end 0" : "");
        const std::string out = run(cmd + " 2>&1");
        ASSERT_NE(out.find("frames "), std::string::npos) << file << ": " << out;
        // sox acts as an independent reader of the header. The searched strings include sox's own
        // column padding, so their spaces must stay as they are.
        const std::string info = run("sox --i " + quote(wav.path()) + " 2>&1");
        EXPECT_NE(info.find("Sample Rate    : 8000"), std::string::npos) << file << ": " << info;
        EXPECT_NE(info.find("Channels       : 2"), std::string::npos) << file;
        // The scan must cover the same orders as the render: with `--end 0`, a song whose first
        // order has no notes would otherwise be called silent because of notes further on.
        if (hasNotes(m, sanitized ? 0 : m.header.ordnum - 1)) {
            // 64 is about 0.2 % of the 16-bit full scale, so quiet songs pass while an almost
            // empty output doesn't.
            EXPECT_GT(wavPeak(wav.path()), 64) << file << " is silent";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PlayerCorpus, CorpusRender, ::testing::Values("xm", "mod", "s3m", "it", "gz"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The test data's modules in further formats: each that loads has a length
// that `modtool length` finds and renders with sound where it has notes.
class TestdataRender : public ::testing::TestWithParam<const char*>
{
};

TEST_P(TestdataRender, EverySongRendersThroughModtool)
{
    const std::vector<std::string> files = testdataModules(GetParam());
    if (files.empty())
        GTEST_SKIP() << "no test data for " << GetParam();
    const char* bin = std::getenv("ZT_BIN");
    ASSERT_TRUE(bin) << "ZT_BIN not set";
    const std::string modtool = std::string(bin) + "/modtool";
    const bool sanitized = std::getenv("ZT_SANITIZED") != nullptr;
    int rendered = 0;
    for (const std::string& file : files) {
        // A load failure is tolerated here, unlike in the corpus sweep, so the count of rendered
        // songs is what separates a real pass from a run that tested nothing.
        XModule m;
        if (m.loadModule(file.c_str()) != 0)
            continue; // a format whose reader is not in the registry (yet)
        const std::string length = run(quote(modtool) + " length " + quote(file) + " 2>&1");
        EXPECT_NE(length.find("seconds "), std::string::npos) << file << ": " << length;
        TempFile wav(".wav");
        const std::string out = run(quote(modtool) + " render " + quote(file) + " " + quote(wav.path()) +
                                    " --rate 8000 --resampler 0" + (sanitized ? " --end 0" : "") + " 2>&1");
        ASSERT_NE(out.find("frames "), std::string::npos) << file << ": " << out;
        if (hasNotes(m, sanitized ? 0 : m.header.ordnum - 1)) {
            EXPECT_GT(wavPeak(wav.path()), 64) << file << " is silent";
        }
        rendered++;
    }
    if (rendered == 0)
        GTEST_SKIP() << "no " << GetParam() << " song loads yet";
}

INSTANTIATE_TEST_SUITE_P(PlayerCorpus, TestdataRender,
                         ::testing::Values("669", "amf", "dbm", "digi", "dtm", "far", "gdm", "imf", "mdl", "mtm", "okt",
                                           "psm", "ptm", "stm", "ult"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return "Testdata" + std::string(info.param); });

class SoundsLikeOpenMPT : public ::testing::TestWithParam<const char*>
{
};

TEST_P(SoundsLikeOpenMPT, LoudnessEnvelopeCorrelates)
{
    if (!haveOpenMPT())
        GTEST_SKIP() << "openmpt123 not installed";
    std::string file;
    // There is no break, so if several corpus paths contain the parameter, the last one is used.
    for (const std::string& f : corpusFiles())
        if (f.find(GetParam()) != std::string::npos)
            file = f;
    if (file.empty())
        GTEST_SKIP() << GetParam() << " not in the corpus";
    XModule m;
    if (m.loadModule(file.c_str()) != 0)
        GTEST_SKIP() << GetParam() << " does not load yet";

    // The length limits only the openmpt123 render; our own song plays to its end and is cut down
    // afterwards.
    const int rate = 48000, seconds = 12;
    PlayerGeneric g(rate);
    g.setBufferSize(1024);
    g.setResamplerType(MixerSettings::ResamplerLinearRamp);
    g.setSampleShift(1);
    RecordingDriver driver;
    // With no file name the audio goes to the driver alone, and the end order of -1 means up to
    // the last order.
    g.exportToWAV(nullptr, &m, 0, -1, nullptr, 0, nullptr, &driver);

    const std::vector<zp_sword> theirs = openmptRender(file, rate, seconds);
    // The peer must deliver more than 11 of its 12 seconds, that is 48000 x 2 x 11 = 1056000
    // interleaved stereo values; a shorter result would make the correlation say little.
    ASSERT_GT(theirs.size(), (size_t)rate * 2 * (seconds - 1));
    // Keeps a tail of rate / 5 = 9600 values, 0.1 s of stereo, beyond the peer's end, which leaves
    // room for a lag between the two. The min means a shorter render is never padded.
    driver.samples.resize(std::min(driver.samples.size(), theirs.size() + (size_t)rate / 5));

    EXPECT_GT(bestLaggedCorrelation(driver.samples, theirs, rate), 0.9);
}

// The parameters contain dots and hyphens, which GoogleTest doesn't accept in test names, hence
// the detour through testNameOf.
INSTANTIATE_TEST_SUITE_P(PlayerCorpus, SoundsLikeOpenMPT,
                         ::testing::Values("flobopuyo_gameover.xm", "strange_gameover.xm", "heroes-sound-tracks__intro.xm",
                                           "dodgindiamond2__bgm1.xm", "area1-game2.mod", "tecnoballz-data__high-score.mod",
                                           "circuslinux-data__hiscore.mod", "biniax2-data__biniax_common02.it",
                                           "biniax2-data__biniax_common04.it"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return testNameOf(info.param); });

} // namespace
