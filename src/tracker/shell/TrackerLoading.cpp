// Loading a module file: the preparation (play state remembered, player
// suspended, wait state), the load through the document, and the one place
// that ends every load.

#include "shell/Tracker.h"

#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"
#include "core/KwScreen.h"
#include "document/FileIdentificator.h"
#include "document/ModuleEditor.h"
#include "playback/PlayerController.h"
#include "shell/TabManager.h"
#include "shell/TrackerControlIDs.h"

#include <cstdio>
#include <initializer_list>

bool Tracker::loadGenericFileType(const KwString& path)
{
    FileIdentificator identificator(path);
    switch (identificator.getFileType()) {
    case FileIdentificator::FileTypeModule: return loadTypeFromFile(FileTypeSongAllModules, path, true, true, true);
    default: return false;
    }
}

bool Tracker::prepareLoading(FileTypes type, const KwString& path, bool suspendPlayer, bool repaint, bool)
{
    loadTempFileMade = false;
    loadOpenedTab = false;
    loadCancelled = false;
    loadFileName = path;
    preferredFileName = path;
    loadSuspendsPlayer = suspendPlayer;
    loadRepaints = repaint;
    loadSucceeded = true;

    errorText = "Error while loading/unknown format";
    signalWaitState(true);

    if (type == FileTypeSongAllModules) {
        KwDictionaryKey* newTab = settingsDatabase->restore("TABS_LOADMODULEINNEWTAB");
        if (newTab != nullptr && newTab->getIntValue() != 0 && (moduleEditor->hasChanged() || !moduleEditor->isEmpty())) {
            tabManager->openNewTab(nullptr, nullptr);
            loadOpenedTab = true;
        }
    }

    if (playerController->isPlayingRowOnly()) {
        loadWasPlaying = loadWasPlayingPattern = false;
    } else {
        loadWasPlayingPattern = playerController->isPlayingPattern();
        loadWasPlaying = playerController->isPlaying() || loadWasPlayingPattern;
    }

    if (loadSuspendsPlayer)
        playerController->suspendPlayer(true, true);
    return true;
}

bool Tracker::loadTypeFromFile(FileTypes type, const KwString& path, bool suspendPlayer, bool repaint,
                               bool checkChanges)
{
    if (!prepareLoading(type, path, suspendPlayer, repaint, checkChanges))
        return false;

    if (type == FileTypeSongAllModules) {
        const char* preferred = preferredFileName.isEmpty() ? nullptr : preferredFileName.getStrBuffer();
        loadSucceeded = moduleEditor->openSong(loadFileName.getStrBuffer(), preferred);
        updateAfterLoad(loadSucceeded, loadWasPlaying, loadWasPlayingPattern);
    }

    return finishLoading();
}

bool Tracker::finishLoading()
{
    signalWaitState(false);
    if (loadRepaints) {
        screen->paint(true, false);
        updateWindowTitle(moduleEditor->getModuleFileName(ModuleEditor::ModSaveTypeDefault));
    }
    if (!loadSucceeded && !loadCancelled)
        showMessageBox(MessageBoxError, errorText, MessageBoxOkay, true);
    if (loadSuspendsPlayer)
        playerController->resumePlayer(true);
    if (loadTempFileMade)
        std::remove(loadFileName.getStrBuffer());
    if (!loadSucceeded && loadOpenedTab)
        tabManager->closeTab(-1);
    return loadCancelled ? true : loadSucceeded;
}
