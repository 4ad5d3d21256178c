// The voice mixer every player is built on: mixer channels rendered through
// one selectable resampler into a 32-bit stereo buffer, in beat packets of
// mixFrequency / 250 frames with a player tick before each packet.
#pragma once

#include "module/BasicTypes.h"
#include "mixer/MixerSettings.h"

// Anything that adds sound into an interleaved 32-bit stereo buffer.
class Mixable {
public:
    virtual ~Mixable() {}
    virtual void mix(zp_sint32* buffer, zp_uint32 count) = 0;
};

class ChannelMixer : public Mixable {
public:
    enum MixerChannelFlags {
        LoopForward = 0x0001,
        LoopPingPong = 0x0002,
        Sample16Bit = 0x0004,
        PlayOnceThenLoop = 0x0020,
        Backward = 0x0080,
        Playing = 0x0100,
        RampIn = 0x0400,
        CrossFade = 0x0800,
        FadeOutStop = 0x1000,
        FirstPassPending = 0x2000,
        Muted = 0x8000,

        LoopBits = LoopForward | LoopPingPong,
        RampStateBits = RampIn | CrossFade | FadeOutStop
    };

    // The state of one channel after a beat packet's tick, read back by the
    // user interface for the packet that is audible.
    struct TChannelTimeRecord {
        zp_sint32 flags;
        const zp_sbyte* sample;
        zp_sint32 position;
        zp_sint32 volPan; // volume in the low 16 bits, panning in the high 16
        zp_sint32 sampleLength;
        zp_sint32 positionFraction;
        zp_sint32 step;
        zp_sint32 loopEnd;
        zp_sint32 loopStart;
        zp_sint32 resamplerPosition;
        zp_sint32 resamplerFraction;
    };

    struct TMixerChannel {
        zp_uint32 flags;
        zp_sbyte* sample;
        zp_sint32 sampleLength;
        zp_sint32 position;
        zp_sint32 positionFraction;
        zp_sint32 step;
        zp_uint32 stepReciprocal;
        zp_sint32 loopEnd;
        zp_sint32 savedLoopPoint;
        zp_sint32 loopStart;
        zp_sint32 finalVolumeRight;
        zp_sint32 finalVolumeLeft;
        zp_sint32 volume;
        zp_sint32 panning;
        zp_sint32 rampStepRight;
        zp_sint32 rampStepLeft;
        zp_sint32 filterA, filterB, filterC;
        zp_sint32 filterHistory1, filterHistory2;
        zp_sint32 cutoff, resonance;
        zp_sint32 resamplerPosition, resamplerFraction;
        zp_sint32 historyCount;
        TChannelTimeRecord* history;
        zp_sint32 index;

        TMixerChannel() : history(0) { clear(); }
        // Back to the default record; the history array is kept.
        void clear();
        bool hasFilter() const { return cutoff != 0x7FFFFFFF && resonance != 0x7FFFFFFF; }
    };

    // The flags word is shared with the main thread, which flips Muted at any
    // time; every change made while mixing goes through these so that neither
    // side loses a bit the other sets.
    static zp_uint32 loadFlags(const TMixerChannel* c) { return __atomic_load_n(&c->flags, __ATOMIC_RELAXED); }
    static void setFlags(TMixerChannel* c, zp_uint32 bits) { __atomic_fetch_or(&c->flags, bits, __ATOMIC_RELAXED); }
    static void clearFlags(TMixerChannel* c, zp_uint32 bits) { __atomic_fetch_and(&c->flags, ~bits, __ATOMIC_RELAXED); }
    // Clears and sets bits in one atomic step.
    static void updateFlags(TMixerChannel* c, zp_uint32 clearBits, zp_uint32 setBits)
    {
        zp_uint32 old = loadFlags(c);
        while (!__atomic_compare_exchange_n(&c->flags, &old, (old & ~clearBits) | setBits, true, __ATOMIC_RELAXED,
                                            __ATOMIC_RELAXED)) {
        }
    }
    // Replaces every bit but Muted.
    static void replaceFlags(TMixerChannel* c, zp_uint32 value)
    {
        zp_uint32 old = loadFlags(c);
        while (!__atomic_compare_exchange_n(&c->flags, &old, (value & ~(zp_uint32)Muted) | (old & Muted), true,
                                            __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
        }
    }
    // The fade-out request: the channel fades to silence over the next
    // packet and stops.
    static void fadeOutAndStop(TMixerChannel* c) { updateFlags(c, RampIn | CrossFade, FadeOutStop); }
    // Stores what a block changed relative to the flags it started from.
    static void commitFlags(TMixerChannel* c, zp_uint32 entry, zp_uint32 now)
    {
        zp_uint32 diff = (entry ^ now) & ~(zp_uint32)Muted;
        if (diff)
            __atomic_fetch_xor(&c->flags, diff, __ATOMIC_RELAXED);
    }

    // The gain law: per-side final volumes, 2^30 = unity.
    static void computeFinalVolumes(zp_sint32 volume, zp_sint32 panning, zp_sint32 masterVolume,
                                    zp_sint32 panningSeparation, bool muted, zp_sint32& left, zp_sint32& right);

    class ResamplerBase {
    public:
        virtual ~ResamplerBase() {}
        virtual bool isRamping() = 0;
        virtual bool supportsNoChecking() = 0;
        virtual bool supportsFullChecking() = 0;
        // Adds count frames that stay inside the loop (or the sample).
        virtual void addBlockNoCheck(zp_sint32* buffer, TMixerChannel* channel, zp_uint32 count);
        // Adds count frames, testing loop and sample ends after every frame.
        virtual void addBlockFull(zp_sint32* buffer, TMixerChannel* channel, zp_uint32 count);
        virtual void setFrequency(zp_sint32 mixFrequency) { (void)mixFrequency; }
        virtual void setNumChannels(zp_sint32 numChannels) { (void)numChannels; }

        // Adds count frames of one channel, cut into blocks at loop points.
        void addChannel(TMixerChannel* channel, zp_sint32* buffer, zp_sint32 count, zp_sint32 fadeLimit);
        void addChannels(ChannelMixer* mixer, zp_uint32 numChannels, zp_sint32* buffer, zp_sint32 beatIndex,
                         zp_sint32 frames);
        void addChannelsRamping(ChannelMixer* mixer, zp_uint32 numChannels, zp_sint32* buffer, zp_sint32 beatIndex,
                                zp_sint32 frames);
        void addChannelsNormal(ChannelMixer* mixer, zp_uint32 numChannels, zp_sint32* buffer, zp_sint32 beatIndex,
                               zp_sint32 frames);

    private:
        void installPending(TMixerChannel* channel, const TMixerChannel* pending);
    };

    typedef void (ChannelMixer::*FrequencySetter)(zp_sint32 channel, zp_sint32 frequency);

    ChannelMixer(zp_uint32 numChannels, zp_uint32 mixFrequency);
    virtual ~ChannelMixer();

    void mix(zp_sint32* buffer, zp_uint32 count) override;
    virtual zp_sint32 adjustFrequency(zp_uint32 frequency);
    virtual zp_sint32 setBufferSize(zp_uint32 frames);
    // The player's tick engine, run before every beat packet.
    virtual void timerHandler(zp_sint32 beatIndex) = 0;

    void setFrequency(zp_sint32 frequency);
    void setNumChannels(zp_uint32 n);
    void setActiveChannels(zp_uint32 n);
    void setResamplerType(MixerSettings::ResamplerTypes type);

    void setMasterVolume(zp_sint32 volume) { masterVolume = volume; }
    zp_sint32 getMasterVolume() const { return masterVolume; }
    void setPanningSeparation(zp_sint32 separation) { panningSeparation = separation; }
    zp_sint32 getPanningSeparation() const { return panningSeparation; }
    void setDisableMixing(bool disable) { disableMixing = disable; }
    void setAllowFilters(bool allow) { allowFilters = allow; }
    bool getAllowFilters() const { return allowFilters; }
    MixerSettings::ResamplerTypes getResamplerType() const { return (MixerSettings::ResamplerTypes)resamplerType; }
    zp_sint32 getMixFrequency() const { return mixFrequency; }
    zp_uint32 getNumAllocatedChannels() const { return numAllocatedChannels; }
    zp_uint32 getNumMixedChannels() const { return numMixedChannels; }
    zp_uint32 getMixBufferSize() const { return mixBufferSize; }
    zp_uint32 getBeatPacketSize() const { return beatPacketSize; }
    bool isInitialized() const { return initialized; }
    bool isPlaying() const { return playing; }
    bool isPaused() const { return paused; }
    int64_t getSampleCounter() const { return sampleCounter; }
    void resetSampleCounter() { sampleCounter = 0; }
    int64_t getSyncSampleCounter() const { return 0; }

    // The resampler in use, for callers that render records of their own
    // (scopes); null while type 21 is selected.
    ResamplerBase* getResampler() const;
    TMixerChannel* getMixerChannel(zp_sint32 channel) { return &channels[channel]; }
    const TMixerChannel* getMixerChannel(zp_sint32 channel) const { return &channels[channel]; }

    zp_sint32 initDevice();
    zp_sint32 closeDevice();
    void stop();
    zp_sint32 pause();
    zp_sint32 resume();

    void playSample(zp_sint32 channel, zp_sbyte* sampleData, zp_sint32 length, zp_sint32 startOffset,
                    zp_sint32 startFraction, bool offsetWrap, zp_sint32 loopStart, zp_sint32 loopEnd, zp_sint32 flags,
                    bool ramp);
    void setChannelFrequency(zp_sint32 channel, zp_sint32 frequency);
    void setFreq(zp_sint32 channel, zp_sint32 frequency);
    void setChannelVolume(zp_sint32 channel, zp_sint32 volume) { channels[channel].volume = volume; }
    void setChannelPanning(zp_sint32 channel, zp_sint32 panning) { channels[channel].panning = panning; }
    void muteChannel(zp_sint32 channel, bool muted);
    bool isChannelMuted(zp_sint32 channel) const { return (loadFlags(&channels[channel]) & Muted) != 0; }
    void setFilterAttributes(zp_sint32 channel, zp_sint32 cutoff, zp_sint32 resonance);
    zp_sint32 getNumActiveChannels() const;

    zp_uint32 getBeatIndexFromSamplePos(zp_uint32 position) const;
    static zp_uint32 beatPacketsToBufferSize(zp_uint32 mixFrequency, zp_uint32 numPackets);
    void timer(zp_uint32 beatIndex);

    void reallocChannels();
    void clearChannels();
    void resetChannelsFull();
    void resetChannelsWithoutMuting();

protected:
    zp_uint32 numAllocatedChannels;
    zp_uint32 numMixedChannels;
    zp_uint32 lastAllocatedChannels;
    zp_sint32 mixFrequency;
    zp_sint32 mixFrequencyReciprocal;
    zp_sint32* packetBuffer;
    zp_uint32 mixBufferSize;
    zp_uint32 beatPacketSize;
    zp_uint32 carriedFrames;
    TMixerChannel* channels;
    TMixerChannel* rampChannels;
    zp_sint32 masterVolume;
    zp_sint32 panningSeparation;
    zp_sint32 resamplerType;
    FrequencySetter frequencySetters[MixerSettings::NumResamplerTypes];
    ResamplerBase* resamplers[MixerSettings::NumResamplerTypes];
    bool paused;
    bool disableMixing;
    bool allowFilters;
    bool initialized;
    bool playing;
    int64_t sampleCounter;

private:
    ChannelMixer(const ChannelMixer&);
    ChannelMixer& operator=(const ChannelMixer&);

    void freeChannelArrays();
    void snapshotForRamping();
    void writeTimeRecords(zp_uint32 beatIndex);
    void renderPacket(ResamplerBase* resampler, bool ramping, zp_sint32* buffer, zp_uint32 beatIndex);
};
