/*
 * Builds spline keys from rand, timed by index, so the sequence of calls decides the flight.
 */
#include "scenes/FlightKeys.h"

#include <cmath>
#include <cstdlib>

TCBKey genPosKey(int index)
{
    const int j = std::rand() & 31;
    const float radius = static_cast<float>(std::rand() & 31) + 20.0f;
    const int q = std::rand();
    const float e = static_cast<float>(index + 15 - j) / 99.0f;
    // This is e * 64, so one index step turns the angle by 64 / 99 of pi, about 116 degrees, and j
    // turns it back by 0 to 31 such steps.
    const float f = ((e * 512.0f) * 16.0f) * (1.0f / 128.0f);
    const double a = static_cast<double>(f) * M_PI;
    TCBKey key;
    key.time = 20 * index;
    key.position = VectorFloat(static_cast<float>(std::sin(a)) * radius, static_cast<float>(q % 60) - 30.0f,
                               static_cast<float>(std::cos(a)) * radius);
    key.tension = 0.9f;
    key.continuity = 0.0f;
    key.bias = 0.0f;
    return key;
}

TCBKey genTargetKey(int index)
{
    return genPosKey(index);
}

TCBKey genRollKey(int index)
{
    TCBKey key;
    key.time = 20 * index;
    key.position = VectorFloat(static_cast<float>(std::rand() % 360) - 180.0f, 0.0f, 0.0f);
    key.tension = 1.0f;
    key.continuity = 0.0f;
    key.bias = 0.0f;
    return key;
}
