/*
 * Puts one song player and one master mixer behind a single set of calls, for live playback and
 * for rendering to a file. Settings are stored here and passed on to the player or mixer if it
 * exists; startPlaying creates both when needed and configures them from the stored values.
 * Playback positions are found by turning the driver's buffer position into a beat index and
 * asking the player about that beat. exportToWAV leaves the live pair alone: it builds its own
 * mixer and player from the same settings and advances the driver in a loop until the song, the
 * requested range or the time limit ends.
 */
#include "player/PlayerGeneric.h"

#include <cstring>

#include "audio/AudioDriverManager.h"
#include "audio/AudioDriver_NULL.h"
#include "player/PlayerSTD.h"
#include "audio/WAVWriter.h"
#include "module/XMFile.h"
#include "module/XModule.h"

namespace {

// Watches the unclipped mix of a render for its largest absolute value.
class PeakAutoAdjustFilter : public Mixable
{
public:
    int sampleShift = 0;
    int masterVolume = 256;
    // Stays 0 for a silent render or when the filter is not installed, and the volume calculation
    // must then be skipped because it divides by this.
    int peak = 0;

    void mix(zp_sint32* buffer, zp_uint32 count) override
    {
        // A frame is two samples, left and right. The value is widened before negation because the
        // most negative 32-bit number has no positive counterpart; its size is then held at
        // 0x7FFFFFFF.
        for (zp_uint32 i = 0; i < count * 2; i++) {
            const int64_t v = buffer[i] < 0 ? -(int64_t)buffer[i] : (int64_t)buffer[i];
            if (v > peak)
                peak = v > 0x7FFFFFFF ? 0x7FFFFFFF : (int)v;
        }
    }
};

// The caller owns the copy and frees it with delete[]. Null stays null, and n + 1 bytes take the
// terminator along.
char* copyString(const char* s)
{
    if (!s)
        return nullptr;
    const size_t n = std::strlen(s);
    char* copy = new char[n + 1];
    std::memcpy(copy, s, n + 1);
    return copy;
}

} // namespace

static constexpr int PlayModeOptionFirst = PlayModeSettings::PlayModeOptionFirst;
// One past the last option, so loops and asserts use it as an exclusive bound.
static constexpr int PlayModeOptionLast = PlayModeSettings::PlayModeOptionLast;

void PlayerGeneric::MixerNotificationListener::masterMixerNotification(
    MasterMixer::MasterMixerNotifications /*notification*/)
{
    // The kind of notification does not matter: rate and buffer size are simply read again from
    // the mixer.
    player.adjustSettings();
}

// No mixer or player is made yet; that waits for startPlaying, so settings can be changed first. A
// driver passed in stays the caller's, as the destructor does not delete it.
PlayerGeneric::PlayerGeneric(int frequency, AudioDriverInterface* driver)
    : playMode(PlayModeSettings::PlayModeAuto),
      mixer(nullptr),
      listener(nullptr),
      player(nullptr),
      resamplerType((MixerSettings::ResamplerTypes)0),
      mixFrequency(frequency),
      audioDriver(driver),
      bufferSize(0),
      sampleShift(0),
      powerOfTwoCompensationFlag(false),
      audioDriverName(nullptr),
      paused(false),
      disableMixing(false),
      allowFilters(false),
      idle(false),
      playOneRowOnly(false),
      repeat(false),
      resetOnStopFlag(false),
      resetMainVolumeOnStartPlayFlag(true),
      peakAutoAdjust(false),
      masterVolume(256),
      panningSeparation(256),
      numMaxVirChannels(256),
      lastRenderEnd(RenderEndedWithSong)
{
    options[PlayModeSettings::PlayModeOptionAllow8xx] = true;
    options[PlayModeSettings::PlayModeOptionAllowE8x] = false;
    options[PlayModeSettings::PlayModeOptionPTPitchLimit] = true;
    listener = new MixerNotificationListener(*this);
    AudioDriverManager manager;
    AudioDriverInterface* preferred = manager.getPreferredAudioDriver();
    // Copied because the manager that supplied the name is gone when the constructor returns.
    audioDriverName = copyString(preferred ? preferred->getDriverID() : "");
}

PlayerGeneric::~PlayerGeneric()
{
    if (player) {
        if (mixer && mixer->isPlaying() && !mixer->isPaused() && !mixer->isDeviceRemoved(player))
            mixer->removeDevice(player, true);
        delete player;
    }
    // The mixer holds a pointer to the listener, so the listener must be deleted after it.
    delete mixer;
    delete[] audioDriverName;
    delete listener;
}

// The mixer's values win over the stored ones, and the player is then brought into line, so both
// run at the same rate and buffer size.
void PlayerGeneric::adjustSettings()
{
    if (!mixer)
        return;
    mixFrequency = (int)mixer->getSampleRate();
    bufferSize = mixer->getBufferSize();
    if (player) {
        player->setBufferSize(bufferSize);
        player->adjustFrequency((zp_uint32)mixFrequency);
    }
}

void PlayerGeneric::setAudioDriverName(const char* name)
{
    // The old string is freed before the new one is copied, so name must not point to
    // audioDriverName itself.
    delete[] audioDriverName;
    audioDriverName = copyString(name);
}

// --- player choice ------------------------------------------------------------

int PlayerGeneric::getPreferredPlayerType(XModule* module)
{
    if (module && module->type >= XModule::ModuleTypeUnknown && module->type <= XModule::ModuleTypeXM)
        return PlayerBase::PlayerType_STD;
    return -1;
}

// The caller owns the new player. It knows only the mixing rate so far; startPlaying applies the
// other settings.
PlayerBase* PlayerGeneric::getPreferredPlayer(XModule* module) const
{
    if (getPreferredPlayerType(module) == PlayerBase::PlayerType_STD)
        return new PlayerSTD((zp_uint32)mixFrequency);
    return nullptr;
}

// --- settings -----------------------------------------------------------------

zp_uint32 PlayerGeneric::mixerBufferSize(zp_uint32 frames) const
{
    // With compensation on, 1000 frames become 1024 and 1024 stay as they are. Sizes above 32768
    // are passed through without rounding.
    if (!powerOfTwoCompensationFlag || frames > 32768)
        return frames;
    zp_uint32 size = 1;
    while (size < frames)
        size <<= 1;
    return size;
}

int PlayerGeneric::setBufferSize(zp_uint32 frames)
{
    // Keeps the size that was asked for, not the rounded one, so that a later change of the
    // compensation flag can work it out afresh.
    bufferSize = frames;
    if (!mixer)
        return 0;
    return mixer->setBufferSize(mixerBufferSize(frames));
}

int PlayerGeneric::beatPacketsToBufferSize(zp_uint32 numBeats) const
{
    // A live player may run at another rate than the stored one, and the length of a beat in
    // frames depends on the rate.
    const zp_uint32 frequency = player ? (zp_uint32)player->getMixFrequency() : (zp_uint32)mixFrequency;
    return (int)ChannelMixer::beatPacketsToBufferSize(frequency, numBeats);
}

int PlayerGeneric::adjustBufferSize(zp_uint32 numBeats)
{
    return setBufferSize((zp_uint32)beatPacketsToBufferSize(numBeats));
}

int PlayerGeneric::setPowerOfTwoCompensationFlag(bool flag)
{
    if (!mixer || flag == powerOfTwoCompensationFlag)
        return 0;
    powerOfTwoCompensationFlag = flag;
    // Works from the stored request, so switching the flag off brings back the unrounded size.
    mixer->setBufferSize(mixerBufferSize(bufferSize));
    return 0;
}

void PlayerGeneric::adjustFrequency(zp_uint32 frequency)
{
    mixFrequency = (int)frequency;
    // The player is not told here; adjustSettings passes the rate on when the mixer sends a
    // notification.
    if (mixer)
        mixer->setSampleRate(frequency);
}

int PlayerGeneric::getMixFrequency() const
{
    return player ? player->getMixFrequency() : mixFrequency;
}

void PlayerGeneric::setPlayMode(PlayModeSettings::PlayModes mode)
{
    playMode = mode;
    if (player)
        player->setPlayMode(mode);
}

PlayModeSettings::PlayModes PlayerGeneric::getPlayMode() const
{
    return player ? player->getPlayMode() : playMode;
}

void PlayerGeneric::setResamplerType(MixerSettings::ResamplerTypes type)
{
    resamplerType = type;
    if (player)
        player->setResamplerType(type);
}

void PlayerGeneric::setResamplerType(bool interpolation, bool ramping)
{
    // Ramping is bit 0 and interpolation bit 1, so both together select type 3.
    setResamplerType((MixerSettings::ResamplerTypes)((interpolation ? 2 : 0) + (ramping ? 1 : 0)));
}

MixerSettings::ResamplerTypes PlayerGeneric::getResamplerType() const
{
    return player ? (MixerSettings::ResamplerTypes)player->getResamplerType() : resamplerType;
}

void PlayerGeneric::setSampleShift(int shift)
{
    sampleShift = shift;
    if (mixer)
        mixer->setSampleShift(shift);
}

int PlayerGeneric::getSampleShift() const
{
    return mixer ? mixer->getSampleShift() : sampleShift;
}

void PlayerGeneric::setMasterVolume(int volume)
{
    masterVolume = volume;
    if (player)
        player->setMasterVolume(volume);
}

int PlayerGeneric::getMasterVolume() const
{
    return player ? player->getMasterVolume() : masterVolume;
}

void PlayerGeneric::setPanningSeparation(int separation)
{
    panningSeparation = separation;
    if (player)
        player->setPanningSeparation(separation);
}

int PlayerGeneric::getPanningSeparation() const
{
    return player ? player->getPanningSeparation() : panningSeparation;
}

void PlayerGeneric::setDisableMixing(bool b)
{
    disableMixing = b;
    if (player)
        player->setDisableMixing(b);
}

void PlayerGeneric::setAllowFilters(bool b)
{
    allowFilters = b;
    if (player)
        player->setAllowFilters(b);
}

bool PlayerGeneric::getAllowFilters() const
{
    return player ? player->getAllowFilters() : allowFilters;
}

void PlayerGeneric::setIdle(bool b)
{
    idle = b;
    if (player)
        player->setIdle(b);
}

bool PlayerGeneric::isIdle() const
{
    return player ? player->isIdle() : idle;
}

void PlayerGeneric::setRepeat(bool b)
{
    repeat = b;
    if (player)
        player->setRepeat(b);
}

bool PlayerGeneric::isRepeating() const
{
    return player ? player->isRepeating() : repeat;
}

void PlayerGeneric::resetOnStop(bool b)
{
    resetOnStopFlag = b;
    if (player)
        player->resetOnStop(b);
}

void PlayerGeneric::resetMainVolumeOnStartPlay(bool b)
{
    resetMainVolumeOnStartPlayFlag = b;
    if (player)
        player->resetMainVolumeOnStartPlay(b);
}

void PlayerGeneric::enable(PlayModeSettings::PlayModeOptions option, bool b)
{
    ZP_ASSERT(option>=PlayModeOptionFirst && option<PlayModeOptionLast);
    // Stored even while a player exists, so that the next player startPlaying creates gets the
    // same options.
    options[option] = b;
    if (player)
        player->enable(option, b);
}

bool PlayerGeneric::isEnabled(PlayModeSettings::PlayModeOptions option) const
{
    ZP_ASSERT(option>=PlayModeOptionFirst && option<PlayModeOptionLast);
    return player ? player->isEnabled(option) : options[option];
}

// --- off-line rendering -------------------------------------------------------

zp_sint32 PlayerGeneric::exportToWAV(const char* fileName, XModule* module, zp_sint32 startOrder, zp_sint32 endOrder,
                                     const zp_ubyte* mutingArray, zp_uint32 mutingNumChannels,
                                     const zp_ubyte* customPanningTable, AudioDriverBase* preferredDriver,
                                     zp_sint32* timingLUT)
{
    // Stays null when the caller supplies a driver, and so marks who owns the driver when the
    // render ends.
    WAVWriter* wavWriter = nullptr;
    AudioDriverInterface* driver = preferredDriver;
    if (!driver) {
        wavWriter = new WAVWriter(fileName);
        if (!wavWriter->isOpen()) {
            delete wavWriter;
            return -1;
        }
        driver = wavWriter;
    }

    // Callers set a buffer size first; without one, render in the usual 1024.
    const zp_uint32 frames = bufferSize ? bufferSize : 1024;

    // A separate mixer, so a render does not disturb live playback.
    MasterMixer* localMixer = new MasterMixer((zp_uint32)mixFrequency, frames, 1, driver);
    localMixer->setSampleShift(sampleShift);
    localMixer->setDisableMixing(disableMixing);

    PlayerSTD* renderPlayer = new PlayerSTD((zp_uint32)mixFrequency);

    PeakAutoAdjustFilter filter;
    // The filter lives on the stack, which works because localMixer is deleted before this
    // function returns.
    if (peakAutoAdjust)
        localMixer->setFilter(&filter);

    renderPlayer->adjustFrequency((zp_uint32)mixFrequency);
    renderPlayer->resetOnStop(resetOnStopFlag);
    renderPlayer->setBufferSize(frames);
    renderPlayer->setResamplerType(resamplerType);
    renderPlayer->setDisableMixing(disableMixing);
    renderPlayer->setMasterVolume(masterVolume);
    for (int i = PlayModeOptionFirst; i < PlayModeOptionLast; i++)
        renderPlayer->enable((PlayModeSettings::PlayModeOptions)i, options[i]);
    renderPlayer->setPlayMode(playMode);
    renderPlayer->setAllowFilters(allowFilters);

    localMixer->addDevice(renderPlayer, false);

    // Caps the order count at 256, and makes it 0 without a module so that the range tests below
    // fail.
    const zp_sint32 ordnum = module ? (module->header.ordnum < 256 ? module->header.ordnum : 256) : 0;
    // Muting is applied only if the song has at least as many channels as the array covers, and
    // only the value 1 mutes.
    if (module && mutingArray && mutingNumChannels && module->header.channum >= mutingNumChannels)
        for (zp_uint32 i = 0; i < mutingNumChannels; i++)
            renderPlayer->muteChannel((zp_sint32)i, mutingArray[i] == 1);

    // A start beyond the order list renders nothing.
    const bool startValid = module && startOrder >= 0 && startOrder < ordnum;
    if (startValid)
        renderPlayer->startPlaying(module, false, (zp_uint32)startOrder, 0, -1, customPanningTable, false, -1, false);

    localMixer->start();

    // endOrder is inclusive. With 10 orders, -1, 10 or a value before the start all become 9.
    if (endOrder == -1 || endOrder < startOrder || endOrder >= ordnum)
        endOrder = ordnum - 1;

    // The table needs one entry per order, up to 256. Entries still at -1 afterwards belong to
    // orders the render did not enter.
    if (timingLUT && module) {
        for (zp_sint32 i = 0; i < ordnum; i++)
            timingLUT[i] = -1;
        if (startValid)
            timingLUT[startOrder] = 0;
    }

    lastRenderEnd = RenderEndedWithSong;
    if (startValid) {
        // Songs end by the song-end rule; one that repeats itself for ever
        // stops where the player finds so, any other at the limit.
        const int64_t maxFrames = (int64_t)MaxRenderSeconds * mixFrequency;
        int64_t rendered = 0;
        zp_sint32 currentOrder = startOrder;
        // No real-time driver runs here; each call to advance asks for one more buffer. The order
        // is looked at between calls, so the end of the range is noticed only at a buffer
        // boundary.
        while (!renderPlayer->hasSongHalted() && renderPlayer->getOrder(0) <= endOrder) {
            // Tested before the limit, so a song known to loop stops at once and is reported as
            // such.
            if (renderPlayer->playsForever()) {
                lastRenderEnd = RenderRepeatsForever;
                break;
            }
            if (rendered >= maxFrames) {
                lastRenderEnd = RenderReachedLimit;
                break;
            }
            driver->advance();
            rendered += frames;
            const zp_sint32 order = renderPlayer->getOrder(0);
            if (order != currentOrder) {
                currentOrder = order;
                // Only the first visit to an order is timed; a jump back later leaves the entry
                // unchanged. Times are as coarse as one buffer.
                if (timingLUT && order < ordnum && timingLUT[order] == -1)
                    timingLUT[order] = driver->getNumPlayedSamples();
            }
        }
    }

    renderPlayer->stopPlaying();
    localMixer->stop();
    localMixer->closeAudioDevice();

    filter.sampleShift = localMixer->getSampleShift();
    if (filter.peak != 0) {
        // Finds the volume at which the peak would just fill 16 bits, with 256 as full volume.
        // With shift 1 and peak 131072, 2 * 32768 / 131072 is 0.5, which gives 128; a quiet render
        // gives more than 256 and is capped.
        const float suggested = ((float)(1 << filter.sampleShift) * 32768.0f / (float)filter.peak) * 256.0f;
        filter.masterVolume = (int)suggested;
        if (filter.masterVolume > 256)
            filter.masterVolume = 256;
    }
    masterVolume = filter.masterVolume;

    delete renderPlayer;
    // Taken before the file is closed; a failed close below replaces it with -1.
    zp_sint32 result = driver->getNumPlayedSamples();
    delete localMixer;
    // A render that did not reach the disk completely (a full disk, a file
    // size limit) is a failure, and its partial file goes.
    if (wavWriter && !wavWriter->closeFile()) {
        XMFile::remove(fileName);
        result = -1;
    }
    // Deletes only the writer made here; a driver supplied by the caller is left to the caller.
    delete wavWriter;
    return result;
}

// --- the real-time side -------------------------------------------------------

int PlayerGeneric::startPlaying(XModule* module, bool repeatSong, zp_uint32 startPosition, zp_uint32 startRow,
                                zp_sint32 numChannels, const zp_ubyte* customPanningTable, bool idleFlag,
                                zp_sint32 patternIndex, bool playOneRow)
{
    idle = idleFlag;
    repeat = repeatSong;
    playOneRowOnly = playOneRow;

    if (!mixer) {
        mixer = new MasterMixer((zp_uint32)mixFrequency, bufferSize, 1, audioDriver);
        mixer->setMasterMixerNotificationListener(listener);
        mixer->setSampleShift(sampleShift);
        // A driver object given to the constructor takes precedence, and the stored name counts
        // only without one.
        if (!audioDriver)
            mixer->setCurrentAudioDriverByName(audioDriverName);
    }

    // A player of the right type is reused with the settings it already has. A null module matches
    // no type, so the current player is removed and the call ends with 0.
    bool keep = player && player->getType() == getPreferredPlayerType(module);
    if (player && !keep) {
        // The mixer must let go of the player before it is deleted, or it would go on calling a
        // dead object.
        if (!mixer->isDeviceRemoved(player))
            mixer->removeDevice(player, true);
        delete player;
        player = nullptr;
    }

    if (!keep) {
        if (!module)
            return 0;
        player = getPreferredPlayer(module);
        if (!player)
            return 0;
        // The stored settings are all applied before the song starts, so its first buffer already
        // uses them.
        player->resetMainVolumeOnStartPlay(resetMainVolumeOnStartPlayFlag);
        player->resetOnStop(resetOnStopFlag);
        player->setBufferSize(bufferSize);
        player->setResamplerType(resamplerType);
        for (int i = PlayModeOptionFirst; i < PlayModeOptionLast; i++)
            player->enable((PlayModeSettings::PlayModeOptions)i, options[i]);
        player->setMasterVolume(masterVolume);
        player->setPanningSeparation(panningSeparation);
        player->setDisableMixing(disableMixing);
        player->setPlayMode(playMode);
        player->setAllowFilters(allowFilters);
    }

    if (!player || !mixer)
        return 0;

    // A reused player is also taken out while its song is set up, so the mixer does not call it
    // halfway, and is added back once it is ready.
    if (!mixer->isDeviceRemoved(player))
        mixer->removeDevice(player, true);
    player->startPlaying(module, repeatSong, startPosition, startRow, numChannels, customPanningTable, idleFlag,
                         patternIndex, playOneRow);
    mixer->addDevice(player, false);
    // A mixer that already runs picks up the added player without another start.
    if (!mixer->isPlaying())
        return mixer->start();
    return 0;
}

int PlayerGeneric::stopPlaying()
{
    // The player object is kept, so position queries still have something to ask and the next
    // startPlaying may reuse it.
    if (player)
        player->stopPlaying();
    return mixer ? mixer->stop() : 0;
}

int PlayerGeneric::pausePlaying()
{
    paused = true;
    return mixer ? mixer->pause() : 0;
}

int PlayerGeneric::resumePlaying()
{
    // Handles the player first, so that it is running again before the mixer asks it for sound.
    // The mixer is then either resumed from a pause or started after a stop.
    if (player && !player->isPlaying())
        player->resumePlaying(true);
    if (!mixer)
        return 0;
    if (mixer->isPaused())
        return mixer->resume();
    if (!mixer->isPlaying())
        return mixer->start();
    return 0;
}

bool PlayerGeneric::isInitialized() const
{
    return mixer ? mixer->isInitialized() : false;
}

bool PlayerGeneric::isPlaying() const
{
    return mixer ? mixer->isPlaying() : false;
}

bool PlayerGeneric::isPaused() const
{
    return mixer ? mixer->isPaused() : paused;
}

bool PlayerGeneric::hasSongHalted() const
{
    // Without a player there is no song left to wait for, so the answer is true.
    return player ? player->hasSongHalted() : true;
}

bool PlayerGeneric::setCurrentAudioDriverByName(const char* name)
{
    if (!name)
        return false;
    // Before the mixer exists the name is only checked against the known drivers and stored;
    // startPlaying hands it to the mixer later.
    if (!mixer) {
        AudioDriverManager manager;
        if (!manager.getAudioDriverByName(name))
            return false;
        setAudioDriverName(name);
        return true;
    }
    const bool res = mixer->setCurrentAudioDriverByName(name);
    // The name is read back from the mixer, so the stored one matches the driver in use even when
    // the switch failed.
    const char* curDrvName = mixer->getCurrentAudioDriverName();
    ZP_ASSERT(curDrvName);
    setAudioDriverName(curDrvName);
    return res;
}

const char* PlayerGeneric::getCurrentAudioDriverName() const
{
    return mixer ? mixer->getCurrentAudioDriverName() : audioDriverName;
}

void PlayerGeneric::restart(zp_uint32 startPosition, zp_uint32 startRow, bool resetMixer,
                            const zp_ubyte* customPanningTable, bool playOneRow)
{
    // Unlike the settings above, commands such as this one are not remembered: without a player
    // they do nothing.
    if (player)
        player->restart(startPosition, startRow, resetMixer, customPanningTable, playOneRow);
}

void PlayerGeneric::reset()
{
    if (player)
        player->reset();
}

void PlayerGeneric::resetAllSpeed()
{
    if (player)
        player->resetAllSpeed();
}

void PlayerGeneric::nextPattern()
{
    if (player)
        player->nextPattern();
}

void PlayerGeneric::lastPattern()
{
    if (player)
        player->lastPattern();
}

void PlayerGeneric::setPatternPos(zp_uint32 position, zp_uint32 row, bool resetChannels, bool resetFX)
{
    if (player)
        player->setPatternPos(position, row, resetChannels, resetFX);
}

void PlayerGeneric::setPanning(zp_ubyte channel, zp_ubyte panning)
{
    if (player)
        player->setPanning(channel, panning);
}

void PlayerGeneric::setPatternToPlay(zp_sint32 patternIndex)
{
    if (player)
        player->setPatternToPlay(patternIndex);
}

zp_sint32 PlayerGeneric::getLastUnvisitedPosition() const
{
    return player ? player->getLastUnvisitedPosition() : 0;
}

uint64_t PlayerGeneric::getSyncCount() const
{
    return player ? player->getSyncCount() : 0;
}

bool PlayerGeneric::grabChannelInfo(zp_sint32 channel, TPlayerChannelInfo& channelInfo) const
{
    return player ? player->grabChannelInfo(channel, channelInfo) : false;
}

zp_sint32 PlayerGeneric::getNumActiveChannels() const
{
    return player ? player->getNumActiveChannels() : 0;
}

zp_sint32 PlayerGeneric::getNumAllocatedChannels() const
{
    return player ? (zp_sint32)player->getNumAllocatedChannels() : 0;
}

void PlayerGeneric::resetChannels()
{
    if (player)
        player->resetChannelsFull();
}

int64_t PlayerGeneric::getSampleCounter() const
{
    return player ? player->getSampleCounter() : 0;
}

void PlayerGeneric::resetSampleCounter()
{
    if (player)
        player->resetSampleCounter();
}

zp_sint32 PlayerGeneric::getSyncSampleCounter() const
{
    return player ? player->getSyncSampleCounter() : 0;
}

int PlayerGeneric::getCurrentSamplePeak(int position, int channel)
{
    return mixer ? mixer->getCurrentSamplePeak(position, channel) : 0;
}

int PlayerGeneric::getCurrentSample(int position, int channel)
{
    return mixer ? mixer->getCurrentSample(position, channel) : 0;
}

int PlayerGeneric::getCurrentSamplePosition() const
{
    // Without a mixer or driver the position is 0, so the queries below then refer to the start of
    // the buffer.
    if (mixer && mixer->getAudioDriver())
        return mixer->getAudioDriver()->getBufferPos();
    return 0;
}

int PlayerGeneric::getCurrentBeatIndex() const
{
    if (!player)
        return 0;
    // One buffer can span several beats, each with its own position record. The driver's place in
    // the buffer picks the beat, so order, row and tempo follow the sound rather than the end of
    // the last mix.
    return (int)player->getBeatIndexFromSamplePos((zp_uint32)getCurrentSamplePosition());
}

zp_sint32 PlayerGeneric::getOrder() const
{
    return player ? player->getOrder((zp_uint32)getCurrentBeatIndex()) : 0;
}

zp_sint32 PlayerGeneric::getRow() const
{
    return player ? player->getRow((zp_uint32)getCurrentBeatIndex()) : 0;
}

zp_sint32 PlayerGeneric::getTempo() const
{
    return player ? player->getTempo((zp_uint32)getCurrentBeatIndex()) : 0;
}

zp_sint32 PlayerGeneric::getSpeed() const
{
    return player ? player->getSpeed((zp_uint32)getCurrentBeatIndex()) : 0;
}

void PlayerGeneric::getPosition(zp_sint32& order, zp_sint32& row) const
{
    // Cleared first so that the caller gets defined values even without a player.
    order = row = 0;
    if (player)
        player->getPosition(order, row, (zp_uint32)getCurrentBeatIndex());
}

void PlayerGeneric::getPosition(zp_sint32& order, zp_sint32& row, zp_sint32& ticker) const
{
    order = row = ticker = 0;
    if (player)
        player->getPosition(order, row, ticker, (zp_uint32)getCurrentBeatIndex());
}

zp_sint32 PlayerGeneric::getSongMainVolume() const
{
    // Full volume is the answer when no player exists.
    return player ? player->getSongMainVolume((zp_uint32)getCurrentBeatIndex()) : 255;
}
