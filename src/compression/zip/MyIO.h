// The file access zziplib reads archives through: its descriptors are small
// integers naming slots of a table of open XMFiles, so the library reads
// through the program's own stream.
#pragma once

#include <zzip/plugin.h>

int Myopen(zzip_char_t* name, int flags, ...);
int Myclose(int fd);
zzip_ssize_t Myread(int fd, void* buffer, zzip_size_t length);
zzip_off_t Mylseek(int fd, zzip_off_t offset, int whence);
zzip_off_t Myfsize(int fd);

// The table of the five functions in the library's layout.
zzip_plugin_io_t MyIOHandlers();

// Descriptors now open; for tests.
int MyIOOpenCount();
