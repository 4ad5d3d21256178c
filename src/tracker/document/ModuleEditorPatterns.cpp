// Handing out patterns at the editor's full width, the song-wide pattern
// tools, and the clean-ups of unused patterns, instruments and samples.
#include "document/ModuleEditor.h"

#include "config/TrackerConfig.h"
#include "formats/XIInstrument.h"
#include "pattern/PatternEditor.h"
#include "sample/SampleEditor.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// These sizes apply to new patterns only; existing ones keep their rows and effect slots.
const int patternRows = 64;
const int patternSlots = 2;

zp_uint32 fullWidth()
{
    return (zp_uint32)TrackerConfig::numPlayerChannels;
}

} // namespace

bool ModuleEditor::isPatternEmpty(const TXMPattern& pattern) const
{
    if (!pattern.patdata)
        return true;
    const zp_uint32 n = pattern.getDataSize();
    // A single byte other than zero, in whichever column, makes the pattern count as filled.
    for (zp_uint32 i = 0; i < n; i++)
        if (pattern.patdata[i])
            return false;
    return true;
}

bool ModuleEditor::isPatternUsed(zp_sint32 index) const
{
    // Only the first ordnum entries count; what the array holds behind them is ignored.
    for (int i = 0; i < module->header.ordnum; i++)
        if (module->header.ord[i] == index)
            return true;
    return false;
}

bool ModuleEditor::allocatePattern(TXMPattern* pattern)
{
    const zp_uint32 channels = fullWidth();
    // A cell is note and instrument plus two bytes for each effect slot, so 6 bytes here. With 32
    // channels that makes 32 * 64 * 6 = 12288 bytes.
    const zp_uint32 bytes = channels * patternRows * 2 * (patternSlots + 1);
    zp_ubyte* cells = new (std::nothrow) zp_ubyte[bytes];
    if (!cells)
        return false;
    std::memset(cells, 0, bytes);
    // The old cells go only once the new block exists, so a failed allocation leaves the pattern
    // as it was.
    delete[] pattern->patdata;
    pattern->patdata = cells;
    pattern->channum = (zp_ubyte)channels;
    pattern->rows = patternRows;
    pattern->effnum = patternSlots;
    return true;
}

// More than a lookup: it can create the cells, widen them and raise the pattern count. Null means
// an index out of range or no memory, so callers have to expect it.
TXMPattern* ModuleEditor::getPattern(zp_sint32 index, bool cleanUnused)
{
    if (index < 0 || index >= XModule::MAXPATTERNS)
        return nullptr;
    // Set before the clean-up, which uses it as its lower limit; otherwise the requested pattern
    // could itself be cleared.
    lastRequestedPatternIndex = index;
    if (cleanUnused)
        cleanUnusedPatterns();

    TXMPattern* pattern = &module->phead[index];
    if (!pattern->patdata && !allocatePattern(pattern))
        return nullptr;

    // A narrower pattern is widened in place, while one that is already wide enough is left alone.
    // Pointers to the old cells are invalid afterwards.
    if (pattern->channum < fullWidth()) {
        const zp_uint32 cellSize = pattern->getCellSize();
        const zp_uint32 oldRow = pattern->channum * cellSize;
        const zp_uint32 newRow = fullWidth() * cellSize;
        const zp_uint32 bytes = newRow * pattern->rows;
        zp_ubyte* cells = new (std::nothrow) zp_ubyte[bytes > 0 ? bytes : 1];
        if (!cells)
            return nullptr;
        std::memset(cells, 0, bytes > 0 ? bytes : 1);
        // The length of a row changes, so rows are copied one at a time. Going from 4 to 32
        // channels with 6-byte cells, row 1 moves from offset 24 to 192, and the channels to its
        // right stay zero.
        for (int r = 0; r < pattern->rows; r++)
            std::memcpy(cells + r * newRow, pattern->patdata + r * oldRow, oldRow);
        delete[] pattern->patdata;
        pattern->patdata = cells;
        pattern->channum = (zp_ubyte)fullWidth();
    }

    // Raising the count may take in lower patterns that have no cells yet, which is why loops over
    // the patterns test patdata first.
    if (index >= module->header.patnum)
        module->header.patnum = (zp_uword)(index + 1);
    return pattern;
}

void ModuleEditor::cleanUnusedPatterns()
{
    if (!module)
        return;
    // Works down from the end and stops at the first pattern with content or a place in the order
    // list, so no gap opens in the middle. Patterns without cells are stepped over: with patnum 6,
    // no cells in 5 and an empty, unlisted 4, clearing 4 sets patnum to 4 and drops both.
    for (zp_sint32 i = module->header.patnum - 1; i > lastRequestedPatternIndex; i--) {
        TXMPattern& pattern = module->phead[i];
        if (!pattern.patdata)
            continue;
        if (!isPatternEmpty(pattern) || isPatternUsed(i))
            break;
        pattern.clear();
        module->header.patnum = (zp_uword)i;
    }
}

void ModuleEditor::reloadCurrentPattern()
{
    // When the editor already shows this pattern at full width, it is not attached again.
    TXMPattern* attached = patternEditor->getPattern();
    if (attached && attached->patdata && attached->channum == fullWidth() &&
        attached == &module->phead[currentPatternIndex])
        return;
    patternEditor->attachPattern(getPattern(currentPatternIndex, false), module);
}

zp_sint32 ModuleEditor::removeUnusedPatterns(bool evaluate, zp_sint32* newIndex)
{
    std::vector<zp_sint32> moved(XModule::MAXPATTERNS);
    // Taken before the removal, because the undo loop below must cover the old range of numbers.
    const int patnum = module->header.patnum < XModule::MAXPATTERNS ? module->header.patnum : XModule::MAXPATTERNS;
    const zp_sint32 removed = module->removeUnusedPatterns(evaluate, moved.data());
    if (!evaluate && removed) {
        changed = true;
        // A pattern number that now holds other cells, or none, loses the
        // steps taken of what it held.
        for (int p = 0; p < patnum; p++)
            if (moved[p] != p)
                patternEditor->forgetUndoSteps(&module->phead[p]);
        // The editor follows its pattern to the new number. If that pattern was removed, the
        // number stays and shows what moved there, or drops to the last pattern when it now lies
        // past the end.
        const zp_sint32 current =
            currentPatternIndex >= 0 && currentPatternIndex < XModule::MAXPATTERNS ? moved[currentPatternIndex] : -1;
        if (current >= 0)
            currentPatternIndex = current;
        else if (currentPatternIndex >= module->header.patnum)
            currentPatternIndex = module->header.patnum - 1;
        reloadCurrentPattern();
    }
    // The caller's array needs room for MAXPATTERNS entries. It is filled when only evaluating,
    // too.
    if (newIndex)
        std::copy(moved.begin(), moved.end(), newIndex);
    return removed;
}

// Both numbers are as stored in the cells, counted from 1, so callers add 1 to an instrument
// index. Returns how many cells were changed.
zp_sint32 ModuleEditor::insRemapSong(zp_sint32 oldInstrument, zp_sint32 newInstrument)
{
    zp_sint32 n = 0;
    for (int p = 0; p < module->header.patnum; p++) {
        TXMPattern& pattern = module->phead[p];
        if (!pattern.patdata)
            continue;
        const zp_uint32 cellSize = pattern.getCellSize();
        const zp_uint32 cells = (zp_uint32)pattern.rows * pattern.channum;
        const zp_sint32 before = n;
        for (zp_uint32 c = 0; c < cells; c++) {
            zp_ubyte& ins = pattern.patdata[c * cellSize + 1];
            if (ins == oldInstrument) {
                ins = (zp_ubyte)newInstrument;
                n++;
            }
        }
        // No undo step is kept, so the pattern's steps would put the old
        // numbers back.
        if (n > before)
            patternEditor->forgetUndoSteps(&pattern);
    }
    if (n > 0)
        changed = true;
    return n;
}

zp_sint32 ModuleEditor::removeUnusedInstruments(bool evaluate, bool, zp_sint32* newIndex)
{
    // The map starts as the identity, so instruments that stay in place need no entry of their own
    // later.
    if (newIndex)
        for (int i = 0; i < MaxInstruments; i++)
            newIndex[i] = i;
    // Every cell of every pattern counts, also patterns the order list skips.
    bool used[MaxInstruments];
    std::memset(used, 0, sizeof used);
    for (int p = 0; p < module->header.patnum; p++) {
        const TXMPattern& pattern = module->phead[p];
        if (!pattern.patdata)
            continue;
        const zp_uint32 cellSize = pattern.getCellSize();
        const zp_uint32 cells = (zp_uint32)pattern.rows * pattern.channum;
        for (zp_uint32 c = 0; c < cells; c++) {
            const zp_ubyte k = pattern.patdata[c * cellSize + 1];
            if (k > 0 && k <= MaxInstruments)
                used[k - 1] = true;
        }
    }

    const int count = module->header.insnum < MaxInstruments ? module->header.insnum : MaxInstruments;
    if (count == 0)
        return 0;
    if (evaluate) {
        zp_sint32 unused = 0;
        for (int i = 0; i < count; i++)
            if (!used[i])
                unused++;
        // One instrument always stays, so with all 5 of 5 unused the answer is 4, the same number
        // the real removal reports.
        return unused == count ? unused - 1 : unused;
    }

    // The unused ones are emptied before anything moves, so the places the others close up into
    // are vacant.
    for (int i = 0; i < count; i++) {
        if (used[i])
            continue;
        zapInstrument(i);
        if (newIndex)
            newIndex[i] = -1;
    }

    // The used ones close up in their old order. When one cannot be moved
    // (memory), it and every later one stay where they are.
    zp_sint32 newCount = 0;
    for (int i = 0; i < count; i++) {
        if (!used[i])
            continue;
        if (newCount < i) {
            XIInstrument* extracted = extractXIInstrument(i);
            const bool moved = insertXIInstrument(newCount, extracted);
            delete extracted;
            if (!moved) {
                zapInstrument(newCount);     // what was half inserted goes again
                // The count must still reach the last used instrument, although empty ones remain
                // in between. With 0, 3 and 5 used and the move of 3 failing, newCount ends at 6.
                for (int j = i; j < count; j++)
                    if (used[j])
                        newCount = j + 1;
                break;
            }
            // The target is always below i and its number no longer occurs in the cells, so
            // renumbering cannot merge two instruments. With 0, 2 and 3 used, 2 moves to 1 first
            // and cells with 3 become 2; then 3 moves to 2 and cells with 4 become 3.
            insRemapSong(i + 1, newCount + 1);
            zapInstrument(i);
        }
        if (newIndex)
            newIndex[i] = newCount;
        newCount++;
    }
    finishSamples();
    // Runs while insnum still has its old value, so the vacated instruments are covered as well.
    validateInstruments();

    // One instrument always stays.
    if (newCount == 0)
        newCount = 1;
    module->header.insnum = (zp_uword)newCount;
    // Keeps the rule that every instrument has exactly 16 samples.
    module->header.smpnum = (zp_uword)(16 * newCount);
    const zp_sint32 removed = count - newCount;
    if (removed != 0)
        changed = true;
    return removed;
}

zp_sint32 ModuleEditor::removeUnusedSamples(bool evaluate, zp_sint32* newIndex)
{
    if (newIndex)
        for (int s = 0; s < XModule::MAXSAMPLES; s++)
            newIndex[s] = s;
    std::vector<bool> used(XModule::MAXSAMPLES, false);
    // Indexed by channel and holding numbers from 1, with 0 for a channel that has had no
    // instrument yet.
    std::vector<zp_ubyte> channelInstrument(256, 0);

    // The song as it plays: order by order, row by row, each channel
    // remembering its last instrument.
    for (int o = 0; o < module->header.ordnum; o++) {
        // A pattern listed twice is scanned twice on purpose: its notes without an instrument
        // number depend on what the channels carried in from the order before.
        const TXMPattern& pattern = module->phead[module->header.ord[o]];
        if (!pattern.patdata)
            continue;
        const zp_uint32 cellSize = pattern.getCellSize();
        for (int r = 0; r < pattern.rows; r++) {
            for (int c = 0; c < pattern.channum; c++) {
                const zp_ubyte* cell = pattern.patdata + ((zp_uint32)r * pattern.channum + c) * cellSize;
                // An empty instrument column keeps the channel's last one. If instrument 2 was set
                // three rows earlier, a bare note still marks the sample instrument 2 maps it to.
                if (cell[1])
                    channelInstrument[c] = cell[1];
                const zp_ubyte note = cell[0];
                const zp_ubyte k = channelInstrument[c];
                if (note >= 1 && note <= 119 && k >= 1) {
                    // Both the instrument and the note are stored from 1, the arrays start at 0.
                    const zp_sint32 s = module->instr[k - 1].snum[note - 1];
                    if (s >= 0 && s < XModule::MAXSAMPLES)
                        used[s] = true;
                }
            }
        }
    }

    zp_sint32 unused = 0;
    // Only slots that hold data count, by the same test as the removal below, so evaluating
    // predicts what a real run frees.
    for (int s = 0; s < module->header.smpnum && s < XModule::MAXSAMPLES; s++)
        if (!used[s] && module->smp[s].sample)
            unused++;
    if (evaluate)
        return unused;

    for (int s = 0; s < module->header.smpnum && s < XModule::MAXSAMPLES; s++) {
        if (used[s] || !module->smp[s].sample)
            continue;
        module->freeSampleMem(module->smp[s].sample, false);
        // The whole record is zeroed, including the name and the envelope numbers.
        std::memset(&module->smp[s], 0, sizeof(TXMSample));
        forgetSampleUndo(s);
        changed = true;
    }

    const int count = module->header.insnum < MaxInstruments ? module->header.insnum : MaxInstruments;
    // Within each block the used samples slide down over the gaps, never into another instrument.
    // Used slots 0, 3 and 7 become 0, 1 and 2. A slot that notes refer to keeps a place even when
    // it has no data.
    for (int i = 0; i < count; i++) {
        EditorInstrument& rec = instruments[i];
        const zp_sint32 b = 16 * i;
        zp_sint32 newSlot[16];
        int next = 0;
        for (int k = 0; k < 16; k++) {
            newSlot[k] = -1;
            if (!used[b + k]) {
                if (newIndex)
                    newIndex[b + k] = -1;
                continue;
            }
            newSlot[k] = next;
            if (next != k) {
                // The record is copied with its data pointer, so the old slot must be zeroed at
                // once, or two slots would own the same data.
                module->smp[b + next] = module->smp[b + k];
                std::memset(&module->smp[b + k], 0, sizeof(TXMSample));
                // Both slots hold other data now.
                forgetSampleUndo(b + next);
                forgetSampleUndo(b + k);
                if (newIndex)
                    newIndex[b + k] = b + next;
            }
            next++;
        }
        // Both note maps follow the move: in instrument 2, a note on slot 3 that moved to slot 1
        // now names sample 33. Notes whose slot was dropped fall back to slot 0.
        for (int n = 0; n < MappedNotes; n++) {
            const zp_ubyte slot = rec.noteToSlot[n];
            const zp_ubyte moved = slot < 16 && newSlot[slot] >= 0 ? (zp_ubyte)newSlot[slot] : 0;
            rec.noteToSlot[n] = moved;
            module->instr[i].snum[n] = (zp_sword)(b + moved);
        }
    }
    if (unused)
        changed = true;
    return unused;
}

void ModuleEditor::optimizeSamples(bool convertTo8Bit, bool minimize, zp_sint32& numConverted,
                                   zp_sint32& numMinimized, bool evaluate)
{
    numConverted = 0;
    numMinimized = 0;
    // The work is done through the sample editor, which has to be pointed at each sample in turn.
    // The sample it showed and its undo setting are remembered here and restored at the end.
    TXMSample* shown = sampleEditor->getSample();
    const bool undo = sampleEditor->isUndoStackActivated();
    sampleEditor->activateUndoStack(false);

    for (sampleIterator = 0; sampleIterator < module->header.smpnum; sampleIterator++) {
        TXMSample& s = module->smp[sampleIterator];
        sampleEditor->attachSample(&s, module);
        if (convertTo8Bit && s.is16Bit() && s.sample && s.samplen) {
            numConverted++;
            if (!evaluate)
                sampleEditor->convertSampleResolution(true);
        }
        // The sample has to be looped and have data behind the loop end: start 200 and length 300
        // in a sample of 1000 qualifies, as 500 is below 1000. The sum is taken in 64 bits so that
        // large values cannot wrap and pass the test.
        if (minimize && s.sample && s.samplen && (s.type & 3) &&
            (uint64_t)s.loopstart + s.looplen < s.samplen) {
            numMinimized++;
            if (!evaluate)
                sampleEditor->minimizeSample();
        }
    }
    // Leaves the shared iterator in its finished state for getNextSampleInfo.
    sampleIterator = -1;
    sampleEditor->activateUndoStack(undo);
    sampleEditor->attachSample(shown, module);
    if (!evaluate && (numConverted || numMinimized))
        changed = true;
}
