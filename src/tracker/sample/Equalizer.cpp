/*
 * Derives the coefficients of one second-order filter and runs it sample by sample, with separate
 * input and output history for two channels. CalcCoeffs must come before Filter, because the zero
 * coefficients set at construction let no input through.
 */
#include "sample/Equalizer.h"

#include <cmath>

namespace {

const double TwoPi = 6.283185307179586;

// Keeps the recursion out of denormal numbers on silent input.
const double AntiDenormal = static_cast<double>(1e-24f);

} // namespace

const float EQConstants::EQ3bands[3] = {80.0f, 2500.0f, 12000.0f};
const float EQConstants::EQ3bandwidths[3] = {625.0f, 1250.0f, 2500.0f};
const float EQConstants::EQ10bands[10] = {31.25f, 62.5f,  125.0f,  250.0f,  500.0f,
                                          1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f};
const float EQConstants::EQ10bandwidths[10] = {5.86f, 14.061f, 32.8125f, 75.0f,      168.75f,
                                               375.0f, 825.0f, 1500.0f,  1800.0001f, 3000.0f};

Equalizer::Equalizer() : b0(0), b1(0), b2(0), a0(0), a1(0), a2(0)
{
    for (int c = 0; c < 2; c++)
        x1[c] = x2[c] = y1[c] = y2[c] = 0;
}

void Equalizer::CalcCoeffs(float centre, float bandwidth, float rate, float gain)
{
    const double halfWidthAngle = (static_cast<double>(bandwidth) * TwoPi / rate) * 0.5;
    const double t = std::tan(halfWidthAngle) + std::tan(halfWidthAngle);
    const double halfCentreAngle = (static_cast<double>(centre) * TwoPi / rate) * 0.5;
    // With k2 the squared tangent of half the centre angle, (1 - k2) / (1 + k2) is the cosine of
    // the full angle; at a quarter of the rate it is 0.
    const double k2 = std::pow(std::tan(halfCentreAngle), 2);
    const float gainLess = gain - 1.0f;
    const float gainMore = gain + 1.0f;

    // At gain 1, b0 is 1 and b2 equals a2, so both halves of the filter cancel out.
    b0 = 1.0 + gainLess * t;
    b1 = 2.0 * (1.0 - k2) / (1.0 + k2) * (t - 1.0);
    a1 = b1;
    b2 = 1.0 - gainMore * t;
    a0 = 1.0;
    a2 = 1.0 - 2.0 * t;
}

void Equalizer::Filter(double in1, double in2, double& out1, double& out2)
{
    const double in[2] = {in1, in2};
    double out[2];
    for (int c = 0; c < 2; c++) {
        const double y = b0 * in[c] + b1 * x1[c] + b2 * x2[c] - a1 * y1[c] - a2 * y2[c] + AntiDenormal;
        out[c] = y;
        // The older slot is filled first, or the previous sample would be overwritten before it
        // moved on.
        x2[c] = x1[c];
        x1[c] = in[c];
        y2[c] = y1[c];
        y1[c] = y;
    }
    out1 = out[0];
    out2 = out[1];
}
