// The order list with song length and restart position, the song settings,
// the names and the song-wide panning conversion.
#include "document/ModuleEditor.h"

#include "core/KwAssert.h"
#include "pattern/PatternEditor.h"
#include "sample/SampleEditor.h"

#include <cstring>

void ModuleEditor::increaseSongLength()
{
    if (module->header.ordnum >= 255)
        return;
    // The entry that joins the song is whatever the order array already holds at that place.
    module->header.ordnum++;
    changed = true;
}

void ModuleEditor::decreaseSongLength()
{
    // The restart position is left where it is.
    if (module->header.ordnum < 2)
        return;
    module->header.ordnum--;
    changed = true;
}

void ModuleEditor::increaseRepeatPos()
{
    const zp_uword old = module->header.restart;
    zp_uword pos = old;
    if (pos < 255)
        pos++;
    // The clamp can also move the position down. With 5 orders, 4 goes to 5 and back to 4, which
    // is no change, but a position of 9 left over from a longer song ends at 4.
    if (pos >= module->header.ordnum)
        pos = (zp_uword)(module->header.ordnum - 1);
    module->header.restart = pos;
    if (pos != old)
        changed = true;
}

void ModuleEditor::decreaseRepeatPos()
{
    if (module->header.restart == 0)
        return;
    module->header.restart--;
    changed = true;
}

void ModuleEditor::setNumOrders(zp_sint32 n)
{
    // The length stays within 1 to 255: 300 becomes 255, and 0 becomes 1.
    if (n >= 256)
        n = 255;
    if (n <= 0)
        n = 1;
    if (n != module->header.ordnum)
        changed = true;
    module->header.ordnum = (zp_uword)n;
}

void ModuleEditor::increaseOrderPosition(zp_sint32 pos)
{
    // Entries are single bytes, so stepping on from 255 would wrap to pattern 0.
    if (module->header.ord[pos] == 255)
        return;
    module->header.ord[pos]++;
    changed = true;
}

void ModuleEditor::decreaseOrderPosition(zp_sint32 pos)
{
    // The same limit at the lower end, where 0 would wrap to 255.
    if (module->header.ord[pos] == 0)
        return;
    module->header.ord[pos]--;
    changed = true;
}

namespace {

// Entry pos + 1 becomes value; the entries behind it move up one place.
void insertOrder(TXMHeader& h, zp_sint32 pos, zp_ubyte value)
{
    // Goes from the back so that no entry is overwritten before it has moved. With 4 orders and
    // pos 1, entry 3 moves to 4, entry 2 to 3, and the value lands in 2. Callers make sure that
    // ordnum is below 255, which leaves room for one more.
    for (zp_sint32 i = h.ordnum; i > pos + 1; i--)
        h.ord[i] = h.ord[i - 1];
    h.ord[pos + 1] = value;
    h.ordnum++;
}

} // namespace

bool ModuleEditor::insertNewOrderPosition(zp_sint32 pos)
{
    TXMHeader& h = module->header;
    if (h.ordnum >= 255 || pos < 0 || pos >= h.ordnum)
        return false;
    // The new entry repeats the number at pos, so both places play the same pattern and edits show
    // in both.
    insertOrder(h, pos, h.ord[pos]);
    changed = true;
    return true;
}

bool ModuleEditor::seqCurrentOrderPosition(zp_sint32 pos, bool clone)
{
    TXMHeader& h = module->header;
    if (h.ordnum >= 255 || pos < 0 || pos >= h.ordnum)
        return false;
    zp_sint32 highest = 0;
    for (int i = 0; i < h.ordnum; i++)
        if (h.ord[i] > highest)
            highest = h.ord[i];
    // The order list names pattern 255 already: there is no next pattern.
    if (highest >= 255)
        return false;
    // The next number comes from the order list, not from the count of patterns: a list of 0, 3, 1
    // gives 4. A pattern may already stand there, and without clone its cells are left as they
    // are.
    const zp_sint32 next = highest + 1;
    const zp_ubyte source = h.ord[pos];
    insertOrder(h, pos, (zp_ubyte)next);
    if (clone) {
        // The pattern at the new number may be playing on its own: its cells
        // are freed and replaced under a paused player.
        enterCriticalSection();
        module->phead[next] = module->phead[source];
        leaveCriticalSection();
        // Steps kept for a pattern that stood at the new number were taken
        // of other cells.
        patternEditor->forgetUndoSteps(&module->phead[next]);
    }
    changed = true;
    return true;
}

void ModuleEditor::deleteOrderPosition(zp_sint32 pos)
{
    TXMHeader& h = module->header;
    // The last remaining entry cannot be deleted, so the list never becomes empty.
    if (pos < 0 || pos >= h.ordnum || h.ordnum <= 1)
        return;
    for (zp_sint32 i = pos; i < h.ordnum - 1; i++)
        h.ord[i] = h.ord[i + 1];
    h.ordnum--;
    changed = true;
}

bool ModuleEditor::isEditingOrderPosition(zp_sint32 pos) const
{
    if (pos < 0 || pos >= module->header.ordnum)
        return false;
    // Compares the address of the pattern record, so it is also true for another position that
    // names the same pattern.
    return patternEditor->getPattern() == &module->phead[module->header.ord[pos]];
}

void ModuleEditor::setNumChannels(zp_uint32 n)
{
    if (n != module->header.channum)
        changed = true;
    module->header.channum = (zp_uword)n;
}

void ModuleEditor::setFrequency(Frequencies f)
{
    // Only the lowest bit is replaced; the other bits of the field survive, so 6 with f = 1
    // becomes 7.
    module->header.freqtab = (zp_uword)((module->header.freqtab & ~1) | (f & 1));
}

// Writes exactly max bytes: "abc" with a max of 22 gives 3 characters and 19 zeros, which wipes
// the rest of a longer old name. A text of max characters or more fills the field without a
// closing zero, so readers must go by the length. max may not exceed the 33 bytes of the local
// buffer.
void ModuleEditor::insertText(char* field, const char* text, zp_sint32 max)
{
    char name[33];
    KW_ASSERT((signed)sizeof(name) >= max && strlen(text) <= sizeof(name));
    std::memset(name, 0, sizeof name);
    const size_t len = std::strlen(text);
    std::memcpy(name, text, len < (size_t)max ? len : (size_t)max);
    std::memcpy(field, name, (size_t)max);
}

void ModuleEditor::setTitle(const char* text, zp_uint32 length)
{
    // The title field takes 20 characters, the instrument and sample names below take 22. A
    // shorter length limits the write to that many bytes.
    insertText(module->header.name, text, (zp_sint32)(length > 20 ? 20 : length));
    changed = true;
}

void ModuleEditor::setInstrumentName(zp_sint32 i, const char* text, zp_uint32 length)
{
    insertText(module->instr[i].name, text, (zp_sint32)(length > 22 ? 22 : length));
    changed = true;
}

void ModuleEditor::setCurrentSampleName(const char* text, zp_uint32 length)
{
    // The current sample is the one the sample editor has attached; with none attached nothing
    // happens.
    TXMSample* s = sampleEditor->getSample();
    if (!s)
        return;
    insertText(s->name, text, (zp_sint32)(length > 22 ? 22 : length));
    changed = true;
}

void ModuleEditor::setSampleName(zp_sint32 i, zp_sint32 slot, const char* text, zp_uint32 length)
{
    EditorInstrument* rec = getInstrumentInfo(i);
    if (!rec || slot < 0 || slot > 15)
        return;
    insertText(module->smp[rec->usedSamples[slot]].name, text, (zp_sint32)(length > 22 ? 22 : length));
    changed = true;
}

void ModuleEditor::getTitle(char* buffer, zp_uint32 length) const
{
    XModule::convertStr(buffer, module->header.name, (int)(length < 20 ? length : 20), false);
}

void ModuleEditor::getInstrumentName(zp_sint32 i, char* buffer, zp_uint32 length) const
{
    XModule::convertStr(buffer, module->instr[i].name, (int)(length < 22 ? length : 22), false);
}

void ModuleEditor::getSampleName(zp_sint32 i, zp_sint32 slot, char* buffer, zp_uint32 length) const
{
    // Set first, so that an invalid instrument or slot yields an empty name and not old buffer
    // contents.
    buffer[0] = '\0';
    if (i < 0 || i >= module->header.insnum || i >= MaxInstruments || slot < 0 || slot > 15)
        return;
    XModule::convertStr(buffer, module->smp[instruments[i].usedSamples[slot]].name,
                        (int)(length < 22 ? length : 22), false);
}

zp_sint32 ModuleEditor::panConvertSong(PanConversionTypes type)
{
    zp_sint32 count = 0;
    for (int p = 0; p < module->header.patnum; p++) {
        TXMPattern& pattern = module->phead[p];
        // The effect column is the second slot: only patterns with two.
        if (!pattern.patdata || pattern.effnum < 2)
            continue;
        const zp_uint32 cellSize = pattern.getCellSize();
        const zp_uint32 cells = (zp_uint32)pattern.rows * pattern.channum;
        const zp_sint32 before = count;
        for (zp_uint32 c = 0; c < cells; c++) {
            // Skips note, instrument and the two bytes of the first slot; fx[0] is the command of
            // the second slot and fx[1] its operand.
            zp_ubyte* fx = pattern.patdata + c * cellSize + 4;
            const zp_ubyte effect = fx[0], operand = fx[1];
            bool hit = false;
            switch (type) {
            case PanConversionE8xTo8xx:
                if (effect == Effects::CoarsePanning) {
                    fx[0] = Effects::SetPanning;
                    // Stretches 0 to 15 over the full byte: 8 becomes 128. 15 is mapped to 255, as
                    // 15 * 16 would stop at 240.
                    fx[1] = operand >= 15 ? 255 : (zp_ubyte)(operand * 16);
                    hit = true;
                }
                break;
            case PanConversion80xTo8xx:
                if (effect == Effects::SetPanning) {
                    // The command stays and only its operand is scaled, so 0 and 255 come out
                    // unchanged and are not counted. The pass is not repeatable: 8 becomes 128,
                    // and a second run turns 128 into 255.
                    fx[1] = operand < 15 ? (zp_ubyte)(operand * 16) : 255;
                    hit = fx[1] != operand;
                }
                break;
            case PanConversionRemoveE8x:
                if (effect == Effects::CoarsePanning) {
                    // Command and operand are cleared together; the note, the instrument and the
                    // first slot of the cell stay.
                    fx[0] = fx[1] = 0;
                    hit = true;
                }
                break;
            case PanConversionRemove8xx:
                if (effect == Effects::SetPanning) {
                    fx[0] = fx[1] = 0;
                    hit = true;
                }
                break;
            }
            if (hit)
                count++;
        }
        // No undo step is kept, so the pattern's steps would put the old
        // commands back.
        if (count > before)
            patternEditor->forgetUndoSteps(&pattern);
    }
    if (count)
        changed = true;
    return count;
}
