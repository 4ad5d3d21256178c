// The table sinc's weight rows for the spacings the mixer's channels hold:
// when a spacing gets rows, who shares them, and that more steady spacings
// than entries do not take turns evicting each other.
#include "resamplers/ResamplerSinc.h"
#include "resamplers/ResamplerVector.h"
#include "resamplers/SincRowCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

const ResamplerVector::SincTables* tables()
{
    // Kept for the whole run, as the resampler keeps its own.
    static const ResamplerVector::SincTables* const t = [] {
        ResamplerSincTable<false, 16> builder;
        return ResamplerVector::sincTables(ResamplerSincTableBase<16>::sinc_table);
    }();
    return t;
}

} // namespace

TEST(SincRowCache, RowsOnTheSecondSteadyBlockSharedByTheSameSpacing)
{
    SincRowCache cache(tables(), 4);
    EXPECT_EQ(cache.rowsFor(-1, 30000), nullptr) << "records outside the mixer";
    EXPECT_EQ(cache.rowsFor(4, 30000), nullptr) << "an index beyond the channels";
    EXPECT_EQ(cache.rowsFor(0, 0), nullptr);
    EXPECT_EQ(cache.rowsFor(0, 65536), nullptr) << "no stretched spacing";

    EXPECT_EQ(cache.rowsFor(0, 30000), nullptr) << "a first block may be a slide's";
    const zp_sint32* rows = cache.rowsFor(0, 30000);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(cache.rowsFor(1, 30000), rows) << "another channel at the spacing";
    EXPECT_EQ(cache.rowsFor(0, 30001), nullptr) << "the spacing moved on";

    std::vector<zp_sint32> expected(16 * ResamplerVector::stretchRowCount(30000));
    ResamplerVector::stretchRows(tables(), 30000, expected.data());
    EXPECT_EQ(std::vector<zp_sint32>(rows, rows + expected.size()), expected);
}

TEST(SincRowCache, MoreSteadyChannelsThanEntriesKeepTheirs)
{
    const int channels = 24;
    SincRowCache cache(tables(), channels);
    const auto spacing = [](int channel) { return (zp_uint32)(20000 + 100 * channel); };
    std::vector<const zp_sint32*> rows(channels);
    for (int round = 0; round < 4; round++)
        for (int c = 0; c < channels; c++)
            rows[c] = cache.rowsFor(c, spacing(c));
    int held = 0;
    for (int c = 0; c < channels; c++)
        held += rows[c] != nullptr;
    EXPECT_EQ(held, 16) << "every entry is in use";
    for (int round = 0; round < 3; round++)
        for (int c = 0; c < channels; c++)
            EXPECT_EQ(cache.rowsFor(c, spacing(c)), rows[c]) << "channel " << c << " in round " << round;

    // Once a channel with rows falls silent for a round, one without takes its entry.
    const int quiet = (int)(std::find_if(rows.begin(), rows.end(), [](const zp_sint32* r) { return r; }) - rows.begin());
    const int waiting = (int)(std::find(rows.begin(), rows.end(), nullptr) - rows.begin());
    for (int round = 0; round < 2; round++)
        for (int c = 0; c < channels; c++)
            if (c != quiet)
                rows[c] = cache.rowsFor(c, spacing(c));
    EXPECT_NE(rows[waiting], nullptr);
}
