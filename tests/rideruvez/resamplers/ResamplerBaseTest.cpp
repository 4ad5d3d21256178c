// The block loop shared by every resampler: loop wraps, ping-pong turns,
// sample ends, the first pass of play-once-then-loop, and the factory.
#include "resamplers/BasicResamplers.h"
#include "support/MixerTestSupport.h"
#include "resamplers/ResamplerAmiga.h"
#include "resamplers/ResamplerFactory.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zt_test;
typedef ChannelMixer::TMixerChannel Channel;

namespace {

std::unique_ptr<ChannelMixer::ResamplerBase> make(int type)
{
    return std::unique_ptr<ChannelMixer::ResamplerBase>(
        ResamplerFactory::createResampler((MixerSettings::ResamplerTypes)type));
}

int valueOf(int index, bool sixteen)
{
    return sixteen ? 100 + 10 * index : (index * 3 - 50) * 256;
}

std::vector<int> sampleValues(int length, bool sixteen)
{
    std::vector<int> v;
    for (int i = 0; i < length; i++)
        v.push_back(sixteen ? valueOf(i, true) : valueOf(i, false) / 256);
    return v;
}

// Sample indices heard, -1 for silence.
typedef std::vector<int> Indices;

Indices upTo(int from, int to) // inclusive, either direction
{
    Indices r;
    for (int i = from;; i += (to >= from ? 1 : -1)) {
        r.push_back(i);
        if (i == to)
            break;
    }
    return r;
}

Indices operator+(Indices a, const Indices& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Indices repeat(const Indices& cycle, size_t n)
{
    Indices r;
    while (r.size() < n)
        r.insert(r.end(), cycle.begin(), cycle.end());
    r.resize(n);
    return r;
}

Indices silence(size_t n)
{
    return Indices(n, -1);
}

struct LoopCase {
    const char* name;
    int length;
    TestSample::Loop loop;
    int loopStart, loopEnd;
    zp_uint32 extraFlags;
    int startPosition;
    int frames, callFrames;
    Indices expected;
    bool rampingTypesToo;
};

// What a channel walking at step 1.0 from a whole position plays: every
// listed resampler returns the sample value itself there.
std::vector<LoopCase> loopCases()
{
    const Indices pingPongLong = upTo(0, 29) + repeat(Indices{29} + upTo(29, 10) + Indices{10} + upTo(11, 29), 98);
    const Indices pingPongShort = upTo(0, 7) + repeat(Indices{7} + upTo(7, 4) + Indices{4} + upTo(5, 7), 40);
    return {
        {"one-shot", 20, TestSample::NoLoop, 0, 0, 0, 0, 32, 16, upTo(0, 19) + silence(12), false},
        {"forward long", 40, TestSample::Forward, 10, 30, 0, 0, 96, 32, upTo(0, 29) + repeat(upTo(10, 29), 66), true},
        {"forward short", 12, TestSample::Forward, 4, 8, 0, 0, 48, 16, upTo(0, 7) + repeat(upTo(4, 7), 40), true},
        {"ping-pong long", 40, TestSample::PingPong, 10, 30, 0, 0, 128, 32, Indices(pingPongLong.begin(), pingPongLong.begin() + 128), true},
        {"ping-pong short", 12, TestSample::PingPong, 4, 8, 0, 0, 48, 16, Indices(pingPongShort.begin(), pingPongShort.begin() + 48), true},
        {"backward one-shot", 20, TestSample::NoLoop, 0, 0, ChannelMixer::Backward, 19, 32, 32, upTo(19, 1) + silence(13), false},
        {"backward in forward loop", 40, TestSample::Forward, 10, 30, ChannelMixer::Backward, 29, 64, 32,
         upTo(29, 11) + repeat(Indices{10} + upTo(29, 11), 45), true},
        {"backward in short forward loop", 12, TestSample::Forward, 4, 8, ChannelMixer::Backward, 7, 32, 16,
         repeat(upTo(7, 4), 32), true},
    };
}

// Renders calls of callFrames frames through addChannel and maps the output
// back to sample indices.
Indices render(ChannelMixer::ResamplerBase& r, const LoopCase& k, bool sixteen, Channel& c)
{
    Indices heard;
    for (int done = 0; done < k.frames; done += k.callFrames) {
        std::vector<zp_sint32> out(2 * k.callFrames, 0);
        r.addChannel(&c, out.data(), k.callFrames, 176);
        for (int i = 0; i < k.callFrames; i++) {
            int found = -2;
            if (out[2 * i] == 0)
                found = -1;
            for (int j = 0; j < k.length && found == -2; j++)
                if (out[2 * i] == valueOf(j, sixteen))
                    found = j;
            heard.push_back(found);
        }
    }
    return heard;
}

} // namespace

TEST(ResamplerBase, LoopModesAtUnityStep)
{
    const int plainTypes[] = {0, 2, 4, 20};
    const int rampTypes[] = {1, 3, 5};
    for (const LoopCase& k : loopCases()) {
        for (int sixteen = 0; sixteen < 2; sixteen++) {
            TestSample s(sampleValues(k.length, sixteen), sixteen, k.loop, (zp_uint32)k.loopStart,
                         (zp_uint32)(k.loopEnd - k.loopStart));
            std::vector<int> types(plainTypes, plainTypes + 4);
            if (k.rampingTypesToo)
                types.insert(types.end(), rampTypes, rampTypes + 3);
            for (int type : types) {
                SCOPED_TRACE(testing::Message() << k.name << ", type " << type << ", 16-bit " << sixteen);
                auto r = make(type);
                Channel c = makeChannel(s, 0x10000, (zp_sint32)k.extraFlags);
                c.position = k.startPosition;
                EXPECT_EQ(render(*r, k, sixteen, c), k.expected);
                EXPECT_EQ((c.flags & ChannelMixer::Playing) != 0, k.loop != TestSample::NoLoop);
            }
        }
    }
}

// The first pass of a play-once-then-loop sample as the mixer sets it up.
TEST(ResamplerBase, PlayOnceThenLoop)
{
    struct Case {
        int type;
        int length, loopStart, loopEnd;
        Indices expected; // two calls of 32 frames
    };
    // The first pass hears the loop guard: the four positions from the loop
    // end on hold a copy of the loop start.
    const Indices longPass = upTo(0, 11) + upTo(4, 7) + upTo(16, 19);
    const Indices shortPass = upTo(0, 7) + upTo(4, 5);
    const Case cases[] = {
        // Long enough for the block loop: the rest of the first call is silent.
        {0, 20, 4, 12, longPass + silence(12) + repeat(upTo(4, 11), 32)},
        {4, 20, 4, 12, longPass + silence(12) + repeat(upTo(4, 11), 32)},
        // A first pass shorter than 8 frames is checked frame by frame by the
        // resamplers that can, which go on looping within the call.
        {0, 10, 4, 8, shortPass + upTo(6, 7) + repeat(upTo(4, 7), 52)},
        {2, 10, 4, 8, shortPass + upTo(6, 7) + repeat(upTo(4, 7), 52)},
        {4, 10, 4, 8, shortPass + silence(22) + upTo(6, 7) + repeat(upTo(4, 7), 30)},
        {20, 10, 4, 8, shortPass + silence(22) + upTo(6, 7) + repeat(upTo(4, 7), 30)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.type << ", length " << k.length);
        TestSample s(sampleValues(k.length, true), true, TestSample::Forward, (zp_uint32)k.loopStart,
                     (zp_uint32)(k.loopEnd - k.loopStart));
        TestMixer mixer(1, 44100);
        mixer.setResamplerType((MixerSettings::ResamplerTypes)k.type);
        mixer.setBufferSize(32);
        mixer.start();
        ChannelMixer::TMixerChannel& c = mixer.channel(0);
        mixer.playSample(0, s.data(), s.length(), 0, 0, false, k.loopStart, k.loopEnd,
                         s.mixerFlags() | ChannelMixer::PlayOnceThenLoop, true);
        EXPECT_TRUE(c.flags & ChannelMixer::FirstPassPending);
        EXPECT_EQ(c.loopEnd, k.length);
        EXPECT_EQ(c.savedLoopPoint, k.loopEnd);
        c.step = 0x10000;
        c.stepReciprocal = 0xFFFFFFFFu / 0x10000;
        // The first pass ends inside these 64 frames; render them as calls
        // of 32 frames, as the block loop sees them.
        LoopCase lc = {"", k.length, TestSample::Forward, k.loopStart, k.loopEnd, 0, 0, 64, 32, k.expected, false};
        c.finalVolumeLeft = c.finalVolumeRight = 1 << 30;
        EXPECT_EQ(render(*mixer.getResampler(), lc, true, c), k.expected);
        EXPECT_FALSE(c.flags & ChannelMixer::FirstPassPending);
        EXPECT_TRUE(c.flags & ChannelMixer::LoopForward);
        EXPECT_EQ(c.loopEnd, k.loopEnd);
    }
}

TEST(ResamplerBase, PingPongTurnMirrorsTheOvershoot)
{
    // Loop 2..8 at step 1.5: 6.0, 7.5, then 9.0 comes back as 6.0.
    TestSample s(sampleValues(12, true), true, TestSample::PingPong, 2, 6);
    ResamplerSimple r;
    Channel c = makeChannel(s, 0x18000);
    c.position = 6;
    zp_sint32 out[8] = {0};
    r.addBlockFull(out, &c, 2);
    EXPECT_EQ(c.position, 6);
    EXPECT_EQ(c.positionFraction, 0);
    EXPECT_TRUE(c.flags & ChannelMixer::Backward);

    // 7.25 + 1.5 = 8.75, mirrored about the loop end to 7.25.
    Channel d = makeChannel(s, 0x18000);
    d.position = 7;
    d.positionFraction = 0x4000;
    r.addBlockFull(out, &d, 1);
    EXPECT_EQ(d.position, 7);
    EXPECT_EQ(d.positionFraction, 0x4000);
    EXPECT_TRUE(d.flags & ChannelMixer::Backward);
}

TEST(ResamplerBase, FarOvershootReflectsLikeSingleMirrors)
{
    // A loop 10..13 passed by 29 samples in one step: taking whole double
    // reflections at once must land where mirroring one at a time does.
    TestSample s(sampleValues(64, true), true, TestSample::PingPong, 10, 3);
    ResamplerSimple r;
    for (int start = 10; start < 13; start++) {
        Channel c = makeChannel(s, (29 << 16) | 0x1234);
        c.position = start;
        zp_sint32 out[2] = {0};
        r.addBlockFull(out, &c, 1);
        long p = start + 29, f = 0x1234;
        do {
            p = p >= 13 ? 2 * 13 - 1 - p : 2 * 10 - 1 - p;
            f = (65536 - f) & 0xFFFF;
        } while (p < 10 || p > 13);
        EXPECT_EQ(c.position, p) << "from " << start;
        EXPECT_EQ(c.positionFraction, f) << "from " << start;
        EXPECT_TRUE(c.flags & ChannelMixer::Backward);
    }
}

// A pitch of megahertz runs a packet over more than 32768 samples, past
// what one block's 32-bit 16.16 arithmetic holds: the packet comes out as
// the same frames in calls short enough, and stays inside the sample.
TEST(ResamplerBase, RunsBeyond32768SamplesInOnePacket)
{
    const int length = 400000;
    std::vector<int> values(length);
    for (int i = 0; i < length; i++)
        values[i] = (i * 37) % 20000 - 10000;
    struct Case {
        TestSample::Loop loop;
        zp_uint32 loopStart, loopLength;
        zp_sint32 extraFlags, startPosition;
    } cases[] = {
        {TestSample::NoLoop, 0, 0, 0, 0},
        {TestSample::Forward, 1000, 299000, 0, 0},
        {TestSample::PingPong, 1000, 299000, 0, 0},
        {TestSample::Forward, 1000, 299000, ChannelMixer::Backward, 299999},
    };
    // 600.5 samples a frame: a packet of 176 frames goes 105688 samples, and
    // three packets pass the loop points but not the one-shot's end. The
    // highest step goes almost 32768 samples a frame.
    const zp_sint32 steps[] = {(600 << 16) | 0x8000, 0x7FFFFFFF};
    for (zp_sint32 step : steps) {
        for (int type = 0; type <= 20; type++) {
            for (const Case& k : cases) {
                SCOPED_TRACE(testing::Message() << "type " << type << ", loop " << k.loop << ", flags " << k.extraFlags
                                                << ", step " << step);
                TestSample s(values, true, k.loop, k.loopStart, k.loopLength);
                auto whole = make(type), parts = make(type);
                Channel a = makeChannel(s, step, k.extraFlags), b = a;
                a.position = b.position = k.startPosition;
                a.finalVolumeLeft = a.finalVolumeRight = b.finalVolumeLeft = b.finalVolumeRight = 1 << 28;
                std::vector<zp_sint32> one(2 * 176 * 3, 0), many(2 * 176 * 3, 0);
                for (int packet = 0; packet < 3; packet++) {
                    whole->addChannel(&a, one.data() + 2 * 176 * packet, 176, 176);
                    for (int part = 0; part < 176; part += 16)
                        parts->addChannel(&b, many.data() + 2 * (176 * packet + part), 16, 176);
                }
                EXPECT_EQ(one, many);
                EXPECT_EQ(a.position, b.position);
                EXPECT_EQ(a.positionFraction, b.positionFraction);
                EXPECT_EQ(a.flags, b.flags);
                // A one-shot sound stops with its last step beyond the end.
                const bool playing = (a.flags & ChannelMixer::Playing) != 0;
                EXPECT_EQ(playing, k.loop != TestSample::NoLoop || step < 0x10000000);
                EXPECT_GE(a.position, 0);
                EXPECT_TRUE(!playing || a.position <= length) << a.position;
            }
        }
    }
}

TEST(ResamplerBase, FactoryMakesEveryType)
{
    for (int type = 0; type <= 20; type++) {
        auto r = make(type);
        ASSERT_TRUE(r != nullptr) << type;
        const bool amiga = type >= 12 && type <= 19;
        const bool ramps = type < 12 && (type & 1);
        EXPECT_EQ(r->isRamping(), ramps) << type;
        EXPECT_TRUE(r->supportsNoChecking());
        EXPECT_EQ(r->supportsFullChecking(), type <= 3) << type;
        (void)amiga;
    }
    EXPECT_TRUE(make(21) == nullptr);
    EXPECT_TRUE(make(-1) == nullptr);
    auto a = make(12), b = make(13);
    EXPECT_TRUE(dynamic_cast<ResamplerAmiga<0>*>(a.get()) != nullptr);
    EXPECT_TRUE(dynamic_cast<ResamplerAmiga<0>*>(b.get()) != nullptr);
    EXPECT_NE(a.get(), b.get());
}
