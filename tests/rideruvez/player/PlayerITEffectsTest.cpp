// The effects of the Impulse-style player that differ from the standard
// player's: tempo slide, past-note and new-note switches, envelope switches,
// channel volume and panning slides, panbrello and the header's rule bits.
#include <gtest/gtest.h>

#include "module/Effects.h"
#include "support/PlayerITTestSupport.h"

using namespace zt_test;

namespace {

constexpr int C5 = 61, D5 = 63;

struct TempoCase
{
    const char* name;
    zp_uint32 flags;
    int startBpm;
    int firstOperand;
    int secondOperand; // -1: no second row
    int bpmAfter;
};

class TempoSlide : public ::testing::TestWithParam<TempoCase> {};

TEST_P(TempoSlide, BpmAfterTheRows)
{
    const TempoCase& tc = GetParam();
    ITModule mod(1, 8);
    mod.m.header.flags = tc.flags;
    mod.m.header.bpm = (zp_uword)tc.startBpm;
    mod.set({{0, 0, 0, 0, 0, 0, Effects::SetTempo, tc.firstOperand}});
    if (tc.secondOperand >= 0)
        mod.set({{1, 0, 0, 0, 0, 0, Effects::SetTempo, tc.secondOperand}});
    ITRunner r(mod.m);
    r.rows(tc.secondOperand >= 0 ? 2 : 1);
    EXPECT_EQ(PlayerITTestAccess::bpm(r.player), tc.bpmAfter);
    EXPECT_EQ(PlayerITTestAccess::adder(r.player), r.player.getbpmrate((zp_uint32)tc.bpmAfter));
}

INSTANTIATE_TEST_SUITE_P(
    PlayerITEffects, TempoSlide,
    ::testing::Values(TempoCase{"DownByFivePerTick", HeaderFlags::TempoSlides, 125, 0x05, -1, 125 - 5 * 5},
                      TempoCase{"HighNibbleOneAlsoDown", HeaderFlags::TempoSlides, 125, 0x15, -1, 125 - 5 * 5},
                      TempoCase{"ZeroRepeatsTheSlide", HeaderFlags::TempoSlides, 125, 0x05, 0x00, 125 - 10 * 5},
                      TempoCase{"NotBelow32", HeaderFlags::TempoSlides, 40, 0x0F, -1, 32},
                      TempoCase{"LargeOperandSetsTheTempo", HeaderFlags::TempoSlides, 125, 0x40, 0x00, 0x40},
                      TempoCase{"WithoutTheFlagASmallOperandIsATempo", 0, 125, 0x05, -1, 5}),
    [](const ::testing::TestParamInfo<TempoCase>& i) { return i.param.name; });

// S73 on a note whose instrument continues: the next note cuts it.
TEST(PlayerITEffects, NewNoteActionSwitchOfTheSoundingNote)
{
    struct
    {
        int operand;
        bool newVoice;
        bool keyon;
    } table[] = {{0x73, false, true}, {0x74, true, true}, {0x75, true, false}};
    for (const auto& row : table) {
        ITModule mod(1, 8);
        mod.m.instr[0].flags |= 1 << 4;
        mod.set({{0, 0, C5, 1, Effects::PerTickSlides, row.operand, 0, 0}, {1, 0, D5, 1, 0, 0, 0, 0}});
        ITRunner r(mod.m);
        r.rows(1);
        r.tick();
        EXPECT_EQ(r.voiceOf(0), row.newVoice ? 1 : 0) << std::hex << row.operand;
        if (row.newVoice) {
            EXPECT_EQ(r.voice(0).state.keyon, row.keyon) << std::hex << row.operand;
        }
        EXPECT_EQ(r.state(0).nna(), 1) << "the next note takes its instrument's action";
    }
}

// S77 switches the volume envelope off until a different envelope is
// triggered or S78 switches it on.
TEST(PlayerITEffects, EnvelopeSwitches)
{
    ITModule mod(1, 16);
    mod.addEnvelope(0, ITModule::envelope({{0, 64}, {100, 64}}, 1));
    const int other = mod.addInstrument();
    mod.addEnvelope(0, ITModule::envelope({{0, 32}, {100, 32}}, 1), other);
    mod.set({{0, 0, C5, 1, Effects::PerTickSlides, 0x77, 0, 0},
             {1, 0, C5, 1, 0, 0, 0, 0},
             {2, 0, 0, 0, Effects::PerTickSlides, 0x78, 0, 0},
             {3, 0, 0, 0, Effects::PerTickSlides, 0x77, 0, 0},
             {4, 0, C5, other, 0, 0, 0, 0},
             {5, 0, 0, 0, Effects::PerTickSlides, 0x79, Effects::PerTickSlides, 0x7B}});
    mod.addEnvelope(1, ITModule::envelope({{0, 128}}, 1), other);
    mod.addEnvelope(4, ITModule::envelope({{0, 128}}, 1), other);
    ITRunner r(mod.m);
    const int full = 502;
    std::vector<int> volumes;
    for (int row = 0; row < 5; row++) {
        r.rows(1);
        volumes.push_back(r.mixer(0).volume);
    }
    EXPECT_EQ(volumes[0], full) << "switched off";
    EXPECT_EQ(volumes[1], full) << "the same envelope stays off";
    EXPECT_LT(volumes[2], full / 3) << "switched on";
    EXPECT_EQ(volumes[3], full);
    EXPECT_LT(volumes[4], full / 6) << "a different envelope takes its own switch";
    EXPECT_TRUE(r.state(0).penv.enabled);
    EXPECT_TRUE(r.state(0).pfenv.enabled);
    r.rows(1);
    EXPECT_FALSE(r.state(0).penv.enabled);
    EXPECT_FALSE(r.state(0).pfenv.enabled);
}

TEST(PlayerITEffects, ChannelVolumeSlide)
{
    struct
    {
        int operand;
        std::vector<int> perTick; // channel volume after ticks 0..5
    } table[] = {
        {0x0F, {200, 140, 80, 20, 0, 0}},
        {0xF0, {200, 255, 255, 255, 255, 255}},
        {0x2F, {208, 208, 208, 208, 208, 208}}, // fine: on the row only
        {0xF3, {188, 188, 188, 188, 188, 188}},
        {0x03, {200, 188, 176, 164, 152, 140}},
        {0x20, {200, 208, 216, 224, 232, 240}},
    };
    for (const auto& row : table) {
        ITModule mod(1, 8);
        mod.set({{0, 0, C5, 1, Effects::SetChannelVolume, 200, Effects::ChannelVolumeSlide, row.operand}});
        ITRunner r(mod.m);
        std::vector<int> seen;
        for (int t = 0; t < 6; t++) {
            r.tick();
            seen.push_back(r.state(0).chnVol);
        }
        EXPECT_EQ(seen, row.perTick) << std::hex << row.operand;
    }
}

// Effects 0x19 and 0x5B share one memory; 0x5B reads it with its own rules
// (high nibble left, by 4).
TEST(PlayerITEffects, PanningSlidesShareTheirMemory)
{
    ITModule mod(1, 8);
    mod.set({{0, 0, C5, 1, 0, 0, Effects::PanningSlide, 0x20},
             {1, 0, 0, 0, 0, 0, Effects::ITPanningSlide, 0x00},
             {2, 0, 0, 0, 0, 0, Effects::ITPanningSlide, 0x2F}}); // fine, on the row: left by 8
    ITRunner r(mod.m);
    r.rows(1);
    EXPECT_EQ(r.state(0).pan, 128 + 5 * 2);
    r.rows(1);
    EXPECT_EQ(r.state(0).pan, 138 - 5 * 8);
    r.rows(1);
    EXPECT_EQ(r.state(0).pan, 98 - 8);
}

// Panbrello moves the mixer's panning only; the stored panning returns when
// the effect ends.
TEST(PlayerITEffects, PanbrelloLeavesThePanningAlone)
{
    ITModule mod(1, 8);
    mod.set({{0, 0, C5, 1, 0, 0, Effects::Panbrello, 0x82}});
    ITRunner r(mod.m);
    for (int t = 0; t < 6; t++) {
        r.tick();
        EXPECT_EQ(r.state(0).pan, 128);
    }
    // Ticks 1 to 4 moved the position to 32.
    EXPECT_EQ(r.mixer(0).panning, 128 + ((2 * PlayerIT::finesintab[32]) >> 1));
    r.tick();
    EXPECT_EQ(r.mixer(0).panning, 128);
}

TEST(PlayerITEffects, ModulationFromTheFirstTickHalvesTheDepth)
{
    for (zp_uint32 flags : {0u, HeaderFlags::HalvedModulationFromFirstTick}) {
        ITModule mod(1, 8);
        mod.m.header.flags = flags;
        mod.set({{0, 0, C5, 1, 0, 0, Effects::Vibrato, 0x48}});
        ITRunner r(mod.m);
        r.tick();
        EXPECT_EQ(r.chn(0).vibpos[1], flags ? 4 : 0) << "the position moves on tick 0 only with the flag";
        r.ticks(2);
        // The third tick plays position 4 (8 with the flag) at depth 8, halved with the flag.
        const int amount = flags ? (PlayerIT::vibtab[8] * 8) >> 6 : (PlayerIT::vibtab[4] * 8) >> 5;
        const int freq = PlayerIT::getlinfreq((r.state(0).per + amount) * 256);
        EXPECT_EQ(r.mixer(0).step, (int)(((int64_t)freq * (0x7FFFFFFF / 48000)) >> 15)) << flags;
    }
}

TEST(PlayerITEffects, ScreamTrackerVolumeSlides)
{
    struct
    {
        zp_uint32 flags;
        int effect, operand;
        int volumeAfterRow;
    } table[] = {
        {0, Effects::S3MVolumeSlide, 0xFF, 100 + 60},       // F F: up by 60 and nothing else
        {0, Effects::S3MVolumeSlide, 0x0F, 0},              // down by 60 a tick
        {0, Effects::S3MVolumeSlide, 0x2F, 108},            // fine up, row only
        {0, Effects::S3MVolumeSlide, 0xF2, 92},             // fine down
        {0, Effects::TonePortamentoVolumeSlide, 0x20, 100}, // remembered only: slides on ticks 1..5
        {HeaderFlags::ST3VolumeSlides, Effects::VibratoVolumeSlide, 0x2F, 108},     // the ScreamTracker rules with the flag
    };
    for (const auto& row : table) {
        ITModule mod(1, 8);
        mod.m.header.flags = row.flags;
        mod.set({{0, 0, C5, 1, Effects::SetVolume, 100, row.effect, row.operand}});
        ITRunner r(mod.m);
        r.tick();
        if (row.effect == Effects::TonePortamentoVolumeSlide) {
            EXPECT_EQ(r.state(0).vol, 100);
            r.ticks(5);
            EXPECT_EQ(r.state(0).vol, 100 + 5 * 8);
            continue;
        }
        r.ticks(5);
        EXPECT_EQ(r.state(0).vol, row.volumeAfterRow) << std::hex << row.effect << " " << row.operand;
    }
}

TEST(PlayerITEffects, GlobalVolumeSlideInStepsOfTwo)
{
    for (zp_uint32 flags : {0u, HeaderFlags::GlobalVolumeSlidesBy2}) {
        const int unit = flags ? 2 : 4;
        ITModule mod(1, 8);
        mod.m.header.flags = flags;
        mod.set({{0, 0, 0, 0, Effects::SetGlobalVolume, 100, Effects::S3MGlobalVolumeSlide, 0x2F},
                 {1, 0, 0, 0, 0, 0, Effects::S3MGlobalVolumeSlide, 0x30}});
        ITRunner r(mod.m);
        r.rows(1);
        EXPECT_EQ(PlayerITTestAccess::mainVolume(r.player), 100 + 2 * unit);
        r.rows(1);
        EXPECT_EQ(PlayerITTestAccess::mainVolume(r.player), 100 + 2 * unit + 5 * 3 * unit);
    }
}

// Without FastTracker 2 rules the tremolo works around the current volume
// and keeps nothing.
TEST(PlayerITEffects, TremoloAroundTheVolume)
{
    ITModule mod(1, 8);
    mod.set({{0, 0, C5, 1, Effects::SetVolume, 128, Effects::Tremolo, 0x8F}, {1, 0, 0, 0, 0, 0, 0, 0}});
    ITRunner r(mod.m);
    r.tick();
    const int base = r.mixer(0).volume;
    bool moved = false;
    for (int t = 1; t < 6; t++) {
        r.tick();
        moved |= r.mixer(0).volume != base;
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(r.state(0).vol, 128);
    EXPECT_FALSE(r.state(0).useTremVol);
    r.tick();
    EXPECT_EQ(r.mixer(0).volume, base);
}

// Tone portamento memories shared between the columns; a song with the flag
// and a one-slot pattern keeps the memory of its own slot instead of stopping.
TEST(PlayerITEffects, SharedTonePortamentoMemory)
{
    ITModule mod(1, 8, 2, 2, 2);
    mod.allocPattern(1, 8, 1, 1);
    mod.m.header.flags = HeaderFlags::SharedSlotMemory;
    mod.set({{0, 0, C5, 1, 0, 0, 0, 0}, {1, 0, C5 + 12, 1, Effects::TonePortamento, 0x10, 0, 0}});
    mod.set({{0, 0, C5, 1, 0, 0, 0, 0}, {1, 0, C5 + 12, 1, Effects::TonePortamento, 0x10, 0, 0}}, 1);
    ITRunner r(mod.m);
    r.rows(1);
    const int before = r.state(0).per;
    r.rows(1);
    EXPECT_EQ(r.chn(0).old[1][2], 0x10) << "slot 0's operand in slot 1's memory";
    EXPECT_EQ(r.state(0).per, before - 5 * 0x10 * 4);
    r.rows(6 + 2);
    EXPECT_EQ(PlayerITTestAccess::order(r.player), 1);
    EXPECT_EQ(r.chn(0).old[0][2], 0x10);
    EXPECT_LT(r.state(0).per, before);
}

} // namespace
