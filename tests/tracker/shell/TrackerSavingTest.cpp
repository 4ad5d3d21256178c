// Saving as the user meets it where the program, not the user, chose the
// name: Ctrl+S writes unasked only onto the file the song came from or last
// went to, as it was then, and asks before it replaces any other; the song
// is named as its own file whatever the case of its extension, a packed
// song as the song it holds; Save As gives the file its format's extension;
// a path typed from the root names that file; a second click of a double
// click on a save panel's Ok starts no second save.
// A MOD keeps the tempo set on the Song page, or its warning says it cannot,
// as it names the other values a MOD has no place for; a sample saved as IFF
// is warned about in the same way.

#include "config/TrackerSettingsDatabase.h"
#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "controls/KwStaticText.h"
#include "core/KwContainer.h"
#include "dialogs/DialogFileSelector.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "disk/SectionDiskMenu.h"
#include "disk/SectionHDRecorder.h"
#include "document/ModuleEditor.h"
#include "instrument/SectionInstruments.h"
#include "sample/SectionSamples.h"
#include "settings/SectionSettings.h"
#include "shell/TrackerControlIDs.h"
#include "module/XModule.h"
#include "samples/SampleLoaderIFF.h"
#include "support/ArchiveTestSupport.h"
#include "support/ControlsTestSupport.h"
#include "support/Corpus.h"
#include "support/FixtureRender.h"
#include "support/FileFixtures.h"
#include "support/ModuleBytes.h"
#include "support/PanelScript.h"
#include "support/TrackerInTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace zt_test;

namespace {

typedef std::vector<unsigned char> Bytes;

// An S3M of four channels and one empty pattern.
Bytes s3mSong(const char* title)
{
    ModuleBytes f;
    f.text(0, title).u8(28, 0x1A).u8(29, 16);
    f.le16(32, 1).le16(34, 0).le16(36, 1);
    f.le16(40, 0x1320).le16(42, 2).text(44, "SCRM").u8(48, 64).u8(49, 6).u8(50, 125);
    for (unsigned c = 0; c < 32; c++)
        f.u8(64 + c, c < 4 ? c : 255);
    f.u8(96, 0);
    // Pattern pointer at 97, the pattern on the next paragraph: its packed
    // length, then 64 rows that end at once.
    f.le16(97, 7);
    f.le16(112, 66);
    f.raw(114, Bytes(64, 0));
    return f.bytes;
}

// The BPM an XM file stores.
int bpmOf(const Bytes& xm)
{
    return xm.size() < 80 ? -1 : xm[78] | xm[79] << 8;
}

// The module type and order-list length a reader finds in a file; -1 when
// none reads it.
int typeOf(const std::string& file)
{
    XModule m;
    return m.loadModule(file.c_str(), false) == 0 ? static_cast<int>(m.type) : -1;
}

int ordersOf(const std::string& file)
{
    XModule m;
    return m.loadModule(file.c_str(), false) == 0 ? static_cast<int>(m.header.ordnum) : -1;
}

int typeFor(ModuleEditor::ModSaveTypes type)
{
    return type == ModuleEditor::ModSaveTypeMOD ? XModule::ModuleTypeMOD : XModule::ModuleTypeXM;
}

// The bytes of a song another program wrote: of another size than the
// fixtures' 4-channel songs.
Bytes otherProgramsSong(const std::string& scratch)
{
    writeSong(scratch, ModuleEditor::ModSaveTypeXM, "Other program's", 6);
    const Bytes bytes = fileBytes(scratch);
    std::remove(scratch.c_str());
    return bytes;
}

// Another program rewrites the file in place, as fopen("wb") does: the same
// device, inode and name, other bytes.
void rewriteInPlace(const std::string& file, const Bytes& bytes)
{
    struct stat before, after;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    ASSERT_TRUE(putFile(file, bytes));
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino) << "rewritten in place";
}

// The same with a title of the same length, a second after the file's time:
// only the time tells.
void retitleInPlace(const std::string& file)
{
    struct stat before;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    Bytes bytes = fileBytes(file);
    ASSERT_GT(bytes.size(), 26u);
    bytes[17] ^= 0x20;
    rewriteInPlace(file, bytes);
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    times[1].tv_sec += 1;
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    struct stat after;
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
}

// A packed copy of a file write(path) makes, by gzip or zip: the archive's
// member has the name given.
void pack(const std::string& dir, const std::string& tool, const std::string& member,
          const std::function<void(const std::string&)>& write, const std::string& archive)
{
    const std::string scratch = dir + "/.pack";
    ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
    write(scratch + "/" + member);
    const std::string command =
        tool == "zip" ? "cd '" + scratch + "' && zip -q '" + dir + "/" + archive + "' '" + member + "'"
                      : "gzip -n -c '" + scratch + "/" + member + "' > '" + dir + "/" + archive + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_EQ(std::system(("rm -rf '" + scratch + "'").c_str()), 0);
}

// The same for a song of the fixtures.
void pack(const std::string& dir, const std::string& tool, const std::string& member, ModuleEditor::ModSaveTypes type,
          const std::string& archive)
{
    pack(dir, tool, member, [type](const std::string& file) { writeSong(file, type, "Packed song"); }, archive);
}

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// The corpus MODs, listed before any rig's private HOME hides the corpus's
// cache.
const std::vector<std::string>& corpusMODs()
{
    static const std::vector<std::string> files = corpusFiles("mod");
    return files;
}

class TrackerSaving : public TrackerInTree
{
protected:
    static void SetUpTestSuite() { corpusMODs(); }

    std::string title() const { return rig->device.lastTitle.getStrBuffer(); }

    void key(kw_uint16 keyCode, kw_uint32 modifiers)
    {
        setKeyModifier(static_cast<KeyModifiers>(modifiers));
        rig->input.key(keyCode, 0, 0);
        clearKeyModifier(static_cast<KeyModifiers>(modifiers));
    }
    void ctrlS() { key('S', ModCtrl); }
    void ctrlShiftS() { key('S', ModCtrl | ModShift); }

    // A new start over an empty folder.
    void startAfresh()
    {
        rig.reset();
        for (const std::string& name : namesIn(root))
            ASSERT_EQ(std::system(("rm -rf '" + path(name) + "'").c_str()), 0) << name;
        rig.reset(new TrackerRig());
    }

    // Ctrl+O and the file chosen in the panel.
    void open(PanelScript& panels, const std::string& name)
    {
        panels.choose(root, name);
        key('O', ModCtrl);
        ASSERT_EQ(panels.pending(), 0u) << name;
    }

    // A button on the lower area's Song page.
    void clickOnSongPage(kw_int32 id)
    {
        KwControl* button = rig->control(id);
        if (button == nullptr || !button->isVisible())
            rig->click(rig->control(ButtonPageSong));
        button = rig->control(id);
        ASSERT_TRUE(button != nullptr && button->isVisible()) << id;
        rig->click(button);
    }
    // The BPM's "+".
    void raiseBPM() { clickOnSongPage(ButtonBPMPlus); }

    // The song length's "+" of the order list on the Song page.
    void raiseSongLength()
    {
        KwControl* plus = rig->control(ButtonSongLengthPlus);
        if (plus == nullptr || !plus->isVisible())
            rig->click(rig->control(ButtonPageSong));
        plus = rig->control(ButtonSongLengthPlus);
        ASSERT_TRUE(plus != nullptr && plus->isVisible());
        rig->click(plus);
    }

    std::string boxLine() { return rig->boxLine(); }

    void answerBox(kw_int32 button)
    {
        KwControl* modal = rig->screen.getModalControl();
        ASSERT_NE(modal, nullptr);
        rig->click(static_cast<KwContainer*>(modal)->getControlByID(button));
    }

    // Types into the file panel's name field as the user does: a click into
    // it, the proposed name deleted, the text, Return.
    static void typeIntoPanel(TrackerRig& rig, KwDialogBase& dialog, const std::string& text)
    {
        retype(rig, static_cast<DialogFileSelector&>(dialog).getNameField(), text);
    }
    // The same into any name field.
    static void retype(TrackerRig& rig, KwListBox* field, const std::string& text)
    {
        rig.click(field);
        ASSERT_TRUE(field->isEditing());
        rig.input.key(VK_END, 0, 0);
        for (kw_uint32 n = field->getItem(0)->length(); n > 0; n--)
            rig.input.key(VK_BACK, 0, 0);
        typeText(rig.input, text);
        rig.input.key(VK_RETURN, 0, 0);
    }
};

// --- Ctrl+S onto a name the program chose -----------------------------------------

// The song came from another file than the one its name names, or its own
// file was replaced since: Ctrl+S asks, No leaves that file as it is, Yes
// writes, and from then on the file is the song's own. Where no file has
// the name yet, or it is the song's own file, Ctrl+S writes unasked.
TEST_F(TrackerSaving, CtrlSAsksBeforeReplacingAFileTheSongDidNotComeFrom)
{
    struct Case
    {
        const char* what;
        const char* opened;
        const char* target;
        std::function<void()> before; // the files before the load
        std::function<void()> after;  // what happens to them after it
        bool asks;
    };
    const Case cases[] = {
        {"a converted song beside an unrelated XM", "tune.s3m", "tune.xm",
         [this] {
             ASSERT_TRUE(putFile(path("tune.s3m"), s3mSong("tune s3m")));
             writeSong(path("tune.xm"), ModuleEditor::ModSaveTypeXM, "Unrelated tune");
         },
         nullptr, true},
        {"a zipped song beside an unrelated XM", "suds.zip", "suds.xm",
         [this] {
             makeDir("pack");
             writeSong(path("pack/suds.xm"), ModuleEditor::ModSaveTypeXM, "Zipped suds");
             ASSERT_EQ(std::system(("cd '" + path("pack") + "' && zip -q ../suds.zip suds.xm").c_str()), 0);
             writeSong(path("suds.xm"), ModuleEditor::ModSaveTypeXM, "Unrelated suds", 6);
         },
         nullptr, true},
        {"the song's own file replaced since the load", "own.xm", "own.xm",
         [this] { writeSong(path("own.xm"), ModuleEditor::ModSaveTypeXM, "Own song"); },
         [this] {
             writeSong(path("new.xm"), ModuleEditor::ModSaveTypeXM, "Took its place", 6);
             ASSERT_EQ(std::rename(path("new.xm").c_str(), path("own.xm").c_str()), 0);
         },
         true},
        {"a gzipped song beside an unrelated XM", "tune.xm.gz", "tune.xm",
         [this] {
             pack(root, "gzip", "tune.xm", ModuleEditor::ModSaveTypeXM, "tune.xm.gz");
             writeSong(path("tune.xm"), ModuleEditor::ModSaveTypeXM, "Unrelated tune", 6);
         },
         nullptr, true},
        {"the song's own file rewritten in place since the load", "own.xm", "own.xm",
         [this] { writeSong(path("own.xm"), ModuleEditor::ModSaveTypeXM, "Own song"); },
         [this] { rewriteInPlace(path("own.xm"), otherProgramsSong(path("scratch.xm"))); }, true},
        {"the song's own file given another title of its length in place a second later", "own.xm", "own.xm",
         [this] { writeSong(path("own.xm"), ModuleEditor::ModSaveTypeXM, "Own song"); },
         [this] { retitleInPlace(path("own.xm")); }, true},
        {"the song's own file deleted and made again", "own.xm", "own.xm",
         [this] { writeSong(path("own.xm"), ModuleEditor::ModSaveTypeXM, "Own song"); },
         [this] {
             const Bytes other = otherProgramsSong(path("scratch.xm"));
             ASSERT_EQ(std::remove(path("own.xm").c_str()), 0);
             ASSERT_TRUE(putFile(path("own.xm"), other));
         },
         true},
        {"the song's own file rewritten in place since the last Ctrl+S", "own.xm", "own.xm",
         [this] { writeSong(path("own.xm"), ModuleEditor::ModSaveTypeXM, "Own song"); },
         [this] {
             ctrlS();
             ASSERT_EQ(boxLine(), "");
             rewriteInPlace(path("own.xm"), otherProgramsSong(path("scratch.xm")));
         },
         true},
        {"a converted song no other file has the name of", "lone.s3m", "lone.xm",
         [this] { ASSERT_TRUE(putFile(path("lone.s3m"), s3mSong("lone s3m"))); }, nullptr, false},
        {"the song's own file", "mine.xm", "mine.xm",
         [this] { writeSong(path("mine.xm"), ModuleEditor::ModSaveTypeXM, "Mine"); }, nullptr, false},
    };
    // Each case on its own: one that fails does not hide the next.
    const auto walk = [&](const Case& c) {
        SCOPED_TRACE(c.what);
        const std::string opened = c.opened;
        const char* tool = opened.find(".zip") != std::string::npos  ? "zip"
                           : opened.find(".gz") != std::string::npos ? "gzip"
                                                                      : nullptr;
        if (tool != nullptr && !haveProgram(tool)) {
            std::printf("%s missing: %s not checked\n", tool, c.what);
            return;
        }
        startAfresh();
        c.before();
        PanelScript panels;
        open(panels, c.opened);
        ASSERT_EQ(title(), std::string("ZarvoTracker - ") + c.target);
        if (c.after)
            c.after();
        const Bytes unrelated = fileBytes(path(c.target));
        raiseBPM();
        ASSERT_EQ(title(), std::string("ZarvoTracker - ") + c.target + " (modified)");

        ctrlS();
        if (!c.asks) {
            EXPECT_EQ(boxLine(), "");
            EXPECT_EQ(bpmOf(fileBytes(path(c.target))), 126);
            EXPECT_FALSE(doc().hasChanged());
            EXPECT_EQ(panels.unexpected, 0);
            return;
        }
        ASSERT_EQ(boxLine(), "Overwrite existing file?");
        answerBox(MessageBoxButtonNo);
        EXPECT_EQ(rig->screen.getModalControl(), nullptr);
        EXPECT_EQ(fileBytes(path(c.target)), unrelated) << "No keeps it";
        EXPECT_TRUE(doc().hasChanged());
        EXPECT_EQ(title(), std::string("ZarvoTracker - ") + c.target + " (modified)");

        ctrlS();
        ASSERT_EQ(boxLine(), "Overwrite existing file?");
        answerBox(MessageBoxButtonYes);
        EXPECT_EQ(rig->screen.getModalControl(), nullptr);
        EXPECT_EQ(bpmOf(fileBytes(path(c.target))), 126);
        EXPECT_EQ(title(), std::string("ZarvoTracker - ") + c.target);

        // Now the song's own file: written unasked.
        raiseBPM();
        ctrlS();
        EXPECT_EQ(boxLine(), "");
        EXPECT_EQ(bpmOf(fileBytes(path(c.target))), 127);
        EXPECT_FALSE(doc().hasChanged());
        EXPECT_EQ(panels.unexpected, 0);
    };
    for (const auto& c : cases)
        walk(c);
}

// A packed MOD the name of which is another file's: the MOD warning first,
// and its "Yes" still asks before that file is replaced.
TEST_F(TrackerSaving, TheMODWarningsYesStillAsksBeforeAnotherFile)
{
    if (!haveProgram("gzip"))
        GTEST_SKIP() << "gzip missing";
    pack(root, "gzip", "old.mod", ModuleEditor::ModSaveTypeMOD, "old.mod.gz");
    writeSong(path("old.mod"), ModuleEditor::ModSaveTypeMOD, "Unrelated");
    const Bytes unrelated = fileBytes(path("old.mod"));
    PanelScript panels;
    open(panels, "old.mod.gz");
    ASSERT_EQ(title(), "ZarvoTracker - old.mod");
    while (doc().getModule()->header.insnum < 40)
        ASSERT_EQ(doc().allocateInstrument(), 0);
    // Named, the fortieth is in use: more instruments than a MOD holds.
    doc().setInstrumentName(39, "Fortieth", 22);
    raiseBPM();

    for (kw_int32 answer : {MessageBoxButtonNo, MessageBoxButtonYes}) {
        SCOPED_TRACE(answer);
        ctrlS();
        KwControl* warning = rig->screen.getModalControl();
        ASSERT_NE(warning, nullptr);
        ASSERT_EQ(warning->getID(), 30008);
        answerBox(KwDialogBase::ButtonOkay);
        ASSERT_EQ(boxLine(), "Overwrite existing file?");
        answerBox(answer);
        EXPECT_EQ(rig->screen.getModalControl(), nullptr);
        if (answer == MessageBoxButtonNo) {
            EXPECT_EQ(fileBytes(path("old.mod")), unrelated);
            EXPECT_TRUE(doc().hasChanged());
        }
    }
    EXPECT_NE(fileBytes(path("old.mod")), unrelated) << "written after the second Yes";
    EXPECT_FALSE(doc().hasChanged());
    EXPECT_EQ(panels.unexpected, 0);
}

// --- The song's own file, whatever the case of its extension -----------------------

// SONG.XM is an XM and X.MOD a MOD: the song is named as its file, Ctrl+S
// writes back into it, Save As proposes it and asks before it replaces it,
// and no second file is made beside it that differs in the case of its
// extension alone.
TEST_F(TrackerSaving, CtrlSWritesBackToTheSongsOwnFileWhateverTheCaseOfItsExtension)
{
    struct Row
    {
        const char* file;
        ModuleEditor::ModSaveTypes type;
    };
    const Row cases[] = {{"SONG.XM", ModuleEditor::ModSaveTypeXM},
                         {"X.MOD", ModuleEditor::ModSaveTypeMOD},
                         {"Mixed.Xm", ModuleEditor::ModSaveTypeXM}};
    // Each case on its own: one that fails does not hide the next.
    const auto walk = [&](const Row& c) {
        SCOPED_TRACE(c.file);
        startAfresh();
        writeSong(path(c.file), c.type, "Own song");
        const std::string named = std::string("ZarvoTracker - ") + c.file;
        PanelScript panels;
        open(panels, c.file);
        ASSERT_EQ(title(), named);
        raiseSongLength();
        ctrlS();
        EXPECT_EQ(boxLine(), "");
        EXPECT_EQ(ordersOf(path(c.file)), 3);
        EXPECT_EQ(typeOf(path(c.file)), typeFor(c.type));
        EXPECT_EQ(title(), named);
        EXPECT_EQ(namesIn(root), std::vector<std::string>{c.file});

        raiseSongLength();
        panels.accept();
        ctrlShiftS();
        ASSERT_EQ(panels.pending(), 0u);
        EXPECT_EQ(panels.seen.back().proposedName, c.file);
        EXPECT_TRUE(panels.seen.back().askedToOverwrite);
        EXPECT_EQ(ordersOf(path(c.file)), 4);
        EXPECT_EQ(title(), named);
        EXPECT_EQ(namesIn(root), std::vector<std::string>{c.file});
        EXPECT_EQ(panels.unexpected, 0);
    };
    for (const auto& c : cases)
        walk(c);
}

// --- Packed songs ----------------------------------------------------------------------

// A packed song is named as the song it holds (tune.xm.gz holds tune.xm), or
// by the format's extension in place of the archive's: Ctrl+S writes that
// file beside the archive, which stays as it was.
TEST_F(TrackerSaving, APackedSongIsNamedAsTheSongItHolds)
{
    struct Row
    {
        const char* archive;
        const char* tool;
        const char* member;
        ModuleEditor::ModSaveTypes type;
        const char* name;
    };
    const Row cases[] = {
        {"tune.xm.gz", "gzip", "tune.xm", ModuleEditor::ModSaveTypeXM, "tune.xm"},
        {"t.xm.zip", "zip", "t.xm", ModuleEditor::ModSaveTypeXM, "t.xm"},
        {"Beat.MOD.gz", "gzip", "Beat.MOD", ModuleEditor::ModSaveTypeMOD, "Beat.MOD"},
        {"song.gz", "gzip", "inner.xm", ModuleEditor::ModSaveTypeXM, "song.xm"},
    };
    // Each case on its own: one that fails does not hide the next.
    const auto walk = [&](const Row& c) {
        SCOPED_TRACE(c.archive);
        if (!haveProgram(c.tool)) {
            std::printf("%s missing: %s not checked\n", c.tool, c.archive);
            return;
        }
        startAfresh();
        pack(root, c.tool, c.member, c.type, c.archive);
        const Bytes archive = fileBytes(path(c.archive));
        const std::string named = std::string("ZarvoTracker - ") + c.name;
        PanelScript panels;
        open(panels, c.archive);
        ASSERT_EQ(title(), named);
        raiseSongLength();
        ctrlS();
        EXPECT_EQ(boxLine(), "");
        EXPECT_EQ(ordersOf(path(c.name)), 3);
        EXPECT_EQ(typeOf(path(c.name)), typeFor(c.type));
        EXPECT_EQ(fileBytes(path(c.archive)), archive);
        EXPECT_EQ(title(), named);
        EXPECT_EQ(sorted(namesIn(root)), sorted({c.archive, c.name}));
        EXPECT_EQ(panels.unexpected, 0);
    };
    for (const auto& c : cases)
        walk(c);
}

// --- Save As with a name typed without the format's extension ------------------------

// The file written carries the format's extension, appended to the name as
// typed unless it ends in it in any case, and the question whether to
// overwrite asks about that file. The title, the Load panel's list, a
// reload and the next Ctrl+S all name it, and nothing is written under the
// name as typed.
TEST_F(TrackerSaving, SaveAsGivesTheFileItsFormatsExtension)
{
    struct Row
    {
        const char* what;
        const char* mod; // a MOD opened first, saved as MOD
        const char* typed;
        const char* written;
        bool exists;     // an unrelated file has the final name
    };
    const Row cases[] = {
        {"no extension", nullptr, "other", "other.xm", false},
        {"another extension", nullptr, "tune.txt", "tune.txt.xm", false},
        {"the XM's typed into the MOD save", "m.mod", "new.xm", "new.xm.mod", false},
        {"the format's in capitals", nullptr, "LOUD.XM", "LOUD.XM", false},
        {"no extension, an unrelated file under the final name", nullptr, "kept", "kept.xm", true},
    };
    // Each case on its own: one that fails does not hide the next.
    const auto walk = [&](const Row& c) {
        SCOPED_TRACE(c.what);
        startAfresh();
        PanelScript panels;
        const ModuleEditor::ModSaveTypes type = c.mod ? ModuleEditor::ModSaveTypeMOD : ModuleEditor::ModSaveTypeXM;
        if (c.mod) {
            writeSong(path(c.mod), type, "MOD source");
            open(panels, c.mod);
        }
        if (c.exists)
            writeSong(path(c.written), ModuleEditor::ModSaveTypeXM, "Unrelated", 6);
        raiseSongLength();
        const int orders = doc().getModule()->header.ordnum;
        panels.onShown = [&](KwScreen&, KwDialogBase& dialog) { typeIntoPanel(*rig, dialog, c.typed); };
        panels.acceptIn(root);
        ctrlShiftS();
        ASSERT_EQ(panels.pending(), 0u);
        EXPECT_EQ(panels.seen.back().answeredName, c.written);
        EXPECT_EQ(panels.seen.back().askedToOverwrite, c.exists);
        EXPECT_EQ(typeOf(path(c.written)), typeFor(type));
        EXPECT_EQ(ordersOf(path(c.written)), orders);
        EXPECT_EQ(title(), std::string("ZarvoTracker - ") + c.written);
        if (std::string(c.typed) != c.written) {
            EXPECT_FALSE(pathExists(path(c.typed)));
        }

        panels.onShown = nullptr;
        open(panels, c.written);
        EXPECT_NE(std::find(panels.seen.back().files.begin(), panels.seen.back().files.end(), c.written),
                  panels.seen.back().files.end())
            << "the Load panel lists it";
        EXPECT_EQ(title(), std::string("ZarvoTracker - ") + c.written);
        raiseSongLength();
        ctrlS();
        EXPECT_EQ(boxLine(), "") << "the song's own file";
        EXPECT_EQ(ordersOf(path(c.written)), orders + 1);
        std::vector<std::string> names{c.written};
        if (c.mod)
            names.push_back(c.mod);
        EXPECT_EQ(sorted(namesIn(root)), sorted(names));
        EXPECT_EQ(panels.unexpected, 0);
    };
    for (const auto& c : cases)
        walk(c);
}

// Every other save through a panel: the instrument, the sample as WAV and as
// IFF, the pattern, the track, the recorder's render, and the song saved
// from the save-changes question. A name typed without the format's
// extension gets it; nothing is written under the name as typed.
TEST_F(TrackerSaving, EverySavePanelGivesTheFileItsFormatsExtension)
{
    typedef std::function<KwControl*()> Find;
    const auto diskMenu = [&] { t().eventKeyDownBinding_InvokeSectionDiskMenu(); };
    const auto inDiskMenu = [&](kw_int32 id) {
        return [&, id] { return rig->control(SectionDiskMenu::ContainerDiskMenu, id); };
    };
    struct Row
    {
        const char* what;
        std::function<void()> show;
        Find button;
        const char* written;
    };
    const Row rows[] = {
        {"the instruments section's Save",
         [&] {
             rig->click(rig->control(ButtonPageMain));
             rig->click(rig->control(ButtonInstrumentEditor));
         },
         [&] { return rig->control(SectionInstruments::ContainerFiles, SectionInstruments::ButtonSave); }, "plain.xi"},
        {"the samples section's Save",
         [&] {
             rig->click(rig->control(ButtonPageMain));
             rig->click(rig->control(ButtonSampleEditor));
         },
         [&] { return t().sectionSamples->getSectionContainer()->getControlByID(SectionSamples::ButtonSave); },
         "plain.wav"},
        {"the disk menu's sample Save As with .iff chosen",
         [&] {
             diskMenu();
             KwControl* group = rig->control(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::RadioSampleFormat);
             const KwPoint at = group->getLocation();
             rig->input.leftDown(at.x + 4, at.y + group->getSize().height - 4);
             rig->input.leftUp(at.x + 4, at.y + group->getSize().height - 4);
         },
         inDiskMenu(SectionDiskMenu::ButtonSaveSample), "plain.iff"},
        {"the disk menu's pattern Save As", diskMenu, inDiskMenu(SectionDiskMenu::ButtonSavePattern), "plain.xp"},
        {"the disk menu's track Save As", diskMenu, inDiskMenu(SectionDiskMenu::ButtonSaveTrack), "plain.xt"},
        {"the recorder's As...", [&] { t().eventKeyDownBinding_InvokeSectionHDRecorder(); },
         [&] { return rig->control(SectionHDRecorder::ContainerHDRecorder, SectionHDRecorder::ButtonRecordAs); },
         "plain.wav"},
        {"the save-changes question's Yes before a load", [&] { rig->click(rig->control(ButtonPageMain)); },
         [&] { return rig->control(ButtonLoad); }, "plain.xm"},
    };
    const auto walk = [&](const Row& row) {
        SCOPED_TRACE(row.what);
        startAfresh();
        writeWav(path("voice.wav"), 1, 300);
        ASSERT_TRUE(t().loadTypeFromFile(FileTypeSampleAllSamples, path("voice.wav").c_str()));
        raiseBPM();
        row.show();
        KwControl* button = row.button();
        ASSERT_TRUE(button != nullptr && button->isVisible());
        PanelScript panels;
        panels.onShown = [&](KwScreen&, KwDialogBase& dialog) {
            const PanelScript::Seen& seen = panels.seen.back();
            if (seen.fileDialog && seen.caption.compare(0, 4, "Open") != 0)
                typeIntoPanel(*rig, dialog, "plain");
        };
        if (std::string(row.written) == "plain.xm")
            panels.press(KwDialogBase::ButtonOkay).acceptIn(root).press(KwDialogBase::ButtonCancel);
        else
            panels.acceptIn(root);
        rig->click(button);
        EXPECT_EQ(panels.pending(), 0u);
        EXPECT_EQ(panels.unexpected, 0);
        EXPECT_GT(fileBytes(path(row.written)).size(), 0u);
        EXPECT_FALSE(pathExists(path("plain")));
        rig->screen.setModalControl(nullptr, false);
    };
    for (const Row& row : rows)
        walk(row);
}

// The user at every save panel, typing a name of odd shape: trailing dots
// and blanks go before the format's extension is added; a name that leaves
// nothing before the extension but dots and blanks, or that would begin
// with a dot (a file no list shows), is refused with a message. Return
// closes the message, the panel is back with the name as typed, and
// Escape cancels: nothing is written, hidden files included.
class OddNameAtThePanel
{
public:
    OddNameAtThePanel(TrackerRig& r, const std::string& folder) : rig(r), root(folder)
    {
        KwSetModalLoopStep(step, this);
    }
    ~OddNameAtThePanel() { KwSetModalLoopStep(nullptr, nullptr); }

    OddNameAtThePanel(const OddNameAtThePanel&) = delete;
    OddNameAtThePanel& operator=(const OddNameAtThePanel&) = delete;

    std::string typed;
    // What the last save panel did with the name.
    bool panelSeen = false;
    std::string refusal; // the message's text; empty when none came
    std::string nameAfterRefusal;
    bool backAfterRefusal = false;

private:
    static bool step(KwScreen*, KwDialogBase* dialog, void* context)
    {
        return static_cast<OddNameAtThePanel*>(context)->answer(*dialog);
    }

    bool answer(KwDialogBase& dialog)
    {
        KwMessageBoxContainer* box = dialog.getMessageBoxContainer();
        if (box->getControlByID(DialogFileSelector::ListFiles) == nullptr) {
            // "Save current changes?": Yes.
            rig.input.key(VK_RETURN, 0, 0);
            return true;
        }
        DialogFileSelector& panel = static_cast<DialogFileSelector&>(dialog);
        const std::string caption = static_cast<KwStaticText*>(box->getControlByID(1))->getText().getStrBuffer();
        if (caption.compare(0, 4, "Open") == 0 || panelSeen) {
            // The load the saved changes let go on.
            rig.input.key(VK_ESCAPE, 0, 0);
            return true;
        }
        panelSeen = true;
        if (panel.getFileList()->getCurrentPathAsString() != KwString((root + "/").c_str()))
            panel.gotoPath((root + "/").c_str());
        KwListBox* field = panel.getNameField();
        rig.click(field);
        rig.input.key(VK_END, 0, 0);
        for (kw_uint32 n = field->getItem(0)->length(); n > 0; n--)
            rig.input.key(VK_BACK, 0, 0);
        typeText(rig.input, typed);
        rig.input.key(VK_RETURN, 0, 0); // ends the edit
        rig.input.key(VK_RETURN, 0, 0); // saves
        KwDialogBase* message = panel.getRefusedNameMessage();
        if (!message->isShown())
            return true;
        KwMessageBoxContainer* shown = message->getMessageBoxContainer();
        for (kw_int32 id = 1; shown->getControlByID(id) != nullptr; id++)
            refusal += static_cast<KwStaticText*>(shown->getControlByID(id))->getText().getStrBuffer();
        rig.input.key(VK_RETURN, 0, 0);
        backAfterRefusal = panel.isShown();
        nameAfterRefusal = field->getItem(0)->getStrBuffer();
        rig.input.key(VK_ESCAPE, 0, 0);
        return true;
    }

    TrackerRig& rig;
    std::string root;
};

// Every save panel: the song as XM (Save As) and as MOD, the instrument,
// the sample as WAV and as IFF, the pattern, the track, the recorder's
// render, the song saved from the save-changes question, the colours.
TEST_F(TrackerSaving, TypedNamesOfOddShapesInEverySavePanel)
{
    const auto diskMenuButton = [&](kw_int32 id) {
        return [&, id] { rig->click(rig->control(SectionDiskMenu::ContainerDiskMenu, id)); };
    };
    // The item of a format group, by its place from the top.
    const auto chooseFormat = [&](kw_int32 groupId, kw_int32 item) {
        return [&, groupId, item] {
            t().eventKeyDownBinding_InvokeSectionDiskMenu();
            KwControl* group = rig->control(SectionDiskMenu::ContainerDiskMenu, groupId);
            const KwPoint at = group->getLocation();
            rig->input.leftDown(at.x + 4, at.y + 4 + 14 * item);
            rig->input.leftUp(at.x + 4, at.y + 4 + 14 * item);
        };
    };
    const auto section = [&](kw_int32 editor) {
        return [&, editor] {
            rig->click(rig->control(ButtonPageMain));
            rig->click(rig->control(editor));
        };
    };
    struct Row
    {
        const char* what;
        const char* extension;
        std::function<void()> setUp;   // once
        std::function<void()> save;    // for every name
        bool tellsWritten;             // a box says what was written
    };
    const Row rows[] = {
        {"Save As", ".xm", [] {}, [&] { ctrlShiftS(); }, false},
        {"the disk menu's song Save As with .mod chosen", ".mod", chooseFormat(SectionDiskMenu::RadioSongFormat, 1),
         diskMenuButton(SectionDiskMenu::ButtonSaveSong), false},
        {"the instruments section's Save", ".xi", section(ButtonInstrumentEditor),
         [&] { rig->click(rig->control(SectionInstruments::ContainerFiles, SectionInstruments::ButtonSave)); },
         false},
        {"the samples section's Save", ".wav", section(ButtonSampleEditor),
         [&] { rig->click(t().sectionSamples->getSectionContainer()->getControlByID(SectionSamples::ButtonSave)); },
         false},
        {"the disk menu's sample Save As with .iff chosen", ".iff",
         chooseFormat(SectionDiskMenu::RadioSampleFormat, 1), diskMenuButton(SectionDiskMenu::ButtonSaveSample), false},
        {"the disk menu's pattern Save As", ".xp", [&] { t().eventKeyDownBinding_InvokeSectionDiskMenu(); },
         diskMenuButton(SectionDiskMenu::ButtonSavePattern), false},
        {"the disk menu's track Save As", ".xt", [&] { t().eventKeyDownBinding_InvokeSectionDiskMenu(); },
         diskMenuButton(SectionDiskMenu::ButtonSaveTrack), false},
        {"the recorder's As...", ".wav", [&] { t().eventKeyDownBinding_InvokeSectionHDRecorder(); },
         [&] { rig->click(rig->control(SectionHDRecorder::ContainerHDRecorder, SectionHDRecorder::ButtonRecordAs)); },
         true},
        {"the save-changes question's Yes before a load", ".xm", [&] { rig->click(rig->control(ButtonPageMain)); },
         [&] {
             raiseBPM();
             rig->click(rig->control(ButtonPageMain));
             rig->click(rig->control(ButtonLoad));
         },
         false},
        {"the colours' export", ".zct",
         [&] {
             key('C', ModCtrl | ModAlt);
             rig->click(t().sectionSettings->getSectionContainer()->getControlByID(SectionSettings::ButtonCategoryLayout));
         },
         [&] { rig->click(t().sectionSettings->getSectionContainer()->getControlByID(SectionSettings::ButtonExport)); },
         false},
    };
    const auto walk = [&](const Row& row) {
        SCOPED_TRACE(row.what);
        startAfresh();
        writeWav(path("voice.wav"), 1, 300);
        ASSERT_TRUE(t().loadTypeFromFile(FileTypeSampleAllSamples, path("voice.wav").c_str()));
        row.setUp();
        std::string upper = row.extension;
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const std::string e = row.extension;
        const struct
        {
            std::string typed;
            std::string written; // empty: refused
        } names[] = {
            {"song.", "song" + e}, {"tune" + e + " ", "tune" + e}, {"two. .", "two" + e}, {e, ""},
            {".", ""},             {"  ", ""},                     {"...", ""},          {upper + " ", ""},
            {".song" + e, ""}, // hidden: only its leading dot refuses it
        };
        for (const auto& name : names) {
            SCOPED_TRACE("\"" + name.typed + "\"");
            OddNameAtThePanel user(*rig, root);
            user.typed = name.typed;
            row.save();
            // A MOD or IFF warning first: its Yes goes on to the panel.
            for (int warnings = 0; warnings < 2 && rig->screen.getModalControl() != nullptr && !user.panelSeen;
                 warnings++)
                answerBox(KwDialogBase::ButtonOkay);
            ASSERT_TRUE(user.panelSeen);
            if (row.tellsWritten && !name.written.empty())
                answerBox(KwDialogBase::ButtonOkay);
            EXPECT_EQ(rig->screen.getModalControl(), nullptr);
            std::vector<std::string> written = namesIn(root);
            written.erase(std::remove(written.begin(), written.end(), "voice.wav"), written.end());
            if (!name.written.empty()) {
                EXPECT_EQ(user.refusal, "");
                EXPECT_EQ(written, std::vector<std::string>{name.written});
                EXPECT_GT(fileBytes(path(name.written)).size(), 0u);
                std::remove(path(name.written).c_str());
            } else {
                EXPECT_EQ(user.refusal, "Not saved: the name is blank or begins with a dot.");
                EXPECT_TRUE(user.backAfterRefusal);
                EXPECT_EQ(user.nameAfterRefusal, name.typed);
                EXPECT_TRUE(written.empty()) << written.front();
            }
        }
    };
    for (const Row& row : rows)
        walk(row);
}

// The sample loaded from KICK.WAV, the instrument named LEAD.XI: their save
// panels propose those names as they are, and accepted they replace that
// file (asked about) instead of making a KICK.wav beside it.
TEST_F(TrackerSaving, AProposedNameKeepsTheCaseOfItsFormatsExtension)
{
    struct Row
    {
        const char* file;
        FileTypes load;
        kw_int32 editor;
        kw_int32 container;
        kw_int32 save;
    };
    const Row rows[] = {
        {"KICK.WAV", FileTypeSampleAllSamples, ButtonSampleEditor, SectionSamples::ContainerFiles,
         SectionSamples::ButtonSave},
        {"LEAD.XI", FileTypeInstrumentAllInstruments, ButtonInstrumentEditor, SectionInstruments::ContainerFiles,
         SectionInstruments::ButtonSave},
    };
    const auto walk = [&](const Row& row) {
        SCOPED_TRACE(row.file);
        startAfresh();
        if (row.load == FileTypeSampleAllSamples)
            writeWav(path(row.file), 1, 300);
        else
            writeInstrument(path(row.file), path("scratch.wav"), row.file);
        std::remove(path("scratch.wav").c_str());
        ASSERT_TRUE(t().loadTypeFromFile(row.load, path(row.file).c_str()));
        rig->click(rig->control(ButtonPageMain));
        rig->click(rig->control(row.editor));
        KwControl* save = rig->control(row.container, row.save);
        ASSERT_TRUE(save != nullptr && save->isVisible());
        PanelScript panels;
        panels.acceptIn(root);
        rig->click(save);
        ASSERT_EQ(panels.pending(), 0u);
        EXPECT_EQ(panels.seen.back().proposedName, row.file);
        EXPECT_TRUE(panels.seen.back().askedToOverwrite);
        EXPECT_EQ(namesIn(root), std::vector<std::string>{row.file});
        EXPECT_EQ(panels.unexpected, 0);
    };
    for (const Row& row : rows)
        walk(row);
}

// A gzipped sample is named as the sample it holds: kick.wav.gz loads as
// kick.wav, mono or, through the channel chooser, stereo, and the samples
// section's Save proposes kick.wav, not kick.wav.wav, and writes it beside
// the archive.
TEST_F(TrackerSaving, APackedSampleIsNamedAsTheSampleItHolds)
{
    if (!haveProgram("gzip"))
        GTEST_SKIP() << "gzip missing";
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        startAfresh();
        t().settingsDatabase->store("AUTOMIXDOWNSAMPLES", 0u);
        pack(root, "gzip", "kick.wav", [channels](const std::string& file) { writeWav(file, channels, 300); },
             "kick.wav.gz");
        rig->click(rig->control(ButtonPageMain));
        rig->click(rig->control(ButtonSampleEditor));
        KwControl* load = rig->control(SectionSamples::ContainerFiles, SectionSamples::ButtonLoad);
        KwControl* save = rig->control(SectionSamples::ContainerFiles, SectionSamples::ButtonSave);
        ASSERT_TRUE(load != nullptr && load->isVisible() && save != nullptr && save->isVisible());
        PanelScript panels;
        panels.choose(root, "kick.wav.gz");
        rig->click(load);
        ASSERT_EQ(panels.pending(), 0u);
        if (channels == 2) {
            ASSERT_NE(t().dialog, nullptr);
            rig->click(t().dialog->getMessageBoxContainer()->getControlByID(KwDialogBase::ButtonOkay));
        }
        ASSERT_EQ(rig->screen.getModalControl(), nullptr);
        char name[32] = {0};
        doc().getSampleName(0, 0, name, sizeof name - 1);
        EXPECT_STREQ(name, "kick.wav");

        panels.acceptIn(root);
        rig->click(save);
        ASSERT_EQ(panels.pending(), 0u);
        EXPECT_EQ(panels.seen.back().proposedName, "kick.wav");
        EXPECT_FALSE(panels.seen.back().askedToOverwrite);
        EXPECT_EQ(fileBytes(path("kick.wav")).size(), wavBytes(1, 300).size());
        EXPECT_EQ(sorted(namesIn(root)), sorted({"kick.wav", "kick.wav.gz"}));
        EXPECT_EQ(panels.unexpected, 0);
    }
}

// --- Paths typed into the save panels ---------------------------------------------------

// A path from the root names that file wherever the panel stands; a relative
// one stays the panel's folder's. Save As and the recorder's "As..." alike.
TEST_F(TrackerSaving, APathTypedFromTheRootNamesThatFile)
{
    makeDir("panel");
    makeDir("panel/sub");
    makeDir("elsewhere");
    const struct
    {
        const char* what;
        std::string typed;
        std::string written;
    } cases[] = {
        {"absolute", path("elsewhere/song.xm"), path("elsewhere/song.xm")},
        {"relative", "sub/song.xm", path("panel/sub/song.xm")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig.reset(new TrackerRig());
        PanelScript panels;
        panels.onShown = [&](KwScreen&, KwDialogBase& dialog) { typeIntoPanel(*rig, dialog, c.typed); };
        panels.acceptIn(path("panel"));
        raiseBPM();
        ctrlShiftS();
        ASSERT_EQ(panels.pending(), 0u);
        EXPECT_EQ(boxLine(), "");
        EXPECT_EQ(bpmOf(fileBytes(c.written)), 126);
        EXPECT_EQ(std::string(doc().getModuleFileNameFull().getStrBuffer()), c.written);

        const std::string wav = c.written.substr(0, c.written.size() - 3) + ".wav";
        const std::string typedWav = c.typed.substr(0, c.typed.size() - 3) + ".wav";
        panels.onShown = [&](KwScreen&, KwDialogBase& dialog) { typeIntoPanel(*rig, dialog, typedWav); };
        panels.acceptIn(path("panel"));
        t().eventKeyDownBinding_InvokeSectionHDRecorder();
        rig->click(rig->control(SectionHDRecorder::ContainerHDRecorder, SectionHDRecorder::ButtonRecordAs));
        ASSERT_EQ(panels.pending(), 0u);
        EXPECT_NE(boxLine().find("successfully recorded"), std::string::npos) << boxLine();
        const Bytes recorded = fileBytes(wav);
        EXPECT_GT(recorded.size(), 44u);
        EXPECT_EQ(std::string(recorded.begin(), recorded.begin() + (recorded.size() < 4 ? 0 : 4)), "RIFF");
        rig->screen.setModalControl(nullptr, false);
        EXPECT_EQ(panels.unexpected, 0);
    }
    EXPECT_EQ(namesIn(path("panel")), std::vector<std::string>{"sub"}) << "nothing under the joined name";
}

// --- A double click on a save panel's Ok ---------------------------------------------------

// A double click on the samples section's save panel's Ok where the Ok lies
// over the section's Save button: both presses come while the panel's loop
// has not ended, the second on the Save button the hidden panel uncovered.
// No second save starts, the first one writes its file, and the next Save
// opens its panel again.
TEST_F(TrackerSaving, ADoubleClickOnTheSavePanelsOkStartsNoSecondSave)
{
    writeWav(path("voice.wav"), 1, 300);
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSampleAllSamples, path("voice.wav").c_str()));
    rig->click(rig->control(ButtonSampleEditor));
    KwControl* save = t().sectionSamples->getSectionContainer()->getControlByID(SectionSamples::ButtonSave);
    ASSERT_TRUE(save != nullptr && save->isVisible());

    PanelScript panels;
    KwPoint spot(-1, -1);
    panels.choose(root, "first.wav")
        .at([&](const KwControl& ok) {
            // A point of the Ok that is also the Save button's.
            const KwRect a = TrackerRig::rectOf(&ok), b = TrackerRig::rectOf(save);
            const KwRect both(std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2),
                              std::min(a.y2, b.y2));
            if (both.x1 < both.x2 && both.y1 < both.y2)
                spot = KwPoint((both.x1 + both.x2) / 2, (both.y1 + both.y2) / 2);
            return spot;
        })
        .then([&] {
            rig->input.leftDown(spot.x, spot.y);
            rig->input.leftUp(spot.x, spot.y);
        });
    rig->click(save);
    ASSERT_NE(spot.x, -1) << "the panel's Ok lies over the Save button";
    EXPECT_EQ(panels.seen.size(), 1u);
    EXPECT_EQ(panels.unexpected, 0);
    EXPECT_EQ(fileBytes(path("first.wav")).size(), wavBytes(1, 300).size());
    EXPECT_EQ(t().pendingSavePanel, nullptr);

    panels.choose(root, "second.wav");
    rig->click(save);
    EXPECT_EQ(panels.seen.size(), 2u);
    EXPECT_TRUE(pathExists(path("second.wav")));
    EXPECT_EQ(panels.unexpected, 0);
}

// A second click on the button that opened a save panel, or on another save
// or load button, while the panel's loop has not ended: every flow refuses
// to start, the panel that runs is answered once and writes once.
TEST_F(TrackerSaving, NoSaveStartsFromUnderARunningSavePanel)
{
    writeSong(path("song.xm"), ModuleEditor::ModSaveTypeXM, "Song");
    writeWav(path("voice.wav"), 1, 300);
    const Bytes song = fileBytes(path("song.xm"));

    typedef std::function<KwControl*()> Find;
    const struct
    {
        const char* what;
        std::function<void()> show;
        Find first;
        Find second;
        const char* written;
    } rows[] = {
        {"Save As, then Save", [&] { rig->click(rig->control(ButtonPageMain)); },
         [&] { return rig->control(ButtonSaveAs); },
         [&] { return rig->control(ButtonSave); }, "saved-as.xm"},
        {"the instruments section's Save",
         [&] {
             rig->click(rig->control(ButtonPageMain));
             rig->click(rig->control(ButtonInstrumentEditor));
         },
         [&] { return rig->control(SectionInstruments::ContainerFiles, SectionInstruments::ButtonSave); },
         [&] { return rig->control(SectionInstruments::ContainerFiles, SectionInstruments::ButtonSave); },
         "voice.xi"},
        {"the recorder's As...", [&] { t().eventKeyDownBinding_InvokeSectionHDRecorder(); },
         [&] { return rig->control(SectionHDRecorder::ContainerHDRecorder, SectionHDRecorder::ButtonRecordAs); },
         [&] { return rig->control(SectionHDRecorder::ContainerHDRecorder, SectionHDRecorder::ButtonRecordAs); },
         "song.wav"},
        {"the recorder's As..., then Record", [&] { t().eventKeyDownBinding_InvokeSectionHDRecorder(); },
         [&] { return rig->control(SectionHDRecorder::ContainerHDRecorder, SectionHDRecorder::ButtonRecordAs); },
         [&] { return rig->control(SectionHDRecorder::ContainerHDRecorder, SectionHDRecorder::ButtonRecord); },
         "song.wav"},
        {"Save As, then Load", [&] { rig->click(rig->control(ButtonPageMain)); },
         [&] { return rig->control(ButtonSaveAs); }, [&] { return rig->control(ButtonLoad); }, "saved-as.xm"},
        {"the disk menu's Save As", [&] { t().eventKeyDownBinding_InvokeSectionDiskMenu(); },
         [&] { return rig->control(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonSaveSong); },
         [&] { return rig->control(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonSaveSong); },
         "saved-as.xm"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        rig.reset(new TrackerRig());
        ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("song.xm").c_str()));
        ASSERT_TRUE(t().loadTypeFromFile(FileTypeSampleAllSamples, path("voice.wav").c_str()));
        raiseBPM();
        row.show();
        KwControl* first = row.first();
        KwControl* second = row.second();
        ASSERT_TRUE(first != nullptr && first->isVisible());
        ASSERT_TRUE(second != nullptr && second->isVisible());
        PanelScript panels;
        panels.choose(root, row.written).then([&] { rig->click(second); });
        rig->click(first);
        EXPECT_EQ(panels.seen.size(), 1u);
        EXPECT_EQ(panels.unexpected, 0);
        EXPECT_TRUE(pathExists(path(row.written)));
        EXPECT_EQ(fileBytes(path("song.xm")), song) << "no write to the stored path";
        EXPECT_EQ(t().pendingSavePanel, nullptr);

        // The recorder's message answered, the same button saves again.
        if (rig->screen.getModalControl() != nullptr)
            answerBox(MessageBoxButtonYes);
        std::remove(path(row.written).c_str());
        panels.choose(root, row.written);
        rig->click(first);
        EXPECT_EQ(panels.seen.size(), 2u);
        EXPECT_TRUE(pathExists(path(row.written)));
        EXPECT_EQ(panels.unexpected, 0);
        std::remove(path(row.written).c_str());
    }
}

// The same for the open panels: a second click on the Load button that
// opened one loads nothing more and asks nothing more.
TEST_F(TrackerSaving, NoLoadStartsFromUnderARunningOpenPanel)
{
    writeSong(path("song.xm"), ModuleEditor::ModSaveTypeXM, "Song");
    writeWav(path("voice.wav"), 1, 300);
    const struct
    {
        const char* what;
        std::function<void()> show;
        kw_int32 container;
        kw_int32 button;
        const char* chosen;
    } rows[] = {
        {"the main menu's Load", [&] { rig->click(rig->control(ButtonPageMain)); }, 0, ButtonLoad, "song.xm"},
        {"the samples section's Load",
         [&] {
             rig->click(rig->control(ButtonPageMain));
             rig->click(rig->control(ButtonSampleEditor));
         },
         SectionSamples::ContainerFiles, SectionSamples::ButtonLoad, "voice.wav"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        rig.reset(new TrackerRig());
        raiseBPM();
        row.show();
        KwControl* load = row.container != 0 ? rig->control(row.container, row.button) : rig->control(row.button);
        ASSERT_TRUE(load != nullptr && load->isVisible());
        PanelScript panels;
        if (row.button == ButtonLoad)
            panels.press(KwDialogBase::ButtonNo); // the change question
        panels.choose(root, row.chosen).then([&] { rig->click(load); });
        rig->click(load);
        EXPECT_EQ(panels.pending(), 0u);
        EXPECT_EQ(panels.unexpected, 0);
        EXPECT_EQ(panels.seen.size(), row.button == ButtonLoad ? 2u : 1u);
        EXPECT_EQ(rig->screen.getModalControl(), nullptr);
    }
}

// --- A MOD keeps the tempo set on the Song page -------------------------------------

// A corpus MOD copied into the tree, so that saving leaves the corpus alone;
// empty when the corpus cannot be had.
std::string corpusMOD(const std::string& root, const std::string& name)
{
    for (const std::string& file : corpusMODs())
        if (file.size() >= name.size() && file.compare(file.size() - name.size(), name.size(), name) == 0) {
            const std::string copy = root + "/" + name.substr(name.find("__") + 2);
            return putFile(copy, fileBytes(file)) ? copy : "";
        }
    return "";
}

// How long our player plays a file.
double secondsPlayed(const std::string& file)
{
    auto m = std::make_unique<XModule>();
    return m->loadModule(file.c_str()) == 0 ? zt_test::secondsPlayed(*m) : -1;
}

// How long openmpt123 plays a file, by its "Duration...: mm:ss.fff" line.
double openmptSeconds(const std::string& file)
{
    Bytes out;
    if (!runCapture("openmpt123 --info " + shellQuoted(file) + " 2>/dev/null", out))
        return -1;
    const std::string info(out.begin(), out.end());
    const size_t at = info.find("Duration");
    int minutes = 0;
    double seconds = 0;
    if (at == std::string::npos || std::sscanf(info.c_str() + info.find(':', at) + 1, " %d:%lf", &minutes, &seconds) != 2)
        return -1;
    return minutes * 60 + seconds;
}

// The lines of the modal box, trailing blanks cut.
std::vector<std::string> modalBoxLines(KwScreen& screen)
{
    std::vector<std::string> lines;
    KwControl* modal = screen.getModalControl();
    if (modal == nullptr || !modal->isContainer())
        return lines;
    KwContainer* box = static_cast<KwContainer*>(modal);
    for (kw_int32 i = 0; i < box->getControls().size(); i++) {
        KwControl* c = box->getControls().get(i);
        if (c->getID() < 1 || c->getID() >= 100)
            continue;
        std::string line = static_cast<KwStaticText*>(c)->getText().getStrBuffer();
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

// The effect and operand of a cell of the first pattern's first row.
std::pair<int, int> firstRowEffect(const Bytes& mod, int channel)
{
    const size_t at = 1084 + (size_t)channel * 4;
    return {mod[at + 2] & 0x0F, mod[at + 3]};
}

// The BPM raised from 125 to 126 on the Song page of a MOD whose first row has
// a free effect: Ctrl+S writes it as F7E there, unasked, and the file plays
// at the new tempo (our player and openmpt123).
TEST_F(TrackerSaving, AMODKeepsTheBPMSetOnTheSongPage)
{
    const std::string file = corpusMOD(root, "bugsquish__corpses.mod");
    if (file.empty())
        GTEST_SKIP() << "the real-module corpus cannot be fetched";
    const Bytes original = fileBytes(file);
    const double before = secondsPlayed(file);
    PanelScript panels;
    open(panels, "corpses.mod");
    ASSERT_EQ(doc().getSaveType(), ModuleEditor::ModSaveTypeMOD);
    ASSERT_EQ(doc().getModule()->header.bpm, 125);
    raiseBPM();
    ASSERT_EQ(doc().getModule()->header.bpm, 126);
    ASSERT_EQ(title(), "ZarvoTracker - corpses.mod (modified)");

    ctrlS();
    EXPECT_EQ(boxLine(), "");
    EXPECT_EQ(title(), "ZarvoTracker - corpses.mod");
    const Bytes written = fileBytes(file);
    ASSERT_EQ(written.size(), original.size());
    // The row holds F03 C00 --- 483: the third channel takes the BPM.
    EXPECT_EQ(firstRowEffect(original, 2), std::make_pair(0, 0));
    EXPECT_EQ(firstRowEffect(written, 2), std::make_pair(0x0F, 126));
    Bytes rest = written;
    rest[1084 + 2 * 4 + 2] = original[1084 + 2 * 4 + 2];
    rest[1084 + 2 * 4 + 3] = original[1084 + 2 * 4 + 3];
    EXPECT_TRUE(rest == original) << "nothing else changes";

    const double after = secondsPlayed(file);
    ASSERT_GT(before, 10);
    EXPECT_NEAR(after, before * 125 / 126, 0.05);
    if (haveProgram("openmpt123")) {
        const std::string copy = path("original.mod");
        ASSERT_TRUE(putFile(copy, original));
        EXPECT_NEAR(openmptSeconds(file), openmptSeconds(copy) * 125 / 126, 0.05);
    }
    EXPECT_EQ(panels.unexpected, 0);
}

// What the user set that the MOD cannot keep: the BPM of a song whose first
// row has no free effect (C20 F06 C20 C10), the repeat position, a sample's
// own name, a finetune between MOD's sixteen. Ctrl+S says so before it
// writes; No writes nothing, Yes writes the song without it.
TEST_F(TrackerSaving, AMODWarnsBeforeItDropsWhatTheUserSet)
{
    auto renameFirstSample = [this] {
        rig->click(rig->control(ButtonPageInstruments));
        rig->click(rig->control(ButtonListsFlip));
        KwListBox* list = t().listBoxSamples;
        rig->clickRow(list, 0);
        const KwPoint row(list->getLocation().x + 40, list->getLocation().y + 2 + list->getItemHeight() / 2);
        doubleClick(rig->input, rig->screen, row.x, row.y);
        ASSERT_TRUE(list->isEditing());
        rig->input.key(VK_END, 0, 0);
        rig->input.key('Z', 44, 'z');
        rig->input.key(VK_RETURN, 0, 0);
        char name[32] = {};
        doc().getSampleName(0, 0, name, 22);
        ASSERT_EQ(name[std::strlen(name) - 1], 'z');
    };
    // The "+" at the end of the instruments section's finetune slider.
    auto raiseFinetune = [this] {
        rig->click(rig->control(ButtonPageMain));
        rig->click(rig->control(ButtonInstrumentEditor));
        KwControl* slider =
            t().sectionInstruments->getSectionContainer()->getControlByID(SectionInstruments::SliderFinetune);
        ASSERT_TRUE(slider != nullptr && slider->isVisible());
        const zp_sbyte before = doc().getModule()->smp[0].finetune;
        const KwPoint at = slider->getLocation();
        rig->input.leftDown(at.x + slider->getSize().width - 3, at.y + slider->getSize().height / 2);
        rig->input.leftUp(at.x + slider->getSize().width - 3, at.y + slider->getSize().height / 2);
        ASSERT_EQ(doc().getModule()->smp[0].finetune, before + 1);
    };
    const struct
    {
        const char* corpus;
        const char* name;
        std::function<void()> edit;
        const char* line;
    } cases[] = {
        {"circuslinux-data__finally.mod", "finally.mod",
         [this] {
             clickOnSongPage(ButtonBPMPlus);
             ASSERT_EQ(doc().getModule()->header.bpm, 126);
         },
         "Song's initial tempo cannot be kept"},
        {"bugsquish__corpses.mod", "corpses.mod",
         [this] {
             clickOnSongPage(ButtonRepeatPlus);
             ASSERT_EQ(doc().getModule()->header.restart, 1);
         },
         "Song's repeat position is lost"},
        {"bugsquish__corpses.mod", "corpses.mod", renameFirstSample, "Only instrument names are kept"},
        {"bugsquish__corpses.mod", "corpses.mod", raiseFinetune, "Sample finetunes are rounded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        rig.reset(new TrackerRig());
        const std::string file = corpusMOD(root, c.corpus);
        if (file.empty())
            GTEST_SKIP() << "the real-module corpus cannot be fetched";
        const Bytes original = fileBytes(file);
        PanelScript panels;
        open(panels, c.name);
        c.edit();
        ASSERT_TRUE(doc().hasChanged());

        for (kw_int32 answer : {KwDialogBase::ButtonNo, KwDialogBase::ButtonOkay}) {
            SCOPED_TRACE(answer);
            ctrlS();
            KwControl* warning = rig->screen.getModalControl();
            ASSERT_NE(warning, nullptr);
            ASSERT_EQ(warning->getID(), 30008);
            EXPECT_EQ(modalBoxLines(rig->screen), (std::vector<std::string>{c.line, "Save anyway?"}));
            EXPECT_TRUE(fileBytes(file) == original) << "nothing written before the answer";
            answerBox(answer);
            EXPECT_EQ(rig->screen.getModalControl(), nullptr);
            EXPECT_EQ(doc().hasChanged(), answer == KwDialogBase::ButtonNo);
        }
        // Written as it was: a MOD has no place for any of them (the
        // finetune rounds back to the one it was).
        EXPECT_TRUE(fileBytes(file) == original);
        EXPECT_EQ(title(), std::string("ZarvoTracker - ") + c.name);
        EXPECT_EQ(panels.unexpected, 0);
    }
}

// A mono PCM WAV of `frames` frames at `rate` Hz, a ramp.
Bytes monoWav(bool sixteen, int rate, int frames)
{
    if (sixteen)
        return wavBytes(1, frames, rate);
    ModuleBytes f;
    f.text(0, "RIFF").le32(4, 36 + frames).text(8, "WAVEfmt ").le32(16, 16).le16(20, 1).le16(22, 1);
    f.le32(24, rate).le32(28, rate).le16(32, 1).le16(34, 8).text(36, "data").le32(40, frames);
    for (int i = 0; i < frames; i++)
        f.u8(44 + i, (i * 7) % 200 + 28);
    return f.bytes;
}

// Every line of the modal box that has a text is painted: its place on the
// screen holds more than one colour.
void expectLinesPainted(TrackerRig& rig)
{
    KwContainer* box = static_cast<KwContainer*>(rig.screen.getModalControl());
    rig.screen.paint();
    for (kw_int32 i = 0; i < box->getControls().size(); i++) {
        KwControl* c = box->getControls().get(i);
        if (c->getID() < 1 || c->getID() >= 100 || static_cast<KwStaticText*>(c)->getText().isEmpty())
            continue;
        const KwColor first = rig.device.getPixel(c->getLocation().x, c->getLocation().y);
        bool inked = false;
        for (kw_int32 y = 0; y < c->getSize().height && !inked; y++)
            for (kw_int32 x = 0; x < c->getSize().width && !inked; x++)
                inked = !(rig.device.getPixel(c->getLocation().x + x, c->getLocation().y + y) == first);
        EXPECT_TRUE(inked) << static_cast<KwStaticText*>(c)->getText().getStrBuffer();
    }
}

// What a sample set that an IFF file cannot hold: a ping-pong loop (8SVX has
// none), a C-4 rate above the 65535 Hz of its header (a 96 kHz file, or a
// relative note raised three octaves from 8363 Hz). Save As from the
// samples section and the disk menu's Save say so before they write; No
// writes nothing and keeps the file there, Yes writes the sample with a
// forward loop and the rate cut. A forward loop at 44.1 kHz saves unasked.
TEST_F(TrackerSaving, AnIFFSampleWarnsBeforeItDropsWhatTheUserSet)
{
    const std::string pingPong = "Sample uses ping-pong looping", rateCut = "Sample rate is cut to 65535 Hz";
    const struct Sample
    {
        const char* what;
        bool sixteen;
        int rate;
        int octavesUp;
        kw_int32 loop; // the item of the loop type clicked, 0 none
        std::vector<std::string> lines;
    } samples[] = {
        {"a ping-pong loop, 8-bit", false, 8363, 0, 2, {pingPong, "Save anyway?"}},
        {"a ping-pong loop, 16-bit", true, 8363, 0, 2, {pingPong, "Save anyway?"}},
        {"relative note +36", false, 8363, 3, 1, {rateCut, "Save anyway?"}},
        {"a 96 kHz file", true, 96000, 0, 0, {rateCut, "Save anyway?"}},
        {"both", true, 96000, 0, 2, {pingPong, rateCut, "Save anyway?"}},
        {"a forward loop at 44.1 kHz", true, 44100, 0, 1, {}},
    };
    SectionDiskMenu* menu = nullptr;
    const auto inMenu = [&](kw_int32 id) { return rig->control(SectionDiskMenu::ContainerDiskMenu, id); };
    const auto chooseIFF = [&] { rig->clickItem(inMenu(SectionDiskMenu::RadioSampleFormat), 1); };
    const struct Path
    {
        const char* what;
        bool panel;
        std::function<void()> save; // up to the warning, or the write
    } paths[] = {
        {"the samples section's Save As with .iff chosen", true,
         [&] {
             t().eventKeyDownBinding_InvokeSectionDiskMenu();
             chooseIFF();
             rig->click(inMenu(SectionDiskMenu::ButtonExit));
             rig->click(rig->control(ButtonPageMain));
             rig->click(rig->control(ButtonSampleEditor));
             rig->click(t().sectionSamples->getSectionContainer()->getControlByID(SectionSamples::ButtonSave));
         }},
        {"the disk menu's Save with .iff chosen", false,
         [&] {
             menu = t().sectionDiskMenu;
             menu->setCurrentPath(root.c_str(), true);
             t().eventKeyDownBinding_InvokeSectionDiskMenu();
             if (!menu->isClassicViewVisible())
                 rig->click(inMenu(SectionDiskMenu::ButtonFlip));
             rig->click(inMenu(SectionDiskMenu::ButtonClassAll));
             rig->click(inMenu(SectionDiskMenu::ButtonClassSamples));
             chooseIFF();
             retype(*rig, menu->getFileNameField(), "voice");
             ASSERT_EQ(std::string(menu->getFileNameField()->getItem(0)->getStrBuffer()), "voice.iff");
             rig->click(inMenu(SectionDiskMenu::ButtonSave));
             ASSERT_EQ(boxLine(), "Overwrite existing file?");
             answerBox(KwDialogBase::ButtonOkay);
         }},
    };
    const Bytes older = {'a', 'n', ' ', 'o', 'l', 'd', 'e', 'r', ' ', 'f', 'i', 'l', 'e'};

    const auto walk = [&](const Sample& s, const Path& p) {
        SCOPED_TRACE(std::string(s.what) + ", " + p.what);
        startAfresh();
        ASSERT_TRUE(putFile(path("voice.wav"), monoWav(s.sixteen, s.rate, 500)));
        ASSERT_TRUE(putFile(path("voice.iff"), older));
        ASSERT_TRUE(t().loadTypeFromFile(FileTypeSampleAllSamples, path("voice.wav").c_str()));
        const TXMSample& smp = doc().getModule()->smp[doc().getInstrumentInfo(0)->usedSamples[0]];
        ASSERT_EQ(smp.is16Bit(), s.sixteen);
        rig->click(rig->control(ButtonPageMain));
        rig->click(rig->control(ButtonSampleEditor));
        if (s.loop != 0)
            rig->clickItem(t().sectionSamples->getSectionContainer()->getControlByID(SectionSamples::RadioLoopType),
                           s.loop);
        ASSERT_EQ(smp.loopType(), s.loop);
        if (s.octavesUp > 0) {
            rig->click(rig->control(ButtonInstrumentEditor));
            for (int i = 0; i < s.octavesUp; i++)
                rig->click(t().sectionInstruments->getSectionContainer()->getControlByID(
                    SectionInstruments::ButtonOctaveUp));
            ASSERT_EQ(smp.relnote, 12 * s.octavesUp);
        }
        const int rate = XModule::getc4spd(smp.relnote, smp.finetune);
        ASSERT_EQ(rate > 65535, std::find(s.lines.begin(), s.lines.end(), rateCut) != s.lines.end()) << rate;

        PanelScript panels;
        for (kw_int32 answer : {KwDialogBase::ButtonNo, KwDialogBase::ButtonOkay}) {
            SCOPED_TRACE(answer);
            const bool warns = !s.lines.empty();
            if (!warns && answer == KwDialogBase::ButtonNo)
                continue;
            if (!warns && p.panel)
                panels.choose(root, "voice.iff");
            p.save();
            if (warns) {
                KwControl* warning = rig->screen.getModalControl();
                ASSERT_NE(warning, nullptr);
                ASSERT_EQ(warning->getID(), 30008);
                EXPECT_EQ(modalBoxLines(rig->screen), s.lines);
                expectLinesPainted(*rig);
                EXPECT_TRUE(panels.seen.empty()) << "no panel before the answer";
                EXPECT_NE(t().pendingSavePanel, nullptr) << "the save waits";
                EXPECT_TRUE(fileBytes(path("voice.iff")) == older) << "nothing written before the answer";
                if (answer == KwDialogBase::ButtonOkay && p.panel)
                    panels.choose(root, "voice.iff");
                answerBox(answer);
            }
            EXPECT_EQ(rig->screen.getModalControl(), nullptr);
            EXPECT_EQ(t().pendingSavePanel, nullptr);
            EXPECT_EQ(panels.pending(), 0u);
            EXPECT_EQ(panels.unexpected, 0);
            if (answer == KwDialogBase::ButtonNo) {
                EXPECT_TRUE(fileBytes(path("voice.iff")) == older) << "No writes nothing";
                EXPECT_TRUE(panels.seen.empty());
            }
        }
        EXPECT_EQ(panels.seen.size(), p.panel ? 1u : 0u);
        EXPECT_EQ(smp.loopType(), s.loop) << "the song keeps what the user set";

        // The file as the IFF reader takes it back.
        const std::string file = path("voice.iff");
        const Bytes written = fileBytes(file);
        ASSERT_GT(written.size(), 64u);
        EXPECT_EQ(written[62] << 8 | written[63], rate > 65535 ? 65535 : rate);
        XModule back;
        back.createEmptySong();
        SampleLoaderIFF reader(file.c_str(), back);
        ASSERT_EQ(reader.loadSample(0, -1), 0);
        EXPECT_EQ(back.smp[0].loopType(), s.loop == 0 ? 0 : 1);
        EXPECT_EQ(back.smp[0].loopstart, smp.loopstart);
        EXPECT_EQ(back.smp[0].looplen, s.loop == 0 ? 0u : smp.looplen);
        EXPECT_EQ(back.smp[0].is16Bit(), s.sixteen);
        ASSERT_EQ(back.smp[0].samplen, smp.samplen);
        for (zp_uint32 i = 0; i < smp.samplen; i++)
            ASSERT_EQ(back.smp[0].getSampleValue(i), smp.getSampleValue(i)) << i;
    };
    for (const Path& p : paths)
        for (const Sample& s : samples)
            walk(s, p);
}

// A sample at another rate than 8363 Hz keeps its pitch through a relative
// note, which a MOD has no place for: the file's finetune is the nearest to
// the sample's rate, and its notes play lower. The question before the save
// names that loss, which samples and by how much, with every other one: a new
// song (linear frequencies too) with a 22050 Hz sample, and with it and a
// 44.1 kHz one twice; a MOD, whose one reason keeps its own text, with the
// 22050 Hz sample. No writes nothing; Yes writes what the MOD writer writes.
TEST_F(TrackerSaving, AMODSaveNamesEveryLossThePitchAmongThem)
{
    auto pad = [](std::string line) {
        line.resize(35, ' ');
        line.erase(line.find_last_not_of(' ') + 1);
        return line;
    };
    const std::string linear = "Song uses linear frequencies", samples = "Song contains incompatible samples",
                      names = "Only instrument names are kept", question = "Save anyway?";
    const struct Case
    {
        const char* what;
        bool fromMOD;
        std::vector<int> rates; // a WAV dropped on each instrument from the first
        std::vector<int> moved; // the semitones each sample's notes move in the MOD
        std::vector<std::string> lines;
    } cases[] = {
        {"a new song, 22050 Hz", false, {22050}, {-16},
         {linear, samples, names, "Sample 01 plays 16 semitones lower", question}},
        {"a new song, 22050, 44100 and 22050 Hz", false, {22050, 44100, 22050}, {-16, -28, -16},
         {linear, samples, names, "Samples 01 03 play", "16 semitones lower", "Sample 02 plays 28 semitones lower",
          question}},
        {"a MOD, 22050 Hz", true, {22050}, {-16},
         {samples, "", "Check for the following conditions:", "* No 16 bit samples",
          "* All samples are below 128kb", "* No ping-pong looping", "* Panning is set to 0x80 (middle)",
          "* Relative note is C-4 (number 0)", "", names, "Sample 01 plays 16 semitones lower", "", question}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startAfresh();
        PanelScript panels;
        if (c.fromMOD) {
            writeSong(path("song.mod"), ModuleEditor::ModSaveTypeMOD, "A MOD");
            open(panels, "song.mod");
            ASSERT_EQ(doc().getModule()->header.freqtab & 1, 0);
        }
        for (size_t i = 0; i < c.rates.size(); i++) {
            const std::string wav = path("lead" + std::to_string(i) + ".wav");
            ASSERT_TRUE(putFile(wav, monoWav(true, c.rates[i], 2000)));
            rig->click(rig->control(ButtonPageInstruments));
            rig->clickRow(t().listBoxInstruments, static_cast<kw_int32>(i));
            rig->drop(wav);
            ASSERT_EQ(rig->screen.getModalControl(), nullptr);
            ASSERT_EQ(doc().getModule()->smp[doc().getInstrumentInfo(static_cast<kw_int32>(i))->usedSamples[0]]
                          .samplen,
                      2000u);
        }
        rig->click(rig->control(ButtonPageInstruments));
        rig->clickRow(t().listBoxInstruments, 0);
        // C-4 E-4 G-4 C-5 in the first channel: Space to edit, then the keys.
        rig->click(rig->control(ButtonPageMain));
        rig->input.key(VK_SPACE, 57, ' ');
        const struct
        {
            kw_uint16 key, scan;
            char typed;
        } notes[] = {{'Z', 44, 'z'}, {'C', 46, 'c'}, {'B', 48, 'b'}, {'Q', 16, 'q'}};
        for (const auto& note : notes)
            rig->input.key(note.key, note.scan, note.typed);
        const TXMPattern& pattern = doc().getModule()->phead[doc().currentPatternIndex];
        ASSERT_NE(pattern.patdata, nullptr);
        std::vector<int> typed;
        for (int row = 0; row < 4; row++)
            typed.push_back(pattern.patdata[row * pattern.channum * pattern.getCellSize()]);
        ASSERT_EQ(typed, (std::vector<int>{49, 53, 56, 61}));
        const int rate = XModule::getc4spd(doc().getModule()->smp[0].relnote, doc().getModule()->smp[0].finetune);

        // The disk menu's Save As with .mod chosen.
        t().eventKeyDownBinding_InvokeSectionDiskMenu();
        KwControl* formats = rig->control(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::RadioSongFormat);
        ASSERT_NE(formats, nullptr);
        rig->input.leftDown(formats->getLocation().x + 4, formats->getLocation().y + 4 + 14);
        rig->input.leftUp(formats->getLocation().x + 4, formats->getLocation().y + 4 + 14);
        const auto saveAs = [&] {
            rig->click(rig->control(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonSaveSong));
        };
        for (kw_int32 answer : {KwDialogBase::ButtonNo, KwDialogBase::ButtonOkay}) {
            SCOPED_TRACE(answer);
            saveAs();
            KwControl* warning = rig->screen.getModalControl();
            ASSERT_NE(warning, nullptr);
            ASSERT_EQ(warning->getID(), 30008);
            std::vector<std::string> lines = c.lines;
            if (c.fromMOD)
                for (size_t i = 0; i + 1 < lines.size(); i++)
                    lines[i] = pad(lines[i]);
            EXPECT_EQ(modalBoxLines(rig->screen), lines);
            expectLinesPainted(*rig);
            EXPECT_GE(warning->getLocation().y, 0) << "the box fits the screen";
            EXPECT_LE(warning->getLocation().y + warning->getSize().height, rig->screen.getHeight());
            EXPECT_TRUE(panels.seen.size() == (c.fromMOD ? 1u : 0u)) << "no panel before the answer";
            if (answer == KwDialogBase::ButtonOkay)
                panels.choose(root, "lead.mod");
            answerBox(answer);
            EXPECT_EQ(rig->screen.getModalControl(), nullptr);
            EXPECT_EQ(panels.pending(), 0u);
            if (answer == KwDialogBase::ButtonNo) {
                EXPECT_FALSE(pathExists(path("lead.mod"))) << "No writes nothing";
            }
        }
        EXPECT_EQ(panels.unexpected, 0);

        // The MOD as the writer makes it: each sample's finetune the nearest
        // to its rate, so that its notes play as many semitones off as the
        // question said.
        XModule back;
        ASSERT_EQ(back.loadModule(path("lead.mod").c_str()), 0);
        ASSERT_EQ(back.type, XModule::ModuleTypeMOD);
        for (size_t i = 0; i < c.moved.size(); i++) {
            SCOPED_TRACE(i);
            const TXMSample& song = doc().getModule()->smp[doc().getInstrumentInfo(static_cast<kw_int32>(i))
                                                                ->usedSamples[0]];
            const TXMSample& file = back.smp[back.instr[i].snum[0]];
            EXPECT_EQ(file.relnote, 0);
            const double semitones = 12 * std::log2(static_cast<double>(XModule::getc4spd(0, file.finetune)) /
                                                    XModule::getc4spd(song.relnote, song.finetune));
            EXPECT_NEAR(semitones, c.moved[i], 0.5);
        }
        EXPECT_EQ(XModule::getc4spd(doc().getModule()->smp[0].relnote, doc().getModule()->smp[0].finetune), rate)
            << "the song keeps its pitch";
    }
}

} // namespace
