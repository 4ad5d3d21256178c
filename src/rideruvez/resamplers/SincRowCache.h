// The table sinc's stretched weights for the spacings the mixer's channels
// are playing at, laid out as rows (ResamplerVector::stretchRows) so that a
// frame loads its weights instead of gathering them. Built on the audio
// thread into memory that setNumChannels set aside; only the mixer's own
// channels (index 0 and up) use it, so the scopes and the tools, whose
// records carry index -1, never touch it.
#pragma once

#include "module/BasicTypes.h"

namespace ResamplerVector {
struct SincTables;
}

class SincRowCache {
public:
    SincRowCache(const ResamplerVector::SincTables* tables, zp_sint32 channels);
    ~SincRowCache();
    SincRowCache(const SincRowCache&) = delete;
    SincRowCache& operator=(const SincRowCache&) = delete;

    // The rows for the channel with this index playing at spacing r, or
    // null. A spacing gets rows on the channel's second block in a row at
    // it (a slide or vibrato moves on too soon to repay the build), in the
    // entry used least recently, and only when no channel has used that
    // entry since this channel's previous block, so that more steady
    // spacings than entries never take turns evicting each other.
    const zp_sint32* rowsFor(zp_sint32 index, zp_uint32 r);

private:
    static const int kEntries = 16;
    struct Entry {
        zp_uint32 r;
        uint64_t lastUse;
        zp_sint32* rows;
    };

    const ResamplerVector::SincTables* tables;
    Entry entries[kEntries];
    zp_sint32 channels;
    zp_uint32* lastSpacing;
    uint64_t* lastSeen;
    uint64_t clock;
};
