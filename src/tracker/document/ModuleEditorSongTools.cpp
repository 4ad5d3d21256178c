// The pattern editor's block tools over every pattern of the song.
#include "document/ModuleEditor.h"

#include "pattern/PatternEditor.h"

namespace {

// One tool object bound to each pattern of the song in turn; the results add
// up. The tools keep no undo step, so a pattern they change loses its steps.
template<class Operation>
zp_sint32 overSong(XModule& module, PatternEditor& editor, bool evaluate, Operation operation)
{
    zp_sint32 total = 0;
    for (int i = 0; i < module.header.patnum; i++) {
        PatternEditorTools tools(&module.phead[i]);
        const zp_sint32 n = operation(tools);
        if (!evaluate && n > 0)
            editor.forgetUndoSteps(&module.phead[i]);
        total += n;
    }
    return total;
}

} // namespace

zp_sint32 ModuleEditor::noteTransposeSong(const PatternEditorTools::TransposeParameters& parameters,
                                          bool evaluate)
{
    // The tool counts the notes it moved, not those it erased: a pattern
    // whose notes were only erased has changed too.
    const zp_sint32 n = overSong(*module, *patternEditor, evaluate, [&](PatternEditorTools& t) {
        const zp_sint32 erased = t.noteTranspose(parameters, true);
        return evaluate ? erased : erased + t.noteTranspose(parameters, false);
    });
    if (!evaluate && n > 0)
        changed = true;
    return n;
}

zp_sint32 ModuleEditor::fillOperands(const PatternEditorTools::OperandOptimizeParameters& parameters,
                                     bool evaluate)
{
    const zp_sint32 n =
        overSong(*module, *patternEditor, evaluate, [&](PatternEditorTools& t) { return t.fillOperands(parameters, evaluate); });
    if (!evaluate && n > 0)
        changed = true;
    return n;
}

zp_sint32 ModuleEditor::zeroOperands(const PatternEditorTools::OperandOptimizeParameters& parameters,
                                     bool evaluate)
{
    const zp_sint32 n =
        overSong(*module, *patternEditor, evaluate, [&](PatternEditorTools& t) { return t.zeroOperands(parameters, evaluate); });
    if (!evaluate && n > 0)
        changed = true;
    return n;
}

zp_sint32 ModuleEditor::relocateCommands(const PatternEditorTools::RelocateParameters& parameters,
                                         bool evaluate)
{
    const zp_sint32 n =
        overSong(*module, *patternEditor, evaluate, [&](PatternEditorTools& t) { return t.relocateCommands(parameters, evaluate); });
    if (!evaluate && n > 0)
        changed = true;
    return n;
}
