// Random keys of the particle scene's flight, one per 20 time units: points
// circling the y axis (distance 20 to 51, height -30 to +29) and roll angles.
// Each draws from rand.
#pragma once

#include "maths/TCBSpline.h"

// Key index on a circle through the scene, tension 0.9; three rand calls.
TCBKey genPosKey(int index);
// The camera target's key: the same rule as genPosKey.
TCBKey genTargetKey(int index);
// A roll angle of -180 to 179 degrees in x, tension 1.0; one rand call.
TCBKey genRollKey(int index);
