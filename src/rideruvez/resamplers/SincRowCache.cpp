/*
 * Lends rows of weights by spacing from one small set of entries shared by all channels. The
 * pointer returned belongs to the cache, and its contents last only until that entry is rebuilt
 * for another spacing.
 */
#include "resamplers/SincRowCache.h"

#include "resamplers/ResamplerVector.h"

SincRowCache::SincRowCache(const ResamplerVector::SincTables* t, zp_sint32 n)
    : tables(t), channels(n > 0 ? n : 0), lastSpacing(new zp_uint32[channels > 0 ? channels : 1]()),
      lastSeen(new uint64_t[channels > 0 ? channels : 1]()), clock(0)
{
    for (Entry& e : entries)
        e = Entry{0, 0, new zp_sint32[16 * ResamplerVector::kStretchRowsMost]};
}

SincRowCache::~SincRowCache()
{
    for (Entry& e : entries)
        delete[] e.rows;
    delete[] lastSpacing;
    delete[] lastSeen;
}

const zp_sint32* SincRowCache::rowsFor(zp_sint32 index, zp_uint32 r)
{
    // Spacings of steps of 1.0 and more lie below 65536; 0 marks an empty entry.
    if (index < 0 || index >= channels || r == 0 || r > 65535)
        return 0;
    clock++;
    const uint64_t previous = lastSeen[index];
    const bool steady = lastSpacing[index] == r;
    lastSpacing[index] = r;
    lastSeen[index] = clock;
    Entry* oldest = &entries[0];
    for (Entry& e : entries) {
        if (e.r == r) {
            e.lastUse = clock;
            return e.rows;
        }
        if (e.lastUse < oldest->lastUse)
            oldest = &e;
    }
    // previous is this channel's own last call. If that was at clock 7, an entry last used at 6
    // may be rebuilt, but one used at 7 or later stays and the caller gets null.
    if (!steady || oldest->lastUse >= previous)
        return 0;
    ResamplerVector::stretchRows(tables, r, oldest->rows);
    oldest->r = r;
    oldest->lastUse = clock;
    return oldest->rows;
}
