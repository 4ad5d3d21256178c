// Start-up: the settings getters the platform layer asks before the display
// exists, and the sequence that builds the main screen, reads the
// configuration file, applies the settings and starts the audio.

#include "shell/Tracker.h"

#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"
#include "core/KwScreen.h"
#include "module/XMFile.h"
#include "playback/PlayerMaster.h"
#include "shell/SystemMessage.h"
#include "system/System.h"

#include <initializer_list>

namespace {

bool configurationFileExists()
{
    const KwString path = System::getConfigFileName();
    return XMFile::exists(path.getStrBuffer());
}

kw_int32 intValue(const TrackerSettingsDatabase& database, const char* key)
{
    KwDictionaryKey* entry = database.restore(key);
    return entry != nullptr ? static_cast<kw_int32>(entry->getIntValue()) : 0;
}

} // namespace

bool Tracker::readConfigurationInto(TrackerSettingsDatabase& database)
{
    const KwString path = System::getConfigFileName();
    return database.readFile(path.getStrBuffer());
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

void Tracker::startUp(bool noSplash)
{
    screen->enableDisplay(false);
    initUI();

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

    screen->enableDisplay(true);
    screen->paint(true, false);

    // The program goes on without sound.
    if (!audioStarted)
        SystemMessage(*screen, SystemMessage::SoundDriverFailed).show();
    (void)noSplash;
}
