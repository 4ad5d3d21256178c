// The sample tools against sox, the outside reference: every tool's result
// written by our WAV writer reads back in sox with its frames, rate, bits
// and values; on 16-bit data the tools sox also has give sox's results
// (bit-exact where both only move data, within a step of rounding where
// both compute, an equaliser band as sox's biquad with its coefficients);
// the equaliser's bands lift and cut their centres, the generators are
// sox's synth and the noise has its spectrum's slope. Inputs are tones sox
// makes and, when alsa-utils is installed, one of its speaker-test
// recordings.
#include "SampleTestSupport.h"

#include "module/XModule.h"
#include "sample/Equalizer.h"
#include "sample/SampleEditorResampler.h"
#include "samples/SampleLoaderWAV.h"
#include "support/NativeFormatsSupport.h"
#include "support/TempFile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>

using namespace sample_test;
using zt_formats::haveTool;
using zt_formats::run;
using zt_test::TempFile;

namespace {

const char* const recording = "/usr/share/sounds/alsa/Front_Center.wav";

std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

// The file's frames as sox decodes them to 16-bit little-endian values,
// through an effect chain when one is given (no dither).
Values soxValues(const std::string& path, const std::string& effects = "", const std::string& input = "",
                 const std::string& output = "")
{
    TempFile raw(".raw");
    run("sox -D -V1 " + input + quoted(path) + " " + output + " -t raw -e signed -b 16 -L " + quoted(raw.path()) +
        " " + effects + " 2>&1");
    const std::vector<unsigned char> b = raw.read();
    Values v(b.size() / 2);
    for (size_t i = 0; i < v.size(); i++)
        v[i] = (kw_int32)(int16_t)(b[2 * i] | (b[2 * i + 1] << 8));
    return v;
}

long soxInfo(const std::string& path, const char* flag)
{
    return std::strtol(run("sox --i " + std::string(flag) + " " + quoted(path) + " 2>/dev/null").c_str(), nullptr,
                       10);
}

// A sox-made WAV of 16-bit mono at 44.1 kHz.
struct SoxTone
{
    explicit SoxTone(const std::string& synth) : file(".wav")
    {
        run("sox -D -V1 -r 44100 -n -r 44100 -b 16 -c 1 " + quoted(file.path()) + " synth " + synth + " 2>&1");
    }
    TempFile file;
};

// A rig holding the values at 44.1 kHz (relative note and finetune of that rate).
struct SoxRig : SampleRig
{
    explicit SoxRig(const Values& values)
    {
        TXMSample& s = load(values, true);
        XModule::convertc4spd(44100, &s.finetune, &s.relnote);
    }

    // The rate the sample plays at: 44.1 kHz as near as note and finetune get.
    float rate() { return getc4spd(smp().relnote, smp().finetune); }

    // Our WAV of the sample, as sox reads it; checks sox's idea of its shape.
    Values saved()
    {
        TempFile wav(".wav");
        SampleLoaderWAV writer("unused", module);
        EXPECT_EQ(writer.saveSample(wav.path(), 0), 0);
        const TXMSample& s = smp();
        EXPECT_EQ(soxInfo(wav.path(), "-s"), (long)s.samplen);
        EXPECT_EQ(soxInfo(wav.path(), "-r"), (long)XModule::getc4spd(s.relnote, s.finetune));
        EXPECT_EQ(soxInfo(wav.path(), "-b"), 16);
        EXPECT_EQ(soxInfo(wav.path(), "-c"), 1);
        return soxValues(wav.path());
    }

    // Writes the values as a 16-bit WAV for sox to work on.
    static void write(const Values& values, TempFile& wav)
    {
        TempFile raw(".raw");
        std::vector<unsigned char> b(values.size() * 2);
        for (size_t i = 0; i < values.size(); i++) {
            b[2 * i] = (unsigned char)(values[i] & 0xFF);
            b[2 * i + 1] = (unsigned char)((values[i] >> 8) & 0xFF);
        }
        raw.write(b);
        run("sox -V1 -t raw -r 44100 -e signed -b 16 -c 1 -L " + quoted(raw.path()) + " " + quoted(wav.path()) +
            " 2>&1");
    }
};

bool soxMissing()
{
    return !haveTool("sox");
}

int maxDifference(const Values& a, const Values& b, size_t from, size_t to)
{
    int worst = 0;
    for (size_t i = from; i < to && i < a.size() && i < b.size(); i++)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

struct ToolCase
{
    const char* name;
    std::function<bool(SampleEditor&)> apply;
};

TEST(SampleSox, EveryToolsResultIsAWavSoxReadsBack)
{
    if (soxMissing())
        GTEST_SKIP() << "sox is not installed";
    SoxTone tone("0.1 sine 440 vol 0.6");
    std::vector<Values> inputs = {soxValues(tone.file.path())};
    struct stat st;
    if (stat(recording, &st) == 0)
        inputs.push_back(soxValues(recording));
    ASSERT_EQ(inputs[0].size(), 4410u);

    const ToolCase tools[] = {
        {"normalize", [](SampleEditor& e) { return e.tool_normalizeSample(nullptr); }},
        {"boost", [](SampleEditor& e) { return e.tool_scaleSample(floats({1.5f, 1.5f}).get()); }},
        {"fade", [](SampleEditor& e) { return e.tool_scaleSample(floats({0.0f, 1.0f}).get()); }},
        {"reverse", [](SampleEditor& e) { return e.tool_reverseSample(nullptr); }},
        {"change sign", [](SampleEditor& e) { return e.tool_changeSignSample(nullptr); }},
        {"swap bytes", [](SampleEditor& e) { return e.tool_swapByteOrderSample(nullptr); }},
        {"DC normalize", [](SampleEditor& e) { return e.tool_DCNormalizeSample(nullptr); }},
        {"DC offset", [](SampleEditor& e) { return e.tool_DCOffsetSample(floats({0.1f}).get()); }},
        {"PT boost", [](SampleEditor& e) { return e.tool_PTboostSample(nullptr); }},
        {"smooth rect", [](SampleEditor& e) { return e.tool_rectangularSmoothSample(nullptr); }},
        {"smooth tri", [](SampleEditor& e) { return e.tool_triangularSmoothSample(nullptr); }},
        {"EQ 3", [](SampleEditor& e) { return e.tool_eqSample(floats({0.9f, 0.5f, 0.1f}).get()); }},
        {"resample", [](SampleEditor& e) {
             std::unique_ptr<FilterParameters> p(new FilterParameters(3));
             p->setFloat(0, 22050.0f);
             p->setInt(1, 1);
             p->setInt(2, 1);
             return e.tool_resampleSample(p.get());
         }},
        {"silence", [](SampleEditor& e) {
             e.setSelection(100, 100);
             return e.tool_generateSilence(ints({300}).get());
         }},
        {"crop", [](SampleEditor& e) {
             e.setSelection(200, 1200);
             return e.cropSample();
         }},
        {"cut", [](SampleEditor& e) {
             e.setSelection(200, 1200);
             return e.cut();
         }},
        {"sine", [](SampleEditor& e) { return e.tool_generateSine(floats({0.8f, 5.0f}).get()); }},
        {"square", [](SampleEditor& e) { return e.tool_generateSquare(floats({0.8f, 5.0f}).get()); }},
        {"triangle", [](SampleEditor& e) { return e.tool_generateTriangle(floats({0.8f, 5.0f}).get()); }},
        {"sawtooth", [](SampleEditor& e) { return e.tool_generateSawtooth(floats({0.8f, 5.0f}).get()); }},
        {"noise", [](SampleEditor& e) { return e.tool_generateNoise(ints({1}).get()); }},
    };
    for (const Values& input : inputs)
        for (const ToolCase& t : tools) {
            SCOPED_TRACE(t.name);
            SoxRig rig(input);
            ASSERT_TRUE(t.apply(rig.editor));
            EXPECT_EQ(rig.saved(), rig.values());
        }
}

TEST(SampleSox, DataMovesAreBitExactAgainstSox)
{
    if (soxMissing())
        GTEST_SKIP() << "sox is not installed";
    SoxTone tone("0.1 sine 440 sine 1234 vol 0.4");
    const Values input = soxValues(tone.file.path());
    {
        SoxRig rig(input);
        ASSERT_TRUE(rig.editor.tool_reverseSample(nullptr));
        EXPECT_EQ(rig.saved(), soxValues(tone.file.path(), "reverse"));
    }
    {
        SoxRig rig(input);
        rig.editor.setSelection(1000, 3000);
        ASSERT_TRUE(rig.editor.cropSample());
        EXPECT_EQ(rig.saved(), soxValues(tone.file.path(), "trim 1000s 2000s"));
    }
    {
        SoxRig rig(input);
        rig.editor.setSelection(1000, 1000);
        ASSERT_TRUE(rig.editor.tool_generateSilence(ints({500}).get()));
        EXPECT_EQ(rig.saved(), soxValues(tone.file.path(), "pad 500s@1000s"));
    }
    {
        SoxRig rig(input);
        ASSERT_TRUE(rig.editor.tool_swapByteOrderSample(nullptr));
        // sox writes the frames big-endian; read as little-endian they are swapped.
        TempFile raw(".raw");
        run("sox -V1 " + quoted(tone.file.path()) + " -t raw -e signed -b 16 -B " + quoted(raw.path()) + " 2>&1");
        TempFile swapped(".wav");
        run("sox -V1 -t raw -r 44100 -e signed -b 16 -c 1 -L " + quoted(raw.path()) + " " +
            quoted(swapped.path()) + " 2>&1");
        EXPECT_EQ(rig.saved(), soxValues(swapped.path()));
    }
    {
        // "None" at half the rate keeps every second frame, as downsample 2.
        SoxRig rig(input);
        std::unique_ptr<FilterParameters> p(new FilterParameters(3));
        p->setFloat(0, rig.rate() / 2.0f);
        p->setInt(1, 0);
        p->setInt(2, 0);
        ASSERT_TRUE(rig.editor.tool_resampleSample(p.get()));
        EXPECT_EQ(rig.smp().samplen, (input.size() + 1) / 2);
        // The output rate named, or sox converts back to the input's.
        const std::string half = "-r " + std::to_string(rig.rate() / 2.0f) + " ";
        EXPECT_EQ(rig.saved(), soxValues(tone.file.path(), "downsample 2", "-r " + std::to_string(rig.rate()) + " ",
                                         half));
    }
}

TEST(SampleSox, GainsOffsetsSmoothingAndFadeWithinRounding)
{
    if (soxMissing())
        GTEST_SKIP() << "sox is not installed";
    SoxTone tone("0.1 sine 440 sine 3000 vol 0.4");
    const std::string in = tone.file.path();
    const Values input = soxValues(in);
    const size_t n = input.size();
    {
        SoxRig rig(input);
        ASSERT_TRUE(rig.editor.tool_scaleSample(floats({1.7f, 1.7f}).get()));
        EXPECT_LE(maxDifference(rig.saved(), soxValues(in, "vol 1.7"), 0, n), 1);
    }
    {
        SoxRig rig(input);
        ASSERT_TRUE(rig.editor.tool_DCOffsetSample(floats({-0.25f}).get()));
        EXPECT_LE(maxDifference(rig.saved(), soxValues(in, "dcshift -0.25"), 0, n), 1);
    }
    {
        SoxRig rig(input);
        ASSERT_TRUE(rig.editor.tool_rectangularSmoothSample(nullptr));
        const Values sox = soxValues(in, "fir 0.33333334 0.33333334 0.33333334");
        const Values ours = rig.saved();
        int worst = 0;
        for (size_t i = 1; i + 1 < n; i++)
            worst = std::max(worst, std::abs(ours[i] - sox[i]));
        EXPECT_LE(worst, 1);
    }
    {
        SoxRig rig(input);
        ASSERT_TRUE(rig.editor.tool_triangularSmoothSample(nullptr));
        const Values sox =
            soxValues(in, "fir 0.11111111 0.22222222 0.33333333 0.22222222 0.11111111");
        const Values ours = rig.saved();
        int worst = 0;
        for (size_t i = 2; i + 2 < n; i++)
            worst = std::max(worst, std::abs(ours[i] - sox[i]));
        EXPECT_LE(worst, 1);
    }
    {
        // A linear fade in over the whole sample; ours steps its factor
        // by 1 / n per frame, so one step of the factor is allowed.
        SoxRig rig(input);
        ASSERT_TRUE(rig.editor.tool_scaleSample(floats({0.0f, 1.0f}).get()));
        const Values sox = soxValues(in, "fade t " + std::to_string(n) + "s");
        const Values ours = rig.saved();
        for (size_t i = 0; i < n; i++)
            ASSERT_LE(std::abs(ours[i] - sox[i]), std::abs(input[i]) / (int)n + 1) << i;
    }
    {
        // Mix-paste of the same tone over itself: twice the values, as sox -m
        // with both inputs at full volume.
        SoxRig rig(input);
        rig.editor.selectAll();
        ASSERT_TRUE(rig.editor.copy());
        ASSERT_TRUE(rig.editor.tool_mixPasteSample(nullptr));
        TempFile mixed(".wav");
        run("sox -D -V1 -m -v 1 " + quoted(in) + " -v 1 " + quoted(in) + " -b 16 " + quoted(mixed.path()) + " 2>&1");
        EXPECT_LE(maxDifference(rig.saved(), soxValues(mixed.path()), 0, n), 1);
    }
}

// Level in dB of a tone of the given frequency in the values (a single-bin
// DFT over whole periods, Hann-free: the tones are exact).
double levelDb(const Values& v, double frequency, double rate, size_t from, size_t to)
{
    double re = 0, im = 0;
    for (size_t i = from; i < to; i++) {
        const double a = 2 * M_PI * frequency * (double)i / rate;
        re += v[i] * std::cos(a);
        im += v[i] * std::sin(a);
    }
    return 20 * std::log10(std::sqrt(re * re + im * im) / (double)(to - from) * 2 / 32768.0);
}

TEST(SampleSox, ResampledSineKeepsFrequencyLevelAndLength)
{
    if (soxMissing())
        GTEST_SKIP() << "sox is not installed";
    SoxTone tone("0.5 sine 440 vol 0.5");
    const Values input = soxValues(tone.file.path());
    const size_t n = input.size();
    for (float rate : {22050.0f, 32000.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        SoxRig rig(input);
        std::unique_ptr<FilterParameters> p(new FilterParameters(3));
        p->setFloat(0, rate);
        p->setInt(1, 5);   // precise sinc
        p->setInt(2, 0);
        const float from = rig.rate();
        const float ratio = from / rate;
        ASSERT_TRUE(rig.editor.tool_resampleSample(p.get()));
        const Values ours = rig.saved();
        EXPECT_EQ(ours.size(), (size_t)std::ceil((double)((float)n / ratio)));
        // sox is told the rate the sample plays at.
        const Values sox = soxValues(tone.file.path(), "rate -v " + std::to_string((int)rate),
                                     "-r " + std::to_string(from) + " ", "-r " + std::to_string((int)rate) + " ");
        EXPECT_LE(std::abs((long)ours.size() - (long)sox.size()), 1);
        // 440 Hz at the new rate, at the level sox keeps, away from the ends.
        // The tone plays at 440 Hz x rate / 44100: at the new rate its
        // frequency is the same, with the level sox keeps, away from the ends.
        const double f = 440.0 * from / 44100.0;
        const size_t a = ours.size() / 10, b = ours.size() * 9 / 10;
        const double level = levelDb(ours, f, rate, a, b);
        EXPECT_NEAR(level, levelDb(sox, f, rate, a, b), 0.5);
        EXPECT_NEAR(level, 20 * std::log10(0.5), 0.5);
        EXPECT_LT(levelDb(ours, f * 1.5, rate, a, b), level - 20);
    }
}


TEST(SampleSox, EqualiserBandsLiftAndCutTheirCentres)
{
    if (soxMissing())
        GTEST_SKIP() << "sox is not installed";
    // One band at a time at +12, 0 and -12 dB, the others flat; a sox tone at
    // the band's centre (at 44.1 kHz k is 1) comes out that much louder.
    struct Bands
    {
        const float* centres;
        kw_int32 count;
    };
    for (const Bands& set : {Bands{EQConstants::EQ3bands, 3}, Bands{EQConstants::EQ10bands, 10}})
        for (kw_int32 band = 0; band < set.count; band++) {
            const double f = set.centres[band];
            if (f < 100.0 && set.count == 3)
                continue;   // 80 Hz: its bandwidth of 625 Hz reaches past 0 Hz
            SoxTone tone("1 sine " + std::to_string(f) + " vol 0.1");
            const Values input = soxValues(tone.file.path());
            const size_t a = input.size() / 2, b = input.size();
            const double before = levelDb(input, f, 44100.0, a, b);
            for (float param : {1.0f, 0.5f, 0.0f}) {
                SCOPED_TRACE(std::to_string(set.count) + " bands, band " + std::to_string(band) + ", " +
                             std::to_string(param));
                SoxRig rig(input);
                std::unique_ptr<FilterParameters> p(new FilterParameters(set.count));
                for (kw_int32 i = 0; i < set.count; i++)
                    p->setFloat(i, i == band ? param : 0.5f);
                ASSERT_TRUE(rig.editor.tool_eqSample(p.get()));
                const double gain = levelDb(rig.saved(), f, 44100.0, a, b) - before;
                EXPECT_NEAR(gain, (param - 0.5f) * 24.0f, 1.0);
            }
        }
}

TEST(SampleSox, TheGeneratorsMatchSoxSynth)
{
    if (soxMissing())
        GTEST_SKIP() << "sox is not installed";
    // 100 periods over 44100 frames at half volume; sox's triangle and
    // sawtooth start a quarter and a half period later than ours.
    const struct
    {
        const char* name;
        bool (SampleEditor::*tool)(const FilterParameters*);
        const char* synth;
    } waves[] = {
        {"sine", &SampleEditor::tool_generateSine, "sine 100"},
        {"square", &SampleEditor::tool_generateSquare, "square 100 0 0"},
        {"triangle", &SampleEditor::tool_generateTriangle, "triangle 100 0 25"},
        {"sawtooth", &SampleEditor::tool_generateSawtooth, "sawtooth 100 0 50"},
    };
    const Values silence(44100, 0);
    for (const auto& w : waves) {
        SCOPED_TRACE(w.name);
        SoxRig rig(silence);
        ASSERT_TRUE((rig.editor.*w.tool)(floats({0.5f, 100.0f}).get()));
        SoxTone sox(std::string("44100s ") + w.synth + " vol 0.5");
        const Values theirs = soxValues(sox.file.path());
        ASSERT_EQ(theirs.size(), silence.size());
        const Values ours = rig.saved();
        // The square's and the sawtooth's jumps may fall a frame apart.
        int worst = 0, jumps = 0;
        for (size_t i = 0; i < ours.size(); i++) {
            const int d = std::abs(ours[i] - theirs[i]);
            if (d > 1000)
                jumps++;
            else
                worst = std::max(worst, d);
        }
        EXPECT_LE(worst, 2);
        EXPECT_LE(jumps, 100);
    }
}

TEST(SampleSox, AnEqualiserBandIsSoxsBiquadWithItsCoefficients)
{
    if (soxMissing())
        GTEST_SKIP() << "sox is not installed";
    SoxTone tone("0.2 sine 300 sine 2500 sine 9000 vol 0.2");
    const Values input = soxValues(tone.file.path());
    for (float param : {1.0f, 0.0f, 0.8f}) {
        SCOPED_TRACE(param);
        SoxRig rig(input);
        // The middle band of three moved, the others flat (a flat band passes
        // the signal through).
        ASSERT_TRUE(rig.editor.tool_eqSample(floats({0.5f, param, 0.5f}).get()));
        const float rate = rig.rate();
        const float k = rate / 44100.0f;
        const float gain = (float)std::pow(10.0, (double)(((2.0f * param - 1.0f) * 12.0f) / 20.0f));
        Equalizer band;
        band.CalcCoeffs(EQConstants::EQ3bands[1] * k, EQConstants::EQ3bandwidths[1] * k, rate, gain);
        char coefficients[256];
        std::snprintf(coefficients, sizeof coefficients, "biquad %.17g %.17g %.17g %.17g %.17g %.17g", band.getB0(),
                      band.getB1(), band.getB2(), band.getA0(), band.getA1(), band.getA2());
        EXPECT_LE(maxDifference(rig.saved(), soxValues(tone.file.path(), coefficients), 0, input.size()), 1);
    }
}

// Power of the values around a frequency: Hann-windowed blocks, a few
// single-bin transforms across a third of an octave, averaged.
double powerAround(const Values& v, double f)
{
    const size_t block = 4096;
    double total = 0;
    int count = 0;
    for (size_t start = 0; start + block <= v.size(); start += block / 2)
        for (double g = f * 0.9; g <= f * 1.1; g += f * 0.05) {
            double re = 0, im = 0;
            for (size_t i = 0; i < block; i++) {
                const double w = 0.5 - 0.5 * std::cos(2 * M_PI * (double)i / (double)(block - 1));
                const double a = 2 * M_PI * g * (double)i / 44100.0;
                re += w * v[start + i] * std::cos(a);
                im += w * v[start + i] * std::sin(a);
            }
            total += re * re + im * im;
            count++;
        }
    return total / count;
}

zp_uint32 noiseSeed = 0;

TEST(SampleSox, NoiseHasNoOffsetKeepsItsBoundsAndItsSlope)
{
    if (soxMissing())
        GTEST_SKIP() << "sox is not installed";
    // White, pink and brown: 0, -3 and -6 dB per octave from 1.4 to 5.5 kHz.
    // A brown walk wanders, so its mean is held to a looser bound. Several
    // seeds, as the clock would give them.
    const double slopes[3] = {0.0, -3.0, -6.0};
    const double meanBounds[3] = {0.01, 0.01, 0.2};
    for (zp_uint32 seed : {1u, 1767225600u, 4000000000u})
    for (kw_int32 kind = 0; kind < 3; kind++) {
        SCOPED_TRACE(std::to_string(kind) + " seed " + std::to_string(seed));
        noiseSeed = seed;
        SampleEditor::setNoiseClock([] { return noiseSeed; });
        SoxRig rig(Values(4 * 44100, 0));
        ASSERT_TRUE(rig.editor.tool_generateNoise(ints({kind}).get()));
        SampleEditor::setNoiseClock(nullptr);
        const Values v = rig.saved();
        double mean = 0;
        int peak = 0;
        for (kw_int32 x : v) {
            mean += x;
            peak = std::max(peak, std::abs(x));
        }
        mean /= (double)v.size();
        EXPECT_LT(std::abs(mean), meanBounds[kind] * 32768) << mean;
        EXPECT_LE(peak, 32768);
        EXPECT_GT(peak, 1000);
        // The slope over the four octaves from 689 Hz to 11 kHz: the five rows
        // of the pink generator ripple around -3 dB within an octave.
        const double low = powerAround(v, 689.0), high = powerAround(v, 11025.0);
        EXPECT_NEAR(10 * std::log10(high / low) / 4, slopes[kind], 0.75);
    }
}

} // namespace
