// The view matrix of an eye looking at a point, with a roll about the line of
// sight: camera space has the eye at the origin and the target on +z.
#pragma once

#include "maths/Matrix.h"
#include "maths/Vector.h"

class Camera
{
public:
    Camera();
    Camera(VectorFP& position, VectorFP& target);

    MatrixFP getMatrix();
    // The inverse (transpose) of the view matrix's rotation, no translation.
    MatrixFP getMatrixInverse();

    VectorFP position;
    VectorFP target;
    float roll; // degrees
    MatrixFP positionTransform;
    MatrixFP targetTransform;

private:
    // Yaw and pitch towards the target, roll in radians; the eye in world space.
    void angles(float& yaw, float& pitch, float& rho, VectorFP& eye) const;
};
