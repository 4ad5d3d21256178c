// Saving the song, the current pattern or track, the selected instrument or
// sample: through a save panel (which may be prepared ahead and kept pending
// while a warning waits), or the song back to its stored path. A song about
// to be written as MOD, or a sample as IFF, is checked first for what the
// format cannot hold; one whose stored name is another file's (the name of a
// converted or unpacked song is made up), or whose own file another program
// wrote since, asks before it replaces that file. No save starts while a
// file panel waits for its answer: a second run of the pending panel would
// free it under the first.

#include "shell/Tracker.h"

#include "config/TrackerConfig.h"
#include "controls/KwListBox.h"
#include "core/KwAssert.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "disk/SectionDiskMenu.h"
#include "document/FileExtProvider.h"
#include "document/ModuleEditor.h"
#include "module/XModule.h"
#include "panels/KwModalDialog.h"
#include "pattern/PatternEditor.h"
#include "samples/SampleLoaderIFF.h"
#include "shell/SectionSwitcher.h"
#include "shell/TrackerControlIDs.h"

#include "shell/dialogs/SaveProceedHandler.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The box of the warning before a save loses what the format cannot hold.
const kw_int32 MessageBoxSaveWarning = 30008;

const char* const errorSaving = "Error while saving";
const char* const overwriteQuestion = "Overwrite existing file?";
const char* const errorSavingStored = "Error while saving.\nFile might be write protected.";

// The lines of each MOD warning; "" is an empty line.
const char* const* warningLines(kw_int32 code)
{
    static const char* const tooManyInstruments[] = {"Song contains more than 31 instruments", "Save anyway?",
                                                     nullptr};
    static const char* const linearFrequencies[] = {"Song uses linear frequencies", "Save anyway?", nullptr};
    static const char* const samples[] = {"Song contains incompatible samples",
                                          "",
                                          "Check for the following conditions:",
                                          "* No 16 bit samples",
                                          "* All samples are below 128kb",
                                          "* No ping-pong looping",
                                          "* Panning is set to 0x80 (middle)",
                                          "* Relative note is C-4 (number 0)",
                                          "",
                                          "Save anyway?",
                                          nullptr};
    static const char* const instruments[] = {"Song contains FT2-style instruments",
                                              "",
                                              "Check for the following conditions:",
                                              "* No envelopes",
                                              "* No autovibrato",
                                              "* Only one sample per instrument",
                                              "",
                                              "Save anyway?",
                                              nullptr};
    static const char* const patterns[] = {"Incompatible pattern data",
                                           "",
                                           "Check for the following conditions:",
                                           "* Pattern length is exactly 64 rows",
                                           "* Only notes between C-3 and B-5",
                                           "* Volume column is not used",
                                           "* Only effects between 0 and F",
                                           "",
                                           "Save anyway?",
                                           nullptr};
    switch (code & PTCompatibility::Reasons) {
    case 1: return tooManyInstruments;
    case 2: return linearFrequencies;
    case 3: return samples;
    case 4: return instruments;
    case 5: return patterns;
    default: return nullptr;
    }
}

// The stored name without its extension: scanning from the end, the first
// '.', '/' or '\' decides, and only a '.' after the first character cuts.
KwString withoutExtension(const KwString& path)
{
    const char* text = path.getStrBuffer();
    for (kw_int32 i = static_cast<kw_int32>(path.length()) - 1; i >= 0; i--) {
        if (text[i] == '/' || text[i] == '\\')
            break;
        if (text[i] == '.') {
            if (i > 0)
                return KwString(text, static_cast<kw_uint32>(i));
            break;
        }
    }
    return path;
}

kw_int32 selectedIndex(const KwListBox* list)
{
    const kw_int32 index = list != nullptr ? list->getSelectedIndex() : 0;
    return index < 0 ? 0 : index;
}

// Texts of more than two lines stand as a column when padded: every line but
// the empty ones and the last is padded to 35 characters.
const size_t columnWidth = 35;

KwString joinLines(const std::vector<std::string>& lines, bool padded)
{
    KwString text;
    for (size_t i = 0; i < lines.size(); i++) {
        if (i > 0)
            text.append("\n");
        text.append(lines[i].c_str());
        const bool last = i + 1 == lines.size();
        if (padded && !last && !lines[i].empty())
            for (size_t n = lines[i].size(); n < columnWidth; n++)
                text.append(' ');
    }
    return text;
}

const char* const saveAnyway = "Save anyway?";

// The most lines the warning's box holds on the smallest screen: 240 pixels
// high, 12 a line besides 62 of frame and buttons (the box of 15 lines loses
// a pixel of its frame).
const size_t maxWarningLines = 15;

// A line for each MOD sample whose notes move, "Sample 01 plays 16 semitones
// lower"; samples that move alike share theirs, the numbers first (as many
// lines as they need), then the amount.
std::vector<std::string> pitchLines(const PTCompatibility::Losses& losses)
{
    std::vector<std::string> lines;
    bool done[31] = {};
    for (int i = 0; i < 31; i++) {
        const zp_sint32 moved = losses.semitones[i];
        if (moved == 0 || done[i])
            continue;
        std::vector<int> alike;
        for (int k = i; k < 31; k++)
            if (losses.semitones[k] == moved) {
                alike.push_back(k + 1);
                done[k] = true;
            }
        const unsigned amount = static_cast<unsigned>(moved < 0 ? -moved : moved);
        char by[40];
        std::snprintf(by, sizeof(by), "%u semitone%s %s", amount, amount == 1 ? "" : "s",
                      moved < 0 ? "lower" : "higher");
        char number[8];
        if (alike.size() == 1) {
            std::snprintf(number, sizeof(number), "%02X", static_cast<unsigned>(alike[0]));
            lines.push_back(std::string("Sample ") + number + " plays " + by);
            continue;
        }
        std::string line = "Samples";
        for (int n : alike) {
            std::snprintf(number, sizeof(number), " %02X", static_cast<unsigned>(n));
            if (line.size() + std::strlen(number) > columnWidth) {
                lines.push_back(line);
                line = number + 1;
            } else {
                line += number;
            }
        }
        const char* const play = " play";
        if (line.size() + std::strlen(play) > columnWidth) {
            lines.push_back(line);
            line = play + 1;
        } else {
            line += play;
        }
        lines.push_back(line);
        lines.push_back(by);
    }
    return lines;
}

} // namespace

KwString Tracker::getMODSaveWarningText(kw_int32 code)
{
    PTCompatibility::Losses losses;
    const kw_int32 reason = code & PTCompatibility::Reasons;
    losses.reasons = reason >= 1 && reason <= 5 ? 1 << reason : 0;
    losses.values = code & ~PTCompatibility::Reasons;
    return getMODSaveWarningText(losses);
}

KwString Tracker::getMODSaveWarningText(const PTCompatibility::Losses& losses)
{
    // Each value the file cannot keep, and each change of pitch, has a line
    // of its own before the question.
    std::vector<std::string> lost;
    if (losses.values & PTCompatibility::InitialTempoLost)
        lost.push_back("Song's initial tempo cannot be kept");
    if (losses.values & PTCompatibility::RepeatPositionLost)
        lost.push_back("Song's repeat position is lost");
    if (losses.values & PTCompatibility::SampleNamesLost)
        lost.push_back("Only instrument names are kept");
    if (losses.values & PTCompatibility::FinetunesRounded)
        lost.push_back("Sample finetunes are rounded");
    const std::vector<std::string> pitch = pitchLines(losses);
    lost.insert(lost.end(), pitch.begin(), pitch.end());

    std::vector<kw_int32> reasons;
    for (kw_int32 r = 1; r <= 5; r++)
        if (losses.reasons & (1 << r))
            reasons.push_back(r);
    if (reasons.empty() && lost.empty())
        return KwString();

    // One reason keeps its own text, the column texts with an empty line
    // before the lost values and before the question.
    std::vector<std::string> lines;
    bool padded = false;
    if (reasons.size() <= 1) {
        if (reasons.empty())
            lines.push_back(saveAnyway);
        else
            for (const char* const* line = warningLines(reasons[0]); *line != nullptr; line++)
                lines.push_back(*line);
        padded = !reasons.empty() && reasons[0] >= 3;
        auto at = lines.end() - (padded ? 2 : 1);
        if (padded && !lost.empty())
            at = lines.insert(at, "") + 1;
        lines.insert(at, lost.begin(), lost.end());
    }
    // Several reasons, or lines more than the screen holds: the first line
    // of each reason, and as many lost values as fit.
    if (reasons.size() > 1 || lines.size() > maxWarningLines) {
        lines.clear();
        padded = false;
        for (kw_int32 r : reasons)
            lines.push_back(warningLines(r)[0]);
        lines.insert(lines.end(), lost.begin(), lost.end());
        if (lines.size() + 1 > maxWarningLines) {
            lines.resize(maxWarningLines - 2);
            lines.push_back("More samples change pitch");
        }
        lines.push_back(saveAnyway);
    }
    return joinLines(lines, padded);
}

KwString Tracker::getIFFSaveWarningText(kw_int32 lost)
{
    char rateLine[40];
    std::snprintf(rateLine, sizeof(rateLine), "Sample rate is cut to %u Hz",
                  static_cast<unsigned>(SampleLoaderIFF::maxRate));
    std::vector<std::string> lines;
    if (lost & SampleLoaderIFF::PingPongLoopLost)
        lines.push_back("Sample uses ping-pong looping");
    if (lost & SampleLoaderIFF::RateCut)
        lines.push_back(rateLine);
    if (lines.empty())
        return KwString();
    lines.push_back(saveAnyway);
    return joinLines(lines, false);
}

void Tracker::save()
{
    if (KwOpenPanel::isAnyRunning())
        return;
    if (withoutExtension(moduleEditor->getModuleFileNameFull(ModuleEditor::ModSaveTypeDefault)) ==
        KwString(TrackerConfig::untitledSong)) {
        saveAs();
        return;
    }
    if (moduleEditor->getSaveType() == ModuleEditor::ModSaveTypeMOD) {
        // The warning's text is empty when the MOD file loses nothing.
        const KwString warning = getMODSaveWarningText(moduleEditor->getModule()->lossesAsMOD());
        if (!warning.isEmpty()) {
            // "Yes" must write to the stored path, not run a panel left over.
            handleSaveCancel();
            buildSaveWarning(warning);
            return;
        }
    }
    saveCurrentModuleAsSelectedType();
}

void Tracker::saveAs()
{
    switch (moduleEditor->getSaveType()) {
    case ModuleEditor::ModSaveTypeXM: saveType(FileTypeSongXM); break;
    case ModuleEditor::ModSaveTypeMOD: saveType(FileTypeSongMOD); break;
    default: KW_ASSERT(false); break;
    }
}

void Tracker::saveType(FileTypes type)
{
    if (KwOpenPanel::isAnyRunning())
        return;
    if (!useInternalDiskBrowser || sectionDiskMenu == nullptr) {
        saveTypeWithDialog(type, nullptr);
        return;
    }
    screen->pauseUpdate(true);
    sectionSwitcher->hideBottomSection();
    sectionDiskMenu->selectSaveType(type);
    // The ".wav" choice must survive the show, which otherwise takes the
    // document's own format.
    if (type == FileTypeSongWAV)
        sectionDiskMenu->setModuleTypeFromDocument(false);
    eventKeyDownBinding_InvokeSectionDiskMenu();
    if (type == FileTypeSongWAV)
        sectionDiskMenu->setModuleTypeFromDocument(true);
    screen->pauseUpdate(false);
    screen->paint(true, false);
}

bool Tracker::prepareSavingWithDialog(FileTypes type)
{
    // The panel that runs stays the pending one.
    if (KwOpenPanel::isAnyRunning())
        return true;
    pendingSaveType = type;

    const FileTypeTables::Info* info = FileTypeTables::getInfo(type);
    if (info == nullptr || info->saveCaption == nullptr)
        return true;

    const kw_int32 instrument = selectedIndex(listBoxInstruments);
    const kw_int32 sample = selectedIndex(listBoxSamples);
    KwString name;
    const char* extension = nullptr;
    const char* description = nullptr;
    switch (type) {
    case FileTypeSongMOD:
        name = moduleEditor->getModuleFileNameFull(ModuleEditor::ModSaveTypeMOD);
        extension = FileExtProvider::getModuleExtension(FileExtProvider::ModuleExtensionMOD);
        description = FileExtProvider::getModuleDescription(FileExtProvider::ModuleExtensionMOD);
        break;
    case FileTypeSongXM:
        name = moduleEditor->getModuleFileNameFull(ModuleEditor::ModSaveTypeXM);
        extension = FileExtProvider::getModuleExtension(FileExtProvider::ModuleExtensionXM);
        description = FileExtProvider::getModuleDescription(FileExtProvider::ModuleExtensionXM);
        break;
    case FileTypePatternXP:
    case FileTypeTrackXT:
        name = moduleEditor->getModuleFileName(ModuleEditor::ModSaveTypeDefault).stripExtension();
        if (type == FileTypePatternXP) {
            name.append(".xp");
            extension = FileExtProvider::getPatternExtension(FileExtProvider::PatternExtensionXP);
            description = FileExtProvider::getPatternDescription(FileExtProvider::PatternExtensionXP);
        } else {
            name.append(".xt");
            extension = FileExtProvider::getTrackExtension(FileExtProvider::TrackExtensionXT);
            description = FileExtProvider::getTrackDescription(FileExtProvider::TrackExtensionXT);
        }
        break;
    case FileTypeInstrumentXI:
        name = moduleEditor->getInstrumentFileName(instrument, ".xi");
        extension = FileExtProvider::getInstrumentExtension(FileExtProvider::InstrumentExtensionXI);
        description = FileExtProvider::getInstrumentDescription(FileExtProvider::InstrumentExtensionXI);
        break;
    case FileTypeSampleWAV:
    case FileTypeSampleIFF: {
        const FileExtProvider::SampleExtensions row =
            type == FileTypeSampleWAV ? FileExtProvider::SampleExtensionWAV : FileExtProvider::SampleExtensionIFF;
        name = moduleEditor->getSampleFileName(instrument, sample, type == FileTypeSampleWAV ? ".wav" : ".iff");
        extension = FileExtProvider::getSampleExtension(row);
        description = FileExtProvider::getSampleDescription(row);
        break;
    }
    default: return true;
    }

    delete pendingSavePanel;
    pendingSavePanel = new KwSavePanel(screen, info->saveCaption, name);
    pendingSavePanel->addExtension(extension, description);

    KwString warning;
    if (type == FileTypeSongMOD)
        warning = getMODSaveWarningText(moduleEditor->getModule()->lossesAsMOD());
    else if (type == FileTypeSampleIFF)
        warning = getIFFSaveWarningText(
            moduleEditor->getSampleValuesLost(instrument, sample, ModuleEditor::SampleFormatTypeIFF));
    if (!warning.isEmpty()) {
        buildSaveWarning(warning);
        return false;
    }
    return true;
}

bool Tracker::saveTypeWithDialog(FileTypes type, EventListenerInterface* listener)
{
    if (KwOpenPanel::isAnyRunning())
        return true;
    if (pendingSavePanel == nullptr) {
        if (!prepareSavingWithDialog(type)) {
            // The save waits for the warning's answer.
            pendingSaveListener = listener;
            return true;
        }
        if (pendingSavePanel == nullptr)
            return true;
    }

    bool result = true;
    if (pendingSavePanel->runModal() == ModalResultOkay) {
        const KwString name = pendingSavePanel->getFileName();
        if (!name.isEmpty()) {
            errorText = errorSaving;
            signalWaitState(true);
            const char* file = name.getStrBuffer();
            const kw_int32 instrument = selectedIndex(listBoxInstruments);
            const kw_int32 sample = selectedIndex(listBoxSamples);
            bool wrote = true;
            switch (type) {
            case FileTypeSongMOD:
            case FileTypeSongXM:
                commitListBoxChanges();
                result = moduleEditor->saveSong(
                    file, type == FileTypeSongMOD ? ModuleEditor::ModSaveTypeMOD : ModuleEditor::ModSaveTypeXM);
                break;
            case FileTypePatternXP:
            case FileTypeTrackXT:
                result = type == FileTypePatternXP ? getPatternEditor()->saveExtendedPattern(name)
                                                   : getPatternEditor()->saveExtendedTrack(name);
                break;
            case FileTypeInstrumentXI:
                commitListBoxChanges();
                result = moduleEditor->saveInstrument(file, instrument);
                break;
            case FileTypeSampleWAV:
            case FileTypeSampleIFF:
                commitListBoxChanges();
                result = moduleEditor->saveSample(file, instrument, sample,
                                                  type == FileTypeSampleWAV ? ModuleEditor::SampleFormatTypeWAV
                                                                            : ModuleEditor::SampleFormatTypeIFF);
                break;
            default: wrote = false; break;
            }
            if (result && wrote && listener != nullptr) {
                KwEvent saved(evFileSaved);
                // The application sends it; it is no control.
                listener->handleEvent(nullptr, &saved);
            }
            signalWaitState(false);
            if (result) {
                screen->paint(true, false);
                updateWindowTitle(moduleEditor->getModuleFileName(ModuleEditor::ModSaveTypeDefault));
            } else {
                showMessageBox(MessageBoxError, errorText, MessageBoxOkay, true);
            }
        }
    }

    delete pendingSavePanel;
    pendingSavePanel = nullptr;
    return result;
}

void Tracker::handleSaveProceed()
{
    if (KwOpenPanel::isAnyRunning())
        return;
    if (pendingSavePanel != nullptr) {
        EventListenerInterface* listener = pendingSaveListener;
        pendingSaveListener = nullptr;
        saveTypeWithDialog(pendingSaveType, listener);
    } else {
        saveCurrentModuleAsSelectedType();
    }
}

void Tracker::handleSaveCancel()
{
    if (KwOpenPanel::isAnyRunning())
        return;
    delete pendingSavePanel;
    pendingSavePanel = nullptr;
    pendingSaveListener = nullptr;
}

void Tracker::saveCurrentModuleAsSelectedType()
{
    if (KwOpenPanel::isAnyRunning())
        return;
    // Only the file the song came from or went to is replaced unasked; "Yes"
    // writes (TrackerAnswers.cpp), "No" leaves the other file as it is.
    const KwString path = moduleEditor->getModuleFileNameFull(ModuleEditor::ModSaveTypeDefault);
    if (moduleEditor->wouldReplaceAnotherFile(path.getStrBuffer())) {
        showMessageBox(MessageBoxOverwriteSong, overwriteQuestion, MessageBoxYesNo, true);
        return;
    }
    writeCurrentModuleToStoredPath();
}

bool Tracker::writeCurrentModuleToStoredPath()
{
    signalWaitState(true);
    errorText = errorSavingStored;
    const KwString path = moduleEditor->getModuleFileNameFull(ModuleEditor::ModSaveTypeDefault);
    const bool saved = moduleEditor->saveSong(path.getStrBuffer(), moduleEditor->getSaveType());
    signalWaitState(false);
    if (saved) {
        screen->paint(true, false);
        updateWindowTitle();
    } else {
        showMessageBoxSized(MessageBoxError, errorText, MessageBoxOkay, -1, -1, true);
        screen->paint(true, false);
    }
    return saved;
}

void Tracker::buildSaveWarning(const KwString& text)
{
    SaveProceedHandler* answer = new SaveProceedHandler(*this);
    replaceDialog(new KwDialogBase(screen, answer, MessageBoxSaveWarning, "", KwDialogBase::BoxYesNo), answer);

    showMessageBoxSized(MessageBoxSaveWarning, text, MessageBoxYesNo, 318, -1, false);
    // The dialog takes the box as its frame: the box and its buttons answer
    // to the dialog from now on, and the dialog owns it.
    KwMessageBoxContainer* box = messageBoxContainer;
    messageBoxContainer = nullptr;
    screen->setModalControl(nullptr, false);
    box->setEventListener(dialog);
    for (kw_int32 i = 0; i < box->getControls().size(); i++)
        box->getControls().get(i)->setEventListener(dialog);
    dialog->setMessageBoxContainer(box);
    dialog->show(true);
}
