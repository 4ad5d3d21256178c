// The part every resampler shares: per-packet preparation of the channels
// (gains, ramps, crossfades, fade-outs) and the block loop that cuts a
// channel's run at loop and sample ends.
#include "mixer/ChannelMixer.h"
#include "resamplers/ResamplerKernels.h"

using namespace ResamplerKernels;

typedef ChannelMixer::TMixerChannel Channel;

namespace ResamplerKernels {

// Folds a position that has left a ping-pong loop back inside, as if it had turned round at the
// ends. With a loop of 10 to 20, 21.25 becomes 18.75: pos is 2 * 20 - 1 - 21 = 18 and the fraction
// turns from 0x4000 to 0xC000. A position exactly on either end is kept, and an empty loop gives
// loopStart.
void reflect(zp_sint32& pos, zp_sint32& frac, zp_sint32 loopStart, zp_sint32 loopEnd)
{
    if ((pos == loopEnd || pos == loopStart) && frac == 0)
        return;
    const zp_sint32 span = loopEnd - loopStart;
    if (span <= 0) {
        pos = loopStart;
        frac = 0;
        return;
    }
    // The path repeats every two spans, so whole periods are removed first and a far overshoot
    // needs few folds. The -1 keeps p outside, so that a fold still follows: in a loop of 10 to
    // 20, 65 drops to 25 and folds to 14.
    const int64_t twoSpans = 2 * (int64_t)span;
    int64_t p = pos;
    if (p > loopEnd)
        p -= ((p - loopEnd - 1) / twoSpans) * twoSpans;
    else if (p < loopStart)
        p += ((loopStart - p - 1) / twoSpans) * twoSpans;
    do {
        if (p >= loopEnd)
            p = 2 * (int64_t)loopEnd - 1 - p;
        else if (p < loopStart)
            p = 2 * (int64_t)loopStart - 1 - p;
        frac = (65536 - frac) & 0xFFFF;
    } while (p < loopStart || p > loopEnd);
    pos = (zp_sint32)p;
}

// Keeps the result from loopStart up to but not including loopEnd: in a loop of 10 to 20, 23 gives
// 13 and 20 gives 10. A position before the loop goes to loopStart.
zp_sint32 wrapForward(zp_sint32 pos, zp_sint32 loopStart, zp_sint32 loopEnd)
{
    const zp_sint32 span = loopEnd - loopStart;
    if (span <= 0)
        return loopStart;
    zp_sint32 m = (zp_sint32)(((int64_t)pos - loopStart) % span);
    if (m < 0)
        m = 0;
    return loopStart + m;
}

// The mirror case counts back from loopEnd, which belongs to the range while loopStart does not:
// in a loop of 10 to 20, 7 gives 17 and 10 gives 20.
zp_sint32 wrapBackward(zp_sint32 pos, zp_sint32 loopStart, zp_sint32 loopEnd)
{
    const zp_sint32 span = loopEnd - loopStart;
    if (span <= 0)
        return loopStart;
    zp_sint32 r = (zp_sint32)(((int64_t)loopEnd - pos) % span);
    if (r < 0)
        r += span;
    return loopEnd - r;
}

} // namespace ResamplerKernels

// addChannel calls the checked form only when supportsFullChecking is true, and otherwise this
// one. A subclass must override each form it can be asked for.
void ChannelMixer::ResamplerBase::addBlockNoCheck(zp_sint32*, TMixerChannel*, zp_uint32)
{
    ZP_ASSERT(false);
}

void ChannelMixer::ResamplerBase::addBlockFull(zp_sint32*, TMixerChannel*, zp_uint32)
{
    ZP_ASSERT(false);
}

namespace {

// The most one unchecked block may advance, in 16.16: its last frame's
// fraction still fits below 2^31.
const int64_t MaxBlockAdvance = 0x7FFFFFFF - 0xFFFF;

// Frames to reach or pass a loop point D (16.16) away, rounded up.
zp_sint32 framesToReach(int64_t distance, zp_uint32 stepReciprocal)
{
    // Clamped to 31 bits, the distance times a 32-bit reciprocal fits in 64 bits.
    if (distance > 0x7FFFFFFF)
        distance = 0x7FFFFFFF;
    else if (distance < -0x7FFFFFFFLL)
        distance = -0x7FFFFFFFLL;
    // At a step of one sample the reciprocal is 65536, and a distance of 2.5 samples (163840)
    // gives 3 frames. The minimum of 1 keeps the caller's loop moving and its divisions defined.
    const int64_t n = (((distance * (int64_t)stepReciprocal) >> 16) + 65535) >> 16;
    if (n < 1)
        return 1;
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : (zp_sint32)n;
}

// Output frames of half the sample up to loopEnd; the ramp of a short
// one-shot sound lasts that long instead of the whole packet.
zp_sint32 rampLength(const Channel* c, zp_sint32 frames)
{
    // With loopEnd at 200 and a reciprocal of 65536, half is 100, so an unlooped sound ramps over
    // 100 frames of a longer packet. Looped sounds, and halves of 0 or beyond the packet, use all
    // frames.
    const int64_t half = (((int64_t)c->stepReciprocal * c->loopEnd) >> 16) >> 1;
    if (!(ChannelMixer::loadFlags(c) & ChannelMixer::LoopBits) && half >= 1 && half <= frames)
        return (zp_sint32)half;
    return frames;
}

} // namespace

// Mixes up to count frames, two buffer values each, in runs that end at loop or sample ends, and
// fixes position and direction between runs. An unlooped sound that ends early leaves the rest of
// the buffer untouched. fadeLimit is the longest fade, in frames, at such an end.
void ChannelMixer::ResamplerBase::addChannel(TMixerChannel* c, zp_sint32* buffer, zp_sint32 count, zp_sint32 fadeLimit)
{
    zp_uint32 flags = loadFlags(c);
    if (!(flags & Playing) || count <= 0)
        return;

    if (supportsFullChecking()) {
        // This is 16 times the loop's length in output frames, so the limit of 128 means 8 frames.
        // At a reciprocal of 65536, a 7-sample loop gives 112 and takes the checked path, where
        // cutting blocks would cost more than testing each frame.
        const int64_t loopFrames =
            ((int64_t)(c->loopEnd - c->loopStart) * 16 * (int64_t)(zp_sint32)c->stepReciprocal) >> 16;
        if (loopFrames < 128 || !supportsNoChecking()) {
            addBlockFull(buffer, c, (zp_uint32)count);
            return;
        }
    }
    if (fadeLimit < 1)
        fadeLimit = 1;

    while (count > 0) {
        flags = loadFlags(c);
        const int64_t step = c->step;
        // The blocks count in 32-bit 16.16: one call may not advance by
        // 32768 samples, which a pitch of megahertz does within a packet.
        zp_sint32 run = count;
        // A step of 40 samples allows 819 frames per run. A step of 0 cannot get here, so the
        // division is defined.
        if ((int64_t)run * step > MaxBlockAdvance) {
            run = (zp_sint32)(MaxBlockAdvance / step);
            if (run < 1)
                run = 1;
        }
        bool fits;
        int64_t distance;
        if (!(flags & Backward)) {
            fits = c->position + (((int64_t)run * step + c->positionFraction) >> 16) < c->loopEnd;
            distance = ((int64_t)c->loopEnd - c->position) * 65536 - c->positionFraction;
        } else {
            fits = c->loopStart < c->position + ((-((int64_t)run * step) - c->positionFraction) >> 16);
            distance = ((int64_t)c->position - c->loopStart) * 65536 + c->positionFraction;
        }
        if (fits) {
            addBlockNoCheck(buffer, c, (zp_uint32)run);
            buffer += 2 * run;
            count -= run;
            continue;
        }
        zp_sint32 n = framesToReach(distance, c->stepReciprocal);
        // Marks a block that stops at run and not at the end point. Backward, fits subtracts the
        // fraction while distance adds it: from 12.5 towards 10, two frames of one sample fail the
        // test, yet n is 3.
        bool isShort = false;
        if (n > run) {
            n = run;
            isShort = true;
        }

        if (!(flags & LoopBits) && !isShort) {
            // The fade takes half the sound's length in frames, at most fadeLimit. With n at 500
            // and fadeLen at 200, 300 frames are mixed with the ramp as it stands and the last 200
            // go down towards zero.
            int64_t fadeLen = (((int64_t)c->loopEnd * c->stepReciprocal) >> 16) >> 1;
            if (fadeLen < 1 || fadeLen > fadeLimit)
                fadeLen = fadeLimit;
            if (fadeLen < n) {
                const zp_sint32 before = n - (zp_sint32)fadeLen;
                addBlockNoCheck(buffer, c, (zp_uint32)before);
                buffer += 2 * before;
                count -= before;
                n = (zp_sint32)fadeLen;
            }
            c->rampStepLeft = -c->finalVolumeLeft / n;
            c->rampStepRight = -c->finalVolumeRight / n;
        }

        addBlockNoCheck(buffer, c, (zp_uint32)n);

        flags = loadFlags(c);
        if (!(flags & LoopBits)) {
            if (!isShort) {
                // The first pass is over: the saved point becomes the loop's end, or its start
                // when playing backward, and the channel loops from now on. The return leaves the
                // remaining frames of this call unmixed.
                if (flags & FirstPassPending) {
                    if (!(flags & Backward)) {
                        c->position = wrapForward(c->position, c->loopStart, c->savedLoopPoint);
                        c->loopEnd = c->savedLoopPoint;
                    } else {
                        c->position = wrapBackward(c->position, c->savedLoopPoint, c->loopEnd);
                        c->loopStart = c->savedLoopPoint;
                    }
                    replaceFlags(c, (flags & ~(zp_uint32)FirstPassPending) | LoopForward);
                    return;
                }
                clearFlags(c, Playing);
                return;
            }
        } else if (flags & LoopPingPong) {
            if (!(flags & Backward)) {
                // A short block may not have crossed the end, so the direction turns only when the
                // position really has.
                if (c->position >= c->loopEnd) {
                    setFlags(c, Backward);
                    reflect(c->position, c->positionFraction, c->loopStart, c->loopEnd);
                }
            } else if (c->position < c->loopStart) {
                clearFlags(c, Backward);
                reflect(c->position, c->positionFraction, c->loopStart, c->loopEnd);
            }
        } else {
            // Positions already in range come back unchanged, so no crossing test is needed. The
            // fraction stays, since the wrap moves by whole samples.
            if (!(flags & Backward))
                c->position = wrapForward(c->position, c->loopStart, c->loopEnd);
            else
                c->position = wrapBackward(c->position, c->loopStart, c->loopEnd);
        }

        buffer += 2 * n;
        count -= n;
    }
}

void ChannelMixer::ResamplerBase::addChannels(ChannelMixer* mixer, zp_uint32 numChannels, zp_sint32* buffer,
                                              zp_sint32 beatIndex, zp_sint32 frames)
{
    const zp_sint32 last = (zp_sint32)(mixer->mixBufferSize / mixer->beatPacketSize);
    if (beatIndex > last)
        beatIndex = last;
    if (isRamping())
        addChannelsRamping(mixer, numChannels, buffer, beatIndex, frames);
    else
        addChannelsNormal(mixer, numChannels, buffer, beatIndex, frames);
}

// The pending sound of the twin record becomes the channel's sound.
void ChannelMixer::ResamplerBase::installPending(TMixerChannel* c, const TMixerChannel* pending)
{
    c->sample = pending->sample;
    c->sampleLength = pending->sampleLength;
    c->loopStart = pending->loopStart;
    c->loopEnd = pending->loopEnd;
    c->position = pending->position;
    c->positionFraction = pending->positionFraction;
    c->savedLoopPoint = pending->savedLoopPoint;
    c->resamplerFraction = pending->resamplerFraction;
    c->resamplerPosition = pending->resamplerFraction;
    // The whole flag word is replaced, ramp state and Muted included, so callers load the flags
    // again before computing volumes.
    replaceFlags(c, pending->flags);
}

// Applies each change at once: a crossfade switches straight to the pending sound, and a fade-out
// stops the channel without mixing it. Volumes are computed after the switch because Muted may
// differ.
void ChannelMixer::ResamplerBase::addChannelsNormal(ChannelMixer* mixer, zp_uint32 numChannels, zp_sint32* buffer,
                                                    zp_sint32, zp_sint32 frames)
{
    for (zp_uint32 i = 0; i < numChannels; i++) {
        TMixerChannel* c = &mixer->channels[i];
        c->index = (zp_sint32)i;
        zp_uint32 flags = loadFlags(c);
        if (!(flags & Playing))
            continue;
        const zp_uint32 state = flags & RampStateBits;
        if (state == CrossFade) {
            installPending(c, &mixer->rampChannels[i]);
        } else if (state == FadeOutStop) {
            clearFlags(c, FadeOutStop | Playing);
            continue;
        }
        computeFinalVolumes(c->volume, c->panning, mixer->masterVolume, mixer->panningSeparation,
                            (loadFlags(c) & Muted) != 0, c->finalVolumeLeft, c->finalVolumeRight);
        addChannel(c, buffer, frames, frames);
    }
}

// Spreads each change over a ramp from the volume reached in the last packet. The twin record
// holds the pending sound as well as the pitch and filter state of the old one. frames must be at
// least 1, since it ends up as a divisor.
void ChannelMixer::ResamplerBase::addChannelsRamping(ChannelMixer* mixer, zp_uint32 numChannels, zp_sint32* buffer,
                                                     zp_sint32, zp_sint32 frames)
{
    const zp_sint32 master = mixer->masterVolume;
    const zp_sint32 separation = mixer->panningSeparation;
    for (zp_uint32 i = 0; i < numChannels; i++) {
        TMixerChannel* c = &mixer->channels[i];
        TMixerChannel* twin = &mixer->rampChannels[i];
        c->index = (zp_sint32)i;
        const zp_uint32 flags = loadFlags(c);
        if (!(flags & Playing))
            continue;

        zp_sint32 targetLeft, targetRight;
        zp_sint32 rampFrames;
        switch (flags & RampStateBits) {
        case CrossFade: {
            const zp_sint32 l1 = rampLength(c, frames);
            // The old sound fades out with the pitch and filter it had
            // before the tick; the new one keeps what the tick set.
            const zp_sint32 step = c->step;
            const zp_uint32 stepReciprocal = c->stepReciprocal;
            const zp_sint32 fa = c->filterA, fb = c->filterB, fc = c->filterC;
            const zp_sint32 h1 = c->filterHistory1, h2 = c->filterHistory2;
            c->step = twin->step;
            c->stepReciprocal = twin->stepReciprocal;
            c->filterA = twin->filterA;
            c->filterB = twin->filterB;
            c->filterC = twin->filterC;
            c->filterHistory1 = twin->filterHistory1;
            c->filterHistory2 = twin->filterHistory2;
            clearFlags(c, RampIn | CrossFade);

            c->rampStepLeft = -c->finalVolumeLeft / l1;
            c->rampStepRight = -c->finalVolumeRight / l1;
            // The buffer pointer does not move, so the fading sound and the new one are added over
            // the same frames.
            addChannel(c, buffer, l1, frames);

            // This has to wait until the old sound is mixed, as it overwrites sample and position.
            // If the old sound ended during its fade and lost Playing, the twin's flags replace
            // that state.
            installPending(c, twin);
            c->step = step;
            c->stepReciprocal = stepReciprocal;
            c->filterA = fa;
            c->filterB = fb;
            c->filterC = fc;
            c->filterHistory1 = h1;
            c->filterHistory2 = h2;

            // Measured again because loopEnd and the loop flags now belong to the new sound.
            rampFrames = rampLength(c, frames);
            computeFinalVolumes(c->volume, c->panning, master, separation, (loadFlags(c) & Muted) != 0,
                                targetLeft, targetRight);
            c->finalVolumeLeft = c->finalVolumeRight = 0;
            c->rampStepLeft = targetLeft / rampFrames;
            c->rampStepRight = targetRight / rampFrames;
            addChannel(c, buffer, rampFrames, frames);
            break;
        }
        case FadeOutStop: {
            const zp_sint32 n = rampLength(c, frames);
            c->rampStepLeft = -c->finalVolumeLeft / n;
            c->rampStepRight = -c->finalVolumeRight / n;
            if (n)
                addChannel(c, buffer, n, frames);
            clearFlags(c, FadeOutStop | Playing);
            continue;
        }
        // Unlike the default case, the ramp may be shorter than the packet, so that a short
        // unlooped sound reaches its volume before it is over.
        case RampIn: {
            clearFlags(c, RampIn | CrossFade);
            rampFrames = rampLength(c, frames);
            computeFinalVolumes(c->volume, c->panning, master, separation, (loadFlags(c) & Muted) != 0,
                                targetLeft, targetRight);
            c->rampStepLeft = (targetLeft - c->finalVolumeLeft) / rampFrames;
            c->rampStepRight = (targetRight - c->finalVolumeRight) / rampFrames;
            if (rampFrames)
                addChannel(c, buffer, rampFrames, frames);
            break;
        }
        default:
            computeFinalVolumes(c->volume, c->panning, master, separation, (flags & Muted) != 0, targetLeft,
                                targetRight);
            // The division drops a remainder smaller than frames. The next packet starts from the
            // volume actually reached, so these errors do not add up.
            c->rampStepLeft = (targetLeft - c->finalVolumeLeft) / frames;
            c->rampStepRight = (targetRight - c->finalVolumeRight) / frames;
            addChannel(c, buffer, frames, frames);
            continue;
        }

        // With the steps at zero, the rest of the packet holds the volume reached. If the sound
        // ended within its ramp, addChannel returns at once.
        c->rampStepLeft = c->rampStepRight = 0;
        if (rampFrames < frames)
            addChannel(c, buffer + 2 * rampFrames, frames - rampFrames, frames);
    }
}
