// Every note key the Tracker turns into a note: on the press it picks the
// channel and the instrument and plays the note at once through the play
// logic; while the song plays with follow-song and editing is on it also
// writes the note into the playing pattern at the audible position (live
// recording) and swallows the key. On the release it plays a key-off on the
// same channel and, when recording, records it. A table of 120 held keys
// remembers which key holds which channel. Main thread only.
#pragma once

#include "core/KwTypes.h"

class KwEvent;
class PatternEditor;
class PatternEditorControl;
class PlayerController;
class Tracker;

class RecorderLogic
{
public:
    enum
    {
        NumKeys = 120
    };

    // One held key.
    struct KeyRecord
    {
        kw_int32 note;       // 0: free
        kw_int32 instrument;
        kw_int32 channel;    // -1: free
        kw_int32 order;      // where the press was recorded; -1 unrecorded or in pattern mode
        kw_int32 row;
        PlayerController* controller; // null: the current one
    };

    explicit RecorderLogic(Tracker& tracker);
    ~RecorderLogic();

    // Forgets every held key without playing key-offs.
    void reset();
    // A start of playback: the next recording begins at the cursor channel.
    void init();
    // The record switch was toggled: the same, while the song plays.
    void initToggleEdit();

    // The event, which may be null, is swallowed when the grid must not
    // handle the key.
    void sendNoteDownToPatternEditor(KwEvent* event, kw_int32 note, PatternEditorControl* grid);
    void sendNoteUpToPatternEditor(KwEvent* event, kw_int32 note, PatternEditorControl* grid);

    // -1: the sample's own volume, nothing recorded.
    void setKeyVolume(kw_int32 volume) { keyVolume = volume; }
    kw_int32 getKeyVolume() const { return keyVolume; }
    void setRecordMode(bool on) { recordMode = on; }
    bool getRecordMode() const { return recordMode; }
    void setRecordKeyOff(bool on) { recordKeyOff = on; }
    bool getRecordKeyOff() const { return recordKeyOff; }
    void setRecordNoteDelay(bool on) { recordNoteDelay = on; }
    bool getRecordNoteDelay() const { return recordNoteDelay; }

    const KeyRecord& getKey(kw_int32 index) const { return keys[index]; }

private:
    RecorderLogic(const RecorderLogic&) = delete;
    RecorderLogic& operator=(const RecorderLogic&) = delete;

    // In the Fasttracker II layout the record switch, else the grid's focus.
    bool isEditing(PatternEditorControl* grid) const;
    bool isRecording(PlayerController& controller, PatternEditorControl* grid) const;
    bool isHeld(kw_int32 note) const;
    void storeKey(kw_int32 note, kw_int32 instrument, kw_int32 channel, kw_int32 order, kw_int32 row,
                  PlayerController* controller);
    PatternEditor* editorOf(PatternEditorControl* grid) const;
    void repaintGrid(PatternEditorControl* grid);

    Tracker& tracker;
    KeyRecord* keys;
    kw_int32 keyVolume;
    bool recordMode;
    bool recordKeyOff;
    bool recordNoteDelay;
};

// Where a live note is recorded: the audible order, row and tick of a
// controller, order -1 while it plays a single pattern; optionally rounded to
// the nearest row. Built on the stack for each query.
class RecPosProvider
{
public:
    explicit RecPosProvider(PlayerController& controller, bool roundToNearestRow = false)
        : controller(controller), roundToNearestRow(roundToNearestRow)
    {
    }

    void getPosition(kw_int32& order, kw_int32& row, kw_int32& tick);
    void getPosition(kw_int32& order, kw_int32& row);

private:
    PlayerController& controller;
    bool roundToNearestRow;
};
