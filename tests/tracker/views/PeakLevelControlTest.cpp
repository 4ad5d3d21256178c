// The title line's level meter on the memory display: its gradient, the
// columns a peak lights, the border and the hidden meter.

#include "views/PeakLevelControl.h"

#include "core/KwScreen.h"
#include "support/KwTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zt_test;

namespace {

const KwColor black(0, 0, 0);
const KwColor grey(192, 192, 192);

// ScreenRig, the base, is constructed before the member initialisers run, so &screen already
// refers to a live screen when the meter is created with it.
struct MeterRig : ScreenRig
{
    // The main screen's meter: 202 by 12, so half = 100.
    MeterRig() : meter(new PeakLevelControl(10003, &screen, nullptr, KwPoint(x, y), KwSize(202, 12), true))
    {
        screen.addControl(meter);
    }

    // Sets both peaks first and then paints at once, so the pixels read afterwards belong to
    // exactly these two values.
    void paintWith(kw_int32 left, kw_int32 right)
    {
        meter->setPeak(left, right);
        screen.paintControl(meter, false);
    }

    static constexpr kw_int32 x = 20, y = 50;
    // One border pixel plus half of the 200 inner columns gives 20 + 1 + 100 = 121, the column
    // where both bars start.
    static constexpr kw_int32 centre = x + 1 + 100;
    PeakLevelControl* meter;
};

// A column is lit from y + 2 down to the inner clip's bottom (y + 10, exclusive).
void expectColumn(MeterRig& rig, kw_int32 column, const KwColor& colour)
{
    // Covers rows 52 to 59, and the checks below want rows 51 and 60 black. A failing ASSERT
    // leaves only this helper, so the calling test goes on.
    for (kw_int32 row = MeterRig::y + 2; row < MeterRig::y + 10; row++)
        ASSERT_EQ(rig.device.getPixel(column, row), colour) << "column " << column << " row " << row;
    EXPECT_EQ(rig.device.getPixel(column, MeterRig::y + 1), black) << column;
    EXPECT_EQ(rig.device.getPixel(column, MeterRig::y + 10), black) << column;
}

std::vector<kw_int32> litColumns(MeterRig& rig)
{
    std::vector<kw_int32> lit;
    // Scans the 200 inner columns, 21 to 220, in ascending order. Row y + 5 lies inside the lit
    // rows, so one sample per column is enough.
    for (kw_int32 c = MeterRig::x + 1; c < MeterRig::x + 201; c++)
        if (rig.device.getPixel(c, MeterRig::y + 5) != black)
            lit.push_back(c);
    return lit;
}

} // namespace

TEST(PeakLevelControl, GradientFromGreenThroughYellowToRed)
{
    MeterRig rig;
    const PeakLevelControl& m = *rig.meter;
    EXPECT_EQ(m.getColorEntry(0), KwColor(0, 255, 0));
    // Red rises over 192 entries, so entry 96 has 255 * 96 / 192 = 127.5, cut to 127. Green then
    // falls over 32 entries: entry 223 keeps 255 / 32 = 7.97, cut to 7.
    EXPECT_EQ(m.getColorEntry(96), KwColor(127, 255, 0));
    EXPECT_EQ(m.getColorEntry(192), KwColor(255, 255, 0));
    EXPECT_EQ(m.getColorEntry(208), KwColor(255, 127, 0));
    EXPECT_EQ(m.getColorEntry(223), KwColor(255, 7, 0));
    for (kw_int32 i = 224; i < 256; i++)
        EXPECT_EQ(m.getColorEntry(i), KwColor(255, 0, 0)) << i;
    // The single-precision blend leaves a few greens at 254.
    int greens254 = 0;
    for (kw_int32 i = 0; i < 192; i++) {
        EXPECT_GE(m.getColorEntry(i).g, 254) << i;
        EXPECT_EQ(m.getColorEntry(i).b, 0) << i;
        greens254 += m.getColorEntry(i).g == 254;
        // Red must not fall from one entry to the next; the guard keeps i - 1 from reaching -1.
        if (i > 0) {
            EXPECT_GE(m.getColorEntry(i).r, m.getColorEntry(i - 1).r) << i;
        }
    }
    EXPECT_GT(greens254, 0);
}

TEST(PeakLevelControl, HalfScaleLightsEveryOtherColumnLeftOfTheCentre)
{
    MeterRig rig;
    rig.paintWith(32768, 0);
    std::vector<kw_int32> expected;
    // Counts down so that the columns come out ascending, as litColumns returns them. Half of
    // 65536 covers 50 of the 100 columns, and every second one is lit: 73, 75, up to 121.
    for (kw_int32 k = 24; k >= 0; k--)
        expected.push_back(MeterRig::centre - 2 * k);
    EXPECT_EQ(litColumns(rig), expected);
    // Entries 0, 5, 10, ..., 122 from the centre outwards.
    for (kw_int32 k = 0; k < 25; k++)
        expectColumn(rig, MeterRig::centre - 2 * k, rig.meter->getColorEntry((2 * k * 256) / 100));
    expectColumn(rig, MeterRig::centre - 2, rig.meter->getColorEntry(5));
    expectColumn(rig, MeterRig::centre - 48, rig.meter->getColorEntry(122));
}

TEST(PeakLevelControl, FullScaleAndBeyondLightFiftyColumnsPerSide)
{
    // 65536 is full scale; the larger peaks, up to the greatest 32-bit value, must draw the same
    // picture.
    for (kw_int32 peak : {65536, 70000, 0x7FFFFFFF}) {
        MeterRig rig;
        rig.paintWith(peak, peak);
        const std::vector<kw_int32> lit = litColumns(rig);
        // The centre column is shared by both bars.
        EXPECT_EQ(lit.size(), 99u) << peak;
        EXPECT_EQ(lit.front(), MeterRig::centre - 98) << peak;
        EXPECT_EQ(lit.back(), MeterRig::centre + 98) << peak;
        // Offset 98 maps to 98 * 256 / 100 = 250, which lies in the solid red tail from entry 224
        // on, so both ends of the meter are red.
        expectColumn(rig, MeterRig::centre - 98, rig.meter->getColorEntry(250));
        expectColumn(rig, MeterRig::centre + 98, KwColor(255, 0, 0));
        expectColumn(rig, MeterRig::centre + 2, rig.meter->getColorEntry(5));
    }
    // Negative peaks light nothing.
    MeterRig rig;
    rig.paintWith(-5, -70000);
    EXPECT_TRUE(litColumns(rig).empty());
}

TEST(PeakLevelControl, SilenceDrawsBackgroundAndBorderOnly)
{
    MeterRig rig;
    rig.paintWith(0, 0);
    const kw_int32 x = MeterRig::x, y = MeterRig::y;
    for (kw_int32 row = y + 1; row < y + 11; row++)
        for (kw_int32 col = x + 1; col < x + 201; col++)
            ASSERT_EQ(rig.device.getPixel(col, row), black) << col << "," << row;
    // The top left corner takes the dark shade and the bottom and right edges the light one, both
    // derived from the grey default.
    EXPECT_EQ(rig.device.getPixel(x, y), KwControl::darkColor(grey));
    EXPECT_EQ(rig.device.getPixel(x + 100, y + 11), KwControl::lightColor(grey));
    EXPECT_EQ(rig.device.getPixel(x + 201, y + 5), KwControl::lightColor(grey));

    // The border colour is held by reference.
    KwColor theme(0, 100, 200);
    // Changing theme alters the next paint without another setter call, so the colour object has
    // to stay alive for as long as the meter is painted.
    rig.meter->setBorderColor(theme);
    theme = KwColor(200, 100, 0);
    rig.screen.paintControl(rig.meter, false);
    EXPECT_EQ(rig.device.getPixel(x, y), KwControl::darkColor(KwColor(200, 100, 0)));
}

TEST(PeakLevelControl, WithoutBorderAndHidden)
{
    MeterRig rig;
    PeakLevelControl* plain = new PeakLevelControl(1, &rig.screen, nullptr, KwPoint(20, 100), KwSize(202, 12), false);
    rig.screen.addControl(plain);
    plain->setPeak(0, 0);
    rig.screen.paintControl(plain, false);
    EXPECT_EQ(rig.device.getPixel(20, 100), black);
    // The opposite corner is 20 + 202 - 1 = 221 and 100 + 12 - 1 = 111; with no border the
    // background reaches both corners.
    EXPECT_EQ(rig.device.getPixel(221, 111), black);

    rig.device.clearPixels(0x55);
    // The fill colour is read back from the device, so the test need not know how a byte pattern
    // of 0x55 turns into a colour.
    const KwColor fill = rig.device.getPixel(0, 0);
    rig.meter->hide(true);
    rig.meter->setPeak(65536, 65536);
    KwGraphicsAbstract* g = rig.device.open();
    // Calls paint directly with full peaks set, so a meter that ignored its hidden state would
    // leave ink on the filled display.
    rig.meter->paint(g);
    rig.device.close();
    EXPECT_EQ(inkCount(rig.device, KwRect(0, 0, 320, 240), fill), 0);
}
