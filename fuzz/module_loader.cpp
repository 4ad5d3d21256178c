// links: rideruvez
// seeds: xm mod s3m it
// Arbitrary bytes through XModule::loadModule's reader path, from memory.
#include "module/XModule.h"

#include "../tests/support/MemoryFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static XModule* module = new XModule();   // reused, as the document reuses its module
    zt_test::MemoryFile f(data, size);
    if (module->loadModule(f) == 0) {
        // Touch what the players read, so a bad pointer shows up here.
        volatile int sink = 0;
        for (int i = 0; i < module->header.smpnum; i++) {
            const TXMSample& s = module->smp[i];
            if (s.sample && s.samplen)
                sink += s.getSampleValue(s.samplen - 1);
        }
        for (int p = 0; p < module->header.patnum; p++) {
            const TXMPattern& pat = module->phead[p];
            if (pat.patdata && pat.getDataSize())
                sink += pat.patdata[pat.getDataSize() - 1];
        }
        (void)sink;
    }
    return 0;
}
