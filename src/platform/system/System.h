// Small platform services reached without knowing the platform: sleeping,
// the configuration and temporary file names and the millisecond clock.
#pragma once

#include "core/KwString.h"
#include "core/KwTypes.h"

#include <cstddef>

class System
{
public:
    // Sleeps that many milliseconds; a negative count returns at once.
    static void msleep(int milliseconds);

    // HOME followed by "/.zarvotracker_config", or "zarvotracker_config" in
    // the directory the program was started in when HOME is unset; always
    // absolute, so that the file read at start-up is the one written at the
    // end whatever the browsing did to the working directory. The text stays
    // valid until the next call; callers copy it.
    static const char* getConfigFileName();

    // The path as an absolute one, against the working directory now (a
    // leading "./" dropped). An empty or absolute path, or any path while
    // the working directory cannot be found, comes back as it is.
    static KwString makeAbsolutePath(const KwString& path);

    // Creates a new, empty file that only this user may read and write
    // (mode 0600) in TMPDIR, or in /tmp when TMPDIR is unset or unusable,
    // and returns its path; an empty text when no file could be made. The
    // caller owns the file and removes it when done. The file exists before
    // the name is handed out, so no other process can take the name.
    static KwString getTempFileName();

    // A name that opens the very file the descriptor has open, whatever
    // another program puts under the file's own name meanwhile (Linux's
    // /proc/self/fd): a writer handed it never follows a link planted in
    // the file's place. False, the buffer empty, where /proc does not lead
    // there. Allocates nothing, so that a signal handler may ask.
    static bool descriptorPath(int fd, char* buffer, size_t size);
    // Whether the name, not followed if a link, is still the regular file
    // the descriptor has open; where it is something else, errno is EEXIST.
    static bool namesDescriptorFile(const char* path, int fd);
};

// Milliseconds since the program started; wraps after about 49 days.
kw_uint32 KwGetTickCount();

// Replaces the clock behind KwGetTickCount, for tests that need time to pass
// at their command (double clicks, the mouse emulator's steps); null brings
// back the real clock. Safe to call while other threads read the clock.
typedef kw_uint32 (*KwTickSource)();
void KwSetTickSource(KwTickSource source);
