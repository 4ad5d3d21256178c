/*
 * Draws with the graphics back-ends into memory and compares the resulting pixels with exact
 * expectations. The Drawing fixture repeats its tests at 16, 24 and 32 bits per pixel on a memory
 * device that stays open for the whole test, and passes expected colours through quantized()
 * because 16-bit pixels lose low bits. The PixelFormats tests do without the device and put a
 * back-end over a prefilled byte buffer, so stray writes show. In both, setRect is followed by
 * validateRect before drawing, as drawing is clipped to the validated rectangle. The last test
 * covers the device's own rules for opening and updating.
 */
#include "graphics/KwDisplayDeviceMemory.h"
#include "fonts/KwFont.h"
#include "graphics/KwGraphicsFamily.h"
#include "graphics/KwGraphics_16BIT.h"
#include "graphics/KwGraphics_24bpp_generic.h"
#include "graphics/KwGraphics_32bpp_generic.h"
#include "support/KwTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

using zt_test::FrameDumpOnFailure;
using zt_test::inkCount;

namespace {

// The colour as a pixel of that depth stores it and reads it back.
KwColor quantized(const KwColor& c, int bpp)
{
    if (bpp != 16)
        return c;
    // Red and blue keep 5 bits and green 6, and the dropped bits read back as zero: 127 becomes
    // 120 in red and blue and 124 in green.
    return KwColor((c.r >> 3) << 3, (c.g >> 2) << 2, (c.b >> 3) << 3);
}

// The test parameter is the depth in bits per pixel.
class Drawing : public ::testing::TestWithParam<int>
{
protected:
    Drawing() : device(320, 240, GetParam()), dump(device)
    {
        g = device.open();
        // setRect stores the rectangle as given; validateRect derives the clip from it. Tests that
        // change the rectangle repeat both calls.
        g->setRect(KwRect(0, 0, 320, 240));
        g->validateRect();
    }
    ~Drawing() override { device.close(); }

    KwColor at(int x, int y) const { return device.getPixel(x, y); }
    KwColor q(const KwColor& c) const { return quantized(c, GetParam()); }

    // Every pixel that is not black.
    std::set<std::pair<int, int>> inked() const
    {
        // A new device starts out black, so the set is empty until something is drawn. Pairs sort
        // by x first, which makes begin() the leftmost pixel.
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++)
                if (at(x, y) != KwColor(0, 0, 0))
                    s.insert({x, y});
        return s;
    }

    // Must be declared before dump, which is constructed from it and destroyed before it.
    KwDisplayDeviceMemory device;
    FrameDumpOnFailure dump;
    // Handed out by the device and never deleted here.
    KwGraphicsAbstract* g;
};

const KwColor white(255, 255, 255);

} // namespace

// The suffix such as "16bpp" keeps the depth visible in the test name.
INSTANTIATE_TEST_SUITE_P(Depths, Drawing, ::testing::Values(16, 24, 32),
                         [](const ::testing::TestParamInfo<int>& i) { return std::to_string(i.param) + "bpp"; });

TEST_P(Drawing, ValidateRectClampsToTheSurface)
{
    struct Case
    {
        KwRect in, out;
    };
    // Right and bottom edges are exclusive. A rectangle wholly off the surface becomes all zeros,
    // not a clamped sliver: {330, 0, 400, 10} does not give {320, 0, 320, 10}.
    const Case cases[] = {
        {{-5, -5, -1, -1}, {0, 0, 0, 0}},
        {{-10, 20, 400, 300}, {0, 20, 320, 240}},
        {{330, 0, 400, 10}, {0, 0, 0, 0}},
        {{10, 250, 20, 260}, {0, 0, 0, 0}},
        {{5, 6, 7, 8}, {5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        g->setRect(c.in);
        g->validateRect();
        EXPECT_EQ(g->getClipRect(), c.out);
        // The clip is kept apart from the rectangle, which still reads back unclamped.
        EXPECT_EQ(g->getRect(), c.in);
    }
}

TEST_P(Drawing, HorizontalAndVerticalLinesClip)
{
    g->setColor(white);
    // The arguments are start, end and the fixed coordinate. The end is exclusive, so equal ends
    // draw nothing, and neither do reversed ones.
    g->drawHLine(10, 10, 5);
    g->drawHLine(20, 10, 5);
    g->drawVLine(30, 30, 5);
    g->drawVLine(40, 30, 5);
    EXPECT_TRUE(inked().empty());

    g->drawHLine(0, 320, 7);
    EXPECT_EQ(inked().size(), 320u);

    g->setRect(KwRect(100, 100, 110, 120));
    g->validateRect();
    g->drawHLine(90, 200, 105);
    g->drawVLine(0, 500, 104);
    g->drawHLine(0, 320, 99);  // row above the clip
    g->drawVLine(0, 240, 110); // column right of the clip (exclusive)
    std::set<std::pair<int, int>> s = inked();
    // The first line's 320 pixels are still there. The clip leaves 10 pixels of the row and 20 of
    // the column, and they share the crossing at (104, 105), which is counted once.
    EXPECT_EQ(s.size(), 320u + 10u + 20u - 1u);
    EXPECT_TRUE(s.count({100, 105}) && s.count({109, 105}) && !s.count({110, 105}));
    EXPECT_TRUE(s.count({104, 100}) && s.count({104, 119}) && !s.count({104, 120}));
}

TEST_P(Drawing, FillOutsideTheClipWritesNoMemory)
{
    // A pattern other than black or white shows a write of either colour. The comparison covers
    // the full pitch, so padding at the end of a row is checked too.
    std::memset(device.getPixels(), 0x5A, static_cast<size_t>(device.getPitch()) * 240);
    const std::vector<unsigned char> before(device.getPixels(), device.getPixels() + device.getPitch() * 240);
    g->setRect(KwRect(100, 100, 200, 200));
    g->validateRect();
    g->setColor(white);
    // The first two rectangles touch the clip from outside: their exclusive edge at 100 meets the
    // clip's first column or row. The third has no width.
    g->fill(KwRect(0, 100, 100, 200));
    g->fill(KwRect(150, 0, 160, 100));
    g->fill(KwRect(150, 150, 150, 160));
    EXPECT_EQ(std::vector<unsigned char>(device.getPixels(), device.getPixels() + device.getPitch() * 240), before);

    // Cut to columns and rows 190 to 199. The loop looks five pixels beyond each side for spill.
    g->fill(KwRect(190, 190, 400, 400));
    for (int y = 185; y < 205; y++) {
        for (int x = 185; x < 205; x++) {
            const bool inside = x >= 190 && x < 200 && y >= 190 && y < 200;
            ASSERT_EQ(at(x, y) == q(white), inside) << x << "," << y;
        }
    }
}

TEST_P(Drawing, BresenhamLines)
{
    g->setColor(white);
    // Both end points are drawn, unlike with drawHLine. The exact height at x = 1 is 0.5 and at x
    // = 3 it is 1.5; both ties go on to the next row.
    g->drawLine(0, 0, 4, 2);
    EXPECT_EQ(inked(), (std::set<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
    device.clearPixels();
    g->drawLine(5, 5, 5, 5);
    EXPECT_EQ(inked(), (std::set<std::pair<int, int>>{{5, 5}}));
    device.clearPixels();
    // A level line given from right to left draws nothing, the same rule as for drawHLine.
    g->drawLine(10, 0, 0, 0);
    EXPECT_TRUE(inked().empty());

    // Steep, upwards, and off the bottom of the screen.
    g->drawLine(10, 300, 10, 100);
    std::set<std::pair<int, int>> s = inked();
    // Rows 100 to 239 remain of 100 to 300.
    EXPECT_EQ(s.size(), 140u);
    EXPECT_TRUE(s.count({10, 100}) && s.count({10, 239}));
    device.clearPixels();
    // Steep lines get one pixel per row. Over six rows x grows by a third each time, and rounding
    // gives 0, 0, 1, 1, 1, 2, 2.
    g->drawLine(0, 10, 2, 4);
    EXPECT_EQ(inked(), (std::set<std::pair<int, int>>{{0, 10}, {0, 9}, {1, 8}, {1, 7}, {1, 6}, {2, 5}, {2, 4}}));

    // Clipped at the left edge along the line.
    device.clearPixels();
    g->setRect(KwRect(10, 0, 320, 240));
    g->validateRect();
    // The ten columns left of the clip are skipped but still count for the slope, so the line
    // enters at (10, 5) and not at (10, 0).
    g->drawLine(0, 0, 20, 10);
    s = inked();
    EXPECT_EQ(s.begin()->first, 10);
    EXPECT_TRUE(s.count({10, 5}));
    EXPECT_TRUE(s.count({20, 10}));
}

TEST_P(Drawing, AntialiasedLinesWeighTwoPixels)
{
    const KwColor c(200, 100, 40);
    // A grey background tells pixels that were never written from those written as black.
    device.clearPixels(0x77);
    const KwColor untouched = at(4, 0);
    g->setColor(c);
    g->drawAntialiasedLine(0, 0, 4, 0);
    for (int x = 0; x < 4; x++) {
        // The weights of the two pixels add up to 255, and a channel is scaled by weight >> 8, so
        // even full weight loses a little: 200 * 255 >> 8 = 199. The second pixel gets weight 0
        // and is overwritten with black, not blended with the background.
        EXPECT_EQ(at(x, 0), q(KwColor(200 * 255 >> 8, 100 * 255 >> 8, 40 * 255 >> 8))) << x;
        EXPECT_EQ(at(x, 1), KwColor(0, 0, 0)) << x;
    }
    // The far end is exclusive here, unlike with drawLine, and a line of no length therefore draws
    // nothing.
    EXPECT_EQ(at(4, 0), untouched);
    EXPECT_EQ(at(0, 2), untouched);

    device.clearPixels(0x77);
    g->drawAntialiasedLine(7, 7, 7, 7);
    EXPECT_EQ(at(7, 7), untouched);

    // Half way between two rows both get about half the colour.
    device.clearPixels();
    g->setColor(white);
    g->drawAntialiasedLine(0, 0, 4, 2);
    EXPECT_EQ(at(0, 0), q(KwColor(254, 254, 254)));
    // At x = 1 the line lies at y = 0.5, so the weights are 127 above and 128 below. White then
    // gives 126 and 127.
    EXPECT_EQ(at(1, 0), q(KwColor(127 * 255 >> 8, 127 * 255 >> 8, 127 * 255 >> 8)));
    EXPECT_EQ(at(1, 1), q(KwColor(128 * 255 >> 8, 128 * 255 >> 8, 128 * 255 >> 8)));

    // Mostly vertical and given bottom to top.
    device.clearPixels();
    // The ends are put in order first, so the lower one at y = 4 is left out although it was given
    // first. The second pixel of a steep line lies to its right.
    g->drawAntialiasedLine(3, 4, 3, 0);
    for (int y = 0; y < 4; y++) {
        EXPECT_EQ(at(3, y), q(KwColor(254, 254, 254))) << y;
        EXPECT_EQ(at(4, y), KwColor(0, 0, 0)) << y;
    }
    EXPECT_EQ(at(3, 4), KwColor(0, 0, 0));
}

TEST_P(Drawing, VerticalGradients)
{
    g->fillVerticalShaded(KwRect(0, 0, 2, 4), KwColor(0, 0, 0), white, false);
    // The level grows by 255 / 4 = 63.75 per row and is cut to a whole number. The end colour
    // itself is not reached.
    const int levels[] = {0, 63, 127, 191};
    for (int y = 0; y < 4; y++)
        EXPECT_EQ(at(1, y), q(KwColor(levels[y], levels[y], levels[y]))) << y;
    // The gradient leaves the last row's colour as the current colour, with its full eight bits at
    // any depth.
    EXPECT_EQ(g->getColor(), KwColor(191, 191, 191));

    g->fillVerticalShaded(KwRect(10, 0, 12, 4), KwColor(0, 0, 0), white, true);
    // Inverted runs start at the second colour and step down: 255, 191.25, 127.5, 63.75.
    const int inverted[] = {255, 191, 127, 63};
    for (int y = 0; y < 4; y++)
        EXPECT_EQ(at(10, y), q(KwColor(inverted[y], inverted[y], inverted[y]))) << y;

    g->setColor(KwColor(1, 2, 3));
    // No height or a negative one must return before the current colour is touched. The packed
    // 16-bit copy is checked as well, since it is kept beside the colour.
    g->fillVerticalShaded(KwRect(20, 5, 30, 5), KwColor(9, 9, 9), white, false);
    g->fillVerticalShaded(KwRect(20, 9, 30, 5), KwColor(9, 9, 9), white, false);
    EXPECT_EQ(g->getColor(), KwColor(1, 2, 3));
    EXPECT_EQ(g->getColor16(), KwGraphicsAbstract::pack565(KwColor(1, 2, 3)));

    // Rows are clipped by the lines that draw them; the colour still steps.
    g->setRect(KwRect(0, 102, 320, 104));
    g->validateRect();
    g->fillVerticalShaded(KwRect(40, 100, 42, 104), KwColor(0, 0, 0), white, false);
    EXPECT_EQ(at(40, 101), KwColor(0, 0, 0));
    // Rows 100 and 101 use up levels 0 and 63 unseen, so the first visible row has the third
    // level.
    EXPECT_EQ(at(40, 102), q(KwColor(127, 127, 127)));
    EXPECT_EQ(at(40, 103), q(KwColor(191, 191, 191)));
}

TEST_P(Drawing, GlyphsFollowTheFontBits)
{
    KwFont* font = KwFont::getFont(KwFont::FONT_SYSTEM);
    g->setColor(white);
    g->drawChar('A', 10, 10); // no font yet
    g->drawString("AB", 10, 10);
    EXPECT_TRUE(inked().empty());

    g->setFont(font);
    // The last argument asks for an underline, which goes just below the 8-pixel cell, in row 28,
    // and is as wide as the glyph.
    g->drawChar('G', 10, 20, true);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            ASSERT_EQ(at(10 + x, 20 + y) != KwColor(0, 0, 0), font->getPixelBit('G', x, y)) << x << "," << y;
    for (int x = 0; x < 8; x++)
        EXPECT_EQ(at(10 + x, 28), q(white));
    EXPECT_EQ(at(18, 28), KwColor(0, 0, 0));

    // A glyph across the clip edge keeps only its pixels inside.
    device.clearPixels();
    g->setRect(KwRect(0, 0, 104, 240));
    g->validateRect();
    // The clip ends at x = 104, so columns 0 to 3 of the glyph remain.
    g->drawChar(255, 100, 50);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            const bool expected = x < 4 && font->getPixelBit(255, x, y);
            ASSERT_EQ(at(100 + x, 50 + y) != KwColor(0, 0, 0), expected) << x << "," << y;
        }
    // Wholly outside: nothing, not even the underline.
    device.clearPixels();
    g->drawChar('W', 110, 50, true);
    // The glyph covers rows -8 to -1, but its underline would fall on row 0, inside the clip. It
    // must be dropped along with the glyph.
    g->drawChar('W', 96, -8, true);
    EXPECT_TRUE(inked().empty());
}

TEST_P(Drawing, StringsBreakLinesAndDotCode244)
{
    KwFont* font = KwFont::getFont(KwFont::FONT_SYSTEM);
    g->setFont(font);
    g->setColor(white);
    g->drawString("ab\ncd", 40, 40);
    // Compares all 64 pixels of a cell, so ink that should not be there fails as well as ink that
    // is missing.
    auto glyphAt = [&](unsigned char code, int x0, int y0) {
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                if ((at(x0 + x, y0 + y) != KwColor(0, 0, 0)) != font->getPixelBit(code, x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE(glyphAt('a', 40, 40));
    EXPECT_TRUE(glyphAt('b', 48, 40));
    EXPECT_TRUE(glyphAt('c', 40, 48));
    EXPECT_TRUE(glyphAt('d', 48, 48));

    device.clearPixels();
    // This code is drawn as one dot at offset (4, 4) of its cell and not as the font's glyph.
    g->drawString("\xF4", 100, 100);
    EXPECT_EQ(inked(), (std::set<std::pair<int, int>>{{104, 104}}));

    device.clearPixels();
    g->drawStringVertical("x\ny", 200, 10);
    EXPECT_TRUE(glyphAt('x', 200, 10));
    // Vertical text does not treat a line break specially: code 10 is drawn as its blank glyph and
    // takes a cell, so 'y' lands at 10 + 2 * 8 = 26.
    EXPECT_TRUE(glyphAt(10, 200, 18));
    EXPECT_TRUE(glyphAt('y', 200, 26));
}

TEST_P(Drawing, BlitScalesIntensityAndClips)
{
    unsigned char image[4 * 3 * 4]; // 4 x 4 pixels of 3 bytes, pitch 12
    for (int i = 0; i < 16; i++) {
        image[i * 3] = 200;
        image[i * 3 + 1] = 100;
        image[i * 3 + 2] = 8;
    }
    // The last three arguments are the source pitch, the bytes per pixel and the intensity, where
    // 256 is full strength: 200 * 128 >> 8 = 100.
    g->blit(image, KwPoint(0, 0), KwSize(4, 4), 12, 3, 128);
    EXPECT_EQ(at(3, 3), q(KwColor(100, 50, 4)));
    g->blit(image, KwPoint(10, 0), KwSize(4, 4), 12, 3, 256);
    EXPECT_EQ(at(10, 0), q(KwColor(200, 100, 8)));

    // Partly off the surface and partly outside the clip rectangle: only the
    // pixels inside both are written.
    g->blit(image, KwPoint(318, 238), KwSize(4, 4), 12, 3, 256);
    EXPECT_EQ(at(319, 239), q(KwColor(200, 100, 8)));
    // Columns -2 and -1 are cut off, so the image's third column lands at x = 0.
    g->blit(image, KwPoint(-2, 100), KwSize(4, 4), 12, 3, 256);
    EXPECT_EQ(at(0, 100), q(KwColor(200, 100, 8)));
    EXPECT_EQ(at(1, 103), q(KwColor(200, 100, 8)));
    g->setRect(KwRect(50, 50, 52, 52));
    g->validateRect();
    g->blit(image, KwPoint(49, 49), KwSize(4, 4), 12, 3, 256);
    // The image covers 49 to 52 both ways and the clip 50 to 51, which leaves 2 x 2 pixels.
    EXPECT_EQ(inkCount(device, KwRect(45, 45, 60, 60), KwColor(0, 0, 0)), 4);
    g->blit(image, KwPoint(1000, 1000), KwSize(4, 4), 12, 3, 256);
}

// The byte-exact behaviour of each back-end over a raw buffer.
namespace {

// A buffer prefilled with 0xEE, so bytes that a back-end should not touch can be recognised. The
// extra 64 bytes pay for the alignment and leave a margin on both sides.
struct Raw
{
    explicit Raw(int pitch, int rows = 4) : bytes(static_cast<size_t>(pitch) * rows + 64, 0xEE) {}
    // A pixel buffer start that lies `offset` bytes above a multiple of 4.
    unsigned char* at(int offset)
    {
        // Skipping 16 bytes first keeps readable bytes in front of the start, as base[-1] needs.
        // Rounding up to 16 adds at most 15 more, so 33 of the spare bytes remain behind the rows
        // when offset is 0. Repeated calls give the same address as long as the vector is not
        // resized.
        uintptr_t p = reinterpret_cast<uintptr_t>(bytes.data()) + 16;
        p = (p + 15) & ~static_cast<uintptr_t>(15);
        return reinterpret_cast<unsigned char*>(p) + offset;
    }
    std::vector<unsigned char> bytes;
};

// Opens the clip to the full buffer, which the fixture does for the device tests.
template<class G>
void openAll(G& g, int w, int h)
{
    g.setRect(KwRect(0, 0, w, h));
    g.validateRect();
}

kw_uint16 read16(const unsigned char* p)
{
    // Copied because a pixel may lie at an address that is not aligned for its type. The result is
    // in the machine's own byte order.
    kw_uint16 v;
    std::memcpy(&v, p, 2);
    return v;
}

kw_uint32 read32(const unsigned char* p)
{
    kw_uint32 v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

TEST(PixelFormats, Packs565)
{
    struct Case
    {
        KwColor c;
        kw_uint16 v;
    };
    // The last case has the smallest value that survives in each channel: 1 << 11 | 1 << 5 | 1 =
    // 0x0821.
    const Case cases[] = {{{255, 255, 255}, 0xFFFF}, {{255, 0, 0}, 0xF800}, {{0, 255, 0}, 0x07E0}, {{8, 4, 8}, 0x0821}};
    Raw raw(64);
    KwGraphics_16BIT g(32, 4, 64, raw.at(0));
    openAll(g, 32, 4);
    for (const Case& c : cases) {
        g.setColor(c.c);
        EXPECT_EQ(g.getColor16(), c.v);
        g.setPixel(1, 1);
        EXPECT_EQ(read16(raw.at(0) + 64 + 2), c.v);
        // The colour passed in is packed on the spot, while the call above uses the value stored
        // by setColor. Both must agree.
        g.setPixel(2, 1, c.c);
        EXPECT_EQ(read16(raw.at(0) + 64 + 4), c.v);
    }
}

TEST(PixelFormats, SixteenBitFillsAlignToWords)
{
    // Three pixels from an address 2 above a multiple of 4.
    Raw raw(64);
    unsigned char* base = raw.at(2);
    KwGraphics_16BIT g(16, 2, 64, base);
    openAll(g, 16, 2);
    g.setColor(KwColor(255, 0, 0));
    // Six bytes from this address are one 16-bit value up to the word boundary and one full word.
    // The values on both sides must keep their fill.
    g.fill(KwRect(0, 0, 3, 1));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(read16(base + 2 * i), 0xF800) << i;
    EXPECT_EQ(read16(base + 6), 0xEEEE);
    EXPECT_EQ(base[-1], 0xEE);

    // One pixel at a multiple of 4 writes one 16-bit value only.
    Raw raw2(64);
    unsigned char* b2 = raw2.at(0);
    KwGraphics_16BIT g2(16, 2, 64, b2);
    openAll(g2, 16, 2);
    g2.setColor(KwColor(0, 255, 0));
    g2.fill(KwRect(0, 0, 1, 1));
    EXPECT_EQ(read16(b2), 0x07E0);
    EXPECT_EQ(read16(b2 + 2), 0xEEEE);

    // A rectangle left of the clip writes nothing.
    g2.setRect(KwRect(8, 0, 16, 2));
    g2.validateRect();
    const std::vector<unsigned char> before = raw2.bytes;
    g2.fill(KwRect(0, 0, 8, 2));
    g2.drawHLine(0, 8, 0);
    EXPECT_EQ(raw2.bytes, before);

    // An odd pitch is used as whole 16-bit units.
    Raw raw3(40);
    KwGraphics_16BIT g3(16, 3, 35, raw3.at(0));
    openAll(g3, 16, 3);
    g3.setColor(KwColor(255, 255, 255));
    g3.setPixel(0, 2);
    // 35 / 2 gives 17 units, or 34 bytes per row, so row 2 starts at byte 68 and not at 70.
    EXPECT_EQ(read16(raw3.at(0) + 68), 0xFFFF);
}

TEST(PixelFormats, SixteenBitBlit)
{
    Raw raw(64);
    KwGraphics_16BIT g(16, 2, 64, raw.at(0));
    openAll(g, 16, 2);
    const unsigned char src[6] = {255, 128, 64, 255, 128, 64};
    g.blit(src, KwPoint(0, 0), KwSize(2, 1), 6, 3, 256);
    // 255, 128 and 64 become 31, 32 and 8, and 31 << 11 | 32 << 5 | 8 = 0xFC08.
    EXPECT_EQ(read16(raw.at(0)), 0xFC08);
    // Intensity 0 still writes, leaving black where the fill bytes were.
    g.blit(src, KwPoint(0, 1), KwSize(2, 1), 6, 3, 0);
    EXPECT_EQ(read16(raw.at(0) + 64), 0x0000);
    EXPECT_EQ(read16(raw.at(0) + 66), 0x0000);
}

TEST(PixelFormats, GenericShifts)
{
    Raw raw(64);
    KwGraphics_32bpp_generic g32(8, 2, 64, raw.at(0));
    openAll(g32, 8, 2);
    g32.setColor(KwColor(1, 2, 3));
    g32.setPixel(0, 0);
    EXPECT_EQ(read32(raw.at(0)), 3u * 65536 + 2 * 256 + 1);
    // The shifts change after setColor, and the next pixel already follows them, so the pixel
    // value is put together when it is drawn.
    g32.redShift = 16;
    g32.blueShift = 0;
    g32.setPixel(1, 0);
    EXPECT_EQ(read32(raw.at(0) + 4), 1u * 65536 + 2 * 256 + 3);
    g32.fill(KwRect(0, 1, 8, 2));
    for (int x = 0; x < 8; x++)
        EXPECT_EQ(read32(raw.at(0) + 64 + 4 * x), 0x010203u);
    g32.drawVLine(0, 2, 7);
    EXPECT_EQ(read32(raw.at(0) + 28), 0x010203u);

    Raw raw24(64);
    KwGraphics_24bpp_generic g24(16, 2, 64, raw24.at(0));
    openAll(g24, 16, 2);
    g24.setColor(KwColor(1, 2, 3));
    g24.setPixel(0, 0);
    EXPECT_EQ(raw24.at(0)[0], 1);
    EXPECT_EQ(raw24.at(0)[1], 2);
    EXPECT_EQ(raw24.at(0)[2], 3);
    g24.redShift = 16;
    g24.blueShift = 0;
    g24.setPixel(1, 0);
    // Pixel 1 starts at byte 3. With blue at shift 0 its bytes come out as blue, green, red.
    EXPECT_EQ(raw24.at(0)[3], 3);
    EXPECT_EQ(raw24.at(0)[5], 1);
}

TEST(PixelFormats, TwentyFourBitFillGoesByWordsWhenAligned)
{
    // The result must be the same from an aligned and from an odd address. Five pixels are 15
    // bytes: twelve of them fill three words, and three are left over. Three different channel
    // values would expose a word written out of step.
    for (int offset : {0, 1}) {
        Raw raw(64);
        unsigned char* base = raw.at(offset);
        KwGraphics_24bpp_generic g(16, 2, 64, base);
        openAll(g, 16, 2);
        g.setColor(KwColor(10, 20, 30));
        g.fill(KwRect(0, 0, 5, 1));
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(base[3 * i], 10);
            EXPECT_EQ(base[3 * i + 1], 20);
            EXPECT_EQ(base[3 * i + 2], 30);
        }
        EXPECT_EQ(base[15], 0xEE) << offset;
    }
}

TEST(PixelFormats, FamilyMembers)
{
    Raw raw(64);
    KwGraphics_15BIT g15(16, 2, 64, raw.at(0));
    openAll(g15, 16, 2);
    g15.setColor(KwColor(255, 255, 255));
    g15.fill(KwRect(0, 0, 3, 1));
    // Five bits per channel leave the top bit clear.
    EXPECT_EQ(read16(raw.at(0) + 4), 0x7FFF);
    g15.setPixel(0, 1, KwColor(255, 0, 0));
    EXPECT_EQ(read16(raw.at(0) + 64), 0x7C00);
    const unsigned char src[3] = {255, 128, 64};
    g15.blit(src, KwPoint(1, 1), KwSize(1, 1), 3, 3, 256);
    // All three channels are cut by three bits, green too, so 128 gives 16 here and not 32.
    EXPECT_EQ(read16(raw.at(0) + 66), (31 << 10) | (16 << 5) | 8);

    Raw rawA(64);
    KwGraphics_ARGB32 ga(8, 2, 64, rawA.at(0));
    openAll(ga, 8, 2);
    ga.setColor(KwColor(1, 2, 3));
    ga.setPixel(0, 0);
    // The bytes lie as alpha, red, green, blue. setPixel leaves the alpha byte alone, while the
    // line further down writes whole pixels and sets it to 0.
    EXPECT_EQ(rawA.at(0)[0], 0xEE); // alpha kept
    EXPECT_EQ(rawA.at(0)[1], 1);
    EXPECT_EQ(rawA.at(0)[3], 3);
    ga.drawHLine(0, 2, 1);
    EXPECT_EQ(rawA.at(0)[64], 0);
    EXPECT_EQ(rawA.at(0)[65], 1);
    EXPECT_EQ(rawA.at(0)[67], 3);

    // Both variants must give the same bytes, so one set of checks runs through the base class.
    // Deleting g leaves the pixels to rawB, which owns them.
    for (int slow = 0; slow < 2; slow++) {
        Raw rawB(64);
        KwGraphicsAbstract* g = slow ? static_cast<KwGraphicsAbstract*>(new KwGraphics_BGR24_SLOW(16, 2, 64, rawB.at(0)))
                                     : new KwGraphics_BGR24(16, 2, 64, rawB.at(0));
        g->setRect(KwRect(0, 0, 16, 2));
        g->validateRect();
        g->setColor(KwColor(1, 2, 3));
        g->drawHLine(0, 6, 0);
        g->setPixel(0, 1);
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(rawB.at(0)[3 * i], 3);
            EXPECT_EQ(rawB.at(0)[3 * i + 2], 1);
        }
        // Six pixels take 18 bytes, so byte 18 is the first that must stay as it was.
        EXPECT_EQ(rawB.at(0)[18], 0xEE);
        EXPECT_EQ(rawB.at(0)[64], 3);
        delete g;
    }
}

TEST(MemoryDisplay, OpenIsRefusedWhileOpenDisabledOrLocked)
{
    KwDisplayDeviceMemory device(32, 16, 16);
    KwGraphicsAbstract* g = device.open();
    ASSERT_NE(g, nullptr);
    // The flag is false while the graphics is handed out and true again after close. The object
    // outlives close, and a later open returns the same one.
    EXPECT_FALSE(g->available);
    EXPECT_EQ(device.open(), nullptr);
    device.close();
    EXPECT_TRUE(g->available);
    // A refused open needs no close: once the cause is gone, the next open succeeds.
    device.displayDisableCounter = 1;
    EXPECT_EQ(device.open(), nullptr);
    device.displayDisableCounter = 0;
    device.simulateLockFailure = true;
    EXPECT_EQ(device.open(), nullptr);
    device.simulateLockFailure = false;
    EXPECT_EQ(device.open(), g);
    device.close();

    device.updatePauseCounter = 1;
    // An update during a pause is dropped, not kept for later; after the pause the list holds just
    // the new rectangle.
    device.update();
    EXPECT_EQ(device.updatedRects.size(), 0);
    device.updatePauseCounter = 0;
    device.update(KwRect(1, 2, 3, 4));
    ASSERT_EQ(device.updatedRects.size(), 1);
    EXPECT_EQ(*device.updatedRects.get(0), KwRect(1, 2, 3, 4));
    EXPECT_FALSE(device.supportsScaling());
    EXPECT_EQ(device.getDisplayResolution(), KwSize(-1, -1));
    device.setMouseCursor(static_cast<MouseCursorTypes>(7));
    EXPECT_EQ(device.getCurrentActiveMouseCursor(), 7);
}
