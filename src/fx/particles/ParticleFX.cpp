#include "particles/ParticleFX.h"

#include "maths/fpmath.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace
{

inline int32_t saturate32(int64_t v)
{
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX));
}

// fpmul of a 64-bit geometry value; equal to fpmul wherever the value fits.
inline int64_t fpmulGeometry(int64_t a, int32_t b)
{
    return fpmul(saturate32(a), b);
}

// The smallest whole pixel at or after a 16.16 position.
inline int64_t ceilPixel(int64_t v)
{
    return (v + 0xFFFF) >> 16;
}

// Each channel of the texel added to the pixel's, limited to its maximum.
inline unsigned short addSaturated(unsigned pixel, unsigned texel)
{
    unsigned r = (texel & 0xF800u) + (pixel & 0xF800u);
    unsigned g = (texel & 0x07E0u) + (pixel & 0x07E0u);
    unsigned b = (texel & 0x001Fu) + (pixel & 0x001Fu);
    if (r > 0xF800u)
        r = 0xF800u;
    if (g > 0x07E0u)
        g = 0x07E0u;
    if (b > 0x001Fu)
        b = 0x001Fu;
    return static_cast<unsigned short>(r | g | b);
}

} // namespace

ParticleFX::ParticleFX(int w, int h, int particleCount, int focalLength)
    : focal(focalLength == -1 ? static_cast<int>((int64_t(w) * 256) / 320) : focalLength), cameraZ(0),
      particles(nullptr), count(particleCount > 0 ? particleCount : 0)
{
    width = w;
    height = h;
    particles = new Particle[count]();
    // Subclasses set the view in every update; identity until then.
    view.setID();
}

ParticleFX::~ParticleFX()
{
    delete[] particles;
}

void ParticleFX::render(unsigned short* buffer, unsigned int pitch)
{
    const int32_t cx = wrapShl(width >> 1, 16);
    const int32_t cy = wrapShl(height >> 1, 16);
    for (int i = 0; i < count; ++i)
    {
        const Particle& particle = particles[i];
        if (particle.size <= 0)
            continue;
        const VectorFP p = view * particle.position;
        const int32_t z = wrapAdd(cameraZ, p.z);
        if (z <= 0x10000)
            continue;
        const int32_t r = fpdiv(0x10000, z);
        const int32_t px = fpmul(p.x, r);
        const int32_t py = fpmul(p.y, r);
        const int32_t s = fpmul(wrapShl(wrapMul(focal, particle.size), 2), r);
        Sprite sprite;
        sprite.x = wrapAdd(cx, wrapMul(px, focal));
        sprite.y = wrapAdd(cy, wrapMul(py, focal));
        sprite.w = s;
        sprite.h = s;
        sprite.sourceWidth = wrapSub(particle.textureWidth, 1);
        sprite.sourceHeight = wrapSub(particle.textureHeight, 1);
        sprite.uOffset = 0;
        sprite.vOffset = 0;
        sprite.flags = 0;
        sprite.texturePitch = particle.textureWidth;
        sprite.texture = particle.texture;
        drawSprite(buffer, width, height, static_cast<int>(pitch), &sprite);
    }
}

// The geometry is worked in 64 bits: inside the 16.16 range it gives the
// 32-bit results, and beyond it nothing can wrap onto the target. The texel
// steps come from fpdiv and its truncations (a sprite a fraction of a pixel
// wide gets a meaningless step), so texel indices are held inside the mapped
// span as well.
void ParticleFX::drawSprite(unsigned short* buffer, int width, int height, int pitch, Sprite* sprite)
{
    if (buffer == nullptr || sprite == nullptr || sprite->texture == nullptr || width <= 0 || height <= 0)
        return;
    // A sprite of no size, or of a negative one, covers no pixel.
    if (sprite->w <= 0 || sprite->h <= 0 || sprite->sourceWidth < 0 || sprite->sourceHeight < 0)
        return;

    int32_t du = fpdiv(wrapShl(sprite->sourceWidth, 16), sprite->w);
    const int32_t dv = fpdiv(wrapShl(sprite->sourceHeight, 16), sprite->h);
    int64_t w = sprite->w;
    int64_t h = sprite->h;
    const int64_t top = int64_t(sprite->y) - (h >> 1);
    const int64_t left = int64_t(sprite->x) - (w >> 1);
    int64_t uStart = 0;
    if (sprite->flags & kMirror)
    {
        du = wrapNeg(du);
        uStart = int64_t(sprite->sourceWidth) << 16;
    }

    // Clipping advances the texture mapping by the clipped amount.
    int64_t skipX = 0;
    int64_t skipY = 0;
    int64_t vStart = 0;
    if (top < 0)
    {
        skipY = -top;
        vStart = fpmulGeometry(-top, dv);
    }
    if (left < 0)
    {
        skipX = -left;
        uStart += fpmulGeometry(-left, du);
    }
    const int64_t targetHeight = int64_t(height) << 16;
    const int64_t targetWidth = int64_t(width) << 16;
    if (top + h > targetHeight - 0x10000)
        h = targetHeight - top;
    if (left + w > targetWidth - 0x10000)
        w = targetWidth - left;
    if (skipY >= h || skipX >= w || top + h < 0 || left + w < 0)
        return;

    const int64_t xStart = ceilPixel(left + skipX);
    const int64_t xEnd = std::min<int64_t>(width, ceilPixel(left + w));
    const int64_t yStart = ceilPixel(top + skipY);
    const int64_t yEnd = std::min<int64_t>(height, ceilPixel(top + h));
    if (xEnd <= xStart || yEnd <= yStart || xStart < 0 || yStart < 0)
        return;

    // Sub-pixel prestep to the first pixel centre's grid position.
    int64_t v = vStart + fpmul(static_cast<int32_t>((yStart << 16) - (top + skipY)), dv);
    const int64_t u = uStart + fpmul(static_cast<int32_t>((xStart << 16) - (left + skipX)), du);

    // When the row's first and last texel lie inside the span, every texel
    // between does; only rows beyond it need the per-texel limit.
    const int64_t columns = xEnd - xStart;
    const int64_t uLast = u + (columns - 1) * du;
    const int64_t uLimit = (int64_t(sprite->sourceWidth) + 1) << 16;
    const bool uInside = std::min(u, uLast) >= 0 && std::max(u, uLast) < uLimit;

    const unsigned short* texels = sprite->texture;
    const int64_t texturePitch = sprite->texturePitch;
    const int64_t uOffset = sprite->uOffset;
    for (int64_t y = yStart; y < yEnd; ++y)
    {
        const int64_t row = std::min<int64_t>(std::max<int64_t>(v >> 16, 0), sprite->sourceHeight) + sprite->vOffset;
        const unsigned short* source = texels + row * texturePitch + uOffset;
        unsigned short* target = buffer + static_cast<ptrdiff_t>(y) * pitch + xStart;
        int64_t uu = u;
        if (uInside)
        {
            for (int64_t x = 0; x < columns; ++x, uu += du)
                target[x] = addSaturated(target[x], source[uu >> 16]);
        }
        else
        {
            for (int64_t x = 0; x < columns; ++x, uu += du)
            {
                const int64_t column = std::min<int64_t>(std::max<int64_t>(uu >> 16, 0), sprite->sourceWidth);
                target[x] = addSaturated(target[x], source[column]);
            }
        }
        v += dv;
    }
}
