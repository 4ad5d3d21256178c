// The grid's note-transpose warning and the tool helper's dialogs in the
// running application: the warning's count and answers, the volume-scale
// dialogs with their remembered values, and the quick instrument chooser
// opened from a keypad key.

#include "controls/KwListBox.h"
#include "controls/KwStaticText.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "document/ModuleEditor.h"
#include "instrument/DialogQuickChooseInstrument.h"
#include "module/Effects.h"
#include "module/XModule.h"
#include "pattern/PatternEditorControl.h"
#include "pattern/SectionAdvancedEdit.h"
#include "pattern/ToolInvokeHelper.h"
#include "shell/dialogs/DialogWithValues.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace zt_test;

namespace {

// Builds on the full tracker rig and adds a cleared pattern, lookups in the open modal box by
// control ID, and raw access to pattern bytes. A test acts through clicks and keys as a user
// would, then compares the cells or the dialog's texts.
struct AppRig : TrackerRig
{
    AppRig()
    {
        grid = tracker->patternEditorControl;
        editor = tracker->getPatternEditor();
        // An empty pattern makes the counts exact: a test that writes one note on the edge of the
        // range can expect just one erasure.
        editor->clearPattern();
    }

    // Looks the modal control up anew on every call, since a click or a key may have closed it.
    // The cast needs the isContainer check; with no box open the result is null.
    KwContainer* modal() const
    {
        KwControl* m = screen.getModalControl();
        return m != nullptr && m->isContainer() ? static_cast<KwContainer*>(m) : nullptr;
    }
    // Control 1 holds the caption in the warning box and in the tool dialogs alike. Without a box
    // the text is empty, so a comparison with a caption fails instead of following a null pointer.
    std::string modalText() const
    {
        KwContainer* box = modal();
        if (box == nullptr || box->getControlByID(1) == nullptr)
            return "";
        return static_cast<KwStaticText*>(box->getControlByID(1))->getText().getStrBuffer();
    }
    // The assertions leave this helper only; the calling test runs on after a failure. Take no
    // pointer into the box across a call, because the click may close it.
    void clickInModal(kw_int32 id)
    {
        KwContainer* box = modal();
        ASSERT_NE(box, nullptr);
        KwControl* c = box->getControlByID(id);
        ASSERT_NE(c, nullptr) << id;
        click(c);
    }
    // Cells lie row after row, so with 8 channels cell(1, 2) would be cell 17. Within a cell byte
    // 0 is the note, 1 the instrument, 2 and 3 the first effect and its operand. The indices are
    // not checked.
    kw_uint8* cell(int channel, int row)
    {
        TXMPattern* p = editor->getPattern();
        return p->patdata + p->getCellSize() * (static_cast<size_t>(row) * p->channum + channel);
    }
    // Returns a copy, so a snapshot taken before an action stays as it was while the pattern
    // changes.
    std::vector<kw_uint8> bytes() const
    {
        TXMPattern* p = editor->getPattern();
        return std::vector<kw_uint8>(p->patdata, p->patdata + p->getDataSize());
    }
    // A key stroke under held modifiers, as the platform raises it.
    void key(kw_uint16 vk, kw_uint16 scan, kw_uint16 character, kw_uint32 modifiers = 0)
    {
        // The modifiers are held for this one stroke. If they stayed down, the next plain key of
        // the test would act as a shortcut.
        setKeyModifier(static_cast<KeyModifiers>(modifiers));
        input.key(vk, scan, character);
        clearKeyModifier(static_cast<KeyModifiers>(modifiers));
    }

    PatternEditorControl* grid;
    PatternEditor* editor;
};

// Moves a note up by one: 49 becomes 50, while 96 has no place left above it and is erased.
const PatternEditorTools::TransposeParameters allUp = {96, 0, 255, 1, 96, 1};

// --- The note-transpose warning --------------------------------------------------

TEST(TransposeWarning, OneNoteOutOfRangeAsksInThePlural)
{
    AppRig rig;
    rig.cell(0, 0)[0] = 96; // B-7: one above leaves the range
    rig.cell(0, 1)[0] = 49;
    const std::vector<kw_uint8> before = rig.bytes();
    // Compared with the later state instead of with false, as setting up the pattern may itself
    // have left something to undo.
    const bool couldUndo = rig.editor->canUndo();

    // The result counts changed notes, so 0 here means that nothing has been done yet, not that
    // nothing will be.
    EXPECT_EQ(rig.grid->noteTransposePattern(allUp), 0) << "it waits for the answer";
    ASSERT_NE(rig.modal(), nullptr);
    EXPECT_EQ(rig.modal()->getID(), PatternEditorControl::WarningBoxId);
    EXPECT_EQ(rig.modalText(), "1 notes will be erased, continue?");
    EXPECT_EQ(rig.bytes(), before) << "nothing moves before the answer";

    rig.clickInModal(KwDialogBase::ButtonCancel);
    EXPECT_EQ(rig.modal(), nullptr);
    EXPECT_EQ(rig.bytes(), before) << "No leaves the pattern";
    EXPECT_EQ(rig.editor->canUndo(), couldUndo) << "and its undo history";

    // The refusal is not remembered: the same call asks again, and this time the okay button lets
    // the waiting transpose run.
    rig.grid->noteTransposePattern(allUp);
    rig.clickInModal(KwDialogBase::ButtonOkay);
    EXPECT_EQ(rig.cell(0, 0)[0], 0) << "Yes erases the note that left the range";
    EXPECT_EQ(rig.cell(0, 1)[0], 50);
    EXPECT_TRUE(rig.editor->canUndo());
}

// 49 and 60 both stay within the range when raised by one, so no box appears and the call itself
// returns the 2 changed notes.
TEST(TransposeWarning, WithNothingToEraseItRunsAtOnce)
{
    AppRig rig;
    rig.cell(1, 0)[0] = 49;
    rig.cell(1, 2)[0] = 60;
    // The track operation takes its channel from the cursor, here channel 1.
    rig.editor->setCursor(PatternEditorTools::Position{1, 0, 0});
    EXPECT_EQ(rig.grid->noteTransposeTrack(allUp), 2);
    EXPECT_EQ(rig.modal(), nullptr);
    EXPECT_EQ(rig.cell(1, 0)[0], 50);
    EXPECT_EQ(rig.cell(1, 2)[0], 61);
}

TEST(TransposeWarning, EscapeAnswersNo)
{
    AppRig rig;
    rig.cell(0, 0)[0] = 96;
    const std::vector<kw_uint8> before = rig.bytes();
    rig.grid->noteTransposePattern(allUp);
    ASSERT_NE(rig.modal(), nullptr);
    // The box is modal and gets the key, which must leave the pattern as the cancel button does.
    rig.key(VK_ESCAPE, 0x01, 27);
    EXPECT_EQ(rig.modal(), nullptr);
    EXPECT_EQ(rig.bytes(), before);
}

TEST(TransposeWarning, TheApplicationsKeysTransposeTheBlock)
{
    AppRig rig;
    rig.cell(2, 4)[0] = 49;
    rig.cell(2, 5)[0] = 52;
    rig.cell(3, 4)[0] = 40;
    rig.editor->setSelectionStart(PatternEditorTools::Position{2, 4, 0});
    // The block covers channel 2, rows 4 and 5. The note 40 in channel 3 lies beside it and shows
    // whether the key reaches too far.
    rig.editor->setSelectionEnd(PatternEditorTools::Position{2, 5, 7});
    // Alt+F2 up, Alt+F1 down: the block only.
    rig.key(VK_F1 + 1, 0x3C, 0, ModAlt);
    EXPECT_EQ(rig.cell(2, 4)[0], 50);
    EXPECT_EQ(rig.cell(2, 5)[0], 53);
    EXPECT_EQ(rig.cell(3, 4)[0], 40);
    rig.key(VK_F1, 0x3B, 0, ModAlt);
    // One step up and two down take the note from 49 over 50 and 49 to 48. Ending below the start
    // shows that the down key transposes by itself and does not just revert the up key.
    rig.key(VK_F1, 0x3B, 0, ModAlt);
    EXPECT_EQ(rig.cell(2, 4)[0], 48);
    // Shift+F7 and F8: the current instrument's notes of the track only.
    rig.cell(0, 0)[0] = 49;
    // The two notes differ in their instrument alone, so a change in one and not the other can
    // only come from the instrument filter. The rig starts with instrument 1 as the current one.
    rig.cell(0, 0)[1] = 1;
    rig.cell(0, 1)[0] = 49;
    rig.cell(0, 1)[1] = 2;
    rig.editor->setCursor(PatternEditorTools::Position{0, 0, 0});
    rig.key(VK_F1 + 7, 0x42, 0, ModShift);
    EXPECT_EQ(rig.cell(0, 0)[0], 50);
    EXPECT_EQ(rig.cell(0, 1)[0], 49);
}

// --- Volume scale ----------------------------------------------------------------

DialogWithValues* valueDialog(AppRig& rig)
{
    // The cast holds only while one of the volume-scale tools is open; the instrument chooser
    // comes from the same getDialog() with another type.
    return static_cast<DialogWithValues*>(rig.tracker->toolInvokeHelper->getDialog());
}

// A value field is a list box whose first item is the text being edited. The modal box must be
// open, as its pointer is used unchecked.
std::string listText(AppRig& rig, kw_int32 id)
{
    KwControl* c = rig.modal()->getControlByID(id);
    return static_cast<KwListBox*>(c)->getItem(0)->getStrBuffer();
}

TEST(VolumeScaleDialog, StartsAtOneAndRemembersWhatWasConfirmed)
{
    AppRig rig;
    ToolInvokeHelper* helper = rig.tracker->toolInvokeHelper;
    ASSERT_TRUE(helper->invokeTool(ToolInvokeHelper::ToolTypeTrackVolumeScale, -1));
    ASSERT_NE(rig.modal(), nullptr);
    EXPECT_EQ(rig.modal()->getID(), PatternEditorControl::WarningBoxId);
    EXPECT_EQ(rig.modalText(), "Volume scale track\xef");
    EXPECT_STREQ(static_cast<KwStaticText*>(rig.modal()->getControlByID(DialogWithValues::TextCaptionOne))
                     ->getText()
                     .getStrBuffer(),
                 "Enter start scale:");
    EXPECT_STREQ(static_cast<KwStaticText*>(rig.modal()->getControlByID(DialogWithValues::TextCaptionTwo))
                     ->getText()
                     .getStrBuffer(),
                 "Enter end scale:");
    EXPECT_EQ(listText(rig, DialogWithValues::ListValueOne), "1.00");
    EXPECT_EQ(listText(rig, DialogWithValues::ListValueTwo), "1.00");
    // A second tool does not stack on the open dialog.
    EXPECT_FALSE(helper->invokeTool(ToolInvokeHelper::ToolTypePatternVolumeScale, -1));

    // Typed with the key caps: "0.5" in the first field, Tab, "2" in the second.
    for (int i = 0; i < 4; i++)
        rig.clickInModal(KwDialogBase::KeypadLast);
    // Four clicks on the last cap have removed the four characters of "1.00". The offsets are
    // positions, not digits: 4 is the "5" cap and 1 the "2" cap, while "0" is at 9 and the point
    // at 12.
    rig.clickInModal(KwDialogBase::KeypadFirst + 9);
    rig.clickInModal(KwDialogBase::KeypadFirst + 12);
    rig.clickInModal(KwDialogBase::KeypadFirst + 4);
    // Moves the entry to the second field; without it the caps would go on editing the first.
    rig.key(VK_TAB, 0x0F, 0);
    for (int i = 0; i < 4; i++)
        rig.clickInModal(KwDialogBase::KeypadLast);
    rig.clickInModal(KwDialogBase::KeypadFirst + 1);
    rig.clickInModal(KwDialogBase::ButtonOkay);
    EXPECT_EQ(rig.modal(), nullptr);
    EXPECT_FLOAT_EQ(helper->getLastStartScale(), 0.5f);
    EXPECT_FLOAT_EQ(helper->getLastEndScale(), 2.0f);

    // The remembered pair belongs to the helper and not to one tool: values confirmed for the
    // track appear in the block's dialog, formatted with two decimals.
    ASSERT_TRUE(helper->invokeTool(ToolInvokeHelper::ToolTypeSelectionVolumeScale, -1));
    EXPECT_EQ(rig.modalText(), "Volume scale block\xef");
    EXPECT_EQ(listText(rig, DialogWithValues::ListValueOne), "0.50");
    EXPECT_EQ(listText(rig, DialogWithValues::ListValueTwo), "2.00");
    EXPECT_FLOAT_EQ(valueDialog(rig)->getValueOne(), 0.5f);
    rig.clickInModal(KwDialogBase::ButtonCancel);
    // Without the reset the pattern tool would open with 0.50 and 2.00 again.
    helper->resetLastValues();
    ASSERT_TRUE(helper->invokeTool(ToolInvokeHelper::ToolTypePatternVolumeScale, -1));
    EXPECT_EQ(rig.modalText(), "Volume scale pattern\xef");
    EXPECT_EQ(listText(rig, DialogWithValues::ListValueOne), "1.00");
    rig.clickInModal(KwDialogBase::ButtonCancel);
}

// Runs each tool through its dialog and the matching editor operation on a copy, then compares all
// pattern bytes. The scaling formula is thus not repeated here.
TEST(VolumeScaleDialog, OkScalesTheToolsCells)
{
    struct Case
    {
        ToolInvokeHelper::ToolTypes type;
        // A member pointer lets one loop body call the operation that belongs to the tool type.
        kw_int32 (PatternEditor::*operation)(float, float);
    };
    const Case cases[] = {{ToolInvokeHelper::ToolTypePatternVolumeScale, &PatternEditor::scaleVolumePattern},
                          {ToolInvokeHelper::ToolTypeTrackVolumeScale, &PatternEditor::scaleVolumeTrack},
                          {ToolInvokeHelper::ToolTypeSelectionVolumeScale, &PatternEditor::scaleVolumeSelection}};
    for (const Case& c : cases) {
        AppRig rig;
        for (int row = 0; row < 8; row++)
            for (int ch = 0; ch < 3; ch++) {
                rig.cell(ch, row)[2] = Effects::SetVolume;
                // Volumes run from 32 in row 0 to 144 in row 7, so they differ from row to row and
                // fit into a byte.
                rig.cell(ch, row)[3] = static_cast<kw_uint8>(32 + 16 * row);
            }
        // The track tool uses the cursor's channel, the block tool the selection. Both include
        // cell (1, 2), which the last check of the loop relies on.
        rig.editor->setCursor(PatternEditorTools::Position{1, 0, 0});
        rig.editor->setSelectionStart(PatternEditorTools::Position{0, 2, 0});
        rig.editor->setSelectionEnd(PatternEditorTools::Position{1, 5, 7});

        // What the model makes of the same pattern.
        TXMPattern copy(*rig.editor->getPattern());
        // The second editor works on the copy and needs the same cursor and selection to pick the
        // same cells. Declared after the copy, it is destroyed before the pattern it is attached
        // to.
        PatternEditor twin;
        twin.attachPattern(&copy, rig.tracker->moduleEditor->getModule());
        twin.setCursor(rig.editor->getCursor());
        twin.setSelectionStart(rig.editor->getSelection().start);
        twin.setSelectionEnd(rig.editor->getSelection().end);
        (twin.*c.operation)(0.5f, 2.0f);

        ASSERT_TRUE(rig.tracker->toolInvokeHelper->invokeTool(c.type, -1));
        valueDialog(rig)->setValueOne(0.5f);
        valueDialog(rig)->setValueTwo(2.0f);
        rig.clickInModal(KwDialogBase::ButtonOkay);
        EXPECT_EQ(rig.bytes(), std::vector<kw_uint8>(copy.patdata, copy.patdata + copy.getDataSize())) << c.type;
        // Guards the comparison above, which would also hold if neither side had changed anything.
        // Row 2 started at 32 + 16 * 2 = 64.
        EXPECT_NE(rig.cell(1, 2)[3], 32 + 32) << c.type << ": something was scaled";
    }
}

// Ctrl+Alt+A, the advanced-edit panel's "Track" scale: a click into the end
// field and "0.5" typed there (the key caps too) change the end; the start
// stays 1. The track is scaled as the model scales it with (1, 0.5).
TEST(VolumeScaleDialog, AClickIntoTheEndFieldEditsTheEnd)
{
    // Both ways of typing get a fresh rig, so the remembered values and the scaled cells of the
    // first pass cannot help the second.
    for (bool keyCaps : {false, true}) {
        SCOPED_TRACE(keyCaps ? "the key caps" : "the keyboard");
        AppRig rig;
        for (int row = 0; row < 8; row++) {
            rig.cell(1, row)[2] = Effects::SetVolume;
            rig.cell(1, row)[3] = static_cast<kw_uint8>(32 + 4 * row);
        }
        rig.editor->setCursor(PatternEditorTools::Position{1, 0, 0});
        TXMPattern copy(*rig.editor->getPattern());
        PatternEditor twin;
        twin.attachPattern(&copy, rig.tracker->moduleEditor->getModule());
        twin.setCursor(rig.editor->getCursor());
        // The expected result is worked out on the copy before the dialog opens.
        twin.scaleVolumeTrack(1.0f, 0.5f);

        rig.key('A', 0x1E, 'a', ModCtrl | ModAlt);
        rig.click(SectionAdvancedEdit::ContainerAdvancedEdit, SectionAdvancedEdit::ButtonScaleTrack);
        ASSERT_NE(rig.modal(), nullptr);
        EXPECT_EQ(rig.modalText(), "Volume scale track\xef");
        rig.clickInModal(DialogWithValues::ListValueTwo);
        // The click may put the caret anywhere in the text. From the end, four backspaces remove
        // all of "1.00".
        rig.key(VK_END, 0x4F, 0);
        for (int i = 0; i < 4; i++)
            rig.key(VK_BACK, 0x0E, 0);
        if (keyCaps) {
            for (kw_int32 cap : {9, 12, 4}) // "0", ".", "5"
                rig.clickInModal(KwDialogBase::KeypadFirst + cap);
        } else {
            // For digits the virtual key equals the character code. The point needs 190, because
            // its character code 46 is the virtual key of Delete.
            for (char c : std::string("0.5"))
                rig.key(static_cast<kw_uint16>(c == '.' ? 190 : c), 0, static_cast<kw_uint16>(c));
        }
        EXPECT_EQ(listText(rig, DialogWithValues::ListValueOne), "1.00");
        // The field shows the text as typed; "0.50" would appear only when a dialog is opened with
        // the value.
        EXPECT_EQ(listText(rig, DialogWithValues::ListValueTwo), "0.5");
        rig.clickInModal(KwDialogBase::ButtonOkay);
        EXPECT_EQ(rig.modal(), nullptr);
        EXPECT_FLOAT_EQ(rig.tracker->toolInvokeHelper->getLastStartScale(), 1.0f);
        EXPECT_FLOAT_EQ(rig.tracker->toolInvokeHelper->getLastEndScale(), 0.5f);
        EXPECT_EQ(rig.bytes(), std::vector<kw_uint8>(copy.patdata, copy.patdata + copy.getDataSize()));
        EXPECT_LT(rig.cell(1, 7)[3], 32 + 4 * 7) << "the end was scaled down";
    }
}

TEST(VolumeScaleDialog, TheFT2KeysOpenTheTools)
{
    AppRig rig;
    // The letter keys are tested as FastTracker shortcuts, so the mode has to be set before the
    // first stroke.
    rig.tracker->switchEditMode(EditModeFastTracker);
    const struct
    {
        kw_uint32 modifier;
        const char* caption;
    } keys[] = {{ModCtrl, "Volume scale pattern\xef"},
                {ModShift, "Volume scale track\xef"},
                {ModAlt, "Volume scale block\xef"}};
    for (const auto& k : keys) {
        rig.key('V', 0x2F, 'v', k.modifier);
        ASSERT_NE(rig.modal(), nullptr) << k.caption;
        EXPECT_EQ(rig.modalText(), k.caption);
        // A tool left open would make the helper refuse the next one.
        rig.clickInModal(KwDialogBase::ButtonCancel);
    }
}

// --- The quick instrument chooser -------------------------------------------------

TEST(QuickChooserInTheApplication, AKeypadKeyOpensItWithThatDigit)
{
    AppRig rig;
    // The stroke is raised in its three parts instead of through input.key, so that the chooser
    // can be examined between the press and the rest.
    KwEvent press = keyEvent(evKeyPress, VK_NUMPAD0 + 3, 0x51, '3');
    rig.screen.raiseEvent(&press);
    ASSERT_NE(rig.modal(), nullptr);
    EXPECT_EQ(rig.modalText(), "Choose instrument\xef");
    auto* chooser = static_cast<DialogQuickChooseInstrument*>(rig.tracker->toolInvokeHelper->getDialog());
    EXPECT_EQ(chooser->getValue(), 3);
    EXPECT_STREQ(static_cast<KwStaticText*>(rig.modal()->getControlByID(2))->getText().getStrBuffer(),
                 "Enter hex value:");
    // The rest of the key is swallowed; keypad 1 completes 0x31.
    const kw_uint16 three = '3';
    // The press has already entered the 3. If the character event counted as well, the value would
    // be complete as 0x33 and the dialog would close too early.
    KwEvent character(evCharacter, &three, sizeof(three));
    rig.screen.raiseEvent(&character);
    KwEvent release = keyEvent(evKeyRelease, VK_NUMPAD0 + 3, 0x51, '3');
    rig.screen.raiseEvent(&release);
    rig.input.key(VK_NUMPAD0 + 1, 0x4F, '1');
    EXPECT_EQ(rig.modal(), nullptr);
    EXPECT_TRUE(rig.tracker->isInstrumentEnabled());
    // List indices start at 0 and instruments at 1, so 0x31 is selected as index 0x30.
    EXPECT_EQ(rig.tracker->listBoxInstruments->getSelectedIndex(), 0x30);
    EXPECT_EQ(rig.editor->getCurrentInstrument(), 0x31);
}

// Two zeros give the value 0, which selects no instrument but clears the enabled state in the
// tracker and in the editor.
TEST(QuickChooserInTheApplication, ZeroSwitchesInstrumentWritingOff)
{
    AppRig rig;
    rig.input.key(VK_NUMPAD0, 0x52, '0');
    rig.input.key(VK_NUMPAD0, 0x52, '0');
    EXPECT_EQ(rig.modal(), nullptr);
    EXPECT_FALSE(rig.tracker->isInstrumentEnabled());
    EXPECT_FALSE(rig.editor->getInstrumentEnabled());
    // A note typed now carries no instrument.
    rig.screen.setFocus(rig.grid, false);
    rig.editor->setCursor(PatternEditorTools::Position{0, 0, 0});
    rig.input.key('Q', 0x10, 'q');
    EXPECT_EQ(rig.cell(0, 0)[0], 61);
    EXPECT_EQ(rig.cell(0, 0)[1], 0);
}

TEST(QuickChooserInTheApplication, PastTheLastInstrumentTheLastOneIsChosen)
{
    AppRig rig;
    const kw_int32 count = rig.tracker->listBoxInstruments->getNumItems();
    ASSERT_GT(count, 0);
    // The entered number has to lie past the end of the list. With 0xF0 or more instruments the
    // limit might not be reached, and the test would prove nothing.
    ASSERT_LT(count, 0xF0);
    rig.input.key(VK_DECIMAL, 0x53, '.');
    rig.input.key(VK_DECIMAL, 0x53, '.');
    EXPECT_EQ(rig.modal(), nullptr);
    EXPECT_EQ(rig.tracker->listBoxInstruments->getSelectedIndex(), count - 1);
    // The editor must follow the limited choice, not the number typed: index count - 1 is
    // instrument count.
    EXPECT_EQ(rig.editor->getCurrentInstrument(), count) << "the one the list shows";
}

} // namespace
