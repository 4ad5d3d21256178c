// The block tools (transpose, remap, swap, split, interpolation, volume
// scaling) and the effect-column tools (relocation, operand fill and zeroing)
// through the model, each case with its undo step and notifications.
#include "pattern/PatternEditor.h"

#include "PatternEditCase.h"

#include <gtest/gtest.h>

namespace {

using namespace pattern_test;

typedef PatternEditor PE;
typedef PatternEditorTools::TransposeParameters Transpose;
typedef PatternEditorTools::RelocateParameters Relocate;
// In this struct command[] holds one flag per command family. The cases below use index 0 for
// command 0x01, index 4 for 0x0A, 0x05 and 0x06 together, and index 13 for 0x41.
typedef PatternEditorTools::OperandOptimizeParameters Families;

// The content of a cell before an edit. Expected images and counts are worked out from it, for
// instance f(ch, row).note + 1 after a transpose by one.
Cell f(int channel, int row)
{
    return filledCell(channel, row);
}

// The six values are note, instrument, volume-column effect and operand, effect-column effect and
// operand. The raw offsets [0] to [5] used on images and patdata follow the same order.
const Cell Empty = {0, 0, 0, 0, 0, 0};

// A position is channel, row and inner column: 0 is the note, 1 and 2 the instrument, 3 and 4 the
// volume column, 5 to 7 the effect column. The corners go in as given, so a case can pass the
// bottom row first to stand for a block drawn upwards.
void select(Rig& r, Position a, Position b)
{
    r.editor->setSelectionStart(a);
    r.editor->setSelectionEnd(b);
}

// Sets the notes of one channel, rows 0 onwards; the rest of the cells stay.
void notes(Rig& r, int channel, const std::vector<int>& values)
{
    for (int row = 0; row < 16; row++) {
        Cell c = get(r.pattern(), channel, row);
        // Rows past the end of the list lose their filled note, so no leftover note can add to a
        // count. Their instrument and effects remain.
        c.note = row < (int)values.size() ? values[row] : 0;
        put(r.pattern(), channel, row, c);
    }
}

void clearChannels(Rig& r, int first, int last)
{
    for (int ch = first; ch <= last; ch++)
        for (int row = 0; row < 16; row++)
            put(r.pattern(), ch, row, Empty);
}

// Touches byte 0 of the expected cell alone: a note erased by a transpose still leaves its
// instrument and both effect columns in place.
void setNote(Image& e, int channel, int row, int note)
{
    e.at(channel, row)[0] = (kw_uint8)note;
}

// The widest ranges: 96 first, then instruments 0 to 255, notes 1 to 96 and the amount. A key-off,
// 121, lies outside the note range and so is not moved.
Transpose all(int amount)
{
    return Transpose{96, 0, 255, 1, 96, amount};
}

// --- Transpose -------------------------------------------------------------------

TEST(PatternBlockTools, NoteTranspose)
{
    // Channel 0: B-7, B-6, C-7, a note above 96, a key-off.
    auto edges = [](Rig& r) {
        // Under +12, 96 and 85 would become 108 and 97 and are erased, while 84 becomes exactly 96
        // and stays. 97 and 121 start outside the note range and are neither moved nor erased.
        notes(r, 0, {96, 84, 85, 97, 121});
        r.editor->setCursor({0, 3, 0});
    };
    // The number in each case is the value returned. A real transpose counts the notes that land
    // in range, an evaluating one counts those that would be erased. The edge rows therefore give
    // 1 for the first case and 2 for the second, although three notes change.
    const std::vector<EditCase> cases = {
        {"+12 erases what passes the highest note, B-7 too", edges,
         [](PE& e, Advance&) { return e.noteTransposeTrackCore(all(12), false); }, 1,
         [](Image& e) {
             setNote(e, 0, 0, 0);
             setNote(e, 0, 1, 96);
             setNote(e, 0, 2, 0);
         },
         Edit, -1, PE::LastChangeNoteTransposeTrack},
        {"evaluating counts the notes it would erase", edges,
         [](PE& e, Advance&) { return e.noteTransposeTrackCore(all(12), true); }, 2, nullptr, NoChange, -1,
         PE::LastChangeNoteTransposeTrack},
        {"downwards below C-0 erases", [](Rig& r) { notes(r, 0, {1, 2, 13}); },
         [](PE& e, Advance&) { return e.noteTransposeTrackCore(all(-12), false); }, 1,
         [](Image& e) {
             // 1 and 2 less 12 fall below the lowest note and are erased; 13 becomes 1, the
             // lowest, and is the one note counted.
             setNote(e, 0, 0, 0);
             setNote(e, 0, 1, 0);
             setNote(e, 0, 2, 1);
         },
         Edit},
        {"only instruments and notes in their ranges",
         [](Rig& r) {
             // Both ends of the note range belong to it, and it is tested against the note before
             // the shift: 50 and 60 move, 49 and 61 do not, and 60 may become 61 although that is
             // outside the range.
             notes(r, 3, {49, 50, 60, 61});
             r.editor->setCursor({3, 0, 0});
         },
         [](PE& e, Advance&) { return e.noteTransposeTrackCore(Transpose{96, 4, 4, 50, 60, 1}, false); },
         2,
         [](Image& e) {
             setNote(e, 3, 1, 51);
             setNote(e, 3, 2, 61);
         },
         Edit},
        {"an instrument outside the range",
         [](Rig& r) {
             // The notes are in range, but this channel's cells carry instrument 4 and the range
             // starts at 5, so nothing moves.
             notes(r, 3, {49, 50});
             r.editor->setCursor({3, 0, 0});
         },
         [](PE& e, Advance&) { return e.noteTransposeTrackCore(Transpose{96, 5, 255, 1, 96, 1}, false); },
         0, nullptr, NoChange},
        {"a block from the instrument of channel 2 takes channel 2's notes", [](Rig& r) { select(r, {2, 0, 1}, {5, 3, 7}); },
         [](PE& e, Advance&) { return e.noteTransposeSelectionCore(all(1), false); }, 16,
         [](Image& e) {
             // With several channels in the block, the first channel's notes move even though the
             // block starts right of them: 4 channels by 4 rows make 16. The next case pins the
             // opposite for a block within one channel.
             for (int ch = 2; ch <= 5; ch++)
                 for (int row = 0; row <= 3; row++)
                     setNote(e, ch, row, f(ch, row).note + 1);
         },
         Edit, -1, PE::LastChangeNoteTransposeSelection},
        {"a one-channel block from the instrument changes nothing", [](Rig& r) { select(r, {2, 0, 1}, {2, 3, 7}); },
         [](PE& e, Advance&) { return e.noteTransposeSelectionCore(all(1), false); }, 0, nullptr, NoChange},
        {"a one-channel block on the notes", [](Rig& r) { select(r, {2, 3, 0}, {2, 0, 0}); },
         [](PE& e, Advance&) { return e.noteTransposeSelectionCore(all(1), false); }, 4,
         [](Image& e) {
             for (int row = 0; row <= 3; row++)
                 setNote(e, 2, row, f(2, row).note + 1);
         },
         Edit},
        {"the pattern, instruments 3 and 4", nullptr,
         [](PE& e, Advance&) { return e.noteTransposePatternCore(Transpose{96, 3, 4, 1, 96, 1}, false); }, 31,
         [](Image& e) {
             // Channel 3's row 10 holds B-7 and is erased.
             for (int ch = 2; ch <= 3; ch++)
                 for (int row = 0; row < 16; row++) {
                     // Channels 2 and 3 carry instruments 3 and 4, which gives 32 notes. The one
                     // that would become 97 is erased and not counted, hence the 31 above.
                     const int n = f(ch, row).note + 1;
                     setNote(e, ch, row, n > 96 ? 0 : n);
                 }
         },
         Edit, -1, PE::LastChangeNoteTransposePattern},
    };
    for (const EditCase& c : cases)
        runEditCase(c);
}

// --- Remap and swap ---------------------------------------------------------------

TEST(PatternBlockTools, InstrumentRemapAndChannelSwap)
{
    // Gives channels 0 to 2 the same instrument in rows 0 to 3, so that the block's edges alone
    // decide which cells are remapped. A cell takes 6 bytes, a row has 8 channels, and byte 1 is
    // the instrument.
    auto threes = [](Rig& r) {
        for (int ch = 0; ch <= 2; ch++)
            for (int row = 0; row <= 3; row++)
                r.pattern().patdata[6 * (row * 8 + ch) + 1] = 3;
    };
    // In the filled pattern channel n carries instrument n + 1. That is why remapping 3 on track 2
    // reaches 16 rows and remapping 1 over the pattern changes channel 0 alone.
    const std::vector<EditCase> cases = {
        {"a block from the effect of channel 0 to the note of channel 2 remaps channel 1 only",
         [&](Rig& r) {
             threes(r);
             // The block starts right of channel 0's instrument and ends left of channel 2's, so
             // both are outside it. Channel 1 is covered in full: one instrument in each of 4
             // rows.
             select(r, {0, 0, 5}, {2, 3, 0});
         },
         [](PE& e, Advance&) { return e.insRemapSelection(3, 5); }, 4,
         [](Image& e) {
             for (int row = 0; row <= 3; row++)
                 e.at(1, row)[1] = 5;
         },
         Edit, -1, PE::LastChangeInsRemapSelection},
        {"a block reaching the instrument in its first and last channels", [&](Rig& r) {
             threes(r);
             // The start is on the second instrument digit and the end on the first. Touching
             // either digit is enough to include the whole instrument, so 3 channels by 4 rows
             // give 12.
             select(r, {0, 0, 2}, {2, 3, 1});
         },
         [](PE& e, Advance&) { return e.insRemapSelection(3, 5); }, 12,
         [](Image& e) {
             for (int ch = 0; ch <= 2; ch++)
                 for (int row = 0; row <= 3; row++)
                     e.at(ch, row)[1] = 5;
         },
         Edit},
        {"the cursor's track", [](Rig& r) { r.editor->setCursor({2, 9, 4}); },
         [](PE& e, Advance&) { return e.insRemapTrack(3, 9); }, 16,
         [](Image& e) {
             for (int row = 0; row < 16; row++)
                 e.at(2, row)[1] = 9;
         },
         Edit, -1, PE::LastChangeInsRemapTrack},
        {"the pattern", nullptr, [](PE& e, Advance&) { return e.insRemapPattern(1, 2); }, 16,
         [](Image& e) {
             for (int row = 0; row < 16; row++)
                 e.at(0, row)[1] = 2;
         },
         Edit, -1, PE::LastChangeInsRemapPattern},
        {"an instrument nobody plays", nullptr, [](PE& e, Advance&) { return e.insRemapPattern(77, 2); }, 0, nullptr,
         NoChange},
        {"swap two channels", nullptr, [](PE& e, Advance&) { return e.swapChannels(1, 6); }, 16,
         [](Image& e) {
             // Both sides read f(), the content before the swap, so the order of the two writes
             // does not matter. The returned 16 counts rows exchanged, not the 32 cells written.
             for (int row = 0; row < 16; row++) {
                 set(e, 1, row, f(6, row));
                 set(e, 6, row, f(1, row));
             }
         },
         Edit, -1, PE::LastChangeSwapChannels},
        {"a channel with itself takes no step", nullptr, [](PE& e, Advance&) { return e.swapChannels(3, 3); }, 0,
         nullptr, Nothing},
        {"a channel outside the pattern is refused", nullptr, [](PE& e, Advance&) { return e.swapChannels(1, 8); }, 0,
         nullptr, Nothing},
        {"a channel outside the shown ones is refused", [](Rig& r) { r.editor->setNumVisibleChannels(4); },
         [](PE& e, Advance&) { return e.swapChannels(1, 5); }, 0, nullptr, Nothing},
    };
    for (const EditCase& c : cases)
        runEditCase(c);
}

// --- Split ---------------------------------------------------------------------------

// Channel 0: C-4, D-4, E-4 with tone portamento, a volume slide alone, F-4,
// nothing, G-4, A-4; channels 1 to 3 empty.
void splitExample(Rig& r)
{
    // The target channels must start empty: the expected image then needs just the moved cells,
    // and no filled cell is left in rows 5 and 8 to 15 of the split channel.
    clearChannels(r, 0, 3);
    put(r.pattern(), 0, 0, Cell{49, 1, 0, 0, 0, 0});
    put(r.pattern(), 0, 1, Cell{51, 1, 0, 0, 0, 0});
    // A note with tone portamento continues the note before it. Sent to a channel of its own it
    // would have nothing to slide from, so the split has to keep it with row 1's note.
    put(r.pattern(), 0, 2, Cell{53, 0, 0, 0, 0x03, 0x20});
    // A command without a note acts on the note still sounding, so it too must go where that note
    // went.
    put(r.pattern(), 0, 3, Cell{0, 0, 0, 0, 0x0A, 0x04});
    put(r.pattern(), 0, 4, Cell{54, 1, 0, 0, 0, 0});
    put(r.pattern(), 0, 6, Cell{56, 1, 0, 0, 0, 0});
    put(r.pattern(), 0, 7, Cell{58, 1, 0x0C, 0x80, 0, 0});
    r.editor->setCursor({0, 0, 0});
}

// Where the example's cells go over 2 further channels.
void splitExampleMoved(Image& e, bool noteOff)
{
    // Each new note takes the next of the three channels 0, 1, 2 and then starts again at 0: row 0
    // stays, row 1 goes to channel 1 with rows 2 and 3 behind it, row 4 to channel 2, row 6 back
    // to channel 0, row 7 to channel 1.
    const Cell offOrEmpty = noteOff ? Cell{121, 0, 0, 0, 0, 0} : Empty;
    set(e, 1, 1, Cell{51, 1, 0, 0, 0, 0});
    set(e, 1, 2, Cell{53, 0, 0, 0, 0x03, 0x20});
    set(e, 1, 3, Cell{0, 0, 0, 0, 0x0A, 0x04});
    set(e, 2, 4, Cell{54, 1, 0, 0, 0, 0});
    set(e, 1, 7, Cell{58, 1, 0x0C, 0x80, 0, 0});
    // These are the five cells that left channel 0, matching the count of 5 returned. Row 6 is
    // absent because its turn falls on channel 0, and row 5 was empty and gets no key-off.
    for (int row : {1, 2, 3, 4, 7})
        set(e, 0, row, offOrEmpty);
}

TEST(PatternBlockTools, TrackSplit)
{
    const std::vector<EditCase> cases = {
        {"notes spread, portamento and commands follow their note", splitExample,
         [](PE& e, Advance&) { return e.splitTrack(2, false, false); }, 5,
         [](Image& e) { splitExampleMoved(e, false); }, Edit, -1, PE::LastChangeSplitTrack},
        {"with note-off the moved cells leave a key-off", splitExample,
         [](PE& e, Advance&) { return e.splitTrack(2, false, true); }, 5,
         [](Image& e) { splitExampleMoved(e, true); }, Edit},
        {"a selection drawn bottom-up includes its last row",
         [](Rig& r) {
             splitExample(r);
             // The block covers rows 1 to 4. Its first note, in row 1, stays in channel 0 with the
             // two rows that follow it, and row 4 is next in turn and goes to channel 1. Leaving
             // out the last row would give 0 instead of 1.
             select(r, {0, 4, 7}, {0, 1, 0});
         },
         [](PE& e, Advance&) { return e.splitTrack(2, true, false); }, 1,
         [](Image& e) {
             set(e, 1, 4, Cell{54, 1, 0, 0, 0, 0});
             set(e, 0, 4, Empty);
         },
         Edit},
        {"a selection over two channels", [](Rig& r) {
             splitExample(r);
             // A block wider than one channel is refused with -1, which a caller can tell from the
             // 0 returned when there is no selection.
             select(r, {0, 0, 0}, {1, 4, 7});
         },
         [](PE& e, Advance&) { return e.splitTrack(2, true, false); }, -1, nullptr, Nothing},
        {"no selection", splitExample, [](PE& e, Advance&) { return e.splitTrack(2, true, false); }, 0, nullptr,
         Nothing},
        {"targets wrap inside the pattern whatever channels are shown",
         [](Rig& r) {
             clearChannels(r, 0, 7);
             // Ten further channels make a round of eleven turns, wrapped over the pattern's 8
             // channels. Rows 0 to 7 go to channels 0 to 7, rows 8, 9 and 10 to channels 0, 1 and
             // 2, and row 11 starts the next round at channel 0. Rows 0, 8 and 11 thus stay put,
             // leaving 9 moves.
             notes(r, 0, {49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60});
             // More channels than the pattern has. A wrap by this number would send row 8 to
             // channel 8, outside the pattern.
             r.editor->setNumVisibleChannels(32);
             r.editor->setCursor({0, 0, 0});
         },
         [](PE& e, Advance&) { return e.splitTrack(10, false, false); }, 9,
         [](Image& e) {
             for (int row : {1, 2, 3, 4, 5, 6, 7}) {
                 // Here the row number doubles as the target channel, as the first eight notes go
                 // one channel further each row.
                 setNote(e, row, row, 49 + row);
                 setNote(e, 0, row, 0);
             }
             setNote(e, 1, 9, 58);
             setNote(e, 2, 10, 59);
             setNote(e, 0, 9, 0);
             setNote(e, 0, 10, 0);
         },
         Edit},
    };
    for (const EditCase& c : cases)
        runEditCase(c);
}

// --- Interpolation -----------------------------------------------------------------

TEST(PatternBlockTools, Interpolation)
{
    // The returned number is not the count of changed cells. It matches the distance in rows
    // between the outer points: 12 for rows 0 to 12, although 10 notes change. The effect column
    // gives 8 for a distance of 4, twice that of the other columns.
    const std::vector<EditCase> cases = {
        {"notes from C-4 to C-5; a key-off between keeps its row",
         [](Rig& r) {
             notes(r, 0, {49, 0, 0, 0, 0, 0, 121, 0, 0, 0, 0, 0, 61});
             select(r, {0, 0, 0}, {0, 12, 0});
         },
         [](PE& e, Advance&) { return e.interpolateValuesInSelection(); }, 12,
         [](Image& e) {
             // 12 semitones over 12 rows give one a row. The key-off in row 6 is neither
             // overwritten nor used as a point, so row 7 carries on with 56 as if it were not
             // there.
             for (int row = 1; row < 12; row++)
                 if (row != 6)
                     setNote(e, 0, row, 49 + row);
         },
         Edit, -1, PE::LastChangeNoteInterpolate},
        {"a note between two others is a point of its own",
         [](Rig& r) {
             // Each gap is filled between its own two neighbours, 49 to 57 and 57 to 49, so both
             // middles are 53. Were the note in row 2 ignored, the ends would be equal and every
             // row between them 49.
             notes(r, 0, {49, 0, 57, 0, 49});
             select(r, {0, 0, 0}, {0, 4, 0});
         },
         [](PE& e, Advance&) { return e.interpolateValuesInSelection(); }, 4,
         [](Image& e) {
             setNote(e, 0, 1, 53);
             setNote(e, 0, 3, 53);
         },
         Edit},
        {"instruments", [](Rig& r) {
             // 0x10 to 0x40 over three rows is a step of 0x10. The rows between are set to 0
             // first, because a filled instrument there would count as a point.
             for (int row = 0; row < 4; row++)
                 r.pattern().patdata[6 * (row * 8 + 4) + 1] = (kw_uint8)(row == 0 ? 0x10 : row == 3 ? 0x40 : 0);
             select(r, {4, 0, 2}, {4, 3, 1});
         },
         [](PE& e, Advance&) { return e.interpolateValuesInSelection(); }, 3,
         [](Image& e) {
             e.at(4, 1)[1] = 0x20;
             e.at(4, 2)[1] = 0x30;
         },
         Edit},
        {"the volume column from 40 to 00", [](Rig& r) {
             for (int row = 0; row <= 4; row++) {
                 Cell c = get(r.pattern(), 1, row);
                 // Both end rows need the set-volume effect, as an operand alone does not make a
                 // point. The rows between have effect and operand cleared and receive both.
                 c.eff0 = row == 0 || row == 4 ? 0x0C : 0;
                 c.op0 = row == 0 ? 255 : 0;
                 put(r.pattern(), 1, row, c);
             }
             select(r, {1, 0, 3}, {1, 4, 4});
         },
         [](PE& e, Advance&) { return e.interpolateValuesInSelection(); }, 4,
         [](Image& e) {
             // These values lie on the 64-step scale: 64 down to 0 over 4 rows passes 48, 32 and
             // 16, stored as 192, 128 and 64. Interpolating the stored 255 directly would give
             // 191, 127 and 63 after truncation.
             const int volumes[] = {192, 128, 64};
             for (int row = 1; row <= 3; row++) {
                 e.at(1, row)[2] = 0x0C;
                 e.at(1, row)[3] = (kw_uint8)volumes[row - 1];
             }
         },
         Edit},
        {"the effect column: operands interpolated, the effect repeated",
         [](Rig& r) {
             for (int row = 0; row <= 4; row++) {
                 Cell c = get(r.pattern(), 2, row);
                 // Both ends carry the same effect, which is what the rows between take over.
                 // Their operands run from 0x10 to 0x50 in steps of 0x10.
                 c.eff1 = row == 0 || row == 4 ? 0x0A : 0;
                 c.op1 = row == 0 ? 0x10 : row == 4 ? 0x50 : 0;
                 put(r.pattern(), 2, row, c);
             }
             select(r, {2, 0, 5}, {2, 4, 7});
         },
         [](PE& e, Advance&) { return e.interpolateValuesInSelection(); }, 8,
         [](Image& e) {
             for (int row = 1; row <= 3; row++) {
                 e.at(2, row)[4] = 0x0A;
                 e.at(2, row)[5] = (kw_uint8)(0x10 * (row + 1));
             }
         },
         Edit},
        {"one value in every column", [](Rig& r) {
             // The channel is cleared first so that row 1 holds the single value in each column.
             // One point has no partner to interpolate towards, so nothing is written.
             clearChannels(r, 3, 3);
             put(r.pattern(), 3, 1, Cell{49, 2, 0x0C, 0x80, 0x0A, 0x04});
             select(r, {3, 0, 0}, {3, 3, 7});
         },
         [](PE& e, Advance&) { return e.interpolateValuesInSelection(); }, 0, nullptr, NoChange},
        {"no selection", nullptr, [](PE& e, Advance&) { return e.interpolateValuesInSelection(); }, 0, nullptr,
         NoChange},
    };
    for (const EditCase& c : cases)
        runEditCase(c);
}

// --- Volume scaling ---------------------------------------------------------------

// A volume scaled by one half on its 64-step value.
int half(int v)
{
    // Truncates to a step from 0 to 64 and then halves it. For example, 255 is step 64, halved to
    // 32; 128 is step 32, halved to 16.
    const int steps = v * 64 / 255 / 2;
    // Converting back rounds up, so that the stored value truncates to the same step again when it
    // is next read. Step 32 gives 128 and step 16 gives 64; rounding down would give 127, which
    // reads as step 31.
    return (steps * 255 + 63) / 64;
}

// Instrument 2 plays sample 1 (volume 128, with data) on every note;
// instrument 3 has no sample for C-4; instrument 4 names a sample outside the
// table.
void instruments(Rig& r)
{
    // Cells number instruments from 1 and the tables from 0, so instr[1] is the cell's instrument
    // 2. The note map is shifted the same way: C-4 is note 49 and entry 48.
    XModule& m = *r.module;
    for (int n = 0; n < 120; n++) {
        m.instr[1].snum[n] = 1;
        m.instr[2].snum[n] = n == 48 ? -1 : 1;
        m.instr[3].snum[n] = 5000;
    }
    // A volume other than full shows whether the sample's own volume was used: half of it is 64,
    // while a cell whose sample has no data starts from full volume and gets 128.
    m.smp[1].vol = 128;
    m.smp[1].samplen = 16;
    m.smp[1].sample = m.allocSampleMem(16);
}

// Row 0 of the pattern, for the cases of cells without a set-volume.
void volumeRow(Rig& r)
{
    // Three of these eight cells gain a set-volume: channel 0 in its volume column, channel 1 in
    // its effect column because the volume column is taken, and channel 4 through the map's first
    // entry. The other five have no free slot, no note or no usable sample, and must stay as they
    // are.
    instruments(r);
    put(r.pattern(), 0, 0, Cell{49, 1, 0, 0, 0x0A, 0x04});       // sample 0, no data: 64
    put(r.pattern(), 1, 0, Cell{49, 2, 0x0A, 0x04, 0, 0});       // slot 1 free
    put(r.pattern(), 2, 0, Cell{49, 2, 0x0A, 0x04, 0x01, 0x10}); // both slots in use
    put(r.pattern(), 3, 0, Empty);
    put(r.pattern(), 4, 0, Cell{121, 2, 0, 0, 0, 0});            // key-off: the map's first entry
    put(r.pattern(), 5, 0, Cell{49, 200, 0, 0, 0, 0});           // no such instrument
    put(r.pattern(), 6, 0, Cell{49, 3, 0, 0, 0, 0});             // no sample for the note
    put(r.pattern(), 7, 0, Cell{49, 4, 0, 0, 0, 0});             // a sample outside the table
}

int setVolumesOfFilledRows(int firstRow)
{
    int n = 0;
    // Each filled cell has a set-volume in its volume column and counts once, or twice when its
    // effect column holds one too. The tool counts volumes scaled, not cells.
    for (int row = firstRow; row < 16; row++)
        for (int ch = 0; ch < 8; ch++)
            n += 1 + (f(ch, row).eff1 == 0x0C);
    return n;
}

// Must cover the same cells as setVolumesOfFilledRows, since cases use one for the image and the
// other for the count. Byte 3 is halved without looking at byte 2, because filled cells hold a
// set-volume there.
void halveFilledRows(Image& e, int firstRow)
{
    for (int row = firstRow; row < 16; row++)
        for (int ch = 0; ch < 8; ch++) {
            kw_uint8* c = e.at(ch, row);
            c[3] = (kw_uint8)half(c[3]);
            if (c[4] == 0x0C)
                c[5] = (kw_uint8)half(c[5]);
        }
}

TEST(PatternBlockTools, VolumeScaling)
{
    const std::vector<EditCase> cases = {
        {"a half over the pattern", volumeRow, [](PE& e, Advance&) { return e.scaleVolumePattern(0.5f, 0.5f); },
         3 + setVolumesOfFilledRows(1),
         [](Image& e) {
             // Row 0 was replaced by volumeRow, so the filled rows start at 1. The three cells of
             // row 0 that gain a volume are written out by hand and are the 3 in the count.
             halveFilledRows(e, 1);
             e.at(0, 0)[2] = 0x0C;
             e.at(0, 0)[3] = 128;
             e.at(1, 0)[4] = 0x0C;
             e.at(1, 0)[5] = 64;
             e.at(4, 0)[2] = 0x0C;
             e.at(4, 0)[3] = 64;
         },
         Edit, -1, PE::LastChangeScaleVolume},
        {"factors from 0 to 1 over rows 0 to 4",
         [](Rig& r) {
             for (int row = 0; row <= 4; row++)
                 r.pattern().patdata[6 * (row * 8) + 3] = 255;
             // Drawn bottom-up, yet the first factor still belongs to the top row. The factors 0,
             // 0.25, 0.5, 0.75 and 1 on a full volume give steps 0, 16, 32, 48 and 64.
             select(r, {0, 4, 7}, {0, 0, 0});
         },
         [](PE& e, Advance&) { return e.scaleVolumeSelection(0.0f, 1.0f); }, 5,
         [](Image& e) {
             const int volumes[] = {0, 64, 128, 192, 255};
             for (int row = 0; row <= 4; row++)
                 e.at(0, row)[3] = (kw_uint8)volumes[row];
         },
         Edit},
        {"a factor of 1 keeps a volume on its step",
         [](Rig& r) {
             // 127 lies between steps and reads as step 31, which is stored as 124 even at factor
             // 1. 128 is step 32 and comes back unchanged. Both volumes are counted, although one
             // byte changes.
             r.pattern().patdata[3] = 127;
             r.pattern().patdata[6 * 1 + 3] = 128;
             select(r, {0, 0, 0}, {1, 0, 7});
         },
         [](PE& e, Advance&) { return e.scaleVolumeSelection(1.0f, 1.0f); }, 2, [](Image& e) { e.at(0, 0)[3] = 124; },
         Edit},
        {"the cursor's track", [](Rig& r) { r.editor->setCursor({6, 2, 0}); },
         [](PE& e, Advance&) { return e.scaleVolumeTrack(0.5f, 0.5f); },
         16 + [] {
             // Adds the set-volumes in the effect column of channel 6 to the 16 in its volume
             // column.
             int n = 0;
             for (int row = 0; row < 16; row++)
                 n += f(6, row).eff1 == 0x0C;
             return n;
         }(),
         [](Image& e) {
             for (int row = 0; row < 16; row++) {
                 kw_uint8* c = e.at(6, row);
                 c[3] = (kw_uint8)half(c[3]);
                 if (c[4] == 0x0C)
                     c[5] = (kw_uint8)half(c[5]);
             }
         },
         Edit},
        {"without a selection nothing", nullptr, [](PE& e, Advance&) { return e.scaleVolumeSelection(0.5f, 0.5f); },
         0, nullptr, Nothing},
        {"the shown channels override reaches no further than the pattern",
         [](Rig& r) {
             volumeRow(r);
             r.editor->setNumVisibleChannels(32);
         },
         [](PE& e, Advance&) { return e.scaleVolumePattern(0.5f, 0.5f); }, 3 + setVolumesOfFilledRows(1),
         [](Image& e) {
             halveFilledRows(e, 1);
             e.at(0, 0)[2] = 0x0C;
             e.at(0, 0)[3] = 128;
             e.at(1, 0)[4] = 0x0C;
             e.at(1, 0)[5] = 64;
             e.at(4, 0)[2] = 0x0C;
             e.at(4, 0)[3] = 64;
         },
         Edit},
    };
    for (const EditCase& c : cases)
        runEditCase(c);
}

TEST(PatternBlockTools, TheToolsStayInsideThePatternWhateverChannelsTheyAreGiven)
{
    Rig rig;
    // The next pattern's cells would be the first bytes overwritten.
    const Image next = rig.image(3);
    PatternEditorTools tools(&rig.pattern());
    // The tools are called directly here, without the editor in front of them. Channel 31 and a
    // count of 32 go past the pattern's 8 channels, yet the result must equal that of the filled
    // pattern alone.
    EXPECT_EQ(tools.scaleVolume({0, 0, 0}, {31, 15, 7}, 0.5f, 0.5f, 32, rig.module.get()),
              setVolumesOfFilledRows(0));
    Rig wide, narrow;
    PatternEditorTools wideTools(&wide.pattern()), narrowTools(&narrow.pattern());
    // Two separate rigs with equal content, split with channel counts of 32 and 8. Equal return
    // values could hide cells sent to different channels, so the images are compared as well.
    EXPECT_EQ(wideTools.splitTrack(20, false, 0, 0, 16, 32), narrowTools.splitTrack(20, false, 0, 0, 16, 8));
    EXPECT_TRUE(wide.image() == narrow.image());
    EXPECT_EQ(tools.swapChannels(0, 31), 0);
    // Negative corners are cut off at 0, leaving channels 0 to 3 and rows 0 to 3: 16 volume
    // columns plus the effect-column set-volumes there. The scaling above changed operands but no
    // effects, so counting from f() still holds.
    EXPECT_EQ(tools.scaleVolume({-4, -4, 0}, {3, 3, 7}, 0.5f, 0.5f, (kw_uint32)-1, rig.module.get()), 16 + [] {
        int n = 0;
        for (int row = 0; row < 4; row++)
            for (int ch = 0; ch < 4; ch++)
                n += f(ch, row).eff1 == 0x0C;
        return n;
    }());
    // Has to come after the last call on this rig, so that a stray write by any of them shows up.
    EXPECT_TRUE(rig.image(3) == next);
}

// --- Effect-column tools -----------------------------------------------------------

Relocate allKinds()
{
    return Relocate{true, true, true, true, true, true, true, true};
}

// The numbering decides which hex digit of the packed result in the one-kind-at-a-time case
// belongs to which kind: kind k ends up in digit k, counted from the right.
Relocate oneKind(int k)
{
    Relocate p = {};
    switch (k) {
    case 0: p.tonePortamento = true; break;
    case 1: p.vibrato = true; break;
    case 2: p.setPanning = true; break;
    case 3: p.setVolume = true; break;
    case 4: p.volumeSlide = true; break;
    case 5: p.fineVolumeSlideUp = true; break;
    case 6: p.fineVolumeSlideDown = true; break;
    default: p.panningSlide = true; break;
    }
    return p;
}

Families only(int family)
{
    // The empty braces clear the other flags; without them the remaining families would hold
    // indeterminate values.
    Families p = {};
    p.command[family] = true;
    return p;
}

// Channel 0 with an empty volume column and one effect-column command a row.
void relocationRows(Rig& r)
{
    // Most kinds come as a command that fits the volume column next to one that does not: 0A 0F
    // moves and 0A 1F stays, 03 20 moves and 03 21 stays, 04 07 moves and 04 77 stays. 01 10 in
    // the last row belongs to none of the eight kinds. In total 8 rows move.
    const int commands[16][2] = {
        {0x0A, 0x0F}, {0x0A, 0x1F}, {0x0C, 0x99}, {0x03, 0x20}, {0x03, 0x21}, {0x04, 0x07},
        {0x04, 0x77}, {0x08, 0xFF}, {0x08, 0x81}, {0x3A, 0x00}, {0x3B, 0x05}, {0x19, 0x50},
        {0x19, 0x55}, {0x3A, 0x02}, {0x0C, 0x80}, {0x01, 0x10},
    };
    for (int row = 0; row < 16; row++)
        put(r.pattern(), 0, row, Cell{49, 1, 0, 0, commands[row][0], commands[row][1]});
    r.pattern().patdata[6 * (13 * 8) + 3] = 0x33;   // an operand without effect counts as empty
    // The volume column is already in use here, so the set-volume stays in the effect column. That
    // leaves row 2 as the one set-volume that can move.
    put(r.pattern(), 0, 14, Cell{49, 1, 0x0C, 0x40, 0x0C, 0x80});
    r.editor->setCursor({0, 0, 0});
}

void relocated(Image& e, std::initializer_list<int> rows)
{
    for (int row : rows) {
        kw_uint8* c = e.at(0, row);
        // The copy has to come before the clearing below. It also replaces the stray operand in
        // row 13.
        c[2] = c[4];
        c[3] = c[5];
        c[4] = c[5] = 0;
    }
}

// Channel 0's effect column, rows 0 onwards; the rest of it empty.
void effects(Rig& r, int channel, const std::vector<std::pair<int, int>>& commands)
{
    // Rows past the list get effect and operand 0, so filled commands further down the channel
    // cannot join a family's memory or its count.
    for (int row = 0; row < 16; row++) {
        Cell c = get(r.pattern(), channel, row);
        c.eff1 = row < (int)commands.size() ? commands[row].first : 0;
        c.op1 = row < (int)commands.size() ? commands[row].second : 0;
        put(r.pattern(), channel, row, c);
    }
}

TEST(PatternBlockTools, EffectColumnTools)
{
    const std::vector<EditCase> cases = {
        {"relocation, each kind on its condition", relocationRows,
         [](PE& e, Advance&) { return e.relocateCommandsTrack(allKinds(), false); }, 8,
         [](Image& e) { relocated(e, {0, 2, 3, 5, 7, 10, 11, 13}); }, Edit, -1, PE::LastChangeRelocateCommandsTrack},
        {"relocation evaluated counts the same and changes nothing", relocationRows,
         [](PE& e, Advance&) { return e.relocateCommandsTrack(allKinds(), true); }, 8, nullptr, NoChange},
        {"relocation of set volumes only", relocationRows,
         [](PE& e, Advance&) {
             Relocate p = {};
             p.setVolume = true;
             return e.relocateCommandsTrack(p, false);
         },
         1, [](Image& e) { relocated(e, {2}); }, Edit},
        {"relocation, one kind at a time", relocationRows,
         [](PE& e, Advance&) {
             int n = 0;
             // Each run just evaluates, so the pattern is the same for all eight and a command
             // counted once is still there for the next kind. Each count takes 4 bits, and a kind
             // counting 0 or 2 would show in its own hex digit. The sixteen notifications expected
             // are two per run.
             for (int k = 0; k < 8; k++)
                 n += e.relocateCommandsTrack(oneKind(k), true) << (4 * k);
             return n;
         },
         // One command of each kind meets its condition.
         0x11111111, nullptr, std::vector<int>(16, 5)},
        {"a block ending before the effect of its last channel", [](Rig& r) {
             for (int ch = 0; ch <= 1; ch++)
                 put(r.pattern(), ch, 0, Cell{49, 1, 0, 0, 0x0C, 0x80});
             // Inner column 4 is the end of the volume column, so channel 1's effect lies outside
             // the block and keeps its command. Channel 0 is included up to its effect.
             select(r, {0, 0, 0}, {1, 0, 4});
         },
         [](PE& e, Advance&) { return e.relocateCommandsSelection(allKinds(), false); }, 1,
         [](Image& e) {
             e.at(0, 0)[2] = 0x0C;
             e.at(0, 0)[3] = 0x80;
             e.at(0, 0)[4] = e.at(0, 0)[5] = 0;
         },
         Edit, -1, PE::LastChangeRelocateCommandsSelection},
        {"relocation over the pattern", [](Rig& r) {
             // The one cell with a free volume column: the filled cells have theirs in use, so a
             // relocation over the pattern finds a single command to move.
             put(r.pattern(), 5, 9, Cell{0, 0, 0, 0, 0x08, 0x40});
         },
         [](PE& e, Advance&) { return e.relocateCommandsPattern(allKinds(), false); }, 1,
         [](Image& e) { set(e, 5, 9, Cell{0, 0, 0x08, 0x40, 0, 0}); }, Edit, -1,
         PE::LastChangeRelocateCommandsPattern},
        {"fill: a volume slide's operand goes to the other two of its family",
         [](Rig& r) {
             effects(r, 0, {{0x0A, 0x04}, {0x05, 0x00}, {0x06, 0x00}});
             // The cursor is below the commands, which shows that the track tool works on the
             // whole channel and not from the cursor down.
             r.editor->setCursor({0, 5, 0});
         },
         [](PE& e, Advance&) { return e.fillOperandsTrack(only(4), false); }, 2,
         [](Image& e) {
             e.at(0, 1)[5] = 0x04;
             e.at(0, 2)[5] = 0x04;
         },
         Edit, -1, PE::LastChangeFillOperandsTrack},
        {"fill leaves a first zero operand alone", [](Rig& r) {
             // Row 0 has no earlier operand to take, so it stays 0. Row 1 sets the memory to 0x03
             // and row 2 receives it.
             effects(r, 0, {{0x0A, 0x00}, {0x0A, 0x03}, {0x0A, 0x00}});
             r.editor->setCursor({0, 0, 0});
         },
         [](PE& e, Advance&) { return e.fillOperandsTrack(only(4), false); }, 1, [](Image& e) { e.at(0, 2)[5] = 0x03; },
         Edit},
        {"fill remembers per channel", [](Rig& r) {
             effects(r, 0, {{0x01, 0x10}, {0x00, 0x00}, {0x01, 0x00}});
             // Channel 1's zero operand follows channel 0's 0x10 in row order, but must not
             // receive it: the memory belongs to one channel.
             effects(r, 1, {{0x00, 0x00}, {0x01, 0x00}});
         },
         [](PE& e, Advance&) { return e.fillOperandsPattern(only(0), false); }, 1,
         [](Image& e) { e.at(0, 2)[5] = 0x10; }, Edit, -1, PE::LastChangeFillOperandsPattern},
        {"fill of an unflagged family", [](Rig& r) {
             effects(r, 0, {{0x0A, 0x04}, {0x0A, 0x00}});
             r.editor->setCursor({0, 0, 0});
         },
         [](PE& e, Advance&) { return e.fillOperandsTrack(only(3), false); }, 0, nullptr, NoChange},
        {"fill in a selection", [](Rig& r) {
             effects(r, 0, {{0x41, 0x03}, {0x41, 0x00}, {0x41, 0x00}});
             // The block ends at row 1, so the zero operand in row 2 stays even though it would
             // qualify.
             select(r, {0, 0, 5}, {0, 1, 7});
         },
         [](PE& e, Advance&) { return e.fillOperandsSelection(only(13), false); }, 1,
         [](Image& e) { e.at(0, 1)[5] = 0x03; }, Edit, -1, PE::LastChangeFillOperandsSelection},
        {"zero: repeats become 0", [](Rig& r) {
             // Rows 1 and 3 repeat the operand before them and become 0. Row 4 is already 0 and
             // does not alter the memory, so row 5 still counts as a repeat of 0x20, which makes
             // three.
             effects(r, 0, {{0x01, 0x10}, {0x01, 0x10}, {0x01, 0x20}, {0x01, 0x20}, {0x01, 0x00}, {0x01, 0x20}});
             r.editor->setCursor({0, 0, 0});
         },
         [](PE& e, Advance&) { return e.zeroOperandsTrack(only(0), false); }, 3,
         [](Image& e) {
             e.at(0, 1)[5] = 0;
             e.at(0, 3)[5] = 0;
             e.at(0, 5)[5] = 0;
         },
         Edit, -1, PE::LastChangeZeroOperandsTrack},
        {"zero remembers per channel", [](Rig& r) {
             effects(r, 0, {{0x01, 0x10}});
             // The same operand as in channel 0, but the first one in this channel. Zeroing it
             // would leave the command without a value to fall back on.
             effects(r, 1, {{0x00, 0x00}, {0x01, 0x10}});
             select(r, {0, 0, 0}, {1, 1, 7});
         },
         [](PE& e, Advance&) { return e.zeroOperandsSelection(only(0), false); }, 0, nullptr, NoChange, -1,
         PE::LastChangeZeroOperandsSelection},
        {"zero over the pattern with every family", [](Rig& r) {
             // With every family flagged, repeats among the filled commands would count too, so
             // the other channels are emptied.
             for (int ch = 1; ch < 8; ch++)
                 effects(r, ch, {});
             // Rows 1 and 3 repeat the row above them. Row 2 has the same operand as row 1 but
             // another command with a memory of its own, so it keeps 0x30.
             effects(r, 0, {{0x19, 0x30}, {0x19, 0x30}, {0x1B, 0x30}, {0x1B, 0x30}});
         },
         [](PE& e, Advance&) {
             Families p;
             for (bool& b : p.command)
                 b = true;
             return e.zeroOperandsPattern(p, false);
         },
         2,
         [](Image& e) {
             e.at(0, 1)[5] = 0;
             e.at(0, 3)[5] = 0;
         },
         Edit, -1, PE::LastChangeZeroOperandsPattern},
    };
    for (const EditCase& c : cases)
        runEditCase(c);
}

} // namespace
