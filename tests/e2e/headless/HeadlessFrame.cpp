// The tracker's first frame without a window: a Tracker started on the
// memory display (320 x 240, 32 bits), its picture written as PNG, and
// where the named controls are, so that scenarios can compare a window's
// picture with it and click on controls by id.
//   zt_e2e_headless OUT.png [--song PATH] [--page N] [CONTROL_ID ...]
// --page shows page N of the lower area (0 Main .. 4 Jam) through a click on
// its tab, as a user would.
// prints "ID X Y WIDTH HEIGHT VISIBLE" per control (-1s when it does not
// exist).
// HOME and the SDL drivers come from the caller.
#include "DeviceFrame.h"
#include "PngZlib.h"
#include "core/KwContainer.h"
#include "core/KwControl.h"
#include "core/KwScreen.h"
#include "graphics/KwDisplayDeviceMemory.h"
#include "shell/Tracker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The tabs of the lower area are buttons 100 + page in the tab bar 3042.
void clickTab(KwScreen& screen, int page)
{
    KwControl* bar = screen.getControlByID(3042);
    if (bar == nullptr || !bar->isContainer())
        return;
    KwControl* tab = static_cast<KwContainer*>(bar)->getControlByID(100 + page);
    if (tab == nullptr)
        return;
    const KwPoint p(tab->getLocation().x + tab->getSize().width / 2, tab->getLocation().y + tab->getSize().height / 2);
    KwEvent down(evLeftDown, &p, sizeof p);
    screen.raiseEvent(&down);
    KwEvent up(evLeftUp, &p, sizeof p);
    screen.raiseEvent(&up);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.png [--song PATH] [CONTROL_ID ...]\n", argv[0]);
        return 1;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string song;
    int page = -1;
    std::vector<int> ids;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--song") == 0 && i + 1 < argc)
            song = argv[++i];
        else if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc)
            page = std::atoi(argv[++i]);
        else
            ids.push_back(std::atoi(argv[i]));
    }

    KwDisplayDeviceMemory device(320, 240, 32);
    Tracker* tracker = new Tracker();
    bool ok;
    {
        KwScreen screen(&device, tracker);
        tracker->setScreen(&screen);
        tracker->startUp(true);
        if (!song.empty()) {
            KwString* path = new KwString(song.c_str());
            KwEvent drop(evFileDropped, &path, sizeof path);
            screen.raiseEvent(&drop);
            delete path;
        }
        if (page >= 0)
            clickTab(screen, page);
        screen.paint();
        ok = zt_png::writePng(argv[1], 320, 240, zt_test::frameRgb(device), zt_png::deflateZlib);
        for (int id : ids) {
            const KwControl* c = screen.getControlByID(id);
            if (c == nullptr)
                std::printf("%d -1 -1 -1 -1 0\n", id);
            else
                std::printf("%d %d %d %d %d %d\n", id, c->getLocation().x, c->getLocation().y, c->getSize().width,
                            c->getSize().height, c->isVisible() ? 1 : 0);
        }
        // The platform's order: the application first, then the screen
        // (sections reach controls the screen owns when they go).
        delete tracker;
    }
    return ok ? 0 : 1;
}
