// A closed chain of Kochanek-Bartels keys (tension, continuity, bias) with
// cubic Hermite segments between consecutive keys; the tangents wrap around.
#pragma once

#include "maths/Vector.h"

struct TCBKey
{
    int time;
    VectorFloat position;
    float tension;
    float continuity;
    float bias;
};

class TCBSpline
{
public:
    // At least one key; every key at time 0, position 0, parameters 0.
    explicit TCBSpline(int count);
    ~TCBSpline();
    TCBSpline(const TCBSpline&) = delete;
    TCBSpline& operator=(const TCBSpline&) = delete;

    // Indices outside the keys are ignored.
    void setKey(int index, VectorFloat& position, int time, float tension, float continuity, float bias);
    // The segment holding time among keys lo..hi, or -1 (after the last key,
    // before key lo, or an invalid range).
    int findKey(int time, int lo, int hi) const;
    VectorFloat getNextPos(int index) const;
    VectorFloat getLastPos(int index) const;
    VectorFloat calcTo(int index) const; // outgoing tangent
    VectorFloat calcTi(int index) const; // incoming tangent
    // (0, 0, 0) outside the keys' times; a segment of zero duration gives its
    // first key's position.
    VectorFloat getPos(float time) const;

    TCBKey* keys;
    int numKeys;
};
