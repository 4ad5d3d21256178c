/*
 * Serves zziplib's file calls from XMFile objects in one fixed table. Myopen takes the first free
 * slot and returns a descriptor, which the other calls turn back into the file through fileOf,
 * until Myclose deletes it. A slot is in use exactly while its file pointer is non-null. The table
 * is shared and has no lock.
 */
#include "zip/MyIO.h"

#include "core/KwString.h"
#include "module/XMFile.h"

#include <climits>

namespace {

// Archives are read one at a time on the main thread; a few slots leave room
// for a caller that nests.
const int MaxOpen = 8;

struct Slot
{
    KwString path;   // XMFile keeps a pointer to it
    XMFile* file = nullptr;
};

Slot slots[MaxOpen];

// Descriptors start at 1: zziplib takes a descriptor of 0 for no file.
const int FirstDescriptor = 1;

XMFile* fileOf(int fd)
{
    // Descriptor 0 and negative ones give a negative slot and so no file, as does a closed
    // descriptor.
    const int slot = fd - FirstDescriptor;
    return slot >= 0 && slot < MaxOpen ? slots[slot].file : nullptr;
}

} // namespace

int Myopen(zzip_char_t* name, int flags, ...)
{
    if (!name)
        return -1;
    for (int slot = 0; slot < MaxOpen; slot++) {
        Slot& s = slots[slot];
        if (s.file)
            continue;
        s.path = name;
        s.file = new XMFile(s.path.getStrBuffer(), (flags & 1) != 0);
        if (!s.file->isOpen()) {
            delete s.file;
            // Without this the slot would count as taken and keep a dangling pointer.
            s.file = nullptr;
            return -1;
        }
        return slot + FirstDescriptor;
    }
    // With every slot taken, the caller sees the same result as for a failed open.
    return -1;
}

int Myclose(int fd)
{
    XMFile* f = fileOf(fd);
    if (!f)
        return -1;
    delete f;
    slots[fd - FirstDescriptor].file = nullptr;
    return 0;
}

zzip_ssize_t Myread(int fd, void* buffer, zzip_size_t length)
{
    XMFile* f = fileOf(fd);
    if (!f)
        return -1;
    // XMFile takes an int count, so a larger request is cut to INT_MAX and comes back as a short
    // read.
    const int n = length > (zzip_size_t)INT_MAX ? INT_MAX : (int)length;
    return f->read(buffer, 1, n);
}

zzip_off_t Mylseek(int fd, zzip_off_t offset, int whence)
{
    XMFile* f = fileOf(fd);
    if (!f)
        return -1;
    XMFileBase::SeekOffsetTypes origin = XMFileBase::SeekOffsetTypeStart;
    if (whence == 1)
        origin = XMFileBase::SeekOffsetTypeCurrent;
    else if (whence == 2)
        origin = XMFileBase::SeekOffsetTypeEnd;
    // The stream's positions are 32-bit; a seek outside them fails.
    if (offset > (zzip_off_t)UINT_MAX || offset < -(zzip_off_t)INT_MAX ||
        (origin == XMFileBase::SeekOffsetTypeStart && offset < 0))
        return -1;
    // A negative offset, allowed from the current position or the end, is passed as its 32-bit
    // two's complement: -22 becomes 4294967274.
    if (f->seek((unsigned int)offset, origin) != 0)
        return -1;
    return (zzip_off_t)f->pos();
}

zzip_off_t Myfsize(int fd)
{
    XMFile* f = fileOf(fd);
    if (!f)
        return -1;
    return (zzip_off_t)f->size();
}

zzip_plugin_io_t MyIOHandlers()
{
    // Static, so the pointer handed to the library stays valid after the return; the first call
    // fills it.
    static zzip_plugin_io_handlers handlers;
    static bool filled = false;
    if (!filled) {
        filled = true;
        handlers.fd.open = Myopen;
        handlers.fd.close = Myclose;
        handlers.fd.read = Myread;
        handlers.fd.seeks = Mylseek;
        handlers.fd.filesize = Myfsize;
        handlers.fd.sys = 1;
        handlers.fd.type = 1;
        handlers.fd.write = nullptr;
    }
    return &handlers;
}

int MyIOOpenCount()
{
    int n = 0;
    for (const Slot& s : slots)
        n += s.file != nullptr;
    return n;
}
