/*
 * Builds the program's object graph, tears it down, and switches the main screen between the main
 * menu, the input panels and the pattern grid. Creation order matters: settings come before the
 * controller that reads them, the controller before the song whose channel count follows its play
 * mode, and the section switcher before the sections registered with it. The layout methods share
 * inputControl, the active input panel, whose top edge sets where the grid ends. The constructor
 * leaves screen null, and it must be set before any of them runs.
 */
#include "shell/Tracker.h"

#include "config/TrackerConfig.h"
#include "config/TrackerDefaults.h"
#include "config/TrackerSettingsDatabase.h"
#include "controls/KwListBox.h"
#include "core/KwAssert.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "dialogs/DialogResponder.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "disk/SectionDiskMenu.h"
#include "disk/SectionHDRecorder.h"
#include "disk/SectionOptimize.h"
#include "document/ModuleEditor.h"
#include "instrument/SectionInstruments.h"
#include "panels/KwModalDialog.h"
#include "pattern/SectionAdvancedEdit.h"
#include "pattern/SectionTranspose.h"
#include "pattern/ToolInvokeHelper.h"
#include "playback/PlayerController.h"
#include "playback/PlayerLogic.h"
#include "playback/PlayerMaster.h"
#include "playback/RecorderLogic.h"
#include "sample/SectionSamples.h"
#include "settings/SectionQuickOptions.h"
#include "settings/SectionSettings.h"
#include "shell/InputControlListener.h"
#include "shell/SectionAbstract.h"
#include "shell/SectionSwitcher.h"
#include "shell/KwKeyBindings.h"
#include "shell/TabManager.h"
#include "shell/TrackerControlIDs.h"
#include "views/SectionAbout.h"

#include <cstring>
#include <initializer_list>

Tracker::Tracker()
    : muteChannels(nullptr),
      tabManager(nullptr),
      playerController(nullptr),
      playerMaster(nullptr),
      moduleEditor(nullptr),
      playerLogic(nullptr),
      recorderLogic(nullptr),
      patternEditorControl(nullptr),
      peakLevelControl(nullptr),
      scopesControl(nullptr),
      playTimeText(nullptr),
      sectionSwitcher(nullptr),
      sections(nullptr),
      sectionTranspose(nullptr),
      sectionAdvancedEdit(nullptr),
      sectionDiskMenu(nullptr),
      sectionHDRecorder(nullptr),
      sectionSettings(nullptr),
      sectionInstruments(nullptr),
      sectionSamples(nullptr),
      sectionQuickOptions(nullptr),
      sectionOptimize(nullptr),
      sectionAbout(nullptr),
      inputControlListener(nullptr),
      dialogResponder(nullptr),
      dialog(nullptr),
      toolInvokeHelper(nullptr),
      screen(nullptr),
      settingsDatabase(nullptr),
      settingsDatabaseCopy(nullptr),
      moduleName(TrackerConfig::untitledSong),
      lastChangedShown(false),
      editMode(EditModeFastTracker),
      extendedOrderList(false),
      followSong(true),
      useInternalDiskBrowser(false),
      currentKeyBindings(nullptr),
      ownKeyBindings(nullptr),
      fasttrackerKeyBindings(nullptr),
      listBoxOrders(nullptr),
      listBoxInstruments(nullptr),
      listBoxSamples(nullptr),
      instrumentChooser(nullptr),
      messageBoxContainer(nullptr),
      inputControl(nullptr),
      inputContainerDefault(nullptr),
      inputContainerExtended(nullptr),
      lastOrderShown(-1),
      lastRowShown(-1),
      lastTicksShown(-1),
      lastBPMShown(-1),
      lastMainVolumeShown(-1),
      pendingSaveType(FileTypeSongXM),
      pendingSavePanel(nullptr),
      pendingSaveListener(nullptr),
      loadSuspendsPlayer(false),
      loadRepaints(false),
      loadSucceeded(false),
      loadWasPlaying(false),
      loadWasPlayingPattern(false),
      loadCancelled(false),
      loadTempFileMade(false),
      loadOpenedTab(false),
      lastKeyCode(0),
      returnAfterDropIgnored(false),
      configurationHeld(false)
{
    // Filled with defaults right away, because createPlayerController below reads the play mode
    // and its options from it.
    settingsDatabase = new TrackerSettingsDatabase(-1);
    TrackerDefaults::build(settingsDatabase);

    tabManager = new TabManager(*this);
    // createPlayerController asks this object for the controller, so it has to be in place first.
    playerMaster = new PlayerMaster(TrackerConfig::numTabs);
    playerController = tabManager->createPlayerController();
    // The pair isn't filed as a tab here. Until openNewTab takes it, the editor is still this
    // object's to delete, which the destructor checks by the number of tabs.
    moduleEditor = tabManager->createModuleEditor();
    playerLogic = new PlayerLogic(*this);
    recorderLogic = new RecorderLogic(*this);

    sectionSwitcher = new SectionSwitcher(*this);

    // The sections, in this order, each also kept in its own member:
    // transpose, advanced edit, disk menu, hard-disk recorder, settings,
    // instruments, samples, quick options, optimise, about.
    sections = new KwSimpleVector<SectionAbstract>(16, true);
    // The named members are only shortcuts: the destructor deletes the list and none of them
    // singly.
    sections->add(sectionTranspose = new SectionTranspose(*this));
    sections->add(sectionAdvancedEdit = new SectionAdvancedEdit(*this));
    sections->add(sectionDiskMenu = new SectionDiskMenu(*this));
    sections->add(sectionHDRecorder = new SectionHDRecorder(*this));
    sections->add(sectionSettings = new SectionSettings(*this));
    sections->add(sectionInstruments = new SectionInstruments(*this));
    // Only the instrument and sample sections are registered as bottom sections, each as soon as
    // it exists.
    sectionSwitcher->setBottomSection(SectionSwitcher::ActiveBottomSectionInstruments, sectionInstruments);
    sections->add(sectionSamples = new SectionSamples(*this));
    sectionSwitcher->setBottomSection(SectionSwitcher::ActiveBottomSectionSamples, sectionSamples);
    sections->add(sectionQuickOptions = new SectionQuickOptions(*this));
    sections->add(sectionOptimize = new SectionOptimize(*this));
    sections->add(sectionAbout = new SectionAbout(*this));

    inputControlListener = new InputControlListener(*this);
    toolInvokeHelper = new ToolInvokeHelper(*this);

    muteChannels = new kw_uint8[TrackerConfig::numPlayerChannels];
    // new[] leaves the bytes undefined, so each channel's entry is cleared before anything can
    // read it.
    std::memset(muteChannels, 0, TrackerConfig::numPlayerChannels);

    initKeyBindings();
}

Tracker::~Tracker()
{
    // What goes now owns the dialogs and the data the screen's controls
    // draw: nothing paints from here on.
    if (screen != nullptr)
        screen->close();
    delete ownKeyBindings;
    delete fasttrackerKeyBindings;
    delete inputControlListener;
    delete toolInvokeHelper;

    delete dialogResponder;
    delete dialog;
    // A save whose warning (MOD, IFF) was never answered still holds its panel.
    delete pendingSavePanel;

    // Sections hold a reference to this tracker, so they go while the switcher, the players and
    // the settings they can reach through it still exist.
    delete sections;

    delete sectionSwitcher;
    delete recorderLogic;
    delete playerLogic;
    // Takes the player controllers with it, so playerController gets no delete of its own.
    delete playerMaster;
    // The documents go with the tab manager (their players are gone now);
    // one never filed as a tab is deleted here.
    if (tabManager != nullptr && tabManager->getNumTabs() == 0)
        delete moduleEditor;
    delete tabManager;

    delete messageBoxContainer;
    delete[] muteChannels;
    delete instrumentChooser;

    // Created first and deleted last, so the settings outlast the parts set up from them.
    delete settingsDatabaseCopy;
    delete settingsDatabase;
}

void Tracker::showMainMenu(bool show, bool)
{
    if (show) {
        // Returns to the page the switcher had before the menu was hidden. The tab bar needs its
        // own call because hiding the menu hid it as well.
        sectionSwitcher->showSubMenu(sectionSwitcher->getCurrentPage(), false);
        if (KwControl* tabBar = screen->getControlByID(ContainerTabBar))
            tabBar->show(true);
        return;
    }
    showSongSettings(false);
    // Containers are looked up by id on each call, and one the screen doesn't have is passed over.
    for (kw_int32 id : {ContainerMainOptions, ContainerTabBar, ContainerInstrumentLists, ContainerPlayColumn})
        if (KwControl* c = screen->getControlByID(id))
            c->hide(true);
}

void Tracker::setInputControl(SIPs sip)
{
    // The other panel is hidden before the chosen one is shown, so the two never overlap. Any
    // other value switches no panel but still re-fits the layout and updates the screen.
    if (sip == SIPDefault) {
        inputControl = inputContainerDefault;
        if (inputContainerExtended != nullptr)
            inputContainerExtended->hide(true);
    } else if (sip == SIPExtended) {
        inputControl = inputContainerExtended;
        if (inputContainerDefault != nullptr)
            inputContainerDefault->hide(true);
    }
    if ((sip == SIPDefault || sip == SIPExtended) && inputControl != nullptr)
        inputControl->show(true);

    // Has to come after the switch, since the space left for the grid depends on the panel now
    // active.
    rearrangePatternEditorControlOrInstrumentContainer();
    screen->update();
}

void Tracker::hideInputControl(bool hide)
{
    // Changes only the panel's visibility; the grid keeps its size until one of the rearrange
    // methods runs.
    if (inputControl != nullptr)
        inputControl->hide(hide);
}

void Tracker::moveInputControls(kw_uint32 dy)
{
    // An upward move arrives as a wrapped unsigned number, and the cast restores its sign:
    // 4294967276 becomes -20.
    const KwPoint offset(0, static_cast<kw_int32>(dy));
    // Both panels move, including the hidden one, so that a later switch finds it at the same
    // height.
    for (kw_int32 id : {ContainerInputDefault, ContainerInputExtended}) {
        KwControl* c = screen->getControlByID(id);
        // The static_cast below checks nothing itself, so both ids must name existing containers.
        KW_ASSERT(c != nullptr && c->isContainer() && "container");
        static_cast<KwContainer*>(c)->move(offset);
    }
    rearrangePatternEditorControlOrInstrumentContainer();
}

void Tracker::rearrangePatternEditorControl()
{
    KwControl* grid = screen->getControlByID(ControlPatternEditor);
    if (grid == nullptr || inputControl == nullptr)
        return;
    // The grid keeps its top and reaches down to the panel: with the grid at y 100 and the panel
    // at y 400 it becomes 300 high.
    grid->setSize(KwSize(screen->getWidth(), inputControl->getLocation().y - grid->getLocation().y));
    // Also brings back a panel that hideInputControl had hidden, so hide it after this call, not
    // before.
    inputControl->show(true);
}

void Tracker::rearrangePatternEditorControlOrInstrumentContainer()
{
    // The disk menu re-fits the lists it has borrowed while it is shown.
    if (sectionDiskMenu != nullptr && sectionDiskMenu->isLastVisible())
        sectionDiskMenu->resizeInstrumentContainer();
    else
        rearrangePatternEditorControl();
}

EventListenerInterface* Tracker::onScreenKeyListener() const
{
    // Callers only borrow the listener; the destructor deletes it, so no control may send it
    // events after that.
    return inputControlListener;
}
