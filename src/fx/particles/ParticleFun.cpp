/*
 * Builds the text once as a cloud of still particles, one per set font bit, and afterwards moves
 * only the view. The constructor makes the flare through a temporary 24-bit image and points the
 * particles at it; update then rebuilds the rotation that the inherited render uses. The flare
 * belongs to this class, so the particles must not be drawn after its destructor.
 */
#include "particles/ParticleFun.h"

#include "particles/FontTable.h"
#include "textures/Texture.h"

#include <cstring>

const char* const ParticleFun::kText = "ZarvoTracker";

ParticleFun::ParticleFun(int w, int h, int focalLength)
    : ParticleFX(w, h, kParticles, focalLength), angle(0.0f), flare(nullptr)
{
    cameraZ = 0;
    const int texels = kFlareSize * kFlareSize;
    unsigned char* image = new unsigned char[texels * 3];
    Texture::createFlareTexture(image, 127, 255, 64, 4.0f, kFlareSize);
    flare = new unsigned short[texels];
    Texture::convert24to16(flare, image, texels, 0);
    delete[] image;

    for (int i = 0; i < count; ++i)
    {
        particles[i].position = VectorFP{0, 0, 0};
        // Particles beyond the last lit pixel keep size 0, so they are not drawn.
        particles[i].size = 0;
        particles[i].decay = 0;
        particles[i].texture = flare;
    }

    // Letters 4.0 units apart, pixels 0.5: x from -24.0 to 23.5, y from -2.0
    // to 1.5. Twelve letters of 64 pixels fit the particles.
    const int length = static_cast<int>(std::strlen(kText));
    // For twelve letters this is 3.5 - 24.0 = -20.5, the first letter's rightmost column; its
    // column 0 lies 3.5 further left, at -24.0.
    const int x0 = 0x38000 - (length << 17);
    int next = 0;
    for (int j = 0; j < length; ++j)
    {
        const int x = x0 + j * 0x40000;
        const unsigned char* glyph = fontTable[static_cast<unsigned char>(kText[j])];
        for (int r = 0; r < 8; ++r)
        {
            const int y = -0x20000 + r * 0x8000;
            for (int c = 0; c < 8; ++c)
            {
                if (!(glyph[r] & (0x80 >> c)) || next >= count)
                    continue;
                Particle& p = particles[next++];
                p.position = VectorFP{x - 0x38000 + c * 0x8000, y, 0};
                p.velocity = VectorFP{0, 0, 0};
                p.size = 0x8000;
                p.texture = flare;
                p.textureWidth = kFlareSize;
                p.textureHeight = kFlareSize;
            }
        }
    }
}

ParticleFun::~ParticleFun()
{
    delete[] flare;
}

void ParticleFun::update(float step)
{
    MatrixFP ry, rx;
    ry.setRotY(angle * 0.1f);
    rx.setRotX(angle * 0.075f);
    // Assigned afresh, so a camera multiplied in by the owner never accumulates across updates.
    view = ry * rx;
    angle += step * 0.25f;
}
