// The settings screen for the documentation: its ten pages as they pair up
// on a 320-wide screen, the driver and resampler lists, the Restore
// question, and the quick options in a ProTracker and the FastTracker 2 mode
// with their panning dialog.

#include "SettingsShots.h"

#include "ShotApplication.h"
#include "core/KwEvent.h"
#include "playback/PlayerController.h"
#include "settings/SectionQuickOptions.h"
#include "settings/SectionSettings.h"

#include <string>

namespace {

using namespace uishot;

typedef SectionSettings S;

// The modifiers are global state outside the event: the key data carries only the key code. They
// are set before the press and cleared after the release, so a click that follows is not taken as
// one with Ctrl and Alt held.
void pressKey(Application& app, kw_uint16 key, kw_uint32 modifiers)
{
    setKeyModifier(static_cast<KeyModifiers>(modifiers));
    const KwKeyData k = {key, 0, 0};
    KwEvent down(evKeyPress, &k, sizeof(k));
    app.screen.raiseEvent(&down);
    KwEvent up(evKeyRelease, &k, sizeof(k));
    app.screen.raiseEvent(&up);
    clearKeyModifier(static_cast<KeyModifiers>(modifiers));
}

// All six pictures come from one Application, so whatever one entry changes is still there for the
// next. The section is opened once, before the loop.
bool pages(const std::string& out)
{
    struct
    {
        kw_int32 category;
        bool next;
        const char* file;
    } const shots[] = {
        {S::ButtonCategoryIO, false, "settings-io-1-2.png"},
        {S::ButtonCategoryIO, true, "settings-io-2-3.png"},
        {S::ButtonCategoryLayout, false, "settings-layout.png"},
        {S::ButtonCategoryFonts, false, "settings-fonts.png"},
        {S::ButtonCategoryMisc, false, "settings-misc-1-2.png"},
        {S::ButtonCategoryMisc, true, "settings-misc-2-3.png"},
    };
    bool ok = true;
    Application app(320, 240);
    pressKey(app, 'C', ModCtrl | ModAlt);
    for (const auto& shot : shots) {
        app.click(S::ContainerSettings, shot.category);
        if (shot.next)
            app.click(S::ContainerSettings, S::ButtonNextPage);
        app.screen.paint();
        // The call stands left of the && so that a picture that cannot be written does not keep
        // the remaining ones from being tried.
        ok = savePicture(app.device, out + "/" + shot.file) && ok;
        if (shot.next)
            app.click(S::ContainerSettings, S::ButtonPreviousPage);
    }
    return ok;
}

bool dialogs(const std::string& out)
{
    bool ok = true;
    const struct
    {
        kw_int32 category;
        kw_int32 button;
        const char* file;
    } shots[] = {
        {S::ButtonCategoryIO, S::ButtonDriver, "settings-driver-dialog.png"},
        {S::ButtonCategoryIO, S::ButtonResampler, "settings-resampler-dialog.png"},
        {S::ButtonCategoryLayout, S::ButtonRestore, "settings-restore-question.png"},
    };
    // Each entry starts its own Application because nothing here closes the dialog it opened; in a
    // shared one it would still be open when the next category is clicked.
    for (const auto& shot : shots) {
        Application app(320, 240);
        pressKey(app, 'C', ModCtrl | ModAlt);
        app.click(S::ContainerSettings, shot.category);
        app.click(S::ContainerSettings, shot.button);
        app.screen.paint();
        ok = savePicture(app.device, out + "/" + shot.file) && ok;
    }
    return ok;
}

// The two blocks are separate scopes so that the first Tracker, with its switched play mode, is
// gone and HOME is restored before the second starts. The second block sets no mode and shows the
// one a Tracker starts with. The panning dialog is opened last because it stays open over the
// quick options.
bool quickOptions(const std::string& out)
{
    bool ok = true;
    {
        Application app(320, 240);
        app.tracker->playerController->switchPlayMode(PlayerController::PlayModeProTracker2, true);
        pressKey(app, 'O', ModCtrl | ModAlt);
        app.screen.paint();
        ok = savePicture(app.device, out + "/quick-options-protracker.png") && ok;
        app.click(SectionQuickOptions::ContainerQuickOptions, SectionQuickOptions::ButtonSetPanning);
        app.screen.paint();
        ok = savePicture(app.device, out + "/quick-options-panning.png") && ok;
    }
    {
        Application app(320, 240);
        pressKey(app, 'O', ModCtrl | ModAlt);
        app.screen.paint();
        ok = savePicture(app.device, out + "/quick-options-fasttracker.png") && ok;
    }
    return ok;
}

} // namespace

bool settingsShots(const std::string& out)
{
    // Here a failed group stops the run: if one page picture cannot be written, no dialog or quick
    // options picture is made. Inside a group, the remaining pictures are still tried.
    return pages(out) && dialogs(out) && quickOptions(out);
}
