// The user's play and stop commands, turned into calls on the current
// document's player controller: the song, the pattern, from the cursor, one
// row, a trace, stop, continuing after the order or pattern changed, the
// live switch, and silencing the other documents' players. Everything it
// plays it reads from the Tracker at the time of the call; it keeps only the
// trace and row-play marks. Main thread only.
#pragma once

#include "core/KwTypes.h"

class PlayerController;
class Tracker;

class PlayerLogic
{
public:
    explicit PlayerLogic(Tracker& tracker);

    // The song from the selected order position at the row.
    void playSong(kw_int32 row = 0);
    // The current pattern from row 0.
    void playPattern();
    // The current pattern from the cursor row; rowOnly plays that row alone,
    // and while a row plays, moves the player to the cursor instead.
    void playPosition(bool rowOnly = false);
    void playRow();
    // Plays from the cursor while the key is held; the release returns.
    void playTrace();
    // The release of the trace and row keys.
    void finishTraceAndRowPlay();
    void stopSong();
    // The order-list selection changed.
    void continuePlayingSong();
    // The previous or next pattern was chosen.
    void continuePlayingPattern();
    void ensureSongPlaying(bool continuePlaying);
    void ensureSongStopped(bool resetMainVolume, bool suspend);
    // The document's patterns were renumbered (newIndex[old] the new
    // number, -1 removed): the current player and the trace's return follow
    // their patterns.
    void renumberPatterns(const kw_int32* newIndex, kw_int32 count);

    // The record logic's only road to the player.
    void playNote(PlayerController& controller, kw_uint8 channel, kw_int32 note, kw_int32 instrument,
                  kw_int32 volume);

    void storePosition();
    void restorePosition();
    void stopAll();
    void stopPlayer(PlayerController& controller);

    // Switching it off forgets every queued order and pattern.
    void setLiveSwitch(bool on);
    bool getLiveSwitch() const { return liveSwitch; }
    void setStopBackgroundBehaviour(bool on) { stopBackgroundBehaviour = on; }
    bool getStopBackgroundBehaviour() const { return stopBackgroundBehaviour; }
    bool isTracing() const { return tracing; }
    bool isRowPlaying() const { return rowPlaying; }

private:
    PlayerLogic(const PlayerLogic&) = delete;
    PlayerLogic& operator=(const PlayerLogic&) = delete;

    enum
    {
        // In the stored index: the low 16 bits are an order position.
        StoredOrderFlag = 0x10000
    };

    PlayerController& controller() const;
    kw_int32 currentOrder() const;
    kw_int32 currentPattern() const;
    kw_int32 cursorRow() const;
    // The play-time display, the speed cache and a new recording.
    void prepare();
    // Pauses every other document's player when the option is on.
    void silenceOthers();

    Tracker& tracker;
    bool liveSwitch;
    bool stopBackgroundBehaviour;
    bool tracing;
    kw_int32 traceRow;
    kw_int32 storedIndex;
    bool rowPlaying;
};
