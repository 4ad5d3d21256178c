// links: tracker
// A repaint of the whole instruments section (its panels, the envelope view
// and the piano) on the memory display at 320 x 240, 32 and 16 bits per
// pixel: an instrument of a song with a 12-point volume envelope whose mouse
// coordinates show, the piano in play mode with keys pressed and in edit
// mode. Also the envelope view and the piano alone (the repaints a drag or
// a playing note make). Reports the median and the best of many repaints.
//   bench_instruments_section [repaints per case]
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "graphics/KwDisplayDeviceMemory.h"
#include "instrument/EnvelopeEditor.h"
#include "instrument/EnvelopeEditorControl.h"
#include "instrument/PianoControl.h"
#include "instrument/SectionInstruments.h"
#include "module/XModule.h"
#include "shell/Tracker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <ftw.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

int removeEntry(const char* p, const struct stat*, int, struct FTW*)
{
    std::remove(p);
    return 0;
}

void report(const char* what, kw_int32 bpp, int repaints, const std::function<void()>& paint)
{
    std::vector<double> times;
    for (int i = 0; i < repaints; i++) {
        const double t0 = now();
        paint();
        times.push_back(now() - t0);
    }
    std::sort(times.begin(), times.end());
    std::printf("%2d bpp  %-28s  median %7.1f us  best %7.1f us\n", bpp, what, times[times.size() / 2] * 1e6,
                times[0] * 1e6);
}

void run(kw_int32 bpp, int repaints)
{
    KwDisplayDeviceMemory device(320, 240, bpp);
    Tracker* tracker = new Tracker();
    {
        KwScreen screen(&device, tracker);
        tracker->setScreen(&screen);
        tracker->startUp(true);
        tracker->eventKeyDownBinding_InvokeSectionInstruments();
        SectionInstruments* section = tracker->sectionInstruments;
        EnvelopeEditor* editor = tracker->getEnvelopeEditor();
        // Twelve points, sustain and loop on, one selected.
        for (int i = 0; i < 12; i++)
            editor->addPoint();
        editor->enableEnvelope(true);
        editor->enableSustain(true);
        editor->enableLoop(true);
        editor->setSelectionIndex(3);
        section->update(false);
        EnvelopeEditorControl* view = section->getEnvelopeEditorControl();
        const KwPoint over(view->getLocation().x + 50, view->getLocation().y + 20);
        KwEvent move(evMouseMove, &over, sizeof(over));
        screen.raiseEvent(&move);
        PianoControl* piano = section->getPianoControl();
        for (int n : {48, 52, 55, 60})
            piano->pressNote(n, true, n == 55);

        KwControl* container = section->getSectionContainer();
        report("section, piano in play mode", bpp, repaints, [&] { screen.paintControl(container, true); });
        piano->mode = PianoControl::ModeEdit;
        report("section, piano in edit mode", bpp, repaints, [&] { screen.paintControl(container, true); });
        report("envelope view alone", bpp, repaints, [&] { screen.paintControl(view, true); });
        report("piano alone (edit mode)", bpp, repaints, [&] { screen.paintControl(piano, true); });
    }
    delete tracker;
}

} // namespace

int main(int argc, char** argv)
{
    const int repaints = argc > 1 ? std::atoi(argv[1]) : 500;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string home = "/tmp/zt-bench-home-XXXXXX";
    if (mkdtemp(&home[0]) == nullptr)
        return 1;
    setenv("HOME", home.c_str(), 1);
    for (kw_int32 bpp : {32, 16})
        run(bpp, repaints < 1 ? 1 : repaints);
    nftw(home.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
