// Every visual effect as the picture tool and the bench drive it: made at a
// given size, then frame after frame on a fixed clock (40 ms a frame, through
// KwGetTickCount) - update, then render. One line of kEffects per effect.
#pragma once

#include "effects/Fire.h"
#include "effects/FXAbstract.h"
#include "effects/FXInterface.h"
#include "effects/Starfield.h"
#include "effects/TexturedGrid.h"
#include "effects/TexturedPlane.h"
#include "effects/Twister.h"
#include "effects/TwisterFX.h"
#include "camera/Camera.h"
#include "particles/ParticleBlobs.h"
#include "particles/ParticleEmitter.h"
#include "particles/ParticleFun.h"
#include "scenes/ParticleScene.h"
#include "scenes/TCBSplineTest.h"
#include "system/System.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace fxcatalog {

constexpr kw_uint32 kFrameMs = 40; // the about page's repaint interval

// The clock the effects read while a catalog clock lives.
class Clock
{
public:
    explicit Clock(kw_uint32 start = 1000)
    {
        now() = start;
        KwSetTickSource([]() { return now(); });
    }
    ~Clock() { KwSetTickSource(nullptr); }
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    void advance(kw_uint32 ms) { now() += ms; }

private:
    static kw_uint32& now()
    {
        static kw_uint32 value = 0;
        return value;
    }
};

// An RGB picture, 3 bytes a pixel, rows packed.
struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;

    Picture() {}
    Picture(int w, int h) : width(w), height(h), rgb(size_t(w) * size_t(h) * 3, 0) {}
};

inline Picture from565(const unsigned short* pixels, int width, int height, int pitch)
{
    Picture out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned p = pixels[size_t(y) * size_t(pitch) + size_t(x)];
            uint8_t* o = &out.rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            o[0] = uint8_t(((p >> 11) * 255 + 15) / 31);
            o[1] = uint8_t((((p >> 5) & 63) * 255 + 31) / 63);
            o[2] = uint8_t(((p & 31) * 255 + 15) / 31);
        }
    return out;
}

// One effect and its frame buffer.
class Runner
{
public:
    virtual ~Runner() {}
    // update, then render, into the runner's buffer.
    virtual void frame() = 0;
    // The last frame drawn.
    virtual Picture picture() const = 0;
};

// A 24-bit effect; step is its update's argument for one frame.
class Runner24 : public Runner
{
public:
    Runner24(FXAbstract* e, unsigned s)
        : effect(e), updateStep(s), buffer(size_t(e->getWidth()) * size_t(e->getHeight()) * 3)
    {
    }
    void frame() override
    {
        effect->update(updateStep);
        effect->render(buffer.data());
    }
    Picture picture() const override
    {
        Picture p(effect->getWidth(), effect->getHeight());
        p.rgb = buffer;
        return p;
    }

private:
    std::unique_ptr<FXAbstract> effect;
    unsigned updateStep;
    std::vector<uint8_t> buffer;
};

// An RGB565 effect drawn into a buffer 8 pixels wider than the picture.
// `before` runs before each update (with the frame's number), `after` after
// it, where an owner would set up the effect (a plane's view, a camera).
// Effects that add onto the target (the particle text and the emitter) get
// a cleared buffer before each render.
template <typename E> class Runner565 : public Runner
{
public:
    typedef std::function<void(E&, int frame)> Hook;

    Runner565(E* e, float s, Hook beforeUpdate, Hook afterUpdate, bool clearFirst)
        : effect(e), updateStep(s), before(std::move(beforeUpdate)), after(std::move(afterUpdate)),
          clear(clearFirst), pitch(e->getWidth() + 8), buffer(size_t(pitch) * size_t(e->getHeight()), 0)
    {
    }
    void frame() override
    {
        if (before)
            before(*effect, frames);
        effect->update(updateStep);
        if (after)
            after(*effect, frames);
        if (clear)
            std::fill(buffer.begin(), buffer.end(), 0);
        effect->render(buffer.data(), unsigned(pitch));
        ++frames;
    }
    Picture picture() const override { return from565(buffer.data(), effect->getWidth(), effect->getHeight(), pitch); }

private:
    std::unique_ptr<E> effect;
    float updateStep;
    Hook before, after;
    bool clear;
    int pitch;
    std::vector<unsigned short> buffer;
    int frames = 0;
};

template <typename E>
Runner* run565(E* e, float step = 1.0f, typename Runner565<E>::Hook before = nullptr,
               typename Runner565<E>::Hook after = nullptr, bool clear = false)
{
    return new Runner565<E>(e, step, std::move(before), std::move(after), clear);
}

// A floor-and-ceiling plane flown along z, slowly turning, the light just
// below the upper plane ahead of the eye (unlit surfaces are dim, and the
// grid's additive blur takes a bias off them).
inline void flyPlane(TexturedPlane& plane, int frame)
{
    plane.view.setRotY(float(frame) * 0.004f);
    plane.eye = VectorFP{0, 0, frame * 0x40000};
    plane.light = VectorFP{0, -0x2D0000, frame * 0x40000 + 0x640000};
}

// A camera at eye looking at the origin, multiplied into a particle
// effect's view after its update, as the particle scene does.
inline void viewFrom(ParticleFX& effect, VectorFP eye)
{
    VectorFP origin{0, 0, 0};
    Camera camera(eye, origin);
    effect.view = camera.getMatrix() * effect.view;
}

// The text seen from 50 units in front, slightly from above.
inline void watchText(ParticleFun& text, int)
{
    viewFrom(text, VectorFP{0, -0x50000, -0x320000});
}

// The emitter at the origin spraying its sparks, watched from 40 units
// away, slightly from above.
inline void watchEmitter(ParticleEmitter& emitter, int)
{
    viewFrom(emitter, VectorFP{0, -0x50000, -0x280000});
}

struct Effect
{
    const char* name;
    int shotFrames; // frames before the picture
    std::function<Runner*(int width, int height)> make;
};

// The star field steps as the about page does: 40 ms in 1/2048 ms.
inline const std::vector<Effect>& effects()
{
    static const std::vector<Effect> list = {
        {"starfield", 60, [](int w, int h) { return new Runner24(new Starfield(w, h), kFrameMs << 11); }},
        {"fire", 400, [](int w, int h) { return new Runner24(new Fire(w, h), 0); }},
        {"texturedgrid", 50, [](int w, int h) { return run565(new TexturedGrid(w, h, 3)); }},
        {"texturedplane", 50, [](int w, int h) { return run565(new TexturedPlane(w, h, 3), 1.0f, flyPlane); }},
        {"twisterfx", 50, [](int w, int h) { return new Runner24(new TwisterFX(w, h), kFrameMs << 11); }},
        {"twister", 50,
         [](int w, int h) {
             Twister::resetAnimation(); // the phase is shared by all twisters
             return run565(new Twister(w, h, -1));
         }},
        {"particleblobs", 50, [](int w, int h) { return run565(new ParticleBlobs(w, h)); }},
        {"particlefun", 50, [](int w, int h) { return run565(new ParticleFun(w, h, 192), 1.0f, nullptr, nullptr, true); }},
        {"particlefun-camera", 10,
         [](int w, int h) { return run565(new ParticleFun(w, h, 192), 1.0f, nullptr, watchText, true); }},
        {"particleemitter", 8, [](int w, int h) { return run565(new ParticleEmitter(w, h, 192, 1, 1000), 1.0f, nullptr, nullptr, true); }},
        {"particleemitter-camera", 50,
         [](int w, int h) {
             return run565(new ParticleEmitter(w, h, 192, 1, 1000), 1.0f, nullptr, watchEmitter, true);
         }},
        {"tcbsplinetest", 1, [](int w, int h) { return run565(new TCBSplineTest(w, h)); }},
        {"particlescene", 200, [](int w, int h) { return run565(new ParticleScene(w, h, 3)); }},
    };
    return list;
}

} // namespace fxcatalog
