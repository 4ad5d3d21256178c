/*
 * Counts or carries out a song clean-up chosen by the bits of an option word, and tests single
 * bits of a second one. cleanUp() decodes its word and takes one of two paths: an evaluation goes
 * through plan(), which simulates the removals with tables of kept patterns, instruments and
 * samples, while a real run calls the document's own removal methods inside one critical section
 * and records where things moved. Both paths log in the same order. The steps must stay in the
 * order patterns, instruments, samples, sample optimising, since the later ones depend on what the
 * earlier ones left.
 */
#include "document/OptimizeOperations.h"

#include "document/ModuleEditor.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <numeric>
#include <vector>

namespace OptimizeOperations {

namespace {

// Bit of OPTIMIZER_1 behind each operand family, in the tools' order.
const kw_uint32 operandBits[NumOperandFamilies] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 5, 11, 12, 13, 14};

// The format must take exactly one int. Text beyond 63 characters is cut off.
void addLine(KwSimpleVector<KwString>& log, const char* format, zp_sint32 count)
{
    char line[64];
    std::snprintf(line, sizeof line, format, (int)count);
    log.add(new KwString(line));
}

// Results of one evaluation; a count stays 0 when its check is not enabled.
struct Counts
{
    zp_sint32 patterns = 0, instruments = 0, samples = 0, minimized = 0, converted = 0;
};

// What a real run would remove and convert, step after step, without
// changing anything: each check sees the song as the checks before it left
// it (instruments named only in removed patterns are unused, samples of
// removed instruments are gone before the sample checks), so the analysis
// counts exactly what the real run does.
Counts plan(ModuleEditor& document, bool patterns, bool instruments, bool samples, bool minimize, bool convert)
{
    Counts counts;
    XModule& m = *document.getModule();
    const TXMHeader& h = m.header;
    // Both counts are capped at the table sizes, because they bound the loops and lookups below.
    const int patnum = h.patnum < XModule::MAXPATTERNS ? h.patnum : XModule::MAXPATTERNS;
    const int ordnum = h.ordnum < XModule::MAXORDERS ? h.ordnum : XModule::MAXORDERS;

    std::vector<bool> patternKept(XModule::MAXPATTERNS, true);
    if (patterns) {
        counts.patterns = document.removeUnusedPatterns(true);
        if (counts.patterns) {
            // A pattern is kept when an order names it; entries at or above patnum are ignored.
            // With patnum 5, the orders 0, 2, 2 and 7 keep patterns 0 and 2.
            std::vector<bool> used(XModule::MAXPATTERNS, false);
            for (int i = 0; i < ordnum; i++)
                if (h.ord[i] < patnum)
                    used[h.ord[i]] = true;
            patternKept = used;
        }
    }

    const int insnum = h.insnum < ModuleEditor::MaxInstruments ? h.insnum : ModuleEditor::MaxInstruments;
    std::vector<bool> instrumentKept(ModuleEditor::MaxInstruments, true);
    if (instruments && insnum > 0) {
        std::vector<bool> used(ModuleEditor::MaxInstruments, false);
        for (int p = 0; p < patnum; p++) {
            const TXMPattern& pattern = m.phead[p];
            if (!patternKept[p] || !pattern.patdata)
                continue;
            const zp_uint32 cells = (zp_uint32)pattern.rows * pattern.channum;
            for (zp_uint32 c = 0; c < cells; c++) {
                // Byte 1 of a cell is the instrument number counted from 1, with 0 for none, so a
                // 3 marks entry 2.
                const zp_ubyte k = pattern.patdata[c * pattern.getCellSize() + 1];
                if (k > 0 && k <= ModuleEditor::MaxInstruments)
                    used[k - 1] = true;
            }
        }
        int unused = 0;
        for (int i = 0; i < insnum; i++)
            unused += !used[i];
        // When no instrument is used, one is left out of the count: 4 instruments without a use
        // give 3.
        counts.instruments = unused == insnum ? unused - 1 : unused;
        instrumentKept = used;
    }

    // The sample walk follows the order list, which removing patterns and
    // instruments renumbers but does not change.
    std::vector<bool> sampleKept(XModule::MAXSAMPLES, true);
    const int smpnum = h.smpnum < XModule::MAXSAMPLES ? h.smpnum : XModule::MAXSAMPLES;
    if (samples) {
        std::vector<bool> reached(XModule::MAXSAMPLES, false);
        // A note without an instrument number takes the last one named in its channel, so the
        // number is carried across rows and from one pattern to the next in song order.
        std::vector<zp_ubyte> channelInstrument(256, 0);
        for (int o = 0; o < ordnum; o++) {
            const TXMPattern& pattern = m.phead[h.ord[o]];
            if (!pattern.patdata)
                continue;
            for (int r = 0; r < pattern.rows; r++)
                for (int c = 0; c < pattern.channum; c++) {
                    const zp_ubyte* cell =
                        pattern.patdata + ((zp_uint32)r * pattern.channum + c) * pattern.getCellSize();
                    if (cell[1])
                        channelInstrument[c] = cell[1];
                    const zp_ubyte k = channelInstrument[c];
                    // Notes 1 to 119 index the instrument's key table from 0. Other values, and
                    // notes before the channel has named an instrument, reach no sample.
                    if (cell[0] >= 1 && cell[0] <= 119 && k >= 1) {
                        const zp_sint32 s = m.instr[k - 1].snum[cell[0] - 1];
                        if (s >= 0 && s < XModule::MAXSAMPLES)
                            reached[s] = true;
                    }
                }
        }
        for (int s = 0; s < smpnum; s++) {
            if (!m.smp[s].sample || reached[s])
                continue;
            sampleKept[s] = false;
            // An instrument owns 16 consecutive sample slots, so sample 35 belongs to instrument
            // 2. A sample that goes with its removed instrument is marked as not kept but not
            // counted here.
            if (s / 16 >= ModuleEditor::MaxInstruments || instrumentKept[s / 16])
                counts.samples++;
        }
    }

    for (int s = 0; s < smpnum; s++) {
        const TXMSample& x = m.smp[s];
        if (!x.sample || !x.samplen || !sampleKept[s] ||
            (s / 16 < ModuleEditor::MaxInstruments && !instrumentKept[s / 16]))
            continue;
        if (convert && x.is16Bit())
            counts.converted++;
        // The loop end is added up in 64 bits so that a large start plus length cannot wrap. Start
        // 100 and length 200 count in a sample of length 1000, but not in one of length 300, where
        // the loop ends with the sample.
        if (minimize && (x.type & 3) && (uint64_t)x.loopstart + x.looplen < x.samplen)
            counts.minimized++;
    }
    return counts;
}

} // namespace

// Starts as the identity, so a step that does not run leaves its numbers mapping to themselves.
Renumbering::Renumbering()
    : patterns(XModule::MAXPATTERNS), instruments(ModuleEditor::MaxInstruments), samples(XModule::MAXSAMPLES)
{
    for (std::vector<zp_sint32>* table : {&patterns, &instruments, &samples})
        std::iota(table->begin(), table->end(), 0);
}

// Index 5 tests bit 6 and index 10 tests bit 5. The range test must come first, as it keeps the
// table lookup in bounds; an index of 15 or more gives false.
bool operandFamily(kw_uint32 optimizer1, kw_uint32 index)
{
    return index < NumOperandFamilies && (optimizer1 >> operandBits[index]) & 1;
}

bool relocatedEffect(kw_uint32 optimizer1, kw_uint32 index)
{
    return index < NumRelocatedEffects && (optimizer1 >> (15 + index)) & 1;
}

void cleanUp(ModuleEditor& document, kw_uint32 optimizer0, bool evaluate, KwSimpleVector<KwString>& log,
             Renumbering* moved)
{
    // The removal options and the remapping take effect only together with RemoveUnused. A word of
    // 0x22, which is RemovePatterns and MinimizeSamples, therefore only minimizes.
    const bool removeUnused = optimizer0 & RemoveUnused;
    const bool patterns = removeUnused && (optimizer0 & RemovePatterns);
    const bool instruments = removeUnused && (optimizer0 & RemoveInstruments);
    const bool remap = removeUnused && (optimizer0 & RemapInstruments);
    const bool samples = removeUnused && (optimizer0 & RemoveSamples);
    const bool minimize = optimizer0 & MinimizeSamples;
    const bool convert = optimizer0 & ConvertSamplesTo8Bit;

    // Returns before the critical section and leaves `moved` untouched, since nothing has moved.
    if (evaluate) {
        const Counts c = plan(document, patterns, instruments, samples, minimize, convert);
        if (patterns)
            addLine(log, "Unused patterns: %i", c.patterns);
        if (instruments)
            addLine(log, "Unused instruments: %i", c.instruments);
        if (samples)
            addLine(log, "Unused samples: %i", c.samples);
        if (minimize)
            addLine(log, "Minimized samples: %i", c.minimized);
        if (convert)
            addLine(log, "Converted samples: %i", c.converted);
        return;
    }

    // One suspension for the whole run: the instrument removal zaps and
    // moves instruments many times, and the song must not restart between.
    document.enterCriticalSection();
    Renumbering run;
    if (patterns)
        addLine(log, "Unused patterns: %i", document.removeUnusedPatterns(evaluate, run.patterns.data()));
    if (instruments)
        addLine(log, "Unused instruments: %i",
                document.removeUnusedInstruments(evaluate, remap, run.instruments.data()));
    // The samples close up inside the instruments as they are after the
    // instruments closed up: an old sample moves with its instrument first.
    std::vector<zp_sint32> closedUp(XModule::MAXSAMPLES);
    if (samples)
        addLine(log, "Unused samples: %i", document.removeUnusedSamples(evaluate, closedUp.data()));
    for (int s = 0; s < XModule::MAXSAMPLES; s++) {
        // If instrument 2 became 1, old sample 35 first turns into 16 * 1 + 3 = 19, and
        // closedUp[19] then gives its final number. A sample of a removed instrument stays at -1,
        // which must not be used as an index.
        const zp_sint32 instrument = s / 16 < ModuleEditor::MaxInstruments ? run.instrument(s / 16) : s / 16;
        const zp_sint32 withInstrument = instrument < 0 ? -1 : 16 * instrument + s % 16;
        run.samples[s] = withInstrument < 0 || !samples ? withInstrument : closedUp[withInstrument];
    }
    if (moved)
        *moved = run;
    // One call does both jobs and reports through the two counters. It hands back no renumbering,
    // so `moved` is already final.
    if (minimize || convert) {
        zp_sint32 converted = 0, minimized = 0;
        document.optimizeSamples(convert, minimize, converted, minimized, evaluate);
        if (minimize)
            addLine(log, "Minimized samples: %i", minimized);
        if (convert)
            addLine(log, "Converted samples: %i", converted);
    }
    // Pairs with enterCriticalSection() above; a return added in between would skip it.
    document.leaveCriticalSection();
}

} // namespace OptimizeOperations
