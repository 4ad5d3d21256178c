// The clock and the walk through the song of the Impulse-style player.
#include <gtest/gtest.h>

#include "module/Effects.h"
#include "support/PlayerITTestSupport.h"
#include "player/PlayerSTD.h"

using namespace zt_test;

namespace {

// Notes count from 1 in semitones: 5 * 12 + 1 = 61 is C-5, and D-5 is two semitones higher.
constexpr int C5 = 61, D5 = 63, E5 = 65;

TEST(PlayerITTiming, BehaviourFlagsOfThePlayModes)
{
    ITModule mod(4, 8);
    mod.m.header.flags = HeaderFlags::AutoModeFT2 | HeaderFlags::AutoModePT; // automatic mode reads them
    PlayerIT player(48000);
    player.startPlaying(&mod.m);
    // The flags are compared as a whole vector, so their order here must match the one modeFlags()
    // returns.
    struct
    {
        int mode;
        std::vector<bool> flags;
    } table[] = {
        {0, {true, false, false, true, true, true, true}},
        {1, {true, false, true, true, true, false, false}},
        {2, {true, false, false, true, true, false, true}},
        {3, {false, true, false, false, false, false, false}},
        {4, {false, false, false, false, false, true, true}},
        {5, {false, true, false, false, false, false, false}}, // as ScreamTracker 3
    };
    // Nothing is mixed here, so the flags are recalculated by hand after each change of mode. One
    // player serves the whole table, which also shows that a flag set by an earlier mode is
    // cleared again.
    for (const auto& row : table) {
        player.setPlayMode((PlayModeSettings::PlayModes)row.mode);
        PlayerITTestAccess::updatePlayModeFlags(player);
        EXPECT_EQ(PlayerITTestAccess::modeFlags(player), row.flags) << "play mode " << row.mode;
    }
}

// A voice freed in a tick is mixed to the end of that packet while it ramps out.
TEST(PlayerITTiming, FreedVoiceIsMixedInItsPacket)
{
    // The first cut, on row 2, frees voice 0 below the sounding voice 1, so the mark stays at 2.
    // On row 4 voice 1 is the background voice and the topmost, and the mark falls to 1, which is
    // the moment the loop waits for.
    ITModule mod(1, 8);
    mod.m.instr[0].flags |= 1 << 4;
    mod.set({{0, 0, C5, 1, 0, 0, 0, 0},
             {1, 0, D5, 1, 0, 0, 0, 0},
             {2, 0, 0, 0, Effects::PerTickSlides, 0x70, 0, 0},
             {3, 0, E5, 1, 0, 0, 0, 0}, // takes voice 0 again; voice 1 goes to the background, on top
             {4, 0, 0, 0, Effects::PerTickSlides, 0x70, 0, 0}});
    ITRunner r(mod.m);
    int before = 0;
    bool seen = false;
    // The limit of 400 packets ends the loop if the mark never falls; the check of seen after it
    // then fails.
    for (int packet = 0; packet < 400 && !seen; packet++) {
        r.player.timerHandler(0);
        const int now = r.used();
        if (before == 2 && now == 1) {
            // The mark is already 1, yet two channels are mixed, as the freed voice still needs
            // this packet for its ramp. The next packet drops it.
            EXPECT_EQ(r.player.getNumMixedChannels(), 2u);
            r.player.timerHandler(0);
            EXPECT_EQ(r.player.getNumMixedChannels(), 1u);
            seen = true;
        }
        before = now;
    }
    EXPECT_TRUE(seen);
}

TEST(PlayerITTiming, OwnSpeedEnvelopesAdvancePerBeatPacket)
{
    for (int speed : {0, 40}) {
        ITModule mod(1, 8);
        mod.m.header.flags = HeaderFlags::EnvelopesPerBeat;
        // The volume falls and the panning rises over 50 steps, so movement of either envelope
        // shows as a change in a known direction.
        mod.addEnvelope(0, ITModule::envelope({{0, 256}, {50, 0}}, 1, 0, 0, 0, 0, speed));
        mod.addEnvelope(1, ITModule::envelope({{0, 0}, {50, 256}}, 1, 0, 0, 0, 0, speed));
        mod.set({{0, 0, C5, 1, 0, 0, 0, 0}});
        ITRunner r(mod.m);
        r.tick();
        const auto& st = r.state(0);
        // Copies are needed, because st refers to the live state that the updates below change.
        const int step = st.venv.step, pstep = st.penv.step;
        const int volume = r.mixer(0).volume, panning = r.mixer(0).panning;
        // No tick runs in this loop, so a change can come only from the packet clock. With speed
        // 40, 40 packets at 15.6 per step make two full steps.
        for (int i = 0; i < 40; i++)
            PlayerITTestAccess::updateBPMIndependent(r.player);
        // An envelope with speed 0 follows the song's ticks and must stand still here.
        if (speed == 0) {
            EXPECT_EQ(st.venv.step, step);
            EXPECT_EQ(st.penv.step, pstep);
            EXPECT_EQ(r.mixer(0).volume, volume);
            EXPECT_EQ(r.mixer(0).panning, panning);
        } else {
            // Speed 40 has the clock of 40 BPM: a step every 15.6 packets.
            EXPECT_GT(st.venv.step, step);
            EXPECT_LT(r.mixer(0).volume, volume);
            EXPECT_GT(r.mixer(0).panning, panning);
        }
    }
}

// The stop command halts after the tick's effects; the update of that tick
// still reaches the mixer.
TEST(PlayerITTiming, StopCommandStillUpdatesTheTick)
{
    ITModule mod(1, 8);
    // The volume command shares the row with the stop, so the first tick has both a new note and
    // its volume to pass on before the clock stands still.
    mod.set({{0, 0, C5, 1, Effects::SetVolume, 128, Effects::SetSpeedOrBPM, 0}});
    ITRunner r(mod.m);
    r.tick();
    EXPECT_TRUE(PlayerITTestAccess::halted(r.player));
    // With an adder of 0 the tick clock no longer advances.
    EXPECT_EQ(PlayerITTestAccess::adder(r.player), 0u);
    EXPECT_GT(r.mixer(0).volume, 0);
    EXPECT_GT(r.mixer(0).step, 0);
}

TEST(PlayerITTiming, RestartFreesEveryVoice)
{
    ITModule mod(2, 8);
    const int fading = mod.addInstrument(PlayerIT::NNANoteFade);
    // A slow fade, so that the first note is still sounding in the background when the restart
    // comes.
    mod.m.instr[fading - 1].volfade = 16;
    // Row 0 fills voice 0 from channel 0 and voice 1 from channel 1. The note on row 1 takes a
    // further voice and sends voice 0 into its fade.
    mod.set({{0, 0, C5, fading, 0, 0, 0, 0}, {1, 0, D5, fading, 0, 0, 0, 0}, {0, 1, C5, 1, 0, 0, 0, 0}});
    ITRunner r(mod.m);
    r.rows(1);
    r.tick();
    ASSERT_TRUE(r.voice(0).active);
    ASSERT_TRUE(r.voice(0).state.fading);
    r.player.restart();
    EXPECT_EQ(r.used(), 0);
    // Four voices cover the three that were in use and one that was not.
    for (int v = 0; v < 4; v++) {
        EXPECT_FALSE(r.voice(v).active);
        EXPECT_FALSE(r.mixer(v).flags & ChannelMixer::Playing) << "the fading note stops at once";
    }
    EXPECT_EQ(r.chn(0).vchn, nullptr);
    EXPECT_EQ(r.state(1).chnVol, 255);
}

// Both players walk the same song the same way: breaks, jumps, pattern loops
// and delays, speed changes, the song end and the restart position.
TEST(PlayerITTiming, WalksTheSongAsTheStandardPlayer)
{
    for (bool repeat : {false, true}) {
        // Five orders over three patterns, with patterns 0 and 1 used twice, so a wrong jump can
        // land on the right pattern at the wrong order. The position check compares orders for
        // that reason.
        ITModule mod(4, 16, 5, 2, 3);
        mod.m.header.flags = HeaderFlags::AutoModeFT2;
        mod.m.header.ord[0] = 0;
        mod.m.header.ord[1] = 1;
        mod.m.header.ord[2] = 2;
        mod.m.header.ord[3] = 1;
        mod.m.header.ord[4] = 0;
        mod.m.header.restart = 2;
        mod.set({{2, 1, 0, 0, Effects::PatternLoop, 0, 0, 0},
                 {4, 1, 0, 0, Effects::PatternLoop, 2, 0, 0},
                 {5, 0, 0, 0, Effects::SetSpeedOrBPM, 3, 0, 0},
                 {7, 2, 0, 0, Effects::PatternDelay, 2, 0, 0},
                 {9, 3, 0, 0, Effects::PatternBreak, 0x12, 0, 0}},
                0);
        // Row 3 has a jump and a break in different channels, so both players must combine them
        // into the same target.
        mod.set({{3, 0, 0, 0, Effects::PositionJump, 4, 0, 0},
                 {3, 2, 0, 0, Effects::PatternBreak, 0x05, 0, 0},
                 {6, 0, 0, 0, Effects::SetSpeedOrBPM, 2, 0, 0}},
                1);
        mod.set({{1, 3, 0, 0, Effects::PositionJumpWithRow, 3, 0, 7},
                 {10, 0, 0, 0, Effects::SetTicksPerRow, 1, 0, 0}},
                2);

        PlayerIT it(48000);
        PlayerSTD std(48000);
        PlayerBase* players[2] = {&it, &std};
        for (PlayerBase* p : players) {
            // 192 frames at 48000 Hz are 4 ms. Comparing after such short mixes finds the first
            // packet in which the players part.
            p->setBufferSize(192); // one beat packet per mix
            p->startPlaying(&mod.m, repeat);
        }
        std::vector<zp_sint32> buffer(2 * 192);
        int packets = 0;
        for (; packets < 20000; packets++) {
            int order[2], row[2];
            // Both players are advanced before the comparison, so they have the same number of
            // packets behind them.
            for (int k = 0; k < 2; k++) {
                players[k]->mix(buffer.data(), 192);
                players[k]->getPosition(order[k], row[k], 0);
            }
            ASSERT_EQ(order[0], order[1]) << "packet " << packets;
            ASSERT_EQ(row[0], row[1]) << "packet " << packets;
            ASSERT_EQ(it.hasSongHalted(), std.hasSongHalted());
            if (it.hasSongHalted())
                break;
        }
        // Without repeat the song must end within the limit of 20000 packets, or 80 seconds; with
        // repeat it must still be running then.
        EXPECT_EQ(it.hasSongHalted(), !repeat);
        EXPECT_EQ(it.getSyncCount(), std.getSyncCount());
        // Keeps the comparison from passing on a song that stops almost at once: 300 packets are
        // 1.2 seconds.
        EXPECT_GT(packets, 300);
    }
}

} // namespace
