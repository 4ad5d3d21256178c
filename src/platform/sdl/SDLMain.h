// The program's start and end: the command line, SDL, the application,
// the window and the screen, the file named on the command line, the event
// loop, and the teardown in a fixed order.
#pragma once

#include "core/KwString.h"
#include "display/KwDisplayDevice.h"
#include "sdl/KwApplication.h"

// What the command line asks for.
struct KwCommandLine
{
    kw_int32 bpp = -1; // -1: the display's depth
    KwDisplayDevice::Orientations orientation = KwDisplayDevice::ORIENTATION_NORMAL;
    bool swapRedBlue = false;
    bool fullScreen = false; // false: the FULLSCREEN setting decides
    bool noSplash = false;
    bool standardKeyboard = true;
    bool mouseEmulation = false;
    bool hasFile = false;
    KwString file;
};

// Reads the options from the last to the first, so a value given twice
// keeps the leftmost. False on an unknown option or one without its value.
bool parseCommandLine(int argc, const char* const* argv, KwCommandLine& line);
// "Usage: ..." on standard error.
void printUsage(const char* programName);

// The whole life of the program; the application comes from the factory.
// Returns 0 after a normal end; exits with 1 on a usage error or when SDL
// cannot start, with 2 when no window can be had.
int KwPlatformMain(int argc, char** argv, KwApplicationFactory factory);

// SDL, the application, the display and the screen, started and with the
// timer running; called with the global lock held.
void initTracker(const KwCommandLine& line, KwApplicationFactory factory);
// Raises evFileDropped for the path (a KwString* payload).
void SendFile(const char* path);
// Raises the Return press that follows a file named on the command line.
void SendReturnKey();
// Stops the timer and deletes application, screen and display under both
// locks, then ends SDL; the locks stay for the caller to delete.
void shutDownTracker();
