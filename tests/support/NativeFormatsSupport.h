// Helpers of the native file format tests: building small songs and reading
// the bytes our writers produce.
#pragma once

#include "module/XModule.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace zt_formats {

typedef std::vector<unsigned char> Bytes;

inline zp_ubyte* cell(XModule& m, int pattern, int row, int channel)
{
    TXMPattern& p = m.phead[pattern];
    return p.patdata + ((size_t)row * p.channum + channel) * p.getCellSize();
}

// A pattern with zeroed cells.
inline void makePattern(TXMPattern& p, int rows, int channels, int slots = 2)
{
    p.clear();
    p.rows = (zp_uword)rows;
    p.channum = (zp_ubyte)channels;
    p.effnum = (zp_ubyte)slots;
    p.patdata = new zp_ubyte[p.getDataSize()]();
}

inline void setCell(TXMPattern& p, int row, int channel, int note, int ins, std::vector<std::pair<int, int>> slots)
{
    zp_ubyte* c = p.patdata + ((size_t)row * p.channum + channel) * p.getCellSize();
    c[0] = (zp_ubyte)note;
    c[1] = (zp_ubyte)ins;
    for (size_t s = 0; s < slots.size() && s < p.effnum; s++) {
        c[2 + s * 2] = (zp_ubyte)slots[s].first;
        c[3 + s * 2] = (zp_ubyte)slots[s].second;
    }
}

// A new empty song with one pattern of the given size.
inline std::unique_ptr<XModule> makeSong(int channels = 4, int rows = 64)
{
    auto m = std::make_unique<XModule>();
    m->createEmptySong(true, true, channels);
    makePattern(m->phead[0], rows, channels);
    m->header.patnum = 1;
    m->header.ordnum = 1;
    return m;
}

// Gives sample index s of the song 8-bit (or 16-bit) data from values.
inline void setSampleData(XModule& m, int s, const std::vector<int>& values, bool is16 = false)
{
    TXMSample& smp = m.smp[s];
    if (smp.sample)
        m.freeSampleMem(smp.sample);
    smp.sample = m.allocSampleMem((unsigned)values.size() * (is16 ? 2 : 1));
    smp.samplen = (zp_uint32)values.size();
    smp.type = (zp_ubyte)((smp.type & ~0x10) | (is16 ? 0x10 : 0));
    for (size_t i = 0; i < values.size(); i++)
        smp.setSampleValue(smp.sample, (unsigned)i, values[i]);
}

// Instrument i (0-based) plays sample s on every note.
inline void assignSample(XModule& m, int i, int s)
{
    m.instr[i].samp = 1;
    for (int n = 0; n < 120; n++)
        m.instr[i].snum[n] = (zp_sword)s;
}

// A sample's frames as values, none when it has no data.
inline std::vector<int> valuesOf(const TXMSample& s)
{
    std::vector<int> v;
    for (zp_uint32 i = 0; s.sample && i < s.samplen; i++)
        v.push_back(s.getSampleValue(i));
    return v;
}

// Appends a little-endian (put16, put32) or big-endian (putBE16, putBE32) value.
inline void put16(Bytes& b, unsigned v)
{
    b.push_back((unsigned char)v);
    b.push_back((unsigned char)(v >> 8));
}
inline void put32(Bytes& b, zp_uint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
inline void putBE16(Bytes& b, unsigned v)
{
    b.push_back((unsigned char)(v >> 8));
    b.push_back((unsigned char)v);
}
inline void putBE32(Bytes& b, zp_uint32 v)
{
    putBE16(b, v >> 16);
    putBE16(b, v & 0xFFFF);
}

inline zp_uint32 le32(const Bytes& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((zp_uint32)b[at + 3] << 24);
}
inline zp_uint32 le16(const Bytes& b, size_t at)
{
    return b[at] | (b[at + 1] << 8);
}
inline zp_uint32 be32(const Bytes& b, size_t at)
{
    return ((zp_uint32)b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}
inline zp_uint32 be16(const Bytes& b, size_t at)
{
    return (b[at] << 8) | b[at + 1];
}
inline std::string text(const Bytes& b, size_t at, size_t n)
{
    return std::string(b.begin() + at, b.begin() + at + n);
}

// Output of a shell command; empty when it fails to start.
inline std::string run(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}


// Corpus sweeps are split into shards that ctest runs side by side; shard k
// takes the files whose index is k modulo the shard count.
const int corpusShards = 4;

inline std::vector<std::string> shardOf(const std::vector<std::string>& files, int shard)
{
    std::vector<std::string> mine;
    for (size_t i = shard; i < files.size(); i += corpusShards)
        mine.push_back(files[i]);
    return mine;
}

inline bool haveTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace zt_formats
