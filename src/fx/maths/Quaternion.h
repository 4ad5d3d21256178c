// Quaternions (scalar part first) in float and 16.16. The matrix of a unit
// quaternion is the transpose of the rotation it describes: M * v turns v by
// the inverse rotation.
#pragma once

#include "maths/Matrix.h"

#include <cstdint>

struct QuaternionFP
{
    int32_t w;
    int32_t x;
    int32_t y;
    int32_t z;
};

class QuaternionFloat
{
public:
    float w;
    float x;
    float y;
    float z;

    QuaternionFloat() : w(1.0f), x(0.0f), y(0.0f), z(0.0f) {}
    QuaternionFloat(float aw, float ax, float ay, float az) : w(aw), x(ax), y(ay), z(az) {}

    QuaternionFP convertToFixedPoint() const;
    // The zero quaternion is left unchanged.
    void normalize();
};

QuaternionFloat operator*(QuaternionFloat q, float s);
QuaternionFloat operator+(QuaternionFloat a, QuaternionFloat b);
QuaternionFloat operator-(QuaternionFloat a, QuaternionFloat b);
QuaternionFloat operator*(QuaternionFloat a, QuaternionFloat b); // Hamilton product
MatrixFP quaternionToMatrixFP(QuaternionFloat q);

QuaternionFP operator+(const QuaternionFP& a, const QuaternionFP& b);
QuaternionFP operator-(const QuaternionFP& a, const QuaternionFP& b);
QuaternionFP operator*(const QuaternionFP& q, int32_t s);
QuaternionFP operator*(const QuaternionFP& a, const QuaternionFP& b); // Hamilton product
MatrixFP quaternionToMatrixFP(const QuaternionFP& q);
