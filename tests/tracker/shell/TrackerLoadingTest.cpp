// A module dropped on the window: the document, the screen's values, the
// window title and the play mode the song's format asks for; and files that
// are no song, through every way a file is loaded.

#include "controls/KwListBoxFileBrowser.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwPathEntry.h"
#include "disk/SectionDiskMenu.h"
#include "document/ModuleEditor.h"
#include "module/XMFile.h"
#include "playback/PlayerController.h"
#include "shell/TrackerControlIDs.h"
#include "support/ArchiveTestSupport.h"
#include "support/Corpus.h"
#include "support/FifoWatch.h"
#include "support/FileFixtures.h"
#include "support/LeaseHolder.h"
#include "support/PanelScript.h"
#include "support/TempDirectoryTree.h"
#include "support/TempFile.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace zt_test;

namespace {

void dropFile(TrackerRig& rig, const std::string& file)
{
    KwString path(file.c_str());
    KwString* pointer = &path;
    KwEvent drop(evFileDropped, &pointer, sizeof(pointer));
    rig.screen.raiseEvent(&drop);
}

// A song of the given channels written in the given format.
void writeSong(const char* path, zp_uword channels, ModuleEditor::ModSaveTypes type, kw_int32 orders)
{
    ModuleEditor song;
    song.createNewSong(channels);
    song.getPattern(0, false);
    for (kw_int32 i = 1; i < orders; i++)
        song.increaseSongLength();
    song.setTitle("Dropped", 20);
    ASSERT_TRUE(song.saveSong(path, type));
}

TEST(TrackerLoading, ThePlayModeFollowsTheFormat)
{
    const struct
    {
        zp_uword channels;
        ModuleEditor::ModSaveTypes type;
        const char* suffix;
        PlayerController::PlayModes mode;
    } cases[] = {
        {4, ModuleEditor::ModSaveTypeMOD, ".mod", PlayerController::PlayModeProTracker2},
        {8, ModuleEditor::ModSaveTypeMOD, ".mod", PlayerController::PlayModeProTracker3},
        {4, ModuleEditor::ModSaveTypeXM, ".xm", PlayerController::PlayModeFastTracker2},
    };
    for (const auto& c : cases) {
        TrackerRig rig;
        TempFile file(c.suffix);
        writeSong(file.path(), c.channels, c.type, 3);
        // Start from another mode so that a change shows.
        rig.tracker->playerController->switchPlayMode(c.mode == PlayerController::PlayModeFastTracker2
                                                          ? PlayerController::PlayModeProTracker2
                                                          : PlayerController::PlayModeFastTracker2,
                                                      false);
        dropFile(rig, file.path());
        ASSERT_EQ(rig.screen.getModalControl(), nullptr) << c.suffix << " " << c.channels;
        EXPECT_EQ(rig.tracker->playerController->getPlayMode(), c.mode) << c.suffix << " " << c.channels;
        EXPECT_EQ(rig.tracker->moduleEditor->getModule()->header.channum, c.channels);
    }
}

TEST(TrackerLoading, TheScreenShowsTheLoadedSong)
{
    TrackerRig rig;
    TempFile file(".xm");
    writeSong(file.path(), 6, ModuleEditor::ModSaveTypeXM, 5);
    rig.tracker->setOrderListIndex(0);
    dropFile(rig, file.path());
    ASSERT_EQ(rig.screen.getModalControl(), nullptr);
    const std::string name = std::string(file.path()).substr(std::string(file.path()).rfind('/') + 1);
    EXPECT_EQ(std::string(rig.device.lastTitle.getStrBuffer()), "ZarvoTracker - " + name);
    EXPECT_STREQ(rig.text(3001, 10200)->getText().getStrBuffer(), "05");
    EXPECT_EQ(rig.tracker->listBoxOrders->getNumItems(), 5);
    EXPECT_EQ(rig.tracker->getOrderListBoxIndex(), 0);
    EXPECT_EQ(rig.tracker->listBoxInstruments->getSelectedIndex(), 0);
    KwListBox* title = static_cast<KwListBox*>(rig.control(3005, 2000));
    EXPECT_STREQ(title->getItem(0)->getStrBuffer(), "Dropped");
    EXPECT_FALSE(rig.tracker->moduleEditor->hasChanged());
    EXPECT_FALSE(rig.tracker->playerController->isSuspended()) << "the player is resumed";
}

TEST(TrackerLoading, AnotherFormatIsConvertedAndPlaysAsFastTracker)
{
    std::vector<std::string> songs = testdataModules("669");
    if (songs.empty())
        songs = corpusFiles("s3m");
    if (songs.empty())
        GTEST_SKIP() << "no test data";
    TrackerRig rig;
    rig.tracker->playerController->switchPlayMode(PlayerController::PlayModeProTracker2, false);
    dropFile(rig, songs.front());
    ASSERT_EQ(rig.screen.getModalControl(), nullptr) << songs.front();
    EXPECT_EQ(rig.tracker->playerController->getPlayMode(), PlayerController::PlayModeFastTracker2);
    EXPECT_EQ(rig.tracker->moduleEditor->getSaveType(), ModuleEditor::ModSaveTypeXM);
}

// Soundtracker songs that both peers play, which the song load once called
// an unknown format: dropped on the window, each opens with its title, its
// orders and openmpt123's length (for dragonf.mod, with the tempo byte that
// only the peers read at its usual value), in the ProTracker mode.
TEST(TrackerLoading, RealSoundtrackerSongsOpenWhenDropped)
{
    const struct
    {
        const char* name;
        const char* title;
        const char* instrument; // the first instrument's name, where it is text
        kw_int32 orders;
        const char* estimate;
    } songs[] = {
        {"Crepequs.mod", "", nullptr, 19, "(00:02:25)"},
        {"pennylane.mod", "pennylane", "funbass", 2, "(00:00:15)"},
        {"dragonf.mod", "dragonf", "st-02:perc-bongo", 19, "(00:02:25)"},
    };
    int seen = 0;
    for (const auto& song : songs) {
        const std::string file = testdataDir() + "/modules/stk/" + song.name;
        if (!XMFile::exists(file.c_str()))
            continue;
        seen++;
        TrackerRig rig;
        rig.tracker->playerController->switchPlayMode(PlayerController::PlayModeFastTracker2, false);
        dropFile(rig, file);
        ASSERT_EQ(rig.screen.getModalControl(), nullptr) << song.name << ": " << rig.boxLine();
        EXPECT_EQ(std::string(rig.device.lastTitle.getStrBuffer()), std::string("ZarvoTracker - ") + song.name);
        KwListBox* title = static_cast<KwListBox*>(rig.control(3005, 2000));
        EXPECT_STREQ(title->getItem(0)->getStrBuffer(), song.title) << song.name;
        EXPECT_EQ(rig.tracker->listBoxOrders->getNumItems(), song.orders) << song.name;
        EXPECT_EQ(rig.tracker->playerController->getPlayMode(), PlayerController::PlayModeProTracker2) << song.name;
        EXPECT_EQ(rig.tracker->moduleEditor->getModule()->header.channum, 4) << song.name;
        if (song.instrument) {
            char name[32] = {};
            rig.tracker->moduleEditor->getInstrumentName(0, name, 22);
            EXPECT_STREQ(name, song.instrument) << song.name;
        }

        // The song page's time counter, and its estimate asked for.
        rig.click(ContainerTabBar, ButtonPageSong);
        rig.click(ContainerTitleLine, ButtonTitlePageTime);
        rig.click(ContainerTitleLine, ButtonEstimate);
        rig.input.tick();
        const std::string shown = rig.text(ContainerTitleLine, TextPlayTime)->getText().getStrBuffer();
        EXPECT_NE(shown.find(song.estimate), std::string::npos) << song.name << ": " << shown;
    }
    if (!seen)
        GTEST_SKIP() << "no test data in " << testdataDir() << "/modules/stk";
}

// A Soundtracker song whose download stopped 4 KiB short, which once opened
// as 64 patterns and no sound: dropped, it opens with the 16 patterns it
// stores, its samples with sound, and the whole song's estimate.
TEST(TrackerLoading, ACutSoundtrackerSongOpensWithItsSamples)
{
    const std::string song = testdataDir() + "/modules/stk/dragonf.mod";
    if (!XMFile::exists(song.c_str()))
        GTEST_SKIP() << "no " << song;
    std::vector<unsigned char> bytes = TempFile::readFile(song);
    bytes.resize(bytes.size() - 4096);
    TempFile cut(".mod");
    ASSERT_TRUE(cut.write(bytes));

    TrackerRig rig;
    dropFile(rig, cut.path());
    ASSERT_EQ(rig.screen.getModalControl(), nullptr) << rig.boxLine();
    EXPECT_EQ(rig.tracker->listBoxOrders->getNumItems(), 19);
    const XModule* module = rig.tracker->moduleEditor->getModule();
    EXPECT_EQ(module->header.patnum, 16);
    int sounding = 0;
    for (zp_uint32 i = 0; i < module->header.smpnum; i++) {
        const TXMSample& s = module->smp[i];
        sounding += s.sample && std::count(s.sample, s.sample + s.samplen, 0) != (long)s.samplen;
    }
    EXPECT_EQ(sounding, 7) << "the eighth sample lies in the missing 4 KiB";

    rig.click(ContainerTabBar, ButtonPageSong);
    rig.click(ContainerTitleLine, ButtonTitlePageTime);
    rig.click(ContainerTitleLine, ButtonEstimate);
    rig.input.tick();
    const std::string shown = rig.text(ContainerTitleLine, TextPlayTime)->getText().getStrBuffer();
    EXPECT_NE(shown.find("(00:02:25)"), std::string::npos) << shown;
}

} // namespace

namespace {

TEST(TrackerKeys, TheInstrumentAPlayedKeyUses)
{
    TrackerRig rig;
    PlayerController* controller = rig.tracker->playerController;
    rig.tracker->listBoxInstruments->setSelectedIndex(2, false, true);
    EXPECT_EQ(rig.tracker->getInstrumentToPlay(48, controller), 3);
    rig.tracker->enableInstrument(false);
    EXPECT_EQ(rig.tracker->getInstrumentToPlay(48, controller), 0);
    rig.tracker->enableInstrument(true);

    // A box without the chooser's lists plays nothing.
    rig.tracker->showMessageBox(4721, "Busy", Tracker::MessageBoxOkay, true);
    EXPECT_EQ(rig.tracker->getInstrumentToPlay(48, controller), -1);
    rig.screen.setModalControl(nullptr, false);

    // The remap box: its focused list names the instrument.
    rig.tracker->initAdvEdit();
    EXPECT_EQ(rig.tracker->getInstrumentToPlay(48, controller), 3) << "no focus inside: the main list";
    KwContainer* box = static_cast<KwContainer*>(rig.screen.getModalControl());
    KwListBox* target = static_cast<KwListBox*>(box->getControlByID(21102));
    rig.click(target);
    target->setSelectedIndex(6, false, true);
    EXPECT_EQ(rig.tracker->getInstrumentToPlay(48, controller), 7);
    EXPECT_EQ(controller, rig.tracker->playerController);
}

// --- Files that are no song ------------------------------------------------------
//
// Whichever way a file comes in (dropped or named on the command line, the
// Load panel, the disk menu's "Type" and "Module" lists), one that cannot be
// loaded says why in the same box, and the song stays as it was: its name,
// its content, unchanged and stopped.

class NoSong : public TempDirectoryTree
{
protected:
    struct Case
    {
        const char* name;
        const char* box;
        bool listed; // a regular file, which the disk menu lists
        bool typed;  // a name the Load panel takes (a folder's opens it)
        bool moduleName = true; // an extension the disk menu's module list shows
    };

    void SetUp() override
    {
        TempDirectoryTree::SetUp();
        zt_test::writeSong(path("before.xm"), ModuleEditor::ModSaveTypeXM, "Before", 4, 2, 1);
        makeFile("empty.xm");
        const std::string words = "These are notes, not a song.\nA second line.\n";
        ASSERT_TRUE(putFile(path("notes.xm"), std::vector<unsigned char>(words.begin(), words.end())));
        ASSERT_TRUE(putFile(path("notes.xm.gz"), std::vector<unsigned char>(words.begin(), words.end())));
        ASSERT_TRUE(putFile(path("notes.zip"), std::vector<unsigned char>(words.begin(), words.end())));
        // A shell script: a short text beginning "if" was opened as a silent
        // 17-minute 669 song.
        const std::string script = "if true; then echo hello; fi\n";
        ASSERT_TRUE(putFile(path("hello.sh"), std::vector<unsigned char>(script.begin(), script.end())));
        std::vector<unsigned char> junk(4096);
        kw_uint32 seed = 45;
        for (unsigned char& b : junk) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<unsigned char>(seed >> 16);
        }
        ASSERT_TRUE(putFile(path("junk.xm"), junk));
        std::vector<unsigned char> damaged(400, 0xFF);
        const char signature[] = "Extended Module: ";
        std::copy(signature, signature + 17, damaged.begin());
        ASSERT_TRUE(putFile(path("damaged.xm"), damaged));
        makeDir("folder.xm");
        ASSERT_EQ(mkfifo(path("pipe.xm").c_str(), 0644), 0);

        cases = {{"empty.xm", loadError, true, true},      {"notes.xm", loadError, true, true},
                 {"notes.xm.gz", loadError, true, true},   {"notes.zip", loadError, true, true},
                 {"junk.xm", loadError, true, true},       {"hello.sh", loadError, true, true, false},
                 {"damaged.xm", loadError, true, true},    {"folder.xm", unreadable, false, false},
                 {"pipe.xm", unreadable, false, true},     {"missing.xm", "File not found", false, true}};
        // Archives that unpack to the words, and one cut short.
        if (haveProgram("gzip") && haveProgram("zip")) {
            ASSERT_EQ(std::system(("cd '" + root +
                                   "' && gzip -c notes.xm > words.gz && zip -q words.zip notes.xm"
                                   " && head -c 30 words.gz > cut.gz")
                                      .c_str()),
                      0);
            cases.push_back({"words.gz", loadError, true, true});
            cases.push_back({"words.zip", loadError, true, true});
            cases.push_back({"cut.gz", unpackError, true, true});
        }
    }

    void TearDown() override
    {
        rig.reset();
        TempDirectoryTree::TearDown();
    }

    // A new program with before.xm loaded and stopped.
    void start()
    {
        // One private HOME at a time: the old one is put back as it goes.
        rig.reset();
        rig.reset(new TrackerRig());
        ASSERT_TRUE(rig->tracker->loadTypeFromFile(FileTypeSongAllModules, path("before.xm").c_str()));
        ASSERT_EQ(rig->screen.getModalControl(), nullptr);
    }

    std::string boxText() const
    {
        KwControl* box = rig->screen.getModalControl();
        if (box == nullptr || box != rig->tracker->messageBoxContainer)
            return "";
        return static_cast<KwStaticText*>(static_cast<KwContainer*>(box)->getControlByID(1))->getText().getStrBuffer();
    }

    // Everything of the song a failed load must leave alone.
    std::string state() const
    {
        ModuleEditor& doc = *rig->tracker->moduleEditor;
        char title[32] = {};
        doc.getTitle(title, 20);
        const XModule* module = doc.getModule();
        const zp_sint32 sample = doc.getInstrumentInfo(0)->usedSamples[0];
        char instrument[32] = {};
        doc.getInstrumentName(0, instrument, 22);
        const TXMPattern* pattern = &module->phead[0];
        const std::string cells(reinterpret_cast<const char*>(pattern->patdata),
                                pattern->patdata != nullptr ? pattern->getDataSize() : 0);
        return std::string(rig->device.lastTitle.getStrBuffer()) + " | " + title + " | " + instrument + " | " +
               std::to_string(std::hash<std::string>()(cells)) + " | " +
               doc.getModuleFileNameFull(ModuleEditor::ModSaveTypeDefault).getStrBuffer() +
               " | changed " + std::to_string(doc.hasChanged()) +
               " | playing " + std::to_string(rig->tracker->playerController->isPlaying()) +
               " | instruments " + std::to_string(module->header.insnum) + " sample " +
               std::to_string(sample >= 0 ? module->smp[sample].samplen : 0) + " " +
               std::to_string(sample >= 0 && module->smp[sample].sample != nullptr);
    }

    // Loads `name` the way `route` does, as the user does it; then the box
    // and the song are checked, and the box answered.
    void expectRefused(const char* route, const Case& c, const std::function<void()>& load)
    {
        const std::string before = state();
        PrivateTempDir temp(path("tmp"));
        FifoWatch watch(path(c.name));
        load();
        EXPECT_FALSE(watch.finish()) << route << ": " << c.name << " was waited on";
        EXPECT_EQ(boxText(), c.box) << route << ": " << c.name;
        EXPECT_EQ(state(), before) << route << ": " << c.name;
        if (rig->screen.getModalControl() != nullptr)
            rig->click(static_cast<KwContainer*>(rig->screen.getModalControl())->getControlByID(KwDialogBase::ButtonOkay));
        EXPECT_EQ(rig->screen.getModalControl(), nullptr) << route << ": " << c.name;
        EXPECT_EQ(state(), before) << route << ": " << c.name << ", after the box";
        EXPECT_TRUE(temp.leftovers().empty()) << route << ": " << c.name;
        rmdir(path("tmp").c_str());
    }

    // The disk menu's classic view in the tree's root, its list of a class.
    void openDiskMenu(kw_int32 classButton)
    {
        SectionDiskMenu* menu = rig->tracker->sectionDiskMenu;
        menu->setCurrentPath(root.c_str(), true);
        rig->click(ContainerMainOptions, ButtonDiskMenu);
        rig->click(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonFlip);
        ASSERT_TRUE(menu->isClassicViewVisible());
        // "Type" lists every file and offers the classes.
        rig->click(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonClassAll);
        if (classButton != SectionDiskMenu::ButtonClassAll)
            rig->click(SectionDiskMenu::ContainerDiskMenu, classButton);
        ASSERT_EQ(menu->getClassicViewState(), classButton - SectionDiskMenu::ButtonClassAll);
        // Each class keeps a folder of its own.
        menu->setCurrentPath(root.c_str(), true);
    }

    // A click on the file's row in the disk menu's list, then on "Load".
    void loadFromDiskMenu(const std::string& name)
    {
        KwListBoxFileBrowser* list = rig->tracker->sectionDiskMenu->getFileBrowser();
        for (kw_int32 i = 0; i < list->getNumItems(); i++) {
            if (std::string(list->getPathEntry(i)->getName().getStrBuffer()) != name)
                continue;
            // Scrolled into view, as the scroll bar would.
            if (i < list->getFirstVisibleRow() || i >= list->getFirstVisibleRow() + list->getNumVisibleItems())
                list->setSelectedIndex(i, true, true);
            const kw_int32 h = list->getItemHeight();
            const kw_int32 y = list->getLocation().y + 2 + h * (i - list->getFirstVisibleRow()) + h / 2;
            rig->input.leftDown(list->getLocation().x + 20, y);
            rig->input.leftUp(list->getLocation().x + 20, y);
            ASSERT_EQ(list->getSelectedIndex(), i) << name;
            rig->click(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonLoadOrStep);
            return;
        }
        FAIL() << name << " is not listed";
    }

    static constexpr const char* loadError = "Error while loading/unknown format";
    static constexpr const char* unreadable = "File cannot be read";
    static constexpr const char* unpackError = "Unrecognized type/corrupt file";

    std::vector<Case> cases;
    std::unique_ptr<TrackerRig> rig;
};

TEST_F(NoSong, ADroppedFileSaysWhyAndLeavesTheSong)
{
    start();
    for (const Case& c : cases)
        expectRefused("drop", c, [&] { rig->drop(path(c.name)); });
    // A playing song plays on.
    rig->tracker->playerController->playSong(0, 0, rig->tracker->muteChannels);
    ASSERT_TRUE(rig->tracker->playerController->isPlaying());
    for (const Case& c : cases)
        expectRefused("drop while playing", c, [&] { rig->drop(path(c.name)); });
    rig->tracker->playerController->stop(true);
}

TEST_F(NoSong, TheLoadPanelSaysTheSame)
{
    start();
    for (const Case& c : cases) {
        if (!c.typed)
            continue;
        PanelScript panels;
        panels.choose(root, c.name);
        expectRefused("Load panel", c, [&] { rig->click(ContainerMainOptions, ButtonLoad); });
        EXPECT_EQ(panels.unexpected, 0) << c.name;
    }
}

// The disk menu's every-type list and its module list; then its instrument,
// pattern and track lists with files of their extension that hold nothing of
// the kind.
TEST_F(NoSong, TheDiskMenuSaysTheSame)
{
    for (kw_int32 classButton : {SectionDiskMenu::ButtonClassAll, SectionDiskMenu::ButtonClassModules}) {
        start();
        openDiskMenu(classButton);
        for (const Case& c : cases)
            if (c.listed && (classButton == SectionDiskMenu::ButtonClassAll || c.moduleName))
                expectRefused(classButton == SectionDiskMenu::ButtonClassAll ? "disk menu, every type"
                                                                             : "disk menu, modules",
                              c, [&] { loadFromDiskMenu(c.name); });
    }

    const struct
    {
        kw_int32 classButton;
        const char* extension;
    } kinds[] = {{SectionDiskMenu::ButtonClassInstruments, ".xi"},
                 {SectionDiskMenu::ButtonClassPatterns, ".xp"},
                 {SectionDiskMenu::ButtonClassTracks, ".xt"}};
    for (const auto& kind : kinds) {
        for (const char* stem : {"empty", "notes", "junk"})
            ASSERT_TRUE(putFile(path(std::string(stem) + kind.extension), fileBytes(path(std::string(stem) + ".xm"))));
        start();
        openDiskMenu(kind.classButton);
        for (const char* stem : {"empty", "notes", "junk"}) {
            const std::string name = std::string(stem) + kind.extension;
            expectRefused(kind.extension, {name.c_str(), loadError, true, true}, [&] { loadFromDiskMenu(name); });
        }
    }
}

} // namespace

namespace {

// --- A song another program holds a lease on -----------------------------------
//
// A file server (Samba, an NFS server) takes a write lease on a file a client
// has open; anyone else's open then waits until the server lets go. The song
// loads through every way a file comes in, once the holder has let go.

class LeasedSong : public NoSong
{
protected:
    // Loads leased.xm, held under a lease, the way `route` does; the song
    // comes in, with no box.
    void expectLoaded(const char* route, const std::function<void()>& load)
    {
        zt_test::writeSong(path("leased.xm"), ModuleEditor::ModSaveTypeXM, "Leased", 6, 3, 1);
        LeaseHolder holder(path("leased.xm"));
        if (!holder.failure().empty())
            GTEST_SKIP() << "no lease can be taken here (TMPDIR on a local file system takes one): "
                         << holder.failure();
        load();
        EXPECT_TRUE(holder.finish()) << route << ": the song was read without meeting the lease";
        EXPECT_EQ(boxText(), "") << route;
        char title[32] = {};
        rig->tracker->moduleEditor->getTitle(title, 20);
        EXPECT_STREQ(title, "Leased") << route;
        EXPECT_EQ(rig->tracker->moduleEditor->getModule()->header.channum, 6) << route;
        EXPECT_EQ(std::string(rig->device.lastTitle.getStrBuffer()), "ZarvoTracker - leased.xm") << route;
        EXPECT_FALSE(rig->tracker->moduleEditor->hasChanged()) << route;
    }
};

TEST_F(LeasedSong, LoadsFromTheCommandLineTheLoadPanelAndTheDiskMenu)
{
    start();
    // The platform hands a song named on the command line over as a drop.
    expectLoaded("command line", [&] { rig->drop(path("leased.xm")); });
    if (IsSkipped())
        return;
    start();
    PanelScript panels;
    panels.choose(root, "leased.xm");
    expectLoaded("Load panel", [&] { rig->click(ContainerMainOptions, ButtonLoad); });
    EXPECT_EQ(panels.unexpected, 0);
    start();
    openDiskMenu(SectionDiskMenu::ButtonClassModules);
    expectLoaded("disk menu", [&] { loadFromDiskMenu("leased.xm"); });
}

// A holder that never lets go (a file server whose client is gone): the
// load gives up after a few seconds with a box that says another program
// holds the file (not that the song is damaged), whichever way it came, the
// song as it was. The ceiling is far below the kernel's own 45 s.
TEST_F(LeasedSong, ANeverEndingLeaseEndsInTheLoadsBoxOnEveryRoute)
{
    zt_test::writeSong(path("leased.mod"), ModuleEditor::ModSaveTypeMOD, "Leased", 4, 3, 1);
    const Case leased = {"leased.mod", "Another program holds the file", true, true};
    const struct
    {
        const char* route;
        std::function<void()> load;
    } routes[] = {
        {"command line", [&] { rig->drop(path("leased.mod")); }},
        {"Load panel",
         [&] {
             PanelScript panels;
             panels.choose(root, "leased.mod");
             rig->click(ContainerMainOptions, ButtonLoad);
             EXPECT_EQ(panels.unexpected, 0);
         }},
        {"disk menu",
         [&] {
             openDiskMenu(SectionDiskMenu::ButtonClassModules);
             loadFromDiskMenu("leased.mod");
         }},
    };
    for (const auto& r : routes) {
        start();
        LeaseHolder holder(path("leased.mod"), LeaseHolder::LetsGo::Never);
        if (!holder.failure().empty())
            GTEST_SKIP() << "no lease can be taken here (TMPDIR on a local file system takes one): "
                         << holder.failure();
        const auto begun = std::chrono::steady_clock::now();
        expectRefused(r.route, leased, r.load);
        const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - begun;
        EXPECT_LT(waited.count(), 20.0) << r.route << ": the load waited for the kernel to break the lease";
        EXPECT_TRUE(holder.finish()) << r.route << ": the load never met the lease";
        // Let go, the same file loads.
        rig->drop(path("leased.mod"));
        EXPECT_EQ(boxText(), "") << r.route;
        char title[32] = {};
        rig->tracker->moduleEditor->getTitle(title, 20);
        EXPECT_STREQ(title, "Leased") << r.route;
    }
}

} // namespace
