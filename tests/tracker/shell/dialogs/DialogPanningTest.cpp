// The panning dialog on the running application's screen: its two columns
// of sliders, the presets with one event per channel, a slider moved by
// the user, and Okay and Cancel by click and by Return and Escape.

#include "shell/dialogs/DialogPanning.h"

#include "controls/KwSlider.h"
#include "DialogTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace zt_test;
using namespace dialog_test;

namespace {

// Runs the panning dialog on an application of its own, with every channel starting at 128, and
// checks what the user and the caller can do to it. Input arrives as clicks, keys or direct calls;
// the outcome is read back from the dialog's pans, from its sliders and from the events the owner
// recorded. The dialog is already showing when the constructor returns, so a test can click at
// once. Every PanningRig starts afresh, which keeps the recorded events free of earlier cases.
struct PanningRig
{
    explicit PanningRig(kw_uint32 channels = 32) : dialog(new DialogPanning(&rig.screen, &owner, channels))
    {
        for (kw_uint32 c = 0; c < channels; c++)
            dialog->setPanning(c, 128, false);
        dialog->show(true);
    }

    KwMessageBoxContainer* frame() const { return dialog->getMessageBoxContainer(); }
    KwSlider* slider(kw_int32 channel) const
    {
        // Slider ids follow the channels from 1003, so channel 17 is 1020. The cast is unchecked
        // and the result is null when the frame has no such control.
        return static_cast<KwSlider*>(inFrame(frame(), 1003 + channel));
    }

    // The channels of the evContentUpdated events the owner heard.
    std::vector<kw_int32> channelsReported() const
    {
        std::vector<kw_int32> v;
        // Giving the same event as both bounds narrows the list to evContentUpdated; the second
        // half of each pair is the channel.
        for (const auto& e : intEventsFrom(owner, dialog.get(), evContentUpdated, evContentUpdated))
            v.push_back(e.second);
        return v;
    }

    std::vector<kw_uint8> pans() const
    {
        std::vector<kw_uint8> v;
        for (kw_uint32 c = 0; c < dialog->getNumChannels(); c++)
            v.push_back(dialog->getPanning(c));
        return v;
    }

    // The dialog is built from the screen and the owner, so both must be declared before it:
    // members are constructed in this order and destroyed in reverse.
    TrackerRig rig;
    RecordingListener owner;
    std::unique_ptr<DialogPanning> dialog;
};

TEST(DialogPanning, Layout)
{
    PanningRig p;
    KwMessageBoxContainer* frame = p.frame();
    ASSERT_EQ(p.rig.screen.getModalControl(), frame);
    EXPECT_EQ(frame->getID(), 30009);
    EXPECT_STREQ(frame->getCaption().getStrBuffer(), "Global Panning");
    const kw_int32 x = 15, y = 3;
    EXPECT_EQ(rectOf(frame), KwRect(x, y, x + 290, y + 234));

    // Two columns of 16: the slider between the "L" and the "R" of its label.
    std::vector<ControlPlace> places;
    // Channel 17, for example, is row 1 of the right column: x + 206 = 221 and y + 18 + 12 = 33.
    // The null caption keeps expectPlaces from casting a slider to a button.
    for (kw_int32 c = 0; c < 32; c++)
        places.push_back({1003 + c, x + (c < 16 ? 61 : 206), y + 18 + 12 * (c % 16), 70, 10, nullptr});
    const std::vector<ControlPlace> buttons = {{31000, x + 173, y + 217, 54, 11, "Okay"},
                                               {31001, x + 230, y + 217, 54, 11, "Cancel"},
                                               {1000, x + 57, y + 217, 32, 11, "Amiga"},
                                               {1001, x + 90, y + 217, 32, 11, "Zarvo"},
                                               {1002, x + 123, y + 217, 32, 11, "Mono"}};
    places.insert(places.end(), buttons.begin(), buttons.end());
    expectPlaces(frame, places);
    EXPECT_EQ(inFrame(frame, 31002), nullptr) << "Cancel is 31001";

    // Every label where its slider's row and column put it.
    std::vector<std::string> labels(32);
    // The labels are looked up by walking all controls, and their position, not their text,
    // decides the channel. Other static texts drop out by their first letter.
    for (kw_int32 i = 0; i < frame->getControls().size(); i++) {
        const KwStaticText* t = dynamic_cast<const KwStaticText*>(frame->getControls().get(i));
        if (t == nullptr || t->getText().charAt(0) != 'C')
            continue;
        const KwPoint at = t->getLocation();
        const kw_int32 row = (at.y - y - 18) / 12;
        const kw_int32 channel = row + (at.x == x + 149 ? 16 : 0);
        ASSERT_TRUE(at.x == x + 4 || at.x == x + 149) << at.x;
        // The division above rounds down, so a label at y = 34 would still count as row 1; this
        // comparison with 33 catches it.
        ASSERT_EQ(at.y, y + 18 + 12 * row);
        // Guards the index into labels.
        ASSERT_TRUE(channel >= 0 && channel < 32);
        labels[static_cast<size_t>(channel)] = t->getText().getStrBuffer();
    }
    EXPECT_EQ(labels[0], "Ch:01 L         R");
    EXPECT_EQ(labels[16], "Ch:17 L         R");
    EXPECT_EQ(labels[31], "Ch:32 L         R");
    // A channel whose label was not found still has an empty string here and fails on its length.
    for (const std::string& l : labels)
        EXPECT_EQ(l.size(), 17u);

    KwSlider* s = p.slider(0);
    EXPECT_EQ(s->getMinValue(), 0u);
    EXPECT_EQ(s->getMaxValue(), 255u);
    EXPECT_EQ(s->getCurrentValue(), 128u);
    // 128 / 255 x 65536 is about 32896.5, cut to 32896 by the cast.
    EXPECT_EQ(s->getBarPosition(), static_cast<kw_int32>(128.0f / 255.0f * 65536.0f));
}

TEST(DialogPanning, PresetsSetEveryChannelWithOneEventEach)
{
    struct Case
    {
        kw_int32 button;
        // The pattern repeats every eight channels, so channel 31 takes entry 31 % 8 = 7.
        std::vector<kw_uint8> firstEight;
    } const cases[] = {{1000, {0, 255, 255, 0, 0, 255, 255, 0}},
                       {1001, {64, 192, 64, 192, 64, 192, 64, 192}},
                       {1002, {128, 128, 128, 128, 128, 128, 128, 128}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        PanningRig p;
        // Without one channel off centre the Mono preset would have nothing to change, as the rig
        // starts all of them at 128.
        p.dialog->setPanning(5, 17, false);
        p.rig.click(inFrame(p.frame(), c.button));
        std::vector<kw_uint8> expected;
        for (kw_int32 i = 0; i < 32; i++)
            expected.push_back(c.firstEight[i % 8]);
        EXPECT_EQ(p.pans(), expected);
        std::vector<kw_int32> all;
        for (kw_int32 i = 0; i < 32; i++)
            all.push_back(i);
        // Comparing the whole list checks the order as well as the count, and a stray event from
        // the setPanning call above would show up as an extra 5.
        EXPECT_EQ(p.channelsReported(), all);
        // The sliders show the new pans.
        EXPECT_EQ(p.slider(31)->getCurrentValue(), expected[31]);
        EXPECT_EQ(p.slider(3)->getBarPosition(), p.slider(3)->positionFromValue(expected[3]));
        EXPECT_EQ(p.rig.screen.getModalControl(), p.frame()) << "a preset keeps the dialog open";
    }

    // Four channels: four events, left, right, right, left.
    PanningRig four(4);
    four.dialog->applyPanningAmiga();
    EXPECT_EQ(four.channelsReported(), (std::vector<kw_int32>{0, 1, 2, 3}));
    EXPECT_EQ(four.pans(), (std::vector<kw_uint8>{0, 255, 255, 0}));
}

TEST(DialogPanning, AMovedSliderReportsItsChannel)
{
    PanningRig p;
    KwSlider* s = p.slider(17);
    ASSERT_EQ(s->getID(), 1020);
    EXPECT_EQ(s->getLocation().x, 15 + 206) << "channel 17 is in the right column";
    // The slider's "+" end.
    click(p.rig.input, s->getLocation().x + 70 - 6, s->getLocation().y + 5);
    // The click must yield a single event, and one step of the value: 128 becomes 129.
    EXPECT_EQ(p.channelsReported(), std::vector<kw_int32>{17});
    EXPECT_EQ(p.dialog->getPanning(17), 129);
    // The neighbouring channel guards against an index that is off by one.
    EXPECT_EQ(p.dialog->getPanning(16), 128);
}

TEST(DialogPanning, SetPanningBeyondTheChannelsIsIgnored)
{
    PanningRig p;
    const std::vector<kw_uint8> before = p.pans();
    // Channels run from 0 to 31, so 32 is the first number out of range.
    p.dialog->setPanning(32, 7, true);
    p.dialog->setPanning(1000, 7, true);
    EXPECT_EQ(p.pans(), before);
    // The last valid channel shows that the calls above were ignored for their number alone.
    p.dialog->setPanning(31, 7, true);
    EXPECT_EQ(p.dialog->getPanning(31), 7);
    EXPECT_EQ(p.slider(31)->getCurrentValue(), 7u);
    // The list covers the rig's whole life, so building and showing the dialog must be silent too.
    EXPECT_TRUE(p.owner.events.empty()) << "setPanning sends nothing";
}

TEST(DialogPanning, OkayAndCancelByClickAndKey)
{
    struct Case
    {
        const char* name;
        bool key;
        kw_uint16 what; // button id, or key code
        EEventDescriptor expected;
    } const cases[] = {{"Okay", false, 31000, evItemActivated},
                       {"Cancel", false, 31001, evDialogCancelled},
                       {"Return", true, VK_RETURN, evItemActivated},
                       {"Escape", true, VK_ESCAPE, evDialogCancelled}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row, because every case closes its dialog.
        PanningRig p;
        if (c.key)
            pressKey(p.rig.input, c.what);
        else
            p.rig.click(inFrame(p.frame(), c.what));
        // The whole list is compared, so a second event or one of the other kind fails.
        EXPECT_EQ(p.owner.idsFrom(p.dialog.get()), std::vector<EEventDescriptor>{c.expected});
        EXPECT_EQ(p.rig.screen.getModalControl(), nullptr);
        EXPECT_TRUE(p.rig.shown(3004)) << "the main screen is back";
    }
}

} // namespace
