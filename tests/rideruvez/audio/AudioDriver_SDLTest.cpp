// The SDL driver under SDL's dummy audio back end: open, callbacks, close,
// and its diagnostics.
#include "audio/AudioDriver_SDL.h"
#include "mixer/MasterMixer.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

class Counter : public Mixable {
public:
    Counter() : calls(0) {}
    void mix(zp_sint32* b, zp_uint32 n) override
    {
        calls++;
        for (zp_uint32 i = 0; i < 2 * n; i++)
            b[i] += 100;
    }
    // Atomic because SDL's audio thread increments it while the test thread polls it.
    std::atomic<int> calls;
};

class SDLAudio : public testing::Test {
protected:
    // The final 0 keeps a value already set in the environment.
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 0); }
    // Runs even when an ASSERT ends a test early, so the next test does not inherit an open audio
    // device.
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
};

// Polls every millisecond for up to three seconds. The condition is evaluated once more after the
// loop, so one that turns true just at the deadline still counts.
bool waitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}

} // namespace

TEST_F(SDLAudio, OpensRunsAndCloses)
{
    MasterMixer mixer(44100, 2048, 1, nullptr);
    Counter device;
    mixer.addDevice(&device, false);
    // Capturing has to begin before start(), which opens the device and prints the lines checked
    // below.
    CaptureStdout();
    ASSERT_EQ(mixer.start(), 0);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("SDL: Using audio driver: dummy\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SDL: Buffer size = 2048 samples (requested 2048)\n"), std::string::npos) << out;
    EXPECT_STREQ(mixer.getCurrentAudioDriverName(), "SDLAudio");
    AudioDriverInterface* driver = mixer.getAudioDriver();

    ASSERT_TRUE(waitFor([&] { return device.calls.load() > 0; })) << "no callback";
    EXPECT_GE(driver->getNumPlayedSamples(), 2048);

    // Pausing holds the callbacks; the device can be paused and removed.
    EXPECT_EQ(mixer.pause(), 0);
    // A paused mixer still counts as playing; only stop() ends that.
    EXPECT_TRUE(mixer.isPlaying());
    EXPECT_EQ(mixer.resume(), 0);
    EXPECT_TRUE(mixer.pauseDevice(&device, true));
    EXPECT_TRUE(mixer.isDevicePaused(&device));
    const int paused = device.calls.load();
    // One callback covers 2048 / 44100 s, about 46 ms, so 100 ms leaves room for two callbacks
    // that would show up in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(device.calls.load(), paused);
    EXPECT_TRUE(mixer.resumeDevice(&device));
    EXPECT_TRUE(waitFor([&] { return device.calls.load() > paused; }));
    EXPECT_TRUE(mixer.removeDevice(&device, true));
    EXPECT_TRUE(mixer.isDeviceRemoved(&device));

    EXPECT_EQ(mixer.stop(), 0);
    EXPECT_FALSE(mixer.isPlaying());
    EXPECT_EQ(mixer.closeAudioDevice(), 0);
    EXPECT_FALSE(mixer.isInitialized());
    // Closed properly: it opens again.
    CaptureStdout();
    EXPECT_EQ(mixer.start(), 0);
    GetCapturedStdout();
    mixer.cleanup();
}

TEST_F(SDLAudio, LargeRequestIsClampedNotTruncated)
{
    AudioDriver_SDL driver;
    CaptureStdout();
    // 140000 values are 70000 stereo frames, more than the 16-bit sample count of an SDL audio
    // spec can hold. Truncation would ask for 70000 - 65536 = 4464, the number that must not
    // appear; clamping asks for 65535. The result is above 0 here, where a request met exactly
    // gives 0.
    const zp_sint32 result = driver.initDevice(140000, 44100, nullptr);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("(requested 65535)"), std::string::npos) << out;
    EXPECT_EQ(out.find("4464"), std::string::npos) << out;
    EXPECT_GT(result, 0);
    driver.closeDevice();
}

TEST_F(SDLAudio, OpenFailureIsReported)
{
    // Both drivers share SDL's single legacy audio device, so the second open fails while the
    // first is held. The message counts bytes: 4096 values of two bytes are 8192.
    AudioDriver_SDL first, second;
    CaptureStdout();
    ASSERT_EQ(first.initDevice(4096, 44100, nullptr), 0);
    GetCapturedStdout();
    CaptureStderr();
    EXPECT_EQ(second.initDevice(4096, 44100, nullptr), -1) << "SDL has one audio device";
    EXPECT_EQ(GetCapturedStderr(), "SDL: Failed to open audio device! (buffer = 8192 bytes)..\n"
                                   "SDL: Try setting \"Force 2^n sizes\" in the config menu and restarting.\n");
    // The failed open must not have disturbed the first driver, which still owns the device and
    // closes it.
    first.closeDevice();
}

TEST_F(SDLAudio, CallbackOfTheWrongLengthIsSkipped)
{
    AudioDriver_SDL driver;
    CaptureStdout();
    ASSERT_EQ(driver.initDevice(4096, 44100, nullptr), 0);
    GetCapturedStdout();
    driver.start();
    // 8000 bytes at 4 bytes a frame are 2000 frames, not the 2048 that were opened. The 0xAB fill
    // shows that a skipped callback writes nothing at all, not even silence.
    std::vector<unsigned char> stream(8000, 0xAB);
    CaptureStderr();
    // Called directly on the test thread, with the driver as user data, just as SDL would pass it.
    AudioDriver_SDL::fill_audio(&driver, stream.data(), 8000);
    EXPECT_EQ(GetCapturedStderr(), "SDL: Invalid buffer size: 2000 (should be 2048), skipping..\n");
    EXPECT_EQ(stream, std::vector<unsigned char>(8000, 0xAB));
    // Started but without a started mixer: silence. The count is read under
    // the lock too, since SDL's own thread calls back in between.
    std::vector<unsigned char> right(8192, 0xAB);
    SDL_LockAudio();
    const int64_t played = driver.getNumPlayedSamples();
    AudioDriver_SDL::fill_audio(&driver, right.data(), 8192);
    const int64_t after = driver.getNumPlayedSamples();
    SDL_UnlockAudio();
    EXPECT_EQ(right, std::vector<unsigned char>(8192, 0));
    // Silent frames count as played too: 8192 bytes / 4 = 2048.
    EXPECT_EQ(after, played + 2048);
    driver.stop();
    driver.closeDevice();
}
