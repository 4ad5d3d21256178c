// Sample files made by sox load with the values sox itself decodes, and our
// own WAV and IFF files read back in sox with the values we wrote.
#include "samples/SampleLoaderGeneric.h"
#include "samples/SampleLoaderIFF.h"
#include "samples/SampleLoaderWAV.h"

#include "support/NativeFormatsSupport.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace zt_formats;
using zt_test::TempFile;

namespace {

bool haveSox()
{
    return haveTool("sox");
}

// The file's values as sox decodes them, interleaved: 32-bit integers, or floats.
std::vector<zp_sint32> soxInts(const std::string& path)
{
    TempFile raw(".raw");
    // sox writes raw data in the machine's own byte order, so the bytes can be copied straight
    // into integers. Narrower formats are scaled up to fill 32 bits.
    const std::string cmd = "sox -V1 '" + path + "' -t raw -e signed -b 32 '" + raw.path() + "' 2>&1";
    run(cmd);
    const Bytes b = raw.read();
    // If sox wrote nothing the result is empty, so callers check the size before they compare
    // values.
    std::vector<zp_sint32> v(b.size() / 4);
    memcpy(v.data(), b.data(), v.size() * 4);
    return v;
}

// Float files are read this way so that the expected values do not pass through sox's integer
// conversion first.
std::vector<float> soxFloats(const std::string& path)
{
    TempFile raw(".raw");
    run("sox -V1 '" + path + "' -t raw -e floating-point -b 32 '" + std::string(raw.path()) + "' 2>&1");
    const Bytes b = raw.read();
    std::vector<float> v(b.size() / 4);
    memcpy(v.data(), b.data(), v.size() * 4);
    return v;
}

// Holds the temporary file along with its path. The path is of use only while this object lives,
// so keep it until the last load or sox call.
struct Made
{
    std::string path;
    std::unique_ptr<TempFile> file;
};

Made makeWithSox(const std::string& ext, int bits, const char* encoding, int channels)
{
    Made m;
    m.file = std::make_unique<TempFile>(ext);
    m.path = m.file->path();
    // 0.1 seconds at 44100 Hz make 4410 frames, which is why the test can ask for more than 4000.
    std::string cmd = "sox -V1 -n -r 44100 -b " + std::to_string(bits) + " -e " + encoding + " -c " +
                      std::to_string(channels) + " '" + m.path + "' synth 0.1 sine 440";
    // A different tone on the second channel makes swapped or wrongly mixed sides show up.
    if (channels == 2)
        cmd += " sine 660";
    run(cmd + " 2>&1");
    return m;
}

// The expected conversion of a float to 16 bits: scaled by 32767, clamped, then cut towards zero.
// 0.5 gives 16383.5 and so 16383, -1.0 gives -32767, and only values slightly below -1.0 reach
// -32768. The clamp must come before the cast, since casting a float that int cannot hold is
// undefined.
int toSample(float f)
{
    const float s = f * 32767.0f;
    if (s >= 32767.0f)
        return 32767;
    if (s <= -32768.0f)
        return -32768;
    return (int)s;
}

} // namespace

TEST(SampleFileSox, SoxFilesLoadWithSoxValues)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    const struct
    {
        const char* ext;
        int bits;
        const char* encoding;
        int channels;
        // 0 for files that must load, otherwise the error loadSample must return.
        zp_sint32 result;
    } cases[] = {
        {".wav", 8, "unsigned-integer", 1, 0},   {".wav", 8, "unsigned-integer", 2, 0},
        {".wav", 16, "signed-integer", 1, 0},    {".wav", 16, "signed-integer", 2, 0},
        {".wav", 24, "signed-integer", 1, 0},    {".wav", 24, "signed-integer", 2, 0},
        {".wav", 32, "signed-integer", 1, 0},    {".wav", 32, "signed-integer", 2, 0},
        {".wav", 32, "floating-point", 1, 0},    {".wav", 32, "floating-point", 2, 0},
        {".aiff", 8, "signed-integer", 1, 0},    {".aiff", 16, "signed-integer", 2, 0},
        {".aiff", 24, "signed-integer", 1, Results::Unsupported},  {".aifc", 16, "signed-integer", 1, 0},
        {".aifc", 16, "signed-integer", 2, 0},   {".8svx", 8, "signed-integer", 1, 0},
        {".8svx", 8, "signed-integer", 2, 0},
        // More channels than two are refused, in every format, before any
        // question on them. sox writes an 8SVX file of four channels but not
        // of three (it marks that one mono and reads it as one channel) or six.
        {".wav", 8, "unsigned-integer", 3, Results::Unsupported},
        {".wav", 16, "signed-integer", 4, Results::Unsupported},
        {".wav", 16, "signed-integer", 6, Results::Unsupported},
        {".aiff", 8, "signed-integer", 3, Results::Unsupported},
        {".aiff", 16, "signed-integer", 4, Results::Unsupported},
        {".aiff", 16, "signed-integer", 6, Results::Unsupported},
        {".aifc", 16, "signed-integer", 4, Results::Unsupported},
        {".aifc", 16, "signed-integer", 6, Results::Unsupported},
        {".8svx", 8, "signed-integer", 4, Results::Unsupported},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.ext) + " " + std::to_string(c.bits) + " " + c.encoding + " " +
                     std::to_string(c.channels));
        Made f = makeWithSox(c.ext, c.bits, c.encoding, c.channels);
        auto m = std::make_unique<XModule>();
        m->createEmptySong();
        SampleLoaderGeneric g(f.path.c_str(), *m);
        if (c.result) {
            // sox must find sound in the file first, or the refusal could be due to an empty file
            // and not to its format.
            const std::vector<zp_sint32> values = soxInts(f.path);
            ASSERT_GT(values.size(), 4000u) << "sox reads sound in it";
            setSampleData(*m, 1, {5, 6});
            // An unsupported file reports 0 channels.
            EXPECT_EQ(g.getNumChannels(), 0);
            EXPECT_EQ(g.loadSample(1, -1), c.result);
            EXPECT_EQ(valuesOf(m->smp[1]), (std::vector<int>{5, 6})) << "the slot keeps its sample";
            continue;
        }
        ASSERT_EQ(g.getNumChannels(), c.channels);

        const bool isFloat = strcmp(c.encoding, "floating-point") == 0;
        const std::vector<zp_sint32> ints = isFloat ? std::vector<zp_sint32>() : soxInts(f.path);
        const std::vector<float> fl = isFloat ? soxFloats(f.path) : std::vector<float>();
        const size_t frames = (isFloat ? fl.size() : ints.size()) / c.channels;
        ASSERT_GT(frames, 4000u);

        // What we store for value i of the file.
        auto expected = [&](size_t i) -> int {
            if (isFloat)
                return toSample(fl[i]);
            // An 8-bit value sits in the top byte of sox's 32 bits, so the shift brings it back:
            // 72 << 24 becomes 72. Wider files keep their top 16 bits, cut off and not rounded.
            if (c.bits == 8)
                return ints[i] >> 24;
            return ints[i] >> 16;
        };

        // Channel -1 asks for the mix and is tried for stereo only. Each choice goes to slot
        // channel + 1, so stereo fills slots 0, 1 and 2.
        for (int channel = (c.channels == 2 ? -1 : 0); channel < c.channels; channel++) {
            ASSERT_EQ(g.loadSample(channel + 1, channel), c.result);
            if (c.result)
                continue;
            const std::vector<int> v = valuesOf(m->smp[channel + 1]);
            ASSERT_EQ(v.size(), frames);
            for (size_t i = 0; i < frames; i++) {
                // Stereo values are interleaved, so frame i has its sides at 2i and 2i + 1. The
                // mix is their sum shifted right, which rounds down: -3 and 0 give -2, where a
                // division would give -1.
                int want;
                if (c.channels == 1)
                    want = expected(i);
                else if (channel >= 0)
                    want = expected(i * 2 + channel);
                else
                    want = (expected(i * 2) + expected(i * 2 + 1)) >> 1;
                ASSERT_EQ(v[i], want) << "frame " << i << " channel " << channel;
            }
            signed char ft, rn;
            // The file's rate must end up as the slot's relative note and finetune; note that
            // finetune is the first output.
            XModule::convertc4spd(44100, &ft, &rn);
            EXPECT_EQ(m->smp[channel + 1].relnote, rn);
            EXPECT_EQ(m->smp[channel + 1].finetune, ft);
        }
    }
}

TEST(SampleFileSox, OurFilesReadBackInSox)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    auto m = std::make_unique<XModule>();
    m->createEmptySong();
    std::vector<int> v16, v8;
    // An odd count gives the 8-bit files an odd number of sound bytes, so a pad byte read as sound
    // would show as 3002 values.
    for (int i = 0; i < 3001; i++) {
        v16.push_back((int)(30000 * std::sin(i * 0.01)));
        v8.push_back((int)(127 * std::sin(i * 0.02)));
    }
    setSampleData(*m, 0, v16, true);
    setSampleData(*m, 1, v8);
    // The loop ends at 2005, well before the end, yet the saved files must contain all 3001
    // values.
    m->smp[1].type |= 1;
    m->smp[1].loopstart = 5;
    m->smp[1].looplen = 2000;
    m->smp[1].postProcessSamples();

    TempFile wav16(".wav"), wav8(".wav"), iff8(".8svx");
    // The constructor's path plays no part here, as saveSample is given its own.
    SampleLoaderWAV w("unused", *m);
    SampleLoaderIFF i("unused", *m);
    ASSERT_EQ(w.saveSample(wav16.path(), 0), 0);
    ASSERT_EQ(w.saveSample(wav8.path(), 1), 0);
    ASSERT_EQ(i.saveSample(iff8.path(), 1), 0);

    const std::vector<zp_sint32> a = soxInts(wav16.path());
    // Sizes are compared first because the loop indexes both lists by the length of one.
    ASSERT_EQ(a.size(), v16.size());
    for (size_t k = 0; k < a.size(); k++)
        ASSERT_EQ(a[k] >> 16, v16[k]) << k;
    const std::vector<zp_sint32> b = soxInts(wav8.path());
    ASSERT_EQ(b.size(), v8.size());
    for (size_t k = 0; k < b.size(); k++)
        ASSERT_EQ(b[k] >> 24, v8[k]) << k;
    const std::vector<zp_sint32> c = soxInts(iff8.path());
    ASSERT_EQ(c.size(), v8.size());
    for (size_t k = 0; k < c.size(); k++)
        ASSERT_EQ(c[k] >> 24, v8[k]) << k;
    // Checks only that sox reports something for the rate, not which rate it is.
    EXPECT_NE(run("sox --i -r '" + std::string(wav16.path()) + "'"), "");
}
