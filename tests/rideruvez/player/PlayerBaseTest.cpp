// The player base: time records, positioning, tempo and speed, run state.
#include <gtest/gtest.h>

#include "support/PlayerTestSupport.h"

using namespace zt_test;

namespace {

TEST(PlayerBase, OneTimeRecordPerBeatPacketPlusOne)
{
    PlayerSTD player(44100);
    // The division drops the remainder: 8192 / 176 gives 46, plus one is 47. 46 packets take 8096,
    // so a buffer of 8100 still holds 46.
    EXPECT_EQ(player.getNumTimeRecords(), 8192u / 176 + 1); // 47
    player.setBufferSize(8100);                               // still 46 whole packets
    EXPECT_EQ(player.getNumTimeRecords(), 47u);
    player.setBufferSize(1024);
    EXPECT_EQ(player.getNumTimeRecords(), 1024u / 176 + 1);
}

TEST(PlayerBase, ConstructedState)
{
    PlayerSTD player(44100);
    EXPECT_EQ(player.getType(), 0);
    EXPECT_EQ(player.getSpeed(0), 6);
    EXPECT_EQ(player.getTempo(0), 125);
    EXPECT_TRUE(player.isEnabled(PlayModeSettings::PlayModeOptionAllow8xx));
    EXPECT_FALSE(player.isEnabled(PlayModeSettings::PlayModeOptionAllowE8x));
    EXPECT_TRUE(player.isEnabled(PlayModeSettings::PlayModeOptionPTPitchLimit));
    EXPECT_EQ(player.getPlayMode(), PlayModeSettings::PlayModeAuto);
    EXPECT_EQ(player.getModule(), nullptr);
    zp_sint32 order, row, ticker;
    player.getPosition(order, row, ticker, 0);
    EXPECT_EQ(order, 0);
    EXPECT_EQ(row, 0);
    // A fresh player stands on the last tick of a row, speed 6 minus 1, rather than on tick 0.
    EXPECT_EQ(ticker, 5);
}

// In effect 0x0F, values below 32 set the speed and higher ones the tempo, so this row asks for
// speed 3 and tempo 80.
TEST(PlayerBase, TempoAndSpeedOfAnIdlePlayerAreLive)
{
    TestModule mod;
    mod.set({{0, 0, 0, 0, 0x0F, 3, 0x0F, 80}});
    TickRunner run(mod.m);
    run.tick(); // no beat packet ran, so the records still hold the start
    EXPECT_EQ(run.player.getTempo(0), 125);
    EXPECT_EQ(run.player.getSpeed(0), 6);
    // An idle player answers with its live values instead of the time records, so the change made
    // by the tick becomes visible.
    run.player.setIdle(true);
    EXPECT_EQ(run.player.getTempo(0), 80);
    EXPECT_EQ(run.player.getSpeed(0), 3);
}

TEST(PlayerBase, SetSpeedResetsTheTickerOnlyWhenItIsPast)
{
    PlayerSTD player(44100);
    player.setSpeed(6);
    EXPECT_EQ(PlayerSTDTestAccess::ticker(player), 5);
    // The ticker stands at 5. That is still valid at speed 6 but past the end at speed 4, where
    // the counter has to start over at 0.
    player.setSpeed(4);
    EXPECT_EQ(PlayerSTDTestAccess::ticker(player), 0);
    EXPECT_EQ(player.getSpeed(0), 4);
}

// With three orders the valid positions are 0 to 2. Stepping beyond either end does nothing and
// does not wrap around.
TEST(PlayerBase, PatternNavigationStaysInTheOrderList)
{
    TestModule mod(4, 1, 64, 3);
    TickRunner run(mod.m);
    run.player.lastPattern();
    EXPECT_EQ(PlayerSTDTestAccess::order(run.player), 0);
    run.player.nextPattern();
    EXPECT_EQ(PlayerSTDTestAccess::order(run.player), 1);
    run.player.setPatternPos(2, 5);
    // No packet has run, yet the getters already report the jump, so positioning must refresh the
    // time records as well as the live position.
    EXPECT_EQ(run.player.getOrder(0), 2);
    EXPECT_EQ(run.player.getRow(0), 5);
    EXPECT_EQ(run.player.getLastUnvisitedPosition(), 2);
    run.player.nextPattern();
    EXPECT_EQ(PlayerSTDTestAccess::order(run.player), 2);
    // An order out of range rejects the whole request: the row stays at 5 instead of becoming 0.
    run.player.setPatternPos(3, 0); // the order count itself
    EXPECT_EQ(PlayerSTDTestAccess::order(run.player), 2);
    EXPECT_EQ(PlayerSTDTestAccess::row(run.player), 5);
}

TEST(PlayerBase, PausedPlayerIgnoresPositioning)
{
    TestModule mod(4, 1, 64, 3);
    TickRunner run(mod.m);
    run.player.pausePlaying();
    EXPECT_TRUE(run.player.isPlayerPaused());
    // A request made while paused is dropped, and the caller has to repeat it after resuming.
    run.player.setPatternPos(2, 0);
    EXPECT_EQ(PlayerSTDTestAccess::order(run.player), 0);
    EXPECT_EQ(run.player.resumePlaying(true), 0);
    EXPECT_FALSE(run.player.isPlayerPaused());
    run.player.setPatternPos(2, 0);
    EXPECT_EQ(PlayerSTDTestAccess::order(run.player), 2);
}

TEST(PlayerBase, StopDetachesTheModule)
{
    TestModule mod;
    TickRunner run(mod.m);
    EXPECT_TRUE(run.player.isPlaying());
    EXPECT_EQ(run.player.stopPlaying(), 0);
    EXPECT_FALSE(run.player.isPlaying());
    EXPECT_EQ(run.player.getModule(), nullptr);
    // The module pointer is null by now, so the handler must return before it reads any song data.
    run.player.timerHandler(0); // a stray packet after the stop does nothing
    EXPECT_EQ(run.player.kick(), 0);
    EXPECT_TRUE(run.player.isPlaying());
}

TEST(PlayerBase, StartTakesTheModulesChannelsAndMainVolume)
{
    TestModule mod(6);
    mod.m.header.mainvol = 100;
    TickRunner run(mod.m);
    EXPECT_GE(run.player.getNumAllocatedChannels(), 6u);
    EXPECT_EQ(run.player.getMainVolume(), 100);
    EXPECT_EQ(run.player.getSongMainVolume(0), 100);

    PlayerSTD keep(48000);
    // Must come before startPlaying, which is where the module's main volume of 100 would
    // otherwise replace the player's 255.
    keep.resetMainVolumeOnStartPlay(false);
    keep.startPlaying(&mod.m);
    EXPECT_EQ(keep.getMainVolume(), 255);
}

TEST(PlayerBase, TimeRecordValuesSpillIntoTheNextByte)
{
    TestModule mod;
    mod.m.header.bpm = 300; // above a byte
    TickRunner run(mod.m);
    // 300 is 0x12C. The tempo byte keeps 0x2C, which is 44, and the remaining 1 is added to the
    // speed stored in the next byte, so 6 reads as 7.
    EXPECT_EQ(run.player.getTempo(0), 300 & 0xFF);
    EXPECT_EQ(run.player.getSpeed(0), 6 + 1); // the carry lands in the speed byte
}

TEST(PlayerBaseDeathTest, InvalidOptionStopsTheProgram)
{
    PlayerSTD player(44100);
    // The cast yields a value outside the option range. The text must match the asserted
    // condition, so rewording that assertion means changing it here too.
    EXPECT_DEATH(player.enable((PlayModeSettings::PlayModeOptions)3, true),
                 "option>=PlayModeOptionFirst && option<PlayModeOptionLast");
}

} // namespace
