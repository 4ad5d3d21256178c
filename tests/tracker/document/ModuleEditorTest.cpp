/*
 * Checks the editable song document against the module it wraps: tests change the song through the
 * editor and read the module's raw header, instrument, sample and pattern arrays, or write those
 * arrays and ask the editor about them. Instrument data exists twice, as editor records with slots
 * and zero-based envelope indices, and as module fields with song-wide sample numbers and
 * one-based envelope numbers, so checks often look at both sides. Instrument i has the samples 16
 * * i to 16 * i + 15, which is the arithmetic behind the smp indices. Each test builds its own
 * document, so none depends on another having run.
 */
#include "document/ModuleEditor.h"

#include "DocumentTestSupport.h"
#include "formats/XIInstrument.h"
#include "pattern/PatternEditor.h"
#include "sample/SampleEditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using doc_test::ScratchDir;

// Points at the first byte of a cell. Cells lie row by row, so the stride is the pattern's own
// channum, which may differ from the header's count: with 32 channels, row 3, channel 9 is cell 3
// * 32 + 9 = 105. Byte 0 is the note, byte 1 the instrument, then come effect and operand pairs.
// Nothing is range-checked, and patdata must be allocated.
zp_ubyte* cell(TXMPattern* p, int row, int channel)
{
    return p->patdata + ((zp_uint32)row * p->channum + channel) * p->getCellSize();
}

// --- The document as constructed and new songs ------------------------------

TEST(ModuleEditor, ANewDocumentIsAnEmptyUntitledSong)
{
    ModuleEditor doc;
    XModule* m = doc.getModule();
    EXPECT_EQ(m->header.channum, 8);
    EXPECT_EQ(m->header.insnum, 128);
    EXPECT_EQ(m->header.smpnum, 2048);
    EXPECT_EQ(m->header.patnum, 1);
    ASSERT_NE(m->phead[0].patdata, nullptr);
    // The pattern is wider than the song: 32 channels are stored although the header plays 8, so
    // code that walks cells has to use the pattern's count.
    EXPECT_EQ(m->phead[0].channum, 32);
    EXPECT_EQ(m->phead[0].rows, 64);
    EXPECT_EQ(m->phead[0].effnum, 2);
    EXPECT_STREQ(doc.getModuleFileName().getStrBuffer(), "Untitled.xm");
    EXPECT_FALSE(doc.hasChanged());
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_EQ(doc.getPatternEditor()->getPattern(), &m->phead[0]);
    EXPECT_EQ(doc.getSampleEditor()->getSample(), &m->smp[0]);

    doc.setTitle("a title", 20);
    EXPECT_TRUE(doc.isEmpty()) << "the title does not count";

    // Unlike the constructor, createNewSong leaves no pattern allocated. The pattern editor still
    // points at the first header, so its patdata can be null until getPattern allocates it.
    doc.createNewSong(4);
    EXPECT_EQ(m->header.patnum, 0);
    EXPECT_EQ(m->header.channum, 4);
    EXPECT_EQ(doc.getPatternEditor()->getPattern(), &m->phead[0]);
    EXPECT_EQ(m->phead[0].patdata, nullptr);
}

TEST(ModuleEditor, ANewSongGivesEveryInstrumentItsOwnDefaultEnvelopes)
{
    ModuleEditor doc;
    XModule* m = doc.getModule();
    // One volume and one panning envelope per instrument, with instrument i using index i. Sharing
    // one default would let an edit to one instrument's envelope change the others.
    EXPECT_EQ(m->numVEnvs, 128u);
    EXPECT_EQ(m->numPEnvs, 128u);
    EXPECT_EQ(m->header.volenvnum, 128);
    for (int i = 0; i < 128; i++) {
        const ModuleEditor::EditorInstrument* rec = doc.getInstrumentInfo(i);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->volumeEnvelope, i);
        EXPECT_EQ(rec->panningEnvelope, i);
        EXPECT_EQ(rec->fadeout, 0x7FFF);
        EXPECT_EQ(rec->vibratoDepth, 0);
        // The module keeps the fadeout at twice the editor's scale, and the editor's maximum
        // 0x7FFF stands for 0xFFFF, not for the plain double 0xFFFE.
        EXPECT_EQ(m->smp[16 * i + 5].volfade, 0xFFFF);
        EXPECT_EQ(m->smp[16 * i + 5].flags, 3);
        EXPECT_EQ(m->instr[i].samp, 16);
        for (int n = 0; n < 96; n++)
            ASSERT_EQ(rec->noteToSlot[n], 0);
    }
    const TEnvelope& v = m->venvs[7];
    EXPECT_EQ(v.num, 2);
    EXPECT_EQ(v.env[0][1], 256);
    EXPECT_EQ(v.env[1][0], 32);
    EXPECT_EQ(v.loope, 1);
    EXPECT_EQ(v.type, 0);
    EXPECT_EQ(m->penvs[7].env[1][1], 128);
    // Instruments run from 0 to 127 here, so 128 and -1 are the nearest numbers outside on either
    // side; both give a null pointer.
    EXPECT_EQ(doc.getInstrumentInfo(128), nullptr);
    EXPECT_EQ(doc.getSampleTable(-1), nullptr);
}

// --- Instrument table ------------------------------------------------------

TEST(ModuleEditor, ConversionKeepsEveryNoteInsideItsInstrument)
{
    ModuleEditor doc;
    XModule* m = doc.getModule();
    m->instr[2].samp = 3;
    // Song-wide sample number 36 is slot 4 of instrument 2, since 36 - 32 = 4.
    m->instr[2].snum[0] = 16 * 2 + 4;
    m->instr[2].snum[1] = 5;            // another instrument's sample
    m->instr[2].snum[2] = -1;
    m->smp[32].venvnum = 5;
    m->smp[32].penvnum = 7;
    m->smp[32].volfade = 300;
    m->smp[32].vibdepth = 9;
    // Conversion builds the editor's record from the module and also repairs the module: notes
    // that point outside samples 32 to 47 are redirected to slot 0, so snum 5 and -1 both become
    // 32.
    doc.convertInstrument(2);
    const ModuleEditor::EditorInstrument* rec = doc.getInstrumentInfo(2);
    EXPECT_EQ(rec->noteToSlot[0], 4);
    EXPECT_EQ(rec->noteToSlot[1], 0);
    EXPECT_EQ(m->instr[2].snum[1], 32);
    EXPECT_EQ(m->instr[2].snum[2], 32);
    // Sample fields count envelopes from 1, the record from 0, so 5 becomes 4 and 7 becomes 6.
    // Fadeout and vibrato depth are halved, and an odd value rounds down: 300 gives 150 and 9
    // gives 4.
    EXPECT_EQ(rec->volumeEnvelope, 4);
    EXPECT_EQ(rec->panningEnvelope, 6);
    EXPECT_EQ(rec->fadeout, 150);
    EXPECT_EQ(rec->vibratoDepth, 4);
}

TEST(ModuleEditor, SampleTableAndInstrumentDataWriteThroughToTheModule)
{
    ModuleEditor doc;
    XModule* m = doc.getModule();
    zp_ubyte map[96];
    std::memset(map, 3, sizeof map);
    // A note without a sample has its own marker. It must not be offset like a slot, so the module
    // gets 255 and not 16 plus the marker.
    map[10] = ModuleEditor::NoSample;
    EXPECT_TRUE(doc.updateSampleTable(1, map));
    EXPECT_EQ(m->instr[1].snum[0], 16 + 3);
    EXPECT_EQ(m->instr[1].snum[10], 255);
    EXPECT_TRUE(doc.hasChanged());
    EXPECT_FALSE(doc.updateSampleTable(128, map));
    EXPECT_FALSE(doc.updateSampleTable(1, nullptr));

    ModuleEditor::EditorInstrument* rec = doc.getInstrumentInfo(1);
    // The record is edited in place through the pointer; the module's samples follow once
    // updateInstrumentData is called.
    rec->fadeout = 0x7FFF;
    rec->vibratoDepth = 7;
    EXPECT_TRUE(doc.updateInstrumentData(1));
    // The values go to the whole instrument, not just to its first sample: slots 0, 4 and 15
    // (samples 16, 20 and 31) are probed. Going back to the module's scale doubles them, 7 to 14
    // and 100 to 200, with 0x7FFF mapped to 0xFFFF.
    EXPECT_EQ(m->smp[16].volfade, 0xFFFF);
    EXPECT_EQ(m->smp[31].vibdepth, 14);
    rec->fadeout = 100;
    doc.updateInstrumentData(1);
    EXPECT_EQ(m->smp[20].volfade, 200);
    EXPECT_FALSE(doc.updateInstrumentData(-1));
}

TEST(ModuleEditor, EnvelopesOfASampleWithoutNumbersComeFromItsInstrument)
{
    ModuleEditor doc;
    XModule* m = doc.getModule();
    m->smp[16 * 3 + 2].venvnum = 0;
    m->smp[16 * 3 + 2].penvnum = 0;
    // The query has a side effect. A sample with number 0 has no envelope yet, so it takes over
    // those of its instrument, stored one-based: index 3 becomes 4. Asking for the volume envelope
    // alone fills in both numbers, as the panning check before the next query shows.
    EXPECT_EQ(doc.getEnvelopeIndex(3, 2, 0), 3);
    EXPECT_EQ(m->smp[16 * 3 + 2].venvnum, 4);
    EXPECT_EQ(m->smp[16 * 3 + 2].penvnum, 4);
    EXPECT_EQ(doc.getEnvelopeIndex(3, 2, 1), 3);
    // The last argument picks the envelope, 0 for volume and 1 for panning. Another kind, a slot
    // past 15 or an instrument past the end gives -1.
    EXPECT_EQ(doc.getEnvelopeIndex(3, 2, 2), -1);
    EXPECT_EQ(doc.getEnvelopeIndex(3, 16, 0), -1);
    EXPECT_EQ(doc.getEnvelopeIndex(200, 0, 0), -1);
}

// The two calls report differently: freeInstrument returns a bool, while allocateInstrument
// returns 0 for success and -1 when the limit of 255 is reached. Each step also moves the sample
// count by 16.
TEST(ModuleEditor, AllocateAndFreeInstrumentsAtTheirLimits)
{
    ModuleEditor doc;
    XModule* m = doc.getModule();
    // Freeing lowers the counts without wiping the entry, so a name set beforehand shows whether
    // the same instrument returns.
    std::strcpy(m->instr[127].name, "last one");
    EXPECT_TRUE(doc.freeInstrument());
    EXPECT_EQ(m->header.insnum, 127);
    EXPECT_EQ(m->header.smpnum, 127 * 16);
    EXPECT_EQ(doc.allocateInstrument(), 0);
    EXPECT_STREQ(m->instr[127].name, "last one") << "the removed instrument comes back";
    while (m->header.insnum < 255)
        ASSERT_EQ(doc.allocateInstrument(), 0);
    EXPECT_EQ(doc.allocateInstrument(), -1);
    EXPECT_EQ(m->header.smpnum, 255 * 16);
    while (m->header.insnum > 1)
        doc.freeInstrument();
    // The last instrument cannot be freed. The call still returns true, so a caller has to look at
    // insnum to learn whether anything went.
    EXPECT_TRUE(doc.freeInstrument());
    EXPECT_EQ(m->header.insnum, 1);
}

// --- Order list, settings and names ----------------------------------------

TEST(ModuleEditor, OrderListEdits)
{
    ModuleEditor doc;
    TXMHeader& h = doc.getModule()->header;
    // Writes the order list straight into the header, bypassing the editor, and then clears the
    // changed flag so that the next edit alone decides it.
    auto setList = [&](std::initializer_list<int> list) {
        h.ordnum = (zp_uword)list.size();
        int i = 0;
        for (int v : list)
            h.ord[i++] = (zp_ubyte)v;
        doc.setChanged(false);
    };
    auto list = [&]() {
        std::vector<int> v;
        for (int i = 0; i < h.ordnum; i++)
            v.push_back(h.ord[i]);
        return v;
    };

    setList({0, 1, 2, 3});
    // Inserting duplicates the entry at the given position, so position 2, which names pattern 2,
    // appears twice and pattern 3 moves to position 4.
    EXPECT_TRUE(doc.insertNewOrderPosition(2));
    EXPECT_EQ(list(), (std::vector<int>{0, 1, 2, 2, 3}));
    EXPECT_TRUE(doc.hasChanged());

    setList({0, 5, 2});
    doc.getPattern(5, false)[0].patdata[0] = 61;
    // Inserts a new pattern number after the position, here 5 + 1 = 6. With true as the second
    // argument the new pattern receives a copy of the cells, which the note 61 written into
    // pattern 5 proves.
    EXPECT_TRUE(doc.seqCurrentOrderPosition(1, true));
    EXPECT_EQ(list(), (std::vector<int>{0, 5, 6, 2}));
    ASSERT_NE(doc.getModule()->phead[6].patdata, nullptr);
    EXPECT_EQ(doc.getModule()->phead[6].patdata[0], 61);

    // Pattern 255 is named: there is no next pattern, and nothing changes.
    setList({0, 255});
    // Position 0 names pattern 0, and pattern 1 would be free, yet the call fails: the new number
    // is counted from the highest one in the list, not from the entry at the position.
    EXPECT_FALSE(doc.seqCurrentOrderPosition(0, false));
    EXPECT_EQ(list(), (std::vector<int>{0, 255}));
    EXPECT_FALSE(doc.hasChanged());

    setList({4});
    // A song keeps at least one order, so deleting the sole entry leaves the list as it was.
    doc.deleteOrderPosition(0);
    EXPECT_EQ(list(), (std::vector<int>{4}));
    // One step down and two up take the entry from 4 through 3 and 4 to 5. At 255 a further step
    // would wrap the byte to 0, so it is ignored and does not mark the song as changed.
    doc.decreaseOrderPosition(0);
    doc.increaseOrderPosition(0);
    doc.increaseOrderPosition(0);
    EXPECT_EQ(list(), (std::vector<int>{5}));
    h.ord[0] = 255;
    doc.setChanged(false);
    doc.increaseOrderPosition(0);
    EXPECT_FALSE(doc.hasChanged());

    // 255 orders are the limit; growing the song and inserting a position both stop there.
    h.ordnum = 255;
    doc.setChanged(false);
    doc.increaseSongLength();
    EXPECT_EQ(h.ordnum, 255);
    EXPECT_FALSE(doc.hasChanged());
    EXPECT_FALSE(doc.insertNewOrderPosition(0));

    h.ordnum = 5;
    h.restart = 4;
    doc.decreaseSongLength();
    EXPECT_EQ(h.ordnum, 4);
    EXPECT_EQ(h.restart, 4) << "the restart position stays";
    // With 4 orders the last valid restart position is 3, so raising it further does nothing and
    // leaves the changed flag alone.
    h.restart = 3;
    doc.setChanged(false);
    doc.increaseRepeatPos();
    EXPECT_EQ(h.restart, 3);
    EXPECT_FALSE(doc.hasChanged());
    // The count is clamped to 1 to 255 instead of being refused.
    doc.setNumOrders(0);
    EXPECT_EQ(h.ordnum, 1);
    doc.setNumOrders(300);
    EXPECT_EQ(h.ordnum, 255);
}

TEST(ModuleEditor, NamesAreFixedWidthFields)
{
    ModuleEditor doc;
    XModule* m = doc.getModule();
    // Filling the field with a visible character first shows which bytes setTitle writes. The 25
    // letters given are cut to 20, and the byte behind them must survive.
    std::memset(m->header.name, 'x', sizeof m->header.name);
    doc.setTitle("abcdefghijklmnopqrstuvwxy", 20);
    EXPECT_EQ(std::memcmp(m->header.name, "abcdefghijklmnopqrst", 20), 0);
    EXPECT_EQ(m->header.name[20], 'x') << "no terminating zero";
    char buffer[33];
    // The field may hold no terminator, so getTitle adds one; the buffer therefore needs room for
    // one byte more than the width passed.
    doc.getTitle(buffer, 20);
    EXPECT_STREQ(buffer, "abcdefghijklmnopqrst");
    doc.setTitle("short", 20);
    // A shorter name is padded with zeros to the full width, so no letters of the longer one
    // remain behind it.
    EXPECT_EQ(m->header.name[5], 0);
    EXPECT_EQ(m->header.name[19], 0);

    // Trailing spaces do not come back from a name that is set and then read.
    doc.setInstrumentName(4, "Bass   ", 22);
    doc.getInstrumentName(4, buffer, 22);
    EXPECT_STREQ(buffer, "Bass");
    doc.setSampleName(4, 3, "kick", 22);
    EXPECT_STREQ(m->smp[16 * 4 + 3].name, "kick");
    doc.getSampleName(4, 3, buffer, 22);
    EXPECT_STREQ(buffer, "kick");
    // setCurrentSampleName takes no index and names the sample last selected. Reloading instrument
    // 4, slot 2 makes that one current, so smp[66] gets the name.
    doc.reloadSample(4, 2);
    doc.setCurrentSampleName("snare", 22);
    EXPECT_STREQ(m->smp[16 * 4 + 2].name, "snare");
}

// The E8x conversion scales the 4-bit operand by 16 and turns the top value into full right: 0x04
// gives 0x40 and 0x0F gives 255, not 240. The 80x conversion scales the same way and caps, so 0x03
// gives 0x30 and 0x20 gives 255 instead of overflowing. Removing clears both effect and operand.
// Cells whose effect is not the one asked for stay as they are and are not counted.
TEST(ModuleEditor, PanConversions)
{
    struct Case
    {
        ModuleEditor::PanConversionTypes type;
        zp_ubyte effect, operand, wantEffect, wantOperand;
        // How many changes a single cell contributes; two rows are filled, so the total is twice
        // this.
        int counted;
    } cases[] = {
        {ModuleEditor::PanConversionE8xTo8xx, 0x38, 0x0F, 0x08, 255, 1},
        {ModuleEditor::PanConversionE8xTo8xx, 0x38, 0x04, 0x08, 0x40, 1},
        {ModuleEditor::PanConversionE8xTo8xx, 0x08, 0x04, 0x08, 0x04, 0},
        {ModuleEditor::PanConversion80xTo8xx, 0x08, 0x03, 0x08, 0x30, 1},
        {ModuleEditor::PanConversion80xTo8xx, 0x08, 0x20, 0x08, 255, 1},
        {ModuleEditor::PanConversionRemoveE8x, 0x38, 0x04, 0, 0, 1},
        {ModuleEditor::PanConversionRemove8xx, 0x08, 0x80, 0, 0, 1},
        {ModuleEditor::PanConversionRemove8xx, 0x38, 0x01, 0x38, 0x01, 0},
    };
    for (const Case& c : cases) {
        ModuleEditor doc;
        TXMPattern* p = doc.getPattern(1, false);
        for (int row : {3, 40}) {
            // Channel 9 lies beyond the 8 channels the header plays but inside the 32 the pattern
            // stores, so hidden channels have to be converted too.
            zp_ubyte* x = cell(p, row, 9);
            x[4] = c.effect;
            x[5] = c.operand;
            x[2] = c.effect;   // the volume column is left alone
        }
        EXPECT_EQ(doc.panConvertSong(c.type), 2 * c.counted);
        EXPECT_EQ(cell(p, 40, 9)[4], c.wantEffect);
        EXPECT_EQ(cell(p, 40, 9)[5], c.wantOperand);
        EXPECT_EQ(cell(p, 40, 9)[2], c.effect);
        // A conversion that finds nothing leaves the song unchanged. This also relies on
        // getPattern allocating pattern 1 without setting the flag.
        EXPECT_EQ(doc.hasChanged(), c.counted > 0);
    }
}

// --- Patterns and clean-ups ----------------------------------------------

TEST(ModuleEditor, GetPatternAllocatesAndWidens)
{
    ModuleEditor doc;
    XModule* m = doc.getModule();
    m->header.patnum = 2;
    // Asking for a pattern past the end raises the count to include it, 5 + 1 = 6, but the ones
    // skipped on the way get no data. Code that walks patnum has to expect null patdata.
    TXMPattern* p = doc.getPattern(5, false);
    ASSERT_EQ(p, &m->phead[5]);
    EXPECT_EQ(m->header.patnum, 6);
    EXPECT_EQ(p->channum, 32);
    EXPECT_EQ(p->rows, 64);
    EXPECT_EQ(m->phead[3].patdata, nullptr);

    // A pattern narrower than the editor's 32 channels, as a file might bring. The 4 * 8 * 6 = 192
    // bytes checked below run from 1 to 192, so each has its own nonzero value and a misplaced one
    // is noticed.
    TXMPattern& narrow = m->phead[7];
    narrow.rows = 4;
    narrow.channum = 8;
    narrow.effnum = 2;
    narrow.patdata = new zp_ubyte[narrow.getDataSize()];
    for (zp_uint32 i = 0; i < narrow.getDataSize(); i++)
        narrow.patdata[i] = (zp_ubyte)(i + 1);
    // Widening replaces the data block and changes the stride, so cells must be moved row by row.
    // Row 3, channel 7, byte 5 held (3 * 8 + 7) * 6 + 5 + 1 = 192 and must still do so; channels 8
    // to 31 are zero. Pointers taken into the old patdata do not carry over.
    doc.getPattern(7, false);
    ASSERT_EQ(narrow.channum, 32);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 32; c++)
            for (int b = 0; b < 6; b++)
                ASSERT_EQ(cell(&narrow, r, c)[b], c < 8 ? (zp_ubyte)((r * 8 + c) * 6 + b + 1) : 0);
    EXPECT_EQ(doc.getPattern(256, false), nullptr);
}

// With true as its second argument, getPattern also drops empty patterns from the end of the song.
// It works backwards and halts at the first pattern that has to stay, so empty ones further in are
// kept.
TEST(ModuleEditor, TrailingCleanupStopsAtContentUseAndTheCurrentPattern)
{
    ModuleEditor doc;
    XModule* m = doc.getModule();
    for (int i = 0; i < 8; i++)
        doc.getPattern(i, false);
    m->header.ordnum = 1;
    doc.getPattern(3, true);
    // Pattern 3 is empty and not in the order list; it stays because it is the one being asked
    // for.
    EXPECT_EQ(m->header.patnum, 4);
    EXPECT_EQ(m->phead[4].patdata, nullptr);

    for (int i = 0; i < 8; i++)
        doc.getPattern(i, false);
    cell(&m->phead[6], 0, 0)[0] = 49;
    doc.getPattern(3, true);
    EXPECT_EQ(m->header.patnum, 7) << "the note in pattern 6 stops it after 7";

    for (int i = 0; i < 3; i++)
        doc.getPattern(i, false);
    m->header.ord[0] = 2;
    // Lowering the count by hand puts pattern 6 and its note out of reach, so the order list
    // naming pattern 2 is what halts the clean-up.
    m->header.patnum = 3;
    doc.getPattern(0, false);
    doc.cleanUnusedPatterns();
    EXPECT_EQ(m->header.patnum, 3) << "a used pattern stops it";
    m->header.ord[0] = 0;
    doc.cleanUnusedPatterns();
    EXPECT_EQ(m->header.patnum, 1);
    ASSERT_NE(m->phead[0].patdata, nullptr) << "pattern 0 is never freed";
}

// The flag asks for a dry run: true returns the count and leaves patterns and changed flag alone,
// false removes. Patterns 2 and 3 are in no order, so both calls give 2, and the current index 3,
// which no longer exists afterwards, ends on pattern 1.
TEST(ModuleEditor, RemovingUnusedPatternsMovesTheCurrentPattern)
{
    ModuleEditor doc;
    XModule* m = doc.getModule();
    for (int i = 0; i < 4; i++)
        doc.getPattern(i, false);
    m->header.ordnum = 2;
    m->header.ord[0] = 0;
    m->header.ord[1] = 1;
    doc.currentPatternIndex = 3;
    EXPECT_EQ(doc.removeUnusedPatterns(true), 2);
    EXPECT_EQ(m->header.patnum, 4);
    EXPECT_FALSE(doc.hasChanged());
    EXPECT_EQ(doc.removeUnusedPatterns(false), 2);
    EXPECT_EQ(m->header.patnum, 2);
    EXPECT_EQ(doc.currentPatternIndex, 1);
    EXPECT_TRUE(doc.hasChanged());
}

// Instruments 1, 3 and 4 of 5 named in cells (1-based).
void useInstruments(ModuleEditor& doc, std::initializer_list<int> numbers)
{
    TXMPattern* p = doc.getPattern(0, false);
    int row = 0;
    for (int k : numbers) {
        cell(p, row, 0)[0] = 49;
        cell(p, row, 0)[1] = (zp_ubyte)k;
        row++;
    }
}

TEST(ModuleEditor, RemovingUnusedInstrumentsClosesTheGaps)
{
    ModuleEditor doc;
    XModule* m = doc.getModule();
    while (m->header.insnum > 5)
        doc.freeInstrument();
    for (int i = 0; i < 5; i++)
        std::snprintf(m->instr[i].name, 22, "ins %d", i + 1);
    useInstruments(doc, {1, 3, 4});
    // Instruments 2 and 5 are named in no cell. The first argument makes this a count without
    // changes, so insnum is still 5.
    EXPECT_EQ(doc.removeUnusedInstruments(true, true), 2);
    EXPECT_EQ(m->header.insnum, 5);
    EXPECT_EQ(doc.removeUnusedInstruments(false, false), 2);
    EXPECT_EQ(m->header.insnum, 3);
    EXPECT_EQ(m->header.smpnum, 48);
    EXPECT_STREQ(m->instr[0].name, "ins 1");
    EXPECT_STREQ(m->instr[1].name, "ins 3");
    EXPECT_STREQ(m->instr[2].name, "ins 4");
    TXMPattern* p = &m->phead[0];
    // Moving instruments down has to renumber the cells, or they would play a neighbour: 1 stays,
    // 3 becomes 2 and 4 becomes 3. This happens with false as the second argument as well.
    EXPECT_EQ(cell(p, 0, 0)[1], 1);
    EXPECT_EQ(cell(p, 1, 0)[1], 2);
    EXPECT_EQ(cell(p, 2, 0)[1], 3);

    ModuleEditor none;
    // No cell names an instrument, but a song keeps one, so 128 - 1 = 127 are counted.
    EXPECT_EQ(none.removeUnusedInstruments(true, true), 127);
    EXPECT_EQ(none.removeUnusedInstruments(false, true), 127);
    EXPECT_EQ(none.getModule()->header.insnum, 1);
}

// An instrument with one short sample of its own in the given slots.
void giveSamples(ModuleEditor& doc, int instrument, std::initializer_list<int> slots)
{
    XModule* m = doc.getModule();
    for (int slot : slots) {
        TXMSample& s = m->smp[16 * instrument + slot];
        s.samplen = 10;
        s.sample = m->allocSampleMem(10);
        // The fill value is the original slot plus one, so the data still tells where a sample
        // came from after it has moved. The memory comes from the module because the module holds
        // the sample.
        std::memset(s.sample, slot + 1, 10);
        std::snprintf(s.name, 22, "slot %d", slot);
    }
}

// Use is found by following the notes in played patterns through the note map. Notes in cells
// count from 1 and the map from 0, so note 49 looks up map[48]. Two samples go: slot 1 of the
// first instrument, which no note reaches, and slot 0 of the second.
TEST(ModuleEditor, RemovingUnusedSamplesMovesPlayedOnesDown)
{
    ModuleEditor doc;
    XModule* m = doc.getModule();
    giveSamples(doc, 0, {0, 1, 2});
    zp_ubyte map[96];
    std::memset(map, 0, sizeof map);
    map[48] = 2;                         // C-4 plays slot 2
    doc.updateSampleTable(0, map);
    TXMPattern* p = doc.getPattern(0, false);
    cell(p, 0, 0)[0] = 1;                // slot 0, instrument 1
    cell(p, 0, 0)[1] = 1;
    // The instrument byte stays 0, so the scan must carry instrument 1 over from the row above;
    // otherwise slot 2 would look unused.
    cell(p, 1, 0)[0] = 49;               // slot 2, instrument remembered
    // A note only in a pattern outside the order list does not count.
    giveSamples(doc, 1, {0});
    cell(doc.getPattern(1, false), 0, 0)[0] = 1;
    cell(doc.getPattern(1, false), 0, 0)[1] = 2;

    EXPECT_EQ(doc.removeUnusedSamples(true), 2);
    EXPECT_EQ(m->smp[1].samplen, 10u);
    EXPECT_EQ(doc.removeUnusedSamples(false), 2);
    EXPECT_STREQ(m->smp[0].name, "slot 0");
    // Slot 2 moves into the freed slot 1, bringing its data (2 + 1 = 3). The editor's map and the
    // module's snum both have to follow, or note 49 would play an empty slot.
    EXPECT_STREQ(m->smp[1].name, "slot 2");
    EXPECT_EQ(m->smp[1].sample[0], 3);
    EXPECT_EQ(m->smp[2].sample, nullptr);
    EXPECT_EQ(m->smp[16].sample, nullptr);
    EXPECT_EQ(doc.getSampleTable(0)[48], 1);
    EXPECT_EQ(m->instr[0].snum[48], 1);
    EXPECT_EQ(doc.getSampleTable(0)[0], 0);
}

// --- Instruments, samples and their files ------------------------------------

TEST(ModuleEditor, InsertingAnInstrumentFillsItsSlotsAndEmptiesTheRest)
{
    ModuleEditor doc;
    XModule* m = doc.getModule();
    // Samples in slots 5 and 9 are there to be cleared: the inserted instrument has three, and
    // leftovers must not survive behind them.
    giveSamples(doc, 2, {5, 9});
    XIInstrument ins;
    std::strcpy(ins.name, "three");
    ins.numsamples = 3;
    for (int k = 0; k < 3; k++) {
        ins.samples[k].samplen = 100 + k;
        ins.samples[k].type = 0x10;
        ins.samples[k].vol = 10;
        // Type 0x10 makes the sample 16-bit, and samplen counts frames, so the buffer takes two
        // bytes per frame.
        ins.samples[k].sample = TXMSample::allocPaddedMem(2 * (100 + k));
        std::memset(ins.samples[k].sample, k + 1, 2 * (100 + k));
    }
    ins.owner = true;
    for (int n = 0; n < 96; n++)
        ins.notemap[n] = (zp_ubyte)(n % 3);
    ins.venv.num = 3;
    ins.volfade = 400;
    ASSERT_TRUE(doc.insertXIInstrument(2, &ins));
    for (int k = 0; k < 16; k++) {
        const TXMSample& s = m->smp[32 + k];
        if (k < 3) {
            EXPECT_EQ(s.samplen, 100u + k);
            EXPECT_EQ(s.sample[2 * (100 + k) - 1], k + 1);
            // The data is copied, so the module's sample does not depend on the buffers of the
            // instrument passed in.
            EXPECT_NE(s.sample, ins.samples[k].sample);
            EXPECT_EQ(s.venvnum, 3);
        } else {
            EXPECT_EQ(s.sample, nullptr);
            EXPECT_EQ(s.vol, 255);
            EXPECT_EQ(s.pan, 128);
        }
    }
    // Note 4 maps to slot 4 % 3 = 1, which is sample 32 + 1.
    EXPECT_EQ(m->instr[2].snum[4], 33);
    EXPECT_EQ(m->venvs[2].num, 3);
    EXPECT_EQ(doc.getInstrumentInfo(2)->fadeout, 200);
    EXPECT_STREQ(m->instr[2].name, "three");

    EXPECT_TRUE(doc.zapInstrument(2));
    EXPECT_EQ(m->instr[2].name[0], 0);
    EXPECT_EQ(m->smp[32].sample, nullptr);
    // Clearing leaves an envelope without points, not the two-point default of a new song.
    EXPECT_EQ(m->venvs[2].num, 0);
    EXPECT_EQ(m->venvs[2].type, 0);
    EXPECT_EQ(m->instr[2].samp, 16);
    EXPECT_EQ(doc.getSampleTable(2)[50], 0);
}

TEST(ModuleEditor, CopyAndSwapInstrumentsAndSamples)
{
    ModuleEditor doc;
    XModule* m = doc.getModule();
    giveSamples(doc, 0, {0, 1});
    giveSamples(doc, 1, {0});
    std::strcpy(m->instr[0].name, "first");
    std::strcpy(m->instr[1].name, "second");
    m->venvs[0].num = 5;
    // The destination comes first, then the source. Samples and envelope contents travel with the
    // name: the five-point envelope is found at index 1 afterwards, and slot 1 of the first
    // instrument at sample 17.
    EXPECT_TRUE(ModuleEditor::swapInstruments(doc, 1, doc, 0));
    EXPECT_STREQ(m->instr[0].name, "second");
    EXPECT_STREQ(m->instr[1].name, "first");
    EXPECT_EQ(m->venvs[1].num, 5);
    EXPECT_EQ(m->smp[17].sample[0], 2);
    EXPECT_EQ(m->smp[1].sample, nullptr);

    EXPECT_TRUE(ModuleEditor::copyInstrument(doc, 5, doc, 1));
    EXPECT_STREQ(m->instr[5].name, "first");
    // A copy has its own sample memory, so editing one instrument leaves the other's data alone.
    EXPECT_NE(m->smp[80].sample, m->smp[16].sample);
    EXPECT_EQ(m->smp[81].sample[9], 2);

    // A 16-bit sample of 1000 frames copies 2000 data bytes with head and tail.
    TXMSample& big = m->smp[16 * 7];
    big.samplen = 1000;
    big.type = 0x10;
    big.sample = m->allocSampleMem(2000);
    std::memset(big.sample, 0x5A, 2000);
    // Marks one byte before and one behind the data. Sample memory has a margin on both sides, and
    // the comparison below covers 24 bytes before and 16 after, so a copy of the 2000 data bytes
    // alone would fail.
    big.sample[-1] = 0x11;
    big.sample[2000 + 3] = 0x22;
    EXPECT_TRUE(ModuleEditor::copySample(doc, 8, 4, doc, 7, 0));
    const TXMSample& copy = m->smp[16 * 8 + 4];
    ASSERT_NE(copy.sample, nullptr);
    EXPECT_EQ(TXMSample::getPaddedMemSize(copy.sample), 2000u);
    EXPECT_EQ(std::memcmp(copy.sample - 24, big.sample - 24, 24 + 2000 + 16), 0);
    // Source and destination are the same slot, which is accepted as a success.
    EXPECT_TRUE(ModuleEditor::copySample(doc, 8, 4, doc, 8, 4));

    zp_ubyte* a = m->smp[0].sample;
    zp_ubyte* b = m->smp[16 * 8 + 4].sample;
    // Swapping exchanges the data pointers without copying the bytes.
    EXPECT_TRUE(ModuleEditor::swapSamples(doc, 0, 0, doc, 8, 4));
    EXPECT_EQ(m->smp[0].sample, b);
    EXPECT_EQ(m->smp[16 * 8 + 4].sample, a);
}

// Proposals keep letters and digits, drop spaces and punctuation, and end at the extension's dot.
// A name with nothing left becomes "Untitled".
TEST(ModuleEditor, ProposedFileNames)
{
    ModuleEditor doc;
    XModule* m = doc.getModule();
    struct Case
    {
        const char* name;
        const char* proposal;
    } cases[] = {{"Bass #1 (soft)", "Bass1soft"}, {"      ", "Untitled"}, {"lead.take", "lead"}, {"", "Untitled"}};
    for (const Case& c : cases) {
        // strcpy stops at its terminator, so the tail of a longer previous name would remain in
        // the fixed-width field without this.
        std::memset(m->instr[3].name, 0, sizeof m->instr[3].name);
        std::strcpy(m->instr[3].name, c.name);
        EXPECT_STREQ(doc.getInstrumentFileName(3).getStrBuffer(), c.proposal) << c.name;
    }
    std::strcpy(m->instr[3].name, "organ");
    // The sample has no name yet, so the proposal is taken from its instrument; once it has one,
    // its own is used.
    EXPECT_STREQ(doc.getSampleFileName(3, 4).getStrBuffer(), "organ");
    std::strcpy(m->smp[16 * 3 + 4].name, "hit.wav");
    EXPECT_STREQ(doc.getSampleFileName(3, 4).getStrBuffer(), "hit");
}

TEST(ModuleEditor, FileNamesAndExtensions)
{
    ModuleEditor doc;
    ScratchDir dir;
    // The name is the file written, whatever its extension: the next save
    // goes to the same file.
    const std::string target = dir.file("tune.mod");
    ASSERT_TRUE(doc.saveSong(target.c_str(), ModuleEditor::ModSaveTypeXM));
    EXPECT_EQ(std::string(doc.getModuleFileNameFull().getStrBuffer()), target);
    EXPECT_TRUE(doc_test::fileExists(target)) << "written under the path as given";
    EXPECT_STREQ(doc.getModuleFileName().getStrBuffer(), "tune.mod");
    // Passing a save type returns the name with that type's extension but does not store it, as
    // the next check shows.
    EXPECT_STREQ(doc.getModuleFileName(ModuleEditor::ModSaveTypeXM).getStrBuffer(), "tune.xm");
    EXPECT_STREQ(doc.getModuleFileName().getStrBuffer(), "tune.mod");
    ASSERT_TRUE(doc.saveSong(dir.file("other").c_str(), ModuleEditor::ModSaveTypeXM));
    EXPECT_STREQ(doc.getModuleFileName().getStrBuffer(), "other");
    EXPECT_STREQ(doc.getModuleFileName(ModuleEditor::ModSaveTypeXM).getStrBuffer(), "other.xm");

    // The save type's extension in any case is the name's own.
    ASSERT_TRUE(doc.saveSong(dir.file("SONG.XM").c_str(), ModuleEditor::ModSaveTypeXM));
    EXPECT_STREQ(doc.getModuleFileName(ModuleEditor::ModSaveTypeXM).getStrBuffer(), "SONG.XM");
    EXPECT_STREQ(doc.getModuleFileName(ModuleEditor::ModSaveTypeMOD).getStrBuffer(), "SONG.mod");

    // A name whose only separator is its first character comes back whole.
    ASSERT_TRUE(doc.saveSong(dir.file("song").c_str(), ModuleEditor::ModSaveTypeXM));
    ModuleEditor x;
    // The second argument supplies the name while the first is the file read. The content is XM,
    // so .it gives way to .xm.
    ASSERT_TRUE(x.openSong(dir.file("song").c_str(), "/x.it"));
    EXPECT_STREQ(x.getModuleFileName().getStrBuffer(), "/x.xm");
    // With false the extension is appended and not exchanged, even though the name already ends in
    // it.
    x.adjustExtension(false);
    EXPECT_STREQ(x.getModuleFileNameFull().getStrBuffer(), "/x.xm.xm");
}

// The name a song opens under: the file's own when it has the format's
// extension in any case, else the format's in place of the file's; a packed
// song's (a name other than the file read) is the archive's without the
// archive's extension, named the same way.
TEST(ModuleEditor, TheNameOfAnOpenedSong)
{
    ScratchDir dir;
    const struct
    {
        const char* file;
        ModuleEditor::ModSaveTypes type;
        const char* archive;
        const char* name;
    } cases[] = {
        {"SONG.XM", ModuleEditor::ModSaveTypeXM, nullptr, "SONG.XM"},
        {"X.MOD", ModuleEditor::ModSaveTypeMOD, nullptr, "X.MOD"},
        {"tune.xm", ModuleEditor::ModSaveTypeXM, nullptr, "tune.xm"},
        {"other", ModuleEditor::ModSaveTypeXM, nullptr, "other.xm"},
        {"song.mod.txt", ModuleEditor::ModSaveTypeMOD, nullptr, "song.mod.mod"},
        {"member.xm", ModuleEditor::ModSaveTypeXM, "tune.xm.gz", "tune.xm"},
        {"member.xm", ModuleEditor::ModSaveTypeXM, "t.XM.zip", "t.XM"},
        {"member.mod", ModuleEditor::ModSaveTypeMOD, "beat.mod.gz", "beat.mod"},
        {"member.xm", ModuleEditor::ModSaveTypeXM, "song.gz", "song.xm"},
        {"member.xm", ModuleEditor::ModSaveTypeXM, "tune.s3m.gz", "tune.xm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        SCOPED_TRACE(c.archive ? c.archive : "");
        const std::string file = dir.file(c.file);
        {
            ModuleEditor writer;
            ASSERT_TRUE(writer.saveSong(file.c_str(), c.type));
        }
        ModuleEditor doc;
        // The archive is never created; it serves as a name, and the data comes from the plain
        // file. Without an archive the same path is passed twice, which marks the song as not
        // packed.
        const std::string archive = c.archive ? dir.file(c.archive) : file;
        ASSERT_TRUE(doc.openSong(file.c_str(), archive.c_str()));
        EXPECT_EQ(std::string(doc.getModuleFileNameFull().getStrBuffer()), dir.file(c.name));
        EXPECT_EQ(doc.getSaveType(), c.type);
        // Several cases share a file name such as member.xm, so each one starts without the
        // previous file.
        std::remove(file.c_str());
    }
}

} // namespace

namespace {

// An instrument whose envelope could not be appended (index -1): every use
// skips it instead of writing before the list.
TEST(ModuleEditor, AMissingEnvelopeIndexIsSkippedEverywhere)
{
    ModuleEditor doc;
    XModule* m = doc.getModule();
    ModuleEditor::EditorInstrument* rec = doc.getInstrumentInfo(2);
    rec->volumeEnvelope = -1;
    rec->panningEnvelope = -1;
    // A full copy of the first envelope, to show that the insertion touches none of it when there
    // is no index to write to.
    const TEnvelope before = m->venvs[0];
    XIInstrument ins;
    ins.venv.num = 9;
    ins.numsamples = 1;
    ASSERT_TRUE(doc.insertXIInstrument(2, &ins));
    EXPECT_EQ(std::memcmp(&m->venvs[0], &before, sizeof before), 0);
    // Index -1 plus one gives 0, the module's mark for no envelope.
    EXPECT_EQ(m->smp[32].venvnum, 0);
    XIInstrument* out = doc.extractXIInstrument(2);
    EXPECT_EQ(out->venv.num, 0);
    // extractXIInstrument hands over a new object, which the caller has to delete.
    delete out;
    m->smp[33].venvnum = 0;
    // Neither the sample nor its instrument has an envelope, so there is nothing to take over and
    // the number stays 0.
    EXPECT_EQ(doc.getEnvelopeIndex(2, 1, 0), -1);
    EXPECT_EQ(m->smp[33].venvnum, 0);
    // A sample number beyond the list names no envelope.
    m->smp[34].venvnum = 999;
    EXPECT_EQ(doc.getEnvelopeIndex(2, 2, 0), -1);
}

// The answer depends on the pattern named, not on the position: the editor shows pattern 0, so
// positions 1 and 2 both match. Position 3 equals the order count and is already outside, as is
// -1.
TEST(ModuleEditor, TheEditedOrderPositionIsThePatternEditorsPattern)
{
    ModuleEditor doc;
    TXMHeader& h = doc.getModule()->header;
    h.ordnum = 3;
    h.ord[0] = 1;
    h.ord[1] = 0;
    h.ord[2] = 0;
    EXPECT_FALSE(doc.isEditingOrderPosition(0));
    EXPECT_TRUE(doc.isEditingOrderPosition(1));
    EXPECT_TRUE(doc.isEditingOrderPosition(2));
    EXPECT_FALSE(doc.isEditingOrderPosition(3));
    EXPECT_FALSE(doc.isEditingOrderPosition(-1));
}

} // namespace
