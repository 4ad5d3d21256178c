#include "particles/ParticleFX.h"

#include "support/FxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using fxtest::Frame565;

namespace
{

// A texture whose texels all differ, none black: the target after one sprite
// on black shows exactly which texel each pixel read.
struct CodedTexture
{
    int width, height;
    std::vector<unsigned short> texels;
    CodedTexture(int w, int h) : width(w), height(h), texels(size_t(w) * size_t(h))
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                texels[size_t(y) * w + x] = static_cast<unsigned short>(1 + y * 251 + x * 3);
    }
};

ParticleFX::Sprite sprite(const CodedTexture& t, int x, int y, int w, int h, int flags = 0)
{
    ParticleFX::Sprite s;
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    s.sourceWidth = t.width - 1;
    s.sourceHeight = t.height - 1;
    s.uOffset = 0;
    s.vOffset = 0;
    s.flags = flags;
    s.texturePitch = t.width;
    s.texture = const_cast<unsigned short*>(t.texels.data());
    return s;
}

void draw(Frame565& f, ParticleFX::Sprite s)
{
    ParticleFX::drawSprite(f.buffer(), f.width(), f.height(), f.pitch(), &s);
}

// A particle effect whose particles the test places; the view stays identity.
class Particles : public ParticleFX
{
public:
    Particles(int w, int h, int n, int focal) : ParticleFX(w, h, n, focal) {}
    void update(float) override {}
    void place(int i, int x, int y, int z, int size, unsigned short* texture, int tw, int th)
    {
        particles[i].position = VectorFP{x, y, z};
        particles[i].size = size;
        particles[i].texture = texture;
        particles[i].textureWidth = tw;
        particles[i].textureHeight = th;
    }
};

} // namespace

// Drawn at the same sub-pixel position into a target that cuts it and into a
// larger one that holds it whole (shifted by whole pixels), a sprite shows the
// same texels wherever both show it, on every side and corner.
TEST(FxParticleSprite, ClippedSpriteShowsTheUnclippedPixels)
{
    const CodedTexture texture(23, 17);
    const int W = 40, H = 30, margin = 64;
    struct Case
    {
        const char* name;
        double x, y, w, h; // pixels
        int flags;
    };
    const Case cases[] = {
        {"left", 3.3, 15.6, 20.25, 14.5, 0},
        {"right", 36.7, 14.1, 20.6, 12.0, 0},
        {"top", 20.0, 2.45, 11.3, 19.9, 0},
        {"bottom", 19.5, 28.8, 13.0, 17.3, 0},
        {"top left", 1.2, 0.7, 25.4, 25.4, 0},
        {"bottom right", 39.1, 29.9, 30.2, 22.2, 0},
        {"every side", 20.0, 15.0, 90.7, 77.3, 0},
        {"left mirrored", 2.9, 12.2, 21.7, 9.6, ParticleFX::kMirror},
        {"right mirrored", 38.05, 16.5, 17.2, 16.4, ParticleFX::kMirror},
        {"every side mirrored", 21.3, 14.2, 70.0, 65.5, ParticleFX::kMirror},
        {"outside left", -12.0, 15.0, 10.0, 10.0, 0},
        {"outside below", 20.0, 41.0, 12.0, 12.0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int x = int(c.x * 65536), y = int(c.y * 65536), w = int(c.w * 65536), h = int(c.h * 65536);
        Frame565 clipped(W, H);
        draw(clipped, sprite(texture, x, y, w, h, c.flags));
        ASSERT_TRUE(clipped.guardsIntact()) << clipped.guardDamage();

        Frame565 whole(W + 2 * margin, H + 2 * margin);
        draw(whole, sprite(texture, x + (margin << 16), y + (margin << 16), w, h, c.flags));
        int lit = 0;
        for (int py = 0; py < H; ++py)
            for (int px = 0; px < W; ++px)
            {
                ASSERT_EQ(clipped.at(px, py), whole.at(px + margin, py + margin)) << px << "," << py;
                lit += clipped.at(px, py) != 0;
            }
        if (c.name[0] == 'o')
            EXPECT_EQ(lit, 0);
        else
            EXPECT_GT(lit, 0);
        // The larger target really held the sprite whole.
        for (int px = 0; px < W + 2 * margin; ++px)
            ASSERT_EQ(whole.at(px, 0), 0);
    }
}

// One to one, a mirrored sprite reads its columns from sourceWidth down; the
// plain one reads them upwards (one texel late: the step is a unit under 1).
TEST(FxParticleSprite, MirroredSpriteReadsColumnsBackwards)
{
    const CodedTexture texture(9, 3);
    Frame565 plain(8, 3), mirrored(8, 3);
    // Left and top edges on whole pixels, 8 x 2 pixels from 8 x 2 texel steps.
    draw(plain, sprite(texture, 4 << 16, 1 << 16, 8 << 16, 2 << 16));
    draw(mirrored, sprite(texture, 4 << 16, 1 << 16, 8 << 16, 2 << 16, ParticleFX::kMirror));
    for (int x = 0; x < 8; ++x)
    {
        EXPECT_EQ(mirrored.at(x, 0), texture.texels[8 - x]) << x;
        EXPECT_EQ(plain.at(x, 0), texture.texels[x == 0 ? 0 : x - 1]) << x;
    }
}

TEST(FxParticleSprite, ChannelsSaturateSeparately)
{
    struct Case
    {
        unsigned short pixel, texel, result;
    };
    const Case cases[] = {
        {0x1234, 0x0000, 0x1234}, // black texels change nothing
        {0x0000, 0xABCD, 0xABCD},
        {0x8410, 0x8410, 0xFFFF}, // every channel at its maximum
        {0xF800, 0x0800, 0xF800}, // red saturates, nothing carries into green
        {0x07E0, 0x0020, 0x07E0}, // green saturates, red stays 0
        {0x001F, 0x0001, 0x001F}, // blue saturates, green stays 0
        {0x7BEF, 0x0821, 0x8410}, // no channel saturates: plain sums
        {0xC000, 0x4000 | 0x03E0 | 0x0010, 0xFBF0},
    };
    for (const Case& c : cases)
    {
        unsigned short texel = c.texel;
        ParticleFX::Sprite s{1 << 15, 1 << 15, 1 << 16, 1 << 16, 0, 0, 0, 0, 0, 1, &texel};
        Frame565 f(1, 1);
        f.at(0, 0) = c.pixel;
        draw(f, s);
        EXPECT_EQ(f.at(0, 0), c.result) << std::hex << c.pixel << " + " << c.texel;
    }
}

// Whatever the sizes, positions, flags and offsets, the texels read stay in
// the mapped span (here the whole texture, surrounded by red texels that no
// pixel may show) and the pixels written stay in the target.
TEST(FxParticleSprite, ReadsOnlyTheMappedTexelsAndWritesOnlyTheTarget)
{
    const int tw = 6, th = 5, border = 4, pitch = tw + 2 * border;
    std::vector<unsigned short> sheet(size_t(pitch) * (th + 2 * border), 0xF800);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
            sheet[size_t(y + border) * pitch + x + border] = static_cast<unsigned short>(1 + x + y * tw);

    const int positions[] = {INT32_MIN, -(40 << 16), -3, 0, 0x7FFF, 5 << 16, (17 << 16) + 0x9999, 0x7FFFFFFF};
    const int sizes[] = {1, 2, 0x7FFF, 0x10000, 0x18001, 7 << 16, 123 << 16, 0x7FFFFFFF};
    std::srand(31);
    for (int flags = 0; flags < 2; ++flags)
        for (int x : positions)
            for (int w : sizes)
            {
                const int y = positions[std::rand() % 8];
                const int h = sizes[std::rand() % 8];
                ParticleFX::Sprite s{x, y, w, h, tw - 1, th - 1, border, border, flags, pitch, sheet.data()};
                Frame565 f(33, 17);
                draw(f, s);
                ASSERT_TRUE(f.guardsIntact()) << f.guardDamage() << " at " << x << "," << y << " size " << w;
                for (int py = 0; py < 17; ++py)
                    for (int px = 0; px < 33; ++px)
                        ASSERT_LT(f.at(px, py), 0x0800) << "read outside at " << x << "," << y << " size " << w;
            }
}

TEST(FxParticleFX, FocalDefaultFollowsTheWidth)
{
    const int cases[][3] = {{320, -1, 256}, {640, -1, 512}, {7, -1, 5}, {1, -1, 0}, {320, 192, 192}};
    for (const auto& c : cases)
        EXPECT_EQ(Particles(c[0], 10, 1, c[1]).focal, c[2]) << c[0];
}

// A particle exactly at depth 1.0 is skipped; just beyond it, it is huge and
// clipped; size 0 draws nothing; a size-1.0 particle at distance 2 is about
// 2 x focal pixels wide, centred on its projection.
TEST(FxParticleFX, ProjectsAndSkipsParticles)
{
    std::vector<unsigned short> flat(16 * 16, 0x0841);
    struct Case
    {
        const char* name;
        int x, y, z, size, cameraZ;
        int left, right, top, bottom; // lit box, -1: nothing lit
    };
    const Case cases[] = {
        {"at 1.0", 0, 0, 0x10000, 0x10000, 0, -1, -1, -1, -1},
        {"at 1.0 by cameraZ", 0, 0, -0x10000, 0x10000, 0x20000, -1, -1, -1, -1},
        {"behind", 0, 0, -0x50000, 0x10000, 0, -1, -1, -1, -1},
        {"size 0", 0, 0, 0x20000, 0, 0, -1, -1, -1, -1},
        {"negative size", 0, 0, 0x20000, -0x10000, 0, -1, -1, -1, -1},
        {"just beyond 1.0", 0, 0, 0x10001, 0x30000, 0, 0, 319, 0, 239},
        // 40 pixels per unit: at distance 2 a unit is 20 pixels, the sprite 80.
        {"distance 2", 0, 0, 0x20000, 0x10000, 0, 120, 199, 80, 159},
        {"offset", 0x20000, -0x10000, 0x10000, 0x10000, 0x10000, 160, 239, 60, 139},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Particles fx(320, 240, 1, 40);
        fx.cameraZ = c.cameraZ;
        fx.place(0, c.x, c.y, c.z, c.size, flat.data(), 16, 16);
        Frame565 f(320, 240);
        fx.render(f.buffer(), f.pitchPixels());
        ASSERT_TRUE(f.guardsIntact()) << f.guardDamage();
        int left = 320, right = -1, top = 240, bottom = -1;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                if (f.at(x, y) != 0)
                {
                    ASSERT_EQ(f.at(x, y), 0x0841);
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        if (c.left < 0)
        {
            EXPECT_EQ(right, -1);
            continue;
        }
        EXPECT_NEAR(left, c.left, 1);
        EXPECT_NEAR(right, c.right, 1);
        EXPECT_NEAR(top, c.top, 1);
        EXPECT_NEAR(bottom, c.bottom, 1);
    }
}
