// The disk operations panel in the upper-left slot, in two views over one
// container: the normal view, five columns (song, pattern, track,
// instrument, sample) of Load and Save As buttons with their save formats,
// which go through the application's panels; and the classic view, an
// internal file browser with file classes, a file-name field, sorting, a
// type filter and five remembered folders per class. The section never
// reads or writes a file itself: loads go through the application's loading
// flow, saves through its saving flow driven with a panel that asks
// nothing, renders to WAV through the hard-disk recorder.
#pragma once

#include "core/KwSimpleVector.h"
#include "core/KwString.h"
#include "document/FileTypes.h"
#include "dialogs/DialogResponder.h"
#include "controls/KwListBox.h"
#include "shell/SectionUpperLeft.h"

class KwButton;
class KwCheckBox;
class KwControl;
class KwListBoxFileBrowser;
class KwRadioGroup;

class SectionDiskMenu : public SectionUpperLeft
{
public:
    // The file classes of the browser; each has its own type filter and
    // remembered folders.
    enum ClassicViewStates : kw_int32
    {
        BrowseAll = 0,
        BrowseModules = 1,
        BrowseInstruments = 2,
        BrowseSamples = 3,
        BrowsePatterns = 4,
        BrowseTracks = 5,
        BrowseLAST = 6
    };

    enum ControlIDs : kw_int32
    {
        ContainerDiskMenu = 3041,
        ButtonFlip = 7000,
        ButtonExit = 7001,
        TextHeading = 7002,
        ButtonLoadSong = 7003,
        ButtonSaveSong = 7004,
        ButtonLoadPattern = 7005,
        ButtonSavePattern = 7006,
        ButtonLoadTrack = 7007,
        ButtonSaveTrack = 7008,
        ButtonLoadInstrument = 7009,
        ButtonSaveInstrument = 7010,
        ButtonLoadSample = 7011,
        ButtonSaveSample = 7012,
        RadioSongFormat = 7013,
        RadioPatternFormat = 7014,
        RadioTrackFormat = 7015,
        RadioInstrumentFormat = 7016,
        RadioSampleFormat = 7017,
        TextClassicHeading = 7018,
        ButtonClassAll = 7019,
        ButtonClassModules = 7020,
        ButtonClassInstruments = 7021,
        ButtonClassSamples = 7022,
        ButtonClassPatterns = 7023,
        ButtonClassTracks = 7024,
        ButtonSave = 7025,
        FieldFileName = 7026,
        ListFiles = 7027,
        ButtonPrevious = 7028,
        ButtonNext = 7029,
        ButtonParent = 7030,
        ButtonRoot = 7031,
        ButtonHome = 7032,
        ButtonReload = 7033,
        ButtonLoadOrStep = 7034,
        ButtonDelete = 7035,
        ButtonMakeDirectory = 7036,
        TextTypeFilter = 7037,
        CheckBoxTypeFilter = 7038,
        TextSortBy = 7039,
        ButtonSortKey = 7040,
        ButtonSortDirection = 7041,
        ButtonBrowserHeight = 7042,
        ButtonBrowserWidth = 7043,
        ButtonFolder1 = 7044,
        ButtonFolder5 = 7048,
        ButtonStore = 7049,
        MessageBoxOverwrite = 7051,
        MessageBoxDelete = 7052
    };

    // The configuration word of INTERNALDISKBROWSERSETTINGS.
    enum ConfigBits : kw_uint32
    {
        ConfigClassicView = 1u << 0,
        ConfigFullHeight = 1u << 1,
        ConfigFullWidth = 1u << 2,
        ConfigSortAscending = 1u << 3,
        ConfigTypeFilter = 1u << 4,
        ConfigSortKeyShift = 24
    };

    explicit SectionDiskMenu(Tracker& tracker);
    ~SectionDiskMenu() override;

    SectionDiskMenu(const SectionDiskMenu&) = delete;
    SectionDiskMenu& operator=(const SectionDiskMenu&) = delete;

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;
    using SectionUpperLeft::init;
    void init(kw_int32 x, kw_int32 y) override;
    void show(bool visible) override;
    void update(bool) override {}

    static kw_uint32 getDefaultConfigUInt32() { return 30; }
    kw_uint32 getConfigUInt32();
    void setConfigUInt32(kw_uint32 config);

    // False when the directory cannot be entered; the browser stays.
    bool setCurrentPath(const KwString& path, bool reload);
    KwString getCurrentPath() const;
    KwString getCurrentPathASCII() const;

    // Presets class and format for the next show, which opens the browser.
    bool selectSaveType(FileTypes type);
    // 10 (WAV) or 11 (IFF) by the sample format; -1 before the panel exists.
    kw_int32 getCurrentSelectedSampleSaveType() const;
    // While cleared, showing keeps the song format chosen instead of taking
    // the document's save type (the WAV render's choice survives).
    void setModuleTypeFromDocument(bool on) { moduleTypeFromDocument = on; }
    bool getModuleTypeFromDocument() const { return moduleTypeFromDocument; }

    // Whether the section is on screen (the value of the last show).
    bool isLastVisible() const { return lastVisible; }
    bool isFileBrowserVisible() const;
    bool fileBrowserHasFocus() const;
    void setFileBrowserShowFocus(bool on);
    void setCycleFilenames(bool on);
    bool isActiveEditing() const;
    void resizeInstrumentContainer();

    // The views, the class and the name field; the event handler reaches
    // these through the buttons.
    bool isNormalViewVisible() const;
    bool isClassicViewVisible() const;
    void flip();
    void switchState(ClassicViewStates state);
    ClassicViewStates getClassicViewState() const { return classicViewState; }
    const KwString& getCurrentFilename() const { return currentFilename; }
    KwListBoxFileBrowser* getFileBrowser() const { return listBoxFiles; }
    KwListBox* getFileNameField() const { return listBoxFilename; }
    bool isStorePathMode() const { return storePathMode; }
    kw_int32 getInputControlsShift() const { return inputControlsShift; }
    // The settings key of a folder button in the current class ("%s_%d"),
    // empty for any other control.
    KwString getKeyFromPredefPathButton(kw_int32 buttonId) const;

private:
    class DialogResponderDisk : public DialogResponder
    {
    public:
        explicit DialogResponderDisk(SectionDiskMenu& menu) : section(menu) {}
        kw_int32 ActionOkay(KwObject* sender) override;
        kw_int32 ActionCancel(KwObject*) override { return 0; }

    private:
        SectionDiskMenu& section;
    };

    // Files are drawn highlighted, folders in the normal text colour.
    class ColorQueryListener final : public KwListBox::ColorQueryListener
    {
    public:
        explicit ColorQueryListener(SectionDiskMenu& menu) : section(menu) {}
        KwColor getColor(kw_uint32 index, KwListBox& list) override;

    private:
        SectionDiskMenu& section;
    };

    KwControl* control(kw_int32 id) const;
    KwButton* button(kw_int32 id) const;
    KwRadioGroup* radioGroup(kw_int32 id) const;
    KwCheckBox* typeFilterBox() const;

    void showNormalView(bool on);
    void showClassicView(bool on);
    void updateClassicView(bool repaint);
    void updateButtonStates(bool repaint);
    void updateFilter(bool repaint);
    void reload(bool repaint);
    void resizeBrowserVertically();
    void resizeBrowserHorizontally();
    void fitDirButtons();
    void prepareSection();
    void moveInputControls(kw_int32 dy);
    void repaintPanel();
    void repaintBrowser();

    // The file-name field.
    void updateFilenameEditField(const KwString& text);
    void updateFilenameEditField(ClassicViewStates state);
    void updateFilenameEditFieldExtension(ClassicViewStates state);
    void assureExtension();
    KwString formatExtension() const;

    // Loading, saving, deleting.
    void handleLoadOrStep();
    void stepIntoSelection();
    bool enterTypedFolder(const KwString& typed);
    void loadCurrentSelectedFile();
    KwString selectedEntryPath() const;
    KwString currentFilePath() const;
    void prepareSave();
    void saveCurrent();
    void showOverwriteMessageBox();
    void showDeleteMessageBox();
    void deleteCurrent();
    void handlePredefPathButton(kw_int32 buttonId);
    void closeOwnMessageBox();

    bool lastVisible;
    KwSimpleVector<KwControl> normalViewControls;
    KwSimpleVector<KwControl> classicViewControls;
    ClassicViewStates classicViewState;
    bool classicViewVisible;
    bool forceClassicView;
    bool moduleTypeFromDocument;
    bool sortAscending;
    bool storePathMode;
    // Set when the name field's last commit named a folder, which was
    // entered: there is then no name to save under.
    bool typedFolderEntered;
    KwListBoxFileBrowser* listBoxFiles;
    KwListBox* listBoxFilename;
    KwRadioGroup* currentRadioGroup;
    KwPoint radioGroupLocations[5];
    KwString currentFilename;
    KwString currentPath;
    kw_int32 inputControlsShift;
    kw_int32 browserDefaultWidth;
    kw_int32 browserDefaultHeight;
    ColorQueryListener* colorQueryListener;
};
