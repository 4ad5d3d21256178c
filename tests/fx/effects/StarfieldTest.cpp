#include "effects/Starfield.h"

#include "core/KwTypes.h"
#include "maths/fpmath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// A field whose stars all sit at depth 0 (invisible) until a test places some.
struct EmptyField
{
    Starfield field;
    std::vector<unsigned char> buffer;

    EmptyField(int w, int h) : field(w, h), buffer(size_t(w) * size_t(h) * 3 + 3, 0xAA)
    {
        for (int i = 0; i < field.getNumStars(); ++i)
            field.getStars()[i] = Starfield::Star{0, 0, 0};
    }
    void place(int i, int x, int y, int z) { field.getStars()[i] = Starfield::Star{x, y, z}; }
    void render() { field.render(buffer.data()); }
    int at(int x, int y) const { return buffer[(size_t(y) * field.getWidth() + x) * 3]; }
    int litPixels() const
    {
        int n = 0;
        for (int i = 0; i < field.getWidth() * field.getHeight(); ++i)
            n += buffer[i * 3] != 0;
        return n;
    }
};

} // namespace

TEST(Starfield, PlacementFollowsRand)
{
    std::srand(4711);
    std::vector<int> numbers;
    for (int i = 0; i < Starfield::kNumStars * 3; ++i)
        numbers.push_back(std::rand());
    std::srand(4711);
    Starfield field(318, 116);
    ASSERT_EQ(field.getNumStars(), 2000);
    EXPECT_EQ(field.getWidth(), 318);
    EXPECT_EQ(field.getHeight(), 116);
    for (int i = 0; i < field.getNumStars(); ++i) {
        const Starfield::Star& s = field.getStars()[i];
        ASSERT_EQ(s.x, (numbers[i * 3] & 0xFF) * 64 - 8192) << i;
        ASSERT_EQ(s.y, (numbers[i * 3 + 1] & 0xFF) * 64 - 8192) << i;
        ASSERT_EQ(s.z, (numbers[i * 3 + 2] & 0xFF) * 64) << i;
    }
}

TEST(Starfield, UpdateMovesNearerAndWrapsOnce)
{
    EmptyField f(16, 16);
    f.place(0, 0, 0, 1000);
    f.place(1, 0, 0, 100);
    f.place(2, 0, 0, 0);
    f.place(3, 0, 0, 160);

    f.field.update(40u << 11); // 40 ms: 160 depth units
    const Starfield::Star* s = f.field.getStars();
    EXPECT_EQ(s[0].z, 840);
    EXPECT_EQ(s[1].z, 100 - 160 + 18431);
    EXPECT_EQ(s[2].z, 18431 - 160);
    EXPECT_EQ(s[3].z, 0); // exactly at the eye: stays until the next update
    EXPECT_EQ(s[4].z, 18431 - 160);

    f.field.update(511); // below one depth unit
    EXPECT_EQ(s[0].z, 840);

    // A pause longer than 18431 units leaves the star invisible after the wrap;
    // later updates bring it back.
    f.place(5, 0, 0, 100);
    f.field.update(20000u << 9);
    EXPECT_EQ(s[5].z, 100 - 20000 + 18431);
    f.field.update(160u << 9);
    EXPECT_EQ(s[5].z, 100 - 20000 + 18431 - 160 + 18431);

    // The largest step never overflows the depth.
    for (int i = 0; i < 1000; ++i)
        f.field.update(0xFFFFFFFFu);
    EXPECT_LT(s[0].z, 0);
}

TEST(Starfield, RenderDrawsGreyByDepthFromTheCentre)
{
    EmptyField f(318, 116);
    f.place(0, 0, 0, 1000);        // the centre
    f.place(1, 0, -640, 4000);     // on the centre column
    f.place(2, 3200, 0, 0x3FBF);   // on the centre row, nearly black
    f.place(3, 64, 64, -5);        // behind the eye
    f.render();

    EXPECT_EQ(f.at(159, 58), 255 - (1000 >> 6));
    EXPECT_EQ(f.buffer[(58 * 318 + 159) * 3 + 1], 255 - (1000 >> 6));
    EXPECT_EQ(f.buffer[(58 * 318 + 159) * 3 + 2], 255 - (1000 >> 6));
    EXPECT_EQ(f.at(159, (fpdiv(-640 * 200, 4000) + (116 << 15)) >> 16), 255 - (4000 >> 6));
    const int col2 = (fpdiv(3200 * 200, 0x3FBF) + (318 << 15)) >> 16;
    EXPECT_EQ(f.at(col2, 58), 1);
    EXPECT_EQ(f.litPixels(), 3);
    // The rest of the buffer is cleared.
    EXPECT_EQ(f.buffer[318 * 116 * 3], 0xAA);
}

TEST(Starfield, FarStarsAreBlackAndTheLaterStarWins)
{
    EmptyField f(64, 64);
    f.place(0, 0, 0, 64);
    f.render();
    EXPECT_EQ(f.at(32, 32), 254);
    for (int z : {0x3FC0, 0x4000, 0x4700}) {
        f.place(1, 0, 0, z); // same pixel, drawn after: overwrites with black
        f.render();
        EXPECT_EQ(f.at(32, 32), 0) << z;
    }
    f.place(1, 0, 0, 0); // depth 0 is skipped
    f.render();
    EXPECT_EQ(f.at(32, 32), 254);
}

TEST(Starfield, LastColumnAndRowAreNeverDrawn)
{
    // Scan depths for a star landing on each edge; the last column and row stay
    // empty, the ones before are reachable.
    EmptyField f(10, 10);
    bool sawColumn8 = false, sawRow8 = false;
    for (int z = 40; z < 2000; ++z) {
        f.place(0, 1, 0, z);
        f.place(1, 0, 1, z);
        f.render();
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(f.at(9, i), 0) << z;
            ASSERT_EQ(f.at(i, 9), 0) << z;
        }
        sawColumn8 |= f.at(8, 5) != 0;
        sawRow8 |= f.at(5, 8) != 0;
    }
    EXPECT_TRUE(sawColumn8);
    EXPECT_TRUE(sawRow8);
}

TEST(Starfield, OnePixelBuffersStayEmpty)
{
    for (const KwSize& size : {KwSize(1, 50), KwSize(50, 1), KwSize(1, 1)}) {
        std::srand(1);
        Starfield field(size.width, size.height);
        std::vector<unsigned char> buffer(size_t(size.width) * size.height * 3, 0x55);
        for (int frame = 0; frame < 20; ++frame) {
            field.render(buffer.data());
            for (unsigned char b : buffer)
                ASSERT_EQ(b, 0);
            field.update(40u << 11);
        }
    }
}

TEST(Starfield, StarsBeyondTheDividerRangeAreNotDrawn)
{
    // Very near the eye the quotient wraps inside fpdiv; for some of these stars
    // the wrapped place is on screen although the true one is far outside.
    EmptyField f(318, 116);
    const int cx = 318 << 15;
    int wrappedOnScreen = 0;
    for (int z = 1; z < 80; ++z) {
        for (int x = -8192; x <= 8128; x += 64) {
            if (std::abs(200 * x) < 21845 * z)
                continue;
            // The place a plain 32-bit projection would give.
            const int32_t raw = static_cast<int32_t>(uint32_t(fpdiv(200 * x, z)) + uint32_t(cx));
            if (raw < 0 || (raw >> 16) >= 317)
                continue;
            ++wrappedOnScreen;
            f.place(0, x, 0, z);
            f.render();
            ASSERT_EQ(f.litPixels(), 0) << x << " at " << z;
        }
    }
    EXPECT_GT(wrappedOnScreen, 0);
    // A depth of 1 with a small offset is within range and projects far out.
    f.place(0, 1, 0, 1);
    f.render();
    EXPECT_EQ(f.litPixels(), 0);
    f.place(0, 0, 0, 1);
    f.render();
    EXPECT_EQ(f.at(159, 58), 255);
}

TEST(Starfield, SetPixelWritesInsideTheInnerArea)
{
    EmptyField f(8, 6);
    f.buffer.assign(f.buffer.size(), 0);
    const KwColor c(10, 20, 30);
    f.field.setPixel(0, 0, c, f.buffer.data());
    f.field.setPixel(6, 4, c, f.buffer.data());
    f.field.setPixel(7, 0, c, f.buffer.data());  // last column
    f.field.setPixel(0, 5, c, f.buffer.data());  // last row
    f.field.setPixel(-1, 2, c, f.buffer.data());
    f.field.setPixel(2, -1, c, f.buffer.data());
    EXPECT_EQ(f.buffer[0], 10);
    EXPECT_EQ(f.buffer[1], 20);
    EXPECT_EQ(f.buffer[2], 30);
    const size_t p = (4 * 8 + 6) * 3;
    EXPECT_EQ(f.buffer[p], 10);
    EXPECT_EQ(f.buffer[p + 2], 30);
    int written = 0;
    for (unsigned char b : f.buffer)
        written += b != 0;
    EXPECT_EQ(written, 6);
}
