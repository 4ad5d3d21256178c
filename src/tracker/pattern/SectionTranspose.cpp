/*
 * Builds the transpose panel, keeps the instrument, note and amount settings made there and hands
 * them to the pattern grid or the module editor. Stored instruments and notes count from 0, and
 * both the labels and the parameters show them one higher. An apply button first packs the
 * settings and radio choices into parameters. Track, pattern and block then go to the grid; a song
 * run is counted first and, if notes would be lost, waits for a confirmation that the dialog
 * responder carries out.
 */
#include "pattern/SectionTranspose.h"

#include "config/TrackerConfig.h"
#include "controls/KwButton.h"
#include "controls/KwRadioGroup.h"
#include "controls/KwSeperator.h"
#include "controls/KwStaticText.h"
#include "core/KwAssert.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "dialogs/KwDialogBase.h"
#include "document/ModuleEditor.h"
#include "fonts/KwFont.h"
#include "pattern/PatternEditorControl.h"
#include "pattern/PatternTools.h"
#include "shell/Tracker.h"

#include <cstdio>
#include <string>

namespace {

// Both limits count from 0, so they stand for instrument 255 and note 120, which prints as "B-9".
// The amount limit holds in both directions.
const kw_int32 highestInstrument = 254;
const kw_int32 highestNote = 119;
const kw_int32 largestAmount = 48;

// Which value a "+" or "-" steps and which choice it selects.
enum Stepped
{
    SteppedSingle,
    SteppedRangeStart,
    SteppedRangeEnd
};

std::string hex2(kw_int32 value)
{
    // Two digits are enough, as the highest instrument passed in is 254 + 1 = FF.
    char text[8];
    PatternTools::convertToHex(text, static_cast<kw_uint32>(value), 2);
    return text;
}

std::string noteName(kw_int32 note)
{
    // Expects the note counted from 1. The string is built up to the terminating zero, which
    // getNoteName() adds by default.
    char text[8];
    PatternTools::getNoteName(text, static_cast<unsigned>(note));
    return text;
}

// One step of a value with the rule that keeps a range in order: raising
// the start or the end pulls the start down to the end, lowering the end
// pushes it up to the start.
void stepValue(Stepped which, bool up, kw_int32 highest, kw_int32& single, kw_int32& start, kw_int32& end)
{
    // A reference, so the step changes the caller's variable directly; the other two are touched
    // only to restore the order of a range.
    kw_int32& value = which == SteppedSingle ? single : which == SteppedRangeStart ? start : end;
    if (up && value < highest)
        value++;
    else if (!up && value > 0)
        value--;
    if (which == SteppedSingle || end >= start)
        return;
    // The two ends stop each other. With start and end both 5, raising the start gives 6 and is
    // pulled back to 5, and lowering the end gives 4 and is pushed back to 5.
    if (which == SteppedRangeEnd && !up)
        end = start;
    else
        start = end;
}

} // namespace

kw_int32 SectionTranspose::DialogResponderTranspose::ActionOkay(KwObject* sender)
{
    const KwDialogBase* box = static_cast<const KwDialogBase*>(sender);
    // Other dialogs are ignored. The parameters are those apply() stored before the question was
    // asked, so they must not change while the box is open. Passing false makes this the real run,
    // after which the patterns are repainted.
    if (box != nullptr && box->getID() == BoxTransposeSong) {
        Tracker& tracker = section.getTracker();
        tracker.moduleEditor->noteTransposeSong(section.getParameters(), false);
        tracker.screen->paint(true, false);
    }
    return 0;
}

SectionTranspose::SectionTranspose(Tracker& owner)
    : SectionUpperLeft(owner),
      singleInstrument(0),
      instrumentRangeStart(0),
      instrumentRangeEnd(0),
      singleNote(48),
      noteRangeStart(48),
      noteRangeEnd(48),
      amount(1),
      parameters{96, 0, 0, 0, 0, 0}
{
    // Keeps a reference to this section, through which ActionOkay() reaches the tracker and the
    // parameters.
    responder = new DialogResponderTranspose(*this);
}

void SectionTranspose::init(kw_int32 x, kw_int32 y)
{
    KwScreen* screen = tracker.screen;
    KwContainer* container =
        new KwContainer(ContainerTranspose, screen, this, KwPoint(x, y), KwSize(320, PanelHeight), false);
    container->setColor(TrackerConfig::colorThemeMain);
    sectionContainer = container;

    auto at = [x, y](kw_int32 dx, kw_int32 dy) { return KwPoint(x + dx, y + dy); };
    auto text = [&](kw_int32 id, const char* caption, kw_int32 dx, kw_int32 dy, bool shadow) {
        container->addControl(new KwStaticText(id, screen, nullptr, at(dx, dy), caption, shadow));
    };
    auto button = [&](kw_int32 id, const char* caption, kw_int32 dx, kw_int32 dy, kw_int32 w, kw_int32 h,
                      bool tiny = false) {
        KwButton* b = new KwButton(id, screen, this, at(dx, dy), KwSize(w, h), true, true, true);
        if (tiny)
            b->setFont(KwFont::getFont(KwFont::FONT_TINY));
        b->setText(caption);
        container->addControl(b);
    };
    auto pair = [&](kw_int32 plusId, kw_int32 dx, kw_int32 dy) {
        // The minus button takes the ID after the plus button. handleEvent() reads the direction
        // from the lowest bit, so each plus ID must be even.
        button(plusId, TrackerConfig::stringButtonPlus, dx, dy, 10, 9);
        button(plusId + 1, TrackerConfig::stringButtonMinus, dx + 10, dy, 10, 9);
    };
    auto separator = [&](kw_int32 dx, kw_int32 dy, kw_uint32 length, bool horizontal) {
        container->addControl(new KwSeperator(0, screen, at(dx, dy), length, TrackerConfig::colorThemeMain, horizontal));
    };
    auto choices = [&](kw_int32 id, kw_int32 dx) {
        KwRadioGroup* group = new KwRadioGroup(id, screen, this, at(dx, 10), KwSize(72, 42), 5);
        group->setColor(TrackerConfig::colorThemeMain);
        // The order must match ChoiceSingle, ChoiceAll and ChoiceRange, which are used as item
        // indices when choices are set and read.
        for (const char* item : {"Single:", "All", "Range:"})
            group->addItem(item);
        group->setChoice(ChoiceAll);
        container->addControl(group);
    };

    // Instruments.
    text(-1, "Instrument:", 2, 2, true);
    choices(RadioInstruments, 2);
    text(TextInstrument, "xx", 74, 15, false);
    pair(ButtonInstrumentPlus, 94, 15);
    text(TextInstrumentFrom, "From:xx", 16, 54, false);
    pair(ButtonInstrumentFromPlus, 76, 54);
    text(TextInstrumentTo, "To:  xx", 16, 65, false);
    pair(ButtonInstrumentToPlus, 76, 65);
    separator(116, 2, 76, false);

    // Notes.
    text(-1, "Note:", 122, 2, true);
    choices(RadioNotes, 122);
    text(TextNote, "xxx", 194, 15, false);
    pair(ButtonNotePlus, 222, 15);
    text(TextNoteFrom, "From:xxx", 136, 54, false);
    pair(ButtonNoteFromPlus, 204, 54);
    text(TextNoteTo, "To:  xxx", 136, 65, false);
    pair(ButtonNoteToPlus, 204, 65);
    separator(2, 79, 315, true);
    separator(244, 2, 76, false);

    // Amount.
    text(-1, "Amount:", 250, 2, true);
    text(TextAmount, "-xx", 258, 15, false);
    pair(ButtonAmountPlus, 286, 15);
    text(TextNotes, "note(s)", 257, 26, true);
    button(ButtonNoteUp, "Note Up", 253, 37, 60, 9, true);
    button(ButtonNoteDown, "Note Dn", 253, 47, 60, 9, true);
    button(ButtonOctaveUp, "Octave Up", 253, 57, 60, 9, true);
    button(ButtonOctaveDown, "Octave Dn", 253, 67, 60, 9, true);

    // Where to apply it.
    text(-1, "Apply:", 6, 87, true);
    // Comes to 136 - 76 = 60, so the four buttons start at 60, 124, 188 and 252 and the last ends
    // at 312, inside the 320 wide panel. Their IDs count up from ButtonApplyTrack in the order of
    // scopes.
    const kw_int32 applyX = (320 - 48) / 2 - 76;
    static const char* const scopes[4] = {"Track", "Pattern", "Song", "Block"};
    for (kw_int32 i = 0; i < 4; i++)
        button(ButtonApplyTrack + i, scopes[i], applyX + 64 * i, 84, 60, 14);
    separator(2, 100, 315, true);
    button(ButtonExit, "Exit", 276, 104, 36, 11);

    screen->addControl(container);
    initialised = true;
    showSection(false);
}

void SectionTranspose::show(bool showIt)
{
    // Before init() has run the notes return to 48, shown as "C-4"; afterwards the user's values
    // are kept when the panel reopens.
    if (!initialised)
        singleNote = noteRangeStart = noteRangeEnd = 48;
    SectionUpperLeft::show(showIt);
}

KwRadioGroup* SectionTranspose::radio(kw_int32 id) const
{
    // Gives null both before init() and for an unknown ID, so callers have to test the result.
    KwControl* c = sectionContainer != nullptr ? sectionContainer->getControlByID(id) : nullptr;
    return static_cast<KwRadioGroup*>(c);
}

void SectionTranspose::setChoice(kw_int32 radioId, kw_int32 choice)
{
    if (KwRadioGroup* group = radio(radioId))
        group->setChoice(choice);
}

void SectionTranspose::update(bool repaint)
{
    KW_ASSERT(sectionContainer != nullptr && "sectionContainer");
    // The control is used without a null test, so each ID passed here must belong to a text that
    // init() added.
    auto set = [this](kw_int32 id, const std::string& value) {
        static_cast<KwStaticText*>(sectionContainer->getControlByID(id))->setText(value.c_str());
    };
    set(TextInstrument, hex2(singleInstrument + 1));
    set(TextInstrumentFrom, "From:" + hex2(instrumentRangeStart + 1));
    set(TextInstrumentTo, "To:  " + hex2(instrumentRangeEnd + 1));
    set(TextNote, noteName(singleNote + 1));
    set(TextNoteFrom, "From:" + noteName(noteRangeStart + 1));
    set(TextNoteTo, "To  :" + noteName(noteRangeEnd + 1));
    set(TextAmount, std::to_string(amount));
    set(TextNotes, "note(s)");
    tracker.screen->paintControl(sectionContainer, repaint);
}

void SectionTranspose::setCurrentInstrument(kw_int32 instrument, bool repaint)
{
    // Callers count instruments from 1. Instrument 0 would become -1 and is raised to 0, while 300
    // becomes 299 and is cut to 254.
    kw_int32 i = instrument - 1;
    i = i < 0 ? 0 : i > highestInstrument ? highestInstrument : i;
    singleInstrument = instrumentRangeStart = instrumentRangeEnd = i;
    // While the panel is hidden only the values change; the labels follow at the next update().
    if (sectionContainer != nullptr && sectionContainer->isVisible())
        update(repaint);
}

void SectionTranspose::fillParameters()
{
    parameters.noteHighest = 96;
    // A missing radio group counts as "All", the choice init() also starts with.
    const kw_int32 instruments = radio(RadioInstruments) != nullptr ? radio(RadioInstruments)->getChoice() : ChoiceAll;
    const kw_int32 notes = radio(RadioNotes) != nullptr ? radio(RadioNotes)->getChoice() : ChoiceAll;
    switch (instruments) {
    // Single is passed as a range of one, and the step from counting at 0 to counting at 1 happens
    // here: a stored 4 becomes 5 to 5.
    case ChoiceSingle: parameters.insRangeStart = parameters.insRangeEnd = singleInstrument + 1; break;
    case ChoiceRange:
        parameters.insRangeStart = instrumentRangeStart + 1;
        parameters.insRangeEnd = instrumentRangeEnd + 1;
        break;
    default:
        // Cells without an instrument too.
        parameters.insRangeStart = 0;
        parameters.insRangeEnd = 255;
        break;
    }
    switch (notes) {
    case ChoiceSingle: parameters.noteRangeStart = parameters.noteRangeEnd = singleNote + 1; break;
    case ChoiceRange:
        parameters.noteRangeStart = noteRangeStart + 1;
        parameters.noteRangeEnd = noteRangeEnd + 1;
        break;
    default:
        // "All" covers notes 1 to 96, "C-0" to "B-7". Starting at 1 leaves out empty cells, whose
        // note is 0.
        parameters.noteRangeStart = 1;
        parameters.noteRangeEnd = 96;
        break;
    }
    parameters.amount = amount;
}

void SectionTranspose::handleTransposeSong()
{
    // A trial run that only returns how many notes would be lost. If there are any, the question
    // is shown and this method ends; the real run then waits for ActionOkay(). Otherwise it
    // follows at once.
    const kw_int32 erased = tracker.moduleEditor->noteTransposeSong(parameters, true);
    if (erased > 0) {
        char text[64];
        std::snprintf(text, sizeof(text), "%i notes will be erased, continue?", erased);
        showMessageBox(BoxTransposeSong, text);
        return;
    }
    tracker.moduleEditor->noteTransposeSong(parameters, false);
}

void SectionTranspose::apply(kw_int32 buttonId)
{
    // Must come first, since each scope below, and a later confirmation too, works from the stored
    // parameters.
    fillParameters();
    PatternEditorControl* grid = tracker.patternEditorControl;
    switch (buttonId) {
    case ButtonApplyTrack:
        if (grid != nullptr)
            grid->noteTransposeTrack(parameters);
        break;
    case ButtonApplyPattern:
        if (grid != nullptr)
            grid->noteTransposePattern(parameters);
        break;
    case ButtonApplyBlock:
        if (grid != nullptr)
            grid->noteTransposeSelection(parameters);
        break;
    default: handleTransposeSong(); break;
    }
    // Also runs when the song question has only just been opened; ActionOkay() therefore repaints
    // again after its own run.
    tracker.screen->paint(true, false);
}

kw_int32 SectionTranspose::handleEvent(KwObject* sender, KwEvent* event)
{
    if ((event->getID() != evCommand && event->getID() != evCommandRepeat) || sender == nullptr ||
        sender == tracker.screen)
        return 0;
    const kw_int32 id = static_cast<KwControl*>(sender)->getID();
    // Only meaningful for the plus and minus pairs, where plus has the even ID.
    const bool up = (id & 1) == 0;

    switch (id) {
    case ButtonInstrumentPlus:
    case ButtonInstrumentMinus:
        setChoice(RadioInstruments, ChoiceSingle);
        stepValue(SteppedSingle, up, highestInstrument, singleInstrument, instrumentRangeStart, instrumentRangeEnd);
        break;
    case ButtonInstrumentFromPlus:
    case ButtonInstrumentFromMinus:
    case ButtonInstrumentToPlus:
    case ButtonInstrumentToMinus:
        setChoice(RadioInstruments, ChoiceRange);
        // Relies on both "From" IDs being lower than the "To" IDs.
        stepValue(id <= ButtonInstrumentFromMinus ? SteppedRangeStart : SteppedRangeEnd, up, highestInstrument,
                  singleInstrument, instrumentRangeStart, instrumentRangeEnd);
        break;
    case ButtonNotePlus:
    case ButtonNoteMinus:
        setChoice(RadioNotes, ChoiceSingle);
        stepValue(SteppedSingle, up, highestNote, singleNote, noteRangeStart, noteRangeEnd);
        break;
    case ButtonNoteFromPlus:
    case ButtonNoteFromMinus:
    case ButtonNoteToPlus:
    case ButtonNoteToMinus:
        setChoice(RadioNotes, ChoiceRange);
        stepValue(id <= ButtonNoteFromMinus ? SteppedRangeStart : SteppedRangeEnd, up, highestNote, singleNote,
                  noteRangeStart, noteRangeEnd);
        break;
    case ButtonAmountPlus:
        // Zero would transpose nothing, so it is skipped: from -1 the next step up is 1. At 48 the
        // first test fails and the amount is not incremented.
        if (amount < largestAmount && ++amount == 0)
            amount = 1;
        break;
    case ButtonAmountMinus:
        if (amount > -largestAmount && --amount == 0)
            amount = -1;
        break;
    // The shortcuts only set the amount, 12 notes being an octave; transposing waits for an apply
    // button.
    case ButtonNoteUp: amount = 1; break;
    case ButtonNoteDown: amount = -1; break;
    case ButtonOctaveUp: amount = 12; break;
    case ButtonOctaveDown: amount = -12; break;
    case ButtonApplyTrack:
    case ButtonApplyPattern:
    case ButtonApplySong:
    // Returns without update(), because applying changes none of the values shown in the panel.
    case ButtonApplyBlock: apply(id); return 0;
    case ButtonExit:
        // A held button's repeats are ignored, so only a full press closes the panel.
        if (event->getID() == evCommand)
            show(false);
        return 0;
    default: return 0;
    }
    update(true);
    return 0;
}
