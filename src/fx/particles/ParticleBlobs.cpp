/*
 * Animates a fixed grid of sprites by changing their sizes, not their positions. The constructor
 * builds the textures and the grid; each update then moves three blobs, rebuilds the rotation and
 * turns each particle's nearness to the blobs into a size. render clears the target, lets the base
 * class add the sprites and filters the result. The blob positions are file-level state, so all
 * instances share them.
 */
#include "particles/ParticleBlobs.h"

#include "filters/Filter.h"
#include "maths/fpmath.h"
#include "particles/TintedFlares.h"
#include "system/System.h"
#include "textures/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

ParticleBlobs::Blob blobField[ParticleBlobs::kBlobs] = {
    {0, 0, 0, 0x2000},
    {0, 0, 0, 0x2000},
    {0, 0, 0, 0x2000},
};

constexpr int kLattice = 8;
constexpr int kParticles = kLattice * kLattice * kLattice;

// The float whose bits are 0x46FFEC36: just under 0.5 squared distance.
constexpr float kFieldReach = 32758.10546875f;

inline int32_t fixedFrom(double scaled)
{
    return scaledToFixed(scaled * 65536.0);
}

} // namespace

const ParticleBlobs::Blob* ParticleBlobs::blobs()
{
    return blobField;
}

// The focal length of -1 makes the base class derive it from the width: 640 pixels give 512.
ParticleBlobs::ParticleBlobs(int w, int h) : ParticleFX(w, h, kParticles, -1), flares(nullptr), workBuffer(nullptr)
{
    cameraZ = 0x1E0000;
    // The product is formed in size_t so that large dimensions do not overflow an int. Without a
    // drawable area the array is empty, which delete[] still accepts.
    workBuffer = new unsigned short[w > 0 && h > 0 ? size_t(w) * size_t(h) : 0];

    const int texels = kFlareSize * kFlareSize;
    unsigned char* image = new unsigned char[texels * 3];
    Texture::createFlareTexture(image, 224, 191, 64, 4.0f, kFlareSize);
    flares = new unsigned short[3 * texels];
    makeTintedFlares(flares, image, texels);
    delete[] image;

    for (int iz = 0; iz < kLattice; ++iz)
        for (int iy = 0; iy < kLattice; ++iy)
            for (int ix = 0; ix < kLattice; ++ix)
            {
                // All three axes run from -7 to 7 in steps of 2, which centres the lattice on the
                // origin it turns about.
                Particle& p = particles[64 * iz + 8 * iy + ix];
                p.position.x = (2 * ix - 7) * 65536;
                p.position.y = static_cast<int>((static_cast<float>(iy) - 3.5) * 2 * 65536.0);
                p.position.z = static_cast<int>((static_cast<float>(iz) - 3.5) * 2 * 65536.0);
                p.textureWidth = kFlareSize;
                p.textureHeight = kFlareSize;
            }
    // One rand per particle in index order.
    for (int n = 0; n < kParticles; ++n)
        particles[n].texture = flares + (std::rand() % 3) * texels;
}

ParticleBlobs::~ParticleBlobs()
{
    delete[] flares;
    delete[] workBuffer;
}

void ParticleBlobs::update(float)
{
    const float a = static_cast<float>(static_cast<float>(KwGetTickCount()) * 0.001 * 0.5);
    const double b = a;

    // No amplitude exceeds 6, so the blobs stay within the lattice's extent.
    blobField[0].x = fixedFrom(std::sin(4 * b) * 4);
    blobField[0].y = fixedFrom(std::cos(4 * b) * 4);
    blobField[0].z = fixedFrom(std::sin(4 * b) * 4);
    blobField[1].x = fixedFrom(std::cos(-2 * b) * 4);
    blobField[1].y = fixedFrom(std::sin(2 * b) * 4);
    blobField[1].z = fixedFrom(std::cos(2 * b) * 4);
    blobField[2].x = fixedFrom(std::cos(-3 * b) * 6);
    blobField[2].y = fixedFrom(std::cos(3 * b) * 3);
    blobField[2].z = fixedFrom(std::sin(3 * b) * 5);

    MatrixFP rz, rx, ry;
    rz.setRotZ(static_cast<float>(b * 0.5));
    rx.setRotX(static_cast<float>(b * 0.75));
    ry.setRotY(a);
    // render computes view * position, so the Y turn applies first, then X, then Z.
    view = rz * (rx * ry);

    for (int n = 0; n < count; ++n)
    {
        Particle& p = particles[n];
        int32_t g = 0x8000;
        for (const Blob& blob : blobField)
        {
            // Distances use the unrotated positions, so the blobs turn along with the lattice. The
            // scale of 0.125 puts the reach near 5.7 units; beyond it the squared term would grow
            // again, hence the cut-off.
            const int32_t dx = fpmul(wrapSub(blob.x, p.position.x), blob.scale);
            const int32_t dy = fpmul(wrapSub(blob.y, p.position.y), blob.scale);
            const int32_t dz = fpmul(wrapSub(blob.z, p.position.z), blob.scale);
            const int32_t d = wrapAdd(wrapAdd(fpmul(dx, dx), fpmul(dy, dy)), fpmul(dz, dz));
            // (1 - 2d)^2 inside the blob's reach.
            if (static_cast<float>(d) < kFieldReach)
                g = wrapAdd(g, wrapShl(wrapAdd(wrapSub(fpmul(d, d), d), 0x4000), 2));
        }
        // Far from every blob g stays 0.5 and the fourth power gives 0x1000, a sixteenth. At a
        // blob's centre g is at least 1.5, is capped at 1.0 and gives full size.
        const int32_t m = std::min(g, 0x10000);
        p.size = fpmul(fpmul(m, m), fpmul(m, m));
    }
}

void ParticleBlobs::render(unsigned short* buffer, unsigned int pitch)
{
    if (width <= 0 || height <= 0)
        return;
    // Every pixel of the width, odd widths included.
    for (int y = 0; y < height; ++y)
        std::fill(buffer + size_t(y) * pitch, buffer + size_t(y) * pitch + width, 0);
    // The sprites are added to the pixels already there, so the clear has to come first and the
    // filter last.
    ParticleFX::render(buffer, pitch);
    Filter::stylize(buffer, workBuffer, width, height, static_cast<int>(pitch), width, 100, 70, 60, 255, 192, 100);
}
