/*
 * Fills and multiplies 4 by 4 matrices in float and in 16.16 fixed point. The basic setters start
 * from setIdentity and overwrite what differs, so each leaves a complete matrix whatever was there
 * before. Rotations get sine and cosine from a helper for their precision and the layout from
 * templates that both share. Fixed-point sums go through wrapping helpers.
 */
#include "maths/Matrix.h"

#include "maths/fpmath.h"

#include <cmath>

namespace
{

template <typename T> void setIdentity(T* m, T one)
{
    // Every fifth element lies on the diagonal. Passing 0 as one clears the whole matrix, which
    // the setScale methods rely on.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? one : T(0);
}

// c, s and -s of a rotation as the float forms take them.
void floatTrig(float a, float& c, float& s, float& ns)
{
    c = static_cast<float>(std::cos(static_cast<double>(a)));
    s = static_cast<float>(std::sin(static_cast<double>(a)));
    ns = -s;
}

void fixedTrig(float a, int32_t& c, int32_t& s, int32_t& ns)
{
    const double ca = std::cos(static_cast<double>(a));
    const double sa = std::sin(static_cast<double>(a));
    c = scaledToFixed(ca * 65536.0);
    s = scaledToFixed(sa * 65536.0);
    // Converted from its own product instead of negating s, so scaledToFixed does the rounding
    // here too.
    ns = scaledToFixed(sa * -65536.0);
}

// The three rotation layouts, shared by both precisions.
template <typename T> void rotX(T* m, T one, T c, T s, T ns)
{
    setIdentity(m, one);
    m[5] = c;
    m[6] = ns;
    m[9] = s;
    m[10] = c;
}

template <typename T> void rotY(T* m, T one, T c, T s, T ns)
{
    setIdentity(m, one);
    // ns stands in the lower row here but in the upper row for X and Z, because positive angles
    // take y to z, z to x and x to y. Swapping s and ns would reverse the turn.
    m[0] = c;
    m[2] = s;
    m[8] = ns;
    m[10] = c;
}

template <typename T> void rotZ(T* m, T one, T c, T s, T ns)
{
    setIdentity(m, one);
    m[0] = c;
    m[1] = ns;
    m[4] = s;
    m[5] = c;
}

} // namespace

void MatrixFloat::setID()
{
    setIdentity(m, 1.0f);
}

void MatrixFloat::setScale(VectorFloat s)
{
    setIdentity(m, 0.0f);
    m[0] = s.x;
    m[5] = s.y;
    m[10] = s.z;
    m[15] = 1.0f;
}

void MatrixFloat::setTranslate(VectorFloat t)
{
    setID();
    m[3] = t.x;
    m[7] = t.y;
    m[11] = t.z;
}

// The inverse of setTranslate for the same vector: it moves the point t to the origin.
void MatrixFloat::setSubtract(VectorFloat t)
{
    setID();
    m[3] = -t.x;
    m[7] = -t.y;
    m[11] = -t.z;
}

void MatrixFloat::setRotX(float a)
{
    float c, s, ns;
    floatTrig(a, c, s, ns);
    rotX(m, 1.0f, c, s, ns);
}

void MatrixFloat::setRotY(float a)
{
    float c, s, ns;
    floatTrig(a, c, s, ns);
    rotY(m, 1.0f, c, s, ns);
}

void MatrixFloat::setRotZ(float a)
{
    float c, s, ns;
    floatTrig(a, c, s, ns);
    rotZ(m, 1.0f, c, s, ns);
}

MatrixFloat operator*(MatrixFloat a, MatrixFloat b)
{
    MatrixFloat r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[4 * row + k] * b.m[4 * k + col];
            r.m[4 * row + col] = sum;
        }
    return r;
}

VectorFloat operator*(MatrixFloat m, VectorFloat v)
{
    // Column 3 is added unmultiplied; row 3 is not read, so there is no perspective divide.
    const float* e = m.m;
    return VectorFloat(e[0] * v.x + e[1] * v.y + e[2] * v.z + e[3], e[4] * v.x + e[5] * v.y + e[6] * v.z + e[7],
                       e[8] * v.x + e[9] * v.y + e[10] * v.z + e[11]);
}

MatrixFP::MatrixFP(const MatrixFloat& f)
{
    for (int i = 0; i < 16; ++i)
        m[i] = floatToFixed(f.m[i]);
}

void MatrixFP::setID()
{
    setIdentity<int32_t>(m, 0x10000);
}

void MatrixFP::setScale(VectorFloat s)
{
    setScale(s.convertToFixedPoint());
}

void MatrixFP::setScale(VectorFP s)
{
    setIdentity<int32_t>(m, 0);
    m[0] = s.x;
    m[5] = s.y;
    m[10] = s.z;
    m[15] = 0x10000;
}

void MatrixFP::setTranslate(VectorFP t)
{
    setID();
    m[3] = t.x;
    m[7] = t.y;
    m[11] = t.z;
}

void MatrixFP::setSubtract(VectorFP t)
{
    setID();
    m[3] = wrapNeg(t.x);
    m[7] = wrapNeg(t.y);
    m[11] = wrapNeg(t.z);
}

void MatrixFP::stripTranslation()
{
    // Clears the bottom row along with the translation column, so only the upper 3 by 3 part
    // survives.
    m[3] = m[7] = m[11] = 0;
    m[12] = m[13] = m[14] = 0;
    m[15] = 0x10000;
}

void MatrixFP::setRotX(float a)
{
    int32_t c, s, ns;
    fixedTrig(a, c, s, ns);
    rotX<int32_t>(m, 0x10000, c, s, ns);
}

void MatrixFP::setRotY(float a)
{
    int32_t c, s, ns;
    fixedTrig(a, c, s, ns);
    rotY<int32_t>(m, 0x10000, c, s, ns);
}

void MatrixFP::setRotZ(float a)
{
    int32_t c, s, ns;
    fixedTrig(a, c, s, ns);
    rotZ<int32_t>(m, 0x10000, c, s, ns);
}

void MatrixFP::setRotXYZ(float a, float b, float c)
{
    // These start uninitialised, but each setter fills all 16 elements. With three quarter turns
    // the x axis goes to y by rz, to z by rx and back to x by ry.
    MatrixFP rx, ry, rz;
    rx.setRotX(a);
    ry.setRotY(b);
    rz.setRotZ(c);
    const MatrixFP t = ry * rx;
    *this = t * rz;
}

MatrixFP operator*(const MatrixFP& a, const MatrixFP& b)
{
    MatrixFP r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
        {
            int32_t sum = 0;
            // Each product is brought back to 16.16 before it is added, so every term is rounded
            // by itself and the result can differ slightly from a converted float product.
            for (int k = 0; k < 4; ++k)
                sum = wrapAdd(sum, fpmul(a.m[4 * row + k], b.m[4 * k + col]));
            r.m[4 * row + col] = sum;
        }
    return r;
}

VectorFP operator*(const MatrixFP& m, const VectorFP& v)
{
    const int32_t* e = m.m;
    VectorFP r;
    r.x = wrapAdd(wrapAdd(wrapAdd(fpmul(e[0], v.x), fpmul(e[1], v.y)), fpmul(e[2], v.z)), e[3]);
    r.y = wrapAdd(wrapAdd(wrapAdd(fpmul(e[4], v.x), fpmul(e[5], v.y)), fpmul(e[6], v.z)), e[7]);
    r.z = wrapAdd(wrapAdd(wrapAdd(fpmul(e[8], v.x), fpmul(e[9], v.y)), fpmul(e[10], v.z)), e[11]);
    return r;
}
