// Envelopes, periods and frequencies, auto-vibrato, fade-out, the filter
// and the final values of the Impulse-style player.
#include <gtest/gtest.h>

#include "module/Effects.h"
#include "support/PlayerITTestSupport.h"
#include "player/PlayerSTD.h"

using namespace zt_test;

namespace {

using State = PlayerITTestAccess::State;
// Notes count from 1, twelve to an octave: 61 is 5 x 12 + 1, and the 49 used in the period tests
// lies an octave below.
constexpr int C5 = 61;

// A player on a song, for the functions that read the song's header.
struct Rig
{
    // Declared before the player, so it is destroyed after it: the player is started on this
    // module and must not outlive it.
    ITModule mod;
    PlayerIT player{48000};

    // The header and the play mode are set before startPlaying, and the mode flags are updated
    // last. A test that needs another frequency table, note shift or mode builds a new Rig instead
    // of changing a running one.
    explicit Rig(int freqtab = 1, int relnoteshift = 0, PlayModeSettings::PlayModes mode = PlayModeSettings::PlayModeAuto)
    {
        mod.m.header.freqtab = (zp_uword)freqtab;
        mod.m.header.relnoteshift = (zp_sbyte)relnoteshift;
        player.setPlayMode(mode);
        player.startPlaying(&mod.m);
        PlayerITTestAccess::updatePlayModeFlags(player);
    }
    // A neutral voice: every volume at its maximum, no fade yet (0x10000 is full), panning in the
    // centre. The rest is zero, so no envelope or auto-vibrato acts until a test sets one, and
    // each result can be traced to the field changed.
    static State fullState()
    {
        State s{};
        s.vol = s.insVol = s.smpVol = s.chnVol = 255;
        s.fadevolstart = 0x10000;
        s.pan = 128;
        s.note = C5;
        return s;
    }
};

TEST(PlayerITPitch, Tables)
{
    // Entry i of powtab is 2^((i - 256) / 768) with 16 fraction bits: entry 256 is 1.0, entry 512
    // a third of an octave higher, 65536 x 1.26 = 82570.
    EXPECT_EQ(PlayerIT::powtab[0], 52015);
    EXPECT_EQ(PlayerIT::powtab[255], 65476);
    EXPECT_EQ(PlayerIT::powtab[256], 65536);
    EXPECT_EQ(PlayerIT::powtab[512], 82570);
    // A full sine wave in 256 steps with amplitude 64: entry 32 is an eighth of the way round, 64
    // x 0.707 = 45.
    EXPECT_EQ(PlayerIT::finesintab[0], 0);
    EXPECT_EQ(PlayerIT::finesintab[32], 45);
    EXPECT_EQ(PlayerIT::finesintab[64], 64);
    EXPECT_EQ(PlayerIT::finesintab[192], -64);
    // 768 steps make an octave, so the last entry is about twice the first.
    EXPECT_EQ(PlayerIT::lintab[0], 16726);
    EXPECT_EQ(PlayerIT::lintab[768], 33451);
    EXPECT_EQ(PlayerIT::logtab[0], 29024);
    EXPECT_EQ(PlayerIT::logtab[104], 13696);
    EXPECT_EQ(PlayerIT::vibtab[16], 255);
}

// Linear periods fall by 64 a semitone, Amiga periods halve with each octave. The last rows pin
// the octave as a division cut toward zero: a relative note of -30 on note 1 gives -30 / 12 = -2,
// thus a factor of 4, with semitone 6 left over (entry 6 x 8 + 8).
TEST(PlayerITPitch, PeriodsOfNotes)
{
    struct
    {
        // The mode is kept as a number and cast to PlayModes below; 0 and 4 are the values used.
        int freqtab, relnoteshift, mode, note, relnote, finetune, period;
    } table[] = {
        {1, 0, 0, 49, 0, 0, 9216},         // (193 - 49) x 64
        {1, -12, 0, 61, 0, 0, 9216},       // the song's note shift
        {1, 0, 0, 49, 0, 100, 9166},       // finetune / 2
        {1, 0, 0, 49, 0, -101, 9266},      // rounded toward zero
        {1, 0, 0, 200, 0, 0, 64},          // notes above 192 play as 192
        {1, 0, 4, 49, 0, 5, 9214},         // FastTracker 2: steps of 4
        {1, 0, 4, 49, 0, -1, 9220},        // -((7 + 1) & ~3) = -8
        {1, 0, 4, 49, 0, -5, 9222},        // -12
        {1, 0, 4, 49, 0, -128, 9280},      // not below -128
        {0, 0, 0, 49, 0, 0, 1712},         // Amiga: 27392 >> 4
        {0, 0, 0, 37, 0, 0, 3424},         // an octave lower
        {0, 0, 0, 49, 12, 0, 856},         // the relative note
        {0, 0, 0, 0, 0, 0, PlayerIT::logtab[88 + 8]},      // note 0: semitone 11, octave 0
        {0, 0, 0, 1, -30, 0, PlayerIT::logtab[48 + 8] * 4}, // below the table: doubled per octave
        {0, 0, 0, 1, -120, 0, PlayerIT::logtab[8] * 256},   // at most eight octaves down
    };
    for (const auto& row : table) {
        Rig rig(row.freqtab, row.relnoteshift, (PlayModeSettings::PlayModes)row.mode);
        EXPECT_EQ(PlayerITTestAccess::period(rig.player, row.note, row.relnote, row.finetune), row.period)
            << "note " << row.note << " relnote " << row.relnote << " finetune " << row.finetune << " mode "
            << row.mode;
    }
}

TEST(PlayerITPitch, FrequenciesOfFinalPeriods)
{
    // Periods carry 8 fraction bits here, hence the factor 256. An octave is 12 x 64 = 768 units,
    // so 0x300000 (12288 units) lies four octaves below 9216 and its frequency is 8363 / 16, about
    // 522.
    EXPECT_EQ(PlayerIT::getlinfreq(9216 * 256), 8363);
    EXPECT_EQ(PlayerIT::getlinfreq(0x300000 + 1), 16726 >> 5);
    EXPECT_EQ(PlayerIT::getlinfreq(-1), 34254848);
    EXPECT_EQ(PlayerIT::getlogfreq(1712 * 256), 8362);
    EXPECT_EQ(PlayerIT::getlogfreq(0), 0);

    // freqadjust is added after the period has become a frequency: 8363 + 100 gives 8463, while
    // 8363 - 30000 would be negative and is held at 0.
    Rig rig;
    State s = Rig::fullState();
    EXPECT_EQ(PlayerITTestAccess::finalFreq(rig.player, s, 0), 0) << "a period below 1 gives 0";
    EXPECT_EQ(PlayerITTestAccess::finalFreq(rig.player, s, -500), 0);
    s.freqadjust = -30000;
    EXPECT_EQ(PlayerITTestAccess::finalFreq(rig.player, s, 9216 * 256), 0) << "never a negative frequency";
    s.freqadjust = 100;
    EXPECT_EQ(PlayerITTestAccess::finalFreq(rig.player, s, 9216 * 256), 8463);
}

// The envelope is centred on 128, so values 0 and 256 are the two extremes and shift the period by
// the same amount in opposite directions. 3838 in 1/256 units is just under 15 whole period units,
// less than a quarter of a semitone.
TEST(PlayerITPitch, PitchEnvelopeMovesTheFinalPeriodAtMost3838)
{
    Rig rig;
    TEnvelope low = ITModule::envelope({{0, 0}}, 1);
    TEnvelope high = ITModule::envelope({{0, 256}}, 1);
    TEnvelope shifted = ITModule::envelope({{0, 256}}, 1 | 0x40);
    State s = Rig::fullState();
    const int p = 9216;
    PlayerITTestAccess::triggerEnvelope(rig.player, s.vibenv, &low);
    EXPECT_EQ(PlayerITTestAccess::finalPeriod(rig.player, s, p), p * 256 - 3838);
    PlayerITTestAccess::triggerEnvelope(rig.player, s.vibenv, &high);
    EXPECT_EQ(PlayerITTestAccess::finalPeriod(rig.player, s, p), p * 256 + 3838);
    PlayerITTestAccess::triggerEnvelope(rig.player, s.vibenv, &shifted);
    EXPECT_EQ(PlayerITTestAccess::finalPeriod(rig.player, s, p), p * 256 + 7676) << "range bits double it";
    // The envelope is still attached with its extreme value; the switch alone takes its influence
    // away.
    s.vibenv.enabled = false;
    EXPECT_EQ(PlayerITTestAccess::finalPeriod(rig.player, s, p), p * 256);
}

// The expected amounts are offsets to the period in 1/256 units. Bit 0x80 of `used` selects the
// Impulse-style rules and the low bits the waveform, 1 for sine and 2 for square. The 97 is the
// sine table's value at position 4, so a full-depth sine row gives (16 x 97) >> 1 = 776.
TEST(PlayerITPitch, AutoVibratoRules)
{
    struct
    {
        const char* name;
        // The sweep counters differ in meaning. FastTracker style scales the amount by swcnt /
        // sweep: 5 of 10 turns 776 into 388. Impulse style counts the depth itself in 1/256 units:
        // 1024 is depth 4, giving 194, and 4096 is the full depth of 16.
        int used, depth, sweep, swcnt, cnt, amount;
    } table[] = {
        {"FastTrackerSine", 1, 16, 0, 0, 16, (16 * 97) >> 1}, // position 16 >> 2 = 4
        {"FastTrackerSweepHalf", 1, 16, 10, 5, 16, (((5 * 256 * ((16 * 97) >> 1)) / 10) >> 8)},
        {"FastTrackerSecondHalfNegative", 1, 16, 0, 0, 36 * 4, -((16 * 97) >> 1)},
        {"ImpulseSine", 0x81, 16, 0, 0, 4, (16 * 97) >> 1},         // no >> 2 of the position
        {"ImpulseSweeping", 0x81, 16, 8, 1024, 4, (97 * 1024) >> 9},
        {"ImpulseSwept", 0x81, 16, 8, 4096, 4, (16 * 97) >> 1},
        {"Square", 2, 10, 0, 0, 0, (10 * 255) >> 1},
    };
    Rig rig;
    for (const auto& row : table) {
        State s = Rig::fullState();
        s.avibused = (zp_ubyte)row.used;
        s.avibdepth = (zp_ubyte)row.depth;
        s.avibsweep = (zp_ubyte)row.sweep;
        s.avibswcnt = row.swcnt;
        s.avibcnt = (zp_ubyte)row.cnt;
        EXPECT_EQ(PlayerITTestAccess::finalPeriod(rig.player, s, 9216) - 9216 * 256, row.amount) << row.name;
    }
    // Amiga periods: the Impulse-style vibrato scales the period.
    Rig amiga(0);
    // On Amiga periods a fixed offset would bend high notes more than low ones, so the amount
    // becomes a factor.
    State s = Rig::fullState();
    s.avibused = 0x82;
    s.avibdepth = 2; // amount (2 x 255) >> 1 = 255: j 0, r 255
    // The factor is interpolated between two neighbouring powtab entries, 1/256 of entry 256 and
    // 255/256 of entry 257. The last shift by 8 leaves the period with its usual 8 fraction bits.
    const int64_t m = (((int64_t)PlayerIT::powtab[256] * (65536 - 255 * 256)) >> 16) +
                      (((int64_t)PlayerIT::powtab[257] * 255 * 256) >> 16);
    EXPECT_EQ(PlayerITTestAccess::finalPeriod(amiga.player, s, 1712), (int)((m * 1712 * 65536) >> 16 >> 8));
}

TEST(PlayerITFinalValues, VolumeAndPanning)
{
    Rig rig;
    State s = Rig::fullState();
    // 502 is the loudest result for one voice, with all volumes and the fade at their maximum. The
    // fade scales it linearly, so 0x8000 gives exactly half.
    EXPECT_EQ(PlayerITTestAccess::finalVolume(rig.player, s, 255, 255), 502);
    s.fadevolstart = 0x8000;
    EXPECT_EQ(PlayerITTestAccess::finalVolume(rig.player, s, 255, 255), 251);
    s.fadevolstart = 0x10000;
    s.insVol = 1000; // beyond the record's range counts as 255
    EXPECT_EQ(PlayerITTestAccess::finalVolume(rig.player, s, 255, 255), 502);
    s.smpVol = 0;
    EXPECT_EQ(PlayerITTestAccess::finalVolume(rig.player, s, 255, 255), 0);

    TEnvelope left = ITModule::envelope({{0, 0}}, 1);
    s = Rig::fullState();
    PlayerITTestAccess::triggerEnvelope(rig.player, s.penv, &left);
    EXPECT_EQ(PlayerITTestAccess::finalPanning(rig.player, s, 128), 0);
    // The envelope's reach shrinks with the distance to the nearer edge: panning 192 is 64 away
    // from the centre, leaving 128 - 64 = 64 to move. A full left envelope thus ends at 128 and
    // not at the far left.
    EXPECT_EQ(PlayerITTestAccess::finalPanning(rig.player, s, 192), 192 - 64);
    const State centre = Rig::fullState();
    EXPECT_EQ(PlayerITTestAccess::finalPanning(rig.player, centre, 300), 255) << "clamped to the range";
    EXPECT_EQ(PlayerITTestAccess::finalPanning(rig.player, centre, -5), 0);
}

// Envelope steps, as (a, step) after each advance, FastTracker- and
// Impulse-style; the Impulse-style envelope stays a tick longer on a point.
TEST(PlayerITEnvelopes, StepsOfBothStyles)
{
    Rig rig;
    TEnvelope e = ITModule::envelope({{0, 0}, {2, 100}, {4, 200}}, 1);
    for (bool impulse : {false, true}) {
        PlayerIT::TPrEnv env{};
        PlayerITTestAccess::triggerEnvelope(rig.player, env, &e);
        std::vector<std::pair<int, int>> seen;
        for (int i = 0; i < 6; i++) {
            PlayerITTestAccess::advanceEnvelope(rig.player, env, true, impulse);
            seen.push_back({env.a, env.step});
        }
        // `a` is the point where the current segment starts, so it stays at 1 on the last segment
        // of three points. Point 1 lies at tick 2: FastTracker style switches on step 2, Impulse
        // style on step 3, and so it also comes to rest one step later, at 5 instead of 4.
        const std::vector<std::pair<int, int>> ft = {{0, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 4}, {1, 4}};
        const std::vector<std::pair<int, int>> it = {{0, 1}, {0, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 5}};
        EXPECT_EQ(seen, impulse ? it : ft) << (impulse ? "Impulse" : "FastTracker");
    }
}

// Positions an envelope visits with the key held for `held` steps, then released.
std::vector<int> walk(PlayerIT& player, const TEnvelope& e, bool impulse, int held, int total)
{
    // A fresh record for each walk. Steps are noted after advancing, so the first entry is 1 and
    // not 0.
    PlayerIT::TPrEnv env{};
    PlayerITTestAccess::triggerEnvelope(player, env, &e);
    std::vector<int> steps;
    for (int i = 0; i < total; i++) {
        PlayerITTestAccess::advanceEnvelope(player, env, i < held, impulse);
        steps.push_back(env.step);
    }
    return steps;
}

TEST(PlayerITEnvelopes, SustainAndLoops)
{
    Rig rig;
    // FastTracker style, sustain at the loop end: loops while held, stops looping once released.
    TEnvelope ftLoop = ITModule::envelope({{0, 0}, {2, 0}, {4, 0}, {6, 0}}, 1 | 2 | 4, 2, 0, 1, 2);
    // The loop runs from tick 2 to tick 4, and reaching 4 jumps to 2 at once, so 4 is not seen
    // while the key is held. The release after six steps lets the envelope run through.
    EXPECT_EQ(walk(rig.player, ftLoop, false, 6, 10), (std::vector<int>{1, 2, 3, 2, 3, 2, 3, 4, 5, 6}));
    // Impulse-style sustain loop between points 1 and 2 while held, then on to the end.
    TEnvelope itSustain = ITModule::envelope({{0, 0}, {1, 0}, {2, 0}, {5, 0}}, 1 | 0x10, 1, 2);
    // Here the end of the loop, tick 2, is played before the jump back to 1. The walk ends on 6,
    // one past the last point's tick, as in the Impulse-style steps above.
    EXPECT_EQ(walk(rig.player, itSustain, true, 8, 12),
              (std::vector<int>{1, 2, 1, 2, 1, 2, 1, 2, 3, 4, 5, 6}));
    // After release the normal loop (points 0..3) takes over.
    TEnvelope both = itSustain;
    // The copy keeps the sustain loop, so both loops are active and the key decides between them.
    both.type |= 4;
    both.loops = 0;
    both.loope = 3;
    EXPECT_EQ(walk(rig.player, both, true, 4, 14), (std::vector<int>{1, 2, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0}));
    // One point stays at its point.
    TEnvelope one = ITModule::envelope({{3, 77}}, 1);
    // The point lies at tick 3, not 0, and the key is up from the start: neither may move the
    // envelope off its single value.
    for (bool impulse : {false, true}) {
        PlayerIT::TPrEnv env{};
        PlayerITTestAccess::triggerEnvelope(rig.player, env, &one);
        for (int i = 0; i < 5; i++)
            PlayerITTestAccess::advanceEnvelope(rig.player, env, false, impulse);
        EXPECT_EQ(PlayerITTestAccess::envelopeValue(rig.player, env, 256), 77);
    }
}

TEST(PlayerITEnvelopes, RetriggerKeepsTheSwitchOfTheSameEnvelope)
{
    Rig rig;
    TEnvelope a = ITModule::envelope({{0, 10}}, 1);
    TEnvelope b = ITModule::envelope({{0, 20}}, 1);
    PlayerIT::TPrEnv env{};
    PlayerITTestAccess::triggerEnvelope(rig.player, env, &a);
    EXPECT_TRUE(env.enabled);
    // Stands for what the envelope-off effect does during a song. Triggering the same envelope
    // must not undo it, whereas a different one brings its own switch.
    env.enabled = false;
    PlayerITTestAccess::triggerEnvelope(rig.player, env, &a);
    EXPECT_FALSE(env.enabled);
    PlayerITTestAccess::triggerEnvelope(rig.player, env, &b);
    EXPECT_TRUE(env.enabled);
    // Has the points of b but not the on bit, so triggering it turns the record off again.
    TEnvelope off = ITModule::envelope({{0, 20}}, 0);
    PlayerITTestAccess::triggerEnvelope(rig.player, env, &off);
    EXPECT_FALSE(env.enabled);
}

// `keyon` and `fading` are the voice's state before one update, `fades` tells whether that update
// must lower the fade volume. A voice can fade with its key still held, but only under the
// Impulse-style rule.
struct FadeCase
{
    const char* name;
    bool impulseStyle;
    bool keyon;
    bool fading;
    bool fades;
};

class FadeOut : public ::testing::TestWithParam<FadeCase> {};

TEST_P(FadeOut, PerTickUpdate)
{
    const FadeCase& tc = GetParam();
    ITModule mod(1, 8);
    // The test module's instrument has the Impulse-style fade on already, so only the FastTracker
    // cases need to change it.
    if (!tc.impulseStyle)
        mod.m.instr[0].flags &= ~PlayerIT::InsImpulseFade;
    // Instrument and sample get the same fade speed, so the result doesn't depend on which of them
    // the voice reads.
    mod.m.instr[0].volfade = 1000;
    mod.m.smp[0].volfade = 1000;
    mod.set({{0, 0, C5, 1, 0, 0, 0, 0}});
    ITRunner r(mod.m);
    r.tick();
    // A reference into the player, so the flags set here are the ones update works on. The tick
    // before is needed to start the note.
    State& s = r.state(0);
    s.keyon = tc.keyon;
    s.fading = tc.fading;
    // Called directly for exactly one step of the fade: 65536 - 1000 = 64536 if it runs, otherwise
    // 65536 unchanged.
    PlayerITTestAccess::update(r.player);
    EXPECT_EQ(s.fadevolstart, tc.fades ? 0x10000 - 1000 : 0x10000);
}

INSTANTIATE_TEST_SUITE_P(PlayerITEnvelopes, FadeOut,
                         ::testing::Values(FadeCase{"FastTrackerReleased", false, false, false, true},
                                           FadeCase{"FastTrackerHeldFading", false, true, true, false},
                                           FadeCase{"ImpulseReleased", true, false, false, true},
                                           FadeCase{"ImpulseHeldFading", true, true, true, true},
                                           FadeCase{"ImpulseHeld", true, true, false, false}),
                         [](const ::testing::TestParamInfo<FadeCase>& i) { return i.param.name; });

// The end of an Impulse-style instrument's volume envelope starts the fade,
// and the next note starts unfaded.
TEST(PlayerITEnvelopes, EndOfTheVolumeEnvelopeFadesUntilTheNextNote)
{
    ITModule mod(1, 16);
    mod.m.instr[0].volfade = 0x800;
    // Ends at tick 2, well within the six ticks of the first row, so the fade has begun before the
    // row is over.
    mod.addEnvelope(0, ITModule::envelope({{0, 256}, {2, 200}}, 1));
    mod.set({{0, 0, C5, 1, 0, 0, 0, 0}, {2, 0, C5, 1, 0, 0, 0, 0}});
    ITRunner r(mod.m);
    r.ticks(6);
    EXPECT_TRUE(r.state(0).fading);
    // The key is still held: the end of the envelope, not a release, set the fade off.
    EXPECT_TRUE(r.state(0).keyon);
    EXPECT_LT(r.state(0).fadevolstart, 0x10000);
    // Six ticks of the empty row 1 and the first tick of row 2, where the second note starts.
    r.ticks(7); // the next note, NNA cut: the same voice
    EXPECT_FALSE(r.state(0).fading);
    EXPECT_EQ(r.state(0).fadevolstart, 0x10000);
}

// A fifth envelope marked as filter envelope drives the cutoff and leaves the
// pitch alone; unmarked it bends the pitch.
TEST(PlayerITEnvelopes, FifthEnvelopeIsFilterOrPitch)
{
    struct Result
    {
        int step;
        int cutoff;
    };
    // Plays one tick of the same note with the given envelope type, or with no envelope for -1.
    // Bit 0x80 marks the filter envelope.
    auto play = [](int type) {
        ITModule mod(1, 8);
        // Index 4 is the fifth envelope, counted from 0.
        if (type >= 0)
            mod.addEnvelope(4, ITModule::envelope({{0, 256}}, type));
        mod.set({{0, 0, 49 + 12, 1, 0, 0, 0, 0}});
        ITRunner r(mod.m);
        r.player.setAllowFilters(true);
        r.tick();
        return Result{r.mixer(0).step, r.mixer(0).cutoff};
    };
    const Result plain = play(-1), filter = play(0x81), pitch = play(0x01);
    EXPECT_EQ(plain.cutoff, 0x7FFFFFFF) << "no filter without cutoff or filter envelope";
    EXPECT_EQ(filter.step, plain.step);
    // The instrument sets no cutoff of its own, so the envelope at its top opens the filter to
    // 127, the highest value, in 1/256 units.
    EXPECT_EQ(filter.cutoff, 256 * 127);
    EXPECT_EQ(pitch.cutoff, 0x7FFFFFFF);
    // Value 256: 16 semitones up.
    EXPECT_NEAR(pitch.step / (double)plain.step, std::pow(2.0, 16 / 12.0), 0.01);
}

TEST(PlayerITEnvelopes, FilterFromTheInstrument)
{
    ITModule mod(1, 8);
    // The top bit says that the value is set and the low seven bits hold it: cutoff 100 reaches
    // the mixer as 100 x 256, resonance 40 unscaled.
    mod.m.instr[0].ifc = 0x80 | 100;
    mod.m.instr[0].ifr = 0x80 | 40;
    mod.set({{0, 0, C5, 1, 0, 0, 0, 0}});
    ITRunner r(mod.m);
    r.player.setAllowFilters(true);
    r.tick();
    EXPECT_EQ(r.mixer(0).cutoff, 100 * 256);
    EXPECT_EQ(r.mixer(0).resonance, 40);
}

// The high sample offset stays with the channel: every later note starts
// 0x20000 further in (wrapped into a looped sample) until a restart.
TEST(PlayerITNotes, HighSampleOffsetStays)
{
    ITModule mod(1, 8);
    // Operand 0xF2 stores 2 x 0x10000 on a row without a note; the later notes pick it up.
    mod.set({{0, 0, 0, 0, Effects::PerTickSlides, 0xF2, 0, 0},
             {1, 0, C5, 1, 0, 0, 0, 0},
             {2, 0, C5, 1, Effects::SampleOffset, 1, 0, 0}});
    ITRunner r(mod.m);
    r.rows(1);
    r.tick();
    // 131072 wrapped into the 2000 samples of the loop is 1072. On row 2 the ordinary offset adds
    // 256, giving 1328.
    EXPECT_EQ(r.mixer(0).position, 0x20000 % 2000);
    r.rows(1);
    // The voice plays: the new start waits in the crossfade record.
    EXPECT_EQ(PlayerITTestAccess::rampMixer(r.player, 0).position, (0x20000 + 256) % 2000);
    // Restarts on row 1, past the effect on row 0, so position 0 shows that the restart itself
    // cleared the stored offset.
    r.player.restart(0, 1);
    r.tick();
    EXPECT_EQ(r.mixer(0).position, 0);
}

} // namespace
