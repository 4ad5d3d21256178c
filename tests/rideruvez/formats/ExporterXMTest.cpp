#include "module/XModule.h"

#include "support/NativeFormatsSupport.h"
#include "support/FileSizeLimit.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zt_formats;
using zt_test::FileSizeLimit;
using zt_test::TempFile;

namespace {

Bytes save(XModule& m, zp_sint32* result = nullptr)
{
    TempFile out(".xm");
    const zp_sint32 r = m.saveExtendedModule(out.path());
    if (result)
        *result = r;
    EXPECT_EQ(r, 0);
    return out.read();
}

// Offsets of the parts of a written XM file.
struct XMLayout
{
    size_t patterns = 336;
    std::vector<size_t> instruments;
};

XMLayout layout(const Bytes& b)
{
    XMLayout l;
    size_t at = 336;
    for (unsigned p = 0; p < le16(b, 70); p++)
        at += 9 + le16(b, at + 7);
    for (unsigned i = 0; i < le16(b, 72); i++) {
        l.instruments.push_back(at);
        const unsigned count = le16(b, at + 27);
        const size_t headers = at + le32(b, at);
        at = headers + count * 40;
        for (unsigned s = 0; s < count; s++)
            at += le32(b, headers + s * 40);
    }
    return l;
}

} // namespace

TEST(XMWriter, EmptySong)
{
    auto m = std::make_unique<XModule>();
    m->createEmptySong(true, true, 8);
    zp_sint32 r;
    const Bytes b = save(*m, &r);
    ASSERT_GE(b.size(), 336u);
    EXPECT_EQ(text(b, 0, 17), "Extended Module: ");
    EXPECT_EQ(b[37], 0x1A);
    EXPECT_EQ(text(b, 38, 20), "ZarvoTracker        ");
    EXPECT_EQ(le16(b, 58), 0x0104u);
    EXPECT_EQ(le32(b, 60), 276u);
    EXPECT_EQ(le16(b, 64), 1u);  // song length
    EXPECT_EQ(le16(b, 68), 8u);  // channels
    EXPECT_EQ(le16(b, 70), 1u);  // patterns: pattern 0 is always written
    EXPECT_EQ(le16(b, 72), 1u);  // instruments
    EXPECT_EQ(le16(b, 74), 1u);  // linear
    EXPECT_EQ(le16(b, 76), 6u);
    EXPECT_EQ(le16(b, 78), 125u);
    // A pattern without data is one empty row.
    EXPECT_EQ(le32(b, 336), 9u);
    EXPECT_EQ(le16(b, 341), 1u);
    EXPECT_EQ(le16(b, 343), 8u);
    EXPECT_EQ(Bytes(b.begin() + 345, b.begin() + 353), Bytes(8, 0x80));
    // The instrument without samples: 29 bytes.
    EXPECT_EQ(le32(b, 353), 29u);
    EXPECT_EQ(le16(b, 353 + 27), 0u);
    EXPECT_EQ(b.size(), 353u + 29);
    EXPECT_EQ(m->header.whitespace, 0x1A);
    EXPECT_EQ(m->header.ver, 0x0104);
    EXPECT_EQ(m->header.hdrsize, 276u);
}

TEST(XMWriter, NameAndChannelCount)
{
    auto m = makeSong(5);
    memcpy(m->header.name, "  abcdefghijklmnopqrstuvwx      ", 32);
    Bytes b = save(*m);
    EXPECT_EQ(text(b, 17, 20), "abcdefghijklmnopqrst");
    EXPECT_EQ(le16(b, 68), 6u) << "odd channel counts are rounded up";
    EXPECT_EQ(le16(b, 343), 64u * 6) << "64 rows of 6 empty cells";

    memset(m->header.name, 0, 32);
    memcpy(m->header.name, " short\x01name", 11);
    b = save(*m);
    EXPECT_EQ(0, memcmp(&b[17], m->header.name, 20)) << "a short name is written as stored";
}

TEST(XMWriter, InstrumentSamplesEnvelopesAndNoteOffsets)
{
    auto m = makeSong(2);
    // Instrument 2 (index 1) with two samples in its slots 16 and 17.
    m->instr[1].samp = 2;
    memcpy(m->instr[1].name, "Lead", 4);
    for (int n = 0; n < 120; n++)
        m->instr[1].snum[n] = (zp_sword)(n < 60 ? 16 : 17);
    setSampleData(*m, 16, {1, 2, 3, -4});
    setSampleData(*m, 17, {100, -100, 300}, true);
    m->smp[16].type |= 0x20 | 1; // MOD short-loop marker, forward loop
    m->smp[16].looplen = 2;
    m->smp[17].type |= 3;
    m->smp[17].looplen = 1;
    m->smp[16].relnote = 2;
    m->smp[16].vol = 128;
    m->smp[16].vibdepth = 9;
    m->smp[16].volfade = 0x301;
    m->smp[17].pan = 40;
    m->smp[17].flags = 3;
    m->smp[16].flags = 1;
    TEnvelope env = {};
    env.num = 24;
    for (int k = 0; k < 24; k++) {
        env.env[k][0] = (zp_uword)(k * 10);
        env.env[k][1] = (zp_uword)(k * 8);
    }
    env.type = 1;
    XModule::addEnvelope(m->venvs, env, m->numVEnvsAllocated, m->numVEnvs);
    m->header.volenvnum = 1;
    m->smp[17].venvnum = 1;
    m->smp[16].penvnum = 3; // beyond the list: missing
    // Notes 40..100 of instrument 2: written 4 lower, relative notes 4 higher.
    setCell(m->phead[0], 0, 0, 40, 2, {});
    setCell(m->phead[0], 1, 0, 100, 0, {});

    const Bytes b = save(*m);
    EXPECT_EQ(le16(b, 72), 2u);
    const XMLayout l = layout(b);
    ASSERT_EQ(l.instruments.size(), 2u);
    const size_t ins = l.instruments[1];
    EXPECT_EQ(le32(b, ins), 263u);
    EXPECT_EQ(text(b, ins + 4, 4), "Lead");
    EXPECT_EQ(le16(b, ins + 27), 2u);
    EXPECT_EQ(b[ins + 33 + 59], 0);
    EXPECT_EQ(b[ins + 33 + 60], 1);
    // Volume envelope of 24 points: every second point, y / 4.
    EXPECT_EQ(le16(b, ins + 129 + 4), 20u);
    EXPECT_EQ(le16(b, ins + 129 + 6), 4u);
    EXPECT_EQ(le16(b, ins + 129 + 44), 220u);
    EXPECT_EQ(b[ins + 225], 12);
    EXPECT_EQ(b[ins + 226], 0) << "missing panning envelope";
    EXPECT_EQ(b[ins + 233], 1);
    EXPECT_EQ(b[ins + 237], 4) << "vibrato depth halved";
    EXPECT_EQ(le16(b, ins + 239), 0x180u) << "fade-out halved";

    const size_t s0 = ins + 263, s1 = s0 + 40;
    EXPECT_EQ(le32(b, s0), 4u);
    EXPECT_EQ(b[s0 + 12], 32) << "volume 128 is 32";
    EXPECT_EQ(b[s0 + 14], 1) << "the MOD marker is not written";
    EXPECT_EQ(b[s0 + 15], 128) << "panning not taken from the sample";
    EXPECT_EQ((signed char)b[s0 + 16], 6);
    EXPECT_EQ(le32(b, s1), 6u);
    EXPECT_EQ(b[s1 + 14], 0x12) << "both loop bits are ping-pong";
    EXPECT_EQ(b[s1 + 15], 40);
    // Delta-coded data.
    const size_t d = s1 + 40;
    EXPECT_EQ(Bytes(b.begin() + d, b.begin() + d + 4), (Bytes{1, 1, 1, (unsigned char)-7}));
    EXPECT_EQ(Bytes(b.begin() + d + 4, b.begin() + d + 10), (Bytes{100, 0, 0x38, 0xFF, 0x90, 0x01}));

    // Pattern cells: notes 4 lower.
    EXPECT_EQ(b[336 + 9], 0x83);
    EXPECT_EQ(b[336 + 10], 36);
}

TEST(XMWriter, AtMostSixteenSamplesAndLengthZeroWithoutData)
{
    // A song of another format: the sample list comes from the note map.
    auto m = makeSong(1);
    m->type = XModule::ModuleTypeIT;
    m->instr[0].samp = 20;
    for (int n = 0; n < 120; n++)
        m->instr[0].snum[n] = (zp_sword)(n < 96 ? 100 + n / 4 : 100);
    for (int s = 100; s < 124; s++)
        setSampleData(*m, s, {s});
    m->instr[0].snum[0] = 99; // a sample without data is left out
    const Bytes b = save(*m);
    const XMLayout l = layout(b);
    ASSERT_EQ(l.instruments.size(), 1u);
    const size_t ins = l.instruments[0];
    ASSERT_EQ(le16(b, ins + 27), 16u);
    // Every note plays one of the 16 kept samples; each kept one is written with its data.
    for (int n = 0; n < 96; n++)
        ASSERT_LT(b[ins + 33 + n], 16);
    EXPECT_EQ(b.size(), ins + 263 + 16 * 40 + 16u);

    // An XM song whose listed slot has a name but no data: length 0.
    auto x = makeSong(1);
    x->instr[0].samp = 2;
    memcpy(x->smp[1].name, "empty", 5);
    x->smp[1].samplen = 50;
    x->smp[1].loopstart = 10;
    setSampleData(*x, 0, {5, 6});
    const Bytes c = save(*x);
    const size_t s1 = layout(c).instruments[0] + 263 + 40;
    EXPECT_EQ(le32(c, s1), 0u);
    EXPECT_EQ(le32(c, s1 + 4), 10u) << "the loop as stored";
    EXPECT_EQ(c.size(), s1 + 40 + 2);
}

TEST(XMWriter, ReportsFailures)
{
    auto m = makeSong(4);
    EXPECT_EQ(m->saveExtendedModule("/nonexistent/dir/x.xm"), -1);
    // A full disk: the open succeeds, the writes do not.
    TempFile full(".xm");
    FileSizeLimit fullDisk(0);
    EXPECT_EQ(m->saveExtendedModule(full.path()), -1);
}
