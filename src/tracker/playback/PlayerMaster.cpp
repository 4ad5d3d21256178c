/*
 * Owns the master mixer and the player controllers and keeps both in step with one set of mixer
 * settings. New settings are clamped and given to the mixer first; adjustSettings then copies the
 * mixer's buffer size and rate to the players, and the volume, the resampler and the channel
 * layout follow. A mixer notification runs adjustSettings as well. In a setting -1 means
 * unchanged, so currentSettings gathers the values given so far, and a controller created later
 * starts from them.
 */
#include "playback/PlayerMaster.h"

#include <cstring>

#include "audio/AudioDriverInterface.h"
#include "audio/AudioDriverManager.h"
#include "playback/PlaybackConfig.h"
#include "playback/PlayerController.h"
#include "playback/PlayerCriticalSection.h"
#include "playback/ResamplerHelper.h"
#include "player/PlayerSTD.h"

namespace {

// The caller owns the copy and frees it with delete[]; null stays null. Copying n + 1 bytes takes
// the terminator along.
char* copyText(const char* text)
{
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

// -1 leaves a setting alone; anything else is kept inside its range.
kw_int32 clampSetting(kw_int32 value, kw_int32 low, kw_int32 high)
{
    // Tested before the range, or -1 would be raised to the low bound and count as a real setting.
    // For the buffer size -1 stays -1, while 20 becomes 32.
    if (value == -1)
        return -1;
    return value < low ? low : (value > high ? high : value);
}

} // namespace

// --- TMixerSettings ---------------------------------------------------------

TMixerSettings::TMixerSettings()
    : mixFreq(-1), bufferSize(-1), mixerVolume(-1), mixerShift(-1), powerOfTwoCompensation(-1), resampler(-1),
      ramping(-1), audioDriverName(nullptr), numVirtualChannels(-1)
{
}

// The driver name is duplicated, because each object frees its own in the destructor.
TMixerSettings::TMixerSettings(const TMixerSettings& o)
    : mixFreq(o.mixFreq), bufferSize(o.bufferSize), mixerVolume(o.mixerVolume), mixerShift(o.mixerShift),
      powerOfTwoCompensation(o.powerOfTwoCompensation), resampler(o.resampler), ramping(o.ramping),
      audioDriverName(copyText(o.audioDriverName)), numVirtualChannels(o.numVirtualChannels)
{
}

TMixerSettings& TMixerSettings::operator=(const TMixerSettings& o)
{
    if (this == &o)
        return *this;
    mixFreq = o.mixFreq;
    bufferSize = o.bufferSize;
    mixerVolume = o.mixerVolume;
    mixerShift = o.mixerShift;
    powerOfTwoCompensation = o.powerOfTwoCompensation;
    resampler = o.resampler;
    ramping = o.ramping;
    setAudioDriverName(o.audioDriverName);
    numVirtualChannels = o.numVirtualChannels;
    return *this;
}

TMixerSettings::~TMixerSettings()
{
    delete[] audioDriverName;
}

void TMixerSettings::setAudioDriverName(const char* name)
{
    // Copied before the old text is freed, so passing the object's own name works.
    char* copy = copyText(name);
    delete[] audioDriverName;
    audioDriverName = copy;
}

// --- PlayerMaster -----------------------------------------------------------

void PlayerMaster::MasterMixerNotificationListener::masterMixerNotification(MasterMixer::MasterMixerNotifications)
{
    // Whatever the mixer reports, the players are brought back in line with its present buffer
    // size and rate.
    master.adjustSettings();
}

PlayerMaster::PlayerMaster(kw_uint32 numDevices, AudioDriverInterface* driver)
    : mixer(nullptr), mixerNotificationListener(nullptr), playerControllers(16, true),
      requestedBufferSize(getPreferredBufferSize()), powerOfTwoBufferSize(false), multiChannelKeyJazz(true),
      multiChannelRecord(true)
{
    // The first size is the preferred one without rounding, as the power-of-two option starts off.
    mixer = new MasterMixer(44100, (kw_uint32)requestedBufferSize, numDevices, driver);
    mixer->setSampleShift(1);
    mixerNotificationListener = new MasterMixerNotificationListener(*this);
    mixer->setMasterMixerNotificationListener(mixerNotificationListener);
}

PlayerMaster::~PlayerMaster()
{
    // Each controller takes its player out of the mixer before it goes.
    playerControllers.removeAll();
    // The mixer goes before the listener, since it holds a pointer to it until then.
    delete mixer;
    delete mixerNotificationListener;
}

PlayerController* PlayerMaster::createPlayerController(bool noSampleBuffer)
{
    // At the limit the result is null, which callers must test for.
    if (playerControllers.size() >= MaxPlayerControllers)
        return nullptr;
    PlayerController* controller = new PlayerController(mixer, noSampleBuffer);
    applySettingsToPlayerController(*controller, currentSettings);
    controller->setMultiChannelKeyJazz(multiChannelKeyJazz);
    controller->setMultiChannelRecord(multiChannelRecord);
    // -1 means no channel layout was ever applied, so the new controller keeps the one it was
    // built with.
    if (currentSettings.numVirtualChannels != -1) {
        controller->setUseVirtualChannels(currentSettings.numVirtualChannels != 0);
        controller->reallocateChannels(32, currentSettings.numVirtualChannels);
    }
    playerControllers.add(controller);
    return controller;
}

bool PlayerMaster::destroyPlayerController(PlayerController* controller)
{
    // A pointer that is not in the list gives false and changes nothing.
    const kw_int32 index = playerControllers.find(controller);
    if (index < 0)
        return false;
    return playerControllers.remove(index);
}

bool PlayerMaster::start()
{
    return mixer->start() == 0;
}

bool PlayerMaster::stop(bool detachDevices)
{
    if (detachDevices)
        for (kw_int32 i = 0; i < playerControllers.size(); i++)
            playerControllers.get(i)->detachDevice();
    return mixer->stop() == 0;
}

kw_uint32 PlayerMaster::mixerBufferSize(kw_int32 frames) const
{
    return (kw_uint32)(powerOfTwoBufferSize ? roundToNearestPowerOfTwo(frames) : frames);
}

void PlayerMaster::applySettingsToPlayerController(PlayerController& controller, const TMixerSettings& settings)
{
    PlayerSTD* player = controller.getPlayer();
    if (!player)
        return;
    // Noted before the change, so that a player which stopped on the way can be resumed at the
    // end.
    const bool wasPlaying = player->isPlaying();
    if (settings.mixerVolume != -1)
        player->setMasterVolume(settings.mixerVolume);

    // Bit 0 of the type is ramping and the higher bits choose the resampler. Changing ramping
    // alone keeps the resampler: type 4 with ramping on becomes 5.
    kw_uint32 type = (kw_uint32)player->getResamplerType();
    if (settings.ramping != -1)
        type = (type & ~1u) | (settings.ramping != 0 ? 1u : 0u);
    // Comes after the ramping step, so the newly chosen resampler takes over the ramping bit just
    // set or the one already there.
    if (settings.resampler != -1)
        type = ResamplerHelper::getResamplerType((kw_uint32)settings.resampler, (type & 1) != 0);

    // The section is entered for a real change only, so applying equal settings does not interrupt
    // playback. It keeps the audio thread out of the mix while the resampler is exchanged.
    if (type != (kw_uint32)player->getResamplerType()) {
        // A song that plays continues from where it is heard.
        controller.getCriticalSection()->enter(true);
        player->setResamplerType((MixerSettings::ResamplerTypes)type);
        controller.getCriticalSection()->leave(true);
    }
    if (!player->isPlaying() && wasPlaying)
        player->resumePlaying(false);
}

void PlayerMaster::applyChannelLayout(kw_int32 numVirtualChannels)
{
    const bool use = numVirtualChannels > 0;
    TrackerConfig::useVirtualChannels = use;
    for (kw_int32 i = 0; i < playerControllers.size(); i++)
        playerControllers.get(i)->setUseVirtualChannels(use);
    TrackerConfig::numPlayerChannels = 32;
    TrackerConfig::numVirtualChannels = numVirtualChannels;
    // 32 player channels, the virtual ones and 2 more: 16 virtual channels make 50.
    // reallocateChannels uses the same sum.
    TrackerConfig::totalPlayerChannels = numVirtualChannels + 34;
    for (kw_int32 i = 0; i < playerControllers.size(); i++)
        playerControllers.get(i)->reallocateChannels(32, numVirtualChannels);
}

// Works on a clamped copy, so the caller's settings stay as given. A false result comes from a
// failed mixer start alone; it is true when no start was needed or allowed.
bool PlayerMaster::applyNewMixerSettings(const TMixerSettings& given, bool allowMixerRestart)
{
    TMixerSettings settings(given);
    settings.mixFreq = clampSetting(settings.mixFreq, 11025, 48000);
    settings.bufferSize = clampSetting(settings.bufferSize, 32, 16384);
    settings.mixerVolume = clampSetting(settings.mixerVolume, 0, 256);
    settings.mixerShift = clampSetting(settings.mixerShift, 0, 2);
    settings.resampler = clampSetting(settings.resampler, 0, 9);
    settings.numVirtualChannels = clampSetting(settings.numVirtualChannels, 0, 99);

    bool changed = false;
    const char* current = mixer->getCurrentAudioDriverName();
    // The driver is set when another name is asked for, and also when there is no current driver,
    // even without a name.
    if ((settings.audioDriverName && (!current || std::strcmp(settings.audioDriverName, current) != 0)) || !current) {
        currentSettings.setAudioDriverName(settings.audioDriverName);
        mixer->setCurrentAudioDriverByName(settings.audioDriverName);
        changed = true;
    }
    // A new shift does not count as a change that calls for starting the mixer.
    if (settings.mixerShift != -1) {
        currentSettings.mixerShift = settings.mixerShift;
        mixer->setSampleShift(settings.mixerShift);
    }
    if (settings.powerOfTwoCompensation != -1) {
        currentSettings.powerOfTwoCompensation = settings.powerOfTwoCompensation;
        powerOfTwoBufferSize = settings.powerOfTwoCompensation != 0;
        if (requestedBufferSize != 0) {
            // Computed from the requested size, not from the mixer's rounded one, so the option
            // can be undone: a request of 1000 gives 1024 when it is on and 1000 again when off.
            mixer->setBufferSize(mixerBufferSize(requestedBufferSize));
            changed = true;
        }
    }
    if (settings.mixFreq != -1) {
        currentSettings.mixFreq = settings.mixFreq;
        mixer->setSampleRate((kw_uint32)settings.mixFreq);
        changed = true;
    }
    if (settings.bufferSize != -1) {
        currentSettings.bufferSize = settings.bufferSize;
        requestedBufferSize = settings.bufferSize;
        mixer->setBufferSize(mixerBufferSize(settings.bufferSize));
        changed = true;
    }
    // Volume, ramping and resampler belong to the players, so they are only stored here and reach
    // them in the loop below.
    if (settings.mixerVolume != -1)
        currentSettings.mixerVolume = settings.mixerVolume;
    if (settings.ramping != -1)
        currentSettings.ramping = settings.ramping;
    if (settings.resampler != -1)
        currentSettings.resampler = settings.resampler;

    // The players get the mixer's new size and rate before their own settings are applied.
    adjustSettings();
    for (kw_int32 i = 0; i < playerControllers.size(); i++)
        applySettingsToPlayerController(*playerControllers.get(i), currentSettings);

    if (settings.numVirtualChannels != -1) {
        currentSettings.numVirtualChannels = settings.numVirtualChannels;
        applyChannelLayout(settings.numVirtualChannels);
    }

    // Starts a mixer that is not playing, and only after a driver, size or rate setting; a running
    // one is left running.
    if (allowMixerRestart && changed && !mixer->isPlaying())
        return mixer->start() >= 0;
    return true;
}

void PlayerMaster::adjustSettings()
{
    for (kw_int32 i = 0; i < playerControllers.size(); i++) {
        PlayerSTD* player = playerControllers.get(i)->getPlayer();
        // A controller may have no player, and is then passed over.
        if (!player)
            continue;
        player->setBufferSize(mixer->getBufferSize());
        player->adjustFrequency(mixer->getSampleRate());
        if (!player->isPlaying())
            player->resumePlaying(false);
    }
}

void PlayerMaster::setMultiChannelKeyJazz(bool on)
{
    // Remembered as well as passed on, because createPlayerController hands it to later
    // controllers.
    multiChannelKeyJazz = on;
    for (kw_int32 i = 0; i < playerControllers.size(); i++)
        playerControllers.get(i)->setMultiChannelKeyJazz(on);
}

void PlayerMaster::setMultiChannelRecord(bool on)
{
    multiChannelRecord = on;
    for (kw_int32 i = 0; i < playerControllers.size(); i++)
        playerControllers.get(i)->setMultiChannelRecord(on);
}

void PlayerMaster::setUseVirtualChannels(bool use)
{
    TrackerConfig::useVirtualChannels = use;
    for (kw_int32 i = 0; i < playerControllers.size(); i++)
        playerControllers.get(i)->setUseVirtualChannels(use);
}

void PlayerMaster::reallocateChannels(kw_int32 numPlayerChannels, kw_int32 numVirtualChannels)
{
    TrackerConfig::numPlayerChannels = numPlayerChannels;
    TrackerConfig::numVirtualChannels = numVirtualChannels;
    // The 2 extra channels are part of the total: 32 and 16 give 50. The configuration is written
    // before the controllers reallocate.
    TrackerConfig::totalPlayerChannels = numPlayerChannels + numVirtualChannels + 2;
    for (kw_int32 i = 0; i < playerControllers.size(); i++)
        playerControllers.get(i)->reallocateChannels(numPlayerChannels, numVirtualChannels);
}

void PlayerMaster::resetQueuedPositions()
{
    for (kw_int32 i = 0; i < playerControllers.size(); i++) {
        // -1 means nothing is queued; both queues are cleared in each controller.
        playerControllers.get(i)->setNextOrderToPlay(-1);
        playerControllers.get(i)->setNextPatternToPlay(-1);
    }
}

void PlayerMaster::getCurrentSamplePeak(kw_int32& left, kw_int32& right)
{
    // Zeros are given while no sound is mixed, so a level display falls back instead of holding
    // the last peak.
    if (!mixer->isPlaying() || mixer->isPaused()) {
        left = right = 0;
        return;
    }
    const AudioDriverInterface* driver = mixer->getAudioDriver();
    const kw_int32 position = driver ? driver->getBufferPos() : 0;
    left = mixer->getCurrentSamplePeak(position, 0);
    right = mixer->getCurrentSamplePeak(position, 1);
}

const char* PlayerMaster::getCurrentDriverName() const
{
    return mixer->getCurrentAudioDriverName();
}

const char* PlayerMaster::getFirstDriverName()
{
    return mixer->getAudioDriverManager()->getFirstDriverName();
}

// Takes no argument because the driver manager keeps the place in the list; a walk begins with
// getFirstDriverName.
const char* PlayerMaster::getNextDriverName()
{
    return mixer->getAudioDriverManager()->getNextDriverName();
}

kw_int32 PlayerMaster::getPreferredBufferSize()
{
    // Uses a manager of its own and not the mixer's, as the constructor calls this before the
    // mixer exists.
    AudioDriverManager manager;
    return manager.getPreferredAudioDriverBufferSize();
}

kw_int32 PlayerMaster::getPreferredSampleRate()
{
    AudioDriverManager manager;
    return manager.getPreferredAudioDriverSampleRate();
}

const char* PlayerMaster::getPreferredAudioDriverID()
{
    AudioDriverManager manager;
    AudioDriverInterface* driver = manager.getPreferredAudioDriver();
    // Driver identifiers are texts of static storage.
    return driver ? driver->getDriverID() : nullptr;
}

// Rounds up, not to the nearest: 1024 stays, 1025 becomes 2048, and 0 becomes 1. Where no power of
// two in 32 bits is large enough, the value comes back unchanged.
kw_int32 PlayerMaster::roundToNearestPowerOfTwo(kw_int32 v)
{
    for (kw_uint32 i = 0; i < 32; i++)
        if ((1u << i) >= (kw_uint32)v)
            return (kw_int32)(1u << i);
    return v;
}

float PlayerMaster::convertBufferSizeToMillis(kw_uint32 mixFrequency, kw_uint32 bufferSize)
{
    // Guards the division. 1024 frames at 44100 Hz come to about 23.2 ms.
    if (mixFrequency == 0)
        return 0.0f;
    return (float)bufferSize / (float)mixFrequency * 1000.0f;
}
