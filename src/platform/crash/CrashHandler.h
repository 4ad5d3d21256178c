// The last rescue of the song: on a crash signal the current module is
// written as XM to a new numbered file, BACKUP00.XM to BACKUP99.XM, in the
// home directory (the working directory without HOME), and the user is told
// where it went. A termination request (SIGTERM) saves only a changed song.
// The handler then lets the signal end the process as it would have.
#pragma once

#include <csignal>
#include <cstddef>

// Registered for SIGTERM, SIGILL, SIGABRT, SIGFPE and SIGSEGV, one-shot:
// a second delivery of the same signal takes the default action.
void crashHandler(int signal);
void installCrashHandler();

namespace CrashBackup {

enum NameResult
{
    NameMade = 0,     // the file is made (empty) under the name in the buffer
    AllNamesTaken,    // BACKUP00.XM to BACKUP99.XM all exist
    HomeTooLong,      // HOME leaves no room for the name
    CannotCreate      // the directory refuses new files
};

// Makes the backup file, new (never an existing file or a symlink), puts
// its name into the buffer and keeps it open for the save: descriptor is
// the file's, -1 when none was made.
NameResult makeBackupFile(char* buffer, size_t size, int& descriptor);

// Seconds a save may take before the alarm ends the process without it
// (10 unless a test asks for less).
void setSaveTimeout(unsigned seconds);

} // namespace CrashBackup
