/*
 * Builds a panel of check boxes and buttons and runs the chosen clean-up or operand command on the
 * current module. The boxes hold the panel's settings: getOptimizeCheckBoxFlags packs them into a
 * word for group 0 or 1, and setOptimizeCheckBoxFlags spreads a word back over them. Button clicks
 * arrive in handleEvent, which leads to optimize for the clean-up or to runCommand for the twelve
 * operand commands, and both read the boxes afresh on each run. A real clean-up renumbers the
 * module, so the user's position is remembered before it and mapped to the new numbers after it.
 * init must have built the controls before flags are read or set.
 */
#include "disk/SectionOptimize.h"

#include "config/TrackerConfig.h"
#include "controls/KwButton.h"
#include "controls/KwCheckBox.h"
#include "controls/KwListBox.h"
#include "controls/KwSeperator.h"
#include "controls/KwStaticText.h"
#include "core/KwAssert.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "dialogs/KwDialogBase.h"
#include "document/ModuleEditor.h"
#include "document/OptimizeOperations.h"
#include "fonts/KwFont.h"

#include <initializer_list>
#include "pattern/PatternEditor.h"
#include "playback/PlayerLogic.h"
#include "shell/Tracker.h"
#include "shell/TrackerControlIDs.h"

#include "shell/dialogs/DialogListBox.h"

namespace {

KwFont* tinyFont()
{
    return KwFont::getFont(KwFont::FONT_TINY);
}

// The clean-up boxes behind bits 0 to 6 of OPTIMIZER_0 (bit 7 is the
// disabled "Crunch headers" box).
const kw_int32 cleanupBoxes[7] = {SectionOptimize::CheckBoxRemoveUnused, SectionOptimize::CheckBoxPatterns,
                                  SectionOptimize::CheckBoxInstruments,  SectionOptimize::CheckBoxSamples,
                                  SectionOptimize::CheckBoxRemap,        SectionOptimize::CheckBoxMinimize,
                                  SectionOptimize::CheckBoxConvert};
// Word 1 holds the operand boxes in bits 0 to 14 and the relocation boxes above them in bits 15 to
// 22, 23 in all. The same split is used for reading and setting, so changing either count shifts
// the meaning of stored words.
const kw_uint32 numOperandBoxes = 15;
const kw_uint32 numRelocateBoxes = 8;

// One label and box of the effect grid.
struct EffectBox
{
    // The control ids of the label and the box. A box's id, not its row in the table, decides its
    // bit.
    kw_int32 label;
    const char* text;
    kw_int32 box;
    // Offsets from the panel's top left corner; label and box share the one y.
    kw_int32 labelX;
    kw_int32 boxX;
    kw_int32 y;
};

// The rows up to y 39 are operand families and those from y 63 are relocations, which is why
// "3xx", "4xx", "EAx", "EBx" and "Pxx" appear twice with different ids. Rows may be reordered
// freely, since the bit comes from the id: "A/5/6xx" is box 8019, so 8019 - 8015 gives bit 4.
const EffectBox effectBoxes[] = {
    {8030, "1xx", 8015, 125, 151, 3},     {8031, "2xx", 8016, 164, 190, 3},  {8032, "3xx", 8017, 203, 229, 3},
    {8033, "4xx", 8018, 242, 268, 3},     {8036, "7xx", 8021, 281, 307, 3},  {8034, "A/5/6xx", 8019, 129, 190, 15},
    {8035, "Hxx", 8020, 203, 229, 15},    {8041, "Pxx", 8026, 242, 268, 15}, {8042, "Rxx", 8027, 281, 307, 15},
    {8037, "E1x", 8022, 125, 151, 27},    {8038, "E2x", 8023, 164, 190, 27}, {8039, "EAx", 8024, 203, 229, 27},
    {8040, "EBx", 8025, 242, 268, 27},    {8043, "X1x", 8028, 281, 307, 27}, {8044, "X2x", 8029, 281, 307, 39},
    {8053, "3xx", 8045, 125, 151, 63},    {8054, "4xx", 8046, 164, 190, 63}, {8055, "8xx", 8047, 203, 229, 63},
    {8057, "Axx", 8049, 242, 268, 63},    {8056, "Cxx", 8048, 281, 307, 63}, {8058, "EAx", 8050, 125, 151, 75},
    {8059, "EBx", 8051, 164, 190, 75},    {8060, "Pxx", 8052, 203, 229, 75},
};

} // namespace

SectionOptimize::SectionOptimize(Tracker& owner) : SectionUpperLeft(owner, nullptr, nullptr) {}

SectionOptimize::~SectionOptimize() {}

// Everything ticked: 255 sets bits 0 to 7 of group 0, and 0x7FFFFF sets the 23 bits of group 1.
// Bit 7 of group 0 has no effect when the word is set, because setOptimizeCheckBoxFlags stops at
// bit 6.
kw_uint32 SectionOptimize::getDefaultFlags(kw_uint32 group)
{
    switch (group) {
    case 0: return 255;
    case 1: return 0x7FFFFF;
    default: return 0;
    }
}

void SectionOptimize::init(kw_int32 x, kw_int32 y)
{
    KwScreen* screen = tracker.screen;
    const kw_int32 w = screen->getWidth();
    KwContainer* container =
        new KwContainer(ContainerOptimize, screen, this, KwPoint(x, y), KwSize(w, PanelHeight), false);
    container->setColor(TrackerConfig::colorThemeMain);
    sectionContainer = container;
    const kw_int32 h = container->getSize().height;

    // Controls are placed in the same coordinates as the container, not relative to it, so each
    // offset has the panel's x and y added.
    auto at = [x, y](kw_int32 dx, kw_int32 dy) { return KwPoint(x + dx, y + dy); };
    auto add = [container](KwControl* c) {
        container->addControl(c);
        return c;
    };
    // Labels get no event handler, unlike boxes and buttons, which report to this section. The
    // helpers return the control so that the caller can go on to disable it.
    auto text = [&](kw_int32 id, const char* caption, kw_int32 dx, kw_int32 dy, bool tiny = false,
                    bool underlined = false) {
        KwStaticText* t = new KwStaticText(id, screen, nullptr, at(dx, dy), caption, true, underlined);
        if (tiny)
            t->setFont(tinyFont());
        add(t);
        return t;
    };
    // Boxes start ticked unless told otherwise, which agrees with getDefaultFlags.
    auto box = [&](kw_int32 id, kw_int32 dx, kw_int32 dy, bool checked = true) {
        KwCheckBox* b = new KwCheckBox(id, screen, this, at(dx, dy), checked);
        add(b);
        return b;
    };
    auto button = [&](kw_int32 id, const char* caption, kw_int32 dx, kw_int32 dy, kw_int32 bw, kw_int32 bh,
                      bool tiny = false) {
        KwButton* b = new KwButton(id, screen, this, at(dx, dy), KwSize(bw, bh), true, true, true);
        if (tiny)
            b->setFont(tinyFont());
        b->setText(caption);
        add(b);
        return b;
    };
    auto separator = [&](kw_int32 dx, kw_int32 dy, kw_int32 length, bool horizontal) {
        add(new KwSeperator(0, screen, at(dx, dy), static_cast<kw_uint32>(length), TrackerConfig::colorThemeMain,
                            horizontal));
    };

    text(LabelPlain, "Optimize", 2, 2, false, true);
    text(LabelPlain, "Remove unused", 4, 15);
    box(CheckBoxRemoveUnused, 110, 15);
    text(TextPatterns, "Pat", 4, 27);
    box(CheckBoxPatterns, 30, 27);
    text(TextInstruments, "Ins", 44, 27);
    box(CheckBoxInstruments, 70, 27);
    text(TextSamples, "Smp", 84, 27);
    box(CheckBoxSamples, 110, 27);
    text(TextRemap, "Remap instr.", 4, 39);
    box(CheckBoxRemap, 110, 39);
    separator(2, 51, 120, true);
    text(LabelPlain, "Min. all smp.", 4, 55);
    box(CheckBoxMinimize, 110, 55);
    text(LabelPlain, "Smp. to 8 bit", 4, 67);
    box(CheckBoxConvert, 110, 67);
    separator(3, 79, 120, true);
    button(ButtonAnalyze, "Analyze", 4, 83, 57, 14);
    button(ButtonOptimize, "Optimize", 63, 83, 57, 14);
    separator(122, 0, h - 19, false);

    // One pass creates both halves of the grid, the operand boxes and the relocation boxes.
    for (const EffectBox& e : effectBoxes) {
        text(e.label, e.text, e.labelX, e.y);
        box(e.box, e.boxX, e.y);
    }

    static const char* const scopes[4] = {"Track", "Pat.", "Song", "Block"};
    // The pitch is one more than the width, leaving a one pixel gap. With a screen 320 wide the
    // buttons are 27 wide and start at 167, 195, 223 and 251.
    const kw_int32 smallWidth = w / 10 - 5, smallPitch = w / 10 - 4;
    text(LabelPlain, "Zero ops", 125, 41, true);
    // The ids are the first button's plus i, so the four ids in the header must stay consecutive
    // and in the order of scopes: track, pattern, song, block. The fill and relocate rows rely on
    // the same.
    for (kw_int32 i = 0; i < 4; i++)
        button(ButtonZeroTrack + i, scopes[i], 167 + smallPitch * i, 40, smallWidth, 8, true);
    text(LabelPlain, "Fill ops", 125, 50, true);
    for (kw_int32 i = 0; i < 4; i++)
        button(ButtonFillTrack + i, scopes[i], 167 + smallPitch * i, 49, smallWidth, 8, true);
    separator(123, 59, w - 125, true);
    const kw_int32 relocateWidth = w / 8 - 7, relocatePitch = w / 8 - 6;
    text(LabelPlain, "Relocate FX", 125, 90, true);
    for (kw_int32 i = 0; i < 4; i++)
        button(ButtonRelocateTrack + i, scopes[i], 182 + relocatePitch * i, 88, relocateWidth, 9, true);

    separator(2, 99, w - 4, true);
    separator(274, 99, 18, false);
    button(ButtonExit, "Exit", 280, 103, 36, 11);
    // Label and box are both disabled and the box starts unticked; nothing here ticks it later.
    text(TextCrunchHeaders, "Crunch headers (XM format only)", 4, 105)->enable(false);
    box(CheckBoxCrunchHeaders, 260, 104, false)->enable(false);

    screen->addControl(container);
    initialised = true;
    showSection(false);
}

// Works only after init, when the container exists. The cast is unchecked, so the id must belong
// to a check box and not to a label or button.
KwCheckBox* SectionOptimize::checkBox(kw_int32 id) const
{
    KwControl* c = sectionContainer != nullptr ? sectionContainer->getControlByID(id) : nullptr;
    KW_ASSERT(c != nullptr && "checkBox");
    return static_cast<KwCheckBox*>(c);
}

bool SectionOptimize::isChecked(kw_int32 id) const
{
    return checkBox(id)->isChecked();
}

void SectionOptimize::checkIt(kw_int32 id, bool on)
{
    checkBox(id)->checkIt(on);
}

// Bit i of the word sets box i of the group, and higher bits are ignored. For group 1 a word of
// 0x8001 ticks "1xx" (bit 0) and the relocation "3xx" (bit 15) and clears the other 21 boxes.
void SectionOptimize::setOptimizeCheckBoxFlags(kw_uint32 group, kw_uint32 flags)
{
    if (group == 0) {
        // "Crunch headers" (bit 7) cannot be changed.
        for (kw_uint32 bit = 0; bit < 7; bit++)
            checkIt(cleanupBoxes[bit], (flags >> bit) & 1);
    } else if (group == 1) {
        for (kw_uint32 i = 0; i < numOperandBoxes; i++)
            checkIt(CheckBoxFirstOperand + static_cast<kw_int32>(i), (flags >> i) & 1);
        for (kw_uint32 i = 0; i < numRelocateBoxes; i++)
            checkIt(CheckBoxFirstRelocate + static_cast<kw_int32>(i), (flags >> (numOperandBoxes + i)) & 1);
    }
    // Setting boxes from code does not pass through handleEvent here, so the dependent controls
    // are brought into line by hand.
    update(false);
}

// The inverse of setOptimizeCheckBoxFlags, except that bit 7 of group 0 is read here but never set
// there: a word of 255 reads back as 127 while that box is unticked. An unknown group gives 0.
kw_uint32 SectionOptimize::getOptimizeCheckBoxFlags(kw_uint32 group)
{
    kw_uint32 flags = 0;
    if (group == 0) {
        for (kw_uint32 bit = 0; bit < 7; bit++)
            flags |= (isChecked(cleanupBoxes[bit]) ? 1u : 0u) << bit;
        flags |= (isChecked(CheckBoxCrunchHeaders) ? 1u : 0u) << 7;
    } else if (group == 1) {
        for (kw_uint32 i = 0; i < numOperandBoxes; i++)
            flags |= (isChecked(CheckBoxFirstOperand + static_cast<kw_int32>(i)) ? 1u : 0u) << i;
        for (kw_uint32 i = 0; i < numRelocateBoxes; i++)
            flags |= (isChecked(CheckBoxFirstRelocate + static_cast<kw_int32>(i)) ? 1u : 0u) << (numOperandBoxes + i);
    }
    return flags;
}

// Enables the boxes that depend on others. Only the enabled state changes; a box that becomes
// disabled is not unticked, so its choice is still there when it is enabled again.
void SectionOptimize::update(bool repaint)
{
    const bool removeUnused = isChecked(CheckBoxRemoveUnused);
    for (kw_int32 id : {TextPatterns, TextInstruments, TextSamples})
        sectionContainer->getControlByID(id)->enable(removeUnused);
    for (kw_int32 id : {CheckBoxPatterns, CheckBoxInstruments, CheckBoxSamples})
        checkBox(id)->enable(removeUnused);
    // Remapping depends on two boxes: it is offered only while unused instruments are being
    // removed, so both "Remove unused" and "Ins" must be ticked.
    const bool remap = removeUnused && isChecked(CheckBoxInstruments);
    sectionContainer->getControlByID(TextRemap)->enable(remap);
    checkBox(CheckBoxRemap)->enable(remap);
    tracker.screen->paintControl(sectionContainer, repaint);
}

// --- Operations ------------------------------------------------------------------

void SectionOptimize::refresh()
{
    tracker.updateOrderlist(false);
    tracker.updateInstrumentsListBox(false);
    tracker.updateSamplesListBox(false);
    tracker.updateSampleEditorAndInstrumentSection(false);
    tracker.updateWindowTitle();
    tracker.screen->paint(true, false);
}

// Must run before the clean-up, since the numbers it takes are the old ones that keepPlace
// translates. Instrument and sample come from the list boxes where those exist and from the
// document otherwise; the pattern always comes from the document.
SectionOptimize::Place SectionOptimize::rememberPlace() const
{
    const ModuleEditor& document = *tracker.moduleEditor;
    Place place;
    place.order = tracker.getOrderListBoxIndex();
    place.pattern = document.currentPatternIndex;
    place.instrument = tracker.listBoxInstruments != nullptr ? tracker.listBoxInstruments->getSelectedIndex()
                                                             : document.currentInstrumentIndex;
    place.sample = tracker.listBoxSamples != nullptr ? tracker.listBoxSamples->getSelectedIndex()
                                                     : document.currentSampleIndex;
    return place;
}

// Expects the module already cleaned up and the screen reset to the first entries, so positions of
// 0 need no work and are skipped.
void SectionOptimize::keepPlace(const Place& place, const OptimizeOperations::Renumbering& moved)
{
    ModuleEditor& document = *tracker.moduleEditor;
    const TXMHeader& header = document.getModule()->header;

    // Order positions keep their numbers; a selection event would queue the
    // position with the live switch on, so the list is set as a load does.
    const kw_int32 order = place.order < header.ordnum ? place.order : header.ordnum - 1;
    if (order > 0 && tracker.listBoxOrders != nullptr) {
        tracker.listBoxOrders->setSelectedIndex(order, true, true);
        tracker.updateOrderlist(false);
        tracker.updateJamMenuOrder(false);
    }
    // The pattern edited need not be the one at the position.
    const zp_sint32 pattern = moved.pattern(place.pattern);
    if (pattern >= 0 && pattern < header.patnum && pattern != document.currentPatternIndex) {
        document.currentPatternIndex = pattern;
        tracker.updatePattern(false);
    }

    // The lists as the user's clicks would leave them.
    auto select = [this](KwListBox* list, kw_int32 index) {
        if (list == nullptr || index <= 0 || index >= list->getNumItems())
            return;
        list->setSelectedIndex(index, true, true);
        const kw_int32 selected = list->getSelectedIndex();
        KwEvent changed(evSelectionChanged, &selected, sizeof(selected));
        tracker.handleEvent(list, &changed);
    };
    const zp_sint32 instrument = moved.instrument(place.instrument);
    // Without its instrument the sample slot has no meaning either, so both lists keep their first
    // entries.
    if (instrument < 0 || instrument >= header.insnum)
        return;
    select(tracker.listBoxInstruments, instrument);
    // Samples are renumbered across the whole module, so the slot is turned into a module-wide
    // number with the old instrument and back with the new one. If an instrument had 16 slots,
    // slot 3 of instrument 5 would be 83; were that moved to 34 and the instrument to 2, the slot
    // would be 34 - 32 = 2. A sample that ended up outside this instrument falls outside the list
    // and is not selected.
    const zp_sint32 sample = place.sample >= 0 && place.sample < ModuleEditor::SlotsPerInstrument
                                 ? moved.sample(ModuleEditor::SlotsPerInstrument * place.instrument + place.sample)
                                 : -1;
    if (sample >= 0)
        select(tracker.listBoxSamples, sample - ModuleEditor::SlotsPerInstrument * instrument);
}

// Order matters: remember the place, stop the song, clean up, renumber the player's patterns,
// reload the views, show the log, restore the place and only then play again. With evaluate set,
// the song is not stopped and the place is not touched.
void SectionOptimize::optimize(bool evaluate)
{
    // The dialog of the last run is kept until here, so it has to be released before a new one
    // takes its place.
    KwDialogBase::release(messageBox);
    messageBox = nullptr;

    const Place place = rememberPlace();
    if (!evaluate)
        tracker.ensureSongStopped(false, true);
    // The bit is masked out here as well, so the clean-up never receives it whatever the disabled
    // box says.
    const kw_uint32 options = getOptimizeCheckBoxFlags(0) & ~static_cast<kw_uint32>(OptimizeOperations::CrunchHeaders);

    tracker.signalWaitState(true);
    KwSimpleVector<KwString> log(16, true);
    OptimizeOperations::Renumbering moved;
    OptimizeOperations::cleanUp(*tracker.moduleEditor, options, evaluate, log, &moved);
    // The stopped song goes on in the pattern it played, wherever that moved.
    if (!evaluate)
        tracker.playerLogic->renumberPatterns(moved.patterns.data(), static_cast<kw_int32>(moved.patterns.size()));
    if (options & (OptimizeOperations::MinimizeSamples | OptimizeOperations::ConvertSamplesTo8Bit))
        refresh();
    // Treats the result like a newly loaded song, which sends the views back to the first entries;
    // keepPlace undoes that further down.
    if (!evaluate)
        tracker.updateAfterLoad(true, false, false);
    tracker.signalWaitState(false);

    // Each log entry becomes one line of the dialog. An empty log means the run found nothing to
    // report, in which case a plain message is shown.
    if (log.size() > 0) {
        DialogListBox* dialog = new DialogListBox(tracker.screen, nullptr, TrackerDialogID, "Result Log", false);
        KwListBox* list = dialog->getListBox();
        list->setShowIndex(false);
        for (kw_int32 i = 0; i < log.size(); i++)
            list->addItem(*log.get(i));
        messageBox = dialog;
        dialog->show(true);
        if (!evaluate)
            refresh();
    } else {
        tracker.showMessageBox(MessageBoxError, "Nothing to do.", Tracker::MessageBoxOkay, true);
    }

    // Done even when the log was empty, because the song was stopped and the views were reset in
    // that case too.
    if (!evaluate) {
        keepPlace(place, moved);
        tracker.screen->paint(true, false);
        tracker.ensureSongPlaying(true);
    }
}

// Shared by the twelve commands. All parameters come from word 1 at the moment of the call, and
// both sets are filled whichever command runs: zero and fill use operands, relocate uses the
// other.
void SectionOptimize::runCommand(OperandCommand command, Scope scope)
{
    const kw_uint32 word = getOptimizeCheckBoxFlags(1);
    PatternEditorTools::OperandOptimizeParameters operands;
    for (kw_uint32 i = 0; i < OptimizeOperations::NumOperandFamilies; i++)
        operands.command[i] = OptimizeOperations::operandFamily(word, i);
    bool relocated[OptimizeOperations::NumRelocatedEffects];
    for (kw_uint32 i = 0; i < OptimizeOperations::NumRelocatedEffects; i++)
        relocated[i] = OptimizeOperations::relocatedEffect(word, i);
    PatternEditorTools::RelocateParameters relocate;
    // The indexes follow the box ids from CheckBoxFirstRelocate: "Cxx" is box 8048, so 8048 - 8045
    // = 3 is setVolume. Reordering the ids means reordering these lines.
    relocate.tonePortamento = relocated[0];
    relocate.vibrato = relocated[1];
    relocate.setPanning = relocated[2];
    relocate.setVolume = relocated[3];
    relocate.volumeSlide = relocated[4];
    relocate.fineVolumeSlideUp = relocated[5];
    relocate.fineVolumeSlideDown = relocated[6];
    relocate.panningSlide = relocated[7];

    PatternEditor* editor = tracker.getPatternEditor();
    ModuleEditor* document = tracker.moduleEditor;
    // Track, pattern and block work on what the pattern editor shows or has selected; song scope
    // goes to the document instead, as it spans all patterns.
    switch (command) {
    case CommandZero:
        switch (scope) {
        case ScopeTrack: editor->zeroOperandsTrack(operands, false); break;
        case ScopePattern: editor->zeroOperandsPattern(operands, false); break;
        case ScopeSong: document->zeroOperands(operands, false); break;
        case ScopeBlock: editor->zeroOperandsSelection(operands, false); break;
        }
        break;
    case CommandFill:
        switch (scope) {
        case ScopeTrack: editor->fillOperandsTrack(operands, false); break;
        case ScopePattern: editor->fillOperandsPattern(operands, false); break;
        case ScopeSong: document->fillOperands(operands, false); break;
        case ScopeBlock: editor->fillOperandsSelection(operands, false); break;
        }
        break;
    case CommandRelocate:
        switch (scope) {
        case ScopeTrack: editor->relocateCommandsTrack(relocate, false); break;
        case ScopePattern: editor->relocateCommandsPattern(relocate, false); break;
        case ScopeSong: document->relocateCommands(relocate, false); break;
        case ScopeBlock: editor->relocateCommandsSelection(relocate, false); break;
        }
        break;
    }
    refresh();
}

void SectionOptimize::zeroOperandsTrack() { runCommand(CommandZero, ScopeTrack); }
void SectionOptimize::zeroOperandsPattern() { runCommand(CommandZero, ScopePattern); }
void SectionOptimize::zeroOperandsSong() { runCommand(CommandZero, ScopeSong); }
void SectionOptimize::zeroOperandsBlock() { runCommand(CommandZero, ScopeBlock); }
void SectionOptimize::fillOperandsTrack() { runCommand(CommandFill, ScopeTrack); }
void SectionOptimize::fillOperandsPattern() { runCommand(CommandFill, ScopePattern); }
void SectionOptimize::fillOperandsSong() { runCommand(CommandFill, ScopeSong); }
void SectionOptimize::fillOperandsBlock() { runCommand(CommandFill, ScopeBlock); }
void SectionOptimize::relocateCommandsTrack() { runCommand(CommandRelocate, ScopeTrack); }
void SectionOptimize::relocateCommandsPattern() { runCommand(CommandRelocate, ScopePattern); }
void SectionOptimize::relocateCommandsSong() { runCommand(CommandRelocate, ScopeSong); }
void SectionOptimize::relocateCommandsBlock() { runCommand(CommandRelocate, ScopeBlock); }

// Only commands from controls matter. The screen is ruled out before the cast, which takes any
// other sender to be a KwControl.
kw_int32 SectionOptimize::handleEvent(KwObject* sender, KwEvent* event)
{
    if (event->getID() != evCommand || sender == nullptr || sender == tracker.screen)
        return 0;
    const kw_int32 id = static_cast<KwControl*>(sender)->getID();
    switch (id) {
    case ButtonExit: show(false); break;
    // These boxes refresh the dependent controls at once. The remaining boxes need no case, since
    // their state is read when a command runs.
    case CheckBoxRemoveUnused:
    case CheckBoxInstruments:
    case CheckBoxSamples: update(true); break;
    case ButtonAnalyze: optimize(true); break;
    case ButtonOptimize: optimize(false); break;
    case ButtonZeroTrack: zeroOperandsTrack(); break;
    case ButtonZeroPattern: zeroOperandsPattern(); break;
    case ButtonZeroSong: zeroOperandsSong(); break;
    case ButtonZeroBlock: zeroOperandsBlock(); break;
    case ButtonFillTrack: fillOperandsTrack(); break;
    case ButtonFillPattern: fillOperandsPattern(); break;
    case ButtonFillSong: fillOperandsSong(); break;
    case ButtonFillBlock: fillOperandsBlock(); break;
    case ButtonRelocateTrack: relocateCommandsTrack(); break;
    case ButtonRelocatePattern: relocateCommandsPattern(); break;
    case ButtonRelocateSong: relocateCommandsSong(); break;
    case ButtonRelocateBlock: relocateCommandsBlock(); break;
    default: break;
    }
    return 0;
}
