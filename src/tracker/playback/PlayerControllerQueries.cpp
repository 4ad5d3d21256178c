// What the views ask a controller: the state recorded for the beat packet
// that is being heard, read without a lock while the audio thread writes the
// next packets (a value one packet old is harmless), and the scope points.
#include "playback/PlayerController.h"

#include "audio/AudioDriverInterface.h"
#include "mixer/MasterMixer.h"
#include "module/XModule.h"
#include "player/PlayerSTD.h"
#include "resamplers/ResamplerKernels.h"

namespace {

typedef ChannelMixer::TMixerChannel MixerChannel;
typedef ChannelMixer::TChannelTimeRecord TimeRecord;

// A null result stands for no recorded history or a beat past its end, and callers read it as
// nothing to show.
const TimeRecord* historyAt(const MixerChannel* c, kw_uint32 beat)
{
    if (!c->history || (kw_int32)beat >= c->historyCount)
        return nullptr;
    return &c->history[beat];
}

} // namespace

// Turns the driver's place in the buffer into a beat index, which picks the record matching what
// is heard. Callers must test player first, because it is used here unchecked; without a mixer or
// driver, position 0 is looked up.
kw_uint32 PlayerController::audibleBeat() const
{
    const AudioDriverInterface* driver = mixer ? mixer->getAudioDriver() : nullptr;
    const kw_int32 position = driver ? driver->getBufferPos() : 0;
    return player->getBeatIndexFromSamplePos((zp_uint32)position);
}

kw_int32 PlayerController::getCurrentBeatIndex() const
{
    return player ? (kw_int32)audibleBeat() : 0;
}

void PlayerController::getPosition(kw_int32& order, kw_int32& row) const
{
    // Without a player the outputs keep whatever the caller put in them, so the caller must
    // initialise them.
    if (!player)
        return;
    player->getPosition(order, row, audibleBeat());
}

void PlayerController::getPosition(kw_int32& order, kw_int32& row, kw_int32& tick) const
{
    if (!player)
        return;
    player->getPosition(order, row, tick, audibleBeat());
}

int64_t PlayerController::getPlayTime() const
{
    // The rate test guards the division below. The result is whole seconds, cut off: 66150 samples
    // at 44100 Hz give 1.
    if (!player || player->getMixFrequency() <= 0)
        return 0;
    return (int64_t)((float)player->getSampleCounter() / (float)player->getMixFrequency());
}

void PlayerController::resetPlayTimeCounter()
{
    if (player)
        player->resetSampleCounter();
}

kw_int32 PlayerController::getSongMainVolume() const
{
    if (!player || !module)
        return 255;
    return player->getSongMainVolume(0);
}

void PlayerController::resetMainVolume()
{
    if (player && module)
        player->setMainVolume(module->header.mainvol);
}

kw_int32 PlayerController::getAllNumPlayingChannels() const
{
    return player ? (kw_int32)player->getNumAllocatedChannels() : 0;
}

kw_int32 PlayerController::getPlayerNumPlayingChannels() const
{
    return player ? player->getNumStartedChannels() : 0;
}

kw_int32 PlayerController::getCurrentSamplePosition() const
{
    const AudioDriverInterface* driver = mixer ? mixer->getAudioDriver() : nullptr;
    return driver ? driver->getBufferPos() : 0;
}

// Reads the live channel, not the beat history, so the answer can run ahead of what is heard. note
// and muted are written on a true result and otherwise left alone.
bool PlayerController::isNotePlaying(kw_int32 instrument, kw_int32 channel, kw_int32& note, bool& muted) const
{
    if (!player || channel < 0 || channel >= (kw_int32)player->getNumAllocatedChannels())
        return false;
    const PlayerSTD::TModuleChannel* chn = player->getModuleChannel(channel);
    const zp_uint32 flags = ChannelMixer::loadFlags(player->getMixerChannel(channel));
    if (!chn || !(flags & ChannelMixer::Playing) || chn->ins != instrument || !chn->keyon || chn->note == 0)
        return false;
    note = chn->note;
    muted = (flags & ChannelMixer::Muted) != 0;
    return true;
}

bool PlayerController::isEnvelopePlaying(const TEnvelope& envelope, kw_int32 kind, kw_int32 channel,
                                         kw_int32& position) const
{
    if (!player || channel < 0 || channel >= (kw_int32)player->getNumAllocatedChannels())
        return false;
    const kw_uint32 beat = audibleBeat();
    zp_uword recorded = 0;
    const TEnvelope* shown = nullptr;
    player->getEnvelopeHistory(channel, kind == 0 ? PlayerSTD::EnvelopeVolume : PlayerSTD::EnvelopePanning, beat,
                               recorded, shown);
    // The stored word is read as signed, so 0xFFFF comes out as -1. position is written even when
    // the envelope turns out to be another one and the result is false.
    position = (zp_sword)recorded;
    // Compared by address: the caller must pass the very envelope the player uses, since an equal
    // copy does not match.
    if (!shown || shown != &envelope)
        return false;
    const TimeRecord* r = historyAt(player->getMixerChannel(channel), beat);
    const bool silent = r && (r->volPan & 0xFFFF) == 0;
    // An envelope without the 4 bit in its type is over at its last point: with that point at 96,
    // position 95 is kept and 96 becomes -1. The num test keeps the index from going below zero.
    const bool ended = envelope.num > 0 && !(envelope.type & 4) && position >= envelope.env[envelope.num - 1][0];
    if (ended || silent)
        position = -1;
    return true;
}

bool PlayerController::isSamplePlaying(const TXMSample& sample, kw_int32 channel, kw_int32& position,
                                       kw_int32& volume, kw_int32& pan) const
{
    if (!player || channel < 0 || channel >= (kw_int32)player->getNumAllocatedChannels())
        return false;
    const TimeRecord* r = historyAt(player->getMixerChannel(channel), audibleBeat());
    if (!r)
        return false;
    position = r->position;
    if (position < 0 || !sample.sample || r->sample != reinterpret_cast<const zp_sbyte*>(sample.sample))
        return false;
    // volPan packs the volume in its low 16 bits and the panning in its high 16. 0x00800100 gives
    // volume 0x100 >> 1 = 128 and pan 128.
    volume = (r->volPan & 0xFFFF) >> 1;
    pan = (zp_sword)(r->volPan >> 16);
    return true;
}

bool PlayerController::hasSampleData(kw_uint32 channel) const
{
    if (!player || channel >= player->getNumAllocatedChannels())
        return false;
    const TimeRecord* r = historyAt(player->getMixerChannel((zp_sint32)channel), audibleBeat());
    return r && (r->flags & ChannelMixer::Playing) && (r->volPan & 0xFFFF) != 0;
}

// Feeds the fetcher up to count points of the channel's waveform, covering the stretch that width
// mixed frames would play. It copies the heard record into a scratch channel and runs that through
// the player's resampler, or through the linear interpolation at the end. The fetcher may get
// fewer than count points when the sample ends first.
void PlayerController::grabSampleData(kw_uint32 channel, kw_int32 count, kw_int32 width, SampleDataFetcher& fetcher)
{
    if (!player)
        return;
    if (count < 0)
        count = 0;
    // The resampler path needs two slots a point. Growing to four spares later reallocations: 300
    // points get 1200 slots, enough for up to 600. A null buffer stays null and leads to the
    // interpolating path.
    if (sampleBuffer && sampleBufferSize < 2 * count) {
        delete[] sampleBuffer;
        sampleBufferSize = 4 * count;
        sampleBuffer = new kw_int32[sampleBufferSize];
    }

    const TimeRecord* r = nullptr;
    if (channel < player->getNumAllocatedChannels()) {
        const MixerChannel* live = player->getMixerChannel((zp_sint32)channel);
        if (ChannelMixer::loadFlags(live) & ChannelMixer::Playing)
            r = historyAt(live, audibleBeat());
    }
    // The record names its sample by the data pointer; its length comes from
    // the memory block, so no point is ever read outside that sample.
    const bool is16 = r && (r->flags & ChannelMixer::Sample16Bit);
    const kw_int32 bytes = r && r->sample ? (kw_int32)TXMSample::getPaddedMemSize((const zp_ubyte*)r->sample) : 0;
    const kw_int32 length = is16 ? bytes / 2 : bytes;
    // A flat line of zeros is drawn when nothing plays. Returning here also keeps the modulo
    // operations below from dividing by zero.
    if (length <= 0) {
        for (kw_int32 i = 0; i < count; i++)
            fetcher.fetchSampleData(0);
        return;
    }

    // A private channel takes the stepping, so the live one that the audio thread mixes is not
    // moved.
    MixerChannel c;
    c.sample = const_cast<zp_sbyte*>(r->sample);
    c.sampleLength = length;
    // The unsigned modulo forces any recorded position, even a negative one, into 0 to length - 1.
    // The loop points use length + 1 because an end equal to length is valid: with length 1000,
    // 1000 stays and 1001 becomes 0.
    c.position = (kw_int32)((kw_uint32)r->position % (kw_uint32)length);
    c.positionFraction = r->positionFraction & 0xFFFF;
    c.volume = r->volPan & 0xFFFF;
    c.panning = (kw_uint32)r->volPan >> 16;
    c.loopEnd = (kw_int32)((kw_uint32)r->loopEnd % (kw_uint32)(length + 1));
    c.loopStart = (kw_int32)((kw_uint32)r->loopStart % (kw_uint32)(length + 1));
    zp_uint32 flags = (zp_uint32)r->flags & (ChannelMixer::LoopBits | ChannelMixer::Sample16Bit |
                                             ChannelMixer::Backward | ChannelMixer::FirstPassPending |
                                             ChannelMixer::Playing);
    // A loop that is empty or reversed after the wrapping is dropped, so that no step has to run
    // around it.
    if (c.loopEnd <= c.loopStart)
        flags &= ~(zp_uint32)ChannelMixer::LoopBits;
    if (flags & ChannelMixer::FirstPassPending) {
        // The first pass runs to the sample's end, then the loop takes over.
        c.savedLoopPoint = c.loopEnd > c.loopStart ? c.loopEnd : length;
        c.loopEnd = length;
    } else if (!(flags & ChannelMixer::LoopBits)) {
        c.loopStart = 0;
        c.loopEnd = length;
    }
    // Spreads width frames over count points, in 64 bits because the product can exceed 32. Width
    // 100, step 0x8000 and count 200 give 0x4000.
    const int64_t step64 = (int64_t)width * r->step / (count ? count : 1);
    c.step = (zp_sint32)(step64 > 0x7FFFFFFF ? 0x7FFFFFFF : (step64 < 0 ? 0 : step64));
    c.flags = flags;

    ChannelMixer::ResamplerBase* resampler = player->getResampler();
    // The resampler serves steps up to 0x10000, one whole sample frame a point; wider steps go to
    // the loop below. The test for a positive step also protects the reciprocal's division.
    if (sampleBuffer && resampler && c.step > 0 && c.step <= 0x10000) {
        for (kw_int32 i = 0; i < 2 * count; i++)
            sampleBuffer[i] = 0;
        c.stepReciprocal = 0xFFFFFFFFu / (zp_uint32)c.step;
        // The whole volume goes left and none right, without ramping, so the mono curve is read
        // back from the even slots.
        c.finalVolumeLeft = c.volume << 21;
        c.finalVolumeRight = 0;
        c.rampStepLeft = c.rampStepRight = 0;
        resampler->addChannel(&c, sampleBuffer, count, count);
        for (kw_int32 i = 0; i < count; i++)
            fetcher.fetchSampleData(sampleBuffer[2 * i]);
        return;
    }

    const zp_sbyte* data8 = c.sample;
    const zp_sword* data16 = reinterpret_cast<const zp_sword*>(c.sample);
    const kw_int32 volume = c.volume;
    zp_sint32 pos = c.position, frac = c.positionFraction;
    for (kw_int32 i = 0; i < count; i++) {
        if (pos < 0 || pos >= length)
            break;
        // The next value from inside the sample: at its last frame the loop's
        // start (or the frame itself) stands in for what lies beyond.
        const kw_int32 nextIndex = pos + 1 < length ? pos + 1 : ((flags & ChannelMixer::LoopForward) ? c.loopStart : pos);
        kw_int32 v;
        if (is16) {
            const kw_int32 s = data16[pos], n = data16[nextIndex];
            // The top 12 bits of the fraction weigh the two neighbours. With s = 100, n = 200 and
            // frac = 0x8000 this is (100 * 2048 + 100 * 4096) >> 12 = 150.
            v = ((n - s) * (frac >> 4) + s * 4096) >> 12;
        } else {
            const kw_int32 s = data8[pos], n = data8[nextIndex];
            // The same blend with 8-bit values scaled by 256 to the 16-bit range: 10 and 20 at
            // half way give 3840, which is 15 * 256.
            v = ((n - s) * 256 * (frac >> 4) + s * (1 << 20)) >> 12;
        }
        // Volume 512 leaves the value as it is, and 256 halves it.
        fetcher.fetchSampleData((v * volume) >> 9);
        ResamplerKernels::stepOnce(pos, frac, ResamplerKernels::signedStep(&c, flags));
        if (!ResamplerKernels::endOfFrame(&c, flags, pos, frac))
            break;
    }
}
