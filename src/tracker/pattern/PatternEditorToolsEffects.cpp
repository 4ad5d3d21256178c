// The effect-column tools: relocating commands into the volume column, and
// filling or zeroing operands of effects that reuse their last operand.
#include "pattern/PatternEditorTools.h"

#include "module/Effects.h"
#include "module/XModule.h"

#include <cstring>
#include <new>

namespace {

bool oneDigitSet(kw_uint8 operand)
{
    // True for 0x40 and 0x04, false for 0x44 and 0x00: a slide goes either up or down, and the
    // volume column has one digit for it.
    return ((operand & 0xF0) != 0) != ((operand & 0x0F) != 0);
}

// Whether the volume column can hold the effect-column command.
bool relocatable(const PatternEditorTools::RelocateParameters& p, kw_uint8 effect, kw_uint8 operand)
{
    // A volume column command has a single digit for its operand, so most cases accept only
    // operands that fit one. For tone portamento 0x50 passes and 0x53 does not. Set-volume is
    // accepted with any operand, 0 included.
    switch (effect) {
    case Effects::TonePortamento:
        return p.tonePortamento && (operand & 0x0F) == 0;
    case Effects::Vibrato:
        return p.vibrato && ((operand & 0x0F) == 0 || (operand & 0xF0) == 0);
    case Effects::SetPanning:
        return p.setPanning && ((operand & 0x0F) == 0 || operand == 0xFF);
    case Effects::SetVolume:
        return p.setVolume;
    case Effects::VolumeSlide:
        return p.volumeSlide && oneDigitSet(operand);
    case Effects::FineVolumeSlideUp:
        return p.fineVolumeSlideUp && operand != 0;
    case Effects::FineVolumeSlideDown:
        return p.fineVolumeSlideDown && operand != 0;
    case Effects::PanningSlide:
        return p.panningSlide && oneDigitSet(operand);
    default:
        return false;
    }
}

// The family whose operand memory an effect shares, or -1.
kw_int32 operandFamily(kw_uint8 effect)
{
    // The numbers index the command array of OperandOptimizeParameters and must stay in its order
    // and below NumFamilies.
    switch (effect) {
    case Effects::PortamentoUp: return 0;
    case Effects::PortamentoDown: return 1;
    case Effects::TonePortamento: return 2;
    case Effects::Vibrato: return 3;
    // These three share the volume slide's memory, so a 500 after A04 is taken to mean 504.
    case Effects::TonePortamentoVolumeSlide:
    case Effects::VibratoVolumeSlide:
    case Effects::VolumeSlide: return 4;
    case Effects::Tremolo: return 5;
    case Effects::FinePortamentoUp: return 6;
    case Effects::FinePortamentoDown: return 7;
    case Effects::FineVolumeSlideUp: return 8;
    case Effects::FineVolumeSlideDown: return 9;
    case Effects::GlobalVolumeSlide: return 10;
    case Effects::PanningSlide: return 11;
    case Effects::MultiRetrigger: return 12;
    case Effects::ExtraFinePortamentoUp: return 13;
    case Effects::ExtraFinePortamentoDown: return 14;
    default: return -1;
    }
}

} // namespace

// Rows form the outer loop, so each channel is visited from top to bottom. The operand memory of
// operandTool depends on that order.
template<class Operation>
void PatternEditorTools::walkEffectColumn(const Block& block, Operation operation)
{
    // Only the effect column (inner columns 5 to 7) counts: the first channel
    // always reaches it, the last only when the block ends there.
    for (kw_int32 row = block.startRow; row <= block.endRow; row++)
        for (kw_int32 ch = block.startChannel; ch <= block.endChannel; ch++) {
            // In a block of one channel the first is also the last, so an end in the volume column
            // or before it leaves nothing to visit.
            if (ch == block.endChannel && block.endInner < 5)
                continue;
            operation(cell(ch, row), ch - block.startChannel);
        }
}

// ---------------------------------------------------------------------------
// Relocation

kw_int32 PatternEditorTools::relocateCommandsSelection(const Position& a, const Position& b,
                                                       const RelocateParameters& parameters, bool evaluate)
{
    Block block;
    if (!clampBlock(a, b, block) || pattern->effnum < 2)
        return 0;
    kw_int32 moved = 0;
    walkEffectColumn(block, [&](kw_uint8* c, kw_int32) {
        // An occupied volume column is never overwritten; the command then stays in the effect
        // column.
        if (c[2] != 0 || !relocatable(parameters, c[4], c[5]))
            return;
        moved++;
        if (evaluate)
            return;
        // Effect and operand are copied before the effect column is cleared. Clearing it also
        // means that a second run finds nothing more to move in this cell.
        c[2] = c[4];
        c[3] = c[5];
        c[4] = c[5] = 0;
    });
    return moved;
}

kw_int32 PatternEditorTools::relocateCommandsTrack(kw_int32 channel, const RelocateParameters& parameters,
                                                   bool evaluate)
{
    Position a, b;
    trackCorners(channel, a, b);
    return relocateCommandsSelection(a, b, parameters, evaluate);
}

kw_int32 PatternEditorTools::relocateCommands(const RelocateParameters& parameters, bool evaluate)
{
    return relocateCommandsSelection(getMarkStart(), getMarkEnd(), parameters, evaluate);
}

// ---------------------------------------------------------------------------
// Operand fill and zeroing

kw_int32 PatternEditorTools::operandTool(const Position& a, const Position& b,
                                         const OperandOptimizeParameters& parameters, bool evaluate, bool fill)
{
    Block block;
    if (!clampBlock(a, b, block) || pattern->effnum < 2)
        return 0;
    const kw_int32 families = OperandOptimizeParameters::NumFamilies;
    // One byte for each channel of the block and each family, so 4 channels need 60 bytes. If the
    // allocation fails, the pattern stays unchanged and the result is 0.
    const size_t bytes = (size_t)(block.endChannel - block.startChannel + 1) * families;
    kw_uint8* memory = new (std::nothrow) kw_uint8[bytes];
    if (!memory)
        return 0;
    // Zero stands for nothing remembered yet. The memory starts empty at the block's first row, so
    // operands above the block have no influence.
    std::memset(memory, 0, bytes);

    kw_int32 changed = 0;
    walkEffectColumn(block, [&](kw_uint8* c, kw_int32 channelIndex) {
        const kw_int32 family = operandFamily(c[4]);
        if (family < 0 || !parameters.command[family])
            return;
        // Channels are kept apart: channel index 2 with family 4 uses byte 2 * 15 + 4 = 34.
        kw_uint8& remembered = memory[channelIndex * families + family];
        const kw_uint8 operand = c[5];
        // Filling turns A04, A00, 500 into A04, A04, 504 and counts 2. Zero operands before the
        // first nonzero one stay zero, since there is nothing to copy. The memory follows the
        // operands found and not the bytes written, so evaluate gives the same count.
        if (fill) {
            if (operand) {
                remembered = operand;
            } else if (remembered) {
                changed++;
                if (!evaluate)
                    c[5] = remembered;
            }
        } else if (operand) {
            // Zeroing turns A04, A04, A08, A04 into A04, A00, A08, A04: only an operand equal to
            // the latest one of its family goes. An operand that is already 0 leaves the memory as
            // it is.
            if (operand == remembered) {
                changed++;
                if (!evaluate)
                    c[5] = 0;
            } else {
                remembered = operand;
            }
        }
    });
    delete[] memory;
    return changed;
}

kw_int32 PatternEditorTools::fillOperandsSelection(const Position& a, const Position& b,
                                                   const OperandOptimizeParameters& parameters, bool evaluate)
{
    return operandTool(a, b, parameters, evaluate, true);
}

// The block is the whole channel, so the memory starts at the pattern's first row.
kw_int32 PatternEditorTools::fillOperandsTrack(kw_int32 channel, const OperandOptimizeParameters& parameters,
                                               bool evaluate)
{
    Position a, b;
    trackCorners(channel, a, b);
    return operandTool(a, b, parameters, evaluate, true);
}

kw_int32 PatternEditorTools::fillOperands(const OperandOptimizeParameters& parameters, bool evaluate)
{
    return operandTool(getMarkStart(), getMarkEnd(), parameters, evaluate, true);
}

// The same walk as filling with the last argument false, which selects the zeroing branch.
kw_int32 PatternEditorTools::zeroOperandsSelection(const Position& a, const Position& b,
                                                   const OperandOptimizeParameters& parameters, bool evaluate)
{
    return operandTool(a, b, parameters, evaluate, false);
}

kw_int32 PatternEditorTools::zeroOperandsTrack(kw_int32 channel, const OperandOptimizeParameters& parameters,
                                               bool evaluate)
{
    Position a, b;
    trackCorners(channel, a, b);
    return operandTool(a, b, parameters, evaluate, false);
}

// The whole pattern is one block, yet each channel still has its own memory, so an operand never
// matches one from a neighbouring channel.
kw_int32 PatternEditorTools::zeroOperands(const OperandOptimizeParameters& parameters, bool evaluate)
{
    return operandTool(getMarkStart(), getMarkEnd(), parameters, evaluate, false);
}
