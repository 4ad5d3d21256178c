/*
 * Keeps an owned array of timed keys and blends a position between two of them. setKey fills the
 * array, findKey picks the segment by binary search, and getPos evaluates a cubic over it with
 * tangents drawn from the neighbouring keys. The search relies on times that ascend with the
 * index, so callers must keep them in that order.
 */
#include "maths/TCBSpline.h"

#include "maths/Vector.h"

#include <cmath>
#include <climits>
#include <cstdint>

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
    // The upper test looks at the last key of the whole chain, not at key hi, so with lo < hi a
    // time past key hi but before the end yields hi - 1.
    if (keys[numKeys - 1].time < time || time < keys[lo].time)
        return -1;
    // Key lo is never later than time, and mid lies strictly between lo and hi, so the range
    // shrinks on each pass. For times 0, 10, 20, 30 and time 20, lo goes 0, 1, 2 and segment 2 is
    // returned.
    while (lo < hi)
    {
        if (keys[lo].time <= time && time < keys[lo + 1].time)
            return lo;
        // Reached when time equals the last key's time: the final segment takes it, so the result
        // always has a successor. A single key has no segment and gives -1.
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
    // With all three parameters 0 both weights are 0.5, which makes the tangent half the way from
    // the previous key to the next. A tension of 1 makes it zero.
    return (((a * (1.0f - c)) * (1.0f - b)) * 0.5f) * (getNextPos(index) - p) +
           (((a * (1.0f + c)) * (1.0f + b)) * 0.5f) * (p - getLastPos(index));
}

// Continuity has the opposite sign from calcTo, so the two tangents agree when it is 0 and form a
// corner at the key otherwise.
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

// Written out per component so that the spline scenes can afford 200,000
// evaluations a frame; each value takes the same float operations in the same
// order as calcTo, calcTi and the vector operators would give it.
VectorFloat TCBSpline::getPos(float time) const
{
    const int i = findKey(floatToInt(time), 0, numKeys - 1);
    if (i < 0)
        return VectorFloat(0, 0, 0);
    const TCBKey& k0 = keys[i];
    const TCBKey& k1 = keys[i + 1];
    // The subtraction is done in 64 bits because two int times can lie further apart than an int
    // holds.
    const float d = static_cast<float>(int64_t(k1.time) - k0.time);
    if (!(d != 0.0f))
        return k0.position; // equal key times: no segment to run along
    const float s = (time - static_cast<float>(k0.time)) / d;

    // The search never returns the last key, so key i's successor is key i + 1
    // and key i + 1's predecessor is key i.
    const VectorFloat& before = keys[i >= 1 ? i - 1 : numKeys - 1].position;
    const VectorFloat& after = keys[i + 1 < numKeys - 1 ? i + 2 : 0].position;
    const VectorFloat& p0 = k0.position;
    const VectorFloat& p1 = k1.position;

    const float a0 = 1.0f - k0.tension;
    const float outNext = ((a0 * (1.0f - k0.continuity)) * (1.0f - k0.bias)) * 0.5f;
    const float outPrev = ((a0 * (1.0f + k0.continuity)) * (1.0f + k0.bias)) * 0.5f;
    const float a1 = 1.0f - k1.tension;
    const float inNext = ((a1 * (1.0f + k1.continuity)) * (1.0f - k1.bias)) * 0.5f;
    const float inPrev = ((a1 * (1.0f - k1.continuity)) * (1.0f + k1.bias)) * 0.5f;
    const float s2 = s * s;
    const float s3 = s2 * s;

    // Hermite cubic in s, with d scaling the tangents. For q0 = 0, q1 = 10, prev = -10, next = 20,
    // d = 1 and zero parameters, both tangents are 10, a and b vanish, and s = 0.5 gives 5.
    auto component = [&](float q0, float q1, float prev, float next) {
        const float t0 = outNext * (q1 - q0) + outPrev * (q0 - prev);
        const float t1 = inNext * (next - q1) + inPrev * (q1 - q0);
        const float delta = q1 - q0;
        const float a = 3.0f * delta - d * (2.0f * t0 + t1);
        const float b = -2.0f * delta + d * (t0 + t1);
        return ((q0 + s * (d * t0)) + s2 * a) + s3 * b;
    };
    return VectorFloat(component(p0.x, p1.x, before.x, after.x), component(p0.y, p1.y, before.y, after.y),
                       component(p0.z, p1.z, before.z, after.z));
}
