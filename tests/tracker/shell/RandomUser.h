// A user who does anything at all to the whole program, at random: the real
// Tracker with every section on the memory display, its input shaped by the
// platform layer's own translation (SDL key records, button presses, drags,
// double clicks, wheel, timer ticks and held-button repeats), files dropped
// on the window, the window closed and the program started again, and every
// panel that waits for an answer answered at random too. The events are
// queued and taken one at a time by whichever loop runs, the program's or a
// panel's, as the platform takes them. The test thread is the audio thread,
// mixing as the ticks pass, so a seed replays the same run.
// After every event the program is checked against the document it holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zt_test {

// What the user does most: anything at all, or saving in every panel and
// format (with the other events in between), each a stream of its own for
// a seed.
enum class RandomMix
{
    Everything,
    Saving
};

struct RandomSession
{
    std::uint64_t seed = 1;
    RandomMix mix = RandomMix::Everything;
    long maxEvents = 0;   // 0: only the time bounds the run
    double seconds = 0;   // 0: only the events bound it
    // The run's own folder, which the file panels and the disk menu never
    // leave for long, and the working directory inside it at every start,
    // where they are brought back to.
    std::string folder;
    std::string workingDirectory;
    std::vector<std::string> files; // what the user drops on the window
    std::string journal;            // the last events, for a run that dies
    std::string frame;              // the screen as a check failed (PNG)
    std::string names;              // each name a field held that a save takes as it is, one a line
    bool verbose = false;           // every event on stderr
};

struct RandomSessionResult
{
    long events = 0;      // the run's own events and the answers to panels
    long drops = 0;
    long restarts = 0;
    std::string finding;  // the first check that failed, empty when none did
};

RandomSessionResult runRandomSession(const RandomSession& session);

// The journal's events, oldest first.
std::vector<std::string> readJournal(const std::string& file);

} // namespace zt_test
