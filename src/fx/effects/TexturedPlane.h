// A textured floor and ceiling (the planes y = -50 and y = +50) seen through
// the grid: each vertex casts a ray from the eye, turned by the view, and takes
// the texture coordinates of its hit point, shaded by distance fog and a point
// light. The owner sets view, eye and light before every update.
#pragma once

#include "effects/TexturedGrid.h"
#include "maths/Matrix.h"
#include "maths/Vector.h"

class TexturedPlane : public TexturedGrid
{
public:
    // The view starts as the identity, the eye and the light at the origin.
    TexturedPlane(int width, int height, int gridShift);
    ~TexturedPlane() override;

    // Casts the vertex rays; the step is not used. A ray parallel to the
    // planes, or so nearly so that its distance is beyond the divider's range,
    // leaves its vertex black with its old texture coordinates.
    void update(float step) override;

    MatrixFP view;  // turns each vertex's view ray
    VectorFP eye;   // ray origin, 16.16
    VectorFP light; // point-light position, 16.16
};
