/*
 * Runs the blob lattice, the flying text and the spark emitter with a seeded rand and a fixed
 * clock, so that their state and frames can be predicted. The order matters: seed, construct,
 * update, place the camera where the effect needs one, then render. Some tests compare whole
 * frames, while others recompute positions, sizes and textures from the formulas or from the same
 * rand numbers. Guarded frames show whether a renderer wrote outside its picture.
 */
#include "particles/FontTable.h"
#include "particles/ParticleBlobs.h"
#include "particles/ParticleEmitter.h"
#include "particles/ParticleFun.h"

#include "fonts/KwFont.h"
#include "maths/fpmath.h"
#include "support/FxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using fxtest::FixedClock;
using fxtest::Frame565;

namespace
{

// The view a camera 40 units behind the origin gives: what an owner such as
// the particle scene multiplies into the view after each update.
void pushAway(ParticleFX& fx)
{
    MatrixFP away;
    away.setTranslate(VectorFP{0, 0, 40 << 16});
    // Multiplying from the left moves the scene after the effect's own turn, so it goes straight
    // away from the viewer. A second call without an update between would add another 40 units.
    fx.view = away * fx.view;
}

bool blank(const Frame565& f)
{
    return f.all(0);
}

// Renders frames of a fresh effect at the clock's 0, 40, 80... ms, each into
// its own guarded frame, and returns their hashes.
std::vector<uint64_t> frames(const std::function<ParticleFX*(int, int)>& make, int w, int h, int count,
                             bool fromCamera)
{
    // Seeding comes before the effect is made because a constructor may draw from rand, as the
    // blob lattice does. Each call thus starts from the same state and two calls can be compared.
    std::srand(2024);
    FixedClock clock(1000);
    std::unique_ptr<ParticleFX> fx(make(w, h));
    std::vector<uint64_t> hashes;
    for (int i = 0; i < count; ++i)
    {
        fx->update(1.0f);
        if (fromCamera)
            pushAway(*fx);
        Frame565 f(w, h, w + 3, 2);
        // The effect was built with the picture's width, but rows must be stepped by the pitch
        // passed here.
        fx->render(f.buffer(), f.pitchPixels());
        // EXPECT rather than ASSERT, because the fatal macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(f.guardsIntact()) << f.guardDamage() << " frame " << i << " at " << w << "x" << h;
        hashes.push_back(f.hash());
        clock.advance(40);
    }
    return hashes;
}

struct Effect
{
    const char* name;
    // Returns a raw pointer that the caller must own; the tests put it straight into a unique_ptr.
    std::function<ParticleFX*(int, int)> make;
    // The blobs have a camera distance of their own, while the other two lie around depth 0 and
    // need pushAway before they show.
    bool fromCamera;
};

// The order matters: the test of invisible effects picks the text and the emitter by index 1 and
// 2.
const Effect effects[] = {
    {"blobs", [](int w, int h) { return new ParticleBlobs(w, h); }, false},
    {"text", [](int w, int h) { return new ParticleFun(w, h, 192); }, true},
    {"emitter", [](int w, int h) { return new ParticleEmitter(w, h, 192, 1, 1000); }, true},
};

unsigned reverseBits(unsigned b)
{
    unsigned r = 0;
    // Bit i moves to bit 7 - i, so 0x06 becomes 0x60.
    for (int i = 0; i < 8; ++i)
        r |= ((b >> i) & 1) << (7 - i);
    return r;
}

} // namespace

TEST(FxParticleEffects, FramesStayInsideAndRepeat)
{
    const int sizes[][2] = {{320, 240}, {640, 480}, {1, 1}, {7, 5}, {33, 17}};
    for (const Effect& e : effects)
        for (const auto& s : sizes)
        {
            SCOPED_TRACE(testing::Message() << e.name << " " << s[0] << "x" << s[1]);
            const std::vector<uint64_t> first = frames(e.make, s[0], s[1], 4, e.fromCamera);
            EXPECT_EQ(first, frames(e.make, s[0], s[1], 4, e.fromCamera));
            // On tiny pictures two different moments may well give the same pixels, so movement is
            // required only at the large sizes.
            if (s[0] >= 320) // it moves
            {
                EXPECT_NE(first.front(), first.back());
            }
        }
}

// Seen without a camera, the text and the emitter sit around depth 0 and the
// renderer skips them; the same frame seen from 40 units away shows them.
TEST(FxParticleEffects, TextAndEmitterAloneAtDepthZeroAreInvisible)
{
    for (int e = 1; e < 3; ++e)
    {
        SCOPED_TRACE(effects[e].name);
        std::srand(5);
        std::unique_ptr<ParticleFX> fx(effects[e].make(320, 240));
        fx->update(1.0f);
        Frame565 alone(320, 240), seen(320, 240);
        // Both renders use the state of one update, so the camera is the sole difference between
        // the empty and the visible frame.
        fx->render(alone.buffer(), alone.pitchPixels());
        EXPECT_TRUE(blank(alone));
        pushAway(*fx);
        fx->render(seen.buffer(), seen.pitchPixels());
        EXPECT_FALSE(blank(seen));
    }
}

TEST(FxParticleEffects, TintedFlaresOfTheHalvedImage)
{
    // The flare's centre is (224, 191, 64), halved (112, 95, 32).
    std::srand(1);
    ParticleBlobs blobs(64, 48);
    ParticleEmitter emitter(64, 48, -1, 1, 10);
    // Packed as 5, 6 and 5 bits, (112, 95, 32) becomes 112 >> 3 = 14, 95 >> 2 = 23 and 32 >> 3 =
    // 4. The second tint swaps red and blue; the third takes the channels as (95, 32, 112), giving
    // 11, 8 and 14.
    const unsigned centre[3] = {14u << 11 | 23u << 5 | 4u, 4u << 11 | 23u << 5 | 14u, 11u << 11 | 8u << 5 | 14u};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(blobs.flare(i)[32 * 64 + 32], centre[i]) << i;
        EXPECT_EQ(emitter.spark(i)[8 * 16 + 8], centre[i]) << i;
        EXPECT_EQ(blobs.flare(i)[0], 0) << i; // black beyond the radius
    }
    EXPECT_NE(emitter.getStar()[32 * 64 + 32], 0);
}

TEST(FxParticleBlobs, LatticeAndTexturesFollowRand)
{
    std::srand(77);
    std::vector<int> numbers(512);
    for (int& n : numbers)
        n = std::rand();
    // Reseeding replays the same numbers to the constructor. The comparison needs exactly one draw
    // per particle in index order, so an extra rand call there would shift the textures.
    std::srand(77);
    ParticleBlobs fx(320, 240);
    EXPECT_EQ(fx.count, 512);
    EXPECT_EQ(fx.focal, 256);
    EXPECT_EQ(fx.cameraZ, 30 << 16);
    for (int n = 0; n < 512; ++n)
    {
        const Particle& p = fx.particles[n];
        // The index holds three octal digits, with x the lowest, and each digit maps to an odd
        // coordinate from -7 to 7. For n = 83 the digits are x 3, y 2 and z 1, giving (-1, -3,
        // -5).
        ASSERT_EQ(p.position.x, (2 * (n & 7) - 7) * 65536) << n;
        ASSERT_EQ(p.position.y, (2 * ((n >> 3) & 7) - 7) * 65536) << n;
        ASSERT_EQ(p.position.z, (2 * (n >> 6) - 7) * 65536) << n;
        ASSERT_EQ(p.texture, fx.flare(numbers[n] % 3)) << n;
        ASSERT_EQ(p.size, 0) << n; // until the first update
    }
}

// The sizes follow the metaball field: 0.5 plus (1 - 2d)^2 for each blob
// within reach (d the squared distance scaled by 1/8), limited to 1, to the
// fourth power.
TEST(FxParticleBlobs, SizesFollowTheBlobField)
{
    const kw_uint32 clocks[] = {0, 1234, 98765};
    for (kw_uint32 t : clocks)
    {
        SCOPED_TRACE(t);
        FixedClock clock(t);
        std::srand(3);
        ParticleBlobs fx(320, 240);
        fx.update(0.0f);
        // Half the clock's seconds: t = 1234 gives about 0.617, and the nine coordinates below
        // follow from this one number.
        const double b = float(float(t) * 0.001 * 0.5);
        const double want[3][3] = {{std::sin(4 * b) * 4, std::cos(4 * b) * 4, std::sin(4 * b) * 4},
                                   {std::cos(-2 * b) * 4, std::sin(2 * b) * 4, std::cos(2 * b) * 4},
                                   {std::cos(-3 * b) * 6, std::cos(3 * b) * 3, std::sin(3 * b) * 5}};
        // The accessor is static, so the blobs are reached without an effect object; they are read
        // here straight after the update that placed them.
        const ParticleBlobs::Blob* blobs = ParticleBlobs::blobs();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(blobs[i].x / 65536.0, want[i][0], 1e-4);
            EXPECT_NEAR(blobs[i].y / 65536.0, want[i][1], 1e-4);
            EXPECT_NEAR(blobs[i].z / 65536.0, want[i][2], 1e-4);
            EXPECT_EQ(blobs[i].scale, 0x2000);
        }
        int full = 0;
        for (int n = 0; n < fx.count; ++n)
        {
            const Particle& p = fx.particles[n];
            // The base of 0.5 sets the smallest size: 0.5 to the fourth power is 0.0625, the
            // 0x1000 checked below.
            double g = 0.5;
            for (const auto& w : want)
            {
                const double dx = (w[0] - p.position.x / 65536.0) / 8, dy = (w[1] - p.position.y / 65536.0) / 8,
                             dz = (w[2] - p.position.z / 65536.0) / 8;
                const double d = dx * dx + dy * dy + dz * dz;
                // At d = 0.5 the term has fallen to zero, and without the cut-off its square would
                // grow again further out. A blob 4 units away has d = 0.25 and adds 0.25, so alone
                // it gives 0.75^4, about 0.316.
                if (d < 0.5)
                    g += (1 - 2 * d) * (1 - 2 * d);
            }
            const double m = std::min(g, 1.0);
            ASSERT_NEAR(p.size / 65536.0, m * m * m * m, 2e-3) << n;
            ASSERT_GE(p.size, 0x1000) << n;
            // The comparison adds 0 or 1. One blob within about 3 units is enough to reach the
            // limit, since its term is then at least 0.5.
            full += p.size == 0x10000;
        }
        EXPECT_GT(full, 0); // some lie near enough to a blob to be full size
    }
    // At time 0 no rotation: the identity.
    FixedClock clock(0);
    ParticleBlobs fx(32, 24);
    fx.update(0.0f);
    MatrixFP id;
    id.setID();
    EXPECT_EQ(std::memcmp(fx.view.m, id.m, sizeof id.m), 0);
}

// The lattice clears the target first, whatever it held.
TEST(FxParticleBlobs, RenderClearsTheTarget)
{
    const int sizes[][2] = {{320, 240}, {33, 17}};
    for (const auto& s : sizes)
    {
        FixedClock clock(500);
        std::srand(9);
        ParticleBlobs fx(s[0], s[1]);
        fx.update(0.0f);
        Frame565 black(s[0], s[1]), white(s[0], s[1]);
        white.fill(0xFFFF);
        // Both renders follow a single update, so render itself must not alter what it draws.
        fx.render(black.buffer(), black.pitchPixels());
        fx.render(white.buffer(), white.pitchPixels());
        EXPECT_EQ(black.picture(), white.picture()) << s[0];
    }
}

TEST(FxParticleFun, TextLaidOutInFlaresOfTheFont)
{
    ParticleFun fx(320, 240, -1);
    int lit = 0;
    const char* text = "ZarvoTracker";
    // Counts the set bits of the twelve glyphs, with bit 7 as the leftmost pixel. This many
    // particles must be lit.
    for (int j = 0; j < 12; ++j)
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                lit += (fontTable[static_cast<unsigned char>(text[j])][r] >> (7 - c)) & 1;
    ASSERT_LE(lit, 768);
    int minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    for (int i = 0; i < fx.count; ++i)
    {
        const Particle& p = fx.particles[i];
        ASSERT_EQ(p.texture, fx.getFlare());
        ASSERT_EQ(p.position.z, 0);
        // Lit pixels fill the array from the front without gaps, and the particles left over stay
        // at size 0.
        if (i >= lit)
        {
            ASSERT_EQ(p.size, 0) << i;
            continue;
        }
        ASSERT_EQ(p.size, 0x8000) << i;
        ASSERT_EQ(p.textureWidth, 32);
        minX = std::min(minX, p.position.x);
        maxX = std::max(maxX, p.position.x);
        minY = std::min(minY, p.position.y);
        maxY = std::max(maxY, p.position.y);
    }
    // "Z" starts with a full top row at x = -24.0, y = -2.0.
    EXPECT_EQ(fx.particles[0].position.x, -24 * 65536);
    EXPECT_EQ(fx.particles[0].position.y, -2 * 65536);
    EXPECT_EQ(fx.particles[1].position.x, (-24 * 65536) + 0x8000);
    EXPECT_EQ(minX, -24 * 65536);
    // Twelve letters of 8 columns at half a unit each span 48 units, so column 95 lies at -24 +
    // 47.5 = 23.5.
    EXPECT_LE(maxX, 0x178000); // 23.5
    EXPECT_GE(maxX, 22 << 16);
    EXPECT_EQ(minY, -2 * 65536);
    EXPECT_EQ(maxY, 0x10000); // the letters leave their last row (1.5) empty

    // The view of the current angle, then the angle advances by step / 4.
    fx.update(2.0f);
    MatrixFP id;
    id.setID();
    EXPECT_EQ(std::memcmp(fx.view.m, id.m, sizeof id.m), 0);
    EXPECT_FLOAT_EQ(fx.angle, 0.5f);
    fx.update(2.0f);
    MatrixFP ry, rx;
    ry.setRotY(0.05f);
    rx.setRotX(0.0375f);
    // The second update uses the angle of 0.5 left by the first: a tenth of it about Y and 0.075
    // of it about X. The view is built afresh rather than added to, which is why a camera has to
    // be multiplied in after each update.
    const MatrixFP want = ry * rx;
    EXPECT_EQ(std::memcmp(fx.view.m, want.m, sizeof want.m), 0);
}

// The nine letters of the product name as the text draws them; every other
// glyph is the toolkit's 8x8 face "Crisp Bold" with the leftmost pixel moved
// to bit 7.
TEST(FxParticleFun, FontTableIsTheToolkitFaceWithTheNineLetters)
{
    const struct
    {
        char c;
        unsigned char rows[8];
    } letters[] = {
        {'Z', {0xFE, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xFE, 0x00}}, {'a', {0x00, 0x00, 0x7C, 0x0E, 0x7E, 0xCE, 0x7E, 0x00}},
        {'r', {0x00, 0x00, 0xFC, 0xE6, 0xE0, 0xE0, 0xE0, 0x00}}, {'v', {0x00, 0x00, 0xE6, 0xE6, 0xE6, 0x6C, 0x38, 0x00}},
        {'o', {0x00, 0x00, 0x7C, 0xE6, 0xE6, 0xE6, 0x7C, 0x00}}, {'T', {0xFE, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x00}},
        {'c', {0x00, 0x00, 0x7C, 0xE6, 0xE0, 0xE6, 0x7C, 0x00}}, {'k', {0xC0, 0xC0, 0xCC, 0xD8, 0xF0, 0xD8, 0xCC, 0x00}},
        {'e', {0x00, 0x00, 0x7C, 0xE6, 0xFE, 0xE0, 0x7E, 0x00}},
    };
    const unsigned char* face = nullptr;
    for (const KwFont::FontEntry& e : KwFont::fontEntries)
        if (std::strcmp(e.name, "Crisp Bold") == 0 && e.width == 8 && e.height == 8)
            face = e.glyphData;
    // Stops the test if the toolkit has no such face, since the loop below reads through this
    // pointer.
    ASSERT_NE(face, nullptr);
    for (int code = 0; code < 256; ++code)
    {
        const unsigned char* given = nullptr;
        for (const auto& l : letters)
            if (static_cast<unsigned char>(l.c) == code)
                given = l.rows;
        // The face keeps 8 bytes per glyph, one per row, with the leftmost pixel in bit 0, so its
        // rows are mirrored before comparing.
        for (int r = 0; r < 8; ++r)
            ASSERT_EQ(fontTable[code][r], given ? given[r] : reverseBits(face[code * 8 + r])) << code << " row " << r;
    }
}

TEST(FxParticleEmitter, SparksSpawnFromRandAndShrinkAway)
{
    std::srand(404);
    ParticleEmitter fx(320, 240, 192, 1, 1000);
    EXPECT_EQ(fx.count, 1001);
    EXPECT_EQ(fx.nextParticle, 1);
    EXPECT_EQ(fx.emitters[0].size, 0x40000);
    EXPECT_EQ(fx.emitters[0].texture, fx.getStar());
    // A position away from the origin shows that sparks start at the emitter.
    fx.emitters[0].position = VectorFP{3 << 16, -2 * 65536, 5 << 16};

    std::srand(405);
    // Ten sparks take four draws each: x, y, z and texture, in that order. Seeding again after
    // construction keeps the constructor's draws out of the sequence.
    std::vector<int> numbers(40);
    for (int& n : numbers)
        n = std::rand();
    std::srand(405);
    fx.update(1.0f); // A = 2.0, v = 0.5: shrinking by 1/32 an update
    const Particle& shown = fx.particles[0];
    EXPECT_EQ(shown.position.x, 3 << 16);
    EXPECT_EQ(shown.texture, fx.getStar());
    EXPECT_EQ(fx.nextParticle, 11);
    for (int n = 0; n < 10; ++n)
    {
        const Particle& p = fx.particles[1 + n];
        const int* r = &numbers[4 * n];
        // The low byte of the draw becomes a fraction from -0.5 to just under 0.5, then is halved.
        // A low byte of 0xC0 gives 0xC000 - 0x8000 = 0x4000 and so 0x2000, or 0.125.
        auto component = [](int random) { return fpmul(int((unsigned(random) << 8) & 0xFFFF) - 0x8000, 0x8000); };
        EXPECT_EQ(p.velocity.x, component(r[0])) << n;
        EXPECT_EQ(p.velocity.y, -component(r[1])) << n;
        EXPECT_EQ(p.velocity.z, component(r[2])) << n;
        EXPECT_EQ(p.texture, fx.spark(r[3] % 3)) << n;
        // Spawned at the emitter and moved once.
        EXPECT_EQ(p.position.x, (3 << 16) + p.velocity.x) << n;
        // The first shrink happens in the update that spawns the spark: 0x10000 / 32 is 0x800.
        EXPECT_EQ(p.size, 0x10000 - 0x800) << n;
    }
    for (int u = 2; u <= 32; ++u)
        fx.update(1.0f);
    EXPECT_EQ(fx.particles[1].size, 0); // 32 updates after its birth
    // This spark was born one update later, so after 31 shrinks one step of 0x800 is left.
    EXPECT_EQ(fx.particles[11].size, 0x800);
}

// The ring of sparks wraps from its last slot to the first spark slot; the
// emitter slots past 0 stay empty.
TEST(FxParticleEmitter, SparkRingNeverEntersTheEmitterSlots)
{
    std::srand(8);
    ParticleEmitter fx(64, 48, -1, 3, 25);
    for (int u = 1; u <= 12; ++u)
    {
        fx.update(1.0f);
        // Three emitters spawn 30 sparks into 25 slots, so every update overruns the ring by 5 and
        // nextParticle goes 8, 13, 18 and so on.
        ASSERT_EQ(fx.nextParticle, 3 + (30 * u) % 25) << u;
        ASSERT_EQ(fx.particles[0].size, 0x40000);
        for (int slot = 1; slot < 3; ++slot)
        {
            ASSERT_EQ(fx.particles[slot].size, 0) << slot;
            ASSERT_EQ(fx.particles[slot].texture, fx.spark(0));
        }
        // Each update refills the whole ring, so no spark lives long enough to shrink to nothing.
        for (int slot = 3; slot < 28; ++slot)
            ASSERT_GT(fx.particles[slot].size, 0) << slot;
    }
}

TEST(FxParticleEmitter, NoEmittersOrNoSparkSlotsSpawnNothing)
{
    const int counts[][2] = {{0, 50}, {1, 0}, {0, 0}, {-3, -1}};
    for (const auto& c : counts)
    {
        SCOPED_TRACE(testing::Message() << c[0] << " emitters, " << c[1] << " sparks");
        ParticleEmitter fx(33, 17, -1, c[0], c[1]);
        std::srand(11);
        // Peeks at the first number of this seed. If it still comes next after five updates,
        // nothing has drawn from rand in between.
        const int expected = std::rand();
        std::srand(11);
        for (int u = 0; u < 5; ++u)
            fx.update(1.0f);
        EXPECT_EQ(std::rand(), expected); // no rand taken
        // Starts after the emitter slots; a negative count is treated as none.
        for (int i = std::max(c[0], 0); i < fx.count; ++i)
            EXPECT_EQ(fx.particles[i].size, 0);
        // Without the camera even a present emitter would stay invisible, and the last check could
        // not tell the cases apart.
        pushAway(fx);
        Frame565 f(33, 17);
        fx.render(f.buffer(), f.pitchPixels());
        EXPECT_TRUE(f.guardsIntact());
        EXPECT_EQ(blank(f), c[0] <= 0); // only the emitter itself shows
    }
}
