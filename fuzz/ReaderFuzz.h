// One module reader under libFuzzer: identification on the zero-padded head,
// then the load and the registry's validation, then a walk over everything the module claims to hold, so
// that a length or shape that disagrees with its memory shows up under ASan.
#pragma once

#include "module/XModule.h"

#include "../tests/support/MemoryFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zt_fuzz {

inline void walkModule(const XModule& m)
{
    volatile unsigned sink = 0;
    if (m.header.patnum > XModule::MAXPATTERNS || m.header.smpnum > XModule::MAXSAMPLES ||
        m.header.insnum > XModule::MAXINSTRUMENTS || m.header.ordnum > XModule::MAXORDERS)
        std::abort();
    for (int p = 0; p < XModule::MAXPATTERNS; p++) {
        const TXMPattern& pat = m.phead[p];
        if (!pat.patdata)
            continue;
        if (pat.rows == 0 || pat.rows > XModule::MAXROWS || pat.channum == 0 || pat.effnum == 0 || pat.effnum > 4)
            std::abort();
        const zp_uint32 n = pat.getDataSize();
        for (zp_uint32 i = 0; i < n; i++)
            sink += pat.patdata[i];
    }
    for (int i = 0; i < m.header.smpnum; i++) {
        const TXMSample& s = m.smp[i];
        // A record without length keeps whatever loop it was given (nothing plays).
        if (s.samplen && s.loopstart + (uint64_t)s.looplen > s.samplen)
            std::abort();
        if (!s.sample)
            continue;
        const zp_uint32 bytes = s.samplen * (s.is16Bit() ? 2 : 1);
        if (TXMSample::getPaddedMemSize(s.sample) < bytes)
            std::abort();
        for (zp_uint32 k = 0; k < bytes; k++)
            sink += s.sample[k];
    }
    for (int i = 0; i < m.header.insnum; i++)
        for (int k = 0; k < 120; k++)
            if (m.instr[i].snum[k] >= XModule::MAXSAMPLES)
                std::abort();
    (void)sink;
}

template <class Reader>
int fuzzReader(const uint8_t* data, size_t size)
{
    std::vector<zp_ubyte> head(XModule::IdentifyBufferSize, 0);
    std::memcpy(head.data(), data, size < head.size() ? size : head.size());
    const std::vector<zp_ubyte> copy = head;
    Reader reader;
    if (!reader.identifyModule(head.data(), (zp_uint32)size))
        return 0;
    if (head != copy)
        std::abort();   // identification must not write into the head
    zt_test::MemoryFile f(data, size);
    static XModule* m = new XModule();   // reused, as the document reuses its module
    if (reader.load(f, m) == 0 && m->validate())
        walkModule(*m);
    return 0;
}

} // namespace zt_fuzz
