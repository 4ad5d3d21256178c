// Random voices through every resampler: whatever the loops, offsets,
// directions and pitches, nothing is read outside sample memory (the
// sanitizer build checks) and positions stay within the sample.
#include "support/MixerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace zt_test;

TEST(MixerRobustness, RandomVoicesThroughEveryResampler)
{
    // The fixed seed makes a failing run repeatable with the same build. The setup code and the
    // tick callback share this one generator, so adding or removing a single draw changes every
    // later sample, voice and buffer size.
    std::mt19937 rng(20240521);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    std::vector<std::unique_ptr<TestSample>> samples;
    for (int i = 0; i < 24; i++) {
        const int length = pick(1, 400);
        std::vector<int> v;
        const bool wide = i & 1;
        for (int j = 0; j < length; j++)
            v.push_back(wide ? pick(-32768, 32767) : pick(-128, 127));
        const TestSample::Loop loop = (TestSample::Loop)pick(0, 2);
        const int loopStart = pick(0, length - 1);
        // The length is drawn from what remains after the start, so the loop end never passes the
        // sample end. With length 10 and start 7 it is 1 to 3, giving an end of at most 10.
        const int loopLength = pick(1, length - loopStart);
        samples.emplace_back(new TestSample(v, wide, loop, (zp_uint32)loopStart, (zp_uint32)loopLength));
    }

    for (int type = 0; type <= 20; type++) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        TestMixer m(6, (zp_uint32)(pick(0, 1) ? 44100 : 22050));
        m.setResamplerType((MixerSettings::ResamplerTypes)type);
        m.setAllowFilters(true);
        m.start();
        // The callback keeps references to the samples and the generator, which outlive each mixer
        // because they are declared outside this loop. Actions 6 to 9 start or stop nothing, yet
        // pitch, volume and panning still change on the running voice.
        m.onTick = [&](TestMixer& mm, zp_sint32) {
            for (int ch = 0; ch < 6; ch++) {
                const int action = pick(0, 9);
                if (action < 3) {
                    const TestSample& s = *samples[(size_t)pick(0, (int)samples.size() - 1)];
                    zp_sint32 flags = s.mixerFlags();
                    if (pick(0, 3) == 0)
                        flags |= ChannelMixer::Backward;
                    if (pick(0, 3) == 0)
                        flags |= ChannelMixer::PlayOnceThenLoop;
                    // The start offset may lie up to five frames past the end, which the mixer has
                    // to cope with. The draws are function arguments, whose evaluation order C++
                    // leaves open, so another compiler may produce other voices from the same
                    // seed.
                    mm.playSample(ch, s.data(), s.length(), pick(0, s.length() + 5), pick(0, 65535), pick(0, 1),
                                  s.loopStart(), s.loopEnd(), flags, pick(0, 1));
                } else if (action == 3) {
                    ChannelMixer::fadeOutAndStop(mm.getMixerChannel(ch));
                } else if (action == 4) {
                    mm.muteChannel(ch, pick(0, 1));
                } else if (action == 5) {
                    mm.setFilterAttributes(ch, pick(0, 1) ? 0x7FFFFFFF : pick(0, 30000), pick(0, 255));
                }
                // One draw in five gives frequency 0, so standing voices are covered along with
                // very slow and very fast ones.
                mm.setFreq(ch, pick(0, 4) == 0 ? 0 : pick(100, 500000));
                mm.setChannelVolume(ch, pick(0, 512));
                mm.setChannelPanning(ch, pick(0, 255));
            }
        };
        for (int call = 0; call < 30; call++) {
            const zp_uint32 frames = (zp_uint32)pick(1, 600);
            m.setBufferSize(frames);
            m.start();
            std::vector<zp_sint32> buf(2 * frames, 0);
            m.mix(buf.data(), frames);
            for (int ch = 0; ch < 6; ch++) {
                const ChannelMixer::TMixerChannel* c = m.getMixerChannel(ch);
                if (!(c->flags & ChannelMixer::Playing))
                    continue;
                // One frame before the start and one past the last frame are both accepted, as a
                // voice can rest just outside the data in either direction.
                ASSERT_GE(c->position, -1) << "channel " << ch;
                ASSERT_LE(c->position, c->sampleLength) << "channel " << ch;
            }
        }
        // A scope renders with index -1 through the same resampler.
        ChannelMixer::TMixerChannel scope = makeChannel(*samples[3], 0x23456);
        std::vector<zp_sint32> buf(128, 0);
        m.getResampler()->addChannel(&scope, buf.data(), 64, 1);
    }
}
