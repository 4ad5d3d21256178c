/*
 * Reads and writes files as little-endian values on top of a stdio stream. The base class builds
 * its value calls on the virtual read and write, which XMFile carries out; writes collect in a
 * 16384-byte buffer that goes to the stream when it fills, before a seek or a size query, and on
 * close. Failed writes leave a sticky error, so a writer can issue many calls and check the result
 * of close once.
 */
#include "module/XMFile.h"

#include "module/LeasedOpen.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

XMFileBase::XMFileBase() : baseOffset(0), errorState(false) {}

XMFileBase::~XMFileBase() {}

bool XMFileBase::isEOF()
{
    return pos() >= size();
}

// Positions here count from baseOffset: with a base of 60, position 10 seeks to byte 70.
int XMFileBase::seekWithBaseOffset(unsigned int position)
{
    return seek(position + baseOffset, SeekOffsetTypeStart);
}

unsigned int XMFileBase::sizeWithBaseOffset()
{
    return size() - baseOffset;
}

unsigned int XMFileBase::posWithBaseOffset()
{
    return pos() - baseOffset;
}

// A failed read looks the same as a stored 0; a caller that must tell them apart has to check the
// position or size.
zp_ubyte XMFileBase::readByte()
{
    zp_ubyte b[1];
    return read(b, 1, 1) == 1 ? b[0] : 0;
}

zp_uword XMFileBase::readWord()
{
    zp_ubyte b[2];
    return read(b, 1, 2) == 2 ? LittleEndian::GET_WORD(b) : 0;
}

zp_dword XMFileBase::readDword()
{
    zp_ubyte b[4];
    return read(b, 1, 4) == 4 ? LittleEndian::GET_DWORD(b) : 0;
}

// The block forms move values through a chunk on the stack, one read or
// write per chunk instead of one per value (sample data and WAV renders are
// millions of values).
namespace {
// Must stay a multiple of 4, so that a chunk holds whole values: 2048 words or 1024 dwords.
const int ChunkBytes = 4096;
}

void XMFileBase::readWords(zp_uword* values, int count)
{
    zp_ubyte chunk[ChunkBytes];
    while (count > 0) {
        const int n = count < ChunkBytes / 2 ? count : ChunkBytes / 2;
        // The division drops an incomplete value: 7 bytes read give 3 words, though the file
        // position has moved past the odd byte.
        const int got = read(chunk, 1, n * 2) / 2;
        for (int i = 0; i < got; i++)
            values[i] = LittleEndian::GET_WORD(chunk + 2 * i);
        // A value that cannot be read completely is 0, as are all after it.
        for (int i = got < 0 ? 0 : got; i < count; i++)
            values[i] = 0;
        // The fill above ran to count, not n, so the rest of the caller's array is already zero.
        if (got < n)
            return;
        values += n;
        count -= n;
    }
}

void XMFileBase::readDwords(zp_dword* values, int count)
{
    zp_ubyte chunk[ChunkBytes];
    while (count > 0) {
        const int n = count < ChunkBytes / 4 ? count : ChunkBytes / 4;
        const int got = read(chunk, 1, n * 4) / 4;
        for (int i = 0; i < got; i++)
            values[i] = LittleEndian::GET_DWORD(chunk + 4 * i);
        for (int i = got < 0 ? 0 : got; i < count; i++)
            values[i] = 0;
        if (got < n)
            return;
        values += n;
        count -= n;
    }
}

void XMFileBase::writeByte(zp_ubyte value)
{
    if (write(&value, 1, 1) != 1)
        setError();
}

void XMFileBase::writeWord(zp_uword value)
{
    // Splitting by shifts gives the same file bytes whatever the host's byte order.
    zp_ubyte b[2] = {(zp_ubyte)value, (zp_ubyte)(value >> 8)};
    if (write(b, 1, 2) != 2)
        setError();
}

void XMFileBase::writeDword(zp_dword value)
{
    zp_ubyte b[4] = {(zp_ubyte)value, (zp_ubyte)(value >> 8), (zp_ubyte)(value >> 16), (zp_ubyte)(value >> 24)};
    if (write(b, 1, 4) != 4)
        setError();
}

void XMFileBase::writeWords(const zp_uword* values, int count)
{
    zp_ubyte chunk[ChunkBytes];
    while (count > 0) {
        const int n = count < ChunkBytes / 2 ? count : ChunkBytes / 2;
        for (int i = 0; i < n; i++) {
            chunk[2 * i] = (zp_ubyte)values[i];
            chunk[2 * i + 1] = (zp_ubyte)(values[i] >> 8);
        }
        // The loop goes on after a failure; the sticky error keeps the result from passing as
        // complete.
        if (write(chunk, 1, n * 2) != n * 2)
            setError();
        values += n;
        count -= n;
    }
}

void XMFileBase::writeDwords(const zp_dword* values, int count)
{
    zp_ubyte chunk[ChunkBytes];
    while (count > 0) {
        const int n = count < ChunkBytes / 4 ? count : ChunkBytes / 4;
        for (int i = 0; i < n; i++) {
            chunk[4 * i] = (zp_ubyte)values[i];
            chunk[4 * i + 1] = (zp_ubyte)(values[i] >> 8);
            chunk[4 * i + 2] = (zp_ubyte)(values[i] >> 16);
            chunk[4 * i + 3] = (zp_ubyte)(values[i] >> 24);
        }
        if (write(chunk, 1, n * 4) != n * 4)
            setError();
        values += n;
        count -= n;
    }
}

// Neither a length nor the closing zero is written, so a reader must know the length some other
// way.
void XMFileBase::writeString(const char* text)
{
    const int len = (int)std::strlen(text);
    if (len > 0 && write(text, 1, len) != len)
        setError();
}

namespace {

// Only a regular file is read; a write may go to anything the user names.
FILE* openStream(const char* path, bool writeAccess)
{
    if (path == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    // O_TRUNC empties an existing file at the open, before any data is written. O_CLOEXEC keeps
    // the descriptor out of programs started later, and O_NOCTTY keeps a terminal from becoming
    // the controlling one.
    const int flags = O_NOCTTY | O_CLOEXEC | (writeAccess ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY);
    const int fd = LeasedOpen::openBlocking(path, flags, !writeAccess);
    if (fd < 0)
        return nullptr;
    FILE* stream = fdopen(fd, writeAccess ? "wb" : "rb");
    // When fdopen fails the descriptor still belongs to this function; closing it may change
    // errno, hence the saved copy.
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

} // namespace

// A failed open shows as isOpen() being false, with no exception and no error state yet.
XMFile::XMFile(const char* path, bool writeAccess)
    : fileName(path), fileNameASCII(nullptr), handle(nullptr), writeMode(writeAccess),
      writeBuffer(nullptr), writeBufferEnd(nullptr)
{
    if (writeAccess) {
        // The buffer comes before the open: without memory for it, the existing file is not
        // truncated.
        writeBuffer = new (std::nothrow) zp_ubyte[WriteBufferSize];
        writeBufferEnd = writeBuffer;
        if (writeBuffer)
            handle = openStream(path, true);
    } else {
        handle = openStream(path, false);
    }
}

XMFile::~XMFile()
{
    // Closing comes first because it still flushes writeBuffer. Its result is lost here, so a
    // writer that needs to know calls close itself.
    close();
    delete[] fileNameASCII;
    delete[] writeBuffer;
}

bool XMFile::writeOut(const void* data, size_t bytes)
{
    // Nothing to write counts as success even without a handle, so flushing an empty buffer raises
    // no error.
    if (bytes == 0)
        return true;
    if (!handle || std::fwrite(data, 1, bytes, handle) != bytes) {
        setError();
        return false;
    }
    return true;
}

void XMFile::flush()
{
    if (!writeMode || !writeBuffer)
        return;
    writeOut(writeBuffer, (size_t)(writeBufferEnd - writeBuffer));
    // The buffer is emptied even when the write failed; those bytes are gone and the error state
    // records it.
    writeBufferEnd = writeBuffer;
}

bool XMFile::close()
{
    // A second call finds no handle and just reports the error state again.
    if (handle) {
        if (writeMode) {
            flush();
            if (std::fflush(handle) != 0)
                setError();
        }
        if (std::fclose(handle) != 0 && writeMode)
            setError();
        // fclose ends the stream even when it fails, so the handle must not be used again.
        handle = nullptr;
    }
    return !hasError();
}

int XMFile::read(void* buffer, int size, int count)
{
    if (!handle || writeMode || size <= 0 || count <= 0)
        return 0;
    // Counts bytes of whole items: with 10 bytes left, size 4 and count 3 return 8.
    return size * (int)std::fread(buffer, (size_t)size, (size_t)count, handle);
}

int XMFile::write(const void* buffer, int size, int count)
{
    if (!handle || !writeMode || size <= 0 || count <= 0) {
        // An empty request is no error, but data offered to a closed or read stream is.
        if (size > 0 && count > 0)
            setError();
        return 0;
    }
    const size_t n = (size_t)size * (size_t)count;
    // A block larger than the buffer goes straight to the stream, after a flush that keeps the
    // bytes in order.
    if (n > (size_t)WriteBufferSize) {
        flush();
        const size_t items = std::fwrite(buffer, (size_t)size, (size_t)count, handle);
        if (items != (size_t)count)
            setError();
        return (int)items * size;
    }
    // With 16000 bytes held, 500 more would exceed 16384, so the 16000 go out first and the 500
    // start the buffer anew.
    if ((size_t)(writeBufferEnd - writeBuffer) + n > (size_t)WriteBufferSize)
        flush();
    std::memcpy(writeBufferEnd, buffer, n);
    writeBufferEnd += n;
    if (writeBufferEnd - writeBuffer == WriteBufferSize)
        flush();
    // The count means taken, not stored: a flush that failed above shows in hasError.
    return (int)n;
}

int XMFile::seek(unsigned int position, SeekOffsetTypes origin)
{
    if (!handle)
        return -1;
    if (writeMode) {
        // Buffered bytes belong at the old position, so they must go out before it moves.
        flush();
        if (std::fflush(handle) != 0)
            setError();
    }
    int whence = SEEK_SET;
    long offset = (long)position;
    if (origin == SeekOffsetTypeCurrent) {
        whence = SEEK_CUR;
        // The cast through int brings back the sign: 0xFFFFFFFC moves 4 bytes back.
        offset = (long)(int)position;
    } else if (origin == SeekOffsetTypeEnd) {
        whence = SEEK_END;
        offset = (long)(int)position;
    }
    return std::fseek(handle, offset, whence);
}

unsigned int XMFile::pos()
{
    if (!handle)
        return 0;
    const long p = std::ftell(handle);
    return p < 0 ? 0 : (unsigned int)p;
}

unsigned int XMFile::size()
{
    if (!handle)
        return 0;
    // Buffered bytes go out first: measuring and then flushing would put them
    // at the end of the file instead of where they were written.
    if (writeMode)
        flush();
    // Measured by seeking to the end and returning, so the caller's position is kept.
    const long here = std::ftell(handle);
    std::fseek(handle, 0, SEEK_END);
    const long end = std::ftell(handle);
    std::fseek(handle, here < 0 ? 0 : here, SEEK_SET);
    return end < 0 ? 0 : (unsigned int)end;
}

const char* XMFile::getFileName()
{
    return fileName;
}

// Returns the part after the last slash, its bytes unconverted. The copy is made on the first call
// and belongs to the stream, so the pointer ends with it. Null when there is no path or no memory.
const char* XMFile::getFileNameASCII()
{
    if (!fileNameASCII && fileName) {
        const char* slash = std::strrchr(fileName, '/');
        const char* name = slash ? slash + 1 : fileName;
        const size_t len = std::strlen(name);
        fileNameASCII = new (std::nothrow) char[len + 1];
        if (fileNameASCII)
            std::memcpy(fileNameASCII, name, len + 1);
    }
    return fileNameASCII;
}

bool XMFile::isOpen()
{
    return handle != nullptr;
}

bool XMFile::isOpenForWriting()
{
    return isOpen() && writeMode;
}

bool XMFile::exists(const char* path)
{
    if (path == nullptr)
        return false;
    // Opened as a reader would, but never waiting for a FIFO's writer. A
    // lease held by another program is no reason to wait here: the file is
    // there and readable once the holder lets go, which the open asked it
    // to do.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == EWOULDBLOCK;
    ::close(fd);
    // A folder can be opened for reading too, so it counts as existing.
    return true;
}

bool XMFile::isMissing(const char* path)
{
    struct stat info;
    // ENOTDIR means a parent in the path is not a folder. Other failures, such as a denied search,
    // do not count as missing.
    return path && stat(path, &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool XMFile::remove(const char* path)
{
    return std::remove(path) == 0;
}
