// Two curves through 500 random points each, redrawn every frame as glowing
// dots summed in a floating-point image: a workout for the key spline.
#pragma once

#include "effects/FXInterface.h"

class TCBSpline;

class TCBSplineTest : public FXInterface
{
public:
    static constexpr int kKeys = 500;
    static constexpr int kSamplesPerPass = 100000;

    TCBSplineTest(int width, int height);
    ~TCBSplineTest() override;

    // Rekeys the shared spline with rand() twice and draws both curves.
    void render(unsigned short* buffer, unsigned int pitch) override;
    void update(float) override {}

    // The spline that start-up allocates for this effect; it lives until the
    // process ends and every instance rewrites its keys.
    static TCBSpline* startupSpline();

private:
    float* accumulator; // width x height pixels of red, green, blue in 0..1

    void drawPass(const float colour[3]);

    TCBSplineTest(const TCBSplineTest&) = delete;
    TCBSplineTest& operator=(const TCBSplineTest&) = delete;
};
