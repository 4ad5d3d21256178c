// Replacing a file the user could lose: the new bytes go to a temporary file
// beside it, reach the disk, and only then take the old file's name.
#pragma once

#include <cstddef>

// False when any step fails; the old file is then untouched and no temporary
// file is left behind. The new file keeps the old one's permissions (a new
// file gets 0666 less the umask). A symbolic link is followed, so the file it
// names is replaced and the link stays.
bool writeFileAtomically(const char* path, const void* data, size_t size);
