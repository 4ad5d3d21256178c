/*
 * Drives a push button with simulated mouse input and timer ticks, and checks the events its
 * listener receives and the pixels it paints. The behaviour tests share a rig that puts one button
 * on a memory screen and records what it sends; each test builds its own, so no events carry over.
 * The painting tests set up the state first, call paint, and then compare pixels with colours
 * worked out here from the same gradient and label position the button should use. Fonts and the
 * colour table are shared by the whole program, so a test that changes the table has to restore
 * it.
 */
#include "controls/KwButton.h"
#include "fonts/KwFont.h"
#include "core/KwUIConfig.h"
#include "support/KwTestSupport.h"

#include <gtest/gtest.h>

using namespace zt_test;

namespace {

// The button covers x 20 to 59 and y 20 to 31. Points such as (30, 25) are on it, (100, 100) and
// (200, 200) are off it.
struct ButtonRig : ScreenRig
{
    explicit ButtonRig(bool update = true, bool clickable = true, int bpp = 32)
        : ScreenRig(bpp), input(screen)
    {
        button = new KwButton(42, &screen, &listener, KwPoint(20, 20), KwSize(40, 12), true, clickable, update);
        screen.addControl(button);
    }

    // Leaves out the plain mouse events, so a test can tell whether a press led to a command
    // without listing each down, up and repeat.
    std::vector<EEventDescriptor> commands() const
    {
        std::vector<EEventDescriptor> v;
        for (EEventDescriptor id : listener.ids())
            if (id == evCommand || id == evCommandRight || id == evCommandRepeat)
                v.push_back(id);
        return v;
    }

    RecordingListener listener;
    PlatformInput input;
    KwButton* button;
};

// The face colour of row r of a gradient from `top` to `bottom` over h rows.
kw_int32 gradient(kw_int32 top, kw_int32 bottom, kw_int32 h, kw_int32 r)
{
    // Fixed point with 16 fraction bits, so that the rounding matches row by row. From 200 to 100
    // over 12 rows the step is -546133: row 0 gives 200, row 1 gives 191, row 11 gives 108. The
    // bottom colour itself is not reached.
    const kw_int32 step = ((bottom - top) * 65536) / h;
    return (top * 65536 + r * step) >> 16;
}

} // namespace

// The command comes before the up event, and by the time leftUp returns the button is no longer
// pressed. The right button gives the same sequence with its own events, and the button itself is
// the sender.
TEST(KwButton, ClickRaisesCommandBetweenDownAndUp)
{
    ButtonRig rig;
    rig.input.leftDown(30, 25);
    EXPECT_TRUE(rig.button->isPressed());
    rig.input.leftUp(31, 26);
    EXPECT_FALSE(rig.button->isPressed());
    EXPECT_EQ(rig.listener.ids(), (std::vector<EEventDescriptor>{evLeftDown, evCommand, evLeftUp}));
    for (const RecordedEvent& e : rig.listener.events)
        EXPECT_EQ(e.sender, rig.button);

    rig.listener.events.clear();
    rig.input.rightDown(30, 25);
    rig.input.rightUp(30, 25);
    EXPECT_EQ(rig.listener.ids(), (std::vector<EEventDescriptor>{evRightDown, evCommandRight, evRightUp}));
}

// Where the release happens decides: leaving the button and coming back still gives one command,
// while a release outside gives none.
TEST(KwButton, PressedLookFollowsThePointer)
{
    ButtonRig rig;
    rig.input.leftDown(30, 25);
    rig.input.move(100, 100);
    EXPECT_FALSE(rig.button->isPressed());
    rig.input.move(25, 22);
    EXPECT_TRUE(rig.button->isPressed());
    rig.input.leftUp(25, 22);
    EXPECT_EQ(rig.commands(), (std::vector<EEventDescriptor>{evCommand}));

    // Cleared so that the second half counts its own events and not the command from the first.
    rig.listener.events.clear();
    rig.input.leftDown(30, 25);
    rig.input.move(100, 100);
    rig.input.leftUp(100, 100);
    EXPECT_TRUE(rig.commands().empty());
    EXPECT_EQ(rig.listener.ids().back(), evLeftUp);
}

// The right press ends the left click under way and starts none of its own, so neither release
// gives a command. The listener still hears of the right release.
TEST(KwButton, SecondMouseButtonCancelsTheClick)
{
    ButtonRig rig;
    rig.input.leftDown(30, 25);
    rig.input.rightDown(30, 25);
    EXPECT_FALSE(rig.button->isPressed());
    rig.input.leftUp(30, 25);
    rig.input.rightUp(30, 25);
    EXPECT_TRUE(rig.commands().empty());
    EXPECT_EQ(rig.listener.count(evRightUp), 1u);
}

// 25 ticks pass silently, then each tick gives one repeat: one at tick 26 and five by tick 30.
TEST(KwButton, HeldButtonRepeatsFromThe26thTick)
{
    ButtonRig rig;
    rig.input.leftDown(30, 25);
    rig.input.ticks(25);
    EXPECT_TRUE(rig.commands().empty());
    rig.input.tick();
    EXPECT_EQ(rig.commands(), (std::vector<EEventDescriptor>{evCommandRepeat}));
    rig.input.ticks(4);
    EXPECT_EQ(rig.commands().size(), 5u);
    // Dragged off, the button unpresses and the repeats stop.
    rig.input.move(200, 200);
    rig.input.ticks(3);
    EXPECT_EQ(rig.commands().size(), 5u);
    // The plain repeat event goes on while the pointer is away: 5 on the button and 3 off it. Just
    // the command repeat depends on the pressed state.
    EXPECT_EQ(rig.listener.count(evLeftRepeat), 8u);
    rig.input.leftUp(200, 200);
    rig.input.ticks(30);
    EXPECT_EQ(rig.listener.count(evLeftRepeat), 8u);
}

// With update off, the button stays pressed when the pointer leaves. Ticks 26, 27 and 28 therefore
// give three repeats, and the release outside adds no command.
TEST(KwButton, WithoutUpdateTheRepeatsGoOnOffTheButton)
{
    ButtonRig rig(false);
    rig.input.leftDown(30, 25);
    rig.input.move(200, 200);
    EXPECT_TRUE(rig.button->isPressed());
    rig.input.ticks(28);
    EXPECT_EQ(rig.commands().size(), 3u);
    rig.input.leftUp(200, 200);
    EXPECT_EQ(rig.commands().size(), 3u);
}

// The listener still gets down, repeats and up, with 30 ticks giving repeats at ticks 26 to 30. A
// button that is not clickable is thus still usable for its plain mouse events.
TEST(KwButton, NonClickableForwardsButNeverCommands)
{
    ButtonRig rig(true, false);
    rig.input.leftDown(30, 25);
    EXPECT_FALSE(rig.button->isPressed());
    rig.input.ticks(30);
    rig.input.leftUp(30, 25);
    EXPECT_TRUE(rig.commands().empty());
    EXPECT_EQ(rig.listener.count(evLeftDown), 1u);
    EXPECT_EQ(rig.listener.count(evLeftRepeat), 5u);
    EXPECT_EQ(rig.listener.count(evLeftUp), 1u);
}

TEST(KwButton, WithoutListenerItIgnoresEventsButPaints)
{
    ScreenRig rig;
    KwButton* b = new KwButton(1, &rig.screen, nullptr, KwPoint(0, 0), KwSize(20, 10));
    rig.screen.addControl(b);
    // Sent straight to the button rather than through the screen, because the return value of -1
    // is what shows that the event was not taken.
    KwEvent down = pointEvent(evLeftDown, 5, 5);
    EXPECT_EQ(b->dispatchEvent(&down), -1);
    EXPECT_FALSE(b->isPressed());
    rig.screen.paint();
    EXPECT_NE(rig.device.getPixel(5, 5), KwColor(0, 0, 0));
}

TEST(KwButton, SizeAndFontFit)
{
    KwButton b(1, nullptr, nullptr, KwPoint(0, 0), KwSize(5, 20));
    EXPECT_EQ(b.getSize(), KwSize(5, 20));
    // The constructor takes the size as given, while setSize raises each side to at least 8. That
    // is why the same 5 x 20 now becomes 8 x 20.
    b.setSize(KwSize(5, 20));
    EXPECT_EQ(b.getSize(), KwSize(8, 20));
    b.setSize(KwSize(3, 2));
    EXPECT_EQ(b.getSize(), KwSize(8, 8));

    KwFont* system = KwFont::getFont(KwFont::FONT_SYSTEM);
    KwFont* tiny = KwFont::getFont(KwFont::FONT_TINY);
    // Ten characters of 8 pixels need 80 and the button has 70, so the label falls back to the
    // tiny font.
    KwButton wide(1, nullptr, nullptr, KwPoint(0, 0), KwSize(70, 12));
    wide.setText("0123456789");
    EXPECT_EQ(wide.getFont(), tiny);
    // Eight characters of 8 pixels would need 64, more than the 60 there are, yet a label ending
    // in a dot has to keep the system font.
    KwButton dotted(1, nullptr, nullptr, KwPoint(0, 0), KwSize(60, 8));
    dotted.setText("Options.");
    EXPECT_EQ(dotted.getFont(), system);
    // Here the height decides: two characters fit easily across, but 7 rows are too few for glyphs
    // 8 pixels high.
    KwButton low(1, nullptr, nullptr, KwPoint(0, 0), KwSize(60, 7));
    low.setText("Ok");
    EXPECT_EQ(low.getFont(), tiny);
    // Vertical text is not held to the width: 13 characters on a button 10 pixels wide keep the
    // system font.
    KwButton vertical(1, nullptr, nullptr, KwPoint(0, 0), KwSize(10, 10));
    vertical.setVerticalText(true);
    vertical.setText("Vertical text");
    EXPECT_EQ(vertical.getFont(), system);
    // It never grows back by itself.
    wide.setText("a");
    EXPECT_EQ(wide.getFont(), tiny);
}

namespace {

struct FaceCheck
{
    KwColor face;
    bool pressed;
};

class ButtonPixels : public ::testing::TestWithParam<FaceCheck>
{
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Faces, ButtonPixels,
                         ::testing::Values(FaceCheck{KwColor(192, 192, 192), false},
                                           FaceCheck{KwColor(192, 192, 192), true},
                                           FaceCheck{KwColor(40, 90, 200), false},
                                           FaceCheck{KwColor(40, 90, 200), true}),
                         [](const ::testing::TestParamInfo<FaceCheck>& i) {
                             // The suite needs a distinct name for each case. Red alone tells the
                             // faces apart, so another face with a red of 192 would clash with the
                             // standard one.
                             return std::string(i.param.face.r == 192 ? "standard" : "theme") +
                                    (i.param.pressed ? "Pressed" : "Raised");
                         });

TEST_P(ButtonPixels, FaceBevelFrameAndLabel)
{
    const FaceCheck c = GetParam();
    ScreenRig rig;
    KwButton* b = new KwButton(1, &rig.screen, nullptr, KwPoint(20, 20), KwSize(40, 12));
    rig.screen.addControl(b);
    static KwColor themeFace;
    // Assigned apart from the declaration, because an initialiser on a static runs once and would
    // leave the later cases with the first face.
    themeFace = c.face;
    // The standard face is left unset, so these cases also cover the colour a button has without
    // setColor.
    if (c.face != KwUIConfig::color(KwUIConfig::ColorButtons))
        b->setColor(themeFace);
    b->setText("OK");
    b->setPressed(c.pressed);
    rig.screen.paint();
    const KwDisplayDeviceMemory& d = rig.device;

    const kw_int32 topF = c.pressed ? 60000 : 80000, bottomF = c.pressed ? 30000 : 40000;
    const KwColor top = c.face.scaled(topF), bottom = c.face.scaled(bottomF);
    KwFont* font = KwFont::getFont(KwFont::FONT_SYSTEM);
    // The label is 16 x 8 and centred on the 40 x 12 button, one pixel low: 20 + 20 - 8 = 32 and
    // 20 + 6 - 4 + 1 = 23. Pressed, it moves to (33, 24).
    const int labelX = 20 + 20 - 8 + (c.pressed ? 1 : 0), labelY = 20 + 6 - 4 + 1 + (c.pressed ? 1 : 0);
    // The face inside the one-pixel bevel. The gradient still counts from the button's outer edge,
    // so the first row tested, y = 21, is row 1 of 12.
    for (int y = 21; y < 31; y++) {
        const KwColor row(gradient(top.r, bottom.r, 12, y - 20), gradient(top.g, bottom.g, 12, y - 20),
                          gradient(top.b, bottom.b, 12, y - 20));
        for (int x = 21; x < 59; x++) {
            const int gx = x - labelX, gy = y - labelY;
            const char* label = "OK";
            bool ink = false;
            if (gy >= 0 && gy < 8 && gx >= 0 && gx < 16)
                ink = font->getPixelBit(static_cast<unsigned char>(label[gx / 8]), gx % 8, gy);
            ASSERT_EQ(d.getPixel(x, y), ink ? KwColor(0, 0, 0) : row) << x << "," << y;
        }
    }

    // A pressed bevel is dark on every side, with half the face above and left and a quarter below
    // and right: 192 gives 96 and 48.
    const KwColor light = c.pressed ? KwColor(c.face.r / 2, c.face.g / 2, c.face.b / 2) : c.face.scaled(87163);
    const KwColor dark = c.pressed ? KwColor(c.face.r / 4, c.face.g / 4, c.face.b / 4) : c.face.scaled(20000);
    // The runs are shifted by one against each other, which leaves the top right and bottom left
    // corners, where light meets dark, out of the check.
    for (int x = 20; x < 59; x++) {
        EXPECT_EQ(d.getPixel(x, 20), light) << x;
        EXPECT_EQ(d.getPixel(x + 1, 31), dark) << x;
    }
    for (int y = 20; y < 31; y++) {
        EXPECT_EQ(d.getPixel(20, y), light) << y;
        EXPECT_EQ(d.getPixel(59, y + 1), dark) << y;
    }
    // The black frame, its corners left alone.
    for (int x = 20; x < 60; x++) {
        EXPECT_EQ(d.getPixel(x, 19), KwColor(0, 0, 0));
        EXPECT_EQ(d.getPixel(x, 32), KwColor(0, 0, 0));
    }
    int labelInk = 0;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            labelInk += font->getPixelBit('O', x, y) + font->getPixelBit('K', x, y);
    // Nothing but frame, face and label: the frame is the only black outside the label.
    EXPECT_EQ(inkCount(d, KwRect(18, 18, 62, 34), KwColor(0, 0, 0)), 40 * 12 - labelInk);
}

TEST(KwButton, StandardFaceFollowsTheColourTable)
{
    ScreenRig rig;
    KwButton* b = new KwButton(1, &rig.screen, nullptr, KwPoint(10, 10), KwSize(20, 10), false);
    rig.screen.addControl(b);
    b->setFlat(true);
    // A reference into the shared table. It is put back right after painting and before the
    // checks, so later tests find the usual colour even if one of them fails.
    KwColor& entry = KwUIConfig::color(KwUIConfig::ColorButtons);
    const KwColor saved = entry;
    entry = KwColor(255, 0, 0);
    rig.screen.paint();
    entry = saved;
    EXPECT_EQ(rig.device.getPixel(15, 12), KwColor(255, 0, 0));
    // The same colour near the top and near the bottom: a flat button has no gradient.
    EXPECT_EQ(rig.device.getPixel(15, 18), KwColor(255, 0, 0));
    EXPECT_EQ(rig.device.getPixel(9, 12), KwColor(0, 0, 0)); // no frame without border
}

TEST(KwButton, GreyedLabelWhenNotClickableOrDisabled)
{
    ScreenRig rig;
    KwButton* b = new KwButton(1, &rig.screen, nullptr, KwPoint(10, 10), KwSize(20, 12), true, false);
    rig.screen.addControl(b);
    b->setFlat(true);
    b->setText("\xFF");
    rig.screen.paint();
    KwFont* font = KwFont::getFont(KwFont::FONT_SYSTEM);
    int greyed = 0;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            if (font->getPixelBit(255, x, y)) {
                // One glyph centred on the 20 x 12 button starts at 10 + 10 - 4 = 16 and 10 + 6 -
                // 4 + 1 = 13. The grey 96 lies halfway between black text and the face of 192.
                EXPECT_EQ(rig.device.getPixel(16 + x, 13 + y), KwColor(96, 96, 96));
                greyed++;
            }
    // Without this, a glyph with no ink would let the loop pass without comparing anything.
    EXPECT_GT(greyed, 0);

    b->setClickable(true);
    b->enable(false);
    rig.screen.paint();
    EXPECT_EQ(rig.device.getPixel(9, 12), KwColor(0, 0, 0)); // no frame while disabled
    // A pressed button is never greyed.
    b->setPressed(true);
    // The button is still disabled here, so the black label shows that pressed wins over disabled.
    // The glyph is looked for one pixel further right and down, at (17, 14).
    rig.screen.paint();
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            EXPECT_TRUE(!font->getPixelBit(255, x, y) || rig.device.getPixel(17 + x, 14 + y) == KwColor(0, 0, 0));
}

TEST(KwButton, SixteenBitFace)
{
    ScreenRig rig(16);
    KwButton* b = new KwButton(1, &rig.screen, nullptr, KwPoint(0, 0), KwSize(16, 16), false);
    rig.screen.addControl(b);
    b->setFlat(true);
    rig.screen.paint();
    // Compares the stored 16-bit value itself, which would also show a face packed in the wrong
    // channel order.
    EXPECT_EQ(rig.device.getRawPixel(5, 5), KwGraphicsAbstract::pack565(KwColor(192, 192, 192)));
}
