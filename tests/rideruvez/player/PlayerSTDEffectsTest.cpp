// Effects of the standard player, case by case: a one-channel row built in a
// small module, the play mode, and the expected state after every tick.
#include <gtest/gtest.h>

#include <string>

#include "support/PlayerTestSupport.h"

using namespace zt_test;
using Mode = PlayModeSettings::PlayModes;

namespace {

// Each value picks one number that probe() reads from the live player after a tick. A case names
// its cells, play mode and one of these; the test builds the module, ticks it, collects one
// reading per tick and compares the whole list. A new value needs its own branch in probe(), or
// its readings come out as 0.
enum class Probe
{
    Vol,
    Per,
    Pan,
    Note,
    MainVolume,
    MixerVolume,
    MixerPosition,
    // The note the mixer step corresponds to, found by stepNote(). It shows pitch effects such as
    // an arpeggio, where 0x47 on note 49 reads 49, 56, 53.
    StepNote,
    UseVibPer,
    RetrigRxx,
    RetrigE9x,
    // Order times 256 plus row, so 256 + 15 is row 15 of the second order.
    Position,
    Speed,
    Bpm
};

// The table fills these fields by position, so a field added or moved here shifts the values of
// every entry in kCases.
struct EffectCase
{
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores only, as GoogleTest demands.
    const char* name;
    Mode mode;
    // Replaces the header's flags outright; nothing of the module's default flags survives, so a
    // case has to list every bit it relies on.
    zp_uint32 flags;
    // True selects the Amiga period table by setting freqtab to 0; false leaves the table the test
    // module comes with.
    bool amiga;
    // Ticks per row at the start, stored in the header's tempo field. Tempo in BPM is a separate
    // value, read through Probe::Bpm.
    int speed;
    // Length of the order list. Breaks and jumps need more than one, so that the order they go to
    // exists.
    int orders;
    // Each cell reads row, channel, note, instrument, then two pairs of effect and operand. Most
    // cases leave the first pair zero and put the effect under test in the second.
    std::vector<Cell> cells;
    Probe probe;
    // One value per tick, the first being the state after tick 0. Its length also decides how long
    // the case runs: 12 values at speed 6 cover two rows.
    std::vector<int> expected;
};

// The note whose frequency gives the mixer step of channel 0, -1 if none does.
int stepNote(TickRunner& run)
{
    // Only the linear frequency table is searched, at 48000 Hz, so a case on the Amiga table has
    // no use for this reading.
    const int step = PlayerSTDTestAccess::mixerChannel(run.player, 0).step;
    // The search goes upwards and stops at the first match, so if two notes shared a step the
    // lower one would be reported.
    for (int n = 1; n <= 120; n++)
        if (stepFor(linearFrequency(n), 48000) == step)
            return n;
    return -1;
}

int probe(TickRunner& run, Probe p)
{
    PlayerSTD::TModuleChannel& c = run.chn(0);
    // There is no default branch, which lets a compiler with the usual warnings point out an
    // enumerator that has no reading.
    switch (p) {
    case Probe::Vol: return c.vol;
    case Probe::Per: return c.per;
    case Probe::Pan: return c.pan;
    case Probe::Note: return c.note;
    case Probe::MainVolume: return PlayerSTDTestAccess::mainVolume(run.player);
    case Probe::MixerVolume: return PlayerSTDTestAccess::mixerChannel(run.player, 0).volume;
    case Probe::MixerPosition: return PlayerSTDTestAccess::mixerChannel(run.player, 0).position;
    case Probe::StepNote: return stepNote(run);
    case Probe::UseVibPer: return c.useVibPer ? 1 : 0;
    // Index 1 is the second effect slot, where the retrigger cases put their effect. The same
    // effect in the first pair of a cell would not be seen through this reading or the next.
    case Probe::RetrigRxx: return c.retrigcounterRxx[1];
    case Probe::RetrigE9x: return c.retrigcounterE9x[1];
    case Probe::Position: return run.position();
    case Probe::Speed: return PlayerSTDTestAccess::speed(run.player);
    case Probe::Bpm: return PlayerSTDTestAccess::bpm(run.player);
    }
    // Each enumerator returns above, so this is reached only with a value outside the enum; it
    // also gives every path a return value.
    return 0;
}

const Mode FT2 = PlayModeSettings::PlayModeAuto; // XM header flags choose FastTracker 2
const Mode PT2 = PlayModeSettings::PlayModeProTracker2;
constexpr zp_uint32 XM = HeaderFlags::XMDefaults;
constexpr zp_uint32 IT = HeaderFlags::TempoSlides; // the bit of Impulse Tracker songs the tempo cases need

// Builds count copies of value followed by tail. The pattern delay case uses 17 zeros and then 1,
// 1: a row of 6 ticks played three times lasts 18 ticks, and the 18th already moves the position
// on to row 1.
std::vector<int> repeatValue(int value, int count, std::vector<int> tail = {})
{
    std::vector<int> v((size_t)count, value);
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
}

// Volumes run to 255 and slides move by four times the operand's digit: 0x5F adds 5 x 4 = 20 on
// each tick after the first, giving 100, 120 up to 200. Limits apply between steps, so S3M's 0xFF
// on 250 goes to 255, not 310, and then down 60 to 195, where it stays. Position readings change
// on a row's last tick, so a jump at speed 6 shows in the sixth value.
const EffectCase kCases[] = {
    // volume
    {"VolumeSlide5FSlidesUpByTwenty", FT2, XM, false, 6, 1, {{0, 0, 49, 1, 0x0C, 100, 0x0A, 0x5F}},
     Probe::Vol, {100, 120, 140, 160, 180, 200}},
    {"VolumeSlideDownStopsAtZero", FT2, XM, false, 6, 1, {{0, 0, 49, 1, 0x0C, 20, 0x0A, 0x03}},
     Probe::Vol, {20, 8, 0, 0, 0, 0}},
    {"S3MVolumeSlideFFAddsThenSubtracts", FT2, XM, false, 6, 1, {{0, 0, 49, 1, 0x0C, 250, 0x49, 0xFF}},
     Probe::Vol, {195, 195, 195, 195, 195, 195}},
    {"S3MVolumeSlideF0AddsSixtyPerTick", FT2, XM, false, 4, 1, {{0, 0, 49, 1, 0x0C, 10, 0x49, 0xF0}},
     Probe::Vol, {10, 70, 130, 190}},
    {"TonePortaVolumeSlideOnTickZeroWithBit01", FT2, XM | HeaderFlags::VolumeSlidesOnFirstTick, false, 6, 1,
     {{0, 0, 49, 1, 0x0C, 100, 0x05, 0x20}}, Probe::Vol, {108, 116, 124, 132, 140, 148}},
    {"TonePortaVolumeSlideNotOnTickZero", FT2, XM, false, 6, 1, {{0, 0, 49, 1, 0x0C, 100, 0x05, 0x20}},
     Probe::Vol, {100, 108, 116, 124, 132, 140}},
    {"FineVolumeSlideUpOnce", FT2, XM, false, 3, 1, {{0, 0, 49, 1, 0x0C, 100, 0x3A, 0x02}}, Probe::Vol,
     {108, 108, 108}},
    {"KeyOffAtTickThreeSilencesWithoutEnvelope", FT2, XM, false, 6, 1, {{0, 0, 49, 1, 0, 0, 0x14, 3}},
     Probe::Vol, {200, 200, 200, 0, 0, 0}},
    {"KeyOffTickZeroActsOnTickZero", FT2, XM, false, 3, 1, {{0, 0, 49, 1, 0, 0, 0x51, 0}}, Probe::Vol,
     {0, 0, 0}},
    {"NoteCutZeroCutsOnTickZero", FT2, XM, false, 3, 1, {{0, 0, 49, 1, 0, 0, 0x3C, 0}}, Probe::Vol,
     {0, 0, 0}},
    {"NoteCutZeroIgnoredWithBit02", FT2, XM | HeaderFlags::NoteCutZeroIgnored, false, 3, 1, {{0, 0, 49, 1, 0, 0, 0x3C, 0}}, Probe::Vol,
     {200, 200, 200}},
    {"NoteCutAtTickThree", FT2, XM, false, 6, 1, {{0, 0, 49, 1, 0, 0, 0x3C, 3}}, Probe::Vol,
     {200, 200, 200, 0, 0, 0}},
    {"TremorOnOnOffOffOn", FT2, XM, false, 6, 1, {{0, 0, 49, 1, 0x0C, 128, 0x1D, 0x11}},
     Probe::MixerVolume, {254, 254, 254, 0, 0, 254}},
    {"GlobalVolumeSlideDown", FT2, XM, false, 4, 1, {{0, 0, 49, 1, 0, 0, 0x11, 0x02}}, Probe::MainVolume,
     {255, 247, 239, 231}},
    {"PerTickGlobalVolumeUp", FT2, XM, false, 4, 1, {{0, 0, 49, 1, 0x10, 100, 0x1E, 0xA3}},
     Probe::MainVolume, {100, 103, 106, 109}},
    // panning
    {"PanningSlideMovesByNibbleNotTimesFour", FT2, XM, false, 6, 1, {{0, 0, 49, 1, 0, 0, 0x19, 0x20}},
     Probe::Pan, {128, 130, 132, 134, 136, 138}},
    {"SetPanningWith8xxAllowed", FT2, XM, false, 2, 1, {{0, 0, 49, 1, 0, 0, 0x08, 0x30}}, Probe::Pan,
     {0x30, 0x30}},
    {"CoarsePanningOffByDefault", FT2, XM, false, 2, 1, {{0, 0, 49, 1, 0, 0, 0x38, 5}}, Probe::Pan,
     {128, 128}},
    // pitch
    {"ArpeggioUnderFastTracker2", FT2, XM, false, 6, 1, {{0, 0, 49, 1, 0, 0, 0x20, 0x47}},
     Probe::StepNote, {49, 56, 53, 49, 56, 53}},
    {"ArpeggioUnderProTracker", PT2, XM, false, 6, 1, {{0, 0, 49, 1, 0, 0, 0x20, 0x47}},
     Probe::StepNote, {49, 53, 56, 49, 53, 56}},
    {"TransposeUpStopsAt72", FT2, XM, false, 1, 1, {{0, 0, 65, 1, 0, 0, 0x55, 12}}, Probe::Note, {72}},
    {"TransposeUpNearTheTopDoesNothing", FT2, XM, false, 1, 1, {{0, 0, 110, 1, 0, 0, 0x55, 12}},
     Probe::Note, {110}},
    {"TransposeDownStopsAt36", FT2, XM, false, 1, 1, {{0, 0, 40, 1, 0, 0, 0x54, 12}}, Probe::Note, {36}},
    {"PortamentoUpLinear", FT2, XM, false, 4, 1, {{0, 0, 49, 1, 0, 0, 0x01, 0x04}}, Probe::Per,
     {4608, 4592, 4576, 4560}},
    {"PortamentoDownCappedUnderProTracker", PT2, HeaderFlags::AutoModePT, true, 4, 1, {{0, 0, 49, 1, 0, 0, 0x02, 0xFF}},
     Probe::Per, {1712, 2732, 3424, 3424}},
    {"PortamentoUpLimitedUnderProTracker", PT2, HeaderFlags::AutoModePT, true, 4, 1, {{0, 0, 49, 1, 0, 0, 0x01, 0xFF}},
     Probe::Per, {1712, 692, 452, 452}},
    {"FinePortamentoUpOnce", FT2, XM, false, 3, 1, {{0, 0, 49, 1, 0, 0, 0x31, 0x02}}, Probe::Per,
     {4600, 4600, 4600}},
    {"ExtraFinePortamentoDownOnce", FT2, XM, false, 3, 1, {{0, 0, 49, 1, 0, 0, 0x42, 0x03}}, Probe::Per,
     {4611, 4611, 4611}},
    {"VolumeColumnVibratoKeepsItsPitch", FT2, XM, false, 6, 1, {{0, 0, 49, 1, 0x04, 0x48, 0, 0}},
     Probe::UseVibPer, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
    {"PortamentoClearsTheVibratoLatch", FT2, XM, false, 6, 1,
     {{0, 0, 49, 1, 0x04, 0x48, 0, 0}, {1, 0, 0, 0, 0, 0, 0x01, 0x01}}, Probe::UseVibPer,
     {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0}},
    {"EffectColumnVibratoDoesNotLatch", FT2, XM, false, 6, 1, {{0, 0, 49, 1, 0, 0, 0x04, 0x48}},
     Probe::UseVibPer, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"SharedTonePortamentoMemory", FT2, XM, false, 6, 1,
     {{0, 0, 49, 1, 0, 0, 0, 0}, {1, 0, 61, 0, 0, 0, 0x03, 0x10}, {2, 0, 0, 0, 0x03, 0x00, 0, 0}}, Probe::Per,
     {4608, 4608, 4608, 4608, 4608, 4608, 4608, 4544, 4480, 4416, 4352, 4288, 4288, 4224, 4160, 4096, 4032,
      3968}},
    // notes and samples
    {"MultiRetriggerCountsFromOneAfterTheNote", FT2, XM, false, 9, 1, {{0, 0, 49, 1, 0, 0, 0x1B, 0x03}},
     Probe::RetrigRxx, {2, 3, 1, 2, 3, 1, 2, 3, 1}},
    {"RetriggerEveryThirdTick", FT2, XM, false, 6, 1, {{0, 0, 49, 1, 0, 0, 0x39, 3}}, Probe::RetrigE9x,
     {1, 2, 3, 1, 2, 3}},
    {"SampleOffsetTimes256", FT2, XM, false, 1, 1, {{0, 0, 49, 1, 0, 0, 0x09, 0x04}},
     Probe::MixerPosition, {1024}},
    // song
    {"SpeedBelow32SetsTicksPerRow", FT2, XM, false, 6, 1, {{0, 0, 0, 0, 0, 0, 0x0F, 31}}, Probe::Speed,
     {31}},
    {"Speed32SetsTheTempo", FT2, XM, false, 6, 1, {{0, 0, 0, 0, 0, 0, 0x0F, 32}}, Probe::Bpm, {32}},
    // Songs with tempo slides (Impulse Tracker's T0x and T1x)
    {"TempoSlideDownOnTheLaterTicks", FT2, IT, false, 6, 1, {{0, 0, 0, 0, 0, 0, 0x16, 0x05}},
     Probe::Bpm, {125, 120, 115, 110, 105, 100}},
    {"TempoSlideUp", FT2, IT, false, 4, 1, {{0, 0, 0, 0, 0, 0, 0x16, 0x13}}, Probe::Bpm,
     {125, 128, 131, 134}},
    {"TempoSlideZeroRepeatsTheLastSlide", FT2, IT, false, 3, 1,
     {{0, 0, 0, 0, 0, 0, 0x16, 0x02}, {1, 0, 0, 0, 0, 0, 0x16, 0x00}}, Probe::Bpm, {125, 123, 121, 121, 119, 117}},
    {"TempoSlideStopsAt32", FT2, IT, false, 4, 1, {{0, 0, 0, 0, 0x16, 0x22, 0x16, 0x05}}, Probe::Bpm,
     {34, 32, 32, 32}},
    {"TempoFrom32WithSlides", FT2, IT, false, 2, 1, {{0, 0, 0, 0, 0, 0, 0x16, 0x20}}, Probe::Bpm, {32, 32}},
    {"TempoBelow32IsATempoWithoutSlides", FT2, XM, false, 2, 1, {{0, 0, 0, 0, 0, 0, 0x16, 0x05}}, Probe::Bpm,
     {5, 5}},
    {"PatternDelayTwoRowsMore", FT2, XM, false, 6, 1, {{0, 0, 49, 1, 0, 0, 0x3E, 2}}, Probe::Position,
     repeatValue(0, 17, {1, 1})},
    {"ProTrackerPatternDelayRepeatsFineSlides", PT2, XM, false, 6, 1,
     {{0, 0, 49, 1, 0, 0, 0x3A, 0x02}, {0, 1, 0, 0, 0, 0, 0x3E, 2}}, Probe::Vol,
     {208, 208, 208, 208, 208, 208, 216, 216, 216, 216, 216, 216, 224, 224, 224, 224, 224, 224}},
    {"FastTracker2PatternDelayDoesNot", FT2, XM, false, 6, 1,
     {{0, 0, 49, 1, 0, 0, 0x3A, 0x02}, {0, 1, 0, 0, 0, 0, 0x3E, 2}}, Probe::Vol, repeatValue(208, 18)},
    {"BreakReadsDecimalDigits", FT2, XM, false, 6, 2, {{0, 0, 0, 0, 0, 0, 0x0D, 0x15}}, Probe::Position,
     {0, 0, 0, 0, 0, 256 + 15}},
    {"BreakAbove63GoesToRowZero", FT2, XM, false, 6, 2, {{0, 0, 0, 0, 0, 0, 0x0D, 0x64}},
     Probe::Position, {0, 0, 0, 0, 0, 256}},
    {"JumpToOrder", FT2, XM, false, 6, 3, {{0, 0, 0, 0, 0, 0, 0x0B, 2}}, Probe::Position,
     {0, 0, 0, 0, 0, 512}},
    {"JumpWithRowFromTheNextSlot", FT2, XM, false, 6, 3, {{0, 0, 0, 0, 0x2B, 2, 0, 7}}, Probe::Position,
     {0, 0, 0, 0, 0, 512 + 7}},
    {"LaterBreakGivesJumpOrderAtBreakRow", FT2, XM, false, 6, 3,
     {{0, 0, 0, 0, 0, 0, 0x0B, 2}, {0, 1, 0, 0, 0, 0, 0x0D, 0x05}}, Probe::Position,
     {0, 0, 0, 0, 0, 512 + 5}},
    {"LaterJumpGivesJumpOrderAtJumpRow", FT2, XM, false, 6, 3,
     {{0, 0, 0, 0, 0, 0, 0x0D, 0x05}, {0, 1, 0, 0, 0, 0, 0x0B, 2}}, Probe::Position,
     {0, 0, 0, 0, 0, 512}},
};

// Holds no state of its own: each case builds its own module and player, so cases can run in any
// order or alone.
class EffectTable : public ::testing::TestWithParam<EffectCase>
{
};

TEST_P(EffectTable, StateAfterEachTick)
{
    const EffectCase& tc = GetParam();
    // Four channels and one 64-row pattern, although the readings come from channel 0 alone.
    TestModule mod(4, 1, 64, tc.orders);
    mod.m.header.flags = tc.flags;
    mod.m.header.tempo = (zp_uword)tc.speed;
    if (tc.amiga)
        mod.m.header.freqtab = 0;
    mod.set(tc.cells);

    // Flags, speed, table and cells are all in place before the runner is built on the module, so
    // that tick 0 already plays the case as described.
    TickRunner run(mod.m, tc.mode);
    std::vector<int> got;
    for (size_t i = 0; i < tc.expected.size(); i++) {
        run.tick();
        // Read after the tick, so the entry at index i is the state tick i left behind, not the
        // one it started from.
        got.push_back(probe(run, tc.probe));
    }
    // Comparing whole lists makes a failure print every tick, which shows where a slide or counter
    // went wrong.
    EXPECT_EQ(got, tc.expected);
}

// The name function replaces GoogleTest's running numbers, so a case keeps its name for filtering
// when entries are added before it.
INSTANTIATE_TEST_SUITE_P(PlayerSTD, EffectTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EffectCase>& info) { return std::string(info.param.name); });

} // namespace
