// Songs with records no well-behaved reader produces: the player must play
// them without reading or writing outside its tables (run under ASan), and
// must not drive the mixer beyond its ranges.
#include <gtest/gtest.h>

#include "support/PlayerTestSupport.h"

using namespace zt_test;

namespace {

// Mixes `seconds` of the song through the real mixer and returns the largest
// mixer-channel volume seen after any buffer.
int playThroughMixer(PlayerSTD& player, int seconds, int mixFrequency = 48000)
{
    // The size set here, the frames asked of each mix() call and the buffer's length belong
    // together; change them as one.
    player.setBufferSize(1024);
    // Two values for each of the 1024 frames.
    std::vector<zp_sint32> buffer(2 * 1024);
    int maxVolume = 0;
    // Whole buffers only, rounded down: 4 seconds at 48000 Hz are 187 buffers, 1 second is 46.
    const int buffers = seconds * mixFrequency / 1024;
    for (int i = 0; i < buffers; i++) {
        player.mix(buffer.data(), 1024);
        // Goes over every channel the player has allocated rather than the song's own channel
        // count, so a volume set on an extra channel counts too.
        for (unsigned c = 0; c < player.getNumAllocatedChannels(); c++)
            maxVolume = std::max(maxVolume, PlayerSTDTestAccess::mixerChannel(player, (int)c).volume);
    }
    return maxVolume;
}

// Plays the module with a fresh player, so nothing carries over from an earlier run. With the
// defaults it starts at the top of the song; a pattern of 0 or more plays that pattern instead.
int startAndPlay(XModule& m, int seconds, PlayModeSettings::PlayModes mode = PlayModeSettings::PlayModeAuto,
                 zp_uint32 startOrder = 0, zp_uint32 startRow = 0, zp_sint32 pattern = -1)
{
    // Lives only within this call, so it is gone before the caller's module is.
    PlayerSTD player(48000);
    player.setPlayMode(mode);
    player.setBufferSize(1024);
    // Repeat is off, so a short song may halt before the time is up; mixing goes on regardless and
    // covers the halted player as well.
    player.startPlaying(&m, false, startOrder, startRow, -1, nullptr, false, pattern);
    return playThroughMixer(player, seconds);
}

TEST(PlayerSTDHostile, EnvelopeIndicesAndValuesFromTheFile)
{
    TestModule mod;
    // The three points go backwards in time (0, 3, 1) and have values far above the 256 used for
    // full level elsewhere. Type 0xFF switches on every feature bit, while sustain point 200 and
    // loop 250 to 255 lie far beyond the three points.
    TEnvelope& e = mod.addVolumeEnvelope({{0, 60000}, {3, 65535}, {1, 40000}}, 0xFF, 200, 250, 255);
    // Set before e is handed to the other three lists, so that they receive the same bad sustain
    // end.
    e.sustainEnd = 255;
    // Panning, frequency and pitch envelopes with the same faults.
    XModule::addEnvelope(mod.m.penvs, e, mod.m.numPEnvsAllocated, mod.m.numPEnvs);
    XModule::addEnvelope(mod.m.fenvs, e, mod.m.numFEnvsAllocated, mod.m.numFEnvs);
    XModule::addEnvelope(mod.m.vibenvs, e, mod.m.numVibEnvsAllocated, mod.m.numVibEnvs);
    // Without these numbers the sample would not refer to the three added envelopes, and their
    // faults would go unplayed.
    mod.m.smp[0].penvnum = mod.m.smp[0].fenvnum = mod.m.smp[0].vibenvnum = 1;
    mod.m.smp[0].volfade = 100;
    // Row 4 sets the envelope position to 255, row 8 releases the key and row 12 starts a new note
    // at position 2. A row lasts 0.12 s at speed 6 and 125 BPM, so 4 seconds get past all of them.
    mod.set({{0, 0, 49, 1, 0, 0, 0, 0}, {4, 0, 0, 0, 0, 0, 0x15, 255}, {8, 0, 121, 0, 0, 0, 0, 0},
             {12, 0, 50, 1, 0, 0, 0x15, 2}});
    EXPECT_LE(startAndPlay(mod.m, 4), 512);
}

TEST(PlayerSTDHostile, EnvelopeLoopAtTheLastPointAndEmptyEnvelopes)
{
    TestModule mod;
    mod.addVolumeEnvelope({{0, 100}, {5, 200}}, 1 | 4, 0, 1, 1); // loop starts at the last point
    TEnvelope empty;
    // The struct has no initialiser, so it is cleared first to make the point count zero; only
    // then is the type switched on.
    std::memset(&empty, 0, sizeof(empty));
    empty.type = 0xFF; // switched on without points
    XModule::addEnvelope(mod.m.penvs, empty, mod.m.numPEnvsAllocated, mod.m.numPEnvs);
    mod.m.smp[0].penvnum = 1;
    mod.m.smp[0].fenvnum = 7; // beyond the list
    // The envelope position effect on row 2 arrives while the panning envelope has no points to
    // move to.
    mod.set({{0, 0, 49, 1, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0x15, 5}});
    EXPECT_LE(startAndPlay(mod.m, 2), 512);
}

TEST(PlayerSTDHostile, TableIndicesFromTheSong)
{
    TestModule mod(4, 2, 16, 4);
    mod.m.header.ord[1] = 200; // a pattern that does not exist
    mod.m.header.ord[2] = 1;
    // The restart position lies beyond the four orders, so a wrap at the song's end meets it.
    mod.m.header.restart = 300;
    mod.m.header.insnum = 3;
    // Index 1 is the instrument that cells call 2, since cells count instruments from 1.
    TXMInstrument& bad = mod.m.instr[1];
    bad.samp = 3;
    bad.flags = 1;
    // Sample numbers cycle through -5, 5000 and 0, below the range, above it and valid. Every
    // mapped note is 250, above the highest note, 120.
    for (int i = 0; i < 120; i++) {
        bad.snum[i] = (zp_sword)(i % 3 == 0 ? -5 : (i % 3 == 1 ? 5000 : 0));
        bad.notemap[i] = 250;
    }
    mod.m.smp[0].vibtype = 200;
    mod.m.smp[0].vibdepth = 255;
    mod.m.smp[0].vibrate = 255;
    mod.m.smp[0].loopstart = 5000; // loop beyond the data
    mod.m.smp[0].looplen = 100000;
    // One fault or extreme operand per row, spread over the four channels. Row 9 jumps to order
    // 255, far beyond the list.
    mod.set({{0, 0, 49, 2, 0, 0, 0, 0},
             {1, 1, 50, 3, 0, 0, 0, 0},  // instrument without samples
             {2, 2, 51, 9, 0, 0, 0, 0},  // instrument beyond the count
             {3, 3, 130, 1, 0, 0, 0, 0}, // note beyond the range
             {4, 0, 49, 1, 0, 0, 0x09, 0xFF},
             {5, 1, 49, 1, 0x1F, 0xFF, 0x22, 0xFF},
             {6, 2, 49, 1, 0x23, 0x22, 0x4F, 1},
             {7, 3, 1, 1, 0x20, 0xFF, 0x56, 0xFF},
             {8, 0, 120, 1, 0x55, 0xFF, 0x54, 0xFF},
             {9, 1, 49, 1, 0x0B, 255, 0, 0}});
    // Row 0 jumps to order 1, which names the missing pattern, and takes row 250 of a 16-row
    // pattern from the next slot's operand. Row 3 has a loop start and a loop end of 15 passes in
    // the same cell.
    mod.set({{0, 0, 0, 0, 0x2B, 1, 0, 250}, {3, 0, 0, 0, 0x36, 0, 0x36, 15}}, 1);
    for (auto mode : {PlayModeSettings::PlayModeAuto, PlayModeSettings::PlayModeProTracker2,
                      PlayModeSettings::PlayModeScreamTracker3})
        EXPECT_LE(startAndPlay(mod.m, 2, mode), 512);
}

// Nothing is compared here: the test passes when each start is survived and the call returns.
TEST(PlayerSTDHostile, StartOutsideTheSong)
{
    TestModule mod(4, 1, 16, 2);
    mod.set({{0, 0, 49, 1, 0, 0, 0, 0}});
    startAndPlay(mod.m, 1, PlayModeSettings::PlayModeAuto, 300, 1000);
    // A valid order with a row far beyond the pattern's 16, so the row is tested apart from the
    // order.
    startAndPlay(mod.m, 1, PlayModeSettings::PlayModeAuto, 1, 1000);
    startAndPlay(mod.m, 1, PlayModeSettings::PlayModeAuto, 0, 0, 300);
    startAndPlay(mod.m, 1, PlayModeSettings::PlayModeAuto, 0, 0, 7); // a pattern without data
    mod.m.header.ordnum = 300; // more orders than the list holds
    mod.m.header.restart = 299;
    // Starting four rows before the end of a 16-row pattern makes the player step past order 255
    // within the 3 seconds.
    startAndPlay(mod.m, 3, PlayModeSettings::PlayModeAuto, 255, 12);
}

TEST(PlayerSTDHostile, PatternShapesOtherThanTheHeaders)
{
    TestModule mod(4, 3, 16, 3);
    mod.allocPattern(1, 16, 2, 6); // more effect slots than a channel keeps
    mod.allocPattern(2, 256, 32, 1); // more channels than the song
    mod.set({{0, 1, 49, 1, 0x0C, 40, 0x0A, 0x10}}, 1);
    // A cell is a note byte, an instrument byte and then pairs of effect and operand, so slot s
    // sits at bytes 2 + 2s and 3 + 2s. Filling six slots fits only because pattern 1 was allocated
    // with six.
    zp_ubyte* c = mod.cell(1, 1, 1);
    for (int s = 0; s < 6; s++) {
        c[2 + 2 * s] = 0x03;
        c[3 + 2 * s] = 0x20;
    }
    mod.m.header.flags |= HeaderFlags::SharedSlotMemory; // shared memories with a one-slot pattern
    mod.cell(2, 3, 31)[0] = 49;
    mod.cell(2, 3, 31)[1] = 1;
    mod.cell(2, 4, 2)[2] = 0x03;
    EXPECT_LE(startAndPlay(mod.m, 3), 512);
}

// Random cells, instruments and samples: every effect number with every kind
// of operand in every play mode.
TEST(PlayerSTDHostile, RandomSongsPlayInEveryMode)
{
    // A fixed seed gives the same songs on each run of a build, so a failure can be repeated.
    // Every draw feeds the next, so adding or removing one changes all that follows.
    uint32_t seed = 12345;
    auto rnd = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        // Drops the low bits, which repeat with short periods in this kind of generator, and
        // yields 0 to n - 1.
        return (int)((seed >> 8) % (uint32_t)n);
    };
    for (int round = 0; round < 6; round++) {
        TestModule mod(6, 3, 32, 6);
        mod.m.header.flags = (zp_uint32)rnd(0x20000);
        mod.m.header.freqtab = (zp_uword)rnd(2);
        // Draws 0 to 7 for a song of six orders, so 6 and 7 point beyond it.
        mod.m.header.restart = (zp_uword)rnd(8);
        mod.m.header.insnum = 3;
        for (int i = 0; i < 3; i++) {
            mod.addSample(i, 100 + rnd(3000), rnd(4));
            TXMSample& s = mod.m.smp[i];
            s.relnote = (zp_sbyte)(rnd(60) - 30);
            s.finetune = (zp_sbyte)(rnd(256) - 128);
            s.vibtype = (zp_ubyte)rnd(6);
            s.vibdepth = (zp_ubyte)rnd(16);
            s.vibrate = (zp_ubyte)rnd(64);
            s.vibsweep = (zp_ubyte)rnd(40);
            s.volfade = (zp_uword)rnd(3000);
            s.freqadjust = (zp_sword)(rnd(2000) - 1000);
            s.flags = (zp_ubyte)rnd(8);
            TXMInstrument& ins = mod.m.instr[i];
            ins.samp = (zp_uword)(1 + rnd(3));
            ins.flags = (zp_uword)rnd(2);
            for (int n = 0; n < 120; n++) {
                // Draws -1 to 2: the three samples that exist, and one value below them.
                ins.snum[n] = (zp_sword)(rnd(4) - 1);
                ins.notemap[n] = (zp_ubyte)(rnd(3) ? 255 : rnd(256));
            }
        }
        // Each time is its index times a fresh draw, so times can run backwards: 2 x 19 = 38 may
        // be followed by 3 x 1 = 3.
        std::vector<std::pair<int, int>> points;
        for (int p = 0; p < 6; p++)
            points.push_back({p * rnd(20), rnd(300)});
        // The first factor is 0 half of the time, so many rounds have an envelope speed of 0.
        mod.addVolumeEnvelope(points, rnd(256), rnd(8), rnd(8), rnd(8)).speed = (zp_ubyte)(rnd(2) * rnd(200));
        for (int o = 0; o < 6; o++)
            mod.m.header.ord[o] = (zp_ubyte)rnd(3);
        for (int p = 0; p < 3; p++)
            for (int r = 0; r < 32; r++)
                for (int ch = 0; ch < 6; ch++) {
                    zp_ubyte* c = mod.cell(p, r, ch);
                    // Leaves about two cells in three empty, so notes and effects have rows in
                    // which to carry on.
                    if (rnd(3))
                        continue;
                    // A quarter of the filled cells have no note. The rest go up to 124, which
                    // takes in the key-off at 121 and values above it.
                    c[0] = (zp_ubyte)(rnd(4) ? rnd(125) : 0);
                    // Goes from 0, no instrument, to 4, one more than the song has.
                    c[1] = (zp_ubyte)rnd(5);
                    for (int s = 0; s < 2; s++) {
                        // One slot in ten gets 0x70, above the range the other draws cover.
                        const int e = rnd(10) ? rnd(0x5E) : 0x70;
                        // Keep the song moving: no stops, few speed changes.
                        c[2 + 2 * s] = (zp_ubyte)((e == 0x0F || e == 0x3E) ? 0 : e);
                        c[3 + 2 * s] = (zp_ubyte)rnd(256);
                    }
                }
        for (auto mode : {PlayModeSettings::PlayModeAuto, PlayModeSettings::PlayModeProTracker2,
                          PlayModeSettings::PlayModeProTracker3, PlayModeSettings::PlayModeScreamTracker3,
                          PlayModeSettings::PlayModeFastTracker2}) {
            // Even rounds play as XM and odd ones as MTM; the cells stay the same through all five
            // modes of a round.
            mod.m.type = round % 2 ? XModule::ModuleTypeMTM : XModule::ModuleTypeXM;
            EXPECT_LE(startAndPlay(mod.m, 1, mode), 512) << "round " << round << " mode " << mode;
        }
    }
}

} // namespace
