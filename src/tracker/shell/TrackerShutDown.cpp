// The end of the program's life: the shut-down step the platform layer runs,
// and the crash backup.

#include "shell/Tracker.h"

#include "core/KwScreen.h"
#include "document/ModuleEditor.h"
#include "playback/PlayerMaster.h"

#include <initializer_list>

bool Tracker::shutDown()
{
    playerMaster->stop(true);
    return true;
}

bool Tracker::hasUnsavedChanges()
{
    return moduleEditor != nullptr && moduleEditor->hasChanged();
}

kw_int32 Tracker::saveModule(const KwString& fileName)
{
    return moduleEditor->saveBackup(fileName.getStrBuffer());
}

void Tracker::handleQuit()
{
    // The settings screen drops its unapplied changes here once it exists.
    screen->shutDown();
}
