// The disk operation panels for the documentation: the disk menu in both
// views (each file class, the browser narrowed and shortened, its overwrite
// and delete questions), the hard-disk recorder in both modes with its
// resampler dialog, the optimise panel, the five MOD warnings and the
// warning of a sample saved as IFF.

#include "DiskShots.h"

#include "ShotApplication.h"
#include "controls/KwListBoxFileBrowser.h"
#include "disk/SectionDiskMenu.h"
#include "disk/SectionHDRecorder.h"
#include "disk/SectionOptimize.h"
#include "document/ModuleEditor.h"
#include "module/XModule.h"
#include "samples/SampleLoaderIFF.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

using uishot::Application;
using uishot::savePicture;

namespace {

// Sets the length without writing data, so a large entry costs next to nothing; the bytes read as
// zeros. An existing file is emptied first.
void makeFile(const std::string& path, long long size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0)
        std::perror(path.c_str());
    close(fd);
}

// A folder of songs, samples and a few others for the browser to show.
class ShotFolder
{
public:
    // An empty root tells the caller that no folder could be made. The destructor relies on the
    // same sign to leave everything alone.
    ShotFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        root = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/uishot-disk-XXXXXX";
        // mkdtemp replaces the X's in place, so root is the real path from here on.
        if (mkdtemp(&root[0]) == nullptr) {
            root.clear();
            return;
        }
        for (const char* d : {"loops", "projects"})
            mkdir((root + "/" + d).c_str(), 0755);
        // The sizes run from 100 bytes to 180 KB, so the browser has entries below and above a
        // kilobyte to show.
        const struct
        {
            const char* name;
            long long size;
        } files[] = {{"acid-loop.xm", 34 * 1024}, {"chiptune.mod", 180 * 1024}, {"drums.xm", 700},
                     {"bass.xi", 12 * 1024},      {"kick.wav", 22 * 1024},     {"snare.iff", 9 * 1024},
                     {"verse.xp", 2 * 1024},      {"lead.xt", 400},            {"notes.txt", 100}};
        for (const auto& f : files)
            makeFile(root + "/" + f.name, f.size);
    }
    ~ShotFolder()
    {
        // FTW_DEPTH visits a folder's contents before the folder, which must be empty to be
        // removed. FTW_PHYS keeps the walk from following symbolic links out of the tree, and 16
        // limits the descriptors it holds open.
        if (!root.empty())
            nftw(root.c_str(), uishot::removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    std::string root;
};

// Sets the path before bringing the panel up, so that it opens on the made-up folder. The menu
// belongs to the tracker; callers use it no longer than their Application and paint for
// themselves.
SectionDiskMenu* openDiskMenu(Application& app, const ShotFolder& folder)
{
    SectionDiskMenu* menu = app.tracker->sectionDiskMenu;
    menu->setCurrentPath((folder.root + "/").c_str(), true);
    app.tracker->eventKeyDownBinding_InvokeSectionDiskMenu();
    return menu;
}

// The folder is declared ahead of the Applications, so it is removed after the last of them is
// gone. Each picture starts from a new Application, so button states do not carry over.
bool diskMenu(const std::string& out)
{
    ShotFolder folder;
    if (folder.root.empty())
        return false;
    bool ok = true;
    {
        Application app(320, 240);
        openDiskMenu(app, folder);
        app.screen.paint();
        ok = savePicture(app.device, out + "/disk-menu-normal.png") && ok;
    }
    static const struct
    {
        kw_int32 button;
        const char* name;
    } classes[] = {{SectionDiskMenu::ButtonClassAll, "all"},
                   {SectionDiskMenu::ButtonClassModules, "modules"},
                   {SectionDiskMenu::ButtonClassInstruments, "instruments"},
                   {SectionDiskMenu::ButtonClassSamples, "samples"},
                   {SectionDiskMenu::ButtonClassPatterns, "patterns"},
                   {SectionDiskMenu::ButtonClassTracks, "tracks"}};
    for (const auto& c : classes) {
        Application app(320, 240);
        openDiskMenu(app, folder);
        app.click(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonFlip);
        // Pressing "all" first gives every class the same starting point, whatever class the menu
        // opened with. The test below then saves "all" itself a second press.
        app.click(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonClassAll);
        if (c.button != SectionDiskMenu::ButtonClassAll)
            app.click(SectionDiskMenu::ContainerDiskMenu, c.button);
        app.screen.paint();
        ok = savePicture(app.device, out + "/disk-menu-classic-" + c.name + ".png") && ok;
    }
    static const struct
    {
        bool narrow, shorten;
        const char* name;
    } sizes[] = {{true, false, "narrowed"}, {false, true, "shortened"}, {true, true, "narrowed-shortened"}};
    // Width and height have a button each, pressed independently, so the third entry shows both
    // changes together.
    for (const auto& s : sizes) {
        Application app(320, 240);
        openDiskMenu(app, folder);
        app.click(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonFlip);
        if (s.narrow)
            app.click(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonBrowserWidth);
        if (s.shorten)
            app.click(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonBrowserHeight);
        app.screen.paint();
        ok = savePicture(app.device, out + "/disk-menu-" + s.name + ".png") && ok;
    }
    {
        // "Save" onto a file that exists, and "Del" on a chosen file.
        Application app(320, 240);
        SectionDiskMenu* menu = openDiskMenu(app, folder);
        app.click(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonFlip);
        KwListBox* field = menu->getFileNameField();
        // Typing is imitated in two steps: the name is put into the list box as item 0, then the
        // menu is told by hand through evContentUpdated.
        field->clear();
        field->addItem("drums.xm");
        // The event carries the address of a non-const KwString pointer, hence the cast and the &
        // in front of text below.
        KwString* text = const_cast<KwString*>(field->getItem(0));
        KwEvent updated(evContentUpdated, &text, sizeof(text));
        menu->handleEvent(field, &updated);
        // drums.xm was made by ShotFolder, so the name is taken and the menu has to ask.
        app.click(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonSave);
        app.screen.paint();
        ok = savePicture(app.device, out + "/disk-menu-overwrite.png") && ok;
    }
    {
        // "Save" with ".xm" typed, which would make a file no list shows.
        Application app(320, 240);
        SectionDiskMenu* menu = openDiskMenu(app, folder);
        app.click(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonFlip);
        KwListBox* field = menu->getFileNameField();
        field->clear();
        field->addItem(".xm");
        KwString* text = const_cast<KwString*>(field->getItem(0));
        KwEvent updated(evContentUpdated, &text, sizeof(text));
        menu->handleEvent(field, &updated);
        app.click(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonSave);
        app.screen.paint();
        ok = savePicture(app.device, out + "/disk-menu-refused-name.png") && ok;
    }
    {
        Application app(320, 240);
        SectionDiskMenu* menu = openDiskMenu(app, folder);
        app.click(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonFlip);
        KwListBoxFileBrowser* files = menu->getFileBrowser();
        // Folders share the list with files, so entries are passed over until the first file. The
        // loop stops there, leaving one file chosen.
        for (kw_int32 i = 0; i < files->getNumItems(); i++)
            if (files->getPathEntry(i)->isFile()) {
                files->setSelectedIndex(i, false, true);
                kw_int32 index = i;
                KwEvent changed(evSelectionChanged, &index, sizeof(index));
                // The menu gets the selection event directly, with the index as its data, so that
                // it knows the chosen file before "Del" is pressed.
                menu->handleEvent(files, &changed);
                break;
            }
        app.click(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonDelete);
        app.screen.paint();
        ok = savePicture(app.device, out + "/disk-menu-delete.png") && ok;
    }
    return ok;
}

// The first three blocks only show the panel's states; the last one really records, to a file in a
// temporary folder.
bool recorder(const std::string& out)
{
    bool ok = true;
    {
        Application app(320, 240);
        app.tracker->eventKeyDownBinding_InvokeSectionHDRecorder();
        // A made-up path for the picture. No recording is started here, so nothing is written to
        // it.
        app.tracker->sectionHDRecorder->setCurrentFileName("/home/music/render/acid-loop.wav");
        app.tracker->sectionHDRecorder->update(true);
        app.screen.paint();
        ok = savePicture(app.device, out + "/recorder-file.png") && ok;
    }
    {
        Application app(320, 240);
        app.tracker->eventKeyDownBinding_InvokeSectionHDRecorder();
        app.click(SectionHDRecorder::ContainerHDRecorder, SectionHDRecorder::ButtonTarget);
        app.screen.paint();
        ok = savePicture(app.device, out + "/recorder-sample.png") && ok;
    }
    {
        Application app(320, 240);
        app.tracker->eventKeyDownBinding_InvokeSectionHDRecorder();
        app.click(SectionHDRecorder::ContainerHDRecorder, SectionHDRecorder::ButtonResampler);
        app.screen.paint();
        ok = savePicture(app.device, out + "/recorder-resampler.png") && ok;
    }
    {
        // A song whose two loops on row 1 restart each other never ends: the
        // recording stops where it repeats and the box says so.
        Application app(320, 240);
        // A reference into the new song's first pattern: the cells written below change the song
        // that is recorded.
        TXMPattern& p = app.tracker->moduleEditor->getModule()->phead[0];
        // Cells lie row by row, channum to a row. With 8 channels, row 1 of channel 1 is cell 1 *
        // 8 + 1 = 9, and its byte offset is 9 times the cell size.
        auto cell = [&p](int row, int channel) { return p.patdata + (row * p.channum + channel) * p.getCellSize(); };
        for (int channel : {0, 1})
            cell(1, channel)[4] = Effects::PatternLoop, cell(1, channel)[5] = 1;
        // Bytes 4 and 5 of a cell take the effect and its operand. Row 2 of channel 0 gets a
        // PatternLoop too, besides the two on row 1.
        cell(2, 0)[4] = Effects::PatternLoop, cell(2, 0)[5] = 1;
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/uishot-wav-XXXXXX";
        if (mkdtemp(&folder[0]) != nullptr) {
            const std::string wav = folder + "/loops.wav";
            app.tracker->eventKeyDownBinding_InvokeSectionHDRecorder();
            app.tracker->sectionHDRecorder->setCurrentFileName(wav.c_str());
            app.click(SectionHDRecorder::ContainerHDRecorder, SectionHDRecorder::ButtonRecord);
            app.screen.paint();
            ok = savePicture(app.device, out + "/recorder-never-ends.png") && ok;
            // The recording goes first, because rmdir takes only an empty folder.
            std::remove(wav.c_str());
            rmdir(folder.c_str());
        }
    }
    return ok;
}

// Both pictures come from one Application, as the second shows the first panel after one click.
// The first result is kept until the end, so a failure there does not skip the second picture.
bool optimize(const std::string& out)
{
    Application app(320, 240);
    app.tracker->eventKeyDownBinding_InvokeSectionOptimize();
    app.screen.paint();
    bool ok = savePicture(app.device, out + "/optimize.png");
    // "Remove unused" off greys out what depends on it.
    app.click(SectionOptimize::ContainerOptimize, SectionOptimize::CheckBoxRemoveUnused);
    app.screen.paint();
    return savePicture(app.device, out + "/optimize-remove-unused-off.png") && ok;
}

bool modWarnings(const std::string& out)
{
    // A code is a reason from 1 to 5, a loss flag, or a reason with flags ORed in. "tempo" has a
    // flag and no reason; the last entry joins reason 3 with four flags.
    const struct
    {
        kw_int32 code;
        const char* name;
    } shots[] = {
        {1, "1"},
        {2, "2"},
        {3, "3"},
        {4, "4"},
        {5, "5"},
        {PTCompatibility::InitialTempoLost, "tempo"},
        {3 | PTCompatibility::InitialTempoLost | PTCompatibility::RepeatPositionLost |
             PTCompatibility::SampleNamesLost | PTCompatibility::FinetunesRounded,
         "3-lost-values"},
    };
    bool ok = true;
    for (const auto& shot : shots) {
        Application app(320, 240);
        // The box is built straight from the text for the code, so no song with these losses has
        // to be made or saved.
        app.tracker->buildSaveWarning(Tracker::getMODSaveWarningText(shot.code));
        app.screen.paint();
        ok = savePicture(app.device, out + "/mod-warning-" + shot.name + ".png") && ok;
    }
    // Every reason of a new song with a 22050 Hz sample loaded, whose notes
    // a MOD plays 16 semitones lower; and three samples moving.
    PTCompatibility::Losses newSong;
    // Reasons are bits here, not a number as in the table above: reason n is 1 << n, so 2 and 3
    // together give 4 + 8 = 12.
    newSong.reasons = 1 << 2 | 1 << 3;
    newSong.values = PTCompatibility::SampleNamesLost;
    newSong.semitones[0] = -16;
    // Starts as a copy, so sample 0 keeps its -16. With -28 and -16 added, three samples move by
    // two different amounts, the second an octave further down than the others.
    PTCompatibility::Losses three = newSong;
    three.semitones[1] = -28;
    three.semitones[2] = -16;
    // The same sample in a MOD: the one reason keeps its text.
    PTCompatibility::Losses mod = newSong;
    // Assigned, not ORed: reason 2 drops out, while the lost names and the -16 copied from newSong
    // stay.
    mod.reasons = 1 << 3;
    const struct
    {
        // References to the three locals above, which live until the function returns and so
        // outlast the table.
        const PTCompatibility::Losses& losses;
        const char* name;
    } lost[] = {{newSong, "new-song-pitch"}, {three, "three-pitches"}, {mod, "3-pitch"}};
    for (const auto& shot : lost) {
        Application app(320, 240);
        app.tracker->buildSaveWarning(Tracker::getMODSaveWarningText(shot.losses));
        app.screen.paint();
        ok = savePicture(app.device, out + "/mod-warning-" + shot.name + ".png") && ok;
    }
    // Both lines an IFF file's losses bring.
    Application app(320, 240);
    // The two flags are ORed into one value, so a single box shows both lines.
    app.tracker->buildSaveWarning(
        Tracker::getIFFSaveWarningText(SampleLoaderIFF::PingPongLoopLost | SampleLoaderIFF::RateCut));
    app.screen.paint();
    return savePicture(app.device, out + "/iff-warning.png") && ok;
}

} // namespace

// Here a failure stops the run: && skips the groups after the first one that fails. The working
// directory is put back either way.
bool diskShots(const std::string& out)
{
    // The browser moves the working directory.
    char cwd[4096];
    // Remembers whether the buffer was filled, since getcwd fails on a path that does not fit.
    // Without a known directory there is nothing to go back to.
    const bool haveCwd = getcwd(cwd, sizeof(cwd)) != nullptr;
    const bool ok = diskMenu(out) && recorder(out) && optimize(out) && modWarnings(out);
    // Failing to go back is reported but does not change the result, which speaks for the
    // pictures.
    if (haveCwd && chdir(cwd) != 0)
        std::perror(cwd);
    return ok;
}
