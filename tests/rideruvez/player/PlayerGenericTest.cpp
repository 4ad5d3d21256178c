// The render facade: rendering to a driver or a WAV file, order times, the
// end of a render, muting and the peak-derived master volume; and the
// real-time side's settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "player/PlayerGeneric.h"
#include "support/PlayerTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/TempFile.h"

using namespace zt_test;

namespace {

PlayerGeneric* makeRenderer(int rate = 48000)
{
    PlayerGeneric* g = new PlayerGeneric(rate);
    g->setBufferSize(1024);
    g->setResamplerType((MixerSettings::ResamplerTypes)0);
    return g;
}

// A song of `orders` orders of one 4-row pattern with a note on row 0.
struct NoteSong : TestModule
{
    explicit NoteSong(int orders, int rows = 4) : TestModule(4, 1, rows, orders)
    {
        set({{0, 0, 49, 1, 0, 0, 0, 0}});
    }
};

TEST(PlayerGeneric, EndOrderOutsideTheRangeRendersToTheLastOrder)
{
    NoteSong mod(3);
    std::unique_ptr<PlayerGeneric> g(makeRenderer());
    AudioDriver_NULL driver;
    const zp_sint32 all = g->exportToWAV(nullptr, &mod.m, 0, -1, nullptr, 0, nullptr, &driver);
    EXPECT_GT(all, 0);
    EXPECT_EQ(all % 1024, 0);
    EXPECT_EQ(g->exportToWAV(nullptr, &mod.m, 1, 0, nullptr, 0, nullptr, &driver),
              g->exportToWAV(nullptr, &mod.m, 1, 3, nullptr, 0, nullptr, &driver));
    EXPECT_LT(g->exportToWAV(nullptr, &mod.m, 0, 0, nullptr, 0, nullptr, &driver), all);
}

TEST(PlayerGeneric, OrderTimes)
{
    // Order 1 stops the song, so order 2 is never reached.
    TestModule mod(4, 2, 4, 3);
    mod.m.header.ord[1] = 1;
    mod.set({{0, 0, 0, 0, 0, 0, 0x0F, 0}}, 1);
    std::unique_ptr<PlayerGeneric> g(makeRenderer());
    AudioDriver_NULL driver;
    zp_sint32 lut[3] = {7, 7, 7};
    const zp_sint32 frames = g->exportToWAV(nullptr, &mod.m, 0, -1, nullptr, 0, nullptr, &driver, lut);
    EXPECT_EQ(lut[0], 0);
    // Four rows of six ticks at 125 BPM take 0.48 s; order 1 shows up in the
    // first buffer that begins after that.
    EXPECT_EQ(lut[1] % 1024, 0);
    EXPECT_GT(lut[1], 0.48 * 48000);
    EXPECT_LE(lut[1], 0.48 * 48000 + 2 * 1024);
    EXPECT_EQ(lut[2], -1);
    EXPECT_GE(frames, lut[1]);
}

TEST(PlayerGeneric, StartBeyondTheOrderListRendersNothing)
{
    NoteSong mod(2);
    std::unique_ptr<PlayerGeneric> g(makeRenderer());
    AudioDriver_NULL driver;
    zp_sint32 lut[3] = {7, 7, 7}; // one entry more than the song has
    EXPECT_EQ(g->exportToWAV(nullptr, &mod.m, 2, -1, nullptr, 0, nullptr, &driver, lut), 0);
    EXPECT_EQ(lut[0], -1);
    EXPECT_EQ(lut[1], -1);
    EXPECT_EQ(lut[2], 7);
    EXPECT_EQ(g->exportToWAV(nullptr, &mod.m, 300, -1, nullptr, 0, nullptr, &driver, lut), 0);
    EXPECT_EQ(lut[2], 7);
}

TEST(PlayerGeneric, RenderStopsAfterTwoHoursOfAudio)
{
    // At BPM 1 a tick lasts 2.5 s: two 64-row patterns at speed 31 would take
    // 2 h 45 min.
    TestModule mod(1, 1, 64, 2);
    mod.m.header.bpm = 1;
    mod.m.header.tempo = 31;
    std::unique_ptr<PlayerGeneric> g(makeRenderer(8000));
    g->setDisableMixing(true);
    AudioDriver_NULL driver;
    const zp_sint32 frames = g->exportToWAV(nullptr, &mod.m, 0, -1, nullptr, 0, nullptr, &driver);
    const zp_sint32 limit = PlayerGeneric::MaxRenderSeconds * 8000;
    EXPECT_GE(frames, limit);
    EXPECT_LT(frames, limit + 1024);
    EXPECT_EQ(g->getLastRenderEnd(), PlayerGeneric::RenderReachedLimit);
}

// A song that repeats itself for ever (two loops on one row restarting each
// other) renders up to where the player finds so, not for two hours, and
// says how the render ended; a song that ends says so too.
TEST(PlayerGeneric, ARenderOfASongThatNeverEndsStopsWhereItRepeats)
{
    TestModule endless(2, 1, 4, 1);
    endless.set({{0, 0, 49, 1, 0, 0, 0, 0},
                 {1, 0, 0, 0, 0, 0, 0x36, 1},
                 {1, 1, 0, 0, 0, 0, 0x36, 1},
                 {2, 0, 0, 0, 0, 0, 0x36, 1}});
    std::unique_ptr<PlayerGeneric> g(makeRenderer());
    for (bool silent : {true, false}) {
        g->setDisableMixing(silent);
        RecordingDriver driver;
        const zp_sint32 frames = g->exportToWAV(nullptr, &endless.m, 0, -1, nullptr, 0, nullptr, &driver);
        EXPECT_EQ(g->getLastRenderEnd(), PlayerGeneric::RenderRepeatsForever) << silent;
        EXPECT_GT(frames, 4 * 6 * 48000 / 50) << "at least once through";
        EXPECT_LT(frames, 20 * 48000) << silent;
    }

    NoteSong ends(2);
    AudioDriver_NULL driver;
    EXPECT_GT(g->exportToWAV(nullptr, &ends.m, 0, -1, nullptr, 0, nullptr, &driver), 0);
    EXPECT_EQ(g->getLastRenderEnd(), PlayerGeneric::RenderEndedWithSong);
}

TEST(PlayerGeneric, MutingFlags)
{
    struct Case
    {
        std::vector<zp_ubyte> flags;
        int channels;
        bool silent;
    };
    const Case cases[] = {
        {{1, 0, 0, 0}, 4, true},
        {{2, 0, 0, 0}, 4, false},                // only 1 mutes
        {{1, 1, 1, 1, 1, 1, 1, 1}, 4, false},    // more flags than channels: none apply
        {{1, 0, 0, 0}, 8, true},                 // fewer flags: the rest play
    };
    for (const Case& c : cases) {
        TestModule mod(c.channels, 1, 4, 1);
        mod.set({{0, 0, 49, 1, 0, 0, 0, 0}});
        std::unique_ptr<PlayerGeneric> g(makeRenderer());
        RecordingDriver driver;
        g->exportToWAV(nullptr, &mod.m, 0, -1, c.flags.data(), (zp_uint32)c.flags.size(), nullptr, &driver);
        EXPECT_EQ(driver.peak() == 0, c.silent) << c.flags.size() << " flags, " << c.channels << " channels";
    }
}

TEST(PlayerGeneric, PeakAutoAdjustSuggestsTheFullScaleVolume)
{
    // Four loud notes at once in the centre, so the sum overflows 17 bits.
    TestModule mod(4, 1, 8, 1);
    for (int ch = 0; ch < 4; ch++)
        mod.set({{0, ch, 49, 1, 0x0C, 255, 0x08, 128}});
    for (int i = 0; i < 2000; i++)
        mod.m.smp[0].sample[i] = (zp_ubyte)(i % 40 < 20 ? 127 : -127);
    mod.m.smp[0].postProcessSamples();

    for (int shift : {0, 1}) {
        std::unique_ptr<PlayerGeneric> g(makeRenderer());
        g->setSampleShift(shift);
        g->setPeakAutoAdjust(true);
        AudioDriver_NULL silent;
        g->exportToWAV(nullptr, &mod.m, 0, -1, nullptr, 0, nullptr, &silent);
        const int suggested = g->getMasterVolume();
        EXPECT_GT(suggested, 0);
        EXPECT_LT(suggested, 256);

        // Rendered at that volume, the loudest value comes out at full scale.
        g->setPeakAutoAdjust(false);
        g->setMasterVolume(suggested);
        RecordingDriver driver;
        g->exportToWAV(nullptr, &mod.m, 0, -1, nullptr, 0, nullptr, &driver);
        EXPECT_GT(driver.peak(), 32767 * 97 / 100) << "shift " << shift;
        EXPECT_EQ(g->getMasterVolume(), 256); // no peak measured: back to unity
    }
}

TEST(PlayerGeneric, WritesAWavFile)
{
    NoteSong mod(2);
    std::unique_ptr<PlayerGeneric> g(makeRenderer(44100));
    TempFile wav(".wav");
    const zp_sint32 frames = g->exportToWAV(wav.path(), &mod.m);
    EXPECT_GT(frames, 0);
    std::ifstream in(wav.path(), std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 44u + (size_t)frames * 4);
    auto dword = [&](size_t at) {
        return (uint32_t)bytes[at] | (uint32_t)bytes[at + 1] << 8 | (uint32_t)bytes[at + 2] << 16 |
               (uint32_t)bytes[at + 3] << 24;
    };
    EXPECT_EQ(dword(4), (uint32_t)frames * 4 + 36);
    EXPECT_EQ(dword(24), 44100u);
    EXPECT_EQ(dword(40), (uint32_t)frames * 4);
}

TEST(PlayerGeneric, UnwritableFileGivesMinusOne)
{
    NoteSong mod(1);
    std::unique_ptr<PlayerGeneric> g(makeRenderer());
    EXPECT_EQ(g->exportToWAV("/nonexistent-dir/out.wav", &mod.m), -1);
}

// A render that cannot be written completely (here onto a full disk) fails
// and leaves no file, and modtool render says so with its exit code.
TEST(PlayerGeneric, WriteErrorsFailTheRender)
{
    NoteSong mod(8, 64);
    std::unique_ptr<PlayerGeneric> g(makeRenderer());
    TempFile song(".xm"), dir("");
    ASSERT_EQ(mod.m.saveExtendedModule(song.path()), 0);
    const std::string out = std::string(dir.path()) + "_full.wav";
    {
        FileSizeLimit fullDisk(0);
        EXPECT_EQ(g->exportToWAV(out.c_str(), &mod.m), -1);
    }
    EXPECT_NE(access(out.c_str(), F_OK), 0);

    const char* env = std::getenv("ZT_BIN");
    const std::string bin = env ? env : ZT_BINARY_DIR "/bin";
    // The same full disk for the tool: no file may grow, and the signal
    // that would end it is ignored, as FileSizeLimit does.
    const std::string cmd = "trap '' XFSZ; ulimit -f 0; exec '" + bin + "/modtool' render '" + song.path() + "' '" +
                            out + "' >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_NE(access(out.c_str(), F_OK), 0);
    unlink(out.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(PlayerGeneric, SettingsWithoutAMixer)
{
    PlayerGeneric g(44100);
    EXPECT_EQ(g.setPowerOfTwoCompensationFlag(true), 0);
    EXPECT_FALSE(g.getPowerOfTwoCompensationFlag());
    g.setResamplerType(false, true);
    EXPECT_EQ(g.getResamplerType(), 1);
    g.setResamplerType(true, false);
    EXPECT_EQ(g.getResamplerType(), 2);
    EXPECT_EQ(g.getSongMainVolume(), 255);
    EXPECT_TRUE(g.hasSongHalted());
    EXPECT_EQ(g.getMixFrequency(), 44100);
    EXPECT_EQ(g.getCurrentAudioDriverName(), std::string("SDLAudio"));
    EXPECT_FALSE(g.setCurrentAudioDriverByName("NULL")); // not in the manager's list
}

TEST(PlayerGeneric, RealTimeSidePlaysThroughItsDriver)
{
    NoteSong mod(2, 16);
    AudioDriver_NULL driver;
    PlayerGeneric g(48000, &driver);
    g.setBufferSize(1000);
    EXPECT_EQ(g.startPlaying(&mod.m), 0);
    EXPECT_TRUE(g.isPlaying());
    EXPECT_EQ(g.getCurrentAudioDriverName(), std::string("NULL"));
    for (int i = 0; i < 20; i++)
        driver.advance();
    EXPECT_GT(g.getRow(), 0);
    EXPECT_EQ(g.getTempo(), 125);
    EXPECT_FALSE(g.hasSongHalted());

    EXPECT_EQ(g.setPowerOfTwoCompensationFlag(true), 0);
    EXPECT_EQ(g.getBufferSize(), 1024u); // the mixer reports the rounded size back
    g.setBufferSize(40000);
    EXPECT_EQ(g.getBufferSize(), 40000u);
    EXPECT_EQ(g.stopPlaying(), 0);
}

TEST(PlayerGenericDeathTest, InvalidOptionStopsTheProgram)
{
    PlayerGeneric g(44100);
    EXPECT_DEATH(g.enable((PlayModeSettings::PlayModeOptions)5, true),
                 "option>=PlayModeOptionFirst && option<PlayModeOptionLast");
}

} // namespace
