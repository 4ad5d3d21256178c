// Opens the value dialogs of the pattern tools that need numbers (volume
// scaling of the pattern, the cursor's track or the block, and the quick
// instrument choice from a keypad key) and applies the tool when the dialog
// is confirmed. It remembers the last volume-scale values for the next time.
// The application owns one and calls it from its key bindings; the
// advanced-edit panel calls it too.
#pragma once

#include "dialogs/DialogResponder.h"

class KwDialogBase;
class Tracker;

class ToolInvokeHelper : public DialogResponder
{
public:
    enum ToolTypes
    {
        ToolTypeNone = 0,
        ToolTypePatternVolumeScale = 1,
        ToolTypeTrackVolumeScale = 2,
        ToolTypeSelectionVolumeScale = 3,
        ToolTypeQuickChooseInstrument = 4
    };

    explicit ToolInvokeHelper(Tracker& tracker);
    ~ToolInvokeHelper() override;

    ToolInvokeHelper(const ToolInvokeHelper&) = delete;
    ToolInvokeHelper& operator=(const ToolInvokeHelper&) = delete;

    // True when a dialog was opened; refused while a modal control is shown.
    bool invokeTool(ToolTypes type, kw_int16 keyCode);

    kw_int32 ActionOkay(KwObject* sender) override;
    kw_int32 ActionCancel(KwObject* sender) override;

    void resetLastValues();

    float getLastStartScale() const { return lastStartScale; }
    float getLastEndScale() const { return lastEndScale; }
    ToolTypes getToolType() const { return toolType; }
    // The dialog last opened (kept until the next one), or null.
    KwDialogBase* getDialog() const { return dialog; }

private:
    Tracker& tracker;
    float lastStartScale;
    float lastEndScale;
    ToolTypes toolType;
    KwDialogBase* dialog;
};
