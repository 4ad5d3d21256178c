// Songs with records no well-behaved reader produces, through the
// Impulse-style player: nothing is read or written outside its tables (run
// under the sanitizers) and the mixer is never driven beyond its ranges.
#include <gtest/gtest.h>

#include "module/Effects.h"
#include "support/PlayerITTestSupport.h"

using namespace zt_test;

namespace {

// The extremes seen over one run of play(). The fields start at 0, so minStep can move only
// downwards and a final 0 means that no sampled mixer step was negative.
struct Limits
{
    int maxVolume = 0;
    int minStep = 0;
    int maxUsed = 0;
};

// Plays the song on a fresh player, so no voice or channel state carries over from one mode to the
// next, while changes a test makes to the module stay for the runs after it. The extremes are
// sampled after each mixed buffer, across the channels the mixer handled in it.
Limits play(XModule& m, int seconds, int mode, zp_uint32 startOrder = 0, zp_uint32 startRow = 0,
            zp_sint32 pattern = -1, bool repeat = true)
{
    PlayerIT player(22050);
    player.setPlayMode((PlayModeSettings::PlayModes)mode);
    player.setAllowFilters(true);
    player.setBufferSize(1024);
    player.startPlaying(&m, repeat, startOrder, startRow, -1, nullptr, false, pattern);
    // Two values per frame, left and right, for the 1024 frames asked of each mix call.
    std::vector<zp_sint32> buffer(2 * 1024);
    Limits l;
    // The integer division rounds down to whole buffers: 2 seconds give 44100 / 1024 = 43 calls, 1
    // second gives 21.
    for (int i = 0; i < seconds * 22050 / 1024; i++) {
        player.mix(buffer.data(), 1024);
        for (unsigned c = 0; c < player.getNumMixedChannels(); c++) {
            const auto& mc = PlayerITTestAccess::mixer(player, (int)c);
            l.maxVolume = std::max(l.maxVolume, mc.volume);
            l.minStep = std::min(l.minStep, mc.step);
        }
        l.maxUsed = std::max(l.maxUsed, PlayerITTestAccess::usedVoices(player));
    }
    return l;
}

// The ceilings are 512 for the volume of a mixer channel and 256 for the voices in use. The label
// tells which of a test's runs failed.
void expectInRange(const Limits& l, const char* what)
{
    EXPECT_GE(l.maxVolume, 0) << what;
    EXPECT_LE(l.maxVolume, 512) << what;
    EXPECT_GE(l.minStep, 0) << what;
    EXPECT_LE(l.maxUsed, 256) << what;
}

TEST(PlayerITHostile, EnvelopesFromTheFile)
{
    ITModule mod(2, 16);
    // The third point steps back from 3 to 1, the values exceed the 256 used as full level
    // elsewhere, and the four point indices from 200 to 255 lie far beyond the three points.
    TEnvelope e = ITModule::envelope({{0, 60000}, {3, 65535}, {1, 40000}}, 0xFF, 200, 250, 240, 255, 0);
    TEnvelope empty = ITModule::envelope({}, 0xFF);
    TEnvelope fast = ITModule::envelope({{0, 0}, {2, 256}}, 0x1F, 0, 1, 0, 1, 255);
    for (int list = 0; list < 5; list++)
        mod.addEnvelope(list, e);
    const int second = mod.addInstrument(3, 3, 2);
    // The second instrument gets the empty envelope in lists 1 and 3 and the fast one in lists 0,
    // 2 and 4, so envelopes without points run next to envelopes with a speed of their own.
    for (int list = 0; list < 5; list++)
        mod.addEnvelope(list, list % 2 ? empty : fast, second);
    mod.m.instr[0].venvnum = 9; // beyond the list
    mod.m.instr[0].volfade = 300;
    mod.m.header.flags = HeaderFlags::EnvelopesPerBeat | HeaderFlags::HalvedModulationFromFirstTick;
    // A cell reads row, channel, note, instrument, then two pairs of effect and operand. The
    // envelope positions 255 on row 4 and 2 on row 12 meet envelopes of three points.
    mod.set({{0, 0, 61, 1, 0, 0, 0, 0},
             {0, 1, 61, second, 0, 0, 0, 0},
             {4, 0, 0, 0, Effects::SetEnvelopePosition, 255, Effects::PerTickSlides, 0x78},
             {8, 0, Notes::KeyOff, 0, Effects::PerTickSlides, 0x7C, 0, 0},
             {9, 1, 61, second, Effects::PerTickSlides, 0x7A, Effects::SetEnvelopePosition, 1},
             {12, 0, 62, 1, Effects::SetEnvelopePosition, 2, 0, 0}});
    for (int mode = 0; mode <= 5; mode++)
        expectInRange(play(mod.m, 2, mode), "envelopes");
}

TEST(PlayerITHostile, TableIndicesFromTheSong)
{
    ITModule mod(4, 16, 4, 2, 2);
    // Order 0 keeps its pattern, order 1 names one far beyond the two allocated, and order 2 leads
    // to pattern 1, where the second set of cells waits.
    mod.m.header.ord[1] = 200; // a pattern that does not exist
    mod.m.header.ord[2] = 1;
    mod.m.header.restart = 300;
    mod.m.header.relnoteshift = -128;
    mod.m.header.uppernotebound = 250;
    const int bad = mod.addInstrument(1, 2, 1);
    TXMInstrument& ins = mod.m.instr[bad - 1];
    ins.samp = 3;
    ins.vol = 60000;
    ins.ifc = 0xFF;
    ins.ifr = 0xFF;
    // The sample numbers cycle through -5, 5000 and 0, so one note in three has a usable sample,
    // and the note map holds 200 to 249, above the 120 notes. Note index 0 gets -5 and 200, index
    // 1 gets 5000 and 201, index 2 gets 0 and 202.
    for (int i = 0; i < 120; i++) {
        ins.snum[i] = (zp_sword)(i % 3 == 0 ? -5 : (i % 3 == 1 ? 5000 : 0));
        ins.notemap[i] = (zp_ubyte)(200 + i % 50);
    }
    ins.flags |= PlayerIT::InsNoteMap;
    TXMSample& s = mod.m.smp[0];
    s.vibtype = 200;
    s.vibdepth = 255;
    s.vibrate = 255;
    s.vibsweep = 255;
    s.flags = 0xFF;
    // The lowest relative note and finetune add to the header's shift of -128, which pulls the
    // pitch far below the note range; a negative step would show up in minStep.
    s.relnote = -128;
    s.finetune = -128;
    s.loopstart = 5000; // a loop beyond the data
    s.looplen = 100000;
    s.freqadjust = -32768;
    mod.set({{0, 0, 1, bad, 0, 0, 0, 0},
             {1, 1, 120, bad, 0, 0, 0, 0},
             {2, 2, 61, 9, 0, 0, 0, 0},   // an instrument beyond the count
             {3, 3, 130, 1, 0, 0, 0, 0},  // a note beyond the range
             {4, 0, 61, 1, 0, 0, Effects::SampleOffsetHigh, 0xFF},
             {5, 1, 61, 1, Effects::PerTickSlides, 0xFF, Effects::SampleOffsetWord4, 0xFF},
             {6, 2, 61, 1, Effects::SampleControl, 0x22, Effects::PlaybackControl, 1},
             {7, 3, 1, 1, Effects::Arpeggio, 0xFF, Effects::OktalyzerArpeggio1, 0xFF},
             {8, 0, 120, 1, Effects::TransposeUp, 0xFF, Effects::TransposeDown, 0xFF},
             {9, 1, 61, 1, Effects::PositionJump, 255, 0, 0},
             {10, 2, 61, 1, Effects::SetTempo, 1, Effects::SetTempoReference, 255},
             {11, 3, 61, 1, Effects::S3MPortamentoUp, 0xFF, Effects::PortamentoUp, 0xFF}});
    // The jump on row 0 uses both effect slots: order 1 in the first operand and row 250, past the
    // 16 rows, in the second.
    mod.set({{0, 0, 0, 0, Effects::PositionJumpWithRow, 1, 0, 250},
             {3, 0, 0, 0, Effects::PatternLoop, 0, Effects::PatternLoop, 15},
             {5, 1, Notes::Cut, 0, Effects::PatternDelay, 15, Effects::NoteDelay, 200}},
            1);
    for (int mode = 0; mode <= 5; mode++)
        expectInRange(play(mod.m, 2, mode), "indices");
    // The same cells again with the other frequency table, so the extreme tunings also pass
    // through the period calculation.
    mod.m.header.freqtab = 0;
    expectInRange(play(mod.m, 2, 0), "indices, Amiga periods");
}

TEST(PlayerITHostile, StartOutsideTheSongAndOddPatterns)
{
    ITModule mod(4, 16, 3, 2, 3);
    mod.allocPattern(1, 16, 2, 6);   // more effect slots than a channel keeps
    mod.allocPattern(2, 256, 255, 1); // more channels than the song
    mod.m.header.flags = HeaderFlags::SharedSlotMemory | HeaderFlags::TempoSlides;
    // The cell starts with note and instrument, followed by the effect pairs: slot s has its
    // effect at byte 2 + 2 * s and its operand right after it. Six slots fill bytes 2 to 13.
    zp_ubyte* c = mod.cell(1, 1, 1);
    for (int s = 0; s < 6; s++) {
        c[2 + 2 * s] = Effects::TonePortamento;
        c[3 + 2 * s] = 0x20;
    }
    // Channel 254 is the last of the pattern's 255, while the song has four, so this note lies
    // outside the song's channels.
    mod.cell(2, 3, 254)[0] = 61;
    mod.cell(2, 3, 254)[1] = 1;
    mod.cell(2, 4, 2)[2] = Effects::TonePortamento;
    mod.cell(2, 5, 3)[2] = Effects::SetTempo;
    mod.cell(2, 5, 3)[3] = 0x0F;
    expectInRange(play(mod.m, 3, 0), "shapes");
    expectInRange(play(mod.m, 1, 0, 300, 1000), "start beyond the orders");
    expectInRange(play(mod.m, 1, 0, 1, 1000), "start beyond the rows");
    expectInRange(play(mod.m, 1, 0, 0, 0, 300), "pattern beyond the table");
    // Pattern 7 differs from 300 above: it fits the table, but just patterns 0 to 2 were
    // allocated.
    expectInRange(play(mod.m, 1, 0, 0, 0, 7), "pattern without data");
    // Changed last, because the value stays in the module and would alter the runs above.
    mod.m.header.channum = 60000; // more channels than the panning table
    expectInRange(play(mod.m, 1, 0), "huge channel count");
}

// Random cells, instruments, envelopes and header bits: every effect with
// every kind of operand in every play mode, through the voice pool.
TEST(PlayerITHostile, RandomSongsPlayInEveryMode)
{
    // A fixed seed lets a failing song be reproduced with the same build. An extra draw anywhere
    // shifts the values of the draws after it.
    uint32_t seed = 4242;
    // A linear congruential generator on wrapping unsigned arithmetic. It drops the low 8 bits,
    // which repeat with short periods, and returns 0 to n - 1, so n must be above 0.
    auto rnd = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return (int)((seed >> 8) % (uint32_t)n);
    };
    for (int round = 0; round < 6; round++) {
        ITModule mod(6, 32, 6, 2, 3);
        mod.m.header.flags = (zp_uint32)rnd(0x20000);
        mod.m.header.freqtab = (zp_uword)rnd(2);
        // 0 to 7 against six orders, so 6 and 7 restart beyond the song.
        mod.m.header.restart = (zp_uword)rnd(8);
        mod.m.header.relnoteshift = (zp_sbyte)(rnd(40) - 20);
        for (int i = 0; i < 3; i++) {
            const int n = mod.addInstrument(rnd(4), rnd(4), rnd(4), 50 + rnd(3000), rnd(3));
            TXMInstrument& ins = mod.m.instr[n - 1];
            // Replaces the whole flag word with ten random bits. They include the new-note action
            // from bit 4, the duplicate check from bit 6 and the duplicate action from bit 8.
            ins.flags = (zp_uword)rnd(0x400);
            ins.volfade = (zp_uword)rnd(0x2000);
            ins.ifc = (zp_ubyte)rnd(256);
            ins.ifr = (zp_ubyte)rnd(256);
            TXMSample& s = mod.m.smp[n - 1];
            s.relnote = (zp_sbyte)(rnd(60) - 30);
            s.finetune = (zp_sbyte)(rnd(256) - 128);
            s.vibtype = (zp_ubyte)rnd(6);
            s.vibdepth = (zp_ubyte)rnd(64);
            s.vibrate = (zp_ubyte)rnd(64);
            s.vibsweep = (zp_ubyte)rnd(256);
            s.flags = (zp_ubyte)rnd(32);
            s.res = (zp_ubyte)rnd(256);
            for (int list = 0; list < 5; list++) {
                std::vector<std::pair<int, int>> points;
                int x = 0;
                const int count = 1 + rnd(6);
                // A step of 0 is possible, so neighbouring points can share one position.
                for (int p = 0; p < count; p++) {
                    points.push_back({x, rnd(257)});
                    x += rnd(8);
                }
                // Here the four indices stay inside the point list. Two envelopes in three have
                // speed 0, the others a random one.
                mod.addEnvelope(list, ITModule::envelope(points, rnd(256), rnd(count), rnd(count), rnd(count),
                                                         rnd(count), rnd(3) ? 0 : rnd(256)),
                                n);
            }
        }
        for (int p = 0; p < 3; p++)
            for (int row = 0; row < 32; row++)
                for (int ch = 0; ch < 6; ch++) {
                    zp_ubyte* cell = mod.cell(p, row, ch);
                    // Of ten kinds, four give a note from 1 to 120, one gives a special note from
                    // 121 to 123, and five leave the note empty.
                    const int kind = rnd(10);
                    cell[0] = (zp_ubyte)(kind < 4 ? 1 + rnd(120) : (kind == 4 ? 121 + rnd(3) : 0));
                    // The module starts with one instrument and three were added, so 5 is beyond
                    // the last.
                    cell[1] = (zp_ubyte)(rnd(3) ? 0 : rnd(6));
                    cell[2] = (zp_ubyte)(rnd(4) ? 0 : rnd(0x5E));
                    cell[3] = (zp_ubyte)rnd(256);
                    cell[4] = (zp_ubyte)(rnd(2) ? 0 : rnd(0x5E));
                    cell[5] = (zp_ubyte)rnd(256);
                    // Operand 0 would stop the song and leave the rest of the run without new
                    // rows, so it becomes 6.
                    if (cell[2] == Effects::SetSpeedOrBPM && cell[3] == 0)
                        cell[3] = 6;
                    if (cell[4] == Effects::SetSpeedOrBPM && cell[5] == 0)
                        cell[5] = 6;
                }
        for (int mode = 0; mode <= 5; mode++)
            expectInRange(play(mod.m, 2, mode), "random");
    }
}

} // namespace
