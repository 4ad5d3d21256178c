// links: tracker
// The pattern model's editing operations over a full pattern: 256 rows of 32
// channels, every cell holding a note, an instrument, a volume-column and an
// effect-column command. Each operation runs through the model as the user
// starts it, so each time includes both undo snapshots (the pattern packed
// before and after) and the push of the step; undo and redo restore one.
// The pattern is put back before every run, outside the timed part.
//   bench_pattern_tools [runs per operation]
#include "module/Effects.h"
#include "module/XModule.h"
#include "pattern/PatternEditor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {

typedef PatternEditor PE;
typedef PatternEditorTools::Position Position;

// Monotonic time in seconds; only differences count, and main scales them by 1e6 to microseconds.
double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// A busy pattern whose cells all differ from their neighbours, so that
// packing finds no runs of zeros.
void fillPattern(TXMPattern& p, int rows)
{
    // Pairs of effect command and operand. The modulus that picks one below must match the ten
    // entries.
    static const kw_uint8 effects[][2] = {{0x0A, 0x04}, {0x03, 0x20}, {0x01, 0x10}, {0x04, 0x48}, {0x0F, 0x06},
                                          {0x08, 0x80}, {0x3A, 0x02}, {0x19, 0x30}, {0x0C, 0x80}, {0x05, 0x00}};
    // Replaces the cell data the pattern owns. The new dimensions are set before getDataSize is
    // asked, so that the block fits the new shape and not the previous one.
    delete[] p.patdata;
    p.rows = (zp_uword)rows;
    p.channum = 32;
    p.effnum = 2;
    p.patdata = new zp_ubyte[p.getDataSize()];
    // A fixed seed makes the same pattern on every call, so all runs of an operation work on equal
    // data.
    unsigned seed = 12345;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < 32; c++) {
            // A linear congruential step; unsigned overflow wraps, which it relies on. The fields
            // below draw on different bits of the one value.
            seed = seed * 1103515245u + 12345u;
            // Six bytes a cell: note, instrument, then two command and operand pairs. Row 1,
            // channel 2 starts at 6 * (32 + 2) = 204.
            zp_ubyte* cell = p.patdata + 6 * (r * 32 + c);
            // The added 1 keeps notes in 1 to 96 and instruments in 1 to 16, so neither field is
            // ever zero.
            cell[0] = (zp_ubyte)(1 + (seed >> 16) % 96);
            cell[1] = (zp_ubyte)(1 + (seed >> 8) % 16);
            cell[2] = Effects::SetVolume;
            cell[3] = (zp_ubyte)(seed >> 24);
            const kw_uint8* e = effects[(seed >> 4) % 10];
            cell[4] = e[0];
            cell[5] = e[1];
        }
}

// One line of the results. prepare brings the editor into the state the operation needs and is not
// timed; run is the timed part and gets the same editor.
struct Operation
{
    const char* name;
    int rows;     // the pattern's rows before the operation
    std::function<void(PE&)> prepare;
    std::function<void(PE&)> run;
};

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    // One module serves all operations; its first pattern is refilled in place before each run.
    XModule module;
    module.createEmptySong(true, true, 32);
    module.header.patnum = 1;
    for (int n = 0; n < 120; n++)
        module.instr[0].snum[n] = 0;

    PatternEditorTools::TransposeParameters transpose = {96, 0, 255, 1, 96, 1};
    PatternEditorTools::RelocateParameters relocate = {true, true, true, true, true, true, true, true};
    // Shared by the fill and zero operand cases, with every command flag switched on.
    PatternEditorTools::OperandOptimizeParameters families;
    for (bool& b : families.command)
        b = true;
    // The common starting state: the whole pattern selected and the cursor at channel 5, row 100,
    // away from the edges. Position takes the channel first, then the row.
    auto selectAll = [](PE& e) {
        e.selectAll();
        e.setCursor(Position{5, 100, 0});
    };
    auto nothing = [](PE&) {};

    // Several entries capture the parameter sets and selectAll by reference, so those locals must
    // live as long as this list. Rows are the size before the operation, which is why expanding
    // starts from 128 and ends at 256.
    const std::vector<Operation> operations = {
        {"transpose selection", 256, selectAll, [&](PE& e) { e.noteTransposeSelectionCore(transpose, false); }},
        {"transpose track", 256, selectAll, [&](PE& e) { e.noteTransposeTrackCore(transpose, false); }},
        {"transpose pattern", 256, selectAll, [&](PE& e) { e.noteTransposePatternCore(transpose, false); }},
        {"remap selection", 256, selectAll, [](PE& e) { e.insRemapSelection(3, 7); }},
        {"remap track", 256, selectAll, [](PE& e) { e.insRemapTrack(3, 7); }},
        {"remap pattern", 256, selectAll, [](PE& e) { e.insRemapPattern(3, 7); }},
        {"swap channels", 256, selectAll, [](PE& e) { e.swapChannels(2, 29); }},
        {"split track", 256, selectAll, [](PE& e) { e.splitTrack(7, false, true); }},
        {"interpolate", 256, selectAll, [](PE& e) { e.interpolateValuesInSelection(); }},
        {"scale volume selection", 256, selectAll, [](PE& e) { e.scaleVolumeSelection(0.5f, 1.5f); }},
        {"scale volume track", 256, selectAll, [](PE& e) { e.scaleVolumeTrack(0.5f, 1.5f); }},
        {"scale volume pattern", 256, selectAll, [](PE& e) { e.scaleVolumePattern(0.5f, 1.5f); }},
        {"relocate selection", 256, selectAll, [&](PE& e) { e.relocateCommandsSelection(relocate, false); }},
        {"relocate track", 256, selectAll, [&](PE& e) { e.relocateCommandsTrack(relocate, false); }},
        {"relocate pattern", 256, selectAll, [&](PE& e) { e.relocateCommandsPattern(relocate, false); }},
        {"fill operands selection", 256, selectAll, [&](PE& e) { e.fillOperandsSelection(families, false); }},
        {"fill operands track", 256, selectAll, [&](PE& e) { e.fillOperandsTrack(families, false); }},
        {"fill operands pattern", 256, selectAll, [&](PE& e) { e.fillOperandsPattern(families, false); }},
        {"zero operands selection", 256, selectAll, [&](PE& e) { e.zeroOperandsSelection(families, false); }},
        {"zero operands track", 256, selectAll, [&](PE& e) { e.zeroOperandsTrack(families, false); }},
        {"zero operands pattern", 256, selectAll, [&](PE& e) { e.zeroOperandsPattern(families, false); }},
        {"copy", 256, selectAll, [](PE& e) { e.copy(PE::ClipBoardTypePattern); }},
        {"cut", 256, selectAll, [](PE& e) { e.cut(PE::ClipBoardTypePattern); }},
        {"paste", 256,
         [&](PE& e) {
             // The copy belongs to the preparation, so only the paste is timed. The cursor then
             // moves to the top of channel 1, one channel to the right of where the copied block
             // began.
             selectAll(e);
             e.copy(PE::ClipBoardTypePattern);
             e.setCursor(Position{1, 0, 0});
         },
         [](PE& e) { e.paste(PE::ClipBoardTypePattern, false); }},
        {"porous paste", 256,
         [&](PE& e) {
             // The same preparation as for the plain paste, so the two figures differ only by the
             // porous flag.
             selectAll(e);
             e.copy(PE::ClipBoardTypePattern);
             e.setCursor(Position{1, 0, 0});
         },
         [](PE& e) { e.paste(PE::ClipBoardTypePattern, true); }},
        {"block clear", 256, selectAll, [](PE& e) { e.clearSelection(); }},
        {"shrink 256 to 128", 256, nothing, [](PE& e) { e.shrinkPattern(); }},
        {"expand 128 to 256", 128, nothing, [](PE& e) { e.expandPattern(); }},
        {"undo", 256,
         [&](PE& e) {
             // A remap of the whole pattern leaves the step that the timed undo takes back.
             selectAll(e);
             e.insRemapPattern(3, 7);
         },
         [](PE& e) { e.undo(); }},
        {"redo", 256,
         [&](PE& e) {
             // Redo needs a step that has already been undone, so the remap and its undo both come
             // first, untimed.
             selectAll(e);
             e.insRemapPattern(3, 7);
             e.undo();
         },
         [](PE& e) { e.redo(); }},
    };

    std::printf("%-26s %12s %12s\n", "operation", "median", "best");
    for (const Operation& op : operations) {
        std::vector<double> times;
        for (int i = 0; i < runs; i++) {
            // Puts the cells and the row count back, since the previous run may have changed both;
            // a second shrink would otherwise start from 128 rows. It comes before the attach
            // because it frees the old cell data and allocates new.
            fillPattern(module.phead[0], op.rows);
            // A new editor for each run starts with no undo steps from earlier runs, and it is
            // gone before the next fill replaces the cell data.
            PatternEditor editor;
            editor.attachPattern(&module.phead[0], &module);
            op.prepare(editor);
            const double t0 = now();
            op.run(editor);
            times.push_back(now() - t0);
        }
        // Once sorted, the fastest run is in front and the median in the middle; with the default
        // 200 runs that is index 100, the upper of the two middle times.
        std::sort(times.begin(), times.end());
        std::printf("%-26s %9.1f us %9.1f us\n", op.name, times[times.size() / 2] * 1e6, times[0] * 1e6);
    }
    return 0;
}
