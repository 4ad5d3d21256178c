/*
 * Turns two movable points and a roll into fixed-point rotation matrices. Both matrix methods
 * first call angles, which carries the eye and target through their own transforms and reduces the
 * line between them to a yaw and a pitch. They then multiply single-axis rotations, with opposite
 * signs and in opposite orders, so a change in one must be mirrored in the other. Nothing is
 * cached: a changed public field takes effect on the next call.
 */
#include "camera/Camera.h"

#include <cmath>

namespace
{

const double kPi = 3.14159265358979323846;

// acos of u . h / (|u| |h|) with u = (1, 0, 0); 0 for a zero h, whose angle
// is undefined (a target straight above, below or at the eye).
float angleFromX(const VectorFloat& h)
{
    const VectorFloat u(1, 0, 0);
    const float len = u.length() * h.length();
    // Written as a negated comparison so that a NaN length also returns 0.
    if (!(len > 0.0f))
        return 0.0f;
    float c = (u * h) / len;
    // Rounding can push c just past 1, where acos would return NaN.
    if (c > 1.0f)
        c = 1.0f;
    else if (c < -1.0f)
        c = -1.0f;
    return static_cast<float>(std::acos(static_cast<double>(c)));
}

} // namespace

Camera::Camera() : position{0, 0, 0}, target{0, 0, 0}, roll(0.0f)
{
    positionTransform.setID();
    targetTransform.setID();
}

Camera::Camera(VectorFP& aPosition, VectorFP& aTarget) : position(aPosition), target(aTarget), roll(0.0f)
{
    positionTransform.setID();
    targetTransform.setID();
}

void Camera::angles(float& yaw, float& pitch, float& rho, VectorFP& eye) const
{
    eye = positionTransform * position;
    const VectorFP t = targetTransform * target;
    const float dx = static_cast<float>(wrapSub(t.x, eye.x)) * (1.0f / 65536.0f);
    const float dy = static_cast<float>(wrapSub(t.y, eye.y)) * (1.0f / 65536.0f);
    const float dz = static_cast<float>(wrapSub(t.z, eye.z)) * (1.0f / 65536.0f);

    // acos yields only 0..pi, so the side comes from the sign of dx: dx = 1, dz = 0 gives pi/2,
    // negated to -pi/2.
    yaw = angleFromX(VectorFloat(dz, dx, 0));
    if (dx > 0)
        yaw = -yaw;
    // r is the horizontal distance, found by turning the offset by the yaw: dx = 3, dz = 4 gives 3
    // * 0.6 + 4 * 0.8 = 5.
    const float r = dx * static_cast<float>(std::sin(static_cast<double>(-yaw))) +
                    dz * static_cast<float>(std::cos(static_cast<double>(-yaw)));
    pitch = angleFromX(VectorFloat(r, dy, 0));
    if (dy > 0)
        pitch = -pitch;
    rho = static_cast<float>(static_cast<double>(roll / 180.0f) * -kPi);
}

MatrixFP Camera::getMatrix()
{
    float yaw, pitch, rho;
    VectorFP eye;
    angles(yaw, pitch, rho, eye);
    MatrixFP ry, rx, rz, s;
    ry.setRotY(yaw);
    rx.setRotX(-pitch);
    rz.setRotZ(rho);
    s.setSubtract(eye);
    // The rightmost factor acts first: the eye must reach the origin before the turns, which pivot
    // there, and roll comes last.
    MatrixFP m = ry * s;
    m = rx * m;
    m = rz * m;
    return m;
}

MatrixFP Camera::getMatrixInverse()
{
    float yaw, pitch, rho;
    VectorFP eye;
    angles(yaw, pitch, rho, eye);
    MatrixFP rx, ry, rz;
    rx.setRotX(pitch);
    ry.setRotY(-yaw);
    rz.setRotZ(-rho);
    MatrixFP m = rx * rz;
    m = ry * m;
    return m;
}
