// Start-up: the settings getters the platform layer asks before the display
// exists, and the sequence that builds the main screen, reads the
// configuration file, applies the settings and starts the audio.

#include "shell/Tracker.h"

#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"
#include "core/KwScreen.h"
#include "logo/LogoSmall.h"
#include "module/XMFile.h"
#include "playback/PlayerMaster.h"
#include "shell/SystemMessage.h"
#include "shell/TrackerControlIDs.h"
#include "system/System.h"

#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace {

bool configurationFileExists()
{
    const KwString path = System::getConfigFileName();
    return XMFile::exists(path.getStrBuffer());
}

// Waits out what is left of the half second since `since`: nothing once it
// has passed, all of it when the clock went backwards.
void waitRestOfHalfSecond(kw_uint32 since)
{
    const kw_int32 elapsed = static_cast<kw_int32>(KwGetTickCount() - since);
    if (elapsed < 0)
        System::msleep(500);
    else if (elapsed < 500)
        System::msleep(500 - elapsed);
}

// The fades step by the time the previous frame took (0.16 per
// millisecond), so they last the same at any frame rate.
float frameStep(kw_uint32 frameStart)
{
    const kw_int32 elapsed = static_cast<kw_int32>(KwGetTickCount() - frameStart);
    const kw_int32 step = elapsed < 0 ? -elapsed : elapsed;
    return static_cast<float>(step == 0 ? 1 : step);
}

kw_int32 intValue(const TrackerSettingsDatabase& database, const char* key)
{
    KwDictionaryKey* entry = database.restore(key);
    return entry != nullptr ? static_cast<kw_int32>(entry->getIntValue()) : 0;
}

} // namespace

// A file under a lease its holder never lets go is refused after the
// stream's wait; the getters and start-up each read it, and each would wait
// as long again.
bool Tracker::readConfigurationInto(TrackerSettingsDatabase& database)
{
    if (configurationHeld)
        return false;
    const KwString path = System::getConfigFileName();
    if (database.readFile(path.getStrBuffer()))
        return true;
    // Held still, as against unreadable or let go since: one more try that
    // does not wait.
    if (errno == EWOULDBLOCK) {
        const int fd = open(path.getStrBuffer(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        configurationHeld = fd < 0 && errno == EWOULDBLOCK;
        if (fd >= 0)
            close(fd);
    }
    return false;
}

bool Tracker::getShowSplashFlagFromDatabase()
{
    if (!configurationFileExists())
        return true;
    TrackerSettingsDatabase copy(*settingsDatabase);
    readConfigurationInto(copy);
    return intValue(copy, "SHOWSPLASH") != 0;
}

bool Tracker::getFullScreenFlagFromDatabase()
{
    if (!configurationFileExists())
        return false;
    TrackerSettingsDatabase copy(*settingsDatabase);
    readConfigurationInto(copy);
    return intValue(copy, "FULLSCREEN") != 0;
}

kw_int32 Tracker::getScreenScaleFactorFromDatabase()
{
    if (!configurationFileExists())
        return 1;
    TrackerSettingsDatabase copy(*settingsDatabase);
    readConfigurationInto(copy);
    return intValue(copy, "SCREENSCALEFACTOR");
}

KwSize Tracker::getWindowSizeFromDatabase()
{
    if (!configurationFileExists())
        return KwSize(KwScreen::getDefaultWidth(), KwScreen::getDefaultHeight());
    TrackerSettingsDatabase copy(*settingsDatabase);
    readConfigurationInto(copy);
    const kw_int32 height = intValue(copy, "YRESOLUTION");
    const kw_int32 width = intValue(copy, "XRESOLUTION");
    return KwSize(width, height);
}

void Tracker::showSplash()
{
    screen->clear();
    float intensity = 0.0f;
    float step = 100.0f;
    do {
        const kw_uint32 frameStart = KwGetTickCount();
        screen->paintSplash(LogoSmall::getPixels(), LogoSmall::width, LogoSmall::height, LogoSmall::pitch,
                            LogoSmall::bytesPerPixel, static_cast<kw_int32>(intensity));
        intensity += step * 0.16f;
        step = frameStep(frameStart);
    } while (intensity <= 256.0f);
    screen->paintSplash(LogoSmall::getPixels(), LogoSmall::width, LogoSmall::height, LogoSmall::pitch,
                        LogoSmall::bytesPerPixel, 256);
    // The splash stays on the display while the main screen is built.
    screen->enableDisplay(false);
}

void Tracker::hideSplash()
{
    screen->clear();
    screen->paintSplash(LogoSmall::getPixels(), LogoSmall::width, LogoSmall::height, LogoSmall::pitch,
                        LogoSmall::bytesPerPixel, 256);
    screen->enableDisplay(true);
    float intensity = 256.0f;
    float step = 100.0f;
    do {
        const kw_uint32 frameStart = KwGetTickCount();
        screen->paintSplash(LogoSmall::getPixels(), LogoSmall::width, LogoSmall::height, LogoSmall::pitch,
                            LogoSmall::bytesPerPixel, static_cast<kw_int32>(intensity));
        intensity -= step * 0.16f;
        step = frameStep(frameStart);
    } while (intensity >= 0.0f);
    screen->clear();
    screen->pauseUpdate(true);
    if (KwControl* grid = screen->getControlByID(ControlPatternEditor))
        screen->paintControl(grid, false);
    screen->paint(true, false);
    screen->pauseUpdate(false);
}

void Tracker::startUp(bool noSplash)
{
    const bool splash = !noSplash && getShowSplashFlagFromDatabase();
    kw_uint32 t0 = KwGetTickCount();
    if (splash) {
        showSplash();
        initUI();
        waitRestOfHalfSecond(t0);
        t0 = KwGetTickCount();
    } else {
        // Nothing half-built is shown.
        screen->enableDisplay(false);
        initUI();
    }

    if (configurationFileExists()) {
        settingsDatabaseCopy = new TrackerSettingsDatabase(*settingsDatabase);
        readConfigurationInto(*settingsDatabaseCopy);
        delete settingsDatabase;
        settingsDatabase = settingsDatabaseCopy;
        settingsDatabaseCopy = nullptr;
    }

    // The file's own VERSION is still in force here: the buffer-size rule
    // depends on it.
    applySettings(settingsDatabase, nullptr, true, false);
    settingsDatabase->store("VERSION", TrackerConfig::version);

    updateSongInfo(false);
    updateWindowTitle();

    const bool audioStarted = playerMaster->start();

    if (splash) {
        waitRestOfHalfSecond(t0);
        hideSplash();
    } else {
        screen->enableDisplay(true);
    }
    screen->paint(true, false);

    // The program goes on without sound.
    if (!audioStarted)
        SystemMessage(*screen, SystemMessage::SoundDriverFailed).show();
}
