// Notes, instruments, envelopes and pitch of the standard player.
#include <gtest/gtest.h>

#include "support/PlayerTestSupport.h"

using namespace zt_test;

namespace {

// Note 49 is the reference pitch on both period tables. The frequency functions take periods with
// eight fractional bits, hence the factor 256, and the two tables agree to within 1 Hz.
TEST(PlayerSTDPitch, PeriodsAndFrequenciesOfMiddleC)
{
    EXPECT_EQ(PlayerSTD::getlogperiod(49, 0, 0), 1712);
    EXPECT_EQ(PlayerSTD::getlinperiod(49, 0, 0), 4608);
    EXPECT_EQ(PlayerSTD::getlogfreq(1712 * 256), 8362);
    EXPECT_EQ(PlayerSTD::getlinfreq(4608 * 256), 8363);
}

TEST(PlayerSTDPitch, LowestFinetuneExtrapolates)
{
    // f = 0, weight -8/15 of the step from entry 0 to entry 1.
    EXPECT_EQ(PlayerSTD::getlogperiod(49, 0, -128), (29024 + (28800 - 29024) * -8 / 15) >> 4);
    // A longer period is a lower pitch. The formula gives 29024 + 119 = 29143, or 1821 after the
    // shift, while entry 0 alone gives 1814.
    EXPECT_GT(PlayerSTD::getlogperiod(49, 0, -128), 29024 >> 4);
}

// The limit applies to the sum of note and relative note: 118 + 7 = 125 becomes 120, and 1 - 5 =
// -4 becomes 1.
TEST(PlayerSTDPitch, NotesOutsideTheRangeAreClamped)
{
    EXPECT_EQ(PlayerSTD::getlinperiod(118, 7, 0), PlayerSTD::getlinperiod(120, 0, 0));
    EXPECT_EQ(PlayerSTD::getlogperiod(118, 7, 0), PlayerSTD::getlogperiod(120, 0, 0));
    EXPECT_EQ(PlayerSTD::getlinperiod(1, -5, 0), PlayerSTD::getlinperiod(1, 0, 0));
    EXPECT_EQ(PlayerSTD::getlogperiod(0, 0, 0), PlayerSTD::getlogperiod(1, 0, 0));
    // 0x1E0000 is period 7680 with its eight fractional bits. That is 3072, or four octaves of
    // 768, above 4608, so the frequency is 8363 / 16, cut to 522; a little more period does not
    // lower it further.
    EXPECT_EQ(PlayerSTD::getlinfreq(0x1E0000 + 5), 522);
    EXPECT_EQ(PlayerSTD::getlinfreq(-1), PlayerSTD::getlinfreq(0));
    // A period of 0 gives frequency 0, since dividing by it has no result.
    EXPECT_EQ(PlayerSTD::getlogfreq(0), 0);
}

TEST(PlayerSTDPitch, FastTracker2RoundsTheFinetuneDown)
{
    for (auto mode : {PlayModeSettings::PlayModeFastTracker2, PlayModeSettings::PlayModeScreamTracker3}) {
        TestModule mod;
        mod.m.smp[0].finetune = 5;
        mod.set({{0, 0, 49, 1, 0, 0, 0, 0}});
        TickRunner run(mod.m, mode);
        run.tick();
        // Finetune 5 counts as 0 under FastTracker 2, leaving the plain period, while the other
        // mode takes off 5 / 2 = 2.
        EXPECT_EQ(run.chn(0).per, mode == PlayModeSettings::PlayModeFastTracker2 ? 4608 : 4608 - 2);
    }
}

// An Impulse Tracker song (header note shift -12) plays its samples' own rate
// at C-5, on either table, where an XM song plays it at C-4; an arpeggio and a
// tone portamento move from the same shifted pitch.
TEST(PlayerSTDPitch, HeaderNoteShiftMovesEveryNote)
{
    for (int linear = 0; linear < 2; linear++) {
        SCOPED_TRACE(linear ? "linear" : "Amiga");
        auto period = [&](int note) {
            return linear ? PlayerSTD::getlinperiod(note, 0, 0) : PlayerSTD::getlogperiod(note, 0, 0);
        };
        // Runs the expected note through the same conversion to a mixer step, so mixer readings
        // can be compared on either table.
        auto step = [&](int note) {
            const int p = period(note) * 256;
            return stepFor(linear ? PlayerSTD::getlinfreq(p) : PlayerSTD::getlogfreq(p), 48000);
        };
        TestModule mod;
        mod.m.header.freqtab = (zp_uword)linear;
        mod.m.header.relnoteshift = -12;
        // With the shift of -12, note 61 sounds as 49 and note 73 as 61. The arpeggio operand 0x0C
        // adds 12 semitones through its low digit.
        mod.set({{0, 0, 61, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0x20, 0x0C}, {2, 0, 73, 1, 0, 0, 0x03, 0xFF}});
        TickRunner run(mod.m);
        run.tick();
        EXPECT_EQ(run.chn(0).per, period(49));
        EXPECT_EQ(PlayerSTDTestAccess::mixerChannel(run.player, 0).step, step(49)) << "C-5 at the sample's rate";
        // Eight ticks in all, which ends on tick 1 of row 1. Under FastTracker 2 that tick uses
        // the arpeggio's low digit, so the octave is heard there.
        for (int i = 0; i < 7; i++)
            run.tick();
        EXPECT_EQ(PlayerSTDTestAccess::mixerChannel(run.player, 0).step, step(61)) << "arpeggio, an octave up";
        // Ends on tick 1 of row 2, after the portamento has taken its target from the cell. The
        // target is checked, not the current period, which is still sliding.
        for (int i = 0; i < 6; i++)
            run.tick();
        EXPECT_EQ(run.chn(0).destPer, period(61));
    }
}

TEST(PlayerSTDNotes, NoteBeyondTheRangeKeepsTheOldNote)
{
    TestModule mod;
    mod.m.smp[0].relnote = 10;
    // With relative note 10, note 49 becomes 59 and is playable, but 115 becomes 125, past the
    // limit of 120.
    mod.set({{0, 0, 49, 1, 0, 0, 0, 0}, {1, 0, 115, 1, 0, 0, 0, 0}});
    TickRunner run(mod.m);
    // Six ticks finish row 0 and the seventh reads row 1; the same count is used wherever a test
    // looks at the second row's first tick.
    for (int i = 0; i < 7; i++)
        run.tick();
    EXPECT_EQ(run.chn(0).note, 49);
    EXPECT_FALSE(run.chn(0).noteValid);
}

TEST(PlayerSTDNotes, InstrumentWithTonePortamentoKeepsTheSampleUnderFT2)
{
    TestModule mod;
    mod.addSample(1, 500, 0);
    mod.m.smp[1].vol = 50;
    mod.m.header.insnum = 2;
    mod.m.instr[1].samp = 1;
    // Every note of the second instrument leads to sample 1, so a wrong switch of sample would
    // show whichever note was looked up.
    for (int i = 0; i < 120; i++)
        mod.m.instr[1].snum[i] = 1;
    // Volume 64 on the first row differs from both samples' volumes, so the later 200 can only
    // come from a reset.
    mod.set({{0, 0, 49, 1, 0x0C, 64, 0, 0}, {1, 0, 61, 2, 0, 0, 0x03, 0x10}});
    TickRunner run(mod.m);
    for (int i = 0; i < 7; i++)
        run.tick();
    EXPECT_EQ(run.chn(0).smp, 0);
    // Instruments count from 0 here, so this is the cell's instrument 2: the channel takes the new
    // instrument although sample 0 plays on.
    EXPECT_EQ(run.chn(0).ins, 1);
    EXPECT_EQ(run.chn(0).vol, 200); // reset from the sample that keeps playing
    EXPECT_EQ(run.chn(0).destPer, PlayerSTD::getlinperiod(61, 0, 0));
}

// Runs the same song under two ProTracker modes that differ only in when the new sample is heard.
class InstrumentSwap : public ::testing::TestWithParam<PlayModeSettings::PlayModes>
{
};

TEST_P(InstrumentSwap, InstrumentWithoutNoteUnderProTracker)
{
    TestModule mod(4, 1, 64, 1);
    mod.m.header.flags = HeaderFlags::AutoModePT;
    mod.m.header.freqtab = 0;
    mod.addSample(1, 3000, 1);
    mod.m.header.insnum = 2;
    mod.m.instr[1].samp = 1;
    for (int i = 0; i < 120; i++)
        mod.m.instr[1].snum[i] = 1;
    // Row 1 names instrument 2 but no note, so no new note starts the sample.
    mod.set({{0, 0, 49, 1, 0, 0, 0, 0}, {1, 0, 0, 2, 0, 0, 0, 0}});
    TickRunner run(mod.m, GetParam());
    for (int i = 0; i < 7; i++)
        run.tick();
    // Both modes select the new sample on the channel; the difference is in the mixer, checked
    // below.
    EXPECT_EQ(run.chn(0).smp, 1);
    const bool swap = GetParam() == PlayModeSettings::PlayModeProTracker2;
    // ProTracker 2 starts the new sample at once where the old one stands.
    const ChannelMixer::TMixerChannel& mc = PlayerSTDTestAccess::mixerChannel(run.player, 0);
    EXPECT_EQ((mc.flags & ChannelMixer::CrossFade) != 0, swap);
    // During the crossfade the ramp channel stands at the same position as the main one, which
    // shows that the change happened without going back to the sample's start.
    if (swap) {
        EXPECT_EQ(PlayerSTDTestAccess::rampChannel(run.player, 0).position, mc.position);
    }
}

INSTANTIATE_TEST_SUITE_P(PlayerSTDNotes, InstrumentSwap,
                         ::testing::Values(PlayModeSettings::PlayModeProTracker2,
                                           PlayModeSettings::PlayModeProTracker3),
                         [](const ::testing::TestParamInfo<PlayModeSettings::PlayModes>& info) {
                             // The mode's number is used because GoogleTest needs a plain name for
                             // each parameter.
                             return "PlayMode" + std::to_string(info.param);
                         });

TEST(PlayerSTDNotes, DelayedNoteWithTonePortamentoPlaysDirectlyUnderFT2)
{
    TestModule mod;
    // Row 1 has a delay of 2 ticks in the first slot and a tone portamento in the second. A slide
    // by 0x10 would move the period 64 per tick; the jump from 4608 to 3840, a whole octave, on
    // tick 2 shows that no slide took place.
    mod.set({{0, 0, 49, 1, 0, 0, 0, 0}, {1, 0, 61, 0, 0x3D, 2, 0x03, 0x10}});
    TickRunner run(mod.m);
    std::vector<int> per;
    for (int i = 0; i < 12; i++) {
        run.tick();
        if (i >= 6)
            per.push_back(run.chn(0).per);
    }
    EXPECT_EQ(per, (std::vector<int>{4608, 4608, 3840, 3840, 3840, 3840}));
}

TEST(PlayerSTDNotes, KeyOffFadesByTheSampleFadeOut)
{
    for (int volfade : {0, 4096}) {
        TestModule mod;
        mod.m.smp[0].volfade = (zp_uword)volfade;
        // A flat envelope at full level: it is switched on, so the key-off does not cut the
        // volume, and it leaves the fade as the only thing that changes.
        mod.addVolumeEnvelope({{0, 256}, {100, 256}}, 1);
        mod.set({{0, 0, 49, 1, 0, 0, 0, 0}, {1, 0, 121, 0, 0, 0, 0, 0}});
        TickRunner run(mod.m);
        std::vector<int> fade;
        for (int i = 0; i < 9; i++) {
            run.tick();
            if (i >= 6)
                fade.push_back(run.chn(0).fadevolstart);
        }
        EXPECT_FALSE(run.chn(0).keyon);
        EXPECT_EQ(run.chn(0).vol, 200); // an active volume envelope keeps the volume
        // The fade starts on the key-off's own tick: with 4096 the values are 61440, 57344 and
        // 53248. A fade-out of 0 stays at 65536, so the released note does not fade.
        EXPECT_EQ(fade, (std::vector<int>{65536 - volfade, 65536 - 2 * volfade, 65536 - 3 * volfade}));
    }
}

// The counterpart of the test before it: with no volume envelope to carry the release, a key-off
// sets the volume to 0 on its own tick.
TEST(PlayerSTDNotes, KeyOffWithoutEnvelopeSilences)
{
    TestModule mod;
    mod.set({{0, 0, 49, 1, 0, 0, 0, 0}, {1, 0, 121, 0, 0, 0, 0, 0}});
    TickRunner run(mod.m);
    for (int i = 0; i < 7; i++)
        run.tick();
    EXPECT_EQ(run.chn(0).vol, 0);
}

// The volume envelope's value on each tick after a note starts.
std::vector<int> envelopeValues(TestModule& mod, int ticks, int keyOffRow = -1)
{
    mod.set({{0, 0, 49, 1, 0, 0, 0, 0}});
    // Adds to the cells already set, so the note in row 0 stays. A negative row means that the key
    // is never released.
    if (keyOffRow >= 0)
        mod.set({{keyOffRow, 0, 121, 0, 0, 0, 0, 0}});
    // One tick per row makes row numbers and indices in the returned list the same, so a key-off
    // in row 4 first shows in values[4].
    mod.m.header.tempo = 1;
    TickRunner run(mod.m);
    std::vector<int> values;
    for (int i = 0; i < ticks; i++) {
        run.tick();
        values.push_back(PlayerSTDTestAccess::envelopeValue(run.player, 0));
    }
    return values;
}

// With one point there is no segment to interpolate over, so its value simply holds.
TEST(PlayerSTDEnvelopes, SinglePointStays)
{
    TestModule mod;
    mod.addVolumeEnvelope({{0, 128}}, 1);
    EXPECT_EQ(envelopeValues(mod, 5), (std::vector<int>{128, 128, 128, 128, 128}));
}

TEST(PlayerSTDEnvelopes, SustainHoldsWhileTheKeyIsHeld)
{
    TestModule mod;
    mod.addVolumeEnvelope({{0, 0}, {2, 200}, {4, 0}}, 1 | 2, 1);
    // Read after each tick's step: 100, 200, then held at the sustain point.
    EXPECT_EQ(envelopeValues(mod, 6), (std::vector<int>{100, 200, 200, 200, 200, 200}));
    TestModule released;
    released.addVolumeEnvelope({{0, 0}, {2, 200}, {4, 0}}, 1 | 2, 1);
    // The key-off in row 4 frees the envelope on that same tick, and it falls from 200 through 100
    // to 0 and stays at its last point.
    EXPECT_EQ(envelopeValues(released, 8, 4), (std::vector<int>{100, 200, 200, 200, 100, 0, 0, 0}));
}

TEST(PlayerSTDEnvelopes, LoopRepeats)
{
    TestModule mod;
    // Bit 1 switches the envelope on, 2 the sustain and 4 the loop; the three numbers after it are
    // the sustain point, loop start and loop end. Frames 0 and 4 both have value 0, so the loop
    // repeats every four ticks.
    mod.addVolumeEnvelope({{0, 0}, {2, 200}, {4, 0}}, 1 | 4, 0, 0, 2);
    EXPECT_EQ(envelopeValues(mod, 9), (std::vector<int>{100, 200, 100, 0, 100, 200, 100, 0, 100}));
}

TEST(PlayerSTDEnvelopes, LoopEndingAtTheSustainPointStopsAfterKeyOff)
{
    TestModule mod;
    // Sustain point and loop end are both point 2, at frame 4, whose value 100 differs from the
    // loop start's 0. A loop still running after the key-off would therefore show other values.
    mod.addVolumeEnvelope({{0, 0}, {2, 200}, {4, 100}}, 1 | 2 | 4, 2, 0, 2);
    const std::vector<int> v = envelopeValues(mod, 12, 6);
    // Before the key-off the loop runs (the sustain point closes it); after
    // it, the loop is left at its end point.
    EXPECT_EQ(std::vector<int>(v.begin() + 8, v.end()), (std::vector<int>{100, 100, 100, 100}));
}

TEST(PlayerSTDEnvelopes, PositionBeyondTheLastPointStaysThere)
{
    TestModule mod;
    mod.addVolumeEnvelope({{0, 0}, {10, 64}, {20, 160}}, 1);
    // Asks for position 200 where the last point is at frame 20, with value 160.
    mod.set({{0, 0, 49, 1, 0, 0, 0x15, 200}});
    mod.m.header.tempo = 1;
    TickRunner run(mod.m);
    for (int i = 0; i < 4; i++) {
        run.tick();
        EXPECT_EQ(PlayerSTDTestAccess::envelopeValue(run.player, 0), 160);
    }
}

TEST(PlayerSTDEnvelopes, VolumeEnvelopeScalesTheMixerVolume)
{
    TestModule mod;
    mod.addVolumeEnvelope({{0, 128}, {10, 128}}, 1);
    mod.set({{0, 0, 49, 1, 0x0C, 255, 0, 0}});
    TickRunner run(mod.m);
    run.tick();
    // ((128 x 255) >> 7) = 255, x 255 >> 8 = 254, x 255 >> 8 = 253.
    EXPECT_EQ(PlayerSTDTestAccess::mixerChannel(run.player, 0).volume, 253);
}

TEST(PlayerSTDNotes, AutomaticVibratoMovesThePitch)
{
    TestModule mod;
    mod.m.smp[0].vibtype = 0;
    mod.m.smp[0].vibdepth = 8;
    mod.m.smp[0].vibrate = 32;
    mod.set({{0, 0, 49, 1, 0, 0, 0, 0}});
    TickRunner run(mod.m);
    std::vector<int> steps;
    // All four ticks run before the checks on the counter below, which describe the state at the
    // end.
    for (int i = 0; i < 4; i++) {
        run.tick();
        steps.push_back(PlayerSTDTestAccess::mixerChannel(run.player, 0).step);
    }
    EXPECT_EQ(run.chn(0).avibused, 1);
    // The position moves on by the rate, 32, after each tick's use, so the first tick is still at
    // 0 and four ticks make 128.
    EXPECT_EQ(run.chn(0).avibcnt, 4 * 32);
    EXPECT_EQ(steps[0], stepFor(linearFrequency(49), 48000)); // position 0 of the sine
    EXPECT_LT(steps[1], steps[0]);                             // a longer period: lower
}

TEST(PlayerSTDNotes, LiveNoteOnAJamChannel)
{
    TestModule mod(4);
    PlayerSTD player(48000);
    // Asks for 8 channels where the song has 4, so channel 6 is free for live notes.
    player.startPlaying(&mod.m, false, 0, 0, 8);
    // No tick is run in this test, so everything checked below has to be done by playNote()
    // itself.
    player.playNote(6, 61, 1);
    PlayerSTD::TModuleChannel& c = PlayerSTDTestAccess::chn(player, 6);
    EXPECT_EQ(c.note, 61);
    EXPECT_EQ(c.pan, 128);
    EXPECT_EQ(c.vol, 200);
    EXPECT_TRUE(c.keyon);
    EXPECT_NE(PlayerSTDTestAccess::mixerChannel(player, 6).flags & ChannelMixer::Playing, 0u);
    // Note 121 is a key-off here as well, and without an envelope it silences the channel at once.
    player.playNote(6, 121, 1);
    EXPECT_FALSE(c.keyon);
    EXPECT_EQ(c.vol, 0);
}

TEST(PlayerSTDNotes, GrabChannelInfo)
{
    TestModule mod;
    // The two slots carry different effects, so a mix-up between them would show. The slide in the
    // second one starts after tick 0, so the volume is still 99 after one tick.
    mod.set({{0, 1, 49, 1, 0x0C, 99, 0x0A, 0x12}});
    TickRunner run(mod.m);
    run.tick();
    TPlayerChannelInfo info;
    EXPECT_TRUE(run.player.grabChannelInfo(1, info));
    EXPECT_EQ(info.note, 49);
    EXPECT_EQ(info.instrument, 1);
    EXPECT_EQ(info.volume, 99);
    EXPECT_EQ(info.numEffects, 2);
    // Index 1 is the cell's second slot; effect and operand are reported in separate arrays under
    // the same index.
    EXPECT_EQ(info.effects[1], 0x0A);
    EXPECT_EQ(info.operands[1], 0x12);
}

} // namespace
