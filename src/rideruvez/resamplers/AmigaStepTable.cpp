// The table is derived, not measured: a band-limited step (a Kaiser-windowed
// sinc near 20.5 kHz, made minimum-phase so that the sound is not delayed by
// half the kernel) passed through analogue models of each machine's output
// stage: a one-pole RC low-pass (about 5.3 kHz on the A500, 30 kHz on the
// A1200) and, with the LED on, the two-pole Sallen-Key low-pass (3.26 kHz,
// Q 0.65). The model values were fitted to the response of the real machines.
#include "resamplers/AmigaStepTable.h"

#include <cmath>
#include <complex>
#include <vector>

namespace {

typedef std::complex<double> Complex;

const double kPi = 3.141592653589793;
const int kKernelLength = 2048;
const int kCepstrumSize = 8192;
const double kA500BandLimit = 20452.0;
const double kA1200BandLimit = 20782.0;
const double kKaiserBeta = 7.94;
const double kA500Lowpass = 5319.0;
const double kA1200Lowpass = 30061.0;
const double kLedCutoff = 3263.0;
const double kLedQ = 0.6487;

void fft(std::vector<Complex>& a, bool inverse)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; i++) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2 * kPi / (double)len * (inverse ? 1 : -1);
        const Complex turn(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            Complex w(1.0);
            for (size_t j = 0; j < len / 2; j++) {
                const Complex u = a[i + j], v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                w *= turn;
            }
        }
    }
    if (inverse)
        for (Complex& x : a)
            x /= (double)n;
}

double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 60; k++) {
        term *= (x / 2) / k;
        sum += term * term;
    }
    return sum;
}

// The impulse response of the band limit, minimum-phase.
std::vector<double> bandLimit(double cutoff)
{
    std::vector<Complex> a(kCepstrumSize, 0.0);
    const double centre = (kKernelLength - 1) / 2.0;
    for (int n = 0; n < kKernelLength; n++) {
        const double t = n - centre;
        const double x = 2 * cutoff * t / AmigaStepTable::PaulaClock;
        const double sinc = x == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
        const double r = t / (centre + 0.5);
        a[n] = sinc * besselI0(kKaiserBeta * std::sqrt(1 - r * r)) / besselI0(kKaiserBeta);
    }
    // Real cepstrum, folded onto positive quefrencies, back to a spectrum.
    fft(a, false);
    for (Complex& x : a)
        x = std::log(std::max(std::abs(x), 1e-15));
    fft(a, true);
    for (int i = 1; i < kCepstrumSize / 2; i++) {
        a[i] *= 2.0;
        a[kCepstrumSize - i] = 0.0;
    }
    fft(a, false);
    for (Complex& x : a)
        x = std::exp(x);
    fft(a, true);
    std::vector<double> h(AmigaStepTable::RowLength);
    for (int i = 0; i < AmigaStepTable::RowLength; i++)
        h[i] = a[i].real();
    return h;
}

// Analogue filters through the bilinear transform at the Paula clock.
void onePoleLowpass(std::vector<double>& x, double cutoff)
{
    const double k = std::tan(kPi * cutoff / AmigaStepTable::PaulaClock);
    const double b0 = k / (1 + k), a1 = (k - 1) / (1 + k);
    double x1 = 0, y1 = 0;
    for (double& v : x) {
        const double y = b0 * (v + x1) - a1 * y1;
        x1 = v;
        y1 = y;
        v = y;
    }
}

void twoPoleLowpass(std::vector<double>& x, double cutoff, double q)
{
    const double k = std::tan(kPi * cutoff / AmigaStepTable::PaulaClock);
    const double norm = 1 / (1 + k / q + k * k);
    const double b0 = k * k * norm, b1 = 2 * b0, b2 = b0;
    const double a1 = 2 * (k * k - 1) * norm, a2 = (1 - k / q + k * k) * norm;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : x) {
        const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;
        v = y;
    }
}

// What of the step is still missing at each age, in 2^-17 units.
void integrate(const std::vector<double>& impulse, zp_sint32* row)
{
    double total = 0;
    for (double v : impulse)
        total += v;
    double reached = 0;
    for (int i = 0; i < AmigaStepTable::RowLength; i++) {
        reached += impulse[i];
        row[i] = (zp_sint32)std::lround(AmigaStepTable::Unity * (1.0 - reached / total));
    }
    row[0] = AmigaStepTable::Unity;
    row[AmigaStepTable::RowLength - 1] = 0;
}

struct Table {
    zp_sint32 rows[AmigaStepTable::NumRows][AmigaStepTable::RowLength];

    Table()
    {
        const std::vector<double> a500 = bandLimit(kA500BandLimit);
        const std::vector<double> a1200 = bandLimit(kA1200BandLimit);
        for (int row = 0; row < AmigaStepTable::NumRows; row++) {
            std::vector<double> h = row < 2 ? a500 : a1200;
            if (row < 2)
                onePoleLowpass(h, kA500Lowpass);
            else if (row < 4)
                onePoleLowpass(h, kA1200Lowpass);
            if (row == 1 || row == 3)
                twoPoleLowpass(h, kLedCutoff, kLedQ);
            integrate(h, rows[row]);
        }
    }
};

} // namespace

const zp_sint32 (*AmigaStepTable::rows())[AmigaStepTable::RowLength]
{
    static const Table table;
    return table.rows;
}
