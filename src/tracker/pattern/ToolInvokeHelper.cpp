/*
 * A tool runs in two steps: invokeTool builds and shows a dialog for the requested type, and
 * ActionOkay reads the confirmed values back and applies them through the editor or the instrument
 * list. The tool type and the dialog pointer carry the request from one step to the other, and the
 * casts in ActionOkay depend on the two matching.
 */
#include "pattern/ToolInvokeHelper.h"

#include "controls/KwListBox.h"
#include "core/KwScreen.h"
#include "instrument/DialogQuickChooseInstrument.h"
#include "pattern/PatternEditor.h"
#include "pattern/PatternEditorControl.h"
#include "shell/Tracker.h"
#include "shell/dialogs/DialogWithValues.h"

namespace {

// The remembered scale, or 1 when none was confirmed yet.
float scaleOr1(float last)
{
    // The exact comparison works because -1 is only ever assigned as a marker and lies outside the
    // dialog's range of 0 to 100. A confirmed scale of 0 is therefore kept as 0 and not turned
    // into 1.
    return last == -1.0f ? 1.0f : last;
}

} // namespace

ToolInvokeHelper::ToolInvokeHelper(Tracker& owner)
    : tracker(owner), lastStartScale(-1.0f), lastEndScale(-1.0f), toolType(ToolTypeNone), dialog(nullptr)
{
}

// The screen has to let go of a shown dialog before the delete, or its modal control would point
// at a destroyed object.
ToolInvokeHelper::~ToolInvokeHelper()
{
    // Without a repaint: the application may be tearing the screen down.
    if (dialog != nullptr && dialog->isShown())
        dialog->getScreen()->setModalControl(nullptr, false);
    delete dialog;
}

void ToolInvokeHelper::resetLastValues()
{
    lastStartScale = lastEndScale = -1.0f;
}

bool ToolInvokeHelper::invokeTool(ToolTypes type, kw_int16 keyCode)
{
    // The refusal comes before any member changes, so a dialog that is still open keeps its own
    // type and object for ActionOkay.
    KwScreen* screen = tracker.screen;
    if (screen == nullptr || screen->getModalControl() != nullptr)
        return false;

    toolType = type;
    // The pointer is cleared as well because the default case below returns without a new dialog,
    // and the destructor would otherwise use the old one.
    KwDialogBase::release(dialog);
    dialog = nullptr;

    switch (type) {
    case ToolTypePatternVolumeScale:
    case ToolTypeTrackVolumeScale:
    case ToolTypeSelectionVolumeScale: {
        static const char* const captions[3] = {"Volume scale pattern\xef", "Volume scale track\xef",
                                                "Volume scale block\xef"};
        // The caption index relies on the three volume types being consecutive and in the order of
        // the table: the track type is 2, so 2 - 1 picks entry 1.
        DialogWithValues* d = new DialogWithValues(screen, this, PatternEditorControl::WarningBoxId,
                                                   captions[type - ToolTypePatternVolumeScale],
                                                   DialogWithValues::ValueStyleTwoValues);
        d->setValueOneCaption("Enter start scale:");
        d->setValueTwoCaption("Enter end scale:");
        d->setValueOneRange(0.0f, 100.0f, 2);
        d->setValueTwoRange(0.0f, 100.0f, 2);
        d->setValueOneIncreaseStep(0.01f);
        d->setValueTwoIncreaseStep(0.01f);
        d->setValueOne(scaleOr1(lastStartScale));
        d->setValueTwo(scaleOr1(lastEndScale));
        d->updateListBoxes();
        dialog = d;
        break;
    }
    case ToolTypeQuickChooseInstrument: {
        DialogQuickChooseInstrument* d = new DialogQuickChooseInstrument(
            screen, this, PatternEditorControl::WarningBoxId, "Choose instrument\xef");
        d->setValueCaption("Enter hex value:");
        // A key that is no keypad digit starts at the largest value.
        d->setValue(DialogQuickChooseInstrument::numPadKeyToValue(static_cast<kw_uint16>(keyCode)));
        d->updateListBoxes();
        dialog = d;
        break;
    }
    default: return false;
    }

    dialog->setKeyToSwallow(keyCode);
    dialog->show(true);
    return true;
}

kw_int32 ToolInvokeHelper::ActionOkay(KwObject*)
{
    PatternEditor* editor = tracker.getPatternEditor();
    switch (toolType) {
    case ToolTypePatternVolumeScale:
    case ToolTypeTrackVolumeScale:
    case ToolTypeSelectionVolumeScale: {
        const DialogWithValues* d = static_cast<const DialogWithValues*>(dialog);
        // Both scales are stored only on confirmation, so a cancelled dialog leaves the earlier
        // pair as the next starting values.
        lastStartScale = d->getValueOne();
        lastEndScale = d->getValueTwo();
        if (toolType == ToolTypePatternVolumeScale)
            editor->scaleVolumePattern(lastStartScale, lastEndScale);
        else if (toolType == ToolTypeTrackVolumeScale)
            editor->scaleVolumeTrack(lastStartScale, lastEndScale);
        else
            editor->scaleVolumeSelection(lastStartScale, lastEndScale);
        break;
    }
    case ToolTypeQuickChooseInstrument: {
        const kw_int32 v = static_cast<const DialogQuickChooseInstrument*>(dialog)->getValue();
        // Zero means no instrument: it switches the instrument off and leaves the selection as it
        // was.
        if (v == 0) {
            tracker.enableInstrument(false);
            break;
        }
        tracker.enableInstrument(true);
        // List rows count from 0 and instruments from 1, so value 5 selects row 4 and is read back
        // as instrument 5. Without a list the value goes to the tracker directly, with no limit
        // applied here.
        KwListBox* list = tracker.listBoxInstruments;
        if (list == nullptr) {
            tracker.selectInstrument(v);
            break;
        }
        // Past the song's instruments the list stops on its last one: that
        // is the instrument chosen.
        list->setSelectedIndex(v - 1, false, true);
        tracker.selectInstrument(list->getSelectedIndex() + 1);
        break;
    }
    default: break;
    }
    return 0;
}

kw_int32 ToolInvokeHelper::ActionCancel(KwObject*)
{
    return 0;
}
