/*
 * Computes playback rates from note and finetune, and rewrites a sample at another rate by playing
 * it once through a mixer resampler. resample() asks resultLength() for the new frame count, makes
 * a padded copy as the source, mixes it block by block into a new allocation and then swaps that
 * in. The old data is released only after the last frame is written, so a failure on the way
 * leaves the sample as it was. Loop points and tuning still refer to the old rate afterwards, and
 * the caller has to adjust them.
 */
#include "sample/SampleEditorResampler.h"

#include "mixer/ChannelMixer.h"
#include "module/XModule.h"
#include "playback/ResamplerHelper.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Rounds towards minus infinity where C++ division rounds towards zero: -7 / 12 is 0, floorDiv(-7,
// 12) is -1. That keeps the semitone in 0..11 for negative notes.
inline kw_int32 floorDiv(kw_int32 a, kw_int32 b)
{
    const kw_int32 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

const kw_int32 BlockFrames = 64;
const kw_uint32 GuardBefore = 4;
const kw_uint32 GuardAfter = 5;

} // namespace

float getc4spd(kw_int32 relativeNote, kw_int32 finetune)
{
    // Note 0 gives m = 96, semitone 0 and octave 0, hence base 8363; note -1 gives semitone 11 of
    // octave -1.
    const kw_int32 m = relativeNote + 96;
    kw_int32 s = m - floorDiv(m, 12) * 12;
    kw_int32 o = static_cast<int8_t>(floorDiv(m, 12) - 8);
    kw_int32 ft = static_cast<int8_t>(finetune);
    // A negative finetune counts upwards from the semitone below: -16 becomes 112 with s lowered
    // by one, and semitone -1 wraps to 11 of the octave below. This keeps the table index 12 + ft
    // at 12 or above.
    if (ft < 0) {
        ft += 128;
        if (--s < 0) {
            s = 11;
            o--;
        }
    }
    // Beyond these the base is 0 or no longer an exact integer.
    if (o < -31)
        return 0.0f;
    // 8363 << 17 is 1096155136; one more shift would overflow a signed 32-bit integer.
    if (o > 17)
        o = 17;
    const kw_int32 base = o >= 0 ? (8363 << o) : (8363 >> -o);
    const zp_uint32* rateTable = XModule::getRateTable();
    const float semitone = static_cast<float>(rateTable[s]) * (1.0f / 65536.0f);
    const float fine = static_cast<float>(rateTable[12 + ft]) * (1.0f / 65536.0f);
    const float tuned = semitone * static_cast<float>(base);
    return fine * tuned;
}

SampleEditorResampler::SampleEditorResampler(XModule& m, TXMSample& s, kw_uint32 index)
    : module(m), sample(s), resamplerIndex(index)
{
}

SampleEditorResampler::~SampleEditorResampler() {}

int64_t SampleEditorResampler::resultLength(kw_uint32 length, float oldRate, float newRate)
{
    if (!std::isfinite(oldRate) || !std::isfinite(newRate) || oldRate <= 0.0f || newRate <= 0.0f)
        return -1;
    const float ratio = oldRate / newRate;
    // Two finite rates can still divide to 0 or infinity; the range test refuses both.
    if (!(ratio >= 1.0f / 32768.0f && ratio <= 32768.0f))
        return -1;
    // Rounded up so that a partial last frame is kept: 1001 frames at ratio 2 give 501.
    const double n = std::ceil(static_cast<double>(static_cast<float>(length) / ratio));
    if (!(n <= static_cast<double>(MaxFrames)))
        return -1;
    return static_cast<int64_t>(n);
}

bool SampleEditorResampler::resample(float oldRate, float newRate)
{
    const int64_t result = resultLength(sample.samplen, oldRate, newRate);
    if (result < 0 || !sample.sample)
        return false;
    const kw_uint32 n = static_cast<kw_uint32>(result);
    const kw_uint32 length = sample.samplen;
    const bool is16 = sample.is16Bit();
    const kw_uint32 width = is16 ? 2 : 1;
    const float ratio = oldRate / newRate;

    std::unique_ptr<ChannelMixer::ResamplerBase> resampler(ResamplerHelper::createResamplerFromIndex(resamplerIndex));
    if (!resampler)
        return false;

    // The padded copy: the values as the sample holds them (the loop guard
    // put back), the first value repeated before them and the last after
    // them, so that interpolation past the ends reads the edge values.
    const uint64_t copyBytes = (static_cast<uint64_t>(length) + GuardAfter) * width;
    if (copyBytes > 0xFFFFFFFFu - TXMSample::PaddedHeadSize - TXMSample::PaddedTailSize)
        return false;
    zp_ubyte* copy = TXMSample::allocPaddedMem(static_cast<kw_uint32>(length * width));
    if (!copy)
        return false;
    // Releases the copy on each return below, including the failed allocation of the new block.
    struct CopyFree
    {
        zp_ubyte* p;
        ~CopyFree() { TXMSample::freePaddedMem(p); }
    } copyGuard{copy};
    for (kw_uint32 i = 0; i < length; i++)
        sample.setSampleValue(copy, i, sample.getSampleValue(i));
    if (length > 0) {
        const int first = sample.getSampleValue(0);
        const int last = sample.getSampleValue(length - 1);
        // The guard frames lie outside the requested length: up to 8 bytes before the copy and 10
        // after it in 16 bits. The padding of the allocation must be at least that large.
        for (kw_uint32 k = 1; k <= GuardBefore; k++) {
            if (is16) {
                const zp_sword w = static_cast<zp_sword>(first);
                std::memcpy(copy - k * 2, &w, 2);
            } else {
                copy[-static_cast<long>(k)] = static_cast<zp_ubyte>(first);
            }
        }
        for (kw_uint32 k = 0; k < GuardAfter; k++)
            sample.setSampleValue(copy, length + k, last);
    }

    // The new block comes first: without it nothing changes.
    const uint64_t newBytes = static_cast<uint64_t>(n) * width;
    if (newBytes > 0xFFFFFFFFu - TXMSample::PaddedHeadSize - TXMSample::PaddedTailSize)
        return false;
    zp_ubyte* data = module.allocSampleMem(static_cast<kw_uint32>(newBytes));
    if (!data)
        return false;

    ChannelMixer::TMixerChannel channel;
    channel.flags = ChannelMixer::Playing | (is16 ? ChannelMixer::Sample16Bit : 0);
    channel.sample = reinterpret_cast<zp_sbyte*>(copy);
    channel.sampleLength = static_cast<zp_sint32>(length);
    channel.loopEnd = static_cast<zp_sint32>(length);
    channel.loopStart = 0;
    channel.position = 0;
    channel.positionFraction = 0;
    const double step = static_cast<double>(ratio) * 65536.0;
    // The step is 16.16 fixed point: ratio 2 gives 131072. At the largest ratio, 32768, it would
    // be 2^31, one more than a signed 32-bit value holds, hence the clamp.
    channel.step = step >= 2147483647.0 ? 0x7FFFFFFF : static_cast<zp_sint32>(step);
    channel.stepReciprocal = static_cast<zp_uint32>((1.0f / ratio) * 65536.0f);
    channel.volume = 512;
    channel.panning = 128;
    // Only the left side gets volume, so the result is read from the even entries of the
    // interleaved block.
    channel.finalVolumeLeft = 0x40000000;
    channel.finalVolumeRight = 0;
    channel.cutoff = channel.resonance = 0x7FFFFFFF;

    resampler->setNumChannels(1);
    resampler->setFrequency(static_cast<zp_sint32>(newRate));

    // Mixed a block at a time into a small buffer instead of one buffer for
    // the whole result: the same frames at a fraction of the memory.
    zp_sint32 block[2 * BlockFrames];
    // One frame more than needed is mixed; the bound done + i < n keeps it from being written.
    const uint64_t total = static_cast<uint64_t>(n) + 1;
    for (uint64_t done = 0; done < total;) {
        const kw_int32 count = total - done >= static_cast<uint64_t>(BlockFrames)
                                   ? BlockFrames
                                   : static_cast<kw_int32>(total - done);
        // Cleared each time so that frames of the previous block do not carry over.
        std::memset(block, 0, sizeof(block));
        resampler->addChannel(&channel, block, count, 1);
        for (kw_int32 i = 0; i < count && done + i < n; i++) {
            zp_sint32 v = block[2 * i];
            if (v < -32768)
                v = -32768;
            else if (v > 32767)
                v = 32767;
            const kw_uint32 at = static_cast<kw_uint32>(done + i);
            if (is16) {
                const zp_sword w = static_cast<zp_sword>(v);
                std::memcpy(data + static_cast<size_t>(at) * 2, &w, 2);
            } else {
                // An 8-bit sample keeps the upper byte of the 16-bit value: 12800 becomes 50.
                data[at] = static_cast<zp_ubyte>(static_cast<zp_sbyte>(v >> 8));
            }
        }
        done += static_cast<uint64_t>(count);
    }

    module.freeSampleMem(sample.sample, false);
    sample.sample = data;
    sample.samplen = n;
    return true;
}
