#include "document/Zapper.h"

#include "disk/SectionHDRecorder.h"
#include "document/ModuleEditor.h"
#include "pattern/PatternEditor.h"
#include "playback/ModuleServices.h"
#include "playback/PlayerController.h"
#include "shell/Tracker.h"

int Zapper::newSongChannels() const
{
    return tracker.playerController->getPlayMode() == PlayerController::PlayModeFastTracker2 ? 8 : 4;
}

void Zapper::zapInstruments()
{
    tracker.signalWaitState(true);
    tracker.playerController->resetPlayTimeCounter();
    tracker.moduleEditor->createEmptySong(false, true, 8);
    tracker.updateSongInfo(false);
    tracker.signalWaitState(false);
}

void Zapper::zapPattern()
{
    tracker.signalWaitState(true);
    tracker.playerController->resetPlayTimeCounter();
    tracker.getPatternEditor()->clearPattern();
    tracker.updateSongInfo(false);
    tracker.signalWaitState(false);
}

void Zapper::clearSong(bool clearInstruments)
{
    tracker.signalWaitState(true);
    tracker.playerController->resetPlayTimeCounter();
    ModuleEditor* document = tracker.moduleEditor;
    document->createEmptySong(true, clearInstruments, newSongChannels());
    document->getModuleServices()->resetEstimatedSongLength();
    document->reloadCurrentPattern();
    if (tracker.sectionHDRecorder != nullptr)
        tracker.sectionHDRecorder->adjustOrders();
    tracker.ensureSongStopped(true, false);
    tracker.updateSongInfo(false);
    tracker.signalWaitState(false);
}

void Zapper::zapSong()
{
    clearSong(false);
}

void Zapper::zapAll()
{
    if (!tracker.checkForChanges(nullptr))
        return;
    clearSong(true);
}
