/*
 * Drives one player over an attached module and coordinates it with the mixer that pulls sound
 * from it. A play verb pauses the device through holdDevice, rewrites the player's state, restarts
 * it at an order and row, and lets releaseDevice undo only a pause the verb made itself. stop
 * saves the place it interrupts, continuePlaying starts again from there, and suspendPlayer and
 * resumePlayer are built on that pair. Position jumps go to the audio thread through one atomic
 * word, notes and previews through the status tracker's queue. A module has to be attached before
 * the song and pattern verbs do anything.
 */
#include "playback/PlayerController.h"

#include "core/KwAssert.h"
#include "mixer/MasterMixer.h"
#include "module/XModule.h"
#include "playback/PlaybackConfig.h"
#include "playback/PlayerCriticalSection.h"
#include "playback/PlayerStatusTracker.h"
#include "player/PlayerSTD.h"

// A null mixer is allowed: the device helpers then report nothing attached, and the player takes
// 44100 as its rate.
PlayerController::PlayerController(MasterMixer* masterMixer, bool noSampleBuffer)
    : mixer(masterMixer), player(nullptr), moduleEditor(nullptr), module(nullptr), criticalSection(nullptr),
      statusTracker(nullptr), playingPattern(false), playingRowOnly(false), lastPatternIndex(-1),
      queuedPosition(packQueued(QueuedNone, 0)), lastOrder(-1), lastRow(-1), wasPlayingPattern(false),
      suspended(false), stoppedBySuspension(false), firstRecording(true), currentPlayingChannel(0),
      numPlayerChannels(TrackerConfig::numPlayerChannels), numVirtualChannels(TrackerConfig::numVirtualChannels),
      totalPlayerChannels(0), useVirtualChannels(TrackerConfig::useVirtualChannels), multiChannelKeyJazz(true),
      multiChannelRecord(true), sampleBufferSize(0), sampleBuffer(nullptr)
{
    // Two channels are added beyond the player and virtual ones, and the preview uses the last.
    // With 8 player and 4 virtual channels the total is 14 and the preview channel is 13.
    totalPlayerChannels = numPlayerChannels + numVirtualChannels + 2;
    // The tracker has to exist before the player, whose constructor takes it. At this point the
    // controller's own player pointer is still null.
    statusTracker = new PlayerStatusTracker(*this);
    // Left, right, right, left, as on the Amiga.
    for (kw_int32 i = 0; i < MaxChannels; i++) {
        // The low two bits give the place in each group of four: channels 0, 3, 4 and 7 get 0,
        // channels 1, 2, 5 and 6 get 255.
        panning[i] = (i & 3) == 0 || (i & 3) == 3 ? 0 : 255;
        muteChannels[i] = false;
        recordChannels[i] = false;
    }
    // With virtual channels in use, live notes rotate through the range just above the player
    // channels, so the cursor starts there.
    currentPlayingChannel = useVirtualChannels ? numPlayerChannels : 0;
    if (!noSampleBuffer) {
        sampleBufferSize = 1024;
        sampleBuffer = new kw_int32[sampleBufferSize];
    }
    criticalSection = new PlayerCriticalSection(*this);
    player = new PlayerSTD(mixer ? mixer->getSampleRate() : 44100, statusTracker);
    player->setPlayMode(PlayModeSettings::PlayModeFastTracker2);
    player->resetMainVolumeOnStartPlay(false);
    if (mixer)
        player->setBufferSize(mixer->getBufferSize());
}

PlayerController::~PlayerController()
{
    delete[] sampleBuffer;
    // The device leaves the mixer before the player is deleted, or the mixer would keep a pointer
    // to a dead object. The tracker goes after the player, which was constructed with it.
    if (isDeviceAttached())
        mixer->removeDevice(player, true);
    delete player;
    delete statusTracker;
    delete criticalSection;
}

// --- helpers ----------------------------------------------------------------

bool PlayerController::isDeviceAttached() const
{
    return player && mixer && !mixer->isDeviceRemoved(player);
}

// This asks the mixer, so it also sees a pause that was not made through this controller's
// suspended flag.
bool PlayerController::isDevicePaused() const
{
    return player && mixer && mixer->isDevicePaused(player);
}

// An idle player can still count as running, so code that needs audible playback tests isIdle as
// well.
bool PlayerController::isRunning() const
{
    return player && player->isPlaying();
}

bool PlayerController::hasLoadedModule() const
{
    return module && module->moduleLoaded;
}

// Setting suspended makes holds nest: a verb called inside another verb, or during a suspension,
// gets false here and leaves the device paused for the outer owner to resume.
bool PlayerController::holdDevice()
{
    if (suspended || !isDeviceAttached())
        return false;
    mixer->pauseDeviceAtOnce(player);
    suspended = true;
    return true;
}

// Takes the result of the matching holdDevice. Passing true without having held the device would
// end someone else's suspension.
void PlayerController::releaseDevice(bool held)
{
    if (!held)
        return;
    mixer->resumeDevice(player);
    suspended = false;
}

// The flag is cleared along with the pause so that a following holdDevice can take a fresh pause
// of its own.
void PlayerController::resumePausedDevice()
{
    if (mixer && player)
        mixer->resumeDevice(player);
    suspended = false;
    criticalSection->end();
}

// Does not test for a null player; callers check first.
void PlayerController::resetPlayer()
{
    player->setTickAccumulator(0);
    player->reset();
    player->resetChannelsFull();
}

void PlayerController::applyMuting()
{
    // The channel count can differ from what the player has allocated, so the smaller of the two
    // bounds the loop.
    const kw_int32 n = numPlayerChannels < (kw_int32)player->getNumAllocatedChannels()
                           ? numPlayerChannels
                           : (kw_int32)player->getNumAllocatedChannels();
    for (kw_int32 i = 0; i < n; i++)
        player->muteChannel(i, muteChannels[i]);
}

// Fades the preview channel out instead of cutting it, then clears its active mark so the tracker
// no longer counts it as sounding. Does nothing when the player is stopped or has not allocated
// that channel.
void PlayerController::silencePreview()
{
    const kw_int32 c = getPreviewChannel();
    if (!isRunning() || c >= (kw_int32)player->getNumAllocatedChannels())
        return;
    ChannelMixer::fadeOutAndStop(player->getMixerChannel(c));
    statusTracker->clearActiveMark(c);
}

// --- attachment ---------------------------------------------------------------

void PlayerController::attachModule(ModuleEditor* editor, XModule* m)
{
    moduleEditor = editor;
    module = m;
    if (!player)
        return;
    // The player is taken out of the mixer while it is started anew, so the audio thread cannot
    // run it half set up.
    if (isDeviceAttached())
        mixer->removeDevice(player, true);
    // The per-channel tables have a fixed 256 entries, so player, virtual and the two extra
    // channels together must not exceed that.
    KW_ASSERT(sizeof(muteChannels) / sizeof(bool) >= (unsigned)totalPlayerChannels);
    player->startPlaying(module, true, 0, 0, totalPlayerChannels, panning, true, -1, false);
    applyMuting();
    // A suspended controller keeps its device paused until it resumes it.
    if (mixer)
        mixer->addDevice(player, suspended);
}

bool PlayerController::detachDevice()
{
    if (!isDeviceAttached())
        return false;
    return mixer->removeDevice(player, true);
}

// --- play verbs -----------------------------------------------------------------

void PlayerController::playSong(kw_int32 order, kw_int32 row, const kw_uint8* mute)
{
    if (!player || !hasLoadedModule())
        return;
    // A pause left by a suspension or a section is lifted first. Otherwise holdDevice would
    // refuse, no release would follow, and the song would start on a silent device.
    if (isDevicePaused())
        resumePausedDevice();
    const bool held = holdDevice();

    // Runs before the reset so that the speed is read from the player while it still holds the
    // values last played.
    readjustSpeed(true);
    resetPlayer();
    player->setPatternToPlay(-1);
    // A jump queued for the previous playback must not fire in the new one.
    queuedPosition.store(packQueued(QueuedNone, 0));
    // A null mute table keeps the current mutes. A given one must have at least numPlayerChannels
    // entries.
    for (kw_int32 i = 0; i < numPlayerChannels && mute; i++)
        muteChannels[i] = mute[i] != 0;
    applyMuting();
    player->restart((zp_uint32)order, (zp_uint32)row, false, panning, false);
    player->setIdle(false);
    playingPattern.store(false);
    playingRowOnly = false;
    lastPatternIndex.store(0);
    // The user's own play is the one to come back to after a suspension.
    stoppedBySuspension = false;

    releaseDevice(held);
}

void PlayerController::playPattern(kw_int32 pattern, kw_int32 order, kw_int32 row, const kw_uint8* mute,
                                   bool rowOnly)
{
    if (!player || !hasLoadedModule())
        return;
    if (isDevicePaused())
        resumePausedDevice();
    const bool held = holdDevice();

    readjustSpeed(true);
    resetPlayer();
    player->setPatternToPlay(pattern);
    queuedPosition.store(packQueued(QueuedNone, 0));
    for (kw_int32 i = 0; i < numPlayerChannels && mute; i++)
        muteChannels[i] = mute[i] != 0;
    applyMuting();
    // Keeps the player's row only if the pattern has it: row 40 stays in a 64-row pattern but
    // becomes 0 in a 32-row one. A pattern number outside the header table counts as having no
    // rows, so the row becomes 0.
    if (row == -1) {
        row = player->getRow(0);
        const kw_int32 rows = pattern >= 0 && pattern < XModule::MAXPATTERNS ? module->phead[pattern].rows : 0;
        if (row >= rows)
            row = 0;
    }
    player->restart((zp_uint32)order, (zp_uint32)row, false, panning, rowOnly);
    player->setIdle(false);
    playingPattern.store(true);
    playingRowOnly = rowOnly;
    lastPatternIndex.store(pattern);
    // A single row played is no playback to come back to; a pattern is.
    if (!rowOnly)
        stoppedBySuspension = false;

    releaseDevice(held);
}

// Leaves the player running but idle at order 0, row 0, with the place of the interrupted playback
// remembered for continuePlaying.
void PlayerController::stop(bool resetMainVolumeToo)
{
    if (!player || !module)
        return;
    // A stop of the user's (or the program's) is not to be undone by the
    // resume of a suspension.
    stoppedBySuspension = false;
    const bool held = holdDevice();

    // The place is read before the reset and restart below move it. Only real playback leaves one:
    // stopping an idle or halted player, or a single row, stores -1, which makes continuePlaying
    // do nothing.
    if (isRunning() && !player->isIdle() && !player->hasSongHalted() && !playingRowOnly) {
        lastOrder = player->getOrder(0);
        lastRow = player->getRow(0);
        wasPlayingPattern = playingPattern.load();
    } else {
        lastOrder = lastRow = -1;
        wasPlayingPattern = false;
    }
    playingPattern.store(false);
    playingRowOnly = false;

    readjustSpeed(true);

    player->setIdle(true);
    resetPlayer();
    player->restart(0, 0, true, panning, false);
    applyMuting();
    if (resetMainVolumeToo)
        player->setMainVolume(module->header.mainvol);
    queuedPosition.store(packQueued(QueuedNone, 0));

    releaseDevice(held);
}

// Restarts at the place stop saved, in the same song or pattern mode. The place is not used up, so
// a later call can start from it again until another stop replaces it. Pass false to keep a
// suspension in force while the player is prepared.
void PlayerController::continuePlaying(bool assure)
{
    if (lastOrder == -1 || lastRow == -1 || !player || !hasLoadedModule())
        return;
    if (assure)
        assureNotSuspended();
    const bool held = holdDevice();

    readjustSpeed(true);
    // stop leaves lastPatternIndex alone, which is why the pattern can still be found here; -1
    // selects the song.
    player->setPatternToPlay(wasPlayingPattern ? lastPatternIndex.load() : -1);
    applyMuting();
    player->restart((zp_uint32)lastOrder, (zp_uint32)lastRow, false, panning, false);
    player->setIdle(false);
    playingRowOnly = false;
    playingPattern.store(wasPlayingPattern);
    stoppedBySuspension = false;

    releaseDevice(held);
}

// Only moves the remembered place to the start. Sound begins with the next continuePlaying, in the
// mode the last stop recorded.
void PlayerController::restartPlaying()
{
    if (!player || !hasLoadedModule())
        return;
    lastOrder = lastRow = 0;
}

void PlayerController::suspendPlayer(bool resetMainVolumeToo, bool stopPlaying)
{
    // Suspended already, the song was stopped by the first suspend: a second
    // stop would find it idle and forget where it was to continue.
    if (!player || suspended)
        return;
    // Without an attached device there is nothing to pause and suspended stays false, yet the stop
    // below still takes place.
    if (isDeviceAttached()) {
        mixer->pauseDeviceAtOnce(player);
        suspended = true;
    }
    // The device is paused and the flag set by now, so the stop inside finds the hold refused and
    // does not resume the device when it ends.
    if (stopPlaying) {
        silencePreview();
        // Every channel falls silent (a note played meanwhile may sound the
        // data about to go), but a song an earlier suspension stopped and no
        // resume has let go on yet (a note lifts the pause, not the stop)
        // keeps the place it is to go on from: it would be forgotten.
        const bool keepPlace = stoppedBySuspension;
        // Copied before the call because stop, finding the player idle, would overwrite all three,
        // and it also clears stoppedBySuspension, which is set again afterwards.
        const kw_int32 order = lastOrder, row = lastRow;
        const bool pattern = wasPlayingPattern;
        stop(resetMainVolumeToo);
        if (keepPlace) {
            lastOrder = order;
            lastRow = row;
            wasPlayingPattern = pattern;
        }
        stoppedBySuspension = true;
    }
}

void PlayerController::resumePlayer(bool continueToo)
{
    if (!player)
        return;
    // The song is put back in place while the device is still paused, so the first sound after the
    // resume already comes from the right position. The flag is cleared here too, since
    // continuePlaying returns early when no place was saved.
    if (continueToo) {
        continuePlaying(false);
        stoppedBySuspension = false;
    }
    if (suspended)
        resumePausedDevice();
    criticalSection->end();
}

void PlayerController::assureNotSuspended()
{
    if (isDevicePaused())
        resumePausedDevice();
}

void PlayerController::pause()
{
    if (player)
        player->pausePlaying();
}

void PlayerController::unpause()
{
    if (player)
        player->resumePlaying(true);
}

void PlayerController::reset()
{
    if (player)
        resetPlayer();
}

// --- speed ------------------------------------------------------------------------

void PlayerController::readSpeed(kw_int32& bpm, kw_int32& speed) const
{
    if (isRunning()) {
        bpm = player->getTempo(0);
        speed = player->getSpeed(0);
    } else if (module) {
        bpm = module->header.bpm;
        speed = module->header.tempo;
    } else {
        bpm = 125;
        speed = 6;
    }
}

void PlayerController::applySpeed(kw_int32 bpm, kw_int32 speed, bool intoModule)
{
    if (!player)
        return;
    // Limits bpm to 32..255 and speed to 1..31, so a request of 300 and 0 becomes 255 and 1.
    bpm = bpm < 32 ? 32 : (bpm > 255 ? 255 : bpm);
    speed = speed < 1 ? 1 : (speed > 31 ? 31 : speed);
    if (isRunning()) {
        player->setTempo(bpm);
        player->setSpeed(speed);
        // The tick rate is derived from the bpm and has to follow it, or the new tempo would not
        // match the tick length.
        player->setTickRate(player->getbpmrate((zp_uint32)bpm));
    }
    if (module && intoModule) {
        // The names cross here: the header's tempo field holds the speed, while the player's tempo
        // is the bpm.
        module->header.tempo = (zp_uword)speed;
        module->header.bpm = (zp_uword)bpm;
    }
}

// Writes the current speed back through the limits. With intoModule set, a tempo changed during
// playback becomes the module's initial one.
void PlayerController::readjustSpeed(bool intoModule)
{
    kw_int32 bpm, speed;
    readSpeed(bpm, speed);
    applySpeed(bpm, speed, intoModule);
}

void PlayerController::getSpeed(kw_int32& bpm, kw_int32& speed) const
{
    readSpeed(bpm, speed);
}

void PlayerController::setSpeed(kw_int32 bpm, kw_int32 speed, bool intoModule)
{
    applySpeed(bpm, speed, intoModule);
}

void PlayerController::setPatternPos(kw_int32 order, kw_int32 row)
{
    if (player && order >= 0 && row >= 0)
        player->setPatternPos((zp_uint32)order, (zp_uint32)row, false, false);
}

void PlayerController::setCurrentPatternIndex(kw_int32 pattern)
{
    if (player)
        player->setPatternToPlay(pattern);
}

// With newIndex {0, -1, 1} and count 3, pattern 2 becomes 1, pattern 1 is gone, and pattern 5
// keeps its number because it lies beyond the table.
void PlayerController::renumberPatterns(const kw_int32* newIndex, kw_int32 count)
{
    if (!player || newIndex == nullptr)
        return;
    auto renumbered = [&](kw_int32 pattern) { return pattern >= 0 && pattern < count ? newIndex[pattern] : pattern; };
    const bool held = holdDevice();

    const kw_int32 last = lastPatternIndex.load();
    // The test for last >= 0 keeps "no pattern" (-1) from being taken for a removed one.
    const bool gone = last >= 0 && renumbered(last) < 0;
    if (gone && playingPattern.load() && isRunning() && !player->isIdle())
        stop(false);
    // Follows the stop on purpose: that stop has just saved a place inside the removed pattern,
    // and it must be dropped so that neither continuePlaying nor a resume goes back there.
    if (gone && wasPlayingPattern) {
        lastOrder = lastRow = -1;
        wasPlayingPattern = false;
        stoppedBySuspension = false;
    }
    lastPatternIndex.store(gone ? -1 : renumbered(last));
    const kw_int32 playing = player->getPatternToPlay();
    if (playing >= 0 && renumbered(playing) >= 0)
        player->setPatternToPlay(renumbered(playing));

    // Read after the possible stop, which empties the queue, so a jump queued for the stopped
    // pattern is not revived.
    const kw_int32 queued = getNextPatternToPlay();
    if (queued >= 0) {
        if (renumbered(queued) >= 0)
            setNextPatternToPlay(renumbered(queued));
        else
            setNextPatternToPlay(-1);
    }

    releaseDevice(held);
}

// --- queued positions -----------------------------------------------------------

void PlayerController::setNextOrderToPlay(kw_int32 order)
{
    // The kind sits above the low 16 bits, so order 5 is stored as 0x10005 and pattern 5 as
    // 0x20005. Numbers must fit in 16 bits. One store replaces whatever was queued, of either
    // kind.
    if (order >= 0) {
        queuedPosition.store(packQueued(QueuedOrder, order));
        return;
    }
    kw_uint32 v = queuedPosition.load();
    // Clears the word only while it still holds an order. If the audio thread takes it or a
    // pattern replaces it in between, the exchange fails, reloads v, and the loop checks the kind
    // again.
    while ((v >> 16) == QueuedOrder && !queuedPosition.compare_exchange_weak(v, packQueued(QueuedNone, 0))) {
    }
}

kw_int32 PlayerController::getNextOrderToPlay() const
{
    const kw_uint32 v = queuedPosition.load();
    return (v >> 16) == QueuedOrder ? (kw_int32)(v & 0xFFFF) : -1;
}

void PlayerController::setNextPatternToPlay(kw_int32 pattern)
{
    if (pattern >= 0) {
        queuedPosition.store(packQueued(QueuedPattern, pattern));
        return;
    }
    kw_uint32 v = queuedPosition.load();
    while ((v >> 16) == QueuedPattern && !queuedPosition.compare_exchange_weak(v, packQueued(QueuedNone, 0))) {
    }
}

kw_int32 PlayerController::getNextPatternToPlay() const
{
    const kw_uint32 v = queuedPosition.load();
    return (v >> 16) == QueuedPattern ? (kw_int32)(v & 0xFFFF) : -1;
}

bool PlayerController::takeQueuedPosition(kw_int32& order, kw_int32& pattern)
{
    // Reading and emptying in one atomic step means a queued position is taken once, and one
    // queued just afterwards stays for the next call.
    const kw_uint32 v = queuedPosition.exchange(packQueued(QueuedNone, 0));
    order = pattern = -1;
    switch (v >> 16) {
    case QueuedOrder:
        order = (kw_int32)(v & 0xFFFF);
        return true;
    case QueuedPattern:
        pattern = (kw_int32)(v & 0xFFFF);
        return true;
    default:
        return false;
    }
}

// The index is stored before the flag, so a thread that sees the flag turn true finds the matching
// pattern number already there.
void PlayerController::setPlayingPatternFromAudio(bool playing, kw_int32 patternIndex)
{
    lastPatternIndex.store(patternIndex);
    playingPattern.store(playing);
}

// --- state -------------------------------------------------------------------------

bool PlayerController::isPlaying() const
{
    return module && isRunning() && !player->isIdle() && !player->hasSongHalted();
}

// Differs from isPlaying in one case: a song that has halted but is not idle is still active.
bool PlayerController::isActive() const
{
    return module && isRunning() && !player->isIdle();
}

bool PlayerController::isPlayingRowOnly() const
{
    return player && module && playingRowOnly;
}

bool PlayerController::isPlayingPattern(kw_int32 pattern) const
{
    return player && pattern >= 0 && player->getPatternToPlay() >= 0 && playingPattern.load() &&
           player->getPatternToPlay() == pattern;
}

bool PlayerController::isPaused() const
{
    return player && player->isPlayerPaused();
}

// --- play mode ----------------------------------------------------------------------

namespace {

// Maps option by option, so the two enums need not share their numeric values.
PlayModeSettings::PlayModeOptions playerOption(PlayerController::PlayModeOptions option)
{
    switch (option) {
    case PlayerController::PlayModeOptionAllow8xx:
        return PlayModeSettings::PlayModeOptionAllow8xx;
    case PlayerController::PlayModeOptionAllowE8x:
        return PlayModeSettings::PlayModeOptionAllowE8x;
    case PlayerController::PlayModeOptionPTPitchLimit:
        return PlayModeSettings::PlayModeOptionPTPitchLimit;
    }
    KW_ASSERT(false);
}

} // namespace

PlayerController::PlayModes PlayerController::getPlayMode() const
{
    // Zero is none of the named modes; it stands for having no player.
    if (!player)
        return (PlayModes)0;
    switch (player->getPlayMode()) {
    case PlayModeSettings::PlayModeProTracker2:
        return PlayModeProTracker2;
    case PlayModeSettings::PlayModeProTracker3:
        return PlayModeProTracker3;
    case PlayModeSettings::PlayModeFastTracker2:
        return PlayModeFastTracker2;
    default:
        KW_ASSERT(false);
    }
}

void PlayerController::switchPlayMode(PlayModes mode, bool applyDefaults)
{
    if (!player)
        return;
    KW_ASSERT(mode == PlayModeProTracker2 || mode == PlayModeProTracker3 || mode == PlayModeFastTracker2);
    // The defaults are 8xx on and the pitch limit off for FastTracker 2, the reverse for both
    // ProTracker modes, and E8x off in all three.
    if (applyDefaults) {
        const bool fastTracker = mode == PlayModeFastTracker2;
        player->enable(PlayModeSettings::PlayModeOptionAllowE8x, false);
        player->enable(PlayModeSettings::PlayModeOptionAllow8xx, fastTracker);
        player->enable(PlayModeSettings::PlayModeOptionPTPitchLimit, !fastTracker);
    }
    // A plain cast, unlike playerOption: the PlayModes values here must stay equal to those of
    // PlayModeSettings.
    player->setPlayMode((PlayModeSettings::PlayModes)mode);
}

bool PlayerController::isPlayModeOptionEnabled(PlayModeOptions option) const
{
    const PlayModeSettings::PlayModeOptions o = playerOption(option);
    return player && player->isEnabled(o);
}

void PlayerController::enablePlayModeOption(PlayModeOptions option, bool enable)
{
    const PlayModeSettings::PlayModeOptions o = playerOption(option);
    if (player)
        player->enable(o, enable);
}

// --- channels --------------------------------------------------------------------------

void PlayerController::muteChannel(kw_int32 channel, bool muted)
{
    if (channel < 0 || channel >= MaxChannels)
        return;
    // The table is updated even when the player has no such channel yet; applyMuting hands the
    // player channels' entries over on the next start.
    muteChannels[channel] = muted;
    if (player && channel < (kw_int32)player->getNumAllocatedChannels())
        player->muteChannel(channel, muted);
}

bool PlayerController::isChannelMuted(kw_int32 channel) const
{
    return channel >= 0 && channel < MaxChannels && muteChannels[channel];
}

void PlayerController::recordChannel(kw_int32 channel, bool record)
{
    if (channel >= 0 && channel < MaxChannels)
        recordChannels[channel] = record;
}

bool PlayerController::isChannelRecording(kw_int32 channel) const
{
    return channel >= 0 && channel < MaxChannels && recordChannels[channel];
}

void PlayerController::setPanning(kw_uint8 channel, kw_uint8 value)
{
    if (!player)
        return;
    // An 8-bit channel cannot leave the 256-entry table. The value is kept while stopped and
    // reaches the player with the next restart.
    panning[channel] = value;
    if (isRunning())
        for (kw_int32 i = 0; i < numPlayerChannels && i < MaxChannels; i++)
            player->setPanning((zp_ubyte)i, panning[i]);
}

void PlayerController::setUseVirtualChannels(bool use)
{
    useVirtualChannels = use;
    currentPlayingChannel = use ? numPlayerChannels : 0;
}

// Puts the live-note cursor on the first record-enabled channel of the module. Without one the
// cursor stays where it is.
void PlayerController::resetFirstPlayingChannel()
{
    const kw_int32 n = module ? module->header.channum : 0;
    for (kw_int32 i = 0; i < n && i < MaxChannels; i++)
        if (recordChannels[i]) {
            currentPlayingChannel = i;
            return;
        }
}

// Hands out the channel for the next live note and advances the cursor. Outside virtual mode, call
// resetFirstPlayingChannel first, since the cursor's current channel is returned even if it is not
// record-enabled.
kw_int32 PlayerController::getNextPlayingChannel(kw_int32 channel)
{
    if (useVirtualChannels) {
        // Brings the cursor back into the virtual range, for instance after the player channel
        // count has grown. With 8 player and 4 virtual channels the results run 8, 9, 10, 11, then
        // 8 again.
        if (currentPlayingChannel < numPlayerChannels)
            currentPlayingChannel = numPlayerChannels;
        const kw_int32 result = currentPlayingChannel++;
        if (currentPlayingChannel >= numPlayerChannels + numVirtualChannels)
            currentPlayingChannel = numPlayerChannels;
        return result;
    }
    if (multiChannelKeyJazz) {
        const kw_int32 n = module ? module->header.channum : 0;
        // Searches round the module's channels and ends on the current one, so a single enabled
        // channel keeps being used. With 4 channels, 1 and 3 enabled and the cursor on 1, this
        // returns 1, then 3, then 1. With no channels the loop never runs, which also avoids a
        // modulo by zero.
        for (kw_int32 i = 1; i <= n; i++) {
            const kw_int32 c = (currentPlayingChannel + i) % n;
            if (c >= 0 && c < MaxChannels && recordChannels[c]) {
                const kw_int32 previous = currentPlayingChannel;
                currentPlayingChannel = c;
                return previous;
            }
        }
    }
    return channel;
}

void PlayerController::initRecording()
{
    firstRecording = true;
}

// After initRecording the first enabled channel passed in is returned itself; later calls give the
// next enabled one after it. With 4 channels and 0 and 2 enabled, passing 0 gives 0, passing 0
// again gives 2, and passing 2 gives 0. If none is enabled, the given channel comes back.
kw_int32 PlayerController::getNextRecordingChannel(kw_int32 channel)
{
    if (channel < 0 || channel >= MaxChannels)
        return -1;
    if (firstRecording && recordChannels[channel]) {
        firstRecording = false;
        return channel;
    }
    const kw_int32 n = module ? module->header.channum : 0;
    for (kw_int32 i = 1; i <= n; i++) {
        const kw_int32 c = (channel + i) % n;
        if (c < MaxChannels && recordChannels[c])
            return c;
    }
    return channel;
}

void PlayerController::reallocateChannels(kw_int32 players, kw_int32 virtuals)
{
    numPlayerChannels = players;
    numVirtualChannels = virtuals;
    totalPlayerChannels = players + virtuals + 2;
    reallocChannels();
}

bool PlayerController::reallocChannels()
{
    if (!player)
        return false;
    // Without a module the new counts are simply kept until one is attached.
    if (!module)
        return true;
    // Read before the player is started anew, so a user's pause can be put back. The stop saves
    // the place, attachModule starts the player with the new channel total, and continuePlaying
    // returns to the place if there was one.
    const bool wasPaused = player->isPlayerPaused();
    stop(false);
    attachModule(moduleEditor, module);
    if (wasPaused)
        player->pausePlaying();
    continuePlaying(true);
    return true;
}

// --- live notes and previews ------------------------------------------------------------

void PlayerController::playNote(kw_uint8 channel, kw_int32 note, kw_int32 instrument, kw_int32 volume)
{
    if (!player)
        return;
    // This also ends a suspension, but leaves stoppedBySuspension set, so a later resume still
    // continues the song.
    if (isDevicePaused())
        resumePausedDevice();
    statusTracker->queueNote(channel, note, instrument, volume);
}

void PlayerController::playSample(const TXMSample& sample, kw_int32 note, kw_int32 rangeStart, kw_int32 rangeEnd)
{
    if (!player)
        return;
    if (isDevicePaused())
        resumePausedDevice();
    // The request is only queued, so it is dropped when the player is not running and could not
    // pick it up.
    if (isRunning())
        statusTracker->queueSample(sample, note, rangeStart, rangeEnd, getPreviewChannel() & 255);
}

void PlayerController::stopSample()
{
    silencePreview();
}

void PlayerController::stopInstrument(kw_int32 instrument)
{
    if (!isRunning())
        return;
    const kw_int32 allocated = (kw_int32)player->getNumAllocatedChannels();
    // Covers player and virtual channels but not the two extra ones, so a sample preview keeps
    // sounding.
    for (kw_int32 c = 0; c < numPlayerChannels + numVirtualChannels && c < allocated; c++) {
        PlayerSTD::TModuleChannel* chn = player->getModuleChannel(c);
        if (!chn || chn->ins != instrument)
            continue;
        ChannelMixer::fadeOutAndStop(player->getMixerChannel(c));
        statusTracker->clearActiveMark(c);
    }
}
