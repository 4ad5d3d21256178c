// The lock through which the main thread and the timer thread take turns.
// It is re-entrant: the thread that holds it may lock it again and must
// unlock it as often. The quit command runs inside an event raised under
// the global lock and raises another, and a modal panel releases one level
// of it while it waits.
#pragma once

struct SDL_mutex;

class KwMutex
{
public:
    KwMutex();
    ~KwMutex();

    KwMutex(const KwMutex&) = delete;
    KwMutex& operator=(const KwMutex&) = delete;

    // Blocks while another thread holds the lock.
    void lock();
    void unlock();

private:
    SDL_mutex* mutex;
};

// Holds a KwMutex for one scope.
class KwMutexLocker
{
public:
    explicit KwMutexLocker(KwMutex& m) : mutex(m) { mutex.lock(); }
    ~KwMutexLocker() { mutex.unlock(); }

    KwMutexLocker(const KwMutexLocker&) = delete;
    KwMutexLocker& operator=(const KwMutexLocker&) = delete;

private:
    KwMutex& mutex;
};
