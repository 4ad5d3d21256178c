// What the application's pictures share: a private HOME, a started Tracker
// on a memory display, and writing its frame as a PNG.
#pragma once

#include "DeviceFrame.h"
#include "PngZlib.h"
#include "ShownControl.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "graphics/KwDisplayDeviceMemory.h"
#include "shell/Tracker.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <unistd.h>

namespace uishot {

inline bool savePicture(const KwDisplayDeviceMemory& device, const std::string& file)
{
    const KwSize& s = device.getSize();
    if (!zt_png::writePng(file, s.width, s.height, zt_test::frameRgb(device), zt_png::deflateZlib)) {
        std::fprintf(stderr, "uishot: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

inline int removeEntry(const char* p, const struct stat*, int, struct FTW*)
{
    std::remove(p);
    return 0;
}

// A private HOME, so that no configuration file of the user's is read.
class PrivateHome
{
public:
    PrivateHome()
    {
        const char* home = std::getenv("HOME");
        saved = home != nullptr ? home : "";
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/uishot-home-XXXXXX";
        if (mkdtemp(&path[0]) == nullptr)
            path.clear();
        setenv("HOME", path.c_str(), 1);
    }
    ~PrivateHome()
    {
        setenv("HOME", saved.c_str(), 1);
        if (!path.empty())
            nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

private:
    std::string path;
    std::string saved;
};

// A left click in the middle of a control.
inline void clickControl(KwScreen& screen, KwControl* control)
{
    if (control == nullptr)
        return;
    const KwPoint p(control->getLocation().x + control->getSize().width / 2,
                    control->getLocation().y + control->getSize().height / 2);
    KwEvent down(evLeftDown, &p, sizeof(p));
    screen.raiseEvent(&down);
    KwEvent up(evLeftUp, &p, sizeof(p));
    screen.raiseEvent(&up);
}

// A started Tracker on a memory display.
struct Application
{
    Application(kw_int32 width, kw_int32 height)
        : device(width, height, 32), tracker(new Tracker()), screen(&device, tracker)
    {
        tracker->setScreen(&screen);
        tracker->startUp(true);
    }
    ~Application() { delete tracker; }

    void click(kw_int32 containerId, kw_int32 id)
    {
        KwControl* c = zt_test::controlPreferShown(screen, containerId);
        if (c != nullptr && c->isContainer())
            clickControl(screen, static_cast<KwContainer*>(c)->getControlByID(id));
    }

    // A file dropped on the window.
    void drop(const std::string& file)
    {
        KwString path(file.c_str());
        KwString* pointer = &path;
        KwEvent event(evFileDropped, &pointer, sizeof(pointer));
        screen.raiseEvent(&event);
    }

    PrivateHome home;
    KwDisplayDeviceMemory device;
    Tracker* tracker;
    KwScreen screen;
};

} // namespace uishot
