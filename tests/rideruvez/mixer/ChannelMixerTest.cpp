// Beat packets, carried frames, the gain law, playSample's rules, ramps and
// crossfades through the mixer.
#include "support/MixerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace zt_test;
typedef ChannelMixer::TMixerChannel Channel;

namespace {

// A sample whose value tells where it was read: 16-bit, value = index.
std::vector<int> rampValues(int n)
{
    std::vector<int> v;
    for (int i = 0; i < n; i++)
        v.push_back(i);
    return v;
}

// Plays sample s on channel 0 at step 1.0, hard right at unity gain.
void startVoice(TestMixer& m, const TestSample& s, bool ramp = false)
{
    // The offset and fraction are zero and wrapping is off, so the voice begins on the first
    // sample value. Tests built on rampValues can then expect output frame n to equal n.
    m.playSample(0, s.data(), s.length(), 0, 0, false, s.loopStart(), s.loopEnd(), s.mixerFlags(), ramp);
    // A frequency equal to the mix rate gives a step just below 1.0.
    m.getMixerChannel(0)->step = 0x10000;
    // The reciprocal has to be set together with the step. For 0x10000 it is 0xFFFFFFFF / 0x10000
    // = 65535, the same formula that PitchFromFrequency checks for steps set through the mixer.
    m.getMixerChannel(0)->stepReciprocal = 0xFFFFFFFFu / 0x10000;
    m.setChannelVolume(0, 512);
    // Volume 512 with panning 255 gives a right gain of 128, which is unity, and a left gain of 0,
    // as the GainLaw table shows. That is why the tests read only the right channel.
    m.setChannelPanning(0, 255);
}

std::vector<int> rightOf(const std::vector<zp_sint32>& stereo)
{
    // Frames are interleaved left then right, so the odd indexes hold the right channel and r[i]
    // is output frame i.
    std::vector<int> r;
    for (size_t i = 1; i < stereo.size(); i += 2)
        r.push_back(stereo[i]);
    return r;
}

} // namespace

TEST(ChannelMixer, BeatPacketSizes)
{
    // The expected sizes match a packet of 1/250 second rounded down: 44100 / 250 = 176.4 gives
    // 176 and 22050 / 250 = 88.2 gives 88.
    const int cases[][2] = {{44100, 176}, {48000, 192}, {22050, 88}, {96000, 384}};
    for (const auto& k : cases) {
        TestMixer m(1, (zp_uint32)k[0]);
        EXPECT_EQ(m.getBeatPacketSize(), (zp_uint32)k[1]);
        EXPECT_EQ(m.getMixBufferSize(), 8192u);
        // The history has one record for each whole packet in the mix buffer and one more for a
        // partly used packet: at 44100 this is 8192 / 176 = 46, plus 1.
        EXPECT_EQ(m.getMixerChannel(0)->historyCount, (zp_sint32)(8192 / k[1] + 1));
    }
    EXPECT_EQ(ChannelMixer::beatPacketsToBufferSize(44100, 1), 176u);
    EXPECT_EQ(ChannelMixer::beatPacketsToBufferSize(48000, 4), 768u);
}

TEST(ChannelMixer, TicksAndCarriedFramesPerCall)
{
    TestMixer m(1, 44100);
    m.start();
    std::vector<zp_sint32> buf(2 * 8192);
    m.mix(buf.data(), 8192);
    // 46 whole packets and one more whose last 80 frames are carried.
    EXPECT_EQ(m.ticks.size(), 47u);
    EXPECT_EQ(m.ticks.back(), 46);
    // 46 * 176 = 8096 frames leave 96 to fill, so packet 47 gives 96 of its 176 frames and 80 stay
    // behind for the next call.
    EXPECT_EQ(m.carried(), 80u);
    m.ticks.clear();
    m.mix(buf.data(), 8192);
    EXPECT_EQ(m.ticks.size(), 47u);
    // The second call first uses the 80 carried frames and needs 8112 more. 46 packets give 8096,
    // and the last one gives 16 and leaves 160. The tick count stays at 47 although the carried
    // amount has moved.
    EXPECT_EQ(m.carried(), 160u);
}

TEST(ChannelMixer, BufferSmallerThanAPacket)
{
    TestMixer m(1, 44100);
    m.setBufferSize(100);
    m.start();
    std::vector<zp_sint32> buf(200);
    std::vector<size_t> ticksPerCall;
    for (int call = 0; call < 4; call++) {
        const size_t before = m.ticks.size();
        m.mix(buf.data(), 100);
        ticksPerCall.push_back(m.ticks.size() - before);
    }
    // 100 of 176; then the 76 carried and 24 of the next; then 100 carried.
    EXPECT_EQ(ticksPerCall, (std::vector<size_t>{1, 1, 0, 1}));
}

TEST(ChannelMixer, SoundDoesNotDependOnTheDriverBufferSize)
{
    TestSample s(rampValues(3000), true);
    std::vector<int> reference;
    // The sizes cover a buffer of many packets, exactly one packet, less than one, and sizes that
    // do not divide evenly into packets. The first one supplies the reference for the others.
    for (zp_uint32 size : {2000u, 176u, 100u, 37u, 531u}) {
        TestMixer m(1, 44100);
        m.setBufferSize(size);
        m.start();
        startVoice(m, s);
        std::vector<int> heard;
        while (heard.size() < 2000) {
            // The buffer is cleared for each call because the mixer adds to what it finds there
            // instead of overwriting it.
            std::vector<zp_sint32> buf(2 * size, 0);
            m.mix(buf.data(), size);
            for (int v : rightOf(buf))
                heard.push_back(v);
        }
        // The last call may run past 2000 frames, for example 4 * 531 = 2124, so the tail is cut
        // before comparing. The sample has 3000 values and does not end within that overshoot.
        heard.resize(2000);
        if (reference.empty()) {
            reference = heard;
            // With step 1.0 and unity gain, frame 1999 must hold sample value 1999. This anchors
            // the reference itself, since the other runs are only compared with it.
            EXPECT_EQ(reference[1999], 1999);
        } else {
            EXPECT_EQ(heard, reference) << "buffer of " << size;
        }
    }
}

TEST(ChannelMixer, NeverWritesPastTheCallersBuffer)
{
    // The mixer's own size is 8192, the caller's buffer holds 100 frames.
    TestSample s(std::vector<int>(9000, 1000), true);
    TestMixer m(1, 44100);
    m.start();
    startVoice(m, s);
    // The fill value 7 serves two checks: inside the requested frames it shows that the voice is
    // added (1000 + 7 = 1007), and beyond them it exposes a stray write.
    std::vector<zp_sint32> buf(2 * 8192, 7);
    m.mix(buf.data(), 100);
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(buf[2 * i + 1], 1007) << i;
    for (size_t i = 200; i < buf.size(); i++)
        ASSERT_EQ(buf[i], 7) << i;
    // The rest of the packet is carried, not lost.
    EXPECT_EQ(m.carried(), 76u);
}

TEST(ChannelMixer, IdleMixerLeavesTheBufferAlone)
{
    TestSample s(std::vector<int>(400, 1000), true);
    enum { NotPlaying, Paused, MixingDisabled };
    for (int mode : {NotPlaying, Paused, MixingDisabled}) {
        TestMixer m(1, 44100);
        m.setBufferSize(352);
        m.start();
        startVoice(m, s);
        if (mode == NotPlaying)
            m.stop();
        else if (mode == Paused)
            m.pause();
        else
            m.setDisableMixing(true);
        std::vector<zp_sint32> buf(704, 3);
        m.mix(buf.data(), 352);
        EXPECT_EQ(buf, std::vector<zp_sint32>(704, 3)) << mode;
        // The sample counter advances by the requested frames even when nothing is mixed, so time
        // read from it does not stand still while the mixer is stopped or paused.
        EXPECT_EQ(m.getSampleCounter(), 352) << mode;
        // Disabling mixing suppresses only the sound: the two packets in 352 frames still tick. A
        // stopped or paused mixer does not tick at all.
        EXPECT_EQ(m.ticks.size(), mode == MixingDisabled ? 2u : 0u) << mode;
    }
}

TEST(ChannelMixer, GainLaw)
{
    struct Case {
        int panning, separation;
        bool muted;
        int left, right; // per-side gains, 128 = unity
    } cases[] = {
        {128, 256, false, 127, 128}, {0, 256, false, 128, 0},   {255, 256, false, 0, 128},
        {64, 256, false, 128, 64},   {200, 0, false, 127, 128}, {0, 0, false, 127, 128},
        {0, 512, false, 128, 0},     {255, 512, false, 0, 128}, {128, 256, true, 0, 0},
    };
    for (const Case& k : cases) {
        zp_sint32 l, r;
        ChannelMixer::computeFinalVolumes(512, k.panning, 256, k.separation, k.muted, l, r);
        // Gains are compared in fixed point with 23 bits below the per-side unit, so unity is 128
        // << 23, which is 2 to the power of 30 and still fits a signed 32-bit value.
        EXPECT_EQ(l, k.left << 23) << k.panning << "/" << k.separation;
        EXPECT_EQ(r, k.right << 23) << k.panning << "/" << k.separation;
    }
}

TEST(ChannelMixer, BeatIndexOfASamplePosition)
{
    TestMixer m(1, 44100);
    EXPECT_EQ(m.getBeatIndexFromSamplePos(0), 0u);
    EXPECT_EQ(m.getBeatIndexFromSamplePos(175), 0u);
    EXPECT_EQ(m.getBeatIndexFromSamplePos(176), 1u);
    // A position far past the buffer is held at 46 - 2 = 44 instead of giving an index beyond the
    // history records.
    EXPECT_EQ(m.getBeatIndexFromSamplePos(1000000), 8192u / 176 - 2);
    // This value is negative when read as a signed number, and it must give index 0 and not the
    // upper limit.
    EXPECT_EQ(m.getBeatIndexFromSamplePos(0x80000000u), 0u);
    m.setBufferSize(100);
    // A buffer of 100 frames contains no whole packet, so an upper limit of the packet count minus
    // two would fall below zero. The index must still come out as 0.
    EXPECT_EQ(m.getBeatIndexFromSamplePos(50), 0u);
}

TEST(ChannelMixer, FrequencyChangeRescalesTheCounter)
{
    TestMixer m(1, 44100);
    std::vector<zp_sint32> buf(2 * 8192);
    for (int i = 0; i < 5; i++)
        m.mix(buf.data(), 8820);
    // Five calls of 8820 frames make exactly one second at 44100. The mixer has not been started
    // yet, but its counter runs all the same.
    EXPECT_EQ(m.getSampleCounter(), 44100);
    m.start();
    m.adjustFrequency(48000);
    // The counter keeps its meaning in time and not in frames: one second was 44100 frames and is
    // now 48000. The change also closes and stops the mixer, so a caller has to start it again.
    EXPECT_EQ(m.getSampleCounter(), 48000);
    EXPECT_FALSE(m.isInitialized());
    EXPECT_FALSE(m.isPlaying());
    EXPECT_EQ(m.getBeatPacketSize(), 192u);
}

TEST(ChannelMixer, PitchFromFrequency)
{
    TestMixer m(1, 44100);
    m.setChannelFrequency(0, 8363);
    // The exact ratio 8363 * 65536 / 44100 is about 12428.06. The expected 12427 is one lower, in
    // line with the step just below 1.0 mentioned in startVoice.
    EXPECT_EQ(m.getMixerChannel(0)->step, 12427);
    EXPECT_EQ(m.getMixerChannel(0)->stepReciprocal, 0xFFFFFFFFu / 12427);
    m.setFreq(0, 0);
    EXPECT_EQ(m.getMixerChannel(0)->step, 0);
    // A step of zero has no reciprocal, so zero is stored in place of a division by zero.
    EXPECT_EQ(m.getMixerChannel(0)->stepReciprocal, 0u);
    // Out of range the step saturates instead of wrapping to a backward walk.
    m.setChannelFrequency(0, 0x7FFFFFFF);
    EXPECT_EQ(m.getMixerChannel(0)->step, 0x7FFFFFFF);
    // 0xFFFFFFFF / 0x7FFFFFFF rounds down to 2, so the reciprocal is taken from the saturated step
    // and not from the requested frequency.
    EXPECT_EQ(m.getMixerChannel(0)->stepReciprocal, 2u);
    m.setChannelFrequency(0, -8363);
    EXPECT_EQ(m.getMixerChannel(0)->step, 0);
    EXPECT_EQ(m.getMixerChannel(0)->stepReciprocal, 0u);
}

TEST(ChannelMixer, StartOffsets)
{
    TestSample s(rampValues(300), true);
    struct Case {
        const char* name;
        zp_sint32 flags, loopStart, loopEnd, offset, fraction;
        bool wrap;
        zp_sint32 position; // -1: nothing starts
        bool fadeOut;
    } cases[] = {
        {"wrapped into a forward loop", 1, 100, 200, 450, 0, true, 150, false},
        {"loop end with a fraction", 1, 100, 200, 200, 5, true, 100, false},
        {"loop end without fraction", 1, 100, 200, 200, 0, true, 200, false},
        {"forward loop, no wrap", 1, 100, 200, 200, 0, false, -1, true},
        {"past a one-shot end, wrap", 0, 0, 300, 300, 0, true, -1, false},
        {"past a one-shot end", 0, 0, 300, 300, 0, false, -1, true},
        {"past a ping-pong end", 2, 100, 200, 250, 0, true, -1, false},
        {"backward", 0x80, 0, 300, 20, 0, false, 280, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestMixer m(1, 44100);
        Channel& c = m.channel(0);
        c.flags = ChannelMixer::Playing | ChannelMixer::RampIn;
        // 77 is a marker that no case would produce. If it is still there afterwards, playSample
        // has left the position alone.
        c.position = 77;
        m.playSample(0, s.data(), 300, k.offset, k.fraction, k.wrap, k.loopStart, k.loopEnd,
                     k.flags | ChannelMixer::Sample16Bit, false);
        if (k.position >= 0) {
            EXPECT_EQ(c.position, k.position);
            EXPECT_EQ(c.positionFraction, k.fraction);
            EXPECT_EQ(c.resamplerFraction, k.fraction);
        } else {
            EXPECT_EQ(c.position, 77);
        }
        // The channel was set up as playing with RampIn, so an ignored call leaves that state. An
        // offset past the end fades the old voice out when wrap is off, but leaves it untouched
        // when wrap is on and the sample has no forward loop.
        EXPECT_EQ((c.flags & ChannelMixer::RampStateBits) == ChannelMixer::FadeOutStop, k.fadeOut);
    }
}

TEST(ChannelMixer, LoopShapesGivenToPlaySample)
{
    TestSample s(rampValues(300), true);
    // One mixer serves all the calls and nothing is mixed, so each check reads the channel record
    // as the latest playSample call left it.
    TestMixer m(1, 44100);
    // Equal loop points: the sample plays once to its end.
    m.playSample(0, s.data(), 300, 0, 0, false, 50, 50, ChannelMixer::LoopForward | ChannelMixer::PlayOnceThenLoop,
                 false);
    EXPECT_EQ(m.channel(0).flags & ChannelMixer::LoopBits, 0u);
    EXPECT_EQ(m.channel(0).loopStart, 0);
    EXPECT_EQ(m.channel(0).loopEnd, 300);
    // Both loop bits: ping-pong.
    m.playSample(0, s.data(), 300, 0, 0, false, 50, 100, ChannelMixer::LoopBits, false);
    EXPECT_EQ(m.channel(0).flags & ChannelMixer::LoopBits, (zp_uint32)ChannelMixer::LoopPingPong);
    // Without ramping, play-once-then-loop is kept as it is.
    m.playSample(0, s.data(), 300, 0, 0, false, 50, 100, ChannelMixer::LoopForward | ChannelMixer::PlayOnceThenLoop,
                 false);
    EXPECT_EQ(m.channel(0).flags & (ChannelMixer::PlayOnceThenLoop | ChannelMixer::FirstPassPending),
              (zp_uint32)ChannelMixer::PlayOnceThenLoop);
    EXPECT_EQ(m.channel(0).loopEnd, 100);
    // A null sample does nothing.
    m.playSample(0, nullptr, 300, 5, 0, false, 0, 300, 0, false);
    // The ignored call asked for a loop end of 300, so the 100 left by the call before it shows
    // that the record was not changed.
    EXPECT_EQ(m.channel(0).loopEnd, 100);
}

TEST(ChannelMixer, RampedStartsAndReplacements)
{
    TestSample a(rampValues(300), true), b(rampValues(300), true);
    TestMixer m(1, 44100);
    // Muting comes before any sound is played, so the checks below show that playSample keeps the
    // mute bit while it replaces the other flags.
    m.muteChannel(0, true);
    m.playSample(0, a.data(), 300, 0, 0, false, 0, 300, ChannelMixer::Sample16Bit, true);
    Channel& c = m.channel(0);
    EXPECT_EQ(c.flags & ChannelMixer::RampStateBits, (zp_uint32)ChannelMixer::RampIn);
    EXPECT_TRUE(c.flags & ChannelMixer::Muted);
    // A ramped start begins from silence, so the current volume is zero until a mix raises it.
    EXPECT_EQ(c.finalVolumeLeft, 0);
    // On a playing channel the new sound waits in the twin record.
    m.playSample(0, b.data(), 300, 10, 0, false, 0, 300, ChannelMixer::Sample16Bit, true);
    EXPECT_EQ(c.flags & ChannelMixer::RampStateBits, (zp_uint32)ChannelMixer::CrossFade);
    // The old sample has to stay in the channel record, because the crossfade still needs it for
    // the falling side.
    EXPECT_EQ(c.sample, a.data());
    EXPECT_EQ(m.twin(0).sample, b.data());
    EXPECT_EQ(m.twin(0).position, 10);
    // The waiting sound takes over the mute state. Without it, a muted channel would become
    // audible once the replacement took over.
    EXPECT_TRUE(m.twin(0).flags & ChannelMixer::Muted);
}

// Right channel of a voice that starts in packet 0 and is replaced by the
// tick of packet 2, with ramping resampler type 1.
TEST(ChannelMixer, CrossfadeWithRamping)
{
    TestSample low(std::vector<int>(2000, 1000), true, TestSample::Forward, 0, 2000);
    TestSample high(std::vector<int>(2000, 3000), true, TestSample::Forward, 0, 2000);
    TestMixer m(1, 44100);
    m.setResamplerType(MixerSettings::ResamplerNoInterpolationRamp);
    // The buffer is exactly four packets, so the beats passed to onTick are 0 to 3 and packet p
    // covers frames p * 176 to p * 176 + 175.
    m.setBufferSize(176 * 4);
    m.start();
    m.onTick = [&](TestMixer& mm, zp_sint32 beat) {
        if (beat == 0)
            startVoice(mm, low, true);
        if (beat == 2)
            startVoice(mm, high, true);
    };
    std::vector<zp_sint32> buf(2 * 176 * 4, 0);
    m.mix(buf.data(), 176 * 4);
    const std::vector<int> r = rightOf(buf);
    // Packet 0 fades in from silence; packet 1 is steady.
    EXPECT_LT(r[0], 10);
    EXPECT_GE(r[175], 990);
    for (int i = 176; i < 352; i++)
        ASSERT_NEAR(r[i], 1000, 1) << i;
    // Packet 2: both sounds from its first frame, the old falling, the new rising.
    EXPECT_NEAR(r[352], 1000, 10);
    for (int i = 353; i < 528; i++)
        ASSERT_GE(r[i], r[i - 1]) << i;
    EXPECT_NEAR(r[527], 3000, 20);
    for (int i = 528; i < 704; i++)
        ASSERT_NEAR(r[i], 3000, 1) << i;
}

TEST(ChannelMixer, ReplacementWithoutRampingIsImmediate)
{
    TestSample low(std::vector<int>(2000, 1000), true, TestSample::Forward, 0, 2000);
    TestSample high(std::vector<int>(2000, 3000), true, TestSample::Forward, 0, 2000);
    // No resampler type is set here, and the default one does not ramp. The ramp argument is still
    // true in startVoice, so this shows that the request has no audible effect without a ramping
    // resampler.
    TestMixer m(1, 44100);
    m.setBufferSize(176 * 3);
    m.start();
    m.onTick = [&](TestMixer& mm, zp_sint32 beat) {
        if (beat == 0)
            startVoice(mm, low, true);
        if (beat == 1)
            startVoice(mm, high, true);
        if (beat == 2)
            ChannelMixer::fadeOutAndStop(mm.getMixerChannel(0));
    };
    std::vector<zp_sint32> buf(2 * 176 * 3, 0);
    m.mix(buf.data(), 176 * 3);
    const std::vector<int> r = rightOf(buf);
    EXPECT_EQ(r[0], 1000);
    EXPECT_EQ(r[175], 1000);
    // The tick of packet 1 runs before that packet is mixed, so the new sound is heard from frame
    // 176 with no frame of the old one left.
    EXPECT_EQ(r[176], 3000);
    EXPECT_EQ(r[351], 3000);
    EXPECT_EQ(r[352], 0);
    EXPECT_FALSE(m.getMixerChannel(0)->flags & ChannelMixer::Playing);
}

TEST(ChannelMixer, OneShotEndWithRampingFadesToSilence)
{
    // 100 frames of sound: half of that (49 frames) is the ramp length at
    // both ends, shorter than the packet.
    TestSample s(std::vector<int>(100, 1000), true);
    TestMixer m(1, 44100);
    m.setResamplerType(MixerSettings::ResamplerNoInterpolationRamp);
    m.setBufferSize(176);
    m.start();
    m.onTick = [&](TestMixer& mm, zp_sint32 beat) {
        // The list of ticks already includes the current one when onTick runs, so a size of 1
        // means the very first tick. Since the buffer is one packet long, the beat number alone
        // would be 0 in each call.
        if (beat == 0 && mm.ticks.size() == 1)
            startVoice(mm, s, true);
    };
    std::vector<zp_sint32> buf(2 * 176, 0);
    m.mix(buf.data(), 176);
    const std::vector<int> r = rightOf(buf);
    for (int i = 1; i < 49; i++)
        ASSERT_GT(r[i], r[i - 1]) << i;
    EXPECT_NEAR(r[49], 1000, 1);
    EXPECT_NEAR(r[50], 1000, 1);
    for (int i = 52; i < 100; i++)
        ASSERT_LT(r[i], r[i - 1]) << i;
    // One step of the ramp is 1000 / 49, about 20, so the last frame must be within a single step
    // of silence and the stop makes no click.
    EXPECT_LE(r[99], 1000 / 49 + 1);
    for (int i = 100; i < 176; i++)
        ASSERT_EQ(r[i], 0) << i;
    EXPECT_FALSE(m.getMixerChannel(0)->flags & ChannelMixer::Playing);
}

TEST(ChannelMixer, TimeRecordsFollowEachTick)
{
    TestSample s(rampValues(3000), true);
    TestMixer m(2, 44100);
    m.setBufferSize(176 * 2);
    m.start();
    startVoice(m, s);
    std::vector<zp_sint32> buf(2 * 352, 0);
    m.mix(buf.data(), 352);
    const ChannelMixer::TChannelTimeRecord* h = m.getMixerChannel(0)->history;
    // A record is taken at the tick, before its packet is mixed. Record 0 therefore holds the
    // start position, and record 1 holds the position after 176 frames at step 1.0.
    EXPECT_EQ(h[0].position, 0);
    EXPECT_EQ(h[1].position, 176);
    EXPECT_EQ(h[1].sample, s.data());
    // Volume sits in the low 16 bits and panning above it, so the idle channel's 0x800000 below
    // reads as volume 0 and panning 128.
    EXPECT_EQ(h[1].volPan, 512 | (255 << 16));
    EXPECT_EQ(h[1].step, 0x10000);
    const ChannelMixer::TChannelTimeRecord* idle = m.getMixerChannel(1)->history;
    // Position -1 marks a channel with nothing to show, which keeps it apart from a voice standing
    // at position 0.
    EXPECT_EQ(idle[1].position, -1);
    EXPECT_EQ(idle[1].volPan, 0x800000);
    EXPECT_TRUE(idle[1].sample == nullptr);
}

TEST(ChannelMixer, FilterCoefficients)
{
    TestMixer m(1, 44100);
    m.setFilterAttributes(0, 3000, 20);
    EXPECT_EQ(m.getMixerChannel(0)->cutoff, 0x7FFFFFFF) << "ignored without allowFilters";
    m.setAllowFilters(true);
    // The call has to be repeated, because the one made while filters were off was dropped and not
    // remembered. A cutoff of 0x7FFFFFFF means no filter.
    m.setFilterAttributes(0, 3000, 20);
    const Channel* c = m.getMixerChannel(0);
    EXPECT_EQ(c->cutoff, 3000);
    EXPECT_TRUE(c->hasFilter());
    // Unity gain at DC, within the truncation of the three coefficients.
    EXPECT_NEAR((double)c->filterA + c->filterB + c->filterC, 16777216.0, 3.0);
    EXPECT_GT(c->filterA, 0);
    m.setFilterAttributes(0, 0x7FFFFFFF, 20);
    EXPECT_FALSE(m.getMixerChannel(0)->hasFilter());
}

TEST(ChannelMixer, ChannelCountChanges)
{
    TestMixer m(4, 44100);
    m.muteChannel(2, true);
    m.setNumChannels(3);
    EXPECT_TRUE(m.isChannelMuted(2)) << "a smaller count keeps the mute bits";
    m.setNumChannels(8);
    EXPECT_EQ(m.getNumAllocatedChannels(), 8u);
    EXPECT_FALSE(m.isChannelMuted(2)) << "a larger count rebuilds the channels";
    m.setActiveChannels(12);
    EXPECT_EQ(m.getNumAllocatedChannels(), 12u);
    EXPECT_EQ(m.getNumMixedChannels(), 12u);
    // Channels added by growth need history records too, so the last one is checked for the full
    // 46 + 1.
    EXPECT_EQ(m.getMixerChannel(11)->historyCount, 8192 / 176 + 1);
}

// The main thread flips Muted while the audio thread turns ping-pong voices
// (which rewrites the flags word): no mute change may be lost.
TEST(ChannelMixer, MutingRacesWithTheAudioThread)
{
    // The loop is only three samples long and the voice moves about three samples per frame, so it
    // turns around almost constantly and gives the two threads many chances to collide on the
    // flags.
    TestSample s(rampValues(64), true, TestSample::PingPong, 10, 3);
    TestMixer m(4, 44100);
    m.setBufferSize(176);
    m.start();
    for (int ch = 0; ch < 4; ch++) {
        m.playSample(ch, s.data(), 64, 10, 0, false, 10, 13, s.mixerFlags(), false);
        m.setChannelFrequency(ch, 44100 * 3);
        m.setChannelVolume(ch, 512);
    }
    std::atomic<bool> done(false);
    std::thread audio([&] {
        std::vector<zp_sint32> buf(352);
        while (!done.load())
            m.mix(buf.data(), 176);
    });
    for (int i = 0; i < 20000; i++)
        for (int ch = 0; ch < 4; ch++)
            m.muteChannel(ch, (i + ch) & 1);
    done.store(true);
    audio.join();
    for (int ch = 0; ch < 4; ch++) {
        // The last round has i = 19999, so channels 0 and 2 must end up muted and channels 1 and 3
        // audible.
        EXPECT_EQ(m.isChannelMuted(ch), ((19999 + ch) & 1) != 0) << ch;
        // The race can also hurt in the other direction: a mute change written from a stale copy
        // of the flags could undo what the audio thread wrote.
        EXPECT_TRUE(m.getMixerChannel(ch)->flags & ChannelMixer::Playing);
    }
}
