// Songs built in memory for the Impulse-style player tests, and a peer that
// steps the player tick by tick and reads its voices.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "player/PlayerIT.h"
#include "support/SongBuilder.h"
#include "module/XModule.h"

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

using ITCell = Cell;

// An Impulse-like song: linear periods, speed 6, BPM 125, instruments that
// map every note to one looped 8-bit sample each.
class ITModule : public SongBuilder
{
public:
    explicit ITModule(int channels = 4, int rows = 64, int orders = 1, int effnum = 2, int patterns = 1)
        : SongBuilder(channels, patterns, rows, orders, effnum)
    {
        m.type = XModule::ModuleTypeIT;
        m.header.flags = 0;
        m.header.mainvol = 255;
        for (int c = 0; c < channels && c < 256; c++)
            m.header.pan[c] = 128;
        m.header.insnum = 0;
        addInstrument();
    }

    // A sample of `length` 8-bit values, looped over all of it unless told
    // otherwise; volume 255 taken at a note.
    void addSample(int index, int length = 2000, int loopType = 1)
    {
        setSample(index, length, loopType, 255, 1 | 4 | 8);
        m.smp[index].res = 255;
    }

    // Appends an instrument (returns its 1-based number) with its own sample;
    // flags: Impulse-style fade, instrument envelopes and global volume.
    int addInstrument(int nna = 0, int dct = 0, int dca = 0, int length = 2000, int loopType = 1)
    {
        const int n = m.header.insnum;
        addSample(n, length, loopType);
        TXMInstrument& ins = m.instr[n];
        ins.samp = 1;
        for (int i = 0; i < 120; i++) {
            ins.snum[i] = (zp_sword)n;
            ins.notemap[i] = 0xFF;
        }
        ins.vol = 255;
        ins.flags = (zp_uword)(PlayerIT::InsImpulseFade | PlayerIT::InsEnvelopes | PlayerIT::InsGlobalVolume |
                               nna << 4 | dct << 6 | dca << 8);
        ins.volfade = 0;
        m.header.insnum = (zp_uword)(n + 1);
        m.header.smpnum = (zp_uword)(n + 1);
        return n + 1;
    }

    // Appends an envelope to list 0..4 (volume, panning, frequency, pitch,
    // pitch-or-filter) and gives it to an instrument; returns its number.
    int addEnvelope(int list, const TEnvelope& e, int instrument = 1)
    {
        TEnvelope** envs[5] = {&m.venvs, &m.penvs, &m.fenvs, &m.vibenvs, &m.pfenvs};
        zp_uint32* allocated[5] = {&m.numVEnvsAllocated, &m.numPEnvsAllocated, &m.numFEnvsAllocated,
                                   &m.numVibEnvsAllocated, &m.numPFEnvsAllocated};
        zp_uint32* counts[5] = {&m.numVEnvs, &m.numPEnvs, &m.numFEnvs, &m.numVibEnvs, &m.numPFEnvs};
        XModule::addEnvelope(*envs[list], e, *allocated[list], *counts[list]);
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

    explicit ITRunner(XModule& module, int maxVoices = 256, bool repeat = false,
                      PlayModeSettings::PlayModes mode = PlayModeSettings::PlayModeAuto)
        : player(48000)
    {
        player.setPlayMode(mode);
        player.setBufferSize(960);
        PlayerITTestAccess::setMaxVoices(player, maxVoices);
        player.startPlaying(&module, repeat);
    }

    void tick() { PlayerITTestAccess::tick(player); }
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
    int voiceOf(int c) { return chn(c).vchn ? chn(c).vchn->index : -1; }
};

} // namespace zt_test
