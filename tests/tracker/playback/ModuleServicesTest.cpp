// Off-line renders of a document's module: WAV files (single and one per
// channel), 16-bit buffers, the frame count, the suggested master volume and
// the song length, on songs built here and on the corpus against openmpt123.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/KwString.h"
#include "playback/ModuleServices.h"
#include "playback/PlayerController.h"
#include "playback/SongLengthEstimator.h"
#include "support/Corpus.h"
#include "support/FileSizeLimit.h"
#include "support/PlayerTestSupport.h"
#include "support/TempFile.h"

using namespace zt_test;

namespace {

// Four channels, each with a note of the looped sine on row 0 of every order,
// at a channel volume that keeps the sum well inside 16 bits.
struct FourVoices : TestModule
{
    // The notes lie 5 semitones apart (37, 42, 47, 52 for four channels), so no two voices play
    // the same wave. There is a single pattern, which is why filling it once puts the notes into
    // every order.
    explicit FourVoices(int rows = 16, int orders = 2, int channels = 4) : TestModule(channels, 1, rows, orders)
    {
        for (int c = 0; c < channels; c++)
            set({{0, c, 37 + 5 * c, 1, 0, 0, 0, 0}});
        // Volume column: set volume 0x20 (of 0x40).
        for (int c = 0; c < channels; c++)
            cell(0, 0, c)[2] = 0x0C, cell(0, 0, c)[3] = 0x80;
    }
};

// Baseline settings that each test changes in its own copy. A mixerVolume of 256 is also what
// estimateMixerVolume returns when there is nothing to scale. Rate 0 is passed on as it is, which
// NoRateNoRender relies on.
ModuleServices::WAVWriterParameters parameters(int rate = 44100, int resampler = 3)
{
    ModuleServices::WAVWriterParameters p;
    p.sampleRate = rate;
    p.resamplerType = resampler;
    p.playMode = PlayModeSettings::PlayModeFastTracker2;
    p.mixerShift = 1;
    p.mixerVolume = 256;
    return p;
}

// The 16-bit values of a RIFF/WAVE file of 16-bit PCM, after its data chunk header.
std::vector<zp_sword> wavSamples(const std::string& path)
{
    const std::vector<unsigned char> bytes = TempFile::readFile(path);
    std::vector<zp_sword> values;
    // A file that is missing or shorter than a header gives an empty vector, so callers check the
    // size before they index.
    if (bytes.size() < 44)
        return values;
    // Samples are little-endian: bytes 34 12 become 0x1234, and FF FF becomes -1 through the cast.
    // The test on i + 1 drops an odd last byte instead of reading past the end.
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        values.push_back((zp_sword)(bytes[i] | (bytes[i + 1] << 8)));
    return values;
}

// Returns what the command prints to its standard output. The exit status is dropped and a failed
// popen gives an empty string, so a failure shows only as output that differs from the expected
// text.
std::string run(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        out += buf;
    pclose(p);
    return out;
}

bool fileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A fresh directory for files named by the test, removed with what is in it.
struct TempDir
{
    // Stays empty when the directory could not be made. Tests assert on that before building names
    // from it, and the destructor then has nothing to remove.
    std::string path;
    TempDir()
    {
        const char* t = std::getenv("TMPDIR");
        std::string tmpl = std::string(t && *t ? t : "/tmp") + "/zt_services_XXXXXX";
        // mkdtemp replaces the six X in place, so it needs a writable copy that ends in a zero
        // byte.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        if (mkdtemp(buf.data()))
            path = buf.data();
    }
    ~TempDir()
    {
        if (!path.empty() && std::system(("rm -rf '" + path + "'").c_str()) != 0)
            std::fprintf(stderr, "cannot remove %s\n", path.c_str());
    }
};

} // namespace

// Four ways to the same song must agree: the exported file, the frame estimate, the stereo buffer
// and the mono buffer. The file serves as the reference for both buffers.
TEST(ModuleServices, WAVExportMatchesTheBufferRenderAndSoxReadsItsFrames)
{
    FourVoices song;
    ModuleServices services(song.m);
    const ModuleServices::WAVWriterParameters p = parameters();
    TempFile wav(".wav");
    const zp_sint32 frames = services.exportToWAV(KwString(wav.path()), p);
    ASSERT_GT(frames, 0);
    // A render is made of whole blocks of 1024 frames, also where the song ends inside one.
    EXPECT_EQ(frames % 1024, 0);
    EXPECT_EQ(services.estimateWaveLengthInSamples(p), frames);

    if (access("/usr/bin/sox", X_OK) == 0) {
        EXPECT_EQ(run("sox --i -s '" + std::string(wav.path()) + "' 2>/dev/null"), std::to_string(frames) + "\n");
    }

    const std::vector<zp_sword> file = wavSamples(wav.path());
    ASSERT_EQ(file.size(), (size_t)frames * 2);
    std::vector<zp_sword> stereo((size_t)frames * 2), mono((size_t)frames);
    EXPECT_EQ(services.exportToBuffer16Bit(p, stereo.data(), (zp_uint32)frames, false), frames);
    EXPECT_EQ(services.exportToBuffer16Bit(p, mono.data(), (zp_uint32)frames, true), frames);
    EXPECT_EQ(stereo, file);
    int heard = 0;
    for (zp_sint32 i = 0; i < frames; i++) {
        // Mono is the mean of both sides, rounded down by the arithmetic shift: -3 and 0 give -2,
        // where a division by 2 would give -1.
        ASSERT_EQ(mono[i], (zp_sword)(((int)file[2 * i] + file[2 * i + 1]) >> 1)) << i;
        heard += file[2 * i] != 0;
    }
    // Two silent renders would also be equal, so more than half of the left values must be
    // nonzero.
    EXPECT_GT(heard, frames / 2);
}

TEST(ModuleServices, BufferRenderKeepsWithinItsCapacityAndCountsEveryFrame)
{
    FourVoices song(16, 4);
    ModuleServices services(song.m);
    const ModuleServices::WAVWriterParameters p = parameters();
    const zp_sint32 total = services.estimateWaveLengthInSamples(p);
    // The render has to be longer than the 4096 frames offered below, or the capacity would never
    // cut it off.
    ASSERT_GT(total, 4096);
    std::vector<zp_sword> full((size_t)total);
    ASSERT_EQ(services.exportToBuffer16Bit(p, full.data(), (zp_uint32)total, true), total);

    // A guard after the capacity must stay untouched.
    for (bool mono : {true, false}) {
        const size_t perFrame = mono ? 1 : 2;
        // Capacity counts frames, not values: 4096 frames take 4096 values in mono and 8192 in
        // stereo. The 64 values behind them are the guard.
        std::vector<zp_sword> part(4096 * perFrame + 64, 0x5A5A);
        // The return value is the length of the whole render, not the number of frames stored, so
        // a caller can tell that its buffer was too small.
        EXPECT_EQ(services.exportToBuffer16Bit(p, part.data(), 4096, mono), total);
        for (size_t i = 4096 * perFrame; i < part.size(); i++)
            ASSERT_EQ(part[i], 0x5A5A) << i;
        if (mono) {
            EXPECT_TRUE(std::equal(part.begin(), part.begin() + 4096, full.begin()));
        }
    }
    // No buffer and capacity 0 make the call a pure frame count.
    EXPECT_EQ(services.exportToBuffer16Bit(p, nullptr, 0, true), total);
}

// A render sounds as the song plays: a channel panned hard left by 8xx keeps
// the right side silent only while the play mode allows 8xx panning, in the
// WAV file as in the buffer.
TEST(ModuleServices, RendersTakeThePlayModeOptions)
{
    FourVoices song(16, 1, 1);
    song.cell(0, 0, 0)[4] = 0x08; // set panning
    song.cell(0, 0, 0)[5] = 0x00; // hard left
    ModuleServices services(song.m);
    for (bool allow : {true, false}) {
        SCOPED_TRACE(allow ? "8xx allowed" : "8xx ignored");
        ModuleServices::WAVWriterParameters p = parameters();
        // The pitch limit option is set in both passes, so 8xx panning is the only thing that
        // differs between them.
        p.playModeOptions = PlayerController::PlayModeOptionPTPitchLimit |
                            (allow ? PlayerController::PlayModeOptionAllow8xx : 0);
        TempFile wav(".wav");
        const zp_sint32 frames = services.exportToWAV(KwString(wav.path()), p);
        ASSERT_GT(frames, 0);
        std::vector<zp_sword> stereo((size_t)frames * 2);
        ASSERT_EQ(services.exportToBuffer16Bit(p, stereo.data(), (zp_uint32)frames, false), frames);
        EXPECT_EQ(wavSamples(wav.path()), stereo);
        double left = 0, right = 0;
        for (zp_sint32 i = 0; i < frames; i++) {
            left += std::abs((int)stereo[2 * i]);
            right += std::abs((int)stereo[2 * i + 1]);
        }
        ASSERT_GT(left, 0);
        // With 8xx obeyed the right side may hold at most 1 % of the left. With it ignored the
        // voice is no longer hard left, and the right side must carry more than a quarter of the
        // left.
        if (allow)
            EXPECT_LT(right, left / 100);
        else
            EXPECT_GT(right, left / 4);
    }
}

TEST(ModuleServices, OrderRangeEndsAtTheLastOrderWhenOutOfRange)
{
    FourVoices song(8, 4);
    ModuleServices services(song.m);
    ModuleServices::WAVWriterParameters p = parameters();
    const zp_sint32 all = services.estimateWaveLengthInSamples(p);
    // A last order before the first one (1 after 2) and one past the song's end (99) both mean the
    // song's last order, 3. Orders 2 and 3 are then rendered, as with toOrder 3 given outright,
    // while toOrder 2 renders a single order.
    p.fromOrder = 2;
    p.toOrder = 1;
    const zp_sint32 below = services.estimateWaveLengthInSamples(p);
    p.toOrder = 99;
    EXPECT_EQ(services.estimateWaveLengthInSamples(p), below);
    p.toOrder = 3;
    EXPECT_EQ(services.estimateWaveLengthInSamples(p), below);
    EXPECT_LT(below, all);
    p.toOrder = 2;
    EXPECT_LT(services.estimateWaveLengthInSamples(p), below);
}

// The channel number, counted from 1 with two digits, goes in front of the extension. Only a dot
// in the file name itself starts an extension, and only the last one: dir.old/song has none, and
// take.two.wav splits before .wav.
TEST(ModuleServices, MultiTrackFileNames)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    ASSERT_EQ(mkdir((dir.path + "/dir.old").c_str(), 0755), 0);
    FourVoices song(4, 1, 16);
    ModuleServices services(song.m);
    ModuleServices::WAVWriterParameters p = parameters();
    p.multiTrack = true;
    // Nonzero mutes a channel, so only the first and the sixteenth sound. The parameters hold a
    // bare pointer into this vector, which therefore has to outlive the exports.
    std::vector<zp_ubyte> muting(16, 1);
    muting[0] = 0;
    muting[15] = 0;
    p.muting = muting.data();

    struct Case
    {
        std::string given, first, last;
    } cases[] = {
        {"/song.wav", "/song_01.wav", "/song_16.wav"},
        {"/dir.old/song", "/dir.old/song_01", "/dir.old/song_16"},
        {"/dir.old/take.two.wav", "/dir.old/take.two_01.wav", "/dir.old/take.two_16.wav"},
    };
    for (const Case& c : cases) {
        const zp_sint32 frames = services.exportToWAV(KwString((dir.path + c.given).c_str()), p);
        EXPECT_GT(frames, 0) << c.given;
        EXPECT_TRUE(fileExists(dir.path + c.first)) << c.first;
        EXPECT_TRUE(fileExists(dir.path + c.last)) << c.last;
        // The name as given is only a template in multi-track mode; no file may appear under it.
        EXPECT_FALSE(fileExists(dir.path + c.given)) << c.given;
    }
    // Muted channels get no file.
    EXPECT_FALSE(fileExists(dir.path + "/song_02.wav"));

    // A bare name lands in the working directory.
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    // The working directory belongs to the whole process, so it is restored below before other
    // tests run and before TempDir removes the directory.
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    EXPECT_GT(services.exportToWAV(KwString("song"), p), 0);
    EXPECT_TRUE(fileExists(dir.path + "/song_01"));
    ASSERT_EQ(chdir(cwd), 0);

    // Every channel muted: nothing written, 0.
    std::vector<zp_ubyte> all(16, 1);
    p.muting = all.data();
    EXPECT_EQ(services.exportToWAV(KwString((dir.path + "/none.wav").c_str()), p), 0);
    EXPECT_FALSE(fileExists(dir.path + "/none_01.wav"));
}

// Rendering the channels one by one must not change them: added up again, the four files have to
// give the full mix to within rounding.
TEST(ModuleServices, ChannelFilesSumToTheFullRender)
{
    TempDir dir;
    FourVoices song;
    ModuleServices services(song.m);
    // Linear interpolation without ramps, far from clipping.
    ModuleServices::WAVWriterParameters p = parameters(44100, 2);
    p.mixerVolume = 200;
    const std::string full = dir.path + "/full.wav";
    const zp_sint32 frames = services.exportToWAV(KwString(full.c_str()), p);
    ASSERT_GT(frames, 0);
    p.multiTrack = true;
    // All channel files have the length of the full render, so they can be added value by value.
    EXPECT_EQ(services.exportToWAV(KwString((dir.path + "/part.wav").c_str()), p), frames);

    const std::vector<zp_sword> whole = wavSamples(full);
    // Summed as int, since four 16-bit values can exceed 16 bits.
    std::vector<int> sum(whole.size(), 0);
    for (int c = 1; c <= 4; c++) {
        char name[32];
        std::snprintf(name, sizeof name, "/part_%02d.wav", c);
        const std::vector<zp_sword> part = wavSamples(dir.path + name);
        ASSERT_EQ(part.size(), whole.size()) << name;
        int heard = 0;
        for (size_t i = 0; i < part.size(); i++) {
            sum[i] += part[i];
            heard += part[i] != 0;
        }
        EXPECT_GT(heard, 1000) << name;
    }
    int worst = 0;
    for (size_t i = 0; i < whole.size(); i++)
        worst = std::max(worst, std::abs(sum[i] - whole[i]));
    // Each of the four files is rounded to 16 bits on its own, so a difference of one per file is
    // allowed.
    EXPECT_LE(worst, 4);
}

TEST(ModuleServices, SuggestedVolume)
{
    // Silence: nothing to scale, 256.
    TestModule silent(4, 1, 16, 1);
    ModuleServices quiet(silent.m);
    zp_sint32 length = 0;
    EXPECT_EQ(quiet.estimateMixerVolume(parameters(), &length), 256);
    EXPECT_GT(length, 0);
    EXPECT_EQ(length, quiet.estimateWaveLengthInSamples(parameters()));

    // Loud voices at full level: a render at the suggestion peaks just
    // under full scale and never clips.
    FourVoices song(16, 1, 8);
    // Clearing the volume column lets the notes play at the sample's own volume instead of half of
    // full scale.
    for (int c = 0; c < 8; c++)
        song.cell(0, 0, c)[2] = 0, song.cell(0, 0, c)[3] = 0;
    ModuleServices services(song.m);
    ModuleServices::WAVWriterParameters p = parameters(44100, 2);
    p.mixerShift = 0;
    const zp_sint32 volume = services.estimateMixerVolume(p);
    ASSERT_GT(volume, 0);
    // A suggestion of 256 would mean that nothing had to be turned down, and the peak check below
    // would prove nothing.
    ASSERT_LT(volume, 256);
    p.mixerVolume = volume;
    const zp_sint32 frames = services.estimateWaveLengthInSamples(p);
    std::vector<zp_sword> out((size_t)frames * 2);
    services.exportToBuffer16Bit(p, out.data(), (zp_uint32)frames, false);
    int peak = 0, atRail = 0;
    for (zp_sword v : out) {
        peak = std::max(peak, std::abs((int)v));
        atRail += v == 32767 || v == -32768;
    }
    // The suggestion is a whole number, so the peak may fall a few steps short of full scale. For
    // a volume of 100 the bound is 32767 * 98 / 101 = 31793.
    EXPECT_GE(peak, 32767 * (volume - 2) / (volume + 1)) << volume;
    // The peak itself may touch the limit; more than two values there would mean that the wave is
    // cut off.
    EXPECT_LE(atRail, 2) << volume;
}

TEST(ModuleServices, SongLengthTruncatesWholeSeconds)
{
    // 24 rows at speed 6 and BPM 125 play 2.88 s: the estimate says 2.
    FourVoices song(24, 1);
    ModuleServices services(song.m);
    // -1 stands for a length not yet measured, and resetting returns to it.
    EXPECT_EQ(services.getEstimatedSongLength(), -1);
    ModuleServices::WAVWriterParameters p = parameters(44100, 0);
    const zp_sint32 frames = services.estimateWaveLengthInSamples(p);
    // More than 2.5 s are needed to tell truncation from rounding, which would give 3.
    EXPECT_GT(frames, 2 * 44100 + 44100 / 2);
    services.estimateSongLength();
    EXPECT_EQ(services.getEstimatedSongLength(), frames / 44100);
    EXPECT_EQ(services.getEstimatedSongLength(), 2);
    services.resetEstimatedSongLength();
    EXPECT_EQ(services.getEstimatedSongLength(), -1);

    // An estimator keeps its player for further measurements; a copy starts
    // without one.
    SongLengthEstimator estimator(&song.m);
    EXPECT_EQ(estimator.estimateSongLengthInSeconds(), 2);
    EXPECT_EQ(estimator.estimateSongLengthInSeconds(), 2);
    SongLengthEstimator copy(estimator);
    EXPECT_EQ(copy.estimateSongLengthInSeconds(), 2);
}

// A song that repeats itself for ever (two loops on one row restarting each
// other) is measured, exported and rendered into a sample up to where it
// repeats, each render telling so; a song that ends tells that it did.
TEST(ModuleServices, ASongThatNeverEndsIsRenderedUpToWhereItRepeats)
{
    FourVoices song(4, 1);
    // Effect 0x36 with operand 1 stands on channels 0 and 1 of row 1, which makes the two loops on
    // one row, and once more on row 2 of channel 0.
    song.set({{1, 0, 0, 0, 0, 0, 0x36, 1}, {1, 1, 0, 0, 0, 0, 0x36, 1}, {2, 0, 0, 0, 0, 0, 0x36, 1}});
    ModuleServices services(song.m);
    services.estimateSongLength();
    EXPECT_GE(services.getEstimatedSongLength(), 0);
    EXPECT_LT(services.getEstimatedSongLength(), 10) << "not the two-hour limit";

    const ModuleServices::WAVWriterParameters p = parameters();
    const zp_sint32 frames = services.estimateWaveLengthInSamples(p);
    EXPECT_EQ(services.getLastRenderEnd(), PlayerGeneric::RenderRepeatsForever);
    TempDir dir;
    // The export stops at the same frame as the estimate, so a caller can size a buffer by the
    // estimate even for a song without an end.
    EXPECT_EQ(services.exportToWAV(KwString((dir.path + "/loops.wav").c_str()), p), frames);
    EXPECT_EQ(services.getLastRenderEnd(), PlayerGeneric::RenderRepeatsForever);
    std::vector<zp_sword> buffer((size_t)frames);
    EXPECT_EQ(services.exportToBuffer16Bit(p, buffer.data(), (zp_uint32)frames, true), frames);

    // The same rows without the loop effects, to show that the reported end depends on the song.
    FourVoices ends(4, 1);
    ModuleServices other(ends.m);
    EXPECT_GT(other.estimateWaveLengthInSamples(p), 0);
    EXPECT_EQ(other.getLastRenderEnd(), PlayerGeneric::RenderEndedWithSong);
}

// Three kinds of failure are tried: a path that cannot be opened, a first write that fails, and a
// write that fails midway. Each must return -1, and the last two must also remove the file they
// had begun.
TEST(ModuleServices, FailedWritesReportFailureAndLeaveNoPartialFile)
{
    FourVoices song(64, 8);
    ModuleServices services(song.m);
    const ModuleServices::WAVWriterParameters p = parameters();
    EXPECT_EQ(services.exportToWAV(KwString("/nonexistent-dir/x.wav"), p), -1);

    TempDir dir;
    ModuleServices::WAVWriterParameters multi = p;
    multi.multiTrack = true;
    EXPECT_EQ(services.exportToWAV(KwString("/nonexistent-dir/x.wav"), multi), -1);

    // A full disk: the first write fails, and no file stays.
    {
        const std::string full = dir.path + "/full.wav";
        // The limit holds only inside this block; the exports after it need to write again.
        zt_test::FileSizeLimit fullDisk(0);
        EXPECT_EQ(services.exportToWAV(KwString(full.c_str()), p), -1);
        struct stat st;
        // lstat does not follow links, so even a dangling link under this name would count as
        // something left behind.
        EXPECT_NE(lstat(full.c_str(), &st), 0);
    }

    // A file size limit the render runs into.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write return an error, which is
    // the path under test.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so the process may raise it again afterwards. 512 rows of
    // 0.12 s make about 61 s, or some 10.8 million bytes, far beyond 100000.
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string big = dir.path + "/big.wav";
    const zp_sint32 result = services.exportToWAV(KwString(big.c_str()), p);
    // Limit and handler are restored before the checks, so that a failing check can still write
    // its report.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(fileExists(big));

    // A frame takes 4 bytes, so more than 25000 frames show that the full file exceeds the limit
    // and that the failure above came from it. The same name can be written again after the failed
    // attempt.
    EXPECT_GT(services.exportToWAV(KwString(big.c_str()), p), 100000 / 4);
}

// A rate of 0 makes the frame count and both exports return -1. The volume estimate instead falls
// back to 256, the same answer as for silence, so it cannot be used to detect the error.
TEST(ModuleServices, NoRateNoRender)
{
    FourVoices song;
    ModuleServices services(song.m);
    ModuleServices::WAVWriterParameters p = parameters(0);
    std::vector<zp_sword> buf(16);
    EXPECT_EQ(services.estimateWaveLengthInSamples(p), -1);
    EXPECT_EQ(services.exportToBuffer16Bit(p, buf.data(), 8, true), -1);
    EXPECT_EQ(services.exportToWAV(KwString("/tmp/never.wav"), p), -1);
    EXPECT_EQ(services.estimateMixerVolume(p), 256);
}
