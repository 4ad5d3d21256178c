// Every MOD of the corpus read, written by the MOD writer and read again keeps
// its orders, patterns and samples.
#include "module/XModule.h"

#include "support/NativeFormatsSupport.h"
#include "support/Corpus.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zt_formats;
using zt_test::TempFile;

TEST(MODRoundTrip, CorpusSongs)
{
    const std::vector<std::string> files = zt_test::corpusFiles("mod");
    if (files.empty())
        GTEST_SKIP() << "the real-module corpus cannot be fetched";
    int tested = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        auto a = std::make_unique<XModule>();
        ASSERT_EQ(a->loadModule(path.c_str()), 0);
        if (a->type != XModule::ModuleTypeMOD)
            continue; // filed as MOD by its extension, another format inside
        // The Reasons bits are masked out first, so a report made up of those bits alone still
        // passes.
        EXPECT_EQ(a->isPTCompatible() & ~PTCompatibility::Reasons, 0) << "a MOD as read keeps every value";
        TempFile out(".mod");
        ASSERT_EQ(a->saveProtrackerModule(out.path()), 0);
        auto b = std::make_unique<XModule>();
        ASSERT_EQ(b->loadModule(out.path()), 0);
        // The second load must recognise the file as a MOD again, or the comparisons below would
        // be between two different formats.
        ASSERT_EQ(b->type, XModule::ModuleTypeMOD);
        tested++;

        EXPECT_EQ(0, memcmp(a->header.name, b->header.name, 20));
        EXPECT_EQ(a->header.channum, b->header.channum);
        ASSERT_EQ(a->header.ordnum, b->header.ordnum);
        EXPECT_EQ(0, memcmp(a->header.ord, b->header.ord, a->header.ordnum));
        // Patterns named only by order bytes beyond the song's length are not written.
        ASSERT_LE(b->header.patnum, a->header.patnum);
        // The loop follows the reread module's count, which may be the smaller one. Each pattern
        // keeps its number, so the same index is valid in both modules.
        for (int p = 0; p < b->header.patnum; p++) {
            const TXMPattern& x = a->phead[p];
            const TXMPattern& y = b->phead[p];
            ASSERT_EQ(x.rows, y.rows);
            ASSERT_EQ(x.getDataSize(), y.getDataSize());
            // Comparing cell by cell lets a failure name the pattern and the cell. The sizes were
            // asserted equal just before, so the offsets of x stay inside y as well.
            for (zp_uint32 i = 0; i < x.getDataSize(); i += x.getCellSize())
                ASSERT_EQ(Bytes(x.patdata + i, x.patdata + i + x.getCellSize()),
                          Bytes(y.patdata + i, y.patdata + i + y.getCellSize()))
                    << "pattern " << p << " cell " << i / x.getCellSize();
        }
        ASSERT_EQ(a->header.insnum, b->header.insnum);
        ASSERT_EQ(a->header.smpnum, b->header.smpnum);
        for (int i = 0; i < a->header.insnum; i++)
            EXPECT_EQ(0, memcmp(a->instr[i].name, b->instr[i].name, 22)) << "instrument " << i + 1;
        // Loop points, type, volume and finetune have to match exactly, as do the decoded sample
        // values; no rounding is tolerated.
        for (int s = 0; s < a->header.smpnum; s++) {
            SCOPED_TRACE("sample " + std::to_string(s));
            const TXMSample& x = a->smp[s];
            const TXMSample& y = b->smp[s];
            EXPECT_EQ(x.samplen, y.samplen);
            EXPECT_EQ(x.loopstart, y.loopstart);
            EXPECT_EQ(x.looplen, y.looplen);
            EXPECT_EQ(x.type, y.type);
            EXPECT_EQ(x.vol, y.vol);
            EXPECT_EQ(x.finetune, y.finetune);
            EXPECT_EQ(valuesOf(x), valuesOf(y));
        }
    }
    // Up to two files may turn out to be another format. More skipped files fail the test, so it
    // cannot pass by quietly comparing almost nothing.
    EXPECT_GE(tested, (int)files.size() - 2);
    std::printf("%d of %zu MODs round trip\n", tested, files.size());
}
