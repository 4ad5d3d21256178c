// The about page's animation on the memory display with a clock the test
// sets: clicks, the repaint rate, the time steps of text and stars, the logo
// blend and the border.

#include "views/AnimatedFXControl.h"

#include "config/TrackerConfig.h"
#include "core/KwScreen.h"
#include "effects/Starfield.h"
#include "logo/LogoSmall.h"
#include "support/KwTestSupport.h"
#include "system/System.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace zt_test;

namespace {

// Kept outside any object because the tick source is a plain function with no argument to carry a
// state.
kw_uint32 fakeNow = 0;
kw_uint32 fakeClock()
{
    return fakeNow;
}

// Installs the test's clock for the length of a scope. Declare it before the AboutRig: locals are
// destroyed in reverse order, so the control then lives and dies under the fake time.
struct ClockGuard
{
    explicit ClockGuard(kw_uint32 start)
    {
        fakeNow = start;
        KwSetTickSource(fakeClock);
    }
    ~ClockGuard() { KwSetTickSource(nullptr); }
};

// Places the control over the lower 118 lines of a 240 line screen and shows it at once, which
// also creates its stars and its frame.
struct AboutRig : ScreenRig
{
    explicit AboutRig(bool border = true)
        : fx(new AnimatedFXControl(9000, &screen, &listener, KwPoint(0, 122), KwSize(320, 118), border))
    {
        screen.addControl(fx);
        fx->show(true);
    }
    // Paints directly, without a tick, so a test decides how much time passes between two paints.
    void paint() { screen.paintControl(fx, false); }

    RecordingListener listener;
    AnimatedFXControl* fx;
};

// Only for a control that is shown: hiding it drops the starfield, and this reads through the
// pointer unchecked.
std::vector<int> depths(const AnimatedFXControl& fx)
{
    std::vector<int> z;
    const Starfield* s = fx.getStarfield();
    for (int i = 0; i < s->getNumStars(); i++)
        z.push_back(s->getStars()[i].z);
    return z;
}

} // namespace

TEST(AnimatedFXControl, TextsAreOursAndFitTheirPlaces)
{
    EXPECT_EQ(AnimatedFXControl::getTextLength(), 1134);
    // Equal lengths also rule out a zero byte inside the text, which would cut it short.
    EXPECT_EQ(std::strlen(AnimatedFXControl::getText()), 1134u);
    for (int i = 0; i < AnimatedFXControl::getTextLength(); i++) {
        // Through unsigned char, so that a byte above 127 does not turn negative on its way into
        // the range check.
        const unsigned char c = static_cast<unsigned char>(AnimatedFXControl::getText()[i]);
        ASSERT_TRUE(c >= 32 && c < 127) << i;
    }
    char v[AnimatedFXControl::VersionTextSize];
    AnimatedFXControl::formatVersion(v, TrackerConfig::version);
    EXPECT_STREQ(v, "v0.90.85");
    AnimatedFXControl::formatVersion(v, 0xFFFFFFFF); // never longer than 8
    EXPECT_LE(std::strlen(v), 8u);

    AboutRig rig;
    EXPECT_STREQ(rig.fx->getVersionText(), "v0.90.85");
    EXPECT_EQ(rig.fx->getWindowLength(), 79);
    EXPECT_EQ(std::string(rig.fx->getWindow()), std::string(AnimatedFXControl::getText(), 79));
    // The offset counts 256ths of a pixel, so the text starts 318 pixels to the right.
    EXPECT_EQ(rig.fx->getScrollOffset(), 318 * 256);
    EXPECT_EQ(rig.fx->getInnerWidth(), LogoSmall::width);
    EXPECT_EQ(rig.fx->getInnerHeight(), LogoSmall::height);
}

TEST(AnimatedFXControl, EitherReleaseReportsACommand)
{
    AboutRig rig;
    PlatformInput input(rig.screen);
    input.leftDown(100, 150);
    // The press alone reports nothing; the command comes with the release.
    EXPECT_TRUE(rig.listener.events.empty());
    input.leftUp(100, 150);
    input.rightDown(100, 150);
    input.rightUp(100, 150);
    EXPECT_EQ(rig.listener.ids(), (std::vector<EEventDescriptor>{evCommand, evCommand}));
    EXPECT_EQ(rig.listener.events[0].sender, rig.fx);

    // A control without a listener has nobody to report to and must answer -1 instead of calling
    // through the null pointer.
    AnimatedFXControl orphan(1, &rig.screen, nullptr, KwPoint(0, 0), KwSize(40, 40));
    KwEvent e = pointEvent(evLeftUp, 5, 5);
    EXPECT_EQ(orphan.dispatchEvent(&e), -1);
}

TEST(AnimatedFXControl, RepaintsOnEverySecondTick)
{
    ClockGuard clock(5000);
    AboutRig rig;
    PlatformInput input(rig.screen);
    // Building the rig may have opened the device already, so only the difference is counted.
    const kw_int32 opened = rig.device.openCount;
    input.ticks(6);
    EXPECT_EQ(rig.device.openCount - opened, 3);
    // Hidden, it neither gets ticks nor paints.
    rig.fx->show(false);
    input.ticks(4);
    EXPECT_EQ(rig.device.openCount - opened, 3);
}

TEST(AnimatedFXControl, ShowingRestartsTheStarsAndHidingReleasesThem)
{
    ClockGuard clock(100);
    AboutRig rig;
    ASSERT_NE(rig.fx->getStarfield(), nullptr);
    ASSERT_NE(rig.fx->getFrame(), nullptr);
    rig.paint();
    // The paint, not the show, records the time the next step is measured from.
    EXPECT_EQ(rig.fx->getLastTick(), 100u);
    rig.fx->show(false);
    EXPECT_EQ(rig.fx->getStarfield(), nullptr);
    EXPECT_EQ(rig.fx->getFrame(), nullptr);
    // Back to 0, so the first paint after the next show takes the fixed step and not the time
    // spent hidden.
    EXPECT_EQ(rig.fx->getLastTick(), 0u);
    rig.paint(); // nothing to draw with
    // The seed is set once, before both shows, so the second show is not handed the first one's
    // sequence again.
    std::srand(77);
    rig.fx->show(true);
    const std::vector<int> first = depths(*rig.fx);
    rig.fx->show(true);
    EXPECT_NE(depths(*rig.fx), first); // fresh random stars
}

TEST(AnimatedFXControl, TimeMovesTextAndStars)
{
    ClockGuard clock(10000);
    AboutRig rig;
    const std::vector<int> before = depths(*rig.fx);
    rig.paint();
    // The first paint after showing counts as 40 ms.
    EXPECT_EQ(rig.fx->getScrollOffset(), 318 * 256 - 40 * 8);
    std::vector<int> after = depths(*rig.fx);
    // Stars come nearer by 4 units a millisecond. One that drops below 0 goes to the back by
    // adding 18431: a depth of 100 becomes -60 and then 18371.
    for (size_t i = 0; i < before.size(); i++)
        ASSERT_EQ(after[i], before[i] - 160 < 0 ? before[i] - 160 + 18431 : before[i] - 160) << i;

    // A second's gap: 8000/256 = 31.25 pixels, 4000 depth units.
    fakeNow += 1000;
    const kw_int32 offset = rig.fx->getScrollOffset();
    rig.paint();
    EXPECT_EQ(offset - rig.fx->getScrollOffset(), 8000);
    // 73088 units remain, about 285 pixels, so no character has left the window yet.
    EXPECT_EQ(rig.fx->getTextPosition(), 0);
    const std::vector<int> later = depths(*rig.fx);
    for (size_t i = 0; i < later.size(); i++)
        ASSERT_EQ(later[i], after[i] - 4000 < 0 ? after[i] - 4000 + 18431 : after[i] - 4000) << i;

    // Scroll on until characters leave the window: the window follows the
    // text, and wraps to its start at the end.
    const int text = AnimatedFXControl::getTextLength();
    // Each step is 8000 / 2048, about 3.9 characters, so 400 steps carry the 1134 characters past
    // their end once.
    for (int i = 0; i < 400; i++) {
        fakeNow += 1000;
        rig.paint();
        const kw_int32 o = rig.fx->getScrollOffset();
        // A character is 8 pixels wide: when the offset would fall below -8 pixels, a whole
        // character is dropped and its 2048 units are added back.
        ASSERT_GE(o, -8 * 256);
        ASSERT_LT(o, 318 * 256);
        const int pos = rig.fx->getTextPosition();
        std::string expected;
        for (int k = 0; k < 79; k++)
            expected += AnimatedFXControl::getText()[(pos + k) % text];
        ASSERT_EQ(std::string(rig.fx->getWindow()), expected) << i;
    }
    // Every character that left on the left moved the text by one.
    const int64_t unwrapped = 318 * 256 - 320 - 401 * 8000LL;
    const int64_t chars = (rig.fx->getScrollOffset() - unwrapped) / 2048;
    // The unwrapped offset counts the first 40 ms and 401 steps of a second. Whatever separates it
    // from the real offset must be whole characters; the smallest shift that brings it back in
    // range is 1526, which leaves the text at 1526 - 1134 = 392.
    EXPECT_EQ((rig.fx->getScrollOffset() - unwrapped) % 2048, 0);
    EXPECT_GT(chars, text); // wrapped past the end once
    EXPECT_EQ(rig.fx->getTextPosition(), chars % text);

    // A long pause moves by real time in one step and stays in range.
    fakeNow += 3600 * 1000;
    // An hour is 28,800,000 units, so many characters have to be dropped in this one paint.
    rig.paint();
    EXPECT_GE(rig.fx->getScrollOffset(), -8 * 256);
}

TEST(AnimatedFXControl, LogoBlend)
{
    struct Case
    {
        unsigned char logo[4];
        unsigned char frame[3];
        unsigned char result[3];
    };
    // The logo has four bytes a pixel with the alpha last, the frame three. Alpha 0 and 255 have
    // to be exact, which the formula alone would not give: 255 * 10 >> 8 is 9, not 10. In between,
    // alpha 128 over red 200 gives (1280 + 25400) >> 8 = 104.
    const Case cases[] = {
        {{10, 20, 30, 0}, {200, 100, 50}, {200, 100, 50}},
        {{10, 20, 30, 255}, {200, 100, 50}, {10, 20, 30}},
        {{10, 20, 30, 128}, {200, 100, 50}, {(128 * 10 + 127 * 200) >> 8, (128 * 20 + 127 * 100) >> 8,
                                              (128 * 30 + 127 * 50) >> 8}},
        {{255, 255, 255, 1}, {255, 255, 255}, {254, 254, 254}}, // the shift by 8 loses a little
        {{255, 255, 255, 254}, {0, 0, 0}, {253, 253, 253}},
    };
    for (const Case& c : cases) {
        // Room for two pixels while one is blended, so the three nines show a write beyond the
        // count.
        unsigned char frame[3 * 2] = {c.frame[0], c.frame[1], c.frame[2], 9, 9, 9};
        AnimatedFXControl::blendLogo(frame, c.logo, 1);
        EXPECT_EQ(frame[0], c.result[0]);
        EXPECT_EQ(frame[1], c.result[1]);
        EXPECT_EQ(frame[2], c.result[2]);
        EXPECT_EQ(frame[3], 9); // only the pixels asked for
    }
}

TEST(AnimatedFXControl, PictureHasTheLogoOverTheStarsAndTheBorderIsOptional)
{
    ClockGuard clock(777);
    for (bool border : {true, false}) {
        SCOPED_TRACE(border);
        AboutRig rig(border);
        rig.device.clearPixels(0x55);
        // Read back from the device rather than taken as 0x55, because the device may turn the
        // stored bytes into a colour of its own.
        const KwColor fill = rig.device.getPixel(0, 0);
        rig.paint();
        const kw_int32 x = 0, y = 122, w = 320, h = 118;
        // Counts changed pixels on the outermost ring. Corners count twice, which does no harm
        // since only zero is tested.
        int outerChanged = 0;
        for (kw_int32 i = 0; i < w; i++) {
            outerChanged += rig.device.getPixel(x + i, y) != fill;
            outerChanged += rig.device.getPixel(x + i, y + h - 1) != fill;
        }
        for (kw_int32 j = 0; j < h; j++) {
            outerChanged += rig.device.getPixel(x, y + j) != fill;
            outerChanged += rig.device.getPixel(x + w - 1, y + j) != fill;
        }
        if (border)
            EXPECT_EQ(rig.device.getPixel(x, y), KwColor(192, 192, 192));
        else
            EXPECT_EQ(outerChanged, 0);

        // The logo's opaque pixels are on screen where the text does not cover them.
        const unsigned char* logo = LogoSmall::getPixels();
        int opaque = 0, matching = 0;
        for (int ly = 10; ly < 90; ly++)
            for (int lx = 70; lx < 300; lx++) {
                const unsigned char* p = logo + (ly * LogoSmall::width + lx) * 4;
                // Only a fully opaque pixel has a colour that does not depend on the stars behind
                // it.
                if (p[3] != 255)
                    continue;
                opaque++;
                // The picture starts 2 pixels inside the control, with or without the border.
                matching += rig.device.getPixel(x + 2 + lx, y + 2 + ly) == KwColor(p[0], p[1], p[2]);
            }
        // Keeps the comparison below from passing on an area without any opaque pixels.
        EXPECT_GT(opaque, 1000);
        EXPECT_EQ(matching, opaque);
    }
}
