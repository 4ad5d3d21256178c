// Helpers for the mixer tests: a mixer whose tick is a test hook, samples
// in real sample memory with their guard values, and channel records.
#pragma once

#include "mixer/ChannelMixer.h"
#include "module/XModule.h"

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

namespace zt_test {

// Drives ChannelMixer with a timer callback that records the beat index and hands it to a test's
// hook, and opens inherited mixer state to the test. TestSample writes integer values into padded
// sample memory that it owns, and makeChannel describes such a sample as a channel record. The
// record points into that same memory, so the TestSample must outlive it. leftOf then reduces
// stereo output to one side for comparison.
class TestMixer : public ChannelMixer {
public:
    TestMixer(zp_uint32 numChannels = 4, zp_uint32 frequency = 44100) : ChannelMixer(numChannels, frequency) {}

    std::function<void(TestMixer&, zp_sint32)> onTick;
    std::vector<zp_sint32> ticks;

    void timerHandler(zp_sint32 beatIndex) override
    {
        // Recorded before the hook runs, so onTick already finds the current beat at the back of
        // ticks.
        ticks.push_back(beatIndex);
        if (onTick)
            onTick(*this, beatIndex);
    }

    void start()
    {
        initDevice();
        playing = true;
    }
    zp_uint32 carried() const { return carriedFrames; }
    TMixerChannel& channel(int i) { return channels[i]; }
    TMixerChannel& twin(int i) { return rampChannels[i]; }
    void setPlaying(bool p) { playing = p; }
};

// One sample in sample memory of its own, guards prepared.
class TestSample {
public:
    enum Loop { NoLoop = 0, Forward = 1, PingPong = 2 };

    TestSample(const std::vector<int>& values, bool sixteenBit, Loop loop = NoLoop, zp_uint32 loopStart = 0,
               zp_uint32 loopLength = 0)
    {
        std::memset(&smp, 0, sizeof(smp));
        const unsigned width = sixteenBit ? 2 : 1;
        smp.samplen = (zp_uint32)values.size();
        smp.loopstart = loopStart;
        smp.looplen = loopLength;
        smp.type = (zp_ubyte)((sixteenBit ? 0x10 : 0) | loop);
        // The size is in bytes: three 16-bit values ask for 6.
        smp.sample = TXMSample::allocPaddedMem((unsigned)values.size() * width);
        for (size_t i = 0; i < values.size(); i++)
            smp.setSampleValue((unsigned)i, values[i]);
        smp.postProcessSamples();
    }
    ~TestSample() { TXMSample::freePaddedMem(smp.sample); }
    TestSample(const TestSample&) = delete;
    TestSample& operator=(const TestSample&) = delete;

    zp_sbyte* data() const { return reinterpret_cast<zp_sbyte*>(smp.sample); }
    zp_sint32 length() const { return (zp_sint32)smp.samplen; }
    zp_sint32 loopStart() const { return (zp_sint32)smp.loopstart; }
    // One past the last looped frame: start 2 and length 4 give 6.
    zp_sint32 loopEnd() const { return (zp_sint32)(smp.loopstart + smp.looplen); }
    zp_sint32 mixerFlags() const
    {
        // The low two bits of type hold the Loop value, so a type of 0x11 contributes 1 here.
        return (smp.type & 3) | (smp.is16Bit() ? (zp_sint32)ChannelMixer::Sample16Bit : 0);
    }

    TXMSample smp;
};

// A channel record as the scopes and the sample editor build them.
inline ChannelMixer::TMixerChannel makeChannel(const TestSample& s, zp_sint32 step, zp_sint32 extraFlags = 0)
{
    ChannelMixer::TMixerChannel c;
    c.flags = (zp_uint32)(s.mixerFlags() | ChannelMixer::Playing | extraFlags);
    c.sample = s.data();
    c.sampleLength = s.length();
    if (s.mixerFlags() & ChannelMixer::LoopBits) {
        c.loopStart = s.loopStart();
        c.loopEnd = s.loopEnd();
    } else {
        // Without a loop the range spans the whole sample.
        c.loopStart = 0;
        c.loopEnd = s.length();
    }
    c.step = step;
    // A step of 0x10000 gives 0xFFFF; a zero step gets 0 instead of a division by zero.
    c.stepReciprocal = step ? 0xFFFFFFFFu / (zp_uint32)step : 0;
    c.finalVolumeLeft = c.finalVolumeRight = 1 << 30;
    return c;
}

// Left values of an interleaved stereo buffer.
inline std::vector<int> leftOf(const std::vector<zp_sint32>& stereo)
{
    std::vector<int> l;
    // Left values sit at even indices, so {1, 2, 3, 4} gives {1, 3}.
    for (size_t i = 0; i < stereo.size(); i += 2)
        l.push_back(stereo[i]);
    return l;
}

} // namespace zt_test
