// Renders the file dialog (with its messages for a folder that cannot be
// entered and for a name no list would show), a message box and the application's screens over
// the memory display and writes them as PNG pictures for the documentation:
//     uishot docs [song]
// The file dialog browses a small directory tree made for the picture in
// the temporary directory and removed afterwards.

#include "DeviceFrame.h"
#include "dialogs/DialogFileSelector.h"
#include "core/KwContainer.h"
#include "dialogs/KwDialogBase.h"
#include "graphics/KwDisplayDeviceMemory.h"
#include "controls/KwListBoxFileBrowser.h"
#include "core/KwScreen.h"
#include "PngZlib.h"
#include "DiskShots.h"
#include "FileFlowShots.h"
#include "GridShots.h"
#include "InstrumentShots.h"
#include "PlatformShots.h"
#include "SampleShots.h"
#include "SettingsShots.h"
#include "TrackerShots.h"
#include "ViewShots.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool save(const KwDisplayDeviceMemory& device, const std::string& file)
{
    const KwSize& s = device.getSize();
    if (!zt_png::writePng(file, s.width, s.height, zt_test::frameRgb(device), zt_png::deflateZlib)) {
        std::fprintf(stderr, "uishot: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

// The grey desk the dialogs stand on.
void addDesk(KwScreen& screen)
{
    screen.addControl(new KwContainer(3000, &screen, nullptr, KwPoint(0, 0), KwSize(320, 240), true));
}

void makeFile(const std::string& path, long long size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0)
        std::perror(path.c_str());
    close(fd);
}

int removeEntry(const char* p, const struct stat*, int, struct FTW*)
{
    std::remove(p);
    return 0;
}

bool fileDialog(const std::string& out)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/uishot-XXXXXX";
    if (mkdtemp(&root[0]) == nullptr)
        return false;
    for (const char* d : {"demos", "samples", "songs"})
        mkdir((root + "/" + d).c_str(), 0755);
    makeFile(root + "/acid-loop.xm", 34 * 1024);
    makeFile(root + "/chiptune.mod", 512 * 1024);
    makeFile(root + "/drums.xm", 700);
    makeFile(root + "/orchestral-suite.xm", 3LL << 30);
    makeFile(root + "/readme.txt", 100);

    char cwd[4096];
    const bool haveCwd = getcwd(cwd, sizeof(cwd)) != nullptr;
    bool ok = chdir(root.c_str()) == 0;
    if (ok) {
        KwDisplayDeviceMemory device(320, 240, 32);
        KwScreen screen(&device, nullptr);
        addDesk(screen);
        DialogFileSelector dialog(&screen, nullptr, 305419896, "Save module as", true, true);
        dialog.setCurrentEditFileName("untitled.xm");
        dialog.addExtension("xm", "Extended modules");
        dialog.addExtension("mod", "Amiga modules");
        dialog.show(true);
        dialog.getFileList()->setSelectedIndex(5, false, true);
        screen.paint();
        ok = save(device, out + "/file-dialog.png");

        dialog.show(false);

        // In the Load panel, "demos/" chosen with Return after another
        // program removed it.
        DialogFileSelector load(&screen, nullptr, 305419896, "Load module");
        load.addExtension("xm", "Extended modules");
        load.show(true);
        rmdir((root + "/demos").c_str());
        for (kw_uint16 code : {static_cast<kw_uint16>(VK_DOWN), static_cast<kw_uint16>(VK_RETURN)}) {
            KwKeyData key = {code, 0, 0};
            KwEvent press(evKeyPress, &key, sizeof key);
            screen.raiseEvent(&press);
        }
        screen.paint();
        ok = ok && load.getRefusedFolderMessage()->isShown() && save(device, out + "/file-dialog-refused.png");
        load.getRefusedFolderMessage()->show(false);

        // In the Save panel, ".xm" typed and confirmed: no list would show
        // the file.
        dialog.setSaveExtension(".xm");
        dialog.setCurrentEditFileName(".xm");
        dialog.show(true);
        KwKeyData key = {static_cast<kw_uint16>(VK_RETURN), 0, 0};
        KwEvent press(evKeyPress, &key, sizeof key);
        screen.raiseEvent(&press);
        screen.paint();
        ok = ok && dialog.getRefusedNameMessage()->isShown() && save(device, out + "/file-dialog-refused-name.png");
        dialog.getRefusedNameMessage()->show(false);
    }
    if (haveCwd && chdir(cwd) != 0)
        std::perror(cwd);
    nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return ok;
}

bool messageBox(const std::string& out)
{
    KwDisplayDeviceMemory device(320, 240, 32);
    KwScreen screen(&device, nullptr);
    addDesk(screen);
    KwDialogBase box(&screen, nullptr, 305419896, "Overwrite existing file?", KwDialogBase::BoxYesNo);
    box.show(true);
    screen.paint();
    return save(device, out + "/message-box.png");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <output folder> [song]\n", argv[0]);
        return 1;
    }
    // The file dialog moves the working directory; keep the folder absolute.
    char resolved[4096];
    if (realpath(argv[1], resolved) == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const std::string out = resolved;
    // The song's path before the file dialog moves the working directory.
    std::string song;
    if (argc == 3 && realpath(argv[2], resolved) != nullptr)
        song = resolved;
    const bool ok = fileDialog(out) && messageBox(out) && trackerShots(out, song) && diskShots(out) &&
                    gridShots(out, song) && platformShots(out) && sampleShots(out) && settingsShots(out) &&
                    viewShots(out) && instrumentShots(out, song) && fileFlowShots(out);
    return ok ? 0 : 1;
}
