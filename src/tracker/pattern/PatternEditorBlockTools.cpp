// The block and effect-column tools on the attached pattern, each one undo
// step over the selection, the cursor's channel or the shown channels.
#include "pattern/PatternEditor.h"

#include "module/XModule.h"

#include <algorithm>

// Turns editor commands into calls on PatternEditorTools, run through undoable with a LastChange
// code that names the operation and a lambda that does the work. The transpose, remap, relocate,
// fill and zero families come in three scopes, which differ in how corners a and b are found and
// in the code passed, while the tool call stays the same. Track scopes return 0 before undoable is
// entered when getTrackCorners fails. The lambdas capture by reference, so they must run before
// the method returns. Swapping and splitting check their channel numbers and rows first.
typedef PatternEditorTools::TransposeParameters TransposeParameters;
typedef PatternEditorTools::RelocateParameters RelocateParameters;
typedef PatternEditorTools::OperandOptimizeParameters OperandOptimizeParameters;

// ---------------------------------------------------------------------------
// Transpose and remap

kw_int32 PatternEditor::noteTransposeSelectionCore(const TransposeParameters& parameters, bool evaluate)
{
    // The corners go to the tool as they come, without a hasValidSelection test;
    // scaleVolumeSelection and the selection branch of splitTrack do make that test.
    Position a, b;
    getSelectionCorners(a, b);
    // The call goes through undoable whichever value evaluate has; the flag is interpreted by the
    // tool, not here.
    return undoable(LastChangeNoteTransposeSelection, [&](PatternEditorTools& tools) {
        return tools.noteTransposeSelection(a, b, parameters, evaluate);
    });
}

kw_int32 PatternEditor::noteTransposeTrackCore(const TransposeParameters& parameters, bool evaluate)
{
    Position a, b;
    // A false result means a and b hold no usable corners, so the method leaves before undoable
    // and no step is started.
    if (!getTrackCorners(a, b))
        return 0;
    return undoable(LastChangeNoteTransposeTrack, [&](PatternEditorTools& tools) {
        return tools.noteTransposeSelection(a, b, parameters, evaluate);
    });
}

kw_int32 PatternEditor::noteTransposePatternCore(const TransposeParameters& parameters, bool evaluate)
{
    Position a, b;
    getPatternCorners(a, b);
    // The code is what sets this apart from the selection and track scopes, so a new scope needs
    // its own LastChange value as well as its own corners.
    return undoable(LastChangeNoteTransposePattern, [&](PatternEditorTools& tools) {
        return tools.noteTransposeSelection(a, b, parameters, evaluate);
    });
}

// The two instrument numbers have the same type, so the compiler will not catch them swapped; the
// order old, then new has to be kept through the lambda.
kw_int32 PatternEditor::insRemapSelection(kw_int32 oldInstrument, kw_int32 newInstrument)
{
    Position a, b;
    getSelectionCorners(a, b);
    return undoable(LastChangeInsRemapSelection, [&](PatternEditorTools& tools) {
        return tools.insRemapSelection(a, b, oldInstrument, newInstrument);
    });
}

kw_int32 PatternEditor::insRemapTrack(kw_int32 oldInstrument, kw_int32 newInstrument)
{
    Position a, b;
    if (!getTrackCorners(a, b))
        return 0;
    return undoable(LastChangeInsRemapTrack, [&](PatternEditorTools& tools) {
        return tools.insRemapSelection(a, b, oldInstrument, newInstrument);
    });
}

kw_int32 PatternEditor::insRemapPattern(kw_int32 oldInstrument, kw_int32 newInstrument)
{
    Position a, b;
    // Pattern corners need no test, unlike track corners: getPatternCorners reports no failure to
    // its callers.
    getPatternCorners(a, b);
    return undoable(LastChangeInsRemapPattern, [&](PatternEditorTools& tools) {
        return tools.insRemapSelection(a, b, oldInstrument, newInstrument);
    });
}

// ---------------------------------------------------------------------------
// Swap, split, interpolate

kw_int32 PatternEditor::swapChannels(kw_int32 a, kw_int32 b)
{
    // The limit is exclusive: with a limit of 8, channels 0 to 7 pass and 8 is refused. Equal
    // channels are refused too, so a swap that would change nothing does not reach undoable.
    const kw_int32 limit = channelLimit();
    if (a == b || a < 0 || b < 0 || a >= limit || b >= limit)
        return 0;
    return undoable(LastChangeSwapChannels, [&](PatternEditorTools& tools) { return tools.swapChannels(a, b); });
}

// Splits the cursor's channel over the full pattern, or the rows of a selection that lies in one
// channel. It returns 0 when there are no cells or no valid selection, and -1 when the selection
// spans several channels, so a caller can tell the two apart.
kw_int32 PatternEditor::splitTrack(kw_int32 channels, bool useSelection, bool noteOff)
{
    if (!hasCells())
        return 0;
    // The row range is half open, with toRow one past the last row taken. These defaults cover the
    // whole pattern and stay in force when useSelection is false.
    kw_int32 channel = cursor.channel, fromRow = 0, toRow = pattern->rows;
    if (useSelection) {
        if (!hasValidSelection())
            return 0;
        Position a, b;
        getSelectionCorners(a, b);
        if (a.channel != b.channel)
            return -1;
        channel = a.channel;
        // The corners may come in either row order. In a 64-row pattern, corners at rows 20 and 5
        // give fromRow 5 and toRow 21; a corner at row 70 is cut to 63, so toRow becomes 64.
        fromRow = std::max<kw_int32>(std::min(a.row, b.row), 0);
        // The last selected row takes part.
        toRow = std::min<kw_int32>(std::max(a.row, b.row), pattern->rows - 1) + 1;
    }
    // Clamped before the cast, because a negative count would turn into a huge unsigned one.
    const kw_uint32 channelCount = (kw_uint32)std::max<kw_int32>(getNumChannels(), 0);
    return undoable(LastChangeSplitTrack, [&](PatternEditorTools& tools) {
        return tools.splitTrack(channels, noteOff, channel, fromRow, toRow, channelCount);
    });
}

// Takes no parameters beyond the corners, so the selection alone decides what is interpolated.
kw_int32 PatternEditor::interpolateValuesInSelection()
{
    Position a, b;
    getSelectionCorners(a, b);
    return undoable(LastChangeNoteInterpolate,
                    [&](PatternEditorTools& tools) { return tools.interpolateValuesInSelection(a, b); });
}

// ---------------------------------------------------------------------------
// Volume scaling

kw_int32 PatternEditor::scaleVolume(const Position& a, const Position& b, float startScale, float endScale)
{
    // The three scaling scopes meet here and share one LastChange code, unlike the other tool
    // families, which have a code for each scope. The channel count is clamped to zero or more
    // before it becomes unsigned.
    const kw_uint32 channels = (kw_uint32)std::max<kw_int32>(getNumChannels(), 0);
    return undoable(LastChangeScaleVolume, [&](PatternEditorTools& tools) {
        return tools.scaleVolume(a, b, startScale, endScale, channels, module);
    });
}

kw_int32 PatternEditor::scaleVolumePattern(float startScale, float endScale)
{
    Position a, b;
    getPatternCorners(a, b);
    return scaleVolume(a, b, startScale, endScale);
}

kw_int32 PatternEditor::scaleVolumeTrack(float startScale, float endScale)
{
    Position a, b;
    if (!getTrackCorners(a, b))
        return 0;
    return scaleVolume(a, b, startScale, endScale);
}

kw_int32 PatternEditor::scaleVolumeSelection(float startScale, float endScale)
{
    // Tested before the corners are read, so scaling without a selection returns 0 and starts no
    // undo step.
    if (!hasValidSelection())
        return 0;
    Position a, b;
    getSelectionCorners(a, b);
    return scaleVolume(a, b, startScale, endScale);
}

// ---------------------------------------------------------------------------
// Effect-column tools

kw_int32 PatternEditor::relocateCommandsSelection(const RelocateParameters& parameters, bool evaluate)
{
    // The three relocate scopes end in the same relocateCommandsSelection call, so a change in how
    // commands are moved belongs in the tool and reaches them together.
    Position a, b;
    getSelectionCorners(a, b);
    return undoable(LastChangeRelocateCommandsSelection, [&](PatternEditorTools& tools) {
        return tools.relocateCommandsSelection(a, b, parameters, evaluate);
    });
}

kw_int32 PatternEditor::relocateCommandsTrack(const RelocateParameters& parameters, bool evaluate)
{
    Position a, b;
    if (!getTrackCorners(a, b))
        return 0;
    return undoable(LastChangeRelocateCommandsTrack, [&](PatternEditorTools& tools) {
        return tools.relocateCommandsSelection(a, b, parameters, evaluate);
    });
}

kw_int32 PatternEditor::relocateCommandsPattern(const RelocateParameters& parameters, bool evaluate)
{
    Position a, b;
    getPatternCorners(a, b);
    return undoable(LastChangeRelocateCommandsPattern, [&](PatternEditorTools& tools) {
        return tools.relocateCommandsSelection(a, b, parameters, evaluate);
    });
}

// Filling and zeroing take the same parameter type and differ in the tool method called, so the
// LastChange code and the method must be changed as a pair.
kw_int32 PatternEditor::fillOperandsSelection(const OperandOptimizeParameters& parameters, bool evaluate)
{
    Position a, b;
    getSelectionCorners(a, b);
    return undoable(LastChangeFillOperandsSelection, [&](PatternEditorTools& tools) {
        return tools.fillOperandsSelection(a, b, parameters, evaluate);
    });
}

kw_int32 PatternEditor::fillOperandsTrack(const OperandOptimizeParameters& parameters, bool evaluate)
{
    Position a, b;
    // The same early exit as in the other track scopes: 0 here means that nothing was attempted.
    if (!getTrackCorners(a, b))
        return 0;
    return undoable(LastChangeFillOperandsTrack, [&](PatternEditorTools& tools) {
        return tools.fillOperandsSelection(a, b, parameters, evaluate);
    });
}

kw_int32 PatternEditor::fillOperandsPattern(const OperandOptimizeParameters& parameters, bool evaluate)
{
    Position a, b;
    getPatternCorners(a, b);
    return undoable(LastChangeFillOperandsPattern, [&](PatternEditorTools& tools) {
        return tools.fillOperandsSelection(a, b, parameters, evaluate);
    });
}

kw_int32 PatternEditor::zeroOperandsSelection(const OperandOptimizeParameters& parameters, bool evaluate)
{
    // From here to the end the zeroing scopes mirror the filling ones, with zeroOperandsSelection
    // as the shared worker.
    Position a, b;
    getSelectionCorners(a, b);
    return undoable(LastChangeZeroOperandsSelection, [&](PatternEditorTools& tools) {
        return tools.zeroOperandsSelection(a, b, parameters, evaluate);
    });
}

kw_int32 PatternEditor::zeroOperandsTrack(const OperandOptimizeParameters& parameters, bool evaluate)
{
    Position a, b;
    if (!getTrackCorners(a, b))
        return 0;
    return undoable(LastChangeZeroOperandsTrack, [&](PatternEditorTools& tools) {
        return tools.zeroOperandsSelection(a, b, parameters, evaluate);
    });
}

kw_int32 PatternEditor::zeroOperandsPattern(const OperandOptimizeParameters& parameters, bool evaluate)
{
    Position a, b;
    getPatternCorners(a, b);
    return undoable(LastChangeZeroOperandsPattern, [&](PatternEditorTools& tools) {
        return tools.zeroOperandsSelection(a, b, parameters, evaluate);
    });
}
