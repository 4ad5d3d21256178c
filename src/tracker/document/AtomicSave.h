// Saving so that a failure loses nothing and nothing is replaced that must
// not be: the one writer every file the program saves goes through.
//
// The new file is written under a fresh name beside the target and takes the
// target's place only when every byte and the close succeeded; whatever
// another program puts under that fresh name meanwhile is never written
// through. A symbolic link keeps naming the file, and the file keeps its
// permissions. An existing target that is not a regular file (a device, a
// FIFO, a socket, a directory) or that the user may not write is refused
// and left untouched.
#pragma once

#include <cstddef>
#include <cstdint>

namespace AtomicSave {

// Writes the file through writer(path, context), which returns true when it
// wrote everything; path leads to the fresh file (through its descriptor,
// where the system names one). On failure the temporary file goes and the
// old file stays; errno tells why.
bool save(const char* target, bool (*writer)(const char* path, void* context), void* context);

// The same for bytes already in memory.
bool saveBytes(const char* target, const void* data, size_t size);

// Which regular file a path leads to (links followed), and what it held
// when asked: a save can tell the file it read or wrote, unchanged, from
// another one that took its name since, or from the same file another
// program rewrote in place (the same device, inode and name).
struct FileIdentity
{
    bool regular = false; // false: nothing there, or no regular file
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;

    // The same file, neither grown nor shrunk nor written since.
    bool sameFile(const FileIdentity& other) const
    {
        return regular && other.regular && device == other.device && inode == other.inode &&
               size == other.size && modifiedSeconds == other.modifiedSeconds &&
               modifiedNanoseconds == other.modifiedNanoseconds;
    }
};

FileIdentity identify(const char* path);

} // namespace AtomicSave
