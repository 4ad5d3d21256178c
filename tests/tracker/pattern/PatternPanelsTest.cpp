// The transpose and advanced-edit panels in the running application: shown
// from the main menu's buttons, their buttons clicked (and held), their
// texts, limits and messages, and what they do to the song.

#include "controls/KwButton.h"
#include "controls/KwCheckBox.h"
#include "controls/KwRadioGroup.h"
#include "controls/KwStaticText.h"
#include "dialogs/KwDialogBase.h"
#include "document/ModuleEditor.h"
#include "module/Effects.h"
#include "module/XModule.h"
#include "pattern/PatternEditorControl.h"
#include "pattern/SectionAdvancedEdit.h"
#include "pattern/SectionTranspose.h"
#include "pattern/ToolInvokeHelper.h"
#include "shell/TrackerControlIDs.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zt_test;

namespace {

// Drives the transpose and advanced-edit panels through simulated clicks on a whole tracker and
// checks three things after each one: the panel's texts, the section object's values and the raw
// bytes of the pattern cells. Each test builds its own PanelRig, which starts from a cleared
// pattern, writes notes or commands straight into the cells, opens a panel from the main menu and
// presses its buttons. A message box that a button opens stays modal, so a test reads its text and
// then answers it before it goes on to the next button.
typedef SectionTranspose T;
typedef SectionAdvancedEdit A;

// Adds to the tracker rig what the panel tests share: texts as std::string, access to the open
// message box, and direct access to pattern cells.
struct PanelRig : TrackerRig
{
    PanelRig()
    {
        // The editor belongs to the tracker and is only borrowed here. Clearing the pattern gives
        // the tests known cells, so counts such as "3 commands" come only from what a test wrote.
        editor = tracker->getPatternEditor();
        editor->clearPattern();
    }

    // Hides the base class's text(), which returns the control, and gives its characters as
    // std::string so that comparisons with literals compare contents and not pointers.
    std::string text(kw_int32 container, kw_int32 id) { return TrackerRig::text(container, id)->getText().getStrBuffer(); }
    // Reads only the control with ID 1 of the open modal container, which is enough for a one-line
    // message or a caption. With no box open the result is empty, so a test that expects a message
    // fails on the comparison and does not crash.
    std::string modalText() const
    {
        KwControl* m = screen.getModalControl();
        if (m == nullptr || !m->isContainer())
            return "";
        KwControl* line = static_cast<KwContainer*>(m)->getControlByID(1);
        return line != nullptr ? static_cast<KwStaticText*>(line)->getText().getStrBuffer() : "";
    }
    // A message box's text, its lines joined again.
    std::string boxText() const
    {
        KwControl* m = screen.getModalControl();
        if (m == nullptr || !m->isContainer())
            return "";
        std::string text;
        // Line controls are numbered from 1 without gaps, and the first missing ID ends the loop.
        // The lines are joined with nothing between them.
        for (kw_int32 id = 1; KwControl* line = static_cast<KwContainer*>(m)->getControlByID(id); id++)
            text += static_cast<KwStaticText*>(line)->getText().getStrBuffer();
        return text;
    }
    // Presses a button of the open box by its ID. The assertion inside returns from this helper
    // only, so a calling test runs on after a failure here.
    void answer(kw_int32 button)
    {
        KwControl* m = screen.getModalControl();
        ASSERT_NE(m, nullptr);
        click(static_cast<KwContainer*>(m)->getControlByID(button));
    }
    // Points at the first byte of a cell inside the module's own data. The tests use byte 0 as the
    // note, 1 as the instrument, 4 as the effect and 5 as its operand. Writing through the pointer
    // goes past the editor, so it leaves no undo step and does not mark the song as changed.
    kw_uint8* cell(int pattern, int channel, int row)
    {
        TXMPattern& p = tracker->moduleEditor->getModule()->phead[pattern];
        // Cells are stored row by row: with 8 channels, row 2 channel 1 is cell 2 * 8 + 1 = 17,
        // times the cell size in bytes.
        return p.patdata + p.getCellSize() * (static_cast<size_t>(row) * p.channum + channel);
    }
    // Separate full clicks, one step each, so the number of steps is exact; hold() is used where
    // only the limit matters.
    void clickTimes(kw_int32 container, kw_int32 id, int n)
    {
        for (int i = 0; i < n; i++)
            click(container, id);
    }
    KwRadioGroup* radio(kw_int32 container, kw_int32 id) { return static_cast<KwRadioGroup*>(control(container, id)); }

    PatternEditor* editor;
};

// --- Transpose ---------------------------------------------------------------------

TEST(TransposePanel, TheMainMenuButtonShowsItAboveTheInputPanel)
{
    PanelRig rig;
    EXPECT_FALSE(rig.shown(T::ContainerTranspose));
    rig.click(ContainerMainOptions, ButtonTranspose);
    ASSERT_TRUE(rig.shown(T::ContainerTranspose));
    // The panel takes the full width and the bottom 118 pixels of a 320 by 240 screen, from y =
    // 122 down.
    EXPECT_EQ(TrackerRig::rectOf(rig.control(T::ContainerTranspose)), KwRect(0, 240 - 118, 320, 240));
    EXPECT_FALSE(rig.shown(ContainerMainOptions));
    // Instruments are kept from 0 and shown from 1, so the starting index 0 reads "01".
    EXPECT_EQ(rig.text(T::ContainerTranspose, T::TextInstrument), "01");
    EXPECT_EQ(rig.text(T::ContainerTranspose, T::TextInstrumentFrom), "From:01");
    EXPECT_EQ(rig.text(T::ContainerTranspose, T::TextInstrumentTo), "To:  01");
    // Notes are kept as octave * 12 + semitone, so C-4 is 4 * 12 + 0 = 48.
    EXPECT_EQ(rig.text(T::ContainerTranspose, T::TextNote), "C-4");
    EXPECT_EQ(rig.text(T::ContainerTranspose, T::TextNoteFrom), "From:C-4");
    EXPECT_EQ(rig.text(T::ContainerTranspose, T::TextNoteTo), "To  :C-4");
    EXPECT_EQ(rig.text(T::ContainerTranspose, T::TextAmount), "1");
    EXPECT_EQ(rig.radio(T::ContainerTranspose, T::RadioInstruments)->getChoice(), T::ChoiceAll);
    rig.click(T::ContainerTranspose, T::ButtonExit);
    EXPECT_FALSE(rig.shown(T::ContainerTranspose));
    EXPECT_TRUE(rig.shown(ContainerMainOptions));
}

TEST(TransposePanel, TheValuesStopAtTheirLimits)
{
    PanelRig rig;
    rig.click(ContainerMainOptions, ButtonTranspose);
    SectionTranspose& t = *rig.tracker->sectionTranspose;
    // More clicks than there are values, so the last ones must be stopped by the limit: 254, shown
    // in hexadecimal and counted from 1 as "FF".
    rig.clickTimes(T::ContainerTranspose, T::ButtonInstrumentPlus, 260);
    EXPECT_EQ(t.getSingleInstrument(), 254);
    EXPECT_EQ(rig.text(T::ContainerTranspose, T::TextInstrument), "FF");
    // Changing the single instrument also moves the radio choice from "All" to the single one.
    EXPECT_EQ(rig.radio(T::ContainerTranspose, T::RadioInstruments)->getChoice(), T::ChoiceSingle);
    // From 48, 80 steps would reach 128; the value stops at 119, which is 9 * 12 + 11 or B-9. The
    // 130 steps down then run past 0 in the same way.
    rig.clickTimes(T::ContainerTranspose, T::ButtonNotePlus, 80);
    EXPECT_EQ(t.getSingleNote(), 119);
    EXPECT_EQ(rig.text(T::ContainerTranspose, T::TextNote), "B-9");
    rig.clickTimes(T::ContainerTranspose, T::ButtonNoteMinus, 130);
    EXPECT_EQ(t.getSingleNote(), 0);
    EXPECT_EQ(rig.text(T::ContainerTranspose, T::TextNote), "C-0");
}

TEST(TransposePanel, ARangeStaysInOrder)
{
    PanelRig rig;
    rig.click(ContainerMainOptions, ButtonTranspose);
    SectionTranspose& t = *rig.tracker->sectionTranspose;
    // The end goes up first because the start can't pass it: both begin at 0, and the start's own
    // clicks would otherwise be held there.
    rig.clickTimes(T::ContainerTranspose, T::ButtonInstrumentToPlus, 4);
    rig.clickTimes(T::ContainerTranspose, T::ButtonInstrumentFromPlus, 4);
    ASSERT_EQ(t.getInstrumentRangeStart(), 4);
    ASSERT_EQ(t.getInstrumentRangeEnd(), 4);
    EXPECT_EQ(rig.radio(T::ContainerTranspose, T::RadioInstruments)->getChoice(), T::ChoiceRange);
    // 05 to 05: raising the start, or lowering the end, keeps 05 to 05.
    rig.click(T::ContainerTranspose, T::ButtonInstrumentFromPlus);
    EXPECT_EQ(rig.text(T::ContainerTranspose, T::TextInstrumentFrom), "From:05");
    EXPECT_EQ(rig.text(T::ContainerTranspose, T::TextInstrumentTo), "To:  05");
    rig.click(T::ContainerTranspose, T::ButtonInstrumentToMinus);
    EXPECT_EQ(t.getInstrumentRangeStart(), 4);
    EXPECT_EQ(t.getInstrumentRangeEnd(), 4);
    // The notes' range follows the same rules.
    rig.click(T::ContainerTranspose, T::ButtonNoteToMinus);
    EXPECT_EQ(t.getNoteRangeEnd(), 48);
    // The end goes to 49, the first click on the start follows it to 49, and the second is stopped
    // there.
    rig.click(T::ContainerTranspose, T::ButtonNoteToPlus);
    rig.click(T::ContainerTranspose, T::ButtonNoteFromPlus);
    rig.click(T::ContainerTranspose, T::ButtonNoteFromPlus);
    EXPECT_EQ(t.getNoteRangeStart(), 49);
    EXPECT_EQ(t.getNoteRangeEnd(), 49);
    EXPECT_EQ(rig.text(T::ContainerTranspose, T::TextNoteTo), "To  :C#4");
}

TEST(TransposePanel, TheAmountSkipsZeroAndStops)
{
    PanelRig rig;
    rig.click(ContainerMainOptions, ButtonTranspose);
    SectionTranspose& t = *rig.tracker->sectionTranspose;
    // The note and octave buttons set the amount outright and do not add to it: this one replaces
    // the starting 1 by -1.
    rig.click(T::ContainerTranspose, T::ButtonNoteDown);
    EXPECT_EQ(t.getAmount(), -1);
    std::vector<int> seen;
    for (int i = 0; i < 2; i++) {
        rig.click(T::ContainerTranspose, T::ButtonAmountPlus);
        seen.push_back(t.getAmount());
    }
    // From -1 one step up gives 1, not 0, since a transpose by 0 would do nothing.
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    // Held, the button repeats.
    rig.hold(rig.control(T::ContainerTranspose, T::ButtonAmountPlus), 200);
    EXPECT_EQ(t.getAmount(), 48);
    // Sets -12 whatever the amount was; adding to the 48 before it would have given 36.
    rig.click(T::ContainerTranspose, T::ButtonOctaveDown);
    EXPECT_EQ(t.getAmount(), -12);
    EXPECT_EQ(rig.text(T::ContainerTranspose, T::TextAmount), "-12");
    rig.hold(rig.control(T::ContainerTranspose, T::ButtonAmountMinus), 200);
    EXPECT_EQ(t.getAmount(), -48);
    // Sets 12, and one step down gives 11.
    rig.click(T::ContainerTranspose, T::ButtonOctaveUp);
    rig.click(T::ContainerTranspose, T::ButtonAmountMinus);
    EXPECT_EQ(t.getAmount(), 11);
    rig.click(T::ContainerTranspose, T::ButtonNoteUp);
    // The skip over zero works downwards too: 1 goes straight to -1.
    rig.click(T::ContainerTranspose, T::ButtonAmountMinus);
    EXPECT_EQ(t.getAmount(), -1);
}

// Runs the same four notes through each apply button and checks both which cells moved and which
// stayed.
TEST(TransposePanel, TheFourScopes)
{
    // Notes in channels 0 and 1 of patterns 0 and 1 (orders 0 and 1); the
    // cursor in channel 0, a block over row 1 of channel 0.
    struct Case
    {
        kw_int32 button;
        std::vector<int> moved; // indices into the cells below
    };
    const struct
    {
        int pattern, channel, row;
    } cells[] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    const Case cases[] = {{T::ButtonApplyTrack, {0, 1}},
                          {T::ButtonApplyPattern, {0, 1, 2}},
                          {T::ButtonApplyBlock, {1}},
                          {T::ButtonApplySong, {0, 1, 2, 3}}};
    for (const Case& c : cases) {
        // A fresh rig for each button, because a transpose changes the cells the next case would
        // start from.
        PanelRig rig;
        ModuleEditor* doc = rig.tracker->moduleEditor;
        // Adds a second order position and raises its pattern number, so that the song plays
        // pattern 0 and then pattern 1. The assertion on ord[1] further down makes sure the setup
        // did this before any result depends on it.
        doc->insertNewOrderPosition(0);
        doc->increaseOrderPosition(1);
        rig.tracker->updateOrderlist(false);
        XModule* module = doc->getModule();
        if (module->phead[1].patdata == nullptr)
            module->phead[1] = module->phead[0];
        if (module->header.patnum < 2)
            module->header.patnum = 2;
        ASSERT_EQ(module->header.ord[1], 1);
        for (const auto& at : cells) {
            // A cell's note counts from 1, with 0 for an empty cell, so 49 is C-4, the panel's 48.
            rig.cell(at.pattern, at.channel, at.row)[0] = 49;
            rig.cell(at.pattern, at.channel, at.row)[1] = 0; // no instrument: "All" takes it too
        }
        // A Position is channel, row and the column within the channel. The cursor picks the track
        // and pattern for two of the buttons; the block runs over columns 0 to 7 of row 1.
        rig.editor->setCursor(PatternEditorTools::Position{0, 0, 0});
        rig.editor->setSelectionStart(PatternEditorTools::Position{0, 1, 0});
        rig.editor->setSelectionEnd(PatternEditorTools::Position{0, 1, 7});
        rig.click(ContainerMainOptions, ButtonTranspose);
        rig.click(T::ContainerTranspose, T::ButtonOctaveUp);
        rig.click(T::ContainerTranspose, c.button);
        // 49 + 12 = 61 is still a valid note, so no button has a reason to ask.
        EXPECT_EQ(rig.screen.getModalControl(), nullptr) << c.button << ": nothing to erase, no question";
        for (size_t i = 0; i < 4; i++) {
            const bool moved = std::find(c.moved.begin(), c.moved.end(), static_cast<int>(i)) != c.moved.end();
            // A moved cell holds 49 + 12 = 61. The others must still hold 49, which catches a
            // button that reaches too far.
            EXPECT_EQ(rig.cell(cells[i].pattern, cells[i].channel, cells[i].row)[0], moved ? 61 : 49)
                << c.button << " cell " << i;
        }
    }
}

// A song transpose that would push notes out of range counts them and asks first; only the okay
// button carries it out.
TEST(TransposePanel, TheSongAsksBeforeItErases)
{
    PanelRig rig;
    // Raised by 12 this note becomes 102, too high to keep, while 49 becomes 61 and fits. Hence
    // exactly one note in the question.
    rig.cell(0, 0, 0)[0] = 90;
    rig.cell(0, 0, 1)[0] = 49;
    rig.click(ContainerMainOptions, ButtonTranspose);
    rig.click(T::ContainerTranspose, T::ButtonOctaveUp);
    rig.click(T::ContainerTranspose, T::ButtonApplySong);
    EXPECT_EQ(rig.modalText(), "1 notes will be erased, continue?");
    EXPECT_EQ(rig.screen.getModalControl()->getID(), T::BoxTransposeSong);
    // The cells are still untouched while the question is open.
    EXPECT_EQ(rig.cell(0, 0, 0)[0], 90);
    // No (also Escape) leaves the song.
    rig.answer(KwDialogBase::ButtonCancel);
    EXPECT_EQ(rig.cell(0, 0, 1)[0], 49);
    rig.click(T::ContainerTranspose, T::ButtonApplySong);
    // No modifier may be held, so that the box gets a plain Escape.
    setKeyModifier(ModNone);
    rig.input.key(VK_ESCAPE, 0x01, 0);
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);
    EXPECT_EQ(rig.cell(0, 0, 1)[0], 49);
    // Yes transposes and erases, without an undo step.
    const bool couldUndo = rig.editor->canUndo();
    rig.click(T::ContainerTranspose, T::ButtonApplySong);
    rig.answer(KwDialogBase::ButtonOkay);
    EXPECT_EQ(rig.cell(0, 0, 0)[0], 0);
    EXPECT_EQ(rig.cell(0, 0, 1)[0], 61);
    EXPECT_EQ(rig.editor->canUndo(), couldUndo);
    EXPECT_TRUE(rig.tracker->moduleEditor->hasChanged());
}

// A pattern whose notes the transpose only erases has changed all the same:
// the song asks to be saved, and the pattern's older steps, taken of the
// cells before, go.
TEST(TransposePanel, ASongWhoseNotesAreOnlyErasedHasChanged)
{
    PanelRig rig;
    rig.cell(0, 0, 0)[0] = 90;
    // Writing the cell directly has not marked the song, so the mark found later comes from the
    // transpose.
    ASSERT_FALSE(rig.tracker->moduleEditor->hasChanged());
    rig.click(ContainerMainOptions, ButtonTranspose);
    rig.click(T::ContainerTranspose, T::ButtonOctaveUp);
    rig.click(T::ContainerTranspose, T::ButtonApplySong);
    ASSERT_EQ(rig.modalText(), "1 notes will be erased, continue?");
    rig.answer(KwDialogBase::ButtonOkay);
    EXPECT_EQ(rig.cell(0, 0, 0)[0], 0);
    EXPECT_TRUE(rig.tracker->moduleEditor->hasChanged());

    // A note typed, then erased by the transpose: Undo has nothing left to
    // put back over the erased cells.
    rig.editor->setCursor(PatternEditorTools::Position{1, 0, 0});
    // Typed through the editor, unlike the direct writes above, because this note needs an undo
    // step.
    ASSERT_TRUE(rig.editor->writeNote(90, true));
    ASSERT_TRUE(rig.editor->canUndo());
    // The panel is still open with its amount of 12. The note of the first round is already gone,
    // so only the typed one is counted.
    rig.click(T::ContainerTranspose, T::ButtonApplySong);
    ASSERT_EQ(rig.modalText(), "1 notes will be erased, continue?");
    rig.answer(KwDialogBase::ButtonOkay);
    EXPECT_EQ(rig.cell(0, 1, 0)[0], 0);
    EXPECT_FALSE(rig.editor->canUndo());
}

// Selecting an instrument in the tracker sets the panel's single instrument and its range, even
// while the panel is hidden; the texts are written when it is shown.
TEST(TransposePanel, TheSelectedInstrumentBecomesThePanelsOne)
{
    PanelRig rig;
    SectionTranspose& t = *rig.tracker->sectionTranspose;
    // The tracker counts instruments from 1 and the panel from 0, so 6 becomes 5 here and is shown
    // as "06" again.
    rig.tracker->selectInstrument(6);
    EXPECT_EQ(t.getSingleInstrument(), 5);
    EXPECT_EQ(t.getInstrumentRangeStart(), 5);
    EXPECT_EQ(rig.text(T::ContainerTranspose, T::TextInstrument), "xx") << "hidden: not written yet";
    rig.click(ContainerMainOptions, ButtonTranspose);
    EXPECT_EQ(rig.text(T::ContainerTranspose, T::TextInstrument), "06");
    EXPECT_EQ(rig.text(T::ContainerTranspose, T::TextInstrumentTo), "To:  06");
}

// --- Advanced edit -----------------------------------------------------------------

TEST(AdvancedEditPanel, MessagesOfTheTools)
{
    PanelRig rig;
    rig.click(ContainerMainOptions, ButtonAdvancedEdit);
    ASSERT_TRUE(rig.shown(A::ContainerAdvancedEdit));
    EXPECT_EQ(rig.text(A::ContainerAdvancedEdit, A::TextSplitChannels), "Use subsequent 01 channels");

    // Nothing is selected, so there are no two values to interpolate between.
    rig.click(A::ContainerAdvancedEdit, A::ButtonInterpolate);
    EXPECT_EQ(rig.modalText(), "Please select at least 2 values.");
    EXPECT_EQ(rig.screen.getModalControl()->getID(), A::BoxMessage);
    rig.answer(KwDialogBase::ButtonOkay);

    // Split with "Block only" and a block over two channels.
    rig.click(A::ContainerAdvancedEdit, A::CheckBoxBlockOnly);
    EXPECT_TRUE(static_cast<KwCheckBox*>(rig.control(A::ContainerAdvancedEdit, A::CheckBoxBlockOnly))->isChecked());
    rig.editor->setSelectionStart(PatternEditorTools::Position{0, 0, 0});
    // The block covers channels 0 and 1, rows 0 to 3. Split works on one track, so two channels
    // are enough for it to refuse.
    rig.editor->setSelectionEnd(PatternEditorTools::Position{1, 3, 7});
    rig.click(A::ContainerAdvancedEdit, A::ButtonSplit);
    // This message is wrapped over several line controls, so it takes boxText() and not
    // modalText(), which would give just the first line.
    EXPECT_EQ(rig.boxText(), "Please select only within one track.");
    rig.answer(KwDialogBase::ButtonOkay);
    // Without a block nothing happens and nothing is said.
    rig.editor->resetSelection();
    rig.click(A::ContainerAdvancedEdit, A::ButtonSplit);
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);

    // The rig cleared the pattern, so there are no panning commands to convert or remove.
    rig.click(A::ContainerAdvancedEdit, A::ButtonConvert);
    EXPECT_EQ(rig.modalText(), "Nothing to do");
    rig.answer(KwDialogBase::ButtonOkay);
    rig.click(A::ContainerAdvancedEdit, A::ButtonRemove);
    EXPECT_EQ(rig.modalText(), "Nothing to do");
    rig.answer(KwDialogBase::ButtonOkay);
}

TEST(AdvancedEditPanel, PanningCommandsOfTheSong)
{
    PanelRig rig;
    // E8x is the extended effect 0x38 in XM notation; 8xx the panning effect.
    for (int row = 0; row < 3; row++) {
        // Three coarse panning commands in channel 2 with operands 1 to 3.
        rig.cell(0, 2, row)[4] = Effects::CoarsePanning;
        rig.cell(0, 2, row)[5] = static_cast<kw_uint8>(row + 1);
    }
    rig.click(ContainerMainOptions, ButtonAdvancedEdit);
    rig.click(A::ContainerAdvancedEdit, A::ButtonConvert);
    EXPECT_EQ(rig.modalText(), "3 commands have been converted");
    rig.answer(KwDialogBase::ButtonOkay);
    EXPECT_EQ(rig.cell(0, 2, 1)[4], Effects::SetPanning);
    // The one-digit operand becomes the high digit of the full one: 2 in row 1 gives 2 * 16 = 32.
    EXPECT_EQ(rig.cell(0, 2, 1)[5], 32);
    // Remove 8xx: the second choice.
    rig.radio(A::ContainerAdvancedEdit, A::RadioRemove)->setChoice(1);
    rig.click(A::ContainerAdvancedEdit, A::ButtonRemove);
    EXPECT_EQ(rig.modalText(), "3 commands have been erased");
    rig.answer(KwDialogBase::ButtonOkay);
    EXPECT_EQ(rig.cell(0, 2, 1)[4], 0);
}

TEST(AdvancedEditPanel, SplitChannelsFollowTheChannelCount)
{
    PanelRig rig;
    rig.click(ContainerMainOptions, ButtonAdvancedEdit);
    SectionAdvancedEdit& a = *rig.tracker->sectionAdvancedEdit;
    // Eight channels: "+" stops at 7 (held, it repeats).
    rig.hold(rig.control(A::ContainerAdvancedEdit, A::ButtonSplitChannelsPlus), 100);
    EXPECT_EQ(a.getSplitChannels(), 7);
    EXPECT_EQ(rig.text(A::ContainerAdvancedEdit, A::TextSplitChannels), "Use subsequent 07 channels");
    rig.hold(rig.control(A::ContainerAdvancedEdit, A::ButtonSplitChannelsMinus), 100);
    EXPECT_EQ(a.getSplitChannels(), 1);
    // One channel: count - 1 is 0, raised to 1.
    rig.tracker->moduleEditor->getModule()->header.channum = 1;
    rig.click(A::ContainerAdvancedEdit, A::ButtonSplitChannelsPlus);
    EXPECT_EQ(a.getSplitChannels(), 1);
}

// Checks that a split over several channels keeps the notes but spreads them out of the source
// track.
TEST(AdvancedEditPanel, SplitSpreadsTheTrack)
{
    PanelRig rig;
    for (int row = 0; row < 4; row++)
        rig.cell(0, 0, row)[0] = static_cast<kw_uint8>(49 + row);
    rig.editor->setCursor(PatternEditorTools::Position{0, 0, 0});
    rig.click(ContainerMainOptions, ButtonAdvancedEdit);
    // From 1 to 2 subsequent channels, which with the track itself makes three.
    rig.click(A::ContainerAdvancedEdit, A::ButtonSplitChannelsPlus);
    rig.click(A::ContainerAdvancedEdit, A::ButtonSplit);
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);
    // Over three channels: each row's note lands in the next one round.
    EXPECT_EQ(rig.cell(0, 0, 0)[0], 49);
    // Empty cells hold 0, so a sum of 50 means that row 1's note is in one of the three channels
    // and the other two are empty. The next check rules out the track it came from.
    EXPECT_EQ(rig.cell(0, 1, 1)[0] + rig.cell(0, 2, 1)[0] + rig.cell(0, 0, 1)[0], 50);
    EXPECT_NE(rig.cell(0, 0, 1)[0], 50) << "the second note moved out of the track";
}

// Each scale button must pick its own tool type and open a box with the matching caption.
TEST(AdvancedEditPanel, TheVolumeButtonsOpenTheTools)
{
    PanelRig rig;
    rig.click(ContainerMainOptions, ButtonAdvancedEdit);
    const struct
    {
        kw_int32 button;
        ToolInvokeHelper::ToolTypes type;
        const char* caption;
    } buttons[] = {{A::ButtonScaleTrack, ToolInvokeHelper::ToolTypeTrackVolumeScale, "Volume scale track\xef"},
                   {A::ButtonScalePattern, ToolInvokeHelper::ToolTypePatternVolumeScale, "Volume scale pattern\xef"},
                   {A::ButtonScaleBlock, ToolInvokeHelper::ToolTypeSelectionVolumeScale, "Volume scale block\xef"}};
    for (const auto& b : buttons) {
        rig.click(A::ContainerAdvancedEdit, b.button);
        EXPECT_EQ(rig.tracker->toolInvokeHelper->getToolType(), b.type);
        EXPECT_EQ(rig.modalText(), b.caption);
        // Cancel closes the box without scaling, so the next button can be clicked.
        rig.answer(KwDialogBase::ButtonCancel);
    }
    rig.click(A::ContainerAdvancedEdit, A::ButtonRemapInstruments);
    // Only that a box opens is checked; it is still open when the rig is destroyed.
    EXPECT_NE(rig.screen.getModalControl(), nullptr) << "the remap box";
}

} // namespace
