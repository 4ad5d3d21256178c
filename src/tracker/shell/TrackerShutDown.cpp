// The end of the program's life and the guard against losing work: the
// question whether to save a changed song, quitting, the shut-down step the
// platform layer runs (questions, audio stopped, the run-time state stored
// and the configuration file written), and the crash backup.

#include "shell/Tracker.h"

#include "config/GlobalColorConfig.h"
#include "config/ColorPalette.h"
#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"
#include "core/KwAssert.h"
#include "core/KwDictionary.h"
#include "core/KwScreen.h"
#include "core/KwTools.h"
#include "disk/SectionDiskMenu.h"
#include "disk/SectionHDRecorder.h"
#include "disk/SectionOptimize.h"
#include "document/ModuleEditor.h"
#include "instrument/EnvelopeEditorControl.h"
#include "instrument/SectionInstruments.h"
#include "panels/KwModalDialog.h"
#include "pattern/PatternEditor.h"
#include "pattern/PatternEditorControl.h"
#include "playback/PlayerController.h"
#include "playback/PlayerLogic.h"
#include "playback/PlayerMaster.h"
#include "sample/SampleEditorControl.h"
#include "sample/SectionSamples.h"
#include "settings/SectionQuickOptions.h"
#include "settings/SectionSettings.h"
#include "shell/TabManager.h"
#include "shell/TrackerControlIDs.h"
#include "system/System.h"
#include "views/TitlePageManager.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const char* const playModeNames[5] = {"AUTO", "PROTRACKER2", "PROTRACKER3", "SCREAMTRACKER3", "FASTTRACKER2"};

KwString numberedKey(const char* prefix, kw_int32 n)
{
    char key[64];
    std::snprintf(key, sizeof key, "%s%i", prefix, n);
    return KwString(key);
}

} // namespace

bool Tracker::checkForChanges(ModuleEditor* editor)
{
    ModuleEditor* document = editor != nullptr ? editor : moduleEditor;
    if (!document->hasChanged())
        return true;
    // Nothing that would replace the changes goes on from under a file panel
    // that still runs.
    if (KwOpenPanel::isAnyRunning())
        return false;

    const KwModalResult answer = KwQuitSaveAlert(screen).runModal();
    if (answer == ModalResultNo)
        return true;
    if (answer != ModalResultOkay)
        return false;

    // Yes means the changes are kept: a cancelled panel or a failed save
    // stops whatever was about to replace or drop them.
    KwString name;
    {
        KwSavePanel panel(screen, "Save Extended Module",
                          document->getModuleFileNameFull(ModuleEditor::ModSaveTypeXM));
        panel.addExtension("xm", "Fasttracker 2 Module");
        if (panel.runModal() != ModalResultOkay)
            return false;
        name = panel.getFileName();
    }
    if (name.isEmpty())
        return false;

    signalWaitState(true);
    const bool saved = document->saveSong(name.getStrBuffer(), ModuleEditor::ModSaveTypeXM);
    signalWaitState(false);
    if (!saved) {
        // A box that waits for its answer (a load's chooser) is not replaced:
        // the error is told over it.
        if (screen->getModalControl() != nullptr)
            KwMessageBox(screen, "System request", "Error while saving").runModal();
        else
            showMessageBox(MessageBoxError, "Error while saving", MessageBoxOkay, true);
        return false;
    }
    if (document == moduleEditor)
        updateWindowTitle(moduleEditor->getModuleFileName(ModuleEditor::ModSaveTypeDefault));
    return true;
}

bool Tracker::checkForChangesOpenModule()
{
    if (loadsModuleIntoNewTab())
        return true;
    return checkForChanges(nullptr);
}

void Tracker::handleQuit()
{
    // The settings screen drops its unapplied changes.
    if (sectionSettings != nullptr && sectionSettings->isVisible())
        sectionSettings->cancelSettings();
    screen->shutDown();
}

bool Tracker::shutDown()
{
    for (kw_int32 i = 0; i < tabManager->getNumTabs(); i++)
        if (!checkForChanges(tabManager->getModuleEditorFromTabIndex(i)))
            return false;

    // Closing the window on the settings screen leaves as Ctrl+Q does: what
    // was not applied, and colours only previewed, are not kept.
    if (sectionSettings != nullptr && sectionSettings->isVisible())
        sectionSettings->cancelSettings();

    playerMaster->stop(true);

    // The run-time state into the live settings; every key exists from the
    // defaults, so the file keeps their order. Sections that are not built
    // leave their keys as they were read.
    TrackerSettingsDatabase& s = *settingsDatabase;
    s.store("VERSION", TrackerConfig::version);

    if (sectionQuickOptions != nullptr && sectionQuickOptions->isInitialised())
        s.store("PLAYMODEKEEPSETTINGS", sectionQuickOptions->keepSettings() ? 1u : 0u);
    const KwDictionaryKey* keep = s.restore("PLAYMODEKEEPSETTINGS");
    const bool keepSettings = keep != nullptr && keep->getIntValue() != 0;
    const kw_int32 playMode = playerController->getPlayMode();
    KW_ASSERT(playMode >= 0 && playMode < 5);
    s.store("PLAYMODE", keepSettings ? playModeNames[playMode] : "FASTTRACKER2");
    s.store("PLAYMODE_ADVANCED_ALLOW8xx",
            playerController->isPlayModeOptionEnabled(PlayerController::PlayModeOptionAllow8xx) ? 1u : 0u);
    s.store("PLAYMODE_ADVANCED_ALLOWE8x",
            playerController->isPlayModeOptionEnabled(PlayerController::PlayModeOptionAllowE8x) ? 1u : 0u);
    s.store("PLAYMODE_ADVANCED_PTPITCHLIMIT",
            playerController->isPlayModeOptionEnabled(PlayerController::PlayModeOptionPTPitchLimit) ? 1u : 0u);
    kw_uint8 panning[PlayerController::MaxChannels];
    const kw_uint32 channels = static_cast<kw_uint32>(TrackerConfig::numPlayerChannels);
    for (kw_uint32 i = 0; i < channels; i++)
        panning[i] = playerController->getPanning(static_cast<kw_uint8>(i));
    s.store("PLAYMODE_ADVANCED_PTPANNING", KwTools::encodeByteArray(panning, channels));

    s.store("PROSPECTIVE", getProspectiveMode() ? 1u : 0u);
    s.store("WRAPAROUND", getCursorWrapAround() ? 1u : 0u);
    s.store("FOLLOWSONG", getFollowSong() ? 1u : 0u);
    s.store("LIVESWITCH", playerLogic->getLiveSwitch() ? 1u : 0u);

    if (sectionDiskMenu != nullptr && sectionDiskMenu->isInitialised()) {
        s.store("INTERNALDISKBROWSERSETTINGS", sectionDiskMenu->getConfigUInt32());
        s.store("INTERNALDISKBROWSERLASTPATH", sectionDiskMenu->getCurrentPathASCII());
    }
    if (sectionHDRecorder != nullptr && sectionHDRecorder->isInitialised()) {
        s.store("HDRECORDER_MIXFREQ", static_cast<kw_uint32>(sectionHDRecorder->getSettingsFrequency()));
        s.store("HDRECORDER_MIXERVOLUME", static_cast<kw_uint32>(sectionHDRecorder->mixerVolume));
        s.store("HDRECORDER_MIXERSHIFT", static_cast<kw_uint32>(sectionHDRecorder->getSettingsMixerShift()));
        s.store("HDRECORDER_RAMPING", sectionHDRecorder->getSettingsRamping() ? 1u : 0u);
        s.store("HDRECORDER_INTERPOLATION", sectionHDRecorder->getSettingsResampler());
        s.store("HDRECORDER_ALLOWMUTING", sectionHDRecorder->getSettingsAllowMuting() ? 1u : 0u);
    }
    if (sectionSamples != nullptr && sectionSamples->isInitialised()) {
        s.store("SAMPLEEDITORDECIMALOFFSETS", sectionSamples->getOffsetFormat());
        if (SampleEditorControl* waveform = sectionSamples->getSampleEditorControl(true)) {
            KwDictionary* values = waveform->getLastValues().convertToDictionary();
            s.store("SAMPLEEDITORLASTVALUES", values->serializeToString());
            delete values;
        }
    }
    if (sectionOptimize != nullptr && sectionOptimize->isInitialised())
        for (kw_uint32 i = 0; i < SectionOptimize::getNumFlagGroups(); i++)
            s.store(numberedKey("OPTIMIZER_", static_cast<kw_int32>(i)), sectionOptimize->getOptimizeCheckBoxFlags(i));

    if (sectionInstruments != nullptr) {
        if (sectionInstruments->getEnvelopeEditorControl() != nullptr)
            s.store("ENVELOPEEDITORSCALE",
                    static_cast<kw_uint32>(sectionInstruments->getEnvelopeEditorControl()->getScale()));
        for (kw_int32 i = 0; i < sectionInstruments->getNumPredefinedEnvelopes(); i++)
            s.store(numberedKey("PREDEFENVELOPEVOLUME_", i),
                    sectionInstruments->getEncodedEnvelope(SectionInstruments::EnvelopeTypeVolume, i));
        for (kw_int32 i = 0; i < sectionInstruments->getNumPredefinedEnvelopes(); i++)
            s.store(numberedKey("PREDEFENVELOPEPANNING_", i),
                    sectionInstruments->getEncodedEnvelope(SectionInstruments::EnvelopeTypePanning, i));
    }

    s.store("EXTENDEDORDERLIST", extendedOrderList ? 1u : 0u);
    if (patternEditorControl != nullptr)
        s.store("ROWINSERTADD", static_cast<kw_uint32>(patternEditorControl->rowInsertAdd));
    if (sectionSettings != nullptr)
        for (kw_int32 i = 0; i < sectionSettings->getNumPredefinedColorPalettes(); i++)
            s.store(numberedKey("PREDEFCOLORPALETTE_", i), sectionSettings->getEncodedPalette(i));
    s.store("TITLEPAGE", static_cast<kw_uint32>(TitlePageManager(*screen).getCurrentTitlePage()));
    s.store("ACTIVECOLORS", ColorPaletteContainer::encodePalette(GlobalColorConfig::getInstance()->getActivePalette()));

    for (kw_int32 i = 0; i < PatternEditor::NumEffectMacros; i++) {
        kw_uint8 effect = 0, operand = 0;
        getPatternEditor()->getMacroOperands(i, effect, operand);
        s.store(numberedKey("EFFECTMACRO_", i), static_cast<kw_uint32>(effect) * 256 + operand);
    }

    // The file is replaced whole or not at all; a home that cannot be
    // written keeps its old file and the program still ends. A file that
    // could not be read is the user's still: the defaults do not replace it.
    const KwString path = System::getConfigFileName();
    if (configurationHeld) {
        std::fprintf(stderr, "Another program held %s: the settings were not read and are not written\n",
                     path.getStrBuffer());
    } else if (!s.writeFile(path.getStrBuffer())) {
        const int error = errno;
        std::fprintf(stderr, "Cannot write the settings to %s: %s\n", path.getStrBuffer(), std::strerror(error));
    }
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
