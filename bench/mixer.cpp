// links: rideruvez
// Frames mixed per CPU second for every resampler type, with 4, 32 and 64
// looped voices of 8- or 16-bit samples at varied pitches, panning and
// volumes (a few voices change volume every tick, as in a song), with the
// vector-unit walks and without them. Each figure is the best of three runs.
// Steps range from about 0.05 to 4, so the sinc types see both of their
// kernels.
//   bench_mixer [seconds per case] [type ...]
#include "mixer/ChannelMixer.h"
#include "resamplers/ResamplerVector.h"
#include "module/XModule.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

const char* const kNames[] = {
    "none",         "none+ramp",    "linear",    "linear+ramp", "lagrange",   "lagrange+ramp", "spline",
    "spline+ramp",  "fastsinc",     "fastsinc+ramp", "precisesinc", "precisesinc+ramp", "a500", "a500",
    "a500led",      "a500led",      "a1200",     "a1200",       "a1200led",   "a1200led",      "cubic20",
};

double cpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

struct Sample {
    TXMSample smp;
    explicit Sample(bool sixteen, zp_uint32 length, unsigned seed)
    {
        smp = TXMSample();
        smp.samplen = length;
        smp.loopstart = length / 4;
        smp.looplen = length - length / 4;
        smp.type = (zp_ubyte)((sixteen ? 0x10 : 0) | 1);
        smp.sample = TXMSample::allocPaddedMem(length * (sixteen ? 2 : 1));
        // A few partials with a little noise: a sound with some top end.
        for (zp_uint32 i = 0; i < length; i++) {
            seed = seed * 1103515245u + 12345u;
            const double x = std::sin(i * 0.05) * 0.5 + std::sin(i * 0.31) * 0.3 + ((seed >> 16) % 1000) / 5000.0;
            smp.setSampleValue(i, (int)(x * (sixteen ? 30000 : 120)));
        }
        smp.postProcessSamples();
    }
    ~Sample() { TXMSample::freePaddedMem(smp.sample); }
};

class BenchMixer : public ChannelMixer {
public:
    BenchMixer(zp_uint32 voices, const std::vector<Sample*>& samples) : ChannelMixer(voices, 44100), tick(0)
    {
        setBufferSize(1024);
        initDevice();
        playing = true;
        for (zp_uint32 v = 0; v < voices; v++) {
            const TXMSample& s = samples[v % samples.size()]->smp;
            playSample((zp_sint32)v, (zp_sbyte*)s.sample, (zp_sint32)s.samplen, (zp_sint32)(v * 37 % s.samplen), 0,
                       true, (zp_sint32)s.loopstart, (zp_sint32)(s.loopstart + s.looplen),
                       (s.type & 3) | (s.is16Bit() ? Sample16Bit : 0), false);
            // Two octaves either side of C-4, half of the voices from samples
            // made at 8363 Hz, half from samples made at 44100 Hz (steps of
            // about 0.05 to 4).
            const double base = (v & 1) ? 44100.0 : 8363.0;
            setFreq((zp_sint32)v, (zp_sint32)(base * std::pow(2.0, ((int)(v * 7 % 48) - 24) / 12.0)));
            setChannelVolume((zp_sint32)v, 200 + (zp_sint32)(v * 53 % 300));
            setChannelPanning((zp_sint32)v, (zp_sint32)(v * 97 % 256));
        }
    }
    void timerHandler(zp_sint32) override
    {
        tick++;
        for (zp_uint32 v = tick % 4; v < numAllocatedChannels; v += 4)
            setChannelVolume((zp_sint32)v, 150 + (zp_sint32)((v * 31 + tick * 17) % 350));
    }
    zp_uint32 tick;
};

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0.15;
    std::vector<int> types;
    for (int i = 2; i < argc; i++)
        types.push_back(std::atoi(argv[i]));
    if (types.empty())
        for (int t = 0; t <= 20; t++)
            if (t < 12 || t > 19 || (t & 1) == 0)
                types.push_back(t);

    std::vector<Sample*> eight, sixteen;
    for (unsigned i = 0; i < 8; i++) {
        eight.push_back(new Sample(false, 2000 + 3000 * i, i));
        sixteen.push_back(new Sample(true, 2000 + 3000 * i, i + 100));
    }

    const bool vectorUnit = ResamplerVector::enabled();
    std::printf("vector unit: %s\n", vectorUnit ? "yes" : "no");
    std::printf("%-19s %6s %4s %14s %11s %14s %11s\n", "resampler", "voices", "bits", "frames/CPU s", "x realtime",
                "plain frames/s", "x realtime");
    std::vector<zp_sint32> buffer(2 * 1024);
    const auto measure = [&](int type, zp_uint32 voices, int bits, bool vector) {
        ResamplerVector::setEnabled(vector);
        double best = 0;
        for (int run = 0; run < 3; run++) {
            BenchMixer mixer(voices, bits == 8 ? eight : sixteen);
            mixer.setResamplerType((MixerSettings::ResamplerTypes)type);
            mixer.setAllowFilters(true);
            mixer.mix(buffer.data(), 1024); // warm up
            double frames = 0;
            const double start = cpuSeconds();
            double elapsed = 0;
            while (elapsed < seconds / 3) {
                for (int i = 0; i < 8; i++)
                    mixer.mix(buffer.data(), 1024);
                frames += 8 * 1024;
                elapsed = cpuSeconds() - start;
            }
            if (frames / elapsed > best)
                best = frames / elapsed;
        }
        return best;
    };
    for (int type : types) {
        for (zp_uint32 voices : {4u, 32u, 64u}) {
            for (int bits : {8, 16}) {
                const double rate = measure(type, voices, bits, true);
                const double plain = vectorUnit ? measure(type, voices, bits, false) : rate;
                std::printf("%2d %-16s %6u %4d %14.0f %11.1f %14.0f %11.1f\n", type, kNames[type], voices, bits, rate,
                            rate / 44100, plain, plain / 44100);
                std::fflush(stdout);
            }
        }
    }
    for (Sample* s : eight)
        delete s;
    for (Sample* s : sixteen)
        delete s;
    return 0;
}
