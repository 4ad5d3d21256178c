// The colour page's operations on the working colours (the 40 colour
// descriptors), the colours in use, the six palette slots and colour files;
// and the I/O pages' driver and resampler dialogs, which act at once.
#include "settings/SectionSettings.h"

#include "config/ColorExportImport.h"
#include "config/GlobalColorConfig.h"
#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"
#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "dialogs/KwDialogBase.h"
#include "document/FileExtProvider.h"
#include "fonts/KwFont.h"
#include "panels/KwModalDialog.h"
#include "playback/PlayerMaster.h"
#include "playback/ResamplerHelper.h"
#include "playback/TMixerSettings.h"
#include "settings/TabPage.h"
#include "shell/SystemMessage.h"
#include "shell/Tracker.h"
#include "shell/TrackerControlIDs.h"
#include "shell/dialogs/DialogListBox.h"

#include <cstdlib>
#include <cstring>

namespace {

// Descriptors, palette entries and the colour enumeration share one numbering, so index i means
// the same colour in each; reordering the enumeration would shift every saved palette.
GlobalColorConfig::GlobalColors slot(kw_int32 i)
{
    return static_cast<GlobalColorConfig::GlobalColors>(i);
}

// Cuts the fraction off and caps at 255: 127.5 gives 127, 400 gives 255. There is no lower bound,
// because halving or doubling a component that is not negative cannot go below 0.
kw_int32 clampComponent(double v)
{
    const kw_int32 c = static_cast<kw_int32>(v);
    return c > 255 ? 255 : c;
}

// The colour files' (extension, description) pairs as the panels take them.
void addColorExtensions(KwOpenPanel& panel)
{
    const char* const* pairs = FileExtProvider::getColorExtensions();
    // The pairs lie flat in one array, extension at i * 2 and description at i * 2 + 1; a null in
    // an extension's place ends it.
    for (kw_int32 i = 0; pairs[i * 2] != nullptr; i++)
        panel.addExtension(pairs[i * 2], pairs[i * 2 + 1]);
}

// A palette text that announces more colours than it holds comes from a
// damaged file.
bool paletteTextComplete(const KwString& path)
{
    // Reads the file a second time, apart from the import itself, to compare the raw text with
    // what the decoder got out of it.
    TrackerSettingsDatabase file(1);
    if (!file.readFile(path.getStrBuffer()))
        return false;
    const KwDictionaryKey* key = file.restore(ColorExportImport::paletteKey);
    if (key == nullptr)
        return false;
    const KwString& text = key->getStringValue();
    const TColorPalette decoded = ColorPaletteContainer::decodePalette(text);
    // The first two characters are the colour count in hexadecimal: "28" announces 40, so a text
    // whose decoding yields only 39 colours is refused. A text shorter than two characters has no
    // count and fails below.
    const kw_uint32 announced = text.length() >= 2 ? static_cast<kw_uint32>(std::strtol(
                                                          text.subString(0, 2).getStrBuffer(), nullptr, 16))
                                                    : 0;
    return text.length() >= 2 && decoded.numColors == announced;
}

} // namespace

// Translates the selected list row into a descriptor index, as the list shows the colours in an
// order of its own. Without a list or a valid selection it falls back to the first row, so callers
// can index the descriptors without a check.
kw_int32 SectionSettings::getColorIndex() const
{
    const kw_int32 row = listBoxColors != nullptr ? listBoxColors->getSelectedIndex() : 0;
    return colorListOrder[row >= 0 && row < NumColorDescriptors ? row : 0];
}

// Takes the backup that restoreCurrentGlobalPalette writes back. It reads the colours in use, not
// the descriptors, so unapplied edits on the page do not get into it.
void SectionSettings::saveCurrentGlobalPalette()
{
    GlobalColorConfig* colors = GlobalColorConfig::getInstance();
    palette->numColors = NumColorDescriptors;
    for (kw_int32 i = 0; i < NumColorDescriptors; i++)
        palette->colors[i] = colors->getColor(slot(i));
}

void SectionSettings::restoreCurrentGlobalPalette()
{
    GlobalColorConfig* colors = GlobalColorConfig::getInstance();
    // Bounded by both counts, since restorePalettes can put a decoded palette here whose own count
    // need not be 40. Nothing is repainted at this point.
    for (kw_int32 i = 0; i < palette->numColors && i < NumColorDescriptors; i++)
        colors->setColor(slot(i), palette->colors[i]);
}

// Drops the edits on the page in favour of the colours in use. currentColor is not reloaded here,
// so it can differ from the selected descriptor afterwards.
void SectionSettings::updateColors()
{
    GlobalColorConfig* colors = GlobalColorConfig::getInstance();
    for (kw_int32 i = 0; i < NumColorDescriptors; i++)
        colorDescriptors[i].color = colors->getColor(slot(i));
}

TColorPalette SectionSettings::descriptorsToPalette() const
{
    TColorPalette p;
    p.numColors = NumColorDescriptors;
    for (kw_int32 i = 0; i < NumColorDescriptors; i++)
        p.colors[i] = colorDescriptors[i].color;
    return p;
}

void SectionSettings::paletteToDescriptors(const TColorPalette& p)
{
    // A shorter palette changes only the descriptors it covers: with 30 colours, descriptors 30 to
    // 39 keep what they had.
    for (kw_int32 i = 0; i < p.numColors && i < NumColorDescriptors; i++)
        colorDescriptors[i].color = p.colors[i];
}

void SectionSettings::storeCurrentPaletteToDatabase()
{
    // Encodes the working colours, which may differ from those on screen until updateCurrentColors
    // has run.
    tracker.settingsDatabase->store("ACTIVECOLORS", ColorPaletteContainer::encodePalette(descriptorsToPalette()));
}

// Writes the edited colour back into the selected descriptor. It has to follow each change of
// currentColor, because palettes are stored, exported and previewed from the descriptors alone.
void SectionSettings::selectedColorChanged()
{
    colorDescriptors[getColorIndex()].color = currentColor;
}

// Cases that change the working colours or the copied colour leave the switch with break and reach
// the update at the end; those that return do their own painting, open a dialog or have nothing to
// show.
void SectionSettings::handleColorCommand(kw_int32 id)
{
    KwScreen* screen = tracker.screen;
    switch (id) {
    case ButtonImport: importCurrentColorPalette(); return;
    case ButtonExport: exportCurrentColorPalette(); return;
    case ButtonPreview: updateCurrentColors(); return;
    case ButtonRestore: showRestorePaletteMessageBox(); return;
    case ButtonCopy:
        // The copy is allocated on the first Copy; until then the null pointer tells Paste that
        // there is nothing to insert.
        if (colorCopy == nullptr)
            colorCopy = new KwColor();
        *colorCopy = currentColor;
        break;
    case ButtonPaste:
        if (colorCopy == nullptr)
            return;
        currentColor = *colorCopy;
        selectedColorChanged();
        break;
    // Halving loses the fraction, so Darker followed by Brighter need not give the old colour
    // back: 255 goes to 127 and then to 254.
    case ButtonDarker:
        currentColor.r = clampComponent(currentColor.r * 0.5);
        currentColor.g = clampComponent(currentColor.g * 0.5);
        currentColor.b = clampComponent(currentColor.b * 0.5);
        selectedColorChanged();
        break;
    // Each component is doubled and capped separately, so the hue can shift: 200, 100, 50 becomes
    // 255, 200, 100. A component of 0 stays 0, hence black does not get brighter.
    case ButtonBrighter:
        currentColor.r = clampComponent(static_cast<double>(currentColor.r) + currentColor.r);
        currentColor.g = clampComponent(static_cast<double>(currentColor.g) + currentColor.g);
        currentColor.b = clampComponent(static_cast<double>(currentColor.b) + currentColor.b);
        selectedColorChanged();
        break;
    // Only switches the mode: while it is on, the next palette button saves into its slot instead
    // of loading from it. Just this button needs painting.
    case ButtonStore: {
        storePalette = !storePalette;
        KwButton* store = static_cast<KwButton*>(sectionContainer->getControlByID(ButtonStore));
        store->setPressed(storePalette);
        screen->paintControl(store, true);
        return;
    }
    default: {
        // Any other id is taken as a palette button and turned into a slot number, so 122 means
        // slot 2. The range check drops ids that belong to no slot.
        const kw_int32 n = id - ButtonPaletteFirst;
        if (n < 0 || n >= TrackerConfig::numPredefinedColorPalettes)
            return;
        if (storePalette) {
            // Brings the selected descriptor up to date before the 40 colours are packed into the
            // slot. The mode ends after one save, so a second click on a palette button loads
            // again.
            selectedColorChanged();
            predefinedColorPalettes->store(n, descriptorsToPalette());
            storePalette = false;
            static_cast<KwButton*>(sectionContainer->getControlByID(ButtonStore))->setPressed(false);
        } else {
            // Loading replaces the working colours only; the screen keeps its colours until they
            // are previewed or applied. currentColor has to be reloaded, or the next edit would
            // start from the previous palette's colour.
            const TColorPalette* p = predefinedColorPalettes->restore(n);
            if (p != nullptr)
                paletteToDescriptors(*p);
            currentColor = colorDescriptors[getColorIndex()].color;
        }
        break;
    }
    }
    update(true);
}

// Puts the working colours into use and repaints the whole screen, since any part of it may use
// them. The backup in palette is left alone, which is what lets restoreCurrentGlobalPalette undo a
// preview.
void SectionSettings::updateCurrentColors()
{
    GlobalColorConfig* colors = GlobalColorConfig::getInstance();
    for (kw_int32 i = 0; i < NumColorDescriptors; i++)
        colors->setColor(slot(i), colorDescriptors[i].color);
    tracker.screen->paint(true, false);
}

void SectionSettings::showRestorePaletteMessageBox()
{
    // messageBox holds one dialog at a time, so the previous one is released before the pointer is
    // overwritten. The answer arrives through the responder; nothing is restored here.
    KwDialogBase::release(messageBox);
    messageBox = new KwDialogBase(tracker.screen, responder, DialogRestorePalettes, "Restore all default palettes?",
                                  KwDialogBase::BoxYesNo);
    messageBox->show(true);
}

// Resets the palette slots, then makes the first built-in palette the backup, the colours in use
// and the working colours together. With the backup replaced, restoreCurrentGlobalPalette brings
// back these defaults until saveCurrentGlobalPalette runs again.
void SectionSettings::restorePalettes()
{
    for (kw_int32 i = 0; i < TrackerConfig::numPredefinedColorPalettes; i++)
        predefinedColorPalettes->store(i, ColorPaletteContainer::decodePalette(TrackerConfig::predefinedColorPalettes[i]));
    *palette = ColorPaletteContainer::decodePalette(TrackerConfig::predefinedColorPalettes[0]);
    GlobalColorConfig* colors = GlobalColorConfig::getInstance();
    for (kw_int32 i = 0; i < palette->numColors && i < NumColorDescriptors; i++) {
        colors->setColor(slot(i), palette->colors[i]);
        colorDescriptors[i].color = palette->colors[i];
    }
    currentColor = colorDescriptors[getColorIndex()].color;
    tracker.screen->paint(true, false);
}

void SectionSettings::importCurrentColorPalette()
{
    // The path is declared outside the block so that it outlives the panel, which is destroyed
    // before the file is read or an error is shown.
    KwString path;
    {
        KwOpenPanel panel(tracker.screen, "Open colors");
        addColorExtensions(panel);
        if (panel.runModal() != ModalResultOkay)
            return;
        path = panel.getFileName();
    }
    TColorPalette imported;
    // The tests run left to right and stop at the first failure. The colours are read into a local
    // palette, so a refused file leaves the page as it was.
    if (path.isEmpty() || !ColorExportImport(path).importColorPalette(imported) || !paletteTextComplete(path)) {
        tracker.showMessageBox(MessageBoxError, "Unrecognized type/corrupt file", Tracker::MessageBoxOkay, true);
        return;
    }
    paletteToDescriptors(imported);
    currentColor = colorDescriptors[getColorIndex()].color;
    update(true);
    // Remembered only after a successful import; the export panel derives its proposed name from
    // it.
    currentActiveColorFileName = path;
}

// Example: for "colors/dark.old" the separator at 6 sets start to 7, the dot cuts "dark.old" to
// "dark", and the new extension makes it "dark.zct". An empty name leaves only the dot and the
// extension.
KwString SectionSettings::exportFileNameFor(const KwString& colorFileName)
{
    const char* full = colorFileName.getStrBuffer();
    const kw_int32 length = static_cast<kw_int32>(std::strlen(full));
    // The name after the last separator; one in the first position is not
    // looked at.
    kw_int32 start = 0;
    for (kw_int32 i = length - 1; i > 0; i--)
        if (full[i] == '/' || full[i] == '\\') {
            start = i + 1;
            break;
        }
    KwString name(full + start);
    const char* n = name.getStrBuffer();
    const char* dot = std::strrchr(n, '.');
    // Only the last extension goes, so "a.b.zct" keeps "a.b". A dot in first place counts as part
    // of the name, which would otherwise end up empty.
    if (dot != nullptr && dot != n)
        name = KwString(n, static_cast<kw_uint32>(dot - n));
    name.append(".");
    name.append(FileExtProvider::getColorExtension(FileExtProvider::ColorExtensionZCT));
    return name;
}

void SectionSettings::exportCurrentColorPalette()
{
    KwString path;
    {
        KwSavePanel panel(tracker.screen, "Save colors", getExportFileName());
        addColorExtensions(panel);
        if (panel.runModal() != ModalResultOkay)
            return;
        path = panel.getFileName();
    }
    // Exports the working colours, including edits not yet previewed. Cancelling the panel has
    // already returned without a message; an empty path counts as a failure.
    if (path.isEmpty() || !ColorExportImport(path).exportColorPalette(descriptorsToPalette()))
        tracker.showMessageBox(MessageBoxError, "Could not create file", Tracker::MessageBoxOkay, true);
}

// --- The font-face list ----------------------------------------------------------

void SectionSettings::enumerateFontFacesInListBox(kw_uint32 family)
{
    // The list exists only once its page's init has set the pointer.
    if (listBoxFontEntries == nullptr)
        return;
    listBoxFontEntries->clear();
    const KwFont::FontID id = static_cast<KwFont::FontID>(family);
    // The first call starts the walk through the family's faces and the later ones continue it
    // until null; a family without faces leaves the list empty.
    for (const char* face = KwFont::getFirstFontEntryName(id); face != nullptr; face = KwFont::getNextFontEntryName(id))
        listBoxFontEntries->addItem(face);
}

// --- Driver and resampler --------------------------------------------------------

void SectionSettings::showSelectDriverMessageBox()
{
    KwDialogBase::release(messageBox);
    DialogListBox* dialog = new DialogListBox(tracker.screen, responder, DialogSelectDriver, "Select audio driver", true);
    messageBox = dialog;
    KwListBox* list = dialog->getListBox();
    PlayerMaster* master = tracker.playerMaster;
    const KwString current = TabPage::text(tracker.settingsDatabase, "AUDIODRIVER");
    // Stays -1 when the configured driver is not among those offered; the list then gets no
    // selection from here.
    kw_int32 selected = -1;
    kw_int32 index = 0;
    for (const char* name = master->getFirstDriverName(); name != nullptr; name = master->getNextDriverName(), index++) {
        list->addItem(name);
        if (current == KwString(name))
            selected = index;
    }
    if (selected >= 0)
        list->setSelectedIndex(selected, false, true);
    dialog->show(true);
}

void SectionSettings::storeAudioDriver(const char* name)
{
    PlayerMaster* master = tracker.playerMaster;
    const char* running = master->getCurrentDriverName();
    // Compares with the driver that is running, not with the stored name, so choosing the running
    // one again changes neither the database nor the playback. With no driver running, any choice
    // is applied.
    if (running == nullptr || std::strcmp(name, running) != 0) {
        // Must come before the settings are read back, as they are built from the database and
        // would otherwise carry the old driver.
        tracker.settingsDatabase->store("AUDIODRIVER", name);
        TMixerSettings settings;
        Tracker::getMixerSettingsFromDatabase(settings, *tracker.settingsDatabase);
        if (!master->applyNewMixerSettings(settings, true))
            SystemMessage(*tracker.screen, SystemMessage::SoundDriverFailed).show();
    }
    update(true);
}

void SectionSettings::showResamplerMessageBox()
{
    KwDialogBase::release(messageBox);
    DialogListBox* dialog = new DialogListBox(tracker.screen, responder, DialogSelectResampler, "Select Resampler", true);
    messageBox = dialog;
    KwListBox* list = dialog->getListBox();
    for (kw_uint32 i = 0; i < ResamplerHelper::getNumResamplers(); i++)
        list->addItem(ResamplerHelper::getResamplerName(i, false));
    // Rows are added in index order, so the stored number is also the row to select, and the row
    // chosen can be stored as it is.
    list->setSelectedIndex(TabPage::number(tracker.settingsDatabase, "INTERPOLATION"), false, true);
    dialog->show(true);
}

void SectionSettings::storeResampler(kw_uint32 index)
{
    tracker.settingsDatabase->store("INTERPOLATION", index);
    // Only the resampler is filled in and the other fields stay as constructed, unlike
    // storeAudioDriver, which loads the full set from the database.
    TMixerSettings settings;
    settings.resampler = static_cast<kw_int32>(index);
    if (!tracker.playerMaster->applyNewMixerSettings(settings, true))
        SystemMessage(*tracker.screen, SystemMessage::SoundDriverFailed).show();
}
