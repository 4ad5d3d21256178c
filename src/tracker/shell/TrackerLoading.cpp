// Loading every kind of file through one flow: the change question, the wait
// state, the play state remembered and the player suspended, a packed file
// unpacked into a temporary file, the load through the document or the
// pattern editor, and the one place that ends every load (finishLoading).

#include "shell/Tracker.h"

#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"
#include "controls/KwListBox.h"
#include "core/KwScreen.h"
#include "disk/SectionDiskMenu.h"
#include "document/FileExtProvider.h"
#include "document/FileIdentificator.h"
#include "document/ModuleEditor.h"
#include "front/Decompressor.h"
#include "instrument/SectionInstruments.h"
#include "module/LeasedOpen.h"
#include "panels/KwModalDialog.h"
#include "pattern/PatternEditor.h"
#include "playback/PlayerController.h"
#include "sample/SectionSamples.h"
#include "shell/SectionSwitcher.h"
#include "shell/TabManager.h"
#include "shell/TrackerControlIDs.h"
#include "system/System.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const errorLoading = "Error while loading/unknown format";
const char* const errorUnpacking = "Unrecognized type/corrupt file";
const char* const errorNotFound = "File not found";
const char* const errorUnreadable = "File cannot be read";
const char* const errorHeld = "Another program holds the file";

bool settingIsSet(TrackerSettingsDatabase* settings, const char* key)
{
    const KwDictionaryKey* pair = settings->restore(key);
    return pair != nullptr && pair->getIntValue() != 0;
}

// Why a path cannot be loaded at all, or null: nothing there, no regular
// file that may be read (a directory, a device, a FIFO that would wait for a
// writer), or one another program holds under a lease it does not let go
// of. Once this open got through, the holder has let go and the reads that
// follow do not wait again.
const char* unreadableReason(const KwString& path)
{
    struct stat status;
    if (stat(path.getStrBuffer(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? errorNotFound : errorUnreadable;
    if (!S_ISREG(status.st_mode))
        return errorUnreadable;
    const int fd = LeasedOpen::open(path.getStrBuffer(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == EWOULDBLOCK ? errorHeld : errorUnreadable;
    close(fd);
    return nullptr;
}

void removeTemporaryFile(const KwString& path)
{
    if (!path.isEmpty())
        std::remove(path.getStrBuffer());
}

// A new song's pattern editor starts without the old song's undo steps: the
// patterns sit at the same addresses, so the old steps would be taken for the
// new song's.
void forgetPatternUndo(Tracker& tracker)
{
    tracker.getPatternEditor()->reset();
}

kw_int32 selectedInstrument(const Tracker& tracker)
{
    const kw_int32 index = tracker.listBoxInstruments != nullptr ? tracker.listBoxInstruments->getSelectedIndex() : 0;
    return index < 0 ? 0 : index;
}

kw_int32 selectedSample(const Tracker& tracker)
{
    const kw_int32 index = tracker.listBoxSamples != nullptr ? tracker.listBoxSamples->getSelectedIndex() : 0;
    return index < 0 ? 0 : index;
}

void refreshInstrumentLists(Tracker& tracker)
{
    tracker.updateInstrumentsListBox(false);
    tracker.updateSamplesListBox(false);
}

} // namespace

bool Tracker::loadsModuleIntoNewTab() const
{
    // Opening a tab does nothing while the program keeps one document, so
    // the setting cannot spare the current song.
    return TrackerConfig::numTabs > 1 && settingIsSet(settingsDatabase, "TABS_LOADMODULEINNEWTAB");
}

void Tracker::loadType(FileTypes type)
{
    if (!useInternalDiskBrowser || sectionDiskMenu == nullptr) {
        loadTypeWithDialog(type, true, true);
        return;
    }
    screen->pauseUpdate(true);
    sectionSwitcher->hideBottomSection();
    sectionDiskMenu->selectSaveType(type);
    eventKeyDownBinding_InvokeSectionDiskMenu();
    screen->pauseUpdate(false);
    screen->paint(true, false);
}

bool Tracker::loadTypeWithDialog(FileTypes type, bool suspendPlayer, bool repaint)
{
    const FileTypeTables::Info* info = FileTypeTables::getInfo(type);
    if (info == nullptr || info->openCaption == nullptr)
        return false;
    if (type == FileTypeSongAllModules && !checkForChangesOpenModule())
        return false;

    KwString name;
    {
        FileExtProvider provider;
        KwOpenPanel panel(screen, info->openCaption);
        switch (type) {
        case FileTypeSongAllModules: panel.addExtensions(provider.getModuleExtensions()); break;
        case FileTypePatternXP: panel.addExtensions(provider.getPatternExtensions()); break;
        case FileTypeTrackXT: panel.addExtensions(provider.getTrackExtensions()); break;
        case FileTypeInstrumentAllInstruments: panel.addExtensions(provider.getInstrumentExtensions()); break;
        default: panel.addExtensions(provider.getSampleExtensions()); break;
        }
        if (panel.runModal() != ModalResultOkay)
            return true;
        name = panel.getFileName();
    }
    if (name.isEmpty())
        return true;
    // The question was asked before the panel.
    return loadTypeFromFile(type, name, suspendPlayer, repaint, false);
}

bool Tracker::loadGenericFileType(const KwString& path)
{
    // Every failure says why, as the open panels' loads do; the document is
    // not touched before the file is known to be something we load.
    if (const char* reason = unreadableReason(path)) {
        showMessageBox(MessageBoxError, reason, MessageBoxOkay, true);
        return false;
    }
    kw_int32 kind = FileIdentificator(path).getFileType();

    if (kind == FileIdentificator::FileTypeCompressed) {
        // What the archive holds decides the kind; the unpacking is done
        // again with that kind's hint when the file is loaded.
        const KwString temporary = ModuleEditor::getTempFilename();
        const bool unpacked = !temporary.isEmpty() &&
                              Decompressor(path).decompress(temporary, DecompressorBase::HintAll);
        if (unpacked)
            kind = FileIdentificator(temporary).getFileType();
        removeTemporaryFile(temporary);
        if (!unpacked) {
            showMessageBox(MessageBoxError, errorUnpacking, MessageBoxOkay, true);
            return false;
        }
    }

    const kw_int32 type = FileTypeTables::loadTypeForFileKind(kind);
    if (type == 0) {
        showMessageBox(MessageBoxError, errorLoading, MessageBoxOkay, true);
        return false;
    }
    return loadTypeFromFile(static_cast<FileTypes>(type), path, true, true, true);
}

bool Tracker::loadDroppedFile(const KwString& path)
{
    return loadGenericFileType(path);
}

bool Tracker::prepareLoading(FileTypes type, const KwString& path, bool suspendPlayer, bool repaint,
                             bool checkChanges)
{
    loadTempFileMade = false;
    loadOpenedTab = false;
    loadCancelled = false;
    // What the load remembers names the file whatever the browsing does to
    // the working directory later.
    const KwString absolute = System::makeAbsolutePath(path);
    loadFileName = absolute;
    preferredFileName = absolute;
    loadSuspendsPlayer = suspendPlayer;
    loadRepaints = repaint;
    loadSucceeded = true;

    if (type == FileTypeSongAllModules && checkChanges && !checkForChangesOpenModule())
        return false;

    errorText = errorLoading;
    signalWaitState(true);

    if (type == FileTypeSongAllModules && loadsModuleIntoNewTab() &&
        (moduleEditor->hasChanged() || !moduleEditor->isEmpty())) {
        tabManager->openNewTab(nullptr, nullptr);
        loadOpenedTab = true;
    }

    // A single row played is no playback to come back to.
    if (playerController->isPlayingRowOnly()) {
        loadWasPlaying = loadWasPlayingPattern = false;
    } else {
        loadWasPlayingPattern = playerController->isPlayingPattern();
        loadWasPlaying = playerController->isPlaying() || loadWasPlayingPattern;
    }

    if (loadSuspendsPlayer)
        playerController->suspendPlayer(true, true);

    // No reader is handed what is no readable file.
    if (const char* reason = unreadableReason(absolute)) {
        errorText = reason;
        loadSucceeded = false;
        finishLoading();
        return false;
    }

    if (FileIdentificator(absolute).getFileType() == FileIdentificator::FileTypeCompressed) {
        // The temporary file exists from here on, so finishLoading removes
        // it on every path, a failed unpacking included.
        const KwString temporary = ModuleEditor::getTempFilename();
        if (!temporary.isEmpty()) {
            loadFileName = temporary;
            loadTempFileMade = true;
        }
        const bool unpacked =
            loadTempFileMade &&
            Decompressor(absolute).decompress(temporary, static_cast<DecompressorBase::Hints>(fileTypeToHint(type)));
        if (!unpacked) {
            errorText = errorUnpacking;
            loadSucceeded = false;
            finishLoading();
            return false;
        }
    }
    return true;
}

KwString Tracker::loadedSampleName() const
{
    return loadTempFileMade ? preferredFileName.stripExtension() : preferredFileName;
}

bool Tracker::loadTypeFromFile(FileTypes type, const KwString& path, bool suspendPlayer, bool repaint,
                               bool checkChanges)
{
    if (!prepareLoading(type, path, suspendPlayer, repaint, checkChanges))
        return false;

    const char* file = loadFileName.getStrBuffer();
    const char* preferred = preferredFileName.isEmpty() ? nullptr : preferredFileName.getStrBuffer();

    switch (type) {
    case FileTypeSongAllModules:
        loadSucceeded = moduleEditor->openSong(file, preferred);
        if (loadSucceeded)
            forgetPatternUndo(*this);
        updateAfterLoad(loadSucceeded, loadWasPlaying, loadWasPlayingPattern);
        break;
    case FileTypePatternXP:
    case FileTypeTrackXT:
        loadSucceeded = type == FileTypePatternXP ? getPatternEditor()->loadExtendedPattern(loadFileName)
                                                  : getPatternEditor()->loadExtendedTrack(loadFileName);
        updateSongInfo(true);
        break;
    case FileTypeInstrumentAllInstruments:
        loadSucceeded = moduleEditor->loadInstrument(file, selectedInstrument(*this));
        refreshAfterInstrumentLoad();
        break;
    case FileTypeSampleAllSamples: {
        const kw_int32 channels = moduleEditor->getNumSampleChannels(file);
        if (channels < 1) {
            loadSucceeded = false;
            break;
        }
        if (channels > 1 && !settingIsSet(settingsDatabase, "AUTOMIXDOWNSAMPLES")) {
            // The load stays open (player suspended, temporary file kept)
            // until the chooser is answered.
            signalWaitState(false);
            showSampleChannelSelector(channels);
            return true;
        }
        const KwString name = loadedSampleName();
        const char* sampleName = name.isEmpty() ? nullptr : name.getStrBuffer();
        loadSucceeded = moduleEditor->loadSample(file, selectedInstrument(*this), selectedSample(*this),
                                                 channels == 1 ? 0 : -1, sampleName);
        refreshAfterSampleLoad();
        break;
    }
    default: break;
    }

    return finishLoading();
}

void Tracker::refreshAfterSampleLoad()
{
    if (sectionSamples != nullptr)
        sectionSamples->updateAfterLoad();
    else
        refreshInstrumentLists(*this);
}

void Tracker::refreshAfterInstrumentLoad()
{
    if (sectionInstruments != nullptr)
        sectionInstruments->updateAfterLoad();
    else
        refreshInstrumentLists(*this);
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
    if (loadTempFileMade) {
        removeTemporaryFile(loadFileName);
        loadTempFileMade = false;
    }
    if (!loadSucceeded && loadOpenedTab)
        tabManager->closeTab(-1);
    return loadCancelled ? true : loadSucceeded;
}
