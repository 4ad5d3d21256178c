#include "maths/TCBSpline.h"

#include <cmath>
#include <climits>
#include <cstdint>

namespace
{

// (int)t truncated towards zero, saturating, NaN 0.
int timeToInt(float t)
{
    if (std::isnan(t))
        return 0;
    if (t >= 2147483647.0f)
        return INT_MAX;
    if (t <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(t);
}

} // namespace

TCBSpline::TCBSpline(int count) : keys(nullptr), numKeys(count > 0 ? count : 1)
{
    keys = new TCBKey[numKeys];
    for (int i = 0; i < numKeys; ++i)
        keys[i] = TCBKey{0, VectorFloat(0, 0, 0), 0.0f, 0.0f, 0.0f};
}

TCBSpline::~TCBSpline()
{
    delete[] keys;
}

void TCBSpline::setKey(int index, VectorFloat& position, int time, float tension, float continuity, float bias)
{
    if (index < 0 || index >= numKeys)
        return;
    keys[index] = TCBKey{time, position, tension, continuity, bias};
}

int TCBSpline::findKey(int time, int lo, int hi) const
{
    if (lo < 0 || hi >= numKeys || lo > hi)
        return -1;
    if (keys[numKeys - 1].time < time || time < keys[lo].time)
        return -1;
    while (lo < hi)
    {
        if (keys[lo].time <= time && time < keys[lo + 1].time)
            return lo;
        if (lo + 1 == hi)
            return lo;
        const int mid = (lo + hi) >> 1;
        if (time < keys[mid].time)
            hi = mid;
        else
            lo = mid;
    }
    return -1;
}

VectorFloat TCBSpline::getNextPos(int index) const
{
    if (index < 0 || index >= numKeys - 1)
        return keys[0].position;
    return keys[index + 1].position;
}

VectorFloat TCBSpline::getLastPos(int index) const
{
    if (index <= 0 || index > numKeys)
        return keys[numKeys - 1].position;
    return keys[index - 1].position;
}

VectorFloat TCBSpline::calcTo(int index) const
{
    if (index < 0 || index >= numKeys)
        return VectorFloat(0, 0, 0);
    const TCBKey& k = keys[index];
    const float a = 1.0f - k.tension;
    const float c = k.continuity;
    const float b = k.bias;
    const VectorFloat p = k.position;
    return (((a * (1.0f - c)) * (1.0f - b)) * 0.5f) * (getNextPos(index) - p) +
           (((a * (1.0f + c)) * (1.0f + b)) * 0.5f) * (p - getLastPos(index));
}

VectorFloat TCBSpline::calcTi(int index) const
{
    if (index < 0 || index >= numKeys)
        return VectorFloat(0, 0, 0);
    const TCBKey& k = keys[index];
    const float a = 1.0f - k.tension;
    const float c = k.continuity;
    const float b = k.bias;
    const VectorFloat p = k.position;
    return (((a * (1.0f + c)) * (1.0f - b)) * 0.5f) * (getNextPos(index) - p) +
           (((a * (1.0f - c)) * (1.0f + b)) * 0.5f) * (p - getLastPos(index));
}

VectorFloat TCBSpline::getPos(float time) const
{
    const int i = findKey(timeToInt(time), 0, numKeys - 1);
    if (i < 0)
        return VectorFloat(0, 0, 0);
    const VectorFloat p0 = keys[i].position;
    const float d = static_cast<float>(int64_t(keys[i + 1].time) - keys[i].time);
    if (!(d != 0.0f))
        return p0; // equal key times: no segment to run along
    const float s = (time - static_cast<float>(keys[i].time)) / d;
    const VectorFloat p1 = keys[i + 1].position;
    const VectorFloat t0 = calcTo(i);
    const VectorFloat t1 = calcTi(i + 1);
    const VectorFloat a = 3.0f * (p1 - p0) - d * (2.0f * t0 + t1);
    const VectorFloat b = -2.0f * (p1 - p0) + d * (t0 + t1);
    return ((p0 + s * (d * t0)) + (s * s) * a) + ((s * s) * s) * b;
}
