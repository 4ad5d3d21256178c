/*
 * Checks the undo snapshots of patterns, samples and envelopes: what makes two of them equal, what
 * a copy keeps, and what comes back out of one. The tests follow one path: a helper builds a
 * pattern, sample or envelope, an entry's constructor snapshots it, the source is then edited, and
 * a second snapshot or a restore shows what the first one held. Because the entries are compared
 * after such edits, they must hold their own bytes and not point into the source. Two tests run
 * over real XM modules and skip when there are none.
 */
#include "document/UndoStackEntry.h"

#include "support/Corpus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// A pattern with fresh cells of the given shape, filled by a rule.
void makePattern(TXMPattern& p, int rows, int channels, int effnum)
{
    // The shape goes in before the allocation because getDataSize() depends on it. The trailing ()
    // zeroes the cells, so two patterns of one shape start out equal byte for byte.
    p.clear();
    p.rows = (zp_uword)rows;
    p.channum = (zp_ubyte)channels;
    p.effnum = (zp_ubyte)effnum;
    p.patdata = new zp_ubyte[p.getDataSize()]();
}

TEST(PatternUndoStackEntry, SameCellsCompareEqualAndOneCellMakesThemDiffer)
{
    TXMPattern p;
    makePattern(p, 64, 32, 2);
    p.patdata[7] = 0x31;
    const PatternUndoStackEntry before(p, 1, 2, 3, nullptr);
    const PatternUndoStackEntry again(p, 9, 9, 9, nullptr);
    EXPECT_TRUE(before == again);   // the cursor is not compared
    p.patdata[600] = 0x90;          // a byte that packing escapes
    const PatternUndoStackEntry after(p, 1, 2, 3, nullptr);
    EXPECT_TRUE(before != after);
    EXPECT_EQ(after.getCursorChannel(), 1);
    EXPECT_EQ(after.getCursorRow(), 2);
    EXPECT_EQ(after.getCursorInner(), 3);
}

TEST(PatternUndoStackEntry, RowCountChangeDiffersEvenWithEqualPackedBytes)
{
    TXMPattern a, b;
    makePattern(a, 64, 4, 1);
    makePattern(b, 32, 8, 1);       // the same number of zero bytes
    const PatternUndoStackEntry ea(a, 0, 0, 0, nullptr), eb(b, 0, 0, 0, nullptr);
    // Both shapes have 256 cells, 64 x 4 and 32 x 8. These asserts establish that length and
    // packed bytes agree, so the inequality below can come only from the stored shape.
    ASSERT_EQ(ea.getPattern().len, eb.getPattern().len);
    ASSERT_EQ(std::memcmp(ea.getPattern().patdata, eb.getPattern().patdata, ea.getPattern().len), 0);
    EXPECT_TRUE(ea != eb);
}

TEST(PatternUndoStackEntry, SnapshotsWithoutCellsCompareLikeSamplesWithoutData)
{
    TXMPattern empty, full;
    makePattern(full, 64, 32, 2);
    const PatternUndoStackEntry e1(empty, 0, 0, 0, nullptr), e2(empty, 0, 0, 0, nullptr);
    const PatternUndoStackEntry ef(full, 0, 0, 0, nullptr);
    EXPECT_FALSE(e1.hasData());
    EXPECT_EQ(e1.getPattern().rows, 0);
    EXPECT_TRUE(e1 == e2);
    EXPECT_TRUE(e1 != ef);
    // The comparison is made from both sides, since either operand may be the one without cells.
    EXPECT_TRUE(ef != e1);
    TXMPattern target;
    makePattern(target, 1, 1, 1);
    // A snapshot without cells refuses to restore and must leave the target as it was, here still
    // with its single row.
    EXPECT_FALSE(e1.restorePattern(target));
    EXPECT_EQ(target.rows, 1);
}

TEST(PatternUndoStackEntry, CopiesAreIndependent)
{
    TXMPattern p;
    makePattern(p, 16, 4, 2);
    p.patdata[0] = 49;
    const zp_ubyte view[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const UndoStackEntry::UserData data(view, sizeof view);
    PatternUndoStackEntry* original = new PatternUndoStackEntry(p, 0, 5, 0, &data);
    PatternUndoStackEntry copy(*original);
    PatternUndoStackEntry assigned(p, 0, 0, 0, nullptr);
    assigned = *original;
    PatternUndoStackEntry& same = assigned;
    assigned = same;   // assigning an entry to itself changes nothing
    // With the original gone before the checks, a copy that merely shared its cells or user data
    // would now be reading freed memory.
    delete original;
    for (const PatternUndoStackEntry* e : {&copy, &assigned}) {
        ASSERT_EQ(e->getUserData().getSize(), 8u);
        EXPECT_EQ(std::memcmp(e->getUserData().getData(), view, 8), 0);
        EXPECT_EQ(e->getCursorRow(), 5);
        TXMPattern back;
        // The target starts without any cells, so the restore has to provide the storage as well
        // as the bytes.
        ASSERT_TRUE(e->restorePattern(back));
        EXPECT_EQ(back.patdata[0], 49);
    }
    EXPECT_TRUE(copy == assigned);
}

TEST(PatternUndoStackEntry, RestoreGivesBackTheShapeOfTheSnapshot)
{
    TXMPattern p;
    makePattern(p, 20, 3, 1);
    // 37 is odd, so no value repeats within 256 bytes and a shifted or swapped cell shows up. For
    // example i = 7 gives 259, which is stored as 3.
    for (zp_uint32 i = 0; i < p.getDataSize(); i++)
        p.patdata[i] = (zp_ubyte)(i * 37);
    const PatternUndoStackEntry snapshot(p, 0, 0, 0, nullptr);
    TXMPattern q;
    // The target differs from the snapshot in rows, channels and effect count, so a restore that
    // only copied bytes into the existing cells would fail the shape checks.
    makePattern(q, 64, 32, 2);
    q.patdata[5] = 1;
    ASSERT_TRUE(snapshot.restorePattern(q));
    EXPECT_EQ(q.rows, 20);
    EXPECT_EQ(q.channum, 3);
    EXPECT_EQ(q.effnum, 1);
    EXPECT_EQ(std::memcmp(q.patdata, p.patdata, p.getDataSize()), 0);
}

// Every pattern of every corpus XM: snapshot, scribble over the cells (and
// sometimes over the shape), restore, and the pattern is what it was.
TEST(PatternUndoStackEntry, CorpusPatternsComeBackByteForByte)
{
    const std::vector<std::string> files = zt_test::corpusFiles("xm");
    if (files.empty())
        GTEST_SKIP() << "corpus not available";
    // The fixed seed gives the same scribbles on each run, so a failure can be repeated.
    std::mt19937 rng(15);
    int patterns = 0;
    for (const std::string& path : files) {
        XModule module;
        ASSERT_EQ(module.loadModule(path.c_str()), 0) << path;
        for (int i = 0; i < module.header.patnum; i++) {
            TXMPattern& p = module.phead[i];
            if (!p.patdata)
                continue;
            // The reference bytes have to be a copy, because p refers to the module's own pattern
            // and is overwritten below.
            const TXMPattern original(p);
            const PatternUndoStackEntry snapshot(p, 0, 0, 0, nullptr);
            const PatternUndoStackEntry copy(snapshot);
            for (zp_uint32 k = 0; k < p.getDataSize(); k++)
                p.patdata[k] = (zp_ubyte)rng();
            // Every third pattern also changes shape, to between 1 and 200 rows: i = 3 gives 4
            // rows, i = 201 gives 2. The others keep their shape, so restoring is tried both with
            // and without a change of size.
            if (i % 3 == 0) {
                TXMPattern other;
                makePattern(other, 1 + i % 200, 32, 2);
                p = other;
            }
            // Restoring from the copy and later comparing with the snapshot it was made from puts
            // both objects to the test.
            ASSERT_TRUE(copy.restorePattern(p));
            ASSERT_EQ(p.rows, original.rows) << path << " pattern " << i;
            ASSERT_EQ(p.channum, original.channum);
            ASSERT_EQ(p.effnum, original.effnum);
            ASSERT_EQ(std::memcmp(p.patdata, original.patdata, original.getDataSize()), 0)
                << path << " pattern " << i;
            EXPECT_TRUE(PatternUndoStackEntry(p, 0, 0, 0, nullptr) == snapshot);
            patterns++;
        }
    }
    // Guards against a pass that checked next to nothing, for instance if most patterns had been
    // skipped for lack of cells.
    EXPECT_GT(patterns, 100);
}

// ---------------------------------------------------------------------------

struct SampleFixture
{
    XModule module;
    TXMSample sample;

    SampleFixture(zp_uint32 length, bool is16)
    {
        std::memset(&sample, 0, sizeof sample);
        sample.samplen = length;
        // The two values differ only in bit 0x10, the one that makes is16Bit() true. Lengths and
        // loop points count frames, so the byte count below doubles for 16 bits.
        sample.type = is16 ? 0x11 : 0x01;
        sample.looplen = length / 2;
        sample.loopstart = length / 4;
        sample.vol = 200;
        const zp_uint32 bytes = length * (is16 ? 2 : 1);
        sample.sample = module.allocSampleMem(bytes);
        for (zp_uint32 i = 0; i < bytes; i++)
            sample.sample[i] = (zp_ubyte)(i * 13 + 7);
        // postProcessSamples() works on the module's own table, so the sample must be entered
        // there and counted first, then read back afterwards. Snapshots taken before this step
        // would see unfilled guards.
        module.smp[0] = sample;
        module.header.smpnum = 1;
        module.postProcessSamples(false);   // fills head and tail guards
        sample = module.smp[0];
    }
    zp_uint32 bytes() const { return sample.samplen * (sample.is16Bit() ? 2 : 1); }
};

TEST(SampleUndoStackEntry, ByteAndTuningChangesDifferVolumeAndPanningDoNot)
{
    SampleFixture f(1000, false);
    const SampleUndoStackEntry before(f.sample, -1, -1, nullptr);
    EXPECT_NE(before.getCheckSum(), 0u);
    f.sample.vol = 3;
    f.sample.pan = 17;
    std::strcpy(f.sample.name, "renamed");
    // The selection differs too, 5 to 6 against -1 to -1, so it has no part in equality either.
    EXPECT_TRUE(SampleUndoStackEntry(f.sample, 5, 6, nullptr) == before);
    f.sample.sample[500] ^= 1;
    const SampleUndoStackEntry changed(f.sample, -1, -1, nullptr);
    EXPECT_NE(changed.getCheckSum(), before.getCheckSum());
    EXPECT_TRUE(changed != before);
    // Flipping the same bit again brings the data back, which leaves the relative note as the sole
    // difference for the next check. The note is reset in the same way before the head is touched.
    f.sample.sample[500] ^= 1;
    f.sample.relnote = 1;
    EXPECT_TRUE(SampleUndoStackEntry(f.sample, -1, -1, nullptr) != before);
    f.sample.relnote = 0;
    f.sample.sample[-3] ^= 0x40;     // the head counts too
    EXPECT_TRUE(SampleUndoStackEntry(f.sample, -1, -1, nullptr) != before);
}

TEST(SampleUndoStackEntry, EqualChecksumsStillCompareTheBytes)
{
    SampleFixture f(64, false);
    const SampleUndoStackEntry before(f.sample, -1, -1, nullptr);
    // The fixture wrote 137 and 150 here. They become 138 and 149, still 287 together, so a
    // comparison that stopped at the checksum would wrongly call the two snapshots equal.
    f.sample.sample[10]++;
    f.sample.sample[11]--;            // same byte sum, other bytes
    const SampleUndoStackEntry after(f.sample, -1, -1, nullptr);
    EXPECT_EQ(after.getCheckSum(), before.getCheckSum());
    EXPECT_TRUE(after != before);
}

TEST(SampleUndoStackEntry, DataPresenceDecides)
{
    TXMSample s;
    std::memset(&s, 0, sizeof s);
    // The memset left the data pointer null, and that is what decides: raising the length to 10
    // below changes nothing about what is held.
    s.samplen = 0;
    const SampleUndoStackEntry none1(s, -1, -1, nullptr), none2(s, -1, -1, nullptr);
    EXPECT_TRUE(none1 == none2);
    EXPECT_EQ(none1.getBuffer(), nullptr);
    s.samplen = 10;                   // a length without data holds nothing either
    const SampleUndoStackEntry lengthOnly(s, -1, -1, nullptr);
    EXPECT_EQ(lengthOnly.getBuffer(), nullptr);
    EXPECT_EQ(lengthOnly.getCheckSum(), 0u);
}

// Real 8- and 16-bit samples from the corpus: the held block is the sample's
// head, data and tail, byte for byte, in copies too; the selection and the
// user data travel along.
TEST(SampleUndoStackEntry, CorpusSamplesKeepHeadDataAndTail)
{
    const std::vector<std::string> files = zt_test::corpusFiles("xm");
    if (files.empty())
        GTEST_SKIP() << "corpus not available";
    int seen8 = 0, seen16 = 0;
    const zp_ubyte view[20] = {9, 8, 7};
    const UndoStackEntry::UserData data(view, sizeof view);
    for (const std::string& path : files) {
        XModule module;
        ASSERT_EQ(module.loadModule(path.c_str()), 0) << path;
        for (int i = 0; i < module.header.smpnum; i++) {
            const TXMSample& s = module.smp[i];
            if (!s.sample || !s.samplen)
                continue;
            const zp_uint32 n = s.samplen * (s.is16Bit() ? 2 : 1);
            (s.is16Bit() ? seen16 : seen8)++;
            SampleUndoStackEntry* entry = new SampleUndoStackEntry(s, 3, 40, &data);
            SampleUndoStackEntry copy(*entry);
            // Built from another sample in most rounds, so the assignment has to replace contents
            // the entry already holds. It takes them from the copy, which makes this a copy of a
            // copy.
            SampleUndoStackEntry assigned(module.smp[0], 0, 0, nullptr);
            assigned = copy;
            delete entry;
            for (const SampleUndoStackEntry* e : {&copy, &assigned}) {
                ASSERT_NE(e->getBuffer(), nullptr);
                EXPECT_EQ(e->getDataBytes(), n);
                // Head past its size word, data and tail.
                EXPECT_EQ(std::memcmp(e->getBuffer() - 24, s.sample - 24, 24 + n + 16), 0) << path << " " << i;
                // Checks the size word that the byte comparison leaves out. The block must record
                // the bare data size, which is 2000 for a 16-bit sample of 1000 frames.
                EXPECT_EQ(TXMSample::getPaddedMemSize(e->getBuffer()), n);
                // The selection is held as given, even when the sample has fewer than 40 frames.
                EXPECT_EQ(e->getSelectionStart(), 3);
                EXPECT_EQ(e->getSelectionEnd(), 40);
                EXPECT_EQ(e->getUserData().getSize(), 20u);
                EXPECT_EQ(e->getLoopStart(), s.loopstart);
                EXPECT_EQ(e->getLoopLen(), s.looplen);
                EXPECT_EQ(e->getType(), s.type);
            }
            EXPECT_TRUE(copy == assigned);
            EXPECT_TRUE(copy == SampleUndoStackEntry(s, -1, -1, nullptr));
        }
    }
    // Both widths must have occurred, otherwise one way of computing the byte count would have
    // gone untested.
    EXPECT_GT(seen8, 0);
    EXPECT_GT(seen16, 0);
}

TEST(SampleUndoStackEntry, ALengthBeyondTheBlockIsReadOnlyAsFarAsTheBlock)
{
    SampleFixture f(100, true);
    TXMSample lying = f.sample;
    // 5000 frames of 16 bits claim 10000 bytes. The snapshot's buffer has that full size: bytes 0
    // to 199 come from the block, and the checks at 200 and 9999 expect zeros behind it.
    lying.samplen = 5000;             // claims more than the 200-byte block
    const SampleUndoStackEntry e(lying, -1, -1, nullptr);
    ASSERT_NE(e.getBuffer(), nullptr);
    EXPECT_EQ(std::memcmp(e.getBuffer(), f.sample.sample, 200), 0);
    EXPECT_EQ(e.getBuffer()[200], 0);
    EXPECT_EQ(e.getBuffer()[9999], 0);
}

// ---------------------------------------------------------------------------

TEnvelope makeEnvelope(int points)
{
    TEnvelope env;
    std::memset(&env, 0, sizeof env);
    env.num = (zp_ubyte)points;
    // All 256 slots are filled whatever the count, so tests can tell the points in use from those
    // behind them. Slot 3 holds 30 and 61, slot 64 holds 640 and 64.
    for (int i = 0; i < 256; i++) {
        env.env[i][0] = (zp_uword)(i * 10);
        env.env[i][1] = (zp_uword)(64 - i % 64);
    }
    env.sustain = 2;
    env.loops = 1;
    env.loope = 3;
    env.type = 5;
    return env;
}

TEST(EnvelopeUndoStackEntry, PointsBehindTheCountAreIgnored)
{
    TEnvelope a = makeEnvelope(4), b = makeEnvelope(4);
    // With a count of 4, slots 0 to 3 are in use. Slots 4 and 11 lie behind them, while slot 3,
    // changed further down, is the last that counts.
    b.env[4][1] = 999;
    b.env[11][0] = 1;
    EXPECT_TRUE(EnvelopeUndoStackEntry(a, nullptr) == EnvelopeUndoStackEntry(b, nullptr));
    b.env[3][1] = 1;
    EXPECT_TRUE(EnvelopeUndoStackEntry(a, nullptr) != EnvelopeUndoStackEntry(b, nullptr));
    // Starting again from a keeps each difference alone, so a field missing from the comparison
    // cannot hide behind an earlier change.
    b = a;
    b.type = 1;
    EXPECT_TRUE(EnvelopeUndoStackEntry(a, nullptr) != EnvelopeUndoStackEntry(b, nullptr));
    b = a;
    b.sustain = 0;
    EXPECT_TRUE(EnvelopeUndoStackEntry(a, nullptr) != EnvelopeUndoStackEntry(b, nullptr));
}

TEST(EnvelopeUndoStackEntry, GetEnvelopeWritesTwelvePointsAndClearsTheByteAfterTheType)
{
    const TEnvelope source = makeEnvelope(6);
    const EnvelopeUndoStackEntry e(source, nullptr);
    TEnvelope target;
    // The filler shows which parts of the target are written: whatever still reads 0xEE afterwards
    // was left alone.
    std::memset(&target, 0xEE, sizeof target);
    e.GetEnvelope(target);
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(target.env[i][0], source.env[i][0]);
        EXPECT_EQ(target.env[i][1], source.env[i][1]);
    }
    // Twelve slots are written even though only 6 points are in use, and slot 12 is the first one
    // left untouched.
    EXPECT_EQ(target.env[12][0], 0xEEEE);
    EXPECT_EQ(target.num, 6);
    EXPECT_EQ(target.sustain, 2);
    EXPECT_EQ(target.loops, 1);
    EXPECT_EQ(target.loope, 3);
    EXPECT_EQ(target.type, 5);
    EXPECT_EQ(target.speed, 0);
    EXPECT_EQ(target.sustainEnd, 0xEE);
}

// Readers keep longer envelopes (the IT reader up to 25 points): a snapshot
// holds every point in use, so an edit and its undo keep them all.
TEST(EnvelopeUndoStackEntry, ALongerEnvelopeKeepsEveryPoint)
{
    // 13 is the first count above the twelve slots that are written at the least, and 255 is the
    // largest the byte-sized count can hold.
    for (int points : {13, 25, 255}) {
        const TEnvelope source = makeEnvelope(points);
        const EnvelopeUndoStackEntry e(source, nullptr);
        EXPECT_EQ(e.getNumPoints(), points);
        TEnvelope target = makeEnvelope(0);
        // 0xEEEE cannot be mistaken for a source value, since positions reach 2550 at most and
        // heights 64.
        for (int i = 0; i < 256; i++)
            target.env[i][0] = target.env[i][1] = 0xEEEE;
        e.GetEnvelope(target);
        EXPECT_EQ(target.num, points);
        for (int i = 0; i < points; i++) {
            ASSERT_EQ(target.env[i][0], source.env[i][0]) << points << " " << i;
            ASSERT_EQ(target.env[i][1], source.env[i][1]) << points << " " << i;
        }
        if (points < 256) {
            // For 255 points this is slot 255, the last one in the array.
            EXPECT_EQ(target.env[points][0], 0xEEEE) << "the slots behind stay";
        }

        // The last point takes part in the comparison; copies are whole.
        TEnvelope moved = source;
        // Flipping the lowest bit is the smallest change there is: with 13 points, slot 12 goes
        // from 52 to 53.
        moved.env[points - 1][1] ^= 1;
        EXPECT_TRUE(EnvelopeUndoStackEntry(moved, nullptr) != e) << points;
        EnvelopeUndoStackEntry copy(EnvelopeUndoStackEntry(moved, nullptr));
        // The entry held the moved envelope until now, so being equal to e afterwards proves that
        // the assignment replaced the last point too.
        copy = e;
        EXPECT_TRUE(copy == e);
        const EnvelopeUndoStackEntry copied(copy);
        EXPECT_TRUE(copied == e);
    }
}

} // namespace
