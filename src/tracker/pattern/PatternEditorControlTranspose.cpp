// The grid's note transposes: a transpose that would push notes out of range
// (and so erase them) first asks with a Yes/No box; Yes runs it as counted.
#include "pattern/PatternEditorControl.h"

#include "dialogs/KwDialogBase.h"

#include <cstdio>

// The operation starts out null, and ActionOkay answers -1 while it stays so, which means a Yes
// without a stored request never calls through a null member pointer.
PatternEditorControl::TransposeHandlerResponder::TransposeHandlerResponder(PatternEditorControl& owner)
    : grid(owner), parameters{96, 0, 0, 0, 0, 0}, operation(nullptr)
{
}

kw_int32 PatternEditorControl::TransposeHandlerResponder::ActionOkay(KwObject*)
{
    // The editor is fetched when the answer comes, not when the box opens, because the grid may
    // have lost its editor in between.
    PatternEditor* editor = grid.getPatternEditor();
    if (operation == nullptr || editor == nullptr)
        return -1;
    (editor->*operation)(parameters, false);
    return 0;
}

kw_int32 PatternEditorControl::TransposeHandlerResponder::ActionCancel(KwObject*)
{
    return 0;
}

kw_int32 PatternEditorControl::noteTransposeWithWarning(const PatternEditorTools::TransposeParameters& parameters,
                                                        TransposeHandlerResponder::Operation operation)
{
    if (transposeHandlerResponder == nullptr)
        return -1;
    if (patternEditor == nullptr)
        return 0;
    // With true as the second argument the operation is used for its count of notes that would be
    // lost. A count of 0 runs the transpose at once; a count of 3 changes nothing yet and opens
    // the box.
    const kw_int32 erased = (patternEditor->*operation)(parameters, true);
    if (erased == 0)
        return (patternEditor->*operation)(parameters, false);
    // The request must be stored before the box appears, since ActionOkay reads it from the
    // responder.
    transposeHandlerResponder->setRequest(parameters, operation);
    showNoteTransposeWarningMessageBox(erased);
    // Here 0 means only that the question was asked; the transpose itself waits for the answer.
    return 0;
}

kw_int32 PatternEditorControl::noteTransposeSelection(const PatternEditorTools::TransposeParameters& parameters)
{
    return noteTransposeWithWarning(parameters, &PatternEditor::noteTransposeSelectionCore);
}

kw_int32 PatternEditorControl::noteTransposePattern(const PatternEditorTools::TransposeParameters& parameters)
{
    return noteTransposeWithWarning(parameters, &PatternEditor::noteTransposePatternCore);
}

kw_int32 PatternEditorControl::noteTransposeTrack(const PatternEditorTools::TransposeParameters& parameters)
{
    return noteTransposeWithWarning(parameters, &PatternEditor::noteTransposeTrackCore);
}

void PatternEditorControl::showNoteTransposeWarningMessageBox(kw_int32 count)
{
    // The old box may be the one answering right now.
    KwDialogBase::release(messageBox);
    char text[64];
    // The longest int takes 11 characters and the fixed text 32, so the message fits the buffer
    // with its terminator.
    std::snprintf(text, sizeof(text), "%i notes will be erased, continue?", count);
    messageBox = new KwDialogBase(screen, transposeHandlerResponder, WarningBoxId, text, KwDialogBase::BoxYesNo);
    messageBox->show(true);
}
