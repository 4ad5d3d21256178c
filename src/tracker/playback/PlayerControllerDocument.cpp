// The controller's one use of the document class: the module it edits.
#include "document/ModuleEditor.h"
#include "playback/PlayerController.h"

void PlayerController::attachModuleEditor(ModuleEditor* editor)
{
    attachModule(editor, editor ? editor->getModule() : nullptr);
}
