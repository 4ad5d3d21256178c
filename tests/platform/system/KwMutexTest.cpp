/*
 * Checks that a thread can lock the mutex again while holding it, that others get in only after as
 * many unlocks, and that two threads sharing a counter lose no increments.
 */
#include "system/KwMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(KwMutex, ReentrantForItsHolderAndFreeAfterAsManyUnlocks)
{
    KwMutex mutex;
    std::atomic<bool> otherHasIt(false);

    mutex.lock();
    mutex.lock(); // the holder may take it again
    std::thread other([&]() {
        mutex.lock();
        otherHasIt = true;
        mutex.unlock();
    });
    mutex.unlock();
    // Still held once: the other thread must wait.
    for (int i = 0; i < 50; ++i)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(otherHasIt);
    mutex.unlock();
    other.join();
    EXPECT_TRUE(otherHasIt);

    // Free again for this thread.
    {
        KwMutexLocker hold(mutex);
        KwMutexLocker again(mutex);
    }
    std::thread third([&]() {
        KwMutexLocker hold(mutex);
    });
    third.join();
}

TEST(KwMutex, SerialisesTwoThreads)
{
    KwMutex mutex;
    // Plain int, not atomic: the lock alone protects it, so overlapping increments could get lost
    // and leave less than 2 * 20000 = 40000.
    int counter = 0;
    auto work = [&]() {
        for (int i = 0; i < 20000; ++i) {
            KwMutexLocker hold(mutex);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
}
