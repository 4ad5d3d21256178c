#include "playback/PlayerCriticalSection.h"

#include "playback/PlayerController.h"

PlayerCriticalSection::PlayerCriticalSection(PlayerController& o) : owner(o), depth(0)
{
}

void PlayerCriticalSection::enter(bool stopPlayback)
{
    if (depth++ > 0)
        return;
    owner.suspendPlayer(false, stopPlayback);
}

void PlayerCriticalSection::leave(bool continuePlaying)
{
    if (depth == 0 || --depth > 0)
        return;
    owner.resumePlayer(continuePlaying);
}
