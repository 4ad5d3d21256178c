/*
 * Sprays sparks from a set of emitters and lets them drift and shrink. The constructor builds the
 * spark and star textures; update copies the first emitter into slot 0, writes new sparks into a
 * ring of slots, and then advances the whole ring. Drawing is left to the base class, which skips
 * particles whose size is not positive, so a spent spark needs no removal.
 */
#include "particles/ParticleEmitter.h"

#include "maths/fpmath.h"
#include "particles/TintedFlares.h"
#include "textures/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

// Four rays through the star's centre: both diagonals, column 31 and row 32,
// fading as (1 - |i| / 32)^2 from the middle.
void drawRays(unsigned char* image)
{
    const int size = ParticleEmitter::kStarSize;
    const float h = static_cast<float>(std::sqrt(2048.0));
    for (int i = -32; i < 32; ++i)
    {
        const int k = i + 32;
        // h is the distance from the centre to a corner, so m is 1 - |i| / 32. At i = 16 it is
        // 0.5, o is 0.25, and red gains 63.
        const float m = static_cast<float>(static_cast<double>(h) - std::sqrt(static_cast<double>(2 * i * i))) / h;
        const float o = static_cast<float>(std::pow(static_cast<double>(m), 2.0));
        const int add[3] = {static_cast<int>(o * 255.0), static_cast<int>(o * 191.0), static_cast<int>(o * 64.0)};
        // At k = 32 the four entries name just two pixels, each twice, so the limit of 255 below
        // is needed to keep the bytes from wrapping.
        const int pixels[4][2] = {{k, k}, {size - 1 - k, k}, {31, k}, {k, 32}};
        for (const auto& p : pixels)
        {
            unsigned char* rgb = image + (p[1] * size + p[0]) * 3;
            for (int c = 0; c < 3; ++c)
                rgb[c] = static_cast<unsigned char>(std::min(255, rgb[c] + add[c]));
        }
    }
}

// A random component of -0.5 to just under 0.5 from the low byte of rand.
inline int32_t randomHalf()
{
    // The low byte lands in bits 8 to 15, so the values are 1/256 apart and end at 0x7F00.
    // Shifting as unsigned avoids signed overflow.
    return static_cast<int32_t>((static_cast<unsigned>(std::rand()) << 8) & 0xFFFFu) - 0x8000;
}

} // namespace

ParticleEmitter::ParticleEmitter(int w, int h, int focalLength, int emitterNumber, int sparkNumber)
    : ParticleFX(w, h, std::max(emitterNumber, 0) + std::max(sparkNumber, 0), focalLength),
      emitterCount(std::max(emitterNumber, 0)), emitters(nullptr), nextParticle(0),
      sparkCount(std::max(sparkNumber, 0)), sparks(nullptr), star(nullptr)
{
    // The base class skips depths of 1.0 or less, so the view has to supply the distance.
    cameraZ = 0;

    const int sparkTexels = kSparkSize * kSparkSize;
    unsigned char* image = new unsigned char[sparkTexels * 3];
    Texture::createFlareTexture(image, 224, 191, 64, 4.0f, kSparkSize);
    sparks = new unsigned short[3 * sparkTexels];
    makeTintedFlares(sparks, image, sparkTexels);
    delete[] image;

    const int starTexels = kStarSize * kStarSize;
    image = new unsigned char[starTexels * 3];
    Texture::createFlareTexture(image, 224, 191, 64, 4.0f, kStarSize);
    // The rays go in before the blur so that it softens them together with the flare.
    drawRays(image);
    Texture::blur24(image, kStarSize, kStarSize, 2);
    star = new unsigned short[starTexels];
    Texture::convert24to16(star, image, starTexels, 0);
    delete[] image;

    emitters = new Particle[emitterCount]();
    for (int i = 0; i < emitterCount; ++i)
    {
        emitters[i].size = 0x40000;
        emitters[i].texture = star;
        emitters[i].textureWidth = kStarSize;
        emitters[i].textureHeight = kStarSize;
    }
    // Gives unused slots a valid texture; a spawned spark later picks one of the three tints.
    for (int i = 0; i < count; ++i)
        particles[i].texture = sparks;
    nextParticle = emitterCount;
}

ParticleEmitter::~ParticleEmitter()
{
    delete[] sparks;
    delete[] star;
    delete[] emitters;
}

void ParticleEmitter::update(float step)
{
    // a is twice the step and v half of it, so at a step of 1.0 each velocity component lies
    // between -0.25 and 0.25.
    const int32_t a = wrapShl(scaledToFixed(static_cast<double>(step) * 65536.0), 1);
    const int32_t v = fpmul(a, 0x4000);
    // This discards any earlier view, so a camera must be set between update and render.
    view.setID();

    // Without emitters there is nothing to show or spawn from, and without
    // spark slots nowhere to spawn: the sparks only move and shrink.
    if (emitterCount > 0)
        particles[0] = emitters[0];
    for (int e = 0; sparkCount > 0 && e < emitterCount; ++e)
        for (int n = 0; n < kSparksPerUpdate; ++n)
        {
            // The ring overwrites its oldest spark. At a step of 1.0 one emitter needs 320 slots,
            // 10 for each of 32 updates, for sparks to fade out before reuse.
            Particle& p = particles[nextParticle];
            p.position = emitters[e].position;
            p.decay = 0x100;
            p.size = 0x10000;
            const int32_t r1 = randomHalf();
            const int32_t r2 = randomHalf();
            const int32_t r3 = randomHalf();
            p.velocity = VectorFP{fpmul(r1, v), wrapNeg(fpmul(r2, v)), fpmul(r3, v)};
            p.textureWidth = kSparkSize;
            p.textureHeight = kSparkSize;
            p.texture = sparks + (std::rand() % 3) * kSparkSize * kSparkSize;
            // The ring wraps to its first slot, never into the emitters'.
            if (++nextParticle == emitterCount + sparkCount)
                nextParticle = emitterCount;
        }

    // New sparks are advanced in the same update, so at a step of 1.0 they are first drawn at size
    // 0xF800.
    for (int i = emitterCount; i < emitterCount + sparkCount; ++i)
    {
        Particle& p = particles[i];
        p.position = p.position + p.velocity;
        // A size below decay, including a negative one left by a large step, snaps to 0. Otherwise
        // a step of 1.0 takes off 0x800.
        if (p.size < p.decay)
            p.size = 0;
        else
            p.size = wrapSub(p.size, fpmul(p.decay, wrapShl(a, 2)));
    }
}

void ParticleEmitter::render(unsigned short* buffer, unsigned int pitch)
{
    // The target is not cleared here, so the sprites add to whatever it holds.
    ParticleFX::render(buffer, pitch);
}
