/*
 * Draws known pictures through a framebuffer display device and reads the SDL surface back pixel
 * by pixel. The helpers draw into the device's context between open() and close(), and update()
 * then has to carry the picture to the window, turned and scaled. Expected positions come from
 * logicalOf(), which restates the placement independently of the device. Expected colours pass
 * through quantised(), because a 16-bit surface cannot hold them exactly. The parameterised tests
 * run the same checks over a list of layouts, while the later ones use fixed numbers for corners,
 * depth selection, counters, cursors and coordinate transforms.
 */
#include "display/KwDisplayDeviceFB.h"

#include "graphics/KwGraphicsAbstract.h"
#include "platform/PlatformRig.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

using zt_test::SDLVideoFixture;

namespace {

typedef KwDisplayDevice D;

// A colour that tells every logical pixel from its neighbours, also after
// 5-6-5 packing.
KwColor colourAt(kw_int32 x, kw_int32 y)
{
    // The masks keep the bits that survive 5-6-5. Red repeats after 32 columns and green after 64
    // rows, so blue adds a coarse block number: (33, 61) gives red 8, green 244 and blue 64 + 16 =
    // 80.
    return KwColor((x * 8) & 0xF8, (y * 4) & 0xFC, ((x / 32) * 64 + (y / 60) * 16) & 0xF8);
}

kw_uint32 surfacePixel(SDL_Surface* s, kw_int32 x, kw_int32 y)
{
    // Rows are stepped by pitch, not by width times pixel size, because SDL may pad a row.
    const unsigned char* p = static_cast<const unsigned char*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel) {
    case 2: return *reinterpret_cast<const Uint16*>(p);
    // No integer type has three bytes, so the value is put together with the lowest byte first, as
    // the masks of a little-endian surface expect.
    case 3: return p[0] | (p[1] << 8) | (p[2] << 16);
    default: return *reinterpret_cast<const Uint32*>(p);
    }
}

KwColor surfaceColour(SDL_Surface* s, kw_int32 x, kw_int32 y)
{
    Uint8 r, g, b;
    // SDL unpacks with the surface's own masks, so a test compares real channels and need not know
    // their order in memory.
    SDL_GetRGB(surfacePixel(s, x, y), s->format, &r, &g, &b);
    return KwColor(r, g, b);
}

// What a colour reads back as at a depth.
KwColor quantised(const KwColor& c, kw_int32 bpp)
{
    // At 24 and 32 bits each channel keeps its eight bits, so nothing is lost.
    if (bpp != 16)
        return c;
    // The top bits are repeated in the freed low bits, so a full channel stays full: red 248
    // becomes 31 and then 248 | 7 = 255, while red 8 becomes 1 and reads back as 8.
    Uint8 r, g, b;
    // Read back as SDL does for its 5-6-5 surfaces.
    r = static_cast<Uint8>(((c.r >> 3) << 3) | ((c.r >> 3) >> 2));
    g = static_cast<Uint8>(((c.g >> 2) << 2) | ((c.g >> 2) >> 4));
    b = static_cast<Uint8>(((c.b >> 3) << 3) | ((c.b >> 3) >> 2));
    return KwColor(r, g, b);
}

void paintPattern(KwDisplayDeviceFB& device)
{
    KwGraphicsAbstract* g = device.open();
    // A failed ASSERT leaves just this helper, not the calling test. The same holds in fill().
    ASSERT_NE(g, nullptr);
    g->setRect(KwRect(0, 0, 320, 240));
    g->validateRect();
    for (kw_int32 y = 0; y < 240; ++y)
        for (kw_int32 x = 0; x < 320; ++x)
            g->setPixel(x, y, colourAt(x, y));
    // The context has to be given back here, as a second open() without it would return null.
    device.close();
}

// With a back buffer the colour stays out of the window until update(). Without one it is visible
// at once, which the rectangle test has to allow for.
void fill(KwDisplayDeviceFB& device, const KwRect& r, const KwColor& c)
{
    KwGraphicsAbstract* g = device.open();
    ASSERT_NE(g, nullptr);
    g->setRect(r);
    g->validateRect();
    g->setColor(c);
    g->fill();
    device.close();
}

// The logical pixel a window pixel shows, worked out from the placement
// rules directly.
KwPoint logicalOf(D::Orientations o, kw_int32 s, kw_int32 w, kw_int32 h, kw_int32 c, kw_int32 r)
{
    // The integer divisions map each block of s by s window pixels to one logical pixel.
    switch (o) {
    // Logical x runs up the window and logical y to the right. With s = 1 and h = 320, window (0,
    // 319) is logical (0, 0) and window (239, 0) is logical (319, 239).
    case D::ORIENTATION_ROTATE90CCW: return KwPoint((h - 1 - r) / s, c / s);
    // Logical x runs down and logical y to the left. With s = 2 and w = 480, columns 479 and 478
    // give y = 0 and column 477 gives y = 1.
    case D::ORIENTATION_ROTATE90CW: return KwPoint(r / s, (w - 1 - c) / s);
    default: return KwPoint(c / s, r / s);
    }
}

struct Layout
{
    kw_int32 bpp;
    D::Orientations orientation;
    // Must be at least 1, since logicalOf() divides by it.
    kw_int32 scale;
};

// Goes into the failure messages, because one test body serves every layout.
std::string nameOf(const Layout& l)
{
    return std::to_string(l.bpp) + " bpp, orientation " + std::to_string(l.orientation) + ", scale " +
           std::to_string(l.scale);
}

} // namespace

class DisplayLayouts : public SDLVideoFixture, public ::testing::WithParamInterface<Layout>
{
};

TEST_P(DisplayLayouts, EveryWindowPixelShowsItsLogicalPixel)
{
    const Layout l = GetParam();
    SDL_Surface* surface = nullptr;
    KwDisplayDeviceFB device(surface, 320, 240, l.scale, l.bpp, false, l.orientation, false);
    // The device hands its window surface back through the first constructor argument, so a
    // pointer that is still null means no window was made.
    ASSERT_NE(surface, nullptr);
    const bool rotated = l.orientation != D::ORIENTATION_NORMAL;
    // A quarter turn swaps the sides: 320 by 240 at scale 2 becomes a window of 480 by 640.
    const kw_int32 w = (rotated ? 240 : 320) * l.scale, h = (rotated ? 320 : 240) * l.scale;
    EXPECT_EQ(surface->w, w);
    EXPECT_EQ(surface->h, h);
    EXPECT_EQ(device.getRealWidth(), w);
    EXPECT_EQ(device.getRealHeight(), h);
    EXPECT_EQ(surface->format->BitsPerPixel, l.bpp);
    // Turning or scaling needs a second buffer to copy from. An unturned layout at scale 1 draws
    // straight into the window.
    EXPECT_EQ(device.hasBackBuffer(), rotated || l.scale != 1);

    paintPattern(device);
    device.update();
    kw_int32 wrong = 0;
    // Both loops stop after five wrong pixels, as one placement mistake could otherwise report
    // every pixel of the window.
    for (kw_int32 r = 0; r < h && wrong < 5; ++r) {
        for (kw_int32 c = 0; c < w && wrong < 5; ++c) {
            const KwPoint p = logicalOf(l.orientation, l.scale, w, h, c, r);
            const KwColor want = quantised(colourAt(p.x, p.y), l.bpp);
            const KwColor got = surfaceColour(surface, c, r);
            if (got != want) {
                ++wrong;
                ADD_FAILURE() << nameOf(l) << ": window (" << c << ", " << r << ") shows (" << got.r << ", "
                              << got.g << ", " << got.b << "), logical (" << p.x << ", " << p.y << ") is ("
                              << want.r << ", " << want.g << ", " << want.b << ")";
            }
        }
    }

    // A click on a window pixel lands on the logical pixel it shows.
    for (const KwPoint& at : {KwPoint(0, 0), KwPoint(w - 1, h - 1), KwPoint(w / 3, h / 5), KwPoint(w - 1, 0)}) {
        kw_int32 x = at.x, y = at.y;
        // transform() works in place and undoes the turn but not the scale, hence the divisions
        // below. Turned right at scale 2, window (479, 0) ends in logical (0, 0).
        device.transform(x, y);
        const KwPoint p = logicalOf(l.orientation, l.scale, w, h, at.x, at.y);
        EXPECT_EQ(x / l.scale, p.x) << nameOf(l);
        EXPECT_EQ(y / l.scale, p.y) << nameOf(l);
    }
}

TEST_P(DisplayLayouts, ARectangleChangesOnlyItsPartOfTheWindow)
{
    const Layout l = GetParam();
    SDL_Surface* surface = nullptr;
    KwDisplayDeviceFB device(surface, 320, 240, l.scale, l.bpp, false, l.orientation, false);
    const KwColor blue(0, 0, 248), yellow(248, 252, 0);
    fill(device, KwRect(0, 0, 320, 240), blue);
    device.update();
    // The far edges are excluded, so this is 10 by 33 = 330 logical pixels, or 1320 window pixels
    // at scale 2. Unequal sides and offsets make swapped axes show up.
    const KwRect changed(5, 7, 15, 40);
    // The whole context turns yellow but a small part is copied, so a copy that reaches too far
    // leaves yellow outside the rectangle.
    fill(device, KwRect(0, 0, 320, 240), yellow);
    device.update(changed);

    const kw_int32 w = device.getRealWidth(), h = device.getRealHeight();
    kw_int32 yellowCount = 0, wrong = 0;
    for (kw_int32 r = 0; r < h; ++r) {
        for (kw_int32 c = 0; c < w; ++c) {
            const KwPoint p = logicalOf(l.orientation, l.scale, w, h, c, r);
            const bool inside = p.x >= changed.x1 && p.x < changed.x2 && p.y >= changed.y1 && p.y < changed.y2;
            const KwColor got = surfaceColour(surface, c, r);
            const KwColor yellowSeen = quantised(yellow, l.bpp);
            // Without a back buffer the context draws straight into the
            // window, so only the copying layouts keep the rest blue.
            const bool wantYellow = inside || !device.hasBackBuffer();
            yellowCount += got == yellowSeen;
            // The counter moves on mismatches alone, because && stops before it otherwise, and the
            // first three are reported.
            if ((got == yellowSeen) != wantYellow && wrong++ < 3) {
                ADD_FAILURE() << nameOf(l) << ": window (" << c << ", " << r << ")";
            }
        }
    }
    // Without a back buffer the whole window is yellow and the count says nothing about the
    // rectangle.
    if (device.hasBackBuffer()) {
        EXPECT_EQ(yellowCount, changed.width() * changed.height() * l.scale * l.scale) << nameOf(l);
    }

    // Empty rectangles copy nothing.
    fill(device, KwRect(0, 0, 320, 240), blue);
    // In turn: no width, no height, and a rectangle wholly above and left of the screen, which is
    // empty once cut to it.
    device.update(KwRect(20, 20, 20, 60));
    device.update(KwRect(20, 20, 60, 20));
    device.update(KwRect(-50, -50, -10, -10));
    // A directly drawn window is already blue from the fill itself, so the check makes sense for
    // the copying layouts alone.
    if (device.hasBackBuffer()) {
        kw_int32 still = 0;
        for (kw_int32 r = 0; r < h; ++r)
            for (kw_int32 c = 0; c < w; ++c)
                still += surfaceColour(surface, c, r) == quantised(yellow, l.bpp);
        EXPECT_EQ(still, yellowCount) << nameOf(l);
    }
}

// Each depth meets each orientation, and each orientation has rows at scale 1 and above. The three
// unturned rows at scale 1 are the ones without a back buffer.
INSTANTIATE_TEST_SUITE_P(
    AllDepths, DisplayLayouts,
    ::testing::Values(Layout{16, D::ORIENTATION_NORMAL, 1}, Layout{24, D::ORIENTATION_NORMAL, 1},
                      Layout{32, D::ORIENTATION_NORMAL, 1}, Layout{16, D::ORIENTATION_NORMAL, 2},
                      Layout{24, D::ORIENTATION_NORMAL, 3}, Layout{32, D::ORIENTATION_NORMAL, 2},
                      Layout{16, D::ORIENTATION_ROTATE90CCW, 1}, Layout{24, D::ORIENTATION_ROTATE90CCW, 1},
                      Layout{32, D::ORIENTATION_ROTATE90CCW, 2}, Layout{16, D::ORIENTATION_ROTATE90CW, 2},
                      Layout{24, D::ORIENTATION_ROTATE90CW, 2}, Layout{32, D::ORIENTATION_ROTATE90CW, 1}));

typedef SDLVideoFixture KwDisplayDeviceFBTest;

// Uses literal window positions instead of logicalOf(), so a mistake shared by that function and
// the device would still show.
TEST_F(KwDisplayDeviceFBTest, CornersOfTheTurnedScreens)
{
    const KwColor red(248, 0, 0), green(0, 252, 0);
    for (kw_int32 bpp : {16, 24, 32}) {
        SDL_Surface* s = nullptr;
        KwDisplayDeviceFB left(s, 320, 240, 1, bpp, false, D::ORIENTATION_ROTATE90CCW, false);
        fill(left, KwRect(0, 0, 1, 1), red);
        // A single pixel, the last one of the logical screen, as the far edges are excluded.
        fill(left, KwRect(319, 239, 320, 240), green);
        left.update();
        // Turned left, the logical origin lies at the bottom left of the window and the last pixel
        // at the top right.
        EXPECT_EQ(surfaceColour(s, 0, 319), quantised(red, bpp)) << bpp;
        EXPECT_EQ(surfaceColour(s, 239, 0), quantised(green, bpp)) << bpp;

        // A click at window (0, 319) is logical (0, 0).
        kw_int32 x = 0, y = 319;
        left.transform(x, y);
        EXPECT_EQ(KwPoint(x, y), KwPoint(0, 0));
    }
    for (kw_int32 bpp : {16, 24, 32}) {
        SDL_Surface* s = nullptr;
        KwDisplayDeviceFB right(s, 320, 240, 1, bpp, false, D::ORIENTATION_ROTATE90CW, false);
        fill(right, KwRect(0, 0, 1, 1), red);
        right.update();
        // Turned right, the origin lies at the top right, column 240 - 1 = 239.
        EXPECT_EQ(surfaceColour(s, 239, 0), quantised(red, bpp)) << bpp;
    }
    // Scale 2 at 24 bits: columns 478 and 479 of rows 0 and 1.
    SDL_Surface* s = nullptr;
    KwDisplayDeviceFB right(s, 320, 240, 2, 24, false, D::ORIENTATION_ROTATE90CW, false);
    EXPECT_EQ(s->w, 480);
    EXPECT_EQ(s->h, 640);
    fill(right, KwRect(0, 0, 320, 240), green);
    fill(right, KwRect(0, 0, 1, 1), red);
    right.update();
    for (kw_int32 c : {478, 479}) {
        for (kw_int32 r : {0, 1})
            EXPECT_EQ(surfaceColour(s, c, r), red);
    }
    // One column further left is logical (0, 1), and on the next line row 2 is logical (1, 0).
    // Both keep the green of the first fill, so the red block is exactly 2 by 2.
    EXPECT_EQ(surfaceColour(s, 477, 0), green);
    EXPECT_EQ(surfaceColour(s, 478, 2), green);
}

TEST_F(KwDisplayDeviceFBTest, ScaledBlockOfARectangle)
{
    SDL_Surface* s = nullptr;
    KwDisplayDeviceFB device(s, 320, 240, 2, 32, false, D::ORIENTATION_NORMAL, false);
    const KwColor black(0, 0, 0), white(248, 252, 248);
    fill(device, KwRect(0, 0, 320, 240), black);
    device.update();
    fill(device, KwRect(5, 5, 15, 15), white);
    device.update(KwRect(5, 5, 15, 15));
    // The logical range 5 to 15 becomes 10 to 30 at scale 2. Reading 40 by 40 pixels leaves a
    // black margin of ten on each side, where a block that is too large would show.
    for (kw_int32 r = 0; r < 40; ++r) {
        for (kw_int32 c = 0; c < 40; ++c)
            EXPECT_EQ(surfaceColour(s, c, r) == white, c >= 10 && c < 30 && r >= 10 && r < 30) << c << "," << r;
    }
}

TEST_F(KwDisplayDeviceFBTest, DepthAndColourShifts)
{
    // With -1 the second number decides: 8 and 15 are raised to 16, while 16, 24 and 32 are kept.
    // Any of these results is a depth the constructor accepts.
    EXPECT_EQ(KwDisplayDeviceFB::chooseDepth(-1, 8), 16);
    EXPECT_EQ(KwDisplayDeviceFB::chooseDepth(-1, 15), 16);
    EXPECT_EQ(KwDisplayDeviceFB::chooseDepth(-1, 16), 16);
    EXPECT_EQ(KwDisplayDeviceFB::chooseDepth(-1, 24), 24);
    EXPECT_EQ(KwDisplayDeviceFB::chooseDepth(-1, 32), 32);
    // A requested depth wins over the second number.
    EXPECT_EQ(KwDisplayDeviceFB::chooseDepth(16, 32), 16);

    // Red comes out red, or blue with the swap.
    for (kw_int32 bpp : {24, 32}) {
        for (bool swap : {false, true}) {
            SDL_Surface* s = nullptr;
            KwDisplayDeviceFB device(s, 320, 240, 1, bpp, false, D::ORIENTATION_NORMAL, swap);
            // With red as the single non-zero channel, a swap shows as the 200 moving to blue.
            // Neither depth in this loop needs quantised().
            fill(device, KwRect(0, 0, 4, 4), KwColor(200, 0, 0));
            device.update();
            EXPECT_EQ(surfaceColour(s, 1, 1), swap ? KwColor(0, 0, 200) : KwColor(200, 0, 0)) << bpp;
        }
    }
}

TEST_F(KwDisplayDeviceFBTest, UnsupportedDepthEndsTheProgram)
{
    // The constructor takes the depth as given: 8 and 15 are refused here although chooseDepth()
    // would turn them into 16. EXPECT_EXIT runs the block in a child process, so the exit ends
    // that one and not the test run.
    for (kw_int32 bpp : {8, 0, 15}) {
        EXPECT_EXIT(
            {
                SDL_Surface* s = nullptr;
                KwDisplayDeviceFB device(s, 320, 240, 1, bpp, false, D::ORIENTATION_NORMAL, false);
            },
            ::testing::ExitedWithCode(2), "Unsupported color depth \\(" + std::to_string(bpp) +
                                              "\\), try either 16, 24 or 32\n$");
    }
}

TEST_F(KwDisplayDeviceFBTest, ContextAndCounters)
{
    SDL_Surface* s = nullptr;
    KwDisplayDeviceFB device(s, 320, 240, 1, 16, false, D::ORIENTATION_NORMAL, false);
    EXPECT_TRUE(device.supportsScaling());
    KwGraphicsAbstract* g = device.open();
    ASSERT_NE(g, nullptr);
    // Open once at a time.
    EXPECT_EQ(device.open(), nullptr);
    device.close();
    // The same context is handed out again after close(), not a new one.
    EXPECT_EQ(device.open(), g);
    device.close();

    device.displayDisableCounter = 1;
    // A non-zero disable counter makes open() return null although the context is free.
    EXPECT_EQ(device.open(), nullptr);
    device.displayDisableCounter = 0;

    // Paused or disabled updates leave the window alone.
    SDL_Surface* rs = nullptr;
    // Scale 2 is needed here: it brings a back buffer, and without one the red fill would reach
    // the window with no update at all.
    KwDisplayDeviceFB scaled(rs, 320, 240, 2, 32, false, D::ORIENTATION_NORMAL, false);
    fill(scaled, KwRect(0, 0, 320, 240), KwColor(0, 0, 0));
    scaled.update();
    fill(scaled, KwRect(0, 0, 320, 240), KwColor(248, 0, 0));
    scaled.updatePauseCounter = 1;
    scaled.update();
    scaled.update(KwRect(0, 0, 10, 10));
    // The counters are raised one after the other, so each is shown to hold back an update by
    // itself.
    scaled.updatePauseCounter = 0;
    scaled.displayDisableCounter = 1;
    scaled.update();
    EXPECT_EQ(surfaceColour(rs, 0, 0), KwColor(0, 0, 0));
    scaled.displayDisableCounter = 0;
    // The red drawn while updates were held back is still in the back buffer, so one update brings
    // it out.
    scaled.update();
    EXPECT_EQ(surfaceColour(rs, 0, 0), KwColor(248, 0, 0));
}

TEST_F(KwDisplayDeviceFBTest, CursorsAndScaleLimits)
{
    SDL_Surface* s = nullptr;
    KwDisplayDeviceFB device(s, 320, 240, 1, 32, false, D::ORIENTATION_NORMAL, false);
    // Kept for comparison by handle, since the cursor type alone does not show what SDL displays.
    SDL_Cursor* standard = SDL_GetCursor();
    device.setMouseCursor(CursorHand);
    EXPECT_EQ(device.getCurrentActiveMouseCursor(), CursorHand);
    EXPECT_NE(SDL_GetCursor(), standard);
    SDL_Cursor* hand = SDL_GetCursor();
    // An unknown type is only stored.
    device.setMouseCursor(static_cast<MouseCursorTypes>(7));
    EXPECT_EQ(device.getCurrentActiveMouseCursor(), 7);
    EXPECT_EQ(SDL_GetCursor(), hand);
    device.signalWaitState(true, KwColor());
    EXPECT_EQ(device.getCurrentActiveMouseCursor(), CursorEggTimer);
    // Ending the wait selects the default cursor and does not return to the type set before it.
    device.signalWaitState(false, KwColor());
    EXPECT_EQ(device.getCurrentActiveMouseCursor(), CursorDefault);
    EXPECT_EQ(SDL_GetCursor(), standard);

    // Factors are held within 1 to 8.
    EXPECT_EQ(KwDisplayDevice::clampScaleFactor(0), 1);
    EXPECT_EQ(KwDisplayDevice::clampScaleFactor(-3), 1);
    EXPECT_EQ(KwDisplayDevice::clampScaleFactor(3), 3);
    EXPECT_EQ(KwDisplayDevice::clampScaleFactor(9), 8);
    SDL_Surface* zs = nullptr;
    // The constructor clamps too, so a factor of 0 still gives a window of 320 pixels and not an
    // empty one.
    KwDisplayDeviceFB zero(zs, 320, 240, 0, 16, false, D::ORIENTATION_NORMAL, false);
    EXPECT_EQ(zero.getScaleFactor(), 1);
    EXPECT_EQ(zs->w, 320);

    // The title and the window's icon name.
    device.setTitle("ZarvoTracker - Untitled.xm");
    char* title = nullptr;
    char* icon = nullptr;
    // Both strings belong to SDL and must not be freed. The icon name is the part of the title
    // before the dash.
    SDL_WM_GetCaption(&title, &icon);
    EXPECT_STREQ(title, "ZarvoTracker - Untitled.xm");
    EXPECT_STREQ(icon, "ZarvoTracker");
}

TEST_F(KwDisplayDeviceFBTest, AdjustAndInverseTransforms)
{
    SDL_Surface* s = nullptr;
    KwDisplayDeviceFB turned(s, 320, 240, 2, 16, false, D::ORIENTATION_ROTATE90CCW, false);
    kw_int32 x = 10, y = 20;
    // Swaps the axes and scales without mirroring: (10, 20) becomes (20 * 2, 10 * 2).
    turned.adjust(x, y);
    EXPECT_EQ(KwPoint(x, y), KwPoint(40, 20));
    KwRect r(0, 0, 20, 10);
    // The rectangle is in scaled but unturned pixels. Its x range 0 to 20 becomes rows 640 - 20 =
    // 620 to 640, and its y range 0 to 10 becomes columns 0 to 10.
    turned.transformInverse(r);
    EXPECT_EQ(r, KwRect(0, 620, 10, 640));
}
