// 4 by 4 matrices, row by row (element 4r + c), acting on column vectors with
// an implicit fourth component 1; A * B applies B first. Angles in radians.
#pragma once

#include "maths/Vector.h"

#include <cstdint>

class MatrixFloat
{
public:
    float m[16];

    void setID();
    void setScale(VectorFloat s);
    void setTranslate(VectorFloat t);
    void setSubtract(VectorFloat t);
    void setRotX(float a);
    void setRotY(float a);
    void setRotZ(float a);
};

MatrixFloat operator*(MatrixFloat a, MatrixFloat b);
VectorFloat operator*(MatrixFloat m, VectorFloat v);

class MatrixFP
{
public:
    int32_t m[16];

    MatrixFP() {}
    explicit MatrixFP(const MatrixFloat& f);

    void setID();
    void setScale(VectorFloat s);
    void setScale(VectorFP s);
    void setTranslate(VectorFP t);
    void setSubtract(VectorFP t);
    void stripTranslation();
    void setRotX(float a);
    void setRotY(float a);
    void setRotZ(float a);
    // Turns about Z by c, then about X by a, then about Y by b.
    void setRotXYZ(float a, float b, float c);
};

// Sums of fpmul products; they wrap.
MatrixFP operator*(const MatrixFP& a, const MatrixFP& b);
VectorFP operator*(const MatrixFP& m, const VectorFP& v);
