// What the standard and the Impulse-style player tests' songs in memory
// share: patterns of zeroed cells, cells set from a table, looped sine
// samples and envelopes.
#pragma once

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "module/XModule.h"

namespace zt_test {

struct Cell
{
    int row;
    int channel;
    int note;
    int ins;
    int eff0, op0;
    int eff1, op1;
};

class SongBuilder
{
public:
    XModule m;

    // A song on linear periods at speed 6 and BPM 125, with patterns of
    // zeroed cells and an order list that runs through them in turn.
    SongBuilder(int channels, int patterns, int rows, int orders, int effnum)
    {
        m.createEmptySong(true, true, channels);
        m.header.freqtab = 1;
        m.header.tempo = 6;
        m.header.bpm = 125;
        m.header.patnum = (zp_uword)patterns;
        for (int p = 0; p < patterns; p++)
            allocPattern(p, rows, channels, effnum);
        m.header.ordnum = (zp_uword)orders;
        for (int o = 0; o < orders; o++)
            m.header.ord[o] = (zp_ubyte)(o % patterns);
    }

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

    zp_ubyte* cell(int pattern, int row, int channel)
    {
        TXMPattern& pat = m.phead[pattern];
        return pat.patdata + ((size_t)row * pat.channum + channel) * pat.getCellSize();
    }

    // The note, instrument and the first two effect slots of a cell.
    void set(int pattern, const Cell& c)
    {
        zp_ubyte* p = cell(pattern, c.row, c.channel);
        p[0] = (zp_ubyte)c.note;
        p[1] = (zp_ubyte)c.ins;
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

    void set(const std::vector<Cell>& cells, int pattern = 0)
    {
        for (const Cell& c : cells)
            set(pattern, c);
    }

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

protected:
    // A sample of `length` 8-bit values of a sine, a forward loop over all of
    // it when loopType is 1, centred, with no fade-out.
    void setSample(int index, int length, int loopType, int vol, int flags)
    {
        TXMSample& s = m.smp[index];
        s.samplen = (zp_uint32)length;
        s.loopstart = 0;
        s.looplen = loopType ? (zp_uint32)length : 0;
        s.type = (zp_ubyte)loopType;
        s.vol = (zp_ubyte)vol;
        s.pan = 128;
        s.flags = (zp_ubyte)flags;
        s.volfade = 0;
        s.sample = m.allocSampleMem((unsigned)length);
        for (int i = 0; i < length; i++)
            s.sample[i] = (zp_ubyte)(zp_sbyte)(100.0 * std::sin(i * 2 * M_PI / 50.0));
        s.postProcessSamples();
    }
};

} // namespace zt_test
