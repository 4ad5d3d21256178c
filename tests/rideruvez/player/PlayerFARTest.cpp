// The Farandole player: its tables, the tempo model, the tick engine and the
// Farandole commands, and songs whose values the rules leave unguarded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "player/PlayerFAR.h"
#include "module/XModule.h"
#include "support/Corpus.h"

// Tests PlayerFAR by building small songs in memory, advancing the player a controlled number of
// ticks and comparing its internal state with expected values. FARModule supplies the song, Runner
// starts a player on it, and this accessor class exposes the state and the tick itself. Cells and
// header fields are filled in before the player starts, while tempo overrides go in after the
// start and before the first row is read. Most tests call the tick directly, which makes timing
// exact; others go through timerHandler or mix to cover the packet clock and the mixer. The last
// one plays song files from the test data.
class PlayerFARTestAccess
{
public:
    static void tick(PlayerFAR& p) { p.tick(); }
    static int ticksPerRow(const PlayerFAR& p) { return p.ticksPerRow; }
    static int tickCounter(const PlayerFAR& p) { return p.tickCounter; }
    static zp_uint32 adder(const PlayerFAR& p) { return p.adder; }
    static zp_uint32 bpmCounter(const PlayerFAR& p) { return p.bpmCounter; }
    static int fineTempo(const PlayerFAR& p) { return p.fineTempo; }
    static void setFineTempo(PlayerFAR& p, int v) { p.fineTempo = v; }
    static int tempoIndex(const PlayerFAR& p) { return p.tempoIndex; }
    static void setTempoIndex(PlayerFAR& p, int v) { p.tempoIndex = v; }
    static bool oldTempoMode(const PlayerFAR& p) { return p.oldTempoMode; }
    static int row(const PlayerFAR& p) { return p.rowcnt; }
    static int order(const PlayerFAR& p) { return p.poscnt; }
    static int channelVolume(const PlayerFAR& p, int c) { return p.channelVolume[c]; }
    static int vibOn(const PlayerFAR& p, int c) { return p.vibOn[c]; }
    static int baseFreq(const PlayerFAR& p, int c) { return p.baseFreq[c]; }
    static int portaSpeed(const PlayerFAR& p, int c) { return p.portaSpeed[c]; }
    static int portaTarget(const PlayerFAR& p, int c) { return p.portaTarget[c]; }
    static int retrigCount(const PlayerFAR& p, int c) { return p.retrigCount[c]; }
    static int mainVolume(const PlayerFAR& p) { return p.mainVolume; }
    static const ChannelMixer::TMixerChannel& mixer(PlayerFAR& p, int c) { return p.channels[c]; }
    static const ChannelMixer::TMixerChannel& rampMixer(PlayerFAR& p, int c) { return p.rampChannels[c]; }
};

namespace {

using A = PlayerFARTestAccess;

// A Farandole song: 16 channels, 6-byte cells (note, instrument, -, volume
// byte, -, command byte), instruments whose first note names their sample.
class FARModule
{
public:
    XModule m;

    // The defaults give one 16-row pattern that every order points to, and one unlooped sample of
    // 1000 values as instrument 1.
    explicit FARModule(int type = XModule::ModuleTypeFAR, int channels = 16, int rows = 16, int orders = 1)
    {
        m.createEmptySong(true, true, channels);
        m.type = type;
        m.header.tempo = 4;
        m.header.ordnum = (zp_uword)orders;
        m.header.patnum = 1;
        for (int o = 0; o < orders; o++)
            m.header.ord[o] = 0;
        TXMPattern& pat = m.phead[0];
        pat.rows = (zp_uword)rows;
        pat.channum = (zp_ubyte)channels;
        // Two effect slots give a cell of 2 + 2 x 2 = 6 bytes, the size that set() relies on for
        // its addressing.
        pat.effnum = 2;
        pat.patdata = new zp_ubyte[pat.getDataSize()];
        std::memset(pat.patdata, 0, pat.getDataSize());
        // addInstrument takes its next free index from this count, so it has to be 0 before the
        // first call.
        m.header.insnum = 0;
        addInstrument(1000, 1, 0);
    }

    // Appends a sample and an instrument that uses it, and returns the number a cell needs, which
    // is one more than the array index. Lengths and loop points count sample values, not bytes.
    // Since the index comes from insnum, instruments must be added before a test overwrites that
    // field.
    int addInstrument(int length, int type, int loopStart)
    {
        const int n = m.header.insnum;
        TXMSample& s = m.smp[n];
        const bool wide = type & 0x10;
        s.samplen = (zp_uint32)length;
        s.loopstart = (zp_uint32)loopStart;
        // Either low type bit means a loop, which then runs to the sample's end: length 500 with
        // start 100 gives 400. Without a loop the length stays 0.
        s.looplen = (type & 3) ? (zp_uint32)(length - loopStart) : 0;
        s.type = (zp_ubyte)type;
        s.sample = m.allocSampleMem((unsigned)length * (wide ? 2 : 1));
        // The amplitude of 90 fits a signed 8-bit sample, so the same wave serves both sample
        // widths.
        for (int i = 0; i < length; i++)
            s.setSampleValue((unsigned)i, (int)(90 * std::sin(i * 0.3)));
        // Has to follow the writes above, as it works on the finished sample data.
        s.postProcessSamples();
        TXMInstrument& ins = m.instr[n];
        ins.samp = 1;
        for (int i = 0; i < 120; i++)
            ins.snum[i] = (zp_sword)n;
        m.header.insnum = (zp_uword)(n + 1);
        m.header.smpnum = (zp_uword)(n + 1);
        return n + 1;
    }

    // Row and channel must lie inside the pattern, as nothing is checked here. With 16 channels,
    // row 4 of channel 0 begins at byte 4 x 16 x 6 = 384. Bytes 2 and 4 keep the zero from the
    // constructor.
    void set(int row, int channel, int note, int ins, int volume, int command)
    {
        zp_ubyte* c = m.phead[0].patdata + ((size_t)row * m.phead[0].channum + channel) * 6;
        c[0] = (zp_ubyte)note;
        c[1] = (zp_ubyte)ins;
        c[3] = (zp_ubyte)volume;
        c[5] = (zp_ubyte)command;
    }
};

struct Runner
{
    PlayerFAR player{48000};

    explicit Runner(XModule& m, bool repeat = false)
    {
        // 960 frames at 48000 Hz are 20 ms, or five packets of 192 frames.
        player.setBufferSize(960);
        player.startPlaying(&m, repeat);
    }
    // Runs ticks until `n` rows have been read.
    void rows(int n)
    {
        // A row is read by the tick that finds the counter at 0, and that tick reloads the
        // counter. The inner loop therefore runs the counter down, and the extra tick does the
        // reading, so on return the n-th row has just taken effect and no later tick has altered
        // it.
        for (int i = 0; i < n; i++) {
            while (A::tickCounter(player) != 0)
                A::tick(player);
            A::tick(player);
        }
    }
};

TEST(PlayerFAR, Tables)
{
    // The first index is the depth and the second the phase of a 128-step wave: the peaks sit at
    // 32 and 96, the zero crossing at 64, and depth 0 is flat.
    EXPECT_EQ(PlayerFAR::SinTable[15][32], 14);
    EXPECT_EQ(PlayerFAR::SinTable[15][96], -14);
    EXPECT_EQ(PlayerFAR::SinTable[15][64], 0);
    EXPECT_EQ(PlayerFAR::SinTable[0][32], 0);
    EXPECT_EQ(PlayerFAR::VolTab[0], 0);
    EXPECT_EQ(PlayerFAR::VolTab[63], 504);
    // Notes count from 1 and this table from 0, so note 49, used by most tests below, plays at
    // Freqs[48].
    EXPECT_EQ(PlayerFAR::Freqs[0], 14);
    EXPECT_EQ(PlayerFAR::Freqs[48], 235);
    EXPECT_EQ(PlayerFAR::Freqs[119], 14403);
    // The other two entries checked are 128 divided by the index, rounded down: 128 / 4 = 32 and
    // 128 / 15 = 8. Index 0 can't follow that division and holds 256.
    EXPECT_EQ(PlayerFAR::mTempo[0], 256);
    EXPECT_EQ(PlayerFAR::mTempo[4], 32);
    EXPECT_EQ(PlayerFAR::mTempo[15], 8);
}

TEST(PlayerFAR, UpdateTempo)
{
    // The rate is a 32-bit fraction of a tick per packet, with 250 packets a second. 32 ticks a
    // second are 32 / 250 = 0.128, or 0x20C4A840. Slower tempos keep that rate and lengthen the
    // row instead, while 256 would need 1.024 ticks per packet and is held at the largest
    // fraction.
    struct
    {
        int tempo;
        zp_uint32 rate;
        int ticksPerRow;
    } table[] = {
        {32, 0x20C4A840, 3},
        {16, 0x20C4A840, 4},
        {8, 0x20C4A840, 6},
        {256, 0xFFFFFFFF, 3}, // faster than one tick per packet
    };
    PlayerFAR player(48000);
    for (const auto& row : table) {
        player.UpdateTempo(row.tempo);
        EXPECT_EQ(A::adder(player), row.rate) << "tempo " << row.tempo;
        EXPECT_EQ(A::ticksPerRow(player), row.ticksPerRow) << "tempo " << row.tempo;
        EXPECT_EQ(A::tickCounter(player), row.ticksPerRow);
    }
    player.UpdateTempo(128); // 128 ticks a second: 0.512 of a tick per packet
    EXPECT_NEAR(A::adder(player) / 4294967296.0, 0.512, 0.0005);
    EXPECT_EQ(A::ticksPerRow(player), 3);
    // A tempo of 0 or below is the slowest tempo, 1.
    player.UpdateTempo(1);
    // The slowest tempo must still have a nonzero rate, or a song that reaches it would stand
    // still.
    const zp_uint32 slowest = A::adder(player);
    const int slowestRow = A::ticksPerRow(player);
    EXPECT_GT(slowest, 0u);
    for (int tempo : {0, -1, -250}) {
        player.UpdateTempo(tempo);
        EXPECT_EQ(A::adder(player), slowest);
        EXPECT_EQ(A::ticksPerRow(player), slowestRow);
    }
}

// After a restart the first row is read on the fourth tick, and then every
// ticksPerRow + 1 ticks; the default rate is 32 ticks a second.
TEST(PlayerFAR, TempoModel)
{
    FARModule mod;
    mod.set(4, 0, 0, 0, 0, 0xF8); // tempo 16: four ticks between rows
    Runner r(mod.m);
    EXPECT_EQ(A::adder(r.player), 0x20C4A840u);
    std::vector<int> rowTicks;
    int lastRow = A::row(r.player);
    for (int t = 1; t <= 40; t++) {
        A::tick(r.player);
        if (A::row(r.player) != lastRow) {
            rowTicks.push_back(t);
            lastRow = A::row(r.player);
        }
    }
    // Rows 0 to 4 arrive every four ticks. Row 4, read on tick 20, raises ticksPerRow from 3 to 4,
    // so the following rows come five ticks apart, at 25 and 30.
    EXPECT_EQ(std::vector<int>(rowTicks.begin(), rowTicks.begin() + 7), (std::vector<int>{4, 8, 12, 16, 20, 25, 30}));
    EXPECT_EQ(A::ticksPerRow(r.player), 4);

    // Through the mixer: one second of packets at 48000 Hz is 32 ticks.
    FARModule plain;
    Runner s(plain.m);
    int ticks = 0;
    int before = A::tickCounter(s.player);
    for (int packet = 0; packet < 250; packet++) {
        s.player.timerHandler(0);
        // Each tick changes the counter, whether it counts down or reloads, and a packet holds at
        // most one tick, so comparing before and after counts ticks: 250 x 0.128 = 32.
        if (A::tickCounter(s.player) != before)
            ticks++;
        before = A::tickCounter(s.player);
    }
    EXPECT_EQ(ticks, 32);
}

TEST(PlayerFAR, FineTempoLimits)
{
    // The low nibble is added by E and subtracted by D, and a nibble of 0 clears the fine tempo.
    // The limits apply to the sum with the base tempo from mTempo, not to the fine tempo alone:
    // index 15 has base 8, so -7 leaves 1 and is kept, while -9 would leave -1 and gives 0.
    struct
    {
        int tempoIndex, fine, command, fineAfter;
    } table[] = {
        {4, 70, 0xE2, 100},  // 32 + 72 above 99: 100
        {4, 0, 0xE5, 5},
        {15, 0, 0xD9, 0},    // 8 - 9 not above 0: 0
        {15, 0, 0xD7, -7},
        {4, 50, 0xE0, 0},
        {4, -3, 0xD0, 0},
    };
    for (const auto& row : table) {
        FARModule mod;
        mod.set(0, 0, 0, 0, 0, row.command);
        Runner r(mod.m);
        // Set after the start and before row 0 is read, so the row's command is the first thing to
        // work on these values.
        A::setTempoIndex(r.player, row.tempoIndex);
        A::setFineTempo(r.player, row.fine);
        r.rows(1);
        EXPECT_EQ(A::fineTempo(r.player), row.fineAfter) << std::hex << row.command;
    }
}

TEST(PlayerFAR, OtherModulesGetNoTick)
{
    // One song has the wrong type and the other a channel more than the format's 16; each alone is
    // enough to keep the player from ticking.
    FARModule s3m(XModule::ModuleTypeS3M);
    FARModule wide(XModule::ModuleTypeFAR, 17);
    for (XModule* m : {&s3m.m, &wide.m}) {
        // A value different from the expected 80 shows that the recorded tempo doesn't come from
        // the song's header.
        m->header.bpm = 99;
        PlayerFAR player(48000);
        player.setBufferSize(960);
        player.startPlaying(m);
        const int counter = A::tickCounter(player);
        for (int i = 0; i < 100; i++)
            player.timerHandler(i % 5);
        EXPECT_EQ(A::tickCounter(player), counter);
        EXPECT_EQ(A::bpmCounter(player), 0u);
        EXPECT_EQ(player.getTempo(3), 80) << "the time record is still written";
    }
    // A 669 song is the counterexample: the same player accepts it and its packet clock moves, but
    // without the old tempo mode.
    FARModule composer(XModule::ModuleType669);
    Runner r(composer.m);
    for (int i = 0; i < 10; i++)
        r.player.timerHandler(0);
    EXPECT_NE(A::bpmCounter(r.player), 0u);
    EXPECT_FALSE(A::oldTempoMode(r.player));
}

TEST(PlayerFAR, PortamentoToANoteKeepsTheSampleGoing)
{
    FARModule mod;
    mod.set(0, 0, 49, 1, 0, 0);
    mod.set(1, 0, 61, 1, 0, 0x30);
    Runner r(mod.m);
    r.rows(1);
    ASSERT_TRUE(A::mixer(r.player, 0).flags & ChannelMixer::Playing);
    // Remembered so that the next row can be shown to leave the voice on the same sample data.
    const zp_sbyte* started = A::mixer(r.player, 0).sample;
    r.rows(1);
    EXPECT_FALSE(A::mixer(r.player, 0).flags & ChannelMixer::CrossFade) << "no new start";
    EXPECT_EQ(A::mixer(r.player, 0).sample, started);
    // The row that starts the slide only sets target and speed; the frequency first moves on a
    // later tick.
    EXPECT_EQ(A::baseFreq(r.player, 0), PlayerFAR::Freqs[48]);
    EXPECT_EQ(A::portaTarget(r.player, 0), PlayerFAR::Freqs[60]);
    // (target - current) x 256 / 32, x 8, per tick
    EXPECT_EQ(A::portaSpeed(r.player, 0), (PlayerFAR::Freqs[60] - PlayerFAR::Freqs[48]) * 256 / 32 * 8);
    for (int i = 0; i < 20; i++)
        A::tick(r.player);
    EXPECT_EQ(A::baseFreq(r.player, 0), PlayerFAR::Freqs[60]) << "the portamento arrived";
    // The speed drops to 0 on arrival, which ends the slide and keeps it from running past the
    // target.
    EXPECT_EQ(A::portaSpeed(r.player, 0), 0);
}

TEST(PlayerFAR, VibratoForOneRowOrSustained)
{
    FARModule mod;
    mod.set(0, 0, 49, 1, 0, 0x63);
    mod.set(0, 1, 49, 1, 0, 0x93);
    mod.set(2, 1, 0, 0, 0, 0x90);
    Runner r(mod.m);
    r.rows(1);
    // The state is 1 for vibrato that ends with its row and 2 for vibrato that lasts until it is
    // cancelled.
    EXPECT_EQ(A::vibOn(r.player, 0), 1);
    EXPECT_EQ(A::vibOn(r.player, 1), 2);
    r.rows(1);
    EXPECT_EQ(A::vibOn(r.player, 0), 0) << "command 6 lasts one row";
    EXPECT_EQ(A::vibOn(r.player, 1), 2);
    r.rows(1);
    EXPECT_EQ(A::vibOn(r.player, 1), 0) << "command 9 with 0 ends it";
}

TEST(PlayerFAR, VolumeByteAndSlides)
{
    FARModule mod;
    mod.set(0, 0, 49, 1, 0x50, 0);
    mod.set(1, 0, 0, 0, 0xF0, 0xA0); // slide to 15 x 4 - 1
    mod.set(0, 1, 49, 1, 0, 0x83);   // volume down 3
    Runner r(mod.m);
    r.rows(1);
    // The high nibble holds the volume plus one, so 0x50 means 4. Channel 1's volume byte of 0
    // leaves the note at full volume 15, from which command 8 takes 3.
    EXPECT_EQ(A::channelVolume(r.player, 0), 4);
    EXPECT_EQ(A::mixer(r.player, 0).volume, (PlayerFAR::VolTab[16] * 255) >> 8);
    EXPECT_EQ(A::channelVolume(r.player, 1), 12);
    for (int i = 0; i < 40; i++) {
        A::tick(r.player);
        // 502 is the loudest a voice can get: (VolTab[63] x 255) >> 8 = (504 x 255) >> 8.
        EXPECT_LE(A::mixer(r.player, 0).volume, 502);
    }
    // The slide works in quarter steps of channel volume: the target 59 comes back as 59 / 4 = 14,
    // the same as 15 - 1 from the high nibble.
    EXPECT_EQ(A::channelVolume(r.player, 0), 59 / 4);
}

TEST(PlayerFAR, SixteenBitSamplesAndTheTypeByte)
{
    FARModule mod;
    const int wide = mod.addInstrument(500, 0x10 | 1, 100);
    const int marked = mod.addInstrument(500, 0x20, 0);
    mod.set(0, 0, 49, wide, 0, 0);
    mod.set(0, 1, 49, marked, 0, 0);
    Runner r(mod.m);
    r.rows(1);
    const auto& a = A::mixer(r.player, 0);
    EXPECT_TRUE(a.flags & ChannelMixer::Sample16Bit);
    EXPECT_TRUE(a.flags & ChannelMixer::LoopForward);
    // Loop points stay in sample values for 16-bit data too; in bytes they would be 200 and 1000.
    EXPECT_EQ(a.loopStart, 100);
    EXPECT_EQ(a.loopEnd, 500);
    const auto& b = A::mixer(r.player, 1);
    // Type bit 0x20 must not leak into the mixer flags, where it would change how the sample is
    // played.
    EXPECT_FALSE(b.flags & (ChannelMixer::PlayOnceThenLoop | ChannelMixer::FirstPassPending | ChannelMixer::Sample16Bit));
    EXPECT_EQ(b.loopEnd, 500);
}

TEST(PlayerFAR, SongEnd)
{
    for (bool repeat : {false, true}) {
        FARModule mod(XModule::ModuleTypeFAR, 4, 4, 3);
        mod.m.header.restart = 1;
        mod.m.header.ord[2] = 0xFF; // the end mark
        Runner r(mod.m, repeat);
        // Two playable orders of four rows make exactly eight rows, so the end mark in order 2 is
        // met as the last of them is finished.
        r.rows(8);
        EXPECT_EQ(r.player.hasSongHalted(), !repeat);
        if (repeat) {
            // Repeating goes to the header's restart order, 1, and not to the start of the song.
            EXPECT_EQ(A::order(r.player), 1);
            EXPECT_EQ(A::row(r.player), 0);
        } else {
            // A zero rate means that no later packet can produce a tick, so the halted song stays
            // where it is.
            EXPECT_EQ(A::adder(r.player), 0u);
        }
    }
}

TEST(PlayerFAR, ChannelInfo)
{
    FARModule mod;
    mod.set(0, 2, 49, 1, 0x30, 0xB4);
    Runner r(mod.m);
    r.rows(1);
    TPlayerChannelInfo info;
    EXPECT_TRUE(r.player.grabChannelInfo(2, info));
    EXPECT_EQ(info.note, 49);
    EXPECT_EQ(info.instrument, 1);
    // 0x30 gives volume 3 - 1 = 2, reported in steps of 16. Panning uses steps of 17 instead, so
    // that a nibble of 15 reaches 255; here 4 gives 68.
    EXPECT_EQ(info.volume, 2 * 16);
    EXPECT_EQ(info.panning, 4 * 17);
    EXPECT_EQ(info.numEffects, 2);
    EXPECT_EQ(info.effects[0], 0x70);
    EXPECT_EQ(info.operands[0], 0xB4);
    EXPECT_TRUE(r.player.grabChannelInfo(3, info));
    EXPECT_EQ(info.volume, 255);
    EXPECT_EQ(r.player.getType(), 1);
}

// Songs whose values the rules do not guard: divisions by zero, indices
// before or beyond the volume and tempo tables. Every one plays, with the
// mixer inside its ranges.
TEST(PlayerFAR, UnguardedValuesPlay)
{
    struct Cell
    {
        int row, channel, note, ins, volume, command;
    };
    struct Case
    {
        const char* name;
        int type;
        int headerTempo;
        std::vector<Cell> cells;
    };
    // Some cases need several rows to build their state. In the negative tempo one, header tempo 0
    // gives base 256, six DF commands lower the fine tempo by 6 x 15 = 90, and FF then picks base
    // 8, so the sum is 8 - 90 = -82 when the portamento, slide and retrigger follow.
    const Case cases[] = {
        {"RetriggerOfZeroNotes", XModule::ModuleTypeFAR, 4, {{0, 0, 49, 1, 0, 0x40}}},
        {"RetriggerWithVolumeNibbleZero", XModule::ModuleTypeFAR, 4, {{0, 0, 49, 1, 0x00, 0x43}}},
        {"DelayedNoteWithVolumeNibbleZero", XModule::ModuleTypeFAR, 4, {{0, 0, 49, 1, 0x05, 0xC2}}},
        {"VolumeByteOfHighNibbleZero", XModule::ModuleTypeFAR, 4, {{0, 0, 49, 1, 0x05, 0}}},
        {"SlideToVolumeMinusOne", XModule::ModuleTypeFAR, 4, {{0, 0, 49, 1, 0, 0}, {1, 0, 0, 0, 0x05, 0xA0}}},
        {"PortamentoIn669AtTempoBelowFour", XModule::ModuleType669, 15,
         {{0, 0, 49, 1, 0, 0xD5}, {1, 0, 61, 1, 0, 0x30}}},
        {"TempoZeroOrBelowIn669", XModule::ModuleType669, 15, {{0, 0, 49, 1, 0, 0xD5}, {1, 0, 49, 1, 0, 0x1F}}},
        {"NegativeTempoForSlidesAndPortamento", XModule::ModuleTypeFAR, 0,
         {{0, 0, 0, 0, 0, 0xDF}, {1, 0, 0, 0, 0, 0xDF}, {2, 0, 0, 0, 0, 0xDF}, {3, 0, 0, 0, 0, 0xDF},
          {4, 0, 0, 0, 0, 0xDF}, {5, 0, 0, 0, 0, 0xDF}, {6, 0, 49, 1, 0, 0xFF},
          {7, 0, 61, 1, 0, 0x30}, {8, 0, 0, 0, 0xF0, 0xA0}, {9, 0, 49, 1, 0, 0x44}}},
        {"NoInstrumentAndNoSample", XModule::ModuleTypeFAR, 4,
         {{0, 0, 49, 0, 0, 0}, {0, 1, 49, 9, 0, 0}, {0, 2, 49, 2, 0, 0}, {1, 3, 130, 1, 0, 0x42}}},
        {"HeaderTempoBeyondTheTable", XModule::ModuleTypeFAR, 200, {{0, 0, 49, 1, 0, 0x31}}},
        {"PitchFarBelowZero", XModule::ModuleTypeFAR, 4,
         {{0, 0, 1, 1, 0, 0x2F}, {1, 0, 0, 0, 0, 0x2F}, {2, 0, 0, 0, 0, 0x2F}, {3, 0, 0, 0, 0, 0x6F}}},
    };
    for (const Case& tc : cases) {
        FARModule mod(tc.type);
        mod.m.header.tempo = (zp_uword)tc.headerTempo;
        mod.m.header.insnum = 2; // instrument 2 exists but has no sample for its first note
        mod.m.instr[1].snum[0] = -1;
        for (const Cell& c : tc.cells)
            mod.set(c.row, c.channel, c.note, c.ins, c.volume, c.command);
        Runner r(mod.m, true);
        // One pass of the 16 rows takes 64 ticks at the default tempo, so the repeating song also
        // runs its commands on top of the state left by earlier passes.
        for (int t = 0; t < 400; t++) {
            A::tick(r.player);
            ASSERT_GE(A::tempoIndex(r.player), 0) << tc.name;
            ASSERT_LE(A::tempoIndex(r.player), 15) << tc.name;
            for (int c = 0; c < 16; c++) {
                ASSERT_GE(A::mixer(r.player, c).volume, 0) << tc.name;
                ASSERT_LE(A::mixer(r.player, c).volume, 502) << tc.name;
                ASSERT_GE(A::mixer(r.player, c).step, 0) << tc.name;
                ASSERT_GE(A::channelVolume(r.player, c), 0) << tc.name;
                ASSERT_LE(A::channelVolume(r.player, c), 15) << tc.name;
            }
        }
        EXPECT_NE(A::adder(r.player), 0u) << tc.name;
        // Three is the shortest row the tempo model gives, even for the fastest tempo.
        EXPECT_GE(A::ticksPerRow(r.player), 3) << tc.name;
    }
}

// Through the mixer for a few seconds, every command with every parameter.
TEST(PlayerFAR, EveryCommandThroughTheMixer)
{
    for (int type : {XModule::ModuleTypeFAR, XModule::ModuleType669}) {
        FARModule mod(type, 16, 64);
        for (int row = 0; row < 64; row++)
            for (int c = 0; c < 16; c++) {
                // The row sets the high nibble and c x 7 takes every low nibble once, so the 1024
                // cells hold each of the 256 command bytes four times. Notes are 0 or 13 to 112,
                // and instrument 3 lies beyond the two that the song declares.
                const int command = (row * 16 + c * 7) & 0xFF;
                mod.set(row, c, (row * 5 + c) % 3 ? 13 + (row * 7 + c * 3) % 100 : 0, 1 + (row + c) % 3,
                        (row * 37 + c * 11) & 0xFF, command);
            }
        mod.m.header.insnum = 2;
        PlayerFAR player(48000);
        player.setBufferSize(1024);
        ASSERT_EQ(player.startPlaying(&mod.m, true), 0);
        std::vector<zp_sint32> buffer(2 * 1024);
        for (int i = 0; i < 48000 * 4 / 1024; i++) {
            player.mix(buffer.data(), 1024);
            for (int c = 0; c < 16; c++)
                ASSERT_LE(A::mixer(player, c).volume, 502);
        }
    }
}

// Real Farandole and 669 songs of the test data, their first minute through
// the mixer: sound comes out (and, under the sanitizers, nothing more).
TEST(PlayerFAR, RealSongsPlay)
{
    int played = 0;
    for (const char* folder : {"far", "669"})
        for (const std::string& file : zt_test::testdataModules(folder)) {
            XModule m;
            if (m.loadModule(file.c_str()) != 0)
                continue; // the format's reader is not in the registry (yet)
            const int rate = 11025, frames = 1024;
            PlayerFAR player(rate);
            player.setBufferSize(frames);
            ASSERT_EQ(player.startPlaying(&m, false), 0) << file;
            std::vector<zp_sint32> buffer(2 * frames);
            long long peak = 0;
            // Ends at one minute of audio or at the song's end, whichever comes first, so a song
            // that loops for ever can't hang the test.
            for (int done = 0; done < rate * 60 && !player.hasSongHalted(); done += frames) {
                std::fill(buffer.begin(), buffer.end(), 0);
                player.mix(buffer.data(), frames);
                // Widened before abs, as the most negative 32-bit value has no positive
                // counterpart in 32 bits.
                for (zp_sint32 v : buffer)
                    peak = std::max(peak, (long long)std::abs((long long)v));
            }
            EXPECT_GT(peak, 256) << file << " is silent";
            played++;
        }
    if (played == 0)
        GTEST_SKIP() << "no Farandole or 669 song in the test data loads";
}

} // namespace
