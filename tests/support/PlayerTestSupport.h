// Small modules built in memory for the player tests, and a peer that lets
// the tests step the standard player tick by tick and read its state.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/AudioDriver_NULL.h"
#include "player/PlayerSTD.h"
#include "support/SongBuilder.h"
#include "module/XModule.h"

class PlayerSTDTestAccess
{
public:
    static PlayerSTD::TModuleChannel& chn(PlayerSTD& p, int c) { return p.chninfo[c]; }
    static const ChannelMixer::TMixerChannel& mixerChannel(PlayerSTD& p, int c) { return p.channels[c]; }
    static const ChannelMixer::TMixerChannel& rampChannel(PlayerSTD& p, int c) { return p.rampChannels[c]; }
    static void tick(PlayerSTD& p) { p.tickhandler(); }
    static int ticker(const PlayerSTD& p) { return p.ticker; }
    static int row(const PlayerSTD& p) { return p.rowcnt; }
    static int order(const PlayerSTD& p) { return p.poscnt; }
    static int speed(const PlayerSTD& p) { return p.tickSpeed; }
    static int bpm(const PlayerSTD& p) { return p.bpm; }
    static int baseBpm(const PlayerSTD& p) { return p.baseBpm; }
    static void setBaseBpm(PlayerSTD& p, int v) { p.baseBpm = v; }
    static zp_uint32 adder(const PlayerSTD& p) { return p.adder; }
    static int mainVolume(const PlayerSTD& p) { return p.mainVolume; }
    static int smpoffs(const PlayerSTD& p, int c) { return p.smpoffs[c]; }
    static int envelopeValue(PlayerSTD& p, int c)
    {
        return p.getenvval(c, &p.chninfo[c].venv, 256);
    }
    static int mixerVolumeOf(PlayerSTD& p, int c, int vol) { return p.getvolume(c, vol); }
};

namespace zt_test {

// The frequency the player hands to the mixer for a note on the linear table.
inline int linearFrequency(int note)
{
    return PlayerSTD::getlinfreq(PlayerSTD::getlinperiod(note, 0, 0) * 256);
}

// The mixer's step for a frequency (16.16 input samples per output frame).
inline int stepFor(int frequency, int mixFrequency)
{
    const int64_t reciprocal = 0x7FFFFFFF / mixFrequency;
    return (int)(((int64_t)frequency * reciprocal) >> 15);
}

class TestModule : public SongBuilder
{
public:
    // An XM-like song: linear periods, header flags HeaderFlags::XMDefaults, speed 6, BPM 125,
    // one instrument with one looped 8-bit sample of volume 200.
    explicit TestModule(int channels = 4, int patterns = 1, int rows = 64, int orders = 1, int effnum = 2)
        : SongBuilder(channels, patterns, rows, orders, effnum)
    {
        m.header.flags = HeaderFlags::XMDefaults;
        m.header.insnum = 1;
        addSample(0, 2000, 1);
        TXMInstrument& ins = m.instr[0];
        ins.samp = 1;
        for (int i = 0; i < 120; i++)
            ins.snum[i] = 0;
    }

    // A sample of `length` 8-bit values, a forward loop over all of it when
    // loopType is 1.
    void addSample(int index, int length, int loopType) { setSample(index, length, loopType, 200, 3); }

    // Appends a volume envelope to the module and gives it to sample 0.
    TEnvelope& addVolumeEnvelope(const std::vector<std::pair<int, int>>& points, int type, int sustain = 0,
                                 int loops = 0, int loope = 0)
    {
        XModule::addEnvelope(m.venvs, envelope(points, type, sustain, 0, loops, loope), m.numVEnvsAllocated,
                             m.numVEnvs);
        m.header.volenvnum = (zp_uword)m.numVEnvs;
        m.smp[0].venvnum = (zp_uword)m.numVEnvs;
        return m.venvs[m.numVEnvs - 1];
    }
};

// A player started on a module, stepped tick by tick.
class TickRunner
{
public:
    PlayerSTD player;

    explicit TickRunner(XModule& module,
                        PlayModeSettings::PlayModes mode = PlayModeSettings::PlayModeAuto, bool repeat = false,
                        int mixFrequency = 48000)
        : player((zp_uint32)mixFrequency)
    {
        player.setPlayMode(mode);
        player.startPlaying(&module, repeat);
    }

    void tick() { PlayerSTDTestAccess::tick(player); }
    PlayerSTD::TModuleChannel& chn(int c) { return PlayerSTDTestAccess::chn(player, c); }
    int position() const { return PlayerSTDTestAccess::order(player) * 256 + PlayerSTDTestAccess::row(player); }
};

// Keeps everything the mixer hands the driver.
class RecordingDriver : public AudioDriver_NULL
{
public:
    std::vector<zp_sword> samples;

    void advance() override
    {
        AudioDriver_NULL::advance();
        samples.insert(samples.end(), buffer, buffer + bufferSize);
    }

    int peak() const
    {
        int p = 0;
        for (zp_sword s : samples)
            p = std::max(p, s < 0 ? -(int)s : (int)s);
        return p;
    }
};

} // namespace zt_test
