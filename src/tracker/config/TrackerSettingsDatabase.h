// The store of every setting: key texts to value texts (numbers as "%i"
// text), in insertion order. The configuration file and the colour-palette
// files are this store written out as length-prefixed texts:
//
//   u32 N, then N times { u32 key length, key bytes, u32 value length,
//   value bytes }, all little-endian, no terminators, nothing else.
#pragma once

#include "core/KwDictionary.h"
#include "core/KwString.h"
#include "core/KwTypes.h"

#include <vector>

class XMFileBase;

class TrackerSettingsDatabase : public KwDictionary
{
public:
    // A damaged file could otherwise fill the store with millions of junk
    // pairs, and every later look-up and diff walks the whole list. The
    // program itself writes about 150.
    static constexpr kw_int32 maxPairsRead = 4096;

    // maxKeys limits the pairs a file may hold, in either direction; -1 is
    // no limit (the settings), 1 the colour-palette files.
    explicit TrackerSettingsDatabase(kw_int32 maxKeys = -1);
    TrackerSettingsDatabase(const TrackerSettingsDatabase& other);
    TrackerSettingsDatabase& operator=(const TrackerSettingsDatabase& other);

    bool hasKey(const KwString& key) const { return restore(key) != nullptr; }
    kw_int32 getMaxKeys() const { return maxKeys; }

    // A walk over every pair that does nothing: a place for a breakpoint.
    void dump();

    // Writes the store when the stream is open for writing, otherwise reads
    // pairs from it over the store (an existing key gets the value read and
    // keeps its place, later duplicates win, new keys are appended). False
    // when the pair count exceeds a non-negative key limit; the store and
    // the stream are then untouched. A read stops at the first pair that the
    // stream does not hold in full; the complete pairs before it stay.
    bool serialize(XMFileBase& file);

    // The file's bytes as serialize writes them. (Writing walks the pairs
    // with the dictionary's enumeration, so none of these is const.)
    std::vector<unsigned char> toBytes();
    // Reads the file over the store when it exists; false when it does not,
    // cannot be opened (what is no regular file, a FIFO or a folder, is never
    // read) or is refused by the key limit.
    bool readFile(const char* path);
    // Replaces the file atomically: the old file stays whole until the new
    // one is complete on disk. False, with the old file untouched, when the
    // key limit refuses the store or any step of writing fails.
    bool writeFile(const char* path);

private:
    bool write(XMFileBase& file);
    bool read(XMFileBase& file);

    kw_int32 maxKeys;
};
