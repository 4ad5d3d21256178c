/*
 * Checks the built-in logo by its size, by being made once and by counting its premultiplied
 * four-byte pixels, and writes it as a PNG when ZT_LOGO_PNG names a path.
 */
#include "logo/LogoSmall.h"

#include "support/PngWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

TEST(LogoSmall, OpaqueLettersOnBlack)
{
    const unsigned char* p = LogoSmall::getPixels();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(LogoSmall::width, 318);
    EXPECT_EQ(LogoSmall::height, 116);
    // Made once.
    EXPECT_EQ(LogoSmall::getPixels(), p);

    size_t opaque = 0, clear = 0;
    for (kw_int32 i = 0; i < LogoSmall::width * LogoSmall::height; ++i) {
        const unsigned char* px = p + i * 4;
        // Premultiplied: no channel brighter than the alpha allows.
        EXPECT_LE(px[0], px[3]);
        EXPECT_LE(px[1], px[3]);
        EXPECT_LE(px[2], px[3]);
        // Half-transparent edge pixels count in neither sum, so the two need not add up to the
        // whole picture.
        opaque += px[3] == 255;
        clear += px[3] == 0;
        if (px[3] == 0 && (px[0] | px[1] | px[2]) != 0)
            ADD_FAILURE() << "a transparent pixel is not black at " << i;
    }
    // Letters and wave cover a good part, and the corners are clear.
    EXPECT_GT(opaque, 6000u);
    EXPECT_GT(clear, 15000u);
    for (kw_int32 corner : {0, LogoSmall::width - 1, (LogoSmall::height - 1) * LogoSmall::width})
        EXPECT_EQ(p[corner * 4 + 3], 0);

    if (const char* out = std::getenv("ZT_LOGO_PNG")) {
        std::vector<uint8_t> rgb;
        // Dropping the alpha byte is enough, since premultiplied colours already are the picture
        // over black.
        for (kw_int32 i = 0; i < LogoSmall::width * LogoSmall::height; ++i)
            rgb.insert(rgb.end(), p + i * 4, p + i * 4 + 3);
        zt_png::writePng(out, LogoSmall::width, LogoSmall::height, rgb);
    }
}
