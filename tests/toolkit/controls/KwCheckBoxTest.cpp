#include "controls/KwCheckBox.h"
#include "fonts/KwFont.h"
#include "core/KwUIConfig.h"
#include "support/ControlsTestSupport.h"

#include <gtest/gtest.h>

using namespace zt_test;

namespace {

struct CheckRig : ScreenRig
{
    explicit CheckRig(bool checked = true) : input(screen)
    {
        box = new KwCheckBox(31009, &screen, &listener, KwPoint(50, 50), checked);
        screen.addControl(box);
    }

    // Ink of glyph `code` centred in the 10 x 10 box, as the button draws
    // it: one pixel further right and down while pressed.
    bool showsGlyph(unsigned char code, const KwColor& ink)
    {
        const KwFont* font = KwFont::getFont(KwFont::FONT_SYSTEM);
        for (int gy = 0; gy < 8; gy++)
            for (int gx = 0; gx < 8; gx++)
                if (font->getPixelBit(code, gx, gy) && device.getPixel(51 + gx, 52 + gy) != ink)
                    return false;
        return true;
    }

    RecordingListener listener;
    PlatformInput input;
    KwCheckBox* box;
};

} // namespace

TEST(KwCheckBox, LeftClickTogglesAndReportsWithTheBoxAsSender)
{
    CheckRig rig;
    EXPECT_TRUE(rig.box->isChecked());
    click(rig.input, 55, 55);
    EXPECT_FALSE(rig.box->isChecked());
    EXPECT_EQ(rig.listener.ids(), (std::vector<EEventDescriptor>{evLeftDown, evCommand, evLeftUp}));
    for (const RecordedEvent& e : rig.listener.events)
        EXPECT_EQ(e.sender, rig.box);

    // A listener that reads the state on the command sees the new one.
    bool seen = false;
    rig.listener.onEvent = [&](KwObject*, KwEvent* e) {
        if (e->getID() == evCommand)
            seen = rig.box->isChecked();
    };
    click(rig.input, 55, 55);
    EXPECT_TRUE(seen);
}

// Taken off the box, the press changes nothing: a box that toggled without
// its command would show a state its screen was never told of.
TEST(KwCheckBox, ReleaseOffTheBoxKeepsTheStateWithoutCommand)
{
    CheckRig rig(false);
    rig.input.leftDown(55, 55);
    rig.input.move(120, 120);
    rig.input.leftUp(120, 120);
    EXPECT_FALSE(rig.box->isChecked());
    EXPECT_EQ(rig.listener.count(evCommand), 0u);

    // Back on the box before the release, it is a click.
    rig.input.leftDown(55, 55);
    rig.input.move(120, 120);
    rig.input.move(56, 56);
    rig.input.leftUp(56, 56);
    EXPECT_TRUE(rig.box->isChecked());
    EXPECT_EQ(rig.listener.count(evCommand), 1u);
}

TEST(KwCheckBox, RightClickDoesNothing)
{
    CheckRig rig;
    rightClick(rig.input, 55, 55);
    EXPECT_TRUE(rig.box->isChecked());
    EXPECT_TRUE(rig.listener.events.empty());
}

TEST(KwCheckBox, TickGlyphAndItsGreyedLook)
{
    CheckRig rig;
    rig.screen.paint();
    const KwColor& text = KwUIConfig::color(KwUIConfig::ColorButtonText);
    EXPECT_TRUE(rig.showsGlyph(255, text));
    // The black frame one pixel outside the box.
    EXPECT_EQ(rig.device.getPixel(55, 49), KwColor(0, 0, 0));
    EXPECT_EQ(rig.device.getPixel(60, 55), KwColor(0, 0, 0));

    // checkIt does not repaint; the next paint shows the space.
    rig.box->checkIt(false);
    EXPECT_TRUE(rig.showsGlyph(255, text));
    rig.screen.paint();
    EXPECT_FALSE(rig.box->isChecked());
    EXPECT_FALSE(rig.showsGlyph(255, text));

    // Disabled: the glyph is greyed, halfway to the face colour.
    rig.box->checkIt(true);
    rig.box->enable(false);
    rig.screen.paint();
    const KwColor& face = KwUIConfig::color(KwUIConfig::ColorButtons);
    EXPECT_TRUE(rig.showsGlyph(255, KwColor((text.r + face.r) / 2, (text.g + face.g) / 2, (text.b + face.b) / 2)));
}

TEST(KwCheckBox, SizeAndPlacePassToTheBox)
{
    CheckRig rig;
    rig.box->setSize(KwSize(6, 6));
    EXPECT_EQ(rig.box->getSize(), KwSize(6, 6));
    rig.box->setLocation(KwPoint(100, 100));
    rig.screen.paint(true, true);
    // The inner button keeps its minimum of 8 x 8: its frame lies at +8.
    EXPECT_EQ(rig.device.getPixel(104, 108), KwColor(0, 0, 0));
    EXPECT_EQ(rig.device.getPixel(108, 104), KwColor(0, 0, 0));
}
