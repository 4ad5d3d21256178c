// One band of the sample equaliser: a second-order peaking filter (unity
// plus a resonator scaled by the band's gain), run over two channels that
// share its coefficients; and the band tables of the 3- and 10-band
// equalisers.
#pragma once

class Equalizer
{
public:
    Equalizer();

    // Band centre and width in Hz at a sample rate in Hz; a linear gain of 1
    // leaves the signal as it is. The filter's history is kept.
    void CalcCoeffs(float centre, float bandwidth, float rate, float gain);
    // One step of both channels.
    void Filter(double in1, double in2, double& out1, double& out2);

    double getB0() const { return b0; }
    double getB1() const { return b1; }
    double getB2() const { return b2; }
    double getA0() const { return a0; }
    double getA1() const { return a1; }
    double getA2() const { return a2; }

private:
    double b0, b1, b2, a0, a1, a2;
    double x1[2], x2[2], y1[2], y2[2];
};

// Centre frequencies and bandwidths in Hz; the equaliser tool scales both by
// the sample's rate over 44100, so that a band acts at its nominal frequency
// for data meant to play at 44100 Hz.
struct EQConstants
{
    static const float EQ3bands[3];
    static const float EQ3bandwidths[3];
    static const float EQ10bands[10];
    static const float EQ10bandwidths[10];
};
