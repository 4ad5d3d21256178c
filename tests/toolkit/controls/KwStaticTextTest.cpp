/*
 * Checks static text and separator lines: their computed size, the text they show, their response
 * to the mouse and the exact pixels they paint. Size and string tests build a control without a
 * parent, while painting tests add it to a ScreenRig screen and read the frame back. The system
 * font has cells of 8 x 8 pixels, and most expected widths come from that. Colours are dimmed or
 * lightened by scaled(), which multiplies by a factor out of 65536 and drops the fraction.
 */
#include "fonts/KwFont.h"
#include "controls/KwSeperator.h"
#include "controls/KwStaticText.h"
#include "core/KwUIConfig.h"
#include "support/KwTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace zt_test;

namespace {

// Every pixel of the frame is either background or the ink of the text's
// cells: ink of glyph i at (x + 8 i, y) in the system font.
void expectTextAt(const KwDisplayDeviceMemory& d, const std::string& text, int x0, int y0, const KwColor& ink,
                  const KwColor& background)
{
    // The expected ink comes from the same font bits that the control draws with, so the check
    // covers placement, clipping and colour, not the glyph shapes.
    KwFont* font = KwFont::getFont(KwFont::FONT_SYSTEM);
    int inkSeen = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            bool expected = false;
            const int gx = x - x0, gy = y - y0;
            // The range check has to come first: it keeps gx / 8 inside the text. The cast keeps
            // character codes above 127 from turning negative.
            if (gy >= 0 && gy < 8 && gx >= 0 && gx < 8 * static_cast<int>(text.size()))
                expected = font->getPixelBit(static_cast<unsigned char>(text[gx / 8]), gx % 8, gy);
            const KwColor c = d.getPixel(x, y);
            // ASSERT stops this helper at the first wrong pixel, which avoids up to 76800 failure
            // messages.
            ASSERT_EQ(c, expected ? ink : background) << "at " << x << "," << y;
            inkSeen += expected;
        }
    // Without this a text of blanks on an empty frame would pass.
    EXPECT_GT(inkSeen, 0);
}

} // namespace

TEST(KwStaticText, SizesItselfToItsText)
{
    KwStaticText t(1, nullptr, nullptr, KwPoint(0, 0), "ab\ncd");
    // The width counts all characters, line breaks included: 5 x 8 = 40. A break at the very end
    // widens the text to 48 but adds no third line.
    EXPECT_EQ(t.getSize(), KwSize(40, 16));
    t.setText("ab\ncd\n");
    EXPECT_EQ(t.getSize(), KwSize(48, 16));
    KwStaticText shadow(1, nullptr, nullptr, KwPoint(0, 0), "Title:", true);
    // The shadow adds one pixel each way: 6 x 8 + 1 = 49 by 8 + 1 = 9. In the tiny font the same
    // six characters give 6 x 5 + 1 = 31.
    EXPECT_EQ(shadow.getSize(), KwSize(49, 9));
    shadow.setFont(KwFont::getFont(KwFont::FONT_TINY));
    shadow.calcExtent();
    EXPECT_EQ(shadow.getSize(), KwSize(31, 7));
}

TEST(KwStaticText, NumberTexts)
{
    KwStaticText t(1, nullptr, nullptr, KwPoint(0, 0), "");
    struct Case
    {
        // The digits field is the full length including the sign, so 5 with three digits is "+05".
        // A number that is too long keeps its last digits, as 1234 becomes "234", and 0 means as
        // many as needed. Without the sign flag the value is read as unsigned, so -1 gives
        // 4294967295.
        int value;
        bool hex;
        unsigned digits;
        bool sign;
        const char* text;
    };
    // The last case is the smallest int, whose positive counterpart does not fit an int. It is
    // written as a subtraction because the literal 2147483648 does not fit either.
    const Case cases[] = {
        {5, false, 3, true, "+05"},   {-5, false, 0, true, "-5"},     {0, false, 0, true, "+0"},
        {255, true, 0, false, "FF"},  {255, true, 4, false, "00FF"},  {1234, false, 3, false, "234"},
        {7, false, 0, false, "7"},    {-1, false, 0, false, "4294967295"}, {-1, true, 0, false, "FFFFFFFF"},
        {0x1A2B, true, 2, false, "2B"}, {-2147483647 - 1, false, 0, true, "-2147483648"},
    };
    for (const Case& c : cases) {
        t.setValue(c.value, c.hex, c.digits, c.sign);
        EXPECT_STREQ(t.getText().getStrBuffer(), c.text) << c.value;
    }
    // The last text set has 11 characters, so setValue() also updates the size.
    EXPECT_EQ(t.getSize().width, 11 * 8);
}

TEST(KwStaticText, ShrinksTooWideTextsInTheMiddle)
{
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCD"; // 40 characters
    KwStaticText t(1, nullptr, nullptr, KwPoint(0, 0), text.c_str(), false, false, true);
    EXPECT_STREQ(t.getShownText().getStrBuffer(), text.c_str()); // no extent: no effect
    // 184 pixels hold 23 cells: 11 characters from the front, the mark \xEF and 11 from the end.
    t.setExtent(KwSize(184, 8));
    EXPECT_EQ(std::string(t.getShownText().getStrBuffer()), text.substr(0, 11) + "\xEF" + text.substr(29));
    // 22 cells leave 21 beside the mark, and the odd one goes to the front: 11 and 10.
    t.setExtent(KwSize(176, 8));
    EXPECT_EQ(std::string(t.getShownText().getStrBuffer()), text.substr(0, 11) + "\xEF" + text.substr(30));
    t.setExtent(KwSize(8, 8));
    EXPECT_EQ(std::string(t.getShownText().getStrBuffer()), "\xEF");
    // The full text comes back, so shrinking must work on a copy and keep the original.
    t.setExtent(KwSize(400, 8));
    EXPECT_EQ(std::string(t.getShownText().getStrBuffer()), text);
}

TEST(KwStaticText, LeftPressRaisesCommand)
{
    RecordingListener l;
    KwStaticText t(1, nullptr, &l, KwPoint(10, 10), "Load");
    KwEvent left = pointEvent(evLeftDown, 12, 12);
    // 0 means the event is taken and -1 that it is not. A left press beside the text also returns
    // 0 but raises no command, and a text without a listener returns -1 even for a press on it.
    EXPECT_EQ(t.dispatchEvent(&left), 0);
    EXPECT_EQ(l.ids(), (std::vector<EEventDescriptor>{evCommand}));
    EXPECT_EQ(l.events[0].sender, &t);
    KwEvent beside = pointEvent(evLeftDown, 100, 12);
    EXPECT_EQ(t.dispatchEvent(&beside), 0);
    KwEvent right = pointEvent(evRightDown, 12, 12);
    EXPECT_EQ(t.dispatchEvent(&right), -1);
    EXPECT_EQ(l.events.size(), 1u);
    KwStaticText deaf(1, nullptr, nullptr, KwPoint(10, 10), "Load");
    EXPECT_EQ(deaf.dispatchEvent(&left), -1);
}

TEST(KwStaticText, InkOnlyInsideItsCells)
{
    ScreenRig rig;
    KwStaticText* t = new KwStaticText(1, &rig.screen, nullptr, KwPoint(37, 101), "Speed 06");
    rig.screen.addControl(t);
    rig.screen.paint();
    expectTextAt(rig.device, "Speed 06", 37, 101, KwColor(255, 255, 255), KwColor(0, 0, 0));
}

TEST(KwStaticText, ShadowAndDisabledColours)
{
    ScreenRig rig;
    KwStaticText* t = new KwStaticText(1, &rig.screen, nullptr, KwPoint(10, 10), "\xFF", true);
    rig.screen.addControl(t);
    static const KwColor green(0, 200, 0);
    t->setColor(green);
    t->setShadowColor(KwColor(0, 0, 120));
    rig.screen.paint();
    KwFont* font = KwFont::getFont(KwFont::FONT_SYSTEM);
    // Reads the current frame at the time of the call, so it can be used again after the second
    // paint.
    auto at = [&](int x, int y) { return rig.device.getPixel(x, y); };
    // The tick's rightmost ink at (17, 11) has its shadow at (18, 12).
    ASSERT_TRUE(font->getPixelBit(255, 7, 1));
    EXPECT_EQ(at(17, 11), green);
    EXPECT_EQ(at(18, 12), KwColor(0, 0, 120));

    t->enable(false);
    rig.screen.paint();
    EXPECT_EQ(at(17, 11), green.scaled(40000));
    // 200 x 40000 / 65536 = 122.07, cut to 122.
    EXPECT_EQ(at(17, 11), KwColor(0, 122, 0));
    EXPECT_EQ(at(18, 12), KwColor(0, 25, 15));
    // The clip is the text's area plus one row: nothing beyond.
    EXPECT_EQ(inkCount(rig.device, KwRect(0, 0, 320, 240), KwColor(0, 0, 0)),
              inkCount(rig.device, KwRect(10, 10, 19, 20), KwColor(0, 0, 0)));
}

TEST(KwStaticText, DefaultColourComesFromTheTable)
{
    KwStaticText t(1, nullptr, nullptr, KwPoint(0, 0), "x");
    // The addresses are compared, so the default must be the table's own entry and not a copy.
    // Setting a colour must then point elsewhere; writing through the reference would recolour the
    // shared table.
    EXPECT_EQ(&t.getColor(), &KwUIConfig::color(KwUIConfig::ColorStaticText));
    static const KwColor mine(1, 2, 3);
    t.setColor(mine);
    EXPECT_EQ(KwUIConfig::color(KwUIConfig::ColorStaticText), KwColor(255, 255, 255));
}

TEST(KwSeperator, BevelledLines)
{
    ScreenRig rig;
    static const KwColor base(120, 120, 120);
    KwSeperator* h = new KwSeperator(1, &rig.screen, KwPoint(0, 0), 10, base, true);
    KwSeperator* v = new KwSeperator(2, &rig.screen, KwPoint(50, 50), 6, base, false);
    rig.screen.addControl(h);
    rig.screen.addControl(v);
    EXPECT_EQ(h->getSize(), KwSize(10, 2));
    EXPECT_EQ(v->getSize(), KwSize(2, 6));
    rig.screen.paint();
    // 120 x 20000 / 65536 = 36.6 and 120 x 87163 / 65536 = 159.6, both cut down.
    const KwColor dark = base.scaled(20000), light = base.scaled(87163);
    EXPECT_EQ(dark, KwColor(36, 36, 36));
    EXPECT_EQ(light, KwColor(159, 159, 159));
    for (int x = 0; x < 12; x++) {
        EXPECT_EQ(rig.device.getPixel(x, 0), x < 10 ? dark : KwColor(0, 0, 0)) << x;
        // The light line is the dark one moved by one pixel in both directions, so it runs from 1
        // to 10 where the dark one runs from 0 to 9.
        EXPECT_EQ(rig.device.getPixel(x, 1), x >= 1 && x <= 10 ? light : KwColor(0, 0, 0)) << x;
    }
    for (int y = 50; y < 58; y++) {
        EXPECT_EQ(rig.device.getPixel(50, y), y < 56 ? dark : KwColor(0, 0, 0)) << y;
        EXPECT_EQ(rig.device.getPixel(51, y), y >= 51 && y <= 56 ? light : KwColor(0, 0, 0)) << y;
    }
    // Two lines of 10 and two of 6 pixels; anything painted elsewhere would raise the count.
    EXPECT_EQ(inkCount(rig.device, KwRect(0, 0, 320, 240), KwColor(0, 0, 0)), 20 + 12);
    KwEvent e = pointEvent(evLeftDown, 1, 1);
    EXPECT_EQ(h->dispatchEvent(&e), -1);
}
