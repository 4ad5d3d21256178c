/*
 * Saves the logo and then four modal panels, each run through its real modal loop with a callback
 * in place of the user. The callback gets a Shot as its context, paints, saves the picture and
 * sends the command of the chosen button, which is meant to end the loop. The panels run over a
 * tracker drawing into a memory device, while HOME and the working directory point to a temporary
 * folder. The first picture that cannot be saved ends the series.
 */
#include "PlatformShots.h"

#include "DeviceFrame.h"
#include "PngZlib.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "graphics/KwDisplayDeviceMemory.h"
#include "logo/LogoSmall.h"
#include "panels/KwModalDialog.h"
#include "shell/Tracker.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Returning 0 even when the removal fails keeps nftw walking, so one stubborn entry does not leave
// the rest behind.
int removeEntry(const char* p, const struct stat*, int, struct FTW*)
{
    std::remove(p);
    return 0;
}

// A private HOME and working directory holding a few songs for the file
// panels to list; both go afterwards.
class Scene
{
public:
    Scene()
    {
        const char* home = std::getenv("HOME");
        // Copied into a string, because the pointer from getenv may not outlive the setenv below.
        savedHome = home != nullptr ? home : "";
        char cwd[4096];
        savedCwd = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
        const char* tmp = std::getenv("TMPDIR");
        root = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/uishot-panels-XXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs the string's own buffer. On
        // failure the empty root tells the destructor that there is nothing to delete, and HOME
        // and the directory stay as they were.
        if (mkdtemp(&root[0]) == nullptr) {
            root.clear();
            return;
        }
        setenv("HOME", root.c_str(), 1);
        const std::string songs = root + "/songs";
        mkdir(songs.c_str(), 0755);
        for (const char* d : {"/demos", "/samples"})
            mkdir((songs + d).c_str(), 0755);
        // Created empty and closed at once: the panels need the names, not the contents.
        for (const char* f : {"/blue monday.xm", "/cave.mod", "/lullaby.xm", "/orbit.it", "/sunrise.s3m"})
            close(open((songs + f).c_str(), O_WRONLY | O_CREAT, 0644));
        if (chdir(songs.c_str()) != 0)
            std::perror(songs.c_str());
    }
    ~Scene()
    {
        // Steps out of the temporary tree before it is deleted.
        if (chdir(savedCwd.c_str()) != 0)
            std::perror(savedCwd.c_str());
        setenv("HOME", savedHome.c_str(), 1);
        // FTW_DEPTH visits the contents before their folder, which remove can delete only when
        // empty. FTW_PHYS does not follow symbolic links, so the walk stays inside root.
        if (!root.empty())
            nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

private:
    std::string root, savedHome, savedCwd;
};

// Travels through the modal loop as an untyped pointer: the first three fields tell the callback
// what to do, and saved carries its result back to panel.
struct Shot
{
    KwDisplayDeviceMemory* device;
    std::string file;
    kw_int32 answer; // the button that ends the panel
    bool saved;
};

bool savePicture(const KwDisplayDeviceMemory& device, const std::string& file)
{
    const KwSize& s = device.getSize();
    if (!zt_png::writePng(file, s.width, s.height, zt_test::frameRgb(device), zt_png::deflateZlib)) {
        std::fprintf(stderr, "uishot: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

// Stands in for the user: the panel is up, take its picture, answer.
bool photographAndAnswer(KwScreen* screen, KwDialogBase* dialog, void* context)
{
    Shot* shot = static_cast<Shot*>(context);
    // The parts of the main screen not built yet are not painted: start
    // from black so no earlier panel shows through.
    shot->device->clearPixels();
    screen->paint();
    shot->saved = savePicture(*shot->device, shot->file);
    KwControl* button = dialog->getMessageBoxContainer()->getControlByID(shot->answer);
    if (button == nullptr)
        return false;
    // Handed straight to the dialog as if the button had sent it, so no mouse position is needed.
    KwEvent command(evCommand);
    dialog->handleEvent(button, &command);
    return true;
}

bool panel(KwDisplayDeviceMemory& device, KwModalDialog& dialog, const std::string& file, kw_int32 answer)
{
    // saved starts false, so a loop that ends without reaching the callback counts as a failure.
    Shot shot{&device, file, answer, false};
    KwSetModalLoopStep(photographAndAnswer, &shot);
    dialog.runModal();
    // The callback's context is a local of this function, so it must be unhooked before returning.
    KwSetModalLoopStep(nullptr, nullptr);
    return shot.saved;
}

// The source has four bytes per pixel and the PNG takes three, so the fourth is dropped: pixel 2
// gives bytes 8 to 10.
bool logo(const std::string& out)
{
    const unsigned char* p = LogoSmall::getPixels();
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(LogoSmall::width) * LogoSmall::height * 3);
    for (kw_int32 i = 0; i < LogoSmall::width * LogoSmall::height; ++i)
        rgb.insert(rgb.end(), p + i * 4, p + i * 4 + 3);
    return zt_png::writePng(out + "/logo-small.png", LogoSmall::width, LogoSmall::height, rgb,
                            zt_png::deflateZlib);
}

} // namespace

bool platformShots(const std::string& out)
{
    if (!logo(out))
        return false;
    // Made before the tracker, so start-up already sees the temporary HOME, and destroyed after
    // tracker, screen and device are gone.
    Scene scene;
    KwDisplayDeviceMemory device(320, 240, 32);
    Tracker* tracker = new Tracker();
    bool ok;
    {
        KwScreen screen(&device, tracker);
        tracker->setScreen(&screen);
        tracker->startUp(true);
        {
            KwMessageBox message(&screen, "Error",
                                 "Sound driver initialization failed. Try different settings or driver.");
            KwQuitSaveAlert question(&screen);
            KwOpenPanel open(&screen, "Open Module");
            open.addExtension("xm", "Fasttracker 2 Module");
            open.addExtension("mod", "Protracker Module");
            KwSavePanel save(&screen, "Save Extended Module", "Untitled.xm");
            save.addExtension("xm", "Fasttracker 2 Module");
            // The inner block ends the panels' lives before the tracker and the screen they were
            // built on go away.
            ok = panel(device, message, out + "/panel-message-box.png", KwDialogBase::ButtonOkay) &&
                 panel(device, question, out + "/panel-save-changes.png", KwDialogBase::ButtonCancel) &&
                 panel(device, open, out + "/panel-open.png", KwDialogBase::ButtonCancel) &&
                 panel(device, save, out + "/panel-save.png", KwDialogBase::ButtonCancel);
        }
        // The tracker closes its screen as it goes: before the screen does.
        delete tracker;
    }
    return ok;
}
