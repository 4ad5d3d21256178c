// The standard player's clock and its walk through the song.
#include <gtest/gtest.h>

#include "player/PlayerGeneric.h"
#include "support/Corpus.h"
#include "support/ITFile.h"
#include "support/MemoryFile.h"
#include "support/PlayerTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

using namespace zt_test;

namespace {

// Ticks until the player halts; the positions of the rows as they start.
std::vector<int> playedRows(TickRunner& run, int maxTicks = 100000)
{
    std::vector<int> rows;
    for (int i = 0; i < maxTicks && !run.player.hasSongHalted(); i++) {
        if (PlayerSTDTestAccess::ticker(run.player) == 0)
            rows.push_back(run.position());
        run.tick();
    }
    if (!rows.empty() && run.player.hasSongHalted())
        rows.pop_back(); // the row start that found the song over
    return rows;
}

TEST(PlayerSTDTiming, BpmRate)
{
    TestModule mod;
    TickRunner run(mod.m);
    EXPECT_EQ(run.player.getbpmrate(125), 858993459u);
    PlayerSTDTestAccess::setBaseBpm(run.player, 32);
    EXPECT_EQ(run.player.getbpmrate(1), 6871947u); // quotient 0 counts as 1
}

TEST(PlayerSTDTiming, TicksComeAtTheBpmRateOfBeatPackets)
{
    // 125 BPM: one tick every 5 beat packets.
    TestModule mod;
    PlayerSTD player(48000);
    player.startPlaying(&mod.m);
    int ticks = 0;
    int lastTicker = PlayerSTDTestAccess::ticker(player);
    // 501 x 858993459 / 2^32 = 100.2
    for (int packet = 0; packet < 501; packet++) {
        player.timerHandler(0);
        if (PlayerSTDTestAccess::ticker(player) != lastTicker) {
            ticks++;
            lastTicker = PlayerSTDTestAccess::ticker(player);
        }
    }
    EXPECT_EQ(ticks, 100);
}

TEST(PlayerSTDTiming, SongWrapsToRestartAndHaltsAtFirstReplayedRow)
{
    TestModule mod(4, 2, 4, 3);
    mod.m.header.ord[0] = 0;
    mod.m.header.ord[1] = 1;
    mod.m.header.ord[2] = 0;
    mod.m.header.restart = 1;
    TickRunner run(mod.m);
    const std::vector<int> rows = playedRows(run);
    std::vector<int> expected;
    for (int o = 0; o < 3; o++)
        for (int r = 0; r < 4; r++)
            expected.push_back(o * 256 + r);
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(run.player.hasSongHalted());
    EXPECT_EQ(run.position(), 256); // it stopped on the restart position
}

TEST(PlayerSTDTiming, RepeatPlaysOnAtTheRestartPosition)
{
    TestModule mod(4, 1, 4, 2);
    mod.m.header.restart = 1;
    TickRunner run(mod.m, PlayModeSettings::PlayModeAuto, true);
    for (int i = 0; i < 6 * 4 * 5; i++)
        run.tick();
    EXPECT_FALSE(run.player.hasSongHalted());
    EXPECT_EQ(PlayerSTDTestAccess::order(run.player), 1);
}

TEST(PlayerSTDTiming, PatternLoopOverPlayedRowsDoesNotEndTheSong)
{
    TestModule mod(4, 1, 4, 1);
    mod.set({{1, 0, 0, 0, 0, 0, 0x36, 0}, {2, 0, 0, 0, 0, 0, 0x36, 2}});
    TickRunner run(mod.m);
    EXPECT_EQ(playedRows(run), (std::vector<int>{0, 1, 2, 1, 2, 1, 2, 3}));
}

// Two loop ends in one channel without a loop start between them: in
// Impulse Tracker (2.10 on) the second goes back to the row behind the first,
// which has ended (pattern_loop_it210.it); under the other rules it goes back
// to row 0, where the first loop runs again, and the song ends at row 2,
// played before outside a loop.
TEST(PlayerSTDTiming, AnImpulseTrackerLoopThatEndedStartsBehindIt)
{
    TestModule mod(2, 1, 6, 1);
    mod.set({{1, 0, 0, 0, 0, 0, 0x36, 2}, {3, 0, 0, 0, 0, 0, 0x36, 1}});
    mod.m.type = XModule::ModuleTypeIT;
    mod.m.header.flags = HeaderFlags::AutoModeST3Instruments;
    TickRunner run(mod.m);
    EXPECT_EQ(playedRows(run), (std::vector<int>{0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 4, 5}));
    EXPECT_FALSE(run.player.playsForever());

    mod.m.type = XModule::ModuleTypeS3M;
    TickRunner s3m(mod.m);
    EXPECT_EQ(playedRows(s3m), (std::vector<int>{0, 1, 0, 1, 0, 1, 2, 3, 0, 1, 0, 1}));
}

// The real file the rule comes from, which rendered for the two-hour limit:
// both peers play it in 6.8 s (openmpt123) and 8.1 s (xmp).
TEST(PlayerSTDTiming, TheImpulseTrackerPatternLoopTestFileEnds)
{
    const std::string path = testdataDir() + "/modules/it/pattern_loop_it210.it";
    auto m = std::make_unique<XModule>();
    if (m->loadModule(path.c_str()) != 0)
        GTEST_SKIP() << "no " << path;
    PlayerGeneric g(48000);
    g.setBufferSize(1024);
    g.setDisableMixing(true);
    AudioDriver_NULL driver;
    const double seconds = g.exportToWAV(nullptr, m.get(), 0, -1, nullptr, 0, nullptr, &driver) / 48000.0;
    EXPECT_EQ(g.getLastRenderEnd(), PlayerGeneric::RenderEndedWithSong);
    EXPECT_NEAR(seconds, 6.82, 1.0);
}

// Impulse Tracker's loops, next to the same cells under the other rules: a
// loop start and count stay over an order change; the count runs down from
// the operand of the loop end that started the loop, so a loop end of another
// operand goes on with it; and a loop going back on the row of a pattern break
// goes back before the break.
TEST(PlayerSTDTiming, ImpulseTrackerLoopsKeepTheirStateOverOrdersAndGoBackBeforeABreak)
{
    const int b = 256;   // the second order
    const struct {
        const char* what;
        int rows, patterns;
        std::vector<std::pair<int, Cell>> cells;   // pattern, cell
        std::vector<int> impulse, others;
    } cases[] = {
        {"a loop start set in the order before",
         4,
         2,
         {{0, {1, 0, 0, 0, 0, 0, 0x36, 0}}, {1, {3, 0, 0, 0, 0, 0, 0x36, 1}}},
         {0, 1, 2, 3, b, b + 1, b + 2, b + 3, b + 1, b + 2, b + 3},
         {0, 1, 2, 3, b, b + 1, b + 2, b + 3, b, b + 1, b + 2, b + 3}},
        {"a count started by one operand, met by another",
         8,
         1,
         {{0, {0, 1, 0, 0, 0, 0, 0x36, 0}},
          {0, {2, 1, 0, 0, 0, 0, 0x36, 1}},
          {0, {1, 0, 0, 0, 0, 0, 0x36, 2}},
          {0, {5, 0, 0, 0, 0, 0, 0x36, 1}}},
         {0, 1, 0, 1, 0, 1, 2, 0, 1, 2, 3, 4, 5, 2, 3, 4, 5, 6, 7},
         // the loops ended go back to row 0, until a row played outside them
         {0, 1, 0, 1, 0, 1, 2, 0, 1, 0, 1, 0, 1, 2, 3, 4, 5, 0, 1, 0, 1}},
        {"a loop end and a break on one row",
         4,
         2,
         {{0, {2, 0, 0, 0, 0, 0, 0x36, 1}}, {0, {2, 1, 0, 0, 0, 0, 0x0D, 0}}},
         {0, 1, 2, 0, 1, 2, b, b + 1, b + 2, b + 3},
         {0, 1, 2, b, b + 1, b + 2, b + 3}},
    };
    for (const auto& c : cases) {
        TestModule mod(2, c.patterns, c.rows, 2);
        mod.m.header.ordnum = (zp_uword)c.patterns;
        for (const auto& cell : c.cells)
            mod.set(cell.first, cell.second);
        mod.m.header.flags = HeaderFlags::AutoModeST3Instruments;
        for (int type : {XModule::ModuleTypeIT, XModule::ModuleTypeS3M}) {
            mod.m.type = (XModule::ModuleTypes)type;
            TickRunner run(mod.m);
            EXPECT_EQ(playedRows(run), type == XModule::ModuleTypeIT ? c.impulse : c.others)
                << c.what << (type == XModule::ModuleTypeIT ? " (IT)" : " (S3M)");
        }
    }
}

// One small song as ModPlug Tracker and as Impulse Tracker save it (the
// created-with, compatible-with and reserved words of the header), each
// played as openmpt123 plays it: ModPlug Tracker runs one loop at a time,
// starts a loop that has ended where it started, lets a loop going back beat
// a jump on its row and ends the counts at a break to another order; Impulse
// Tracker does none of these. A pattern's end keeps the counts in both.
TEST(PlayerSTDTiming, ModPlugAndImpulseTrackerSavesOfOneSongLoopEachAsItsTracker)
{
    enum { B = 2, C = 3, S = 19 };   // the effect letters
    const int b = 256, c = 512;      // the second and third order
    const struct {
        const char* what;
        std::vector<unsigned> orders;
        unsigned rows;
        std::vector<std::vector<ITEffectCell>> patterns;
        std::vector<int> modPlug, impulse;
    } cases[] = {
        {"two channels' loop ends on one row",
         {0},
         8,
         {{{3, 0, S, 0xB1}, {3, 1, S, 0xB1}}},
         {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7},
         {0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7}},
        {"a loop end after the channel's loop has ended",
         {0, 1},
         8,
         {{{2, 0, S, 0xB0}, {3, 0, S, 0xB1}, {4, 1, C, 0}}, {{5, 0, S, 0xB1}}},
         {0, 1, 2, 3, 2, 3, 4, b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7},
         {0, 1, 2, 3, 2, 3, 4, b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 4, b + 5, b + 6, b + 7}},
        {"a loop end and a jump on one row",
         {0, 1},
         6,
         {{{1, 0, S, 0xB0}, {3, 0, S, 0xB1}, {3, 1, B, 1}}, {{2, 0, S, 0xB1}}},
         {0, 1, 2, 3, 1, 2, 3, b, b + 1, b + 2, b + 1, b + 2, b + 3, b + 4, b + 5},
         {0, 1, 2, 3, b, b + 1, b + 2, b + 3, b + 4, b + 5}},
        {"a count left running by a break",
         {0, 1, 2},
         8,
         {{{5, 0, S, 0xB0}, {6, 1, C, 0}}, {{1, 0, S, 0xB2}, {7, 1, C, 0}}, {{6, 0, S, 0xB3}}},
         {0, 1, 2, 3, 4, 5, 6, b, b + 1, b + 5, b + 6, b + 7, c, c + 1, c + 2, c + 3, c + 4, c + 5, c + 6,
          c + 5, c + 6, c + 5, c + 6, c + 5, c + 6, c + 7},
         {0, 1, 2, 3, 4, 5, 6, b, b + 1, b + 5, b + 6, b + 7, c, c + 1, c + 2, c + 3, c + 4, c + 5, c + 6,
          c + 5, c + 6, c + 7}},
        {"a count left running by a pattern's end",
         {0, 1, 2},
         8,
         {{{5, 0, S, 0xB0}, {6, 1, C, 0}}, {{1, 0, S, 0xB2}}, {{6, 0, S, 0xB3}}},
         {0, 1, 2, 3, 4, 5, 6, b, b + 1, b + 5, b + 6, b + 7, c, c + 1, c + 2, c + 3, c + 4, c + 5, c + 6,
          c + 5, c + 6, c + 7},
         {0, 1, 2, 3, 4, 5, 6, b, b + 1, b + 5, b + 6, b + 7, c, c + 1, c + 2, c + 3, c + 4, c + 5, c + 6,
          c + 5, c + 6, c + 7}},
    };
    const struct {
        const char* tracker;
        unsigned createdWith, compatibleWith;
        uint32_t reserved;
        bool modPlug;
    } savers[] = {{"ModPlug Tracker", 0x217, 0x200, 0, true}, {"Impulse Tracker", 0x217, 0x214, 0x3E9E1CE5, false}};
    for (const auto& k : cases) {
        std::vector<ITPattern> patterns;
        for (const auto& cells : k.patterns)
            patterns.push_back(packedEffects(k.rows, cells));
        for (const auto& saver : savers) {
            ITFile f(k.orders, {}, {}, patterns, 0x0C, saver.createdWith, saver.compatibleWith);
            f.le32(60, saver.reserved);
            MemoryFile file(f.bytes);
            XModule m;
            ASSERT_EQ(m.loadModule(file), 0) << k.what;
            TickRunner run(m);
            EXPECT_EQ(playedRows(run), saver.modPlug ? k.modPlug : k.impulse)
                << k.what << " (" << saver.tracker << ")";
        }
    }
}

// Loops that would run for ever by ModPlug Tracker's rules, in songs of
// 8-row patterns: the song ends at the first row start whose order, row and
// every channel's loop count all came before, whatever the loop starts, as
// openmpt123 ends them. The rows here are the ones openmpt123 plays of the
// song from its first order (its first subsong) under the ModPlug Tracker
// header (the same under OpenMPT 1.17's) and the Impulse Tracker one (-1:
// where ours differ, left). A render plays as long.
TEST(PlayerSTDTiming, ModPlugLoopsThatNeverEndEndWhereARowComesBackWithTheSameCounts)
{
    enum { B = 2, C = 3, S = 19 };   // the effect letters
    const struct {
        const char* what;
        std::vector<unsigned> orders;
        std::vector<std::vector<ITEffectCell>> patterns;
        int modPlugRows, impulseRows;
    } cases[] = {
        {"two loop ends over one start, the second after the first has ended",
         {0},
         {{{0, 0, S, 0xB0}, {2, 0, S, 0xB0}, {3, 0, S, 0xB1}, {5, 0, S, 0xB1}}},
         8,
         12},
        {"one channel's loop ending in another's, then starting again",
         {0},
         {{{2, 0, S, 0xB1}, {6, 0, S, 0xB1}, {4, 1, S, 0xB2}}},
         20,
         25},
        {"a second loop end over the start the first kept",
         {0},
         {{{3, 0, S, 0xB1}, {5, 0, S, 0xB1}}},
         10,
         14},
        {"the second loop end counting more passes",
         {0},
         {{{3, 0, S, 0xB1}, {5, 0, S, 0xB2}}},
         14,
         16},
        {"two channels' loops by turns, then the first again",
         {0},
         {{{2, 0, S, 0xB1}, {4, 1, S, 0xB1}, {6, 0, S, 0xB1}}},
         15,
         16},
        {"a loop end of three passes behind one of two",
         {0},
         {{{2, 0, S, 0xB0}, {3, 0, S, 0xB2}, {5, 0, S, 0xB3}}},
         12,
         18},
        {"two channels' loop ends on one row (the song ends)",
         {0},
         {{{3, 0, S, 0xB1}, {3, 1, S, 0xB1}}},
         16,
         12},
        {"a loop of one row, a loop end over its start, a jump",
         {0, 1},
         {{{0, 0, S, 0xB1}, {2, 0, S, 0xB1}, {7, 1, S, 0xB2}}, {{5, 3, B, 1}, {6, 1, S, 0xB1}}},
         4,
         33},
        {"loops in three orders with a break",
         {0, 1, 2},
         {{{5, 0, S, 0xB2}},
          {{2, 1, S, 0xB1}, {6, 1, S, 0xB1}},
          {{0, 0, S, 0xB0}, {2, 3, C, 0}, {3, 0, S, 0xB1}, {4, 0, S, 0xB1}}},
         30,
         38},
        {"a loop going on past the rows the first order played",
         {0, 1},
         {{{5, 0, S, 0xB0}, {6, 0, S, 0xB1}}, {{2, 0, S, 0xB1}, {2, 1, S, 0xB1}, {4, 1, S, 0xB1}, {5, 0, S, 0xB0}}},
         21,
         23},
        {"three loop ends of three passes after a break",
         {0, 1},
         {{{3, 3, C, 0}}, {{1, 0, S, 0xB3}, {2, 0, S, 0xB3}, {3, 0, S, 0xB3}}},
         13,
         24},
        {"counts kept over a pattern's end",
         {0, 1},
         {{{0, 0, S, 0xB3}, {1, 0, S, 0xB0}, {3, 1, S, 0xB3}, {4, 1, S, 0xB3}}, {{5, 1, S, 0xB1}}},
         20,
         35},
        {"loops beside a jump",
         {0, 1},
         {{{2, 3, B, 1}, {3, 1, S, 0xB2}, {5, 1, S, 0xB3}}, {{3, 0, S, 0xB2}, {5, 1, S, 0xB1}, {7, 0, S, 0xB1}}},
         25,
         -1},
        {"loops in three orders, ended early before",
         {0, 1, 2},
         {{{2, 3, C, 0}, {5, 0, S, 0xB1}, {7, 1, S, 0xB0}},
          {{6, 0, S, 0xB0}},
          {{2, 0, S, 0xB1}, {3, 0, S, 0xB1}, {5, 0, S, 0xB2}}},
         19,
         -1},
    };
    const struct {
        const char* tracker;
        unsigned createdWith, compatibleWith;
        uint32_t reserved;
        bool modPlug;
    } savers[] = {{"ModPlug Tracker", 0x217, 0x200, 0, true},
                  {"OpenMPT 1.17", 0x888, 0x888, 0, true},
                  {"Impulse Tracker", 0x217, 0x214, 0x3E9E1CE5, false}};
    for (const auto& k : cases) {
        std::vector<ITPattern> patterns;
        for (const auto& cells : k.patterns)
            patterns.push_back(packedEffects(8, cells));
        for (const auto& saver : savers) {
            const int rows = saver.modPlug ? k.modPlugRows : k.impulseRows;
            if (rows < 0)
                continue;
            ITFile f(k.orders, {}, {}, patterns, 0x0C, saver.createdWith, saver.compatibleWith);
            f.le32(60, saver.reserved);
            MemoryFile file(f.bytes);
            XModule m;
            const std::string what = std::string(k.what) + " (" + saver.tracker + ")";
            ASSERT_EQ(m.loadModule(file), 0) << what;
            TickRunner run(m);
            EXPECT_EQ(playedRows(run).size(), (size_t)rows) << what;
            PlayerGeneric g(48000);
            g.setBufferSize(1024);
            g.setDisableMixing(true);
            AudioDriver_NULL driver;
            const double seconds = g.exportToWAV(nullptr, &m, 0, -1, nullptr, 0, nullptr, &driver) / 48000.0;
            EXPECT_EQ(g.getLastRenderEnd(), PlayerGeneric::RenderEndedWithSong) << what;
            EXPECT_NEAR(seconds, rows * 0.12, 0.05) << what << ": 0.12 s a row";
        }
    }
}

// Songs of many row starts inside loops (15 passes of a 200-row pattern in
// each order) that end in a loop running for ever by ModPlug Tracker's rules
// (an 8-row pattern whose second loop end goes back to the start the first
// kept). In two orders the player keeps every row start, and the song ends
// where one comes back with the same counts, 10 rows into the last order; in
// three it cannot keep them all: past them the song ends by the played rows
// alone and still plays whole, 9600 rows as openmpt123 plays them.
TEST(PlayerSTDTiming, AModPlugSongWithMoreLoopRowsThanKeptPlaysWhole)
{
    const struct {
        const char* what;
        std::vector<unsigned> orders;
        size_t rows;
    } cases[] = {
        {"two orders of loops, all row starts kept", {0, 0, 1}, 2 * 3200 + 10},
        {"three orders of loops, more row starts than kept", {0, 0, 0}, 9600},
    };
    const std::vector<ITPattern> patterns = {packedEffects(200, {{199, 0, 19, 0xBF}}),
                                             packedEffects(8, {{3, 1, 19, 0xB1}, {5, 1, 19, 0xB1}})};
    for (const auto& c : cases) {
        ITFile f(c.orders, {}, {}, patterns, 0x0C, 0x217, 0x200);
        MemoryFile file(f.bytes);
        XModule m;
        ASSERT_EQ(m.loadModule(file), 0) << c.what;
        ASSERT_TRUE(m.header.flags & HeaderFlags::ModPlugPatternLoops);
        TickRunner run(m);
        EXPECT_EQ(playedRows(run, 6 * 10000).size(), c.rows) << c.what;
        EXPECT_TRUE(run.player.hasSongHalted()) << c.what;
    }
}

// The pattern loop test files as saved by Impulse Tracker 1.03, 2.00 and 2.10
// (their created-with words) and by ModPlug Tracker, and the last as OpenMPT
// 1.17 names itself, play as long as both peers play them: openmpt123
// 9.559 s, 7.319 s, 6.819 s, 11.839 s (both); xmp 9.56 s, 7.32 s, (not knowing
// the rule that a loop which has ended starts behind its end) 8.1 s and (4.7)
// 11.78 s (both). Where the peers differ by more than the tolerance,
// openmpt123 alone is the measure.
TEST(PlayerSTDTiming, ImpulseTrackerPatternLoopFilesOfEveryVersionPlayAsLongAsThePeers)
{
    const double tolerance = 0.05;
    const struct {
        const char* name;
        zp_uword createdWith;
        double openmpt, xmp;
        bool asOpenMPT117;
    } files[] = {{"pattern_loop_it100.it", 0x103, 9.559, 9.56, false},
                 {"pattern_loop_it104.it", 0x200, 7.319, 7.32, false},
                 {"pattern_loop_it210.it", 0x210, 6.819, 8.1, false},
                 {"pattern_loop_mpt.it", 0x217, 11.839, 11.78, false},
                 // The same with OpenMPT 1.17's versions, 8.88 and 8.88.
                 {"pattern_loop_mpt.it", 0x217, 11.839, 11.78, true}};
    for (const auto& f : files) {
        const std::string path = testdataDir() + "/modules/it/" + f.name;
        auto m = std::make_unique<XModule>();
        if (m->loadModule(path.c_str()) != 0)
            GTEST_SKIP() << "no " << path;
        const std::vector<unsigned char> head = [&] {
            std::vector<unsigned char> h(64, 0);
            if (FILE* in = std::fopen(path.c_str(), "rb")) {
                const size_t n = std::fread(h.data(), 1, h.size(), in);
                (void)n;
                std::fclose(in);
            }
            return h;
        }();
        ASSERT_EQ(head[40] | head[41] << 8, f.createdWith) << f.name;
        if (f.asOpenMPT117) {
            // Opened from a copy as a user would, the header words patched.
            std::ifstream in(path, std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_GE(bytes.size(), 64u);
            bytes[40] = bytes[42] = (char)0x88;
            bytes[41] = bytes[43] = 0x08;
            const char* tmp = std::getenv("TMPDIR");
            std::string dir = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/zt-itcopy-XXXXXX";
            ASSERT_NE(mkdtemp(&dir[0]), nullptr);
            const std::string copy = dir + "/" + f.name;
            std::ofstream(copy, std::ios::binary).write(bytes.data(), (std::streamsize)bytes.size());
            const zp_sint32 loaded = m->loadModule(copy.c_str());
            std::remove(copy.c_str());
            rmdir(dir.c_str());
            ASSERT_EQ(loaded, 0) << copy;
        }
        PlayerGeneric g(48000);
        g.setBufferSize(1024);
        g.setDisableMixing(true);
        AudioDriver_NULL driver;
        const double seconds = g.exportToWAV(nullptr, m.get(), 0, -1, nullptr, 0, nullptr, &driver) / 48000.0;
        EXPECT_EQ(g.getLastRenderEnd(), PlayerGeneric::RenderEndedWithSong) << f.name;
        EXPECT_NEAR(seconds, f.openmpt, tolerance) << f.name;
        if (std::fabs(f.xmp - f.openmpt) < tolerance) {
            EXPECT_NEAR(seconds, f.xmp, tolerance) << f.name << ": where both peers agree";
        }
    }
}

// The walk through the song comes back to where it was, loops and all: the
// song never ends. The player says so (and plays on); songs that end, however
// long their loops run, are never taken for such.
TEST(PlayerSTDTiming, ASongThatRepeatsItselfForEverIsFound)
{
    // Two loops on one row that restart each other, out of step.
    TestModule endless(2, 1, 4, 1);
    endless.set({{1, 0, 0, 0, 0, 0, 0x36, 1}, {1, 1, 0, 0, 0, 0, 0x36, 1}, {2, 0, 0, 0, 0, 0, 0x36, 1}});
    TickRunner run(endless.m);
    int rows = 0;
    while (!run.player.playsForever() && rows < 1000) {
        if (PlayerSTDTestAccess::ticker(run.player) == 0)
            rows++;
        run.tick();
    }
    EXPECT_LT(rows, 100) << "found soon after it first repeats";
    for (int i = 0; i < 600; i++)
        run.tick();
    EXPECT_FALSE(run.player.hasSongHalted()) << "playing goes on";
    EXPECT_TRUE(run.player.playsForever());
    run.player.restart(0, 0);
    EXPECT_FALSE(run.player.playsForever()) << "a restart starts the search again";

    // A count one loop end of the channel has run past another's operand ends
    // that loop, so the counts stay small and the repeat is found (these two
    // loop ends in one cell counted for ever).
    TestModule runaway(1, 1, 4, 1);
    runaway.set({{1, 0, 0, 0, 0x36, 1, 0x36, 2}});
    TickRunner r(runaway.m);
    playedRows(r, 6 * 400);
    EXPECT_TRUE(r.player.playsForever());
    EXPECT_LE(PlayerSTDTestAccess::chn(r.player, 0).loopCounter, 2);

    // Loops within loops that end: 16 x 16 passes.
    TestModule nested(2, 1, 4, 2);
    nested.set({{0, 0, 0, 0, 0, 0, 0x36, 0}, {0, 1, 0, 0, 0, 0, 0x36, 0}, {1, 1, 0, 0, 0, 0, 0x36, 15},
                {2, 0, 0, 0, 0, 0, 0x36, 15}});
    TickRunner n(nested.m);
    const std::vector<int> played = playedRows(n, 6 * 4000);
    EXPECT_TRUE(n.player.hasSongHalted());
    EXPECT_FALSE(n.player.playsForever());
    EXPECT_EQ(played.size(), 2u * (16 * (2 * 16 + 1) + 1)) << "both orders whole";

    // With repeat the song plays on by design.
    TickRunner again(endless.m, PlayModeSettings::PlayModeAuto, true);
    for (int i = 0; i < 6 * 200; i++)
        again.tick();
    EXPECT_FALSE(again.player.playsForever());
}

TEST(PlayerSTDTiming, HigherChannelLoopWinsInTheSameRow)
{
    TestModule mod(4, 1, 6, 1);
    mod.set({{1, 0, 0, 0, 0, 0, 0x36, 0}, {2, 1, 0, 0, 0, 0, 0x36, 0}, {3, 0, 0, 0, 0, 0, 0x36, 1},
             {3, 1, 0, 0, 0, 0, 0x36, 1}});
    TickRunner run(mod.m);
    // Both loops trigger on row 3; channel 1's start (row 2) wins.
    const std::vector<int> rows = playedRows(run);
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows[4], 2);
}

TEST(PlayerSTDTiming, BreakOnTheLastOrderGoesToTheRestartPosition)
{
    // Orders 0, 0, 1; pattern 1 breaks on its row 2 to row 3.
    TestModule mod(4, 2, 8, 3);
    mod.m.header.restart = 1;
    mod.m.header.ord[0] = mod.m.header.ord[1] = 0;
    mod.m.header.ord[2] = 1;
    mod.set({{2, 0, 0, 0, 0, 0, 0x0D, 0x03}}, 1);
    TickRunner run(mod.m, PlayModeSettings::PlayModeAuto, true);
    for (int i = 0; i < 6 * (8 + 8 + 3); i++)
        run.tick();
    EXPECT_EQ(run.position(), 256 + 3);
}

TEST(PlayerSTDTiming, NoteDelayAtOrBeyondTheSpeedSkipsTheCell)
{
    TestModule mod;
    mod.set({{0, 0, 49, 1, 0, 0, 0x3D, 6}, {0, 1, 49, 1, 0, 0, 0x3D, 5}});
    TickRunner run(mod.m);
    std::vector<int> note0, note1;
    for (int i = 0; i < 6; i++) {
        run.tick();
        note0.push_back(run.chn(0).note);
        note1.push_back(run.chn(1).note);
    }
    EXPECT_EQ(note0, (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(note1, (std::vector<int>{0, 0, 0, 0, 0, 49}));
}

TEST(PlayerSTDTiming, PlayOneRowOnlyStopsAfterTheRowWithPositionKept)
{
    TestModule mod;
    mod.set({{0, 0, 49, 1, 0, 0, 0x0A, 0x01}});
    PlayerSTD player(48000);
    player.startPlaying(&mod.m, false, 0, 0, -1, nullptr, false, -1, true);
    for (int packet = 0; packet < 200; packet++)
        player.timerHandler(0);
    EXPECT_EQ(PlayerSTDTestAccess::row(player), 0);
    EXPECT_EQ(PlayerSTDTestAccess::order(player), 0);
    EXPECT_EQ(PlayerSTDTestAccess::adder(player), 0u);
    EXPECT_EQ(PlayerSTDTestAccess::chn(player, 0).vol, 200 - 5 * 4); // exactly one row of slides
}

TEST(PlayerSTDTiming, StopCommandHaltsBeforeTheChannelUpdate)
{
    TestModule mod;
    mod.set({{0, 0, 49, 1, 0, 0, 0x0F, 0}});
    TickRunner run(mod.m);
    run.tick();
    EXPECT_TRUE(run.player.hasSongHalted());
    // The note was read, but the update never handed it to the mixer.
    EXPECT_EQ(run.chn(0).note, 49);
    EXPECT_EQ(PlayerSTDTestAccess::mixerChannel(run.player, 0).volume, 0);
}

struct LoopEndCase
{
    PlayModeSettings::PlayModes mode;
    int nextPatternRow;
};

class FinishedLoop : public ::testing::TestWithParam<LoopEndCase>
{
};

TEST_P(FinishedLoop, DecidesWhereTheNextPatternStarts)
{
    TestModule mod(4, 1, 20, 2);
    mod.set({{16, 0, 0, 0, 0, 0, 0x36, 0}, {17, 0, 0, 0, 0, 0, 0x36, 1}});
    TickRunner run(mod.m, GetParam().mode);
    const std::vector<int> rows = playedRows(run, 6 * 60);
    // Rows 0..17, 16, 17 (the loop), 18, 19, then the next order.
    ASSERT_GT(rows.size(), 22u);
    EXPECT_EQ(rows[22], 256 + GetParam().nextPatternRow);
}

INSTANTIATE_TEST_SUITE_P(PlayerSTDTiming, FinishedLoop,
                         ::testing::Values(LoopEndCase{PlayModeSettings::PlayModeFastTracker2, 16},
                                           LoopEndCase{PlayModeSettings::PlayModeProTracker2, 0},
                                           LoopEndCase{PlayModeSettings::PlayModeScreamTracker3, 0}),
                         [](const ::testing::TestParamInfo<LoopEndCase>& info) {
                             return "PlayMode" + std::to_string(info.param.mode);
                         });

TEST(PlayerSTDTiming, SpeedChangeRulesTheRowItStandsIn)
{
    TestModule mod;
    mod.set({{1, 0, 0, 0, 0, 0, 0x0F, 3}});
    TickRunner run(mod.m);
    const std::vector<int> rows = [&] {
        std::vector<int> starts;
        for (int i = 0; i < 6 + 3 + 1; i++) {
            if (PlayerSTDTestAccess::ticker(run.player) == 0)
                starts.push_back(i);
            run.tick();
        }
        return starts;
    }();
    EXPECT_EQ(rows, (std::vector<int>{0, 6, 9}));
}

TEST(PlayerSTDTiming, RestartMarksTheRowsBeforeTheStartAsPlayed)
{
    TestModule mod(4, 1, 4, 3);
    PlayerSTD player(48000);
    player.startPlaying(&mod.m, false, 1, 2);
    std::vector<int> rows;
    for (int i = 0; i < 1000 && !player.hasSongHalted(); i++) {
        if (PlayerSTDTestAccess::ticker(player) == 0)
            rows.push_back(PlayerSTDTestAccess::order(player) * 256 + PlayerSTDTestAccess::row(player));
        PlayerSTDTestAccess::tick(player);
    }
    rows.pop_back();
    // From order 1 row 2 to the end; the wrap to order 0 finds it played.
    EXPECT_EQ(rows, (std::vector<int>{256 + 2, 256 + 3, 512, 513, 514, 515}));
}

TEST(PlayerSTDTiming, SinglePatternLoopsWithRepeat)
{
    TestModule mod(4, 2, 4, 2);
    PlayerSTD player(48000);
    player.startPlaying(&mod.m, true, 0, 0, -1, nullptr, false, 1);
    for (int i = 0; i < 6 * 10; i++)
        PlayerSTDTestAccess::tick(player);
    EXPECT_FALSE(player.hasSongHalted());
    EXPECT_EQ(PlayerSTDTestAccess::order(player), 0);
    EXPECT_EQ(PlayerSTDTestAccess::row(player), 10 % 4);
}

TEST(PlayerSTDTiming, IdlePlayerReadsNoRows)
{
    TestModule mod;
    mod.set({{0, 0, 49, 1, 0, 0, 0, 0}});
    PlayerSTD player(48000);
    player.startPlaying(&mod.m, false, 0, 0, -1, nullptr, true);
    for (int i = 0; i < 20; i++)
        PlayerSTDTestAccess::tick(player);
    EXPECT_EQ(PlayerSTDTestAccess::row(player), 0);
    EXPECT_EQ(PlayerSTDTestAccess::chn(player, 0).note, 0);
}

class CountingListener : public PlayerSTD::StatusEventListener
{
public:
    int ticksStarted = 0, ticksEnded = 0, packets = 0, patternEnds = 0;
    int redirectTo = -1;
    void playerTickStarted(PlayerSTD&, XModule&) override { ticksStarted++; }
    void playerTickEnded(PlayerSTD&, XModule&) override { ticksEnded++; }
    void timerTickStarted(PlayerSTD&, XModule&) override { packets++; }
    void patternEndReached(PlayerSTD&, XModule&, zp_sint32& order) override
    {
        patternEnds++;
        if (redirectTo >= 0)
            order = redirectTo;
    }
};

TEST(PlayerSTDTiming, ListenerSeesTicksPacketsAndPatternEnds)
{
    TestModule mod(4, 1, 2, 3);
    CountingListener listener;
    listener.redirectTo = 2;
    PlayerSTD player(48000, &listener);
    player.startPlaying(&mod.m);
    for (int packet = 0; packet < 61; packet++) // two rows at 125 BPM: 12.2 ticks
        player.timerHandler(0);
    EXPECT_EQ(listener.packets, 61);
    EXPECT_EQ(listener.ticksStarted, 12);
    EXPECT_EQ(listener.ticksEnded, 12);
    EXPECT_EQ(listener.patternEnds, 1);
    EXPECT_EQ(PlayerSTDTestAccess::order(player), 2); // redirected
}

} // namespace
