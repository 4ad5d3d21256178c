#include "system/KwMutex.h"

#include "core/KwAssert.h"

#include <SDL.h>

// SDL's mutexes are recursive for their owner on every platform SDL 1.2
// supports (natively or by counting), which is the re-entrancy wanted here.
KwMutex::KwMutex() : mutex(SDL_CreateMutex())
{
    KW_ASSERT(mutex != nullptr);
}

KwMutex::~KwMutex()
{
    SDL_DestroyMutex(mutex);
}

void KwMutex::lock()
{
    const int result = SDL_mutexP(mutex);
    KW_ASSERT(result == 0);
    (void)result;
}

void KwMutex::unlock()
{
    // Unlocking a mutex this thread does not hold is a programming error;
    // SDL reports it as a failure.
    const int result = SDL_mutexV(mutex);
    KW_ASSERT(result == 0);
    (void)result;
}
