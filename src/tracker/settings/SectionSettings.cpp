// The frame of the settings screen: building the panel, laying out the
// pages, switching categories, the control events of every page, and the
// Ok, Apply and Cancel protocol.
#include "settings/SectionSettings.h"

#include "config/GlobalColorConfig.h"
#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"
#include "controls/KwButton.h"
#include "controls/KwCheckBox.h"
#include "controls/KwListBox.h"
#include "controls/KwRadioGroup.h"
#include "controls/KwSeperator.h"
#include "controls/KwSlider.h"
#include "core/KwAssert.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "core/KwUIConfig.h"
#include "dialogs/KwDialogBase.h"
#include "document/ModuleEditor.h"
#include "fonts/KwFont.h"
#include "playback/PlayerMaster.h"
#include "playback/TMixerSettings.h"
#include "settings/TabPages.h"
#include "shell/SectionSwitcher.h"
#include "shell/SystemMessage.h"
#include "shell/Tracker.h"
#include "shell/TrackerControlIDs.h"
#include "shell/dialogs/DialogListBox.h"

#include <cstring>
#include <initializer_list>

namespace {

// The order is that of tabPages and of the button IDs from ButtonCategoryIO upwards, so one index
// serves for a category's name, its pages and its button.
const char* const categoryNames[SectionSettings::NumCategories] = {"I/O", "Layout", "Fonts", "Misc."};

// The descriptor slot shown in each row of the colour list; the rows past
// the twentieth have no colour behind them.
const kw_int32 colorListOrder20[20] = {8, 9, 15, 18, 17, 19, 0, 1, 2, 3, 4, 5, 6, 7, 14, 10, 11, 12, 13, 16};

// The check boxes that store their state as 0 or 1.
struct FlagBox
{
    kw_int32 id;
    const char* key;
};

// handleCommand() searches this table by ID and writes the box's state under the key beside it, so
// a further on/off setting needs no code of its own there.
const FlagBox flagBoxes[] = {
    {SectionSettings::CheckBoxForcePowerOfTwo, "FORCEPOWEROFTWOBUFFERSIZE"},
    {SectionSettings::CheckBoxRamping, "RAMPING"},
    {SectionSettings::CheckBoxMultiChannelRecord, "MULTICHN_RECORD"},
    {SectionSettings::CheckBoxMultiChannelKeyJazz, "MULTICHN_KEYJAZZ"},
    {SectionSettings::CheckBoxMultiChannelEdit, "MULTICHN_EDIT"},
    {SectionSettings::CheckBoxMultiChannelRecordKeyOff, "MULTICHN_RECORDKEYOFF"},
    {SectionSettings::CheckBoxMultiChannelRecordNoteDelay, "MULTICHN_RECORDNOTEDELAY"},
    {SectionSettings::CheckBoxHexCount, "HEXCOUNT"},
    {SectionSettings::CheckBoxShowZeroEffect, "SHOWZEROEFFECT"},
    {SectionSettings::CheckBoxProspective, "PROSPECTIVE"},
    {SectionSettings::CheckBoxAutoResize, "PATTERNAUTORESIZE"},
    {SectionSettings::CheckBoxInstrumentBacktrace, "INSTRUMENTBACKTRACE"},
    {SectionSettings::CheckBoxTabToNote, "TABTONOTE"},
    {SectionSettings::CheckBoxClickToCursor, "CLICKTOCURSOR"},
    {SectionSettings::CheckBoxWrapAround, "WRAPAROUND"},
    {SectionSettings::CheckBoxSampleUndo, "SAMPLEEDITORUNDOBUFFER"},
    {SectionSettings::CheckBoxAutoMixdown, "AUTOMIXDOWNSAMPLES"},
    {SectionSettings::CheckBoxInternalBrowser, "INTERNALDISKBROWSER"},
    {SectionSettings::CheckBoxSplash, "SHOWSPLASH"},
    {SectionSettings::CheckBoxEstimatePlayTime, "AUTOESTPLAYTIME"},
    // The row highlights are stored without refreshing the pages.
    {SectionSettings::CheckBoxHighlightRow1, "HIGHLIGHTROW1"},
    {SectionSettings::CheckBoxHighlightRow2, "HIGHLIGHTROW2"},
};

// The "+" and "-" buttons: a step within limits, held ones repeating.
struct StepButton
{
    kw_int32 id;
    // The plus and minus buttons of a pair share one key and must have the same limits.
    const char* key;
    kw_int32 step;
    // The highlight intervals stop at 1. The virtual channels go down to 0, the value also stored
    // when CheckBoxVirtualChannels is unticked.
    kw_int32 low;
    kw_int32 high;
};

const StepButton stepButtons[] = {
    {SectionSettings::ButtonVirtualChannelsPlus, "VIRTUALCHANNELS", 1, 0, 99},
    {SectionSettings::ButtonVirtualChannelsMinus, "VIRTUALCHANNELS", -1, 0, 99},
    {SectionSettings::ButtonHighlight1Plus, "HIGHLIGHTMODULO1", 1, 1, 99},
    {SectionSettings::ButtonHighlight1Minus, "HIGHLIGHTMODULO1", -1, 1, 99},
    {SectionSettings::ButtonHighlight2Plus, "HIGHLIGHTMODULO2", 1, 1, 99},
    {SectionSettings::ButtonHighlight2Minus, "HIGHLIGHTMODULO2", -1, 1, 99},
};

bool mixerSettingsDiffer(const TMixerSettings& a, const TMixerSettings& b)
{
    if (a.mixFreq != b.mixFreq || a.bufferSize != b.bufferSize || a.mixerVolume != b.mixerVolume ||
        a.mixerShift != b.mixerShift || a.powerOfTwoCompensation != b.powerOfTwoCompensation ||
        a.resampler != b.resampler || a.ramping != b.ramping || a.numVirtualChannels != b.numVirtualChannels)
        return true;
    // One name missing and the other present counts as a difference. Past this test both are null
    // or both are set, so strcmp never receives a null.
    if ((a.audioDriverName == nullptr) != (b.audioDriverName == nullptr))
        return true;
    // Compared by content, since equal names may lie in different buffers.
    return a.audioDriverName != nullptr && std::strcmp(a.audioDriverName, b.audioDriverName) != 0;
}

} // namespace

// Carries out what a confirmed dialog stands for, chosen by the dialog's ID. The two list dialogs
// hand their selected row to the section, the driver by its name and the resampler by its row
// number.
kw_int32 DialogResponderSettings::ActionOkay(KwObject* dialog)
{
    KwDialogBase* box = static_cast<KwDialogBase*>(dialog);
    switch (box->getID()) {
    case SectionSettings::DialogRestorePalettes: section.restorePalettes(); break;
    case SectionSettings::DialogSelectDriver: {
        KwListBox* list = static_cast<DialogListBox*>(box)->getListBox();
        const KwString* name = list->getItem(list->getSelectedIndex());
        // Without an item behind the selection the stored driver stays as it is.
        if (name != nullptr)
            section.storeAudioDriver(name->getStrBuffer());
        break;
    }
    case SectionSettings::DialogSelectResampler: {
        const kw_int32 index = static_cast<DialogListBox*>(box)->getListBox()->getSelectedIndex();
        // A negative index means that no row is selected. It has to be caught before the cast,
        // which would turn -1 into a huge unsigned number.
        if (index >= 0)
            section.storeResampler(static_cast<kw_uint32>(index));
        break;
    }
    default: break;
    }
    return 0;
}

// --- Construction ------------------------------------------------------------

SectionSettings::SectionSettings(Tracker& owner)
    : SectionAbstract(owner, nullptr, nullptr),
      listBoxColors(nullptr),
      listBoxFontFamilies(nullptr),
      listBoxFontEntries(nullptr),
      sectionContainer(nullptr),
      currentColor(128, 128, 128),
      colorCopy(nullptr),
      visible(false),
      currentCategory(0),
      currentPage(0),
      tabPages(new KwSimpleVector<KwSimpleVector<TabPage>>(16, true)),
      lastPage(),
      colorDescriptors(),
      colorListOrder(),
      predefinedColorPalettes(new ColorPaletteContainer(TrackerConfig::numPredefinedColorPalettes)),
      palette(new TColorPalette()),
      storePalette(false),
      mixerSettings(new TMixerSettings()),
      currentActiveColorFileName(TrackerConfig::untitledSong)
{
    responder = new DialogResponderSettings(*this);

    // All the categories are added before the get() calls below, which rely on their positions.
    // Within a category, the order of adding is the order in which the arrows page through.
    for (kw_int32 c = 0; c < NumCategories; c++)
        tabPages->add(new KwSimpleVector<TabPage>(16, true));
    KwSimpleVector<TabPage>& io = *tabPages->get(0);
    io.add(new TabPageIO_1(PageIO1, *this));
    io.add(new TabPageIO_2(PageIO2, *this));
    io.add(new TabPageIO_3(PageIO3, *this));
    KwSimpleVector<TabPage>& layout = *tabPages->get(1);
    layout.add(new TabPageLayout_1(PageLayout1, *this));
    layout.add(new TabPageLayout_2(PageLayout2, *this));
    KwSimpleVector<TabPage>& fonts = *tabPages->get(2);
    fonts.add(new TabPageFonts_1(PageFonts1, *this));
    fonts.add(new TabPageFonts_2(PageFonts2, *this));
    KwSimpleVector<TabPage>& misc = *tabPages->get(3);
    misc.add(new TabPageMisc_1(PageMisc1, *this));
    misc.add(new TabPageMisc_2(PageMisc2, *this));
    misc.add(new TabPageMisc_3(PageMisc3, *this));

    initColorDescriptors();

    // The slots start with the built-in palettes in decoded form; setEncodedPalette() can replace
    // them later.
    for (kw_int32 i = 0; i < TrackerConfig::numPredefinedColorPalettes; i++)
        predefinedColorPalettes->store(i, ColorPaletteContainer::decodePalette(TrackerConfig::predefinedColorPalettes[i]));

    // Rows from 20 on get the last descriptor's index, which keeps a lookup through this table
    // inside colorDescriptors.
    for (kw_int32 i = 0; i < NumColorDescriptors; i++)
        colorListOrder[i] = i < 20 ? colorListOrder20[i] : NumColorDescriptors - 1;
}

SectionSettings::~SectionSettings()
{
    delete predefinedColorPalettes;
    delete palette;
    delete mixerSettings;
    delete colorCopy;
    delete tabPages;
}

void SectionSettings::initColorDescriptors()
{
    GlobalColorConfig* colors = GlobalColorConfig::getInstance();
    // The index is cast to GlobalColors, so descriptor i and enumeration value i must mean the
    // same colour. Only the descriptions are set here, not the colours.
    for (kw_int32 i = 0; i < NumColorDescriptors; i++)
        colorDescriptors[i].readableDescription =
            colors->getColorReadableDescription(static_cast<GlobalColorConfig::GlobalColors>(i));
}

// --- Building ------------------------------------------------------------------

void SectionSettings::init()
{
    // Places the panel so that its lower edge meets that of the screen.
    init(0, tracker.screen->getHeight() - PanelHeight);
}

void SectionSettings::init(kw_int32 x, kw_int32 y)
{
    KwScreen* screen = tracker.screen;
    const kw_int32 w = screen->getWidth();

    sectionContainer = new KwContainer(ContainerSettings, screen, this, KwPoint(x, y), KwSize(w, PanelHeight), false);
    sectionContainer->setColor(TrackerConfig::colorThemeMain);

    // One line for each page column that begins within the screen's width, even if the column is
    // cut off at the right edge.
    for (kw_int32 k = 0; k * TabPage::PageWidth < w; k++)
        sectionContainer->addControl(new KwSeperator(0, screen, KwPoint(k * TabPage::PageWidth + 158, y + 4), 110,
                                                     TrackerConfig::colorThemeMain, false));

    for (kw_int32 c = 0; c < NumCategories; c++)
        for (kw_int32 p = 0; p < getNumPages(c); p++) {
            // The pages of all categories are built now, although only some of the current
            // category's are shown at a time; update() then merely moves, shows and hides their
            // containers.
            TabPage* page = getPage(c, p);
            page->init(screen);
            sectionContainer->addControl(page->getContainer());
        }

    sectionContainer->addControl(
        new KwSeperator(0, screen, KwPoint(x + 2, y + 114), static_cast<kw_uint32>(w - 4), TrackerConfig::colorThemeMain,
                        true));

    const KwColor& textColor = KwUIConfig::color(KwUIConfig::ColorStaticText);
    // The 34 pixels left out hold the margins and the two arrows of 13 each. With x at 0 and a
    // width of 640, bw is 606 / 4 = 151, the arrows start at 609 and the second one ends at 635.
    const kw_int32 bw = (w - 34) / 4;
    for (kw_int32 k = 0; k < NumCategories; k++) {
        KwButton* b = new KwButton(ButtonCategoryIO + k, screen, this, KwPoint(x + 4 + k * bw, y + 118),
                                   KwSize(bw, 13), false, true, false);
        b->setColor(TrackerConfig::colorThemeMain);
        b->setTextColor(textColor);
        b->setText(categoryNames[k]);
        sectionContainer->addControl(b);
    }
    const kw_int32 arrowsX = x + 4 + 4 * bw + 1;
    const char* const arrows[2] = {"<", ">"};
    const kw_int32 arrowIds[2] = {ButtonPreviousPage, ButtonNextPage};
    for (kw_int32 i = 0; i < 2; i++) {
        KwButton* b = new KwButton(arrowIds[i], screen, this, KwPoint(arrowsX + 13 * i, y + 118), KwSize(13, 13),
                                   false, true, true);
        b->setColor(TrackerConfig::colorThemeMain);
        b->setTextColor(textColor);
        b->setText(arrows[i]);
        sectionContainer->addControl(b);
    }

    struct
    {
        kw_int32 id;
        const char* caption;
        // Distance from the screen's right edge to the button's left edge: Cancel, 50 wide and
        // placed at 55, ends 5 pixels before the edge.
        kw_int32 fromRight;
        kw_int32 width;
    } const commands[3] = {{ButtonOk, "Ok", 153, 46}, {ButtonApply, "Apply", 105, 48}, {ButtonCancel, "Cancel", 55, 50}};
    for (const auto& c : commands) {
        KwButton* b = new KwButton(c.id, screen, this, KwPoint(w - c.fromRight, y + 134), KwSize(c.width, 11), true,
                                   true, true);
        b->setText(c.caption);
        sectionContainer->addControl(b);
    }

    screen->addControl(sectionContainer);
    // show() tests this flag to build the panel on first use, and update() does nothing until it
    // is set.
    initialised = true;

    currentCategory = 0;
    currentPage = 0;
    // The other categories' entries are already zero from the constructor.
    lastPage[0] = 0;
    for (kw_int32 k = 0; k < NumCategories; k++)
        frameButton(ButtonCategoryIO + k)->setPressed(k == 0);

    // The panel starts hidden; show() reveals it once its pages have been filled.
    showSection(false);
}

KwButton* SectionSettings::frameButton(kw_int32 id) const
{
    // Callers use the result without testing it, so this may only be called after init() and with
    // the ID of a button that exists.
    KwControl* c = sectionContainer != nullptr ? sectionContainer->getControlByID(id) : nullptr;
    KW_ASSERT(c != nullptr);
    return static_cast<KwButton*>(c);
}

kw_int32 SectionSettings::getNumPages(kw_int32 category) const
{
    // An unknown category counts as having no pages, which makes getPage() return null for it.
    return category >= 0 && category < NumCategories ? tabPages->get(category)->size() : 0;
}

TabPage* SectionSettings::getPage(kw_int32 category, kw_int32 index) const
{
    if (index < 0 || index >= getNumPages(category))
        return nullptr;
    return tabPages->get(category)->get(index);
}

// Leaves the visible flag alone, so init() can hide the container without undoing what show() has
// just recorded.
void SectionSettings::showSection(bool show)
{
    if (sectionContainer != nullptr)
        sectionContainer->show(show);
}

// --- Layout --------------------------------------------------------------------

void SectionSettings::update(bool repaint)
{
    if (!initialised || !visible)
        return;
    KwScreen* screen = tracker.screen;

    KwButton* previous = frameButton(ButtonPreviousPage);
    KwButton* next = frameButton(ButtonNextPage);
    // Both arrows start out disabled and are enabled below only where there is a page to go to.
    previous->enable(false);
    next->enable(false);

    // Every page is hidden first, because those shown until now may belong to another category.
    for (kw_int32 c = 0; c < NumCategories; c++)
        for (kw_int32 p = 0; p < getNumPages(c); p++) {
            getPage(c, p)->getContainer()->show(false);
            getPage(c, p)->setVisible(false);
        }

    const kw_int32 y = sectionContainer->getLocation().y;
    // Stays one before the current page if not even that page fits on the screen.
    kw_int32 lastShown = currentPage - 1;
    for (kw_int32 p = currentPage, px = 0; p < getNumPages(currentCategory); p++, px += TabPage::PageWidth) {
        TabPage* page = getPage(currentCategory, p);
        KwContainer* pageContainer = page->getContainer();
        const KwPoint& at = pageContainer->getLocation();
        // move() is given an offset, hence the subtraction: a page at x 320 that belongs at 0 is
        // moved by -320.
        pageContainer->move(KwPoint(px - at.x, y - at.y));
        // Only pages that fit completely are shown. If PageWidth were 320 on a screen 800 wide,
        // the columns at 0 and 320 would fit, while the one at 640 would end at 960 and stay
        // hidden.
        if (px + TabPage::PageWidth <= screen->getWidth()) {
            pageContainer->show(true);
            page->setVisible(true);
            lastShown = p;
        }
    }
    // The last page on show decides, not the current one. With three pages and two on screen, page
    // 0 leaves 1 < 2 and enables the arrow; from page 1 on, page 2 is in view and the arrow stays
    // disabled.
    if (lastShown < getNumPages(currentCategory) - 1)
        next->enable(true);
    if (currentPage > 0)
        previous->enable(true);

    // Runs after the visibility has been settled, and for hidden pages too, so that each page is
    // updated with its new state.
    for (kw_int32 c = 0; c < NumCategories; c++)
        for (kw_int32 p = 0; p < getNumPages(c); p++)
            getPage(c, p)->update(screen, tracker.settingsDatabase, *tracker.moduleEditor);

    screen->paintControl(sectionContainer, false);
    // show() and okOrApply() pass false, because they paint the whole screen afterwards.
    if (repaint)
        screen->update();
}

void SectionSettings::showPage(kw_int32 category, kw_int32 page)
{
    // Only records the position and presses the button; the pages move when update() runs, which
    // handleCommand() requests by returning true. The page number is not checked here, so callers
    // must keep it in range.
    currentCategory = category;
    currentPage = page;
    lastPage[category] = page;
    for (kw_int32 k = 0; k < NumCategories; k++)
        frameButton(ButtonCategoryIO + k)->setPressed(false);
    frameButton(ButtonCategoryIO + category)->setPressed(true);
}

// --- Show and hide -------------------------------------------------------------

void SectionSettings::show(bool show)
{
    KwScreen* screen = tracker.screen;
    SectionAbstract::show(show);

    // Has to be set before init() and update() are called: update() returns at once while it is
    // false.
    visible = show;
    if (!initialised)
        init();

    if (!show) {
        tracker.showMainMenu(true, true);
        // Showing the panel moved and resized the pattern editor, so the tracker has to lay it out
        // again when the panel goes.
        tracker.rearrangePatternEditorControl();
    } else {
        tracker.showMainMenu(false, true);
        update(false);
        if (KwControl* grid = screen->getControlByID(ControlPatternEditor)) {
            // With the main menu hidden, the pattern editor moves to the top corner and gets the
            // height that remains above the panel.
            grid->setLocation(KwPoint(0, 0));
            grid->setSize(KwSize(screen->getWidth(), tracker.MAXEDITORHEIGHT() - PanelHeight));
        }
        tracker.hideInputControl(true);
        // cancelSettings() goes back to this palette and to the mixer settings saved below, so
        // both are taken before the user can edit anything.
        saveCurrentGlobalPalette();
        updateColors();
        currentColor = colorDescriptors[getColorIndex()].color;
        saveCurrentMixerSettings(*mixerSettings);
        // The colour page's sliders follow the colour just taken.
        update(false);
    }

    showSection(show);
    screen->paint(true, false);
}

// --- Events --------------------------------------------------------------------

void SectionSettings::storeNumber(const char* key, kw_int32 value)
{
    // Numbers are stored unsigned, so a negative one would wrap round to a large value. The lower
    // limits in stepButtons keep the stepped settings clear of that.
    tracker.settingsDatabase->store(key, static_cast<kw_uint32>(value));
}

kw_int32 SectionSettings::liveNumber(const char* key) const
{
    // Reads the database being edited, not the copy that Cancel returns to.
    return TabPage::number(tracker.settingsDatabase, key);
}

// Turns control events into entries in the settings database and then has update() refresh the
// pages from it; okOrApply() later hands that database to applySettings(). Two kinds of edit
// bypass it: the frequency table is set on the module at once, and the colour sliders change the
// colour descriptors.
kw_int32 SectionSettings::handleEvent(KwObject* sender, KwEvent* event)
{
    if (sender == nullptr || sender == tracker.screen)
        return 0;
    KwControl* control = static_cast<KwControl*>(sender);
    const kw_int32 id = control->getID();
    // A held button keeps repeating after a step has disabled it.
    if (!control->isEnabled())
        return 0;

    switch (event->getID()) {
    case evCommand:
    case evCommandRepeat:
        // handleCommand() learns whether this is a repeat, so that it can limit repeating to
        // certain buttons, and its result says whether the pages need refreshing.
        if (handleCommand(id, event->getID() == evCommandRepeat))
            update(true);
        break;

    case evSelectionChanged: {
        // A list box delivers the row in the event, while a radio group is asked for it. Any
        // sender of this event that is not a list box is taken for a radio group.
        const kw_int32 choice =
            control->isListBox() ? event->getInt() : static_cast<KwRadioGroup*>(control)->getChoice();
        switch (id) {
        case RadioAmplify: storeNumber("MIXERSHIFT", choice); break;
        case RadioMixFrequency:
            KW_ASSERT(choice >= 0 && choice < TrackerConfig::numMixFrequencies &&
                      "v >= 0 && v < TrackerConfig::numMixFrequencies");
            // The row is only an index; what the database receives is the frequency itself.
            storeNumber("MIXERFREQ", TrackerConfig::mixFrequencies[choice]);
            break;
        case RadioFrequencyTable:
            // Playback is halted before the table changes and resumed afterwards, so the switch
            // does not happen in the middle of a playing song. The page refresh comes in between,
            // hence the direct return.
            tracker.ensureSongStopped(false, false);
            tracker.moduleEditor->setFrequency(choice == 1 ? ModuleEditor::FrequenciesLinear
                                                           : ModuleEditor::FrequenciesAmiga);
            update(true);
            tracker.ensureSongPlaying(true);
            return 0;
        case ListColors:
            // The selected colour becomes the one the sliders edit, and the update() after the
            // switch brings them into line with it.
            currentColor = colorDescriptors[getColorIndex()].color;
            break;
        case RadioPatternFont: storeNumber("PATTERNFONT", choice); break;
        case ListFontFamilies: enumerateFontFacesInListBox(static_cast<kw_uint32>(choice)); break;
        case ListFontFaces: {
            const KwString* face = listBoxFontEntries->getItem(choice);
            const kw_int32 family = listBoxFontFamilies->getSelectedIndex();
            // A face and a family must both be selected, otherwise nothing is stored. The family's
            // row doubles as the FontID, which is why it is held to FONT_LAST.
            if (face == nullptr || family < 0 || family > KwFont::FONT_LAST)
                return 0;
            tracker.settingsDatabase->store(KwFont::getFamilyInternalName(static_cast<KwFont::FontID>(family)),
                                            *face);
            break;
        }
        case RadioEditMode:
            // The note comes before the mode is stored and does not prevent the change.
            if (choice != 0)
                SystemMessage(*tracker.screen, SystemMessage::LowResEditModeNote).show();
            storeNumber("EDITMODE", choice);
            break;
        case RadioScrollMode: storeNumber("SCROLLMODE", choice); break;
        // Bit 0 of the stored value is kept and the style goes into the bits above it: with 3
        // stored and style 2 chosen, (3 & 1) + 4 gives 5.
        case RadioScopeStyle: storeNumber("SCOPES", (liveNumber("SCOPES") & 1) + choice * 2); break;
        default: return 0;
        }
        update(true);
        break;
    }

    case evContentUpdated: {
        const kw_int32 value = static_cast<kw_int32>(static_cast<KwSlider*>(control)->getCurrentValue());
        switch (id) {
        // Slider positions count from 0 in units of 32, so position 0 stores 32 and position 15
        // stores 512.
        case SliderBufferSize: storeNumber("BUFFERSIZE", (value + 1) * 32); break;
        case SliderMixerVolume: storeNumber("MIXERVOLUME", value); break;
        case SliderSpacing: storeNumber("SPACING", value); break;
        case SliderMuteFade: storeNumber("MUTEFADE", value); break;
        case SliderRed:
        case SliderGreen:
        case SliderBlue: {
            // A reference, so that the single assignment below reaches the component belonging to
            // the slider that moved.
            kw_int32& component =
                id == SliderRed ? currentColor.r : (id == SliderGreen ? currentColor.g : currentColor.b);
            component = value;
            // The descriptor gets the edited colour back, so selecting another row and returning
            // does not lose the edit.
            colorDescriptors[getColorIndex()].color = currentColor;
            break;
        }
        default: return 0;
        }
        update(true);
        break;
    }

    default: break;
    }
    return 0;
}

// True when the pages are to be refreshed.
bool SectionSettings::handleCommand(kw_int32 id, bool repeat)
{
    // Returns to the page on which the category was last left. Nothing is stored in the database
    // by this or by the arrows.
    if (id >= ButtonCategoryIO && id < ButtonCategoryIO + NumCategories) {
        const kw_int32 k = id - ButtonCategoryIO;
        showPage(k, lastPage[k]);
        return true;
    }
    if (id == ButtonPreviousPage) {
        // The arrows check the range themselves, as showPage() takes any number.
        if (currentPage - 1 < 0)
            return false;
        showPage(currentCategory, currentPage - 1);
        return true;
    }
    if (id == ButtonNextPage) {
        if (currentPage + 1 >= getNumPages(currentCategory))
            return false;
        showPage(currentCategory, currentPage + 1);
        return true;
    }
    for (const StepButton& s : stepButtons)
        if (s.id == id) {
            kw_int32 v = liveNumber(s.key) + s.step;
            // This also brings in a stored value that lies outside the limits: 150 less 1 is 149,
            // which becomes 99.
            v = v < s.low ? s.low : (v > s.high ? s.high : v);
            storeNumber(s.key, v);
            return true;
        }
    if (id == CheckBoxVirtualChannels) {
        KwCheckBox* box = static_cast<KwCheckBox*>(sectionContainer->getControlByID(id));
        // Ticking starts at 32 channels. Unticking stores 0, so a number set with the plus and
        // minus buttons is not remembered.
        storeNumber("VIRTUALCHANNELS", box->isChecked() ? 32 : 0);
        return true;
    }
    // Placed before the repeat test, so that a held button keeps sending its command to
    // handleColorCommand().
    if (id == ButtonDarker || id == ButtonBrighter) {
        handleColorCommand(id);
        return false;
    }

    // Everything below acts on the command alone.
    if (repeat)
        return false;

    for (const FlagBox& f : flagBoxes)
        if (f.id == id) {
            KwCheckBox* box = static_cast<KwCheckBox*>(sectionContainer->getControlByID(id));
            storeNumber(f.key, box->isChecked() ? 1 : 0);
            return id != CheckBoxHighlightRow1 && id != CheckBoxHighlightRow2;
        }

    switch (id) {
    case ButtonOk: okOrApply(true); return false;
    case ButtonApply: okOrApply(false); return false;
    case ButtonCancel: cancelSettings(); return false;
    case ButtonDriver: showSelectDriverMessageBox(); return false;
    case ButtonResampler: showResamplerMessageBox(); return false;
    default: break;
    }
    // The palette buttons have consecutive IDs, so one range covers them. As false is returned
    // afterwards, handleEvent() does not refresh the pages for these commands.
    if ((id >= ButtonPaletteFirst && id < ButtonPaletteFirst + TrackerConfig::numPredefinedColorPalettes) ||
        id == ButtonStore || id == ButtonRestore || id == ButtonImport || id == ButtonExport || id == ButtonPreview ||
        id == ButtonCopy || id == ButtonPaste)
        handleColorCommand(id);
    return false;
}

// --- Ok, Apply, Cancel ---------------------------------------------------------

void SectionSettings::showRestartMessageBox()
{
    TrackerSettingsDatabase* snapshot = tracker.settingsDatabaseCopy;
    // Without a snapshot there are no earlier values to compare with.
    if (snapshot == nullptr)
        return;
    for (const char* key : {"XRESOLUTION", "YRESOLUTION", "SCREENSCALEFACTOR"})
        if (TabPage::number(tracker.settingsDatabase, key) != TabPage::number(snapshot, key)) {
            SystemMessage(*tracker.screen, SystemMessage::RestartNeeded).show();
            // One message is enough, however many of the three values differ.
            return;
        }
}

void SectionSettings::okOrApply(bool close)
{
    // Must come first, while the snapshot still holds the earlier values; the Apply branch at the
    // end replaces it.
    showRestartMessageBox();
    // The palette is edited outside the database, so it has to be written there before the
    // database is applied.
    storeCurrentPaletteToDatabase();
    tracker.applySettings(tracker.settingsDatabase, tracker.settingsDatabaseCopy, true, true);
    // The backups are taken of what is now in effect, so that a later
    // Cancel returns here.
    saveCurrentGlobalPalette();
    saveCurrentMixerSettings(*mixerSettings);

    if (close)
        show(false);
    else
        update(false);
    if (SectionAbstract* samples =
            tracker.sectionSwitcher->getBottomSection(SectionSwitcher::ActiveBottomSectionSamples))
        samples->update(false);
    tracker.screen->paint(true, false);

    if (!close) {
        // The panel stays open after Apply, so the database copy has to move on together with the
        // palette and mixer backups. Otherwise a later Cancel would bring back values from before
        // the Apply.
        delete tracker.settingsDatabaseCopy;
        tracker.settingsDatabaseCopy = new TrackerSettingsDatabase(*tracker.settingsDatabase);
    }
}

void SectionSettings::cancelSettings()
{
    // Palette and mixer are put back while the edited database is still in place, because
    // restoreCurrentMixerSettings() compares the backup with it to find out whether anything
    // changed.
    restoreCurrentGlobalPalette();
    restoreCurrentMixerSettings();
    if (tracker.settingsDatabaseCopy != nullptr) {
        // The two databases change places compared with okOrApply(): here the snapshot is the one
        // to be put into effect.
        tracker.applySettings(tracker.settingsDatabaseCopy, tracker.settingsDatabase, false, true);
        delete tracker.settingsDatabase;
        // The snapshot becomes the live database and the copy pointer is cleared, so that the same
        // object is not owned, and later deleted, through both. Pointers to the former database
        // are invalid from here on.
        tracker.settingsDatabase = tracker.settingsDatabaseCopy;
        tracker.settingsDatabaseCopy = nullptr;
    }
    show(false);
}

void SectionSettings::saveCurrentMixerSettings(TMixerSettings& settings)
{
    // The values come from the database and not from the player, so the backup is taken on
    // opening, before any edit, and again after the settings have been applied.
    Tracker::getMixerSettingsFromDatabase(settings, *tracker.settingsDatabase);
}

void SectionSettings::restoreCurrentMixerSettings()
{
    TMixerSettings now;
    Tracker::getMixerSettingsFromDatabase(now, *tracker.settingsDatabase);
    // If the edited values equal the backup, the player is left alone.
    if (!mixerSettingsDiffer(now, *mixerSettings))
        return;
    // A failure is reported but not passed on, so cancelSettings() still goes on to restore the
    // database and close the panel.
    if (!tracker.playerMaster->applyNewMixerSettings(*mixerSettings, true))
        SystemMessage(*tracker.screen, SystemMessage::SoundDriverFailed).show();
}

// --- Palette slots -------------------------------------------------------------

kw_int32 SectionSettings::getNumPredefinedColorPalettes() const
{
    return TrackerConfig::numPredefinedColorPalettes;
}

KwString SectionSettings::getEncodedPalette(kw_int32 index) const
{
    // The slot is tested before use, as restore() can return null.
    const TColorPalette* slot = predefinedColorPalettes->restore(index);
    return slot != nullptr ? ColorPaletteContainer::encodePalette(*slot) : KwString("");
}

void SectionSettings::setEncodedPalette(kw_int32 index, const KwString& text)
{
    // The counterpart of getEncodedPalette(). It replaces whatever the slot held, including a
    // built-in palette from the constructor; the index should be below
    // getNumPredefinedColorPalettes(), the number of slots created.
    predefinedColorPalettes->store(index, ColorPaletteContainer::decodePalette(text));
}
