// The block tools: note transpose, instrument remap, channel swap, track
// split, interpolation and volume scaling.
#include "pattern/PatternEditorTools.h"

#include "core/KwAssert.h"
#include "module/Effects.h"
#include "module/XModule.h"
#include "pattern/PatternTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A tool that acts on one field takes the block's first and last channel only
// as far as the selected inner columns reach that field.
bool fieldInBlock(kw_int32 channel, kw_int32 startChannel, kw_int32 startInner, kw_int32 endChannel,
                  kw_int32 endInner, kw_int32 fieldFirst, kw_int32 fieldLast)
{
    // Any overlap with the field is enough, so a block that starts on the second digit still takes
    // it. For the instrument (1 to 2), startInner 2 keeps the channel, while startInner 3 drops it
    // because 2 < 3.
    if (channel == startChannel && fieldLast < startInner)
        return false;
    if (channel == endChannel && fieldFirst > endInner)
        return false;
    // Channels strictly between the first and the last are taken whole, whatever the inner columns
    // say.
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Transpose

kw_int32 PatternEditorTools::noteTransposeSelection(const Position& a, const Position& b,
                                                    const TransposeParameters& parameters, bool evaluate)
{
    Block block;
    if (!clampBlock(a, b, block))
        return 0;
    // In a block of one channel the note must be selected; a wider block
    // always takes its first channel.
    if (block.startChannel == block.endChannel && block.startInner != 0)
        return 0;
    kw_int32 transposed = 0, erased = 0;
    for (kw_int32 ch = block.startChannel; ch <= block.endChannel; ch++)
        for (kw_int32 row = block.startRow; row <= block.endRow; row++) {
            kw_uint8* c = cell(ch, row);
            const kw_int32 note = c[0];
            const kw_int32 instrument = c[1];
            // Only the notes 1 to 96 move. Empty cells and key-offs keep their byte and enter
            // neither count.
            if (note < 1 || note > 96)
                continue;
            // Both ranges include their ends and are tested against the note before it moves. A
            // cell without an instrument has byte 0, so it takes part only when insRangeStart is 0
            // or less.
            if (instrument < parameters.insRangeStart || instrument > parameters.insRangeEnd ||
                note < parameters.noteRangeStart || note > parameters.noteRangeEnd)
                continue;
            const kw_int32 moved = note + parameters.amount;
            // A note that leaves the range is erased, not clamped. With noteHighest 96, note 90
            // moved by 12 gives 102 and is erased, and so is note 5 moved by -5, since 0 means no
            // note. Only the note byte is cleared; instrument and effects stay.
            if (moved < 1 || moved > parameters.noteHighest) {
                erased++;
                if (!evaluate)
                    c[0] = 0;
            } else {
                transposed++;
                if (!evaluate)
                    c[0] = (kw_uint8)moved;
            }
        }
    // A dry run makes the same decisions without writing, so a caller can learn the loss first.
    // The real run reports the moved notes only, not the erased ones.
    return evaluate ? erased : transposed;
}

kw_int32 PatternEditorTools::noteTransposeTrack(kw_int32 channel, const TransposeParameters& parameters,
                                                bool evaluate)
{
    Position a, b;
    trackCorners(channel, a, b);
    return noteTransposeSelection(a, b, parameters, evaluate);
}

// The marks stand for the corners of the whole pattern, so this goes through the same range and
// erase rules as a selection.
kw_int32 PatternEditorTools::noteTranspose(const TransposeParameters& parameters, bool evaluate)
{
    return noteTransposeSelection(getMarkStart(), getMarkEnd(), parameters, evaluate);
}

// ---------------------------------------------------------------------------
// Instrument remap

kw_int32 PatternEditorTools::insRemapSelection(const Position& a, const Position& b, kw_int32 oldInstrument,
                                               kw_int32 newInstrument)
{
    Block block;
    if (!clampBlock(a, b, block))
        return 0;
    kw_int32 changed = 0;
    for (kw_int32 ch = block.startChannel; ch <= block.endChannel; ch++) {
        // Half an instrument number cannot be remapped, so touching either digit selects the whole
        // byte. A last channel that ends at inner column 0 holds only the note and is skipped.
        if (!fieldInBlock(ch, block.startChannel, block.startInner, block.endChannel, block.endInner, 1, 2))
            continue;
        for (kw_int32 row = block.startRow; row <= block.endRow; row++) {
            kw_uint8* c = cell(ch, row);
            // The match is on the raw byte. An oldInstrument of 0 therefore matches the cells
            // without an instrument, blank ones included, and a newInstrument of 0 removes the
            // number.
            if (c[1] == oldInstrument) {
                c[1] = (kw_uint8)newInstrument;
                changed++;
            }
        }
    }
    return changed;
}

kw_int32 PatternEditorTools::insRemapTrack(kw_int32 channel, kw_int32 oldInstrument, kw_int32 newInstrument)
{
    Position a, b;
    trackCorners(channel, a, b);
    return insRemapSelection(a, b, oldInstrument, newInstrument);
}

kw_int32 PatternEditorTools::insRemap(kw_int32 oldInstrument, kw_int32 newInstrument)
{
    return insRemapSelection(getMarkStart(), getMarkEnd(), oldInstrument, newInstrument);
}

// ---------------------------------------------------------------------------
// Swap and split

kw_int32 PatternEditorTools::swapChannels(kw_int32 a, kw_int32 b)
{
    if (!pattern || !pattern->patdata || a < 0 || b < 0 || a >= pattern->channum || b >= pattern->channum)
        return 0;
    const zp_uint32 cellSize = pattern->getCellSize();
    // One cell is buffered at a time, so cellSize must not exceed these 512 bytes. Whole cells are
    // exchanged, with note, instrument and every effect slot.
    kw_uint8 scratch[2 * 256];
    for (kw_int32 row = 0; row < pattern->rows; row++) {
        kw_uint8* ca = cell(a, row);
        kw_uint8* cb = cell(b, row);
        std::memcpy(scratch, ca, cellSize);
        std::memcpy(ca, cb, cellSize);
        std::memcpy(cb, scratch, cellSize);
    }
    return pattern->rows;
}

kw_int32 PatternEditorTools::splitTrack(kw_int32 channels, bool noteOff, kw_int32 channel, kw_int32 fromRow,
                                        kw_int32 toRow, kw_uint32 channelCount)
{
    if (!pattern || !pattern->patdata)
        return 0;
    // The targets wrap inside the pattern, whatever the caller counts.
    const kw_int32 wrap = (kw_int32)std::min<kw_uint32>(channelCount, pattern->channum);
    // The source channel must itself lie below the wrap limit. A channels value of 0 is accepted
    // but moves nothing, because the target then returns to the source after each cell.
    if (wrap <= 0 || channel < 0 || channel >= wrap || channels < 0)
        return 0;
    fromRow = std::max<kw_int32>(fromRow, 0);
    toRow = std::min<kw_int32>(toRow, pattern->rows);
    const zp_uint32 cellSize = pattern->getCellSize();

    // The target is the channel for the next note, counted without wrapping. lastNoteChannel
    // remembers where the latest note went, so that rows belonging to it can follow; -1 means no
    // note has been seen in the range.
    kw_int32 target = channel;
    kw_int32 lastNoteChannel = -1;
    kw_int32 moved = 0;
    for (kw_int32 row = fromRow; row < toRow; row++) {
        kw_uint8* source = cell(channel, row);
        // The flag empty covers all bytes of the cell, while otherData leaves out the note byte.
        // An instrument or effect without a note thus counts as data that belongs to an earlier
        // note.
        bool porta = false, otherData = false, empty = true;
        for (zp_uint32 i = 0; i < cellSize; i++) {
            if (source[i])
                empty = false;
            if (i > 0 && source[i])
                otherData = true;
        }
        // A tone portamento slides the note that is already sounding, so its cell must land in
        // that note's channel even though it carries a note of its own. Every effect slot is
        // searched.
        for (zp_uint32 slot = 0; slot < pattern->effnum; slot++) {
            const kw_uint8 e = source[2 + 2 * slot];
            if (e == Effects::TonePortamento || e == Effects::TonePortamentoVolumeSlide)
                porta = true;
        }
        const kw_int32 note = source[0];
        kw_int32 u;
        // A fresh note takes the next target. A key-off, a portamento or a row with only data
        // follows the last note, or uses the target when there was none.
        if (note >= 1 && note <= 120 && !porta) {
            u = target;
            lastNoteChannel = target;
        } else if (lastNoteChannel >= 0 && (note == Notes::KeyOff || otherData || porta)) {
            u = lastNoteChannel;
        } else {
            u = target;
        }
        // Blank rows neither move nor advance the target, so the rotation depends on the filled
        // cells and not on the spacing between them.
        if (empty)
            continue;
        // With channel 2, channels 2 and wrap 4, successive notes get u = 2, 3, 4 and then 2
        // again; the 4 wraps to channel 0. A cell whose destination is the source stays where it
        // is and is not counted.
        const kw_int32 destination = u % wrap;
        if (destination != channel) {
            // The move replaces whatever the destination cell held.
            std::memcpy(cell(destination, row), source, cellSize);
            std::memset(source, 0, cellSize);
            // The key-off goes into the row the cell has left, ending there a note still sounding
            // in the source channel.
            if (noteOff)
                source[0] = Notes::KeyOff;
            moved++;
        }
        // Counting on from u and not from the old target keeps the rotation in step after a row
        // that followed its note. Beyond channel + channels it starts again at the source.
        target = u + 1;
        if (target > channel + channels)
            target = channel;
    }
    return moved;
}

// ---------------------------------------------------------------------------
// Interpolation

namespace {

// Column 7 converts the effect byte alone (the operand is fixed at 15), so
// each byte is converted once per interpolation instead of once per cell.
struct DigitConversions {
    // The converted effect number, and whether the test operand 15 was still nonzero after the
    // conversion. Only effects with that flag set are collected or written.
    struct Converted {
        kw_int32 effect;
        bool keepsOperand;
    };
    Converted toFT2[256], fromFT2[256];

    DigitConversions()
    {
        for (kw_int32 byte = 0; byte < 256; byte++) {
            toFT2[byte] = convert(PatternTools::convertEffectsToFT2, byte);
            fromFT2[byte] = convert(PatternTools::convertEffectsFromFT2, byte);
        }
    }
    static Converted convert(void (*conversion)(kw_int32&, kw_int32&), kw_int32 effect)
    {
        kw_int32 operand = 15;
        conversion(effect, operand);
        return {effect, operand != 0};
    }
    // Interpolated values outside a byte have no table entry and are converted directly, which
    // keeps the index inside the 256 entries.
    Converted fromFT2Of(kw_int32 value) const
    {
        return value >= 0 && value < 256 ? fromFT2[value] : convert(PatternTools::convertEffectsFromFT2, value);
    }
};

// The rows from..to of one channel (cells rowBytes apart from `first`)
// that hold a value in the interpolated column, and the values.
kw_int32 collectColumn(kw_int32 column, const kw_uint8* first, size_t rowBytes, kw_int32 from, kw_int32 to,
                       const DigitConversions& digits, kw_int32* rows, kw_int32* values)
{
    // Both output arrays need room for to - from + 1 entries. The rows are stored in ascending
    // order as pattern rows, not as offsets from the block's start, because first points at row 0.
    kw_int32 count = 0;
    const auto take = [&](kw_int32 row, bool has, kw_int32 value) {
        if (has) {
            rows[count] = row;
            values[count] = value;
            count++;
        }
    };
    switch (column) {
    case 0:
        for (kw_int32 row = from; row <= to; row++) {
            const kw_uint8* c = first + row * rowBytes;
            take(row, c[0] >= 1 && c[0] <= 96, c[0]);
        }
        break;
    case 1:
        for (kw_int32 row = from; row <= to; row++) {
            const kw_uint8* c = first + row * rowBytes;
            take(row, c[1] != 0, c[1]);
        }
        break;
    case 3:
        for (kw_int32 row = from; row <= to; row++) {
            const kw_uint8* c = first + row * rowBytes;
            kw_int32 e = c[2], o = c[3];
            PatternTools::convertEffectsToFT2(e, o);
            // The slot is converted to FT2 numbering first, since the volume value is read from
            // that form. A result of 0 means the row offers no volume to interpolate from.
            const kw_int32 value = PatternTools::getVolumeFromEffect(e, o);
            take(row, value != 0, value);
        }
        break;
    case 5:
        for (kw_int32 row = from; row <= to; row++) {
            const kw_uint8* c = first + row * rowBytes;
            // A row with an effect but operand 0 still counts and supplies the value 0. This is
            // why operands must be filled before effects: effects written first would make each
            // filled row a holder of 0 and break up the stretch.
            take(row, c[4] != 0 || c[5] != 0, c[5]);
        }
        break;
    default:
        for (kw_int32 row = from; row <= to; row++) {
            const kw_uint8* c = first + row * rowBytes;
            take(row, digits.toFT2[c[4]].keepsOperand, digits.toFT2[c[4]].effect);
        }
        break;
    }
    return count;
}

// Writes the values p + k (q - p) / (s - r) into the rows r to s - 1 of the
// column, as far as the column takes them.
void fillColumn(kw_int32 column, kw_uint8* first, size_t rowBytes, kw_int32 r, kw_int32 s, kw_int32 p, kw_int32 q,
                const DigitConversions& digits)
{
    // Neighbouring rows take the first value as it is.
    const kw_int32 step = s - r > 1 ? ((q - p) * 65536) / (s - r) : 0;
    // The values are 16.16 fixed point, rounded down by the shift. From row 4 with 10 to row 8
    // with 20 the step is 163840, or 2.5, which gives 10, 12, 15 and 17. Row s is left out, as it
    // already holds q.
    for (kw_int32 k = 0; k < s - r; k++) {
        const kw_int32 v = (p * 65536 + k * step) >> 16;
        kw_uint8* c = first + (r + k) * rowBytes;
        switch (column) {
        case 0:
            // Only empty bytes are filled, so row r keeps its own note and a key-off between the
            // two notes survives. The instrument column works the same way.
            if (c[0] == 0)
                c[0] = (kw_uint8)v;
            break;
        case 1:
            if (c[1] == 0)
                c[1] = (kw_uint8)v;
            break;
        case 3: {
            kw_int32 e, o;
            PatternTools::convertVolumeToEffect(v, e, o);
            // A volume that converts to no effect leaves the slot as it was.
            if (e) {
                c[2] = (kw_uint8)e;
                c[3] = (kw_uint8)o;
            }
            break;
        }
        case 5:
            c[5] = (kw_uint8)v;
            break;
        default: {
            const DigitConversions::Converted f = digits.fromFT2Of(v);
            if (f.keepsOperand)
                c[4] = (kw_uint8)f.effect;
            break;
        }
        }
    }
}

} // namespace

kw_int32 PatternEditorTools::interpolateValuesInSelection(const Position& a, const Position& b)
{
    Block block;
    // Volume and effect columns are the cell's slots 0 and 1.
    if (!pattern || pattern->effnum < 2 || !hasValidSelection(pattern, a, b, -1) ||
        !normalizeSelection(pattern, a, b, block.startChannel, block.startRow, block.startInner, block.endChannel,
                            block.endRow, block.endInner))
        return 0;
    // The local arrays rows and values hold 256 entries, one for each row a column can supply.
    KW_ASSERT(pattern->rows <= 256);

    // The start moves to the first digit of its field and the end to the last, so half a field
    // counts as selected. Without this a start of 2 would skip column 1, and an end of 6 would
    // skip column 7.
    kw_int32 startInner = block.startInner, endInner = block.endInner;
    if (startInner == 2)
        startInner = 1;
    else if (startInner == 4)
        startInner = 3;
    else if (startInner == 7)
        startInner = 6;
    if (endInner == 1)
        endInner = 2;
    else if (endInner == 3)
        endInner = 4;
    else if (endInner == 6)
        endInner = 7;

    // Operands go in before effects: column 5 carries the operand, column 7
    // the effect.
    static const kw_int32 columns[] = {0, 1, 3, 5, 7};
    kw_int32 rows[256];
    kw_int32 values[256];
    kw_int32 written = 0;
    const DigitConversions digits;
    // Cells of one channel lie a row's bytes apart.
    const size_t rowBytes = (size_t)pattern->getCellSize() * pattern->channum;

    for (kw_int32 ch = block.startChannel; ch <= block.endChannel; ch++)
        for (kw_int32 column : columns) {
            if (ch == block.startChannel && column < startInner)
                continue;
            if (ch == block.endChannel && column > endInner)
                continue;
            kw_uint8* const first = cell(ch, 0);
            const kw_int32 count =
                collectColumn(column, first, rowBytes, block.startRow, block.endRow, digits, rows, values);
            // A single value has no partner to interpolate towards, so the column stays unchanged.
            if (count < 2)
                continue;
            // Each value pairs with the next one. Values in rows 4, 8 and 12 give two stretches of
            // 4 rows and add 8 to the count, which includes rows where fillColumn kept the
            // existing content.
            for (kw_int32 i = 0; i + 1 < count; i++) {
                fillColumn(column, first, rowBytes, rows[i], rows[i + 1], values[i], values[i + 1], digits);
                written += rows[i + 1] - rows[i];
            }
        }
    return written;
}

// ---------------------------------------------------------------------------
// Volume scaling

namespace {

// A volume on the 64-step scale times the factor, back on the 0..255 scale.
kw_int32 scaleSteps(kw_int32 steps, float factor)
{
    float scaled = std::trunc(factor * (float)steps);
    // The negated comparison also catches a NaN factor, which would pass a plain test for below
    // zero and reach the integer cast.
    if (!(scaled > 0.0f))
        scaled = 0.0f;
    if (scaled > 64.0f)
        scaled = 64.0f;
    const kw_int32 result = PatternTools::volumeFrom64((kw_int32)scaled);
    // The result is stored in one byte, where 256 would turn into silence.
    return result > 255 ? 255 : result;
}

// Scaling happens in the 64 steps, so fractions of a step are lost: 33 steps times 0.5 is 16.5 and
// becomes 16.
kw_int32 scaleVolumeValue(kw_int32 volume, float factor)
{
    return scaleSteps(PatternTools::volumeTo64(volume), factor);
}

} // namespace

kw_int32 PatternEditorTools::scaleVolume(const Position& a, const Position& b, float startFactor,
                                         float endFactor, kw_uint32 channels, XModule* module)
{
    if (!pattern || !pattern->patdata || pattern->effnum < 2)
        return 0;
    const kw_int32 requested = channels == (kw_uint32)-1 ? pattern->channum : (kw_int32)std::min<kw_uint32>(channels, 255);
    const kw_int32 limit = std::min<kw_int32>(requested, pattern->channum);
    const kw_int32 firstChannel = std::min(a.channel, b.channel), lastChannelAsked = std::max(a.channel, b.channel);
    const kw_int32 firstRowAsked = std::min(a.row, b.row), lastRowAsked = std::max(a.row, b.row);
    // Only channels and rows are compared here; the inner columns of the corners play no part, so
    // both slots of every covered cell are considered.
    if (firstChannel >= limit || firstRowAsked >= pattern->rows || lastChannelAsked < 0 || lastRowAsked < 0)
        return 0;
    const kw_int32 startChannel = std::max(firstChannel, 0);
    const kw_int32 startRow = std::max(firstRowAsked, 0);
    const kw_int32 endChannel = std::min(lastChannelAsked, limit - 1);
    const kw_int32 endRow = std::min<kw_int32>(lastRowAsked, pattern->rows - 1);

    // The factor reaches endFactor on the last row. From 1.0 to 0.0 over rows 0 to 4 the step is
    // -0.25, giving 1, 0.75, 0.5, 0.25 and 0. A single row uses startFactor alone.
    const float step = (endFactor - startFactor) / (float)(endRow > startRow ? endRow - startRow : 1);
    float factor = startFactor;
    kw_int32 written = 0;
    for (kw_int32 row = startRow; row <= endRow; row++, factor += step)
        for (kw_int32 ch = startChannel; ch <= endChannel; ch++) {
            kw_uint8* c = cell(ch, row);
            // When both slots set the volume, both are scaled and each adds one to the count.
            if (c[2] == Effects::SetVolume) {
                c[3] = (kw_uint8)scaleVolumeValue(c[3], factor);
                written++;
                if (c[4] == Effects::SetVolume) {
                    c[5] = (kw_uint8)scaleVolumeValue(c[5], factor);
                    written++;
                }
                continue;
            }
            if (c[4] == Effects::SetVolume) {
                c[5] = (kw_uint8)scaleVolumeValue(c[5], factor);
                written++;
                continue;
            }
            const kw_int32 instrument = c[1];
            // Without an explicit volume the sample's own applies, so it has to be looked up.
            // Instrument numbers start at 1, and a number beyond the module's instruments leaves
            // the cell alone.
            if (!instrument || !module || !module->instr || !module->smp || instrument > module->header.insnum ||
                instrument > XModule::MAXINSTRUMENTS)
                continue;
            // Neither slot is a set-volume at this point, so two occupied slots leave no room for
            // one.
            if (c[2] != 0 && c[4] != 0)
                continue;
            // A key-off, like a cell without a note, plays the map's first entry.
            const kw_int32 note = c[0];
            const kw_int32 index = note >= 1 && note <= 120 ? note - 1 : 0;
            const kw_int32 sampleIndex = module->instr[instrument - 1].snum[index];
            if (sampleIndex < 0 || sampleIndex >= XModule::MAXSAMPLES)
                continue;
            const TXMSample& sample = module->smp[sampleIndex];
            // A sample entry without data is treated as full volume, 64 steps, before scaling.
            const kw_int32 volume =
                sample.sample ? scaleVolumeValue(sample.vol, factor) : scaleSteps(64, factor);
            // The volume column is preferred, and the effect column is used only when the first is
            // taken.
            const kw_int32 slot = c[2] == 0 ? 0 : 1;
            c[2 + 2 * slot] = Effects::SetVolume;
            c[3 + 2 * slot] = (kw_uint8)volume;
            written++;
        }
    return written;
}
