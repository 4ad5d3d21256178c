// The master mixer: summing, clipping, peaks, settings and the pause and
// removal handshake with the audio thread.
#include "audio/AudioDriverBase.h"
#include "audio/AudioDriver_NULL.h"
#include "mixer/MasterMixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Adds one constant value to every word of the buffer.
class ConstantDevice : public Mixable {
public:
    explicit ConstantDevice(zp_sint32 v = 0) : value(v), calls(0) {}
    void mix(zp_sint32* buffer, zp_uint32 count) override
    {
        calls++;
        // The count is in stereo frames, so there are twice as many words. Adding instead of
        // assigning lets several devices share one buffer.
        for (zp_uint32 i = 0; i < 2 * count; i++)
            buffer[i] += value;
    }
    zp_sint32 value;
    int calls;
};

// A driver that never calls back; its sleeps are counted, not slept.
class SilentDriver : public AudioDriverBase {
public:
    // The fields steer what the mixer sees. A negative initResult refuses the open, zero accepts
    // the requested size and a positive value grants another one; a nonzero rate replaces the
    // requested rate.
    SilentDriver() : sleeps(0), initResult(0), rate(0), timeQuery(false) {}
    zp_sint32 initDevice(zp_sint32 size, zp_uint32 frequency, MasterMixer* m) override
    {
        // The base class runs first so that the rate granted by the test has the last word.
        AudioDriverBase::initDevice(size, frequency, m);
        if (rate)
            mixFrequency = rate;
        return initResult;
    }
    zp_sint32 closeDevice() override { return 0; }
    zp_sint32 start() override { return 0; }
    zp_sint32 stop() override { return 0; }
    zp_sint32 pause() override { return 0; }
    zp_sint32 resume() override { return 0; }
    const char* getDriverID() override { return "Silent"; }
    zp_sint32 getPreferredBufferSize() const override { return 512; }
    bool supportsTimeQuery() override { return timeQuery; }
    void msleep(zp_uint32) override { sleeps++; }

    int sleeps;
    zp_sint32 initResult;
    zp_uint32 rate;
    bool timeQuery;
};

class Listener : public MasterMixer::MasterMixerNotificationListener {
public:
    // Notifications are kept in the order of arrival, so a test can check their sequence as well
    // as their number.
    void masterMixerNotification(MasterMixer::MasterMixerNotifications n) override { heard.push_back(n); }
    std::vector<int> heard;
};

} // namespace

TEST(MasterMixer, ClipsAndShiftsIntoSixteenBits)
{
    const zp_sint32 cases[][3] = {
        // mix value, shift, output
        {70000, 1, 32767}, {-70000, 1, -32768}, {1001, 1, 500}, {-1001, 1, -501},
        {65535, 1, 32767}, {-65536, 1, -32768}, {40000, 0, 32767}, {-40000, 0, -32768},
        {123, 0, 123},     {131071, 2, 32767},  {-1, 2, -1},
    };
    for (const auto& k : cases) {
        AudioDriver_NULL driver;
        MasterMixer mixer(44100, 4, 1, &driver);
        ConstantDevice d(k[0]);
        mixer.addDevice(&d, false);
        mixer.setSampleShift(k[1]);
        ASSERT_EQ(mixer.start(), 0);
        // Starting alone mixes nothing with this driver; each advance produces one buffer.
        driver.advance();
        for (int i = 0; i < 8; i++)
            ASSERT_EQ(driver.getBuffer()[i], k[2]) << k[0] << " >> " << k[1];
    }
}

TEST(MasterMixer, SumsDevicesAndRunsTheFilterLast)
{
    AudioDriver_NULL driver;
    MasterMixer mixer(44100, 4, 3, &driver);
    ConstantDevice a(100), b(-30), filter(5);
    EXPECT_TRUE(mixer.addDevice(&a, false));
    EXPECT_TRUE(mixer.addDevice(&b, false));
    mixer.setFilter(&filter);
    mixer.start();
    driver.advance();
    // The sum is 100 - 30 + 5 = 75, which also shows that no shift is applied unless one is set.
    EXPECT_EQ(driver.getBuffer()[0], 75);
    EXPECT_EQ(filter.calls, 1);
    // Mixing disabled: the devices still run, nothing else happens.
    mixer.setDisableMixing(true);
    std::vector<zp_sword> out(8, 7);
    mixer.mixerHandler(out.data());
    // The output keeps its old contents when mixing is disabled, so it is not even cleared to
    // silence.
    EXPECT_EQ(out, std::vector<zp_sword>(8, 7));
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(filter.calls, 1);
}

TEST(MasterMixer, PeakOfTheLastMix)
{
    SilentDriver driver;
    MasterMixer mixer(44100, 4, 1, &driver);
    // Asking for a peak before the first mix must give zero and not read a buffer that does not
    // exist yet.
    EXPECT_EQ(mixer.getCurrentSamplePeak(0, 0), 0);
    class Shape : public Mixable {
        void mix(zp_sint32* b, zp_uint32) override
        {
            // Index 0 is the left word of frame 0, while 2 and 3 are the left and right words of
            // frame 1.
            b[0] = -40000;
            b[2] = 100;
            b[3] = -12;
        }
    } shape;
    mixer.addDevice(&shape, false);
    mixer.start();
    std::vector<zp_sword> out(8);
    mixer.mixerHandler(out.data());
    // The -40000 is clipped to -32768 first, and its magnitude 32768 no longer fits a signed
    // 16-bit value, so the peak has to be returned in a wider type.
    EXPECT_EQ(mixer.getCurrentSamplePeak(0, 0), 32768);
    EXPECT_EQ(mixer.getCurrentSamplePeak(0, 1), 12);
    EXPECT_EQ(mixer.getCurrentSample(1, 0), 100);
    // Positions outside the buffer are mirrored at its edges: -1 becomes frame 1, and 6 in a
    // buffer of four frames becomes 7 - 6 = 1.
    EXPECT_EQ(mixer.getCurrentSample(-1, 1), -12);
    EXPECT_EQ(mixer.getCurrentSample(6, 0), 100) << "reflected into the buffer";
    driver.timeQuery = true;
    // With time queries enabled, position 4 lies just past the last frame and must still give the
    // peak of this buffer.
    EXPECT_EQ(mixer.getCurrentSamplePeak(4, 0), 32768);
}

TEST(MasterMixer, DeviceTableWithoutAudioThread)
{
    SilentDriver driver;
    MasterMixer mixer(44100, 2048, 2, &driver);
    ConstantDevice a, b, c;
    EXPECT_TRUE(mixer.addDevice(&a, false));
    // The same device may take two slots, here one running and one paused. The differing states
    // reveal which slot a later call has looked at.
    EXPECT_TRUE(mixer.addDevice(&a, true));
    // Both slots are taken, so a third device is refused and the table does not grow.
    EXPECT_FALSE(mixer.addDevice(&c, false));
    EXPECT_FALSE(mixer.isDevicePaused(&a)) << "the first slot counts";
    EXPECT_TRUE(mixer.removeDevice(&a, true));
    EXPECT_FALSE(mixer.isDeviceRemoved(&a)) << "only the first slot is freed";
    EXPECT_TRUE(mixer.isDevicePaused(&a));
    EXPECT_TRUE(mixer.removeDevice(&a, false));
    EXPECT_TRUE(mixer.isDeviceRemoved(&a));
    EXPECT_FALSE(mixer.removeDevice(&a, true));
    EXPECT_FALSE(mixer.pauseDevice(&b, true));
    EXPECT_TRUE(mixer.addDevice(&b, false));
    EXPECT_TRUE(mixer.pauseDevice(&b, false));
    EXPECT_TRUE(mixer.isDevicePaused(&b)) << "not started: at once";
    EXPECT_TRUE(mixer.resumeDevice(&b));
    EXPECT_FALSE(mixer.resumeDevice(&b)) << "not paused";
    // Without a started mixer there is no audio thread to answer, so even the calls that ask to
    // wait must return without sleeping.
    EXPECT_EQ(driver.sleeps, 0);
}

TEST(MasterMixer, UnansweredPauseIsForcedAfterOneBuffer)
{
    struct Case {
        zp_uint32 frames, rate;
        int polls;
    } cases[] = {{2048, 44100, 5}, {1024, 96000, 1}, {16, 44100, 1}, {1u << 24, 1000, 500}};
    for (const Case& k : cases) {
        SilentDriver driver;
        MasterMixer mixer(k.rate, k.frames, 1, &driver);
        ConstantDevice d;
        mixer.addDevice(&d, false);
        ASSERT_EQ(mixer.start(), 0);
        EXPECT_TRUE(mixer.pauseDevice(&d, true));
        EXPECT_EQ(driver.sleeps, k.polls) << k.frames << " at " << k.rate;
        EXPECT_TRUE(mixer.isDevicePaused(&d));
        // The count is reset so that the removal is measured alone: it waits just as long, even
        // though the device is already paused.
        driver.sleeps = 0;
        EXPECT_TRUE(mixer.removeDevice(&d, true));
        EXPECT_EQ(driver.sleeps, k.polls);
        EXPECT_TRUE(mixer.isDeviceRemoved(&d));
    }
}

TEST(MasterMixer, RequestsAreAnsweredAtTheNextBuffer)
{
    SilentDriver driver;
    MasterMixer mixer(44100, 64, 1, &driver);
    ConstantDevice d(1);
    mixer.addDevice(&d, false);
    mixer.start();
    std::vector<zp_sword> out(128);
    EXPECT_TRUE(mixer.pauseDevice(&d, false));
    // Without waiting, the call only leaves a request. The device counts as running until the
    // audio thread has handled it.
    EXPECT_FALSE(mixer.isDevicePaused(&d));
    mixer.mixerHandler(out.data());
    EXPECT_TRUE(mixer.isDevicePaused(&d));
    EXPECT_EQ(d.calls, 0) << "the acknowledging buffer does not mix the device";

    // A pause request on a paused device is withdrawn by the resume, so it
    // cannot pause the device again behind the caller's back.
    EXPECT_TRUE(mixer.pauseDevice(&d, false));
    EXPECT_TRUE(mixer.resumeDevice(&d));
    mixer.mixerHandler(out.data());
    EXPECT_FALSE(mixer.isDevicePaused(&d));
    // The device is mixed in the very buffer that follows the resume, so withdrawing the request
    // costs no buffer of sound.
    EXPECT_EQ(d.calls, 1);

    EXPECT_TRUE(mixer.removeDevice(&d, false));
    // Until the next buffer is handled the audio thread may still use the device, so its owner
    // must not free it yet.
    EXPECT_FALSE(mixer.isDeviceRemoved(&d));
    mixer.mixerHandler(out.data());
    EXPECT_TRUE(mixer.isDeviceRemoved(&d));
    EXPECT_EQ(d.calls, 1);
}

TEST(MasterMixer, APauseAtOnceWaitsForNoBuffer)
{
    SilentDriver driver;
    MasterMixer mixer(44100, 2048, 1, &driver);
    ConstantDevice d(1), absent;
    mixer.addDevice(&d, false);
    ASSERT_EQ(mixer.start(), 0);
    std::vector<zp_sword> out(2 * 2048);
    EXPECT_FALSE(mixer.pauseDeviceAtOnce(&absent));
    // A request still pending when the pause is marked goes with it.
    EXPECT_TRUE(mixer.pauseDevice(&d, false));
    EXPECT_TRUE(mixer.pauseDeviceAtOnce(&d));
    EXPECT_TRUE(mixer.isDevicePaused(&d));
    EXPECT_EQ(driver.sleeps, 0);
    mixer.mixerHandler(out.data());
    // The pause takes effect without an acknowledgement, and the next buffer already skips the
    // device.
    EXPECT_EQ(d.calls, 0);
    EXPECT_TRUE(mixer.resumeDevice(&d));
    mixer.mixerHandler(out.data());
    EXPECT_FALSE(mixer.isDevicePaused(&d));
    // Had the earlier request survived, this buffer would have paused the device again and the
    // count would have stayed at 0.
    EXPECT_EQ(d.calls, 1);
}

TEST(MasterMixer, SettingsCloseTheDeviceAndNotify)
{
    SilentDriver driver;
    MasterMixer mixer(44100, 1024, 1, &driver);
    Listener l;
    mixer.setMasterMixerNotificationListener(&l);
    mixer.start();
    EXPECT_TRUE(l.heard.empty());
    // Setting the size already in use changes nothing: no notification is sent and playback goes
    // on. Only a real change closes the device.
    EXPECT_EQ(mixer.setBufferSize(1024), 0);
    EXPECT_TRUE(l.heard.empty());
    EXPECT_TRUE(mixer.isPlaying());
    EXPECT_EQ(mixer.setBufferSize(2048), 0);
    EXPECT_EQ(l.heard, std::vector<int>{MasterMixer::BufferSizeChanged});
    EXPECT_FALSE(mixer.isInitialized());
    EXPECT_FALSE(mixer.isPlaying());
    EXPECT_EQ(mixer.setSampleRate(48000), 0);
    EXPECT_EQ(l.heard.back(), MasterMixer::SampleRateChanged);
    EXPECT_EQ(mixer.getSampleRate(), 48000u);

    // The driver grants another size and another rate.
    driver.initResult = 8192;
    driver.rate = 22050;
    l.heard.clear();
    EXPECT_EQ(mixer.start(), 0);
    EXPECT_EQ(mixer.getBufferSize(), 4096u);
    EXPECT_EQ(mixer.getSampleRate(), 22050u);
    // Both changes are reported by the one start call, the size before the rate.
    EXPECT_EQ(l.heard, (std::vector<int>{MasterMixer::BufferSizeChanged, MasterMixer::SampleRateChanged}));

    // A refused open leaves the mixer closed.
    mixer.closeAudioDevice();
    driver.initResult = -1;
    EXPECT_EQ(mixer.start(), -1);
    EXPECT_FALSE(mixer.isInitialized());
    EXPECT_FALSE(mixer.isPlaying());
}

TEST(MasterMixer, PreferredBufferSizeWhenNoneIsGiven)
{
    SilentDriver driver;
    MasterMixer mixer(44100, 0, 1, &driver);
    Listener l;
    mixer.setMasterMixerNotificationListener(&l);
    EXPECT_EQ(mixer.start(), 0);
    // A size of 0 leaves the choice to the driver, whose preferred size is 512. The listener is
    // told, because the size differs from the one given.
    EXPECT_EQ(mixer.getBufferSize(), 512u);
    EXPECT_EQ(l.heard, std::vector<int>{MasterMixer::BufferSizeChanged});
}

TEST(MasterMixer, DriverByName)
{
    MasterMixer mixer(44100, 1024, 1, nullptr);
    EXPECT_TRUE(mixer.getCurrentAudioDriverName() == nullptr);
    EXPECT_TRUE(mixer.setCurrentAudioDriverByName("SDLAudio"));
    EXPECT_STREQ(mixer.getCurrentAudioDriverName(), "SDLAudio");
    // An unknown name is refused and the current driver stays selected, so a failed choice does
    // not leave the mixer without one.
    EXPECT_FALSE(mixer.setCurrentAudioDriverByName("NoSuchDriver"));
    EXPECT_STREQ(mixer.getCurrentAudioDriverName(), "SDLAudio");
    EXPECT_EQ(mixer.getAudioDriverManager(), mixer.getAudioDriverManager());
}

namespace {

// A player stand-in that notices being mixed when it must not be, and
// whose memory is checked by the sanitizers after it is deleted.
class WatchedDevice : public Mixable {
public:
    // The counters are atomic because the audio thread changes them while the test thread reads
    // them. A nonzero inside means that a mix call is running at that moment.
    WatchedDevice() : forbidden(false), inside(0), calls(0), violations(0) {}
    void mix(zp_sint32* buffer, zp_uint32 count) override
    {
        if (forbidden.load())
            violations++;
        inside++;
        // Now and then take longer than the caller waits, so that the
        // forced path meets a device still being mixed.
        const int n = calls.fetch_add(1);
        // Every sixteenth call, beginning with the first, spins for 150 microseconds, well beyond
        // the 20 microseconds of one fast poll.
        if ((n & 15) == 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(150);
            while (std::chrono::steady_clock::now() < until) {
            }
        }
        for (zp_uint32 i = 0; i < 2 * count; i++)
            buffer[i] += 1;
        inside--;
    }
    std::atomic<bool> forbidden;
    std::atomic<int> inside, calls, violations;
};

// Polls quickly: the handshake's 10 ms become 20 microseconds.
class FastPollDriver : public SilentDriver {
public:
    void msleep(zp_uint32 ms) override { usleep(ms * 2); }
};

} // namespace

TEST(MasterMixer, HandshakeWithARealAudioThread)
{
    FastPollDriver driver;
    // There are four slots and one is held by the device that stays, so 2000 rounds can only
    // succeed if each removal really frees its slot.
    MasterMixer mixer(44100, 64, 4, &driver);
    ConstantDevice other(3);
    mixer.addDevice(&other, false);
    ASSERT_EQ(mixer.start(), 0);

    std::atomic<bool> done(false);
    std::thread audio([&] {
        std::vector<zp_sword> out(128);
        while (!done.load())
            mixer.mixerHandler(out.data());
    });

    // A loaded machine may keep the audio thread off the processor for long:
    // only a mix that never comes counts as lost.
    const auto waitForMix = [](WatchedDevice* d, int after) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (d->calls.load() <= after && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return d->calls.load() > after;
    };

    int lostResumes = 0, violations = 0;
    for (int i = 0; i < 2000; i++) {
        WatchedDevice* d = new WatchedDevice;
        ASSERT_TRUE(mixer.addDevice(d, false));
        if (!waitForMix(d, 0))
            lostResumes++;
        // Every third round marks the pause at once instead of waiting for
        // the audio thread's answer: either way no mix may follow.
        if (i % 3 == 2)
            ASSERT_TRUE(mixer.pauseDeviceAtOnce(d));
        else
            ASSERT_TRUE(mixer.pauseDevice(d, true));
        // The flag is raised only after the pause call has returned, because a mix before that
        // moment is still allowed.
        d->forbidden.store(true);
        // It is not enough that no new mix begins: one already running must have finished too, or
        // the caller could free memory still in use.
        EXPECT_EQ(d->inside.load(), 0);
        if (i & 1)
            mixer.pauseDevice(d, false); // a second request on a paused device
        // The flag must be lowered before the resume, or the first rightful mix would be counted
        // as a violation.
        d->forbidden.store(false);
        // The count cannot move while the device is paused, so any higher value later proves that
        // the resume took effect. In odd rounds this also shows that the extra pause request was
        // withdrawn.
        const int before = d->calls.load();
        ASSERT_TRUE(mixer.resumeDevice(d));
        if (!waitForMix(d, before))
            lostResumes++;
        ASSERT_TRUE(mixer.removeDevice(d, true));
        d->forbidden.store(true);
        EXPECT_EQ(d->inside.load(), 0);
        // The result is read before the device is deleted, and the deletion waits until
        // removeDevice has returned.
        violations += d->violations.load();
        delete d;
    }
    done.store(true);
    // The thread is joined before the last checks, since the call counter of the other device is a
    // plain int that the audio thread writes.
    audio.join();
    EXPECT_EQ(lostResumes, 0);
    EXPECT_EQ(violations, 0);
    EXPECT_FALSE(mixer.isDeviceRemoved(&other));
    EXPECT_GT(other.calls, 0);
}
