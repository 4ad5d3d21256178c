/*
 * Builds songs in memory, writes them with saveProtrackerModule() and compares the bytes with the
 * MOD layout: a 1084-byte header, patterns of 64 rows with four bytes a cell, then the sample
 * data. save() makes the trip through a temporary file, and modCell(), period() and effectsOf()
 * take cells out of the result. The tests look at what the format cannot hold as much as at what
 * it can: odd channel counts, long patterns, surplus instruments and an initial speed or BPM,
 * which has to travel as an effect.
 */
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

// Uses EXPECT because ASSERT cannot return from a function with a result; after a failed save the
// caller still gets whatever the file holds.
Bytes save(XModule& m)
{
    TempFile out(".mod");
    EXPECT_EQ(m.saveProtrackerModule(out.path()), 0);
    return out.read();
}

// The 4 bytes of a MOD cell.
Bytes modCell(const Bytes& b, int pattern, int row, int channel, int channels)
{
    // Cells are stored row by row, one per channel. Row 1, channel 2 of pattern 0 with 4 channels
    // is cell 6, at 1084 + 24 = 1108.
    const size_t at = 1084 + ((size_t)pattern * 64 * channels + row * channels + channel) * 4;
    return Bytes(b.begin() + at, b.begin() + at + 4);
}

int period(const Bytes& c)
{
    // The high nibble of the first byte belongs to the instrument number and is masked off: 01 AC
    // gives 428.
    return ((c[0] & 0x0F) << 8) | c[1];
}

} // namespace

TEST(MODWriter, ChannelTagsAndRefusedCounts)
{
    const struct
    {
        int channels;
        const char* tag;
    } cases[] = {{4, "M.K."}, {3, "M.K."}, {2, "2CHN"}, {1, "2CHN"}, {6, "6CHN"}, {9, "10CH"}, {32, "32CH"}};
    for (auto& c : cases) {
        auto m = makeSong(c.channels, 64);
        const Bytes b = save(*m);
        // Odd channel counts are rounded up to even ones: 3 becomes 4 and 9 becomes 10, hence the
        // tag "10CH" and 64 * 4 * 10 bytes for the pattern.
        const int k = (c.channels + 1) & ~1;
        EXPECT_EQ(text(b, 1080, 4), c.tag) << c.channels;
        EXPECT_EQ(b.size(), 1084u + 64 * 4 * k) << c.channels;
    }
    // Refused before the file is made: an existing file keeps its content.
    for (int channels : {33, 0}) {
        auto m = makeSong(4);
        // Set behind the song's back, since only the count in the header matters for the refusal.
        m->header.channum = (zp_uword)channels;
        TempFile out(".mod");
        ASSERT_TRUE(out.write({1, 2, 3}));
        EXPECT_EQ(m->saveProtrackerModule(out.path()), Results::Unsupported);
        EXPECT_EQ(out.read(), (Bytes{1, 2, 3}));
    }
    auto m = makeSong(4);
    EXPECT_EQ(m->saveProtrackerModule("/nonexistent/dir/x.mod"), -1);
    TempFile full(".mod");
    // Lets no byte into a file, so the save can create it but must report the failed write.
    FileSizeLimit fullDisk(0);
    EXPECT_EQ(m->saveProtrackerModule(full.path()), -1);
}

TEST(MODWriter, SampleHeaders)
{
    auto m = makeSong(4);
    memcpy(m->header.name, "A name of 20 letter!and more", 28);
    std::vector<int> values(1001);
    for (int i = 0; i < 1001; i++)
        values[i] = (i % 50) - 25;
    // 1: finetune -16 (high nibble only), volume 255; 2: finetune -8, half-sample
    // forward loop from 0; 3: a 16-bit sample looping whole; 4: the MOD short-loop marker.
    assignSample(*m, 0, 0);
    assignSample(*m, 1, 1);
    assignSample(*m, 2, 2);
    assignSample(*m, 3, 3);
    memcpy(m->instr[0].name, "first", 5);
    setSampleData(*m, 0, values);
    m->smp[0].finetune = -16;
    m->smp[0].vol = 255;
    setSampleData(*m, 1, std::vector<int>(100, 3));
    m->smp[1].finetune = -8;
    m->smp[1].type |= 1;
    m->smp[1].looplen = 50;
    m->smp[1].vol = 128;
    setSampleData(*m, 2, {0x1234, -0x1234, 0x7F00, 0x100}, true);
    m->smp[2].type |= 1;
    m->smp[2].looplen = 4;
    setSampleData(*m, 3, std::vector<int>(20, 1));
    m->smp[3].type |= 0x21;
    m->smp[3].loopstart = 6;
    m->smp[3].looplen = 10;
    m->smp[3].relnote = 12; // ignored but for the finetune

    const Bytes b = save(*m);
    EXPECT_EQ(text(b, 0, 20), "A name of 20 letter!");
    // Sample headers are 30 bytes each behind the 20-byte title. Within one, the length is at 22,
    // finetune at 24, volume at 25, loop start at 26 and loop length at 28; lengths and loops
    // count in words of two bytes.
    auto header = [&](int i) { return 20 + i * 30; };
    EXPECT_EQ(text(b, header(0), 5), "first");
    // 1001 bytes round up to 501 words, so the odd last byte is kept.
    EXPECT_EQ(be16(b, header(0) + 22), 501u);
    EXPECT_EQ(b[header(0) + 24], 15);
    // Volumes shrink from 0..255 to 0..64: 255 gives 64, and 128 gives 32 in the next header.
    EXPECT_EQ(b[header(0) + 25], 64);
    EXPECT_EQ(be16(b, header(0) + 26), 0u);
    EXPECT_EQ(be16(b, header(0) + 28), 1u) << "no loop";

    // A finetune of -8 falls between the 16 steps a MOD can store. The expected nibble is the
    // table entry whose rate is nearest to the exact one; on a tie the lower index stays.
    const int c4 = XModule::getc4spd(0, -8);
    int best = 0;
    for (int i = 1; i < 16; i++)
        if (std::abs(c4 - (int)XModule::sfinetunes[i]) < std::abs(c4 - (int)XModule::sfinetunes[best]))
            best = i;
    EXPECT_EQ(b[header(1) + 24], best);
    EXPECT_EQ(b[header(1) + 25], 32);
    EXPECT_EQ(be16(b, header(1) + 26), 1u) << "a loop from 0 over half the sample starts at one word";
    EXPECT_EQ(be16(b, header(1) + 28), 25u);

    // Four 16-bit values become four bytes, thus two words; the loop length is halved the same
    // way.
    EXPECT_EQ(be16(b, header(2) + 22), 2u);
    EXPECT_EQ(be16(b, header(2) + 26), 0u) << "looping the whole sample";
    EXPECT_EQ(be16(b, header(2) + 28), 2u);

    // The sample loops from 6 in memory, but the marked loop is written from 0; only its length of
    // 10 bytes survives, as 5 words.
    EXPECT_EQ(be16(b, header(3) + 26), 0u) << "the short-loop marker";
    EXPECT_EQ(be16(b, header(3) + 28), 5u);

    EXPECT_EQ(be16(b, header(4) + 22), 0u) << "instrument without samples";
    EXPECT_EQ(be16(b, header(4) + 28), 1u);

    // Data follow the patterns in header order: 1002 bytes for 1001 values.
    const size_t data = 1084 + 64 * 4 * 4;
    EXPECT_EQ(b.size(), data + 1002 + 100 + 4 + 20);
    EXPECT_EQ((signed char)b[data], -25);
    EXPECT_EQ((signed char)b[data + 999], 24);
    // Only the high byte of each 16-bit value is kept: -0x1234 is 0xEDCC and gives 0xED.
    const size_t d16 = data + 1002 + 100;
    EXPECT_EQ(Bytes(b.begin() + d16, b.begin() + d16 + 4), (Bytes{0x12, 0xED, 0x7F, 0x01})) << "high bytes";
}

TEST(MODWriter, OrdersAndSongLength)
{
    auto m = makeSong(4);
    for (int p = 1; p < 4; p++)
        makePattern(m->phead[p], 64, 4);
    m->header.patnum = 4;
    // 0xFE is skipped and 0xFF ends the list, so 0, 1, 2 remain. The 3 behind the end is not
    // played.
    const zp_ubyte orders[] = {0, 1, 0xFE, 2, 0xFF, 3};
    memcpy(m->header.ord, orders, sizeof orders);
    m->header.ordnum = 6;
    const Bytes b = save(*m);
    EXPECT_EQ(b[950], 3) << "the orders actually written";
    EXPECT_EQ(b[951], 127);
    EXPECT_EQ(Bytes(b.begin() + 952, b.begin() + 956), (Bytes{0, 1, 2, 0}));
    // The song has four patterns, but the count follows the highest order written, so pattern 3 is
    // left out.
    EXPECT_EQ(b.size(), 1084u + 3 * 1024) << "patterns 0..2";
}

TEST(MODWriter, PatternCells)
{
    auto m = makeSong(4, 80);
    TXMPattern& p = m->phead[0];
    // The arguments after row and channel are note, instrument and the effect slots, the volume
    // slot first.
    setCell(p, 0, 0, 49, 1, {});
    // Note 85 is three octaves above note 49, so its period is 428 / 8, cut to 53.
    setCell(p, 0, 1, 85, 40, {});
    // Instrument 31 is 0x1F and is split over the cell: 1 in the first byte, F in the third. The
    // note is so low that its period of 5424 does not fit 12 bits and is stored as 5424 - 4096 =
    // 1328.
    setCell(p, 0, 2, 5, 31, {});
    setCell(p, 0, 3, 121, 2, {});
    // A MOD cell has one effect column for two slots. The effect slot wins even though 0x10 has no
    // MOD form, so both are gone; on channel 1 the volume is alone and is written as 192 / 4 = 48,
    // 0x30.
    setCell(p, 1, 0, 0, 0, {{0x0C, 192}, {0x10, 128}});
    setCell(p, 1, 1, 0, 0, {{0x0C, 192}, {0, 0}});
    // Internal effects 0x30 and up with a small parameter become extended ones: 0x3C with 3 is
    // written as EC3.
    setCell(p, 1, 2, 0, 0, {{0, 0}, {0x3C, 3}});
    setCell(p, 1, 3, 0, 0, {{0x0A, 0x20}, {0, 0}});
    setCell(p, 70, 0, 30, 1, {});
    const Bytes b = save(*m);
    EXPECT_EQ(b.size(), 1084u + 1024) << "rows beyond 64 are lost";
    EXPECT_EQ(modCell(b, 0, 0, 0, 4), (Bytes{0x01, 0xAC, 0x10, 0x00})) << "period 428, sample 1";
    EXPECT_EQ(period(modCell(b, 0, 0, 1, 4)), 53);
    EXPECT_EQ(modCell(b, 0, 0, 1, 4)[0] & 0xF0, 0) << "instrument 40 is beyond 31";
    const Bytes low = modCell(b, 0, 0, 2, 4);
    EXPECT_EQ(low[0] & 0xF0, 0x10);
    EXPECT_EQ(low[2] >> 4, 0x0F);
    EXPECT_EQ(period(low), (int)(((1356u * 16) >> 2) & 0xFFF)) << "only bits 0..11 of the period";
    EXPECT_EQ(modCell(b, 0, 0, 3, 4), (Bytes{0, 0, 0x20, 0})) << "key-off is an empty note";
    EXPECT_EQ(modCell(b, 0, 1, 0, 4), (Bytes{0, 0, 0, 0})) << "G20 takes the volume's place and is dropped";
    EXPECT_EQ(modCell(b, 0, 1, 1, 4), (Bytes{0, 0, 0x0C, 0x30}));
    EXPECT_EQ(modCell(b, 0, 1, 2, 4), (Bytes{0, 0, 0x0E, 0xC3}));
    EXPECT_EQ(modCell(b, 0, 1, 3, 4), (Bytes{0, 0, 0x0A, 0x20}));
}

TEST(MODWriter, ManyInstrumentsKeepThirtyOne)
{
    auto m = makeSong(4);
    for (int i = 0; i < 40; i++) {
        m->instr[i].samp = 2;
        for (int n = 0; n < 120; n++)
            m->instr[i].snum[n] = -1;
        // The lower note 30 maps to the second sample and note 31 to the first, so taking the
        // lowest mapped note differs from taking the lowest sample number.
        m->instr[i].snum[30] = (zp_sword)(i * 16 + 1);
        m->instr[i].snum[31] = (zp_sword)(i * 16);
        setSampleData(*m, i * 16, {1});
        setSampleData(*m, i * 16 + 1, {i, i});
    }
    const Bytes b = save(*m);
    const size_t data = 1084 + 1024;
    ASSERT_EQ(b.size(), data + 31 * 2) << "the first sample the note map names, 31 instruments";
    // Both candidates would fill two bytes, so the size cannot tell them apart. The value can: the
    // last of 31 instruments has i = 30 in the named sample and 1 in the other.
    EXPECT_EQ(b[data + 2 * 30], 30);
}

namespace {

// The effect columns of one MOD row, "F03 C10 --- ---".
std::string effectsOf(const Bytes& b, int pattern, int row, int channels)
{
    std::string s;
    for (int c = 0; c < channels; c++) {
        const Bytes cell = modCell(b, pattern, row, c, channels);
        char one[8];
        // Effect 0 with a parameter is an arpeggio and is printed; only 0 with parameter 0 means
        // an empty column.
        if ((cell[2] & 0x0F) == 0 && cell[3] == 0)
            std::snprintf(one, sizeof one, "---");
        else
            std::snprintf(one, sizeof one, "%X%02X", cell[2] & 0x0F, cell[3]);
        s += (c ? " " : "") + std::string(one);
    }
    return s;
}

// A row given as effect columns ("F03 110 --- ---"), put into slot 1.
void putEffects(TXMPattern& p, int row, const std::string& effects)
{
    // Each column takes four characters, three digits and a space, so channel c starts at c * 4.
    // Columns of dashes leave the cell as it was.
    for (int c = 0; c * 4 < (int)effects.size(); c++) {
        const std::string e = effects.substr(c * 4, 3);
        if (e != "---")
            setCell(p, row, c, 0, 0,
                    {{0, 0}, {std::stoi(e.substr(0, 1), nullptr, 16), std::stoi(e.substr(1), nullptr, 16)}});
    }
}

} // namespace

// MOD songs start at speed 6 and BPM 125: another initial speed or BPM is
// kept as an Fxx on the first row played, in a channel whose effect is free
// there, unless the row sets that value itself. Where it cannot be kept, the
// compatibility check says so and the file holds nothing in its place.
TEST(MODWriter, InitialSpeedAndBPM)
{
    const struct
    {
        const char* what;
        int speed, bpm;
        std::vector<int> orders;
        // Effect columns by pattern and row: the first row played, then others.
        std::vector<std::tuple<int, int, std::string>> rows;
        std::string written; // the first row played, as written
        // Also true when just one of two values fits: speed 3 and BPM 140 with one free channel
        // write F03 and lose the BPM. A row that is played again is a loss too if the value
        // changed in between: after a later F08, an F03 on the first row would set the speed back
        // to 3 where the song stays at 8. This applies to repeats in the order list and to E6x
        // pattern loops.
        bool lost;
    } cases[] = {
        {"speed 6 and BPM 125 add nothing", 6, 125, {0}, {}, "--- --- --- ---", false},
        {"a BPM in the first free channel", 6, 126, {0}, {}, "F7E --- --- ---", false},
        {"speed and BPM in two free channels", 3, 140, {0}, {{0, 0, "110 --- --- 483"}}, "110 F03 F8C 483", false},
        {"on the first pattern of the order list", 6, 126, {1, 0}, {{0, 0, "110 --- --- ---"}},
         "F7E --- --- ---", false},
        {"the row already sets the speed", 3, 126, {0}, {{0, 0, "F03 --- --- ---"}}, "F03 F7E --- ---", false},
        {"the row's own speed rules what plays", 8, 125, {0}, {{0, 0, "F03 --- --- ---"}}, "F03 --- --- ---", false},
        {"the row's own BPM", 6, 126, {0}, {{0, 0, "--- F90 --- ---"}}, "--- F90 --- ---", false},
        {"no free effect on the row", 6, 126, {0}, {{0, 0, "110 320 A01 483"}}, "110 320 A01 483", true},
        {"one free effect for two values", 3, 140, {0}, {{0, 0, "110 320 --- 483"}}, "110 320 F03 483", true},
        {"a BPM below 32", 6, 31, {0}, {}, "--- --- --- ---", true},
        {"a speed above 31", 32, 125, {0}, {}, "--- --- --- ---", true},
        {"the row plays again after another speed", 3, 125, {0, 1, 0}, {{1, 5, "--- F08 --- ---"}},
         "--- --- --- ---", true},
        {"the row plays again, the BPM never changes", 3, 126, {0, 1, 0}, {{1, 5, "--- F08 --- ---"}},
         "F7E --- --- ---", true},
        {"played again with nothing changed between", 6, 126, {0, 1, 0}, {{1, 5, "--- F08 --- ---"}},
         "F7E --- --- ---", false},
        {"a pattern loop back after another speed", 3, 125, {0},
         {{0, 10, "F08 --- --- ---"}, {0, 20, "E62 --- --- ---"}}, "--- --- --- ---", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = makeSong(4);
        m->header.freqtab = 0;
        makePattern(m->phead[1], 64, 4);
        m->header.patnum = 2;
        m->header.ordnum = (zp_uword)c.orders.size();
        for (size_t i = 0; i < c.orders.size(); i++)
            m->header.ord[i] = (zp_ubyte)c.orders[i];
        for (const auto& row : c.rows)
            putEffects(m->phead[std::get<0>(row)], std::get<1>(row), std::get<2>(row));
        // Saved before the case's speed and BPM are set, as the baseline that the second save may
        // differ from only in its first played row.
        const Bytes asDefault = save(*m);

        m->header.tempo = (zp_uword)c.speed;
        m->header.bpm = (zp_uword)c.bpm;
        // Compared as a whole, so any other compatibility flag raised by the song would fail here
        // too.
        EXPECT_EQ(m->isPTCompatible(), c.lost ? PTCompatibility::InitialTempoLost : 0);
        const Bytes b = save(*m);
        const int first = c.orders[0];
        EXPECT_EQ(effectsOf(b, first, 0, 4), c.written);

        // Nothing else of the file changes.
        ASSERT_EQ(b.size(), asDefault.size());
        Bytes rest = b, restDefault = asDefault;
        // The row of the first played pattern is cut from both copies, 4 cells of 4 bytes, and
        // what is left must match byte for byte.
        const size_t row0 = 1084 + (size_t)first * 1024;
        rest.erase(rest.begin() + row0, rest.begin() + row0 + 16);
        restDefault.erase(restDefault.begin() + row0, restDefault.begin() + row0 + 16);
        EXPECT_TRUE(rest == restDefault);
        for (int ch = 0; ch < 4; ch++) {
            const Bytes x = modCell(b, first, 0, ch, 4), y = modCell(asDefault, first, 0, ch, 4);
            EXPECT_EQ(Bytes(x.begin(), x.begin() + 2), Bytes(y.begin(), y.begin() + 2)) << "note";
            // The third byte is shared: its high nibble is the low part of the instrument number,
            // its low nibble the effect, which is the part allowed to change.
            EXPECT_EQ(x[2] & 0xF0, y[2] & 0xF0) << "instrument";
        }

        // Read back and written again, the file stays as it is: a MOD starts
        // at 6 and 125 and its first row holds the values, nothing doubles.
        if (!c.lost) {
            // Cases with a loss are left out, since what was not written cannot come back from the
            // file.
            TempFile out(".mod");
            ASSERT_EQ(m->saveProtrackerModule(out.path()), 0);
            XModule back;
            ASSERT_EQ(back.loadModule(out.path()), 0);
            EXPECT_EQ(back.isPTCompatible() & PTCompatibility::InitialTempoLost, 0);
            // The reloaded song has the Fxx in its row, so this save must find the values there
            // and add no second one.
            const Bytes again = save(back);
            EXPECT_TRUE(again == b) << "saved again, nothing doubles";
        }
    }
}

// A pattern the order list does not name is written before any that it does
// when its number is lower: its tempo slides count from the song's own BPM
// and speed too, as the XM writer's do (an Impulse Tracker slide down by one
// a tick, two later ticks at speed 3).
TEST(MODWriter, AnUnplayedPatternCountsFromTheSongsTempo)
{
    auto m = makeSong(4);
    m->type = XModule::ModuleTypeIT;
    makePattern(m->phead[1], 64, 4);
    m->header.patnum = 2;
    m->header.ord[0] = 1;
    m->header.bpm = 145;
    m->header.tempo = 3;
    setCell(m->phead[0], 0, 0, 0, 0, {{0, 0}, {0x16, 0x01}});
    const Bytes b = save(*m);
    // Two later ticks at speed 3 take 145 down to 143, which is 0x8F. Counting from BPM 125 would
    // give 123 and F7B.
    EXPECT_EQ(effectsOf(b, 0, 0, 4), "F8F --- --- ---");
}
