// What the players' corpus tests share to hold a render against openmpt123's
// render of the same song: its render, the 50 ms loudness envelope and the
// best correlation of the two over a few lags.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/NativeFormatsSupport.h"
#include "module/XModule.h"

namespace zt_test {

using zt_formats::run;

// A word for the shell, in single quotes.
inline std::string quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Mono RMS in 50 ms windows of interleaved stereo, scaled to the loudest window.
template <class T>
std::vector<double> loudness(const std::vector<T>& stereo, int rate, size_t skipFrames = 0)
{
    const size_t window = (size_t)rate / 20;
    std::vector<double> env;
    for (size_t f = skipFrames; f + window <= stereo.size() / 2; f += window) {
        double sum = 0;
        for (size_t i = f; i < f + window; i++) {
            const double m = ((double)stereo[2 * i] + stereo[2 * i + 1]) / 2.0;
            sum += m * m;
        }
        env.push_back(std::sqrt(sum / window));
    }
    const double top = env.empty() ? 0 : *std::max_element(env.begin(), env.end());
    for (double& v : env)
        v = top > 0 ? v / top : 0;
    return env;
}

inline double correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const size_t n = std::min(a.size(), b.size());
    if (n < 2)
        return 0;
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; i++) {
        ma += a[i];
        mb += b[i];
    }
    ma /= n;
    mb /= n;
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < n; i++) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

inline bool haveOpenMPT()
{
    return !run("command -v openmpt123").empty();
}

// openmpt123's render of the first seconds of a song: interleaved 16-bit stereo.
inline std::vector<zp_sword> openmptRender(const std::string& file, int rate, int seconds)
{
    const std::string raw = run("openmpt123 --quiet --batch --stdout --no-float --channels 2 --samplerate " +
                                std::to_string(rate) + " --end-time " + std::to_string(seconds) + " " +
                                quote(file) + " 2>/dev/null");
    std::vector<zp_sword> pcm(raw.size() / 2);
    std::memcpy(pcm.data(), raw.data(), pcm.size() * 2);
    return pcm;
}

// Our first row comes a tick later than openmpt123's (the tick clock has to
// fill first), so the best of the lags 0, 10, ..., 100 ms counts.
template <class T>
double bestLaggedCorrelation(const std::vector<T>& ours, const std::vector<zp_sword>& theirs, int rate)
{
    const std::vector<double> reference = loudness(theirs, rate);
    double best = -1;
    for (int lagMs = 0; lagMs <= 100; lagMs += 10)
        best = std::max(best, correlation(loudness(ours, rate, (size_t)rate * lagMs / 1000), reference));
    return best;
}

// A test name from a file name: what is not a letter or a digit becomes '_'.
inline std::string testNameOf(const char* fileName)
{
    std::string n;
    for (const char* c = fileName; *c; c++)
        n += std::isalnum((unsigned char)*c) ? *c : '_';
    return n;
}

} // namespace zt_test
