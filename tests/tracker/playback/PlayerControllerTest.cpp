// The player controller's verbs, queued positions, channels, play modes and
// live notes, on a mixer whose driver the test advances itself.
#include <gtest/gtest.h>

#include <vector>

#include "ControllerRig.h"

using namespace zt_test;

namespace {

// A song position as getPosition reports it through its three out parameters, gathered so that a
// test can keep one and compare it with a later one.
struct Position
{
    int order, row, tick;
};

Position audible(PlayerController& c)
{
    // The fields start at -9, which no order or row check for equality or nearness below accepts,
    // so a value that getPosition left unset would show up as a failure there.
    Position p{-9, -9, -9};
    c.getPosition(p.order, p.row, p.tick);
    return p;
}

// Rows heard after `blocks` blocks of 1024 frames at 44100 Hz, speed 6 and
// BPM 125: a tick every 5 beat packets of 176 frames, the first one after
// the tick clock's first carry.
int rowsAfter(int blocks)
{
    // Both divisions round down, so only completed packets, ticks and rows count. Twelve blocks
    // are 12288 frames, or 69 packets, 13 ticks and 2 rows; two blocks give 11 packets, 2 ticks
    // and row 0.
    const int packets = blocks * 1024 / 176;
    return (packets / 5) / 6;
}

} // namespace

// Runs a chain of verbs on one controller and checks after each what is playing, in which mode and
// where. The expected rows add up over the chain, so moving, removing or resizing a case changes
// what the later ones must expect.
TEST(PlayerController, VerbsPlayStopAndContinueWhereTheSongIs)
{
    ControllerSong song(16, 4);
    ControllerRig rig(song.m);
    PlayerController& c = rig.controller;
    const kw_uint8 mute[32] = {};
    EXPECT_FALSE(c.isPlaying());
    // The device runs even though nothing plays: stopped and paused are separate states, and the
    // loop below holds every verb to that.
    EXPECT_FALSE(rig.mixer.isDevicePaused(&rig.player()));

    struct Case
    {
        const char* verb;
        int blocks;
        bool playing, patternMode;
        int order, row;
    };
    // Each row continues from the state the row before left.
    const Case cases[] = {
        {"playSong 1/0", 12, true, false, 1, rowsAfter(12)},
        {"stop", 3, false, false, 0, 0},
        {"continue", 12, true, false, 1, rowsAfter(12) + rowsAfter(12)},
        {"pattern 1 row -1 inside", 4, true, true, 2, rowsAfter(12) * 2 + rowsAfter(4)},
        {"pattern 0 row 5", 8, true, true, 2, 5 + rowsAfter(8)},
        // A row-only play ends on its row; the player stays where it is.
        {"row only 3", 20, true, true, 2, 3},
        {"restartPlaying, continue", 2, true, false, 0, rowsAfter(2)},
        {"reallocateChannels", 2, true, false, 0, rowsAfter(2) + rowsAfter(2)},
    };
    // The stop case reports order 0, row 0, yet continue goes on at order 1 from row 2, so the
    // place to resume at outlives the position reported while stopped. Two more rows give row 4,
    // which playPattern with row -1 then keeps.
    for (const Case& k : cases) {
        const std::string verb = k.verb;
        if (verb == "playSong 1/0")
            c.playSong(1, 0, mute);
        else if (verb == "stop")
            c.stop(false);
        else if (verb == "continue")
            c.continuePlaying();
        else if (verb == "pattern 1 row -1 inside")
            c.playPattern(1, 2, -1, mute, false);
        else if (verb == "pattern 0 row 5")
            c.playPattern(0, 2, 5, mute, false);
        else if (verb == "row only 3")
            c.playPattern(0, 2, 3, mute, true);
        else if (verb == "restartPlaying, continue") {
            // The song is at order 2 in pattern mode here. The three calls together bring it back
            // to order 0, row 0, playing the order list again.
            c.stop(false);
            c.restartPlaying();
            c.continuePlaying();
        } else if (verb == "reallocateChannels")
            c.reallocateChannels(32, 4);
        rig.advance(k.blocks);
        const Position p = audible(c);
        EXPECT_EQ(c.isPlaying(), k.playing) << verb;
        EXPECT_EQ(c.isPlayingPattern(), k.patternMode) << verb;
        EXPECT_EQ(p.order, k.order) << verb;
        // One row of slack is needed because rowsAfter drops the started row of each run, while
        // the player carries it over into the next one.
        EXPECT_NEAR(p.row, k.row, 1) << verb;
        // No verb leaves the device paused.
        EXPECT_FALSE(rig.mixer.isDevicePaused(&rig.player())) << verb;
        EXPECT_FALSE(c.isSuspended()) << verb;
    }
    // The last case asked for 32 and 4 channels; both counts come out two higher than that sum.
    EXPECT_EQ(c.getTotalPlayerChannels(), 38);
    EXPECT_EQ(c.getPlayerNumPlayingChannels(), 38);
}

// Row -1 asks playPattern to keep the current row, which works only if the new pattern has that
// row.
TEST(PlayerController, PatternRowMinusOneOutsideThePatternStartsAtZero)
{
    ControllerSong song(64, 2);
    // Pattern 1 gets 32 rows, so row 40 of the song lies outside it and row 10 lies inside.
    song.allocPattern(1, 32, 4, 2);
    ControllerRig rig(song.m);
    const kw_uint8 mute[32] = {};
    rig.controller.playSong(0, 40, mute);
    rig.advance(1);
    // Makes sure the player really is on row 40; otherwise the start at zero below would prove
    // nothing.
    ASSERT_EQ(rig.player().getRow(0), 40);
    rig.controller.playPattern(1, 0, -1, mute, false);
    rig.advance(1);
    EXPECT_LE(audible(rig.controller).row, 1);

    rig.controller.playSong(0, 10, mute);
    rig.advance(1);
    rig.controller.playPattern(1, 0, -1, mute, false);
    rig.advance(1);
    EXPECT_NEAR(audible(rig.controller).row, 10, 1);
}

// The last argument of playPattern asks for a single row. Once stop has been called,
// continuePlaying must not bring that row back: four blocks later nothing is playing.
TEST(PlayerController, StopForgetsARowOnlyPlay)
{
    ControllerSong song;
    ControllerRig rig(song.m);
    const kw_uint8 mute[32] = {};
    rig.controller.playPattern(0, 0, 3, mute, true);
    EXPECT_TRUE(rig.controller.isPlayingRowOnly());
    rig.advance(2);
    rig.controller.stop(false);
    rig.controller.continuePlaying();
    rig.advance(4);
    EXPECT_FALSE(rig.controller.isPlaying());
}

TEST(PlayerController, ASuspendedSongResumesWhereItWasWhateverIsSuspendedInside)
{
    // What a load or the clean-up does while the song plays: suspend and
    // stop, then the document's own sections (or a second suspend), then
    // resume and continue.
    const struct
    {
        const char* what;
        int inside; // 0 a second suspend, 1 a section, 2 two nested sections
    } cases[] = {{"second suspend", 0}, {"section inside", 1}, {"nested sections inside", 2}};
    for (const auto& k : cases) {
        ControllerSong song(16, 4);
        ControllerRig rig(song.m);
        PlayerController& c = rig.controller;
        const kw_uint8 mute[32] = {};
        c.playSong(1, 0, mute);
        rig.advance(12);
        const Position before = audible(c);

        c.suspendPlayer(true, true);
        EXPECT_TRUE(c.isSuspended()) << k.what;
        EXPECT_FALSE(c.isPlaying()) << k.what;
        PlayerCriticalSection& section = *c.getCriticalSection();
        if (k.inside == 0) {
            c.suspendPlayer(true, true);
        } else {
            // The sections are entered and left in balanced pairs. Leaving the outermost one must
            // not restart the player, since the suspension around it is still in force.
            section.enter(true);
            if (k.inside == 2) {
                section.enter(true);
                section.leave(true);
            }
            section.leave(true);
        }
        EXPECT_TRUE(c.isSuspended()) << k.what << ": still the outer suspension's";
        EXPECT_TRUE(rig.mixer.isDevicePaused(&rig.player())) << k.what;
        EXPECT_FALSE(c.isPlaying()) << k.what;

        // One resume is enough even in the case that suspended twice, so suspensions do not need a
        // matching number of resumes.
        c.resumePlayer(true);
        EXPECT_FALSE(c.isSuspended()) << k.what;
        EXPECT_TRUE(c.isPlaying()) << k.what;
        // A single block completes no row (5 packets, 1 tick), so the position must still be
        // within one row of where it was before the suspension.
        rig.advance(1);
        const Position after = audible(c);
        EXPECT_EQ(after.order, before.order) << k.what;
        EXPECT_NEAR(after.row, before.row, 1) << k.what;
    }
}

TEST(PlayerController, QueuedOrderAndPatternAtPatternEnds)
{
    ControllerSong song(8, 4);
    ControllerRig rig(song.m);
    PlayerController& c = rig.controller;
    const kw_uint8 mute[32] = {};

    // Only one of the two queues holds an entry: queuing order 4 drops pattern 7. Clearing the
    // pattern queue with -1 leaves a queued order alone, and -1 for the order empties that queue
    // too.
    c.setNextPatternToPlay(7);
    c.setNextOrderToPlay(4);
    EXPECT_EQ(c.getNextPatternToPlay(), -1);
    EXPECT_EQ(c.getNextOrderToPlay(), 4);
    c.setNextPatternToPlay(-1);
    EXPECT_EQ(c.getNextOrderToPlay(), 4);
    c.setNextOrderToPlay(-1);
    EXPECT_EQ(c.getNextOrderToPlay(), -1);

    // Pattern mode: at the end of pattern 0 the queued pattern follows and
    // pattern mode stays on.
    c.playPattern(0, 0, 0, mute, false);
    c.setNextPatternToPlay(1);
    // rowsAfter(1) is 0, so this advances 10 blocks.
    rig.advance(rowsAfter(1) ? 1 : 10);
    // A pattern of 8 rows lasts 48 ticks or 240 packets, a little over 41 blocks, which the 10
    // blocks above and up to 40 here cover. The limit turns a queue that never empties into a
    // failed check instead of an endless loop.
    for (int i = 0; i < 40 && c.getNextPatternToPlay() != -1; i++)
        rig.advance(1);
    EXPECT_EQ(c.getNextPatternToPlay(), -1);
    EXPECT_TRUE(c.isPlayingPattern(1));
    EXPECT_EQ(c.getLastPatternIndex(), 1);

    // A queued order leaves pattern mode for the order list there.
    c.setNextOrderToPlay(3);
    for (int i = 0; i < 40 && c.getNextOrderToPlay() != -1; i++)
        rig.advance(1);
    rig.advance(2);
    EXPECT_FALSE(c.isPlayingPattern());
    // -1 stands for no single pattern, in the controller and in the player alike; both must be
    // cleared, or the order list would not be what plays.
    EXPECT_EQ(c.getLastPatternIndex(), -1);
    EXPECT_EQ(rig.player().getPatternToPlay(), -1);
    EXPECT_EQ(audible(c).order, 3);
}

// BPM is held to 32..255 and speed to 1..31: 20 and 0 become 32 and 1, 300 and 40 become 255 and
// 31. The module header takes the clamped values only when intoModule is set; its tempo field
// holds the speed.
TEST(PlayerController, SpeedIsClamped)
{
    ControllerSong song;
    ControllerRig rig(song.m);
    struct
    {
        int bpm, speed, wantBpm, wantSpeed;
        bool intoModule;
    } cases[] = {{20, 0, 32, 1, true}, {300, 40, 255, 31, false}, {140, 3, 140, 3, true}};
    for (const auto& k : cases) {
        // Read before the call, because the header still carries what an earlier case wrote: the
        // second case must leave 32 and 1 in place.
        const int headerBpm = song.m.header.bpm, headerSpeed = song.m.header.tempo;
        rig.controller.setSpeed(k.bpm, k.speed, k.intoModule);
        int bpm = 0, speed = 0;
        rig.controller.getSpeed(bpm, speed);
        EXPECT_EQ(bpm, k.wantBpm);
        EXPECT_EQ(speed, k.wantSpeed);
        EXPECT_EQ(song.m.header.bpm, k.intoModule ? k.wantBpm : headerBpm);
        EXPECT_EQ(song.m.header.tempo, k.intoModule ? k.wantSpeed : headerSpeed);
        EXPECT_EQ(rig.player().getTickRate(), rig.player().getbpmrate((zp_uint32)k.wantBpm));
    }
}

TEST(PlayerController, LiveChannelsCycle)
{
    ControllerSong song(16, 1, 8);
    ControllerRig rig(song.m);
    PlayerController& c = rig.controller;

    // Virtual channels: 32..35 in turn.
    c.reallocateChannels(32, 4);
    c.setUseVirtualChannels(true);
    const int virtualCalls[] = {32, 33, 34, 35, 32};
    // The channel passed in has no influence here: the calls walk through the four virtual
    // channels and wrap from 35 to 32.
    for (int want : virtualCalls)
        EXPECT_EQ(c.getNextPlayingChannel(3), want);

    // Multichannel key jazz over the record-enabled channels 2 and 5.
    c.setUseVirtualChannels(false);
    c.recordChannel(2, true);
    c.recordChannel(5, true);
    // Puts the cycle back to its start, so that the first note lands on channel 2, the lowest
    // enabled one.
    c.resetFirstPlayingChannel();
    const int jazzCalls[] = {2, 5, 2, 5};
    for (int want : jazzCalls)
        EXPECT_EQ(c.getNextPlayingChannel(0), want);
    // With multichannel jazz off the requested channel comes back as it is, even though channel 6
    // is not record-enabled.
    c.setMultiChannelKeyJazz(false);
    EXPECT_EQ(c.getNextPlayingChannel(6), 6);

    // Recording: the cursor channel first, then the next enabled ones.
    c.recordChannel(3, true);
    c.initRecording();
    // Channels 2, 3 and 5 are enabled. The first call gets the cursor channel 3; asked for 3
    // again, the controller moves on to 5, and the third call wraps round to 2. Channel 256 is out
    // of range and gives -1.
    EXPECT_EQ(c.getNextRecordingChannel(3), 3);
    EXPECT_EQ(c.getNextRecordingChannel(3), 5);
    EXPECT_EQ(c.getNextRecordingChannel(5), 2);
    EXPECT_EQ(c.getNextRecordingChannel(256), -1);
}

TEST(PlayerController, PlayModesAndTheirDefaults)
{
    ControllerSong song;
    ControllerRig rig(song.m);
    PlayerController& c = rig.controller;
    EXPECT_EQ(c.getPlayMode(), PlayerController::PlayModeFastTracker2);
    struct
    {
        PlayerController::PlayModes mode;
        bool allow8xx, allowE8x, pitchLimit;
    } cases[] = {
        {PlayerController::PlayModeProTracker2, false, false, true},
        {PlayerController::PlayModeProTracker3, false, false, true},
        {PlayerController::PlayModeFastTracker2, true, false, false},
    };
    for (const auto& k : cases) {
        // Switched on before each change of mode, so that the false expected for it shows the
        // defaults were really applied.
        c.enablePlayModeOption(PlayerController::PlayModeOptionAllowE8x, true);
        c.switchPlayMode(k.mode, true);
        EXPECT_EQ(c.getPlayMode(), k.mode);
        EXPECT_EQ(c.isPlayModeOptionEnabled(PlayerController::PlayModeOptionAllow8xx), k.allow8xx);
        EXPECT_EQ(c.isPlayModeOptionEnabled(PlayerController::PlayModeOptionAllowE8x), k.allowE8x);
        EXPECT_EQ(c.isPlayModeOptionEnabled(PlayerController::PlayModeOptionPTPitchLimit), k.pitchLimit);
    }
    // Without defaults the options stay.
    c.enablePlayModeOption(PlayerController::PlayModeOptionAllowE8x, true);
    // The same mode with defaults would have switched the option off, as the first case shows.
    c.switchPlayMode(PlayerController::PlayModeProTracker2, false);
    EXPECT_TRUE(c.isPlayModeOptionEnabled(PlayerController::PlayModeOptionAllowE8x));
}

// EXPECT_DEATH runs its statement in a child process, so the abort does not end the test run, and
// looks for the second argument in what the child writes to stderr.
TEST(PlayerControllerDeathTest, UnknownPlayModeIsAProgrammingError)
{
    ControllerSong song;
    ControllerRig rig(song.m);
    EXPECT_DEATH(rig.controller.switchPlayMode((PlayerController::PlayModes)3, true), "mode");
    EXPECT_DEATH(rig.controller.isPlayModeOptionEnabled((PlayerController::PlayModeOptions)3), "false");
}

TEST(PlayerController, MutingReachesTheMixerAndSurvivesTheVerbs)
{
    ControllerSong song;
    ControllerRig rig(song.m);
    kw_uint8 mute[32] = {};
    // A nonzero entry mutes the channel of that index. The mute must reach both controller and
    // player, outlast stop, and end only when muteChannel lifts it.
    mute[1] = 1;
    rig.controller.playSong(0, 0, mute);
    EXPECT_TRUE(rig.controller.isChannelMuted(1));
    EXPECT_TRUE(rig.player().isChannelMuted(1));
    rig.controller.stop(false);
    EXPECT_TRUE(rig.player().isChannelMuted(1));
    rig.controller.muteChannel(1, false);
    EXPECT_FALSE(rig.player().isChannelMuted(1));
}

TEST(PlayerController, NoteRightAfterStopIsHeardWithinOneBufferAndOneTick)
{
    ControllerSong song;
    ControllerRig rig(song.m);
    const kw_uint8 mute[32] = {};
    rig.controller.playSong(0, 0, mute);
    rig.advance(5);
    rig.controller.stop(true);
    // Beyond the song's channels, whatever the jam-channel setting.
    const int live = 30;
    // The channel must be silent first, or the Playing flag checked after the note could be a
    // leftover.
    EXPECT_FALSE(rig.channel(live).flags & ChannelMixer::Playing);
    rig.controller.playNote(live, 49, 1, -1);
    // One tick is 880 frames: the next 1024-frame block holds it.
    rig.advance(1);
    EXPECT_TRUE(ChannelMixer::loadFlags(&rig.channel(live)) & ChannelMixer::Playing);
    EXPECT_EQ(rig.controller.getStatusTracker()->getNumPending(), 0);
}

TEST(PlayerController, NothingWithoutAModule)
{
    // Built by hand because ControllerRig is given a module. The order of declaration matters:
    // destruction runs in reverse, so the controller goes before the mixer it points to, and the
    // mixer before its driver.
    SteppedDriver driver;
    MasterMixer mixer(44100, 1024, 1, &driver);
    PlayerController c(&mixer, true);
    const kw_uint8 mute[32] = {};
    c.playSong(0, 0, mute);
    c.stop(true);
    c.continuePlaying();
    EXPECT_FALSE(c.isPlaying());
    // Without a module the main volume reads 255, and there is no device to detach: detachDevice
    // returns false and the mixer counts the player as removed.
    EXPECT_EQ(c.getSongMainVolume(), 255);
    EXPECT_FALSE(c.detachDevice());
    EXPECT_TRUE(mixer.isDeviceRemoved(c.getPlayer()));
}
