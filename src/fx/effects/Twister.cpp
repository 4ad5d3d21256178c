/*
 * Draws a twisted four-sided bar lying along the screen's x axis, one pixel column at a time.
 * update advances a phase and a texture offset held at file level, so every instance that calls it
 * moves the animation of all. render derives a starting angle from the phase, places the bar's
 * corners for each column, fills the faces turned to the viewer through a one-column depth buffer,
 * and then changes the angle for the next column.
 */
#include "effects/Twister.h"

#include "maths/Vector.h"
#include "maths/fpmath.h"
#include "textures/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Shared by every twister.
static float phi = 0.0f;
static int heightFieldOffset = 0; // 16.16 texture rows

namespace
{

constexpr double kPi = 3.14159265358979323846;

// A long edge of the bar where it crosses the current column. Two neighbouring corners bound one
// face.
struct Corner
{
    int32_t offset; // from the axis across the screen, 16.16
    int32_t depth;  // 16.16
    int32_t u;      // texture column, 16.16
};

// sin or cos of a table index with 8 fraction bits, interpolated with the
// weights 255 - f and f.
inline int32_t interpolate(const int* table, uint32_t index)
{
    // The masks wrap entry 1023 round to entry 0, and a negative angle cast to unsigned still
    // lands on the right entry. The weights add up to 255, so results are slightly short: 65536
    // comes back as 65280.
    const uint32_t i = (index >> 8) & 1023u;
    const int32_t f = static_cast<int32_t>(index & 0xFFu);
    return ((255 - f) * table[i] + f * table[(i + 1) & 1023u]) >> 8;
}

} // namespace

float Twister::getPhi()
{
    return phi;
}

int Twister::getHeightFieldOffset()
{
    return heightFieldOffset;
}

// Affects every twister, since the phase and offset are shared.
void Twister::resetAnimation()
{
    phi = 0.0f;
    heightFieldOffset = 0;
}

// A c of -1 puts the axis on the middle row, so h = 200 gives 100. The depth buffer needs just one
// entry per row because render reuses it for each column.
Twister::Twister(int w, int h, int c)
    : centre(c == -1 ? h >> 1 : c),
      texture(new unsigned short[kTextureSize * kTextureSize]),
      depthBuffer(new int[h > 0 ? h : 1])
{
    width = w;
    height = h;

    const int pixels = kTextureSize * kTextureSize;
    unsigned char* image = new unsigned char[pixels * 3];
    Texture::createPlasmaTexture(image, kTextureSize, 5, 192, 140, 63);
    for (int i = 0; i < pixels; ++i)
    {
        unsigned char* p = image + i * 3;
        // The sum is formed in int and capped, so 200 + 62 stays at 255 rather than wrapping to 6.
        // Blue is raised most, which tints the plasma.
        p[0] = static_cast<unsigned char>(p[0] + 62 > 255 ? 255 : p[0] + 62);
        p[1] = static_cast<unsigned char>(p[1] + 62 > 255 ? 255 : p[1] + 62);
        p[2] = static_cast<unsigned char>(p[2] + 128 > 255 ? 255 : p[2] + 128);
    }
    Texture::convert24to16(texture, image, pixels, 1);
    delete[] image;

    for (int i = 0; i < 1024; ++i)
    {
        const float angle = static_cast<float>(i) * (1.0f / 512.0f) * 3.1415927f;
        // The 1024 entries cover one turn, so entry 256 is a quarter turn and holds 65536 here.
        sinTable[i] = static_cast<int>(static_cast<float>(std::sin(static_cast<double>(angle))) * 65536.0f);
        cosTable[i] = static_cast<int>(static_cast<float>(std::cos(static_cast<double>(angle))) * 65536.0f);
    }
}

Twister::~Twister()
{
    delete[] depthBuffer;
    delete[] texture;
}

void Twister::update(float step)
{
    // A step of 2 adds 0.02 radians to the phase and two whole rows to the offset, which may wrap.
    phi += step * 0.01f;
    heightFieldOffset = wrapAdd(heightFieldOffset, scaledToFixed(static_cast<double>(step) * 65536.0));
}

void Twister::render(unsigned short* buffer, unsigned int pitch)
{
    if (width < 1 || height < 1)
        return;
    // Two pixels at a time, so an odd width keeps its last column.
    const size_t clearBytes = static_cast<size_t>(width >> 1) * 4;
    for (int y = 0; y < height; ++y)
        std::memset(buffer + static_cast<size_t>(y) * pitch, 0, clearBytes);

    // Ranges over -256..256, so the bar winds one way, straightens and winds the other way as the
    // phase grows.
    const int32_t twist = scaledToFixed(static_cast<float>(std::sin(static_cast<double>(phi * 4.0f))) * 256.0);
    // Angles are table indices with 8 fraction bits: 1024 x 256 per turn.
    int32_t angle = scaledToFixed(std::sin(static_cast<double>(phi)) / kPi * 512.0 * 256.0);
    const int64_t scale64 = static_cast<int64_t>(height) * 65536 / 200; // 200 units to the height
    const int32_t scale = scale64 > INT32_MAX ? INT32_MAX : static_cast<int32_t>(scale64);
    int32_t modulation = wrapShl(wrapAdd(angle >> 6, 4), 8);
    const int32_t hOff = heightFieldOffset >> 16;

    for (int x = 0; x < width; ++x)
    {
        Corner corners[5];
        for (int k = 0; k < 4; ++k)
        {
            // After the multiplication by 4, 0x10000 of angle is a full turn, so 0x4000 sets the
            // corners 90 degrees apart.
            const uint32_t index = static_cast<uint32_t>(wrapAdd(angle, k * 0x4000)) * 4u;
            corners[k].offset = -interpolate(sinTable, index) * 64;
            // A larger depth is nearer to the viewer; the shading and the depth test below both
            // rely on this.
            corners[k].depth = -interpolate(cosTable, index) * 64;
            corners[k].u = k * 0x80;
        }
        corners[4] = corners[0];
        // Each face takes 128 texture columns. The closing corner needs 0x200, not the 0 copied
        // from the first, or the last face would run backwards from 0x180.
        corners[4].u = 0x200;

        for (int y = 0; y < height; ++y)
            depthBuffer[y] = kFarthest;

        // Two texture rows per screen column, repeating every 128 columns: x = 200 with no offset
        // gives 400 & 255 = 144.
        const unsigned short* texRow =
            texture + (((static_cast<uint32_t>(x) + static_cast<uint32_t>(hOff)) * 2u) & 0xFFu) * kTextureSize;
        unsigned short* column = buffer + x;

        for (int k = 0; k < 4; ++k)
        {
            const Corner& a = corners[k];
            const Corner& b = corners[k + 1];
            // Faces turned away shrink on the screen and are skipped.
            if (b.offset - a.offset <= 0)
                continue;
            // At a height of 400 the scale is 2.0, so an offset of 50.0 lands 100 rows below the
            // centre.
            const int64_t y0 = static_cast<int64_t>(fpmul(a.offset, scale) >> 16) + centre;
            const int64_t y1 = static_cast<int64_t>(fpmul(b.offset, scale) >> 16) + centre;
            // Keeps two fraction bits, so the depth walked down the face is four times the
            // corner's, about -255..255 in whole units.
            const int64_t z = a.depth >> 14;
            int64_t dz = 0;
            int64_t du = 0;
            // A face less than a row high keeps zero steps, avoiding a division by zero, and is
            // dropped by the empty-span test below.
            if (y1 != y0)
            {
                dz = (((b.depth >> 14) - z) * 65536) / (y1 - y0);
                du = (static_cast<int64_t>(b.u - a.u) * 65536) / (y1 - y0);
            }
            int64_t zStart = z * 65536;
            int64_t uStart = static_cast<int64_t>(a.u) * 65536;
            int64_t yStart = y0;
            // Clipped at the top: start as far into the face as row 0 lies.
            if (y0 < 0)
            {
                // With y0 = -10, depth and texture column advance ten steps, so clipping does not
                // shift the texture.
                zStart += dz * -y0;
                uStart += du * -y0;
                yStart = 0;
            }
            const int64_t yEnd = y1 < height ? y1 : height;
            if (yStart >= yEnd)
                continue;

            uint32_t zAcc = static_cast<uint32_t>(zStart);
            uint32_t uAcc = static_cast<uint32_t>(uStart);
            const uint32_t zStep = static_cast<uint32_t>(dz);
            const uint32_t uStep = static_cast<uint32_t>(du);
            for (int y = static_cast<int>(yStart); y < static_cast<int>(yEnd); ++y, zAcc += zStep, uAcc += uStep)
            {
                const int32_t depth = wrap32(zAcc);
                // On equal depth the face drawn first keeps the pixel.
                if (depthBuffer[y] >= depth)
                    continue;
                // A depth of 96 gives l = 128 and light 128, half the texel's brightness; the
                // nearest parts approach 512, double it. Anything at -32 or farther is black.
                const int l = std::clamp((depth >> 16) + 32, 0, 256);
                const int light = (l * l) >> 7; // 0..512
                const int t = texRow[(uAcc >> 16) & 0xFFu];
                // Light above 256 can exceed a channel's range, and without the clamp it would
                // spill into the neighbouring bits of the packed pixel.
                const int red = std::clamp((light * (t >> 11)) >> 8, 0, 31);
                const int green = std::clamp((light * ((t >> 5) & 63)) >> 8, 0, 63);
                const int blue = std::clamp((light * (t & 31)) >> 8, 0, 31);
                column[static_cast<size_t>(y) * pitch] = static_cast<unsigned short>((red << 11) + (green << 5) + blue);
                depthBuffer[y] = depth;
            }
        }

        // The twist between neighbouring columns swings along the bar.
        const int32_t wave = (255 * sinTable[(modulation >> 8) & 1023]) >> 8;
        // The change is at most about 510 of 65536 per column, close to 2.8 degrees. The new angle
        // carries over, so the twist adds up from left to right.
        angle = wrapAdd(angle, (-(wave * twist)) >> 15);
        // Four table entries per column, so the swing repeats every 256 columns.
        modulation = wrapAdd(modulation, 0x400);
    }
}
