// The open module documents, each a ModuleEditor paired with the player
// controller that plays it. The program keeps a single document: the
// operations that would switch, cycle or close tabs do nothing, and no tab
// header is built.
#pragma once

#include "core/KwSimpleVector.h"
#include "core/KwTypes.h"

class ModuleEditor;
class PlayerController;
class TabHeaderControl;
class Tracker;

class TabManager
{
public:
    class Document
    {
    public:
        Document(ModuleEditor* moduleEditor, PlayerController* playerController);
        // Deletes the document's editor; the player master owns the controller.
        ~Document();

        Document(const Document&) = delete;
        Document& operator=(const Document&) = delete;

        ModuleEditor* moduleEditor;
        PlayerController* playerController;
    };

    explicit TabManager(Tracker& tracker);
    ~TabManager();

    TabManager(const TabManager&) = delete;
    TabManager& operator=(const TabManager&) = delete;

    // Adds the pair as a tab; nothing when either is null.
    void openNewTab(PlayerController* playerController = nullptr, ModuleEditor* moduleEditor = nullptr);
    // A new document holding an empty song; the caller owns it.
    ModuleEditor* createModuleEditor();
    // A controller with the play defaults of the settings, or null.
    PlayerController* createPlayerController();
    void applyPlayerDefaults(PlayerController* playerController);

    ModuleEditor* getModuleEditorFromTabIndex(kw_int32 index);
    PlayerController* getPlayerControllerFromTabIndex(kw_int32 index);
    kw_int32 getSelectedTabIndex() const { return 0; }
    kw_int32 getNumTabs() const { return documents.size(); }
    TabHeaderControl* getTabHeaderControl();

    void switchToTab(kw_uint32 index);
    void closeTab(kw_int32 index = -1);
    void cycleTab(kw_int32 offset);
    void selectModuleEditor(Document* document);

    Tracker& tracker;
    KwSimpleVector<Document> documents;
    bool stopOnTabSwitch;
    bool resumePlayOnTabSwitch;
};
