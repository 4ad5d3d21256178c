// The store of predefined envelopes and their text form: the built-in
// defaults, round trips at the limits, and texts from a settings file that
// anyone may have edited.
#include "instrument/EnvelopeContainer.h"

#include "config/TrackerConfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A plain list of x and y pairs, which the tests can write as literals and compare in one
// expectation.
typedef std::vector<std::pair<int, int>> Points;

// Stops at the envelope's own count, so slots beyond it need their own check.
Points pointsOf(const TEnvelope& e)
{
    Points p;
    for (int i = 0; i < e.num; i++)
        p.push_back({e.env[i][0], e.env[i][1]});
    return p;
}

// The memset also clears padding and unused slots, which the memcmp comparisons of whole records
// depend on.
TEnvelope zeroed()
{
    TEnvelope e;
    std::memset(&e, 0, sizeof e);
    return e;
}

TEST(EnvelopeText, TheDefaultsDecodeToTheirPointsAndEncodeBack)
{
    struct Case
    {
        const char* text;
        Points points;
        int sustain, loops, loope, type;
    } cases[] = {
        {TrackerConfig::defaultPredefinedVolumeEnvelope,
         {{0, 192}, {4, 256}, {8, 176}, {14, 32}, {24, 88}, {32, 32}},
         2,
         3,
         5,
         7},
        {TrackerConfig::defaultPredefinedPanningEnvelope,
         {{0, 128}, {10, 160}, {30, 96}, {50, 128}, {60, 128}, {70, 128}},
         2,
         3,
         5,
         0},
    };
    for (const Case& c : cases) {
        const TEnvelope e = EnvelopeContainer::decodeEnvelope(c.text);
        EXPECT_EQ(pointsOf(e), c.points) << c.text;
        EXPECT_EQ(e.sustain, c.sustain) << c.text;
        EXPECT_EQ(e.loops, c.loops) << c.text;
        EXPECT_EQ(e.loope, c.loope) << c.text;
        EXPECT_EQ(e.type, c.type) << c.text;
        EXPECT_EQ(e.speed, 0) << c.text;
        // Encoding must return the very same characters, so the defaults have to be kept in
        // exactly the form the encoder writes.
        EXPECT_EQ(std::string(EnvelopeContainer::encodeEnvelope(e).getStrBuffer()), c.text);
    }
}

TEST(EnvelopeText, EncodeThenDecodeIsTheIdentityAtTheLimits)
{
    // No point, one, two and the maximum of 12, since decoding stops at 12 points.
    for (int count : {0, 1, 2, 12}) {
        TEnvelope e = zeroed();
        e.num = static_cast<zp_ubyte>(count);
        for (int i = 0; i < count; i++) {
            // Mixes small and largest values: the first three points are (0, 256), (65535, 0) and
            // (2, 65535), so all four hex digits of a coordinate are used.
            e.env[i][0] = static_cast<zp_uword>(i % 2 ? 65535 : i);
            e.env[i][1] = static_cast<zp_uword>(i % 3 == 0 ? 256 : i % 3 == 1 ? 0 : 65535);
        }
        // The last existing index is the highest that survives decoding, which pulls larger ones
        // back. Without points the index has to be 0.
        e.sustain = static_cast<zp_ubyte>(count ? count - 1 : 0);
        e.loops = 0;
        e.loope = static_cast<zp_ubyte>(count ? count - 1 : 0);
        e.type = 0xFF;
        e.speed = 0xFF;
        const KwString text = EnvelopeContainer::encodeEnvelope(e);
        // Six header bytes make 12 digits, and each point adds four for x and four for y: 12
        // points give 12 + 96 = 108.
        EXPECT_EQ(text.length(), static_cast<kw_uint32>(12 + 8 * count));
        const TEnvelope back = EnvelopeContainer::decodeEnvelope(text);
        // Compares the complete record, so fields that the text does not carry must come back as
        // zero as well.
        EXPECT_EQ(std::memcmp(&back, &e, sizeof e), 0) << count;
    }
    EXPECT_EQ(std::string(EnvelopeContainer::encodeEnvelope(zeroed()).getStrBuffer()), "000000000000");
}

TEST(EnvelopeText, UntrustedTexts)
{
    // The header bytes are count, sustain, loop start, loop end, type and speed. "0209FF0A0700"
    // with two points has its indices 9, 255 and 10 brought down to 1. In the short text the count
    // 3 drops to the one whole point present, and the indices to 0. A bad digit counts as 0 on its
    // own, so "G1" is still 1.
    struct Case
    {
        const char* name;
        const char* text;
        Points points;
        int sustain, loops, loope, type, speed;
    } cases[] = {
        {"lower case", "020001010502000000c0ffff00ff", {{0, 0xC0}, {0xFFFF, 0xFF}}, 0, 1, 1, 5, 2},
        {"non-hex reads as 0: 0G and G1", "0G00000000G1", {}, 0, 0, 0, 0, 1},
        {"short text: only whole points", "030102020100" "00000080" "000A00", {{0, 0x80}}, 0, 0, 0, 1, 0},
        {"no header at all", "", {}, 0, 0, 0, 0, 0},
        {"half a header", "02010", {}, 0, 0, 0, 0, 0},
        {"indices beyond the points", "0209FF0A0700" "00000010" "00050020", {{0, 0x10}, {5, 0x20}}, 1, 1, 1, 7, 0},
        {"count above 12 stops at 12",
         "FF0000000100" "00000001" "00010002" "00020003" "00030004" "00040005" "00050006" "00060007" "00070008"
         "00080009" "0009000A" "000A000B" "000B000C" "000C000D" "000D000E",
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11}, {11, 12}},
         0,
         0,
         0,
         1,
         0},
    };
    for (const Case& c : cases) {
        const TEnvelope e = EnvelopeContainer::decodeEnvelope(c.text);
        EXPECT_EQ(pointsOf(e), c.points) << c.name;
        EXPECT_EQ(e.sustain, c.sustain) << c.name;
        EXPECT_EQ(e.loops, c.loops) << c.name;
        EXPECT_EQ(e.loope, c.loope) << c.name;
        EXPECT_EQ(e.type, c.type) << c.name;
        EXPECT_EQ(e.speed, c.speed) << c.name;
        // What the text does not carry is zero.
        EXPECT_EQ(e.sustainEnd, 0) << c.name;
        // Runs to the end of the 256 slots, so surplus points, such as the two beyond 12 in the
        // long text, must not be left behind the count.
        for (int i = e.num; i < 256; i++)
            ASSERT_TRUE(e.env[i][0] == 0 && e.env[i][1] == 0) << c.name << " slot " << i;
    }
}

TEST(EnvelopeStore, SlotsStartEmptyAndIgnoreIndicesOutsideThem)
{
    // The valid indices are 0 to 9.
    EnvelopeContainer store(TrackerConfig::numPredefinedEnvelopes);
    EXPECT_EQ(store.getNumEnvelopes(), 10);
    const TEnvelope empty = zeroed();
    for (int i = 0; i < 10; i++) {
        ASSERT_NE(store.restore(i), nullptr);
        EXPECT_EQ(std::memcmp(store.restore(i), &empty, sizeof(TEnvelope)), 0);
    }
    EXPECT_EQ(store.restore(-1), nullptr);
    EXPECT_EQ(store.restore(10), nullptr);

    TEnvelope e = EnvelopeContainer::decodeEnvelope(TrackerConfig::defaultPredefinedVolumeEnvelope);
    e.env[100][1] = 77;   // the whole record goes in, not only the points
    // Both calls lie just outside the slots, one on either side, and must be dropped without
    // touching a neighbour.
    store.store(-1, e);
    store.store(10, e);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(store.restore(i)->num, 0);
    // The last valid index, next to the 10 that was refused above.
    store.store(9, e);
    EXPECT_EQ(std::memcmp(store.restore(9), &e, sizeof e), 0);
}

} // namespace
