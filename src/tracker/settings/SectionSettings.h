// The settings screen: a panel 148 pixels high along the bottom of the
// screen with ten pages in four categories ("I/O", "Layout", "Fonts",
// "Misc."), as many side by side as the screen width holds, "<" and ">" to
// scroll through the rest, and Ok, Apply and Cancel.
//
// Every change on a page goes into the live settings database at once. The
// application takes a copy of it (the snapshot) when it opens the screen;
// Ok and Apply apply the keys that differ from the snapshot, Cancel puts the
// snapshot back. Only the driver, the resampler, the song's frequency
// table and the colour page's preview, restore and palette slots act at
// once; of those, Cancel brings back the mixer settings and the colours in
// use at opening (or at the last Ok or Apply).
#pragma once

#include "config/ColorPalette.h"
#include "core/KwSimpleVector.h"
#include "core/KwString.h"
#include "core/KwTypes.h"
#include "dialogs/DialogResponder.h"
#include "shell/SectionAbstract.h"

class KwButton;
class KwContainer;
class KwListBox;
class TabPage;
class SectionSettings;
struct TMixerSettings;

class DialogResponderSettings : public DialogResponder
{
public:
    explicit DialogResponderSettings(SectionSettings& section) : section(section) {}
    kw_int32 ActionOkay(KwObject* dialog) override;

private:
    SectionSettings& section;
};

class SectionSettings : public SectionAbstract
{
public:
    enum
    {
        PanelHeight = 148,
        NumCategories = 4,
        NumColorDescriptors = 40
    };

    enum ControlIDs : kw_int32
    {
        // The frame.
        ButtonCategoryIO = 50,
        ButtonCategoryLayout = 51,
        ButtonCategoryFonts = 52,
        ButtonCategoryMisc = 53,
        ButtonPreviousPage = 58,
        ButtonNextPage = 66,
        ButtonOk = 75,
        ButtonApply = 76,
        ButtonCancel = 77,

        // I/O.
        RadioFrequencyTable = 78,
        TextBufferSize = 79,
        TextMixerVolume = 80,
        SliderBufferSize = 81,
        SliderMixerVolume = 82,
        TextForcePowerOfTwo = 83,
        CheckBoxForcePowerOfTwo = 84,
        RadioAmplify = 85,
        ButtonResampler = 86,
        CheckBoxRamping = 87,
        RadioMixFrequency = 88,
        ButtonDriver = 89,
        CheckBoxVirtualChannels = 90,
        ButtonVirtualChannelsPlus = 91,
        ButtonVirtualChannelsMinus = 92,
        TextVirtualChannels = 93,
        CheckBoxMultiChannelRecord = 94,
        CheckBoxMultiChannelKeyJazz = 95,
        CheckBoxMultiChannelEdit = 96,
        CheckBoxMultiChannelRecordKeyOff = 97,
        CheckBoxMultiChannelRecordNoteDelay = 98,

        // Layout.
        CheckBoxHexCount = 99,
        CheckBoxShowZeroEffect = 100,
        ListColors = 107,
        SliderRed = 108,
        SliderGreen = 109,
        SliderBlue = 110,
        ButtonColorPreview = 111,
        ButtonExport = 113,
        ButtonImport = 114,
        ButtonPreview = 115,
        ButtonCopy = 116,
        ButtonPaste = 117,
        ButtonDarker = 118,
        ButtonBrighter = 119,
        ButtonPaletteFirst = 120,
        ButtonStore = 112,
        ButtonRestore = 126,
        TextSpacing = 127,
        SliderSpacing = 128,
        TextMuteFade = 129,
        SliderMuteFade = 130,
        TextHighlight1 = 131,
        ButtonHighlight1Plus = 132,
        ButtonHighlight1Minus = 133,
        CheckBoxHighlightRow1 = 134,
        TextHighlight2 = 135,
        ButtonHighlight2Plus = 136,
        ButtonHighlight2Minus = 137,
        CheckBoxHighlightRow2 = 138,

        // Fonts.
        RadioPatternFont = 139,
        ListFontFamilies = 140,
        ListFontFaces = 141,

        // Misc.
        CheckBoxInstrumentBacktrace = 142,
        CheckBoxWrapAround = 143,
        CheckBoxProspective = 144,
        CheckBoxTabToNote = 145,
        CheckBoxAutoResize = 146,
        CheckBoxClickToCursor = 147,
        RadioEditMode = 148,
        RadioScrollMode = 149,
        CheckBoxSampleUndo = 150,
        CheckBoxAutoMixdown = 151,
        CheckBoxInternalBrowser = 152,
        CheckBoxEstimatePlayTime = 153,
        CheckBoxSplash = 154,
        TextScopeStyle = 156,
        RadioScopeStyle = 157,

        // The page containers.
        PageIO1 = 162,
        PageIO2 = 163,
        PageIO3 = 164,
        PageLayout1 = 165,
        PageLayout2 = 166,
        PageFonts1 = 169,
        PageFonts2 = 170,
        PageMisc1 = 172,
        PageMisc2 = 173,
        PageMisc3 = 174,

        ContainerSettings = 3025
    };

    // The ids of the section's dialogs.
    enum DialogIDs : kw_int32
    {
        DialogRestorePalettes = 179,
        DialogSelectDriver = 180,
        DialogSelectResampler = 181
    };

    struct ColorDescriptor
    {
        const char* readableDescription;
        KwColor color;
    };

    explicit SectionSettings(Tracker& tracker);
    ~SectionSettings() override;

    SectionSettings(const SectionSettings&) = delete;
    SectionSettings& operator=(const SectionSettings&) = delete;

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;
    void showSection(bool show) override;
    void init() override;
    void init(kw_int32 x, kw_int32 y) override;
    void show(bool show) override;
    void update(bool repaint = true) override;

    // The Cancel protocol; the quit handling calls it while the screen is
    // open.
    void cancelSettings();

    kw_int32 getNumPredefinedColorPalettes() const;
    KwString getEncodedPalette(kw_int32 index) const;
    void setEncodedPalette(kw_int32 index, const KwString& text);

    // The I/O pages' dialogs and what their Okay applies.
    void showSelectDriverMessageBox();
    void storeAudioDriver(const char* name);
    void showResamplerMessageBox();
    void storeResampler(kw_uint32 index);

    // The colour page.
    void updateCurrentColors();
    void importCurrentColorPalette();
    void exportCurrentColorPalette();
    void showRestorePaletteMessageBox();
    void restorePalettes();
    kw_int32 getColorIndex() const;
    // The name the export panel proposes: the last colour file's name
    // without its extension, with ".zct".
    KwString getExportFileName() const { return exportFileNameFor(currentActiveColorFileName); }
    static KwString exportFileNameFor(const KwString& colorFileName);

    // The font-face page.
    void enumerateFontFacesInListBox(kw_uint32 family);

    bool isVisible() const { return visible; }
    kw_int32 getCurrentCategory() const { return currentCategory; }
    kw_int32 getCurrentPage() const { return currentPage; }
    kw_int32 getNumPages(kw_int32 category) const;
    TabPage* getPage(kw_int32 category, kw_int32 index) const;
    KwContainer* getSectionContainer() const { return sectionContainer; }
    KwDialogBase* getDialog() const { return messageBox; }

    const KwColor& getCurrentColor() const { return currentColor; }
    const KwColor* getColorCopy() const { return colorCopy; }
    const ColorDescriptor& getColorDescriptor(kw_int32 slot) const { return colorDescriptors[slot]; }
    kw_int32 getColorListOrder(kw_int32 row) const { return colorListOrder[row]; }
    bool isStoreMode() const { return storePalette; }
    const KwString& getColorFileName() const { return currentActiveColorFileName; }
    const TColorPalette& getPaletteBackup() const { return *palette; }
    const TMixerSettings& getMixerBackup() const { return *mixerSettings; }

    // Set by the pages' init.
    KwListBox* listBoxColors;
    KwListBox* listBoxFontFamilies;
    KwListBox* listBoxFontEntries;

private:
    void showPage(kw_int32 category, kw_int32 page);
    void saveCurrentGlobalPalette();
    void restoreCurrentGlobalPalette();
    void updateColors();
    void initColorDescriptors();
    void storeCurrentPaletteToDatabase();
    void saveCurrentMixerSettings(TMixerSettings& settings);
    void restoreCurrentMixerSettings();
    void showRestartMessageBox();
    void okOrApply(bool close);

    bool handleCommand(kw_int32 id, bool repeat);
    void handleColorCommand(kw_int32 id);
    void storeNumber(const char* key, kw_int32 value);
    // The number a page shows for a key (the live database, default when
    // absent, clamped to its range).
    kw_int32 liveNumber(const char* key) const;
    void selectedColorChanged();
    void paletteToDescriptors(const TColorPalette& palette);
    TColorPalette descriptorsToPalette() const;

    KwButton* frameButton(kw_int32 id) const;

    KwContainer* sectionContainer;
    KwColor currentColor;
    KwColor* colorCopy;
    bool visible;
    kw_int32 currentCategory;
    kw_int32 currentPage;
    KwSimpleVector<KwSimpleVector<TabPage>>* tabPages;
    kw_int32 lastPage[NumCategories];
    ColorDescriptor colorDescriptors[NumColorDescriptors];
    kw_int32 colorListOrder[NumColorDescriptors];
    ColorPaletteContainer* predefinedColorPalettes;
    TColorPalette* palette;
    bool storePalette;
    TMixerSettings* mixerSettings;
    KwString currentActiveColorFileName;
};
