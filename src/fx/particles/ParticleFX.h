// The base of the particle effects: particles in 16.16 world coordinates,
// projected through a view matrix and a perspective divide and drawn as
// textured square sprites added onto the RGB565 target, channel by channel
// with saturation. Black texels leave the target unchanged, so sprite
// textures need no transparency. Subclasses fill the particles and set `view`
// and the sizes in `update`, which runs before the first `render`.
#pragma once

#include "effects/FXInterface.h"
#include "maths/Matrix.h"
#include "maths/Vector.h"

struct Particle
{
    VectorFP position;  // world position, 16.16
    VectorFP velocity;  // per-update displacement, 16.16
    int size;           // sprite size factor, 16.16; not drawn at 0 or below
    int decay;          // shrink rate, 16.16
    unsigned short* texture; // RGB565 sprite, row by row
    int textureWidth;   // texels per row, also the row pitch
    int textureHeight;
};

class ParticleFX : public FXInterface
{
public:
    // A request to drawSprite; positions and sizes in 16.16 pixels.
    struct Sprite
    {
        int x, y;                       // centre
        int w, h;                       // size
        int sourceWidth, sourceHeight;  // texel span mapped across the sprite
        int uOffset, vOffset;           // texel offset of the mapped area
        int flags;                      // kMirror
        int texturePitch;               // texels per texture row
        unsigned short* texture;
    };
    static constexpr int kMirror = 1;

    // focal -1 takes width * 256 / 320 (256 for a 320-pixel-wide target). The
    // particles start zeroed (size 0: not drawn).
    ParticleFX(int width, int height, int count, int focal);
    ~ParticleFX() override;

    // Draws every particle in front of z = 1.0 whose size is positive.
    void render(unsigned short* buffer, unsigned int pitch) override;

    // Scales texels 0..sourceWidth x 0..sourceHeight (plus the offsets) of the
    // texture onto the sprite's rectangle with sub-pixel placement, clipped to
    // width x height, and adds them with per-channel saturation. The texels
    // read never leave that span, whatever the size.
    static void drawSprite(unsigned short* buffer, int width, int height, int pitch, Sprite* sprite);

    int focal;        // pixels per unit at distance 1
    int cameraZ;      // 16.16, added to each view-space z
    Particle* particles;
    int count;
    MatrixFP view;

private:
    ParticleFX(const ParticleFX&) = delete;
    ParticleFX& operator=(const ParticleFX&) = delete;
};
