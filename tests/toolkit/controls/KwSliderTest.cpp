/*
 * Tests a slider, which ties a whole-number value to a bar position out of 65536. The link runs
 * both ways: the end buttons change the value and the position follows, while dragging and paging
 * change the position and the value is derived from it. SliderRig builds a horizontal slider whose
 * end buttons are 12 pixels wide, so its track is 100 pixels, from x = 62 to 161. ProbeSlider
 * opens up the inner buttons for tests that need their label, place or events.
 */
#include "controls/KwButton.h"
#include "controls/KwSlider.h"
#include "support/ControlsTestSupport.h"

#include <gtest/gtest.h>

using namespace zt_test;

namespace {

class ProbeSlider : public KwSlider
{
public:
    using KwSlider::KwSlider;
    KwButton* track() const { return backgroundButton; }
    KwButton* bar() const { return buttonBar; }
    KwButton* start() const { return buttonUp; }
};

// The "-" button covers x = 50 to 61 and the "+" button x = 162 to 173, which is why the tests
// click at 55 and 168.
struct SliderRig : ScreenRig
{
    explicit SliderRig(bool inverted = false, int length = 124) : input(screen)
    {
        slider = new ProbeSlider(10, &screen, &listener, KwPoint(50, 100), length, true, inverted);
        screen.addControl(slider);
    }

    size_t updates() const { return listener.count(evContentUpdated); }

    RecordingListener listener;
    PlatformInput input;
    ProbeSlider* slider;
};

} // namespace

TEST(KwSlider, EndButtonsStepByOne)
{
    SliderRig rig;
    EXPECT_EQ(rig.slider->getMinValue(), 0u);
    EXPECT_EQ(rig.slider->getMaxValue(), 255u);
    EXPECT_EQ(rig.slider->getCurrentValue(), 0u);
    rig.slider->setBarSize(16384);

    click(rig.input, 168, 105); // "+"
    EXPECT_EQ(rig.slider->getCurrentValue(), 1u);
    // 65536 / 255 = 257.003, cut to 257.
    EXPECT_EQ(rig.slider->getBarPosition(), 257); // 1 / 255 of the travel
    EXPECT_EQ(rig.updates(), 1u);
    for (const RecordedEvent& e : rig.listener.events)
        EXPECT_EQ(e.sender, rig.slider);

    click(rig.input, 55, 105); // "-"
    click(rig.input, 55, 105); // already at the bottom: reported all the same
    EXPECT_EQ(rig.slider->getCurrentValue(), 0u);
    EXPECT_EQ(rig.updates(), 3u);

    // Held, once per repeat and once on release.
    rig.input.leftDown(168, 105);
    // Repeats begin after 25 ticks, so 28 ticks give 3 steps and the release gives the fourth.
    rig.input.ticks(28);
    rig.input.leftUp(168, 105);
    EXPECT_EQ(rig.slider->getCurrentValue(), 4u);
}

TEST(KwSlider, InvertedSliderShowsPlusFirstButStillLowers)
{
    SliderRig rig(true);
    EXPECT_EQ(std::string(rig.slider->start()->getText().getStrBuffer()), "+");
    rig.slider->setCurrentValue(10);
    // Inverting swaps the label only: the first button reads "+" yet takes 10 down to 9.
    click(rig.input, 55, 105);
    EXPECT_EQ(rig.slider->getCurrentValue(), 9u);
}

TEST(KwSlider, DraggingSetsTheValueFromThePosition)
{
    SliderRig rig;
    // With 240 as the maximum, half the travel gives the whole value 120; 255 would give 127.5.
    rig.slider->setMaxValue(240);
    rig.slider->setBarSize(32768); // bar 50 of the 100-pixel track, travel 50
    rig.input.leftDown(70, 105);
    rig.input.move(95, 105);
    EXPECT_EQ(rig.slider->getBarPosition(), 32768);
    EXPECT_EQ(rig.slider->getCurrentValue(), 120u);
    EXPECT_EQ(rig.slider->bar()->getLocation().x, 50 + 12 + 25);
    rig.input.leftUp(95, 105);

    // A full bar: every drag gives position 0 and the minimum.
    SliderRig full;
    full.slider->setMinValue(3);
    full.slider->setCurrentValue(50);
    full.slider->setBarSize(65536);
    full.input.leftDown(100, 105);
    // The travel is 0, so the 50 pixels moved cannot be turned into a share of it. The position
    // falls to 0 and the value drops from 50 to the minimum, 3.
    full.input.move(150, 105);
    EXPECT_EQ(full.slider->getBarPosition(), 0);
    EXPECT_EQ(full.slider->getCurrentValue(), 3u);
    full.input.leftUp(150, 105);
}

TEST(KwSlider, PageStepsTruncateTheValue)
{
    SliderRig rig;
    rig.slider->setBarSize(16384); // bar 25, step 16384 x 100 / 75
    click(rig.input, 160, 105);
    // The position is not snapped back to the truncated value: 84 alone would stand at 84 x 65536
    // / 255 = 21588.
    EXPECT_EQ(rig.slider->getBarPosition(), 21845);
    EXPECT_EQ(rig.slider->getCurrentValue(), 84u); // 255 x 21845 / 65536 = 84.9987
    EXPECT_EQ(rig.updates(), 1u);
}

TEST(KwSlider, EmptyRangeAndFullBarAreSafe)
{
    SliderRig rig;
    rig.slider->setMinValue(5);
    rig.slider->setMaxValue(5);
    rig.slider->setCurrentValue(5);
    // Maximum minus minimum is 0 here, so the position has to be 0 without dividing by the range.
    EXPECT_EQ(rig.slider->positionFromValue(5), 0);
    click(rig.input, 168, 105);
    EXPECT_EQ(rig.slider->getCurrentValue(), 5u);
    EXPECT_EQ(rig.slider->getBarPosition(), 0);
    // The value could not change, but the click on "+" is still reported once.
    EXPECT_EQ(rig.updates(), 1u);

    // The track hands on a page step; with the bar filling it there is
    // nowhere to go and nothing is reported.
    rig.slider->setBarSize(65536);
    KwEvent press = pointEvent(evLeftDown, 150, 105);
    rig.slider->handleEvent(rig.slider->track(), &press);
    EXPECT_EQ(rig.slider->getBarPosition(), 0);
    EXPECT_EQ(rig.updates(), 1u);
}

TEST(KwSlider, VerticalGeometry)
{
    ScreenRig rig;
    RecordingListener listener;
    ProbeSlider* slider = new ProbeSlider(11, &rig.screen, &listener, KwPoint(10, 10), 100, false, false);
    rig.screen.addControl(slider);
    EXPECT_EQ(slider->getSize(), KwSize(12, 100));
    slider->setBarSize(65536);
    // Upright, the end buttons are 10 pixels high, not 12, so the track is 100 - 20 = 80 and
    // starts at 10 + 10 = 20.
    EXPECT_EQ(slider->bar()->getSize(), KwSize(12, 80));
    EXPECT_EQ(slider->bar()->getLocation(), KwPoint(10, 20));
    PlatformInput input(rig.screen);
    click(input, 15, 105); // "+" at the bottom
    // The end buttons step the value itself, so even a bar that fills its track and cannot move
    // lets it rise to 1.
    EXPECT_EQ(slider->getCurrentValue(), 1u);
}
