/*
 * Checks the configuration path with HOME set, unset and very long, and that sleeping and the tick
 * counter agree within wide limits.
 */
#include "System.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets HOME for one test and restores it afterwards.
struct HomeGuard
{
    HomeGuard()
    {
        const char* h = std::getenv("HOME");
        // An unset HOME is remembered apart from an empty one, so the destructor can remove the
        // variable again.
        had = h != nullptr;
        if (had)
            saved = h;
    }
    ~HomeGuard()
    {
        if (had)
            setenv("HOME", saved.c_str(), 1);
        else
            unsetenv("HOME");
    }
    bool had;
    std::string saved;
};

} // namespace

TEST(System, ConfigFileName)
{
    HomeGuard guard;
    setenv("HOME", "/home/tracker", 1);
    EXPECT_STREQ(System::getConfigFileName(), "/home/tracker/.zarvotracker_config");
    unsetenv("HOME");
    EXPECT_STREQ(System::getConfigFileName(), "zarvotracker_config");

    // However long HOME is, the path holds all of it.
    const std::string longHome = "/" + std::string(10000, 'h');
    setenv("HOME", longHome.c_str(), 1);
    EXPECT_EQ(std::string(System::getConfigFileName()), longHome + "/.zarvotracker_config");
}

TEST(System, SleepAndTicks)
{
    const kw_uint32 start = KwGetTickCount();
    System::msleep(-5);
    System::msleep(0);
    // A negative or zero sleep must return promptly. Unsigned subtraction gives the right
    // difference even if the counter wraps in between.
    EXPECT_LT(KwGetTickCount() - start, 1000u);
    System::msleep(20);
    const kw_uint32 elapsed = KwGetTickCount() - start;
    EXPECT_GE(elapsed, 20u);
    EXPECT_LT(elapsed, 2000u);
}
