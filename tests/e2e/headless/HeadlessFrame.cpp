// The tracker's first frame without a window: a Tracker started on the
// memory display (320 x 240, 32 bits), its picture written as PNG, and
// where the named controls are, so that scenarios can compare a window's
// picture with it and click on controls by id.
//   zt_e2e_headless OUT.png [--song PATH] [--page N] [CONTROL_ID ...]
// --page shows page N of the lower area (0 Main .. 4 Jam) through a click on
// its tab, as a user would.
// prints "ID X Y WIDTH HEIGHT VISIBLE" per control (-1s when it does not
// exist). Ids repeat across containers: a shown control wins over hidden
// ones, and "CONTAINER/ID" looks only inside containers with that id (the
// first that holds the control: the upper panels all share theirs).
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

// Depth first like KwContainer::getControlByID, but the first control that
// shows (itself and its containers visible) wins; else the first found.
const KwControl* findControl(const KwContainer* in, int id, bool shown, const KwControl** hidden)
{
    const KwSimpleVector<KwControl>& controls = in->getControls();
    for (kw_int32 i = 0; i < controls.size(); i++) {
        const KwControl* c = controls.get(i);
        if (c->getID() == id) {
            if (shown && c->isVisible())
                return c;
            if (*hidden == nullptr)
                *hidden = c;
        }
    }
    for (kw_int32 i = 0; i < controls.size(); i++) {
        const KwControl* c = controls.get(i);
        if (c->isContainer()) {
            const KwControl* found =
                findControl(static_cast<const KwContainer*>(c), id, shown && c->isVisible(), hidden);
            if (found != nullptr)
                return found;
        }
    }
    return nullptr;
}

// Every container with the id, in the same order, until one holds the control.
const KwControl* findInContainers(const KwContainer* in, int containerId, int id)
{
    const KwSimpleVector<KwControl>& controls = in->getControls();
    for (kw_int32 i = 0; i < controls.size(); i++) {
        const KwControl* c = controls.get(i);
        if (!c->isContainer())
            continue;
        const KwContainer* inner = static_cast<const KwContainer*>(c);
        const KwControl* hidden = nullptr;
        const KwControl* found = c->getID() == containerId ? findControl(inner, id, true, &hidden) : nullptr;
        if (found == nullptr)
            found = hidden;
        if (found == nullptr)
            found = findInContainers(inner, containerId, id);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

const KwControl* findControl(const KwContainer* root, const std::string& spec)
{
    std::string::size_type slash = spec.find('/');
    if (slash != std::string::npos)
        return findInContainers(root, std::atoi(spec.substr(0, slash).c_str()), std::atoi(spec.c_str() + slash + 1));
    const KwControl* hidden = nullptr;
    const KwControl* c = findControl(root, std::atoi(spec.c_str()), true, &hidden);
    return c != nullptr ? c : hidden;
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
    std::vector<std::string> ids;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--song") == 0 && i + 1 < argc)
            song = argv[++i];
        else if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc)
            page = std::atoi(argv[++i]);
        else
            ids.push_back(argv[i]);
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
        for (const std::string& id : ids) {
            const KwControl* c = findControl(screen.getRootContainer(), id);
            if (c == nullptr)
                std::printf("%s -1 -1 -1 -1 0\n", id.c_str());
            else
                std::printf("%s %d %d %d %d %d\n", id.c_str(), c->getLocation().x, c->getLocation().y, c->getSize().width,
                            c->getSize().height, c->isVisible() ? 1 : 0);
        }
        // The platform's order: the application first, then the screen
        // (sections reach controls the screen owns when they go).
        delete tracker;
    }
    return ok ? 0 : 1;
}
