// The signal tools and generators. Each works on the valid selection (or the
// whole sample) in single-precision floats, inside the tool frame: preFilter
// with the tool itself (so that "redo filter" can repeat it), the undo
// snapshot, the change, the after-snapshot, and postFilter.

#include "sample/SampleEditor.h"

#include "sample/Equalizer.h"
#include "playback/ResamplerHelper.h"
#include "sample/SampleEditorResampler.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

const double TwoPi = 6.283185307179586;

// The kinds generateWaveform() switches on; the sawtooth has no case of its own and is what the
// default branch draws.
enum WaveformKinds
{
    WaveSine,
    WaveSquare,
    WaveTriangle,
    WaveSawtooth
};

// The noise generator's draws: a linear congruential sequence whose upper
// bits become a float in [2, 4), moved to [-1, 1).
class NoiseSource
{
public:
    // The seed fixes the whole sequence: equal seeds give equal noise.
    explicit NoiseSource(zp_uint32 seed) : state(seed) {}

    float next()
    {
        // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on.
        state = state * 196314165u + 907633515u;
        // The upper 23 bits fill the mantissa below the exponent of 2.0: all zeros give 2.0 and
        // thus -1, all ones give just under 4 and thus just under 1.
        const zp_uint32 bits = (state >> 9) | 0x40000000u;
        float r;
        std::memcpy(&r, &bits, 4);
        return r - 3.0f;
    }

private:
    zp_uint32 state;
};

} // namespace

// Calls the generator once per frame in ascending order, and before that frame is overwritten.
// Generators that keep a running factor, a previous value or a noise state depend on this order,
// and those that read their own frame still see the old value. range.end is exclusive.
template<class Generator>
void SampleEditor::writeRange(const Range& range, Generator generate)
{
    for (zp_uint32 x = range.start; x < range.end; x++)
        setFloatSampleInWaveform(static_cast<kw_int32>(x), generate(x));
}

// Copies the range in the sample's own width, with index 0 at range.start. The caller owns the
// array and must release it with delete[]; nullptr means that memory ran out.
zp_ubyte* SampleEditor::copyRange(const Range& range) const
{
    const bool wide = sample->is16Bit();
    zp_ubyte* copied = new (std::nothrow) zp_ubyte[static_cast<size_t>(range.length()) * (wide ? 2 : 1)];
    if (copied == nullptr)
        return nullptr;
    for (zp_uint32 i = 0; i < range.length(); i++) {
        const kw_int32 v = sample->getSampleValue(range.start + i);
        if (wide) {
            // The byte array promises no 16-bit alignment, so the value is copied bytewise.
            const zp_sword w = static_cast<zp_sword>(v);
            std::memcpy(copied + static_cast<size_t>(i) * 2, &w, 2);
        } else {
            copied[i] = static_cast<zp_ubyte>(v);
        }
    }
    return copied;
}

// Two passes: the first finds the largest magnitude, the second scales by target / peak. With peak
// 0.5 and target 1, a value of -0.25 becomes -0.5. Without parameters the target is full scale.
bool SampleEditor::tool_normalizeSample(const FilterParameters* parameters)
{
    Range range;
    // The range is checked before preFilter(), so a refusal leaves no tool frame open; the other
    // tools keep this order too.
    if (!getToolRange(range))
        return false;
    preFilter(&SampleEditor::tool_normalizeSample, parameters);
    prepareUndo();
    const float target = parameters != nullptr ? parameters->getFloat(0) : 1.0f;
    float peak = 0.0f;
    for (zp_uint32 x = range.start; x < range.end; x++) {
        const float v = std::fabs(getFloatSampleFromWaveform(static_cast<kw_int32>(x)));
        if (v > peak)
            peak = v;
    }
    // A silent range has no peak to divide by and is left as it is, but the undo and filter calls
    // are still completed.
    if (peak > 0.0f) {
        const float scale = target / peak;
        writeRange(range, [&](zp_uint32 x) { return getFloatSampleFromWaveform(static_cast<kw_int32>(x)) * scale; });
    }
    finishUndo();
    postFilter();
    return true;
}

// Ramps the volume linearly from the first parameter to the second. Parameters are required, as
// there is no default ramp.
bool SampleEditor::tool_scaleSample(const FilterParameters* parameters)
{
    Range range;
    if (parameters == nullptr || !getToolRange(range))
        return false;
    preFilter(&SampleEditor::tool_scaleSample, parameters);
    prepareUndo();
    const float first = parameters->getFloat(0);
    // Divided by the length, so the end factor belongs to the frame just after the range: from 0
    // to 1 over four frames the factors are 0, 0.25, 0.5 and 0.75.
    const float step = (parameters->getFloat(1) - first) / static_cast<float>(range.length());
    float factor = first;
    writeRange(range, [&](zp_uint32 x) {
        const float v = getFloatSampleFromWaveform(static_cast<kw_int32>(x)) * factor;
        factor += step;
        return v;
    });
    finishUndo();
    postFilter();
    return true;
}

bool SampleEditor::tool_DCOffsetSample(const FilterParameters* parameters)
{
    Range range;
    if (parameters == nullptr || !getToolRange(range))
        return false;
    preFilter(&SampleEditor::tool_DCOffsetSample, parameters);
    prepareUndo();
    const float offset = parameters->getFloat(0);
    writeRange(range, [&](zp_uint32 x) { return getFloatSampleFromWaveform(static_cast<kw_int32>(x)) + offset; });
    finishUndo();
    postFilter();
    return true;
}

// Subtracts the average of the range from each of its frames: 0.5 and 0.1 have the mean 0.3 and
// become 0.2 and -0.2. The mean has to be complete before the first write.
bool SampleEditor::tool_DCNormalizeSample(const FilterParameters* parameters)
{
    Range range;
    if (!getToolRange(range))
        return false;
    preFilter(&SampleEditor::tool_DCNormalizeSample, parameters);
    prepareUndo();
    float sum = 0.0f;
    for (zp_uint32 x = range.start; x < range.end; x++)
        sum += getFloatSampleFromWaveform(static_cast<kw_int32>(x));
    const float mean = sum / static_cast<float>(range.length());
    writeRange(range, [&](zp_uint32 x) { return getFloatSampleFromWaveform(static_cast<kw_int32>(x)) - mean; });
    finishUndo();
    postFilter();
    return true;
}

// Adds a quarter of the rise since the preceding frame, which sharpens fast changes: 0.2 followed
// by 0.6 becomes 0.25 and 0.7. The first frame is compared with 0, not with the frame before the
// range.
bool SampleEditor::tool_PTboostSample(const FilterParameters* parameters)
{
    Range range;
    if (!getToolRange(range))
        return false;
    preFilter(&SampleEditor::tool_PTboostSample, parameters);
    prepareUndo();
    float previous = 0.0f;
    writeRange(range, [&](zp_uint32 x) {
        const float v = getFloatSampleFromWaveform(static_cast<kw_int32>(x));
        const float boosted = v + 0.25f * (v - previous);
        // Keeps the value from before the boost, so that the effect does not feed back into the
        // next frame.
        previous = v;
        return boosted;
    });
    finishUndo();
    postFilter();
    return true;
}

bool SampleEditor::tool_changeSignSample(const FilterParameters* parameters)
{
    Range range;
    if (!getToolRange(range))
        return false;
    preFilter(&SampleEditor::tool_changeSignSample, parameters);
    prepareUndo();
    // Not 0x80 and 0x8000: the loader flips signs the same way.
    const kw_int32 mask = sample->is16Bit() ? 0x7FFF : 0x7F;
    // The xor inverts the bits below the sign bit: in 8 bits 5 becomes 122 and -128 becomes -1.
    // Running the tool twice restores the data.
    for (zp_uint32 x = range.start; x < range.end; x++)
        sample->setSampleValue(x, sample->getSampleValue(x) ^ mask);
    finishUndo();
    postFilter();
    return true;
}

bool SampleEditor::tool_swapByteOrderSample(const FilterParameters* parameters)
{
    Range range;
    // 8-bit frames have no byte order, so the tool refuses them before the undo snapshot.
    if (!is16Bit() || !getToolRange(range))
        return false;
    preFilter(&SampleEditor::tool_swapByteOrderSample, parameters);
    prepareUndo();
    for (zp_uint32 x = range.start; x < range.end; x++) {
        const zp_uword v = static_cast<zp_uword>(sample->getSampleValue(x));
        // The shift is done in int, so the inner cast cuts the result back to 16 bits and the
        // outer one restores the sign: 0x1234 becomes 0x3412.
        sample->setSampleValue(x, static_cast<zp_sword>(static_cast<zp_uword>((v << 8) | (v >> 8))));
    }
    finishUndo();
    postFilter();
    return true;
}

// Replaces each frame by the mean of itself and its two neighbours: 0, 0.3 and 0.6 give 0.3 in the
// middle. The neighbours are read from a copy, since in place the left one would already be
// smoothed.
bool SampleEditor::tool_rectangularSmoothSample(const FilterParameters* parameters)
{
    Range range;
    if (!getToolRange(range))
        return false;
    preFilter(&SampleEditor::tool_rectangularSmoothSample, parameters);
    std::unique_ptr<zp_ubyte[]> copied(copyRange(range));
    // The copy is made before prepareUndo(), so on failure only preFilter() has to be closed.
    if (!copied) {
        postFilter();
        return false;
    }
    prepareUndo();
    const kw_int32 n = static_cast<kw_int32>(range.length());
    const zp_ubyte* c = copied.get();
    writeRange(range, [&](zp_uint32 x) {
        // The copy is indexed from 0, not from range.start. At the ends i - 1 and i + 1 lie
        // outside 0..n - 1; n is passed along so that the reader knows the limit.
        const kw_int32 i = static_cast<kw_int32>(x - range.start);
        return (getFloatSampleFromWaveform(i - 1, c, n) + getFloatSampleFromWaveform(i, c, n) +
                getFloatSampleFromWaveform(i + 1, c, n)) *
               0.33333334f;
    });
    finishUndo();
    postFilter();
    return true;
}

// Works like the rectangular smoothing but over five frames with the weights 1, 2, 3, 2, 1, whose
// sum 9 is divided out. A lone 0.9 spreads to 0.1, 0.2, 0.3, 0.2, 0.1.
bool SampleEditor::tool_triangularSmoothSample(const FilterParameters* parameters)
{
    Range range;
    if (!getToolRange(range))
        return false;
    preFilter(&SampleEditor::tool_triangularSmoothSample, parameters);
    std::unique_ptr<zp_ubyte[]> copied(copyRange(range));
    if (!copied) {
        postFilter();
        return false;
    }
    prepareUndo();
    const kw_int32 n = static_cast<kw_int32>(range.length());
    const zp_ubyte* c = copied.get();
    writeRange(range, [&](zp_uint32 x) {
        const kw_int32 i = static_cast<kw_int32>(x - range.start);
        return (getFloatSampleFromWaveform(i - 2, c, n) + 2.0f * getFloatSampleFromWaveform(i - 1, c, n) +
                3.0f * getFloatSampleFromWaveform(i, c, n) + 2.0f * getFloatSampleFromWaveform(i + 1, c, n) +
                getFloatSampleFromWaveform(i + 2, c, n)) *
               0.11111111f;
    });
    finishUndo();
    postFilter();
    return true;
}

bool SampleEditor::tool_reverseSample(const FilterParameters* parameters)
{
    Range range;
    if (!getToolRange(range))
        return false;
    preFilter(&SampleEditor::tool_reverseSample, parameters);
    prepareUndo();
    const zp_uint32 n = range.length();
    // Swaps pairs from both ends inwards, so half the length is enough: with five frames 0 and 4,
    // then 1 and 3 change places and the middle one stays. Going further would undo the swaps.
    for (zp_uint32 i = 0; i < n / 2; i++) {
        const kw_int32 a = static_cast<kw_int32>(range.start + i);
        const kw_int32 b = static_cast<kw_int32>(range.end - 1 - i);
        const float va = getFloatSampleFromWaveform(a);
        const float vb = getFloatSampleFromWaveform(b);
        setFloatSampleInWaveform(a, vb);
        setFloatSampleInWaveform(b, va);
    }
    finishUndo();
    postFilter();
    return true;
}

// Runs the range through a chain of 3 or 10 band filters; the number of parameters selects the
// set.
bool SampleEditor::tool_eqSample(const FilterParameters* parameters)
{
    Range range;
    if (parameters == nullptr || !getToolRange(range))
        return false;
    preFilter(&SampleEditor::tool_eqSample, parameters);
    prepareUndo();
    const kw_int32 bands = parameters->getNumParameters();
    const float rate = getc4spd(sample->relnote, sample->finetune);
    // Other band counts, or a rate of 0 from getc4spd(), leave the data as it is while the tool
    // frame is still completed.
    if ((bands == 3 || bands == 10) && rate > 0.0f) {
        // Scales centres and widths with the sample's rate, so their ratio to it stays what it is
        // at 44100 Hz: at 22050 each value is halved.
        const float k = rate / 44100.0f;
        const float* centres = bands == 3 ? EQConstants::EQ3bands : EQConstants::EQ10bands;
        const float* widths = bands == 3 ? EQConstants::EQ3bandwidths : EQConstants::EQ10bandwidths;
        Equalizer equalizers[10];
        for (kw_int32 i = 0; i < bands; i++) {
            // Maps a parameter of 0..1 to -12..+12 dB, already divided by 20 for the power of ten:
            // 0.5 gives gain 1, 1 gives about 3.98 and 0 about 0.25.
            const float exponent = ((2.0f * parameters->getFloat(i) - 1.0f) * 12.0f) / 20.0f;
            const float gain = static_cast<float>(std::pow(10.0, static_cast<double>(exponent)));
            equalizers[i].CalcCoeffs(centres[i] * k, widths[i] * k, rate, gain);
        }
        writeRange(range, [&](zp_uint32 x) {
            double v = getFloatSampleFromWaveform(static_cast<kw_int32>(x));
            for (kw_int32 i = 0; i < bands; i++) {
                double unused;
                // Each band's output is the next band's input. The data is mono, so the same value
                // goes in twice and the second output is dropped.
                equalizers[i].Filter(v, v, v, unused);
            }
            return static_cast<float>(v);
        });
    }
    finishUndo();
    postFilter();
    return true;
}

// Works on the whole sample regardless of the selection, because the length and the rate change
// together. Parameter 0 is the new rate, 1 the resampler index and 2 whether to retune.
bool SampleEditor::tool_resampleSample(const FilterParameters* parameters)
{
    if (parameters == nullptr || !isEditableSample() || module == nullptr)
        return false;
    const float newRate = parameters->getFloat(0);
    const kw_int32 index = parameters->getInt(1);
    const float rate = getc4spd(sample->relnote, sample->finetune);
    // Refused before anything happens: rates that are not positive and
    // finite, ratios beyond 1/32768..32768, results longer than 2^31 - 1.
    if (index < 0 || static_cast<kw_uint32>(index) >= ResamplerHelper::getNumResamplers() ||
        SampleEditorResampler::resultLength(sample->samplen, rate, newRate) < 0)
        return false;

    preFilter(&SampleEditor::tool_resampleSample, parameters);
    prepareUndo();
    SampleEditorResampler resampler(*module, *sample, static_cast<kw_uint32>(index));
    const bool done = resampler.resample(rate, newRate);
    if (done) {
        const float ratio = rate / newRate;
        // Loop points shrink or grow with the data: at ratio 2 a loop start of 100 becomes 50. The
        // division truncates, so validateLoop() follows to check the result against the new
        // length.
        sample->loopstart = static_cast<zp_uint32>(static_cast<float>(sample->loopstart) / ratio);
        sample->looplen = static_cast<zp_uint32>(static_cast<float>(sample->looplen) / ratio);
        validateLoop();
        // Retuning to the new rate keeps the pitch; without it the note settings stay and the
        // sample sounds higher or lower. The rate is cut to whole Hz for the conversion.
        if (parameters->getInt(2) != 0) {
            signed char finetune = 0, relnote = 0;
            XModule::convertc4spd(static_cast<zp_uint32>(newRate), &finetune, &relnote);
            sample->finetune = finetune;
            sample->relnote = relnote;
        }
    }
    // Reached after a failed resampling too, since the frame opened above has to be closed; only
    // the return value tells the two apart.
    lastOperation = LastOperationResized;
    finishUndo();
    postFilter();
    return done;
}

// Shared body of the four periodic generators. self is the public tool that called it, handed to
// preFilter() so that a repeat runs that tool with its own waveform.
bool SampleEditor::generateWaveform(const FilterParameters* parameters, TFilterFunc self, kw_int32 kind)
{
    Range range;
    if (parameters == nullptr || !getToolRange(range))
        return false;
    preFilter(self, parameters);
    prepareUndo();
    const float volume = parameters->getFloat(0);
    const float periods = parameters->getFloat(1);
    const float n = static_cast<float>(range.length());
    const float angleScale = static_cast<float>(periods * TwoPi);
    writeRange(range, [&](zp_uint32 x) {
        const float i = static_cast<float>(x - range.start);
        const float phase = (i / n) * periods;
        // The position within the current period, 0 up to 1: with 100 frames and 2 periods, frame
        // 75 has phase 1.5 and f = 0.5.
        const float f = phase - static_cast<float>(std::floor(static_cast<double>(phase)));
        switch (kind) {
        case WaveSine: return static_cast<float>(std::sin(static_cast<double>((i / n) * angleScale)) * volume);
        case WaveSquare: return f < 0.5f ? volume : -volume;
        // Starts at 0, peaks at f = 0.25, crosses 0 at 0.5, bottoms at 0.75 and rises back, so
        // that successive periods join without a step.
        case WaveTriangle:
            if (f < 0.25f)
                return volume * (4.0f * f);
            if (f < 0.75f)
                return volume * (1.0f - 4.0f * (f - 0.25f));
            return volume * (4.0f * (f - 0.75f) - 1.0f);
        // Rises from 0 towards volume in the first half, jumps to -volume at f = 0.5 and rises
        // back to 0: f = 0.25 gives half the volume, 0.75 minus half.
        default:
            if (f < 0.5f)
                return volume * (2.0f * f);
            return volume * (2.0f * (f - 0.5f) - 1.0f);
        }
    });
    finishUndo();
    postFilter();
    return true;
}

bool SampleEditor::tool_generateSine(const FilterParameters* parameters)
{
    return generateWaveform(parameters, &SampleEditor::tool_generateSine, WaveSine);
}

bool SampleEditor::tool_generateSquare(const FilterParameters* parameters)
{
    return generateWaveform(parameters, &SampleEditor::tool_generateSquare, WaveSquare);
}

bool SampleEditor::tool_generateTriangle(const FilterParameters* parameters)
{
    return generateWaveform(parameters, &SampleEditor::tool_generateTriangle, WaveTriangle);
}

bool SampleEditor::tool_generateSawtooth(const FilterParameters* parameters)
{
    return generateWaveform(parameters, &SampleEditor::tool_generateSawtooth, WaveSawtooth);
}

// Parameter 0 selects the noise: 0 for independent draws, 1 for the sum of rows, 2 for a bounded
// random walk. Each run takes a new seed from noiseClock().
bool SampleEditor::tool_generateNoise(const FilterParameters* parameters)
{
    Range range;
    if (parameters == nullptr || !getToolRange(range))
        return false;
    preFilter(&SampleEditor::tool_generateNoise, parameters);
    prepareUndo();
    NoiseSource noise(noiseClock());
    switch (parameters->getInt(0)) {
    case 0: writeRange(range, [&](zp_uint32) { return noise.next(); }); break;
    case 1: {
        // Five rows refreshed at halving rates (row j when bit j is the
        // lowest set bit of the frame counter), summed with a white draw.
        float rows[5] = {0, 0, 0, 0, 0};
        // Running total of the rows, corrected by the difference when one row changes, so the five
        // need not be added up for each frame.
        float sum = 0.0f;
        zp_uint32 counter = 1;
        writeRange(range, [&](zp_uint32) {
            // Counter 1 refreshes row 0, 2 row 1, 4 row 2 and 8 row 3; at 16 none of the four bits
            // is set and row 4 remains. Rows 3 and 4 therefore each change once in 16 frames.
            kw_int32 row = 4;
            for (kw_int32 bit = 0; bit < 4; bit++)
                if (counter & (1u << bit)) {
                    row = bit;
                    break;
                }
            counter++;
            float v, d;
            do {
                v = noise.next() / 2.0f;
                d = v - rows[row];
                sum += d;
                if (sum < -4.0f || sum > 4.0f)
                    sum -= d;
                else
                    break;
            } while (true);
            rows[row] = v;
            const float w = noise.next() / 2.0f;
            // The draw and each row lie within -0.5..0.5, so the total stays within 3 and the
            // factor 0.25 brings it to at most 0.75.
            return (w + sum) * 0.125f * 2.0f;
        });
        break;
    }
    // Each frame adds a step of at most 0.5 to the sum of the earlier ones. A step that would
    // leave -8..8 is taken back and drawn again: at 7.9 a draw of 0.3 is refused. The factor 0.125
    // maps this range to -1..1.
    case 2: {
        float sum = 0.0f;
        writeRange(range, [&](zp_uint32) {
            do {
                const float t = noise.next() / 2.0f;
                sum += t;
                if (sum < -8.0f || sum > 8.0f)
                    sum -= t;
                else
                    break;
            } while (true);
            return sum * 0.0625f * 2.0f;
        });
        break;
    }
    // An unknown kind leaves the data untouched, but the undo and filter calls below still run and
    // the tool reports success.
    default: break;
    }
    finishUndo();
    postFilter();
    return true;
}
