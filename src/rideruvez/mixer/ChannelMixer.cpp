/*
 * Adds every playing voice into a caller's interleaved stereo buffer, cutting time into packets so
 * that the player's tick runs at a fixed spacing whatever size of buffer is asked for. Each call
 * to mix first pays out what the last packet left over, then renders whole packets, and keeps the
 * unused tail of a final partial one. For each packet, renderPacket runs the tick, which starts
 * notes through playSample and sets pitch, then records channel states, then lets the selected
 * resampler add sound. A second channel array holds the records needed to cross-fade a new note
 * over one still sounding. Frequency, buffer size and channel count together fix the array sizes,
 * so changing them goes through reallocChannels.
 */
#include "mixer/ChannelMixer.h"

#include "resamplers/ResamplerFactory.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

void addFrames(zp_sint32* dst, const zp_sint32* src, zp_uint32 frames)
{
    // A frame is a left and right pair, hence twice as many values as frames.
    for (zp_uint32 i = 0; i < 2 * frames; i++)
        dst[i] += src[i];
}

} // namespace

void ChannelMixer::TMixerChannel::clear()
{
    // The history array is owned by the record, so wiping its pointer would leak it. The count is
    // read only when the pointer is set, because the constructor nulls the pointer alone before
    // calling this.
    TChannelTimeRecord* keptHistory = history;
    zp_sint32 keptCount = history ? historyCount : 0;
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    history = keptHistory;
    historyCount = keptCount;
    if (history)
        std::memset(static_cast<void*>(history), 0, sizeof(TChannelTimeRecord) * (size_t)historyCount);
    panning = 128;
    // INT_MAX in either field means no filter, which is what hasFilter tests.
    cutoff = resonance = INT_MAX;
    index = -1;
}

// Panning acts as a balance: the side panned towards stays at full gain and only the other drops.
// With panning 255 and separation 128, p is (127 * 128 >> 8) + 128 = 191, giving gains of 64 left
// and 128 right. Panning 128 gives 127 and 128.
void ChannelMixer::computeFinalVolumes(zp_sint32 volume, zp_sint32 panning, zp_sint32 masterVolume,
                                       zp_sint32 panningSeparation, bool muted, zp_sint32& left, zp_sint32& right)
{
    if (muted) {
        left = right = 0;
        return;
    }
    zp_sint32 p = (zp_sint32)(((int64_t)(panning - 128) * panningSeparation) >> 8) + 128;
    if (p < 0)
        p = 0;
    else if (p > 255)
        p = 255;
    const zp_uint32 gainLeft = (255 - p) < 128 ? (zp_uint32)(255 - p) : 128u;
    const zp_uint32 gainRight = p < 128 ? (zp_uint32)p : 128u;
    // 32-bit arithmetic as the law states; wraps instead of overflowing.
    const zp_uint32 base = (zp_uint32)masterVolume * (zp_uint32)volume * 64u;
    left = (zp_sint32)(base * gainLeft);
    right = (zp_sint32)(base * gainRight);
}

// The order of the body matters. The resampler slots must be null before setFrequency, which
// reaches getResampler, and the frequency must be set before setBufferSize, because
// reallocChannels divides by beatPacketSize.
ChannelMixer::ChannelMixer(zp_uint32 numChannels, zp_uint32 frequency)
    : numAllocatedChannels(numChannels), numMixedChannels(numChannels), lastAllocatedChannels(0), mixFrequency(0),
      mixFrequencyReciprocal(0), packetBuffer(0), mixBufferSize(0), beatPacketSize(0), carriedFrames(0), channels(0),
      rampChannels(0), masterVolume(256), panningSeparation(256), resamplerType(MixerSettings::ResamplerTypeNone),
      paused(false), disableMixing(false), allowFilters(false), initialized(false), playing(false), sampleCounter(0)
{
    for (int i = 0; i < MixerSettings::NumResamplerTypes; i++) {
        frequencySetters[i] = &ChannelMixer::setChannelFrequency;
        resamplers[i] = 0;
    }
    setFrequency((zp_sint32)frequency);
    setResamplerType(MixerSettings::ResamplerNoInterpolation);
    setBufferSize(8192);
}

ChannelMixer::~ChannelMixer()
{
    // Resets the channels, so it has to run while the arrays still exist.
    closeDevice();
    delete[] packetBuffer;
    freeChannelArrays();
    for (int i = 0; i < MixerSettings::NumResamplerTypes; i++)
        delete resamplers[i];
}

void ChannelMixer::freeChannelArrays()
{
    // Only records in channels own a history; those in rampChannels keep a null one. The bound is
    // the length the arrays were built with, which can differ from numAllocatedChannels by now.
    for (zp_uint32 i = 0; channels && i < lastAllocatedChannels; i++)
        delete[] channels[i].history;
    delete[] channels;
    delete[] rampChannels;
    channels = rampChannels = 0;
}

void ChannelMixer::setFrequency(zp_sint32 frequency)
{
    if (frequency == mixFrequency)
        return;
    // Below 250 the packet size would come out as 0, and later divisions by it would fail.
    ZP_ASSERT(frequency >= 250);
    mixFrequency = frequency;
    mixFrequencyReciprocal = 0x7FFFFFFF / frequency;
    // Rounds down: 48000 gives 192 frames, 44100 gives 176.
    beatPacketSize = (zp_uint32)frequency / 250;
    delete[] packetBuffer;
    packetBuffer = new zp_sint32[2 * beatPacketSize]();
    reallocChannels();
    if (ResamplerBase* r = getResampler())
        r->setFrequency(frequency);
}

zp_sint32 ChannelMixer::adjustFrequency(zp_uint32 frequency)
{
    if ((zp_sint32)frequency == mixFrequency)
        return 0;
    // An initialized mixer is shut down by the change: playback stops, voices are dropped but
    // mutes survive, and initDevice must be called again.
    if (initialized) {
        playing = paused = false;
        resetChannelsWithoutMuting();
        initialized = false;
    }
    // Rescaled so the counter still stands for the same elapsed time: 48000 samples at 48000
    // become 44100 at 44100. Needs the old mixFrequency, so it comes before setFrequency.
    sampleCounter = (int64_t)((double)sampleCounter * (double)frequency / (double)mixFrequency);
    setFrequency((zp_sint32)frequency);
    return 0;
}

zp_sint32 ChannelMixer::setBufferSize(zp_uint32 frames)
{
    if (frames == mixBufferSize)
        return 0;
    if (initialized) {
        playing = paused = false;
        resetChannelsWithoutMuting();
        initialized = false;
    }
    mixBufferSize = frames;
    reallocChannels();
    return 0;
}

void ChannelMixer::reallocChannels()
{
    // The records are rebuilt, losing voices and mutes, only when the channel count differs from
    // the arrays' length. Otherwise just the histories below are replaced. A count of 0 still
    // allocates one record, so the pointers are never null afterwards.
    if (numAllocatedChannels != lastAllocatedChannels || !channels) {
        freeChannelArrays();
        channels = new TMixerChannel[numAllocatedChannels ? numAllocatedChannels : 1];
        rampChannels = new TMixerChannel[numAllocatedChannels ? numAllocatedChannels : 1];
        // Must be set before clearChannels, which uses it as its loop bound.
        lastAllocatedChannels = numAllocatedChannels;
        clearChannels();
    }
    // One record per packet a single mix call can start, including a partial last one: 8192 / 192
    // + 1 = 43, for indices 0 to 42.
    const zp_sint32 count = (zp_sint32)(mixBufferSize / beatPacketSize + 1);
    for (zp_uint32 i = 0; i < numAllocatedChannels; i++) {
        delete[] channels[i].history;
        channels[i].history = new TChannelTimeRecord[count]();
        channels[i].historyCount = count;
    }
    lastAllocatedChannels = numAllocatedChannels;
    if (ResamplerBase* r = getResampler())
        r->setNumChannels((zp_sint32)numAllocatedChannels);
}

// Drops the Muted bits too; resetChannelsWithoutMuting is the variant that keeps them.
void ChannelMixer::clearChannels()
{
    for (zp_uint32 i = 0; i < lastAllocatedChannels; i++) {
        channels[i].clear();
        rampChannels[i].clear();
    }
}

void ChannelMixer::resetChannelsFull()
{
    clearChannels();
    carriedFrames = 0;
}

void ChannelMixer::resetChannelsWithoutMuting()
{
    for (zp_uint32 i = 0; i < lastAllocatedChannels; i++) {
        const zp_uint32 muted = loadFlags(&channels[i]) & Muted;
        channels[i].clear();
        rampChannels[i].clear();
        channels[i].flags = muted;
    }
    carriedFrames = 0;
}

// Growing clears everything, mutes included, while an equal or smaller count keeps the mutes.
// Shrinking leaves the arrays at their old length until the next reallocChannels. The number of
// channels mixed is not changed here.
void ChannelMixer::setNumChannels(zp_uint32 n)
{
    if (n > numAllocatedChannels) {
        numAllocatedChannels = n;
        reallocChannels();
        // Needed when the count grows back to the arrays' length, say 32 to 8 to 32:
        // reallocChannels then reuses the old records, with their old state.
        clearChannels();
    } else {
        numAllocatedChannels = n;
        resetChannelsWithoutMuting();
    }
    carriedFrames = 0;
}

// Lowering the count only narrows what is mixed; the channels above it keep their state. Raising
// it past the allocation rebuilds the arrays.
void ChannelMixer::setActiveChannels(zp_uint32 n)
{
    if (n > numAllocatedChannels) {
        numAllocatedChannels = n;
        reallocChannels();
        clearChannels();
        carriedFrames = 0;
    }
    numMixedChannels = n;
}

void ChannelMixer::setResamplerType(MixerSettings::ResamplerTypes type)
{
    // Created on first use and kept until the destructor, so switching back is cheap.
    if (type >= 0 && type < MixerSettings::NumResamplerTypes && !resamplers[type])
        resamplers[type] = ResamplerFactory::createResampler(type);
    resamplerType = type;
    // Repeated on each selection because setFrequency and reallocChannels inform only the
    // resampler in use, so one selected again may hold old values.
    if (ResamplerBase* r = getResampler()) {
        r->setFrequency(mixFrequency);
        r->setNumChannels((zp_sint32)numAllocatedChannels);
    }
}

ChannelMixer::ResamplerBase* ChannelMixer::getResampler() const
{
    if (resamplerType < 0 || resamplerType >= MixerSettings::NumResamplerTypes)
        return 0;
    return resamplers[resamplerType];
}

// Does not touch playing, so mix stays silent until that is set.
zp_sint32 ChannelMixer::initDevice()
{
    resetChannelsWithoutMuting();
    initialized = true;
    return 0;
}

zp_sint32 ChannelMixer::closeDevice()
{
    if (initialized) {
        playing = paused = false;
        resetChannelsWithoutMuting();
        initialized = false;
    }
    return 0;
}

void ChannelMixer::stop()
{
    playing = paused = false;
}

// Ticks and voices freeze, but mix goes on advancing sampleCounter.
zp_sint32 ChannelMixer::pause()
{
    paused = true;
    return 0;
}

zp_sint32 ChannelMixer::resume()
{
    paused = false;
    return 0;
}

// Starts a note on a channel, either directly in its live record or, when ramping over a voice
// that still sounds, in the matching ramp record. Offsets are in the same unit as length and the
// loop points. A null sample leaves the channel as it was.
void ChannelMixer::playSample(zp_sint32 channel, zp_sbyte* sampleData, zp_sint32 length, zp_sint32 startOffset,
                              zp_sint32 startFraction, bool offsetWrap, zp_sint32 loopStart, zp_sint32 loopEnd,
                              zp_sint32 flags, bool ramp)
{
    if (!sampleData)
        return;
    TMixerChannel* c = &channels[channel];
    zp_uint32 f = (zp_uint32)flags;

    // A reversed loop would make every wrap below meaningless: play it once.
    if (loopEnd <= loopStart) {
        f &= ~(zp_uint32)(LoopForward | LoopPingPong | PlayOnceThenLoop);
        loopStart = 0;
        loopEnd = length;
    }
    // With both loop bits set, ping-pong wins.
    if ((f & LoopBits) == LoopBits)
        f &= ~(zp_uint32)LoopForward;

    if (!(f & LoopForward) || !offsetWrap) {
        // A start past the end has nothing to play. With offsetWrap the request is ignored and the
        // old voice goes on; without it the old voice is faded out.
        if (startOffset >= loopEnd) {
            if (offsetWrap)
                return;
            fadeOutAndStop(c);
            return;
        }
    } else if (startOffset > loopEnd) {
        // Folds the offset back into the loop: for a loop from 100 to 300, offset 750 becomes 100
        // + 650 % 200 = 150.
        startOffset = loopStart + (startOffset - loopStart) % (loopEnd - loopStart);
    } else if (startOffset == loopEnd && startFraction != 0) {
        startOffset = loopStart;
    }

    // Backward playback counts the offset from the end: offset 200 in a length of 1000 starts at
    // 800.
    const zp_sint32 start = (f & Backward) ? length - startOffset : startOffset;
    const bool wasPlaying = (loadFlags(c) & Playing) != 0;
    // The live record must stay intact while the old voice is sounding, or the cut would click.
    TMixerChannel* target = (ramp && wasPlaying) ? &rampChannels[channel] : c;

    target->sample = sampleData;
    target->loopStart = loopStart;
    target->loopEnd = loopEnd;
    target->sampleLength = length;
    target->position = start;
    target->positionFraction = startFraction;
    target->resamplerFraction = startFraction;
    target->resamplerPosition = 0;
    target->filterHistory1 = target->filterHistory2 = 0;

    zp_uint32 newFlags = Playing | f;
    if (ramp) {
        target->finalVolumeLeft = target->finalVolumeRight = 0;
        // The first pass runs over the whole sample, with the real loop point put aside. For
        // length 1000 and a loop from 200 to 600, forward play gets loopEnd 1000 and saves 600;
        // backward play gets loopStart 0 and saves 200.
        if (f & PlayOnceThenLoop) {
            newFlags &= ~(zp_uint32)(LoopForward | LoopPingPong | PlayOnceThenLoop);
            newFlags |= FirstPassPending;
            if (f & Backward) {
                target->savedLoopPoint = target->loopStart;
                target->loopStart = 0;
            } else {
                target->savedLoopPoint = target->loopEnd;
                target->loopEnd = length;
            }
        }
        if (!wasPlaying)
            newFlags |= RampIn;
    }

    if (target == c) {
        replaceFlags(c, newFlags);
    } else {
        // The ramp record is not the word muteChannel changes, so a plain store will do, but the
        // mute has to be copied over by hand.
        target->flags = newFlags | (loadFlags(c) & Muted);
        // Also cancels a fade-out or ramp-in requested earlier for the old voice.
        updateFlags(c, RampStateBits, CrossFade);
    }
}

// The step is 16.16 fixed point, rounded down. At a mix rate of 48000 the reciprocal is 44739, so
// a 48000 Hz sample gets 48000 * 44739 >> 15 = 65535, just under one sample per frame.
void ChannelMixer::setChannelFrequency(zp_sint32 channel, zp_sint32 frequency)
{
    TMixerChannel* c = &channels[channel];
    // Saturated: a wrapped step of a gigahertz or of a negative frequency
    // would walk the wrong way, out of the sample.
    const int64_t step = ((int64_t)frequency * mixFrequencyReciprocal) >> 15;
    c->step = step < 0 ? 0 : step > 0x7FFFFFFF ? 0x7FFFFFFF : (zp_sint32)step;
    c->stepReciprocal = c->step ? 0xFFFFFFFFu / (zp_uint32)c->step : 0;
}

// Goes through a table indexed by resampler type, so a type can have its own pitch conversion. The
// constructor points every entry at setChannelFrequency; a type out of range uses entry 0.
void ChannelMixer::setFreq(zp_sint32 channel, zp_sint32 frequency)
{
    const int slot = (resamplerType >= 0 && resamplerType < MixerSettings::NumResamplerTypes) ? resamplerType : 0;
    (this->*frequencySetters[slot])(channel, frequency);
}

void ChannelMixer::muteChannel(zp_sint32 channel, bool muted)
{
    if (muted)
        setFlags(&channels[channel], Muted);
    else
        clearFlags(&channels[channel], Muted);
}

void ChannelMixer::setFilterAttributes(zp_sint32 channel, zp_sint32 cutoff, zp_sint32 resonance)
{
    TMixerChannel* c = &channels[channel];
    // Unchanged values return early, sparing the pow and exp below on repeated calls.
    if (!allowFilters || (cutoff == c->cutoff && resonance == c->resonance))
        return;
    c->cutoff = cutoff;
    c->resonance = resonance;
    if (cutoff == INT_MAX || resonance == INT_MAX)
        return;

    const double power = std::pow(0.5, 0.25 + (double)cutoff / 6144.0);
    // Proportional to the mix rate, and halved each time cutoff rises by 6144.
    const float r = (float)(((double)(float)mixFrequency * power) * 0.0014468631190172304);
    const float damping = (float)std::exp((double)resonance * -0.0215867355465889);
    // Zero resonance gives damping 1 and e 0, so d is 1 and a0 becomes 1 / (1 + r + r * r).
    float e = (1.0f - damping) / r;
    if (e > 2.0f)
        e = 2.0f;
    const float d = damping - e;
    const float a0 = 1.0f / ((d * r + 1.0f) + r * r);
    const float cc = -(r * r) * a0;
    // Chosen so that the three coefficients add up to 1. They are then stored with 24 fractional
    // bits.
    const float b = (1.0f - a0) - cc;
    c->filterA = (zp_sint32)(a0 * 16777216.0f);
    c->filterB = (zp_sint32)(b * 16777216.0f);
    c->filterC = (zp_sint32)(cc * 16777216.0f);
}

zp_sint32 ChannelMixer::getNumActiveChannels() const
{
    zp_sint32 n = 0;
    // numMixedChannels can exceed the arrays: with 32 mixed, setNumChannels(8) followed by a new
    // buffer size leaves only 8 records. The other loops over mixed channels take the same
    // minimum.
    const zp_uint32 mixed = numMixedChannels < lastAllocatedChannels ? numMixedChannels : lastAllocatedChannels;
    for (zp_uint32 i = 0; i < mixed; i++)
        if (loadFlags(&channels[i]) & Playing)
            n++;
    return n;
}

// Clamped to stay short of the buffer's end. With 8192 frames and packets of 192, k is 41 and the
// limit 7871, so the highest index is 40; position 1000 gives 5. Positions negative as signed
// values give 0.
zp_uint32 ChannelMixer::getBeatIndexFromSamplePos(zp_uint32 position) const
{
    const zp_sint32 k = (zp_sint32)(mixBufferSize / beatPacketSize) - 1;
    zp_sint32 limit = k * (zp_sint32)beatPacketSize - 1;
    if (k < 0 || limit < 0)
        limit = 0;
    if ((zp_sint32)position < 0)
        return 0;
    const zp_uint32 p = position < (zp_uint32)limit ? position : (zp_uint32)limit;
    return p / beatPacketSize;
}

zp_uint32 ChannelMixer::beatPacketsToBufferSize(zp_uint32 frequency, zp_uint32 numPackets)
{
    // Matches the packet size set by setFrequency: 44100 * 192 / 48000 rounds down to 176.
    return numPackets * ((frequency * 192u) / 48000u);
}

void ChannelMixer::timer(zp_uint32 beatIndex)
{
    const zp_uint32 last = mixBufferSize / beatPacketSize;
    timerHandler((zp_sint32)(beatIndex < last ? beatIndex : last));
}

// Has to run before the tick, which may overwrite step and filter values with those of a new note.
// The ramp record then still holds what the old voice was using.
void ChannelMixer::snapshotForRamping()
{
    const zp_uint32 n = numMixedChannels < lastAllocatedChannels ? numMixedChannels : lastAllocatedChannels;
    for (zp_uint32 i = 0; i < n; i++) {
        const TMixerChannel& c = channels[i];
        TMixerChannel& t = rampChannels[i];
        t.step = c.step;
        t.stepReciprocal = c.stepReciprocal;
        if (allowFilters) {
            t.filterA = c.filterA;
            t.filterB = c.filterB;
            t.filterC = c.filterC;
            t.filterHistory1 = c.filterHistory1;
            t.filterHistory2 = c.filterHistory2;
        }
    }
}

void ChannelMixer::writeTimeRecords(zp_uint32 beatIndex)
{
    const zp_uint32 n = numMixedChannels < lastAllocatedChannels ? numMixedChannels : lastAllocatedChannels;
    for (zp_uint32 i = 0; i < n; i++) {
        TMixerChannel& c = channels[i];
        // Packets past the end of the history are simply not recorded.
        if (!c.history || (zp_sint32)beatIndex >= c.historyCount)
            continue;
        TChannelTimeRecord& t = c.history[beatIndex];
        const zp_uint32 flags = loadFlags(&c);
        t.flags = (zp_sint32)flags;
        if (!(flags & Playing)) {
            t.sample = 0;
            t.position = -1;
            // Volume 0 with centre panning, 128 in the high half.
            t.volPan = 0x800000;
            continue;
        }
        t.sample = c.sample;
        t.position = c.position;
        t.volPan = (c.volume & 0xFFFF) | (zp_sint32)((zp_uint32)c.panning << 16);
        t.sampleLength = c.sampleLength;
        t.positionFraction = c.positionFraction;
        t.step = c.step;
        t.loopEnd = (flags & FirstPassPending) ? c.savedLoopPoint : c.loopEnd;
        t.loopStart = c.loopStart;
        t.resamplerPosition = c.resamplerPosition;
        t.resamplerFraction = c.resamplerFraction;
    }
}

void ChannelMixer::renderPacket(ResamplerBase* resampler, bool ramping, zp_sint32* buffer, zp_uint32 beatIndex)
{
    if (ramping)
        snapshotForRamping();
    // The tick comes first so that the records and the sound both reflect it. With mixing disabled
    // the player still advances, but nothing is recorded or added.
    timer(beatIndex);
    if (disableMixing)
        return;
    writeTimeRecords(beatIndex);
    const zp_uint32 n = numMixedChannels < lastAllocatedChannels ? numMixedChannels : lastAllocatedChannels;
    if (resampler)
        resampler->addChannels(this, n, buffer, (zp_sint32)beatIndex, (zp_sint32)beatPacketSize);
}

// Adds to the buffer rather than overwriting it, so its previous contents stay in the sum.
void ChannelMixer::mix(zp_sint32* buffer, zp_uint32 count)
{
    // Counts requested frames, even while stopped or paused.
    sampleCounter += count;
    if (!playing || paused)
        return;

    const zp_uint32 P = beatPacketSize;
    // Never more than the caller's buffer holds, nor more than our own size.
    zp_uint32 left = count < mixBufferSize ? count : mixBufferSize;
    zp_sint32* out = buffer;

    if (carriedFrames > 0) {
        // The unplayed frames sit at the end of the packet. With P at 192 and 76 carried, reading
        // resumes at frame 116. If the request is shorter than that, the remainder waits for
        // another call and no tick runs.
        const zp_sint32* carried = packetBuffer + 2 * (P - carriedFrames);
        if (left < carriedFrames) {
            addFrames(out, carried, left);
            carriedFrames -= left;
            return;
        }
        addFrames(out, carried, carriedFrames);
        out += 2 * carriedFrames;
        left -= carriedFrames;
        carriedFrames = 0;
    }
    if (left == 0)
        return;

    ResamplerBase* resampler = getResampler();
    const bool ramping = resampler && resampler->isRamping();
    const zp_uint32 n = left / P;
    // Packet indices restart at 0 in each call, so the history describes the packets started by
    // this call, not the carried one.
    for (zp_uint32 i = 0; i < n; i++) {
        renderPacket(resampler, ramping, out, i);
        out += 2 * P;
    }

    const zp_uint32 rest = left - n * P;
    if (rest > 0) {
        // The resampler adds to what is there, so the last packet's sound has to be wiped first.
        std::memset(packetBuffer, 0, sizeof(zp_sint32) * 2 * P);
        renderPacket(resampler, ramping, packetBuffer, n);
        addFrames(out, packetBuffer, rest);
        // A whole packet was rendered although only part was needed. For 500 frames and P at 192,
        // two packets cover 384, rest is 116 and 76 frames are carried, keeping ticks 192 frames
        // apart.
        carriedFrames = P - rest;
    }
}
