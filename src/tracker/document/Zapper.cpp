#include "document/Zapper.h"

#include "controls/KwListBox.h"
#include "disk/SectionHDRecorder.h"
#include "document/ModuleEditor.h"
#include "module/XModule.h"
#include "pattern/PatternEditor.h"
#include "playback/ModuleServices.h"
#include "playback/PlayerController.h"
#include "shell/Tracker.h"

int Zapper::newSongChannels() const
{
    return tracker.playerController->getPlayMode() == PlayerController::PlayModeFastTracker2 ? 8 : 4;
}

namespace {

// A song that had more instruments than the empty one's leaves the list on
// its new last instrument: notes typed from then on get that one.
void followInstrumentList(Tracker& tracker, kw_int32 selectedBefore)
{
    KwListBox* list = tracker.listBoxInstruments;
    if (list != nullptr && list->getSelectedIndex() != selectedBefore)
        tracker.selectInstrument(list->getSelectedIndex() + 1);
}

kw_int32 selectedInstrument(const Tracker& tracker)
{
    return tracker.listBoxInstruments != nullptr ? tracker.listBoxInstruments->getSelectedIndex() : -1;
}

} // namespace

void Zapper::zapInstruments()
{
    tracker.signalWaitState(true);
    tracker.playerController->resetPlayTimeCounter();
    const kw_int32 selected = selectedInstrument(tracker);
    tracker.moduleEditor->createEmptySong(false, true, 8);
    tracker.updateSongInfo(false);
    followInstrumentList(tracker, selected);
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
    // Stopped first: the document's own suspension would otherwise let the
    // song go on for a moment at its old position in the cleared one.
    tracker.ensureSongStopped(true, false);
    const kw_int32 selected = selectedInstrument(tracker);
    ModuleEditor* document = tracker.moduleEditor;
    document->createEmptySong(true, clearInstruments, newSongChannels());
    // The player keeps the tempo it stopped at, which it shows and writes
    // back into the song on the next play or stop; it takes the new song's,
    // as after a load.
    const TXMHeader& header = document->getModule()->header;
    tracker.playerController->setSpeed(header.bpm, header.tempo, true);
    document->getModuleServices()->resetEstimatedSongLength();
    document->reloadCurrentPattern();
    if (tracker.sectionHDRecorder != nullptr)
        tracker.sectionHDRecorder->adjustOrders();
    tracker.updateSongInfo(false);
    followInstrumentList(tracker, selected);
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
