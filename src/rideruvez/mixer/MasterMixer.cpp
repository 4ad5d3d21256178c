/*
 * Drives an audio driver and turns a table of device slots into its 16-bit stereo output. Control
 * calls open, start, stop and reconfigure the driver, while mixerHandler, on the audio thread,
 * sums the slots into mixBuffer. Both sides meet in the atomic pointer and state bits of a slot:
 * control calls leave requests there, mixerHandler answers them, and mixingSlot shows which slot
 * it is busy with. Opening may change buffer size and rate to what the driver grants, and the
 * listener is told.
 */
#include "mixer/MasterMixer.h"

#include "audio/AudioDriverManager.h"

#include <cstring>
#include <thread>

// Zero slots still allocate one element, but numDevices stays 0, so addDevice then refuses every
// device. The driver is not touched until openAudioDevice.
MasterMixer::MasterMixer(zp_uint32 rate, zp_uint32 frames, zp_uint32 slots, AudioDriverInterface* driver)
    : listener(0), sampleRate(rate), bufferSize(frames), mixBuffer(0), sampleShift(0), disableMixing(false),
      numDevices(slots), filter(0), devices(new DeviceSlot[slots ? slots : 1]), audioDriverManager(0),
      audioDriver(driver), initialized(false), started(false), paused(false), mixingSlot(-1)
{
}

MasterMixer::~MasterMixer()
{
    // The driver may have come from the manager, so it is stopped and closed while the manager
    // still exists.
    cleanup();
    delete audioDriverManager;
    delete[] devices;
}

void MasterMixer::notify(MasterMixerNotifications notification)
{
    if (listener)
        listener->masterMixerNotification(notification);
}

AudioDriverManager* MasterMixer::getAudioDriverManager()
{
    if (!audioDriverManager)
        audioDriverManager = new AudioDriverManager();
    return audioDriverManager;
}

// On a negative driver result the mixer stays uninitialized with no mixBuffer, and a later call
// starts over.
zp_sint32 MasterMixer::openAudioDevice()
{
    if (initialized)
        return 0;
    if (!audioDriver)
        audioDriver = getAudioDriverManager()->getPreferredAudioDriver();
    if (bufferSize == 0) {
        const zp_sint32 preferred = audioDriver->getPreferredBufferSize();
        bufferSize = preferred > 0 ? (zp_uint32)preferred : 0;
        notify(BufferSizeChanged);
    }
    // mixerHandler writes into mixBuffer, so the driver is stopped before the array goes.
    stop();
    delete[] mixBuffer;
    mixBuffer = 0;

    // The driver counts values, not frames: 1024 frames are requested as 2048. A positive answer
    // is the size granted, so 4096 makes bufferSize 2048; zero keeps the requested size.
    const zp_sint32 result = audioDriver->initDevice((zp_sint32)(2 * bufferSize), sampleRate, this);
    if (result < 0)
        return result;
    if (result > 0) {
        bufferSize = (zp_uint32)result >> 1;
        notify(BufferSizeChanged);
    }
    if ((zp_uint32)audioDriver->getMixFrequency() != sampleRate) {
        sampleRate = (zp_uint32)audioDriver->getMixFrequency();
        notify(SampleRateChanged);
    }
    // Zero-filled, so the sample queries read silence before the first mix; at least one element
    // even for an empty buffer.
    mixBuffer = new zp_sint32[bufferSize > 0 ? 2 * bufferSize : 1]();
    initialized = true;
    return 0;
}

// Opens the device on demand. Only a zero from the driver counts as started; after another result
// the device stays open.
zp_sint32 MasterMixer::start()
{
    if (started.load())
        return 0;
    if (!initialized) {
        const zp_sint32 result = openAudioDevice();
        if (result < 0)
            return result;
    }
    const zp_sint32 result = audioDriver->start();
    if (result == 0)
        started.store(true);
    return result;
}

// If the driver refuses, started stays true, and removals and pauses go on as requests to the
// audio thread.
zp_sint32 MasterMixer::stop()
{
    if (!started.load())
        return 0;
    const zp_sint32 result = audioDriver->stop();
    if (result == 0)
        started.store(false);
    return result;
}

zp_sint32 MasterMixer::pause()
{
    const zp_sint32 result = audioDriver ? audioDriver->pause() : 0;
    paused = true;
    return result;
}

zp_sint32 MasterMixer::resume()
{
    paused = false;
    return audioDriver ? audioDriver->resume() : 0;
}

// A nonzero driver result leaves initialized set, which makes setBufferSize and setSampleRate give
// up their change.
zp_sint32 MasterMixer::closeAudioDevice()
{
    if (started.load())
        stop();
    if (!initialized)
        return 0;
    if (!audioDriver) {
        initialized = false;
        return 0;
    }
    const zp_sint32 result = audioDriver->closeDevice();
    if (result == 0)
        initialized = false;
    return result;
}

void MasterMixer::cleanup()
{
    stop();
    closeAudioDevice();
    delete[] mixBuffer;
    mixBuffer = 0;
}

// The first match wins, so a device added twice is found at its lower slot. A null device finds
// the first free slot.
zp_sint32 MasterMixer::findSlot(Mixable* device) const
{
    for (zp_uint32 i = 0; i < numDevices; i++)
        if (devices[i].mixable.load() == device)
            return (zp_sint32)i;
    return -1;
}

bool MasterMixer::addDevice(Mixable* device, bool pausedDevice)
{
    for (zp_uint32 i = 0; i < numDevices; i++) {
        if (devices[i].mixable.load())
            continue;
        // The flags go first, so the audio thread never sees a half-filled slot.
        devices[i].state.store(pausedDevice ? (zp_uint32)SlotPaused : 0u);
        // From this store on mixerHandler may mix the device.
        devices[i].mixable.store(device);
        return true;
    }
    return false;
}

// Also true for a device that was never added. After a non-blocking removeDevice it stays false
// until the audio thread has answered.
bool MasterMixer::isDeviceRemoved(Mixable* device)
{
    return findSlot(device) < 0;
}

// A pause that is only requested does not count yet.
bool MasterMixer::isDevicePaused(Mixable* device)
{
    const zp_sint32 slot = findSlot(device);
    return slot >= 0 && (devices[slot].state.load() & SlotPaused) != 0;
}

// Has no time limit. Called from inside that slot's own mix, it would wait for itself forever.
void MasterMixer::waitUntilNotMixing(zp_sint32 slot)
{
    while (mixingSlot.load() == slot)
        std::this_thread::yield();
}

void MasterMixer::waitForAnswer(zp_sint32 slot, Mixable* device, bool removal)
{
    // One buffer's time in milliseconds: 4096 frames at 44100 Hz give about 92.9, so limit is 92
    // and there are ten polls, at 0 to 90. The lower bound of 1 ensures at least one poll.
    double timeout = 2.0 * ((double)(bufferSize / 2) / (double)sampleRate * 1000.0);
    if (timeout < 1.0)
        timeout = 1.0;
    else if (timeout > 5000.0)
        timeout = 5000.0;
    const zp_sint32 limit = (zp_sint32)timeout;
    DeviceSlot& s = devices[slot];
    for (zp_sint32 elapsed = 0; elapsed < limit; elapsed += 10) {
        const bool answered = removal ? s.mixable.load() != device : (s.state.load() & SlotPaused) != 0;
        if (answered)
            return;
        audioDriver->msleep(10);
    }
    // No answer came in time, so the request is carried out from this side. The pause loop ends as
    // soon as SlotPaused is seen, whoever set it; a failed exchange reloads st.
    if (removal) {
        if (s.mixable.load() == device) {
            s.state.fetch_and(~(zp_uint32)RemoveRequested);
            s.mixable.store(0);
        }
    } else {
        zp_uint32 st = s.state.load();
        while (!(st & SlotPaused) &&
               !s.state.compare_exchange_weak(st, (st & ~(zp_uint32)PauseRequested) | SlotPaused)) {
        }
    }
}

// Without blocking, true only means that the request was left: the device must stay alive until
// isDeviceRemoved reports it gone.
bool MasterMixer::removeDevice(Mixable* device, bool blocking)
{
    const zp_sint32 slot = findSlot(device);
    if (slot < 0)
        return false;
    DeviceSlot& s = devices[slot];
    if (!started.load()) {
        s.state.fetch_and(~(zp_uint32)RemoveRequested);
        s.mixable.store(0);
        // A callback that began before the driver stopped may still be in it.
        waitUntilNotMixing(slot);
        return true;
    }
    s.state.fetch_or(RemoveRequested);
    if (!blocking)
        return true;
    waitForAnswer(slot, device, true);
    // After a timeout the slot was cleared from this side, perhaps in the middle of the device's
    // mix, which has to end before the caller gets the device back.
    waitUntilNotMixing(slot);
    return true;
}

bool MasterMixer::pauseDevice(Mixable* device, bool blocking)
{
    const zp_sint32 slot = findSlot(device);
    if (slot < 0)
        return false;
    DeviceSlot& s = devices[slot];
    // With the driver stopped no buffer would come to answer a request, so the mark is set
    // directly.
    if (!started.load())
        return pauseDeviceAtOnce(device);
    s.state.fetch_or(PauseRequested);
    if (!blocking)
        return true;
    waitForAnswer(slot, device, false);
    waitUntilNotMixing(slot);
    return true;
}

bool MasterMixer::pauseDeviceAtOnce(Mixable* device)
{
    const zp_sint32 slot = findSlot(device);
    if (slot < 0)
        return false;
    // The audio thread publishes the slot it mixes before it looks at the
    // state again, so it either sees this mark or is waited for here.
    DeviceSlot& s = devices[slot];
    // Swaps the request for the mark in one step and keeps a pending removal: state 3 (remove and
    // pause requested) becomes 5.
    zp_uint32 st = s.state.load();
    while (!s.state.compare_exchange_weak(st, (st & ~(zp_uint32)PauseRequested) | SlotPaused)) {
    }
    waitUntilNotMixing(slot);
    return true;
}

// Looks at every slot, so a device added twice has its first paused entry resumed. Withdrawing a
// mere request does not count as a resume and ends in false.
bool MasterMixer::resumeDevice(Mixable* device)
{
    for (zp_uint32 i = 0; i < numDevices; i++) {
        DeviceSlot& s = devices[i];
        if (s.mixable.load() != device)
            continue;
        // A resume also withdraws a pause request that is still pending, so
        // that the audio thread cannot pause the device again afterwards.
        zp_uint32 st = s.state.load();
        while ((st & (SlotPaused | PauseRequested)) &&
               !s.state.compare_exchange_weak(st, st & ~(zp_uint32)(SlotPaused | PauseRequested))) {
        }
        // A successful exchange leaves the old bits in st, so this asks whether the slot was
        // paused before.
        if (st & SlotPaused)
            return true;
    }
    return false;
}

// Leaves the device closed, so the caller has to start again. If closing fails, the old size and
// mixBuffer stay.
zp_sint32 MasterMixer::setBufferSize(zp_uint32 frames)
{
    if (frames == bufferSize)
        return 0;
    if (started.load())
        stop();
    if (initialized) {
        const zp_sint32 result = closeAudioDevice();
        if (result != 0)
            return result;
    }
    bufferSize = frames;
    delete[] mixBuffer;
    mixBuffer = 0;
    notify(BufferSizeChanged);
    return 0;
}

// Works like setBufferSize but keeps mixBuffer, whose length does not depend on the rate.
zp_sint32 MasterMixer::setSampleRate(zp_uint32 rate)
{
    if (rate == sampleRate)
        return 0;
    if (started.load())
        stop();
    if (initialized) {
        const zp_sint32 result = closeAudioDevice();
        if (result != 0)
            return result;
    }
    sampleRate = rate;
    notify(SampleRateChanged);
    return 0;
}

// An unknown name selects the preferred driver and still returns false. If the choice is the
// current driver, playback goes on untouched.
bool MasterMixer::setCurrentAudioDriverByName(const char* name)
{
    AudioDriverManager* manager = getAudioDriverManager();
    AudioDriverInterface* driver = manager->getAudioDriverByName(name);
    const bool found = driver != 0;
    if (!driver)
        driver = manager->getPreferredAudioDriver();
    if (driver == audioDriver)
        return found;
    if (initialized) {
        if (started.load())
            stop();
        if (audioDriver && audioDriver->closeDevice() == 0)
            initialized = false;
    }
    audioDriver = driver;
    return found;
}

const char* MasterMixer::getCurrentAudioDriverName() const
{
    return audioDriver ? audioDriver->getDriverID() : 0;
}

void MasterMixer::mixerHandler(zp_sword* out)
{
    // Size and mode are read once, so one buffer is handled the same way from beginning to end.
    const zp_uint32 frames = bufferSize;
    const bool silent = disableMixing.load(std::memory_order_relaxed);
    if (!silent)
        std::memset(mixBuffer, 0, sizeof(zp_sint32) * 2 * frames);

    for (zp_uint32 i = 0; i < numDevices; i++) {
        DeviceSlot& s = devices[i];
        zp_uint32 st = s.state.load();
        if (st & RemoveRequested) {
            // Looked at again once published: a caller that forced this
            // removal meanwhile and put a new device into the slot must not
            // lose it to the request it already withdrew.
            mixingSlot.store((zp_sint32)i);
            if ((s.state.load() & RemoveRequested) && s.mixable.load()) {
                // The bit goes before the pointer: a null pointer frees the slot for addDevice,
                // and clearing the bit afterwards could wipe a request meant for the next device.
                s.state.fetch_and(~(zp_uint32)RemoveRequested);
                s.mixable.store(0);
            }
            mixingSlot.store(-1);
            continue;
        }
        Mixable* device = s.mixable.load();
        if (!device)
            continue;
        if (st & PauseRequested) {
            // The acknowledgement; a resume that withdrew the request first wins.
            if (s.state.compare_exchange_strong(st, (st & ~(zp_uint32)PauseRequested) | SlotPaused))
                continue;
        }
        // A failed exchange above has put the current bits into st, so a device whose pause was
        // withdrawn passes here and is mixed in this buffer.
        if (st & SlotPaused)
            continue;
        // Publish before looking again, so that a caller forcing a pause or a
        // removal either is seen here or waits for this mix to end.
        mixingSlot.store((zp_sint32)i);
        if (s.mixable.load() == device && !(s.state.load() & SlotPaused))
            device->mix(mixBuffer, frames);
        mixingSlot.store(-1);
    }

    if (silent)
        return;
    // One load serves both test and call, so a setFilter in between cannot slip in a null.
    if (Mixable* f = filter.load())
        f->mix(mixBuffer, frames);

    // Clipping comes before the shift: with shift 2 the limits are -131072 and 131071, so 200000
    // becomes 131071 and leaves as 32767. A shift of at most 15 keeps the limits within 32 bits.
    zp_sint32 shift = sampleShift.load(std::memory_order_relaxed);
    shift = shift < 0 ? 0 : (shift > 15 ? 15 : shift);
    const zp_sint32 high = (32768 << shift) - 1, low = -(32768 << shift);
    for (zp_uint32 i = 0; i < 2 * frames; i++) {
        zp_sint32 v = mixBuffer[i];
        v = v < low ? low : (v > high ? high : v);
        out[i] = (zp_sword)(v >> shift);
    }
}

// The audio thread may be summing meanwhile, so the value can belong to an unfinished mix. Frame
// 3, channel 1 is element 7.
zp_sint32 MasterMixer::readMix(zp_sint32 frame, zp_sint32 channel) const
{
    return __atomic_load_n(&mixBuffer[2 * frame + channel], __ATOMIC_RELAXED);
}

// Without a time query the whole buffer is searched; otherwise the bufferSize + 1 positions ending
// at position. The result can reach 32768, from a sample of -32768.
zp_sint32 MasterMixer::getCurrentSamplePeak(zp_sint32 position, zp_sint32 channel)
{
    if (!audioDriver || !mixBuffer || bufferSize == 0)
        return 0;
    channel &= 1;
    zp_sint32 peak = 0;
    if (!audioDriver->supportsTimeQuery()) {
        for (zp_uint32 i = 0; i < bufferSize; i++) {
            zp_sint32 v = readMix((zp_sint32)i, channel);
            v = v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
            if (v < 0)
                v = -v;
            if (v > peak)
                peak = v;
        }
        return peak;
    }
    // The window would begin below the 32-bit range that getCurrentSample takes. The 64-bit
    // counter likewise lets the loop end at the highest position.
    if ((int64_t)position - (int64_t)bufferSize < INT32_MIN)
        return 0;
    for (int64_t p = (int64_t)position - bufferSize; p <= position; p++) {
        zp_sint32 v = getCurrentSample((zp_sint32)p, channel);
        if (v < 0)
            v = -v;
        if (v > peak)
            peak = v;
    }
    return peak;
}

zp_sword MasterMixer::getCurrentSample(zp_sint32 position, zp_sint32 channel)
{
    if (!mixBuffer || bufferSize == 0)
        return 0;
    // Positions run forwards and then backwards through the buffer: with 512 frames, 600 reads
    // frame 423 and 1024 reads frame 0 again. Negative ones mirror, and 64 bits hold the negated
    // minimum.
    int64_t p = position < 0 ? -(int64_t)position : position;
    p %= 2 * (int64_t)bufferSize;
    const zp_sint32 frame = (zp_sint32)(p < bufferSize ? p : 2 * (int64_t)bufferSize - 1 - p);
    zp_sint32 v = readMix(frame, channel & 1);
    v = v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
    return (zp_sword)v;
}
