// The song's file flows as a user meets them, for the documentation: Ctrl+S
// onto a name another file has, a file that is no song dropped on the
// window, a name typed from the root in the save panel, and a save that
// fails while a load's chooser waits. Everything happens in a folder of its
// own, removed afterwards.

#include "FileFlowShots.h"

#include "ShotApplication.h"

#include "controls/KwListBox.h"
#include "dialogs/DialogFileSelector.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "document/FileTypes.h"
#include "document/ModuleEditor.h"
#include "panels/KwModalDialog.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace uishot;

void key(KwScreen& screen, kw_uint16 code, KeyModifiers modifiers)
{
    setKeyModifier(modifiers);
    const KwKeyData k = {code, 0, 0};
    KwEvent down(evKeyPress, &k, sizeof(k));
    screen.raiseEvent(&down);
    KwEvent up(evKeyRelease, &k, sizeof(k));
    screen.raiseEvent(&up);
    clearKeyModifier(modifiers);
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

// A stereo 8-bit WAV of a few frames: its load asks which channel to take.
std::vector<std::uint8_t> stereoWav()
{
    const std::uint32_t frames = 64, data = frames * 2;
    std::vector<std::uint8_t> b;
    auto text = [&](const char* s) { b.insert(b.end(), s, s + 4); };
    auto word = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    text("RIFF");
    word(36 + data, 4);
    text("WAVE");
    text("fmt ");
    word(16, 4);
    word(1, 2);         // PCM
    word(2, 2);         // channels
    word(22050, 4);     // rate
    word(22050 * 2, 4); // bytes a second
    word(2, 2);         // bytes a frame
    word(8, 2);         // bits
    text("data");
    word(data, 4);
    for (std::uint32_t i = 0; i < data; i++)
        b.push_back(static_cast<std::uint8_t>(i % 16 < 8 ? 0x30 : 0xD0));
    return b;
}

// An S3M of four channels and one empty pattern.
std::vector<std::uint8_t> s3mSong()
{
    std::vector<std::uint8_t> b(114 + 64, 0);
    auto word = [&](size_t at, unsigned v) {
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    const char title[] = "tune";
    std::copy(title, title + 4, b.begin());
    b[28] = 0x1A;
    b[29] = 16;
    word(32, 1); // orders
    word(36, 1); // patterns
    word(40, 0x1320);
    word(42, 2);
    const char tag[] = "SCRM";
    std::copy(tag, tag + 4, b.begin() + 44);
    b[48] = 64;
    b[49] = 6;
    b[50] = 125;
    for (int c = 0; c < 32; c++)
        b[64 + c] = static_cast<std::uint8_t>(c < 4 ? c : 255);
    b[96] = 0;        // the order list
    word(97, 7);      // the pattern at paragraph 7
    word(112, 66);    // its packed length
    return b;
}

// The panels a flow opens, answered in turn: a picture once the panel is up,
// a file panel's folder and name, then a button. A file panel's question
// whether to overwrite gets Yes.
struct PanelAnswer
{
    std::string picture;
    std::string folder, name;
    kw_int32 button;
    bool typed = false; // the name typed into the field, key by key
};

struct PanelRun
{
    const KwDisplayDeviceMemory* device;
    std::vector<PanelAnswer> answers;
    size_t next = 0;
    KwDialogBase* current = nullptr;
    bool pictures = true;
};

bool isFilePanel(KwDialogBase* dialog)
{
    KwMessageBoxContainer* box = dialog->getMessageBoxContainer();
    return box != nullptr && box->getControlByID(DialogFileSelector::FieldName) != nullptr;
}

bool answerPanel(KwScreen* screen, KwDialogBase* dialog, void* context)
{
    PanelRun& run = *static_cast<PanelRun*>(context);
    if (dialog == run.current) {
        KwDialogBase* question =
            isFilePanel(dialog) ? static_cast<DialogFileSelector*>(dialog)->getOverwriteQuestion() : nullptr;
        if (question == nullptr || !question->isShown())
            return false;
        clickControl(*screen, question->getMessageBoxContainer()->getControlByID(KwDialogBase::ButtonOkay));
        run.current = nullptr;
        return true;
    }
    if (run.next >= run.answers.size())
        return false;
    const PanelAnswer& a = run.answers[run.next++];
    if (isFilePanel(dialog)) {
        DialogFileSelector* selector = static_cast<DialogFileSelector*>(dialog);
        if (!a.folder.empty())
            selector->gotoPath(a.folder.c_str());
        if (a.typed) {
            selector->setCurrentEditFileName("");
            clickControl(*screen, selector->getNameField());
            for (char c : a.name) {
                const kw_uint16 character = static_cast<kw_uint16>(c);
                KwEvent typed(evCharacter, &character, sizeof(character));
                screen->raiseEvent(&typed);
            }
        } else if (!a.name.empty()) {
            selector->setCurrentEditFileName(a.name.c_str());
        }
    }
    if (!a.picture.empty()) {
        screen->paint();
        run.pictures = savePicture(*run.device, a.picture) && run.pictures;
    }
    if (a.typed)
        key(*screen, VK_RETURN, ModNone);
    clickControl(*screen, dialog->getMessageBoxContainer()->getControlByID(a.button));
    run.current = isFilePanel(dialog) ? dialog : nullptr;
    return true;
}

// Sets the panels' answers while it lives.
class Panels
{
public:
    Panels(const KwDisplayDeviceMemory& device, std::vector<PanelAnswer> answers)
    {
        run.device = &device;
        run.answers = std::move(answers);
        KwSetModalLoopStep(answerPanel, &run);
    }
    ~Panels() { KwSetModalLoopStep(nullptr, nullptr); }
    // Every panel came and was answered, with its picture.
    bool done() const { return run.pictures && run.next == run.answers.size(); }

private:
    PanelRun run;
};

// tune.s3m loads as "tune.xm", a name an unrelated song in the folder has:
// Ctrl+S asks before it replaces that song.
bool ctrlSOntoAnotherFile(const std::string& folder, const std::string& out)
{
    Application app(320, 240);
    if (!app.tracker->moduleEditor->saveSong((folder + "/tune.xm").c_str(), ModuleEditor::ModSaveTypeXM) ||
        !writeFile(folder + "/tune.s3m", s3mSong()))
        return false;
    app.drop(folder + "/tune.s3m");
    key(app.screen, 'S', ModCtrl);
    app.screen.paint();
    return app.screen.getModalControl() != nullptr && savePicture(app.device, out + "/shell-ctrl-s-overwrite.png");
}

// A text file called notes.xm dropped on the window: the Load panel's message,
// and the song stays as it was.
bool notASong(const std::string& folder, const std::string& out)
{
    Application app(320, 240);
    const std::string notes = folder + "/notes.xm";
    const std::string text = "Bass line in the second half, then the break.\n";
    if (!writeFile(notes, std::vector<std::uint8_t>(text.begin(), text.end())))
        return false;
    app.drop(notes);
    app.screen.paint();
    return app.screen.getModalControl() != nullptr && !app.tracker->moduleEditor->hasChanged() &&
           savePicture(app.device, out + "/shell-not-a-song.png");
}

// Save As with a path typed from the root: the file lands there, not in the
// panel's folder.
bool fullPathTyped(const std::string& folder, const std::string& out)
{
    Application app(320, 240);
    // The field shows the typed path's end: no part of the folder's made-up
    // name is in view.
    const std::string elsewhere = folder + "/elsewhere";
    const std::string songs = elsewhere + "/songs of the night";
    if (mkdir(elsewhere.c_str(), 0755) != 0 || mkdir(songs.c_str(), 0755) != 0)
        return false;
    const std::string target = songs + "/typed.xm";
    Panels panels(app.device,
                  {{out + "/panel-save-full-path.png", folder, target, KwDialogBase::ButtonOkay, true}});
    key(app.screen, 'S', static_cast<KeyModifiers>(ModCtrl | ModShift));
    struct stat st;
    return panels.done() && stat(target.c_str(), &st) == 0;
}

// The window closed while a stereo sample's chooser waits, the changes saved
// onto a FIFO: the error is told in a box of its own, and then the chooser
// is back for its answer.
bool saveErrorOverChooser(const std::string& folder, const std::string& out)
{
    Application app(320, 240);
    Tracker& t = *app.tracker;
    const std::string wav = folder + "/stereo.wav";
    const std::string fifo = folder + "/song.xm";
    if (!writeFile(wav, stereoWav()) || mkfifo(fifo.c_str(), 0644) != 0)
        return false;
    t.moduleEditor->setChanged(true);
    if (!t.loadTypeFromFile(FileTypeSampleAllSamples, wav.c_str()) || t.dialog == nullptr)
        return false;
    KwControl* chooser = t.dialog->getMessageBoxContainer();
    bool ok;
    {
        Panels panels(app.device, {{"", "", "", KwDialogBase::ButtonOkay},
                                   {"", folder, "song.xm", KwDialogBase::ButtonOkay},
                                   {out + "/panel-save-error-while-loading.png", "", "", KwDialogBase::ButtonOkay}});
        ok = !t.shutDown() && panels.done();
    }
    ok = ok && app.screen.getModalControl() == chooser;
    app.screen.paint();
    ok = ok && savePicture(app.device, out + "/panel-save-error-chooser-back.png");
    clickControl(app.screen, t.dialog->getMessageBoxContainer()->getControlByID(KwDialogBase::ButtonOkay));
    return ok;
}

} // namespace

bool fileFlowShots(const std::string& out)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/uishot-files-XXXXXX";
    if (mkdtemp(&root[0]) == nullptr)
        return false;
    static const struct
    {
        const char* folder;
        bool (*shoot)(const std::string& folder, const std::string& out);
    } flows[] = {{"ctrl-s", ctrlSOntoAnotherFile},
                 {"not-a-song", notASong},
                 {"full-path", fullPathTyped},
                 {"chooser", saveErrorOverChooser}};
    bool ok = true;
    for (const auto& flow : flows) {
        const std::string folder = root + "/" + flow.folder;
        const bool shot = mkdir(folder.c_str(), 0755) == 0 && flow.shoot(folder, out);
        if (!shot)
            std::fprintf(stderr, "uishot: the %s flow did not go as expected\n", flow.folder);
        ok = shot && ok;
    }
    nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return ok;
}
