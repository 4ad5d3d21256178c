/*
 * Carries notes and sample previews from the main thread to the audio thread without a lock. The
 * queue methods fill an entry and publish() makes it visible; at the start of its tick the player
 * drains the ring, playing notes directly and previews through playPreview(). Requests to drop a
 * channel's preview mark travel beside the ring as bits, and a queued song position is fetched
 * from the controller when a pattern ends.
 */
#include "playback/PlayerStatusTracker.h"

#include <cstring>

#include "module/XModule.h"
#include "playback/PlayerController.h"

PlayerStatusTracker::PlayerStatusTracker(PlayerController& o) : owner(o), readCount(0), writeCount(0)
{
    std::memset(ring, 0, sizeof(ring));
    for (std::atomic<kw_uint32>& word : marksToClear)
        word.store(0);
}

void PlayerStatusTracker::clearActiveMark(kw_int32 channel)
{
    // One bit per channel, 32 to a word: channel 70 sets bit 6 of word 2. Channels outside 0..255
    // are ignored.
    if (channel >= 0 && channel < 256)
        marksToClear[channel >> 5].fetch_or(1u << (channel & 31));
}

void PlayerStatusTracker::clearMarks(PlayerSTD& player)
{
    for (kw_int32 w = 0; w < 256 / 32; w++) {
        // Taking and emptying the word in one step loses no request: a bit set after the exchange
        // stays for the next tick.
        kw_uint32 bits = marksToClear[w].exchange(0);
        for (kw_int32 b = 0; bits; b++, bits >>= 1)
            if (bits & 1)
                if (PlayerSTD::TModuleChannel* chn = player.getModuleChannel(w * 32 + b))
                    chn->flags &= ~(zp_uint32)PlayerSTD::ChannelPreview;
    }
}

bool PlayerStatusTracker::publish(const Entry& entry)
{
    const kw_int32 w = writeCount.load(std::memory_order_relaxed);
    // The difference of the two counts is the number of pending entries. The counts are not
    // wrapped at the ring's end; the mask below picks the slot, so count 130 lands in slot 2,
    // which needs RingSize to be a power of two.
    if (w - readCount.load(std::memory_order_acquire) >= RingSize)
        return false;
    ring[w & (RingSize - 1)] = entry;
    writeCount.store(w + 1, std::memory_order_release);
    return true;
}

bool PlayerStatusTracker::queueNote(kw_uint8 channel, kw_int32 note, kw_int32 instrument, kw_int32 volume)
{
    Entry e;
    e.kind = EntryNote;
    e.note = note;
    e.value1 = channel;
    e.value2 = instrument;
    e.value3 = volume;
    e.sample = nullptr;
    return publish(e);
}

// Only the address of the sample is queued, so the sample must stay alive until the tick has
// played it.
bool PlayerStatusTracker::queueSample(const TXMSample& sample, kw_int32 note, kw_int32 rangeStart,
                                      kw_int32 rangeEnd, kw_int32 channel)
{
    Entry e;
    e.kind = EntrySample;
    e.note = note;
    e.value1 = rangeStart;
    e.value2 = rangeEnd;
    e.value3 = channel & 255;
    e.sample = &sample;
    return publish(e);
}

kw_int32 PlayerStatusTracker::getNumPending() const
{
    return writeCount.load(std::memory_order_acquire) - readCount.load(std::memory_order_acquire);
}

void PlayerStatusTracker::playPreview(PlayerSTD& player, const Entry& e)
{
    const TXMSample& s = *e.sample;
    const kw_int32 channel = e.value3;
    if (channel >= (kw_int32)player.getNumAllocatedChannels())
        return;
    const kw_int32 rangeStart = e.value1, rangeEnd = e.value2;
    // Exactly one end given plays nothing.
    if ((rangeStart == -1) != (rangeEnd == -1))
        return;
    if (!s.sample || s.samplen == 0)
        return;

    // Preview notes count from 0 and the period call from 1, so 48 goes in as 49.
    const zp_sint32 period = PlayerSTD::getlogperiod(e.note + 1, s.relnote, s.finetune);
    player.setFreq(channel, PlayerSTD::getlogfreq(period << 8));
    // Scales 0..255 to 0..512: 255 gives 512 and 128 gives 257.
    player.setChannelVolume(channel, (s.vol * 512) / 255);
    player.setChannelPanning(channel, 128);
    if (PlayerSTD::TModuleChannel* chn = player.getModuleChannel(channel))
        chn->flags |= PlayerSTD::ChannelPreview;

    const kw_int32 flags = (s.type & 0x10) ? ChannelMixer::Sample16Bit : 0;
    zp_sbyte* data = reinterpret_cast<zp_sbyte*>(s.sample);
    const kw_int32 length = (kw_int32)s.samplen;
    if (rangeStart == -1) {
        const kw_int32 loop = s.type & 3;
        // A loop is never taken beyond the data.
        const int64_t loopEnd = (int64_t)s.loopstart + s.looplen;
        // With samplen 1000, a loop start of 800 and a loop length of 400, the loop ends at 1000,
        // not 1200.
        if (loop && s.looplen > 0 && s.loopstart < s.samplen)
            player.playSample(channel, data, length, 0, 0, false, (kw_int32)s.loopstart,
                              loopEnd < length ? (kw_int32)loopEnd : length, flags | loop, true);
        else
            player.playSample(channel, data, length, 0, 0, false, 0, length, flags, true);
        return;
    }
    player.playSample(channel, data, length, rangeStart < 0 ? 0 : rangeStart, 0, false, 0,
                      rangeEnd < length ? rangeEnd : length, flags, true);
}

void PlayerStatusTracker::playerTickStarted(PlayerSTD& player, XModule&)
{
    // Comes before the entries, as a preview played below marks its channel again and would lose
    // that mark to a later clearing.
    clearMarks(player);
    kw_int32 r = readCount.load(std::memory_order_relaxed);
    // Read once: entries queued while the loop runs wait for the next tick.
    const kw_int32 w = writeCount.load(std::memory_order_acquire);
    while (r < w) {
        Entry& e = ring[r & (RingSize - 1)];
        if (e.kind == EntryNote && e.note != 0) {
            player.playNote((zp_ubyte)(e.value1 & 255), e.note, e.value2, e.value3);
            e.note = 0;
        } else if (e.kind == EntrySample && e.sample) {
            playPreview(player, e);
            e.sample = nullptr;
        }
        r++;
        // Stored after each entry, so the main thread can reuse a slot as soon as it is consumed.
        readCount.store(r, std::memory_order_release);
    }
}

void PlayerStatusTracker::patternEndReached(PlayerSTD& player, XModule&, zp_sint32& newOrder)
{
    kw_int32 order, pattern;
    // With nothing queued, newOrder keeps the value the player passed in. An order of -1 means
    // that a pattern was queued instead.
    if (!owner.takeQueuedPosition(order, pattern))
        return;
    if (order != -1) {
        newOrder = order;
        // The player first: whoever sees the pattern play end finds the
        // player back on the song.
        player.setPatternToPlay(-1);
        owner.setPlayingPatternFromAudio(false, -1);
        return;
    }
    // The index first: whoever sees the player on the new pattern finds it.
    owner.setPlayingPatternFromAudio(true, pattern);
    player.setPatternToPlay(pattern);
}
