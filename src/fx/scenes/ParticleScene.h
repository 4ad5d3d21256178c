// A camera flight along key splines: the camera follows one spline and looks
// at a point on another, a spark emitter follows a third, over a textured
// floor and ceiling with the turning product name in the middle. The splines
// are shared by every scene (start-up allocates them), so the last scene
// constructed decides the flight of all.
#pragma once

#include "effects/FXInterface.h"

class ParticleEmitter;
class ParticleFun;
class TCBSpline;
class TexturedPlane;

class ParticleScene : public FXInterface
{
public:
    static constexpr int kKeys = 1000;

    // gridShift is the plane's cell size (log2). Rekeys the shared splines
    // from rand.
    ParticleScene(int width, int height, int gridShift);
    ~ParticleScene() override;

    // Moves the camera and the emitter along the flight (0.15 time units per
    // step unit; back to 0 after the last key), then the effects.
    void update(float step) override;
    // The floor and ceiling, then the sparks and the text added on top.
    void render(unsigned short* buffer, unsigned int pitch) override;

    // The shared splines, allocated before main and never released.
    static TCBSpline* cameraPosTrack();
    static TCBSpline* cameraTargetTrack();
    static TCBSpline* emitterTrack();
    static TCBSpline* cameraRollTrack(); // keyed, never consulted

    float flightTime; // on the keys' time axis, 0 to 19980
    ParticleEmitter* emitter;
    ParticleFun* text;
    TexturedPlane* plane;

private:
    ParticleScene(const ParticleScene&) = delete;
    ParticleScene& operator=(const ParticleScene&) = delete;
};
