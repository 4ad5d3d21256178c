/*
 * Flies a camera through three effects along splines that the constructor fills from rand. In
 * update the camera is built from the position and target tracks, the flight time advances, and
 * the camera matrix is then combined with the views of the emitter and the text, while the plane
 * takes the inverse matrix, eye and target. The scene owns the three effects but not the splines,
 * which all scenes share.
 */
#include "scenes/ParticleScene.h"

#include "camera/Camera.h"
#include "effects/TexturedPlane.h"
#include "maths/TCBSpline.h"
#include "particles/ParticleEmitter.h"
#include "particles/ParticleFun.h"
#include "scenes/FlightKeys.h"

#include <cstdlib>

namespace
{

// The key counter of the constructor, shared like the splines.
int Time = 0;

// Allocated before main in this order and never released: the program keeps
// them for good.
TCBSpline* cameraPosTrackSpline = new TCBSpline(ParticleScene::kKeys);
TCBSpline* cameraTargetTrackSpline = new TCBSpline(ParticleScene::kKeys);
TCBSpline* emitterTrackSpline = new TCBSpline(ParticleScene::kKeys);
TCBSpline* cameraRollTrackSpline = new TCBSpline(ParticleScene::kKeys);

void store(TCBSpline* spline, int index, TCBKey key)
{
    spline->setKey(index, key.position, key.time, key.tension, key.continuity, key.bias);
}

} // namespace

TCBSpline* ParticleScene::cameraPosTrack()
{
    return cameraPosTrackSpline;
}

TCBSpline* ParticleScene::cameraTargetTrack()
{
    return cameraTargetTrackSpline;
}

TCBSpline* ParticleScene::emitterTrack()
{
    return emitterTrackSpline;
}

TCBSpline* ParticleScene::cameraRollTrack()
{
    return cameraRollTrackSpline;
}

ParticleScene::ParticleScene(int w, int h, int gridShift)
    : flightTime(0.0f), emitter(nullptr), text(nullptr), plane(nullptr)
{
    width = w;
    height = h;
    emitter = new ParticleEmitter(w, h, 192, 1, 1000);
    emitter->cameraZ = 0;
    text = new ParticleFun(w, h, 192);
    plane = new TexturedPlane(w, h, gridShift);

    // The order of the draws fixes the flight for a given rand seed: camera position, emitter,
    // three target offsets, then roll.
    for (Time = 0; Time < kKeys; ++Time)
    {
        store(cameraPosTrackSpline, Time, genPosKey(Time));
        // A second draw: the emitter's key, with the camera's target near it.
        TCBKey k = genPosKey(Time);
        store(emitterTrackSpline, Time, k);
        const int r1 = std::rand();
        const int r2 = std::rand();
        const int r3 = std::rand();
        // Each offset is -7 to +8. Only the position changes, so the target key keeps the emitter
        // key's time and tension and the camera looks near the sparks.
        k.position = VectorFloat((static_cast<float>(r1 & 15) - 7.0f) + k.position.x,
                                 (static_cast<float>(r2 & 15) - 7.0f) + k.position.y,
                                 (static_cast<float>(r3 & 15) - 7.0f) + k.position.z);
        store(cameraTargetTrackSpline, Time, k);
        store(cameraRollTrackSpline, Time, genRollKey(Time));
    }
    flightTime = 0.0f;
}

ParticleScene::~ParticleScene()
{
    delete plane;
    delete emitter;
    delete text;
}

void ParticleScene::update(float step)
{
    // The camera is sampled before the time advances and the emitter after it, so the emitter runs
    // one step ahead on the shared time axis.
    VectorFP eye = cameraPosTrackSpline->getPos(flightTime).convertToFixedPoint();
    VectorFP target = cameraTargetTrackSpline->getPos(flightTime).convertToFixedPoint();
    Camera camera(eye, target);

    // The flight restarts after the last key's time (at that time itself the
    // last key is still shown).
    flightTime += step * 0.15f;
    const TCBSpline* track = cameraPosTrackSpline;
    // The last of 1000 keys has time 20 * 999 = 19980. A track with fewer keys falls back to index
    // 0, which keeps the lookup off the missing entries.
    const int lastTime = track->keys[track->numKeys >= kKeys ? kKeys - 1 : 0].time;
    if (flightTime > static_cast<float>(lastTime))
        flightTime = 0.0f;

    if (emitter->emitterCount > 0)
        emitter->emitters[0].position = emitterTrackSpline->getPos(flightTime).convertToFixedPoint();
    emitter->update(step);
    const MatrixFP m = camera.getMatrix();
    // The camera goes in after the effect's own update; text->update overwrites its view, so
    // multiplying earlier would lose the camera.
    emitter->view = m * emitter->view;
    text->update(step);
    text->view = m * text->view;

    plane->view = camera.getMatrixInverse();
    plane->eye = camera.position;
    plane->light = camera.target;
    plane->update(step);
}

void ParticleScene::render(unsigned short* buffer, unsigned int pitch)
{
    plane->render(buffer, pitch);
    emitter->render(buffer, pitch);
    text->render(buffer, pitch);
}
