// Songs built in memory for the Impulse-style player tests, and a peer that
// steps the player tick by tick and reads its voices.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "PlayerIT.h"
#include "XModule.h"

// Holds no state of its own: each function takes the player and touches its internals directly.
// The references it returns are to the live objects, so a test that writes through voice, chn or
// state changes what the next tick sees. Indices are passed on unchecked.
class PlayerITTestAccess
{
public:
    using Voice = PlayerIT::TVirtualChannel;
    using Channel = PlayerIT::TModuleChannel;
    using State = PlayerIT::TChnState;

    static void setMaxVoices(PlayerIT& p, int n) { p.numMaxVirChannels = n; }
    static int numVoices(const PlayerIT& p) { return p.numVirtualChannels; }
    static int usedVoices(const PlayerIT& p) { return p.usedVirtualChannels; }
    static Voice& voice(PlayerIT& p, int i) { return p.vchninfo[i]; }
    static Channel& chn(PlayerIT& p, int c) { return p.chninfo[c]; }
    // Dereferences what chnstat() returns without a test, so the channel must have a state at that
    // moment.
    static State& state(PlayerIT& p, int c) { return *p.chninfo[c].chnstat(); }
    static const ChannelMixer::TMixerChannel& mixer(PlayerIT& p, int i) { return p.channels[i]; }
    static const ChannelMixer::TMixerChannel& rampMixer(PlayerIT& p, int i) { return p.rampChannels[i]; }
    static void tick(PlayerIT& p) { p.tickhandler(); }
    static void updatePlayModeFlags(PlayerIT& p) { p.updatePlayModeFlags(); }
    static int ticker(const PlayerIT& p) { return p.ticker; }
    static int row(const PlayerIT& p) { return p.rowcnt; }
    static int order(const PlayerIT& p) { return p.poscnt; }
    static int speed(const PlayerIT& p) { return p.tickSpeed; }
    static int bpm(const PlayerIT& p) { return p.bpm; }
    static zp_uint32 adder(const PlayerIT& p) { return p.adder; }
    static int mainVolume(const PlayerIT& p) { return p.mainVolume; }
    static bool halted(const PlayerIT& p) { return p.hasSongHalted(); }
    static void setMainVolume(PlayerIT& p, int v) { p.mainVolume = v; }

    // The seven behaviour flags, in the order of the header.
    static std::vector<bool> modeFlags(const PlayerIT& p)
    {
        return {p.modePTInstrument, p.modeST3Instrument, p.modePTInstrumentSwap, p.modePTPatternDelay,
                p.modePTPeriodLimits, p.modeFT2, p.modeOffsetStopsSample};
    }

    static int period(PlayerIT& p, int note, int relnote, int finetune) { return p.getperiod(note, relnote, finetune); }
    static int finalPeriod(PlayerIT& p, const State& s, int per) { return p.getFinalPeriod(s, per); }
    static int finalFreq(PlayerIT& p, const State& s, int fp) { return p.getFinalFreq(s, fp); }
    static int finalVolume(PlayerIT& p, const State& s, int vol, int main) { return p.getFinalVolume(s, vol, main); }
    static int finalPanning(PlayerIT& p, const State& s, int pan) { return p.getFinalPanning(s, pan); }
    static int envelopeValue(PlayerIT& p, const PlayerIT::TPrEnv& env, int def) { return p.getenvval(&env, def); }
    static void advanceEnvelope(PlayerIT& p, PlayerIT::TPrEnv& env, bool keyon, bool impulse)
    {
        p.prenvelope(&env, keyon, impulse);
    }
    static void triggerEnvelope(PlayerIT& p, PlayerIT::TPrEnv& env, const TEnvelope* e) { p.triggerEnvelope(env, e); }
    static void update(PlayerIT& p) { p.update(); }
    static void updateBPMIndependent(PlayerIT& p) { p.updateBPMIndependent(); }
};

namespace zt_test {

// One pattern cell for ITModule::set. Members left off the end of a braced initialiser are zero,
// so a cell without a second effect can stop after op0. Values are cut to a byte when written.
struct ITCell
{
    int row;
    int channel;
    int note;
    int ins;
    int eff0, op0;
    int eff1, op1;
};

// An Impulse-like song: linear periods, speed 6, BPM 125, instruments that
// map every note to one looped 8-bit sample each.
class ITModule
{
public:
    XModule m;

    explicit ITModule(int channels = 4, int rows = 64, int orders = 1, int effnum = 2, int patterns = 1)
    {
        m.createEmptySong(true, true, channels);
        m.type = XModule::ModuleTypeIT;
        m.header.flags = 0;
        m.header.freqtab = 1;
        m.header.tempo = 6;
        m.header.bpm = 125;
        m.header.mainvol = 255;
        m.header.patnum = (zp_uword)patterns;
        for (int p = 0; p < patterns; p++)
            allocPattern(p, rows, channels, effnum);
        m.header.ordnum = (zp_uword)orders;
        // Patterns repeat when there are more orders than patterns: 3 orders over 2 patterns give
        // 0, 1, 0. With any orders, patterns must not be 0.
        for (int o = 0; o < orders; o++)
            m.header.ord[o] = (zp_ubyte)(o % patterns);
        for (int c = 0; c < channels && c < 256; c++)
            m.header.pan[c] = 128;
        // addInstrument takes insnum as its next free index, so clearing it first makes the
        // constructor's instrument number 1.
        m.header.insnum = 0;
        addInstrument();
    }

    // Can replace an existing pattern, which frees its cells and leaves earlier pointers from
    // cell() dangling. The dimensions are set before getDataSize() is asked, since the size
    // follows from them.
    void allocPattern(int p, int rows, int channels, int effnum)
    {
        TXMPattern& pat = m.phead[p];
        delete[] pat.patdata;
        pat.rows = (zp_uword)rows;
        pat.channum = (zp_ubyte)channels;
        pat.effnum = (zp_ubyte)effnum;
        pat.patdata = new zp_ubyte[pat.getDataSize()];
        std::memset(pat.patdata, 0, pat.getDataSize());
    }

    // A sample of `length` 8-bit values, looped over all of it unless told
    // otherwise; volume 255 taken at a note.
    void addSample(int index, int length = 2000, int loopType = 1)
    {
        TXMSample& s = m.smp[index];
        s.samplen = (zp_uint32)length;
        s.loopstart = 0;
        s.looplen = loopType ? (zp_uint32)length : 0;
        s.type = (zp_ubyte)loopType;
        s.vol = 255;
        s.pan = 128;
        s.flags = 1 | 4 | 8;
        s.res = 255;
        s.volfade = 0;
        s.sample = m.allocSampleMem((unsigned)length);
        // A sine of 50 values per cycle: the default 2000 hold 40 whole cycles, so the loop joins
        // without a jump. The signed cast comes first so that negative values keep their bit
        // pattern, -99 being stored as byte 157.
        for (int i = 0; i < length; i++)
            s.sample[i] = (zp_ubyte)(zp_sbyte)(100.0 * std::sin(i * 2 * M_PI / 50.0));
        s.postProcessSamples();
    }

    // Appends an instrument (returns its 1-based number) with its own sample;
    // flags: Impulse-style fade, instrument envelopes and global volume.
    int addInstrument(int nna = 0, int dct = 0, int dca = 0, int length = 2000, int loopType = 1)
    {
        // Zero-based index shared by the instrument and its sample; callers get n + 1, as
        // instruments are numbered from 1.
        const int n = m.header.insnum;
        addSample(n, length, loopType);
        TXMInstrument& ins = m.instr[n];
        ins.samp = 1;
        for (int i = 0; i < 120; i++) {
            ins.snum[i] = (zp_sword)n;
            ins.notemap[i] = 0xFF;
        }
        ins.vol = 255;
        // nna and dct have two bits each before the next field begins, so values above 3 would
        // spill over. For example nna 1, dct 2 and dca 1 add 16 + 128 + 256 = 400.
        ins.flags = (zp_uword)(PlayerIT::InsImpulseFade | PlayerIT::InsEnvelopes | PlayerIT::InsGlobalVolume |
                               nna << 4 | dct << 6 | dca << 8);
        ins.volfade = 0;
        // The counts move only here, so a sample put in with addSample alone is not counted, and
        // the next instrument may overwrite it.
        m.header.insnum = (zp_uword)(n + 1);
        m.header.smpnum = (zp_uword)(n + 1);
        return n + 1;
    }

    // Row by row: with 4 channels, row 2 channel 1 lies 2 * 4 + 1 = 9 cells from the start. Row
    // and channel are not checked against the pattern.
    zp_ubyte* cell(int pattern, int row, int channel)
    {
        TXMPattern& pat = m.phead[pattern];
        return pat.patdata + ((size_t)row * pat.channum + channel) * pat.getCellSize();
    }

    void set(const std::vector<ITCell>& cells, int pattern = 0)
    {
        for (const ITCell& c : cells) {
            zp_ubyte* p = cell(pattern, c.row, c.channel);
            p[0] = (zp_ubyte)c.note;
            p[1] = (zp_ubyte)c.ins;
            // A pattern with one effect slot has no room for bytes 4 and 5, so eff1 and op1 are
            // silently dropped rather than written into the next cell.
            const int slots = m.phead[pattern].effnum;
            if (slots > 0) {
                p[2] = (zp_ubyte)c.eff0;
                p[3] = (zp_ubyte)c.op0;
            }
            if (slots > 1) {
                p[4] = (zp_ubyte)c.eff1;
                p[5] = (zp_ubyte)c.op1;
            }
        }
    }

    // Each point goes in as a pair of unsigned words, so a negative second value wraps, -1
    // becoming 65535. The caller must keep the number of points within e.env.
    static TEnvelope envelope(const std::vector<std::pair<int, int>>& points, int type, int sustain = 0,
                              int sustainEnd = 0, int loops = 0, int loope = 0, int speed = 0)
    {
        TEnvelope e;
        std::memset(&e, 0, sizeof(e));
        for (size_t i = 0; i < points.size(); i++) {
            e.env[i][0] = (zp_uword)points[i].first;
            e.env[i][1] = (zp_uword)points[i].second;
        }
        e.num = (zp_ubyte)points.size();
        e.type = (zp_ubyte)type;
        e.sustain = (zp_ubyte)sustain;
        e.sustainEnd = (zp_ubyte)sustainEnd;
        e.loops = (zp_ubyte)loops;
        e.loope = (zp_ubyte)loope;
        e.speed = (zp_ubyte)speed;
        return e;
    }

    // Appends an envelope to list 0..4 (volume, panning, frequency, pitch,
    // pitch-or-filter) and gives it to an instrument; returns its number.
    int addEnvelope(int list, const TEnvelope& e, int instrument = 1)
    {
        // These arrays and numbers below run in parallel: list picks the same place in each, so
        // their order must match. They hold pointers so that the append changes the module's own
        // fields, not copies.
        TEnvelope** envs[5] = {&m.venvs, &m.penvs, &m.fenvs, &m.vibenvs, &m.pfenvs};
        zp_uint32* allocated[5] = {&m.numVEnvsAllocated, &m.numPEnvsAllocated, &m.numFEnvsAllocated,
                                   &m.numVibEnvsAllocated, &m.numPFEnvsAllocated};
        zp_uint32* counts[5] = {&m.numVEnvs, &m.numPEnvs, &m.numFEnvs, &m.numVibEnvs, &m.numPFEnvs};
        XModule::addEnvelope(*envs[list], e, *allocated[list], *counts[list]);
        // The count after the append is the new envelope's 1-based number: the first in a list
        // gets 1.
        const int number = (int)*counts[list];
        TXMInstrument& ins = m.instr[instrument - 1];
        zp_uword* numbers[5] = {&ins.venvnum, &ins.penvnum, &ins.fenvnum, &ins.vibenvnum, &ins.pfenvnum};
        *numbers[list] = (zp_uword)number;
        return number;
    }
};

// A player started on a module, stepped tick by tick.
class ITRunner
{
public:
    PlayerIT player;

    // The player goes on reading the caller's module, which must therefore outlive the runner.
    explicit ITRunner(XModule& module, int maxVoices = 256, bool repeat = false,
                      PlayModeSettings::PlayModes mode = PlayModeSettings::PlayModeAuto)
        : player(48000)
    {
        player.setPlayMode(mode);
        // 960 frames at 48000 Hz last 20 ms, the length of one tick at BPM 125 (2.5 / 125 s).
        player.setBufferSize(960);
        PlayerITTestAccess::setMaxVoices(player, maxVoices);
        player.startPlaying(&module, repeat);
    }

    void tick() { PlayerITTestAccess::tick(player); }
    // The rows method below reads the speed once and passes the product here: 2 rows at speed 6
    // are 12 ticks, even if one of them changes the speed on the way.
    void ticks(int n)
    {
        for (int i = 0; i < n; i++)
            tick();
    }
    // Runs the ticks of `rows` rows at the song's speed.
    void rows(int n) { ticks(n * PlayerITTestAccess::speed(player)); }
    PlayerITTestAccess::Voice& voice(int i) { return PlayerITTestAccess::voice(player, i); }
    PlayerITTestAccess::Channel& chn(int c) { return PlayerITTestAccess::chn(player, c); }
    PlayerITTestAccess::State& state(int c) { return PlayerITTestAccess::state(player, c); }
    const ChannelMixer::TMixerChannel& mixer(int i) { return PlayerITTestAccess::mixer(player, i); }
    int used() const { return PlayerITTestAccess::usedVoices(player); }
    // Gives -1 when the channel currently has no voice.
    int voiceOf(int c) { return chn(c).vchn ? chn(c).vchn->index : -1; }
};

} // namespace zt_test
