// The song clean-up of the optimise panel, driven by the panel's options as
// they are kept in the settings words OPTIMIZER_0 and OPTIMIZER_1: remove
// unused patterns, instruments and samples, cut looped samples after their
// loop end, convert samples to 8 bit; and the mapping of the effect boxes
// onto the operand and relocation tools' parameters. The panel brings the
// screen along (wait state, result log, refresh); this is the work itself.
#pragma once

#include "core/KwSimpleVector.h"
#include "core/KwString.h"
#include "core/KwTypes.h"
#include "module/BasicTypes.h"

#include <vector>

class ModuleEditor;

namespace OptimizeOperations {

// OPTIMIZER_0, one bit per check box.
enum CleanupBits
{
    RemoveUnused = 1 << 0,
    RemovePatterns = 1 << 1,
    RemoveInstruments = 1 << 2,
    RemoveSamples = 1 << 3,
    RemapInstruments = 1 << 4,
    MinimizeSamples = 1 << 5,
    ConvertSamplesTo8Bit = 1 << 6,
    CrunchHeaders = 1 << 7
};

constexpr kw_uint32 NumOperandFamilies = 15;
constexpr kw_uint32 NumRelocatedEffects = 8;

// The operand tools take their fifteen families in the order 1xx, 2xx, 3xx,
// 4xx, A/5/6xx, 7xx, E1x, E2x, EAx, EBx, Hxx, Pxx, Rxx, X1x, X2x; OPTIMIZER_1
// keeps the boxes in id order, where Hxx stands before 7xx.
bool operandFamily(kw_uint32 optimizer1, kw_uint32 index);
// 3xx, 4xx, 8xx, Cxx, Axx, EAx, EBx, Pxx: bits 15 to 22 of OPTIMIZER_1.
bool relocatedEffect(kw_uint32 optimizer1, kw_uint32 index);

// Where a real run moved what it kept, for whatever holds a number of the
// song (the player, the selections): the new number of each old pattern,
// instrument (0-based) and module sample, -1 for one it removed. Unchanged
// numbers map to themselves.
struct Renumbering
{
    Renumbering();

    zp_sint32 pattern(zp_sint32 old) const { return lookUp(patterns, old); }
    zp_sint32 instrument(zp_sint32 old) const { return lookUp(instruments, old); }
    zp_sint32 sample(zp_sint32 old) const { return lookUp(samples, old); }

    std::vector<zp_sint32> patterns, instruments, samples;

private:
    static zp_sint32 lookUp(const std::vector<zp_sint32>& table, zp_sint32 old)
    {
        return old >= 0 && static_cast<size_t>(old) < table.size() ? table[static_cast<size_t>(old)] : old;
    }
};

// Runs the checks the options enable, in the panel's order, appending one
// log line per check that ran ("Unused patterns: %i" and so on) even when
// its count is 0. With evaluate only counts, each check seeing the song as
// the checks before it would leave it, so that the counts are what a real run
// does. A real run holds the player suspended from its first change to its last (the caller stops the song
// before and resumes it after), and fills `moved` when given. The log stays empty when nothing was enabled.
void cleanUp(ModuleEditor& document, kw_uint32 optimizer0, bool evaluate, KwSimpleVector<KwString>& log,
             Renumbering* moved = nullptr);

} // namespace OptimizeOperations
