/*
 * Holds the playing position, tempo, speed and run state of a song, and copies them into an array
 * of time records that the position getters read. timerHandler refreshes one record per beat
 * packet, while restart, setPatternPos, setTempo and setSpeed can rewrite the whole array at once.
 * startPlaying fixes the order of a start: module and channel count, allocateStructures, restart,
 * the device, and then the playing flag. Several virtual methods do nothing here and leave the
 * work to derived classes.
 */
#include "player/PlayerBase.h"

#include <cstring>
#include <new>

#include "module/XModule.h"

PlayerBase::PlayerBase(zp_uint32 mixFrequency)
    : ChannelMixer(32, mixFrequency),
      playMode(PlayModeSettings::PlayModeAuto),
      timeRecords(nullptr),
      module(nullptr),
      playerPaused(false),
      halted(false),
      repeat(false),
      idle(false),
      playOneRowOnly(false),
      resetOnStopFlag(false),
      resetMainVolumeOnStartPlayFlag(true),
      initialNumChannels(8),
      mainVolume(255),
      tickSpeed(6),
      baseBpm(125),
      bpm(125),
      ticker(5),
      rowcnt(0),
      poscnt(0),
      synccnt(0),
      lastUnvisitedPosition(0),
      adder(0),
      bpmCounter(0),
      patternIndexToPlay(-1),
      numTimeRecords(0)
{
    for (bool& option : options)
        option = false;
    // Has to follow the initialisers: it deletes the old array, which must be null by now, and
    // fills the new records from the position and tempo fields.
    reallocTimeRecords(beatPacketsPerBuffer());
}

PlayerBase::~PlayerBase()
{
    // The device goes first, because timerHandler writes into the records that are freed next.
    closeDevice();
    delete[] timeRecords;
}

zp_sint32 PlayerBase::orderCount() const
{
    if (!module)
        return 0;
    return module->header.ordnum < XModule::MAXORDERS ? module->header.ordnum : XModule::MAXORDERS;
}

// The extra record covers the remainder of the division: 1000 frames in packets of 256 give 3 + 1
// = 4. The result is at least 1, even with a packet size of 0.
zp_uint32 PlayerBase::beatPacketsPerBuffer() const
{
    return beatPacketSize ? mixBufferSize / beatPacketSize + 1 : 1;
}

// Allocates before freeing, so a failure keeps the old array and its count. The count must be set
// before updateAllTimeRecords, which loops up to it.
bool PlayerBase::reallocTimeRecords(zp_uint32 count)
{
    TTimeRecord* records = new (std::nothrow) TTimeRecord[count];
    if (!records)
        return false;
    delete[] timeRecords;
    timeRecords = records;
    numTimeRecords = count;
    updateAllTimeRecords();
    return true;
}

void PlayerBase::updateTimeRecord(zp_uint32 beatIndex)
{
    if (beatIndex >= numTimeRecords)
        return;
    // Values above 255 spill into the next byte, as the record always did.
    TTimeRecord& r = timeRecords[beatIndex];
    // Position 3, row 16, BPM 125 and speed 6 pack into 0x067D1003.
    r.position = (zp_uint32)poscnt + ((zp_uint32)rowcnt << 8) + ((zp_uint32)bpm << 16) + ((zp_uint32)tickSpeed << 24);
    r.volumeAndTicker = (zp_uint32)mainVolume + ((zp_uint32)ticker << 8);
}

void PlayerBase::updateAllTimeRecords()
{
    for (zp_uint32 i = 0; i < numTimeRecords; i++)
        updateTimeRecord(i);
}

const PlayerBase::TTimeRecord& PlayerBase::timeRecord(zp_uint32 beatIndex) const
{
    // An index that is too large reads the last record, whereas updateTimeRecord ignores it.
    return timeRecords[beatIndex < numTimeRecords ? beatIndex : numTimeRecords - 1];
}

zp_sint32 PlayerBase::adjustFrequency(zp_uint32 frequency)
{
    zp_uint32 before = beatPacketsPerBuffer();
    zp_sint32 res = ChannelMixer::adjustFrequency(frequency);
    if (res < 0)
        return res;
    if (beatPacketsPerBuffer() != before && !reallocTimeRecords(beatPacketsPerBuffer()))
        return Results::OutOfMemory;
    return 0;
}

zp_sint32 PlayerBase::setBufferSize(zp_uint32 frames)
{
    // Taken before the base call changes the buffer size, so that the array is replaced only when
    // the number of packets differs. If that allocation fails, the new buffer size stays in force
    // with the old records.
    zp_uint32 before = beatPacketsPerBuffer();
    zp_sint32 res = ChannelMixer::setBufferSize(frames);
    if (res < 0)
        return res;
    if (beatPacketsPerBuffer() != before && !reallocTimeRecords(beatPacketsPerBuffer()))
        return Results::OutOfMemory;
    return 0;
}

void PlayerBase::timerHandler(zp_sint32 beatIndex)
{
    updateTimeRecord((zp_uint32)beatIndex);
}

// Called by startPlaying once the module and channel count are set, so an override can size its
// data by them. Any result other than 0 aborts the start.
zp_sint32 PlayerBase::allocateStructures()
{
    return 0;
}

// Called on each change of position by nextPattern and lastPattern, and by setPatternPos on
// request; a player with effect state overrides it.
void PlayerBase::clearEffectMemory()
{
}

// Does nothing without a module. The current BPM and tick speed are kept; only baseBpm returns to
// 125.
void PlayerBase::restart(zp_uint32 startPosition, zp_uint32 startRow, bool resetMixer,
                         const zp_ubyte* /*customPanningTable*/, bool playOneRow)
{
    if (!module)
        return;
    if (resetMixer)
        resetChannelsWithoutMuting();
    baseBpm = 125;
    rowcnt = (zp_sint32)startRow;
    poscnt = lastUnvisitedPosition = (zp_sint32)startPosition;
    playOneRowOnly = playOneRow;
    halted = false;
    synccnt = 0;
    if (resetMainVolumeOnStartPlayFlag)
        mainVolume = module->header.mainvol;
    // Comes last so that the getters report the new position at once, before any packet has been
    // mixed.
    updateAllTimeRecords();
}

void PlayerBase::reset()
{
}

void PlayerBase::resetAllSpeed()
{
}

zp_sint32 PlayerBase::startPlaying(XModule* mod, bool repeatSong, zp_uint32 startPosition, zp_uint32 startRow,
                                   zp_sint32 numChannels, const zp_ubyte* customPanningTable, bool idleFlag,
                                   zp_sint32 patternIndex, bool playOneRow)
{
    module = mod;
    // -1 takes the module's channel count. A null module gives 0, which is then raised to 1.
    initialNumChannels = numChannels == -1 ? (mod ? mod->header.channum : 0) : numChannels;
    if (initialNumChannels < 1)
        initialNumChannels = 1;
    setNumChannels((zp_uint32)initialNumChannels);

    idle = idleFlag;
    repeat = repeatSong;

    zp_sint32 res = allocateStructures();
    if (res != 0)
        return res;

    patternIndexToPlay = patternIndex;
    restart(startPosition, startRow, true, customPanningTable, playOneRow);

    if (!initialized) {
        res = initDevice();
        if (res != 0)
            return res;
    }

    playerPaused = false;
    // Repeated here because restart returns early without a module and would leave the flag set.
    halted = false;
    resetChannelsWithoutMuting();
    playing = true;
    sampleCounter = 0;
    carriedFrames = 0;
    return 0;
}

void PlayerBase::setRepeat(bool repeatSong)
{
    repeat = repeatSong;
}

zp_sint32 PlayerBase::getOrder(zp_uint32 beatIndex) const
{
    return timeRecord(beatIndex).position & 0xFF;
}

zp_sint32 PlayerBase::getRow(zp_uint32 beatIndex) const
{
    return (timeRecord(beatIndex).position >> 8) & 0xFF;
}

void PlayerBase::getPosition(zp_sint32& order, zp_sint32& row, zp_uint32 beatIndex) const
{
    // Order and row come from one copy of the word and so belong together; separate calls to
    // getOrder and getRow could fall on either side of an update.
    zp_uint32 w = timeRecord(beatIndex).position;
    order = w & 0xFF;
    row = (w >> 8) & 0xFF;
}

zp_sint32 PlayerBase::getLastUnvisitedPosition() const
{
    return lastUnvisitedPosition;
}

void PlayerBase::getPosition(zp_sint32& order, zp_sint32& row, zp_sint32& tick, zp_uint32 beatIndex) const
{
    const TTimeRecord& r = timeRecord(beatIndex);
    order = r.position & 0xFF;
    row = (r.position >> 8) & 0xFF;
    tick = (r.volumeAndTicker >> 8) & 0xFF;
}

zp_sint32 PlayerBase::getSongMainVolume(zp_uint32 beatIndex) const
{
    return timeRecord(beatIndex).volumeAndTicker & 0xFF;
}

uint64_t PlayerBase::getSyncCount() const
{
    return synccnt;
}

// Stays put at the last order position. Unlike setPatternPos it leaves the time records alone, so
// the getters follow once timerHandler writes.
void PlayerBase::nextPattern()
{
    if (!module || !playing || playerPaused)
        return;
    if (poscnt < orderCount() - 1) {
        resetChannelsWithoutMuting();
        poscnt++;
        lastUnvisitedPosition = poscnt;
        rowcnt = 0;
        clearEffectMemory();
    }
}

// Steps back one position, not to the end of the list, and does nothing at position 0.
void PlayerBase::lastPattern()
{
    if (!module || !playing || playerPaused)
        return;
    if (poscnt > 0) {
        resetChannelsWithoutMuting();
        poscnt--;
        lastUnvisitedPosition = poscnt;
        rowcnt = 0;
        clearEffectMemory();
    }
}

void PlayerBase::setPatternPos(zp_uint32 order, zp_uint32 row, bool resetChannels, bool resetEffectMemory)
{
    // Only the order is checked against the list; the row is stored as given.
    if (!module || !playing || playerPaused || order >= (zp_uint32)orderCount())
        return;
    if (resetChannels)
        resetChannelsWithoutMuting();
    rowcnt = (zp_sint32)row;
    poscnt = lastUnvisitedPosition = (zp_sint32)order;
    updateAllTimeRecords();
    if (resetEffectMemory)
        clearEffectMemory();
}

void PlayerBase::setTempo(zp_sint32 newBpm)
{
    bpm = newBpm;
    updateAllTimeRecords();
}

void PlayerBase::setSpeed(zp_sint32 speed)
{
    if (speed == tickSpeed)
        return;
    tickSpeed = speed;
    // Keeps the ticker below the speed: going from speed 6 at tick 5 to speed 3 restarts at 0,
    // while tick 2 would stay.
    if (ticker >= speed)
        ticker = 0;
    updateAllTimeRecords();
}

zp_sint32 PlayerBase::getTempo(zp_uint32 beatIndex) const
{
    // Without running playback the live value is returned, as no packets refresh the records then.
    if (!playing || idle)
        return bpm;
    return (timeRecord(beatIndex).position >> 16) & 0xFF;
}

zp_sint32 PlayerBase::getSpeed(zp_uint32 beatIndex) const
{
    if (!playing || idle)
        return tickSpeed;
    return (timeRecord(beatIndex).position >> 24) & 0xFF;
}

// This class keeps no channel state, so it reports an all-zero channel as success.
bool PlayerBase::grabChannelInfo(zp_sint32 /*channel*/, TPlayerChannelInfo& channelInfo) const
{
    std::memset(&channelInfo, 0, sizeof(channelInfo));
    return true;
}

void PlayerBase::playNote(zp_ubyte, zp_sint32, zp_sint32, zp_sint32)
{
}

void PlayerBase::setPanning(zp_ubyte, zp_ubyte)
{
}

static constexpr int PlayModeOptionFirst = PlayModeSettings::PlayModeOptionFirst;
// One past the highest option and also the size of the options array, hence the strict comparison
// in the asserts.
static constexpr int PlayModeOptionLast = PlayModeSettings::PlayModeOptionLast;

void PlayerBase::enable(PlayModeSettings::PlayModeOptions option, bool enabled)
{
    ZP_ASSERT(option>=PlayModeOptionFirst && option<PlayModeOptionLast);
    options[option] = enabled;
}

bool PlayerBase::isEnabled(PlayModeSettings::PlayModeOptions option) const
{
    ZP_ASSERT(option>=PlayModeOptionFirst && option<PlayModeOptionLast);
    return options[option];
}

zp_sint32 PlayerBase::pausePlaying()
{
    if (!playerPaused) {
        pause();
        playerPaused = true;
    }
    return 0;
}

// Unpauses only when asked to. Otherwise it reopens the device if needed and sets playing, leaving
// playerPaused as it is; without a module this second path does nothing.
zp_sint32 PlayerBase::resumePlaying(bool unpause)
{
    if (playerPaused && unpause) {
        playerPaused = false;
        return resume();
    }
    if (module) {
        if (!initialized) {
            zp_sint32 res = initDevice();
            if (res != 0)
                return res;
        }
        playing = true;
        carriedFrames = 0;
    }
    return 0;
}

zp_sint32 PlayerBase::stopPlaying()
{
    stop();
    zp_sint32 res = closeDevice();
    // Dropped only after mixing has stopped and the device is closed. From here resumePlaying has
    // nothing to play until startPlaying sets a module again.
    module = nullptr;
    return res;
}

// Starts output again from the current position, without the allocation and restart of
// startPlaying. It also clears halted, which resumePlaying leaves alone.
zp_sint32 PlayerBase::kick()
{
    if (!initialized) {
        zp_sint32 res = initDevice();
        if (res != 0)
            return res;
    }
    playerPaused = halted = false;
    resetChannelsWithoutMuting();
    playing = true;
    sampleCounter = 0;
    carriedFrames = 0;
    return 0;
}
