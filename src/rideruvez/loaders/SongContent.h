// What a file holds of what its song plays. The head of a song cut short, or
// a signature followed by zeros, can hold none of the patterns its orders
// name, or none of the sample data its sample table declares; such a file
// holds nothing to play and is no song (other players refuse it), where it
// would otherwise load as minutes of silence. A reader notes what it finds
// as it loads and asks at the end.
#pragma once

#include "module/XModule.h"

#include <bitset>

namespace LoaderSupport {

class SongContent {
public:
    // The file holds pattern p: as much of it as the format's other players
    // ask for lies in the file.
    void holdPattern(zp_uint32 p)
    {
        if (p < held.size())
            held.set(p);
    }
    // Pattern p, stored at `at` as a head of `headSize` bytes and `dataSize`
    // bytes of rows, is held when the file of `fileSize` bytes holds its head
    // and, where it has rows, their first byte.
    void holdStored(zp_uint32 p, uint64_t at, zp_uint32 headSize, uint64_t dataSize, zp_uint32 fileSize)
    {
        if (at + headSize <= fileSize && (dataSize == 0 || at + headSize < fileSize))
            holdPattern(p);
    }
    bool holdsPattern(zp_uint32 p) const { return p < held.size() && held.test(p); }

    // The sample table declares data: a sample of some length, or a record
    // the file cuts, which may have declared one.
    void declareSampleData() { declared = true; }

    // One of the header's first `orders` orders names a pattern of the
    // song's count that the file holds.
    bool ordersNameHeldPattern(const TXMHeader& hdr, zp_uint32 orders) const
    {
        for (zp_uint32 i = 0; i < orders && i < (zp_uint32)XModule::MAXORDERS; i++)
            if (hdr.ord[i] < hdr.patnum && holdsPattern(hdr.ord[i]))
                return true;
        return false;
    }

    // A sample of the module has frames and their data.
    static bool holdsSampleData(const XModule& m)
    {
        for (zp_uint32 s = 0; s < m.header.smpnum && s < (zp_uint32)XModule::MAXSAMPLES; s++)
            if (m.smp[s].samplen && m.smp[s].sample)
                return true;
        return false;
    }

    // The first `orders` orders of the module's list (those the file holds)
    // name a pattern the file holds, and, where the sample table declares
    // data, some of it was read.
    bool holdsSomethingToPlay(const XModule& m, zp_uint32 orders) const
    {
        return ordersNameHeldPattern(m.header, orders) && (!declared || holdsSampleData(m));
    }

private:
    std::bitset<XModule::MAXPATTERNS> held;
    bool declared = false;
};

} // namespace LoaderSupport
