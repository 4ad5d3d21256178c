// The fixed notices: each in a modal box with its caption, its text and one
// "Okay" button, answered through the platform's modal loop.

#include "shell/SystemMessage.h"

#include "controls/KwButton.h"
#include "controls/KwStaticText.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "panels/KwModalDialog.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

#include <string>

using namespace zt_test;

namespace {

// What the modal loop showed, read before the step answers with a click.
struct Seen
{
    int boxes = 0;
    std::string caption;
    std::string text;
    int buttons = 0;
};

bool clickOkay(KwScreen* screen, KwDialogBase* dialog, void* context)
{
    Seen& seen = *static_cast<Seen*>(context);
    KwMessageBoxContainer* box = dialog->getMessageBoxContainer();
    seen.boxes++;
    seen.caption = box->getCaption().getStrBuffer();
    seen.text.clear();
    seen.buttons = 0;
    const KwSimpleVector<KwControl>& controls = box->getControls();
    KwControl* okay = nullptr;
    for (kw_int32 i = 0; i < controls.size(); i++) {
        KwControl* c = controls.get(i);
        if (c->getID() >= 31000 && c->getID() <= 31006) {
            seen.buttons++;
            okay = c;
        } else {
            // The word-wrapped lines, each without the blank it was cut at.
            std::string part = static_cast<KwStaticText*>(c)->getText().getStrBuffer();
            while (!part.empty() && part.back() == ' ')
                part.pop_back();
            if (!part.empty())
                seen.text += (seen.text.empty() ? "" : " ") + part;
        }
    }
    if (okay == nullptr)
        return false;
    PlatformInput input(*screen);
    const KwPoint p = TrackerRig::centreOf(okay);
    input.leftDown(p.x, p.y);
    input.leftUp(p.x, p.y);
    return true;
}

class SystemMessageTest : public ::testing::Test
{
protected:
    void SetUp() override { KwSetModalLoopStep(clickOkay, &seen); }
    void TearDown() override { KwSetModalLoopStep(nullptr, nullptr); }
    Seen seen;
};

TEST_F(SystemMessageTest, EachMessageWithItsCaptionAndText)
{
    TrackerRig rig;
    const struct
    {
        SystemMessage::Messages message;
        const char* caption;
        const char* text;
    } cases[] = {
        {SystemMessage::SoundDriverFailed, "Error",
         "Sound driver initialization failed. Try different settings or driver."},
        {SystemMessage::VideoModeUnavailable, "Error",
         "The video mode you've selected isn't available on your gfx card/monitor."},
        {SystemMessage::RestartNeeded, "Please restart", "ZarvoTracker needs to be restarted to apply new video mode."},
        {SystemMessage::LowResEditModeNote, "Note",
         "Due to limited input this edit mode might not be fully usable on a low-res device."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemMessage(rig.screen, c.message).show(), ModalResultOkay) << c.caption;
        EXPECT_EQ(seen.caption, c.caption);
        EXPECT_EQ(seen.text, c.text);
        EXPECT_EQ(seen.buttons, 1);
        EXPECT_EQ(rig.screen.getModalControl(), nullptr) << "the box is gone";
    }
    EXPECT_EQ(seen.boxes, 4);
}

TEST_F(SystemMessageTest, AnUnknownMessageShowsNothing)
{
    TrackerRig rig;
    SystemMessage(rig.screen, static_cast<SystemMessage::Messages>(4)).show();
    EXPECT_EQ(seen.boxes, 0);
    EXPECT_EQ(SystemMessage::getCaption(static_cast<SystemMessage::Messages>(-1)), nullptr);
}

// A failed audio start leaves SDL's audio unusable for the rest of the
// process, so the start-up runs in a child of its own.
void startWithoutAudio(Seen& seen)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    bool ok;
    {
        // Gone before the exit, which runs no destructor: its HOME with it.
        TrackerRig rig;
        ok = seen.boxes == 1 && seen.text == "Sound driver initialization failed. Try different settings or driver." &&
             rig.control(3042) != nullptr && inkCount(rig.device, KwRect(0, 224, 320, 240), KwColor(0, 0, 0)) > 1000;
    }
    std::fprintf(stderr, "boxes %d text '%s'\n", seen.boxes, seen.text.c_str());
    std::_Exit(ok ? 0 : 1);
}

TEST_F(SystemMessageTest, FailingAudioStillBuildsTheScreenThenSaysSo)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(startWithoutAudio(seen), ::testing::ExitedWithCode(0), "");
}

} // namespace
