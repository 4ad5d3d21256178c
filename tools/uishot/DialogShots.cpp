// The shell's small dialogs for the documentation, each over the main
// screen of a Tracker on the memory display: the value dialog with one and
// two numbers, the panning dialog, the zap dialog, the sample channel
// selector, the list dialog, the MOD save warning, the group selection, the
// instrument chooser (320 x 240, 640 x 480, two documents) and the quit box.

#include "DialogShots.h"

#include "ShotApplication.h"
#include "controls/KwListBox.h"
#include "dialogs/DialogResponder.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "document/FileTypes.h"
#include "document/ModuleEditor.h"
#include "shell/TabManager.h"
#include "shell/TrackerControlIDs.h"
#include "shell/dialogs/DialogChannelSelector.h"
#include "shell/dialogs/DialogGroupSelection.h"
#include "shell/dialogs/DialogListBox.h"
#include "shell/dialogs/DialogPanning.h"
#include "shell/dialogs/DialogWithValues.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace uishot;

// The song named on the command line, dropped on the window.
void loadSong(Application& app, const std::string& song)
{
    // Without a song the Application keeps the state it started in, so the same shot can be made
    // with or without one.
    if (song.empty())
        return;
    // A drop can leave a modal control up, such as a message. It is taken down so that the dialog
    // shot next opens over the plain main screen.
    app.drop(song);
    if (app.screen.getModalControl() != nullptr)
        app.screen.setModalControl(nullptr, true);
}

// Gives both dialogs an Application of their own, so no state passes from one to the other. The
// responder is declared outside the blocks and the dialog after its app, so the dialog is
// destroyed first, while the screen and responder it was given still exist.
bool valueDialogs(const std::string& out)
{
    DialogResponder responder;
    bool ok = true;
    {
        Application app(320, 240);
        // The \xef escape has to stay last in its literal: a hex digit right after it would be
        // read as part of the escape.
        DialogWithValues dialog(&app.screen, &responder, TrackerDialogID, "Volume scale pattern\xef",
                                DialogWithValues::ValueStyleOneValue);
        dialog.setValueOneCaption("Scale factor");
        dialog.setValueOneRange(0.0f, 10.0f, 2);
        dialog.setValueOneIncreaseStep(0.01f);
        dialog.setValueOne(1.25f);
        dialog.show(true);
        // The picture is taken before ok is tested, so a failed one does not keep the later ones
        // from being made.
        ok = savePicture(app.device, out + "/dialog-values-one.png") && ok;
    }
    {
        Application app(320, 240);
        DialogWithValues dialog(&app.screen, &responder, TrackerDialogID, "Custom resolution\xef",
                                DialogWithValues::ValueStyleTwoValues);
        dialog.setValueOneCaption("Width");
        dialog.setValueOneRange(320.0f, 1920.0f, 0);
        dialog.setValueOne(640.0f);
        dialog.setValueTwoCaption("Height");
        dialog.setValueTwoRange(240.0f, 1200.0f, 0);
        dialog.setValueTwo(480.0f);
        dialog.show(true);
        ok = savePicture(app.device, out + "/dialog-values-two.png") && ok;
        // A click into the second field edits it.
        clickControl(app.screen, dialog.getMessageBoxContainer()->getControlByID(DialogWithValues::ListValueTwo));
        // Painted again so that the second picture holds what the click changed.
        app.screen.paint();
        ok = savePicture(app.device, out + "/dialog-values-two-clicked.png") && ok;
    }
    return ok;
}

// No button is pressed here, so the dialog gets no responder.
bool panningDialog(const std::string& out)
{
    Application app(320, 240);
    DialogPanning dialog(&app.screen, nullptr, 32);
    dialog.applyPanningZarvo();
    // Entries 4, 5 and 6 get the middle and both ends of the 0 to 255 range. They are set after
    // the preset, which could otherwise write over them.
    dialog.setPanning(4, 128, false);
    dialog.setPanning(5, 0, false);
    dialog.setPanning(6, 255, false);
    dialog.show(true);
    return savePicture(app.device, out + "/dialog-panning.png");
}

// Unlike the dialogs built by hand above, this one comes up through the main screen's own button,
// so the song has to be loaded before the click.
bool zapDialog(const std::string& out, const std::string& song)
{
    Application app(320, 240);
    loadSong(app, song);
    app.click(ContainerMainOptions, ButtonZap);
    return savePicture(app.device, out + "/dialog-zap.png");
}

// Stores the low byte first, as WAV wants it, whatever the host's byte order. 8000 is 0x1F40 and
// becomes 40 1F; bits above the sixteenth are dropped.
void put16(unsigned char* p, unsigned v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// The low half goes first: the RIFF size 292, 0x124, becomes 24 01 00 00.
void put32(unsigned char* p, std::uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

// A short 16-bit stereo WAV for the selector to name the channels of.
std::string writeStereoWav()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/uishot-XXXXXX.wav";
    // The 4 is the length of ".wav", which mkstemps leaves alone while it replaces the X's in
    // place. Afterwards path holds the real name.
    const int fd = mkstemps(&path[0], 4);
    if (fd < 0)
        return std::string();
    const unsigned frames = 64;
    // A 44 byte header and 64 frames of two 16-bit samples: 44 + 256 = 300 bytes.
    unsigned char bytes[44 + frames * 4] = {};
    std::memcpy(bytes, "RIFF", 4);
    // The RIFF size leaves out its own eight bytes of tag and length: 300 - 8 = 292, which is 36 +
    // 256.
    put32(bytes + 4, 36 + frames * 4);
    std::memcpy(bytes + 8, "WAVEfmt ", 8);
    put32(bytes + 16, 16);
    // Format 1 is plain PCM, followed by two channels. The rate, the bytes a second and the bytes
    // a frame below must agree: 8000 * 4 = 32000.
    put16(bytes + 20, 1);
    put16(bytes + 22, 2);
    put32(bytes + 24, 8000);
    put32(bytes + 28, 8000 * 4);
    put16(bytes + 32, 4);
    put16(bytes + 34, 16);
    std::memcpy(bytes + 36, "data", 4);
    put32(bytes + 40, frames * 4);
    // The channels differ: the left climbs by 1000 a frame and the right falls by 500. Frame 1
    // holds 1000 and 65036, which reads as -500; from frame 33 on the left one wraps to negative
    // values.
    for (unsigned i = 0; i < frames; i++) {
        put16(bytes + 44 + i * 4, (i * 1000) & 0xFFFF);
        put16(bytes + 46 + i * 4, (0x10000 - i * 500) & 0xFFFF);
    }
    // A short write counts as a failure. The file is then removed here, since the caller gets an
    // empty path and could not do it.
    const bool written = write(fd, bytes, sizeof(bytes)) == static_cast<ssize_t>(sizeof(bytes));
    close(fd);
    if (!written) {
        unlink(path.c_str());
        return std::string();
    }
    return path;
}

bool channelSelector(const std::string& out)
{
    const std::string wav = writeStereoWav();
    if (wav.empty()) {
        std::fprintf(stderr, "uishot: cannot write a WAV file\n");
        return false;
    }
    bool ok;
    {
        Application app(320, 240);
        // The load is prepared before the selector is shown, with the same path that the channel
        // count is read from.
        app.tracker->prepareLoading(FileTypeSampleAllSamples, wav.c_str(), true, true, true);
        app.tracker->showSampleChannelSelector(app.tracker->moduleEditor->getNumSampleChannels(wav.c_str()));
        ok = savePicture(app.device, out + "/dialog-channel-selector.png");
        // Cancel ends the load.
        KwControl* cancel = app.tracker->dialog->getMessageBoxContainer()->getControlByID(31002);
        // Press and release share one point, 5 pixels in from the button's corner, so that they
        // make one click.
        const KwPoint p(cancel->getLocation().x + 5, cancel->getLocation().y + 5);
        KwEvent down(evLeftDown, &p, sizeof(p));
        app.screen.raiseEvent(&down);
        KwEvent up(evLeftUp, &p, sizeof(p));
        app.screen.raiseEvent(&up);
    }
    // The file goes after the block has destroyed the Application, so it is there for as long as
    // the load could need it.
    unlink(wav.c_str());
    return ok;
}

bool listDialog(const std::string& out)
{
    Application app(320, 240);
    DialogResponder responder;
    DialogListBox dialog(&app.screen, &responder, TrackerDialogID, "Result Log", false);
    static const char* const lines[] = {"Unused patterns removed: 3", "Unused instruments removed: 2",
                                        "Unused samples removed: 5", "Patterns packed: 12",
                                        "Samples minimized: 4", "Sample bytes saved: 48213",
                                        "Done."};
    for (const char* line : lines)
        dialog.getListBox()->addItem(line);
    dialog.show(true);
    return savePicture(app.device, out + "/dialog-list.png");
}

// The question is raised directly with its text, so no song of more than 31 instruments has to be
// built and no save is started.
bool saveWarning(const std::string& out)
{
    Application app(320, 240);
    app.tracker->showMessageBoxSized(30008, "Song contains more than 31 instruments\nSave anyway?",
                                     Tracker::MessageBoxYesNo, 318, -1, true);
    return savePicture(app.device, out + "/dialog-save-warning.png");
}

bool groupSelection(const std::string& out)
{
    Application app(320, 240);
    DialogResponder responder;
    // Declared before the dialog, the choices outlive it, whether or not it keeps a reference to
    // them.
    KwSimpleVector<KwString> choices(16, true);
    for (const char* c : {"White", "Pink", "Brown"})
        choices.add(new KwString(c));
    DialogGroupSelection dialog(&app.screen, &responder, TrackerDialogID, "Select noise type", choices);
    dialog.show(true);
    return savePicture(app.device, out + "/dialog-group-selection.png");
}

// The lists' selection is the source and instrument 1, sample 0 the target. Call it after loading,
// since it reads the selection at once.
void showChooser(Application& app)
{
    const kw_int32 instrument = app.tracker->listBoxInstruments->getSelectedIndex();
    const kw_int32 sample = app.tracker->listBoxSamples->getSelectedIndex();
    char instrumentLine[64], sampleLine[64];
    // Numbers are in hex, and the instrument's index is raised by one while the sample's is not:
    // index 9 with sample 0 gives "Copy ins. a to 1" and "Copy smp. 0 to 0".
    std::snprintf(instrumentLine, sizeof(instrumentLine), "Copy ins. %x to %x", instrument + 1, 1);
    std::snprintf(sampleLine, sizeof(sampleLine), "Copy smp. %x to %x", sample, 0);
    app.tracker->initInstrumentChooser(MessageBoxChooserCopy, "Copy ins", "Copy smp", "Copy instrument/sample\xef",
                                       instrumentLine, sampleLine, instrument, sample, 0);
    app.screen.setModalControl(app.tracker->instrumentChooser, true);
}

bool chooser(const std::string& out, const std::string& song)
{
    bool ok = true;
    {
        Application app(320, 240);
        loadSong(app, song);
        showChooser(app);
        ok = savePicture(app.device, out + "/instrument-chooser.png") && ok;
    }
    {
        Application app(640, 480);
        loadSong(app, song);
        showChooser(app);
        ok = savePicture(app.device, out + "/instrument-chooser-640x480.png") && ok;
    }
    {
        // Built although the program keeps one document.
        Application app(320, 240);
        loadSong(app, song);
        TabManager* tabs = app.tracker->tabManager;
        // The second document has a module editor of its own but shares the tracker's player
        // controller. It is added before the chooser is set up, so that the chooser can find both.
        tabs->documents.add(new TabManager::Document(tabs->createModuleEditor(), app.tracker->playerController));
        showChooser(app);
        ok = savePicture(app.device, out + "/instrument-chooser-two-documents.png") && ok;
    }
    return ok;
}

// The exit button's question is left unanswered; the Application simply ends with the function.
bool quitBox(const std::string& out)
{
    Application app(320, 240);
    app.click(ContainerTabBar, ButtonExit);
    return savePicture(app.device, out + "/quit-box.png");
}

} // namespace

// The calls stand left of the &&, so every group runs even after one has failed, and the result is
// true only if all succeeded.
bool dialogShots(const std::string& out, const std::string& song)
{
    bool ok = valueDialogs(out);
    ok = panningDialog(out) && ok;
    ok = zapDialog(out, song) && ok;
    ok = channelSelector(out) && ok;
    ok = listDialog(out) && ok;
    ok = saveWarning(out) && ok;
    ok = groupSelection(out) && ok;
    ok = chooser(out, song) && ok;
    ok = quitBox(out) && ok;
    return ok;
}
