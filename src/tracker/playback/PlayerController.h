// One document's player: a PlayerSTD that is a device of the shared master
// mixer, with the play, stop and continue verbs, the channel mute, record and
// panning tables, the play mode, the live notes and previews queued to the
// audio thread, and the queries of what is audible now.
//
// Everything here runs on the main thread. Whatever the audio thread reads of
// the player is changed only while its device is paused (the verbs pause it
// themselves unless the controller is suspended already); the live-note ring,
// the queued order or pattern and the pattern-mode marks are the only values
// both threads touch while it runs.
#pragma once

#include <atomic>

#include "core/KwTypes.h"
#include "module/BasicTypes.h"

class MasterMixer;
class ModuleEditor;
class PlayerCriticalSection;
class PlayerSTD;
class PlayerStatusTracker;
class XModule;
struct TEnvelope;
struct TXMSample;

class PlayerController
{
public:
    enum PlayModes
    {
        PlayModeProTracker2 = 1,
        PlayModeProTracker3 = 2,
        PlayModeFastTracker2 = 4
    };

    enum PlayModeOptions
    {
        PlayModeOptionAllow8xx = 1,
        PlayModeOptionAllowE8x = 2,
        PlayModeOptionPTPitchLimit = 4
    };

    // The scopes' receiver of one channel's points.
    class SampleDataFetcher
    {
    public:
        virtual ~SampleDataFetcher() {}
        virtual void fetchSampleData(kw_int32 value) = 0;
    };

    enum
    {
        MaxChannels = 256
    };

    PlayerController(MasterMixer* mixer, bool noSampleBuffer);
    ~PlayerController();

    // --- attachment ---------------------------------------------------------
    // Starts the player idle on the document's module and makes it a device
    // of the mixer (taking it out first when it is one already).
    void attachModuleEditor(ModuleEditor* editor);
    // The same for a module given directly (the document's own).
    void attachModule(ModuleEditor* editor, XModule* module);
    bool detachDevice();
    ModuleEditor* getModuleEditor() const { return moduleEditor; }
    XModule* getModule() const { return module; }
    PlayerCriticalSection* getCriticalSection() const { return criticalSection; }

    // --- play verbs ---------------------------------------------------------
    void playSong(kw_int32 order, kw_int32 row, const kw_uint8* muteChannels);
    // row -1 keeps the player's row when it lies inside the pattern.
    void playPattern(kw_int32 pattern, kw_int32 order, kw_int32 row, const kw_uint8* muteChannels, bool rowOnly);
    void stop(bool resetMainVolume);
    void continuePlaying() { continuePlaying(true); }
    void continuePlaying(bool assureNotSuspended);
    void restartPlaying();
    void suspendPlayer(bool resetMainVolume, bool stopPlaying);
    void resumePlayer(bool continuePlaying);
    void assureNotSuspended();
    void pause();
    void unpause();
    void reset();

    void readjustSpeed(bool intoModule = true);
    void getSpeed(kw_int32& bpm, kw_int32& speed) const;
    void setSpeed(kw_int32 bpm, kw_int32 speed, bool intoModule = true);
    void setPatternPos(kw_int32 order, kw_int32 row);
    void setCurrentPatternIndex(kw_int32 pattern);
    // The song's patterns were renumbered (newIndex[old] is the new number,
    // -1 for a pattern removed; `count` entries): the pattern played, the
    // one to go on with and the one queued keep playing under their new
    // numbers. A pattern played alone that is gone leaves nothing to go on
    // with. Order positions keep their numbers.
    void renumberPatterns(const kw_int32* newIndex, kw_int32 count);

    // --- queued positions, taken at the next pattern end ---------------------
    // Queuing one clears the other; -1 clears only its own kind.
    void setNextOrderToPlay(kw_int32 order);
    kw_int32 getNextOrderToPlay() const;
    void setNextPatternToPlay(kw_int32 pattern);
    kw_int32 getNextPatternToPlay() const;

    // --- state --------------------------------------------------------------
    bool isPlaying() const;
    bool isActive() const;
    bool isPlayingRowOnly() const;
    bool isPlayingPattern(kw_int32 pattern) const;
    bool isPlayingPattern() const { return playingPattern.load(); }
    kw_int32 getLastPatternIndex() const { return lastPatternIndex.load(); }
    bool isPaused() const;
    bool isSuspended() const { return suspended; }
    // A suspension stopped the song and keeps its place for the resume.
    bool keepsSuspendedPlace() const { return stoppedBySuspension; }

    // --- play mode ----------------------------------------------------------
    PlayModes getPlayMode() const;
    void switchPlayMode(PlayModes mode, bool applyDefaults);
    bool isPlayModeOptionEnabled(PlayModeOptions option) const;
    void enablePlayModeOption(PlayModeOptions option, bool enable);

    // --- channels -----------------------------------------------------------
    void muteChannel(kw_int32 channel, bool muted);
    bool isChannelMuted(kw_int32 channel) const;
    void recordChannel(kw_int32 channel, bool record);
    bool isChannelRecording(kw_int32 channel) const;
    void setPanning(kw_uint8 channel, kw_uint8 panning);
    kw_uint8 getPanning(kw_uint8 channel) const { return panning[channel]; }
    void setUseVirtualChannels(bool use);
    bool getUseVirtualChannels() const { return useVirtualChannels; }
    void resetFirstPlayingChannel();
    kw_int32 getNextPlayingChannel(kw_int32 channel);
    void initRecording();
    kw_int32 getNextRecordingChannel(kw_int32 channel);
    void reallocateChannels(kw_int32 numPlayerChannels, kw_int32 numVirtualChannels);
    bool reallocChannels();
    kw_int32 getNumPlayerChannels() const { return numPlayerChannels; }
    kw_int32 getNumVirtualChannels() const { return numVirtualChannels; }
    kw_int32 getTotalPlayerChannels() const { return totalPlayerChannels; }
    kw_int32 getPreviewChannel() const { return numPlayerChannels + numVirtualChannels + 1; }
    void setMultiChannelKeyJazz(bool on) { multiChannelKeyJazz = on; }
    bool getMultiChannelKeyJazz() const { return multiChannelKeyJazz; }
    void setMultiChannelRecord(bool on) { multiChannelRecord = on; }
    bool getMultiChannelRecord() const { return multiChannelRecord; }

    // --- live notes and previews --------------------------------------------
    void playNote(kw_uint8 channel, kw_int32 note, kw_int32 instrument, kw_int32 volume);
    // Both ends -1: the whole sample with its loop; both set: that range once.
    void playSample(const TXMSample& sample, kw_int32 note, kw_int32 rangeStart, kw_int32 rangeEnd);
    void stopSample();
    void stopInstrument(kw_int32 instrument);

    // --- what is audible now (the beat packet being heard) ------------------
    void getPosition(kw_int32& order, kw_int32& row) const;
    void getPosition(kw_int32& order, kw_int32& row, kw_int32& tick) const;
    kw_int32 getCurrentBeatIndex() const;
    int64_t getPlayTime() const;
    void resetPlayTimeCounter();
    kw_int32 getSongMainVolume() const;
    void resetMainVolume();
    kw_int32 getAllNumPlayingChannels() const;
    kw_int32 getPlayerNumPlayingChannels() const;
    kw_int32 getCurrentSamplePosition() const;
    bool isNotePlaying(kw_int32 instrument, kw_int32 channel, kw_int32& note, bool& muted) const;
    // kind 0 the volume, 1 the panning envelope; position -1 past its end.
    bool isEnvelopePlaying(const TEnvelope& envelope, kw_int32 kind, kw_int32 channel, kw_int32& position) const;
    bool isSamplePlaying(const TXMSample& sample, kw_int32 channel, kw_int32& position, kw_int32& volume,
                         kw_int32& panning) const;
    bool hasSampleData(kw_uint32 channel) const;
    void grabSampleData(kw_uint32 channel, kw_int32 count, kw_int32 width, SampleDataFetcher& fetcher);

    // The player itself, for the views and the tests; null never after construction.
    PlayerSTD* getPlayer() const { return player; }
    PlayerStatusTracker* getStatusTracker() const { return statusTracker; }

    // --- the status tracker's side, on the audio thread ----------------------
    // Takes the queued order or pattern (-1 for the other); false when none.
    bool takeQueuedPosition(kw_int32& order, kw_int32& pattern);
    void setPlayingPatternFromAudio(bool playing, kw_int32 patternIndex);

private:
    PlayerController(const PlayerController&) = delete;
    PlayerController& operator=(const PlayerController&) = delete;

    // The queued position is one word: which kind (high bits) and the value.
    enum QueuedKinds
    {
        QueuedNone = 0,
        QueuedOrder = 1,
        QueuedPattern = 2
    };
    static kw_uint32 packQueued(kw_uint32 kind, kw_int32 value) { return (kind << 16) | ((kw_uint32)value & 0xFFFF); }

    bool isDeviceAttached() const;
    bool isDevicePaused() const;
    bool isRunning() const;
    bool hasLoadedModule() const;
    // A verb's pause of the device, unless the controller is suspended
    // already; true when the verb has to resume it again.
    bool holdDevice();
    void releaseDevice(bool held);
    // Resumes a device that something else paused; this ends any section.
    void resumePausedDevice();
    void resetPlayer();
    void applyMuting();
    void applySpeed(kw_int32 bpm, kw_int32 speed, bool intoModule);
    void readSpeed(kw_int32& bpm, kw_int32& speed) const;
    void silencePreview();
    kw_uint32 audibleBeat() const;

    MasterMixer* mixer;
    PlayerSTD* player;
    ModuleEditor* moduleEditor;
    XModule* module;
    PlayerCriticalSection* criticalSection;
    PlayerStatusTracker* statusTracker;
    std::atomic<bool> playingPattern;
    bool playingRowOnly;
    std::atomic<kw_int32> lastPatternIndex;
    std::atomic<kw_uint32> queuedPosition;
    kw_int32 lastOrder;
    kw_int32 lastRow;
    bool wasPlayingPattern;
    bool suspended;
    // The song was stopped by suspendPlayer, to go on at the next resume.
    bool stoppedBySuspension;
    kw_uint8 panning[MaxChannels];
    bool muteChannels[MaxChannels];
    bool recordChannels[MaxChannels];
    bool firstRecording;
    kw_int32 currentPlayingChannel;
    kw_int32 numPlayerChannels;
    kw_int32 numVirtualChannels;
    kw_int32 totalPlayerChannels;
    bool useVirtualChannels;
    bool multiChannelKeyJazz;
    bool multiChannelRecord;
    kw_int32 sampleBufferSize;
    kw_int32* sampleBuffer;
};
