/*
 * Runs the tracker's disk panel, which has a normal view with load and save buttons for five kinds
 * of file and a classic view with a file browser and a name field. init builds both views once in
 * one container, and show swaps the panel in and out. Events arrive in handleEvent, which drives
 * the browser, the application's load and save calls or a question box, whose answer returns
 * through DialogResponderDisk. classicViewState, currentRadioGroup and currentFilename together
 * decide what is saved and where, so they have to be kept in step.
 */
#include "disk/SectionDiskMenu.h"

#include "config/GlobalColorConfig.h"
#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"
#include "controls/KwButton.h"
#include "controls/KwCheckBox.h"
#include "controls/KwListBoxFileBrowser.h"
#include "controls/KwRadioGroup.h"
#include "controls/KwSeperator.h"
#include "controls/KwStaticText.h"
#include "core/KwAssert.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "core/KwUIConfig.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "dialogs/KwPathEntry.h"
#include "dialogs/KwSaveName.h"
#include "disk/KwDummySavePanel.h"
#include "disk/SectionHDRecorder.h"
#include "document/AtomicSave.h"
#include "document/FileExtProvider.h"
#include "document/ModuleEditor.h"
#include "fonts/KwFont.h"
#include "module/XMFile.h"
#include "shell/SectionSwitcher.h"
#include "shell/Tracker.h"
#include "shell/TrackerControlIDs.h"

#include <cstdio>
#include <initializer_list>

namespace {

// The settings key prefix of each file class's remembered folders.
const char* const predefPathPrefixes[SectionDiskMenu::BrowseLAST] = {
    "PREDEF_PATH_ALL",     "PREDEF_PATH_MODULES",  "PREDEF_PATH_INSTRUMENTS",
    "PREDEF_PATH_SAMPLES", "PREDEF_PATH_PATTERNS", "PREDEF_PATH_TRACKS"};

// The radio group that chooses the save format of each class (none for All).
const kw_int32 classRadioGroups[SectionDiskMenu::BrowseLAST] = {
    0,
    SectionDiskMenu::RadioSongFormat,
    SectionDiskMenu::RadioInstrumentFormat,
    SectionDiskMenu::RadioSampleFormat,
    SectionDiskMenu::RadioPatternFormat,
    SectionDiskMenu::RadioTrackFormat};

// Indexed with the browser's sort type, so the labels must stay in the order of SortTypes.
const char* const sortKeyLabels[KwListBoxFileBrowser::NumSortTypes] = {"Name", "Size", "Extension"};

// The cast is needed because 0xFD does not fit a signed char and braces refuse a narrowing
// conversion. The codes are those of stringButtonDown and stringButtonUp.
const char glyphAscending[] = {static_cast<char>(0xFD), '\0'};
const char glyphDescending[] = {static_cast<char>(0xFE), '\0'};

// The browser's height step for the sort row and its width step for the
// folder buttons.
const kw_int32 browserHeightStep = 13;
const kw_int32 browserWidthStep = 32;

// How far the input panels move up while the section is shown.
const kw_int32 inputControlsMove = SectionUpperLeft::PanelHeight - 80;

KwFont* tinyFont()
{
    return KwFont::getFont(KwFont::FONT_TINY);
}

} // namespace

// --- Responders --------------------------------------------------------------

kw_int32 SectionDiskMenu::DialogResponderDisk::ActionOkay(KwObject* sender)
{
    // Both questions share this responder, so the dialog's ID tells which one was answered. The
    // cast requires that the sender is a dialog.
    const kw_int32 id = static_cast<KwDialogBase*>(sender)->getID();
    if (id == MessageBoxOverwrite) {
        section.saveCurrent();
        // The save has closed the question already, or replaced it with the
        // warning of a save as MOD or IFF, which a hide now would take off
        // the screen.
        return 1;
    }
    // Unlike saveCurrent, deleteCurrent does not close the question itself, so this path ends with
    // 0 and not with the 1 above.
    if (id == MessageBoxDelete)
        section.deleteCurrent();
    return 0;
}

KwColor SectionDiskMenu::ColorQueryListener::getColor(kw_uint32 index, KwListBox&)
{
    // The list pointer is null until init has made the list, and an index without an entry gives
    // null too. Both cases end in the normal text colour, as folders do.
    const KwPathEntry* entry =
        section.listBoxFiles != nullptr ? section.listBoxFiles->getPathEntry(static_cast<kw_int32>(index)) : nullptr;
    GlobalColorConfig* colors = GlobalColorConfig::getInstance();
    return entry != nullptr && entry->isFile() ? colors->getColor(GlobalColorConfig::GlobalColorHighLightText)
                                               : colors->getColor(GlobalColorConfig::GlobalColorForegroundText);
}

// --- Construction --------------------------------------------------------------

SectionDiskMenu::SectionDiskMenu(Tracker& owner)
    : SectionUpperLeft(owner, nullptr, nullptr),
      lastVisible(false),
      normalViewControls(16, false),
      classicViewControls(16, false),
      classicViewState(BrowseModules),
      classicViewVisible(false),
      forceClassicView(false),
      moduleTypeFromDocument(true),
      sortAscending(true),
      storePathMode(false),
      typedFolderEntered(false),
      listBoxFiles(nullptr),
      listBoxFilename(nullptr),
      currentRadioGroup(nullptr),
      inputControlsShift(0),
      browserDefaultWidth(0),
      browserDefaultHeight(0),
      colorQueryListener(nullptr)
{
    // The listener has to exist before init, which hands it to the file list.
    responder = new DialogResponderDisk(*this);
    colorQueryListener = new ColorQueryListener(*this);
}

SectionDiskMenu::~SectionDiskMenu()
{
    // The list may still exist when this destructor runs, so it has to let go of the listener
    // before the listener is deleted. Otherwise a later repaint could call a dead object.
    if (listBoxFiles != nullptr)
        listBoxFiles->setColorQueryListener(nullptr);
    delete colorQueryListener;
}

void SectionDiskMenu::init(kw_int32 x, kw_int32 y)
{
    KwScreen* screen = tracker.screen;
    KwContainer* container =
        new KwContainer(ContainerDiskMenu, screen, this, KwPoint(x, y), KwSize(screen->getWidth(), PanelHeight), false);
    container->setColor(TrackerConfig::colorThemeMain);
    sectionContainer = container;

    // Positions below are offsets from the panel's top left corner, so moving the panel means
    // changing x and y alone.
    auto at = [x, y](kw_int32 dx, kw_int32 dy) { return KwPoint(x + dx, y + dy); };
    auto add = [container](KwControl* c) {
        container->addControl(c);
        return c;
    };
    auto text = [&](kw_int32 id, const char* caption, kw_int32 dx, kw_int32 dy, bool underlined = false) {
        return add(new KwStaticText(id, screen, nullptr, at(dx, dy), caption, true, underlined));
    };
    auto plainButton = [&](kw_int32 id, const char* caption, kw_int32 dx, kw_int32 dy, kw_int32 w, kw_int32 h,
                           bool tiny = false, bool updateOnPress = true) {
        KwButton* b = new KwButton(id, screen, this, at(dx, dy), KwSize(w, h), true, true, updateOnPress);
        if (tiny)
            b->setFont(tinyFont());
        b->setText(caption);
        add(b);
        return b;
    };
    auto flatButton = [&](kw_int32 id, const char* caption, kw_int32 dx, kw_int32 dy, kw_int32 w, kw_int32 h,
                          bool tiny = false) {
        KwButton* b = new KwButton(id, screen, this, at(dx, dy), KwSize(w, h), false, true, true);
        b->setColor(TrackerConfig::colorThemeMain);
        b->setTextColor(KwUIConfig::color(KwUIConfig::ColorStaticText));
        if (tiny)
            b->setFont(tinyFont());
        b->setText(caption);
        add(b);
        return b;
    };
    auto radio = [&](kw_int32 id, std::initializer_list<const char*> items, kw_int32 dx, kw_int32 dy, kw_int32 h) {
        KwRadioGroup* g = new KwRadioGroup(id, screen, this, at(dx, dy), KwSize(58, h), 5);
        g->setColor(TrackerConfig::colorThemeMain);
        for (const char* item : items)
            g->addItem(item);
        add(g);
        return g;
    };
    auto separator = [&](kw_int32 dx, kw_int32 dy, kw_uint32 length, bool horizontal) {
        return add(new KwSeperator(0, screen, at(dx, dy), length, TrackerConfig::colorThemeMain, horizontal));
    };

    plainButton(ButtonExit, "Exit", 280, 103, 36, 12);

    // The normal view: five columns of 64 pixels.
    const kw_int32 firstNormal = container->getControls().size();
    text(TextHeading, "Disk operations", 2, 2, true);
    separator(2, 99, 316, true);
    struct Column
    {
        const char* title;
        kw_int32 load, save, group;
        std::initializer_list<const char*> formats;
        kw_int32 groupHeight;
    };
    // The order has to match the control IDs from RadioSongFormat upwards, because showNormalView
    // gives the group RadioSongFormat + i the location saved for column i. The order of the
    // formats matters as well: their positions are the choice numbers that saveCurrent and
    // selectSaveType use.
    const Column columns[] = {
        {"Song:", ButtonLoadSong, ButtonSaveSong, RadioSongFormat, {".xm", ".mod", ".wav"}, 42},
        {"Patt:", ButtonLoadPattern, ButtonSavePattern, RadioPatternFormat, {".xp"}, 30},
        {"Track:", ButtonLoadTrack, ButtonSaveTrack, RadioTrackFormat, {".xt"}, 30},
        {"Instr:", ButtonLoadInstrument, ButtonSaveInstrument, RadioInstrumentFormat, {".xi"}, 30},
        {"Sample:", ButtonLoadSample, ButtonSaveSample, RadioSampleFormat, {".wav", ".iff"}, 28},
    };
    for (kw_int32 i = 0; i < 5; i++) {
        const Column& c = columns[i];
        // The columns start at 2, 66, 130, 194 and 258. The controls are 58 wide, which leaves 6
        // pixels for the separator between two columns.
        const kw_int32 cx = 2 + 64 * i;
        text(LabelPlain, c.title, cx, 16);
        plainButton(c.load, "Load", cx, 28, 58, 11);
        plainButton(c.save, "Save As", cx, 40, 58, 11);
        radio(c.group, c.formats, cx, 51, c.groupHeight);
        // Kept because the classic view moves the groups to one common place; showNormalView uses
        // these points to put them back.
        radioGroupLocations[i] = at(cx, 51);
        if (i < 4)
            separator(cx + 60, 14, 85, false);
    }
    for (kw_int32 i = firstNormal; i < container->getControls().size(); i++)
        normalViewControls.add(container->getControls().get(i));

    // Flip is added between the two collected ranges, so it belongs to neither view's list and
    // stays visible in both.
    flatButton(ButtonFlip, "Flip", 292, 2, 24, 11);

    // The classic view.
    const kw_int32 firstClassic = container->getControls().size();
    text(TextClassicHeading, "Disk op", 2, 2, true);
    flatButton(ButtonClassAll, "Type", 2, 14, 56, 14);
    flatButton(ButtonClassModules, "Module", 2, 28, 56, 14);
    flatButton(ButtonClassInstruments, "Instr.", 2, 42, 56, 14);
    flatButton(ButtonClassSamples, "Sample", 2, 56, 56, 14);
    flatButton(ButtonClassPatterns, "Patt.", 2, 70, 56, 14);
    flatButton(ButtonClassTracks, "Track", 2, 84, 56, 14);
    plainButton(ButtonSave, "Save", 2, 103, 56, 12);

    listBoxFiles = new KwListBoxFileBrowser(ListFiles, screen, this, at(61, 14), KwSize(255, 84));
    listBoxFiles->setFrameColor(TrackerConfig::colorThemeMain);
    listBoxFiles->setFilePrefix("");
    listBoxFiles->setDirectoryPrefix("");
    listBoxFiles->setDirectorySuffixPathSeperator();
    listBoxFiles->setSortAscending(sortAscending);
    listBoxFiles->setColorQueryListener(colorQueryListener);
    add(listBoxFiles);

    text(TextSortBy, "Sort by:", 63, 16);
    flatButton(ButtonSortKey, sortKeyLabels[KwListBoxFileBrowser::SortByExtension], 127, 15, 51, 11, true);
    flatButton(ButtonSortDirection, glyphAscending, 178, 15, 13, 11);
    text(TextTypeFilter, "Type filter:", 207, 16);
    add(new KwCheckBox(CheckBoxTypeFilter, screen, this, at(305, 15), true));

    for (kw_int32 k = 0; k < 5; k++) {
        char label[16];
        std::snprintf(label, sizeof label, "DIR%d", k + 1);
        // The y of 0 is a placeholder: fitDirButtons gives the folder buttons and Store their
        // final rows and heights at the end of init.
        plainButton(ButtonFolder1 + k, label, 288, 0, 27, 12, true);
    }
    // Its ID has to follow directly after ButtonFolder5, since fitDirButtons reaches it as
    // ButtonFolder1 + 5. The last argument switches off the update on press, because handleEvent
    // sets the pressed look itself to show whether store mode is on.
    plainButton(ButtonStore, "Store", 288, 0, 27, 12, true, false);

    listBoxFilename = new KwListBox(FieldFileName, screen, this, at(62, 103), KwSize(214, 12), true, true, false,
                                    false);
    listBoxFilename->setFrameColor(TrackerConfig::colorThemeMain);
    listBoxFilename->setMaxEditLength(255);
    listBoxFilename->setSingleClickEdit(true);
    listBoxFilename->setShowSelection(false);
    // The field is a list box with a single line; the empty item gives the user something to edit
    // before a name is known.
    listBoxFilename->addItem("");
    add(listBoxFilename);

    // The navigation row, each button as wide as its label.
    static const struct
    {
        kw_int32 id;
        const char* caption;
    } navigation[] = {{ButtonPrevious, "<-"},  {ButtonNext, "->"},         {ButtonParent, "Up"},
                      {ButtonRoot, "Root"},    {ButtonHome, "Home"},       {ButtonReload, "Reload"},
                      {ButtonLoadOrStep, "Load"}, {ButtonDelete, "Del"}, {ButtonMakeDirectory, "MkDir"}};
    kw_int32 nx = 63;
    for (const auto& n : navigation) {
        const kw_int32 w = static_cast<kw_int32>(tinyFont()->getStrWidth(n.caption)) + 3;
        plainButton(n.id, n.caption, nx, 2, w, 10, true);
        // The gap is 4 pixels, and 7 after Reload, which sets Load and the buttons behind it apart
        // as a group.
        nx += w + 4 + (n.id == ButtonReload ? 3 : 0);
    }
    button(ButtonMakeDirectory)->enable(false);

    flatButton(ButtonBrowserHeight, TrackerConfig::stringButtonCollapsed, 266, 2, 13, 11);
    flatButton(ButtonBrowserWidth, ">", 279, 2, 13, 11, true);
    separator(2, 99, 316, true);

    // Collects the controls added since firstClassic and hides them, so the panel starts in the
    // normal view.
    for (kw_int32 i = firstClassic; i < container->getControls().size(); i++) {
        KwControl* c = container->getControls().get(i);
        classicViewControls.add(c);
        c->hide(true);
    }

    screen->addControl(container);
    currentRadioGroup = radioGroup(classRadioGroups[classicViewState]);
    fitDirButtons();
    // These sizes must be taken before any resize. Later code tells a full-size list from a
    // reduced one by comparing with them, and there is no separate flag.
    browserDefaultWidth = listBoxFiles->getSize().width;
    browserDefaultHeight = listBoxFiles->getSize().height;
    initialised = true;
    showSection(false);
}

// --- Lookups -----------------------------------------------------------------

KwControl* SectionDiskMenu::control(kw_int32 id) const
{
    // An ID has to be unique to be looked up here. The column titles share LabelPlain and the
    // separators share 0, so those controls cannot be fetched this way.
    KW_ASSERT(sectionContainer != nullptr && "container");
    KwControl* c = sectionContainer->getControlByID(id);
    KW_ASSERT(c != nullptr && "control");
    return c;
}

KwButton* SectionDiskMenu::button(kw_int32 id) const
{
    // The cast is unchecked, so the caller must pass the ID of a button.
    return static_cast<KwButton*>(control(id));
}

KwRadioGroup* SectionDiskMenu::radioGroup(kw_int32 id) const
{
    // 0 is the entry for the All class in classRadioGroups and means that there is no format to
    // choose.
    if (id == 0 || sectionContainer == nullptr)
        return nullptr;
    return static_cast<KwRadioGroup*>(control(id));
}

KwCheckBox* SectionDiskMenu::typeFilterBox() const
{
    KwControl* c = sectionContainer != nullptr ? sectionContainer->getControlByID(CheckBoxTypeFilter) : nullptr;
    KW_ASSERT(c != nullptr && "checkBox");
    return static_cast<KwCheckBox*>(c);
}

void SectionDiskMenu::repaintPanel()
{
    if (sectionContainer != nullptr)
        tracker.screen->paintControl(sectionContainer, true);
}

void SectionDiskMenu::repaintBrowser()
{
    if (listBoxFiles != nullptr)
        tracker.screen->paintControl(listBoxFiles, true);
}

// --- Showing and hiding --------------------------------------------------------

void SectionDiskMenu::show(bool visible)
{
    // Repeated calls with the same state end here. Without this, a second show would save the file
    // list as the control to give the focus back to.
    if (visible == lastVisible)
        return;
    KwScreen* screen = tracker.screen;
    // Holds back screen updates while many controls change. Each way out below has to release the
    // pause again, including the one for a failed init.
    screen->pauseUpdate(true);

    if (!initialised) {
        init();
        if (!initialised) {
            screen->pauseUpdate(false);
            return;
        }
    }

    if (visible) {
        if (moduleTypeFromDocument) {
            // The choice numbers are the positions in the song column's format list: 0 is .xm and
            // 1 is .mod.
            switch (tracker.moduleEditor->getSaveType()) {
            case ModuleEditor::ModSaveTypeXM: radioGroup(RadioSongFormat)->setChoice(0); break;
            case ModuleEditor::ModSaveTypeMOD: radioGroup(RadioSongFormat)->setChoice(1); break;
            default: KW_ASSERT(false); break;
            }
        }
        if (!currentPath.isEmpty())
            listBoxFiles->gotoPath(currentPath, false);
    } else {
        // The folder is remembered on hiding, and the next show returns to it. Before the first
        // hide the text is empty and the list stays where it is.
        currentPath = listBoxFiles->getCurrentPathAsString();
    }

    lastVisible = visible;
    SectionUpperLeft::show(visible);

    kw_int32 move;
    if (visible) {
        KwControl* panel = screen->getControlByID(ContainerInputDefault);
        // Without the default input panel the instrument lists are placed as if a panel of
        // PanelHeight stood at the bottom of the screen.
        const kw_int32 panelY = panel != nullptr ? panel->getLocation().y : screen->getHeight() - PanelHeight;
        replaceInstrumentListBoxes(true, panelY);
        if (KwControl* grid = screen->getControlByID(ControlPatternEditor))
            grid->hide(true);
        // This also reads the folder again, so files that changed while the section was hidden
        // show up correctly.
        updateFilter(true);
        updateFilenameEditField(classicViewState);
        // The focus owner must be noted before the list takes the focus. Hiding gives the focus
        // back to it.
        lastFocusedControl = screen->getFocusedControl();
        screen->setFocus(listBoxFiles, false);
        if (forceClassicView) {
            showNormalView(false);
            showClassicView(true);
            updateClassicView(true);
            // The field is filled a second time because updateClassicView may have changed
            // currentRadioGroup, and the extension comes from that group. Clearing the request
            // afterwards makes it count for one showing.
            updateFilenameEditField(classicViewState);
            forceClassicView = false;
        }
        move = -inputControlsMove;
    } else {
        replaceInstrumentListBoxes(false, 52);
        if (KwControl* grid = screen->getControlByID(ControlPatternEditor))
            grid->show(true);
        screen->setFocus(lastFocusedControl, false);
        move = inputControlsMove;
    }
    moveInputControls(move);

    screen->paint(true, false);
    screen->pauseUpdate(false);
    if (!visible)
        screen->update();
}

void SectionDiskMenu::moveInputControls(kw_int32 dy)
{
    // Never twice in the same direction: showing twice moves the panels once.
    if (inputControlsShift != 0 && inputControlsShift != -dy)
        return;
    // Holds the last move made. After -m another -m is turned away, while +m is the exact opposite
    // and passes. The start value 0 lets the first move through in either direction.
    inputControlsShift = dy;
    // The cast keeps the bit pattern of an upward move: -36 is passed as 0xFFFFFFDC, which reads
    // as -36 again when taken as signed.
    tracker.moveInputControls(static_cast<kw_uint32>(dy));
}

void SectionDiskMenu::resizeInstrumentContainer()
{
    KwScreen* screen = tracker.screen;
    KwControl* panel = screen->getControlByID(ContainerInputDefault);
    // When the default panel is hidden, the extended one gives the position for the instrument
    // list.
    if (panel != nullptr && !panel->isOwnFlagVisible())
        panel = screen->getControlByID(ContainerInputExtended);
    if (panel == nullptr)
        return;
    replaceAndResizeInstrumentListContainer(panel->getLocation().y);
    screen->paint(true, false);
}

// --- Views -------------------------------------------------------------------

bool SectionDiskMenu::isNormalViewVisible() const
{
    // One hidden control is enough to answer no. The controls' own flags are asked, so the answer
    // does not depend on whether the container around them is shown. An empty list, before init,
    // also counts as not visible.
    for (kw_int32 i = 0; i < normalViewControls.size(); i++)
        if (!normalViewControls.get(i)->isOwnFlagVisible())
            return false;
    return normalViewControls.size() > 0;
}

bool SectionDiskMenu::isClassicViewVisible() const
{
    // A flag is needed here because updateClassicView hides some of this view's controls while the
    // view is on, so asking the controls would give the wrong answer.
    return classicViewVisible;
}

void SectionDiskMenu::showNormalView(bool on)
{
    for (kw_int32 i = 0; i < normalViewControls.size(); i++)
        normalViewControls.get(i)->show(on);
    // The classic view stacks the five groups on one spot; they have to go back to their own
    // columns.
    for (kw_int32 i = 0; i < 5; i++)
        radioGroup(RadioSongFormat + i)->setLocation(radioGroupLocations[i]);
    // The name field belongs to the classic view. If it is being edited as the normal view
    // returns, the focus goes back to the control that had it before the section was shown.
    if (on && listBoxFilename != nullptr && tracker.screen->hasFocus(sectionContainer) && listBoxFilename->isEditing())
        tracker.screen->setFocus(lastFocusedControl, false);
}

void SectionDiskMenu::showClassicView(bool on)
{
    for (kw_int32 i = 0; i < classicViewControls.size(); i++)
        classicViewControls.get(i)->show(on);
    // The flag has to be set before the update, which returns at once while it is false.
    classicViewVisible = on;
    if (on)
        updateClassicView(true);
}

void SectionDiskMenu::flip()
{
    if (isNormalViewVisible()) {
        showNormalView(false);
        // Every classic control is shown first and updateClassicView then hides those that do not
        // fit the class or the list size. The other order would bring the hidden ones back.
        for (kw_int32 i = 0; i < classicViewControls.size(); i++)
            classicViewControls.get(i)->show(true);
        classicViewVisible = true;
        updateClassicView(true);
        updateFilenameEditField(classicViewState);
    } else {
        showNormalView(true);
        for (kw_int32 i = 0; i < classicViewControls.size(); i++)
            classicViewControls.get(i)->show(false);
        classicViewVisible = false;
    }
    repaintPanel();
}

void SectionDiskMenu::updateClassicView(bool repaint)
{
    if (!classicViewVisible)
        return;
    updateButtonStates(false);
    const bool all = classicViewState == BrowseAll;
    // All has no save format, so Save is disabled there. In the other classes the Type button is
    // enabled and leads back to All.
    button(ButtonClassAll)->enable(!all);
    button(ButtonSave)->enable(!all);
    // The five class buttons are offered in the All state. In the other states the format choices
    // of the class take their place.
    for (kw_int32 id = ButtonClassModules; id <= ButtonClassTracks; id++)
        control(id)->show(all);

    const KwPoint place = control(ButtonClassModules)->getLocation();
    // All five groups are moved to the place of the Module button and hidden, then the one for the
    // class is shown. Doing this for the whole ID range means that the group shown before need not
    // be known.
    for (kw_int32 id = RadioSongFormat; id <= RadioSampleFormat; id++) {
        KwControl* g = control(id);
        g->setLocation(place);
        g->hide(true);
    }
    currentRadioGroup = radioGroup(classRadioGroups[classicViewState]);
    if (currentRadioGroup != nullptr)
        currentRadioGroup->show(true);

    // A list of full height covers the row with the sort and filter controls, so they are shown
    // when it is reduced. The loop relies on the IDs from TextTypeFilter to ButtonSortDirection
    // being consecutive.
    const bool fullHeight = listBoxFiles->getSize().height == browserDefaultHeight;
    for (kw_int32 id = TextTypeFilter; id <= ButtonSortDirection; id++)
        control(id)->show(!fullHeight);
    // The full list reaches from x 61 to 316 and covers the folder buttons at 288. Reduced by 32
    // it ends at 284, and the buttons can be shown.
    const bool fullWidth = listBoxFiles->getSize().width == browserDefaultWidth;
    for (kw_int32 id = ButtonFolder1; id <= ButtonStore; id++)
        control(id)->show(!fullWidth);

    if (repaint)
        repaintPanel();
}

void SectionDiskMenu::switchState(ClassicViewStates state)
{
    // The order counts: the filter reads classicViewState, updateClassicView then selects the
    // matching radio group, and the name field finally takes its extension from that group.
    classicViewState = state;
    updateFilter(false);
    updateClassicView(true);
    updateFilenameEditField(classicViewState);
}

void SectionDiskMenu::prepareSection()
{
    updateFilter(true);
    updateFilenameEditField(classicViewState);
}

void SectionDiskMenu::resizeBrowserVertically()
{
    const KwPoint& at = listBoxFiles->getLocation();
    const KwSize& size = listBoxFiles->getSize();
    // This is a toggle. From full height the top moves from 14 to 27 and the height drops from 84
    // to 71, so the bottom edge stays at 98; the next call reverses both.
    const kw_int32 step = size.height == browserDefaultHeight ? browserHeightStep : -browserHeightStep;
    const KwPoint newAt(at.x, at.y + step);
    const KwSize newSize(size.width, size.height - step);
    listBoxFiles->setLocation(newAt);
    listBoxFiles->setSize(newSize);
    fitDirButtons();
    updateClassicView(true);
}

void SectionDiskMenu::resizeBrowserHorizontally()
{
    const KwSize& size = listBoxFiles->getSize();
    // Toggles between the full width of 255 and 223. The left edge stays in place.
    const kw_int32 step = size.width == browserDefaultWidth ? browserWidthStep : -browserWidthStep;
    listBoxFiles->setSize(KwSize(size.width - step, size.height));
    updateClassicView(true);
}

void SectionDiskMenu::fitDirButtons()
{
    const kw_int32 y = listBoxFiles->getLocation().y;
    const kw_int32 h = listBoxFiles->getSize().height;
    // Splits the list's height over six buttons, with the remainder left above the first. For a
    // height of 84 at y 14 the step is 13 and the remainder 4, so the buttons start at 18 and are
    // 12 high. At 71 and y 27 the step is 11, the start 30 and the height 10.
    const kw_int32 step = (h - 2) / 6;
    const kw_int32 top = y + (h - 2) % 6;
    for (kw_int32 k = 0; k < 6; k++) {
        KwControl* b = control(ButtonFolder1 + k);
        b->setLocation(KwPoint(b->getLocation().x, top + k * step));
        b->setSize(KwSize(b->getSize().width, step - 1));
    }
}

void SectionDiskMenu::updateButtonStates(bool repaint)
{
    KwScreen* screen = tracker.screen;
    auto setEnabled = [&](kw_int32 id, bool on) {
        KwButton* b = button(id);
        // A button that is already in the wanted state is left alone, which avoids needless
        // repaints as the selection moves. setLabel does the same for texts.
        if (b->isEnabled() == on)
            return;
        b->enable(on);
        if (repaint)
            screen->paintControl(b, true);
    };
    auto setLabel = [&](kw_int32 id, const char* label) {
        KwButton* b = button(id);
        if (b->getText() == KwString(label))
            return;
        b->setText(label);
        if (repaint)
            screen->paintControl(b, true);
    };

    const bool isFile = listBoxFiles->currentSelectionIsFile();
    setEnabled(ButtonPrevious, listBoxFiles->canPrev());
    setEnabled(ButtonNext, listBoxFiles->canNext());
    setEnabled(ButtonParent, listBoxFiles->canGotoParent());
    setEnabled(ButtonRoot, listBoxFiles->canGotoRoot());
    setEnabled(ButtonHome, listBoxFiles->canGotoHome());
    setEnabled(ButtonLoadOrStep, true);
    // The label tells what the button will do with the selected entry, matching the choice in
    // handleLoadOrStep.
    setLabel(ButtonLoadOrStep, isFile ? "Load" : "Step");
    setEnabled(ButtonDelete, isFile);
    setEnabled(ButtonMakeDirectory, false);
    setLabel(ButtonSortKey, sortKeyLabels[listBoxFiles->getSortType()]);
    setLabel(ButtonSortDirection, sortAscending ? glyphAscending : glyphDescending);
    setLabel(ButtonBrowserHeight, listBoxFiles->getSize().height == browserDefaultHeight
                                      ? TrackerConfig::stringButtonExtended
                                      : TrackerConfig::stringButtonCollapsed);
    setLabel(ButtonBrowserWidth, listBoxFiles->getSize().width == browserDefaultWidth ? ">" : "<");
}

void SectionDiskMenu::updateFilter(bool repaint)
{
    // Old extensions must go first, since the new ones are added to the list. With the filter off,
    // or in the All class, none are added back.
    listBoxFiles->clearExtensions();
    if (typeFilterBox()->isChecked() && classicViewState != BrowseAll) {
        FileExtProvider provider;
        const char* const* list = nullptr;
        switch (classicViewState) {
        case BrowseModules: list = provider.getModuleExtensions(); break;
        case BrowseInstruments: list = provider.getInstrumentExtensions(); break;
        case BrowseSamples: list = provider.getSampleExtensions(); break;
        case BrowsePatterns: list = provider.getPatternExtensions(); break;
        case BrowseTracks: list = provider.getTrackExtensions(); break;
        default: break;
        }
        if (list != nullptr)
            listBoxFiles->addExtensions(list);
    }
    // Changing the extensions does not by itself rebuild the list here, so the folder is read
    // again at the end.
    reload(repaint);
}

void SectionDiskMenu::reload(bool repaint)
{
    const KwPathEntry* selected = listBoxFiles->getPathEntry(listBoxFiles->getSelectedIndex());
    // The refresh rebuilds the entries, so the old pointer cannot be relied on after it. The clone
    // keeps the selected entry's details for the search and is deleted below.
    KwPathEntry* copy = selected != nullptr ? selected->clone() : nullptr;
    listBoxFiles->saveState();
    listBoxFiles->refreshFiles();
    listBoxFiles->restoreState(false);
    if (copy != nullptr) {
        // The entry is searched by content because files added or removed may have shifted its
        // index. If it is gone, the selection that restoreState left remains.
        for (kw_int32 i = 0; i < listBoxFiles->getNumItems(); i++) {
            const KwPathEntry* entry = listBoxFiles->getPathEntry(i);
            if (entry != nullptr && entry->compareTo(*copy)) {
                listBoxFiles->setSelectedIndex(i, false, true);
                break;
            }
        }
        delete copy;
    }
    if (repaint)
        repaintBrowser();
}

// --- Configuration -----------------------------------------------------------

kw_uint32 SectionDiskMenu::getConfigUInt32()
{
    kw_uint32 word = 0;
    if (classicViewVisible)
        word |= ConfigClassicView;
    if (listBoxFiles->getSize().height == browserDefaultHeight)
        word |= ConfigFullHeight;
    if (listBoxFiles->getSize().width == browserDefaultWidth)
        word |= ConfigFullWidth;
    if (sortAscending)
        word |= ConfigSortAscending;
    if (typeFilterBox()->isChecked())
        word |= ConfigTypeFilter;
    // The sort type sits above the flag bits; setConfigUInt32 takes it out with the same shift.
    word |= static_cast<kw_uint32>(listBoxFiles->getSortType()) << ConfigSortKeyShift;
    return word;
}

void SectionDiskMenu::setConfigUInt32(kw_uint32 config)
{
    // The view is set up first, then the list's size. The resize steps call updateClassicView,
    // which needs classicViewVisible to be right already.
    if (config & ConfigClassicView) {
        showNormalView(false);
        for (kw_int32 i = 0; i < classicViewControls.size(); i++)
            classicViewControls.get(i)->show(true);
        classicViewVisible = true;
        updateClassicView(true);
    } else {
        showNormalView(true);
        for (kw_int32 i = 0; i < classicViewControls.size(); i++)
            classicViewControls.get(i)->show(false);
        classicViewVisible = false;
    }

    const bool fullHeight = listBoxFiles->getSize().height == browserDefaultHeight;
    // resizeBrowserVertically toggles, so it may be called only when the wanted height differs
    // from the present one. Calling it regardless would undo a correct state.
    if (((config & ConfigFullHeight) != 0) != fullHeight)
        resizeBrowserVertically();

    const bool fullWidth = listBoxFiles->getSize().width == browserDefaultWidth;
    if ((config & ConfigFullWidth) && !fullWidth) {
        listBoxFiles->setSize(KwSize(browserDefaultWidth, listBoxFiles->getSize().height));
        updateClassicView(true);
    } else if (!(config & ConfigFullWidth) && fullWidth) {
        // The reduced width is computed from the default and not from the present size, so it
        // comes out as 223 whatever was set before.
        listBoxFiles->setSize(KwSize(browserDefaultWidth - browserWidthStep, listBoxFiles->getSize().height));
        updateClassicView(true);
    }

    sortAscending = (config & ConfigSortAscending) != 0;
    listBoxFiles->setSortAscending(sortAscending);
    typeFilterBox()->checkIt((config & ConfigTypeFilter) != 0);

    // A word beyond the last sort key (a damaged file) sorts by name.
    const kw_uint32 sortKey = config > 0x2FFFFFFu ? 0 : config >> ConfigSortKeyShift;
    listBoxFiles->setSortType(static_cast<KwListBoxFileBrowser::SortTypes>(sortKey));
    updateButtonStates(false);
}

bool SectionDiskMenu::setCurrentPath(const KwString& path, bool reloadFiles)
{
    return listBoxFiles->gotoPath(path, reloadFiles);
}

KwString SectionDiskMenu::getCurrentPath() const
{
    return listBoxFiles->getCurrentPathAsString();
}

KwString SectionDiskMenu::getCurrentPathASCII() const
{
    return listBoxFiles->getCurrentPathAsASCIIString();
}

bool SectionDiskMenu::selectSaveType(FileTypes type)
{
    kw_int32 group = 0, item = 0;
    ClassicViewStates state = BrowseModules;
    switch (type) {
    case FileTypeSongAllModules:
    case FileTypeSongXM: group = RadioSongFormat; break;
    case FileTypeSongMOD: group = RadioSongFormat; item = 1; break;
    case FileTypeSongWAV: group = RadioSongFormat; item = 2; break;
    case FileTypePatternXP: group = RadioPatternFormat; state = BrowsePatterns; break;
    case FileTypeTrackXT: group = RadioTrackFormat; state = BrowseTracks; break;
    case FileTypeInstrumentAllInstruments:
    case FileTypeInstrumentXI: group = RadioInstrumentFormat; state = BrowseInstruments; break;
    case FileTypeSampleAllSamples:
    case FileTypeSampleWAV: group = RadioSampleFormat; state = BrowseSamples; break;
    case FileTypeSampleIFF: group = RadioSampleFormat; item = 1; state = BrowseSamples; break;
    default: KW_ASSERT(false); return true;
    }
    // The item number is the position in the group's format list, so .mod and .iff are 1 and .wav
    // of the song group is 2.
    radioGroup(group)->setChoice(item);
    classicViewState = state;
    // Nothing is redrawn here. The next show sees this flag, switches to the classic view and
    // selects the matching radio group, so this has to be called before the section is shown.
    forceClassicView = true;
    return true;
}

kw_int32 SectionDiskMenu::getCurrentSelectedSampleSaveType() const
{
    if (sectionContainer == nullptr)
        return -1;
    // The choices follow the order of the sample column, .wav then .iff. Without a container or a
    // known choice the result is -1, which the Save As handler tests for.
    switch (radioGroup(RadioSampleFormat)->getChoice()) {
    case 0: return FileTypeSampleWAV;
    case 1: return FileTypeSampleIFF;
    default: return -1;
    }
}

bool SectionDiskMenu::isFileBrowserVisible() const
{
    return listBoxFiles != nullptr && listBoxFiles->isVisible();
}

bool SectionDiskMenu::fileBrowserHasFocus() const
{
    // Both tests are needed: the container has to hold the screen's focus, and within the
    // container the list has to be the focused control.
    return sectionContainer != nullptr && tracker.screen->hasFocus(sectionContainer) &&
           sectionContainer->getFocusedControl() == listBoxFiles;
}

void SectionDiskMenu::setFileBrowserShowFocus(bool on)
{
    if (listBoxFiles != nullptr)
        listBoxFiles->setDimUnfocusedSelection(on);
}

void SectionDiskMenu::setCycleFilenames(bool on)
{
    if (listBoxFiles != nullptr)
        listBoxFiles->setCycleFilenames(on);
}

bool SectionDiskMenu::isActiveEditing() const
{
    return sectionContainer != nullptr && tracker.screen->hasFocus(sectionContainer) && listBoxFilename->isEditing();
}

// --- The file-name field --------------------------------------------------------

KwString SectionDiskMenu::formatExtension() const
{
    if (currentRadioGroup == nullptr)
        return KwString();
    // The item text includes its dot, as in ".xm". A group without a valid choice gives an empty
    // text.
    const KwString* item = currentRadioGroup->getItem(currentRadioGroup->getChoice());
    return item != nullptr ? *item : KwString();
}

void SectionDiskMenu::updateFilenameEditField(const KwString& text)
{
    // The argument must not refer to the field's own item, because clear removes that item before
    // the text is added.
    listBoxFilename->clear();
    listBoxFilename->addItem(text);
    // Saving reads this copy and not the field, so the two have to change together. Text still
    // being typed does not count until it is committed.
    currentFilename = text;
    tracker.screen->paintControl(listBoxFilename, false);
}

void SectionDiskMenu::updateFilenameEditField(ClassicViewStates state)
{
    ModuleEditor* document = tracker.moduleEditor;
    const KwString documentName = document->getModuleFileName(ModuleEditor::ModSaveTypeDefault);
    KwString text;
    switch (state) {
    case BrowseAll: text = documentName; break;
    case BrowseModules:
        // While the type follows the document, the document's own name is kept whole. Otherwise
        // its extension gives way to the chosen format's.
        text = moduleTypeFromDocument ? documentName : documentName.withExtensionReplaced(formatExtension());
        break;
    case BrowseInstruments: {
        // Without an instrument list the first instrument is used; the sample case below treats
        // its lists the same way.
        const kw_int32 instrument = tracker.listBoxInstruments != nullptr ? tracker.listBoxInstruments->getSelectedIndex() : 0;
        text = document->getInstrumentFileName(instrument, formatExtension());
        break;
    }
    case BrowseSamples: {
        const kw_int32 instrument = tracker.listBoxInstruments != nullptr ? tracker.listBoxInstruments->getSelectedIndex() : 0;
        const kw_int32 sample = tracker.listBoxSamples != nullptr ? tracker.listBoxSamples->getSelectedIndex() : 0;
        text = document->getSampleFileName(instrument, sample, formatExtension());
        break;
    }
    case BrowsePatterns:
    case BrowseTracks:
        // Patterns and tracks have no names of their own here, so the song's name is reused:
        // "tune.xm" becomes "tune.xp" for a pattern.
        text = documentName.stripExtension();
        text.append(formatExtension());
        break;
    default: break;
    }
    updateFilenameEditField(text);
}

void SectionDiskMenu::updateFilenameEditFieldExtension(ClassicViewStates)
{
    // The All class has no format to apply. A name with nothing before its extension is left alone
    // too, so that an empty field does not turn into a bare ".xm".
    if (currentRadioGroup == nullptr || currentFilename.stripExtension().isEmpty())
        return;
    // A name that has the format's extension in any case keeps it: the
    // song's own SONG.XM is saved back, not beside it as SONG.xm.
    updateFilenameEditField(currentFilename.withExtensionReplaced(formatExtension()));
}

void SectionDiskMenu::assureExtension()
{
    updateFilenameEditFieldExtension(classicViewState);
}

// --- Loading, saving, deleting ------------------------------------------------------

KwString SectionDiskMenu::selectedEntryPath() const
{
    KwString path = listBoxFiles->getCurrentPathAsString();
    const KwPathEntry* entry = listBoxFiles->getPathEntry(listBoxFiles->getSelectedIndex());
    // No separator is added, so the folder text has to end with one. With nothing selected the
    // result is the folder itself; handleLoadOrStep and showDeleteMessageBox check the selection
    // before this is used.
    if (entry != nullptr)
        path.append(entry->getName());
    return path;
}

KwString SectionDiskMenu::currentFilePath() const
{
    // A name typed from the root names that file.
    if (currentFilename.getStrBuffer()[0] == '/')
        return currentFilename;
    KwString path = listBoxFiles->getCurrentPathAsString();
    path.append(currentFilename);
    return path;
}

void SectionDiskMenu::stepIntoSelection()
{
    const KwPathEntry* entry = listBoxFiles->getPathEntry(listBoxFiles->getSelectedIndex());
    // Read before the step, because entering a folder rebuilds the list and the entry pointer may
    // not survive it.
    const bool directory = entry != nullptr && entry->isDirectory();
    // A folder that cannot be entered or read is said so; the list stays.
    if (!listBoxFiles->stepIntoCurrentSelection() && directory)
        tracker.showMessageBox(MessageBoxError, "Couldn't change directory.", Tracker::MessageBoxOkay);
    updateButtonStates(true);
    repaintBrowser();
}

bool SectionDiskMenu::enterTypedFolder(const KwString& typed)
{
    const KwString folder = KwSaveName::folderNamed(typed, listBoxFiles->getCurrentPathAsString());
    // An empty result means that the text names no folder, and the caller goes on to treat it as a
    // file name.
    if (folder.isEmpty())
        return false;
    // A path from the root is opened directly. A bare name is wrapped in a directory entry and
    // entered as if it had been picked from the list.
    const bool entered = folder.getStrBuffer()[0] == '/'
                             ? listBoxFiles->gotoPath(folder, true)
                             : listBoxFiles->stepInto(KwPathEntry(folder, KwPathEntry::Directory, 0));
    if (!entered)
        tracker.showMessageBox(MessageBoxError, "Couldn't change directory.", Tracker::MessageBoxOkay);
    updateButtonStates(true);
    repaintBrowser();
    // True even when entering failed: the text named a folder, so it must not end up in the field
    // as the name of a file to save.
    return true;
}

void SectionDiskMenu::handleLoadOrStep()
{
    const KwPathEntry* entry = listBoxFiles->getPathEntry(listBoxFiles->getSelectedIndex());
    if (entry == nullptr)
        return;
    if (!entry->isFile()) {
        stepIntoSelection();
        return;
    }
    loadCurrentSelectedFile();
}

void SectionDiskMenu::loadCurrentSelectedFile()
{
    const KwString path = selectedEntryPath();
    switch (classicViewState) {
    // In the All class the file's type is not known from the state, so the general loader decides
    // it.
    case BrowseAll: tracker.loadGenericFileType(path); break;
    case BrowseModules: tracker.loadTypeFromFile(FileTypeSongAllModules, path, true, true, true); break;
    case BrowseInstruments: tracker.loadTypeFromFile(FileTypeInstrumentAllInstruments, path, true, true, true); break;
    case BrowseSamples: tracker.loadTypeFromFile(FileTypeSampleAllSamples, path, true, true, true); break;
    case BrowsePatterns: tracker.loadTypeFromFile(FileTypePatternXP, path, true, true, true); break;
    case BrowseTracks: tracker.loadTypeFromFile(FileTypeTrackXT, path, true, true, true); break;
    default: break;
    }
    // The loaded file may have another extension than the chosen save format, so the name field is
    // brought in line for the next save.
    assureExtension();
}

void SectionDiskMenu::prepareSave()
{
    // The second click of a double click on a file panel's Ok may land here;
    // a save panel that still runs is the application's pending one.
    if (KwOpenPanel::isAnyRunning())
        return;
    if (listBoxFilename->isEditing()) {
        // commitChanges makes the field send evContentUpdated, and handleEvent sets this flag when
        // the text was a folder. Resetting it first keeps an older answer from being taken for
        // this one.
        typedFolderEntered = false;
        listBoxFilename->commitChanges();
        // A folder typed is entered, as Return in the field does; the
        // name to save under is then still to be given.
        if (typedFolderEntered)
            return;
    }
    // The extension has to be settled before the checks below, so that the name tested and the
    // file looked for are the ones that will be written.
    assureExtension();
    // Neither nothing nor a file that no list would show is saved.
    if (!KwSaveName::isUsable(currentFilename, formatExtension())) {
        tracker.showMessageBox(MessageBoxError, KwSaveName::refusedText, Tracker::MessageBoxOkay);
        return;
    }
    // Asked by what is there, not by whether it opens: a FIFO would wait on
    // the open, and a file the user may write but not read is still there.
    // What is no regular file the writer refuses.
    if (AtomicSave::identify(currentFilePath().getStrBuffer()).regular)
        showOverwriteMessageBox();
    else
        saveCurrent();
}

void SectionDiskMenu::showOverwriteMessageBox()
{
    showMessageBox(MessageBoxOverwrite, "Overwrite existing file?");
}

void SectionDiskMenu::closeOwnMessageBox()
{
    KwScreen* screen = tracker.screen;
    // The modal control is cleared only when it is this section's own box. A warning that the
    // application has put up in the meantime stays on screen.
    if (messageBox != nullptr && messageBox->getMessageBoxContainer() != nullptr &&
        screen->getModalControl() == messageBox->getMessageBoxContainer())
        screen->setModalControl(nullptr, true);
}

void SectionDiskMenu::saveCurrent()
{
    // Tested again here because the answer to the overwrite question leads straight to this
    // method, without passing through prepareSave.
    if (KwOpenPanel::isAnyRunning())
        return;
    const KwString path = currentFilePath();
    // The choice is the position in the format list: 1 is .mod for songs and .iff for samples. In
    // the classes with one format it has no effect.
    const kw_int32 choice = currentRadioGroup != nullptr ? currentRadioGroup->getChoice() : 0;
    FileTypes type = FileTypeSongXM;
    switch (classicViewState) {
    case BrowseModules:
        if (choice == 2) {
            // Rendering is the recorder's: it takes the name, the user
            // starts the render there.
            closeOwnMessageBox();
            if (tracker.sectionHDRecorder != nullptr) {
                tracker.sectionHDRecorder->setCurrentFileName(path);
                tracker.eventKeyDownBinding_InvokeSectionHDRecorder();
            }
            return;
        }
        type = choice == 1 ? FileTypeSongMOD : FileTypeSongXM;
        break;
    case BrowseInstruments: type = FileTypeInstrumentXI; break;
    case BrowseSamples: type = choice == 1 ? FileTypeSampleIFF : FileTypeSampleWAV; break;
    case BrowsePatterns: type = FileTypePatternXP; break;
    case BrowseTracks: type = FileTypeTrackXT; break;
    default: KW_ASSERT(false && "classicViewState != BrowseAll"); return;
    }

    const bool ready = tracker.prepareSavingWithDialog(type);
    // If the preparation left a save panel waiting, a KwDummySavePanel with the known path
    // replaces it. The saving flow then runs on without asking for a name a second time.
    if (tracker.pendingSavePanel != nullptr) {
        delete tracker.pendingSavePanel;
        tracker.pendingSavePanel = new KwDummySavePanel(path);
    }
    // When the application is ready the save goes ahead with this section as listener. Otherwise
    // the listener is left with the tracker for the pending save. handleEvent reloads the list on
    // evFileSaved.
    if (ready)
        tracker.saveTypeWithDialog(type, this);
    else
        tracker.pendingSaveListener = this;
    closeOwnMessageBox();
}

void SectionDiskMenu::showDeleteMessageBox()
{
    if (listBoxFiles->currentSelectionIsFile())
        showMessageBox(MessageBoxDelete, "Delete selected file?");
}

void SectionDiskMenu::deleteCurrent()
{
    // The path is built from the selection at the moment the answer arrives, not from the one at
    // the time of the question.
    const KwString path = selectedEntryPath();
    // A file that cannot be removed stays in the list; there is no message.
    XMFile::remove(path.getStrBuffer());
    reload(true);
}

KwString SectionDiskMenu::getKeyFromPredefPathButton(kw_int32 buttonId) const
{
    if (buttonId < ButtonFolder1 || buttonId > ButtonFolder5)
        return KwString();
    char key[64];
    // The class picks the prefix and the number counts from 0, so the button DIR3 in the Samples
    // class uses "PREDEF_PATH_SAMPLES_2". Each class thus has five folders of its own.
    std::snprintf(key, sizeof key, "%s_%d", predefPathPrefixes[classicViewState], buttonId - ButtonFolder1);
    return KwString(key);
}

void SectionDiskMenu::handlePredefPathButton(kw_int32 buttonId)
{
    const KwString key = getKeyFromPredefPathButton(buttonId);
    // In store mode a folder button records the present folder instead of opening one. The mode
    // ends after one use, so Store has to be released and repainted here.
    if (storePathMode) {
        tracker.settingsDatabase->store(key, getCurrentPathASCII());
        storePathMode = false;
        KwButton* store = button(ButtonStore);
        store->setPressed(false);
        tracker.screen->paintControl(store, true);
        return;
    }
    // A folder that was never stored has no key, which is answered with a message. It differs from
    // a stored folder that can no longer be opened, reported further down.
    KwDictionaryKey* entry = tracker.settingsDatabase->restore(key);
    if (entry == nullptr) {
        tracker.showMessageBox(MessageBoxError, "No directory defined.", Tracker::MessageBoxOkay);
        return;
    }
    if (!listBoxFiles->gotoPath(entry->getStringValue(), true))
        tracker.showMessageBox(MessageBoxError, "Couldn't change directory.", Tracker::MessageBoxOkay);
    repaintBrowser();
}

// --- Events --------------------------------------------------------------------------

kw_int32 SectionDiskMenu::handleEvent(KwObject* sender, KwEvent* event)
{
    KwScreen* screen = tracker.screen;
    switch (event->getID()) {
    // Commands leave this switch and are handled by control ID further down. The other events are
    // finished here and return.
    case evCommand: break;
    case evItemActivated:
        if (sender == listBoxFiles) {
            if (listBoxFiles->currentSelectionIsFile())
                loadCurrentSelectedFile();
            else
                stepIntoSelection();
        }
        return 0;
    case evSelectionChanged: {
        if (sender == listBoxFiles) {
            updateButtonStates(true);
            const KwPathEntry* entry = listBoxFiles->getPathEntry(listBoxFiles->getSelectedIndex());
            // Selecting a folder leaves the name alone, so the user can move through folders and
            // still save under the name already given.
            if (entry != nullptr && entry->isFile())
                updateFilenameEditField(entry->getName());
            return 0;
        }
        // The screen is ruled out before the cast, and 0 stands for no control. It lies outside
        // the radio group range tested next.
        const kw_int32 id = sender != nullptr && sender != screen ? static_cast<KwControl*>(sender)->getID() : 0;
        if (id >= RadioSongFormat && id <= RadioSampleFormat) {
            // The group has to be made current first, because assureExtension takes the extension
            // from it.
            currentRadioGroup = radioGroup(id);
            assureExtension();
        }
        return 0;
    }
    case evFileSaved: reload(true); return 0;
    case evContentUpdated:
        if (sender == listBoxFilename) {
            // The event carries a pointer to a text pointer, so both levels are checked before
            // use.
            const KwString* const* text = static_cast<const KwString* const*>(event->getDataPtr());
            // A folder's name enters it, and the field gets back the name it
            // held; any other name is shown without the dots and blanks it
            // ended with.
            typedFolderEntered = text != nullptr && *text != nullptr && enterTypedFolder(**text);
            if (typedFolderEntered) {
                // The copy keeps the argument separate from currentFilename, which the call itself
                // assigns.
                updateFilenameEditField(KwString(currentFilename));
                return 0;
            }
            if (text != nullptr && *text != nullptr)
                updateFilenameEditField(KwSaveName::trimmed(**text));
            assureExtension();
        }
        return 0;
    default: return 0;
    }

    // The code below casts the sender to a control, so an event from nobody or from the screen
    // ends here.
    if (sender == nullptr || sender == screen)
        return 0;
    const kw_int32 id = static_cast<KwControl*>(sender)->getID();
    switch (id) {
    case ButtonFlip: flip(); break;
    case ButtonExit: show(false); break;
    case ButtonLoadSong:
        if (screen->getModalControl() == nullptr)
            tracker.loadTypeWithDialog(FileTypeSongAllModules, true, true);
        break;
    case ButtonSaveSong:
        switch (radioGroup(RadioSongFormat)->getChoice()) {
        case 0: tracker.saveTypeWithDialog(FileTypeSongXM, nullptr); break;
        case 1: tracker.saveTypeWithDialog(FileTypeSongMOD, nullptr); break;
        // The third choice is .wav, which is rendered by the recorder section and not written by
        // the save dialog.
        default: tracker.eventKeyDownBinding_InvokeSectionHDRecorder(); break;
        }
        break;
    case ButtonLoadPattern: tracker.loadTypeWithDialog(FileTypePatternXP, true, true); break;
    case ButtonSavePattern: tracker.saveTypeWithDialog(FileTypePatternXP, nullptr); break;
    case ButtonLoadTrack: tracker.loadTypeWithDialog(FileTypeTrackXT, true, true); break;
    case ButtonSaveTrack: tracker.saveTypeWithDialog(FileTypeTrackXT, nullptr); break;
    case ButtonLoadInstrument: tracker.loadTypeWithDialog(FileTypeInstrumentAllInstruments, true, true); break;
    case ButtonSaveInstrument: tracker.saveTypeWithDialog(FileTypeInstrumentXI, nullptr); break;
    case ButtonLoadSample: tracker.loadTypeWithDialog(FileTypeSampleAllSamples, true, true); break;
    case ButtonSaveSample: {
        const kw_int32 type = getCurrentSelectedSampleSaveType();
        // The -1 for no valid sample format must not reach the cast, so nothing happens in that
        // case.
        if (type > 0)
            tracker.saveTypeWithDialog(static_cast<FileTypes>(type), nullptr);
        break;
    }
    case ButtonClassAll:
    case ButtonClassModules:
    case ButtonClassInstruments:
    case ButtonClassSamples:
    case ButtonClassPatterns:
    // The class buttons' IDs are consecutive and in the order of ClassicViewStates, so the
    // difference is the state itself: the Type button gives 0, which is All.
    case ButtonClassTracks: switchState(static_cast<ClassicViewStates>(id - ButtonClassAll)); break;
    case ButtonSave: prepareSave(); break;
    case ButtonPrevious:
    case ButtonNext:
    case ButtonParent:
    case ButtonRoot:
    case ButtonHome:
        switch (id) {
        case ButtonPrevious: listBoxFiles->prev(); break;
        case ButtonNext: listBoxFiles->next(); break;
        case ButtonParent: listBoxFiles->gotoParent(); break;
        case ButtonRoot: listBoxFiles->gotoRoot(); break;
        default: listBoxFiles->gotoHome(); break;
        }
        // Moving changes both the entries and the possible moves, so the list and the navigation
        // buttons are refreshed whichever button was used.
        repaintBrowser();
        updateButtonStates(true);
        break;
    case ButtonReload: reload(true); break;
    case ButtonLoadOrStep: handleLoadOrStep(); break;
    case ButtonDelete: showDeleteMessageBox(); break;
    case CheckBoxTypeFilter: updateFilter(true); break;
    case ButtonSortKey:
        listBoxFiles->setSortType(static_cast<KwListBoxFileBrowser::SortTypes>(
            (listBoxFiles->getSortType() + 1) % KwListBoxFileBrowser::NumSortTypes));
        reload(true);
        updateButtonStates(true);
        break;
    case ButtonSortDirection:
        sortAscending = !sortAscending;
        listBoxFiles->setSortAscending(sortAscending);
        reload(true);
        updateButtonStates(true);
        break;
    case ButtonBrowserHeight: resizeBrowserVertically(); break;
    case ButtonBrowserWidth: resizeBrowserHorizontally(); break;
    case ButtonStore: {
        // A second press on Store leaves the mode again without storing anything. The pressed look
        // is the user's sign that the next folder button will record and not open.
        storePathMode = !storePathMode;
        KwButton* store = button(ButtonStore);
        store->setPressed(storePathMode);
        screen->paintControl(store, true);
        break;
    }
    default:
        // The folder buttons are handled as an ID range, which has to stay consecutive from
        // ButtonFolder1 to ButtonFolder5.
        if (id >= ButtonFolder1 && id <= ButtonFolder5)
            handlePredefPathButton(id);
        break;
    }
    return 0;
}
