// The running application for tests: a Tracker on the memory display with
// SDL's dummy audio and a private HOME (so no configuration file of the
// person running the tests is read or written), started without the splash.
// Input goes through KwScreen::raiseEvent as the platform raises it.
#pragma once

#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "controls/KwRadioGroup.h"
#include "controls/KwStaticText.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "fonts/KwFont.h"
#include "graphics/KwDisplayDeviceMemory.h"
#include "shell/Tracker.h"
#include "support/ControlsTestSupport.h"
#include "support/KwTestSupport.h"
#include "support/ShownControl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ftw.h>
#include <string>
#include <unistd.h>

namespace zt_test {

// HOME points at a fresh directory while the object lives.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        const char* home = std::getenv("HOME");
        hadHome = home != nullptr;
        savedHome = hadHome ? home : "";
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/zt-home-XXXXXX";
        if (mkdtemp(&pattern[0]) != nullptr)
            path = pattern;
        setenv("HOME", path.c_str(), 1);
    }

    ~TemporaryHome()
    {
        if (hadHome)
            setenv("HOME", savedHome.c_str(), 1);
        else
            unsetenv("HOME");
        if (!path.empty())
            nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    std::string configFile() const { return path + "/.zarvotracker_config"; }

    std::string path;

private:
    static int removeEntry(const char* p, const struct stat*, int, struct FTW*)
    {
        std::remove(p);
        return 0;
    }

    bool hadHome;
    std::string savedHome;
};

struct TrackerRig
{
    // start false leaves the main screen unbuilt: a test may add sections
    // or write a configuration file first, then call startUp.
    explicit TrackerRig(kw_int32 width = 320, kw_int32 height = 240, kw_int32 bpp = 32, bool start = true)
        : device(width, height, bpp), tracker(new Tracker()), screen(&device, tracker), input(screen), dump(device)
    {
        tracker->setScreen(&screen);
        if (start)
            startUp();
    }

    ~TrackerRig()
    {
        // The platform's order: the application first, then the screen.
        delete tracker;
    }

    TrackerRig(const TrackerRig&) = delete;
    TrackerRig& operator=(const TrackerRig&) = delete;

    void startUp() { tracker->startUp(true); }

    // A click on a row of a list, scrolled into view first as the user would.
    void clickRow(KwListBox* list, kw_int32 row)
    {
        ASSERT_TRUE(list->isVisible());
        list->setSelectedIndex(row, false, true);
        list->setSelectedIndex(row == 0 ? 1 : row - 1, false, false);
        const kw_int32 shown = row - list->getFirstVisibleRow();
        const kw_int32 h = list->getItemHeight();
        const KwPoint at = list->getLocation();
        input.leftDown(at.x + 20, at.y + 2 + shown * h + h / 2);
        input.leftUp(at.x + 20, at.y + 2 + shown * h + h / 2);
        ASSERT_EQ(list->getSelectedIndex(), row);
    }

    // The first line of the modal box, empty when none is up.
    std::string boxLine()
    {
        KwControl* modal = screen.getModalControl();
        if (modal == nullptr || !modal->isContainer())
            return "";
        KwControl* line = static_cast<KwContainer*>(modal)->getControlByID(1);
        return line != nullptr ? static_cast<KwStaticText*>(line)->getText().getStrBuffer() : "";
    }

    // Where an id repeats, the visible control is meant.
    KwControl* control(kw_int32 id) const { return controlPreferShown(screen, id); }

    // A control looked up inside its container: ids repeat across containers.
    KwControl* control(kw_int32 containerId, kw_int32 id) const
    {
        KwControl* c = controlPreferShown(screen, containerId);
        if (c == nullptr || !c->isContainer())
            return nullptr;
        return static_cast<KwContainer*>(c)->getControlByID(id);
    }

    KwButton* button(kw_int32 containerId, kw_int32 id) const
    {
        return static_cast<KwButton*>(control(containerId, id));
    }

    KwStaticText* text(kw_int32 containerId, kw_int32 id) const
    {
        return static_cast<KwStaticText*>(control(containerId, id));
    }

    static KwRect rectOf(const KwControl* c) { return KwRect(c->getLocation(), c->getSize()); }

    static KwPoint centreOf(const KwControl* c)
    {
        return KwPoint(c->getLocation().x + c->getSize().width / 2, c->getLocation().y + c->getSize().height / 2);
    }

    // A left click at the control's centre.
    void click(const KwControl* c)
    {
        const KwPoint p = centreOf(c);
        input.leftDown(p.x, p.y);
        input.leftUp(p.x, p.y);
    }

    void click(kw_int32 containerId, kw_int32 id)
    {
        KwControl* c = control(containerId, id);
        ASSERT_NE(c, nullptr) << containerId << "/" << id;
        click(c);
    }

    // A click on an item of a column of radio buttons (rows 5 pixels
    // apart, as the program makes them), on its diamond.
    void clickItem(KwControl* control, kw_int32 item)
    {
        ASSERT_TRUE(control != nullptr && control->isVisible());
        KwRadioGroup* radio = static_cast<KwRadioGroup*>(control);
        const kw_int32 row = static_cast<kw_int32>(radio->getFont()->getCharHeight()) + 5;
        const KwPoint at = radio->getLocation();
        input.leftDown(at.x + 6, at.y + 2 + item * row + row / 2);
        input.leftUp(at.x + 6, at.y + 2 + item * row + row / 2);
        ASSERT_EQ(radio->getChoice(), item);
    }

    // A left press held for `ticks` timer ticks, then released.
    void hold(const KwControl* c, int ticks)
    {
        const KwPoint p = centreOf(c);
        input.leftDown(p.x, p.y);
        input.ticks(ticks);
        input.leftUp(p.x, p.y);
    }

    // A file named for opening, as the platform hands over the one named on
    // the command line.
    void drop(const std::string& file)
    {
        KwString path(file.c_str());
        KwString* pointer = &path;
        KwEvent event(evFileDropped, &pointer, sizeof(pointer));
        screen.raiseEvent(&event);
    }

    bool shown(kw_int32 id) const
    {
        KwControl* c = control(id);
        return c != nullptr && c->isVisible();
    }

    TemporaryHome home;
    KwDisplayDeviceMemory device;
    Tracker* tracker;
    KwScreen screen;
    PlatformInput input;
    FrameDumpOnFailure dump;
};

// The lines of the application's open message box, joined by "\n"; empty
// when none is up.
inline std::string applicationBoxText(Tracker& tracker, KwScreen& screen)
{
    KwMessageBoxContainer* box = tracker.messageBoxContainer;
    if (box == nullptr || screen.getModalControl() != box)
        return "";
    std::string text;
    for (kw_int32 i = 0; i < box->getControls().size(); i++) {
        KwControl* c = box->getControls().get(i);
        if (c->getID() >= 1 && c->getID() < 100)
            text += (text.empty() ? "" : "\n") + std::string(static_cast<KwStaticText*>(c)->getText().getStrBuffer());
    }
    return text;
}

} // namespace zt_test
