// The application object. It owns the settings, the player master with the
// play and record logic, the section switcher and the screen sections, the
// shared dialog slot and the message boxes; through the tab manager it
// reaches the open document and that document's player controller. It is
// the screen's application listener (it sees every input event first) and
// the listener of every main-screen control, which it routes by id.
//
// The class is split into files by concern: Tracker.cpp (construction and
// the panel layout), TrackerInit.cpp (the main screen), TrackerEvents.cpp
// (routing), TrackerAccessors.cpp (accessors and toggles), TrackerUpdate.cpp
// (screen refresh), TrackerMessageBoxes.cpp, TrackerStartUp.cpp,
// TrackerLoading.cpp and TrackerShutDown.cpp.
//
// Sections and custom controls that other parts of the program build stay
// null until those parts exist; every use checks.
#pragma once

#include "core/KwEvent.h"
#include "core/KwSimpleVector.h"
#include "core/KwString.h"
#include "core/KwTypes.h"
#include "document/FileTypes.h"
#include "shell/EditModes.h"
#include "sdl/KwApplication.h"

class EnvelopeEditor;
class InputControlListener;
class KwDictionaryKey;
class KwContainer;
class KwControl;
class KwDialogBase;
class KwListBox;
class KwMessageBoxContainer;
class KwSavePanel;
class KwScreen;
class KwStaticText;
class DialogResponder;
class ModuleEditor;
class PatternEditor;
class PatternEditorControl;
class PeakLevelControl;
class PianoControl;
class PlayerController;
class PlayerLogic;
class PlayerMaster;
class RecorderLogic;
class SampleEditor;
class ScopesControl;
class SectionAbout;
class SectionAbstract;
class SectionAdvancedEdit;
class SectionDiskMenu;
class SectionHDRecorder;
class SectionInstruments;
class SectionOptimize;
class SectionQuickOptions;
class SectionSamples;
class SectionSettings;
class SectionSwitcher;
class SectionTranspose;
class TabManager;
class ToolInvokeHelper;
class TrackerSettingsDatabase;
struct TMixerSettings;
namespace PTCompatibility {
struct Losses;
}
template<class Type>
class KwKeyBindings;

class Tracker : public KwApplication
{
public:
    // The input panel under the pattern grid.
    enum SIPs : kw_int32
    {
        SIPDefault = 0,
        SIPExtended = 1
    };

    // The buttons of the application's message boxes; any other value gives
    // a box without buttons that the program removes itself.
    enum MessageBoxTypes : kw_int32
    {
        MessageBoxOkay = 0,
        MessageBoxYesNo = 1,
        MessageBoxYesNoCancel = 2
    };

    typedef void (Tracker::*KeyHandler)();

    Tracker();
    ~Tracker() override;

    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    // Routing (TrackerEvents.cpp).
    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;

    // The platform layer hands over the screen before it calls startUp.
    void setScreen(KwScreen* newScreen) override { screen = newScreen; }

    // Start-up (TrackerStartUp.cpp): the getters read the configuration
    // file anew over the defaults each time; no range is enforced here.
    bool getShowSplashFlagFromDatabase();
    bool getFullScreenFlagFromDatabase() override;
    kw_int32 getScreenScaleFactorFromDatabase() override;
    KwSize getWindowSizeFromDatabase();
    void startUp(bool noSplash) override;

    // Shut-down (TrackerShutDown.cpp).
    bool shutDown() override;
    // The crash handler's: whether there is anything to back up, and the
    // backup itself (the writer's result, 0 on success).
    bool hasUnsavedChanges() override;
    kw_int32 saveModule(const KwString& fileName) override;
    // The yes of the quit question: asks the platform to end the program.
    void handleQuit();

    // The main screen (TrackerInit.cpp).
    void initUI();
    void initSectionOrderlist(kw_int32 x, kw_int32 y);
    void initSectionSpeed(kw_int32 x, kw_int32 y);
    void initSectionPattern(kw_int32 x, kw_int32 y);
    void initSectionMainOptions(kw_int32 x, kw_int32 y);
    void initListboxesSection(kw_int32 x, kw_int32 y);
    void initInputContainerDefault(kw_int32 x, kw_int32 y);
    void initInputContainerExtended(kw_int32 x, kw_int32 y);

    // Panels and the main menu (Tracker.cpp).
    void showMainMenu(bool show, bool unused);
    void setInputControl(SIPs sip);
    void hideInputControl(bool hide);
    void moveInputControls(kw_uint32 dy);
    void rearrangePatternEditorControl();
    void rearrangePatternEditorControlOrInstrumentContainer();

    // Message boxes (TrackerMessageBoxes.cpp).
    void showMessageBox(kw_int32 id, const KwString& text, MessageBoxTypes type, bool repaint = true);
    void showMessageBoxSized(kw_int32 id, const KwString& text, MessageBoxTypes type, kw_int32 width = -1,
                             kw_int32 height = -1, bool repaint = true);
    void initAdvEdit();
    bool messageBoxEventListener(kw_int32 boxId, kw_int32 buttonId);
    // The remap box's line follows its two lists.
    void updateRemapCaption();

    // The shared dialog slot, the chooser and the quit box
    // (TrackerDialogs.cpp). Replacing the dialog takes the old one off the
    // screen at once and deletes it, with its responder, once the event
    // being dispatched is done: its own button's handler may be the caller.
    void replaceDialog(KwDialogBase* newDialog, DialogResponder* newResponder);
    void showZapDialog();
    // Which channel of the multi-channel sample file of the load in
    // progress (loadFileName) to load; the load ends when it is answered.
    void showSampleChannelSelector(kw_int32 numChannels);
    // Builds the copy (id 21000) or swap (21001) chooser and keeps it in
    // instrumentChooser, replacing the box kept there; the caller makes it
    // the modal control. Negative selections keep the lists' own.
    void initInstrumentChooser(kw_int32 id, const KwString& instrumentButtonCaption,
                               const KwString& sampleButtonCaption, const KwString& title,
                               const KwString& instrumentLineText, const KwString& sampleLineText,
                               kw_int32 sourceInstrument, kw_int32 sourceSample, kw_int32 tab);
    // A null caption keeps the standard "Yes" or "No".
    void showQuitMessageBox(const char* question, const char* yesCaption, const char* noCaption);

    // Accessors and toggles (TrackerAccessors.cpp).
    PatternEditor* getPatternEditor();
    SampleEditor* getSampleEditor();
    EnvelopeEditor* getEnvelopeEditor();
    kw_int32 getOrderListBoxIndex() const;
    bool getFollowSong() const { return followSong; }
    bool getProspectiveMode() const;
    bool getCursorWrapAround() const;
    bool isEditingCurrentOrderlistPattern();
    kw_int32 MAXEDITORHEIGHT() const;
    void setChanged();
    void signalWaitState(bool busy);
    void handleSaveCancel();
    // The yes of the warning before a save as MOD or IFF.
    void handleSaveProceed();
    void commitListBoxChanges();
    void ensureSongPlaying(bool continuePlaying);
    void ensureSongStopped(bool resetMainVolume, bool suspend);
    void estimateSongLength(bool showWait = false);
    void showMainOptions(bool show);
    void showSongSettings(bool show);
    void showScopes(bool unused, kw_uint32 appearance);
    void fillModuleListBox(KwListBox* list);
    void prepareLoadSaveUI();
    void finishLoadSaveUI();
    static kw_int32 fileTypeToHint(FileTypes type);
    void setFollowSong(bool on, bool repaint = true);
    void setProspectiveMode(bool on, bool repaint = true);
    void setCursorWrapAround(bool on, bool repaint = true);
    void setLiveSwitch(bool on, bool repaint = true);
    bool shouldFollowSong();
    void enableInstrument(bool on);
    // Whether notes entered also write the current instrument number.
    bool isInstrumentEnabled() const;
    void selectInstrument(kw_int32 instrument);
    void setOrderListIndex(kw_int32 index);
    void flipSpeedSection();
    void flipInstrumentListBoxes();
    void expandOrderlist(bool expand);
    void toggleJamMenuPianoSize();
    void selectScopesControl(kw_int32 mode);
    void updateScopesControlButtons();
    void setNumChannels(kw_int32 channels, bool repaint);
    void setModuleNumChannels(kw_uint32 channels);
    void initPlayback();
    bool isActiveEditing();
    kw_int32 getInstrumentToPlay(kw_int32 note, PlayerController*& controller);
    FileTypes getCurrentSelectedSampleSaveType();

    // List fillers.
    void fillInstrumentListBox(KwListBox* list, ModuleEditor* document = nullptr);
    void fillSampleListBox(KwListBox* list, kw_int32 instrument, ModuleEditor* document = nullptr);

    // Screen refresh (TrackerUpdate.cpp).
    void updateSongTitle(bool repaint);
    void updateSongLength(bool repaint);
    void updateSongRepeat(bool repaint);
    bool updateSpeed(bool repaint);
    void updatePatternAddAndOctave(bool repaint);
    void updatePatternIndex(bool repaint);
    void updatePatternLength(bool repaint);
    void updateJamMenuOrder(bool repaint);
    void updateInstrumentsListBox(bool repaint);
    void updateSamplesListBox(bool repaint);
    void updatePatternEditorControl(bool repaint, bool noPaint);
    void updatePattern(bool repaint);
    void updateOrderlist(bool repaint);
    void updateSampleEditor(bool repaint, bool force);
    void updateSampleEditorAndInstrumentSection(bool repaint);
    void updateInstrumentChooser(bool repaint);
    void updateRecordButton(KwContainer* container, const KwColor& color);
    void updateAboutToggleButton(kw_int32 id, bool pressed, bool repaint);
    bool updatePlayTime();
    // "hh:mm:ss(hh:mm:ss)", hours modulo 100; an estimate of -1 (unknown)
    // reads "(--:--:--)".
    static KwString formatPlayTime(kw_int32 playedSeconds, kw_int32 estimatedSeconds);
    bool updatePeakLevelControl();
    bool updatePianoControl(PianoControl* piano);
    // The play marks of the instruments section's envelope view; true when
    // it was repainted.
    bool updateEnvelopeMarks();
    bool updateSongPosition(kw_int32 order, kw_int32 row, bool noPaint);
    void doFollowSong();
    // The play positions of the channels sounding the waveform's sample.
    void updateSampleMarks();
    void updateTabTitle();
    void updateWindowTitle();
    void updateWindowTitle(const KwString& path);
    // Title, order list, speed and pattern values.
    void updateSongPanels(bool repaint);
    void updateSongInfo(bool repaint);
    void updateAfterLoad(bool loaded, bool wasPlaying, bool wasPlayingPattern);
    void updateAfterTabSwitch();
    void updateSongRow(bool checkFollow = true);
    // The grid marks the order-list position whose pattern it shows, or -1.
    void setOrderMark();

    // Files and quitting: loading (TrackerLoading.cpp), saving
    // (TrackerSaving.cpp), the change questions and quitting
    // (TrackerShutDown.cpp), the answers of the chooser and the remap box
    // (TrackerAnswers.cpp).
    //
    // A load runs from prepareLoading to finishLoading, the one place that
    // ends it (wait state off, error box, player resumed, temporary file
    // removed); the sample channel chooser's responder ends a load it paused.
    void loadType(FileTypes type);
    bool loadTypeWithDialog(FileTypes type, bool suspendPlayer = true, bool repaint = true);
    bool loadGenericFileType(const KwString& path);
    // A file named on the command line or dropped (loadGenericFileType).
    bool loadDroppedFile(const KwString& path);
    bool loadTypeFromFile(FileTypes type, const KwString& path, bool suspendPlayer = true, bool repaint = true,
                          bool checkChanges = true);
    bool prepareLoading(FileTypes type, const KwString& path, bool suspendPlayer, bool repaint, bool checkChanges);
    bool finishLoading();
    // The name a sample of the load in progress takes: a packed one's is the
    // archive's without the archive's extension (kick.wav.gz holds kick.wav).
    KwString loadedSampleName() const;
    // The views after a sample or instrument load into the selected slot, or
    // anything else that replaced its data (the document has dropped the
    // undo steps of what it replaced, and only those).
    void refreshAfterSampleLoad();
    void refreshAfterInstrumentLoad();
    // A module opens beside the current song only where the program keeps
    // more than one document.
    bool loadsModuleIntoNewTab() const;

    // Saving. A save panel may be prepared ahead and kept pending while the
    // warning of a save as MOD or IFF waits for its answer; the warning's
    // responder calls handleSaveProceed (Yes) or handleSaveCancel (No).
    void save();
    void saveAs();
    void saveType(FileTypes type);
    bool prepareSavingWithDialog(FileTypes type);
    bool saveTypeWithDialog(FileTypes type, EventListenerInterface* listener = nullptr);
    // Asks first when the stored name is another file's than the one the
    // document was loaded from or last wrote.
    void saveCurrentModuleAsSelectedType();
    // The write itself, once nothing is left to ask: false when it failed
    // and the error box is up.
    bool writeCurrentModuleToStoredPath();
    // The Yes/No box of a save that loses what its format cannot hold.
    void buildSaveWarning(const KwString& text);
    // The warning's text for what a MOD file of the song loses: the text of
    // the one reason (1 to 5), or the first line of each of several, and a
    // line for each lost value and each change of pitch. Empty when nothing
    // is lost.
    static KwString getMODSaveWarningText(const PTCompatibility::Losses& losses);
    // The same for an isPTCompatible answer: a reason and the lost values.
    static KwString getMODSaveWarningText(kw_int32 code);
    // The same for what an IFF file loses of a sample
    // (SampleLoaderIFF::valuesLost); empty when nothing.
    static KwString getIFFSaveWarningText(kw_int32 lost);

    // True: go on; false: the user cancelled, or the changes could not be
    // saved (they are kept then).
    bool checkForChanges(ModuleEditor* editor = nullptr);
    bool checkForChangesOpenModule();

    // The copy and swap chooser (21000, 21001): true when the button was
    // handled and the box stays open.
    bool swapAndCopyHandler(kw_int32 boxId, kw_int32 buttonId);
    // A selection change of the chooser's or the remap box's lists.
    void handleChooserSelectionChanged(kw_int32 listId);

    // The speed and channel buttons.
    void changeSpeed(kw_int32 bpmStep, kw_int32 speedStep);
    void changeChannels(kw_int32 step);
    void resizePatternBy(kw_int32 rows);
    void changeRowAdd(kw_int32 step);

    // The pattern grid's notifications, answered 1 when handled.
    kw_int32 handlePatternEditorNotification(KwObject* sender, KwEvent* event);

    // Key bindings, shortcuts, the on-screen keyboard and applying settings
    // (TrackerKeyBindings.cpp, TrackerShortcuts.cpp, TrackerSettings.cpp).
    void initKeyBindings();
    bool executeBinding(const KwKeyBindings<KeyHandler>* table, kw_uint16 key);
    void setOctave(kw_uint32 octave);
    void processShortcuts(KwEvent* event);
    bool processMessageBoxShortcuts(KwEvent* event);
    void processShortcutsZarvoTracker(KwEvent* event);
    void processShortcutsFastTracker(KwEvent* event);
    void switchEditMode(EditModes mode);
    void sendNoteDown(kw_int32 note, kw_int32 volume) override;
    void sendNoteUp(kw_int32 note) override;
    void selectNextOrder(bool wrap = false);
    void selectPreviousOrder(bool wrap = false);
    void selectNextInstrument();
    void selectPreviousInstrument();
    void buildDefaultSettings();
    void applySettings(TrackerSettingsDatabase* newSettings, TrackerSettingsDatabase* currentSettings,
                       bool applyMixerSettings, bool allowMixerStart);
    void applySettingByKey(KwDictionaryKey* key, TMixerSettings& mixerSettings, kw_uint32 version);
    // The pattern grid's keys; false for any other key.
    bool applyPatternGridSetting(const KwString& key, kw_uint32 value);
    static void getMixerSettingsFromDatabase(TMixerSettings& mixerSettings, TrackerSettingsDatabase& settings);

    void eventKeyDownBinding_OpenTab();
    void eventKeyDownBinding_CloseTab();
    void eventKeyDownBinding_SwitchToPreviousTab();
    void eventKeyDownBinding_SwitchToNextTab();
    void eventKeyDownBinding_PlaySong();
    void eventKeyDownBinding_PlayPattern();
    void eventKeyDownBinding_PlayPosition();
    void eventKeyDownBinding_PlayPatternFromFIRSTQUARTER();
    void eventKeyDownBinding_PlayPatternFromSECONDQUARTER();
    void eventKeyDownBinding_PlayPatternFromTHIRDQUARTER();
    void eventKeyDownBinding_PlayRow();
    void eventKeyDownBinding_PlayTrace();
    void eventKeyDownBinding_Stop();
    void eventKeyDownBinding_Edit();
    void eventKeyDownBinding_UnmuteAll();
    void eventKeyDownBinding_Open();
    void eventKeyDownBinding_Save();
    void eventKeyDownBinding_SaveAs();
    void eventKeyDownBinding_NextPattern();
    void eventKeyDownBinding_PreviousPattern();
    void eventKeyDownBinding_ExitApplication();
    void eventKeyDownBinding_InvokeMainScreen();
    void eventKeyDownBinding_InvokeSectionInstruments();
    void eventKeyDownBinding_InvokeSectionSamples();
    void eventKeyDownBinding_InvokeSectionSettings();
    void eventKeyDownBinding_InvokeSectionAdvancedEdit();
    void eventKeyDownBinding_InvokeSectionDiskMenu();
    void eventKeyDownBinding_InvokeSectionTranspose();
    void eventKeyDownBinding_InvokeSectionHDRecorder();
    void eventKeyDownBinding_InvokeSectionQuickOptions();
    void eventKeyDownBinding_InvokeSectionOptimize();
    void eventKeyDownBinding_InvokeSectionAbout();
    void eventKeyDownBinding_ToggleFT2Edit();
    void eventKeyDownBinding_ToggleFollowSong();
    void eventKeyDownBinding_ToggleProspectiveMode();
    void eventKeyDownBinding_ToggleCursorWrapAround();
    void eventKeyDownBinding_ToggleLiveSwitch();
    void eventKeyDownBinding_ToggleRecordKeyOff();
    void eventKeyDownBinding_ToggleScopes();
    void eventKeyDownBinding_SelectOctave1();
    void eventKeyDownBinding_SelectOctave2();
    void eventKeyDownBinding_SelectOctave3();
    void eventKeyDownBinding_SelectOctave4();
    void eventKeyDownBinding_SelectOctave5();
    void eventKeyDownBinding_SelectOctave6();
    void eventKeyDownBinding_SelectOctave7();
    void eventKeyDownBinding_SelectOctave8();
    void eventKeyDownBinding_TransposeAllInsTrackDown();
    void eventKeyDownBinding_TransposeAllInsTrackUp();
    void eventKeyDownBinding_TransposeAllInsPatternDown();
    void eventKeyDownBinding_TransposeAllInsPatternUp();
    void eventKeyDownBinding_TransposeAllInsBlockDown();
    void eventKeyDownBinding_TransposeAllInsBlockUp();
    void eventKeyDownBinding_TransposeCurInsTrackDown();
    void eventKeyDownBinding_TransposeCurInsTrackUp();
    void eventKeyDownBinding_TransposeCurInsPatternDown();
    void eventKeyDownBinding_TransposeCurInsPatternUp();
    void eventKeyDownBinding_TransposeCurInsBlockDown();
    void eventKeyDownBinding_TransposeCurInsBlockUp();
    void eventKeyDownBinding_InvokePatternToolVolumeScalePattern();
    void eventKeyDownBinding_InvokePatternToolVolumeScaleTrack();
    void eventKeyDownBinding_InvokePatternToolVolumeScaleSelection();
    void eventKeyDownBinding_InvokeQuickChooseInstrument();
    // The three quarter rows of the play-pattern keys.
    void playPatternFromQuarter(kw_int32 quarter);

    // The members below are read and written directly by the rest of the
    // program.

    kw_uint8* muteChannels;
    TabManager* tabManager;
    PlayerController* playerController;
    PlayerMaster* playerMaster;
    ModuleEditor* moduleEditor;
    PlayerLogic* playerLogic;
    RecorderLogic* recorderLogic;
    PatternEditorControl* patternEditorControl;
    PeakLevelControl* peakLevelControl;
    ScopesControl* scopesControl;
    KwStaticText* playTimeText;
    SectionSwitcher* sectionSwitcher;
    KwSimpleVector<SectionAbstract>* sections;
    SectionTranspose* sectionTranspose;
    SectionAdvancedEdit* sectionAdvancedEdit;
    SectionDiskMenu* sectionDiskMenu;
    SectionHDRecorder* sectionHDRecorder;
    SectionSettings* sectionSettings;
    SectionInstruments* sectionInstruments;
    SectionSamples* sectionSamples;
    SectionQuickOptions* sectionQuickOptions;
    SectionOptimize* sectionOptimize;
    SectionAbout* sectionAbout;
    InputControlListener* inputControlListener;
    DialogResponder* dialogResponder;
    KwDialogBase* dialog;
    ToolInvokeHelper* toolInvokeHelper;
    KwScreen* screen;
    TrackerSettingsDatabase* settingsDatabase;
    TrackerSettingsDatabase* settingsDatabaseCopy;
    KwString moduleName;
    bool lastChangedShown;
    EditModes editMode;
    bool extendedOrderList;
    bool followSong;
    bool useInternalDiskBrowser;
    KwKeyBindings<KeyHandler>* currentKeyBindings;
    KwKeyBindings<KeyHandler>* ownKeyBindings;
    KwKeyBindings<KeyHandler>* fasttrackerKeyBindings;
    KwListBox* listBoxOrders;
    KwListBox* listBoxInstruments;
    KwListBox* listBoxSamples;
    KwMessageBoxContainer* instrumentChooser;
    KwMessageBoxContainer* messageBoxContainer;
    KwContainer* inputControl;
    KwContainer* inputContainerDefault;
    KwContainer* inputContainerExtended;
    kw_int32 lastOrderShown;
    kw_int32 lastRowShown;
    kw_int32 lastTicksShown;
    kw_int32 lastBPMShown;
    kw_int32 lastMainVolumeShown;
    FileTypes pendingSaveType;
    KwSavePanel* pendingSavePanel;
    EventListenerInterface* pendingSaveListener;
    KwString loadFileName;
    KwString preferredFileName;
    bool loadSuspendsPlayer;
    bool loadRepaints;
    bool loadSucceeded;
    KwString errorText;
    bool loadWasPlaying;
    bool loadWasPlayingPattern;
    bool loadCancelled;
    bool loadTempFileMade;
    bool loadOpenedTab;
    kw_uint16 lastKeyCode;
    // The next event is the Return the platform sends after a drop, and the
    // drop loaded nothing or left a box up.
    bool returnAfterDropIgnored;
    // Another program held the configuration file and never let go when
    // it was read: it is not read again, nor replaced at shut-down.
    bool configurationHeld;

private:
    // Control table of command and repeat events.
    void handleCommand(KwControl* sender, bool repeat);
    void handleSelectionChanged(KwControl* sender, KwEvent* event);
    void handleContentUpdated(KwControl* sender, KwEvent* event);
    // The scopes' mute (metadata 0) or record (1) flags into the player and the grid.
    void applyScopesFlags(KwEvent* event);
    void toggleFullScreen();
    // The current chooser box is replaced: taken off the screen now and
    // deleted once the event being dispatched is done.
    void releaseBox(KwMessageBoxContainer*& box);
    void showSplash();
    void hideSplash();
    bool readConfigurationInto(TrackerSettingsDatabase& database);
    KwControl* getContainerControl(kw_int32 containerId, kw_int32 controlId) const;
    // The listener of the on-screen keys and pianos.
    EventListenerInterface* onScreenKeyListener() const;
};
