// Every resampler type renders exactly what it rendered when these digests
// were taken, so that a faster inner loop cannot change a single sample:
// channels of made-up samples through the block loop (the 32-bit mix, with
// and without the vector unit), a small song made here, and spans of corpus
// songs through the render facade.
//
// A change that is meant to change the sound (a player rule, a reader) shows
// up here too; the failure prints the new row to put in the table.
#include "support/Corpus.h"
#include "support/MixerTestSupport.h"
#include "support/PlayerTestSupport.h"
#include "player/PlayerGeneric.h"
#include "resamplers/ResamplerFactory.h"
#include "resamplers/ResamplerVector.h"

#include <gtest/gtest.h>

#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <cstring>

using namespace zt_test;
typedef ChannelMixer::TMixerChannel Channel;

namespace {

const int kTypes = 21;
typedef std::array<const char*, kTypes> Digests;

struct Fnv {
    uint64_t h = 14695981039346656037ull;
    void add(const void* data, size_t bytes)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; i++)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    void add(zp_sint32 v) { add(&v, sizeof v); }
    std::string hex() const
    {
        char s[17];
        std::snprintf(s, sizeof s, "%016" PRIx64, h);
        return s;
    }
};

// The row of digests as it would stand in the table.
std::string row(const std::array<std::string, kTypes>& got)
{
    std::string s = "{";
    for (int t = 0; t < kTypes; t++)
        s += std::string(t ? ", " : "") + "\"" + got[(size_t)t] + "\"";
    return s + "}";
}

void expectRow(const char* name, const Digests& want, const std::array<std::string, kTypes>& got)
{
    std::string differ;
    for (int t = 0; t < kTypes; t++)
        if (got[(size_t)t] != want[(size_t)t])
            differ += " " + std::to_string(t);
    EXPECT_TRUE(differ.empty()) << name << ": resampler types" << differ << " render differently; the row now:\n"
                                << row(got);
}

// A sine with a few partials and a little noise, so that every tap counts.
std::vector<int> material(int length, bool sixteenBit, unsigned seed)
{
    std::vector<int> v;
    const double top = sixteenBit ? 30000 : 120;
    for (int i = 0; i < length; i++) {
        seed = seed * 1103515245u + 12345u;
        const double noise = ((int)((seed >> 16) % 2001) - 1000) / 1000.0;
        const double x = 0.6 * std::sin(i * 0.05) + 0.25 * std::sin(i * 0.71) + 0.1 * std::sin(i * 2.3) + 0.05 * noise;
        v.push_back((int)(top * x));
    }
    return v;
}

struct ChannelCase {
    int sample;            // index into the samples below
    zp_sint32 step;
    zp_sint32 position;
    zp_uint32 extraFlags;  // Backward, FirstPassPending
};

// Runs one case through the block loop in calls of changing length, with
// the volumes gliding from call to call, and digests the mix and the record.
void runCase(Fnv& digest, int type, const TestSample& s, const ChannelCase& k)
{
    std::unique_ptr<ChannelMixer::ResamplerBase> r(
        ResamplerFactory::createResampler((MixerSettings::ResamplerTypes)type));
    r->setFrequency(48000);
    r->setNumChannels(1);
    Channel c = makeChannel(s, k.step, (zp_sint32)k.extraFlags);
    c.position = k.position;
    c.positionFraction = (k.step * 13 + k.position) & 0xFFFF;
    c.resamplerFraction = (k.step * 7) & 0xFFFF;
    c.index = 0;
    c.finalVolumeLeft = 700 << 20;
    c.finalVolumeRight = 300 << 20;
    if (k.extraFlags & ChannelMixer::FirstPassPending) {
        // Played once to the end of the sample, then looped.
        c.savedLoopPoint = c.loopEnd;
        c.loopEnd = c.sampleLength;
        c.flags &= ~(zp_uint32)ChannelMixer::LoopBits;
    }
    const zp_sint32 calls[] = {1, 37, 256, 1024, 5, 500, 192, 999, 64, 2000};
    const zp_sint32 targets[] = {900 << 20, 100 << 20, 1 << 30, 0, 400 << 20};
    int callIndex = 0;
    for (zp_sint32 n : calls) {
        const zp_sint32 target = targets[callIndex++ % 5];
        c.rampStepLeft = (target - c.finalVolumeLeft) / n;
        c.rampStepRight = (target / 2 - c.finalVolumeRight) / n;
        std::vector<zp_sint32> out(2 * (size_t)n, 0);
        r->addChannel(&c, out.data(), n, 192);
        digest.add(out.data(), out.size() * sizeof(zp_sint32));
        digest.add((zp_sint32)c.flags);
        digest.add(c.position);
        digest.add(c.positionFraction);
        digest.add(c.resamplerFraction);
        digest.add(c.finalVolumeLeft);
        digest.add(c.finalVolumeRight);
    }
}

struct VectorSwitch {
    ~VectorSwitch() { ResamplerVector::setEnabled(true); }
};

// One song of six channels: every sample kind, notes over eight octaves
// (steps from about 0.01 to 12 at 48 kHz), volume slides so that the
// ramping resamplers ramp, and a note played backwards into its loop.
struct DigestSong : TestModule {
    DigestSong() : TestModule(6, 1, 64, 2)
    {
        m.header.tempo = 3;
        m.header.insnum = 5;
        struct Kind {
            int length, loopStart, loopLength, type, relnote;
        } kinds[] = {
            {3000, 800, 2000, 1, 0},        // 8-bit, forward loop
            {3000, 800, 2000, 0x12, 12},    // 16-bit, ping-pong loop, an octave up
            {2500, 0, 0, 0, 24},            // 8-bit one-shot, two octaves up
            {4000, 3990, 6, 0x11, -12},     // 16-bit, a loop of 6 frames
            {1800, 400, 1200, 0x11, 36},    // 16-bit, forward loop, three octaves up
        };
        for (int i = 0; i < 5; i++) {
            const Kind& k = kinds[i];
            TXMSample& s = m.smp[i];
            const bool wide = (k.type & 0x10) != 0;
            s.samplen = (zp_uint32)k.length;
            s.loopstart = (zp_uint32)k.loopStart;
            s.looplen = (zp_uint32)k.loopLength;
            s.type = (zp_ubyte)k.type;
            s.vol = 255;
            s.pan = (zp_ubyte)(40 + 40 * i);
            s.flags = 3;
            s.relnote = (zp_sbyte)k.relnote;
            s.sample = m.allocSampleMem((unsigned)k.length * (wide ? 2 : 1));
            const std::vector<int> v = material(k.length, wide, 17u + (unsigned)i);
            for (int j = 0; j < k.length; j++)
                s.setSampleValue((unsigned)j, v[(size_t)j]);
            s.postProcessSamples();
            TXMInstrument& ins = m.instr[i];
            ins.samp = 1;
            for (int n = 0; n < 120; n++)
                ins.snum[n] = (zp_sword)i;
        }
        // Note numbers 1 (C-0) to 96 (B-7); effect 0x0A is the volume slide,
        // 0x09 the sample offset, 0x01/0x02 the portamentos.
        for (int r = 0; r < 64; r += 2) {
            const int ch = (r / 2) % 6;
            const int note = 1 + (r * 37 + ch * 11) % 96;
            const int ins = 1 + (r / 2 + ch) % 5;
            set(0, {r, ch, note, ins, 0x0A, r % 4 ? 0x0F : 0xF0, 0, 0});
            set(0, {r + 1, (ch + 3) % 6, 0, 0, r % 3 ? 0x01 : 0x02, 0x40, 0, 0});
        }
        set(0, {40, 5, 90, 2, 0x09, 0x07, 0, 0});
        set(0, {50, 4, 96, 5, 0, 0, 0, 0});
        set(0, {51, 3, 2, 4, 0, 0, 0, 0});
    }
};

// Hashes every buffer the render facade hands its driver.
class DigestDriver : public AudioDriver_NULL {
public:
    Fnv digest;
    void advance() override
    {
        AudioDriver_NULL::advance();
        digest.add(buffer, (size_t)bufferSize * sizeof(zp_sword));
    }
};

// A render at 48 kHz at full level (no sample shift), orders from..to.
std::array<std::string, kTypes> renderDigests(XModule& m, int from, int to)
{
    std::array<std::string, kTypes> got;
    for (int t = 0; t < kTypes; t++) {
        PlayerGeneric g(48000);
        g.setBufferSize(1024);
        g.setResamplerType((MixerSettings::ResamplerTypes)t);
        g.setSampleShift(0);
        g.setMasterVolume(256);
        DigestDriver driver;
        const zp_sint32 frames = g.exportToWAV(nullptr, &m, from, to, nullptr, 0, nullptr, &driver);
        driver.digest.add(frames);
        got[(size_t)t] = driver.digest.hex();
    }
    return got;
}

} // namespace

TEST(ResamplerDigest, ChannelsOfEveryKindThroughTheBlockLoop)
{
    VectorSwitch restore;
    std::vector<std::unique_ptr<TestSample>> samples;
    for (int wide = 0; wide < 2; wide++) {
        const std::vector<int> v = material(5000, wide, 5u + (unsigned)wide);
        samples.emplace_back(new TestSample(v, wide, TestSample::NoLoop));
        samples.emplace_back(new TestSample(v, wide, TestSample::Forward, 1200, 2900));
        samples.emplace_back(new TestSample(v, wide, TestSample::PingPong, 1200, 2900));
        samples.emplace_back(new TestSample(v, wide, TestSample::Forward, 4990, 6));
        samples.emplace_back(new TestSample(v, wide, TestSample::PingPong, 4991, 5));
        samples.emplace_back(new TestSample(v, wide, TestSample::Forward, 4990, 1));
        samples.emplace_back(new TestSample(v, wide, TestSample::PingPong, 4990, 2));
    }
    const zp_sint32 steps[] = {0, 0x0800, 0x6000, 0xFFFF, 0x10000, 0x18000, 0x20000, 0x2A000, 0x55555, 0xB0000, 0x200000};
    std::vector<ChannelCase> cases;
    const int kinds = 7;
    for (int smp = 0; smp < 2 * kinds; smp++) {
        for (zp_sint32 step : steps) {
            const int kind = smp % kinds;
            cases.push_back({smp, step, kind >= 3 ? 4980 : 0, 0});
            if (kind == 1 || kind == 2) {
                cases.push_back({smp, step, 3800, ChannelMixer::Backward});
                // From beyond the loop's end down into it.
                cases.push_back({smp, step, 4600, ChannelMixer::Backward});
            }
            if (kind == 1)
                cases.push_back({smp, step, 0, ChannelMixer::FirstPassPending});
        }
    }
    const auto digests = [&] {
        std::array<std::string, kTypes> got;
        for (int t = 0; t < kTypes; t++) {
            Fnv digest;
            for (const ChannelCase& k : cases)
                runCase(digest, t, *samples[(size_t)k.sample], k);
            got[(size_t)t] = digest.hex();
        }
        return got;
    };
    ResamplerVector::setEnabled(false);
    const std::array<std::string, kTypes> got = digests();
    ResamplerVector::setEnabled(true);
    if (ResamplerVector::enabled()) {
        const std::array<std::string, kTypes> vector = digests();
        for (int t = 0; t < kTypes; t++)
            EXPECT_EQ(vector[(size_t)t], got[(size_t)t]) << "resampler type " << t << ": the vector walk differs";
    }
    const Digests want = {"099c22ec6da49e51", "06baaa844776d914", "dc5bae54f5009c62", "30173a5dd591d664",
                          "c42541f389b381cd", "de3843621a0f3bc1", "a4746fc5e76f39d7", "6aea1f12416cbc63",
                          "11fb256023f1ca4c", "6398b37dbebe7763", "19a14d8cf8e0c181", "e93de9d0556bf6e5",
                          "61dbf6e59c5db806", "61dbf6e59c5db806", "7db250c07f296c6a", "7db250c07f296c6a",
                          "e88635a17bcf5b9a", "e88635a17bcf5b9a", "49067a19fec178a3", "49067a19fec178a3",
                          "619ef7da1df933e0"};
    expectRow("synthetic channels", want, got);
}

TEST(ResamplerDigest, SongMadeHereThroughTheRenderFacade)
{
    DigestSong song;
    const Digests want = {"7d852bbc462f3cb4", "8370f41206515c08", "fa2c58a6fcc81947", "6e51ccb85279b623",
                          "2698e2eb5ad1f6a8", "6e1c938e4c93821f", "d6d136c517726766", "fa1b5629e68c2027",
                          "43e71175a83478b6", "4a8b90c389ba441c", "693ad27bd016fcff", "6ca9e94bafe29a35",
                          "df262e0da1584e8e", "df262e0da1584e8e", "ec514f9bedbdac12", "ec514f9bedbdac12",
                          "f72cbce4741f7986", "f72cbce4741f7986", "b0bc7565b88b2934", "b0bc7565b88b2934",
                          "354d488c2d6efe90"};
    expectRow("synthetic song", want, renderDigests(song.m, 0, -1));
}

TEST(ResamplerDigest, CorpusSongSpansThroughTheRenderFacade)
{
    // Spans that play high-pitched samples (costly for the sinc resamplers).
    struct Span {
        const char* format;
        const char* name;
        int from, to;
        Digests want;
    } spans[] = {
        {"mod", "freedroid-data__dreamfish-green_beret.mod", 24, 24,
         {"8ae2563ec0ebb9ae", "4749fd9c1bdf59d2", "d63af9a655997b85", "5997d88c363ae1af",
          "eaa080579beb3091", "3c6e69cedaeeb554", "4a876ba8a405132d", "2b883e3cc9999cb8",
          "0c547322deb47c57", "6187adb95d23934c", "773869745417af59", "2eac58404f00bf0a",
          "14c87218b0ea0c48", "14c87218b0ea0c48", "6f16220cb7fd41eb", "6f16220cb7fd41eb",
          "40c7945ac1db447d", "40c7945ac1db447d", "2a3a5029321b931c", "2a3a5029321b931c",
          "cccd9da179573e13"}},
        {"xm", "heroes-sound-tracks__heroes04.xm", 0, 1,
         {"173085d97d1fa1d2", "91a6bc0d46446a64", "30e7a91113a51d16", "4b5f2507eff9df0f",
          "7f76f03be3cba853", "355418b74b3d0a15", "c0e3885aa1de5f10", "b4c1a32fba9028e7",
          "4ab126a556f8e9ce", "aadb7dcf9bf89fac", "8c5d2561a0ed1eb4", "0093a4c7830c4b4d",
          "a03559cc3d64159f", "a03559cc3d64159f", "8746a0d4d3a98384", "8746a0d4d3a98384",
          "cff784db8b4627c7", "cff784db8b4627c7", "59ace015516624be", "59ace015516624be",
          "c2a2cb4ef42fc4af"}},
        {"s3m", "gweled__autonom.s3m", 26, 27,
         {"6dfd1e3735858d44", "00320884b018e682", "1283c8fa45646aa6", "811e97392c131e8e",
          "af3a2285e28412b0", "a8bb3405919eb914", "af93136f83fc1ae9", "ba7542b042099891",
          "5cb6f58c78e69577", "42ceff8199e6901c", "25112f5d55ef9300", "b27488030088f570",
          "d525809f52400683", "d525809f52400683", "bdf5e7ca5cfd4bfc", "bdf5e7ca5cfd4bfc",
          "478ef5b91a74db2b", "478ef5b91a74db2b", "d1c1b5dedaa545a1", "d1c1b5dedaa545a1",
          "e44e7a62de9091e5"}},
        {"it", "biniax2-data__biniax_common00.it", 11, 11,
         {"05063de9e8b39c56", "c6e5ab168cdb6351", "c3bbdd7488eb9f44", "3acc881cb1bd657a",
          "b2fa37bb6b85af0d", "8347669b8c0c7f24", "4168e5e3812d068e", "6d287b3b7b0d2c67",
          "b7e879c1415c5c9a", "2e7b880c745622b0", "ba1a47d18ae96a66", "d7cdc73f9c08321c",
          "30c116736518e030", "30c116736518e030", "d24b3d49440bf42b", "d24b3d49440bf42b",
          "37ec2a3a9b2d158f", "37ec2a3a9b2d158f", "345951a0f41b2385", "345951a0f41b2385",
          "953e896cec3cbc0c"}},
    };
    int found = 0;
    for (const Span& s : spans) {
        std::string path;
        for (const std::string& f : corpusFiles(s.format))
            if (f.size() >= std::strlen(s.name) && f.compare(f.size() - std::strlen(s.name), std::string::npos, s.name) == 0)
                path = f;
        if (path.empty())
            continue;
        found++;
        XModule m;
        ASSERT_EQ(m.loadModule(path.c_str()), 0) << path;
        expectRow(s.name, s.want, renderDigests(m, s.from, s.to));
    }
    if (!found)
        GTEST_SKIP() << "corpus not available";
}
