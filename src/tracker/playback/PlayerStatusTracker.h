// Where the main thread's live notes and sample previews meet the audio
// thread: a ring of 128 entries, one producer (the main thread advances only
// the write count) and one consumer (the player's tick, on the audio thread,
// drains it and advances only the read count). The same listener switches
// to a queued order or pattern when the player reaches a pattern end.
#pragma once

#include <atomic>

#include "core/KwTypes.h"
#include "player/PlayerSTD.h"

class PlayerController;
struct TXMSample;

class PlayerStatusTracker : public PlayerSTD::StatusEventListener
{
public:
    enum
    {
        RingSize = 128
    };

    enum EntryKinds
    {
        EntryUnused = 0,
        EntryNote = 1,
        EntrySample = 2
    };

    struct Entry
    {
        kw_uint8 kind;
        kw_int32 note;   // note: 1..120, 121 key-off, 0 consumed; sample: the note from 0
        kw_int32 value1; // note: channel; sample: range start (-1 none)
        kw_int32 value2; // note: instrument; sample: range end (-1 none)
        kw_int32 value3; // note: volume (-1 the sample's); sample: channel
        const TXMSample* sample; // null once consumed
    };

    explicit PlayerStatusTracker(PlayerController& owner);

    // Main thread. False when 128 entries are still pending: the new one is
    // dropped, the pending ones still play.
    bool queueNote(kw_uint8 channel, kw_int32 note, kw_int32 instrument, kw_int32 volume);
    bool queueSample(const TXMSample& sample, kw_int32 note, kw_int32 rangeStart, kw_int32 rangeEnd,
                     kw_int32 channel);
    kw_int32 getNumPending() const;
    // The channel's active mark goes at the start of the next tick: the
    // player reads it all through its tick, so only the audio thread writes it.
    void clearActiveMark(kw_int32 channel);

    // Audio thread.
    void playerTickStarted(PlayerSTD& player, XModule& module) override;
    void patternEndReached(PlayerSTD& player, XModule& module, zp_sint32& newOrder) override;

private:
    PlayerStatusTracker(const PlayerStatusTracker&) = delete;
    PlayerStatusTracker& operator=(const PlayerStatusTracker&) = delete;

    bool publish(const Entry& entry);
    static void playPreview(PlayerSTD& player, const Entry& entry);
    void clearMarks(PlayerSTD& player);

    PlayerController& owner;
    Entry ring[RingSize];
    // An entry is complete before the write count that covers it shows
    // (release), and consumed before the read count passes it.
    std::atomic<kw_int32> readCount;
    std::atomic<kw_int32> writeCount;
    std::atomic<kw_uint32> marksToClear[256 / 32];
};
