// Writes at the cursor, deletes, macros, rows, direct writes for live
// recording, the pattern length and the pattern and track files.
#include "pattern/PatternEditor.h"

#include "document/AtomicSave.h"
#include "module/Effects.h"
#include "module/XModule.h"
#include "pattern/PatternTools.h"

#include <cstring>

namespace {

// The high-digit values of the volume column's commands that take a
// parameter of at least 1: a slide or vibrato speed of 0 does nothing.
bool needsParameter(kw_int32 volumeByte)
{
    // Only an exact match with a low digit of 0 counts: 0x60 needs a parameter, while 0x61 already
    // has one and falls to the default.
    switch (volumeByte) {
    case 0x60: // volume slide down
    case 0x70: // volume slide up
    case 0x80: // fine volume slide down
    case 0x90: // fine volume slide up
    case 0xA0: // vibrato speed
    case 0xD0: // panning slide left
    case 0xE0: // panning slide right
        return true;
    default:
        return false;
    }
}

// The effect column takes only the two X commands that XM knows.
void limitExtraFine(kw_int32& effect)
{
    // The bare base code becomes the upward slide, and codes past the downward slide, up to base +
    // 0x0F, become the downward slide. Everything else passes unchanged, including effects that
    // are not X commands.
    if (effect == Effects::ExtraFineBase)
        effect = Effects::ExtraFinePortamentoUp;
    else if (effect > Effects::ExtraFinePortamentoDown && effect <= Effects::ExtraFineBase + 0x0F)
        effect = Effects::ExtraFinePortamentoDown;
}

} // namespace

// ---------------------------------------------------------------------------
// Cell writes

namespace {

// A write at the cursor: the pair of bytes it sets, computed beforehand so
// that a refusal touches nothing.
struct CursorCell
{
    // The tools object keeps the cell that at() selected, so at() has to return true before
    // anything is read or written through it.
    PatternTools tools;

    bool at(TXMPattern* pattern, const PatternEditorTools::Position& cursor)
    {
        // Negative values are refused before the casts below, which would turn -1 into a huge
        // unsigned index.
        if (cursor.channel < 0 || cursor.row < 0)
            return false;
        tools.setPosition(pattern, (unsigned)cursor.channel, (unsigned)cursor.row);
        return tools.getPosition() >= 0;
    }
};

} // namespace

bool PatternEditor::writeNote(kw_int32 note, bool withUndo, PatternAdvanceInterface* advance)
{
    CursorCell c;
    if (!hasCells() || !c.at(pattern, cursor))
        return false;
    // 255 is the request to clear the note. A plain 0 is refused, so valid notes run from 1 to
    // KeyOff inclusive.
    if (note != 255 && (note < 1 || note > Notes::KeyOff))
        return false;
    const kw_int32 instrument = getCurrentActiveInstrument();
    // The undo step opens only after the last possible refusal. An earlier call would leave
    // prepareUndo without its finishUndo on a false return.
    if (withUndo)
        prepareUndo();
    // Clearing removes the note alone; the instrument number in the cell stays.
    if (note == 255) {
        c.tools.setNote(0);
    } else {
        c.tools.setNote((unsigned)note);
        // A key-off takes no instrument, and with no active instrument (0 or less) the number
        // already in the cell is kept.
        if (note != Notes::KeyOff && instrument > 0)
            c.tools.setInstrument((unsigned)instrument);
    }
    // The advance runs before finishUndo, so that whatever it moves belongs to the same undo step
    // as the write.
    if (advance)
        advance->advance();
    if (withUndo)
        finishUndo(LastChangeSlotChange);
    return true;
}

bool PatternEditor::writeInstrument(NibbleTypes nibble, kw_uint8 value, bool withUndo,
                                    PatternAdvanceInterface* advance)
{
    CursorCell c;
    if (!hasCells() || !c.at(pattern, cursor))
        return false;
    const kw_int32 old = (kw_int32)c.tools.getInstrument();
    kw_int32 instrument;
    // One digit is replaced and the other kept: with 0x2A in the cell, a 3 typed as the high digit
    // gives 0x3A, and as the low digit 0x23. The mask holds the result to one byte.
    switch (nibble) {
    case NibbleTypeHigh:
        instrument = (value * 16 + (old & 0x0F)) & 0xFF;
        break;
    case NibbleTypeLow:
        instrument = ((old & 0xF0) + value) & 0xFF;
        break;
    case NibbleTypeBoth:
        instrument = value;
        break;
    default:
        return false;
    }
    if (withUndo)
        prepareUndo();
    c.tools.setInstrument((unsigned)instrument);
    if (advance)
        advance->advance();
    if (withUndo)
        finishUndo(LastChangeSlotChange);
    return true;
}

bool PatternEditor::writeFT2Volume(NibbleTypes nibble, kw_uint8 value, bool withUndo,
                                   PatternAdvanceInterface* advance)
{
    CursorCell c;
    if (!hasCells() || !c.at(pattern, cursor))
        return false;
    // For a value of 255 both stay 0, and writing that pair below empties the volume column.
    kw_int32 effect = 0, operand = 0;
    if (value != 255) {
        // The stored pair is turned back into a volume column byte so that a single digit can be
        // edited. Taking off 0x10 puts set-volume at 0x00 to 0x40 and volume slide down at 0x50,
        // so the typed high digit picks the command directly.
        c.tools.getEffect(0, effect, operand);
        PatternTools::convertEffectsToFT2(effect, operand);
        kw_int32 v = PatternTools::getVolumeFromEffect(effect, operand) - 0x10;
        // An empty column counts as a set-volume of 0.
        if (v < 0)
            v = 0;
        kw_int32 volumeByte;
        switch (nibble) {
        case NibbleTypeHigh:
        case NibbleTypeLow: {
            // With a set-volume of 0x25, a high digit of 3 gives n = 0x35 and the byte 0x45, which
            // is volume 0x35. With v = 0x05, a high digit of 5 gives n = 0x55 and the byte 0x65, a
            // volume slide down by 5.
            const kw_int32 n = nibble == NibbleTypeHigh ? value * 16 + (v & 0x0F) : (v & 0xF0) + value;
            // Adding 0x10 to such a value would leave the byte range. The refusal comes before
            // prepareUndo, so nothing has to be rolled back.
            if (n >= 0xF0)
                return false;
            // A high digit of 4 typed over volume 0x25 gives 0x45, above the loudest volume, and
            // is written as 0x50, which means volume 0x40.
            if (n >= 0x41 && n <= 0x4F) {
                volumeByte = 0x50;   // a set-volume stops at 0x40
            } else {
                volumeByte = n + 0x10;
                // A high digit of 5 over volume 0x20 gives n = 0x50 and the byte 0x60, which is
                // raised to 0x61 so that the new command does something.
                if (needsParameter(volumeByte))
                    volumeByte++;
            }
            break;
        }
        case NibbleTypeBoth:
            volumeByte = v + 0x10;
            break;
        default:
            return false;
        }
        // The byte is split into an effect and operand again, because the cell keeps its volume
        // column as slot 0 in that form.
        PatternTools::convertVolumeToEffect(volumeByte, effect, operand);
    }
    if (withUndo)
        prepareUndo();
    c.tools.setEffect(0, effect, operand);
    if (advance)
        advance->advance();
    if (withUndo)
        finishUndo(LastChangeSlotChange);
    return true;
}

bool PatternEditor::writeEffectNumber(kw_uint8 value, bool withUndo, PatternAdvanceInterface* advance)
{
    CursorCell c;
    if (!hasCells() || !c.at(pattern, cursor))
        return false;
    kw_int32 effect = 0, operand = 0;
    // 255 skips the lookup and so clears the number together with its operand.
    if (value != 255) {
        // The old operand survives a new number. The pair is brought to FT2 form first, since the
        // typed number is an FT2 number, and is converted back as a whole afterwards.
        c.tools.getEffect(1, effect, operand);
        PatternTools::convertEffectsToFT2(effect, operand);
        effect = value;
        PatternTools::convertEffectsFromFT2(effect, operand);
        // This has to follow the conversion, because it compares against the editor's own effect
        // codes and not FT2 numbers.
        limitExtraFine(effect);
    }
    if (withUndo)
        prepareUndo();
    c.tools.setEffect(1, effect, operand);
    if (advance)
        advance->advance();
    if (withUndo)
        finishUndo(LastChangeSlotChange);
    return true;
}

bool PatternEditor::writeEffectOperand(NibbleTypes nibble, kw_uint8 value, bool withUndo,
                                       PatternAdvanceInterface* advance)
{
    CursorCell c;
    if (!hasCells() || !c.at(pattern, cursor))
        return false;
    kw_int32 effect = 0, operand = 0;
    if (value != 255) {
        // The nibble matters only when a digit is being written; a clear with 255 is accepted
        // whatever the nibble says.
        if (nibble != NibbleTypeHigh && nibble != NibbleTypeLow && nibble != NibbleTypeBoth)
            return false;
        c.tools.getEffect(1, effect, operand);
        PatternTools::convertEffectsToFT2(effect, operand);
        // With an operand of 0x47, typing A gives 0xA7 as the high digit and 0x4A as the low
        // digit.
        if (nibble == NibbleTypeHigh)
            operand = ((value & 0x0F) << 4) | (operand & 0x0F);
        else if (nibble == NibbleTypeLow)
            operand = (operand & 0xF0) | (value & 0x0F);
        // The conversion receives the effect number by reference as well, so a new operand digit
        // may yield another number. That is why the limit is applied again and both values are
        // written.
        PatternTools::convertEffectsFromFT2(effect, operand);
        limitExtraFine(effect);
    }
    if (withUndo)
        prepareUndo();
    c.tools.setEffect(1, effect, operand);
    if (advance)
        advance->advance();
    if (withUndo)
        finishUndo(LastChangeSlotChange);
    return true;
}

bool PatternEditor::writeEffect(kw_int32 slot, kw_uint8 effect, kw_uint8 operand, bool withUndo,
                                PatternAdvanceInterface* advance)
{
    CursorCell c;
    // An effect of 0 is refused, so this call cannot be used to clear a slot. The effect is stored
    // as given, without the FT2 conversion that the digit writers go through, and any slot the
    // pattern has may be named.
    if (!hasCells() || !c.at(pattern, cursor) || effect == 0 || slot < 0 || slot >= pattern->effnum)
        return false;
    if (withUndo)
        prepareUndo();
    c.tools.setEffect(slot, effect, operand);
    if (advance)
        advance->advance();
    if (withUndo)
        finishUndo(LastChangeSlotChange);
    return true;
}

// ---------------------------------------------------------------------------
// Deletes and macros

void PatternEditor::deleteAtCursor(kw_int32 from, kw_int32 to, LastChanges kind, PatternAdvanceInterface* advance)
{
    // The range is counted in the cursor's inner columns, both ends included: 0 is the note, 1 and
    // 2 the instrument, 3 and 4 the volume column, 5 to 7 the effect column. A field is cleared
    // whole as soon as the range touches it.
    if (!hasCells())
        return;
    prepareUndo();
    CursorCell c;
    // A cursor outside the pattern clears nothing, yet the advance and finishUndo still run, so
    // the undo step opened above is closed on this path too.
    if (c.at(pattern, cursor)) {
        if (from <= 2) {
            c.tools.setNote(0);
            c.tools.setInstrument(0);
        }
        // This is an overlap test. The range 3 to 7 passes it and the next one, clearing both
        // slots; 5 to 7 fails it and clears only slot 1.
        if (from <= 4 && to >= 3)
            c.tools.setEffect(0, 0, 0);
        if (to >= 5)
            c.tools.setEffect(1, 0, 0);
    }
    if (advance)
        advance->advance();
    finishUndo(kind);
}

void PatternEditor::deleteCursorSlotData(PatternAdvanceInterface* advance)
{
    // Note and instrument form one group, so a delete with the cursor on an instrument digit
    // removes the note as well.
    if (cursor.inner <= 2)
        deleteAtCursor(0, 2, LastChangeDeleteNote, advance);
    else if (cursor.inner <= 4)
        deleteAtCursor(3, 4, LastChangeDeleteNote, advance);
    else
        deleteAtCursor(5, 7, LastChangeDeleteNote, advance);
}

void PatternEditor::deleteCursorSlotDataEntire(PatternAdvanceInterface* advance)
{
    deleteAtCursor(0, 7, LastChangeDeleteNoteVolumeAndEffect, advance);
}

void PatternEditor::deleteCursorSlotDataVolumeAndEffect(PatternAdvanceInterface* advance)
{
    deleteAtCursor(3, 7, LastChangeDeleteVolumeAndEffect, advance);
}

void PatternEditor::deleteCursorSlotDataEffect(PatternAdvanceInterface* advance)
{
    deleteAtCursor(5, 7, LastChangeDeleteEffect, advance);
}

void PatternEditor::storeMacroFromCursor(kw_int32 index)
{
    CursorCell c;
    if (!hasCells() || index < 0 || index > 9 || !c.at(pattern, cursor))
        return;
    kw_int32 effect, operand;
    // The macro table has two halves: 0 to 9 hold volume column effects and 10 to 19 effect column
    // ones. Index 3 with the cursor in column 6 therefore goes to entry 13. On the note or
    // instrument nothing is stored.
    if (cursor.inner == 3 || cursor.inner == 4) {
        c.tools.getEffect(0, effect, operand);
        setMacroOperands(index, (kw_uint8)effect, (kw_uint8)operand);
    } else if (cursor.inner >= 5 && cursor.inner <= 7) {
        c.tools.getEffect(1, effect, operand);
        setMacroOperands(10 + index, (kw_uint8)effect, (kw_uint8)operand);
    }
}

void PatternEditor::writeMacroToCursor(kw_int32 index, PatternAdvanceInterface* advance)
{
    if (!hasCells() || index < 0 || index > 9)
        return;
    // Once the index is accepted, the undo step and the advance happen even where no macro fits,
    // as with the cursor on a note.
    prepareUndo();
    CursorCell c;
    if (c.at(pattern, cursor)) {
        // The column picks the same half of the table that storeMacroFromCursor filled, so a
        // volume macro never lands in the effect column.
        if (cursor.inner == 3 || cursor.inner == 4)
            c.tools.setEffect(0, effectMacros[index][0], effectMacros[index][1]);
        else if (cursor.inner >= 5 && cursor.inner <= 7)
            c.tools.setEffect(1, effectMacros[10 + index][0], effectMacros[10 + index][1]);
    }
    if (advance)
        advance->advance();
    finishUndo(LastChangeWriteMacro);
}

// ---------------------------------------------------------------------------
// Rows

void PatternEditor::insertNote(kw_int32 channel, kw_int32 row)
{
    if (!hasCells() || channel < 0 || channel >= pattern->channum || row < 0 || row >= pattern->rows)
        return;
    prepareUndo();
    const size_t cellSize = pattern->getCellSize();
    // Cells lie row by row, so neighbours in one channel are a full row apart. In a pattern of 8
    // channels, channel 2 of row 3 is cell 3 * 8 + 2 = 26.
    auto at = [&](kw_int32 r) { return pattern->patdata + cellSize * ((size_t)r * pattern->channum + channel); };
    // The copy runs from the bottom up, so each cell is read before it is overwritten; top down
    // would smear one cell over the rest. The channel's last cell is lost, as the pattern keeps
    // its length.
    for (kw_int32 r = pattern->rows - 1; r > row; r--)
        std::memcpy(at(r), at(r - 1), cellSize);
    std::memset(at(row), 0, cellSize);
    finishUndo(LastChangeInsertNote);
}

void PatternEditor::insertLine(kw_int32 row)
{
    if (!hasCells() || row < 0 || row >= pattern->rows)
        return;
    prepareUndo();
    const size_t rowBytes = (size_t)pattern->getCellSize() * pattern->channum;
    zp_ubyte* at = pattern->patdata + rowBytes * row;
    // Source and target overlap, which calls for memmove. Inserting at the last row moves 0 bytes,
    // and that row is then simply cleared.
    std::memmove(at + rowBytes, at, rowBytes * (pattern->rows - 1 - row));
    std::memset(at, 0, rowBytes);
    finishUndo(LastChangeInsertLine);
}

void PatternEditor::deleteNote(kw_int32 channel, kw_int32 row)
{
    if (!hasCells() || channel < 0 || channel >= pattern->channum || row < 0 || row >= pattern->rows)
        return;
    prepareUndo();
    const size_t cellSize = pattern->getCellSize();
    auto at = [&](kw_int32 r) { return pattern->patdata + cellSize * ((size_t)r * pattern->channum + channel); };
    // Here the order is top down, the reverse of insertNote, because each cell takes the one below
    // it and that one must still be unchanged.
    for (kw_int32 r = row; r < pattern->rows - 1; r++)
        std::memcpy(at(r), at(r + 1), cellSize);
    // The bottom cell has been copied upwards and would otherwise appear twice.
    std::memset(at(pattern->rows - 1), 0, cellSize);
    finishUndo(LastChangeDeleteNote);
}

void PatternEditor::deleteLine(kw_int32 row)
{
    if (!hasCells() || row < 0 || row >= pattern->rows)
        return;
    prepareUndo();
    const size_t rowBytes = (size_t)pattern->getCellSize() * pattern->channum;
    zp_ubyte* at = pattern->patdata + rowBytes * row;
    // The rows below close the gap. For the last row nothing moves, and the clear that follows is
    // the whole delete.
    std::memmove(at, at + rowBytes, rowBytes * (pattern->rows - 1 - row));
    std::memset(pattern->patdata + rowBytes * (pattern->rows - 1), 0, rowBytes);
    finishUndo(LastChangeDeleteLine);
}

// ---------------------------------------------------------------------------
// Direct writes

namespace {

// The pattern a live-recording write goes to, or null.
TXMPattern* directTarget(TXMPattern* attached, XModule* module, kw_int32 orderPosition)
{
    // A position of -1 means the attached pattern, which may itself be null, so callers test the
    // result in either case.
    if (orderPosition == -1)
        return attached;
    // The position is held to the song length and also to MAXORDERS, so a header claiming more
    // orders cannot lead past the order list.
    if (!module || !module->phead || orderPosition < 0 || orderPosition >= module->header.ordnum ||
        orderPosition >= XModule::MAXORDERS)
        return nullptr;
    return &module->phead[module->header.ord[orderPosition]];
}

} // namespace

void PatternEditor::writeDirectNote(kw_int32 note, kw_int32 channel, kw_int32 row, kw_int32 orderPosition)
{
    // Unlike writeNote, this opens no undo step and moves no cursor, and the target may be a
    // pattern other than the attached one.
    TXMPattern* target = directTarget(pattern, module, orderPosition);
    // -1 stands for the cursor's own channel or row. If the cursor is negative too, the check
    // below ends the write.
    if (channel == -1)
        channel = cursor.channel;
    if (row == -1)
        row = cursor.row;
    if (!target || channel < 0 || row < 0)
        return;
    PatternTools tools;
    tools.setPosition(target, (unsigned)channel, (unsigned)row);
    if (tools.getPosition() < 0)
        return;
    // The codes are those of writeNote: 255 clears the note and leaves the instrument, and 0 is
    // refused.
    if (note == 255) {
        tools.setNote(0);
        return;
    }
    if (note < 1 || note > Notes::KeyOff)
        return;
    tools.setNote((unsigned)note);
    const kw_int32 instrument = getCurrentActiveInstrument();
    if (note != Notes::KeyOff && instrument > 0)
        tools.setInstrument((unsigned)instrument);
}

void PatternEditor::writeDirectEffect(kw_int32 slot, kw_uint8 effect, kw_uint8 operand, kw_int32 channel,
                                      kw_int32 row, kw_int32 orderPosition)
{
    TXMPattern* target = directTarget(pattern, module, orderPosition);
    if (channel == -1)
        channel = cursor.channel;
    if (row == -1)
        row = cursor.row;
    // As in writeEffect, an effect of 0 is refused and the codes are stored without conversion.
    if (!target || effect == 0 || channel < 0 || row < 0)
        return;
    PatternTools tools;
    tools.setPosition(target, (unsigned)channel, (unsigned)row);
    tools.setEffect(slot, effect, operand);
}

// ---------------------------------------------------------------------------
// Length

bool PatternEditor::resizePattern(kw_int32 rows, bool withUndo)
{
    if (rows < 1 || rows > XModule::MAXROWS || !hasCells())
        return false;
    // An unchanged length counts as success and leaves neither an undo step nor a notification.
    if (rows == pattern->rows)
        return true;
    // The resize frees the old cell block and installs another. The section keeps code that takes
    // the same lock from reading the block while it is swapped.
    enterCriticalSection();
    if (withUndo)
        prepareUndo();
    const bool resized = PatternEditorTools(pattern).resizePattern(rows);
    // finishUndo runs even if the resize failed, to close the step that prepareUndo opened.
    if (withUndo) {
        finishUndo(LastChangeResizePattern, true);
    } else if (resized) {
        // Without undo there is no finishUndo call, so the change flags and the listener are
        // handled here, and only when the length really changed.
        lastOperationDidChangeRows = true;
        lastOperationDidChangeCursor = false;
        notifyListener(NotifyContentChanged);
    }
    leaveCriticalSection();
    return resized;
}

bool PatternEditor::expandPattern()
{
    // The result has twice the rows, so half of MAXROWS is the longest pattern that can be
    // expanded.
    if (!hasCells() || pattern->rows > XModule::MAXROWS / 2)
        return false;
    enterCriticalSection();
    prepareUndo();
    const bool expanded = PatternEditorTools(pattern).expandPattern();
    finishUndo(LastChangeExpandPattern);
    leaveCriticalSection();
    return expanded;
}

bool PatternEditor::shrinkPattern()
{
    // Halving a single row would leave a pattern of 0 rows.
    if (!hasCells() || pattern->rows <= 1)
        return false;
    enterCriticalSection();
    prepareUndo();
    const bool shrunk = PatternEditorTools(pattern).shrinkPattern();
    finishUndo(LastChangeShrinkPattern);
    leaveCriticalSection();
    return shrunk;
}

void PatternEditor::clearPattern()
{
    // Only the cell contents go; rows and channels stay. No undo step or notification is made
    // here, so a caller that wants either must arrange it.
    if (hasCells())
        std::memset(pattern->patdata, 0, pattern->getDataSize());
}

// ---------------------------------------------------------------------------
// Files

namespace {

// It carries the pattern and track choice through the untyped context pointer of AtomicSave::save.
// It sits on the caller's stack and is valid only until that function returns.
struct PatternFileJob
{
    const TXMPattern* pattern;
    int channel;   // the track's channel; -1 for the whole pattern
};

bool writePatternFile(const char* path, void* context)
{
    const PatternFileJob* job = static_cast<const PatternFileJob*>(context);
    // The sign is tested before the cast, as -1 marks a whole pattern and is no channel.
    if (job->channel < 0)
        return job->pattern->saveExtendedPattern(path);
    return job->pattern->saveExtendedTrack(path, static_cast<unsigned>(job->channel));
}

} // namespace

bool PatternEditor::saveExtendedPattern(const KwString& fileName)
{
    if (!hasCells())
        return false;
    PatternFileJob job = {pattern, -1};
    return AtomicSave::save(fileName.getStrBuffer(), writePatternFile, &job);
}

bool PatternEditor::saveExtendedTrack(const KwString& fileName)
{
    // The track saved is the one under the cursor, so a cursor without a channel has nothing to
    // save.
    if (!hasCells() || cursor.channel < 0)
        return false;
    PatternFileJob job = {pattern, cursor.channel};
    return AtomicSave::save(fileName.getStrBuffer(), writePatternFile, &job);
}

bool PatternEditor::loadExtendedPattern(const KwString& fileName)
{
    if (!hasCells())
        return false;
    // Loading rewrites the attached pattern in place, so it is done inside the critical section
    // and between the undo calls. Both are closed whether or not the file could be read.
    enterCriticalSection();
    prepareUndo();
    const bool loaded = pattern->loadExtendedPattern(fileName.getStrBuffer());
    finishUndo(LastChangeLoadXPattern);
    leaveCriticalSection();
    return loaded;
}

bool PatternEditor::loadExtendedTrack(const KwString& fileName)
{
    if (!hasCells())
        return false;
    enterCriticalSection();
    prepareUndo();
    // The tests run from left to right, so a missing channel or a pattern with fewer than two
    // effect slots never opens the file. The result is then false, but the undo step is still
    // finished below.
    const bool loaded = cursor.channel >= 0 && pattern->effnum >= 2 &&
                        pattern->loadExtendedTrack(fileName.getStrBuffer(), (unsigned)cursor.channel);
    finishUndo(LastChangeLoadXTrack);
    leaveCriticalSection();
    return loaded;
}
