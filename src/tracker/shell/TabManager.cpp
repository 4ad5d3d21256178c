/*
 * Makes the two halves of a document and pairs them. createPlayerController applies the stored
 * play settings, createModuleEditor makes an empty song, and openNewTab links the two and files
 * them as a tab. The controller has to come first, because the song's channel count follows the
 * play mode of Tracker's current controller. The getters by tab index ignore the index and return
 * Tracker's current editor or controller.
 */
#include "shell/TabManager.h"

#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"
#include "core/KwDictionary.h"
#include "core/KwScreen.h"
#include "core/KwTools.h"
#include "document/ModuleEditor.h"
#include "playback/PlayerController.h"
#include "playback/PlayerMaster.h"
#include "shell/TabHeaderControl.h"
#include "shell/Tracker.h"
#include "shell/TrackerControlIDs.h"

#include <cstring>
#include <initializer_list>

TabManager::Document::Document(ModuleEditor* editor, PlayerController* controller)
    : moduleEditor(editor), playerController(controller)
{
}

TabManager::Document::~Document()
{
    delete moduleEditor;
}

TabManager::TabManager(Tracker& owner)
    : tracker(owner), documents(16, true), stopOnTabSwitch(false), resumePlayOnTabSwitch(false)
{
}

TabManager::~TabManager() {}

void TabManager::openNewTab(PlayerController* controller, ModuleEditor* editor)
{
    if (controller == nullptr || editor == nullptr)
        return;
    // Editor and controller must share one critical section so that both lock the same object; the
    // song's own bpm and tempo then set the controller's speed.
    controller->attachModuleEditor(editor);
    editor->setPlayerCriticalSection(controller->getCriticalSection());
    const TXMHeader& header = editor->getModule()->header;
    controller->setSpeed(header.bpm, header.tempo, true);
    documents.add(new Document(editor, controller));
}

ModuleEditor* TabManager::createModuleEditor()
{
    ModuleEditor* editor = new ModuleEditor();
    // Without a current controller the song gets four channels, as in the ProTracker modes.
    const bool fastTracker = tracker.playerController != nullptr &&
                             tracker.playerController->getPlayMode() == PlayerController::PlayModeFastTracker2;
    editor->createNewSong(fastTracker ? 8 : 4);
    editor->currentPatternIndex = editor->getOrderPosition(0);
    return editor;
}

PlayerController* TabManager::createPlayerController()
{
    PlayerController* controller = tracker.playerMaster->createPlayerController(true);
    if (controller != nullptr)
        applyPlayerDefaults(controller);
    return controller;
}

void TabManager::applyPlayerDefaults(PlayerController* controller)
{
    // The settings database must exist before the first controller is made; Tracker's constructor
    // sees to that.
    TrackerSettingsDatabase* settings = tracker.settingsDatabase;

    // Stays in force when PLAYMODE is absent or holds any other text than the two compared below.
    PlayerController::PlayModes mode = PlayerController::PlayModeFastTracker2;
    if (KwDictionaryKey* key = settings->restore("PLAYMODE")) {
        const KwString& text = key->getStringValue();
        if (text == "PROTRACKER2")
            mode = PlayerController::PlayModeProTracker2;
        else if (text == "PROTRACKER3")
            mode = PlayerController::PlayModeProTracker3;
    }
    controller->switchPlayMode(mode, false);

    static const struct
    {
        const char* key;
        PlayerController::PlayModeOptions option;
    } options[] = {{"PLAYMODE_ADVANCED_ALLOW8xx", PlayerController::PlayModeOptionAllow8xx},
                   {"PLAYMODE_ADVANCED_ALLOWE8x", PlayerController::PlayModeOptionAllowE8x},
                   {"PLAYMODE_ADVANCED_PTPITCHLIMIT", PlayerController::PlayModeOptionPTPitchLimit}};
    // An option whose key isn't stored is left as the controller has it; any non-zero value turns
    // it on.
    for (const auto& entry : options)
        if (KwDictionaryKey* key = settings->restore(entry.key))
            controller->enablePlayModeOption(entry.option, key->getIntValue() != 0);

    if (KwDictionaryKey* key = settings->restore("PLAYMODE_ADVANCED_PTPANNING")) {
        kw_uint8 panning[256];
        // The cap protects the 256-byte buffer and keeps the channel index within kw_uint8.
        // Panning is set only after the whole string decodes, so a failed decode changes no
        // channel.
        const kw_int32 channels = TrackerConfig::numPlayerChannels < 256 ? TrackerConfig::numPlayerChannels : 256;
        if (KwTools::decodeByteArray(panning, static_cast<kw_uint32>(channels), key->getStringValue()))
            for (kw_int32 i = 0; i < channels; i++)
                controller->setPanning(static_cast<kw_uint8>(i), panning[i]);
    }
}

ModuleEditor* TabManager::getModuleEditorFromTabIndex(kw_int32)
{
    return tracker.moduleEditor;
}

PlayerController* TabManager::getPlayerControllerFromTabIndex(kw_int32)
{
    return tracker.playerController;
}

TabHeaderControl* TabManager::getTabHeaderControl()
{
    // Callers must expect null, both before a screen is set and when the screen has no such
    // control.
    if (tracker.screen == nullptr)
        return nullptr;
    return static_cast<TabHeaderControl*>(tracker.screen->getControlByID(ControlTabHeader));
}

void TabManager::switchToTab(kw_uint32) {}

void TabManager::closeTab(kw_int32) {}

void TabManager::cycleTab(kw_int32) {}

void TabManager::selectModuleEditor(Document*) {}
