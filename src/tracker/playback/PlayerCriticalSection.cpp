/*
 * Counts nested entries so that just the outermost pair reaches the owner, whose suspended state
 * is sampled before the suspend call, because afterwards it would no longer tell who paused it
 * first.
 */
#include "playback/PlayerCriticalSection.h"

#include "playback/PlayerController.h"

PlayerCriticalSection::PlayerCriticalSection(PlayerController& o) : owner(o), depth(0), borrowed(false)
{
}

void PlayerCriticalSection::enter(bool stopPlayback)
{
    if (depth++ > 0)
        return;
    borrowed = owner.isSuspended();
    owner.suspendPlayer(false, stopPlayback);
}

void PlayerCriticalSection::leave(bool continuePlaying)
{
    if (depth == 0 || --depth > 0)
        return;
    // Whoever suspended the player before the section resumes it.
    if (borrowed && owner.isSuspended())
        return;
    owner.resumePlayer(continuePlaying);
}
