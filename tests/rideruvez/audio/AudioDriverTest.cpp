// The driver base with its idle handshake, the null driver and the manager.
#include "audio/AudioDriverManager.h"
#include "audio/AudioDriver_NULL.h"
#include "mixer/MasterMixer.h"

#include <gtest/gtest.h>

namespace {

// Replaces the sleep with a counter, so the wait inside setIdle() takes no time and its rounds can
// be counted. request() raises the flag alone, without that wait, to play the part of a caller
// still waiting for an answer.
class CountingDriver : public AudioDriver_NULL {
public:
    CountingDriver() : sleeps(0) {}
    void msleep(zp_uint32) override { sleeps++; }
    void request() { idleRequested.store(true); }
    bool isIdle() const { return idle.load(); }
    int sleeps;
};

// Adds to the buffer, as a mixer device must, and covers both channels: n frames are 2 * n values.
class Fill : public Mixable {
public:
    void mix(zp_sint32* b, zp_uint32 n) override
    {
        for (zp_uint32 i = 0; i < 2 * n; i++)
            b[i] += 5;
    }
};

} // namespace

TEST(AudioDriverBase, MixerActiveOnlyWhenStartedAndNotIdle)
{
    CountingDriver d;
    EXPECT_FALSE(d.isMixerActive()) << "no mixer";
    MasterMixer mixer(44100, 2048, 1, &d);
    mixer.openAudioDevice();
    EXPECT_FALSE(d.isMixerActive()) << "not started";
    mixer.start();
    EXPECT_TRUE(d.isMixerActive());
    d.request();
    // This call is the answer to the request: it returns false and leaves idle set, as the audio
    // callback would do.
    EXPECT_FALSE(d.isMixerActive());
    EXPECT_TRUE(d.isIdle());
    EXPECT_FALSE(d.isMixerActive());
    d.setIdle(false);
    EXPECT_TRUE(d.isMixerActive());
}

TEST(AudioDriverBase, IdleIsForcedWhenNoCallbackAnswers)
{
    CountingDriver d;
    d.setIdle(true);
    EXPECT_EQ(d.sleeps, 0) << "without a mixer nothing happens";
    EXPECT_FALSE(d.isIdle());
    MasterMixer mixer(44100, 2048, 1, &d);
    mixer.openAudioDevice(); // 4096 16-bit values at 44100 Hz: 92 ms
    // Nothing calls isMixerActive() meanwhile, so the request goes unanswered. The wait ends after
    // ten sleeps and idle is set anyway.
    d.setIdle(true);
    EXPECT_EQ(d.sleeps, 10);
    EXPECT_TRUE(d.isIdle());
    d.setIdle(true);
    EXPECT_EQ(d.sleeps, 10) << "already idle";
}

TEST(AudioDriver_NULL, AdvanceCountsFramesAndMixesWhenStarted)
{
    AudioDriver_NULL d;
    EXPECT_STREQ(d.getDriverID(), "NULL");
    EXPECT_EQ(d.getPreferredBufferSize(), 0);
    EXPECT_EQ(d.getPreferredSampleRate(), 48000);
    MasterMixer mixer(44100, 4, 1, &d);
    Fill fill;
    mixer.addDevice(&fill, false);
    mixer.openAudioDevice();
    EXPECT_EQ(d.getBufferSize(), 8);
    // The marker -3 tells an untouched buffer from a mixed one. A first advance() before start()
    // counts 4 frames but must leave it.
    zp_sword* buffer = const_cast<zp_sword*>(d.getBuffer());
    for (int i = 0; i < 8; i++)
        buffer[i] = -3;
    d.advance();
    EXPECT_EQ(d.getNumPlayedSamples(), 4);
    EXPECT_EQ(d.getBuffer()[0], -3) << "not started: untouched";
    mixer.start();
    d.advance();
    // The last value is 5 and not 2, so the mix replaced the marker instead of adding to it.
    EXPECT_EQ(d.getBuffer()[7], 5);
    EXPECT_EQ(d.getNumPlayedSamples(), 8);

    AudioDriver_NULL odd;
    // An odd count of 16-bit values rounds down to whole stereo frames: 2049 / 2 = 1024.
    odd.initDevice(2049, 44100, nullptr);
    odd.advance();
    EXPECT_EQ(odd.getNumPlayedSamples(), 1024);
    odd.initDevice(16, 44100, nullptr);
    EXPECT_EQ(odd.getNumPlayedSamples(), 0) << "reset by initDevice";
}

TEST(AudioDriverManager, OneDriverByName)
{
    AudioDriverManager m;
    EXPECT_STREQ(m.getFirstDriverName(), "SDLAudio");
    // The end of the list is reported once as null; the call after that starts again at the first
    // name.
    EXPECT_TRUE(m.getNextDriverName() == nullptr);
    EXPECT_STREQ(m.getNextDriverName(), "SDLAudio");
    EXPECT_TRUE(m.getAudioDriverByName("NULL") == nullptr);
    EXPECT_TRUE(m.getAudioDriverByName(nullptr) == nullptr);
    EXPECT_EQ(m.getAudioDriverByName("SDLAudio"), m.getPreferredAudioDriver());
    EXPECT_EQ(m.getPreferredAudioDriverSampleRate(), 48000);
    EXPECT_EQ(m.getPreferredAudioDriverBufferSize(), 2048);
}
