// A document player's pause-and-wait section against the audio thread.
// Entering pauses the player's device in the master mixer and returns once
// the audio thread is not inside its mix, so the player and the module data
// it plays can be changed; leaving resumes it. Nothing waits for the audio
// thread's next buffer: that buffer leaves a paused device out anyway.
//
// Sections nest: the first enter pauses (and stops playback when asked), only
// the leave that closes the outermost one resumes (continuing when asked),
// and a leave without an enter does nothing. Anything that resumes the
// paused device on its own (a play verb, a live note) ends the section.
// Entered while the controller is suspended already (a load suspends it
// around the document's own sections), the section leaves it suspended:
// the one that suspended it resumes it.
#pragma once

#include "core/KwTypes.h"

class PlayerController;

class PlayerCriticalSection
{
public:
    explicit PlayerCriticalSection(PlayerController& owner);

    void enter(bool stopPlayback = true);
    void leave(bool continuePlaying = true);

    bool isEntered() const { return depth > 0; }
    kw_int32 getDepth() const { return depth; }
    // The device was resumed outside the section: it is over.
    void end() { depth = 0; }

private:
    PlayerCriticalSection(const PlayerCriticalSection&) = delete;
    PlayerCriticalSection& operator=(const PlayerCriticalSection&) = delete;

    PlayerController& owner;
    kw_int32 depth;
    bool borrowed;
};
