// The application's screens for the documentation: the main screen on each
// page, both input panels, the message boxes, the remap box and a tab
// header, each rendered by a Tracker on the memory display.

#include "TrackerShots.h"

#include "DialogShots.h"
#include "ShotApplication.h"

#include "DeviceFrame.h"
#include "PngZlib.h"
#include "controls/KwButton.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "graphics/KwDisplayDeviceMemory.h"
#include "shell/SectionSwitcher.h"
#include "shell/TabHeaderControl.h"
#include "shell/SystemMessage.h"
#include "shell/Tracker.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "panels/KwModalDialog.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <unistd.h>

namespace {

using namespace uishot;

// The button IDs follow the order of the names: page 3 clicks 103 and writes
// main-screen-scopes.png. Each page gets a fresh Application, so no page shows traces of the one
// before. The 640x480 picture clicks nothing and shows the screen as it starts up.
bool pages(const std::string& out)
{
    static const char* const names[5] = {"main", "song", "instruments", "scopes", "jam"};
    bool ok = true;
    for (kw_int32 page = 0; page < 5; page++) {
        Application app(320, 240);
        app.click(3042, 100 + page);
        app.screen.paint();
        ok = savePicture(app.device, out + "/main-screen-" + names[page] + ".png") && ok;
    }
    Application wide(640, 480);
    wide.screen.paint();
    ok = savePicture(wide.device, out + "/main-screen-640x480.png") && ok;
    return ok;
}

// The three pictures build on each other in one Application: the default panel, then the extended
// one, then the extended one with its key 472 clicked. Reordering the steps would change what the
// later pictures show.
bool inputPanels(const std::string& out)
{
    Application app(320, 240);
    app.screen.paint();
    bool ok = savePicture(app.device, out + "/input-panel-default.png");
    app.tracker->setInputControl(Tracker::SIPExtended);
    app.screen.paint();
    ok = savePicture(app.device, out + "/input-panel-extended.png") && ok;
    // "Sh" held: the keys show what they type shifted.
    app.click(3046, 472);
    app.screen.paint();
    return savePicture(app.device, out + "/input-panel-extended-shift.png") && ok;
}

// Each box gets its own Application because none of them is answered. There is no paint call here,
// so the picture is the frame as showMessageBoxSized, or initAdvEdit for the remap box, leaves it.
bool messageBoxes(const std::string& out)
{
    static const struct
    {
        Tracker::MessageBoxTypes type;
        const char* text;
        const char* file;
    } boxes[] = {
        {Tracker::MessageBoxOkay, "Error while loading/unknown format", "shell-box-okay.png"},
        {Tracker::MessageBoxOkay, "Another program holds the file", "shell-box-held.png"},
        {Tracker::MessageBoxYesNo, "Save current changes?", "shell-box-yes-no.png"},
        {Tracker::MessageBoxYesNoCancel, "Song contains more than\n31 instruments.\nSave anyway?",
         "shell-box-yes-no-cancel.png"},
    };
    bool ok = true;
    for (const auto& box : boxes) {
        Application app(320, 240);
        app.tracker->showMessageBoxSized(29999, box.text, box.type, -1, -1, true);
        ok = savePicture(app.device, out + "/" + box.file) && ok;
    }
    Application app(320, 240);
    app.tracker->initAdvEdit();
    return savePicture(app.device, out + "/remap-box.png") && ok;
}

// Ten tabs share a header 320 pixels wide, 32 pixels each on average, with titles from one
// character to more than twenty, so the picture shows how long and short ones fit together. Each
// tab's ID equals its index, and 8 selects the tab titled "x".
bool tabHeader(const std::string& out)
{
    Application app(320, 240);
    TabHeaderControl* header =
        new TabHeaderControl(10005, &app.screen, app.tracker, KwPoint(0, 0), KwSize(320, 16));
    app.screen.addControl(header);
    static const char* const titles[10] = {"Untitled.xm", "Dreams of a distant shore*", "acid-loop.xm",
                                           "chiptune.mod", "drums", "orchestral-suite.xm*",
                                           "4mat tribute", "...", "x", "Last song of the night"};
    for (kw_int32 i = 0; i < 10; i++)
        header->addTab(TabHeaderControl::TabHeader(titles[i], i));
    header->setSelectedTab(8);
    app.screen.paint();
    return savePicture(app.device, out + "/tab-header.png");
}

// Saves what the modal loop shows, then answers with "Okay".
struct ModalShot
{
    // Borrowed from the Application of the running loop pass, so a ModalShot must not be used
    // after that Application is gone.
    const KwDisplayDeviceMemory* device;
    std::string file;
    // Starts as false and is set only by the step function, so a message whose modal loop never
    // calls the step counts as a failed picture.
    bool saved;
};

// Runs from inside the modal loop, while SystemMessage::show() has not yet returned. The picture
// must be taken before the click, since the answer ends the dialog. Its success goes back through
// the context, because the return value only tells whether an Okay button was found and clicked.
bool shootAndAnswer(KwScreen* screen, KwDialogBase* dialog, void* context)
{
    ModalShot& shot = *static_cast<ModalShot*>(context);
    shot.saved = savePicture(*shot.device, shot.file);
    KwControl* okay = dialog->getMessageBoxContainer()->getControlByID(KwDialogBase::ButtonOkay);
    if (okay == nullptr)
        return false;
    // Five pixels in from the button's top left corner; press and release use the same point, so
    // they count as one click on it.
    const KwPoint p(okay->getLocation().x + 5, okay->getLocation().y + 5);
    KwEvent down(evLeftDown, &p, sizeof(p));
    screen->raiseEvent(&down);
    KwEvent up(evLeftUp, &p, sizeof(p));
    screen->raiseEvent(&up);
    return true;
}

// The file names are matched to the messages by number alone: message 0 goes to
// system-message-sound.png, message 3 to system-message-edit-mode.png. If the order of the enum
// changes, this list has to change with it.
bool systemMessages(const std::string& out)
{
    static const char* const files[4] = {"system-message-sound.png", "system-message-video.png",
                                         "system-message-restart.png", "system-message-edit-mode.png"};
    bool ok = true;
    for (kw_int32 m = 0; m < 4; m++) {
        Application app(320, 240);
        ModalShot shot{&app.device, out + "/" + files[m], false};
        // Installed before show(), which would otherwise wait for an answer that nobody gives.
        KwSetModalLoopStep(shootAndAnswer, &shot);
        SystemMessage(app.screen, static_cast<SystemMessage::Messages>(m)).show();
        // Removed before the pass ends, because the context points to the local shot, which is
        // gone after it.
        KwSetModalLoopStep(nullptr, nullptr);
        ok = shot.saved && ok;
    }
    return ok;
}

// The song page with a song dropped on the window.
bool withSong(const std::string& out, const std::string& song)
{
    Application app(320, 240);
    // The drop event is the only way the song gets in, and it returns no result. A modal control
    // left on the screen afterwards is taken as the sign that loading failed, so no picture of an
    // empty song is written under the song's name.
    app.drop(song);
    if (app.screen.getModalControl() != nullptr) {
        std::fprintf(stderr, "uishot: %s does not load\n", song.c_str());
        return false;
    }
    app.click(3042, 101);
    app.screen.paint();
    bool ok = savePicture(app.device, out + "/main-screen-with-song.png");
    // The same Application goes on to the instruments page; 101 and 102 are the IDs that pages()
    // uses for song and instruments.
    app.click(3042, 102);
    app.screen.paint();
    return savePicture(app.device, out + "/main-screen-with-song-instruments.png") && ok;
}

// A key pressed with Ctrl and Alt held, as the platform raises it.
void pressCtrlAlt(KwScreen& screen, char key)
{
    // The letter itself serves as the key code, so callers pass capitals: 'S' is sent as 83. The
    // modifiers stay set through the release and are cleared after it.
    const KeyModifiers held = static_cast<KeyModifiers>(ModCtrl | ModAlt);
    setKeyModifier(held);
    const KwKeyData data = {static_cast<kw_uint16>(key), 0, 0};
    KwEvent down(evKeyPress, &data, sizeof data);
    screen.raiseEvent(&down);
    KwEvent up(evKeyRelease, &data, sizeof data);
    screen.raiseEvent(&up);
    clearKeyModifier(held);
}

// Section keys pressed one after another: each screen is the one the last
// section has when it is opened from the main screen.
bool sectionKeys(const std::string& out)
{
    // Each string is a sequence for one Application. "SDS" presses S, D and S again, and only the
    // screen after the third key is painted and saved.
    static const struct
    {
        const char* keys;
        const char* file;
    } shots[] = {
        {"SDS", "section-keys-samples-after-disk-menu.png"},
        {"SD", "section-keys-disk-menu-after-samples.png"},
        {"ST", "section-keys-transpose-after-samples.png"},
        {"IC", "section-keys-settings-after-instruments.png"},
    };
    bool ok = true;
    for (const auto& shot : shots) {
        // A new Application for each sequence, so that it begins at the main screen and no section
        // is left open by the sequence before.
        Application app(320, 240);
        for (const char* key = shot.keys; *key != '\0'; key++)
            pressCtrlAlt(app.screen, *key);
        app.screen.paint();
        ok = savePicture(app.device, out + "/" + shot.file) && ok;
    }
    return ok;
}

} // namespace

// Every group runs even after an earlier one failed, because each call stands left of the &&; the
// result is true only if all succeeded. The audio driver is chosen first, before any Application
// starts.
bool trackerShots(const std::string& out, const std::string& song)
{
    // The main screen starts the audio: never the user's sound card here.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    bool ok = pages(out);
    ok = inputPanels(out) && ok;
    ok = messageBoxes(out) && ok;
    ok = tabHeader(out) && ok;
    ok = systemMessages(out) && ok;
    ok = sectionKeys(out) && ok;
    // Without a song only this group is left out; dialogShots still runs and is handed the empty
    // path.
    if (!song.empty())
        ok = withSong(out, song) && ok;
    ok = dialogShots(out, song) && ok;
    return ok;
}
